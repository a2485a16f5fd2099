/*
 * A single table ties each preference key to its layout member, kind and default, and loading,
 * saving and copying all run over that table through SettingsRows. A new stored value therefore
 * needs a struct member and a row here, and no further code. Saving is the one path that leaves a
 * row out.
 */
#include "Browser/ContactSheetWindowLayout.h"

#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"

namespace {

using WindowLayout = ContactSheetWindowLayout;

// In the order the settings archive copies them; every one travels with it.
constexpr SettingRow<WindowLayout> kWindowLayoutRows[] = {
    {"ArchiveSplitterWidth", SettingKind::Double, 250.0, &WindowLayout::archiveSplitterWidth, kSettingTransferred},
    {"ContactSheetSplitterWidth", SettingKind::Double, 170.0, &WindowLayout::navigatorWidth, kSettingTransferred},
    {"ContactSheetSplitterHeight", SettingKind::Double, -1.0, &WindowLayout::favoritesHeight, kSettingTransferred},
    {"NaviTasksSplitterHeight", SettingKind::Double, -1.0, &WindowLayout::naviTasksHeight, kSettingTransferred},
    {"ContactSheetWidth", SettingKind::Double, -1.0, &WindowLayout::width, kSettingTransferred},
    {"ContactSheetHeight", SettingKind::Double, -1.0, &WindowLayout::height, kSettingTransferred},
    {"ContactSheetLastScreenValid", SettingKind::Bool, false, &WindowLayout::screenValid, kSettingTransferred},
    {"ContactSheetLastScreenOriginX", SettingKind::Double, 0.0, &WindowLayout::screenX, kSettingTransferred},
    {"ContactSheetLastScreenOriginY", SettingKind::Double, 0.0, &WindowLayout::screenY, kSettingTransferred},
};
// Checked while compiling, so a row pairing SettingKind::Bool with a double member cannot be
// built.
static_assert(SettingRowsAgree(kWindowLayoutRows), "a row's member or default is not of its kind");

}  // namespace

ContactSheetWindowLayout LoadContactSheetWindowLayout(CPreferences* p) {
  return SettingsRows::LoadedRows(kWindowLayoutRows, p);
}

// The archive window's divider is the archive's alone: a browser window never writes it.
void SaveContactSheetWindowLayout(CPreferences* p, const ContactSheetWindowLayout& layout) {
  // Without preferences nothing is written and the caller gets no sign of it.
  if (!p) return;
  // Eight of the nine rows are written; the skipped row is found by its member, so reordering the
  // table is harmless.
  for (const SettingRow<WindowLayout>& row : kWindowLayoutRows)
    if (row.member != SettingRow<WindowLayout>::Member(&WindowLayout::archiveSplitterWidth))
      SettingsRows::SaveRow(row, layout, p);
}

void TransferContactSheetWindowLayout(CPreferences* from, CPreferences* to) {
  // Here the archive divider travels along with the other rows; a null on either side makes the
  // call do nothing.
  if (from && to) SettingsRows::TransferRows(kWindowLayoutRows, from, to);
}
