#include "FindReplace/FindPanelSettings.h"

#include "FindReplace/FindMatching.h"
#include "Foundation/XMLDocument.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFind.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsTransferSteps.h"

namespace {

void WriteFindValues(CPreferences* destination) {
  SaveFindSetting(destination, &FindSettings::findType);
  SaveFindSetting(destination, &FindSettings::findWhat);
  SaveFindSetting(destination, &FindSettings::selectionHandling);
  SaveFindSetting(destination, &FindSettings::findFilenames);
  SaveFindSetting(destination, &FindSettings::findIPTCData);
  SaveFindSetting(destination, &FindSettings::caseSensitive);
  SaveFindSetting(destination, &FindSettings::findString);
}

const char* RootName(bool replacePanel) {
  return replacePanel ? "CustomFindReplacePanelSettings" : "FindPanelSettings";
}

}  // namespace

void ReadFindSnapshotInt(XMLDocument& document, xmlNodePtr root, const char* name, int32_t& value) {
  int32_t read = 0;
  if (xmlNodePtr node = document.FindChild(root, name); node && XMLDocument::GetInt(node, read)) value = read;
}

std::string ReadFindSnapshotText(XMLDocument& document, xmlNodePtr root, const char* name) {
  xmlNodePtr node = document.FindChild(root, name);
  return node ? XMLDocument::GetContent(node) : std::string();
}

void CustomFindDialog_ImportExportPreferences(CPreferences* source, CPreferences* destination) {
  if (!source || !destination) return;
  WriteFindValues(destination);
  CopyIPTCFindFields(source, destination);
}

void CustomFindReplaceDialog_ImportExportPreferences(CPreferences* source, CPreferences* destination) {
  if (!source || !destination) return;
  WriteFindValues(destination);
  SaveFindSetting(destination, &FindSettings::replaceString);
  CopyIPTCFindAndReplaceFields(source, destination);
}

std::vector<std::string> LoadFindFieldSet(CPreferences* preferences, bool replacePanel) {
  std::vector<std::string> stored;
  if (preferences) preferences->GetStringArray(replacePanel ? "IPTCFindAndReplaceFields" : "IPTCFindFields", stored);
  if (stored.empty())
    for (int i = 0; *SearchableIPTCFields[i]; ++i) stored.emplace_back(SearchableIPTCFields[i]);
  return stored;
}

void SaveCustomFindSnapshot(XMLDocument& document, const CustomFindPanelState& state, bool replacePanel) {
  document.NewDocument();
  xmlNodePtr root = document.CreateRootElement(RootName(replacePanel));
  document.AddTextChild(root, "FindString", state.findText);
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
  if (!root || document.GetNodeName(root) != RootName(replacePanel)) return false;
  state.findText = ReadFindSnapshotText(document, root, "FindString");
  if (replacePanel) state.replaceText = ReadFindSnapshotText(document, root, "ReplaceString");
  else ReadFindSnapshotInt(document, root, "FindTypeCombo", state.findType);
  ReadFindSnapshotInt(document, root, "FindInWhatCombo", state.findInWhat);
  ReadFindSnapshotInt(document, root, "FindFilenamesCheck", state.findFilenames);
  ReadFindSnapshotInt(document, root, "FindIPTCDataCheck", state.findIPTCData);
  ReadFindSnapshotInt(document, root, "FindCaseSensitiveCheck", state.caseSensitive);
  if (replacePanel) ReadFindSnapshotInt(document, root, "FindSelectionHandling", state.selectionHandling);
  state.fields.clear();
  if (xmlNodePtr node = document.FindChild(root, "FindIPTCFields")) XMLDocument::GetStringArray(node, state.fields);
  return true;
}

void InstallFindReplacePreferencesTransfer() {
  RegisterSettingsStep("CustomFindDialog_ImportExportPreferences", kSettingsGroupCustomFind,
                       &CustomFindDialog_ImportExportPreferences);
  RegisterSettingsStep("CustomFindReplaceDialog_ImportExportPreferences", kSettingsGroupCustomFindReplace,
                       &CustomFindReplaceDialog_ImportExportPreferences);
}
