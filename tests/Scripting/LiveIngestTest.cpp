// Live ingest: the worker's queries, and a real task that copies files arriving
// in a watched folder to two destinations.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "Cache/SKCache.h"
#include "Foundation/PathUtils.h"
#include "Ingest/IngestDialog.h"
#include "Ingest/IngestFileCopy.h"
#include "Ingest/IngestTasks.h"
#include "Ingest/SilentIngestTasksUI.h"
#include "KIV/KIVMetadataLoad.h"
#include "RubyTestSupport.h"
#include "Scripting/LiveIngest.h"
#include "Variables/ExpandVariables.h"
#include "Variables/VariablesInstall.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const testing::Environment* const kBridge =
    testing::AddGlobalTestEnvironment(new rubytest::BridgeEnvironment);

using QuietUI = SilentIngestTasksUI;

int LoadIPTC(KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record, int) {
  return KIVLoadIPTCForImage(prefs, info, record, false);
}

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
    VariablesInstall();
    SetLoadIPTCForImageFunction(&LoadIPTC);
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
  EXPECT_THROW(Ask(empty, {"ingest_file", src, "one.jpg", ""}), DynQueryException);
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

}  // namespace
