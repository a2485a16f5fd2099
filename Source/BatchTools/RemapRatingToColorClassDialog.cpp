/*
 * Sets colour classes from ratings, or ratings from colour classes, through a digit string indexed
 * by the old value. Each dialog fills its controls from stored settings, and on OK turns its
 * combos back into such a string, saves it and runs a worker over the selected cells. The workers
 * validate the string again, skip photos that already have the target values and collect notes on
 * files for the closing report. Snapshots carry the same controls as named integers in XML, so the
 * capture and apply methods of a dialog must agree on the names.
 */
#include "BatchTools/RemapRatingToColorClassDialog.h"

#include <cstdio>

#include "BatchTools/BatchToolSettings.h"
#include "Document/SKDocAccess.h"
#include "Foundation/ColorClasses.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"

namespace {

// One bad digit or a short string discards the whole stored map in favour of the fallback, while
// extra characters are cut off. With length 6 and highest '8', "0123457" becomes "012345", but
// "012945" gives the fallback.
std::string ValidMap(const std::string& stored, size_t length, char highest, const char* fallback) {
  if (stored.size() < length) return fallback;
  for (size_t i = 0; i < length; ++i)
    if (stored[i] < '0' || stored[i] > highest) return fallback;
  return stored.substr(0, length);
}

// An entry's position equals its class number, with "None" at 0. The dialogs rely on this when
// they use a combo index directly as a colour class.
std::vector<std::string> ColorClassEntries() {
  std::vector<std::string> entries{"None"};
  for (int c = 1; c <= 8; ++c) {
    char text[128];
    std::snprintf(text, sizeof text, "Color Class %d (%s)", c, GetColorClassName(c).c_str());
    entries.push_back(text);
  }
  return entries;
}

// A combo with no selection (a negative index) is written as '0'. Indexes 2, -1 and 5 give "205".
// Each index must stay below 10 to remain a single digit.
std::string MapFromCombos(const OutputCombo* combos, size_t count) {
  std::string map;
  for (size_t i = 0; i < count; ++i) map += static_cast<char>('0' + (combos[i].index < 0 ? 0 : combos[i].index));
  return map;
}

std::string AlreadyMarked(int rating, int colorClass) {
  return "it already has rating " + std::to_string(rating) + " and colour class " + std::to_string(colorClass);
}

// An out-of-range value becomes 0, not the nearest limit: 7 with a highest of 5 gives 0.
int Clamp(int value, int highest) { return value < 0 || value > highest ? 0 : value; }

// Leaves *out alone when the node is missing or does not hold an integer, so an incomplete
// snapshot keeps the control's current value.
void ReadInt(XMLDocument& document, xmlNodePtr root, const char* name, int* out) {
  int32_t value = 0;
  if (xmlNodePtr node = document.FindChild(root, name))
    if (XMLDocument::GetInt(node, value)) *out = value;
}

// Indexed by rating, 0 to 5. Both snapshot methods use these names, so renaming one would make its
// value in existing snapshots go unread.
const char* const kRatingSnapshotNames[6] = {"RemapUnrated", "Remap1Star",  "Remap2Stars",
                                             "Remap3Stars",  "Remap4Stars", "Remap5Stars"};

}  // namespace

// Six digits, one for each rating from 0 to 5, each a colour class from 0 to 8.
std::string ValidRatingToClassMap(const std::string& stored) {
  return ValidMap(stored, 6, '8', kDefaultRatingToClassMap);
}

// Nine digits, one for each colour class from 0 to 8, each a rating from 0 to 5.
std::string ValidClassToRatingMap(const std::string& stored) {
  return ValidMap(stored, 9, '5', kDefaultClassToRatingMap);
}

// ---- workers ----

