#include "IPTCDialogs/FieldListEditor.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

void Escape(std::string& out, const std::string& text) {
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
}

bool Unescape(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i >= text.size()) return false;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      default: return false;
    }
  }
  return true;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

bool ParseInt(const std::string& text, long low, long high, long& value) {
  if (text.empty() || text.size() > 11) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

bool ParseBool(const std::string& text, bool& value) {
  if (text != "0" && text != "1") return false;
  value = text == "1";
  return true;
}

}  // namespace

const std::vector<int32_t>& IPTCFieldMultiRowCounts() {
  static const std::vector<int32_t> counts = {1, 3, 5, 8};
  return counts;
}

const std::vector<std::string>& IPTCFieldSingleRowTitles() {
  static const std::vector<std::string> titles = {"1", "Single line"};
  return titles;
}

std::string SerializeIPTCFieldRows(const std::vector<IPTCFieldListRow>& rows) {
  std::string out;
  for (const IPTCFieldListRow& r : rows) {
    Escape(out, r.identifier);
    out += '\t';
    Escape(out, r.label);
    out += '\t' + std::to_string(r.numRows) + '\t' + (r.multiline ? "1" : "0") + '\t' + (r.enabled ? "1" : "0") +
           '\t' + (r.visible ? "1" : "0") + '\n';
  }
  return out;
}

bool ParseIPTCFieldRows(const std::string& text, std::vector<IPTCFieldListRow>& rows) {
  std::vector<IPTCFieldListRow> parsed;
  if (text.empty() || text.back() != '\n') return false;
  for (const std::string& line : Split(text.substr(0, text.size() - 1), '\n')) {
    const std::vector<std::string> f = Split(line, '\t');
    IPTCFieldListRow r;
    long count = 0;
    if (f.size() != 6 || !Unescape(f[0], r.identifier) || r.identifier.empty() || !Unescape(f[1], r.label) ||
        !ParseInt(f[2], -1000, 1000, count) || !ParseBool(f[3], r.multiline) || !ParseBool(f[4], r.enabled) ||
        !ParseBool(f[5], r.visible))
      return false;
    r.numRows = static_cast<int32_t>(count);
    parsed.push_back(std::move(r));
  }
  rows = std::move(parsed);
  return true;
}

std::string SerializeRowIndexes(const std::vector<int>& indexes) {
  std::string out;
  for (size_t i = 0; i < indexes.size(); ++i) out += (i ? "," : "") + std::to_string(indexes[i]);
  return out;
}

bool ParseRowIndexes(const std::string& text, std::vector<int>& indexes) {
  std::vector<int> parsed;
  if (text.empty()) return false;
  for (const std::string& part : Split(text, ',')) {
    long value = 0;
    if (!ParseInt(part, 0, 1000000, value)) return false;
    parsed.push_back(static_cast<int>(value));
  }
  indexes = std::move(parsed);
  return true;
}

void CIPTCFieldsListEditor::RemoveAllFields() {
  rows.clear();
  selected.clear();
}

void CIPTCFieldsListEditor::InsertFields(const IPTCFieldLayout& fields, int32_t row) {
  for (const CIPTCFieldInfo& f : fields) {
    if (f.column != m_column) continue;
    IPTCFieldListRow r{f.identifier, f.label, f.numRows, f.numRows > 0, f.enabled, f.visible};
    if (row < 0 || static_cast<size_t>(row) > rows.size()) {
      rows.push_back(std::move(r));
    } else {
      rows.insert(rows.begin() + row, std::move(r));
      ++row;
    }
  }
}

void CIPTCFieldsListEditor::GetFields(IPTCFieldLayout& fields) const {
  for (const IPTCFieldListRow& r : rows)
    fields.emplace_back(r.identifier, r.label, r.numRows, m_column, r.enabled, r.visible);
}

std::vector<int> CIPTCFieldsListEditor::MoveRows(std::vector<int> indexes, int target) {
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  indexes.erase(std::remove_if(indexes.begin(), indexes.end(),
                               [&](int i) { return i < 0 || static_cast<size_t>(i) >= rows.size(); }),
                indexes.end());
  target = std::clamp(target, 0, static_cast<int>(rows.size()));
  const int below = static_cast<int>(std::count_if(indexes.begin(), indexes.end(), [&](int i) { return i < target; }));
  std::vector<IPTCFieldListRow> moved;
  for (int i : indexes) moved.push_back(rows[static_cast<size_t>(i)]);
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) rows.erase(rows.begin() + *it);
  const int start = target - below;
  rows.insert(rows.begin() + start, moved.begin(), moved.end());
  selected.clear();
  for (size_t i = 0; i < moved.size(); ++i) selected.push_back(start + static_cast<int>(i));
  return selected;
}

int CIPTCFieldsListEditor::RowsMenuIndex(int row, bool& enabled) const {
  enabled = false;
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) return -1;
  const IPTCFieldListRow& r = rows[static_cast<size_t>(row)];
  if (r.numRows <= 0) return 1;
  enabled = true;
  const std::vector<int32_t>& counts = IPTCFieldMultiRowCounts();
  const auto it = std::find(counts.begin(), counts.end(), r.numRows);
  return it == counts.end() ? -1 : static_cast<int>(it - counts.begin());
}

void CIPTCFieldsListEditor::SetRowsMenuIndex(int row, int index) {
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) return;
  IPTCFieldListRow& r = rows[static_cast<size_t>(row)];
  const std::vector<int32_t>& counts = IPTCFieldMultiRowCounts();
  if (!r.multiline) {
    r.numRows = 0;
  } else if (index >= 0 && static_cast<size_t>(index) < counts.size()) {
    r.numRows = counts[static_cast<size_t>(index)];
  }
}

void CIPTCFieldsListEditor::DragData(std::string& internalData, std::string& externalData) const {
  std::vector<IPTCFieldListRow> dragged;
  for (int i : selected)
    if (i >= 0 && static_cast<size_t>(i) < rows.size()) dragged.push_back(rows[static_cast<size_t>(i)]);
  internalData = SerializeRowIndexes(selected);
  externalData = SerializeIPTCFieldRows(dragged);
}

void CIPTCFieldsListEditor::RemoveRows(std::vector<int> indexes) {
  std::sort(indexes.rbegin(), indexes.rend());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  for (int i : indexes)
    if (i >= 0 && static_cast<size_t>(i) < rows.size()) rows.erase(rows.begin() + i);
  selected.clear();
}

bool CIPTCFieldsListEditor::AcceptDrop(int row, const std::string& internalData, const std::string* externalData,
                                       CIPTCFieldsListEditor* source) {
  if (row < 0) row = 0;
  std::vector<int> indexes;
  const bool haveIndexes = ParseRowIndexes(internalData, indexes);
  if (source == this) {
    if (!haveIndexes) return false;
    MoveRows(indexes, row);
    return true;
  }
  std::vector<IPTCFieldListRow> dropped;
  if (!externalData || !ParseIPTCFieldRows(*externalData, dropped)) return false;
  row = std::min(row, static_cast<int>(rows.size()));
  rows.insert(rows.begin() + row, dropped.begin(), dropped.end());
  selected.clear();
  for (size_t i = 0; i < dropped.size(); ++i) selected.push_back(row + static_cast<int>(i));
  if (source && haveIndexes) source->RemoveRows(indexes);
  return true;
}
