/*
 * Decides which buttons a list with an edit field allows, reads and writes list text files, and
 * edits one category of the stationery pick lists. Add, Delete and Change act on
 * CIPTCStationeryLists at once, then rebuild the word list and reload the rows, so rows is a copy
 * of the stored list and not the master. Whatever alters the edit text, rows or selection must be
 * followed by UpdateControlStates, or the buttons and the default button go stale.
 */
#include "IPTCDialogs/PickListEditor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "Variables/Autocomplete.h"

namespace {

std::string Trimmed(std::string text) {
  TrimString(text, kListEditWhiteSpace);
  return text;
}

void RebuildWordList() { AutocompleteSettingsDialog::RebuildWordList(); }

}  // namespace

// Add needs a trimmed text that equals no trimmed row, case included: with the row "Oslo", the
// edit " Oslo " leaves Add off and "oslo" turns it on. For one selected row Change needs a text
// that differs from it; for several, Change can stay on but is never newly turned on. An index
// outside the rows enables nothing.
ListEditStates ListEditControlStates(const std::string& editText, const std::vector<std::string>& rows,
                                     const std::vector<int>& selected, bool change) {
  ListEditStates s;
  const std::string text = Trimmed(editText);
  s.add = !text.empty();
  for (const std::string& row : rows)
    if (s.add && Trimmed(row) == text) s.add = false;
  if (selected.size() == 1) {
    const int row = selected[0];
    if (row >= 0 && static_cast<size_t>(row) < rows.size()) {
      s.del = s.move = true;
      s.change = !text.empty() && text != rows[static_cast<size_t>(row)];
    }
  } else if (selected.size() > 1) {
    s.del = s.move = true;
    s.change = change && !text.empty();
  }
  return s;
}

bool ParseListTextFile(const std::string& bytes, std::vector<std::string>& values) {
  // Checked before anything is appended, so a refused file leaves values untouched.
  if (bytes.find('\0') != std::string::npos) return false;
  std::string text = bytes;
  std::vector<std::string> lines;
  SplitLines(text, lines);
  bool repaired = false;
  for (std::string& line : lines) {
    TrimString(line, kListEditWhiteSpace);
    if (!IsValidUTF8(line)) {
      SanitizeUTF8(line);
      repaired = true;
    }
    // Appends to what the caller passed in, and blank lines vanish. Repeats are kept.
    if (!line.empty()) values.push_back(line);
  }
  if (repaired) SKLog("list file: text that is not UTF-8 was repaired with \"?\"");
  return true;
}

bool ReadListTextFile(const std::string& path, std::vector<std::string>& values, std::string& error) {
  std::string bytes;
  if (!ReadFileToString(path, bytes)) {
    error = "Error: couldn't read file.";
    return false;
  }
  if (!ParseListTextFile(bytes, values)) {
    error = kListFileNotTextError;
    return false;
  }
  return true;
}

