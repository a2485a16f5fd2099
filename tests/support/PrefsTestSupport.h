// Preference instances for tests: owned pointers, a store-mode instance over a
// fresh database in the test's own temporary folder, and a global instance that
// starts over as at a first start.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Foundation/AppFolders.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/ProcessStateForTesting.h"
#include "Foundation/SKLog.h"
#include "ProgramServiceOverride.h"
#include "Settings/CPreferences.h"
#include "Settings/IPTCFieldSetServices.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/SettingsStore.h"
#include "Settings/VTKeyValueDB.h"
#include "TestSupport.h"

namespace sktest {

struct PrefsDeleter {
  void operator()(CPreferences* p) const { CPreferences::DeletePreferences(p); }
};
using PrefsPtr = std::unique_ptr<CPreferences, PrefsDeleter>;

inline PrefsPtr StorePrefs() {
  PrefsPtr p(new CPreferences(false));
  p->AttachStore(VTKeyValueDB::Open(MakeTempDir("db") + "/prefs.db"));
  EXPECT_TRUE(p->GetStore());
  return p;
}

// Ends the current store's preferences instance and removes its database, its
// backup and the old preferences file (a store of the test's own: its memory
// database): the next CPreferences::GetPreferences() is a first start with no
// settings, and the groups it loads take their defaults.
inline void StartWithoutPreferences() {
  if (SettingsStore::Current().File() == SettingsFile::kOwn) {
    std::lock_guard<std::recursive_mutex> guard(GetPreferencesLock());
    SettingsStore::PreferencesInstances& made = SettingsStore::Current().Preferences();
    for (CPreferences* instance : {made.quick, made.preferences, made.closed}) CPreferences::DeletePreferences(instance);
    made = SettingsStore::PreferencesInstances();
    return;
  }
  CPreferences::TerminatePreferences();
  const std::string old = (std::filesystem::path(AppUtils::GetPreferencesFolderPath()) / kOldPreferencesFileName).string();
  for (const std::string& path : {GetPreferencesDBPath(), GetPreferencesDBBackupPath(), old}) {
    std::error_code error;
    std::filesystem::remove(path, error);
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
  }
}

// The global preferences as a first start finds them: the instances dropped unsaved,
// no preferences or disk-cache folder, the main log and the disk-cache path not yet
// known, the terminated flag off, no group loaded and no module services. For the
// tests of the global instance, which share one process-wide home.
inline void FreshPreferencesRun() {
  AppUtils::SetApplicationTerminated(true);  // the instance goes without a save
  CPreferences::TerminatePreferences();
  CPreferences::SetQuickPreferences(nullptr);
  AppUtils::SetApplicationTerminated(false);
  std::error_code ec;
  std::filesystem::remove_all(AppUtils::GetPreferencesFolderPath(), ec);
  std::filesystem::remove_all(GetDiskCacheFolder(), ec);
  SKLibUtils::SetDiskCachePath("");
  SKResetMainLoggerForTesting();
  GetPreferencesGroupsLoaded() = PreferencesGroupsLoaded();
  SetProgramService(&ProgramServices::preferencesModules, static_cast<const PreferencesModuleServices*>(nullptr));
  SetProgramService(&ProgramServices::preferencesSequence, static_cast<const PreferencesSequenceServices*>(nullptr));
  SetProgramService(&ProgramServices::iptcFieldSets, static_cast<const IPTCFieldSetServices*>(nullptr));
}

}  // namespace sktest
