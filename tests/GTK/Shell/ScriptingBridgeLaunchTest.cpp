// The real program starts the scripting bridge at launch: its "ruby_worker" thread
// runs, and the quit signal still reaches the program after the interpreter took
// the signals; a bridge that fails shows its message and the program exits 255.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

// Each test launches the built program as a child process and judges it from outside, by its
// threads in /proc, its log file, its window and its exit status. The fixture prepares the folders
// and the environment, and Start() passes that environment on. What the child is to see must
// therefore be set before Start() is called.
extern char** environ;

namespace {

// The condition is tested before the clock, so it runs at least once, and it is not called again
// after it returns true. The waitpid conditions below rely on that.
bool WaitFor(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool HasThreadNamed(pid_t pid, const std::string& name) {
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::string comm = sktest::ReadFile(tasks + "/" + entry->d_name + "/comm");
    // comm ends in a newline, so the name is compared with one added. Linux keeps at most 15
    // characters of a thread name: ruby_worker has 11 and fits, a longer name would not match.
    if (comm == name + "\n") found = true;
  }
  closedir(dir);
  return found;
}

// The exit status of the child, waiting at most `seconds`; -1 when it still runs.
int WaitExit(pid_t pid, int seconds) {
  int status = 0;
  bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  // A death by signal becomes 128 plus its number, as in a shell: an unhandled SIGTERM (15) gives
  // 143 and cannot pass for the clean exit 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ScriptingBridgeLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    program = sktest::BesideTest("Skarda");
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << "Skarda is not built beside the test: " << program;
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run GUI tests under xvfb-run";
    root = sktest::MakeTempDir();
    photos = root + "/photos";
    ASSERT_EQ(system(("mkdir -p '" + photos + "'").c_str()), 0);
    std::string suppressions = root + "/lsan.supp";
    // In a build with LeakSanitizer a reported leak changes the exit status, so leaks from these
    // libraries are left out. The slower unwinder set below gives fuller stacks for these names to
    // match.
    sktest::WriteFile(suppressions, "leak:libfontconfig.so\nleak:_dl_init\nleak:libdbus-1.so\n");
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
    setenv("ASAN_OPTIONS", "fast_unwind_on_malloc=0", 1);
    unsetenv("SKARDA_QUIT_AFTER_LAUNCH");
  }
  pid_t Start() {
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(photos.c_str()), nullptr};
    pid_t pid = 0;
    // The tests require a pid above 0 before they signal it, since kill with pid 0 would reach the
    // test's own process group.
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    return pid;
  }
  std::string Log() { return sktest::ReadFile(std::string(getenv("XDG_CACHE_HOME")) + "/Skarda/SK.log"); }

  std::string program, root, photos;
};

TEST_F(ScriptingBridgeLaunch, TheRunningProgramHasTheInterpreterThreadAndQuitsOnTerm) {
  std::string prefs = std::string(getenv("XDG_CONFIG_HOME")) + "/Skarda";
  ASSERT_EQ(system(("mkdir -p '" + prefs + "'").c_str()), 0);
  sktest::WriteFile(prefs + "/SKDebug.txt", "STARTUP_LOGGING ON\nSCRIPTING_STARTUP_LOGGING ON\n");
  pid_t pid = Start();
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(WaitFor([&] { return HasThreadNamed(pid, "ruby_worker"); }, 90));
  // Up and running (the tab exists), so the quit signal goes to the shell's handler.
  EXPECT_TRUE(WaitFor([&] { return Log().find("browser: tab for '" + photos) != std::string::npos; }, 90)) << Log();
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(pid, 90), 0) << Log();
  std::string log = Log();
  EXPECT_EQ(log.find("did not stop within"), std::string::npos);
  size_t started = log.find("verify_ruby_bridge_startup_ok - main thread - success");
  EXPECT_NE(started, std::string::npos) << log;
  // A search that finds nothing gives npos, the largest size_t, so a missing line fails this
  // comparison just as a late one does.
  EXPECT_LT(log.find("doStartup initialize_ruby_bridge()"), started);
  EXPECT_LT(started, log.find("doStartup setting up ignore for sigpipe"));
}

TEST_F(ScriptingBridgeLaunch, ABridgeThatFailsShowsWhyAndExits255) {
  std::string scripts = root + "/scripts";
  ASSERT_EQ(system(("mkdir -p '" + scripts + "'").c_str()), 0);
  sktest::WriteFile(scripts + "/rubybridge.skr",
                    sktest::ReadFile(std::string(getenv("SK_SOURCE_DIR")) + "/Resources/ruby/script/rubybridge.skr"));
  sktest::WriteFile(scripts + "/bad.skr", "raise 'boom'\n");
  setenv("SK_SCRIPT_FOLDER", scripts.c_str(), 1);
  setenv("SK_SCRIPT_SELFTEST_SECONDS", "1", 1);
  pid_t pid = Start();
  // The child already has its own copy of the environment; clearing the variables here keeps them
  // from later launches by this process.
  unsetenv("SK_SCRIPT_FOLDER");
  unsetenv("SK_SCRIPT_SELFTEST_SECONDS");
  ASSERT_GT(pid, 0);
  const std::string message =
      "Error: Skarda Scripting Engine failed to initialize. (Reason: test 1: timeout awaiting result.)";
  ASSERT_TRUE(WaitFor([&] { return Log().find(message) != std::string::npos; }, 120)) << Log();
  // The box is up: the user presses Return on it.
  std::string window;
  ASSERT_TRUE(WaitFor(
      [&] {
        sktest::RunResult r = sktest::Run({"timeout", "20", "xdotool", "search", "--onlyvisible", "--pid",
                                           std::to_string(pid)});
        window = r.out.substr(0, r.out.find('\n'));
        return !window.empty();
      },
      90));
  int status = -1;
  EXPECT_TRUE(WaitFor(
      [&] {
        // Return is sent again on each round until the child ends, which makes up for a press that
        // came too early.
        sktest::Run({"timeout", "20", "xdotool", "windowfocus", window, "key", "--window", window, "Return"});
        int s = 0;
        if (waitpid(pid, &s, WNOHANG) != pid) return false;
        status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        return true;
      },
      90));
  // -1 means the child was not reaped above. After a reap WaitExit must not run: waitpid would no
  // longer return this pid, and the wait would end in a kill.
  if (status == -1) status = WaitExit(pid, 1);
  EXPECT_EQ(status, 255) << Log();
  EXPECT_NE(Log().find("ruby modules load: failed loading " + scripts + "/bad.skr"), std::string::npos) << Log();
}

}  // namespace
