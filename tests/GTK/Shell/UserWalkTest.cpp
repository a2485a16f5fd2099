// Walks the program as a user does, on a copy of a sample folder: the browser
// window with its left column, the grid's context menu, Ctrl+A, a colour class
// from the Image menu, a dialog from the Tools menu and a photo that appears by
// itself. Mouse and keys come through the X server (xdotool).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/GuiWalkSupport.h"
#include "Browser/FavoritesViewData.h"
#include "Browser/FileSysNavigatorViewData.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/ColorClasses.h"
#include "Foundation/FileNotifications.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesFileHandling.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Browser/ContactSheetWindowController.h"
#include "Source_GTK/Browser/FavoritesView.h"
#include "Source_GTK/Browser/FileSysNavigatorView.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Shell/ShellBrowserAdapter.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/VORIzu.h"
#include "Variables/CSequence.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"
#include "tests/support/PrefsTestSupport.h"

// From gdk/gdkx.h, which cannot come after the glibmm headers (Xlib's macros).
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

using sktest::WaitFor;
using sktest::FindProgram;
using sktest::XidOf;

using Strings = std::vector<std::string>;

// A mapped pop-up window that shows a menu (GTK puts each open menu in one).
bool MenuPopupMapped() {
  bool mapped = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    GtkWindow* window = GTK_WINDOW(w->data);
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    if (gtk_window_get_window_type(window) == GTK_WINDOW_POPUP && gtk_widget_get_mapped(GTK_WIDGET(window)) &&
        child && GTK_IS_MENU(child))
      mapped = true;
  }
  g_list_free(windows);
  return mapped;
}

}  // namespace

class UserWalkTest : public sktest::ShellBrowserFixture, protected sktest::OwnSettings {
 protected:
  // Each case starts without stored preferences, in a settings store of its own.
  void SetUp() override {
    sktest::StartWithoutPreferences();
    ShellBrowserFixture::SetUp();
    CPreferences::GetPreferences()->SetInt("FileSysNavigatorShowPath", 1);
    GetLaunchingSettings().fileSysNavigatorShowPath = 1;
    GetContactSheetSettings().autoRescan = true;
    FileNotifications::SetAutoRescanContactSheet(true);
    FileNotifications::InitializeFileNotifications();
    CSequence::InitGlobalSequence();
    FavoritesViewData::sharedFavoritesViewData();
    FileSysNavigatorViewData::sharedNavigatorViewData();
  }
  void TearDown() override {
    CloseAllWindows();
    FileNotifications::TerminateFileNotifications();
    FileNotifications::SetAutoRescanContactSheet(false);
    FileSysNavigatorViewData::sharedNavigatorViewDataTerminate();
    FavoritesViewData::saveSharedFavoritesViewDataAndTerminate();
    ShellBrowserFixture::TearDown();
  }
};

