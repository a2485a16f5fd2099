// What the panels with custom fields keep: their settings transfers for the settings
// archive, their field sets (an empty set reads as every searchable field) and
// their snapshots. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/XMLDocument.h"

class CPreferences;
struct SettingsTable;

// The custom panels' settings as tables; each copy writes the in-memory find
// values into `destination`, then the panel's field set from `source` to
// `destination` (the process's set becomes the source's).
const SettingsTable& CustomFindSettingsTable();
const SettingsTable& CustomFindReplaceSettingsTable();
// Installs both for the settings export and import.
void InstallFindReplacePreferencesTransfer();

// The stored set; an absent or empty one gives all 56 identifiers.
std::vector<std::string> LoadFindFieldSet(CPreferences* preferences, bool replacePanel);

// The state a snapshot of a custom panel carries.
struct CustomFindPanelState {
  std::string findText;
  std::string replaceText;      // the replace panel only
  int32_t findType = 0;         // the Find panel only
  int32_t findInWhat = 0;
  int32_t findFilenames = 0;
  int32_t findIPTCData = 1;
  int32_t caseSensitive = 0;
  int32_t selectionHandling = 0;  // the replace panel only
  std::vector<std::string> fields;  // ticked rows in row order
};

inline constexpr char kCustomFindSnapshotFolder[] = "CustomFindPanelSettings";
inline constexpr char kCustomFindReplaceSnapshotFolder[] = "CustomFindReplacePanelSettings";

void SaveCustomFindSnapshot(XMLDocument& document, const CustomFindPanelState& state, bool replacePanel);
// False (state untouched) unless the root names the panel's snapshots; values whose
// element is missing or not an integer stay; texts missing become empty.
bool LoadCustomFindSnapshot(XMLDocument& document, CustomFindPanelState& state, bool replacePanel);

// The children of a find panel's snapshot: an integer into `value` only when it
// reads as one; a text, "" when the child is missing.
void ReadFindSnapshotInt(XMLDocument& document, xmlNodePtr root, const char* name, int32_t& value);
std::string ReadFindSnapshotText(XMLDocument& document, xmlNodePtr root, const char* name);
