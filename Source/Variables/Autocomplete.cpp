#include "Variables/Autocomplete.h"

#include <set>

#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAutocomplete.h"
#include "Variables/VariableCodeTable.h"

namespace {

struct WordLess {
  bool operator()(const std::string& a, const std::string& b) const { return AutocompleteWordLess(a, b); }
};
using WordList = std::set<std::string, WordLess>;

WordList& TheWordList() {
  static WordList list;
  return list;
}

AutocompletePickListSource gPickListSource = nullptr;
bool gMilitaryMode = false;

bool InBraces(const std::string& s) { return s.size() >= 1 && s.front() == '{' && s.back() == '}'; }

std::string StripBraces(const std::string& s) {
  const size_t first = s.find_first_not_of("{}");
  if (first == std::string::npos) return std::string();
  const size_t last = s.find_last_not_of("{}");
  return s.substr(first, last - first + 1);
}

void AddWordListFile(const std::string& path, WordList& list) {
  std::string bytes;
  if (path.empty() || !ReadFileToString(path, bytes)) return;
  static const std::string kBOM = "\xEF\xBB\xBF";
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    const size_t stop = end == std::string::npos ? bytes.size() : end;
    std::string line = bytes.substr(start, stop - start);
    TrimString(line, " \t\n\v\f\r");
    const size_t bom = line.find(kBOM);
    if (bom != std::string::npos) line.erase(bom, kBOM.size());
    if (!line.empty()) list.insert(line);
    if (end == std::string::npos) break;
    start = end + ((bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1);
  }
}

void AddVariableNames(WordList& list) {
  std::vector<std::string> names;
  BuildVariableNameList(names, gMilitaryMode);
  // The entry is the name after its opening brace, so a typed name completes to
  // the closing one.
  for (const std::string& name : names) list.insert(name.substr(1));
}

void BuildWhenEmpty() {
  if (TheWordList().empty()) AutocompleteSettingsDialog::RebuildWordList();
}

}  // namespace

bool AutocompleteWordLess(const std::string& a, const std::string& b) {
  if (InBraces(a) && InBraces(b)) return StripBraces(a) < StripBraces(b);
  return a < b;
}

bool AutocompleteSettingsDialog::AutoCompleteActive() {
  const bool active = IsAutocompleteActive();
  SKLogIf(SKDebug::AUTOCOMPLETE_LOGGING, "AutocompleteSettingsDialog::AutoCompleteActive says: %s",
          active ? "ACTIVE" : "INACTIVE");
  return active;
}

bool AutocompleteSettingsDialog::ShouldAutocomplete(const std::string& partialWord) {
  if (!AutoCompleteActive()) return false;
  const size_t count = UTF8CharCount(partialWord);
  const int32_t keys = GetAutocompleteSettings().keys;
  bool should = false;
  if (keys >= 0 && keys <= 3 && count >= static_cast<size_t>(keys) + 2) {
    should = true;
    SKLogIf(SKDebug::AUTOCOMPLETE_LOGGING,
            "AutocompleteSettingsDialog::ShouldAutocomplete Autocomplete >= %d letters", keys + 2);
  }
  SKLogIf(SKDebug::AUTOCOMPLETE_LOGGING, "AutocompleteSettingsDialog::ShouldAutocomplete says: %s for partial word: %s",
          should ? "YES" : "NO", partialWord.c_str());
  return should;
}

void AutocompleteSettingsDialog::RebuildWordList() {
  WordList& list = TheWordList();
  list.clear();
  const AutocompleteSettings& s = GetAutocompleteSettings();
  if (s.text) AddWordListFile(s.textPath, list);
  if (s.variables) AddVariableNames(list);
  if (s.iptcFields && gPickListSource) {
    std::vector<std::string> entries;
    gPickListSource(entries);
    for (const std::string& entry : entries) list.insert(entry);
  }
}

bool AutocompleteSettingsDialog::GetCompletions(const std::string& partialWord, std::vector<std::string>* completions) {
  if (!completions) return false;
  if (GetAutocompleteSettings().enabled) {
    BuildWhenEmpty();
    const WordList& list = TheWordList();
    for (auto it = list.lower_bound(partialWord); it != list.end() && StartsWith(*it, partialWord); ++it)
      completions->push_back(*it);
  }
  return !completions->empty();
}

bool AutocompleteSettingsDialog::GetCompletion(const std::string& partialWord, std::string& completion) {
  BuildWhenEmpty();
  const WordList& list = TheWordList();
  auto it = list.lower_bound(partialWord);
  // Entries that fit may sit a few places on where braces reorder the list.
  for (int examined = 0; examined < 5 && it != list.end(); ++examined, ++it) {
    if (!StartsWith(*it, partialWord) || partialWord.empty()) continue;
    completion = it->substr(partialWord.size());
    return true;
  }
  return false;
}

void AutocompleteSettingsDialog::SetPickListSource(AutocompletePickListSource source) { gPickListSource = source; }

void AutocompleteSettingsDialog::SetMilitaryMode(bool military) { gMilitaryMode = military; }

std::vector<std::string> AutocompleteSettingsDialog::GetWordList() {
  return std::vector<std::string>(TheWordList().begin(), TheWordList().end());
}
