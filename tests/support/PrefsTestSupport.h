// Preference instances for tests: owned pointers, a store-mode instance over a
// fresh database in the test's own temporary folder, and a global instance that
// starts over as at a first start.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Foundation/AppUtilsCommon.h"
#include "Settings/CPreferences.h"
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

// Ends the global instance and removes its database, its backup and the old
// preferences file: the next CPreferences::GetPreferences() is a first start with
// no settings, and the groups it loads take their defaults. Cases of one process
// otherwise see what earlier cases stored.
inline void StartWithoutPreferences() {
  CPreferences::TerminatePreferences();
  const std::string old = (std::filesystem::path(AppUtils::GetPreferencesFolderPath()) / kOldPreferencesFileName).string();
  for (const std::string& path : {GetPreferencesDBPath(), GetPreferencesDBBackupPath(), old}) {
    std::error_code error;
    std::filesystem::remove(path, error);
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
  }
}

}  // namespace sktest
