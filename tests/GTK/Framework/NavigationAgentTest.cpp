// The navigation agent as a program: its answers without switches, and its panels
// under the test display driven by xdotool.
#include <gtest/gtest.h>
#include <glib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

extern char** environ;

using Strings = std::vector<std::string>;

namespace {

const std::string kAgent = sktest::BesideTest("SKNavigationAgent");

std::string FindXdotool() {
  gchar* found = g_find_program_in_path("xdotool");
  std::string path = found ? found : "";
  g_free(found);
  return path;
}

// The agent started with `arguments`, its output read while xdotool drives it.
struct RunningAgent {
  explicit RunningAgent(const Strings& arguments) {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    std::vector<char*> argv{const_cast<char*>(kAgent.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    EXPECT_EQ(posix_spawn(&pid, kAgent.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out = fds[0];
  }
  // Everything the agent printed until it exited; the agent is killed when it
  // runs past the deadline, so a stuck panel cannot hang the test.
  std::string Finish(int seconds = 20) {
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (left <= 0) {
        ADD_FAILURE() << "the agent did not finish";
        kill(pid, SIGKILL);
        break;
      }
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(out, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    close(out);
    int status = 0;
    waitpid(pid, &status, 0);
    return text;
  }
  pid_t pid = -1;
  int out = -1;
};

// Runs xdotool (bounded by timeout(1)); true when it succeeded.
bool Xdotool(const Strings& arguments) {
  Strings argv{"timeout", "20", FindXdotool()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  sktest::RunResult r = sktest::Run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.exitCode == 0;
}

// Waits for the panel titled `title` and gives it the keyboard.
bool FocusPanel(const std::string& title) {
  Strings argv{"timeout", "20", FindXdotool(), "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"};
  sktest::RunResult r = sktest::Run(argv);
  if (r.exitCode != 0 || r.out.empty()) {
    ADD_FAILURE() << "no panel titled " << title << ": " << r.err;
    return false;
  }
  const std::string window = r.out.substr(0, r.out.find('\n'));
  return Xdotool({"windowfocus", "--sync", window});
}

#define SKIP_WITHOUT_XDOTOOL()         \
  do {                                 \
    SK_SKIP_WITHOUT_PROGRAM("xdotool"); \
    SK_SKIP_WITHOUT_DISPLAY();         \
  } while (0)

}  // namespace

TEST(NavigationAgent, WithoutSwitchesPrintsErrorAndWithoutModeNothing) {
  sktest::RunResult r = sktest::Run({kAgent});
  EXPECT_EQ(r.out, "ERROR\n");
  EXPECT_EQ(r.exitCode, 0);
  // A mode switch that is not first, or in another case, shows no panel and says nothing.
  for (const Strings& argv : {Strings{kAgent, "-dp:/tmp", "-chDir"}, Strings{kAgent, "-chdir"},
                              Strings{kAgent, "chFile"}}) {
    r = sktest::Run(argv);
    EXPECT_EQ(r.out, "") << argv[1];
    EXPECT_EQ(r.exitCode, 0) << argv[1];
  }
}

TEST(NavigationAgent, EscapeCancelsTheFolderPanel) {
  SKIP_WITHOUT_XDOTOOL();
  const std::string title = "SKAgentFolder" + std::to_string(getpid());
  RunningAgent agent({"-chDir", "-dp:/tmp", "-pr:" + title, "-anf"});
  if (FocusPanel(title)) Xdotool({"key", "Escape"});
  EXPECT_EQ(agent.Finish(), "CANCEL\n");
}

TEST(NavigationAgent, TypedFileNameIsChosen) {
  SKIP_WITHOUT_XDOTOOL();
  const std::string dir = sktest::MakeTempDir("agent files");
  sktest::WriteFile(dir + "/chosen photo.jpg", "x");
  sktest::WriteFile(dir + "/other.tif", "x");
  const std::string title = "SKAgentFile" + std::to_string(getpid());
  // The title keeps its quotes, blanks and dollar sign: xdotool finds it by name.
  RunningAgent agent({"-chFile", "-dp:" + dir, "-pr:" + title, "-tp:jpg,,tif"});
  if (FocusPanel(title)) {
    Xdotool({"key", "ctrl+l"});
    Xdotool({"type", "--delay", "20", dir + "/chosen photo.jpg"});
    Xdotool({"key", "Return"});
  }
  EXPECT_EQ(agent.Finish(), "CHOSEN:" + dir + "/chosen photo.jpg\n");
}

// A name with a line break would reach the caller as two paths: the agent refuses
// the answer, for a line feed and for a carriage return alike.
TEST(NavigationAgent, ChosenNameWithALineBreakIsRefused) {
  SKIP_WITHOUT_XDOTOOL();
  const std::string dir = sktest::MakeTempDir("agent save");
  for (const char* name : {"two\nlines.jpg", "carriage\rreturn.jpg"}) {
    const std::string title = "SKAgentSave" + std::to_string(getpid());
    RunningAgent agent({"-svFile", "-dp:" + dir, "-dn:" + std::string(name), "-pr:" + title});
    if (FocusPanel(title)) Xdotool({"key", "Return"});
    EXPECT_EQ(agent.Finish(), "ERROR\n") << name;
  }
}