TEST_F(UserWalkTest, OpensAFolderAndReachesTheMenusKeysAndPanes) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_DISPLAY();
  const std::string samples = sktest::TestDataPath("jpeg/exif");
  if (samples.empty() || !std::filesystem::is_directory(samples)) SK_MISSING_TESTDATA();
  // Under the home folder, which the navigator shows as a top-level item.
  const std::string folder = std::string(getenv("HOME")) + "/Pictures/exif";
  std::filesystem::create_directories(folder);
  std::filesystem::copy(samples, folder);

  CSKDoc* doc = controller.NewDocumentFromPath(folder, nullptr);
  ASSERT_NE(doc, nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  CContactSheetView* sheet = window->selectedContactSheetView();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 44; }, 60)) << sheet->GetNumItems();

  // The left column: favourites on top, the navigator below showing the folder.
  ASSERT_NE(window->navigatorPane(), nullptr);
  ASSERT_NE(window->favoritesPane(), nullptr);
  EXPECT_TRUE(window->navigatorPane()->get_mapped());
  EXPECT_TRUE(window->favoritesPane()->get_mapped());
  int navigatorX = 0, navigatorY = 0, favoritesX = 0, favoritesY = 0;
  window->navigatorPane()->translate_coordinates(*window, 0, 0, navigatorX, navigatorY);
  window->favoritesPane()->translate_coordinates(*window, 0, 0, favoritesX, favoritesY);
  EXPECT_LT(favoritesY, navigatorY);
  EXPECT_EQ(window->navigatorPane()->view().selectedPath(), folder + "/");

  ASSERT_TRUE(sktest::XdotoolOk({"windowfocus", "--sync", XidOf(*window)}));
  sheet->SetFocus();
  sktest::PumpEvents(100);

  // A right click on the first cell maps the context menu; Escape closes it.
  _UnsRect cell;
  sheet->DrawingRectForCell(&cell, 0);
  int originX = 0, originY = 0;
  sheet->DrawingArea().get_window()->get_origin(originX, originY);
  const std::string x = std::to_string(originX + (cell.left + cell.right) / 2);
  const std::string y = std::to_string(originY + (cell.top + cell.bottom) / 2);
  ASSERT_TRUE(sktest::XdotoolOk({"mousemove", "--sync", x, y}));
  ASSERT_TRUE(sktest::XdotoolOk({"click", "3"}));
  EXPECT_TRUE(WaitFor(MenuPopupMapped, 5));
  sktest::XdotoolOk({"key", "Escape"});
  EXPECT_TRUE(WaitFor([] { return !MenuPopupMapped(); }, 5));

  // Ctrl+A selects every cell.
  sheet->SetFocus();
  sktest::XdotoolOk({"key", "ctrl+a"});
  EXPECT_TRUE(WaitFor([&] { return window->statusText().get_text().find("44 of 44 items selected") == 0; }, 5))
      << window->statusText().get_text();

  // A click keeps only the first photo; Image > Set Color Class reaches its file.
  sktest::XdotoolOk({"click", "1"});
  ASSERT_TRUE(WaitFor([&] { return sheet->NumItemsSelected() == 1; }, 5)) << sheet->NumItemsSelected();
  const uint32_t first = sheet->VisibleCellToDocumentCell(0);
  ASSERT_EQ(doc->ItemSelection(first) & 1, 1);
  const std::string file = doc->ItemPathToFile(first);
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  Gtk::Menu* colours = sktest::OpenMenu(*bar, "Image", "Set Color Class");
  ASSERT_NE(colours, nullptr);
  Gtk::MenuItem* second = sktest::FindMenuItem(*colours, GetColorClassName(2));
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->get_sensitive());
  EXPECT_EQ(second->get_accessible()->get_name(), GetColorClassName(2));
  bar->cancel();
  second->activate();
  ASSERT_TRUE(WaitFor(
      [&] { return !sheet->IsBusy() && doc->ItemColorClass(first, &KIVPrefs::GetGlobalKIVPrefs()) == 2; }, 30));
  sktest::RunResult read = sktest::Run({"exiftool", "-s", "-s", "-s", "-XMP-skarda:ColorClass", file});
  EXPECT_EQ(read.out, "2\n") << read.err;

  // With nothing selected the Image menu's selection commands grey out.
  sheet->Grid().SelectNone();
  colours = sktest::OpenMenu(*bar, "Image", "Set Color Class");
  ASSERT_NE(colours, nullptr);
  EXPECT_FALSE(sktest::FindMenuItem(*colours, GetColorClassName(2))->get_sensitive());
  bar->cancel();

  // Tools > Set Sequence opens its dialog; Escape closes it.
  Gtk::Menu* tools = sktest::OpenMenu(*bar, "Tools");
  ASSERT_NE(tools, nullptr);
  Gtk::MenuItem* setSequence = sktest::FindMenuItem(*tools, "Set Sequence…");
  ASSERT_NE(setSequence, nullptr);
  bar->cancel();
  std::string dialogTitle;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    dialogTitle = dialog.get_title();
    sktest::XdotoolOk({"windowfocus", "--sync", XidOf(dialog)});
    sktest::XdotoolOk({"key", "Escape"});
  });
  setSequence->activate();
  EXPECT_FALSE(dialogTitle.empty());
  EXPECT_EQ(SKModal::Depth(), 0);

  // A photo copied into the folder by another program appears by itself.
  std::filesystem::copy_file(samples + "/Canon_EOS_350D.jpg", folder + "/Added by hand.jpg");
  EXPECT_TRUE(WaitFor([&] { return sheet->GetNumItems() == 45; }, 15)) << sheet->GetNumItems();
}
