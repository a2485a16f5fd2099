// The favourites and navigator panes' preferences dialog: the selected rows'
// highlight and text colours, the folder-scanning switches, the sidebar items and
// each pane's default sort. OK changes the settings in memory (they reach the store
// with the next save) and posts VTFavoritesNavigatorColorsChanged once; Cancel
// changes nothing. Main thread only.
#pragma once

#include <gdkmm/rgba.h>

#include <cstdint>

#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/SKWindowController.h"

namespace Gtk {
class CheckButton;
class ColorButton;
class ComboBox;
}  // namespace Gtk


inline constexpr char VTFavoritesNavigatorColorsChanged[] = "VTFavoritesNavigatorColorsChanged";

class FavoritesNavigatorPrefsDialog : public SKWindowController {
 public:
  // Loads "FavoritesNavigatorPrefsDialog", places it at its saved frame (else at the
  // zero point), fills the controls from the settings and skins the window.
  FavoritesNavigatorPrefsDialog();

  // Shows the dialog modally and returns when it closes.
  static void runPreferences();

  // Packed colour (red bits 24-31, green 16-23, blue 0-7) to a colour and back;
  // each component × 255 truncated, so 0.5 gives 127 and 1.0 gives 255.
  static Gdk::RGBA colorFromColorRef(uint32_t colorRef);
  static uint32_t colorRefFromColor(const Gdk::RGBA& color);

  void onOkButtonClicked();
  void onCancelButtonClicked();

  void OnBnClickedOk() override { onOkButtonClicked(); }
  void OnBnClickedCancel() override { onCancelButtonClicked(); }

  Gtk::ColorButton* m_selectionColor = nullptr;
  Gtk::ColorButton* m_selectedTextColor = nullptr;
  Gtk::CheckButton* m_expandSubfoldersDuringDragAndDrop = nullptr;
  Gtk::CheckButton* m_alwaysCheckFoldersForSubfoldersOnLocalDisks = nullptr;
  Gtk::CheckButton* m_alwaysCheckFoldersForSubfoldersOnServers = nullptr;
  Gtk::CheckButton* m_showFinderSidebarItemsInNavigator = nullptr;
  Gtk::ComboBox* m_defaultFavoritesSortPopup = nullptr;
  Gtk::ComboBox* m_defaultNavigatorSortPopup = nullptr;
};
