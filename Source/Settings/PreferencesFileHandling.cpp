/*
 * Maps two groups, file handling and launching, to stored keys, each through its own table of
 * rows, and loads and saves them in the current settings store. The camera disk switch is also
 * passed to the disk utilities, by the table's mend function and again after a save. Loading the
 * launching group depends on the application settings, whose editor paths decide two defaults, so
 * those must be loaded first.
 */
#include "Settings/PreferencesFileHandling.h"

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTables.h"

namespace {

using FileHandling = FileHandlingSettings;
using Launching = LaunchingSettings;

// In the order the group is stored. Both groups go whole into a settings archive.
constexpr SettingRow<FileHandling> kFileHandlingRows[] = {
    {"JPEGResolution", SettingKind::Int, int32_t{200}, &FileHandling::jpegResolution, kSettingArchived},
    {"PixelsPerInch", SettingKind::Bool, true, &FileHandling::pixelsPerInch, kSettingArchived},
    {"AddPShopRes", SettingKind::Bool, true, &FileHandling::addPShopRes, kSettingArchived},
    {"MoveDeletedToRecycleBin", SettingKind::Bool, true, &FileHandling::moveDeletedToRecycleBin, kSettingArchived},
    {"PlayTrashSound", SettingKind::Bool, true, &FileHandling::playTrashSound, kSettingArchived},
    {"AllowCameraDiskModifications", SettingKind::Bool, false, &FileHandling::allowCameraDiskModifications,
     kSettingArchived},
    {"NeverWarnWhenDeleting", SettingKind::Bool, false, &FileHandling::neverWarnWhenDeleting, kSettingArchived},
    {"UpdateCreationTimesDuringCopy", SettingKind::Bool, true, &FileHandling::updateCreationTimesDuringCopy,
     kSettingArchived},
    {"UseUppercaseExtensions", SettingKind::Bool, true, &FileHandling::useUppercaseExtensions, kSettingArchived},
    {"RenameResolutionStyle", SettingKind::Int, int32_t{0}, &FileHandling::renameResolutionStyle, kSettingArchived},
    {"SaveEditsInMetadata", SettingKind::Int, int32_t{2}, &FileHandling::saveEditsInMetadata, kSettingArchived},
    {"AlwaysUpdateXMPLabel", SettingKind::Bool, false, &FileHandling::alwaysUpdateXMPLabel, kSettingArchived},
    {"AllowRawModification", SettingKind::Bool, true, &FileHandling::allowRawModification, kSettingArchived},
    {"RunNavServicesDialogsInSeparateProcess", SettingKind::Bool, true,
     &FileHandling::runNavServicesDialogsInSeparateProcess, kSettingArchived},
};

// The file operations follow the loaded switch.
void MendFileHandling(FileHandling& s) { DiskUtils::SetAllowCameraDiskModifications(s.allowCameraDiskModifications); }

// Whether the system opens photos and movies, when not stored, follows whether an
// editor is chosen: the load sets it first and the rows keep it.
constexpr uint8_t kFollowsEditor = kSettingArchived | kSettingKeptWhenMissing;
// For the two rows marked kFollowsEditor, the value the load sets beforehand stands in for the
// default when the key is missing.
constexpr SettingRow<Launching> kLaunchingRows[] = {
    {"MaxPhotosToEdit", SettingKind::Int, int32_t{5}, &Launching::maxPhotosToEdit, kSettingArchived},
    {"UseOSToLaunchPhotos", SettingKind::Bool, true, &Launching::useOSToLaunchPhotos, kFollowsEditor},
    {"UseOSToLaunchMovies", SettingKind::Bool, true, &Launching::useOSToLaunchMovies, kFollowsEditor},
    {"EditRawPlusJPEGEditsRaw", SettingKind::Int, int32_t{0}, &Launching::editRawPlusJPEGEditsRaw, kSettingArchived},
    {"FileSysNavigatorShowPath", SettingKind::Int, int32_t{0}, &Launching::fileSysNavigatorShowPath,
     kSettingArchived},
    {"OpenContactSheetStyle", SettingKind::Int, int32_t{0}, &Launching::openContactSheetStyle, kSettingArchived},
};

// MendFileHandling travels with the table, which is why LoadFileHandlingPreferences has no
// hand-over step of its own.
constexpr SettingsTable kFileHandlingTable =
    MakeSettingsTable<FileHandling, &SettingsStore::fileHandling, kFileHandlingRows, &MendFileHandling>(
        "file handling");
// Has no mend function; the extra steps of a launching load stand around the table call in
// LoadLaunchingPreferences.
constexpr SettingsTable kLaunchingTable =
    MakeSettingsTable<Launching, &SettingsStore::launching, kLaunchingRows>("launching");

}  // namespace

