// Live ingest: the worker's queries, and a real task that copies files arriving
// in a watched folder to two destinations.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "Cache/SKCache.h"
#include "Foundation/AppFolders.h"
#include "Foundation/PathUtils.h"
#include "Ingest/IngestDialog.h"
#include "Ingest/IngestFileCopy.h"
#include "Ingest/IngestSourceGuard.h"
#include "Ingest/IngestTasks.h"
#include "Ingest/SilentIngestTasksUI.h"
#include "KIV/KIVMetadataLoad.h"
#include "ProgramServiceOverride.h"
#include "RubyTestSupport.h"
#include "Scripting/LiveIngest.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "IPTCLoadSupport.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const testing::Environment* const kBridge =
    testing::AddGlobalTestEnvironment(new rubytest::BridgeEnvironment);

using QuietUI = SilentIngestTasksUI;

std::set<std::string> Files(const std::string& root) {
  std::set<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    // A copy in flight is a work file; only finished copies count.
    if (e.is_regular_file() && !IngestCopyServices::IsWorkFileName(e.path().filename().string()))
      out.insert(fs::relative(e.path(), root).string());
  return out;
}

RubyQueryParam Dest(const std::string& root, const std::string& rename, int srcDirMode = 0) {
  RubyQueryParam dest;
  dest.set_empty_hash();
  (*dest.gethash())["dest_path_root"] = root;
  (*dest.gethash())["doing_rename"] = !rename.empty();
  (*dest.gethash())["rename_string"] = rename;
  (*dest.gethash())["src_dir_mode"] = RubyQueryParam(int64_t{srcDirMode});
  return dest;
}

RubyQueryParam Settings(const std::vector<std::string>& sources, const std::vector<RubyQueryParam>& dests) {
  RubyQueryParam settings;
  settings.set_empty_hash();
  RubyQueryParam list;
  list.set_empty_vector();
  for (const std::string& s : sources) list.getvec().emplace_back(s);
  (*settings.gethash())["source_paths"] = list;
  RubyQueryParam d;
  d.set_empty_vector();
  for (const RubyQueryParam& one : dests) d.getvec().push_back(one);
  (*settings.gethash())["dest_specs"] = d;
  return settings;
}

class LiveIngestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    SetLoadIPTCForImageFunction(&sktest::LoadIPTCOfFile);
    SKCache::GetCache();
    CIngestDialog::Initialize();
    CIngestTasksDialog::SetUI(&ui);
    jpeg = sktest::ReadFile(sktest::FixturePath("jpeg/small.jpg"));
    ASSERT_GT(jpeg.size(), 100u);
    sequence.number = 1;
    sequence.width = 3;
  }
  void TearDown() override {
    LiveIngestCopyThread::WaitForAllThreads();
    CIngestTasksDialog::SetUI(nullptr);
    CIngestTasksDialog::DestroyTasksDialog();
    CIngestDialog::Terminate();
  }
  std::vector<RubyQueryParam> Ask(LiveIngestCopyThread& worker, std::vector<RubyQueryParam> params) {
    std::vector<RubyQueryParam> results;
    worker.HandleRubyQuery(params, results);
    return results;
  }
  QuietUI ui;
  std::string jpeg;
  CSequence sequence;
  KIVPrefs prefs;
};

