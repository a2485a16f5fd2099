// The global preferences over the real preferences folder: first and second start,
// a damaged database, commits at quit, termination and the push to other modules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/ColorClasses.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/SKNotificationCenter.h"
#include "Settings/VTKeyValueDB.h"
#include "PrefsTestSupport.h"
#include "SqliteProbe.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using NURO::VObject;

namespace {

// A start and a quit of the program, as far as the preferences see them.
void StartAndQuit() {
  // GetPreferences makes the instance and TerminatePreferences ends it, so one call of this helper
  // is one complete run. A second call is a second start, which is when a backup gets made.
  CPreferences::GetPreferences();
  CPreferences::TerminatePreferences();
}

// Asks the database file over a connection of its own, not through CPreferences, so it sees
// committed values only. The answer is the hex text of the stored bytes: the integer 4 reads "84",
// 7 reads "87". A key that is not there gives an empty string. The key goes into the SQL text as
// it is, so pass plain names without quotes.
std::string StoredHex(const std::string& key) {
  auto rows = sktest::QueryColumn(GetPreferencesDBPath(), "select hex(value) from key_value where key='" + key + "'");
  return rows.empty() ? "" : rows[0];
}

// Every case is a first start: no preferences folder, no instance, the hooks empty.
class PreferencesLifecycle : public ::testing::Test {
 protected:
  // The same reset runs before and after a case. The one in TearDown also runs when an ASSERT has
  // cut the body short, so the next case does not inherit a live instance.
  void SetUp() override { sktest::FreshPreferencesRun(); }
  void TearDown() override { sktest::FreshPreferencesRun(); }
};

}  // namespace

// The first run finds no database and has nothing to back up. The second start copies what the
// first run left, which is why the backup must be absent in the first half and present in the
// second.
TEST_F(PreferencesLifecycle, FirstStartCreatesTheDatabaseWithDefaultsSecondKeepsABackup) {
  ASSERT_FALSE(fs::exists(GetPreferencesDBPath()));
  CPreferences* prefs = CPreferences::GetPreferences();
  ASSERT_TRUE(prefs->GetStore());
  EXPECT_EQ(CPreferences::GetPreferences(), prefs);
  EXPECT_TRUE(fs::exists(GetPreferencesDBPath()));
  EXPECT_FALSE(fs::exists(GetPreferencesDBBackupPath()));
  // The defaults are in the store, not only in the variables.
  EXPECT_EQ(prefs->GetInt("StartupOperation", 0), 3);
  // This number is kept as text. GetString on a key that holds an integer would answer an empty
  // string.
  EXPECT_EQ(prefs->GetString("DefaultIccProfile", ""), "2");
  EXPECT_EQ(prefs->GetInt("UploadStallWarningTimeout", 0), 60);
  EXPECT_EQ(prefs->GetColor("ColorClass3Color", 0), 0xFF7F0000u);
  EXPECT_EQ(prefs->GetString("ColorClass8Label", ""), "Trash");
  EXPECT_EQ(prefs->GetString("CachePath", ""), GetDiskCacheFolder());
  // The default folder must arrive in two places: as the stored setting above and as the current
  // cache path that SKLibUtils hands out.
  EXPECT_EQ(SKLibUtils::GetDiskCachePath(), GetDiskCacheFolder());
  // The default date depends on the clock, so the expected values come from the same function and
  // not from constants.
  int32_t month = 0, day = 0, year = 0;
  GetUpdateCheckDefaultDate(static_cast<int64_t>(time(nullptr)), month, day, year);
  EXPECT_EQ(prefs->GetInt("UpdateCheckMonth", 0), month);
  EXPECT_EQ(prefs->GetInt("UpdateCheckDay", 0), day);
  EXPECT_EQ(prefs->GetInt("UpdateCheckYear", 0), year);
  // The first run has to end here: while the instance lives, GetPreferences just returns it and no
  // second start takes place.
  CPreferences::TerminatePreferences();

  StartAndQuit();
  ASSERT_TRUE(fs::exists(GetPreferencesDBBackupPath()));
  EXPECT_EQ(sktest::QueryColumn(GetPreferencesDBBackupPath(), "pragma integrity_check"),
            (std::vector<std::string>{"ok"}));
  // The stored form of 3 is the single byte 0x83, so the copy holds the default written by the
  // first run.
  EXPECT_EQ(sktest::QueryColumn(GetPreferencesDBBackupPath(), "select hex(value) from key_value where key='StartupOperation'"),
            (std::vector<std::string>{"83"}));
}

