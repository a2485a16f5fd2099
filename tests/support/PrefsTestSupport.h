// Preference instances for tests: owned pointers and a store-mode instance over a
// fresh database in the test's own temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>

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

}  // namespace sktest
