#include "Settings/PreferencesAutocomplete.h"

#include "Foundation/AppUtilsCommon.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"

AutocompleteSettings& GetAutocompleteSettings() { return SettingsStore::Current().autocomplete; }

void LoadAutocompletePreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  AutocompleteSettings& s = GetAutocompleteSettings();
  s.enabled = p->GetBool("AutocompleteEnabled", false);
  s.keys = p->GetInt("AutocompleteKeys", 2);
  s.text = p->GetBool("AutocompleteText", false);
  s.textPath = p->GetString("AutocompleteTextPath", "");
  s.variables = p->GetBool("AutocompleteVariables", true);
  s.iptcFields = p->GetBool("AutocompleteIPTCFields", true);
  s.iptcFieldsOnly = p->GetBool("AutocompleteIPTCFieldsOnly", false);
}

void SaveAutocompletePreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const AutocompleteSettings& s = GetAutocompleteSettings();
  p->SetBool("AutocompleteEnabled", s.enabled);
  p->SetInt("AutocompleteKeys", s.keys);
  p->SetBool("AutocompleteText", s.text);
  p->SetString("AutocompleteTextPath", s.textPath);
  p->SetBool("AutocompleteVariables", s.variables);
  p->SetBool("AutocompleteIPTCFields", s.iptcFields);
  p->SetBool("AutocompleteIPTCFieldsOnly", s.iptcFieldsOnly);
}

bool IsAutocompleteActive() {
  const AutocompleteSettings& s = GetAutocompleteSettings();
  return s.enabled && s.keys != 4;
}