// Both copies of a file get one number, the next file the next; a first
// destination that fails stops the second.
TEST_F(LiveIngestTest, CopiesShareNumbers) {
  std::string src = sktest::MakeTempDir("live src");
  std::string a = sktest::MakeTempDir("live a"), b = sktest::MakeTempDir("live b");
  sktest::WriteFile(src + "/one.jpg", jpeg);
  sktest::WriteFile(src + "/two.jpg", jpeg);
  fs::create_directories(src + "/DCIM/100CANON");
  sktest::WriteFile(src + "/DCIM/100CANON/IMG_0001.JPG", jpeg);
  auto task = std::make_shared<LiveIngestTaskSettings>(
      "", Settings({src}, {Dest(a, "n{seqn}"), Dest(b, "n{seqn}", 2)}), prefs);
  LiveIngestCopyThread worker(task, sequence, prefs);
  EXPECT_TRUE(Ask(worker, {"ingest_file", src, "one.jpg", ""})[0].to_bool());
  EXPECT_TRUE(Ask(worker, {"ingest_file", src, "two.jpg", ""})[0].to_bool());
  EXPECT_TRUE(Ask(worker, {"ingest_file", src, "DCIM/100CANON/IMG_0001.JPG", ""})[0].to_bool());
  EXPECT_EQ(Files(a), (std::set<std::string>{"n001.JPG", "n002.JPG", "n003.JPG"}));
  EXPECT_EQ(Files(b), (std::set<std::string>{"n001.JPG", "n002.JPG", "DCIM/100CANON/n003.JPG"}));
  EXPECT_EQ(sktest::ReadFile(a + "/n001.JPG"), jpeg);

  // A destination root that is a file cannot take copies.
  std::string blocker = a + "/blocked";
  sktest::WriteFile(blocker, "x");
  std::string c = sktest::MakeTempDir("live c");
  auto failing = std::make_shared<LiveIngestTaskSettings>("", Settings({src}, {Dest(blocker, ""), Dest(c, "")}), prefs);
  LiveIngestCopyThread stopped(failing, sequence, prefs);
  EXPECT_FALSE(Ask(stopped, {"ingest_file", src, "one.jpg", ""})[0].to_bool());
  EXPECT_TRUE(Files(c).empty());

  auto none = std::make_shared<LiveIngestTaskSettings>("", Settings({src}, {}), prefs);
  LiveIngestCopyThread empty(none, sequence, prefs);
  try {
    Ask(empty, {"ingest_file", src, "one.jpg", ""});
    ADD_FAILURE() << "a task without destinations copied";
  } catch (const DynQueryException& e) {
    EXPECT_STREQ(e.what(), "LiveIngestCopyThread::ingest_file: missing dest specs");
  }
  EXPECT_THROW(Ask(worker, {"ingest_file", src, "../x.jpg", ""}), DynQueryException);
}

TEST_F(LiveIngestTest, ScansAndKinds) {
  std::string src = sktest::MakeTempDir("live scan");
  sktest::WriteFile(src + "/top.jpg", jpeg);
  sktest::WriteFile(src + "/.DS_Store", "junk");
  fs::create_directories(src + "/sub");
  sktest::WriteFile(src + "/sub/deep.jpg", jpeg);
  fs::create_directories(src + "/Trash");
  sktest::WriteFile(src + "/Trash/gone.jpg", jpeg);
  sktest::WriteFile(src + "/half.jpg", jpeg.substr(0, jpeg.size() / 2));
  auto task = std::make_shared<LiveIngestTaskSettings>("", Settings({src}, {Dest(src, "")}), prefs);
  LiveIngestCopyThread worker(task, sequence, prefs);
  auto names = [&](int depth) {
    std::set<std::string> out;
    std::vector<RubyQueryParam> found = Ask(worker, {"filescan", src, RubyQueryParam(int64_t{depth})});
    for (const RubyQueryParam& row : found[0].getvec()) out.insert(row.getvec()[0].getstr());
    return out;
  };
  EXPECT_EQ(names(0), (std::set<std::string>{"top.jpg", "half.jpg"}));
  EXPECT_EQ(names(3), (std::set<std::string>{"top.jpg", "half.jpg", "sub/deep.jpg"}));
  EXPECT_TRUE(Ask(worker, {"jpeg_file_is_complete?", src + "/top.jpg"})[0].to_bool());
  EXPECT_FALSE(Ask(worker, {"jpeg_file_is_complete?", src + "/half.jpg"})[0].to_bool());
  EXPECT_TRUE(Ask(worker, {"file_is_hardwired_jpeg_type?", src + "/top.jpg"})[0].to_bool());
  EXPECT_EQ(Ask(worker, {"file_get_media_type", src + "/top.jpg"})[0].getstr(), "still");
  EXPECT_EQ(Ask(worker, {"file_get_media_type", src + "/.DS_Store"})[0].getstr(), "unknown");
  EXPECT_EQ(Ask(worker, {"get_platform"})[0].getstr(), "MACOSX");
  EXPECT_TRUE(Ask(worker, {"no_such_query"}).empty());
  EXPECT_FALSE(task->UsesSequence());
}

