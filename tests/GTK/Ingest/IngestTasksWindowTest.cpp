// The ingest tasks window on screen: a task started in the program shows its row
// and finishes green, File > Ingest Tasks shows the window again after it was
// closed, quitting is refused while a task runs, and the row's drawing.
#include <gtest/gtest.h>
#include <gtkmm/treeview.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "Cache/SKCache.h"
#include "Foundation/AppFolders.h"
#include "Foundation/AppUtils.h"
#include "Ingest/IngestCopyThread.h"
#include "Ingest/IngestTasks.h"
#include "KIV/KIV.h"
#include "KIV/KIVMetadataLoad.h"
#include "Settings/PreferencesApplication.h"
#include "Source_GTK/Ingest/IngestTaskListBox.h"
#include "Source_GTK/Ingest/IngestTasksDialogController.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "Foundation/ScopedProgramService.h"
#include "tests/support/TestSupport.h"
#include "tests/support/IPTCLoadSupport.h"

namespace fs = std::filesystem;

namespace {

// Puts tasks into the ingest tasks window and checks the row, the window's visibility, the count
// of running ingests and the way to quit. One test copies real files with IngestCopyThread; the
// others that start a task use a thread that does nothing, so the task counts as running until
// SetTaskFinished is called with the id that StartIngestTask returned. The fixture sets up the
// services, the cache and the ingest before a task can start and takes them down after the copy
// threads have ended. The last test needs no fixture: it draws a cell into an image in memory and
// compares pixels.
class NeverEnding : public IngestCopyThreadInterface {
 public:
  void Start() override {}
  void operator()() override {}
};

// Names no source and asks for no unmounting, so a task can be listed without a card or a
// destination.
class FakeTaskSetup : public IngestTaskSpec {
 public:
  void GetSourcePaths(std::vector<std::string>&) const override {}
  bool UsesSequenceNumbers() const override { return false; }
  bool UnmountWhenDone() const override { return false; }
  int GetOpenContactSheetsMode() const override { return 2; }
};

// Stands in for the browser that the document controller is given, so no browser windows are made.
struct NoBrowser : ShellBrowserSeam {
  void MakeWindowControllers(CSKDoc*) override {}
  void ShowDocumentWindows(CSKDoc*) override {}
};

class IngestTasksWindowTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    // The cache path is set before GetCache is called below, so this test's cache files go to its
    // own temporary folder.
    SKLibUtils::SetDiskCachePath(sktest::MakeTempDir("cache") + "/");
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    SetLoadIPTCForImageFunction(&sktest::LoadIPTCOfFile);
    SKCache::GetCache();
    // The settings are global and tests change them, so each test starts from the defaults.
    // Auto-hide is then turned off to keep the window up after its task has finished.
    GetApplicationSettings() = ApplicationSettings();
    GetApplicationSettings().autoHideIngestTasksDialog = 0;
    GetShellServices().InitializeIngest();
  }
  void TearDown() override {
    // The wait comes first because a copy thread may still be using the tasks and the cache that
    // the next calls take away.
    IngestCopyThread::WaitForAllThreads();
    GetShellServices().DestroyIngestTasks();
    GetShellServices().TerminateIngest();
    SKCache::ShutdownCache();
  }
  // Null both when there is no tasks window and when the outlet is not a tree view.
  Gtk::TreeView* TaskList() {
    IngestTasksDialogController* window = IngestShell::GetTasksWindow();
    return window ? dynamic_cast<Gtk::TreeView*>(window->GetOutlet("taskList")) : nullptr;
  }
};

