/*
 * Loads, stores and copies the sequence's text and its list of recent texts, with one table of
 * rows giving each value its key, kind, default and member. Null preferences make the store of all
 * settings, the keeping load and the transfer do nothing.
 */
#include "Settings/SequenceSettings.h"

#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"

namespace {

constexpr SettingRow<SequenceSettings> kSequenceRows[] = {
    {"SequenceString", SettingKind::String, "001", &SequenceSettings::sequence, kSettingTransferred},
    {"SequenceMenu", SettingKind::StringList, nullptr, &SequenceSettings::menu, kSettingTransferred},
};
static_assert(SettingRowsAgree(kSequenceRows), "a row's member or default is not of its kind");

}  // namespace

SequenceSettings LoadSequenceSettings(CPreferences* p) {
  return SettingsRows::LoadedRows(kSequenceRows, p);
}

void LoadSequenceStringKeeping(CPreferences* p, std::string& text) {
  if (!p) return;
  SequenceSettings s;
  s.sequence = text;
  // The caller's text went into the struct first, so when nothing is stored that same text comes
  // back.
  SettingsRows::LoadValueKeeping(kSequenceRows, &SequenceSettings::sequence, s, p);
  text = s.sequence;
}

void StoreSequenceString(CPreferences* p, const std::string& text) {
  SettingsRows::StoreValue(kSequenceRows, &SequenceSettings::sequence, text, p);
}

void StoreSequenceSettings(CPreferences* p, const SequenceSettings& s) {
  if (p) SettingsRows::SaveRows(kSequenceRows, s, p);
}

void TransferSequenceSettings(CPreferences* from, CPreferences* to) {
  if (!from || !to) return;
  for (const SettingRow<SequenceSettings>& row : kSequenceRows) {
    // Rows of other kinds take the table's own transfer; a string list is copied by hand below.
    if (row.kind != SettingKind::StringList) {
      SettingsRows::TransferRow(row, from, to);
      continue;
    }
    // The recent texts only when there are some: a copy never empties the list.
    std::vector<std::string> list;
    if (from->GetStringArray(row.key, list)) to->SetStringArray(row.key, list);
  }
}