const SettingsTable& FileHandlingSettingsTable() { return kFileHandlingTable; }
const SettingsTable& LaunchingSettingsTable() { return kLaunchingTable; }

FileHandlingSettings& GetFileHandlingSettings() { return SettingsStore::Current().fileHandling; }

LaunchingSettings& GetLaunchingSettings() { return SettingsStore::Current().launching; }

void LoadFileHandlingPreferences(CPreferences* p) { LoadSettingsTable(kFileHandlingTable, p); }

// Checks for termination and null itself, because the step after the table save must not run when
// nothing is saved.
void SaveFileHandlingPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  SaveSettingsTable(kFileHandlingTable, p);
  // A change made in the preferences window reaches the file operations here.
  DiskUtils::SetAllowCameraDiskModifications(GetFileHandlingSettings().allowCameraDiskModifications);
}

// Reads the editor paths from the application settings as they are at this moment; paths loaded
// later do not alter the flags set here.
void LoadLaunchingPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  LaunchingSettings& s = GetLaunchingSettings();
  const ApplicationSettings& app = GetApplicationSettings();
  // An empty path means no editor is chosen, so the system opens the files. With a photo editor
  // set, no movie editor and neither key stored, photos end up false and movies true.
  s.useOSToLaunchPhotos = app.photoEditorAppPath.empty();
  s.useOSToLaunchMovies = app.movieEditorAppPath.empty();
  // Must follow the two assignments: a stored key overrides the derived flag, and a missing one
  // keeps it.
  LoadSettingsTable(kLaunchingTable, p);
  // From now on the application mapping follows the loaded flags.
  GetPreferencesGroupsLoaded().launching = true;
}

void SaveLaunchingPreferences(CPreferences* p) { SaveSettingsTable(kLaunchingTable, p); }

// Needs no special case like the contact sheet's extended sort, since no row of this group takes
// its default from another setting.
template <class T>
T StoredFileHandlingSetting(CPreferences* p, T FileHandlingSettings::*member) {
  return SettingsRows::StoredValue(kFileHandlingRows, member, p);
}
// Only bool and int32_t members can be read from other files; these two types cover the whole
// group.
template bool StoredFileHandlingSetting(CPreferences*, bool FileHandlingSettings::*);
template int32_t StoredFileHandlingSetting(CPreferences*, int32_t FileHandlingSettings::*);

// Reads the stored limit and not the loaded one; the row's default is 5.
int32_t StoredMaxPhotosToEdit(CPreferences* p) {
  return SettingsRows::StoredValue(kLaunchingRows, &Launching::maxPhotosToEdit, p);
}

// The Option key inverts the setting for one call and changes nothing stored. With the setting at
// 1, the result is true without the key and false with it; at 0 it is the other way round.
bool AppUtils::EditRawPlusJPEGEditsRaw(bool optionKeyDown) {
  // Any value other than 0 counts as editing the RAW file.
  const bool editsRaw = GetLaunchingSettings().editRawPlusJPEGEditsRaw != 0;
  return optionKeyDown ? !editsRaw : editsRaw;
}
