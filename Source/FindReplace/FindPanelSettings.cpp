/*
 * Carries the custom panels' values along two separate paths. For the settings archive, each table
 * pairs a reader, which takes the find values from memory and the field set from the source, with
 * a writer that saves the rows to the destination. For snapshots, a panel state goes to and from
 * an XML document whose root name tells the two panels apart. Reading through a table also
 * replaces the process's field set, while LoadFindFieldSet reads the preferences without touching
 * it.
 */
#include "FindReplace/FindPanelSettings.h"

#include "FindReplace/FindMatching.h"
#include "Foundation/XMLDocument.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFind.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsTable.h"
#include "Settings/SettingsTransferSteps.h"

namespace {

// What the custom panels' copies write: the find values in memory (the process's
// find group, whatever the source holds) and the panel's field set from the source
// (every searchable field when it holds none), which becomes the process's set.
struct CustomFindStored {
  int32_t findType = 0;
  int32_t findWhat = 0;
  int32_t selectionHandling = 0;
  bool findFilenames = false;
  bool findIPTCData = true;
  bool caseSensitive = false;
  std::string findString;
  std::string replaceString;  // the replace panel only
  std::vector<std::string> fields;
};
using StoredFind = CustomFindStored;

// The find group's rows, in the order the copies have written them, then the set.
constexpr SettingRow<StoredFind> kCustomFindRows[] = {
    {kFindTypeKey, SettingKind::Int, int32_t{0}, &StoredFind::findType, kSettingTransferred},
    {kFindWhatKey, SettingKind::Int, int32_t{0}, &StoredFind::findWhat, kSettingTransferred},
    {kFindSelectionHandlingKey, SettingKind::Int, int32_t{0}, &StoredFind::selectionHandling, kSettingTransferred},
    {kFindFilenamesKey, SettingKind::Bool, false, &StoredFind::findFilenames, kSettingTransferred},
    {kFindIPTCDataKey, SettingKind::Bool, true, &StoredFind::findIPTCData, kSettingTransferred},
    {kFindCaseSensitiveKey, SettingKind::Bool, false, &StoredFind::caseSensitive, kSettingTransferred},
    {kFindStringKey, SettingKind::String, "", &StoredFind::findString, kSettingTransferred},
    {kIPTCFindFieldsKey, SettingKind::StringList, nullptr, &StoredFind::fields, kSettingTransferred},
};
// Differs from the Find rows in having the replace text and in storing the field set under its own
// key, so the two panels' ticks never overwrite each other. Both tables write the shared find
// values under the same keys.
constexpr SettingRow<StoredFind> kCustomFindReplaceRows[] = {
    {kFindTypeKey, SettingKind::Int, int32_t{0}, &StoredFind::findType, kSettingTransferred},
    {kFindWhatKey, SettingKind::Int, int32_t{0}, &StoredFind::findWhat, kSettingTransferred},
    {kFindSelectionHandlingKey, SettingKind::Int, int32_t{0}, &StoredFind::selectionHandling, kSettingTransferred},
    {kFindFilenamesKey, SettingKind::Bool, false, &StoredFind::findFilenames, kSettingTransferred},
    {kFindIPTCDataKey, SettingKind::Bool, true, &StoredFind::findIPTCData, kSettingTransferred},
    {kFindCaseSensitiveKey, SettingKind::Bool, false, &StoredFind::caseSensitive, kSettingTransferred},
    {kFindStringKey, SettingKind::String, "", &StoredFind::findString, kSettingTransferred},
    {kReplaceStringKey, SettingKind::String, "", &StoredFind::replaceString, kSettingTransferred},
    {kIPTCFindAndReplaceFieldsKey, SettingKind::StringList, nullptr, &StoredFind::fields, kSettingTransferred},
};

// Leaves `fields` empty; each reader fills it from its own panel's set afterwards.
StoredFind ValuesInMemory() {
  const FindSettings& find = GetFindSettings();
  StoredFind s;
  s.findType = find.findType;
  s.findWhat = find.findWhat;
  s.selectionHandling = find.selectionHandling;
  s.findFilenames = find.findFilenames;
  s.findIPTCData = find.findIPTCData;
  s.caseSensitive = find.caseSensitive;
  s.findString = find.findString;
  s.replaceString = find.replaceString;
  return s;
}

StoredFind ReadCustomFind(CPreferences* source) {
  StoredFind s = ValuesInMemory();
  // The load has to come before the getter: it brings the source's set into the process, and
  // IPTCFindFields then answers that set. Swapped, the copy would carry whatever set the process
  // held before.
  LoadIPTCFindFields(source);
  s.fields = IPTCFindFields();
  return s;
}
StoredFind ReadCustomFindReplace(CPreferences* source) {
  StoredFind s = ValuesInMemory();
  // Same order as in ReadCustomFind, on the replace panel's set, so copying one panel's settings
  // does not load the other's fields.
  LoadIPTCFindAndReplaceFields(source);
  s.fields = IPTCFindAndReplaceFields();
  return s;
}
void WriteCustomFind(const StoredFind& s, CPreferences* destination) {
  SettingsRows::SaveRows(kCustomFindRows, s, destination);
}
void WriteCustomFindReplace(const StoredFind& s, CPreferences* destination) {
  SettingsRows::SaveRows(kCustomFindReplaceRows, s, destination);
}

// The row list, the reader and the writer are bound at compile time. The reader and writer given
// here are what bring in the in-memory values; the rows alone describe keys, kinds, defaults and
// members.
constexpr SettingsTable kCustomFindTable =
    MakeFeatureSettingsTableThrough<StoredFind, kCustomFindRows, &ReadCustomFind, &WriteCustomFind>(
        "CustomFindSettings");
constexpr SettingsTable kCustomFindReplaceTable =
    MakeFeatureSettingsTableThrough<StoredFind, kCustomFindReplaceRows, &ReadCustomFindReplace,
                                    &WriteCustomFindReplace>("CustomFindReplaceSettings");

// Saving writes this name and loading compares against it, so changing either string makes
// snapshots already saved under the old name load as false. The Find panel's root name differs
// from its folder name, kCustomFindSnapshotFolder.
const char* RootName(bool replacePanel) {
  return replacePanel ? "CustomFindReplacePanelSettings" : "FindPanelSettings";
}

}  // namespace