RemapRatingWorker::RemapRatingWorker(CSKDoc* document, std::vector<uint32_t> cells, const KIVPrefs& prefs,
                                     const std::string& map, bool setRating, int newRating)
    : BatchCellWorker(document, std::move(cells), prefs),
      m_map(ValidRatingToClassMap(map)),
      m_setRating(setRating),
      m_newRating(static_cast<int16_t>(newRating)) {}

// The colour class comes from the rating the photo has on entry. With map "012345", a photo rated
// 3 gets class 3, and if a new rating of 0 was asked for, it ends with rating 0 and class 3.
bool RemapRatingWorker::DoCell(uint32_t cell) {
  const int16_t rating = SKDoc_ItemRating(&m_prefs, m_document, cell);
  // The 0 for an unreadable rating only keeps the lookup within the map; the callback below gives
  // a reason for such a cell.
  const int16_t colorClass = rating >= 0 && rating <= 5 ? static_cast<int16_t>(m_map[rating] - '0') : 0;
  const int16_t newRating = m_setRating ? m_newRating : rating;
  bool ok = true;
  const bool write = MayWrite(cell, [&](bool* nothingToDo) -> std::string {
    if (rating < 0 || rating > 5) return "its rating could not be read";
    // Nothing to change: the files are not rewritten.
    *nothingToDo = newRating == rating && colorClass == SKDoc_ItemColorClass(&m_prefs, m_document, cell);
    return *nothingToDo ? AlreadyMarked(rating, colorClass) : std::string();
  }, &ok);
  // When the cell is not to be written, `ok` is the cell's result, as MayWrite received its
  // address.
  if (!write) return ok;
  std::vector<KIVFileNote> notes;
  // The rating may be overwritten now because the class was worked out from the old one above.
  // Notes are collected from the colour class call, which runs in either case.
  if (m_setRating) SKDoc_SetItemRating(&m_prefs, m_document, cell, m_newRating, false);
  SKDoc_SetItemColorClass(&m_prefs, m_document, cell, colorClass, &notes);
  m_unchanged.AddNotes(cell, notes);
  return true;
}

// Validating here guarantees nine digits in m_map, which lets DoCell index it with any class from
// 0 to 8.
RemapColorClassWorker::RemapColorClassWorker(CSKDoc* document, std::vector<uint32_t> cells, const KIVPrefs& prefs,
                                             const std::string& map, bool setColorClass, int newColorClass)
    : BatchCellWorker(document, std::move(cells), prefs),
      m_map(ValidClassToRatingMap(map)),
      m_setColorClass(setColorClass),
      m_newColorClass(static_cast<int16_t>(newColorClass)) {}

// Mirror of the rating worker: the new rating is looked up from the class read on entry, before
// any new class is set. With map "054321000", class 1 gives rating 5.
bool RemapColorClassWorker::DoCell(uint32_t cell) {
  const int16_t colorClass = SKDoc_ItemColorClass(&m_prefs, m_document, cell);
  const int16_t rating = colorClass >= 0 && colorClass <= 8 ? static_cast<int16_t>(m_map[colorClass] - '0') : 0;
  const int16_t newClass = m_setColorClass ? m_newColorClass : colorClass;
  bool ok = true;
  const bool write = MayWrite(cell, [&](bool* nothingToDo) -> std::string {
    if (colorClass < 0 || colorClass > 8) return "its colour class could not be read";
    const int16_t oldRating = SKDoc_ItemRating(&m_prefs, m_document, cell);
    *nothingToDo = rating == oldRating && newClass == colorClass;
    // Reached with nothingToDo set only if both values already match, so the message can quote the
    // current pair.
    return *nothingToDo ? AlreadyMarked(oldRating, colorClass) : std::string();
  }, &ok);
  if (!write) return ok;
  std::vector<KIVFileNote> notes;
  // The rating is written in both modes. If a colour class write follows, this call passes false
  // and no notes list, and the second call collects the notes; otherwise this one does.
  SKDoc_SetItemRating(&m_prefs, m_document, cell, rating, !m_setColorClass, m_setColorClass ? nullptr : &notes);
  if (m_setColorClass) SKDoc_SetItemColorClass(&m_prefs, m_document, cell, m_newColorClass, &notes);
  m_unchanged.AddNotes(cell, notes);
  return true;
}

