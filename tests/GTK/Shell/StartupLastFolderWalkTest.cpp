// The start-up choice "reopen the last contact sheet folder" with the real program:
// the user opens a folder, quits with Ctrl+Q, and starts the program again without
// a folder; the window that comes up shows that folder, not an untitled sheet
// (a folder that is gone by then gives the untitled sheet: CSKDocumentControllerTest).
// Three folders open at quit come back as three tabs, the one in front in front,
// each with its sort. The choice "Open a folder" with the chooser cancelled leaves
// a window; a Yes to the cache-folder question at start goes on with the start.
// At "Are you sure you want to quit?" Return or Space on the button the question
// put the focus on (Yes) ends the program.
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
    // Each case starts from what an earlier one (in any order) may have left.
    for (const char* key : {"ContactSheetSessionFolders", "ContactSheetSessionFront", "ContactSheetLastPath",
                            "CachePath", "CachePathWarned", "ContactSheetSortReverse", "ContactSheetSortExtended"})
      sktest::Run({sktest::SktoolPath(), "prefs", "delete", key, "--flush"});
    // What the user chose in Preferences: reopen the last folder, quit without asking.
    SetPref("set-int", "StartupOperation", "4");
    SetPref("set-bool", "AskOnQuit", "false");
  }
  void SetPref(const std::string& verb, const std::string& key, const std::string& value) {
    const sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "prefs", verb, key, value, "--flush"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // The program's visible windows, as xdotool lists them.
  static std::vector<std::string> Windows(const Program& running) {
    const std::string out =
        sktest::Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(running.pid), "--name", "."}).out;
    std::vector<std::string> ids;
    for (size_t at = 0; at < out.size();) {
      const size_t end = out.find('\n', at);
      const std::string id = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (!id.empty()) ids.push_back(id);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return ids;
  }
  // Gives the window the keyboard and types `keys` into it.
  static void Type(const std::string& window, const std::string& keys) {
    sktest::Run({"xdotool", "windowfocus", "--sync", window});
    sktest::Run({"xdotool", "key", "--clearmodifiers", keys});
  }
  void Quit(Program& running, const std::string& window) {
    Type(window, "ctrl+q");
    EXPECT_EQ(running.Wait(), 0) << "Ctrl+Q did not end the program";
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

TEST_F(StartupLastFolder, TheFoldersOpenAtQuitComeBackAsTabsWithTheFrontOneInFrontAndEachSort) {
  const std::string root = sktest::MakeTempDir("session");
  std::vector<std::string> folders;
  for (const char* name : {"Harbour", "Market", "Station"}) {
    folders.push_back(root + "/" + name);
    std::filesystem::create_directories(folders.back());
    sktest::WriteFile(folders.back() + "/notes.txt", "not a photo");
  }
  // New sheets sort by name, descending, in the first run only.
  SetPref("set-int", "ContactSheetSortExtended", "2");
  SetPref("set-bool", "ContactSheetSortReverse", "true");
  {
    const size_t from = sktest::ReadFile(log).size();
    Program running({program, folders[0], folders[1], folders[2]});
    ASSERT_TRUE(sktest::WaitUntil([&] { return LogSince(from).find("browser: tab for '" + folders[2]) != std::string::npos; }, 90))
        << LogSince(from);
    const std::string window = running.Window();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(sktest::WaitUntil([&] { return WindowName(window) == "Station"; }, 30)) << WindowName(window);
    // The middle tab in front, with the previous-tab key.
    Type(window, "ctrl+Page_Up");
    ASSERT_TRUE(sktest::WaitUntil([&] { return WindowName(window) == "Market"; }, 30)) << WindowName(window);
    Quit(running, window);
  }
  // The second run makes new sheets ascending: the tabs keep the sort they had.
  SetPref("set-bool", "ContactSheetSortReverse", "false");
  const size_t from = sktest::ReadFile(log).size();
  Program running({program});
  ASSERT_TRUE(sktest::WaitUntil([&] { return LogSince(from).find("in front") != std::string::npos; }, 90)) << LogSince(from);
  const std::string window = running.Window();
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(sktest::WaitUntil([&] { return WindowName(window) == "Market"; }, 30)) << WindowName(window);
  const std::string started = LogSince(from);
  size_t at = 0;
  for (const std::string& folder : folders) {
    const size_t tab = started.find("start-up: tab '" + folder + "' again, sorted by 2, reversed", at);
    EXPECT_NE(tab, std::string::npos) << folder << " did not come back as the next tab, sorted by name descending:\n"
                                      << started;
    if (tab != std::string::npos) at = tab;
  }
  EXPECT_NE(started.find("start-up: tab '" + folders[1] + "' in front"), std::string::npos) << started;
  Quit(running, window);
}

// The program logs the moment the first screen of an opened folder is drawn, every
// visible cell with its picture or its error tile, once for the folder however often
// the grid is drawn again; a big folder, whose first screen comes before the rest
// of it is listed, too.
TEST_F(StartupLastFolder, TheFirstScreenDrawnIsLoggedOncePerOpenedFolder) {
  const std::string photo = sktest::TestDataPath("jpeg/exif/Canon_EOS_1000D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(photo);
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"));
  struct Case {
    const char* label;
    int links;          // hard links of one photo, beside the files below
    bool cut;           // a JPEG cut short: an error tile
    const char* cells;  // what the line says, or "" for any count
  };
  const Case cases[] = {{"three photos", 0, false, "3"}, {"two photos and a damaged one", 0, true, "3"},
                        {"a folder opened screen first", 2100, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string folder = std::filesystem::canonical(sktest::MakeTempDir("firstscreen")).string() + "/Shots";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(photo, folder + "/a.jpg");
    std::filesystem::copy_file(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"), folder + "/b.jpg");
    if (c.cut) sktest::WriteFile(folder + "/c.jpg", sktest::ReadFile(photo).substr(0, 200));
    else if (c.links == 0) std::filesystem::copy_file(photo, folder + "/c.jpg");
    for (int i = 0; i < c.links; ++i) std::filesystem::create_hard_link(folder + "/a.jpg", folder + "/IMG_" + std::to_string(i) + ".jpg");
    const size_t from = sktest::ReadFile(log).size();
    Program running({program, folder});
    const std::string line = "First screen drawn: ";
    const std::string of = " cells of " + folder + "/, ";
    ASSERT_TRUE(sktest::WaitUntil([&] { return LogSince(from).find(line) != std::string::npos; }, 120)) << LogSince(from);
    const std::string window = running.Window();
    ASSERT_FALSE(window.empty());
    // Drawn again (the window raised), it is not logged again.
    sktest::Run({"xdotool", "windowactivate", "--sync", window});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::string text = LogSince(from);
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.find(line, at + 1), std::string::npos) << text;
    const size_t cellsEnd = text.find(of, at);
    ASSERT_NE(cellsEnd, std::string::npos) << text.substr(at, 200);
    const std::string cells = text.substr(at + line.size(), cellsEnd - at - line.size());
    if (*c.cells) {
      EXPECT_EQ(cells, c.cells) << text.substr(at, 200);
    } else {
      EXPECT_GT(std::atoi(cells.c_str()), 3) << text.substr(at, 200);
    }
    Quit(running, window);
  }
}

TEST_F(StartupLastFolder, OpenAFolderWithTheChooserCancelledLeavesAWindow) {
  SetPref("set-int", "StartupOperation", "1");
  const size_t from = sktest::ReadFile(log).size();
  Program running({program});
  const std::string kChooser = "Choose a folder to browse:";
  std::string chooser, seen;
  ASSERT_TRUE(sktest::WaitUntil(
      [&] {
        seen.clear();
        for (const std::string& id : Windows(running)) {
          seen += "'" + WindowName(id) + "' ";
          if (WindowName(id) == kChooser) chooser = id;
        }
        return !chooser.empty();
      },
      90))
      << "no folder chooser came up; the windows: " << seen << "\n" << LogSince(from);
  Type(chooser, "Escape");
  // The window of an empty sheet, beside the chooser's own helpers.
  ASSERT_TRUE(sktest::WaitUntil([&] { return LogSince(from).find("browser: tab for ''") != std::string::npos; }, 30))
      << "the chooser was cancelled and the program made no sheet:\n" << LogSince(from);
  std::string sheet, names;
  EXPECT_TRUE(sktest::WaitUntil(
      [&] {
        names.clear();
        sheet.clear();
        for (const std::string& id : Windows(running)) {
          const std::string name = WindowName(id);
          names += "'" + name + "' ";
          if (name == kChooser) return false;
          if (name != "Progress" && !name.empty()) sheet = id;
        }
        return !sheet.empty();
      },
      30))
      << "the chooser was cancelled and the program shows no window but " << names;
  if (!sheet.empty()) {
    SCOPED_TRACE("the windows: " + names);
    Quit(running, sheet);
  }
}

TEST_F(StartupLastFolder, YesToTheCacheFolderQuestionGoesOnOverTheDefaultFolder) {
  const std::string elsewhere = sktest::MakeTempDir("elsewhere-cache");
  SetPref("set-str", "CachePath", elsewhere);
  const std::string folder = sktest::MakeTempDir("cachequestion") + "/Quay";
  std::filesystem::create_directories(folder);
  const size_t from = sktest::ReadFile(log).size();
  Program running({program, folder});
  const std::string question = running.Window();
  ASSERT_FALSE(question.empty()) << "no question came up";
  std::string names;
  for (const std::string& id : Windows(running)) names += id + " '" + WindowName(id) + "' ";
  // Return takes the focused button, Yes: use the default cache folder.
  Type(question, "Return");
  ASSERT_TRUE(sktest::WaitUntil([&] { return LogSince(from).find("browser: tab for '" + folder) != std::string::npos; }, 90))
      << "the program did not go on after the answer (windows " << names << "):\n" << LogSince(from);
  std::string sheet;
  ASSERT_TRUE(sktest::WaitUntil(
      [&] {
        for (const std::string& id : Windows(running))
          if (WindowName(id) == "Quay") sheet = id;
        return !sheet.empty();
      },
      30));
  Quit(running, sheet);
  const std::string cachePath = sktest::Run({sktest::SktoolPath(), "prefs", "get", "CachePath"}).out;
  const std::string defaultFolder = std::string(getenv("XDG_CACHE_HOME")) + "/Skarda";
  EXPECT_NE(cachePath.find("value: " + defaultFolder), std::string::npos) << cachePath;
  EXPECT_EQ(cachePath.find(elsewhere), std::string::npos) << cachePath;
}

TEST_F(StartupLastFolder, ReturnOrSpaceOnYesAtTheQuitQuestionEndsTheProgram) {
  const std::string photo = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
  if (photo.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  SetPref("set-bool", "AskOnQuit", "true");
  const std::string folder = sktest::MakeTempDir("quitquestion") + "/Quay";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(photo, folder + "/Nikon_D90.jpg");
  for (const char* key : {"Return", "space"}) {
    SCOPED_TRACE(key);
    const size_t from = sktest::ReadFile(log).size();
    Program running({program, folder});
    ASSERT_TRUE(sktest::WaitUntil([&] { return LogSince(from).find("browser: tab for '" + folder) != std::string::npos; }, 90))
        << LogSince(from);
    const std::string sheet = running.Window();
    ASSERT_FALSE(sheet.empty());
    Type(sheet, "ctrl+q");
    std::string question;
    ASSERT_TRUE(sktest::WaitUntil(
        [&] {
          for (const std::string& id : Windows(running))
            if (id != sheet && WindowName(id) == "Skarda") question = id;
          return !question.empty();
        },
        30))
        << "Ctrl+Q asked nothing:\n" << LogSince(from);
    Type(question, key);
    EXPECT_EQ(running.Wait(), 0) << key << " on Yes did not end the program:\n" << LogSince(from);
  }
}
