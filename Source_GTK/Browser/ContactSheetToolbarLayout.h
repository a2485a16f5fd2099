// Which items the browser window's toolbar shows and in what order: the user's
// choice from View > Customize Toolbar…, kept in the settings, and the dialog that
// makes it.
#pragma once

#include <gtkmm/window.h>

#include <string>
#include <vector>

struct ToolbarRow {
  std::string id;  // an item's identifier, or "Separator" / "FlexibleSpace"
  bool shown = true;
  bool operator==(const ToolbarRow&) const = default;
};

inline constexpr char kToolbarSeparator[] = "Separator";
inline constexpr char kToolbarFlexibleSpace[] = "FlexibleSpace";
inline constexpr char kToolbarLayoutKey[] = "ContactSheetToolbarLayout";

std::vector<ToolbarRow> DefaultToolbarLayout();
// The layout in the settings; the default where none is kept. An item the settings
// do not name comes at the end, hidden; a name no item has is dropped.
std::vector<ToolbarRow> StoredToolbarLayout();
void StoreToolbarLayout(const std::vector<ToolbarRow>& layout);
// The layout as text ("AboutButtonIdentifier:1,Separator:1,…") and back.
std::string ToolbarLayoutText(const std::vector<ToolbarRow>& layout);
std::vector<ToolbarRow> ParseToolbarLayout(const std::string& text);
// The title the dialog shows for an item.
std::string ToolbarItemTitle(const std::string& id);
// The Customize Toolbar dialog over `parent`: true with the new layout after OK.
bool RunCustomizeToolbarDialog(Gtk::Window& parent, std::vector<ToolbarRow>& layout);
