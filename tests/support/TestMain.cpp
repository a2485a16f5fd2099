// Every test process gets its own empty HOME and XDG folders before anything of
// the program can look at them, and loses them at exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KIV/Formats/KIVFormatModules.h"
#include "TestSupport.h"

namespace {

// Under SK_REQUIRE_TESTDATA=1 a skip means lost coverage: the test fails with the
// skip's own words, unless the skip names a property of the machine.
class RequireAllListener : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { mSkips.clear(); }
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.skipped()) return;
    const std::string message = result.message() ? result.message() : "";
    if (message.find(sktest::kEnvironmentSkip) == std::string::npos) mSkips.push_back(message);
  }
  void OnTestEnd(const testing::TestInfo&) override {
    for (const std::string& skip : mSkips) ADD_FAILURE() << "skipped under SK_REQUIRE_TESTDATA=1: " << skip;
    mSkips.clear();
  }
  std::vector<std::string> mSkips;
};

// Every skip of the run, for scripts/test to list at its end: with SK_SKIP_LOG set to a
// folder, one line per skip ("machine" or "missing", the test, the reason) goes to a
// file of this process there. Each test starts with no camera file named missing.
class SkipLogListener : public testing::EmptyTestEventListener {
 public:
  explicit SkipLogListener(std::string file) : mFile(std::move(file)) {}
  // The test is noted as it starts: GoogleTest reports a result holding the lock that
  // current_test_info() takes.
  void OnTestStart(const testing::TestInfo& info) override {
    sktest::ForgetMissingTestData();
    mTest = std::string(info.test_suite_name()) + "." + info.name();
  }
  void OnTestEnd(const testing::TestInfo&) override { mTest.clear(); }
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (mFile.empty() || !result.skipped()) return;
    std::string message = result.message() ? result.message() : "";
    std::string kind = "missing";
    for (const char* prefix : {sktest::kEnvironmentSkip, sktest::kMissingSkip}) {
      const size_t at = message.find(prefix);
      if (at == std::string::npos) continue;
      if (prefix == sktest::kEnvironmentSkip) kind = "machine";
      message = message.substr(at + std::strlen(prefix));
      break;
    }
    for (char& c : message)
      if (c == '\n' || c == '\t') c = ' ';
    const std::string name = mTest.empty() ? std::string("(outside a test)") : mTest;
    if (FILE* out = std::fopen(mFile.c_str(), "a")) {
      std::fprintf(out, "%s\t%s\t%s\n", kind.c_str(), name.c_str(), message.c_str());
      std::fclose(out);
    }
  }

 private:
  std::string mFile;
  std::string mTest;
};

// No test can hang the run: a test still running after SK_TEST_WATCHDOG seconds (180
// unless set; 0 for none) ends the program with a message that names the test and the
// last step it noted (the wait it sat in), instead of waiting for ctest's timeout.
class WatchdogListener : public testing::EmptyTestEventListener {
 public:
  // The state outlives the listener, which GoogleTest deletes at exit while the
  // watching thread still waits on it.
  explicit WatchdogListener(int seconds) : mState(new State(seconds)) {
    std::thread([state = mState] { Watch(*state); }).detach();
    gWatchdog = this;
  }
  ~WatchdogListener() override { gWatchdog = nullptr; }
  // A walk of many steps in one case: each step gets the watchdog's whole time.
  void Restart() {
    std::lock_guard<std::mutex> lock(mState->mutex);
    if (mState->test.empty()) return;
    mState->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(mState->seconds);
    mState->changed.notify_one();
  }
  static inline WatchdogListener* gWatchdog = nullptr;
  void OnTestStart(const testing::TestInfo& info) override {
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->test = std::string(info.test_suite_name()) + "." + info.name();
    mState->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(mState->seconds);
    mState->changed.notify_one();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->test.clear();
  }

