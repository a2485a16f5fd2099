// One program per settings folder, with the real program: on a session bus (the
// test process's own) a second start hands its folder to the running program and
// exits 0; without a bus the lock file refuses the second start with the message.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LaunchSupport.h"
#include "tests/support/TestSupport.h"


namespace {

using sktest::BesideTest;

using Program = sktest::SpawnedProgram;

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    program = BesideTest("Skarda");
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << "Skarda is not built beside the test: " << program;
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run GUI tests under xvfb-run";
    prefs = std::string(getenv("XDG_CONFIG_HOME")) + "/Skarda";
    log = std::string(getenv("XDG_CACHE_HOME")) + "/Skarda/SK.log";
    ASSERT_EQ(system(("mkdir -p '" + prefs + "'").c_str()), 0);
    sktest::WriteFile(prefs + "/SKDebug.txt", "STARTUP_LOGGING ON\n");
    const std::string suppressions = sktest::MakeTempDir("lsan") + "/lsan.supp";
    sktest::WriteFile(suppressions, "leak:libfontconfig.so\nleak:_dl_init\nleak:libdbus-1.so\nleak:libgio-2.0.so\n");
    setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
    setenv("ASAN_OPTIONS", "fast_unwind_on_malloc=0", 1);
    unsetenv("SKARDA_QUIT_AFTER_LAUNCH");
  }
  std::string Folder(const std::string& name) {
    const std::string path = sktest::MakeTempDir(name);
    sktest::WriteFile(path + "/notes.txt", "not a photo");
    return path;
  }
  bool LogHas(const std::string& text) { return sktest::ReadFile(log).find(text) != std::string::npos; }
  std::string program, prefs, log;
};

}  // namespace

// Runs below in a process of its own, on its bus; it does not run on its own.
TEST_F(SingleInstance, DISABLED_HandsOverOnTheSessionBus) {
  ASSERT_NE(getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
  const std::string first = Folder("first"), second = Folder("second");
  Program running({program, first});
  ASSERT_TRUE(sktest::WaitUntil([&] { return LogHas("browser: tab for '" + first); }, 60)) << sktest::ReadFile(log);
  // The second start ends at once with 0, and its folder opens in the running program.
  Program again({program, second});
  EXPECT_EQ(again.Wait(), 0);
  EXPECT_TRUE(sktest::WaitUntil([&] { return LogHas("browser: tab for '" + second); }, 60)) << sktest::ReadFile(log);
  // A bare second start also ends with 0.
  Program bare({program});
  EXPECT_EQ(bare.Wait(), 0);
  kill(running.pid, SIGTERM);
  EXPECT_EQ(running.Wait(), 0);
  // Only the running program started up: one start-up sequence in the log.
  const std::string text = sktest::ReadFile(log);
  EXPECT_EQ(text.find("doStartup enter"), text.rfind("doStartup enter")) << text;
}

TEST_F(SingleInstance, ASecondStartHandsItsFolderToTheRunningProgram) {
  const sktest::RunResult r = sktest::RunThisProgram("SingleInstance.DISABLED_HandsOverOnTheSessionBus");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

TEST_F(SingleInstance, WithoutABusTheLockRefusesASecondStart) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const sktest::WithoutSessionBus noBus;
  const std::string first = Folder("first"), second = Folder("second");
  Program running({program, first});
  ASSERT_TRUE(sktest::WaitUntil([&] { return LogHas("browser: tab for '" + first); }, 60)) << sktest::ReadFile(log);
  // The running program holds the lock.
  const int fd = open((prefs + "/instance.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
  // The second start shows the message; OK ends it with status 1.
  Program again({program, second});
  const std::string pid = std::to_string(again.pid);
  const sktest::RunResult found =
      sktest::Run({"timeout", "60", "xdotool", "search", "--sync", "--onlyvisible", "--pid", pid});
  ASSERT_EQ(found.exitCode, 0) << found.err;
  const std::string window = found.out.substr(0, found.out.find('\n'));
  sktest::Run({"xdotool", "windowfocus", "--sync", window});
  sktest::Run({"xdotool", "key", "--window", window, "Return"});
  EXPECT_EQ(again.Wait(), 1);
  EXPECT_FALSE(LogHas("browser: tab for '" + second));
  kill(running.pid, SIGTERM);
  EXPECT_EQ(running.Wait(), 0);
}