// A run that changes no setting writes neither the database nor its backup; the
// next run after a change backs up the changed database.
TEST_F(PreferencesLifecycle, StartsThatChangeNothingLeaveTheFilesAloneAChangeIsBackedUp) {
  // Two runs are needed before the reference is taken: one creates the database, the next its
  // backup. From then on both files hold the same bytes.
  StartAndQuit();
  StartAndQuit();  // the backup is made
  const auto stamp = [](const std::string& path) { return fs::last_write_time(path); };
  const std::string db = sktest::ReadFile(GetPreferencesDBPath());
  ASSERT_EQ(sktest::ReadFile(GetPreferencesDBBackupPath()), db);
  // The times are kept besides the contents, because a rewrite with identical bytes would pass a
  // comparison of the contents alone.
  const auto dbTime = stamp(GetPreferencesDBPath()), backupTime = stamp(GetPreferencesDBBackupPath());
  // Two rounds, since a change made at the quit of one run would reach the backup only at the
  // start of the next.
  for (int run = 0; run < 2; ++run) {
    CPreferences* prefs = CPreferences::GetPreferences();
    // Stores of what is there already, inside and outside a save.
    prefs->SetInt("StartupOperation", GetGeneralSettings().startupOperation);
    CPreferences::SavePreferences();
    CPreferences::TerminatePreferences();
    EXPECT_EQ(sktest::ReadFile(GetPreferencesDBPath()), db) << "run " << run;
    EXPECT_EQ(stamp(GetPreferencesDBPath()), dbTime) << "run " << run;
    EXPECT_EQ(stamp(GetPreferencesDBBackupPath()), backupTime) << "run " << run;
  }

  // The start comes before the change: loading fills the settings groups and would overwrite a
  // value set earlier.
  CPreferences::GetPreferences();
  GetGeneralSettings().startupOperation = 4;
  // There is no SavePreferences before this, so the quit itself has to save the changed group.
  CPreferences::TerminatePreferences();
  EXPECT_EQ(StoredHex("StartupOperation"), "84");
  const std::string changed = sktest::ReadFile(GetPreferencesDBPath());
  EXPECT_NE(changed, db);
  // Backups are made at a start, not at a quit, so the copy still shows the state before the
  // change.
  EXPECT_EQ(sktest::ReadFile(GetPreferencesDBBackupPath()), db);
  StartAndQuit();
  EXPECT_EQ(sktest::ReadFile(GetPreferencesDBBackupPath()), changed);
  EXPECT_EQ(StoredHex("StartupOperation"), "84");
}