 private:
  struct State {
    explicit State(int watchSeconds) : seconds(watchSeconds) {}
    const int seconds;
    std::mutex mutex;
    std::condition_variable changed;
    std::string test;
    std::chrono::steady_clock::time_point deadline;
  };
  static void Watch(State& state) {
    pthread_setname_np(pthread_self(), "sk-watchdog");
    std::unique_lock<std::mutex> lock(state.mutex);
    for (;;) {
      if (state.test.empty()) {
        state.changed.wait(lock);
        continue;
      }
      const std::string test = state.test;
      if (state.changed.wait_until(lock, state.deadline) == std::cv_status::timeout && state.test == test &&
          std::chrono::steady_clock::now() >= state.deadline) {
        const std::string step = sktest::LastStep();
        std::fprintf(stderr, "\nwatchdog: %s still runs after %d s; the last step it noted: %s\n", test.c_str(),
                     state.seconds, step.empty() ? "none" : step.c_str());
        std::fflush(stderr);
        _exit(124);
      }
    }
  }
  State* mState;
};

// Programs that drive the keyboard focus (SK_OWN_DISPLAY=1) get an X server of their
// own, so that they run beside the others instead of one at a time on the shared one.
// The server dies with this process (its parent-death signal), however the process ends.
pid_t StartOwnDisplay() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    close(fds[0]);
    fcntl(fds[1], F_SETFD, 0);
    // It names every display number it finds taken before a free one.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, 1);
      dup2(quiet, 2);
    }
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  char c;
  while (poll(&wait, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    std::fprintf(stderr, "test main: Xvfb did not start\n");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  unsetenv("XAUTHORITY");
  return pid;
}

}  // namespace

void sktest::RestartWatchdog() {
  if (WatchdogListener::gWatchdog) WatchdogListener::gWatchdog->Restart();
}

namespace {

bool ListingOnly(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string& root = sktest::TempRoot();
  for (const char* sub : {"home", "config", "cache", "data"})
    std::filesystem::create_directories(root + "/" + sub);
  setenv("HOME", (root + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
  // GStreamer's plugin registry is built once beside the test programs rather than
  // again in every temporary home: scanning the plugins takes seconds under load.
  setenv("GST_REGISTRY", sktest::BesideTest("gstreamer-registry.bin").c_str(), 0);
  // Where the tests find their inputs; the caller's values win.
  setenv("SK_TESTDATA", sktest::TestdataTree().c_str(), 0);
  setenv("SK_FIXTURES", (sktest::SourceTree() + "/tests/fixtures").c_str(), 0);
  setenv("SK_SOURCE_DIR", sktest::SourceTree().c_str(), 0);
  setenv("SKTOOL", sktest::BesideTest("sktool").c_str(), 0);
  // GUI tests: the X11 backend, a fixed theme, no accessibility bus, no dconf.
  setenv("GDK_BACKEND", "x11", 0);
  setenv("GTK_THEME", "Adwaita", 0);
  setenv("NO_AT_BRIDGE", "1", 0);
  setenv("GSETTINGS_BACKEND", "memory", 0);

  pid_t display = -1;
  const bool listing = ListingOnly(argc, argv);
  const char* own = getenv("SK_OWN_DISPLAY");
  if (own && std::strcmp(own, "1") == 0 && !listing) {
    display = StartOwnDisplay();
    if (display < 0) return 1;
    // A test program that runs itself again keeps to this display.
    unsetenv("SK_OWN_DISPLAY");
  }

  // The image library reaches the format modules through what they register, as in
  // the program.
  KIVRegisterFormatModules();
  testing::InitGoogleTest(&argc, argv);
  if (sktest::RequireAll()) testing::UnitTest::GetInstance()->listeners().Append(new RequireAllListener);
  // A death test's child runs the program again; its parent reports the test.
  const char* skipLog = getenv("SK_SKIP_LOG");
  testing::UnitTest::GetInstance()->listeners().Append(new SkipLogListener(
      skipLog && *skipLog && !listing && !sktest::SharesParentRoot()
          ? std::string(skipLog) + "/" + std::to_string(getpid()) + ".tsv"
          : std::string()));
  const char* watchdog = getenv("SK_TEST_WATCHDOG");
  const int watchdogSeconds = watchdog && *watchdog ? std::atoi(watchdog) : 180;
  if (watchdogSeconds > 0 && !listing)
    testing::UnitTest::GetInstance()->listeners().Append(new WatchdogListener(watchdogSeconds));
  int rc = RUN_ALL_TESTS();
  if (!getenv("SK_KEEP_TEST_HOME") && !sktest::SharesParentRoot()) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // The own X server is left to die with this process: killed here, it would take the
  // connection from GTK objects that are destroyed after main, and GDK ends the
  // process with status 1 when its display goes away.
  (void)display;
  return rc;
}
