// A big folder opens screen first: the files of its first screen become cells at
// once and the rest of the folder follows a moment later. A command given in that
// moment (Select All from the keyboard or the Edit menu, a select over every cell, a
// batch tool of the Photos menu) acts on the whole folder, and the status line never
// gives the first screen's count as the folder's.
//
// The moment is held, not raced: the folder is opened and its first screen sorted
// with nothing else of the main loop run, and the key's X events are then handed to
// GTK one by one as the main loop would, while the document's timeout and idle turn
// that list the rest stay queued.
#include <gtest/gtest.h>
#include <gdk/gdk.h>
#include <gtkmm/menubar.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Browser/ContactSheetCommandServices.h"
#include "Browser/ContactSheetGridModel.h"
#include "Document/CSKDoc.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Files of the folder, the first screen asked for, and the folder size from which it
// opens screen first (the program's is 2,000; any folder at least this big behaves so).
constexpr uint32_t kFiles = 60;
constexpr size_t kFirstScreen = 40;

// What the Set DPI tool was handed: runs and the photos selected at the last.
int g_setDPIRuns = 0;
uint32_t g_setDPIPhotos = 0;

class ScreenFirstCommandsWalk : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    SK_SKIP_WITHOUT_PROGRAM("xdotool");
    SK_SKIP_WITHOUT_DISPLAY();
    ShellBrowserFixture::SetUp();
    g_setDPIRuns = 0;
    g_setDPIPhotos = 0;
    programServices.Runners()[SheetTool::SetDPI] = [](ContactSheetViewRef view) {
      ++g_setDPIRuns;
      g_setDPIPhotos = view ? view->CalcNumItemsSelected() : 0;
    };
    doc = controller.NewDocumentFromPath(sktest::MakeTempDir("screenfirst-start"), nullptr);
    ASSERT_NE(doc, nullptr);
    window = GetShellBrowserSeam().KeyContactSheetWindow();
    ASSERT_NE(window, nullptr);
    sheet = window->selectedContactSheetView();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
    ASSERT_TRUE(sktest::WaitFor([&] { return window->is_active() && !sheet->IsBusy(); }, 20));
    // The keyboard on the grid, not in the quick search.
    sheet->SetFocus();
    sktest::PumpEvents(100);
  }

  // A new folder of kFiles photos opened screen first in the window's sheet, its
  // first screen sorted; nothing else of the main loop runs.
  void OpenScreenFirst(const std::string& tag) {
    folder = sktest::MakeTempDir(tag) + "/";
    for (uint32_t n = 1; n <= kFiles; ++n) sktest::WriteFile(folder + "P" + std::to_string(n) + ".jpg", "bytes");
    ASSERT_TRUE(doc->SetDocumentPath(folder, kFirstScreen, kFiles));
    for (int firing = 0; firing < 10000 && sheet->IsBusy();) {
      if (!sheet->FireSortTimer()) break;
      ++firing;
    }
    ASSERT_FALSE(sheet->IsBusy());
    ASSERT_TRUE(doc->FolderOpeningPending());
    ASSERT_GE(sheet->GetNumItems(), kFirstScreen);
    ASSERT_LT(sheet->GetNumItems(), kFiles);
  }

  // Hands the X events that come in to GTK, as the main loop does, until `done`
  // holds; nothing else of the loop runs. False after `seconds`.
  static bool HandInputUntil(const std::function<bool()>& done, int seconds) {
    GdkDisplay* display = gdk_display_get_default();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      if (GdkEvent* event = gdk_display_get_event(display)) {
        gtk_main_do_event(event);
        gdk_event_free(event);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return true;
  }

  void SelectShownCells(uint32_t count) {
    for (uint32_t v = 0; v < sheet->GetNumItems(); ++v)
      doc->SetItemSelection(sheet->VisibleCellToDocumentCell(v), v < count ? 1 : 0);
    sheet->SetNumItemsSelected(sheet->Grid().CalcNumItemsSelected());
  }

  uint32_t SelectedItems() {
    uint32_t selected = 0;
    for (uint32_t cell : doc->GetDocumentIDs())
      if (doc->ItemSelection(cell) & 1) ++selected;
    return selected;
  }

  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = nullptr;
  std::string folder;
};

TEST_F(ScreenFirstCommandsWalk, ACommandInTheFirstMomentActsOnTheWholeFolder) {
  Gtk::MenuItem* selectAll = sktest::MenuBarItem(window, "Edit", "Select All");
  Gtk::MenuItem* selectOthers = sktest::MenuBarItem(window, "Edit", "Select Others");
  Gtk::MenuItem* setDPI = sktest::MenuBarItem(window, "Photos", "Set DPI…");
  ASSERT_TRUE(selectAll && selectOthers && setDPI);
  struct Case {
    const char* what;
    uint32_t selectedFirst;  // the first cells of the first screen selected before
    const char* key;         // typed, or
    Gtk::MenuItem* item;     // chosen
    uint32_t selected;       // the photos selected after, of the whole folder
    bool thenSetDPI;         // Photos > Set DPI… chosen after, on those photos
  };
  const Case cases[] = {
      {"Ctrl+A", 0, "ctrl+a", nullptr, kFiles, true},
      {"Ctrl+A with the whole first screen selected", kFiles, "ctrl+a", nullptr, kFiles, true},
      {"Edit > Select All", 0, nullptr, selectAll, kFiles, true},
      {"Edit > Select Others with two selected", 2, nullptr, selectOthers, kFiles - 2, true},
      {"Photos > Set DPI… on two selected", 2, nullptr, setDPI, 2, false},
  };
  int runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenScreenFirst("screenfirst");
    SelectShownCells(c.selectedFirst);
    sheet->UpdateStatusSelected();
    // What the sheet holds is only the start of the folder, and the status says so.
    const std::string first = sheet->StatusText();
    const std::string shown = std::to_string(sheet->GetNumItems());
    EXPECT_NE(first.find("of the first " + shown + " items selected"), std::string::npos) << first;
    EXPECT_NE(first.find("listing the rest of the folder"), std::string::npos) << first;
    EXPECT_EQ(first.find(shown + " files"), std::string::npos) << first;

    if (c.key) {
      const sktest::RunResult typed =
          sktest::Run({"timeout", "20", sktest::FindProgram("xdotool"), "key", "--clearmodifiers", c.key});
      ASSERT_EQ(typed.exitCode, 0) << typed.err;
      EXPECT_TRUE(HandInputUntil([&] { return SelectedItems() == c.selected && !doc->FolderOpeningPending(); }, 10));
    } else {
      app.ValidateMenus();
      ASSERT_TRUE(c.item->get_sensitive());
      c.item->activate();
    }
    if (c.item == setDPI) ++runs;
    EXPECT_FALSE(doc->FolderOpeningPending());
    EXPECT_EQ(sheet->GetNumItems(), kFiles);
    EXPECT_EQ(doc->GetDocumentIDs().size(), size_t{kFiles});
    EXPECT_EQ(SelectedItems(), c.selected);
    EXPECT_EQ(sheet->NumItemsSelected(), c.selected);
    const std::string counted = std::to_string(c.selected) + " of " + std::to_string(kFiles) + " items selected";
    EXPECT_EQ(sheet->StatusText().rfind(counted, 0), 0u) << sheet->StatusText();
    if (c.thenSetDPI) {
      ChooseMenuItem(window, "Photos", "Set DPI…");
      ++runs;
    }
    EXPECT_EQ(g_setDPIRuns, runs);
    EXPECT_EQ(g_setDPIPhotos, c.selected);
    sktest::PumpEvents(50);
  }
}

}  // namespace