TEST_F(IngestTasksWindowTest, ATaskStartedInTheProgramShowsItsRowAndFinishes) {
  const std::string card = sktest::MakeTempDir("card");
  fs::create_directories(card + "/DCIM/100TEST");
  for (int i = 1; i <= 5; ++i)
    fs::copy_file(sktest::FixturePath("jpeg/small.jpg"), card + "/DCIM/100TEST/IMG_000" + std::to_string(i) + ".JPG");
  IngestSettings settings;
  settings.sourcePaths = {card};
  settings.primaryDestPath = sktest::MakeTempDir("primary");
  settings.openContactSheetsMode = 2;
  KIVPrefs prefs;
  auto setup = std::make_shared<StandaloneIngestSpec>(settings, nullptr, prefs);
  // The thread and the task list share one setup through the shared pointer.
  const uint32_t id = CIngestTasksDialog::StartIngestTask(new IngestCopyThread(setup), setup, prefs);

  IngestTasksDialogController* window = IngestShell::GetTasksWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->GetWindow()->get_visible());  // "always show" is on
  // Pumping keeps the main loop going while the copy thread works. The loop ends early when the
  // task is done and gives up after 600 rounds, which the next line reports as a failure.
  for (int i = 0; i < 600 && !CIngestTasksDialog::IsTaskDone(id); ++i) sktest::PumpEvents(20);
  ASSERT_TRUE(CIngestTasksDialog::IsTaskDone(id));
  sktest::PumpEvents(250);  // the window's own timer refreshes the row

  ASSERT_NE(TaskList(), nullptr);
  EXPECT_EQ(TaskList()->get_model()->children().size(), 1u);
  int status = 0;
  std::string text;
  unsigned percent = 0;
  window->GetTaskList().GetItem(0, status, text, percent);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text, "Ingest complete.");
  EXPECT_EQ(percent, 100u);
  // The new task's row is selected without a click.
  EXPECT_EQ(window->GetTaskList().GetSelectedItemId(), static_cast<int>(id));
  EXPECT_NE(window->MessagesText().find("Finished copying from volume"), std::string::npos);
  // Every entry in the folder counts, so a work file left beside the five photos would give 6 and
  // fail. The count also shows that DCIM/100TEST was recreated under the destination.
  EXPECT_EQ(std::distance(fs::directory_iterator(settings.primaryDestPath + "/DCIM/100TEST"), fs::directory_iterator()),
            5);

  // Closing only hides; the menu command shows it again; Clean Up removes the row.
  window->GetWindow()->close();
  sktest::PumpEvents(50);
  EXPECT_FALSE(window->GetWindow()->get_visible());
  // The same controller comes back, so the pointer taken before closing can still be used below.
  EXPECT_EQ(IngestShell::GetTasksWindow(), window);
  GetShellServices().ShowIngestTasks(true);
  sktest::PumpEvents(50);
  EXPECT_TRUE(window->GetWindow()->get_visible());
  sktest::ClickButton(*window->GetWindow(), "Clean Up");
  EXPECT_EQ(TaskList()->get_model()->children().size(), 0u);
}

TEST_F(IngestTasksWindowTest, QuitIsRefusedWhileATaskRuns) {
  NoBrowser browser;
  // With this off the window exists but stays hidden, so finding it visible later shows that the
  // refused quit brought it up.
  GetApplicationSettings().alwaysShowIngestTasksDialog = false;
  const uint32_t id = CIngestTasksDialog::StartIngestTask(new NeverEnding, std::make_shared<FakeTaskSetup>(), KIVPrefs());
  ASSERT_NE(IngestShell::GetTasksWindow(), nullptr);
  EXPECT_FALSE(IngestShell::GetTasksWindow()->GetWindow()->get_visible());
  EXPECT_EQ(GetShellServices().RunningIngestCount(), 1);
  {
    CSKDocumentController controller{&browser};
    // Queued before the quit is asked for, because the refusal opens a modal window that must be
    // answered before ApplicationShouldTerminate returns.
    sktest::WhenModal([](Gtk::Window& w) { sktest::ClickButton(w, "OK"); });
    EXPECT_FALSE(controller.ApplicationShouldTerminate());
    EXPECT_TRUE(IngestShell::GetTasksWindow()->GetWindow()->get_visible());
    // Ending the task by hand brings the running count from 1 to 0.
    SetTaskFinished(id, true);
    EXPECT_EQ(GetShellServices().RunningIngestCount(), 0);
  }
}

// Escape on the window hides it, as the close box does; the task runs on and the
// menu command shows the window again with its row.
TEST_F(IngestTasksWindowTest, EscapeClosesTheWindowAndTheTaskRunsOn) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  GetApplicationSettings().alwaysShowIngestTasksDialog = true;
  const uint32_t id = CIngestTasksDialog::StartIngestTask(new NeverEnding, std::make_shared<FakeTaskSetup>(), KIVPrefs());
  IngestTasksDialogController* window = IngestShell::GetTasksWindow();
  ASSERT_NE(window, nullptr);
  Gtk::Window& tasks = *window->GetWindow();
  // X refuses the input focus to a window that is not yet viewable, so being mapped matters as
  // well as being visible.
  ASSERT_TRUE(sktest::WaitFor([&] { return tasks.get_visible() && tasks.get_mapped(); }, 20));
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(tasks)}, 0).exitCode, 0);
  // The X server's focus is not enough: GTK must have handled the focus event too. The key is sent
  // without naming a window and goes to whichever has the focus.
  ASSERT_TRUE(sktest::WaitFor([&] { return tasks.has_toplevel_focus(); }, 20));
  sktest::Xdotool({"key", "Escape"}, 0);
  EXPECT_TRUE(sktest::WaitFor([&] { return !tasks.get_visible(); }, 20)) << "Escape left the Ingest Tasks window open";
  // Still 1, so hiding the window neither ends nor removes the task.
  EXPECT_EQ(GetShellServices().RunningIngestCount(), 1);
  GetShellServices().ShowIngestTasks(true);
  EXPECT_TRUE(sktest::WaitFor([&] { return tasks.get_visible(); }, 20));
  EXPECT_EQ(TaskList()->get_model()->children().size(), 1u);
  SetTaskFinished(id, true);
}