TEST_F(PreferencesLifecycle, DamagedDatabaseIsLoggedAndLeavesTheBackupAlone) {
  MakeFolderPath(GetDiskCacheFolder());  // the log's folder; start-up makes it
  CPreferences* prefs = CPreferences::GetPreferences();
  // About 600,000 bytes of text spread the database over many pages, so there is plenty to damage
  // behind its first blocks.
  for (int i = 0; i < 3000; ++i) prefs->SetString("Filler" + std::to_string(i), std::string(200, 'a' + i % 26));
  CPreferences::TerminatePreferences();
  StartAndQuit();  // a good start: the backup is made
  const std::string backup = sktest::ReadFile(GetPreferencesDBBackupPath());
  ASSERT_GT(backup.size(), 16384u);

  const auto size = fs::file_size(GetPreferencesDBPath());
  {
    // Opening with in and out keeps the existing content; out alone would empty the file. The
    // stream's block ends before the next start, so the junk is written out by then.
    std::fstream f(GetPreferencesDBPath(), std::ios::in | std::ios::out | std::ios::binary);
    // The first 8192 bytes stay whole, so the file still opens as a database. Each later block of
    // 4096 gets 48 junk bytes from its offset 16 on: for at = 8192 those are bytes 8208 to 8255.
    // As 16 + 48 = 64, the loop condition keeps the last write inside the file and its size
    // unchanged.
    for (std::streamoff at = 8192; at + 64 < static_cast<std::streamoff>(size); at += 4096) {
      f.seekp(at + 16);
      const std::string junk(48, '\xA5');
      f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
  }
  prefs = CPreferences::GetPreferences();
  EXPECT_TRUE(prefs->GetStore());  // still used
  SKLog("after the damaged start");  // the log waits for its folder until the groups set it
  const std::string log = sktest::ReadFile(SKLibUtils::GetDiskCachePath() + "SK.log");
  EXPECT_NE(log.find("Preferences: PrefsDB integrity check FAILED"), std::string::npos) << log;
  // Copying the damaged file over the backup would destroy the last good state.
  EXPECT_EQ(sktest::ReadFile(GetPreferencesDBBackupPath()), backup);
  CPreferences::TerminatePreferences();
}

TEST_F(PreferencesLifecycle, QuitRightAfterAChangeStillCommits) {
  // This run only creates the database, so the changes below are not mixed up with the writes of a
  // first start.
  CPreferences::GetPreferences();
  CPreferences::TerminatePreferences();

  CPreferences* prefs = CPreferences::GetPreferences();
  GetGeneralSettings().startupOperation = 4;
  // Two ways of writing are covered: a settings group stored by SavePreferences and a key set
  // directly on the object.
  CPreferences::SavePreferences();
  prefs->SetInt("Direct", 7);
  CPreferences::FlushPreferencesDB();  // too soon after the writes to commit
  CPreferences::TerminatePreferences();

  EXPECT_EQ(StoredHex("StartupOperation"), "84");
  EXPECT_EQ(StoredHex("Direct"), "87");
  // The variable gets another value, so the 4 expected below can only come from loading the
  // database.
  GetGeneralSettings().startupOperation = 1;
  CPreferences::GetPreferences();
  EXPECT_EQ(GetGeneralSettings().startupOperation, 4);
  CPreferences::TerminatePreferences();
}

TEST_F(PreferencesLifecycle, FlushCommitsOnceTheLastWriteIsOldEnough) {
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetInt("Later", 3);
  // Another connection sees the value only after a commit.
  for (int i = 0; i < 1200 && StoredHex("Later") != "83"; ++i) {
    CPreferences::FlushPreferencesDB();
    SleepMilliseconds(50);
  }
  EXPECT_EQ(StoredHex("Later"), "83");
  CPreferences::TerminatePreferences();
}

TEST_F(PreferencesLifecycle, AfterTerminationGettersAnswerDefaults) {
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetInt("Marker", 1);
  CPreferences::TerminatePreferences();
  // The flag has to be set before the next GetPreferences, which would otherwise open the database
  // again.
  AppUtils::SetApplicationTerminated(true);

  // Late callers still get an object and never a null pointer; it merely has no store.
  CPreferences* late = CPreferences::GetPreferences();
  EXPECT_FALSE(late->GetStore());
  EXPECT_EQ(late->GetInt("Marker", 99), 99);
  EXPECT_EQ(late->GetString("CachePath", "d"), "d");
  std::vector<std::string> list;
  EXPECT_FALSE(late->GetStringArray("QWCustomRecentLookups", list));
  EXPECT_FALSE(late->SetInt("Marker", 2));
  CPreferences::SavePreferences();
  CPreferences::FlushPreferencesDB();
  CPreferences::TerminatePreferences();
  // The flag belongs to the whole process, so it is taken back for the cases that follow.
  AppUtils::SetApplicationTerminated(false);
  // The value is still the 1 of the first run: neither the refused SetInt nor the save, flush and
  // quit after it reached the file.
  EXPECT_EQ(StoredHex("Marker"), "81");
}

TEST_F(PreferencesLifecycle, UnopenableDatabaseLoadsDefaults) {
  MakeFolderPath(GetPreferencesFolder());
  // SQLite cannot open a folder as a database. The parent folder is made first because
  // create_directory makes just the last part of a path.
  fs::create_directory(GetPreferencesDBPath());  // something that is no database
  CPreferences* prefs = CPreferences::GetPreferences();
  EXPECT_FALSE(prefs->GetStore());
  EXPECT_FALSE(prefs->SetInt("K", 1));
  // The groups are filled with defaults even without a store, so the rest of the program has
  // usable settings.
  EXPECT_EQ(GetGeneralSettings().startupOperation, 3);
  EXPECT_EQ(GetColorClassName(1), "Winner");
  CPreferences::TerminatePreferences();
  EXPECT_FALSE(fs::exists(GetPreferencesDBBackupPath()));
}

TEST_F(PreferencesLifecycle, PushHandsLabelsOnAndPostsTheChange) {
  CPreferences::GetPreferences();
  // The label is set after the start, because loading the preferences sets the names.
  SetColorClassName(2, "Second");
  static std::vector<std::string> labels;
  static int updates = 0;
  labels.clear();  // the slots are plain functions; a repeat of the case starts anew
  updates = 0;
  // The services keep a pointer to this table until TearDown empties the hooks, which is after the
  // body's locals are gone. A local table would be dead by then.
  static PreferencesModuleServices hooks;
  hooks = PreferencesModuleServices();
  sktest::SetProgramService(&ProgramServices::preferencesModules, &hooks);
  hooks.setStringTableEntry = [](int index, const char* text) {
    labels.push_back(std::to_string(index) + "=" + text);
  };
  hooks.updateGlobalKIVPrefs = [] { ++updates; };
  int posted = 0;
  const int id = SKNotificationCenter::AddObserver(VT_PREFERENCES_CHANGED, [&](const std::string&) {
    // Everything else is done by the time observers hear of it.
    EXPECT_EQ(labels.size(), 8u);
    ++posted;
  });
  CPreferences::PushPreferencesToExternalModules();
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(updates, 1);
  ASSERT_EQ(labels.size(), 8u);
  // Labels are numbered from 1, so class 1 sits at position 0 of the list.
  EXPECT_EQ(labels[0], "1=Winner");
  EXPECT_EQ(labels[1], "2=Second");

  // Once the program counts as terminated, a push must not reach the observers, though this one is
  // still registered.
  AppUtils::SetApplicationTerminated(true);
  CPreferences::PushPreferencesToExternalModules();
  EXPECT_EQ(posted, 1);
  AppUtils::SetApplicationTerminated(false);
  // The observer refers to the local counter, so it has to go before the body ends.
  SKNotificationCenter::RemoveObserver(id);
  CPreferences::PushPreferencesToExternalModules();
  EXPECT_EQ(posted, 1);
  CPreferences::TerminatePreferences();
}
