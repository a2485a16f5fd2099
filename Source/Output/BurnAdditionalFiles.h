// The user's fixed list of additional files to burn: one XML text in the preference
// "AdditionalFilesToBurnSettings", cached after its first read, the same layout as
// the dialog's snapshots. Main thread for the cache; the parsers on any thread.
#pragma once

#include <string>
#include <vector>

class CPreferences;
class XMLDocument;
struct SettingsTable;

struct BurnAdditionalFilesSettings {
  int burnFilesToAllDiscs = 0;  // 0: the first disc of a run only
  std::vector<std::string> paths;
};

// False (settings unchanged) unless the root is "BurnAdditionalFilesSettings".
bool ReadAdditionalFilesDocument(const XMLDocument& document, BurnAdditionalFilesSettings& settings);
void WriteAdditionalFilesDocument(XMLDocument& document, const BurnAdditionalFilesSettings& settings);
// An empty, unparsable or foreign text gives the defaults.
BurnAdditionalFilesSettings ParseAdditionalFilesSettings(const std::string& text);
std::string FormatAdditionalFilesSettings(const BurnAdditionalFilesSettings& settings);

// The cached text (read from the preferences on first use).
std::string LoadAdditionalFilesSettings();
// Replaces the cached text and the stored preference.
void StoreAdditionalFilesSettings(const std::string& text);
// Tests and a preferences switch: the next read goes to the preferences again.
void ForgetAdditionalFilesSettings();

bool ReadBurnFilesToAllDiscs();
void ReadAdditionalFilesList(std::vector<std::string>& paths);

// The stored document as a table of one row; its transfer copies it.
const SettingsTable& BurnAdditionalFilesSettingsTable();
