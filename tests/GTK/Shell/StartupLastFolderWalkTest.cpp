// The start-up choice "reopen the last contact sheet folder" with the real program:
// the user opens a folder, quits with Ctrl+Q, and starts the program again without
// a folder; the window that comes up shows that folder, not an untitled sheet
// (a folder that is gone by then gives the untitled sheet: CSKDocumentControllerTest).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LaunchSupport.h"
#include "tests/support/TestSupport.h"


namespace {

using sktest::BesideTest;

using Program = sktest::SpawnedProgram;

std::string WindowName(const std::string& window) {
  std::string name = sktest::Run({"xdotool", "getwindowname", window}).out;
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

class StartupLastFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    SK_SKIP_WITHOUT_PROGRAM("xdotool");
    program = BesideTest("Skarda");
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << "Skarda is not built beside the test: " << program;
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run GUI tests under xvfb-run";
    log = sktest::PrepareWatchedStart();
    setenv("NO_AT_BRIDGE", "1", 1);
    // What the user chose in Preferences: reopen the last folder, quit without asking.
    for (const std::vector<std::string>& set :
         {std::vector<std::string>{"prefs", "set-int", "StartupOperation", "4", "--flush"},
          std::vector<std::string>{"prefs", "set-bool", "AskOnQuit", "false", "--flush"}}) {
      std::vector<std::string> argv{sktest::SktoolPath()};
      argv.insert(argv.end(), set.begin(), set.end());
      const sktest::RunResult r = sktest::Run(argv);
      ASSERT_EQ(r.exitCode, 0) << r.err;
    }
  }
  // Log lines written since `from`.
  std::string LogSince(size_t from) {
    const std::string text = sktest::ReadFile(log);
    return from < text.size() ? text.substr(from) : "";
  }
  // Starts the program with `arguments`, waits for its window and answers its name.
  std::string StartAndQuit(const std::vector<std::string>& arguments, const std::string& tabFor) {
    const size_t from = sktest::ReadFile(log).size();
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Program running(argv);
    EXPECT_TRUE(sktest::WaitUntil([&] { return LogSince(from).find("browser: tab for '" + tabFor) != std::string::npos; }, 90))
        << LogSince(from);
    const std::string window = running.Window();
    EXPECT_FALSE(window.empty());
    const std::string name = window.empty() ? "" : WindowName(window);
    if (!window.empty()) {
      sktest::Run({"xdotool", "windowactivate", "--sync", window});
      sktest::Run({"xdotool", "key", "--window", window, "--clearmodifiers", "ctrl+q"});
    }
    EXPECT_EQ(running.Wait(), 0) << "Ctrl+Q did not end the program";
    return name;
  }
  std::string program, log;
  // No second program may take the first one's place on a session bus.
  sktest::WithoutSessionBus noBus;
};

}  // namespace

TEST_F(StartupLastFolder, AStartWithoutAFolderReopensTheFolderOpenAtQuit) {
  const std::string folder = sktest::MakeTempDir("last") + "/Harbour";
  std::filesystem::create_directories(folder);
  sktest::WriteFile(folder + "/notes.txt", "not a photo");
  EXPECT_EQ(StartAndQuit({folder}, folder), "Harbour");
  // Started bare, the program opens the folder it showed when it quit.
  EXPECT_EQ(StartAndQuit({}, folder), "Harbour") << LogSince(0);
}
