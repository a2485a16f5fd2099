/*
 * Answers whether a named switch is on, from a table in memory that is filled from a text file at
 * the first question. The query takes the table's lock, tries the file if that has not been done
 * yet, and looks the name up under the same lock, so no thread sees a half-filled table. The
 * parser works only on the text and table handed to it and takes no lock itself.
 */
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/ProcessStateForTesting.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/PathUtils.h"
#include "Foundation/StringUtils.h"

namespace {

struct SwitchTable {
  std::recursive_mutex lock;
  bool read = false;
  SKDebugSwitchTable values{100};
};

// A function-local static, so a query made while other files' globals are still being built finds
// a constructed table.
SwitchTable& Table() {
  static SwitchTable table;
  return table;
}
[[maybe_unused]] SwitchTable& s_table = Table();

bool ReadWholeFile(const std::string& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char chunk[8192];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

std::vector<std::string> SplitLinesAnyEnding(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // Steps over the second half of "\r\n", so "a\r\nb" gives "a" and "b" without an empty line
    // between them.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool IsFieldSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Fields between runs of white space; blanks at either end give no empty field.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsFieldSpace(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !IsFieldSpace(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

}  // namespace

void SKParseDebugSwitchText(const std::string& text, SKDebugSwitchTable& table) {
  for (const std::string& line : SplitLinesAnyEnding(text)) {
    std::vector<std::string> fields = SplitFields(line);
    if (fields.size() < 2) continue;
    std::string name = fields[0];
    TrimString(name);
    // A UTF-8 byte order mark at the start of the file sticks to the first name, which would then
    // never match a query.
    size_t bom = name.find("\xEF\xBB\xBF");
    if (bom != std::string::npos) name.erase(bom, 3);
    std::string value = fields[1];
    for (char& c : value)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (name.empty()) continue;
    SanitizeUTF8(value);
    // Handles a name followed only by a remark: "NAME // off" has "//" as its second field.
    if (value.compare(0, 2, "//") == 0) continue;
    table[string_key(name)] = value;
  }
}

bool SKLogIsActiveFor(const string_key& name) {
  SwitchTable& table = Table();
  std::lock_guard<std::recursive_mutex> lock(table.lock);
  if (!table.read) {
    table.read = true;  // a failed read is never retried
    std::string text;
    std::string path = PathUtils::AppendPathComponent(AppUtils::GetPreferencesFolderPath(), "SKDebug.txt");
    if (ReadWholeFile(path, text)) SKParseDebugSwitchText(text, table.values);
  }
  auto it = table.values.find(name);
  if (it == table.values.end()) return false;
  const std::string& v = it->second;
  // The parser has upper-cased the value, so "yes" in the file arrives here as "YES".
  return v == "ON" || v == "YES" || v == "TRUE" || v == "1";
}

void SKResetDebugSwitchesForTesting() {
  SwitchTable& table = Table();
  std::lock_guard<std::recursive_mutex> lock(table.lock);
  table.read = false;
  table.values.clear();
}
