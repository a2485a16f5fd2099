// File > Live Ingest… in the real program as a user starts it: the dialog as the
// user left it (a watched folder, a destination, each copy written into the log),
// opened by its menu keys and started with Return; a photo dropped into the watched
// folder arrives in the destination and its copy is written into liveingest.log,
// which the program's own start-up opened. Ctrl+Q while the task watches is refused
// in words and shows the Ingest Tasks window, where the task can be stopped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/LaunchSupport.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(LiveIngestLaunch, APhotoDroppedIntoTheWatchedFolderIsCopiedAndLogged) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const std::string program = sktest::BesideTest("Skarda");
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << "Skarda is not built beside the test: " << program;
  ASSERT_NE(getenv("DISPLAY"), nullptr) << "run GUI tests under xvfb-run";
  const std::string startLog = sktest::PrepareWatchedStart("leak:libruby-3.1.so\n");
  setenv("NO_AT_BRIDGE", "1", 1);
  const sktest::WithoutSessionBus noBus;
  {
    const sktest::RunResult r =
        sktest::Run({sktest::SktoolPath(), "prefs", "set-bool", "AskOnQuit", "false", "--flush"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  const std::string root = sktest::MakeTempDir("live launch");
  const std::string sheet = root + "/sheet", watched = root + "/card", dest = root + "/dest";
  for (const std::string& folder : {sheet, watched, dest}) fs::create_directories(folder);
  // The dialog's settings as the user left them.
  const std::string settings = std::string(getenv("XDG_CONFIG_HOME")) + "/Skarda/liveingest";
  fs::create_directories(settings);
  sktest::WriteFile(settings + "/main-dialog.yml",
                    "---\nsources:\n- \"" + watched + "\"\ndest1: \"" + dest +
                        "\"\ndest2: ''\nkeep_subfolders: false\ndated: false\nnamed: false\nfolder_name: ''\n"
                        "rename: false\nrename_string: ''\nstationery: false\nopen_contact_sheets: false\n"
                        "log_copies: true\n");
  const std::string jpeg = sktest::ReadFile(sktest::FixturePath("jpeg/small.jpg"));
  ASSERT_GT(jpeg.size(), 100u);

  sktest::SpawnedProgram running({program, sheet});
  ASSERT_TRUE(sktest::WaitUntil(
      [&] { return sktest::ReadFile(startLog).find("browser: tab for '" + sheet) != std::string::npos; }, 90))
      << sktest::ReadFile(startLog);
  const std::string window = running.Window();
  ASSERT_FALSE(window.empty());
  sktest::Run({"xdotool", "windowactivate", "--sync", window});
  sktest::Run({"xdotool", "key", "--clearmodifiers", "alt+f"});
  sktest::Run({"xdotool", "key", "--clearmodifiers", "l"});
  const sktest::RunResult dialog =
      sktest::Run({"timeout", "60", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Live Ingest$"});
  ASSERT_EQ(dialog.exitCode, 0) << "the Live Ingest dialog did not show";
  const std::string dialogWindow = dialog.out.substr(0, dialog.out.find('\n'));
  sktest::Run({"xdotool", "windowactivate", "--sync", dialogWindow});
  sktest::Run({"xdotool", "key", "--clearmodifiers", "Return"});
  ASSERT_TRUE(sktest::WaitUntil(
      [&] { return sktest::Run({"xdotool", "search", "--onlyvisible", "--name", "^Live Ingest$"}).out.empty(); }, 30))
      << "Start did not start the task";

  // Written under another name, then renamed in, as a card reader's copy arrives.
  sktest::WriteFile(watched + "/.arriving", jpeg);
  fs::rename(watched + "/.arriving", watched + "/DSC_0001.JPG");
  const std::string cacheLog = std::string(getenv("XDG_CACHE_HOME")) + "/Skarda/liveingest.log";
  EXPECT_TRUE(sktest::WaitUntil([&] { return sktest::ReadFile(dest + "/DSC_0001.JPG") == jpeg; }, 60))
      << "the photo did not arrive in the destination";
  EXPECT_TRUE(sktest::WaitUntil(
      [&] { return sktest::ReadFile(cacheLog).find("DSC_0001.JPG") != std::string::npos; }, 30))
      << "no line in " << cacheLog << ": " << sktest::ReadFile(cacheLog);

  const size_t logged = sktest::ReadFile(startLog).size();
  // Back in the browser window (the tasks window, shown when the task started, has
  // the focus), Ctrl+Q.
  sktest::Run({"xdotool", "windowfocus", "--sync", window});
  sktest::Run({"xdotool", "key", "--clearmodifiers", "ctrl+q"});
  const std::string refusal =
      "Message box: One or more Ingest operations are in progress. Use the Ingest Tasks dialog to abort those "
      "ingests first.";
  EXPECT_TRUE(sktest::WaitUntil([&] { return sktest::ReadFile(startLog).find(refusal, logged) != std::string::npos; },
                                30))
      << sktest::ReadFile(startLog).substr(logged);
  // The box is up: the user presses Return on it, and the tasks window shows.
  const sktest::RunResult box = sktest::Run(
      {"timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(running.pid), "--name",
       "^Skarda$"});
  ASSERT_EQ(box.exitCode, 0) << "no message box showed";
  const std::string boxWindow = box.out.substr(0, box.out.find('\n'));
  sktest::Run({"xdotool", "windowactivate", "--sync", boxWindow});
  sktest::Run({"xdotool", "key", "--window", boxWindow, "--clearmodifiers", "Return"});
  EXPECT_EQ(sktest::Run({"timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Ingest Tasks$"})
                .exitCode,
            0)
      << "the Ingest Tasks window did not show";
  // The program still runs, the task still watches.
  EXPECT_EQ(waitpid(running.pid, nullptr, WNOHANG), 0);
}

}  // namespace
