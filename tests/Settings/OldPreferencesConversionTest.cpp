// The one-time conversion of the old XML preferences into the database: the old
// file, the quick file and the user defaults as sources, the dialogs' copies run
// in order into the new database, a second start that does not convert again, and
// the pushes to the other modules.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"
#include "Settings/OldPreferencesConversion.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Settings/PreferencesNative.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/SettingsTable.h"
#include "Settings/SettingsTransferSteps.h"
#include "Settings/VTKeyValueDB.h"
#include "PrefsTestSupport.h"
#include "SqliteProbe.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string PrefsFolder() {
  std::string folder = AppUtils::GetPreferencesFolderPath();
  fs::create_directories(folder);
  return folder;
}

void InstallOldFiles() {
  const std::string folder = PrefsFolder();
  for (const char* name : {kOldPreferencesFileName, kOldQuickPreferencesFileName})
    fs::copy_file(sktest::FixturePath(std::string("old-prefs/") + name), fs::path(folder) / name);
}

struct TransferCall {
  int index;
  CPreferences* from;
  CPreferences* to;
  bool toHasStore;
};
std::vector<TransferCall> gCalls;
std::vector<std::string> gEvents;

template <int N>
void RecordTransfer(CPreferences* from, CPreferences* to) {
  gCalls.push_back({N, from, to, to && to->GetStore() != nullptr});
}

// As many steps as the program registers.
constexpr int kRecorders = 30;
std::vector<std::string> gRecorderNames;

template <int... N>
void InstallRecorders(std::integer_sequence<int, N...>) {
  gRecorderNames.clear();
  for (int i = 0; i < kRecorders; ++i) gRecorderNames.push_back("recorder " + std::to_string(i));
  (RegisterSettingsStep(gRecorderNames[N].c_str(), 0, &RecordTransfer<N>), ...);
}

// A feature's table: its transferred row is copied, or its default when the old
// document lacks it; its other row is not.
struct RecordedGroup {
  int32_t copied = 0;
  int32_t kept = 0;
};
constexpr SettingRow<RecordedGroup> kRecordedRows[] = {
    {"RecordedCopiedKey", SettingKind::Int, int32_t{7}, &RecordedGroup::copied, kSettingTransferred},
    {"RecordedKeptKey", SettingKind::Int, int32_t{8}, &RecordedGroup::kept, kSettingArchived},
};
constexpr SettingsTable kRecordedTable = MakeFeatureSettingsTable<RecordedGroup, kRecordedRows>("recorded table");

void InstallAllRecorders() {
  InstallRecorders(std::make_integer_sequence<int, kRecorders>());
  RegisterSettingsTable(kRecordedTable, 0);
  static PreferencesSequenceServices sequence;
  sequence.getGlobalSequenceString = [] { return std::string("001"); };
  sequence.setGlobalSequenceString = [](const std::string& text) { gEvents.push_back("sequence " + text); };
  sktest::SetProgramService(&ProgramServices::preferencesSequence, &sequence);
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Every case is a first start: no preferences folder, no instance, no copies or
// module services handed over, nothing recorded.
class OldPreferencesConversion : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    sktest::FreshPreferencesRun();
    ClearSettingsTransfers();
    gCalls.clear();
    gEvents.clear();
  }
};

}  // namespace

