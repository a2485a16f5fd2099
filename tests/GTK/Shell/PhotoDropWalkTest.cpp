// Photos dragged out of the grid with the real pointer (xdotool through XTest) and
// dropped on another tab's label, a navigator folder or another window's grid:
// moved into that folder, copied with Ctrl held; a drop that does nothing changes
// no file. After every drop the drag image is gone from the X server's screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Browser/FileSysNavigatorViewData.h"
#include "Document/FileSysNode.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/FileSysNavigatorView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Browser/ContactSheetWindowController.h"
#include "Source_GTK/Framework/SKTabBar.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/PhotoDragSupport.h"
#include "tests/support/SettingsStoreSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using sktest::DragTo;
using sktest::MiddleOf;
using sktest::PhotoPoint;

// The windows the X server shows that no window manager places (menus, tooltips,
// drag images) and that draw on the screen, as "id WxH at X,Y", read from the
// server itself.
std::vector<std::string> MappedOverrideRedirectWindows() {
  std::vector<std::string> shown;
  const sktest::RunResult tree = sktest::Run({"xwininfo", "-root", "-children"});
  static const std::regex child(R"(^\s+(0x[0-9a-f]+) )");
  std::istringstream lines(tree.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, child)) continue;
    const std::string info = sktest::Run({"xwininfo", "-id", m[1]}).out;
    if (info.find("Map State: IsViewable") == std::string::npos) continue;
    if (info.find("Override Redirect State: yes") == std::string::npos) continue;
    if (info.find("Class: InputOnly") != std::string::npos) continue;  // draws nothing
    auto number = [&info](const char* field) {
      std::smatch value;
      const std::regex pattern(std::string(field) + R"(:\s+(-?\d+))");
      return std::regex_search(info, value, pattern) ? std::stoi(value[1]) : 0;
    };
    const int x = number("Absolute upper-left X"), y = number("Absolute upper-left Y");
    const int width = number("Width"), height = number("Height");
    // The toolkit keeps its drag helpers' windows mapped off the screen.
    if (x + width <= 0 || y + height <= 0) continue;
    shown.push_back(std::string(m[1]) + " " + std::to_string(width) + "x" + std::to_string(height) + " at " +
                    std::to_string(x) + "," + std::to_string(y));
  }
  return shown;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += item + "; ";
  return out;
}

class PhotoDropWalkTest : public sktest::ShellBrowserFixture {
 protected:
  // The navigator lists one volume, the test's folder, and nothing of the machine.
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    volume = sktest::MakeTempDir("photodrop");
    FileSysNavigatorViewData::Sources sources;
    sources.volumes = [this] { return std::vector<NavigatorPlace>{{"Vol", volume}}; };
    sources.sidebarItems = [](std::vector<NavigatorPlace>& items) {
      items.clear();
      return true;
    };
    new FileSysNavigatorViewData(sources);
  }
  void TearDown() override {
    ShellBrowserFixture::TearDown();
    FileSysNavigatorViewData::sharedNavigatorViewDataTerminate();
  }
  // A folder of the volume holding copies of the camera JPEGs, opened as a tab in
  // the front window; null without the files.
  CSKDoc* Open(const std::string& name, const std::vector<std::string>& photos, std::string& folder) {
    folder = volume + "/" + name;
    fs::create_directories(folder);
    for (const std::string& photo : photos) {
      const std::string from = sktest::TestDataPath("jpeg/exif/" + photo);
      if (from.empty()) return nullptr;
      fs::copy_file(from, folder + "/" + photo);
    }
    CSKDoc* doc = controller.NewDocumentFromPath(folder, nullptr);
    sktest::PumpEvents(50);
    return doc;
  }
  // The screen point of the navigator's row for the folder of the volume.
  static std::pair<int, int> NavigatorRowPoint(ContactSheetWindow& window, const std::string& name) {
    FileSysNavigatorView& view = window.navigatorPane()->view();
    // The volume's folders as they are now (the tree read it before they were made).
    if (view.itemAtRow(0)->rescanForChildren()) view.reloadData();
    view.expandItem(view.itemAtRow(0));
    sktest::PumpEvents(100);
    for (int row = 0; row < view.numberOfRows(); ++row) {
      FileSysNode* node = view.itemAtRow(row);
      if (!node || node->itemName() != name) continue;
      view.scrollRowToVisible(row);
      sktest::PumpEvents(50);
      const Gdk::Rectangle r = view.rectOfRow(row);
      int wx = 0, wy = 0, x = 0, y = 0;
      view.convert_bin_window_to_widget_coords(r.get_x() + 40, r.get_y() + r.get_height() / 2, wx, wy);
      EXPECT_TRUE(sktest::ScreenPointOf(view, wx, wy, x, y));
      return {x, y};
    }
    ADD_FAILURE() << "no navigator row " << name;
    return {0, 0};
  }
  // Waits until the X server shows no more windows of that kind than before the
  // drags; the pointer leaves the windows first, so that no tooltip counts.
  static void ExpectNoDragImageLeft(const std::vector<std::string>& before) {
    sktest::Xdotool({"mousemove", "1590", "1190"}, 100);
    std::vector<std::string> shown;
    EXPECT_TRUE(sktest::WaitFor(
        [&] {
          shown = MappedOverrideRedirectWindows();
          return shown == before;
        },
        10))
        << "still on the screen: " << Joined(shown) << " (before the drag: " << Joined(before) << ")";
  }
  std::string volume;
};

