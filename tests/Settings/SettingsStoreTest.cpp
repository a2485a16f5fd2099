// Two settings stores side by side: what one run changes, loads or keeps is its
// own, and the accessors answer whichever store is current.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Foundation/AppUtilsCommon.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Settings/SettingsStore.h"
#include "PrefsTestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

// One change through the accessors, and the test that it is there.
struct Change {
  // Names the row in a failure's trace, as all rows run through the same loop.
  const char* what;
  // Both functions capture nothing, so they can reach settings only through the accessors, and the
  // same pair acts on whichever store is current when it is called.
  void (*make)();
  bool (*made)();
};

// Each value set here must differ from a new store's default, or the check before the change
// fails. The disk cache size, for example, starts at 512 and is changed to 7.
const Change kChanges[] = {
    {"caching", [] { GetCachingSettings().cacheSizeDisk = 7; }, [] { return GetCachingSettings().cacheSizeDisk == 7; }},
    {"contact sheet custom sort", [] { GetContactSheetSettings().customSorts[0].name = "mine"; },
     [] { return GetContactSheetSettings().customSorts[0].name == "mine"; }},
    {"find", [] { GetFindSettings().fieldFlags[3] = 0; }, [] { return GetFindSettings().fieldFlags[3] == 0; }},
    {"rename string", [] { GetRenameString() = "{name}-x"; }, [] { return GetRenameString() == "{name}-x"; }},
    {"user/client strings", [] { GetUserClientStrings()[4] = "Client"; },
     [] { return GetUserClientStrings()[4] == "Client"; }},
    {"proxy", [] { GetProxySettings().contactSheetShowTooltips = true; },
     [] { return GetProxySettings().contactSheetShowTooltips; }},
    {"groups loaded", [] { GetPreferencesGroupsLoaded().launching = true; },
     [] { return GetPreferencesGroupsLoaded().launching; }},
    {"distance units", [] { SetDistanceUnits(3); }, [] { return GetDistanceUnits() == 3; }},
    {"GPS home", [] { SetGPSHomeLocation(10.5f, 20.25f); },
     [] {
       float lat = 0, lon = 0;
       GetGPSHomeLocation(&lat, &lon);
       // Both numbers are exact in a float, so comparing with == is sound here.
       return lat == 10.5f && lon == 20.25f;
     }},
    {"image library snapshot", [] { KIVPrefs::GetGlobalKIVPrefs().jpegResolution = 123; },
     [] { return KIVPrefs::GetGlobalKIVPrefs().jpegResolution == 123; }},
};

}  // namespace

TEST(SettingsStore, AChangeInOneStoreLeavesTheOtherAsItWas) {
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.what);
    // New stores for each row, so that one row's change cannot be taken for another's.
    SettingsStore changed, untouched;
    {
      sktest::CurrentStore use(changed);
      ASSERT_FALSE(change.made()) << "a new store already holds the change";
      change.make();
      EXPECT_TRUE(change.made());
    }
    {
      sktest::CurrentStore use(untouched);
      EXPECT_FALSE(change.made());
    }
    // Declared after the stores, so it ends before them and the earlier store is current again by
    // the time they go.
    sktest::CurrentStore use(changed);
    EXPECT_TRUE(change.made()) << "the change did not stay in its store";
  }
}

// What a fixture's own store holds goes with it: the process's store, current
// again after it, never sees the change.
TEST(SettingsStore, ACasesOwnStoreLeavesTheProcessStoreAsItWas) {
  SettingsStore& process = SettingsStore::Current();
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.what);
    // This holds only while no other case changes the process's store through these accessors,
    // which is why cases that change settings work in a store of their own.
    ASSERT_FALSE(change.made()) << "the process's store already holds the change";
    {
      sktest::OwnSettings own;
      EXPECT_EQ(&SettingsStore::Current(), &own.OwnStore());
      ASSERT_FALSE(change.made()) << "a case's own store starts with a change it did not make";
      change.make();
      EXPECT_TRUE(change.made());
    }
    EXPECT_EQ(&SettingsStore::Current(), &process);
    EXPECT_FALSE(change.made()) << "the case's change reached the process's store";
  }
}

