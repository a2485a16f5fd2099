// An ingest killed in the middle: every file under its final name equals its
// source, and the next run completes and leaves no work file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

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

}  // namespace