bool WriteListTextFile(const std::string& path, const std::vector<std::string>& values) {
  // Opening with "w" empties an existing file at once, so a write that fails later leaves it cut
  // short.
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) {
    SKLog("list file: cannot create %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = true;
  for (const std::string& value : values) {
    if (std::fwrite(value.data(), 1, value.size(), file) != value.size() || std::fputc('\n', file) == EOF) {
      ok = false;
      break;
    }
  }
  // Pushes out buffered bytes, so that a full disk shows up here and not as a success.
  if (ok && std::fflush(file) != 0) ok = false;
  // fclose may change errno, so the earlier value is kept as a fallback for the log line. The file
  // is closed even after a failed write.
  const int saved = errno;
  if (std::fclose(file) != 0) ok = false;
  if (!ok) SKLog("list file: cannot write %s: %s", path.c_str(), std::strerror(errno ? errno : saved));
  return ok;
}

std::vector<std::string> PickListEditorState::CategoryTitles() {
  std::vector<std::string> titles;
  const int count = CIPTCStationeryLists::GetCategoryCount();
  for (int i = 0; i < count; ++i)
    titles.push_back(CIPTCStationeryLists::GetCategoryDisplayName(CIPTCStationeryLists::GetCategoryKey(i)));
  return titles;
}

int PickListEditorState::CategoryIndex() const {
  const int count = CIPTCStationeryLists::GetCategoryCount();
  for (int i = 0; i < count; ++i)
    if (CIPTCStationeryLists::GetCategoryKey(i) == categoryKey) return i;
  return -1;
}

void PickListEditorState::SelectCategory(int index) {
  // CategoryIndex gives -1 for an unknown key; passing that on changes nothing.
  if (index < 0) return;
  categoryKey = CIPTCStationeryLists::GetCategoryKey(index);
  RefreshAll();
}

void PickListEditorState::RefreshAll() {
  editText.clear();
  FillList();
  UpdateControlStates();
}

void PickListEditorState::FillList() {
  rows.clear();
  // Old indexes would point at other values once the rows are reloaded.
  selected.clear();
  if (const IPTCPickList* list = CIPTCStationeryLists::GetList(categoryKey)) rows.assign(list->begin(), list->end());
}

void PickListEditorState::UpdateControlStates() {
  // The previous Change state goes in because a multiple selection keeps it.
  states = ListEditControlStates(editText, rows, selected, states.change);
  defaultID = states.add ? kAddButtonID : kOKButtonID;
}

void PickListEditorState::SelectionChanged(const std::vector<int>& rowsSelected) {
  selected = rowsSelected;
  std::sort(selected.begin(), selected.end());
  // Only a single selection replaces the edit text; with none or several rows selected, what was
  // typed stays.
  if (selected.size() == 1 && selected[0] >= 0 && static_cast<size_t>(selected[0]) < rows.size())
    editText = rows[static_cast<size_t>(selected[0])];
  UpdateControlStates();
}

void PickListEditorState::EditChanged(const std::string& text) {
  editText = text;
  UpdateControlStates();
}

void PickListEditorState::Add() {
  CIPTCStationeryLists::AddToList(editText, categoryKey);
  RebuildWordList();
  RefreshAll();
}

void PickListEditorState::Delete() {
  if (selected.empty()) return;
  // Indexes refer to the rows copy, which does not shrink as values leave the stored list, so
  // deleting rows 1 and 2 removes the two values that were selected.
  for (int row : selected)
    if (row >= 0 && static_cast<size_t>(row) < rows.size())
      CIPTCStationeryLists::RemoveFromList(rows[static_cast<size_t>(row)], categoryKey);
  RebuildWordList();
  RefreshAll();
}

void PickListEditorState::Change() {
  if (selected.size() != 1 || selected[0] < 0 || static_cast<size_t>(selected[0]) >= rows.size()) return;
  // An emptied edit would put an empty value into the list.
  if (Trimmed(editText).empty()) return;
  // The old value is looked up in rows, so this has to come before RefreshAll, which also clears
  // the edit text that the next line adds.
  CIPTCStationeryLists::RemoveFromList(rows[static_cast<size_t>(selected[0])], categoryKey);
  CIPTCStationeryLists::AddToList(editText, categoryKey);
  RebuildWordList();
  RefreshAll();
}

bool PickListEditorState::Import(const std::string& path, std::string& error) {
  std::vector<std::string> values;
  const bool ok = ReadListTextFile(path, values, error);
  // After a failed read values is empty, so nothing is merged.
  for (const std::string& value : values) CIPTCStationeryLists::AddToList(value, categoryKey);
  if (ok) RebuildWordList();
  // FillList rather than RefreshAll, so the typed text survives an import; the selection is
  // cleared even when the import fails.
  FillList();
  UpdateControlStates();
  return ok;
}

bool PickListEditorState::Export(const std::string& path) const { return WriteListTextFile(path, rows); }