void ReadFindSnapshotInt(XMLDocument& document, xmlNodePtr root, const char* name, int32_t& value) {
  // The number is read into a local first, so a failed conversion cannot disturb the caller's
  // value.
  int32_t read = 0;
  if (xmlNodePtr node = document.FindChild(root, name); node && XMLDocument::GetInt(node, read)) value = read;
}

std::string ReadFindSnapshotText(XMLDocument& document, xmlNodePtr root, const char* name) {
  xmlNodePtr node = document.FindChild(root, name);
  // A missing child and one with empty content give the same result, so callers cannot tell them
  // apart.
  return node ? XMLDocument::GetContent(node) : std::string();
}

const SettingsTable& CustomFindSettingsTable() { return kCustomFindTable; }
const SettingsTable& CustomFindReplaceSettingsTable() { return kCustomFindReplaceTable; }

std::vector<std::string> LoadFindFieldSet(CPreferences* preferences, bool replacePanel) {
  std::vector<std::string> stored;
  if (preferences)
    preferences->GetStringArray(replacePanel ? kIPTCFindAndReplaceFieldsKey : kIPTCFindFieldsKey, stored);
  // Null preferences, a missing key and a stored empty list all end here, so a set saved with no
  // field ticked comes back with every field ticked.
  if (stored.empty())
    for (int i = 0; *SearchableIPTCFields[i]; ++i) stored.emplace_back(SearchableIPTCFields[i]);
  return stored;
}

// Starts a new document, so nothing the object held before is kept. The child names must match
// those in LoadCustomFindSnapshot, and the flags are written as integers because the loader reads
// them with GetInt.
void SaveCustomFindSnapshot(XMLDocument& document, const CustomFindPanelState& state, bool replacePanel) {
  document.NewDocument();
  xmlNodePtr root = document.CreateRootElement(RootName(replacePanel));
  document.AddTextChild(root, "FindString", state.findText);
  // Each panel writes just the values it owns: the replace text and selection handling for the
  // replace panel, the find type for the Find panel. The loader branches the same way, so a member
  // belonging to the other panel keeps its value.
  if (replacePanel) document.AddTextChild(root, "ReplaceString", state.replaceText);
  else document.AddIntChild(root, "FindTypeCombo", state.findType);
  document.AddIntChild(root, "FindInWhatCombo", state.findInWhat);
  document.AddIntChild(root, "FindFilenamesCheck", state.findFilenames);
  document.AddIntChild(root, "FindIPTCDataCheck", state.findIPTCData);
  document.AddIntChild(root, "FindCaseSensitiveCheck", state.caseSensitive);
  if (replacePanel) document.AddIntChild(root, "FindSelectionHandling", state.selectionHandling);
  document.AddStringArray(root, "FindIPTCFields", state.fields);
}

bool LoadCustomFindSnapshot(XMLDocument& document, CustomFindPanelState& state, bool replacePanel) {
  xmlNodePtr root = document.GetRootElement();
  // This test stands before the first assignment, which is what keeps the state whole when the
  // document has no root or belongs to the other panel.
  if (!root || document.GetNodeName(root) != RootName(replacePanel)) return false;
  state.findText = ReadFindSnapshotText(document, root, "FindString");
  if (replacePanel) state.replaceText = ReadFindSnapshotText(document, root, "ReplaceString");
  else ReadFindSnapshotInt(document, root, "FindTypeCombo", state.findType);
  ReadFindSnapshotInt(document, root, "FindInWhatCombo", state.findInWhat);
  ReadFindSnapshotInt(document, root, "FindFilenamesCheck", state.findFilenames);
  ReadFindSnapshotInt(document, root, "FindIPTCDataCheck", state.findIPTCData);
  ReadFindSnapshotInt(document, root, "FindCaseSensitiveCheck", state.caseSensitive);
  if (replacePanel) ReadFindSnapshotInt(document, root, "FindSelectionHandling", state.selectionHandling);
  // Cleared before the lookup, so a snapshot without the element leaves no field ticked. This
  // differs from LoadFindFieldSet, where an empty set turns into all the fields.
  state.fields.clear();
  if (xmlNodePtr node = document.FindChild(root, "FindIPTCFields")) XMLDocument::GetStringArray(node, state.fields);
  return true;
}

// Each table is registered under a settings group of its own, so the two panels' settings are
// separate entries for the transfer.
void InstallFindReplacePreferencesTransfer() {
  RegisterSettingsTable(kCustomFindTable, kSettingsGroupCustomFind);
  RegisterSettingsTable(kCustomFindReplaceTable, kSettingsGroupCustomFindReplace);
}
