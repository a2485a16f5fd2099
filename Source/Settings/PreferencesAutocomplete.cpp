#include "Settings/PreferencesAutocomplete.h"

#include "Foundation/AppUtilsCommon.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTables.h"

namespace {

using Autocomplete = AutocompleteSettings;

// An archive and a transfer carry the switches but not the word-list file.
constexpr uint8_t kCarried = kSettingArchived | kSettingTransferred;
constexpr SettingRow<Autocomplete> kAutocompleteRows[] = {
    {"AutocompleteEnabled", SettingKind::Bool, false, &Autocomplete::enabled, kCarried},
    {"AutocompleteKeys", SettingKind::Int, int32_t{2}, &Autocomplete::keys, kCarried},
    {"AutocompleteText", SettingKind::Bool, false, &Autocomplete::text, 0},
    {"AutocompleteTextPath", SettingKind::String, "", &Autocomplete::textPath, 0},
    {"AutocompleteVariables", SettingKind::Bool, true, &Autocomplete::variables, kCarried},
    {"AutocompleteIPTCFields", SettingKind::Bool, true, &Autocomplete::iptcFields, kCarried},
    {"AutocompleteIPTCFieldsOnly", SettingKind::Bool, false, &Autocomplete::iptcFieldsOnly, kCarried},
};

constexpr SettingsTable kAutocompleteTable =
    MakeSettingsTable<Autocomplete, &SettingsStore::autocomplete, kAutocompleteRows>("autocomplete");

}  // namespace

const SettingsTable& AutocompleteSettingsTable() { return kAutocompleteTable; }

AutocompleteSettings& GetAutocompleteSettings() { return SettingsStore::Current().autocomplete; }

void LoadAutocompletePreferences(CPreferences* p) { LoadSettingsTable(kAutocompleteTable, p); }
void SaveAutocompletePreferences(CPreferences* p) { SaveSettingsTable(kAutocompleteTable, p); }

bool IsAutocompleteActive() {
  const AutocompleteSettings& s = GetAutocompleteSettings();
  return s.enabled && s.keys != 4;
}