TEST_F(PhotoDropWalkTest, DropOnAnotherTabsLabelMovesOrCopiesAndLeavesNoDragImage) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("xwininfo");
  std::string studioFolder, harbourFolder;
  CSKDoc* studio = Open("Studio", {"Apple_iPhone_6.jpg"}, studioFolder);
  CSKDoc* harbour = Open("Harbour", {"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Nikon_D40.jpg"}, harbourFolder);
  if ((!studio || !harbour) && !sktest::LastMissingTestData().empty()) SK_MISSING_TESTDATA();
  ASSERT_TRUE(studio && harbour);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  window->present();
  ASSERT_TRUE(sktest::MoveWindowTo(*window, 0, 0));
  ContactSheetWindowController* tabs = window->windowController();
  ASSERT_EQ(tabs->numberOfTabs(), 2);
  CContactSheetView* studioSheet = tabs->viewAtIndex(0);
  CContactSheetView* harbourSheet = tabs->viewAtIndex(1);
  ASSERT_EQ(window->selectedContactSheetView(), harbourSheet);
  ASSERT_TRUE(sktest::WaitFor([&] { return !harbourSheet->IsBusy() && harbourSheet->GetNumItems() == 3; }, 60));
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
  const std::vector<std::string> shownBefore = MappedOverrideRedirectWindows();

  enum Target { kOtherTab, kOwnTab, kMenuBar };
  enum Outcome { kMoved, kCopied, kNothing };
  const struct {
    const char* photo;
    Target target;
    bool ctrl;
    Outcome outcome;
  } cases[] = {
      {"Canon_EOS_1000D.jpg", kOtherTab, false, kMoved},
      {"Canon_EOS_350D.jpg", kOtherTab, true, kCopied},
      {"Nikon_D40.jpg", kOwnTab, false, kNothing},
      {"Nikon_D40.jpg", kMenuBar, false, kNothing},
      {"Nikon_D40.jpg", kOwnTab, true, kNothing},
  };
  for (const auto& c : cases) {
    static const char* const kOnto[] = {" on the other tab", " on its own tab", " on the menu bar"};
    SCOPED_TRACE(std::string(c.photo) + kOnto[c.target] + (c.ctrl ? " with Ctrl" : ""));
    const std::string source = harbourFolder + "/" + c.photo;
    const std::string dest = studioFolder + "/" + c.photo;
    const std::string bytes = sktest::ReadFile(source);
    ASSERT_FALSE(bytes.empty());
    const size_t studioCount = std::distance(fs::directory_iterator(studioFolder), fs::directory_iterator());
    const size_t harbourCount = std::distance(fs::directory_iterator(harbourFolder), fs::directory_iterator());

    // The photo alone is selected, as the user clicks it.
    ASSERT_TRUE(sktest::WaitFor([&] { return !harbourSheet->IsBusy(); }, 30));
    const auto from = PhotoPoint(*harbourSheet, c.photo);
    sktest::Xdotool({"mousemove", "--sync", std::to_string(from.first), std::to_string(from.second)}, 50);
    sktest::Xdotool({"click", "1"}, 200);
    ASSERT_TRUE(sktest::WaitFor([&] { return harbourSheet->NumItemsSelected() == 1; }, 5));

    std::pair<int, int> to;
    if (c.target == kOtherTab) to = MiddleOf(*SKTabBar::CellOf(window->tabView(), *studioSheet));
    else if (c.target == kOwnTab) to = MiddleOf(*SKTabBar::CellOf(window->tabView(), *harbourSheet));
    else to = MiddleOf(*sktest::FindMenuBar(window));
    DragTo(from, to, c.ctrl);

    if (c.outcome == kMoved) {
      EXPECT_TRUE(sktest::WaitFor([&] { return fs::exists(dest) && !fs::exists(source); }, 20))
          << "the photo was not moved";
      EXPECT_TRUE(sktest::ReadFile(dest) == bytes) << "the moved photo changed";
    } else if (c.outcome == kCopied) {
      EXPECT_TRUE(sktest::WaitFor([&] { return fs::exists(dest) && fs::exists(source); }, 20))
          << "the photo was not copied";
      EXPECT_TRUE(sktest::ReadFile(dest) == bytes) << "the copy differs";
      EXPECT_TRUE(sktest::ReadFile(source) == bytes) << "the copied photo changed";
    } else {
      sktest::PumpEvents(500);
      EXPECT_TRUE(sktest::ReadFile(source) == bytes) << "the photo changed";
      EXPECT_EQ(std::distance(fs::directory_iterator(harbourFolder), fs::directory_iterator()), harbourCount);
      EXPECT_EQ(std::distance(fs::directory_iterator(studioFolder), fs::directory_iterator()), studioCount);
    }
    // The drag image goes with the drop.
    ExpectNoDragImageLeft(shownBefore);
    // The grid takes clicks again: its drag is over.
    EXPECT_TRUE(harbourSheet->DraggedDocumentCells().empty());
    ASSERT_TRUE(sktest::WaitFor([&] { return !harbourSheet->IsBusy() && !studioSheet->IsBusy(); }, 30));
  }
  // Both sheets show what their folders now hold.
  EXPECT_TRUE(sktest::WaitFor([&] { return harbourSheet->GetNumItems() == 2 && studioSheet->GetNumItems() == 3; }, 20))
      << harbourSheet->GetNumItems() << " and " << studioSheet->GetNumItems();
}

