/*
 * Ties the burn, rename and copy settings to their preference keys. Each group has rows naming
 * key, kind, default and member, and a table built from them that points at the group inside
 * SettingsStore. Whole-group loads and saves go through the table, single-value functions through
 * the same rows, so a key and its default are stated in one place.
 */
#include "Settings/PreferencesOutputDialogs.h"

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTables.h"

namespace {

// The disc-burning group goes whole into a settings archive.
constexpr SettingRow<BurnSettings> kBurnRows[] = {
    {"BurnWaveFiles", SettingKind::Int, int32_t{0}, &BurnSettings::burnWaveFiles, kSettingArchived},
    {"BurnParentFolders", SettingKind::Int, int32_t{0}, &BurnSettings::burnParentFolders, kSettingArchived},
    {"BurnName", SettingKind::String, "", &BurnSettings::burnName, kSettingArchived},
    {"BurnVerifyDiscs", SettingKind::Int, int32_t{0}, &BurnSettings::burnVerifyDiscs, kSettingArchived},
};

// The copy dialog's archive entry is its own transfer of its own keys; these two
// stay with the preferences.
constexpr SettingRow<CopySettings> kCopyRows[] = {
    {"CopyRawPlusJPEGOptions", SettingKind::Int, int32_t{0}, &CopySettings::copyRawPlusJPEGOptions, 0},
    {"CopyWaveFiles", SettingKind::Int, int32_t{1}, &CopySettings::copyWaveFiles, 0},
};

// The rename template goes into a settings archive.
constexpr SettingRow<RenameSettings> kRenameRows[] = {
    {"RenameString", SettingKind::String, "", &RenameSettings::renameString, kSettingArchived},
};

constexpr SettingsTable kBurnTable = MakeSettingsTable<BurnSettings, &SettingsStore::burn, kBurnRows>("burn");
constexpr SettingsTable kRenameTable =
    MakeSettingsTable<RenameSettings, &SettingsStore::rename, kRenameRows>("rename");
constexpr SettingsTable kCopyTable = MakeSettingsTable<CopySettings, &SettingsStore::copy, kCopyRows>("copy");

}  // namespace

const SettingsTable& BurnSettingsTable() { return kBurnTable; }
const SettingsTable& RenameSettingsTable() { return kRenameTable; }
const SettingsTable& CopySettingsTable() { return kCopyTable; }

BurnSettings& GetBurnSettings() { return SettingsStore::Current().burn; }

// Hands out the live string itself, so an edit through the reference is what the next save writes.
std::string& GetRenameString() { return SettingsStore::Current().rename.renameString; }

CopySettings& GetCopySettings() { return SettingsStore::Current().copy; }

void LoadBurnPreferences(CPreferences* p) { LoadSettingsTable(BurnSettingsTable(), p); }
void SaveBurnPreferences(CPreferences* p) { SaveSettingsTable(BurnSettingsTable(), p); }

void LoadRenamePreferences(CPreferences* p) {
  // The check stands here because the log line below would otherwise report a load that had not
  // taken place.
  if (AppUtils::IsApplicationTerminated() || !p) return;
  LoadSettingsTable(kRenameTable, p);
  SKLogIf(SKDebug::RENAME_STRING_LOGGING, "LoadRenamePreferences() loaded rename string as: %s",
          GetRenameString().c_str());
}

void SaveRenamePreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  // Logged before the write, so the log shows the value even when the write fails.
  SKLogIf(SKDebug::RENAME_STRING_LOGGING, "SaveRenamePreferences() saving rename string as: %s",
          GetRenameString().c_str());
  SaveSettingsTable(kRenameTable, p);
}

// Writes the current rename string under its key without the logging of the full save; null
// preferences do nothing.
void SaveRenameString(CPreferences* p) {
  if (p) SettingsRows::SaveValue(kRenameRows, &RenameSettings::renameString, SettingsStore::Current().rename, p);
}

// Takes the same row as SaveRenameString but the keeping form of the load, so the live string is
// passed in as the value to fall back on.
void LoadRenameStringKeeping(CPreferences* p) {
  if (p)
    SettingsRows::LoadValueKeeping(kRenameRows, &RenameSettings::renameString, SettingsStore::Current().rename, p);
}

void LoadCopyPreferences(CPreferences* p) { LoadSettingsTable(CopySettingsTable(), p); }
void SaveCopyPreferences(CPreferences* p) { SaveSettingsTable(CopySettingsTable(), p); }

// This reader and the writer below are given the preferences and a member but not the live group,
// so they deal with the stored form; the member pointer selects the row.
template <class T>
T StoredCopySetting(CPreferences* p, T CopySettings::*member) {
  return SettingsRows::StoredValue(kCopyRows, member, p);
}
template <class T>
void StoreCopySetting(CPreferences* p, T CopySettings::*member, const T& value) {
  SettingsRows::StoreValue(kCopyRows, member, value, p);
}
// Both copy settings are int32_t, so one instantiation of each template serves them. A member of
// another type would need its own pair of lines, since the bodies are in this source file.
template int32_t StoredCopySetting(CPreferences*, int32_t CopySettings::*);
template void StoreCopySetting(CPreferences*, int32_t CopySettings::*, const int32_t&);