// ---- rating to colour class ----

void CRemapRatingToColorClassDialog::OnInitDialog() {
  RemapRatingToColorClassSettings settings;
  SettingsRows::LoadRows(kRemapRatingToColorClassSettingRows, settings, CPreferences::GetPreferences());
  m_comboEntries.clear();
  // Each entry list is paired with a pointer to its combo, so the combos must stay where they are
  // while m_comboEntries is in use.
  for (OutputCombo& combo : m_mapCombos) m_comboEntries.push_back({&combo, ColorClassEntries()});
  const std::string map = ValidRatingToClassMap(settings.classes);
  // Indexing the map by combo position relies on the validation above, which guarantees six
  // digits.
  for (size_t p = 0; p < m_mapCombos.size(); ++p) m_mapCombos[p].index = map[p] - '0';
  m_setCheck.checked = settings.setNewRating;
  m_setCombo.index = Clamp(settings.newRating, 5);
  // Called after both controls have their stored values, so the handler works from the loaded
  // state.
  OnBnClickedRemapSetRatingCheck();
}

void CRemapRatingToColorClassDialog::OnOK() {
  m_host->EndDialog(true);
  BatchSelection selection = SelectionForRun(false);
  // With nothing selected the dialog has already closed, and neither the settings nor m_lastResult
  // change.
  if (!selection.document || selection.selectedCount == 0) return;
  // The same string is saved and given to the worker, so the next opening shows the map that was
  // last run.
  const std::string map = MapFromCombos(m_mapCombos.data(), m_mapCombos.size());
  SettingsRows::SaveRows(kRemapRatingToColorClassSettingRows,
                         RemapRatingToColorClassSettings{map, m_setCheck.checked, m_setCombo.index},
                         CPreferences::GetPreferences());
  RemapRatingWorker worker(selection.document, selection.cells, KIVPrefs::Of(m_store), map, m_setCheck.checked,
                           m_setCombo.index);
  m_lastResult = RunBatchCellWorker(selection.document, worker);
  if (m_lastResult > 1) m_host->MessageBox("There were errors during the remap.");
  ReportUnchanged(worker.m_unchanged, selection.selectedCount);
}

bool CRemapRatingToColorClassDialog::ApplySnapshot(XMLDocument& document) {
  xmlNodePtr root = document.GetRootElement();
  // A snapshot of another kind is turned down before any control is touched.
  if (!root || document.GetNodeName(root) != "RemapRatingToColorClassSettings") return false;
  for (size_t p = 0; p < m_mapCombos.size(); ++p) ReadInt(document, root, kRatingSnapshotNames[p], &m_mapCombos[p].index);
  // Starts from the current state, so a snapshot without this value leaves the check box as it
  // was.
  int checked = m_setCheck.checked ? 1 : 0;
  ReadInt(document, root, "SetRatingChecked", &checked);
  m_setCheck.checked = checked != 0;
  ReadInt(document, root, "SetToRating", &m_setCombo.index);
  OnBnClickedRemapSetRatingCheck();
  return true;
}

// Stores the raw combo indexes, not the digit string used for the settings, so a combo without a
// selection keeps its negative index here.
bool CRemapRatingToColorClassDialog::CaptureSnapshot(XMLDocument& document) {
  if (!document.NewDocument()) return false;
  xmlNodePtr root = document.CreateRootElement("RemapRatingToColorClassSettings");
  for (size_t p = 0; p < m_mapCombos.size(); ++p)
    document.AddIntChild(root, kRatingSnapshotNames[p], m_mapCombos[p].index);
  document.AddIntChild(root, "SetRatingChecked", m_setCheck.checked ? 1 : 0);
  document.AddIntChild(root, "SetToRating", m_setCombo.index);
  return true;
}