// The same gestures onto a folder of the navigator and onto the grid of a sheet in
// another window.
TEST_F(PhotoDropWalkTest, DropOnANavigatorFolderOrAnotherWindowsGridMovesOrCopies) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("xwininfo");
  std::string studioFolder, elsewhereFolder, harbourFolder;
  // "Studio" is only a folder of the volume; "Elsewhere" opens in the first window,
  // "Harbour" in a second one.
  fs::create_directories(volume + "/Studio");
  studioFolder = volume + "/Studio";
  CSKDoc* elsewhere = Open("Elsewhere", {"Apple_iPhone_6.jpg"}, elsewhereFolder);
  if (!elsewhere && !sktest::LastMissingTestData().empty()) SK_MISSING_TESTDATA();
  ASSERT_NE(elsewhere, nullptr);
  ContactSheetWindow* first = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(first, nullptr);
  // File > New Window, then the folder opens in that window, the front one.
  ChooseMenuItem(first, "File", "New Window");
  ContactSheetWindow* window = nullptr;
  ASSERT_TRUE(sktest::WaitFor([&] {
    window = GetShellBrowserSeam().KeyContactSheetWindow();
    return window && window != first && window->get_mapped();
  }, 30));
  CSKDoc* harbour = Open("Harbour", {"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Nikon_D40.jpg", "Nikon_D90.jpg"},
                         harbourFolder);
  if (!harbour && !sktest::LastMissingTestData().empty()) SK_MISSING_TESTDATA();
  ASSERT_NE(harbour, nullptr);
  ASSERT_EQ(GetShellBrowserSeam().KeyContactSheetWindow(), window);
  ASSERT_NE(window, first);
  for (ContactSheetWindow* w : {first, window}) {
    w->resize(780, 900);
    w->present();
  }
  ASSERT_TRUE(sktest::MoveWindowTo(*first, 0, 0));
  ASSERT_TRUE(sktest::MoveWindowTo(*window, 800, 0));
  CContactSheetView* harbourSheet = window->selectedContactSheetView();
  CContactSheetView* elsewhereSheet = first->selectedContactSheetView();
  ASSERT_EQ(harbourSheet->Document(), harbour);
  ASSERT_EQ(elsewhereSheet->Document(), elsewhere);
  ASSERT_TRUE(sktest::WaitFor([&] { return !harbourSheet->IsBusy() && harbourSheet->GetNumItems() == 4; }, 60));
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
  sktest::PumpEvents(300);
  const std::vector<std::string> shownBefore = MappedOverrideRedirectWindows();

  enum Target { kNavigatorFolder, kOtherWindowsGrid };
  const struct {
    const char* photo;
    Target target;
    bool ctrl;
  } cases[] = {
      {"Canon_EOS_1000D.jpg", kNavigatorFolder, false},
      {"Canon_EOS_350D.jpg", kNavigatorFolder, true},
      {"Nikon_D40.jpg", kOtherWindowsGrid, false},
      {"Nikon_D90.jpg", kOtherWindowsGrid, true},
  };
  for (const auto& c : cases) {
    static const char* const kOnto[] = {" on the navigator's Studio", " on the other window's grid"};
    SCOPED_TRACE(std::string(c.photo) + kOnto[c.target] + (c.ctrl ? " with Ctrl" : ""));
    const std::string source = harbourFolder + "/" + c.photo;
    const std::string dest = (c.target == kNavigatorFolder ? studioFolder : elsewhereFolder) + "/" + c.photo;
    const std::string bytes = sktest::ReadFile(source);
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(sktest::WaitFor([&] { return !harbourSheet->IsBusy(); }, 30));
    // The photos' window in front and focused, as the user clicks into it.
    window->get_window()->raise();
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
    const auto from = PhotoPoint(*harbourSheet, c.photo);
    sktest::Xdotool({"mousemove", "--sync", std::to_string(from.first), std::to_string(from.second)}, 50);
    sktest::Xdotool({"click", "1"}, 200);
    ASSERT_TRUE(sktest::WaitFor([&] { return harbourSheet->NumItemsSelected() == 1; }, 5));
    std::pair<int, int> to;
    if (c.target == kNavigatorFolder) {
      to = NavigatorRowPoint(*window, "Studio");
    } else {
      // The left half of the other window's grid, which the second window does not cover.
      int x = 0, y = 0;
      Gtk::Widget& grid = elsewhereSheet->DrawingArea();
      ASSERT_TRUE(sktest::ScreenPointOf(grid, 40, grid.get_allocated_height() - 40, x, y));
      ASSERT_LT(x, 800);
      to = {x, y};
    }
    DragTo(from, to, c.ctrl);
    if (c.ctrl) {
      EXPECT_TRUE(sktest::WaitFor([&] { return fs::exists(dest) && fs::exists(source); }, 20))
          << "the photo was not copied: it is " << (fs::exists(source) ? "" : "not ") << "where it was and "
          << (fs::exists(dest) ? "" : "not ") << "where it was dropped";
      EXPECT_TRUE(sktest::ReadFile(source) == bytes) << "the copied photo changed";
    } else {
      EXPECT_TRUE(sktest::WaitFor([&] { return fs::exists(dest) && !fs::exists(source); }, 20))
          << "the photo was not moved: it is " << (fs::exists(source) ? "" : "not ") << "where it was and "
          << (fs::exists(dest) ? "" : "not ") << "where it was dropped";
    }
    EXPECT_TRUE(sktest::ReadFile(dest) == bytes) << "what arrived differs";
    ExpectNoDragImageLeft(shownBefore);
    EXPECT_TRUE(harbourSheet->DraggedDocumentCells().empty());
    ASSERT_TRUE(sktest::WaitFor([&] { return !harbourSheet->IsBusy() && !elsewhereSheet->IsBusy(); }, 30));
  }
  EXPECT_TRUE(
      sktest::WaitFor([&] { return harbourSheet->GetNumItems() == 2 && elsewhereSheet->GetNumItems() == 3; }, 20))
      << harbourSheet->GetNumItems() << " and " << elsewhereSheet->GetNumItems();

  // A folder dragged out of the navigator and let go over the menu bar: nothing
  // moves, and its drag image goes too.
  {
    SCOPED_TRACE("the navigator's Studio on the menu bar");
    window->get_window()->raise();
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
    const auto from = NavigatorRowPoint(*window, "Studio");
    bool began = false;
    sigc::connection watch = window->navigatorPane()->view().signal_drag_begin().connect(
        [&began](const Glib::RefPtr<Gdk::DragContext>&) { began = true; });
    DragTo(from, MiddleOf(*sktest::FindMenuBar(window)), false);
    sktest::PumpEvents(500);
    watch.disconnect();
    EXPECT_TRUE(began) << "no drag started from the navigator";
    EXPECT_TRUE(fs::is_directory(studioFolder));
    EXPECT_EQ(std::distance(fs::directory_iterator(studioFolder), fs::directory_iterator()), 2);
    ExpectNoDragImageLeft(shownBefore);
  }
}

