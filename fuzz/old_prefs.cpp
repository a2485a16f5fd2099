// The old XML preferences file is read once, by the conversion, from whatever the
// preferences folder holds: every group loads from it and saves into a new document.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Settings/CPreferences.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesAutocomplete.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/PreferencesStructuredKeywords.h"
#include "Settings/PreferencesUserClient.h"
#include "Settings/SettingsGroupsTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CPreferences* old = CPreferences::CreateFromXMLString(std::string(reinterpret_cast<const char*>(data), size));
  if (!old) return 0;
  CPreferences* out = CPreferences::CreateXMLPreferences();
  // Every group of the settings table, then the groups no archive carries.
  for (const SettingsGroup* row = SettingsGroupTable; !row->displayPath.empty(); ++row) {
    const SettingsGroupFunctions f = GetSettingsGroupFunctions(row->kind);
    if (f.load) f.load(old);
    if (f.save) f.save(out);
  }
  void (*const pairs[][2])(CPreferences*) = {
      {LoadProxyPreferences, SaveProxyPreferences},
      {LoadUserClientPreferences, SaveUserClientPreferences},
      {LoadCopyPreferences, SaveCopyPreferences},
      {LoadAutocompletePreferences, SaveAutocompletePreferences},
      {LoadStructuredKeywordsPreferences, SaveStructuredKeywordsPreferences},
  };
  for (auto& pair : pairs) {
    pair[0](old);
    pair[1](out);
  }
  // What the window-position copies do with the old document.
  std::vector<std::string> keys;
  old->FindKeysEndingWith("_Position", keys);
  if (keys.size() > 64) keys.resize(64);
  for (const std::string& key : keys) out->SetString(key, old->GetString(key, ""));
  std::string text;
  out->SaveToXMLString(text);
  CPreferences::DeletePreferences(out);
  CPreferences::DeletePreferences(old);
  return 0;
}
