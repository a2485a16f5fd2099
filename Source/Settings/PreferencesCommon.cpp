// Life of the one global preferences instance: open, check and back up the
// database, load and save every group, commit from the timer, push settings to the
// other modules, save and destroy at termination.
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/ColorClasses.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesNative.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/VTKeyValueDB.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

bool Terminated() { return AppUtils::IsApplicationTerminated(); }

CPreferences* gPreferences = nullptr;
CPreferences* gQuickPreferences = nullptr;

std::string OldPreferencesPath() {
  return PathUtils::AppendPathComponent(AppUtils::GetPreferencesFolderPath(), kOldPreferencesFileName);
}

// Until the old-preferences conversion exists, a first start creates the database
// and stores every group's defaults in it.
void CreatePreferencesDB(CPreferences* prefs, const std::string& path) {
  VTKeyValueDB* store = VTKeyValueDB::Open(path);
  if (store) prefs->AttachStore(store);
  CPreferences::LoadPreferences();
  CPreferences::SavePreferences();
}

}  // namespace

CPreferences* CPreferences::GetPreferences() {
  Guard guard(GetPreferencesLock());
  if (gPreferences) return gPreferences;
  // Made global at once: groups that ask for it while loading get this instance.
  gPreferences = new CPreferences(false);
  if (Terminated()) return gPreferences;
  const std::string path = GetPreferencesDBPath();
  if (DiskUtils::PathExists(path)) {
    VTKeyValueDB* store = VTKeyValueDB::Open(path);
    if (store) {
      gPreferences->AttachStore(store);
      if (store->CheckIntegrity())
        DiskUtils::FileCopyWithAttrs(path, GetPreferencesDBBackupPath());
      else
        SKLog("Preferences: PrefsDB integrity check FAILED");
    }
    LoadPreferences();
  } else {
    CreatePreferencesDB(gPreferences, path);
  }
  return gPreferences;
}

void CPreferences::LoadPreferences() {
  Guard guard(GetPreferencesLock());
  if (Terminated()) return;
  CPreferences* prefs = GetPreferences();
  LoadNativeGeneralPreferences();
  LoadGeneralPreferences(prefs);
  LoadRawPreviewPrefs(prefs);
  LoadFavoritesNavigatorPreferences(prefs);
  LoadApplicationPreferences(prefs);
}

void CPreferences::SavePreferences() {
  Guard guard(GetPreferencesLock());
  if (Terminated()) return;
  CPreferences* prefs = GetPreferences();
  SaveGeneralPreferences(prefs);
  SaveRawPreviewPrefs(prefs);
  SaveFavoritesNavigatorPreferences(prefs);
  SaveApplicationPreferences(prefs);
  SaveNativeGeneralPreferences();
  // Only the run that converted the old file holds a document to write back.
  if (prefs->document.GetRootElement()) prefs->document.SaveToFile(OldPreferencesPath());
}

void CPreferences::FlushPreferencesDB() {
  Guard guard(GetPreferencesLock());
  if (Terminated() || !gPreferences || !gPreferences->store) return;
  gPreferences->store->Flush(false);
}

void CPreferences::PushPreferencesToExternalModules() {
  if (Terminated()) return;
  const PreferencesModuleHooks& hooks = GetPreferencesModuleHooks();
  if (hooks.updateGlobalKIVPrefs) hooks.updateGlobalKIVPrefs();
  for (int c = 1; c <= 8; ++c) {
    if (Terminated()) continue;
    if (hooks.setStringTableEntry) hooks.setStringTableEntry(c, GetColorClassName(c).c_str());
  }
  PostPreferencesChanged();
}

void CPreferences::TerminatePreferences() {
  Guard guard(GetPreferencesLock());
  if (Terminated()) {
    delete gPreferences;
    gPreferences = nullptr;
    return;
  }
  delete gQuickPreferences;
  gQuickPreferences = nullptr;
  if (gPreferences) {
    SavePreferences();
    // Closing the store commits what the last save wrote.
    delete gPreferences;
    gPreferences = nullptr;
  }
}

void CPreferences::SetQuickPreferences(CPreferences* preferences) {
  Guard guard(GetPreferencesLock());
  if (gQuickPreferences != preferences) delete gQuickPreferences;
  gQuickPreferences = preferences;
}
