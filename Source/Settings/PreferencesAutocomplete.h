// The autocomplete group: whether word completion is on, after how many typed
// characters it starts and which sources feed its word list. Loaded and saved on
// the main thread; read from any thread.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;

struct AutocompleteSettings {
  bool enabled = false;
  // 0-3: at least 2-5 typed characters; 4 off; other values never offer a word.
  int32_t keys = 2;
  bool text = false;
  std::string textPath;
  bool variables = true;
  bool iptcFields = true;
  bool iptcFieldsOnly = false;
};
AutocompleteSettings& GetAutocompleteSettings();

// Both do nothing while the application terminates.
void LoadAutocompletePreferences(CPreferences* preferences);
void SaveAutocompletePreferences(CPreferences* preferences);

// Completion is active when it is on and the threshold choice is not 4.
bool IsAutocompleteActive();
