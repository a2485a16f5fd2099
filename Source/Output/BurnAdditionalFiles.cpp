/*
 * Converts the list of additional files between a settings struct and an XML text, and keeps that
 * text in one preference behind a cache. The readers at the end fetch the cached text through
 * LoadAdditionalFilesSettings and parse it on each call, so the cache holds text and never parsed
 * settings. The cached text and its loaded flag change together under one mutex, while the parse
 * and format functions share no state.
 */
#include "Output/BurnAdditionalFiles.h"

#include <mutex>

#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"

namespace {

constexpr const char* kRoot = "BurnAdditionalFilesSettings";
// The document as text, in one key.
struct BurnAdditionalFilesStored {
  std::string text;
};
constexpr SettingRow<BurnAdditionalFilesStored> kBurnAdditionalFilesRows[] = {
    {"AdditionalFilesToBurnSettings", SettingKind::String, "", &BurnAdditionalFilesStored::text, kSettingTransferred},
};
constexpr SettingsTable kBurnAdditionalFilesTable =
    MakeFeatureSettingsTable<BurnAdditionalFilesStored, kBurnAdditionalFilesRows>("BurnAdditionalFilesSettings");

std::mutex gCacheMutex;
std::string gCachedText;
// Kept apart from the text because an empty text is a valid cached value. Testing the text instead
// would read the preferences again on every call while nothing is stored.
bool gLoaded = false;

}  // namespace

bool ReadAdditionalFilesDocument(const XMLDocument& document, BurnAdditionalFilesSettings& settings) {
  xmlNodePtr root = document.GetRootElement();
  if (!root || document.GetNodeName(root) != kRoot) return false;
  // A missing flag counts as 0 and a missing list leaves the paths empty, so only a missing or
  // foreign root refuses the document.
  int32_t toAll = 0;
  if (xmlNodePtr node = document.FindChild(root, "BurnFilesToAllDiscs")) XMLDocument::GetInt(node, toAll);
  settings.burnFilesToAllDiscs = toAll;
  settings.paths.clear();
  if (xmlNodePtr list = document.FindChild(root, "AdditionalFilesList")) XMLDocument::GetStringArray(list, settings.paths);
  return true;
}

void WriteAdditionalFilesDocument(XMLDocument& document, const BurnAdditionalFilesSettings& settings) {
  xmlNodePtr root = document.CreateRootElement(kRoot);
  // When the document yields no root, a new one is started and the root is tried once more. If
  // that fails too, nothing is written.
  if (!root && document.NewDocument()) root = document.CreateRootElement(kRoot);
  if (!root) return;
  document.AddIntChild(root, "BurnFilesToAllDiscs", settings.burnFilesToAllDiscs);
  document.AddStringArray(root, "AdditionalFilesList", settings.paths);
}

BurnAdditionalFilesSettings ParseAdditionalFilesSettings(const std::string& text) {
  BurnAdditionalFilesSettings settings;
  if (text.empty()) return settings;
  XMLDocument document;
  if (!document.LoadFromString(text)) return settings;
  BurnAdditionalFilesSettings read;
  if (ReadAdditionalFilesDocument(document, read)) settings = read;
  return settings;
}

std::string FormatAdditionalFilesSettings(const BurnAdditionalFilesSettings& settings) {
  XMLDocument document;
  WriteAdditionalFilesDocument(document, settings);
  std::string text;
  document.SaveToString(text);
  return text;
}

std::string LoadAdditionalFilesSettings() {
  std::lock_guard<std::mutex> lock(gCacheMutex);
  // The lock is held across the first read, so two first callers cannot both go to the
  // preferences, and none sees the flag without its text.
  if (!gLoaded) {
    CPreferences* prefs = CPreferences::GetPreferences();
    gCachedText = SettingsRows::StoredValue(kBurnAdditionalFilesRows, &BurnAdditionalFilesStored::text, prefs);
    gLoaded = true;
  }
  return gCachedText;
}

void StoreAdditionalFilesSettings(const std::string& text) {
  {
    // The inner block releases the mutex before the preference is written. A reader that comes in
    // between already gets the new text from the cache.
    std::lock_guard<std::mutex> lock(gCacheMutex);
    gCachedText = text;
    gLoaded = true;
  }
  SettingsRows::StoreValue(kBurnAdditionalFilesRows, &BurnAdditionalFilesStored::text, text,
                           CPreferences::GetPreferences());
}

// Drops only the cache; the stored preference stays, and the next load brings it back.
void ForgetAdditionalFilesSettings() {
  std::lock_guard<std::mutex> lock(gCacheMutex);
  gCachedText.clear();
  gLoaded = false;
}

bool ReadBurnFilesToAllDiscs() { return ParseAdditionalFilesSettings(LoadAdditionalFilesSettings()).burnFilesToAllDiscs != 0; }

void ReadAdditionalFilesList(std::vector<std::string>& paths) {
  paths = ParseAdditionalFilesSettings(LoadAdditionalFilesSettings()).paths;
}

const SettingsTable& BurnAdditionalFilesSettingsTable() { return kBurnAdditionalFilesTable; }
