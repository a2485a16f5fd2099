// The document controller's own rules: colon paths, the clock check, the batching
// of opened paths, folder reuse, the termination check's refusals and the launch
// action, with the browser and the other subsystems replaced by recording fakes.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "Foundation/AppUtils.h"
#include "Foundation/VTDateTime.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesGeneral.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// Tests build a CSKDocumentController over two fakes and judge it by what it returns, the
// documents it holds and the calls the fakes recorded. RecordingBrowser logs window requests, and
// FakeServices supplies the burning and ingest states a test sets before it calls the controller.
// Opened paths are only queued by ApplicationOpenFile, so those tests run the event loop with
// PumpEvents before they look at the documents. The ControllerRules tests call static functions
// and need neither the fakes nor GTK.
struct RecordingBrowser : ShellBrowserSeam {
  std::vector<CSKDoc*> made;
  int shown = 0;
  void MakeWindowControllers(CSKDoc* doc) override { made.push_back(doc); }
  void ShowDocumentWindows(CSKDoc*) override { ++shown; }
};

struct FakeServices : ShellServices {
  bool burning = false;
  int ingests = 0;
  int ingestTasksShown = 0;
  std::vector<std::string> stationery;
  bool IsDiscBurning() override { return burning; }
  int RunningIngestCount() override { return ingests; }
  void ShowIngestTasks(bool) override { ++ingestTasksShown; }
  // The path is recorded before the false return, so a test can count the attempt although the
  // load reports no success.
  bool LoadStationeryPadFromIPTFile(const std::string& path) override {
    stationery.push_back(path);
    return false;
  }
};

class ControllerTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void SetUp() override {
    // An empty list of volumes keeps the results independent of what is mounted on the machine
    // running the tests.
    controller.mountedVolumeRoots = [] { return std::vector<std::string>(); };
    root = sktest::MakeTempDir();
  }
  std::string Folder(const std::string& name) {
    std::string path = root + "/" + name;
    // The shell sees the path in single quotes, so a name may hold spaces but no single quote.
    // EXPECT is used because ASSERT cannot return from a function with a result.
    EXPECT_EQ(system(("mkdir -p '" + path + "'").c_str()), 0);
    return path;
  }
  std::vector<std::string> DocumentPaths() {
    std::vector<std::string> paths;
    for (CSKDoc* doc : controller.Documents()) paths.push_back(doc->PrimaryDocumentPath());
    return paths;
  }

  RecordingBrowser browser;
  FakeServices services;
  // Declared after the fakes whose addresses it takes: members are destroyed in reverse order, so
  // both fakes outlive the controller.
  CSKDocumentController controller{&browser, &services};
  std::string root;
};

time_t LocalTime(int year, int month, int day, int hour) {
  struct tm t = {};
  // struct tm counts years from 1900 and months from 0, so May 2012 becomes tm_year 112 and tm_mon
  // 4.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  // A negative value lets mktime work out whether daylight saving time applies on that date.
  t.tm_isdst = -1;
  return mktime(&t);
}

}  // namespace

TEST(ControllerRules, ColonPathsBecomeSlashPaths) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/:Volumes:Card::DCIM:100", "/Volumes/Card/DCIM/100"},
      {"/home/me/photos", "/home/me/photos"},
      {"/", "/"},
      {":a:b", ":a:b"},
  };
  // In the first case "/:" and "::" each give a single slash. ":a:b" stays as it is, because only
  // a path starting with a slash is converted.
  for (const Case& c : cases) EXPECT_EQ(CSKDocumentController::ConvertColonPath(c.in), c.out) << c.in;
}