// ---- colour class to rating ----

void CRemapColorClassToRatingDialog::OnInitDialog() {
  RemapColorClassToRatingSettings settings;
  SettingsRows::LoadRows(kRemapColorClassToRatingSettingRows, settings, CPreferences::GetPreferences());
  const std::string map = ValidClassToRatingMap(settings.ratings);
  // Combo 0 stands for photos without a colour class, and combos 1 to 8 for the classes of the
  // same number.
  for (size_t p = 0; p < m_mapCombos.size(); ++p) m_mapCombos[p].index = map[p] - '0';
  m_setCheck.checked = settings.setNewColorClass;
  m_comboEntries.clear();
  m_comboEntries.push_back({&m_setCombo, ColorClassEntries()});
  m_setCombo.index = Clamp(settings.newColorClass, 8);
  OnBnClickedRemapSetColorClassCheck();
  for (int c = 1; c <= 8; ++c) {
    char text[128];
    std::snprintf(text, sizeof text, "Map Color Class %d (%s) to:", c, GetColorClassName(c).c_str());
    // The labels start at class 1, hence the shift by one; the "None" row gets no text here.
    m_rowLabels[c - 1].text = text;
  }
}

void CRemapColorClassToRatingDialog::OnOK() {
  m_host->EndDialog(true);
  BatchSelection selection = SelectionForRun(false);
  if (!selection.document || selection.selectedCount == 0) return;
  // Position is the old class and digit the new rating, the reverse of the other dialog's map.
  const std::string map = MapFromCombos(m_mapCombos.data(), m_mapCombos.size());
  SettingsRows::SaveRows(kRemapColorClassToRatingSettingRows,
                         RemapColorClassToRatingSettings{map, m_setCheck.checked, m_setCombo.index},
                         CPreferences::GetPreferences());
  RemapColorClassWorker worker(selection.document, selection.cells, KIVPrefs::Of(m_store), map, m_setCheck.checked,
                               m_setCombo.index);
  m_lastResult = RunBatchCellWorker(selection.document, worker);
  if (m_lastResult > 1) m_host->MessageBox("There were errors during the remap.");
  ReportUnchanged(worker.m_unchanged, selection.selectedCount);
}

bool CRemapColorClassToRatingDialog::ApplySnapshot(XMLDocument& document) {
  xmlNodePtr root = document.GetRootElement();
  if (!root || document.GetNodeName(root) != "RemapColorClassToRatingSettings") return false;
  // The numbered names start at 1, so the combo for no colour class is read separately under its
  // own name.
  for (int c = 1; c <= 8; ++c)
    ReadInt(document, root, ("RemapColorClass" + std::to_string(c)).c_str(), &m_mapCombos[c].index);
  ReadInt(document, root, "RemapColorClassNone", &m_mapCombos[0].index);
  int checked = m_setCheck.checked ? 1 : 0;
  ReadInt(document, root, "SetColorClassChecked", &checked);
  m_setCheck.checked = checked != 0;
  ReadInt(document, root, "SetToColorClass", &m_setCombo.index);
  OnBnClickedRemapSetColorClassCheck();
  return true;
}

bool CRemapColorClassToRatingDialog::CaptureSnapshot(XMLDocument& document) {
  if (!document.NewDocument()) return false;
  xmlNodePtr root = document.CreateRootElement("RemapColorClassToRatingSettings");
  for (int c = 1; c <= 8; ++c) document.AddIntChild(root, "RemapColorClass" + std::to_string(c), m_mapCombos[c].index);
  document.AddIntChild(root, "RemapColorClassNone", m_mapCombos[0].index);
  document.AddIntChild(root, "SetColorClassChecked", m_setCheck.checked ? 1 : 0);
  document.AddIntChild(root, "SetToColorClass", m_setCombo.index);
  return true;
}
