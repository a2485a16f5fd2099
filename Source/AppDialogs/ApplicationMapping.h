// The application mapping: one editor per file type of the image library and ten
// custom editor slots, each a preference holding a path ("" for the default editor).
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPreferences;

inline constexpr int kCustomEditorCount = 10;

// The code of custom editor slot 0-9 ('CST0' + slot); any other slot gives slot 0's.
uint32_t GetCustomEditorTypeCode(unsigned slot);
// Copies every non-empty application key from `source` to `destination`.
void CopyApplicationMappingPrefs(CPreferences* source, CPreferences* destination);
// Makes the copy above known to the settings transfers.
void InstallApplicationMappingPreferencesTransfer();

struct ApplicationMappingRow {
  uint32_t code = 0;
  std::string text;  // "EXT : Name : application"
};
// The file types in registration order, then the ten custom editors; `typeRows` gets
// the number of file-type rows.
std::vector<ApplicationMappingRow> ApplicationMappingRows(CPreferences* prefs, size_t* typeRows = nullptr);
// "Using default editor" or the stored full path.
std::string ApplicationMappingFullPath(CPreferences* prefs, uint32_t code);
// Stores the path when it exists; false (nothing stored) otherwise.
bool ChooseApplicationForType(CPreferences* prefs, uint32_t code, const std::string& path);