// Ctrl+Q in the tasks window, which has no menu bar, asks the program to quit as the
// Quit item does (whose check then refuses while a task runs).
TEST_F(IngestTasksWindowTest, ControlQInTheWindowAsksTheProgramToQuit) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  // Terminate only counts the requests, so the test program keeps running after Ctrl+Q.
  struct RecordingShell : AppShellSeam {
    void Terminate() override { ++asked; }
    int asked = 0;
  } shell;
  // Declared after the shell, so that on an early return from a failed ASSERT the replacement ends
  // before the shell it points to is destroyed. The optional lets the test end it sooner by hand.
  std::optional<ScopedProgramService<AppShellSeam*>> shellScope;
  shellScope.emplace(&ProgramServices::shell, &shell);
  GetApplicationSettings().alwaysShowIngestTasksDialog = true;
  const uint32_t id = CIngestTasksDialog::StartIngestTask(new NeverEnding, std::make_shared<FakeTaskSetup>(), KIVPrefs());
  IngestTasksDialogController* window = IngestShell::GetTasksWindow();
  ASSERT_NE(window, nullptr);
  Gtk::Window& tasks = *window->GetWindow();
  ASSERT_TRUE(sktest::WaitFor([&] { return tasks.get_visible() && tasks.get_mapped(); }, 20));
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(tasks)}, 0).exitCode, 0);
  ASSERT_TRUE(sktest::WaitFor([&] { return tasks.has_toplevel_focus(); }, 20));
  sktest::Xdotool({"key", "ctrl+q"}, 0);
  EXPECT_TRUE(sktest::WaitFor([&] { return shell.asked == 1; }, 20)) << "Ctrl+Q did not reach the quit";
  // The shortcut asks for the quit without closing the window itself.
  EXPECT_TRUE(tasks.get_visible());
  shellScope.reset();
  SetTaskFinished(id, true);
}

TEST(IngestTaskListCell, BarsStopAtOneHundredAndStatusZeroDrawsNoSquare) {
  sktest::EnsureGtk();
  auto draw = [](int status, unsigned percent) {
    // A new ARGB32 surface is fully transparent, so a pixel that nothing has drawn on reads as 0.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 300, 40);
    DrawTaskListCell(Cairo::Context::create(surface), 0, 0, 300, 40, status, "IMG_0001.JPG", percent, false);
    // Cairo may hold back drawing, so it is flushed before the bytes are read directly.
    surface->flush();
    return surface;
  };
  auto pixel = [](const Cairo::RefPtr<Cairo::ImageSurface>& s, int x, int y) {
    // Rows are a stride apart and a pixel takes 4 bytes: at a stride of 1200, pixel (290, 30)
    // starts at byte 30 * 1200 + 290 * 4 = 37160.
    return *reinterpret_cast<const uint32_t*>(s->get_data() + y * s->get_stride() + x * 4);
  };
  auto full = draw(1, 100), over = draw(1, 250), half = draw(1, 50), none = draw(0, 100);
  // Compares all 40 rows byte for byte, so 250 percent must draw exactly what 100 percent draws.
  EXPECT_EQ(0, std::memcmp(full->get_data(), over->get_data(), static_cast<size_t>(full->get_stride()) * 40));
  // Inside the bar near its right end: filled at 100 %, empty at 50 %.
  EXPECT_NE(pixel(full, 290, 30), 0u);
  EXPECT_EQ(pixel(half, 290, 30), 0u);
  // The square sits at the left edge; status 0 leaves it empty, the text starts at the same place.
  EXPECT_NE(pixel(full, 14, 20), 0u);
  EXPECT_EQ(pixel(none, 14, 20), 0u);
  // Both cells are at 100 percent, so the status must not change the bar.
  EXPECT_EQ(pixel(none, 290, 30), pixel(full, 290, 30));

  CTaskListBox list;
  // The list limits the value as well as the drawing: 250 goes in and GetItem gives back 100.
  list.AddItem(7, 1, "x", 250);
  int status = -1;
  std::string text = "old";
  unsigned percent = 0;
  list.GetItem(0, status, text, percent);
  EXPECT_EQ(percent, 100u);
  // The list has one row, so index 5 is out of range. The variables still hold 1 and "x" from the
  // call before, and GetItem must overwrite them with 0 and an empty text.
  list.GetItem(5, status, text, percent);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text, "");
  // Adding a row does not select it: the answer is 0 for no selection, not the item's id 7.
  EXPECT_EQ(list.GetSelectedItemId(), 0);
}

}  // namespace
