#include "Settings/PreferencesFileHandling.h"

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/SettingsStore.h"

FileHandlingSettings& GetFileHandlingSettings() { return SettingsStore::Current().fileHandling; }

LaunchingSettings& GetLaunchingSettings() { return SettingsStore::Current().launching; }

void LoadFileHandlingPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  FileHandlingSettings& s = GetFileHandlingSettings();
  s.jpegResolution = p->GetInt("JPEGResolution", 200);
  s.pixelsPerInch = p->GetBool("PixelsPerInch", true);
  s.addPShopRes = p->GetBool("AddPShopRes", true);
  s.moveDeletedToRecycleBin = p->GetBool("MoveDeletedToRecycleBin", true);
  s.playTrashSound = p->GetBool("PlayTrashSound", true);
  s.allowCameraDiskModifications = p->GetBool("AllowCameraDiskModifications", false);
  DiskUtils::SetAllowCameraDiskModifications(s.allowCameraDiskModifications);
  s.neverWarnWhenDeleting = p->GetBool("NeverWarnWhenDeleting", false);
  s.updateCreationTimesDuringCopy = p->GetBool("UpdateCreationTimesDuringCopy", true);
  s.renameResolutionStyle = p->GetInt("RenameResolutionStyle", 0);
  s.saveEditsInMetadata = p->GetInt("SaveEditsInMetadata", 2);
  s.alwaysUpdateXMPLabel = p->GetBool("AlwaysUpdateXMPLabel", false);
  s.allowRawModification = p->GetBool("AllowRawModification", true);
  s.runNavServicesDialogsInSeparateProcess = p->GetBool("RunNavServicesDialogsInSeparateProcess", true);
  s.useUppercaseExtensions = p->GetBool("UseUppercaseExtensions", true);
}

void SaveFileHandlingPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const FileHandlingSettings& s = GetFileHandlingSettings();
  p->SetInt("JPEGResolution", s.jpegResolution);
  p->SetBool("PixelsPerInch", s.pixelsPerInch);
  p->SetBool("AddPShopRes", s.addPShopRes);
  p->SetBool("MoveDeletedToRecycleBin", s.moveDeletedToRecycleBin);
  p->SetBool("PlayTrashSound", s.playTrashSound);
  p->SetBool("AllowCameraDiskModifications", s.allowCameraDiskModifications);
  p->SetBool("NeverWarnWhenDeleting", s.neverWarnWhenDeleting);
  p->SetBool("UpdateCreationTimesDuringCopy", s.updateCreationTimesDuringCopy);
  p->SetBool("UseUppercaseExtensions", s.useUppercaseExtensions);
  p->SetInt("RenameResolutionStyle", s.renameResolutionStyle);
  p->SetInt("SaveEditsInMetadata", s.saveEditsInMetadata);
  p->SetBool("AlwaysUpdateXMPLabel", s.alwaysUpdateXMPLabel);
  p->SetBool("AllowRawModification", s.allowRawModification);
  p->SetBool("RunNavServicesDialogsInSeparateProcess", s.runNavServicesDialogsInSeparateProcess);
  // A change made in the preferences window reaches the file operations here.
  DiskUtils::SetAllowCameraDiskModifications(s.allowCameraDiskModifications);
}

void LoadLaunchingPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  LaunchingSettings& s = GetLaunchingSettings();
  const ApplicationSettings& app = GetApplicationSettings();
  s.maxPhotosToEdit = p->GetInt("MaxPhotosToEdit", 5);
  s.useOSToLaunchPhotos = p->GetBool("UseOSToLaunchPhotos", app.photoEditorAppPath.empty());
  s.useOSToLaunchMovies = p->GetBool("UseOSToLaunchMovies", app.movieEditorAppPath.empty());
  s.editRawPlusJPEGEditsRaw = p->GetInt("EditRawPlusJPEGEditsRaw", 0);
  s.fileSysNavigatorShowPath = p->GetInt("FileSysNavigatorShowPath", 0);
  s.openContactSheetStyle = p->GetInt("OpenContactSheetStyle", 0);
  // From now on the application mapping follows the loaded flags.
  GetPreferencesGroupsLoaded().launching = true;
}

void SaveLaunchingPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const LaunchingSettings& s = GetLaunchingSettings();
  p->SetInt("MaxPhotosToEdit", s.maxPhotosToEdit);
  p->SetBool("UseOSToLaunchPhotos", s.useOSToLaunchPhotos);
  p->SetBool("UseOSToLaunchMovies", s.useOSToLaunchMovies);
  p->SetInt("EditRawPlusJPEGEditsRaw", s.editRawPlusJPEGEditsRaw);
  p->SetInt("FileSysNavigatorShowPath", s.fileSysNavigatorShowPath);
  p->SetInt("OpenContactSheetStyle", s.openContactSheetStyle);
}

bool AppUtils::EditRawPlusJPEGEditsRaw(bool optionKeyDown) {
  const bool editsRaw = GetLaunchingSettings().editRawPlusJPEGEditsRaw != 0;
  return optionKeyDown ? !editsRaw : editsRaw;
}
