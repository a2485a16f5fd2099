// Word completion as a test wants it: on, after two typed characters, from a word
// file of its own only.
#pragma once

#include <string>

#include "Settings/PreferencesAutocomplete.h"
#include "Variables/Autocomplete.h"
#include "tests/support/TestSupport.h"

namespace sktest {

// `words` one a line; answers the settings so the test can reset them.
inline AutocompleteSettings& CompleteFromWords(const std::string& words) {
  const std::string path = TempRoot() + "/words.txt";
  WriteFile(path, words);
  AutocompleteSettings& s = GetAutocompleteSettings();
  s = AutocompleteSettings();
  s.enabled = true;
  s.keys = 0;  // two typed characters
  s.text = true;
  s.textPath = path;
  s.variables = false;
  s.iptcFields = false;
  AutocompleteSettingsDialog::RebuildWordList();
  return s;
}

}  // namespace sktest
