#include "Variables/InfoText.h"

#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Variables/ExpandVariables.h"

namespace InfoText {

const char* const kDefaultInfoTemplate =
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

namespace {
constexpr const char* kKey = "InfoVariableString";
}

std::string GetInfoTemplate() {
  CPreferences* prefs = CPreferences::GetPreferences();
  return prefs ? prefs->GetString(kKey, kDefaultInfoTemplate) : std::string(kDefaultInfoTemplate);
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
  prefs->SetString(kKey, node ? XMLDocument::GetContent(node) : std::string());
  return true;
}

void TransferPreferences(CPreferences* source, CPreferences* destination) {
  if (!source || !destination) return;
  destination->SetString(kKey, source->GetString(kKey, kDefaultInfoTemplate));
}

}  // namespace InfoText