TEST(ControllerRules, AKeptSheetReadsBackAsItWasAndOtherTextIsRefused) {
  using Sheet = CSKDocumentController::SessionSheet;
  const Sheet kept[] = {
      {"/home/me/Harbour", 2, true},
      {"/home/me/a\tb\nc d", 0, false},  // tabs and line ends in a folder's name survive
      {"/", 15, false},                   // the last custom sort
      {"/media/card/DCIM/100", 5, true},
  };
  for (const Sheet& sheet : kept) {
    const std::string text = CSKDocumentController::EncodeSessionSheet(sheet);
    const std::optional<Sheet> back = CSKDocumentController::DecodeSessionSheet(text);
    // Must stop the test here on failure, since the next line dereferences the optional.
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, sheet) << text;
  }
  // The text is a sort number, a tab, a flag, a tab and the folder. Refused are missing parts, an
  // empty or relative folder, sorts outside 0 to 15, flags other than 0 or 1, a stray blank and a
  // number too large for an int.
  for (const char* refused : {"", "2", "2\t1", "2\t1\t", "2\t1\trelative/folder", "16\t0\t/a", "-1\t0\t/a",
                              "x\t0\t/a", "2\t2\t/a", "2\t10\t/a", "\t0\t/a", "2 \t0\t/a", "99999999999\t0\t/a"})
    EXPECT_FALSE(CSKDocumentController::DecodeSessionSheet(refused).has_value()) << refused;
}

TEST(ControllerRules, ClockBeforeJune2012Fails) {
  // Noon on either side of the month's change leaves twelve hours to midnight, so the test does
  // not pin the exact moment of the switch.
  EXPECT_FALSE(CSKDocumentController::SystemClockIsPlausible(LocalTime(2012, 5, 31, 12)));
  EXPECT_FALSE(CSKDocumentController::SystemClockIsPlausible(LocalTime(1970, 1, 2, 0)));
  EXPECT_TRUE(CSKDocumentController::SystemClockIsPlausible(LocalTime(2012, 6, 1, 12)));
  EXPECT_TRUE(CSKDocumentController::SystemClockIsPlausible(time(nullptr)));
}

TEST(ControllerRules, DateAndTimeCallbacksFillTheText) {
  VTDateTime when;
  when.year = 2024;
  when.month = 3;
  when.day = 9;
  when.hour = 14;
  when.minute = 5;
  when.second = 7;
  std::string date, timeText;
  CSKDocumentController::DateStringCallback(when, date);
  CSKDocumentController::TimeStringCallback(when, timeText);
  // Looks only for fragments, as the layout may vary: "24" is found in both 2024 and a two-digit
  // year, and "05" needs the minute padded with a zero.
  EXPECT_NE(date.find("24"), std::string::npos) << date;
  EXPECT_NE(timeText.find("05"), std::string::npos) << timeText;
  CSKDocumentController::FormatDateTimeString(when, nullptr, true);  // null output: nothing
}

TEST_F(ControllerTest, OpenedPathsAreProcessedTogetherAtTheNextTurn) {
  std::string a = Folder("a"), b = Folder("b");
  EXPECT_TRUE(controller.ApplicationOpenFile(a));
  EXPECT_TRUE(controller.ApplicationOpenFile(b));
  EXPECT_TRUE(controller.HasPendingPaths());
  // Both calls have returned true, yet no document exists until the event loop runs.
  EXPECT_TRUE(controller.Documents().empty());
  sktest::PumpEvents(50);
  EXPECT_FALSE(controller.HasPendingPaths());
  EXPECT_EQ(controller.Documents().size(), 2u);
  EXPECT_EQ(browser.made.size(), 2u);
}

TEST_F(ControllerTest, AFileFirstOpensItsFolderAndStops) {
  std::string a = Folder("a"), b = Folder("b");
  sktest::WriteFile(a + "/photo.txt", "x");
  controller.ApplicationOpenFile(a + "/photo.txt");
  // Queued behind the file, this folder is dropped: the batch ends once the file's parent folder
  // has been opened.
  controller.ApplicationOpenFile(b);
  sktest::PumpEvents(50);
  ASSERT_EQ(controller.Documents().size(), 1u);
  EXPECT_EQ(DocumentPaths()[0], a + "/");
}

