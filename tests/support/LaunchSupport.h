// Starting the real program beside the test for one launch: it opens the folder,
// finishes its start-up and quits, with the leak checker quiet about the desktop
// libraries' own allocations.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <source_location>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

extern "C" char** environ;

namespace sktest {

inline RunResult LaunchAndQuit(const std::string& program, const std::string& folder) {
  const std::string suppressions = MakeTempDir("lsan") + "/lsan.supp";
  WriteFile(suppressions, "leak:libfontconfig.so\nleak:_dl_init\nleak:libdbus-1.so\n");
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
  setenv("ASAN_OPTIONS", "fast_unwind_on_malloc=0", 1);
  setenv("SKARDA_QUIT_AFTER_LAUNCH", "1", 1);
  return Run({program, folder});
}

// Settings for a start of the real program that the case watches through its log:
// start-up logging on in the preferences folder, the leak checker told of the
// desktop libraries' own allocations (and `suppressions`, one "leak:…" a line), full
// allocation stacks to name them by, and no quit after the launch. Answers the log's
// path.
inline std::string PrepareWatchedStart(const std::string& suppressions = "") {
  const std::string prefs = std::string(getenv("XDG_CONFIG_HOME")) + "/Skarda";
  std::filesystem::create_directories(prefs);
  WriteFile(prefs + "/SKDebug.txt", "STARTUP_LOGGING ON\n");
  const std::string file = MakeTempDir("lsan") + "/lsan.supp";
  WriteFile(file, "leak:libfontconfig.so\nleak:_dl_init\nleak:libdbus-1.so\nleak:libgio-2.0.so\n" + suppressions);
  setenv("LSAN_OPTIONS", ("suppressions=" + file).c_str(), 1);
  setenv("ASAN_OPTIONS", "fast_unwind_on_malloc=0", 1);
  unsetenv("SKARDA_QUIT_AFTER_LAUNCH");
  return std::string(getenv("XDG_CACHE_HOME")) + "/Skarda/SK.log";
}

// The real program started beside the test and left running while the case looks at
// it; killed at the end of the case if it is still running then.
struct SpawnedProgram {
  explicit SpawnedProgram(const std::vector<std::string>& arguments) : pid(SpawnTied(arguments)) {}
  SpawnedProgram(const SpawnedProgram&) = delete;
  SpawnedProgram& operator=(const SpawnedProgram&) = delete;
  // The exit status, or -1 when it did not end in time (it is killed then). The
  // caller's line is the step a watchdog names while it waits.
  int Wait(int seconds = 90, std::source_location where = std::source_location::current()) {
    if (pid <= 0) return -1;
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds, where);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      pid = -1;
      return -1;
    }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // The program's visible top-level window, "" when none came up in time.
  std::string Window(std::source_location where = std::source_location::current()) const {
    const RunResult found = Run(
        {"timeout", "90", "xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(pid), "--name", "."},
        "", where);
    return found.exitCode == 0 ? found.out.substr(0, found.out.find('\n')) : "";
  }
  ~SpawnedProgram() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  pid_t pid = -1;
};

}  // namespace sktest