TEST(SettingsStore, ALoadFillsOnlyTheCurrentStore) {
  sktest::PrefsPtr prefs = sktest::StorePrefs();
  // Both values differ from the defaults, 512 and true, so a load that did nothing would show.
  ASSERT_TRUE(prefs->SetInt("CacheSizeDisk", 2048));
  ASSERT_TRUE(prefs->SetBool("AskOnQuit", false));
  SettingsStore loaded, other;
  {
    sktest::CurrentStore use(loaded);
    LoadCachingPreferences(prefs.get());
    LoadAccessibilityPreferences(prefs.get());
    EXPECT_EQ(GetCachingSettings().cacheSizeDisk, 2048);
    EXPECT_FALSE(GetAccessibilitySettings().askOnQuit);
  }
  // The members are read directly because neither store is current any more; an accessor would
  // answer a third store.
  EXPECT_EQ(loaded.caching.cacheSizeDisk, 2048);
  EXPECT_EQ(other.caching.cacheSizeDisk, 512);
  EXPECT_TRUE(other.accessibility.askOnQuit);
}

TEST(SettingsStore, ANewStoreHoldsTheDefaults) {
  // The store is never made current: its defaults come from its construction alone, without any
  // load.
  SettingsStore store;
  EXPECT_EQ(store.caching.cacheSizeDisk, 512);
  EXPECT_EQ(store.contactSheet.customSorts[0].name, GetDefaultCustomSort(0).name);
  EXPECT_EQ(store.contactSheet.customSorts[9].primary, GetDefaultCustomSort(9).primary);
  EXPECT_EQ(store.find.fieldFlags[0], 1);
  EXPECT_EQ(store.find.fieldFlags[kFindFieldFlagCount - 1], 1);
  EXPECT_EQ(store.latitudeLongitudeFormat.load(), 1);
}

TEST(SettingsStore, AStoreThatEndsIsNoLongerCurrent) {
  // MakeCurrent returns the store that was set before, so it is kept here to be put back at the
  // end.
  SettingsStore* before = SettingsStore::MakeCurrent(nullptr);
  {
    SettingsStore brief;
    SettingsStore::MakeCurrent(&brief);
    EXPECT_EQ(&SettingsStore::Current(), &brief);
  }
  // The accessors would otherwise answer the store that ended.
  EXPECT_EQ(SettingsStore::MakeCurrent(before), nullptr);
}

// A key written through one store's preferences instance is that store's alone, and
// the store current before a scope is current again after it.
TEST(SettingsStore, EachStoreHasAPreferencesFileOfItsOwn) {
  sktest::OwnSettings outer;
  // Despite its name this is the store of the outer scope above, which keeps the test key out of
  // the process's own preferences.
  SettingsStore* process = &SettingsStore::Current();
  SettingsStore first, second;
  // Kept beyond the scope below to compare instances by address. That works because the first
  // store, declared outside, outlives every use of it.
  CPreferences* firsts = nullptr;
  {
    sktest::CurrentStore use(first);
    firsts = CPreferences::GetPreferences();
    ASSERT_TRUE(firsts->SetString("SKStoreTestKey", "first"));
    EXPECT_EQ(CPreferences::GetPreferences(), firsts);
    EXPECT_EQ(firsts->GetString("SKStoreTestKey", "absent"), "first");
  }
  EXPECT_EQ(&SettingsStore::Current(), process);
  {
    sktest::CurrentStore use(second);
    CPreferences* seconds = CPreferences::GetPreferences();
    EXPECT_NE(seconds, firsts);
    EXPECT_EQ(seconds->GetString("SKStoreTestKey", "absent"), "absent");
  }
  EXPECT_EQ(&SettingsStore::Current(), process);
  EXPECT_NE(CPreferences::GetPreferences(), firsts);
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("SKStoreTestKey", "absent"), "absent");
  // Returning to the first store gives the same instance with its key, so leaving a scope neither
  // closes nor replaces a store's preferences.
  sktest::CurrentStore use(first);
  EXPECT_EQ(CPreferences::GetPreferences(), firsts);
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("SKStoreTestKey", "absent"), "first");
}

