// Code replacement: short codes kept in tab-separated text files, typed between two
// delimiter characters (a backslash by default) and replaced by their texts.
//
// Threads: loading, reloading and clearing run on the main thread; lookups and
// replacements may run on any thread at the same time. A reload builds a new table
// and swaps it in, so a reader sees either the old or the new table whole.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/StringKey.h"

class CPreferences;
class IPTCRec;
struct SettingsTable;

using CodeReplacementTable = std::unordered_map<string_key, std::string, string_key_hash>;

namespace CodeReplacement {

inline constexpr char kDefaultDelimiter = '\\';

// Adds the definitions of one code file's bytes to `table` (later keys win).
// Never fails: lines that define nothing are skipped.
void ParseCodeFileText(const std::string& bytes, CodeReplacementTable& table);

// Files, then "CodeReplacementsDelimiter" and "CodeReplacementsDefault".
void LoadCodeReplacements();
// Empties the table and loads "CodeReplacementsPaths" (or the older single
// "CodeReplacementsPath").
void LoadCodeFiles();
// Adds one file; a missing or unreadable file adds nothing.
void LoadCodeFile(const std::string& path);
void Clear();

// The replacement of `code` (trimmed); the default text for an unknown code that
// is not in braces; false when neither applies.
bool LookupCode(const std::string& code, std::string& value);
// Replaces every delimited code in place; true when the text changed.
bool ReplaceCodesInText(std::string& text);
bool ReplaceCodes(std::string& text);
// The variable-capable texts and the rating, colour-class and tag texts; false for null.
bool ReplaceCodesInIPTCRecord(IPTCRec* record);

char GetDelimiter();
// "{" and "}" are reserved for variables and become the backslash.
void SetDelimiter(char delimiter);
std::string GetDefaultReplacement();
void SetDefaultReplacement(const std::string& text);

}  // namespace CodeReplacement

// The stored settings: the list of code files (pathsStored: whether a list is
// stored at all), the one file of earlier versions, the delimiter's byte and the
// text for an unknown code.
struct CodeReplacementSettings {
  std::vector<std::string> paths;
  bool pathsStored = false;
  std::string path;  // read when no list is stored; never written
  int32_t delimiter = 92;
  std::string defaultText;
};
// Null preferences give the defaults.
CodeReplacementSettings LoadCodeReplacementSettings(CPreferences* preferences);
// Writes the list, the delimiter and the default text.
void SaveCodeReplacementSettings(CPreferences* preferences, const CodeReplacementSettings& settings);
// The keys as a table; its copy carries the list (only when stored), the delimiter
// and the default text.
const SettingsTable& CodeReplacementSettingsTable();
