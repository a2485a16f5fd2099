/*
 * Checks folder watching end to end: real files are written to temporary folders, the GLib main
 * context is run for a while, and the rescans that reach a recording shell are compared with what
 * is expected. The fixture swaps in that shell and a fake volume source before starting
 * notifications, and undoes this in reverse after each test. The last test does its own setup
 * because it needs the setting off at initialization.
 */
#include "Foundation/FileNotifications.h"

#include <glib.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "TestSupport.h"
#include "Foundation/ScopedProgramService.h"

namespace {

struct RecordingShell : AppShellSeam {
  std::vector<std::pair<std::string, bool>> rescans;
  void RescanPath(const std::string& path, bool force) override { rescans.emplace_back(path, force); }
};

// Every volume fixed unless its root is the "card" folder.
struct FakeVolumes : DiskUtils::VolumeInfoSource {
  std::string card;
  // A plain text prefix test: with card "/tmp/c", the path "/tmp/c/DCIM" gives "/tmp/c" and
  // "/home/x" gives "/". While card is empty the root is "/", which never equals card, so nothing
  // counts as removable or ejectable.
  std::string VolumeRoot(const std::string& path) override {
    return !card.empty() && path.rfind(card, 0) == 0 ? card : "/";
  }
  bool IsRemovable(const std::string& root) override { return root == card; }
  bool IsEjectable(const std::string& root) override { return root == card; }
  std::string FileSystemType(const std::string&) override { return "ext4"; }
};

// Dispatches whatever is ready without blocking, then sleeps 2 ms, until the time is up. Watch
// events and timers on the default context are delivered only while this runs, so a test must call
// it before looking at the shell.
void RunLoop(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
}

class FileNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shellScope.emplace(&ProgramServices::shell, &shell);
    DiskUtils::SetVolumeInfoSource(&volumes);
    // Must come before initialization: turning the setting on afterwards does not start watching.
    FileNotifications::SetAutoRescanContactSheet(true);
    FileNotifications::InitializeFileNotifications();
  }
  void TearDown() override {
    // Stopped first, while the fake shell and volumes are still installed.
    FileNotifications::TerminateFileNotifications();
    DiskUtils::SetVolumeInfoSource(nullptr);
    shellScope.reset();
  }
  RecordingShell shell;
  FakeVolumes volumes;
  // Declared after shell, so it is also destroyed before the object it points to.
  std::optional<ScopedProgramService<AppShellSeam*>> shellScope;
};

TEST_F(FileNotificationsTest, ABurstOfNewFilesIsOneRescanPerFolder) {
  std::string a = sktest::MakeTempDir("a"), b = sktest::MakeTempDir("b");
  FileNotifications::AddFolderForNotifications(a.c_str());
  FileNotifications::AddFolderForNotifications(b.c_str());
  RunLoop(50);
  for (int i = 0; i < 3; ++i) sktest::WriteFile(a + "/new" + std::to_string(i) + ".jpg", "x");
  sktest::WriteFile(b + "/one.jpg", "y");
  RunLoop(600);
  std::map<std::string, int> counts;
  for (const auto& [path, force] : shell.rescans) {
    ++counts[path];
    EXPECT_FALSE(force);
  }
  EXPECT_EQ(counts[a], 1);
  EXPECT_EQ(counts[b], 1);
  // Indexing a map adds missing keys, so a and b are present by now; a larger size would mean some
  // other path was rescanned.
  EXPECT_EQ(counts.size(), 2u);

  // A later change is a new burst.
  shell.rescans.clear();
  sktest::WriteFile(a + "/later.jpg", "z");
  RunLoop(400);
  ASSERT_EQ(shell.rescans.size(), 1u);
  EXPECT_EQ(shell.rescans[0].first, a);
}

TEST_F(FileNotificationsTest, OneSubscriptionPerExactPathText) {
  std::string a = sktest::MakeTempDir("a");
  FileNotifications* watcher = FileNotifications::GetShared();
  ASSERT_NE(watcher, nullptr);
  FileNotifications::AddFolderForNotifications(a.c_str());
  FileNotifications::AddFolderForNotifications(a.c_str());
  EXPECT_EQ(watcher->SubscriptionCount(), 1u);
  FileNotifications::AddFolderForNotifications((a + "/").c_str());
  EXPECT_EQ(watcher->SubscriptionCount(), 2u);
  FileNotifications::RemoveFolderForNotifications("/never/added");
  EXPECT_EQ(watcher->SubscriptionCount(), 2u);
  FileNotifications::RemoveFolderForNotifications(a.c_str());
  EXPECT_EQ(watcher->SubscriptionCount(), 1u);
  EXPECT_EQ(watcher->FindSubscriptionWithFolderPath(a), nullptr);
  EXPECT_NE(watcher->FindSubscriptionWithFolderPath(a + "/"), nullptr);

  // A removed folder no longer rescans.
  sktest::WriteFile(a + "/x.jpg", "x");
  RunLoop(300);
  // The subscription for a + "/" is still there and may report its own path, so only the exact
  // text of a is ruled out, not every rescan.
  for (const auto& [path, force] : shell.rescans) EXPECT_NE(path, a);
}

TEST_F(FileNotificationsTest, AFolderOnACardIsListedButNeverRescans) {
  std::string card = sktest::MakeTempDir("card");
  // Set before the folder is added, so that its volume is already seen as removable.
  volumes.card = card;
  std::string dcim = card + "/DCIM";
  ASSERT_EQ(mkdir(dcim.c_str(), 0700), 0);
  FileNotifications::AddFolderForNotifications(dcim.c_str());
  FileNotificationSubscription* s = FileNotifications::GetShared()->FindSubscriptionWithFolderPath(dcim);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->IsWatching());
  sktest::WriteFile(dcim + "/IMG_0001.JPG", "x");
  RunLoop(300);
  EXPECT_TRUE(shell.rescans.empty());
}

TEST(FileNotificationsOff, WithTheSettingOffNothingIsWatched) {
  RecordingShell shell;
  ScopedProgramService shellScope(&ProgramServices::shell, &shell);
  FileNotifications::SetAutoRescanContactSheet(false);
  FileNotifications::InitializeFileNotifications();
  EXPECT_EQ(FileNotifications::GetShared(), nullptr);
  // Switching it on later does not start watching in this run.
  FileNotifications::SetAutoRescanContactSheet(true);
  std::string a = sktest::MakeTempDir("a");
  FileNotifications::AddFolderForNotifications(a.c_str());
  sktest::WriteFile(a + "/x.jpg", "x");
  RunLoop(300);
  EXPECT_TRUE(shell.rescans.empty());
}

}  // namespace
