/*
 * Keeps the info template as a settings table of one row and expands it for a photo. Reading,
 * storing and applying a snapshot go through that row, so its key, default and member are named in
 * one place. Expansion starts from a fresh copy of the stored template, which the engine rewrites
 * in place.
 */
#include "Variables/InfoText.h"

#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"
#include "Variables/ExpandVariables.h"

namespace InfoText {

namespace {

struct InfoTextSettings {
  std::string infoTemplate;
};
constexpr SettingRow<InfoTextSettings> kInfoTextRows[] = {
    {"InfoVariableString", SettingKind::String, kDefaultInfoTemplate, &InfoTextSettings::infoTemplate,
     kSettingTransferred},
};
static_assert(SettingRowsAgree(kInfoTextRows), "a row's member or default is not of its kind");
constexpr SettingsTable kInfoTextTable = MakeFeatureSettingsTable<InfoTextSettings, kInfoTextRows>("InfoTextSettings");

}  // namespace

std::string GetInfoTemplate() {
  return SettingsRows::LoadedRows(kInfoTextRows, CPreferences::GetPreferences()).infoTemplate;
}

void StoreInfoTemplate(CPreferences* p, const std::string& text) {
  SettingsRows::StoreValue(kInfoTextRows, &InfoTextSettings::infoTemplate, text, p);
}

bool ExpandInfoText(KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record, std::string& text) {
  // Read at every call: the dialog and snapshots change it at any time.
  text = GetInfoTemplate();
  // The null sequence selects the global one, and the first two false flags keep it from being
  // advanced or settled here. The result is taken before the line ends change, so a template
  // without tokens gives false even though its CR LF pairs become LF.
  const bool changed =
      ExpandVariablesForImage(prefs, nullptr, info, record, false, false, false, false, nullptr, false, text);
  NormalizeLineEndings(text);
  return changed;
}

bool ApplySnapshotToPreferences(XMLDocument& snapshot) {
  xmlNodePtr root = snapshot.GetRootElement();
  if (!root || snapshot.GetNodeName(root) != kSnapshotRoot) return false;
  xmlNodePtr node = snapshot.FindChild(root, kSnapshotText);
  CPreferences* prefs = CPreferences::GetPreferences();
  if (!prefs) return false;
  StoreInfoTemplate(prefs, node ? XMLDocument::GetContent(node) : std::string());
  return true;
}

const SettingsTable& InfoTextSettingsTable() { return kInfoTextTable; }

}  // namespace InfoText