// A real task: files written into the watched folder, one of them in two chunks,
// reach both destinations once complete, numbered in arrival order.
TEST_F(LiveIngestTest, WatchedFolderTask) {
  std::string src = sktest::MakeTempDir("live watch");
  std::string a = sktest::MakeTempDir("live wa"), b = sktest::MakeTempDir("live wb");
  const uint32_t id =
      KickoffLiveIngestTask(src + "\n", Settings({src}, {Dest(a, "{seqn}"), Dest(b, "{seqn}")}), sequence, prefs);
  auto waitFor = [&](const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < limit) {
      CIngestTasksDialog::TimerStep();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  };
  sktest::WriteFile(src + "/first.jpg", jpeg);
  ASSERT_TRUE(waitFor([&] { return Files(b).size() == 1; }));
  // The status line names the copy by its folder and name, as the ingest does.
  const std::string status = "Copying 'first.jpg' to '" + fs::path(b).filename().string() + "/";
  EXPECT_TRUE(waitFor([&] { return CIngestTasksDialog::GetTaskStatusText(id).rfind(status, 0) == 0; }))
      << CIngestTasksDialog::GetTaskStatusText(id);
  // Half a JPEG is never copied, however long it waits; the rest makes it whole.
  sktest::WriteFile(src + "/second.jpg", jpeg.substr(0, jpeg.size() / 2));
  sktest::WriteFile(src + "/third.jpg", jpeg);
  ASSERT_TRUE(waitFor([&] { return Files(b).size() == 2; }));
  EXPECT_EQ(Files(a), (std::set<std::string>{"001.JPG", "002.JPG"}));
  {
    FILE* f = std::fopen((src + "/second.jpg").c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fwrite(jpeg.data() + jpeg.size() / 2, 1, jpeg.size() - jpeg.size() / 2, f);
    std::fclose(f);
  }
  ASSERT_TRUE(waitFor([&] { return Files(b).size() == 3; }));
  EXPECT_EQ(Files(a), Files(b));
  EXPECT_EQ(sktest::ReadFile(a + "/003.JPG"), jpeg);
  EXPECT_EQ(sktest::ReadFile(src + "/second.jpg"), jpeg);  // sources stay
  CIngestTasksDialog::CancelTask(id);
  ASSERT_TRUE(waitFor([&] { return CIngestTasksDialog::IsTaskFinished(id); }));
  EXPECT_EQ(CIngestTasksDialog::GetTaskErrorCount(id), 0);
}

// A watched folder that vanishes ends the task with an error.
TEST_F(LiveIngestTest, VanishedFolderEndsTask) {
  std::string src = sktest::MakeTempDir("live vanish");
  std::string a = sktest::MakeTempDir("live va");
  const uint32_t id = KickoffLiveIngestTask(src + "\n", Settings({src}, {Dest(a, "")}), sequence, prefs);
  fs::remove_all(src);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!CIngestTasksDialog::IsTaskFinished(id) && std::chrono::steady_clock::now() < limit) {
    CIngestTasksDialog::TimerStep();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(CIngestTasksDialog::IsTaskFinished(id));
  EXPECT_GE(CIngestTasksDialog::GetTaskErrorCount(id), 1);
}

// The dated and the named folder come below the destination's root, the named
// one inside the dated one.
TEST_F(LiveIngestTest, DatedAndNamedFoldersHoldTheCopies) {
  std::string src = sktest::MakeTempDir("live dated src");
  sktest::WriteFile(src + "/one.jpg", jpeg);
  const struct {
    bool dated, named;
    size_t depth;  // folders between the root and the copy
  } cases[] = {{false, true, 1}, {true, false, 1}, {true, true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dated ? "dated " : "") + (c.named ? "named" : ""));
    std::string a = sktest::MakeTempDir("live dated");
    RubyQueryParam dest = Dest(a, "");
    (*dest.gethash())["using_dated_folder"] = c.dated;
    (*dest.gethash())["using_folder_name"] = c.named;
    (*dest.gethash())["folder_name"] = std::string("shoot");
    auto task = std::make_shared<LiveIngestTaskSettings>("", Settings({src}, {dest}), prefs);
    LiveIngestCopyThread worker(task, sequence, prefs);
    ASSERT_TRUE(Ask(worker, {"ingest_file", src, "one.jpg", ""})[0].to_bool());
    std::set<std::string> files = Files(a);
    ASSERT_EQ(files.size(), 1u);
    const fs::path copy = *files.begin();
    EXPECT_EQ(copy.filename(), "one.jpg");
    EXPECT_EQ(static_cast<size_t>(std::distance(copy.begin(), copy.end())), c.depth + 1) << copy;
    if (c.named) EXPECT_EQ(copy.parent_path().filename(), "shoot") << copy;
    CSequence none = sequence;
    EXPECT_EQ(copy.parent_path().string(), LiveIngestDestFolderPart(&prefs, dest, none, nullptr, nullptr, true));
  }
}

