/*
 * Maps type codes to editor paths held in the preferences, and formats them as rows for display.
 * The codes come from two places, the image library's registered types and the fixed custom editor
 * slots, and both kinds use the same preference calls. The copy function is handed to the settings
 * transfers as a callback, so it must work for a source whose types the library does not know yet.
 */
#include "AppDialogs/ApplicationMapping.h"

#include <algorithm>

#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsTransferSteps.h"

namespace {

constexpr char kDefaultEditor[] = "Using default editor";

// The library counts its types from 1; the first error or zero type ends the list, so it is empty
// before any type is registered.
std::vector<uint32_t> FileTypes() {
  std::vector<uint32_t> types;
  for (int n = 1;; ++n) {
    uint32_t type = 0;
    if (KIVGetNthType(n, &type) != 0 || type == 0) break;
    types.push_back(type);
  }
  return types;
}

std::string ApplicationText(CPreferences* prefs, uint32_t code) {
  if (prefs->IsApplicationForTypeUnset(code)) return kDefaultEditor;
  return PathUtils::GetLastPathComponent(prefs->GetApplicationForType(code));
}

}  // namespace

// The slot is added to the last character: slot 3 gives 0x43535433, or 'CST3', and slot 12 falls
// back to 'CST0'.
uint32_t GetCustomEditorTypeCode(unsigned slot) { return 0x43535430u + (slot < kCustomEditorCount ? slot : 0); }

void CopyApplicationMappingPrefs(CPreferences* source, CPreferences* destination) {
  if (!source || !destination) return;
  std::vector<uint32_t> codes = FileTypes();
  for (unsigned slot = 0; slot < kCustomEditorCount; ++slot) codes.push_back(GetCustomEditorTypeCode(slot));
  // A document source (old preferences, an archive) names its types itself: the old
  // preferences are converted before the image library has registered any type.
  std::vector<std::string> keys;
  if (source->FindKeysEndingWith("_Application", keys))
    for (const std::string& key : keys) {
      // sizeof counts the closing zero, hence the minus one: 5 + 4 + 12 = 21 characters.
      constexpr size_t kKeyLength = sizeof "Type_XXXX_Application" - 1;
      if (key.size() != kKeyLength || key.compare(0, 5, "Type_") != 0) continue;
      uint32_t code = 0;
      // Packs four characters with the first one highest, so "JPEG" becomes 0x4A504547. The
      // unsigned cast keeps a byte above 0x7F from spreading its sign over the other bytes.
      for (size_t i = 5; i < 9; ++i) code = (code << 8) | static_cast<unsigned char>(key[i]);
      if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
  // Unset source entries are skipped, so the destination keeps its own editor for those types.
  for (uint32_t code : codes)
    if (!source->IsApplicationForTypeUnset(code))
      destination->SetApplicationForType(code, source->GetApplicationForType(code));
}

void InstallApplicationMappingPreferencesTransfer() {
  RegisterSettingsStep("CopyApplicationMappingPrefs", kSettingsGroupLaunching, &CopyApplicationMappingPrefs);
}

std::vector<ApplicationMappingRow> ApplicationMappingRows(CPreferences* prefs, size_t* typeRows) {
  std::vector<ApplicationMappingRow> rows;
  for (uint32_t type : FileTypes()) {
    char name[32] = "";
    std::string extension;
    KIVGetTypeName(type, name);
    KIVGetExtension("", type, extension, true);
    rows.push_back({type, extension + " : " + std::string(name) + " : " + ApplicationText(prefs, type)});
  }
  // Counted before the custom slots are added, so a row at or beyond this index belongs to slot
  // index minus typeRows.
  if (typeRows) *typeRows = rows.size();
  for (unsigned slot = 0; slot < kCustomEditorCount; ++slot) {
    const uint32_t code = GetCustomEditorTypeCode(slot);
    // Slots count from 0 but are shown from 1, so code 'CST0' appears as "#1".
    rows.push_back({code, "Custom editor #" + std::to_string(slot + 1) + " : " + ApplicationText(prefs, code)});
  }
  return rows;
}

std::string ApplicationMappingFullPath(CPreferences* prefs, uint32_t code) {
  if (prefs->IsApplicationForTypeUnset(code)) return kDefaultEditor;
  return prefs->GetApplicationForType(code);
}

// An empty path is refused, so this call cannot put a type back to the default editor. Existence
// is the only test made on the path.
bool ChooseApplicationForType(CPreferences* prefs, uint32_t code, const std::string& path) {
  if (path.empty() || !DiskUtils::PathExists(path)) return false;
  prefs->SetApplicationForType(code, path);
  return true;
}
