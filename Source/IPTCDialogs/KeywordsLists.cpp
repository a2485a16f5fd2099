#include "IPTCDialogs/KeywordsLists.h"

#include <algorithm>

#include "Foundation/ControlRules.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "Metadata/IIMDataSets.h"
#include "Settings/PreferencesGeneral.h"
#include "Variables/Autocomplete.h"

namespace {

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  const std::string between = std::string(1, IPTCGetFieldSeparator()) + " ";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? between : std::string()) + items[i];
  return out;
}

bool ValidRow(const KeywordsListSide& side, int row) { return row >= 0 && static_cast<size_t>(row) < side.rows.size(); }

// The rows of a keywords snapshot; false when it is none or has no array.
bool SnapshotRows(XMLDocument& document, std::vector<std::string>& rows) {
  xmlNodePtr root = document.GetRootElement();
  if (!root || document.GetNodeName(root) != kKeywordsSnapshotRoot) return false;
  xmlNodePtr array = document.FindChild(root, kKeywordsSnapshotArray);
  return array && XMLDocument::GetStringArray(array, rows);
}

void WriteSnapshot(XMLDocument& document, const std::vector<std::string>& rows) {
  document.NewDocument();
  xmlNodePtr root = document.CreateRootElement(kKeywordsSnapshotRoot);
  if (root && !rows.empty()) document.AddStringArray(root, kKeywordsSnapshotArray, rows);
}

}  // namespace

void KeywordsListSide::AddRow(const std::string& text) {
  rows.insert(std::upper_bound(rows.begin(), rows.end(), text), text);
  selected.clear();
}

bool KeywordsListSide::Contains(const std::string& text) const {
  return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return EqualsNoCase(row, text); });
}

int KeywordsListSide::SingleSelection() const {
  return selected.size() == 1 && ValidRow(*this, selected[0]) ? selected[0] : -1;
}

std::vector<std::string> KeywordsListSide::SelectedRows() const {
  std::vector<std::string> out;
  for (int row : selected)
    if (ValidRow(*this, row)) out.push_back(rows[static_cast<size_t>(row)]);
  return out;
}

void KeywordsListSide::Clear() {
  rows.clear();
  selected.clear();
}

void KeywordsListSide::Update() { states = ListEditControlStates(edit, rows, selected, states.change); }

void KeywordsListSide::SelectionChanged(const std::vector<int>& rowsSelected) {
  selected = rowsSelected;
  std::sort(selected.begin(), selected.end());
  if (const int row = SingleSelection(); row >= 0) edit = rows[static_cast<size_t>(row)];
}

void KeywordsListSide::AddEdit() {
  AddRow(edit);
  edit.clear();
}

void KeywordsListSide::DeleteSelected() {
  std::vector<int> doomed = selected;
  std::sort(doomed.rbegin(), doomed.rend());
  for (int row : doomed)
    if (ValidRow(*this, row)) rows.erase(rows.begin() + row);
  selected.clear();
  edit.clear();
}

void KeywordsListSide::ChangeSelected() {
  const int row = SingleSelection();
  std::string trimmed = edit;
  TrimString(trimmed, kListEditWhiteSpace);
  if (row < 0 || trimmed.empty()) return;
  rows.erase(rows.begin() + row);
  AddRow(edit);
  edit.clear();
}

std::string KeywordsPickListKey() { return GetGeneralSettings().militaryMode ? "CAT_KEYWORDS_MIL" : "CAT_KEYWORDS"; }

void StoreMasterKeywords(const std::vector<std::string>& rows) {
  CIPTCStationeryLists::ClearList(KeywordsPickListKey());
  for (const std::string& row : rows) CIPTCStationeryLists::AddToList(row, KeywordsPickListKey());
  AutocompleteSettingsDialog::RebuildWordList();
}

// ---- The keywords dialog ----

void KeywordsDialogState::Init(const std::string& text) {
  keywords = text;
  master.Clear();
  if (const IPTCPickList* list = CIPTCStationeryLists::GetList("CAT_KEYWORDS"))
    for (const std::string& value : *list) master.AddRow(value);
  current.Clear();
  std::vector<std::string> items;
  IPTCGetRepeatableItemsAsVector(keywords, items);
  for (const std::string& item : items) current.AddRow(item);
  UpdateControlStates();
}

void KeywordsDialogState::UpdateControlStates() {
  current.Update();
  master.Update();
  // The side last found addable becomes the default, as each side sets it in turn.
  defaultID = master.states.add ? kAddMasterID : current.states.add ? kAddCurrentID : kOKButtonID;
}

void KeywordsDialogState::SelectionChanged(Which which, const std::vector<int>& rows) {
  Side(which).SelectionChanged(rows);
  UpdateControlStates();
}