TEST_F(ControllerTest, StationeryFilesLoadThePadAndOpenNoFolder) {
  std::string a = Folder("a");
  // The mixed-case extension checks that the match ignores case.
  sktest::WriteFile(a + "/pad.Ipt", "x");
  controller.ApplicationOpenFile(a + "/pad.Ipt");
  // This folder stays unopened even though the fake reports the pad as not loaded, so a stationery
  // file ends the batch whatever the result.
  controller.ApplicationOpenFile(a);
  sktest::PumpEvents(50);
  EXPECT_EQ(services.stationery.size(), 1u);
  EXPECT_TRUE(controller.Documents().empty());
}

TEST_F(ControllerTest, OpenedPathsAreRefusedWhileBurning) {
  services.burning = true;
  EXPECT_FALSE(controller.ApplicationOpenFile(Folder("a")));
  EXPECT_EQ(controller.NewDocumentFromPath(Folder("b"), nullptr), nullptr);
  EXPECT_FALSE(controller.ApplicationShouldTerminate());
}

TEST_F(ControllerTest, AFolderAlreadyShownIsReused) {
  std::string a = Folder("a");
  CSKDoc* first = controller.NewDocumentFromPath(a, nullptr);
  ASSERT_NE(first, nullptr);
  // The trailing slash makes a different string for the same folder, which must still find the
  // first document and ask for no second window.
  CSKDoc* second = controller.NewDocumentFromPath(a + "/", nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(controller.Documents().size(), 1u);
  EXPECT_EQ(browser.made.size(), 1u);
  EXPECT_EQ(controller.DocumentContainingPath(a + "/"), first);
}

TEST_F(ControllerTest, RunningIngestRefusesTheQuitAndShowsTheTasks) {
  services.ingests = 1;
  // Starts as true so that the false expected below can only come from the call.
  bool answer = true;
  // Set up before the call, which shows a modal message and would otherwise wait for an answer.
  sktest::WhenModal([](Gtk::Window& w) { sktest::ClickButton(w, "OK"); });
  answer = controller.ApplicationShouldTerminate();
  EXPECT_FALSE(answer);
  EXPECT_EQ(services.ingestTasksShown, 1);
}

TEST_F(ControllerTest, LaunchActionMakesOneUntitledSheetAndCompletes) {
  GetGeneralSettings().startupOperation = 3;
  controller.ApplicationDidFinishLaunching();
  EXPECT_TRUE(controller.IsLaunchComplete());
  EXPECT_EQ(controller.Documents().size(), 1u);
  EXPECT_TRUE(controller.Documents()[0]->IsEmptyDocument());
}

TEST_F(ControllerTest, LaunchActionWaitsForOpenedPaths) {
  GetGeneralSettings().startupOperation = 3;
  // Queued before launch finishes, so launch completes without adding an untitled sheet. The one
  // document seen after the events run is the folder's.
  controller.ApplicationOpenFile(Folder("a"));
  controller.ApplicationDidFinishLaunching();
  EXPECT_TRUE(controller.IsLaunchComplete());
  sktest::PumpEvents(50);
  EXPECT_EQ(controller.Documents().size(), 1u);
  EXPECT_FALSE(controller.Documents()[0]->IsEmptyDocument());
}

TEST_F(ControllerTest, LastFolderThatIsGoneGivesAnUntitledSheet) {
  GetGeneralSettings().startupOperation = 4;
  const std::string gone = Folder("gone");
  // Made and then removed, so the stored path is well formed but leads nowhere.
  std::filesystem::remove_all(gone);
  GetApplicationSettings().contactSheetLastPath = gone;
  controller.ApplicationDidFinishLaunching();
  ASSERT_EQ(controller.Documents().size(), 1u);
  EXPECT_TRUE(controller.Documents()[0]->IsEmptyDocument());
}
