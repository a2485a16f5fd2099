// Every test process owns its environment before anything of the program can look
// at it: an empty HOME and XDG folders, which it loses at exit, a session bus of its
// own with nothing to start on it, stand-ins for the desktop's openers, and for the
// programs that drive the keyboard focus an X server of its own. The process ctest
// starts stays above the tests and ends whatever they leave running.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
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
#include "Settings/SettingsStore.h"
#include "TestSupport.h"

// Defined in the programs that drive the keyboard focus (OwnDisplayWanted.cpp).
extern "C" __attribute__((weak)) const int sk_test_program_wants_own_display;

namespace {

// Programs that drive the keyboard focus (SK_OWN_DISPLAY=1) get an X server of their
// own, so that they run beside the others instead of one at a time on the shared one.
// A program that needs another screen names its size instead (SK_OWN_DISPLAY=1280x800).
// The server dies with the process that started it (its parent-death signal).
pid_t StartOwnDisplay(const std::string& size) {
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
    const int quiet = open("/dev/null", O_RDWR);
    if (quiet >= 0) {
      dup2(quiet, 0);
      dup2(quiet, 1);
      dup2(quiet, 2);
    }
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = size + "x24";
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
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

// The process's own session bus: nothing on it but what the tests start, since its
// configuration names no service folders (the machine's keyring, accessibility bus
// and portals are never started on demand). It listens in the process's runtime
// folder, where a client without the bus's address looks too. Start() sets it going,
// Address() waits for it while the rest of the start-up runs meanwhile.
struct PrivateBus {
  pid_t pid = -1;
  int from = -1;

  void Start(const std::string& runtime) {
    // A socket path has room for 107 bytes; a longer temporary folder gets an
    // abstract socket.
    const std::string socket = runtime + "/bus";
    const std::string listen = socket.size() < 100 ? "unix:path=" + socket : "unix:tmpdir=/tmp";
    const std::string config = runtime + "/bus.conf";
    sktest::WriteFile(config,
                      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                      "<busconfig>\n"
                      "  <type>session</type>\n"
                      "  <keep_umask/>\n"
                      "  <listen>" + listen + "</listen>\n"
                      "  <auth>EXTERNAL</auth>\n"
                      "  <policy context=\"default\">\n"
                      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                      "    <allow eavesdrop=\"true\"/>\n"
                      "    <allow own=\"*\"/>\n"
                      "  </policy>\n"
                      "</busconfig>\n");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const std::string configOption = "--config-file=" + config;
    const std::string printOption = "--print-address=" + std::to_string(fds[1]);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
      close(fds[0]);
      close(fds[1]);
      return;
    }
    if (child == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(1);
      close(fds[0]);
      fcntl(fds[1], F_SETFD, 0);
      // Neither its warnings nor anything it inherits holds the run's output open.
      const int quiet = open("/dev/null", O_RDWR);
      if (quiet >= 0) {
        dup2(quiet, 0);
        dup2(quiet, 1);
        dup2(quiet, 2);
      }
      execlp("dbus-daemon", "dbus-daemon", configOption.c_str(), "--nofork", "--nopidfile", "--nosyslog",
             printOption.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    pid = child;
    from = fds[0];
  }

  // The bus's address once it listens, or "" when dbus-daemon did not start.
  std::string Address() {
    std::string address;
    if (from < 0) return address;
    pollfd wait{from, POLLIN, 0};
    char c;
    while (poll(&wait, 1, 20000) > 0 && read(from, &c, 1) == 1 && c != '\n') address += c;
    close(from);
    from = -1;
    if (address.empty() && pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    return address;
  }
};

// What the caller's desktop session hands down, which would reach the machine's own
// services: its buses, its desktop's name (xdg-utils and GIO choose the desktop's
// programs by it), its keyring and session manager, a portal preference and a browser.
void ForgetTheCallersSession() {
  for (const char* name :
       {"DBUS_SESSION_BUS_ADDRESS", "DBUS_STARTER_ADDRESS", "DBUS_STARTER_BUS_TYPE", "AT_SPI_BUS_ADDRESS",
        "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
        "KDE_FULL_SESSION", "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "SESSION_MANAGER",
        "GNOME_KEYRING_CONTROL", "GTK_USE_PORTAL", "GIO_USE_PORTALS", "BROWSER"})
    unsetenv(name);
}

// Stand-ins for the desktop's openers, first on PATH and first among the folders GIO
// reads programs and default programs from: a mail message (through xdg-email's
// hook), a web address, a folder or a document the program hands to the desktop is
// written to SK_TEST_OPENED (one line each) instead of reaching the machine's mail
// client, file manager or viewer. A case that wants the real xdg-email puts its own
// hook first.
void InstallDesktopStandIns(const std::string& root) {
  const std::string bin = root + "/bin", applications = root + "/share/applications";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(applications);
  const std::string opened = root + "/opened.log";
  setenv("SK_TEST_OPENED", opened.c_str(), 1);
  const std::string record = "#!/bin/sh\nprintf '%s\\n' \"$(basename \"$0\") $*\" >> \"$SK_TEST_OPENED\"\n";
  for (const char* name : {"xdg-open", "xdg-email-hook.sh", "sk-test-open"}) {
    const std::string path = bin + "/" + name;
    sktest::WriteFile(path, record);
    chmod(path.c_str(), 0755);
  }
  const std::string types =
      "x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/ftp;inode/directory;"
      "text/plain;text/html;application/pdf;image/jpeg;image/png;image/tiff;image/gif;image/webp;image/heif;"
      "video/mp4;video/quicktime;";
  sktest::WriteFile(applications + "/sk-test-open.desktop",
                    "[Desktop Entry]\nType=Application\nName=Test opener\nExec=" + bin + "/sk-test-open %U\n"
                    "NoDisplay=true\nMimeType=" + types + "\n");
  std::string defaults = "[Default Applications]\n";
  for (size_t at = 0; at < types.size();) {
    const size_t end = types.find(';', at);
    defaults += types.substr(at, end - at) + "=sk-test-open.desktop\n";
    at = end + 1;
  }
  // Among the configuration folders, whose choices come before the data folders'
  // (the machine's /etc/xdg may name its own programs).
  std::filesystem::create_directories(root + "/xdg");
  sktest::WriteFile(root + "/xdg/mimeapps.list", defaults);
  const char* config = getenv("XDG_CONFIG_DIRS");
  setenv("XDG_CONFIG_DIRS", (root + "/xdg:" + (config && *config ? config : "/etc/xdg")).c_str(), 1);
  const char* path = getenv("PATH");
  setenv("PATH", (bin + ":" + (path && *path ? path : "/usr/bin:/bin")).c_str(), 1);
  const char* data = getenv("XDG_DATA_DIRS");
  setenv("XDG_DATA_DIRS", (root + "/share:" + (data && *data ? data : "/usr/local/share:/usr/share")).c_str(), 1);
}

// Every process below `root` (its children, theirs, ...), parents before children,
// from the children each of its threads lists. Plain calls only: the supervisor
// runs it before the program's start-up.
std::vector<pid_t> Descendants(pid_t root) {
  std::vector<pid_t> found;
  std::vector<pid_t> level{root};
  while (!level.empty()) {
    std::vector<pid_t> next;
    for (pid_t pid : level) {
      char tasks[64];
      std::snprintf(tasks, sizeof tasks, "/proc/%d/task", static_cast<int>(pid));
      DIR* dir = opendir(tasks);
      if (!dir) continue;
      while (const dirent* task = readdir(dir)) {
        if (task->d_name[0] == '.') continue;
        char children[512];
        std::snprintf(children, sizeof children, "%s/%s/children", tasks, task->d_name);
        std::FILE* file = std::fopen(children, "r");
        if (!file) continue;
        int child = 0;
        while (std::fscanf(file, "%d", &child) == 1) next.push_back(child);
        std::fclose(file);
      }
      closedir(dir);
    }
    found.insert(found.end(), next.begin(), next.end());
    level = std::move(next);
  }
  return found;
}

// The process's name and state letter ('Z' for ended and not yet waited for).
std::string NameAndState(pid_t pid, char& state) {
  state = '?';
  std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!file) return "";
  char line[512] = {};
  const size_t n = std::fread(line, 1, sizeof line - 1, file);
  std::fclose(file);
  const std::string text(line, n);
  const size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 2 >= text.size()) return "";
  state = text[close + 2];
  return text.substr(open + 1, close - open - 1);
}

// Sends `signal` to every process below this one that still runs but those in
// `spare`; answers how many, and names them in `named`, leaving out those in
// `unnamed`.
int SignalDescendants(int signal, const std::vector<pid_t>& spare, std::string* named,
                      const std::vector<pid_t>& unnamed = {}) {
  int sent = 0;
  for (pid_t pid : Descendants(getpid())) {
    if (std::find(spare.begin(), spare.end(), pid) != spare.end()) continue;
    char state = '?';
    const std::string name = NameAndState(pid, state);
    if (state == 'Z' || state == '?') continue;
    if (kill(pid, signal) != 0 || std::find(unnamed.begin(), unnamed.end(), pid) != unnamed.end()) continue;
    ++sent;
    if (named) *named += " " + name + " (" + std::to_string(pid) + ")";
  }
  return sent;
}

// The X server and the bus of the tests' process: spared by the watchdog, they die
// with the process (their parent-death signal) after the GTK objects destroyed after
// main, which still use them. Set in the tests' process, and by the supervisor's
// fork: plain data, which the program's start-up leaves as it is.
pid_t gDisplay = -1, gBus = -1;
// Where the tests' process tells the supervisor of those two.
int gInfraFd = -1;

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
        // What the case started ends with it (the supervisor ends what left it).
        std::string named;
        if (SignalDescendants(SIGKILL, {gDisplay, gBus}, &named) > 0)
          std::fprintf(stderr, "watchdog: ended%s\n", named.c_str());
        std::fflush(stderr);
        _exit(124);
      }
    }
  }
  State* mState;
};