// A store's own file outlives TerminatePreferences as the run's does: the groups
// saved into it are loaded again by the next GetPreferences, the other keys kept.
TEST(SettingsStore, AStoresOwnFileKeepsWhatTerminationSaved) {
  sktest::OwnSettings own;
  // This key belongs to no settings group, so it is written at once by the call, while the cache
  // size below reaches the file only when the groups are saved.
  CPreferences::GetPreferences()->SetString("SKStoreTestKey", "kept");
  GetCachingSettings().cacheSizeDisk = 7;
  CPreferences::TerminatePreferences();
  // Termination leaves the 7 in memory. Setting it back to 512 means the 7 expected below can come
  // only from the file.
  GetCachingSettings().cacheSizeDisk = 512;
  CPreferences* again = CPreferences::GetPreferences();
  EXPECT_EQ(GetCachingSettings().cacheSizeDisk, 7);
  EXPECT_EQ(again->GetString("SKStoreTestKey", "absent"), "kept");
  EXPECT_EQ(again->GetInt("CacheSizeDisk", 0), 7);
}

namespace {

// Every file of the preferences folder with its bytes and modification time.
std::map<std::string, std::string> PreferencesFolderFiles() {
  std::map<std::string, std::string> files;
  std::error_code error;
  // With the error code a missing folder gives an empty map instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(AppUtils::GetPreferencesFolderPath(), error)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const auto time = std::filesystem::last_write_time(entry.path(), error).time_since_epoch().count();
    files[entry.path().filename().string()] = std::to_string(time) + ":" + bytes.str();
  }
  return files;
}

}  // namespace

TEST(SettingsStore, AStoreOfItsOwnNeverWritesTheRunsDatabaseFile) {
  // The run's file on disk, closed, with a key of a program's store (not the
  // process's, whose groups the other cases expect untouched).
  SettingsStore program(SettingsFile::kProgram);
  sktest::CurrentStore useProgram(program);
  ASSERT_TRUE(CPreferences::GetPreferences()->SetString("SKStoreTestKey", "program"));
  // Closing comes before the snapshot, so that no pending write of this store can alter the files
  // afterwards.
  CPreferences::TerminatePreferences();
  ASSERT_TRUE(std::filesystem::exists(GetPreferencesDBPath()));
  const std::map<std::string, std::string> before = PreferencesFolderFiles();
  {
    sktest::OwnSettings own;
    CPreferences* prefs = CPreferences::GetPreferences();
    EXPECT_EQ(prefs->GetString("SKStoreTestKey", "absent"), "absent");
    ASSERT_TRUE(prefs->SetString("SKStoreTestKey", "own"));
    GetCachingSettings().cacheSizeDisk = 7;
    // Saving, flushing, terminating and opening again are each run, as any of them could reach the
    // wrong file.
    CPreferences::SavePreferences();
    CPreferences::FlushPreferencesDB();
    CPreferences::TerminatePreferences();
    EXPECT_EQ(CPreferences::GetPreferences()->GetString("SKStoreTestKey", "absent"), "own");
    // The check above opened the preferences again, so they are closed once more before the
    // folders are compared.
    CPreferences::TerminatePreferences();
  }
  // Must come before the next GetPreferences, which opens the program's database and may itself
  // write to it.
  EXPECT_EQ(PreferencesFolderFiles(), before);
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("SKStoreTestKey", "absent"), "program");
  // The 7 was set only in the inner store. An absent key reads as 0 and passes too, as the point
  // is just that the 7 did not cross over.
  EXPECT_NE(CPreferences::GetPreferences()->GetInt("CacheSizeDisk", 0), 7);
}