TEST_F(OldPreferencesConversion, ConvertsOnceFromTheOldFilesTheUserDefaultsAndTheDialogs) {
  InstallOldFiles();
  // The user defaults answer what the old file lacks, never what it holds.
  sktest::WriteFile(PrefsFolder() + "/" + kNativePreferencesFileName,
                    "[Skarda]\nPreviewMode=1\nCacheSizeDisk=900\n");
  InstallAllRecorders();

  CPreferences* prefs = CPreferences::GetPreferences();
  ASSERT_TRUE(prefs->GetStore());
  EXPECT_EQ(prefs->GetInt("ContactSheetThumbSize", 0), 256);
  EXPECT_EQ(prefs->GetInt("ContactSheetSortExtended", 0), 4);
  EXPECT_EQ(prefs->GetColor("ContactSheetBackgroundColor", 0), 0xFF800000u);
  EXPECT_EQ(prefs->GetInt("IPTCInfoClearFlag3", 9), 0);
  EXPECT_EQ(prefs->GetInt("IPTCInfoClearFlag4", 9), 1);
  EXPECT_EQ(prefs->GetString("DefaultIPTCReadEncoding", ""), "UTF-8");
  EXPECT_EQ(prefs->GetString("UserNameString", ""), "Ann Photographer");
  EXPECT_EQ(prefs->GetDouble("SaveAsLimitJPEGSize", 0), 3.5);
  EXPECT_EQ(prefs->GetInt("StartupOperation", 0), 4);
  EXPECT_EQ(prefs->GetInt("PreviewMode", 0), 2);
  EXPECT_EQ(prefs->GetInt("CacheSizeDisk", 0), 900);
  // The quick file's rename template is read after the groups and saved with them.
  EXPECT_EQ(GetRenameString(), "{filenamebase}-quick");
  EXPECT_EQ(prefs->GetString("RenameString", ""), "{filenamebase}-quick");
  EXPECT_EQ(gEvents, (std::vector<std::string>{"sequence AB0042"}));

  // Every copy ran once, in the order registered, from the old document into a
  // store of its own.
  ASSERT_EQ(gCalls.size(), static_cast<size_t>(kRecorders));
  for (size_t i = 0; i < gCalls.size(); ++i) {
    EXPECT_EQ(gCalls[i].index, static_cast<int>(i));
    EXPECT_EQ(gCalls[i].from, prefs);
    EXPECT_NE(gCalls[i].to, prefs);
    EXPECT_TRUE(gCalls[i].toHasStore) << gRecorderNames[i];
  }
  // The registered table's transferred row reached the store (the old document has
  // none, so its default); the row that is only archived did not.
  EXPECT_EQ(prefs->GetInt("RecordedCopiedKey", 0), 7);
  EXPECT_EQ(prefs->GetInt("RecordedKeptKey", 0), 0);
  std::vector<std::string> positions;
  EXPECT_TRUE(prefs->FindKeysEndingWith("_Position", positions));
  EXPECT_EQ(positions, (std::vector<std::string>{"IPTCInfo_Position"}));

  CPreferences::TerminatePreferences();
  EXPECT_TRUE(fs::exists(PrefsFolder() + "/" + kOldPreferencesFileName));
  EXPECT_TRUE(fs::exists(PrefsFolder() + "/" + kOldQuickPreferencesFileName));

  gCalls.clear();
  gEvents.clear();
  prefs = CPreferences::GetPreferences();
  EXPECT_TRUE(gCalls.empty());
  EXPECT_TRUE(gEvents.empty());
  EXPECT_EQ(prefs->GetInt("ContactSheetThumbSize", 0), 256);
  CPreferences::TerminatePreferences();
  // Lines wait in memory until the disk-cache folder exists; the next one takes them out.
  fs::create_directories(fs::path(SKGetMainLogger().GetFilePath()).parent_path());
  SKLog("end of test");
  EXPECT_EQ(CountOf(sktest::ReadFile(SKGetMainLogger().GetFilePath()), "Performing Database Preferences Conversion"),
            1u);
}

TEST_F(OldPreferencesConversion, AFirstStartWithoutOldFilesStoresTheDefaults) {
  CPreferences::GetPreferences();
  CPreferences::TerminatePreferences();
  const std::string db = GetPreferencesDBPath();
  EXPECT_EQ(sktest::QueryColumn(db, "select count(*) from key_value where key like 'IPTCInfoClearFlag%'"),
            (std::vector<std::string>{"40"}));
  EXPECT_EQ(sktest::QueryColumn(db, "select count(*) from key_value where key like 'CustomSort%'"),
            (std::vector<std::string>{"43"}));
  // The run that converted writes its (empty) document back.
  const std::string old = sktest::ReadFile(PrefsFolder() + "/" + kOldPreferencesFileName);
  EXPECT_NE(old.find("<SKPreferencesRoot/>"), std::string::npos) << old;
}

TEST_F(OldPreferencesConversion, AnOldFileThatIsNotXMLConvertsAsEmptyAndIsLeftAsItWas) {
  const std::string old = PrefsFolder() + "/" + kOldPreferencesFileName;
  const std::string damaged = sktest::ReadFile(sktest::FixturePath("old-prefs/truncated.prefs"));
  sktest::WriteFile(old, damaged);
  CPreferences* prefs = CPreferences::GetPreferences();
  ASSERT_TRUE(prefs->GetStore());
  EXPECT_EQ(prefs->GetInt("ContactSheetThumbSize", 0), 192);
  CPreferences::TerminatePreferences();
  EXPECT_EQ(sktest::ReadFile(old), damaged);
}