// A folder dragged out of one window's navigator and let go over another window's
// grid: that sheet shows the folder, and its window's navigator goes to the folder
// only when "Show the path in the navigator" is on, which a first start leaves off
// as the preferences window shows it.
TEST_F(PhotoDropWalkTest, AFolderDroppedOnAGridIsShownAndTheNavigatorFollowsOnlyWhenAskedTo) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  // A first start: no stored settings, every group at its rows' defaults.
  SettingsStore firstStart;
  sktest::CurrentStore use(firstStart);
  // The sheets opened below keep this store: their windows close before it ends.
  struct CloseWindowsFirst {
    ~CloseWindowsFirst() { CloseAllWindows(); }
  } closeWindowsFirst;
  CPreferences::GetPreferences()->DeleteValue("FileSysNavigatorShowPath");
  ASSERT_EQ(GetLaunchingSettings().fileSysNavigatorShowPath, 0);

  // The folders to drop, there before the navigators first read the volume.
  for (const char* name : {"Harbour", "Lake", "Meadow"}) fs::create_directories(volume + "/" + name);
  std::string studioFolder, elsewhereFolder;
  CSKDoc* studio = Open("Studio", {"Apple_iPhone_6.jpg"}, studioFolder);
  if (!studio && !sktest::LastMissingTestData().empty()) SK_MISSING_TESTDATA();
  ASSERT_NE(studio, nullptr);
  ContactSheetWindow* first = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(first, nullptr);
  ChooseMenuItem(first, "File", "New Window");
  ContactSheetWindow* other = nullptr;
  ASSERT_TRUE(sktest::WaitFor([&] {
    other = GetShellBrowserSeam().KeyContactSheetWindow();
    return other && other != first && other->get_mapped();
  }, 30));
  CSKDoc* elsewhere = Open("Elsewhere", {"Canon_EOS_1000D.jpg"}, elsewhereFolder);
  if (!elsewhere && !sktest::LastMissingTestData().empty()) SK_MISSING_TESTDATA();
  ASSERT_NE(elsewhere, nullptr);
  for (ContactSheetWindow* w : {first, other}) {
    w->resize(780, 900);
    w->present();
  }
  ASSERT_TRUE(sktest::MoveWindowTo(*first, 0, 0));
  ASSERT_TRUE(sktest::MoveWindowTo(*other, 800, 0));
  CContactSheetView* sheet = first->selectedContactSheetView();
  ASSERT_EQ(sheet->Document(), studio);
  FileSysNavigatorView& navigator = first->navigatorPane()->view();
  // Paths with and without the folder's closing slash.
  auto plain = [](std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  };

  const struct {
    const char* folder;
    int32_t showPath;  // -1: as a first start leaves it
    bool follows;
  } cases[] = {{"Harbour", -1, false}, {"Lake", 1, true}, {"Meadow", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " with the switch " + std::to_string(c.showPath));
    if (c.showPath >= 0) GetLaunchingSettings().fileSysNavigatorShowPath = c.showPath;
    const std::string folder = volume + "/" + c.folder;
    ASSERT_TRUE(sktest::WaitFor([&] { return !sheet->IsBusy(); }, 30));
    ASSERT_NE(plain(navigator.selectedPath()), folder);
    other->get_window()->raise();
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*other)}).exitCode, 0);
    // The other window reads the volume's folders again; this window's rows still
    // show them as they were, and its navigator finds the folder all the same.
    const auto from = NavigatorRowPoint(*other, c.folder);
    if (c.follows) ASSERT_LT(navigator.rowForPath(folder), 0) << "this window's rows show the folder already";
    int x = 0, y = 0;
    Gtk::Widget& grid = sheet->DrawingArea();
    ASSERT_TRUE(sktest::ScreenPointOf(grid, 40, grid.get_allocated_height() - 40, x, y));
    ASSERT_LT(x, 800);
    DragTo(from, {x, y}, false);
    ASSERT_TRUE(sktest::WaitFor([&] { return plain(sheet->Document()->PrimaryDocumentPath()) == folder; }, 20))
        << "the sheet shows " << sheet->Document()->PrimaryDocumentPath();
    sktest::PumpEvents(300);
    if (c.follows)
      EXPECT_EQ(plain(navigator.selectedPath()), folder);
    else
      EXPECT_NE(plain(navigator.selectedPath()), folder);
  }
  CloseAllWindows();
}

}  // namespace
