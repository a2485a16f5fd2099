/*
 * Parses code files into a hash table and substitutes delimited codes in texts and IPTC records.
 * Loading builds a complete table privately and then installs it behind a mutex, while a lookup
 * takes a shared pointer to the current table and searches it without the lock. The delimiter and
 * default text sit under the same mutex but are set separately from the table. ReplaceCodesInText
 * does the substitution for single texts and for record fields alike, with limits that stop codes
 * which expand into themselves.
 */
#include "Variables/CodeReplacement.h"

#include <memory>
#include <mutex>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"
#include "Variables/ExpandVariables.h"

namespace {

using CodeStored = CodeReplacementSettings;
// The list of code files, copied only when it is stored; the one file of earlier
// versions, read when no list is stored, never written; the delimiter (its byte's
// unsigned value) and the text for an unknown code.
constexpr SettingRow<CodeStored> kCodeReplacementRows[] = {
    {"CodeReplacementsPaths", SettingKind::StringList, nullptr, &CodeStored::paths,
     kSettingTransferred | kSettingCopiedWhenStored},
    {"CodeReplacementsPath", SettingKind::String, "", &CodeStored::path, kSettingReadOnly},
    {"CodeReplacementsDelimiter", SettingKind::Int, int32_t{92}, &CodeStored::delimiter, kSettingTransferred},
    {"CodeReplacementsDefault", SettingKind::String, "", &CodeStored::defaultText, kSettingTransferred},
};
constexpr SettingsTable kCodeReplacementTable =
    MakeFeatureSettingsTable<CodeStored, kCodeReplacementRows>("CodeReplacementSettings");
constexpr const char* kCodeWhiteSpace = " \t\r\n\v\f";
constexpr size_t kMaxRepeatsAtOnePlace = 10;
constexpr int kMaxReplacementsPerText = 100;

struct State {
  std::shared_ptr<const CodeReplacementTable> table = std::make_shared<CodeReplacementTable>(100);
  char delimiter = CodeReplacement::kDefaultDelimiter;
  std::string defaultText;
};

// The mutex and the state are allocated once and not destroyed, so they stay usable while other
// statics are torn down at exit. The mutex is not recursive: code that holds it must not call the
// accessors that lock it.
std::mutex& StateMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

State& GetState() {
  static auto* state = new State;
  return *state;
}

// The returned pointer keeps its table alive after the lock is released, even when a reload
// installs another one meanwhile.
std::shared_ptr<const CodeReplacementTable> CurrentTable() {
  std::lock_guard<std::mutex> lock(StateMutex());
  return GetState().table;
}

void InstallTable(CodeReplacementTable table) {
  auto fresh = std::make_shared<const CodeReplacementTable>(std::move(table));
  std::lock_guard<std::mutex> lock(StateMutex());
  GetState().table = std::move(fresh);
}

// Leading empty fields are dropped, inner ones are kept so that later columns hold their numbers.
// With TABs between the parts, an empty first column, "ab", an empty column, "c" and a trailing
// TAB give "ab", "" and "c".
void SplitFields(const std::string& line, std::vector<std::string>& fields) {
  fields.clear();
  size_t start = 0;
  while (start <= line.size()) {
    size_t tab = line.find('\t', start);
    const size_t end = tab == std::string::npos ? line.size() : tab;
    std::string field = line.substr(start, end - start);
    // A trailing TAB closes the last field without opening another.
    if (tab == std::string::npos && field.empty() && start > 0) break;
    if (!field.empty() || !fields.empty()) fields.push_back(std::move(field));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
}

// The first column is the code and the others are its texts. A line with "sm", "Smith" and
// "Smithers" defines "sm" and "sm#1" as "Smith" and "sm#2" as "Smithers".
void AddLine(const std::string& line, CodeReplacementTable& table) {
  std::vector<std::string> fields;
  SplitFields(line, fields);
  if (fields.empty()) return;
  std::string code = fields[0];
  TrimString(code, kCodeWhiteSpace);
  // A UTF-8 byte order mark at the start of a file would otherwise become part of the first code,
  // which no typed code would match.
  const size_t bom = code.find("\xEF\xBB\xBF");
  if (bom != std::string::npos) code.erase(bom, 3);
  if (code.empty()) return;

  std::string first;
  // A column that starts with "//" opens a comment. When it is the first text column, the code is
  // still defined, with an empty text.
  if (fields.size() > 1 && !StartsWith(fields[1], "//")) {
    first = fields[1];
    SanitizeUTF8(first);
  }
  table[string_key(code)] = first;
  table[string_key(code + "#1")] = first;
  if (fields.size() > 1 && StartsWith(fields[1], "//")) return;
  for (size_t i = 2; i < fields.size(); ++i) {
    if (StartsWith(fields[i], "//")) break;
    std::string text = fields[i];
    SanitizeUTF8(text);
    table[string_key(StringPrintf("%s#%ld", code.c_str(), static_cast<long>(i)))] = text;
  }
}

// Only the low byte counts, so 92 gives the backslash and 123, which is "{", is turned into the
// default delimiter.
char SafeDelimiter(int value) {
  const char c = static_cast<char>(value & 0xFF);
  return c == '{' || c == '}' ? CodeReplacement::kDefaultDelimiter : c;
}

void LoadFileInto(const std::string& path, CodeReplacementTable& table) {
  if (path.empty() || !DiskUtils::PathExists(path)) return;
  std::string bytes;
  if (!ReadFileToString(path, bytes)) return;
  CodeReplacement::ParseCodeFileText(bytes, table);
}

}  // namespace

namespace CodeReplacement {

void ParseCodeFileText(const std::string& bytes, CodeReplacementTable& table) {
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    // CR, LF and CR LF each end a line. An empty line is not passed on, and the steps below still
    // move past its line end, so the loop advances.
    if (end > start) AddLine(bytes.substr(start, end - start), table);
    start = end;
    if (start < bytes.size() && bytes[start] == '\r') ++start;
    if (start < bytes.size() && bytes[start] == '\n') ++start;
  }
}

void LoadCodeReplacements() {
  LoadCodeFiles();
  const CodeReplacementSettings stored = LoadCodeReplacementSettings(CPreferences::GetPreferences());
  SetDelimiter(SafeDelimiter(stored.delimiter));
  SetDefaultReplacement(stored.defaultText);
}

void LoadCodeFiles() {
  CodeReplacementTable table(100);
  const CodeReplacementSettings stored = LoadCodeReplacementSettings(CPreferences::GetPreferences());
  // A stored list wins even when it is empty: the table then ends up empty and the single older
  // path is not consulted.
  if (stored.pathsStored) {
    for (const std::string& path : stored.paths) LoadFileInto(path, table);
  } else {
    LoadFileInto(stored.path, table);
  }
  InstallTable(std::move(table));
}

void LoadCodeFile(const std::string& path) {
  // The shared table is const, so an addition works on a copy. Copying and installing are two
  // separate locked steps, so loads must not overlap, or one would discard the other's additions.
  CodeReplacementTable table = *CurrentTable();
  LoadFileInto(path, table);
  InstallTable(std::move(table));
}

void Clear() { InstallTable(CodeReplacementTable(100)); }

bool LookupCode(const std::string& code, std::string& value) {
  std::string key = code;
  TrimString(key, kCodeWhiteSpace);
  const auto table = CurrentTable();
  const auto found = table->find(string_key(key));
  if (found != table->end()) {
    value = found->second;
    return true;
  }
  // ExpandVariableCode looks up unknown variables as "{code}"; refusing the default text here
  // leaves such a variable as typed.
  if (StartsWith(key, "{") || EndsWith(key, "}")) return false;
  const std::string fallback = GetDefaultReplacement();
  if (fallback.empty()) return false;
  value = fallback;
  return true;
}

bool ReplaceCodesInText(std::string& text) {
  // Read once, so a delimiter changed by another thread cannot split one text between two
  // delimiters.
  const char d = GetDelimiter();
  std::string work = text;
  size_t s = 0, last = 0, repeats = 0;
  int replaced = 0;
  while (s < work.size()) {
    const size_t p = work.find(d, s);
    if (p == std::string::npos) break;
    const size_t q = work.find(d, p + 1);
    if (q == std::string::npos) break;
    // Two delimiters in a row enclose no code; the second one is tried as an opening delimiter.
    if (q == p + 1) {
      s = p + 1;
      continue;
    }
    std::string value;
    if (!LookupCode(work.substr(p + 1, q - p - 1), value)) {
      // The closing delimiter may open the next code.
      s = p + 1;
      continue;
    }
    work.replace(p, q - p + 1, value);
    // s stays put so a replacement holding codes expands in turn, but only so often
    // at one place.
    if (p == last) {
      // The first replacement at a place sets repeats to 1 and the next eight raise it to 9. The
      // tenth moves s past the inserted text, so a code that contains itself stops there and the
      // rest of the text is still searched.
      if (repeats + 1 < kMaxRepeatsAtOnePlace) {
        ++repeats;
      } else {
        s = last + value.size();
        last = 0;
        repeats = 0;
      }
    } else {
      last = p;
      repeats = 1;
    }
    if (++replaced >= kMaxReplacementsPerText) break;
  }
  // Comparing the texts, not counting replacements, reports no change for a code that yields
  // itself; callers that loop until nothing changes depend on this.
  if (work == text) return false;
  text.swap(work);
  return true;
}

bool ReplaceCodes(std::string& text) { return ReplaceCodesInText(text); }

bool ReplaceCodesInIPTCRecord(IPTCRec* record) {
  if (!record) return false;
  bool changed = false;
  uint8_t supplemental = 0;
  for (int i = 0; i < kIPTCFieldCount; ++i) {
    const IPTCFieldID id = IPTCFieldTable[i];
    // Successive table entries for the supplemental category stand for occurrences 1, 2 and so on,
    // so the counter moves before any entry can be skipped.
    const uint8_t occurrence = id == kIPTCSupplementalCategory ? ++supplemental : 1;
    if (!IsVariableTextDataSet(id)) continue;
    std::string text;
    if (!IPTCGetDataSet(record, id, occurrence, true, text)) continue;
    if (ReplaceCodesInText(text)) {
      IPTCSetDataSet(record, id, occurrence, text);
      changed = true;
    }
  }
  for (std::string* text : {&record->ratingText, &record->colorClassText, &record->tagText})
    if (!text->empty() && ReplaceCodesInText(*text)) changed = true;
  return changed;
}

char GetDelimiter() {
  std::lock_guard<std::mutex> lock(StateMutex());
  return GetState().delimiter;
}

void SetDelimiter(char delimiter) {
  const char safe = SafeDelimiter(static_cast<unsigned char>(delimiter));
  std::lock_guard<std::mutex> lock(StateMutex());
  GetState().delimiter = safe;
}

std::string GetDefaultReplacement() {
  std::lock_guard<std::mutex> lock(StateMutex());
  return GetState().defaultText;
}

void SetDefaultReplacement(const std::string& text) {
  std::lock_guard<std::mutex> lock(StateMutex());
  GetState().defaultText = text;
}

}  // namespace CodeReplacement

CodeReplacementSettings LoadCodeReplacementSettings(CPreferences* preferences) {
  CodeReplacementSettings stored = SettingsRows::LoadedRows(kCodeReplacementRows, preferences);
  std::vector<std::string> list;
  const SettingRow<CodeStored>* paths = SettingsRows::RowOf(kCodeReplacementRows, &CodeStored::paths);
  // This read only finds out whether a list is stored; the list it fills is dropped, as the rows
  // loaded above carry the paths.
  stored.pathsStored = preferences && paths && preferences->GetStringArray(paths->key, list);
  return stored;
}

void SaveCodeReplacementSettings(CPreferences* preferences, const CodeReplacementSettings& settings) {
  if (preferences) SettingsRows::SaveRows(kCodeReplacementRows, settings, preferences);
}

const SettingsTable& CodeReplacementSettingsTable() { return kCodeReplacementTable; }
