#include "Variables/InfoText.h"

#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"
#include "Variables/ExpandVariables.h"

namespace InfoText {

namespace {
constexpr char kDefaultInfoTemplateText[] =
    "Date: {date}\r\n"
    "Time: {time}\r\n"
    "Latitude: {glat}\r\n"
    "Longitude: {glon}\r\n"
    "Model: {modl}\r\n"
    "Serial #: {snum}\r\n"
    "Firmware: {firm}\r\n"
    "Frame #: {fnum}\r\n"
    "Lens (mm): {lens}\r\n"
    "ISO: {iso}\r\n"
    "Aperture: {f}\r\n"
    "Shutter: {shut}\r\n"
    "Exp. Comp.: {comp}\r\n"
    "Flash Comp.: {fcmp}\r\n"
    "Program: {prgm}\r\n"
    "Focus Mode: {fmod}\r\n"
    "White Bal.: {baln}\r\n"
    "ICC Profile: {icc}\r\n"
    "Contrast: {tone}\r\n"
    "Sharpening: {shrp}\r\n"
    "Quality: {qlty}\r\n";

struct InfoTextStored {
  std::string text = kDefaultInfoTemplateText;
};
constexpr SettingRow<InfoTextStored> kInfoTextRows[] = {
    {"InfoVariableString", SettingKind::String, kDefaultInfoTemplateText, &InfoTextStored::text, kSettingTransferred},
};
constexpr SettingsTable kInfoTextTable = MakeFeatureSettingsTable<InfoTextStored, kInfoTextRows>("InfoTextSettings");
}  // namespace

const char* const kDefaultInfoTemplate = kDefaultInfoTemplateText;

std::string GetInfoTemplate() {
  return SettingsRows::StoredValue(kInfoTextRows, &InfoTextStored::text, CPreferences::GetPreferences());
}

bool ExpandInfoText(KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record, std::string& text) {
  // Read at every call: the dialog and snapshots change it at any time.
  text = GetInfoTemplate();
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
  SettingsRows::StoreValue(kInfoTextRows, &InfoTextStored::text,
                           node ? XMLDocument::GetContent(node) : std::string(), prefs);
  return true;
}

const SettingsTable& InfoTextSettingsTable() { return kInfoTextTable; }

}  // namespace InfoText