// A failed copy marks the volume the photo came from, and with the task's log
// switch on every copy and every failure is a line of liveingest.log; with it off
// the log stays empty.
TEST_F(LiveIngestTest, FailuresMarkTheSourceVolumeAndTheLogTellsEachCopy) {
  const std::string cache = sktest::MakeTempDir("live cache");
  SKLibUtils::SetDiskCachePath(cache);
  LiveIngestLogOpen();
  std::string src = sktest::MakeTempDir("live log src");
  sktest::WriteFile(src + "/one.jpg", jpeg);
  std::string good = sktest::MakeTempDir("live log good");
  std::string blocker = good + "/blocked";
  sktest::WriteFile(blocker, "x");
  for (const bool logged : {false, true}) {
    SCOPED_TRACE(logged ? "log on" : "log off");
    fs::remove(cache + "/liveingest.log");
    RubyQueryParam settings = Settings({src}, {Dest(good, "")});
    (*settings.gethash())["log_copies"] = logged;
    RubyQueryParam failing = Settings({src}, {Dest(blocker, "")});
    (*failing.gethash())["log_copies"] = logged;
    // Registered tasks, so that the tasks window keeps what the copies report.
    auto okTask = std::make_shared<LiveIngestTaskSettings>("", settings, prefs);
    auto badTask = std::make_shared<LiveIngestTaskSettings>("", failing, prefs);
    const uint32_t okId = CIngestTasksDialog::StartIngestTask(new LiveIngestCopyThread(okTask, sequence, prefs), okTask, prefs);
    const uint32_t badId =
        CIngestTasksDialog::StartIngestTask(new LiveIngestCopyThread(badTask, sequence, prefs), badTask, prefs);
    LiveIngestCopyThread okWorker(okTask, sequence, prefs), badWorker(badTask, sequence, prefs);
    ASSERT_TRUE(Ask(okWorker, {"ingest_file", src, "one.jpg", ""})[0].to_bool());
    EXPECT_FALSE(Ask(badWorker, {"ingest_file", src, "one.jpg", ""})[0].to_bool());
    const std::string volume = GetIngestUnitServices().VolumeRoot(src);
    EXPECT_TRUE(VolumeHasErrors(badId, volume)) << volume;
    if (volume != src) EXPECT_FALSE(VolumeHasErrors(badId, src));
    const std::string log = fs::exists(cache + "/liveingest.log") ? sktest::ReadFile(cache + "/liveingest.log") : "";
    const std::string okLine = "LIVEINGEST: OK, Copied '" + good + "/one.jpg'";
    const std::string badLine = "LIVEINGEST: FAILED, Copying 'one.jpg' to '" + blocker + "/one.jpg'";
    EXPECT_EQ(log.find(okLine) != std::string::npos, logged) << log;
    EXPECT_EQ(log.find(badLine) != std::string::npos, logged) << log;
    fs::remove(good + "/one.jpg");
    CIngestTasksDialog::CancelTask(okId);
    CIngestTasksDialog::CancelTask(badId);
    LiveIngestCopyThread::WaitForAllThreads();
  }
  LiveIngestLogClose();
  EXPECT_EQ(LiveIngestLog(), nullptr);
}

}  // namespace