void KeywordsDialogState::EditChanged(Which which, const std::string& text) {
  Side(which).edit = text;
  UpdateControlStates();
}

void KeywordsDialogState::DoubleClick(Which which) {
  KeywordsListSide& from = Side(which);
  KeywordsListSide& to = Side(which == kCurrent ? kMaster : kCurrent);
  if (const int row = from.SingleSelection(); row >= 0) {
    const std::string text = from.rows[static_cast<size_t>(row)];
    if (!to.Contains(text)) to.AddRow(text);
  }
  UpdateControlStates();
}

void KeywordsDialogState::Move(Which fromWhich) {
  KeywordsListSide& from = Side(fromWhich);
  KeywordsListSide& to = Side(fromWhich == kCurrent ? kMaster : kCurrent);
  for (const std::string& text : from.SelectedRows())
    if (!to.Contains(text)) to.AddRow(text);
  UpdateControlStates();
}

void KeywordsDialogState::Add(Which which) {
  Side(which).AddEdit();
  UpdateControlStates();
}

void KeywordsDialogState::Delete(Which which) {
  Side(which).DeleteSelected();
  UpdateControlStates();
}

void KeywordsDialogState::Change(Which which) {
  Side(which).ChangeSelected();
  UpdateControlStates();
}

bool KeywordsDialogState::Import(const std::string& path, bool append, std::string& error) {
  std::vector<std::string> values;
  if (!ReadListTextFile(path, values, error)) return false;
  if (!append) master.Clear();
  for (const std::string& value : values) master.AddRow(value);
  UpdateControlStates();
  return true;
}

bool KeywordsDialogState::Export(const std::string& path) const { return WriteListTextFile(path, master.rows); }

void KeywordsDialogState::OK() {
  StoreMasterKeywords(master.rows);
  keywords = Joined(current.rows);
}

bool KeywordsDialogState::LoadSnapshot(XMLDocument& document, int id, bool append) {
  std::vector<std::string> rows;
  if (!SnapshotRows(document, rows)) return true;
  KeywordsListSide& side = id == 0 ? master : current;
  if (!append) side.Clear();
  for (const std::string& row : rows) side.AddRow(row);
  UpdateControlStates();
  return true;
}

bool KeywordsDialogState::SaveSnapshot(XMLDocument& document, int id) const {
  WriteSnapshot(document, id == 0 ? master.rows : current.rows);
  return true;
}

std::string KeywordsDialogState::Normalised(const std::string& text) {
  std::string out;
  IPTCGetRepeatableItemsAsString(text, out, true);
  return out;
}

// ---- The keywords panel ----

void KeywordsPanelState::Load(bool append) {
  if (!append) list.Clear();
  list.selected.clear();
  if (const IPTCPickList* pick = CIPTCStationeryLists::GetList("CAT_KEYWORDS"))
    for (const std::string& value : *pick) list.AddRow(value);
  UpdateControlStates();
  UpdateExampleKeywords();
}

void KeywordsPanelState::Save() const { StoreMasterKeywords(list.rows); }

void KeywordsPanelState::UpdateControlStates() {
  list.Update();
  addIsDefault = list.states.add;
}

void KeywordsPanelState::UpdateExampleKeywords() { example = Joined(list.SelectedRows()); }

void KeywordsPanelState::SelectionChanged(const std::vector<int>& rows) {
  list.SelectionChanged(rows);
  UpdateControlStates();
  UpdateExampleKeywords();
}

void KeywordsPanelState::EditChanged(const std::string& text) {
  list.edit = text;
  UpdateControlStates();
}

void KeywordsPanelState::Add() {
  list.AddEdit();
  UpdateControlStates();
  UpdateExampleKeywords();
}

void KeywordsPanelState::Delete() {
  list.DeleteSelected();
  UpdateControlStates();
  UpdateExampleKeywords();
}

void KeywordsPanelState::Change() {
  list.ChangeSelected();
  UpdateControlStates();
  UpdateExampleKeywords();
}

bool KeywordsPanelState::LoadSnapshot(XMLDocument& document, bool append) {
  std::vector<std::string> rows;
  if (!SnapshotRows(document, rows)) return true;
  if (!append) list.Clear();
  for (const std::string& row : rows) list.AddRow(row);
  list.selected.clear();
  for (size_t i = 0; i < list.rows.size(); ++i) list.selected.push_back(static_cast<int>(i));
  UpdateControlStates();
  UpdateExampleKeywords();
  return true;
}

bool KeywordsPanelState::SaveSnapshot(XMLDocument& document) const {
  WriteSnapshot(document, list.rows);
  return true;
}

bool KeywordsPanelState::SaveSelectionSnapshot(XMLDocument& document, int selector) const {
  WriteSnapshot(document, selector == 1 ? list.SelectedRows() : std::vector<std::string>());
  return true;
}
