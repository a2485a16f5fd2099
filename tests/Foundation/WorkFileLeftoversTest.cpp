// A write killed half-way leaves its hidden work file; the next write beside it and
// the opening of its folder remove such leftovers of ours, and nothing else: names
// of other schemes, other programs' files and the work file of a live write stay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Foundation/FILEUtils.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Hidden(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WorkFileLeftovers, OnlyOurDeadWorkFilesGo) {
  const std::string dir = sktest::MakeTempDir("left");
  struct Case {
    const char* name;
    bool removed;
  } cases[] = {
      {".12_replace_temp.tmp", true},     {".7_write_temp.tmp", true},
      {".12_replace_temp.tmp.bak", false}, {"12_replace_temp.tmp", false},
      {".x_replace_temp.tmp", false},     {"._replace_temp.tmp", false},
      {".12_copy_temp.tmp", false},       {".12_rot_backup", false},
      {".12_other_temp.tmp", false},      {"photo.jpg", false},
  };
  for (const Case& c : cases) sktest::WriteFile(dir + "/" + c.name, "bytes");
  // A link and a folder under our names are not our files.
  ASSERT_EQ(symlink((dir + "/photo.jpg").c_str(), (dir + "/.3_replace_temp.tmp").c_str()), 0);
  fs::create_directory(dir + "/.4_write_temp.tmp");
  // A live write holds its work file.
  sktest::WriteFile(dir + "/.5_replace_temp.tmp", "half");
  const int held = open((dir + "/.5_replace_temp.tmp").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  EXPECT_EQ(FILERemoveLeftoverWorkFiles(dir), 2);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir + "/" + c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_symlink(dir + "/.3_replace_temp.tmp"));
  EXPECT_TRUE(fs::is_directory(dir + "/.4_write_temp.tmp"));
  EXPECT_TRUE(fs::exists(dir + "/.5_replace_temp.tmp"));
  close(held);
  EXPECT_EQ(FILERemoveLeftoverWorkFiles(dir), 1);
  EXPECT_FALSE(fs::exists(dir + "/.5_replace_temp.tmp"));
}

// The child stops for good at the chosen moment and is killed there.
int gStopAfter = 0;
ssize_t StoppingWrite(int fd, const void* data, size_t count) {
  if (gStopAfter-- == 0) pause();
  return write(fd, data, std::min<size_t>(count, 4096));
}
int StoppingSync(int) {
  pause();
  return 0;
}

// Killed after N writes of the work file (or, -1, once it is whole and before its
// rename): the photo is the old one, byte for byte; the next write leaves nothing.
TEST(WorkFileLeftovers, AKilledRewriteLeavesTheOldFileAndTheNextWriteClears) {
  const std::string dir = sktest::MakeTempDir("kill");
  const std::string photo = dir + "/photo.jpg";
  std::string old(200000, 'a');
  for (size_t i = 0; i < old.size(); ++i) old[i] = char('a' + i % 23);
  for (int moment : {0, 3, 20, 48, -1}) {
    SCOPED_TRACE("moment " + std::to_string(moment));
    sktest::WriteFile(photo, old);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      gStopAfter = moment;
      if (moment < 0) FILESetSyncFunctionForTesting(&StoppingSync);
      FILESetWriteFunctionForTesting(&StoppingWrite);
      const std::string now(old.size(), 'N');
      FILEReplaceDataInFile(photo.c_str(), 0, uint32_t(old.size()), uint32_t(now.size()), now.data());
      _exit(0);
    }
    // Wait, with a deadline, until the work file holds what the moment writes.
    const size_t want = moment < 0 ? old.size() : size_t(moment) * 4096;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool reached = false;
    while (!reached && std::chrono::steady_clock::now() < deadline) {
      for (const std::string& name : Hidden(dir))
        if (fs::file_size(dir + "/" + name) >= want) reached = true;
      if (!reached) std::this_thread::yield();
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(reached);
    EXPECT_TRUE(sktest::ReadFile(photo) == old);
    EXPECT_EQ(Hidden(dir).size(), 1u);
    // The next write beside it clears the leftover and writes.
    const std::string next = old + "z";
    ASSERT_EQ(FILEReplaceDataInFile(photo.c_str(), 0, uint32_t(old.size()), uint32_t(next.size()), next.data()), 0);
    EXPECT_TRUE(sktest::ReadFile(photo) == next);
    EXPECT_TRUE(Hidden(dir).empty());
  }
}

// A photo copy's work file is named by the process that writes it: one of a
// process that is gone goes, one of a live process (or of this one) stays, and a
// name that only looks like ours is never touched.
TEST(WorkFileLeftovers, ACopyOfADeadProcessGoesAndALiveOnesStays) {
  const std::string dir = sktest::MakeTempDir("pid");
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  auto hex = [](long pid, unsigned n) {
    char text[32];
    snprintf(text, sizeof text, "%08lx%08x", pid, n);
    return std::string(text);
  };
  const long self = getpid(), parent = getppid();
  struct Case {
    std::string name;
    bool ours, removed;
  } cases[] = {
      {".tmp_" + hex(dead, 1) + ".JPG", true, true},
      {".tmp_" + hex(dead, 2) + ".JPG.xmp", true, true},
      {"." + std::to_string(dead) + "_7_copy.tmp", true, true},
      {".tmp_" + hex(self, 3) + ".JPG", true, false},
      {".tmp_" + hex(parent, 4) + ".CR2", true, false},
      {"." + std::to_string(parent) + "_7_copy.tmp", true, false},
      {".tmp_" + hex(dead, 5), false, false},
      {".tmp_notours.JPG", false, false},
      {".tmp_" + hex(dead, 6).substr(0, 15) + "Z.JPG", false, false},
      {".tmp_1.jpg", false, false},
      {"." + std::to_string(dead) + "_x_copy.tmp", false, false},
      {"tmp_" + hex(dead, 8) + ".JPG", false, false},
  };
  for (const Case& c : cases) sktest::WriteFile(dir + "/" + c.name, "bytes");
  EXPECT_EQ(FILERemoveLeftoverWorkFiles(dir), 3);
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(dir + "/" + c.name), !c.removed) << c.name;
    EXPECT_EQ(FILEIsOurWorkFileName(c.name), c.ours) << c.name;
  }
}

}  // namespace
