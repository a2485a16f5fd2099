// File > Ingest walked as a user does, from a browser window over a folder of
// photos: the Ingest button is clicked with the pointer, the photos are copied and
// the destination opens as a contact sheet while they arrive. When the Tasks pane
// says the ingest is complete, the sheet already shows every copied photo; when
// the card is pulled halfway, the pane and the tasks window say how many files
// were copied and how many were not, and the pane shows those words whole.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <pangomm/layout.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Cache/CCachedImageServices.h"
#include "Foundation/AppFolders.h"
#include "Foundation/PathUtils.h"
#include "Ingest/IngestCopyThread.h"
#include "Ingest/IngestDialog.h"
#include "Ingest/IngestFileCopy.h"
#include "Ingest/IngestTasks.h"
#include "KIV/KIVMetadataLoad.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Source_GTK/Ingest/IngestDialogController.h"
#include "Source_GTK/Ingest/IngestTaskListBox.h"
#include "Source_GTK/Ingest/IngestTasksDialogController.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/IPTCLoadSupport.h"

namespace fs = std::filesystem;

namespace {

// The program's copies, as a card gives them: the card can be pulled out (moved
// away) just before the copy of one number, and the copy of another can wait until
// the test lets it go on, as a slow card keeps the rest of its photos coming while
// the destination's sheet is already open.
class CardCopies : public IngestCopyServices {
 public:
  bool WriteWorkCopy(KIVPrefs* prefs, const CopyFile::Request& request, const std::string& work,
                     bool& sameBytes) override {
    int number = 0;
    {
      std::lock_guard<std::mutex> lock(mutex);
      number = ++copies;
      if (number == pullAt) fs::rename(card, card + ".pulled");
    }
    if (number == holdAt) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!released && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return IngestCopyServices::WriteWorkCopy(prefs, request, work, sameBytes);
  }
  std::mutex mutex;
  int copies = 0;
  int pullAt = 0;
  int holdAt = 0;
  std::atomic<bool> released{false};
  std::string card;
};

// Clicks the middle of the button with the real pointer. Without --sync: a pointer
// already in place (the dialog opens where it was last time) keeps it waiting long.
bool ClickWithPointer(Gtk::Widget& button) {
  int x = 0, y = 0;
  if (!sktest::ScreenPointOf(button, button.get_allocated_width() / 2, button.get_allocated_height() / 2, x, y))
    return false;
  return sktest::Xdotool({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.1", "click", "1"}).exitCode ==
         0;
}

size_t FilesIn(const std::string& folder) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file() && !IngestCopyServices::IsWorkFileName(e.path().filename().string())) ++n;
  return n;
}

class IngestSummaryWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    MakeFolderPath(GetDiskCacheFolder());
    SKLibUtils::SetDiskCachePath(GetDiskCacheFolder());
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    SetLoadIPTCForImageFunction(&sktest::LoadIPTCOfFile);
    CSequence::InitGlobalSequence();
    GetApplicationSettings() = ApplicationSettings();
    GetShellServices().InitializeIngest();
    StartApplicationTimer();
    m_watchdog = WatchModalWindows(120);
    root = sktest::MakeTempDir("ingestsum");
    card = root + "/card";
    dest = root + "/dest";
    home = root + "/home";
    for (const std::string& folder : {card, dest, home}) fs::create_directories(folder);
    fs::copy_file(sktest::FixturePath("jpeg/small.jpg"), home + "/start.jpg");
  }
  void TearDown() override {
    m_watchdog.disconnect();
    IngestCopyThread::WaitForAllThreads();
    CloseAllWindows();
    GetShellServices().DestroyIngestTasks();
    GetShellServices().TerminateIngest();
    ShellBrowserFixture::TearDown();
  }

  void FillCard(int photos) {
    for (int i = 1; i <= photos; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/IMG_%04d.JPG", i);
      fs::copy_file(sktest::FixturePath("jpeg/small.jpg"), card + name);
    }
  }

  // The Ingest dialog's settings as a user left them: the card folder as the one
  // source folder, copied flat into the destination, whose contact sheet opens
  // while the photos arrive.
  void SetIngestSettings() {
    CPreferences* prefs = CPreferences::GetPreferences();
    prefs->SetInt("IngestDisks", 0);
    prefs->SetInt("IngestFolders", 1);
    prefs->SetStringArray("IngestUserFolders", {card});
    prefs->SetString("IngestPrimaryDestPath", dest);
    prefs->SetInt("IngestCopyPhotos", 0);
    prefs->SetInt("IngestSourceDirStructure", 0);
    prefs->SetInt("IngestOpenContactSheetsCombo", 0);
    prefs->SetInt("IngestIncremental", 0);
    prefs->SetInt("IngestRenameCheck", 0);
    prefs->SetInt("IngestApplyIPTCStationeryPad", 0);
    prefs->SetInt("IngestSecondaryDestPathEnabled", 0);
  }

  // A browser window over the home folder; File > Ingest…, then a click on Ingest.
  ContactSheetWindow* OpenWindowAndIngest() {
    SetIngestSettings();
    if (!controller.NewDocumentFromPath(home, nullptr)) return nullptr;
    ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
    if (!window) return nullptr;
    CContactSheetView* sheet = window->selectedContactSheetView();
    if (!sheet || !sktest::WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 1; }, 60)) return nullptr;
    Gtk::MenuItem* item = sktest::MenuBarItem(window, "File", "Ingest…");
    if (!item) return nullptr;
    bool clicked = false;
    sktest::WhenModal([&](Gtk::Window& dialog) {
      EXPECT_EQ(dialog.get_title(), "Ingest");
      IngestDialogWindow& logic = *GetRunningIngestDialog()->Dialog();
      EXPECT_EQ(logic.m_sourceList.GetCount(), 1);
      EXPECT_TRUE(logic.m_sourceList.GetSel(0));
      Gtk::Button* ingest = sktest::FindButton(&dialog, "Ingest");
      if (!ingest) {
        ADD_FAILURE() << "no Ingest button";
        SKModal::AbortInnermost();
        return;
      }
      clicked = ClickWithPointer(*ingest);
    });
    item->activate();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(SKModal::Depth(), 0);
    return window;
  }

  // The contact sheet whose folder is the destination, or null.
  CContactSheetView* DestinationSheet() {
    for (ContactSheetWindow* window : GetShellBrowserSeam().ContactSheetWindows())
      for (CContactSheetView* view : window->contactSheetViews())
        if (CSKDoc* doc = view->Document())
          for (const std::string& path : doc->GetPaths())
            if (PathUtils::AddTrailingSlash(path) == dest + "/") return view;
    return nullptr;
  }

  static std::string PaneText(ContactSheetWindow& window) {
    TaskRow* row = window.tasksBox().tasksView().RowView(0);
    return row ? row->info().text : std::string();
  }
  // The pane's row turned green or red: the task ended.
  static bool PaneSaysEnded(ContactSheetWindow& window) {
    TaskRow* row = window.tasksBox().tasksView().RowView(0);
    return row && (row->info().statusColor == kSKTaskColorFinished || row->info().statusColor == kSKTaskColorFailed);
  }

  std::string root, card, dest, home;

 private:
  sigc::connection m_watchdog;
};

