// An ingest killed in the middle: every file under its final name equals its
// source, and the next run completes and leaves no work file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Foundation/ProcessUtils.h"
#include "Ingest/IngestFileCopy.h"
#include "TestSupport.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

TEST(IngestKill, AKilledIngestLeavesOnlyWholeCopies) {
  const std::string card = sktest::MakeTempDir("card");
  ASSERT_EQ(sktest::Run({sktest::SktoolPath(), "make-card", card, "200"}).exitCode, 0);
  const std::string primary = sktest::MakeTempDir("primary");
  const std::string sktool = sktest::SktoolPath();
  std::vector<std::string> args = {sktool, "ingest", "--src", card, "--primary", primary, "--incremental"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, sktool.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  // Killed mid-copy: as soon as some copies are there (a faster sktool finished the
  // whole card within the half second this once waited on top).
  auto count = [&] {
    size_t n = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(primary, ec), end; !ec && it != end; it.increment(ec)) n += 1;
    return n;
  };
  for (int i = 0; i < 3000 && count() < 40; ++i) SleepMilliseconds(10);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);

  auto check = [&](bool workFilesAllowed) {
    size_t finals = 0;
    for (const auto& e : fs::recursive_directory_iterator(primary)) {
      if (!e.is_regular_file()) continue;
      const std::string name = e.path().filename().string();
      if (IngestCopyServices::IsWorkFileName(name)) {
        EXPECT_TRUE(workFilesAllowed) << name;
        continue;
      }
      std::string relative = fs::relative(e.path(), primary).string();
      // A second copy of a file copied before the kill carries a letter before its extension.
      if (!fs::exists(card + "/" + relative)) relative.erase(relative.rfind('.') - 1, 1);
      EXPECT_EQ(sktest::ReadFile(e.path().string()), sktest::ReadFile(card + "/" + relative)) << relative;
      ++finals;
    }
    return finals;
  };
  const size_t before = check(true);
  EXPECT_GT(before, 0u);
  EXPECT_LT(before, 240u);
  const sktest::RunResult rerun = sktest::Run(args);
  EXPECT_EQ(rerun.exitCode, 0) << rerun.out << rerun.err;
  EXPECT_NE(rerun.out.find("Ingest complete."), std::string::npos) << rerun.out;
  // A file copied before the kill may be copied again, never under a damaged name.
  EXPECT_GE(check(false), 240u);
}

// Killed after five of six photos reached both destinations, the resumed incremental
// ingest copies the sixth alone: each photo once in each destination, whole.
TEST(IngestKill, AResumedIngestCopiesOnlyWhatIsMissing) {
  const std::string card = sktest::MakeTempDir("card");
  ASSERT_EQ(sktest::Run({sktest::SktoolPath(), "make-card", card, "6"}).exitCode, 0);
  const std::string primary = sktest::MakeTempDir("primary"), secondary = sktest::MakeTempDir("secondary");
  const std::string sktool = sktest::SktoolPath();
  std::vector<std::string> args = {sktool, "ingest", "--src", card, "--primary", primary, "--secondary", secondary,
                                   "--incremental", "--hold-before", "IMG_0006.JPG"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, sktool.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The ingest says when it holds (the pipe ends, and the wait with it, if it ends first).
  std::string said;
  char c;
  while (said.find("held before copying") == std::string::npos && ::read(out[0], &c, 1) == 1) said += c;
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(out[0]);
  ASSERT_NE(said.find("held before copying"), std::string::npos) << said;

  const std::string folder = "/DCIM/100CAMRA/";
  auto names = [&](const std::string& destination) {
    std::set<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(destination))
      if (e.is_regular_file()) found.insert(fs::relative(e.path(), destination).string());
    return found;
  };
  const std::set<std::string> five = {"DCIM/100CAMRA/IMG_0001.JPG", "DCIM/100CAMRA/IMG_0002.JPG",
                                      "DCIM/100CAMRA/IMG_0003.JPG", "DCIM/100CAMRA/IMG_0004.JPG",
                                      "DCIM/100CAMRA/IMG_0005.JPG", "DCIM/100CAMRA/IMG_0005.CR2"};
  EXPECT_EQ(names(primary), five);
  EXPECT_EQ(names(secondary), five);
  args.resize(args.size() - 2);
  const sktest::RunResult rerun = sktest::Run(args);
  EXPECT_EQ(rerun.exitCode, 0) << rerun.out << rerun.err;
  std::set<std::string> six = five;
  six.insert("DCIM/100CAMRA/IMG_0006.JPG");
  for (const std::string& destination : {primary, secondary}) {
    EXPECT_EQ(names(destination), six) << destination << "\n" << rerun.out;
    for (const std::string& name : six)
      EXPECT_EQ(sktest::ReadFile(destination + "/" + name), sktest::ReadFile(card + "/" + name)) << name;
  }
}

}  // namespace