const char* FromEnvironment(char** envp, const char* name) {
  const size_t n = std::strlen(name);
  for (char** e = envp; e && *e; ++e)
    if (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=') return *e + n + 1;
  return nullptr;
}

bool ListingOnly(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
  return false;
}

// Whether this run of the program is one that another test process started for one
// death test (GoogleTest's "threadsafe" style) or that shares its parent's folders:
// it keeps the environment, bus and display its parent made.
bool RunsForItsParent(int argc, char** argv, char** envp) {
  const char* shared = FromEnvironment(envp, "SK_TEST_SHARED_ROOT");
  if (shared && *shared) return true;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) return true;
  return false;
}

int RemoveEntry(const char* path, const struct stat*, int, FTW*) {
  remove(path);
  return 0;
}

// The process ctest started stays above the tests, as the reaper of every process
// they start (those that leave their parents too: a daemon, a server started from a
// script). It forks the tests' process before the program's start-up (the libraries'
// initialisers, main) has run, so that process is what a fresh start would be.
// When the tests' process ends, however it ends, the supervisor ends whatever of
// theirs still runs, asked first (the X server removes its lock files), then killed;
// removes the tests' folders, and leaves with the tests' status. Nothing of the run
// then outlives it or keeps its output open, which ctest waits on.
class Supervisor {
 public:
  static constexpr int kForwarded[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

  // Runs from the program's pre-initialisation array, with the environment as the
  // caller gave it (the C library's own copy is not set up yet).
  static void FromTheStart(int argc, char** argv, char** envp) {
    if (ListingOnly(argc, argv) || RunsForItsParent(argc, argv, envp)) return;
    const char* tmp = FromEnvironment(envp, "TMPDIR");
    char root[PATH_MAX];
    std::snprintf(root, sizeof root, "%s/sktest.XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(root)) return;  // the tests' process makes its folder itself
    int infra[2];
    if (pipe2(infra, O_CLOEXEC) != 0) return;
    sktest::PresetTempRoot(root);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // A caller that ignores SIGCHLD would leave no status to wait for.
    signal(SIGCHLD, SIG_DFL);
    sigset_t waited, before;
    Waited(waited);
    sigprocmask(SIG_BLOCK, &waited, &before);
    const pid_t supervisor = getpid();
    const pid_t tests = fork();
    if (tests == 0) {
      sigprocmask(SIG_SETMASK, &before, nullptr);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != supervisor) _exit(1);
      close(infra[0]);
      gInfraFd = infra[1];
      return;
    }
    close(infra[1]);
    if (tests < 0) {
      std::fprintf(stderr, "test main: fork failed: %s\n", std::strerror(errno));
      _exit(1);
    }
    const int status = Wait(tests, waited);
    std::vector<pid_t> own = Infrastructure(infra[0]);
    std::string named;
    const int left = EndAll(own, &named);
    if (left > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
      std::fprintf(stderr, "test main: ended what the tests left running:%s\n", named.c_str());
    // A tests' process that did not reach its end (the watchdog, a crash) left its
    // folders behind.
    if (!FromEnvironment(envp, "SK_KEEP_TEST_HOME")) nftw(root, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    std::fflush(nullptr);
    if (WIFSIGNALED(status)) {
      signal(WTERMSIG(status), SIG_DFL);
      sigprocmask(SIG_SETMASK, &before, nullptr);
      kill(getpid(), WTERMSIG(status));
      _exit(128 + WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
  }

 private:
  static void Waited(sigset_t& set) {
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    for (int s : kForwarded) sigaddset(&set, s);
  }

  // Reaps every process that ends below it until the tests' own does; a signal
  // that would end the run is passed on to the tests.
  static int Wait(pid_t tests, const sigset_t& waited) {
    for (;;) {
      int status = 0;
      for (pid_t ended; (ended = waitpid(-1, &status, WNOHANG)) > 0;)
        if (ended == tests) return status;
      siginfo_t info;
      const int s = sigwaitinfo(&waited, &info);
      if (s > 0 && s != SIGCHLD) kill(tests, s);
    }
  }

  // The X server and bus the tests' process named, which are no leftovers.
  static std::vector<pid_t> Infrastructure(int from) {
    std::vector<pid_t> pids;
    fcntl(from, F_SETFL, O_NONBLOCK);
    char text[128] = {};
    const ssize_t n = read(from, text, sizeof text - 1);
    close(from);
    if (n <= 0) return pids;
    int a = -1, b = -1;
    if (std::sscanf(text, "%d %d", &a, &b) == 2) pids = {a, b};
    return pids;
  }

  static bool AnyRunning() {
    for (pid_t pid : Descendants(getpid())) {
      char state = '?';
      NameAndState(pid, state);
      if (state != 'Z' && state != '?') return true;
    }
    return false;
  }

  static void Reap() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }

  // Asks every process left below it to end, gives them a second, then kills what
  // still runs; answers how many were left but the tests' X server and bus.
  static int EndAll(const std::vector<pid_t>& own, std::string* named) {
    const int left = SignalDescendants(SIGTERM, {}, named, own);
    for (int i = 0; i < 500; ++i) {
      Reap();
      if (!AnyRunning()) break;
      usleep(2000);
    }
    // A killed process whose first thread has ended shows as ended while its other
    // threads still exit, and cannot be waited for yet: it is waited for here (a
    // bounded while), so that nothing of the run is left, not even as an entry, when
    // the supervisor goes.
    for (int round = 0; round < 10000; ++round) {
      SignalDescendants(SIGKILL, {}, nullptr);
      Reap();
      if (Descendants(getpid()).empty()) break;
      usleep(1000);
    }
    return left;
  }
};

__attribute__((section(".preinit_array"), used)) void (*gSupervise)(int, char**, char**) = Supervisor::FromTheStart;

// HOME and the XDG folders of the process's own.
void UseOwnFolders(const std::string& root) {
  for (const char* sub : {"home", "config", "cache", "data"})
    std::filesystem::create_directories(root + "/" + sub);
  setenv("HOME", (root + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
}

}  // namespace

void sktest::RestartWatchdog() {
  if (WatchdogListener::gWatchdog) WatchdogListener::gWatchdog->Restart();
}

// Every case of the program, with the file it is written in.
struct CaseOfFile {
  std::filesystem::path file;
  std::string name;
};
static std::vector<CaseOfFile> CasesByFile() {
  std::vector<CaseOfFile> cases;
  testing::UnitTest* unit = testing::UnitTest::GetInstance();
  for (int i = 0; i < unit->total_test_suite_count(); ++i) {
    const testing::TestSuite* suite = unit->GetTestSuite(i);
    for (int j = 0; j < suite->total_test_count(); ++j) {
      const testing::TestInfo* info = suite->GetTestInfo(j);
      cases.push_back({std::filesystem::path(info->file() ? info->file() : ""),
                       std::string(suite->name()) + "." + info->name()});
    }
  }
  return cases;
}

// A test file built with its folder's neighbours into one program (SK_TEST_BATCH) is
// started under its own name, a link to that program: it then runs only its own
// cases. Cases of other folders (the support library's) are left as they are.
static void KeepToTheFileNamed(const char* argv0) {
  const std::string program = std::filesystem::path(argv0).filename().string();
  const std::vector<CaseOfFile> cases = CasesByFile();
  std::filesystem::path own;
  for (const CaseOfFile& c : cases) {
    const std::string stem = "_" + c.file.stem().string();
    if (program.size() > stem.size() && program.compare(program.size() - stem.size(), stem.size(), stem) == 0)
      own = c.file;
  }
  if (own.empty()) return;
  std::string others;
  for (const CaseOfFile& c : cases)
    if (c.file != own && c.file.parent_path() == own.parent_path()) others += (others.empty() ? "" : ":") + c.name;
  if (others.empty()) return;
  std::string filter = GTEST_FLAG_GET(filter);
  filter += (filter.find('-') == std::string::npos ? "-" : ":") + others;
  GTEST_FLAG_SET(filter, filter);
}

// Started under its batch's own name (test_<folder>_batchN), a program that holds
// several test files runs each file's cases in a process of its own, under that file's
// name, one after another, so that the program run whole keeps the files apart as
// programs of their own did. Returns -1 when the program is not such a batch.
static int RunEachFileOfTheBatch(int argc, char** argv) {
  const std::filesystem::path self(argv[0]);
  const std::string program = self.filename().string();
  const size_t at = program.rfind("_batch");
  if (at == std::string::npos || at + 6 == program.size() ||
      program.find_first_not_of("0123456789", at + 6) != std::string::npos)
    return -1;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return -1;
  std::vector<std::string> stems;
  for (const CaseOfFile& c : CasesByFile()) {
    if (c.file.parent_path().filename() == "support") continue;
    const std::string stem = c.file.stem().string();
    if (std::find(stems.begin(), stems.end(), stem) == stems.end()) stems.push_back(stem);
  }
  if (stems.size() < 2) return -1;
  int failed = 0;
  for (const std::string& stem : stems) {
    const std::string child = (self.parent_path() / (program.substr(0, at + 1) + stem)).string();
    std::vector<char*> args{const_cast<char*>(child.c_str())};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid = -1;
    int status = 0;
    if (posix_spawn(&pid, child.c_str(), nullptr, nullptr, args.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s: the cases of %s failed\n", program.c_str(), stem.c_str());
      ++failed;
    }
  }
  return failed ? 1 : 0;
}

int main(int argc, char** argv) {
  if (const int batch = RunEachFileOfTheBatch(argc, argv); batch >= 0) return batch;
  const std::string& root = sktest::TempRoot();
  UseOwnFolders(root);
  // GStreamer's plugin registry is built once beside the test programs rather than
  // again in every temporary home: scanning the plugins takes seconds under load.
  setenv("GST_REGISTRY", sktest::BesideTest("gstreamer-registry.bin").c_str(), 0);
  // Where the tests find their inputs; the caller's values win.
  setenv("SK_TESTDATA", sktest::TestdataTree().c_str(), 0);
  setenv("SK_TESTDATA2", sktest::Testdata2Tree().c_str(), 0);
  setenv("SK_FIXTURES", (sktest::SourceTree() + "/tests/fixtures").c_str(), 0);
  setenv("SK_SOURCE_DIR", sktest::SourceTree().c_str(), 0);
  setenv("SKTOOL", sktest::BesideTest("sktool").c_str(), 0);
  // GUI tests: the X11 backend, a fixed theme, no accessibility bus, no dconf.
  setenv("GDK_BACKEND", "x11", 0);
  setenv("GTK_THEME", "Adwaita", 0);
  setenv("NO_AT_BRIDGE", "1", 0);
  setenv("GSETTINGS_BACKEND", "memory", 0);

  const bool listing = ListingOnly(argc, argv);
  if (!RunsForItsParent(argc, argv, environ)) {
    ForgetTheCallersSession();
    const std::string runtime = root + "/runtime";
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // No test reaches the machine's system bus (its login manager, its disks).
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + runtime + "/no-system-bus").c_str(), 1);
    // Until the process's own bus runs, and for a listing, which needs none, no bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + runtime + "/no-session-bus").c_str(), 1);
    PrivateBus bus;
    if (!listing) bus.Start(runtime);
    InstallDesktopStandIns(root);
    if (!listing) {
      // Run by ctest the variable says; run by hand, the program itself (a walk that
      // needs its screen's size, whatever display it was started on).
      const char* own = getenv("SK_OWN_DISPLAY");
      int ownWidth = 0, ownHeight = 0;
      char ownRest = 0;
      const bool sized = own && std::sscanf(own, "%dx%d%c", &ownWidth, &ownHeight, &ownRest) == 2 &&
                         ownWidth > 0 && ownHeight > 0;
      const bool wanted = own ? std::strcmp(own, "1") == 0 || sized : &sk_test_program_wants_own_display != nullptr;
      if (wanted) {
        gDisplay = StartOwnDisplay(sized ? std::string(own) : std::string("1600x1200"));
        if (gDisplay < 0) return 1;
        // A test program that runs itself again keeps to this display.
        setenv("SK_OWN_DISPLAY", "0", 1);
      }
      const std::string address = bus.Address();
      gBus = bus.pid;
      if (!address.empty()) {
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
      } else {
        std::fprintf(stderr, "test main: dbus-daemon did not start; the tests run without a session bus\n");
        if (sktest::RequireAll()) return 1;
      }
    }
  }
  if (gInfraFd >= 0) {
    const std::string own = std::to_string(gDisplay) + " " + std::to_string(gBus) + "\n";
    if (write(gInfraFd, own.data(), own.size()) < 0) {
    }
    close(gInfraFd);
    gInfraFd = -1;
  }

  // The image library reaches the format modules through what they register, as in
  // the program.
  KIVRegisterFormatModules();
  // The run's settings and preferences file, as the program builds its own; it
  // lives until exit, for the threads and objects that end after main.
  SettingsStore::MakeCurrent(new SettingsStore(SettingsFile::kProgram));
  testing::InitGoogleTest(&argc, argv);
  KeepToTheFileNamed(argv[0]);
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
  sktest::RemoveDiskTempDirs();
  if (!getenv("SK_KEEP_TEST_HOME") && !sktest::SharesParentRoot()) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // The own X server and the bus are left to die with this process: killed here,
  // they would be gone for the GTK objects destroyed after main (GDK ends the process
  // with status 1 when its display goes away, GDBus when its session bus does).
  return rc;
}