TEST_F(IngestSummaryWalkTest, TheOpenedSheetShowsEveryCopiedPhotoWhenThePaneSaysComplete) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  FillCard(20);
  CardCopies copies;
  copies.holdAt = 3;
  CCachedImageSetServices(&copies);
  ContactSheetWindow* window = OpenWindowAndIngest();
  ASSERT_NE(window, nullptr);
  // The destination opens with the first photos; the rest follow. The sheet is
  // looked at in the same moment as the pane's words.
  int opened = -1, shown = -1;
  std::string text;
  ASSERT_TRUE(sktest::WaitFor(
      [&] {
        if (!copies.released) {
          CContactSheetView* sheet = DestinationSheet();
          if (!sheet || sheet->GetNumItems() == 0) return false;
          opened = static_cast<int>(sheet->GetNumItems());
          copies.released = true;
        }
        if (!PaneSaysEnded(*window)) return false;
        text = PaneText(*window);
        CContactSheetView* sheet = DestinationSheet();
        shown = sheet ? static_cast<int>(sheet->GetNumItems()) : -1;
        return true;
      },
      120))
      << PaneText(*window);
  IngestCopyThread::WaitForAllThreads();
  CCachedImageSetServices(&GetIngestCopyServices());
  EXPECT_LT(opened, 20);
  EXPECT_EQ(text, "Ingest complete.");
  EXPECT_EQ(FilesIn(dest), 20u);
  EXPECT_EQ(shown, 20);
}

TEST_F(IngestSummaryWalkTest, APulledCardSaysHowManyFilesWereCopiedAndHowManyWereNotInWordsShownWhole) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  FillCard(30);
  CardCopies copies;
  copies.card = card;
  copies.pullAt = 6;
  CCachedImageSetServices(&copies);
  ContactSheetWindow* window = OpenWindowAndIngest();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(sktest::WaitFor([&] { return PaneSaysEnded(*window); }, 120)) << PaneText(*window);
  IngestCopyThread::WaitForAllThreads();
  CCachedImageSetServices(&GetIngestCopyServices());

  const size_t copied = FilesIn(dest);
  EXPECT_EQ(copied, 5u);
  const std::string expected = "Ingest ended: " + std::to_string(copied) + " of 30 files copied, " +
                               std::to_string(30 - copied) + " not copied (1 error)";
  EXPECT_EQ(PaneText(*window), expected);
  IngestTasksDialogController* tasks = IngestShell::GetTasksWindow();
  ASSERT_NE(tasks, nullptr);
  int status = 0;
  std::string row;
  unsigned percent = 0;
  ASSERT_TRUE(sktest::WaitFor(
      [&] {
        tasks->GetTaskList().GetItem(0, status, row, percent);
        return row == expected;
      },
      30))
      << row;
  EXPECT_EQ(status, 2);
  EXPECT_NE(tasks->MessagesText().find("(the source volume is gone)"), std::string::npos) << tasks->MessagesText();

  // The pane's row holds every line of the words at the pane's width: the text of
  // 10 points wraps in the column right of the square, and the row is as tall as
  // the one-line row plus the lines it adds.
  TaskRow* pane = window->tasksBox().tasksView().RowView(0);
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(sktest::WaitFor([&] { return pane->get_allocated_width() > 40; }, 10));
  Glib::RefPtr<Pango::Layout> words = pane->create_pango_layout(expected);
  Pango::FontDescription font;
  font.set_size(10 * PANGO_SCALE);
  words->set_font_description(font);
  words->set_width((pane->get_allocated_width() - 40) * PANGO_SCALE);
  words->set_wrap(Pango::WRAP_WORD_CHAR);
  const int lines = words->get_line_count();
  int width = 0, height = 0;
  words->get_pixel_size(width, height);
  ASSERT_GT(lines, 1) << "the pane is wide enough for one line: " << pane->get_allocated_width();
  const int needed = 30 + height - height / lines;
  EXPECT_TRUE(sktest::WaitFor([&] { return pane->get_allocated_height() >= needed; }, 10))
      << pane->get_allocated_height() << " high for " << lines << " lines; needs " << needed;
}

}  // namespace
