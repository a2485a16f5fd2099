/*
 * Ties the dialog's choices to their preference keys through one table of rows (key, kind,
 * default, member), which loading, saving and the settings archive all share. A load starts from
 * the struct's own defaults and lets the rows fill it in; a save walks the same rows but leaves
 * out the last destination, which has a store call of its own.
 */
#include "Output/CopyOptionsSettings.h"

#include "Output/CCopyOptions.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"

namespace {

using CopyChoices = CopyOptionsSettings;

// In the order the settings archive has had them; every one travels with it.
constexpr SettingRow<CopyChoices> kCopyOptionsRows[] = {
    {"CopyDestinationType", SettingKind::Int, int32_t{3}, &CopyChoices::destinationType, kSettingTransferred},
    {"CopyLastDestPath", SettingKind::String, "", &CopyChoices::lastDestination, kSettingTransferred},
    {"CopyCreateSubfolderPath", SettingKind::String, "", &CopyChoices::subfolderTemplate, kSettingTransferred},
    {"CopyToParentFolderPath", SettingKind::String, "", &CopyChoices::parentFolder, kSettingTransferred},
    {"CopyToFolderPath", SettingKind::String, "", &CopyChoices::folderTemplate, kSettingTransferred},
    {"CopyApplyIPTC", SettingKind::Bool, false, &CopyChoices::applyIPTC, kSettingTransferred},
    {"CopyRenameCopiedFiles", SettingKind::Bool, false, &CopyChoices::rename, kSettingTransferred},
    {"CopyMoveFiles", SettingKind::Bool, false, &CopyChoices::move, kSettingTransferred},
    {"CopyClearMoveSetting", SettingKind::Bool, true, &CopyChoices::clearMove, kSettingTransferred},
    {"CopyOverwriteFiles", SettingKind::Bool, false, &CopyChoices::overwrite, kSettingTransferred},
    {"CopyClearOverwriteSetting", SettingKind::Bool, true, &CopyChoices::clearOverwrite, kSettingTransferred},
    {"CopyOpenDestination", SettingKind::Bool, false, &CopyChoices::openDestination, kSettingTransferred},
};
static_assert(SettingRowsAgree(kCopyOptionsRows), "a row's member or default is not of its kind");
constexpr SettingsTable kCopyOptionsSettingsTable =
    MakeFeatureSettingsTable<CopyChoices, kCopyOptionsRows>("CopyOptionsSettings");

}  // namespace

CopyOptionsSettings LoadCopyOptionsSettings(CPreferences* p) {
  CopyOptionsSettings s;
  // Without preferences the caller gets the struct's initialisers, which agree with the row
  // defaults: destination type 3 and both "clear" boxes on. A default changed in one place has to
  // be changed in the other.
  if (p) SettingsRows::LoadRows(kCopyOptionsRows, s, p);
  return s;
}

void SaveCopyOptionsSettings(CPreferences* p, const CopyOptionsSettings& s) {
  if (!p) return;
  // The row to skip is found by its member pointer, not by its key text, so renaming the key
  // cannot bring it back into the save.
  for (const SettingRow<CopyChoices>& row : kCopyOptionsRows)
    if (row.member != SettingRow<CopyChoices>::Member(&CopyChoices::lastDestination)) SettingsRows::SaveRow(row, s, p);
}

void StoreCopyLastDestination(CPreferences* p, const std::string& folder) {
  SettingsRows::StoreValue(kCopyOptionsRows, &CopyChoices::lastDestination, folder, p);
}

const SettingsTable& CopyOptionsSettingsTable() { return kCopyOptionsSettingsTable; }