TEST_F(OldPreferencesConversion, LaunchFlagsDefaultFromTheEditorPathsHeldAtLoading) {
  {
    // A store written by an earlier version: editor paths, no launch flags.
    VTKeyValueDB* db = VTKeyValueDB::Open(GetPreferencesDBPath());
    ASSERT_TRUE(db);
    db->StoreValue("PhotoEditorAppPath", NURO::VObject(std::string("/usr/bin/gimp")));
    VTKeyValueDB::Close(db);
  }
  CPreferences* prefs = CPreferences::GetPreferences();
  EXPECT_EQ(GetApplicationSettings().photoEditorAppPath, "/usr/bin/gimp");
  EXPECT_TRUE(GetLaunchingSettings().useOSToLaunchPhotos);
  EXPECT_TRUE(GetLaunchingSettings().useOSToLaunchMovies);
  EXPECT_EQ(prefs->GetApplicationForType(0x4A504547), "");  // the system chooses

  // An archive without the flag, imported while an editor is set.
  CPreferences* archive = CPreferences::CreateFromXMLString("<SKPreferencesRoot/>");
  ASSERT_TRUE(archive);
  LoadLaunchingPreferences(archive);
  CPreferences::DeletePreferences(archive);
  EXPECT_EQ(prefs->GetApplicationForType(0x4A504547), "/usr/bin/gimp");
  CPreferences::TerminatePreferences();
}

TEST_F(OldPreferencesConversion, PushHandsTheLoadedSettingsToTheModulesInOrder) {
  static std::vector<std::string> pushed;
  pushed.clear();  // the slots are plain functions; a repeat of the case starts anew
  static PreferencesModuleServices hooks;
  hooks = PreferencesModuleServices();
  sktest::SetProgramService(&ProgramServices::preferencesModules, &hooks);
  hooks.setMemoryCacheSize = [](int32_t mb) { pushed.push_back("memory " + std::to_string(mb)); };
  hooks.setDiskCacheSize = [](int32_t mb) { pushed.push_back("disk " + std::to_string(mb)); };
  hooks.setLoadFullResolutionThumbnails = [](bool on) { pushed.push_back(on ? "full on" : "full off"); };
  hooks.setIPTCFieldSeparator = [](char c) { pushed.push_back(std::string("separator ") + c); };
  hooks.setSynchColorClassAndUrgency = [](bool on) { pushed.push_back(on ? "synch on" : "synch off"); };
  hooks.setXMPMappingSettings = [](bool today, bool flat) {
    pushed.push_back(std::string("today ") + (today ? "on" : "off") + ", flat " + (flat ? "on" : "off"));
  };
  CPreferences* prefs = CPreferences::GetPreferences();
  ASSERT_TRUE(prefs->SetInt("CacheSizeMemory", 8));
  ASSERT_TRUE(prefs->SetInt("IPTCFieldSeparator", ';'));
  ASSERT_TRUE(prefs->SetBool("SynchColorClassAndUrgency", true));
  ASSERT_TRUE(prefs->SetInt("IPTCAlwaysUseTodaysDate", 1));
  CPreferences::LoadPreferences();
  CPreferences::PushPreferencesToExternalModules();
  EXPECT_EQ(pushed, (std::vector<std::string>{"memory 8", "disk 512", "full on", "separator ;", "synch on", "today on, flat off"}));
  CPreferences::TerminatePreferences();
}

// The windows' copiers register themselves: each runs once per transfer with the
// two instances, however often its window was installed.
TEST(NativePreferencesTransfers, EachRegisteredCopierRunsOncePerTransfer) {
  struct Seen {
    int runs = 0;
    CPreferences* from = nullptr;
    CPreferences* to = nullptr;
  };
  static Seen seen;
  seen = Seen();
  const NativePreferencesTransferFn copier = [](CPreferences* from, CPreferences* to) {
    ++seen.runs;
    seen.from = from;
    seen.to = to;
  };
  RegisterNativePreferencesTransfer(copier);
  RegisterNativePreferencesTransfer(copier);
  RegisterNativePreferencesTransfer(nullptr);
  sktest::PrefsPtr from(CPreferences::CreateXMLPreferences()), to(CPreferences::CreateXMLPreferences());
  ImportExportNativePreferences(from.get(), to.get());
  EXPECT_EQ(seen.runs, 1);
  EXPECT_EQ(seen.from, from.get());
  EXPECT_EQ(seen.to, to.get());
}
