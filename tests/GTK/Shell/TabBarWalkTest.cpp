// Two folders opened as contact sheets in the real browser window: their tabs in
// the program's style show the folder names and photo counts, follow a drag with
// the real pointer into another order, and close with their close buttons.
#include <gtest/gtest.h>

#include <glibmm/spawn.h>
#include <gtkmm/accellabel.h>
#include <gtkmm/menubar.h>
#include <gtkmm/notebook.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Browser/ContactSheetWindowController.h"
#include "Source_GTK/Framework/SKTabBar.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/PhotographersDaySupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class TabBarWalkTest : public sktest::ShellBrowserFixture {
 protected:
  // A folder holding copies of the first `count` camera JPEGs, opened as the user does.
  CSKDoc* Open(const std::string& name, int count) {
    const char* photos[] = {"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Apple_iPhone_6.jpg"};
    const std::string folder = sktest::MakeTempDir("tabbar") + "/" + name;
    std::filesystem::create_directories(folder);
    for (int n = 0; n < count; ++n) {
      const std::string from = sktest::TestDataPath(std::string("jpeg/exif/") + photos[n]);
      if (from.empty()) return nullptr;
      std::filesystem::copy_file(from, folder + "/" + photos[n]);
    }
    CSKDoc* doc = controller.NewDocumentFromPath(folder, nullptr);
    sktest::PumpEvents(50);
    return doc;
  }
  // Moves the real pointer (xdotool through XTest) to a point of the widget and
  // runs the given button actions there, letting the program see each step.
  void Pointer(Gtk::Widget& widget, int x, int y, const std::vector<std::string>& then) {
    int ox = 0, oy = 0, wx = 0, wy = 0;
    Gtk::Window* top = dynamic_cast<Gtk::Window*>(widget.get_toplevel());
    ASSERT_NE(top, nullptr);
    widget.translate_coordinates(*top, x, y, wx, wy);
    top->get_window()->get_origin(ox, oy);
    std::vector<std::string> argv = {"xdotool", "mousemove", "--sync", std::to_string(ox + wx), std::to_string(oy + wy)};
    argv.insert(argv.end(), then.begin(), then.end());
    int status = -1;
    Glib::spawn_sync("", argv, Glib::SPAWN_SEARCH_PATH, {}, nullptr, nullptr, &status);
    ASSERT_EQ(status, 0) << "xdotool failed";
    sktest::PumpEvents(60);
  }
  static SKTabCellView& Cell(ContactSheetWindow& window, CContactSheetView* view) {
    SKTabCellView* cell = SKTabBar::CellOf(window.tabView(), *view);
    EXPECT_NE(cell, nullptr);
    return *cell;
  }
};

TEST_F(TabBarWalkTest, TabsShowTitlesAndCountsReorderAndClose) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  CSKDoc* first = Open("Harbour at dawn", 3);
  CSKDoc* second = Open("Studio", 2);
  ASSERT_TRUE(first && second) << "camera test files not present";
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  window->present();
  ContactSheetWindowController* tabs = window->windowController();
  ASSERT_EQ(tabs->numberOfTabs(), 2);
  CContactSheetView* one = tabs->viewAtIndex(0);
  CContactSheetView* two = tabs->viewAtIndex(1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((one->GetNumItems() < 3 || two->GetNumItems() < 2) && std::chrono::steady_clock::now() < deadline)
    sktest::PumpEvents(20);
  tabs->tabBar().RefreshCounts();
  sktest::PumpEvents(100);

  // The style named "Skarda" draws the tabs; each shows its folder and photo count.
  EXPECT_EQ(tabs->tabBar().StyleName(), "Skarda");
  SKTabCellView& cellOne = Cell(*window, one);
  SKTabCellView& cellTwo = Cell(*window, two);
  ASSERT_NE(cellOne.Style(), nullptr);
  EXPECT_EQ(cellOne.Title(), "Harbour at dawn");
  EXPECT_EQ(cellTwo.Title(), "Studio");
  EXPECT_EQ(cellOne.Count(), 3);
  EXPECT_EQ(cellTwo.Count(), 2);
  EXPECT_EQ(window->tabView().get_menu_label_text(*one), "Harbour at dawn");
  // The badge has its room: the tab is as wide as the style asks.
  const SKTabCell stateTwo = cellTwo.CellState();
  EXPECT_TRUE(stateTwo.selected);
  EXPECT_FALSE(cellOne.CellState().selected);
  EXPECT_TRUE(cellOne.CellState().stateFlags & SKTabCell::kRightNeighbourSelectedFlag);
  EXPECT_EQ(cellTwo.get_allocated_width(), static_cast<int>(cellTwo.Style()->DesiredWidthOfTabCell(stateTwo)));
  EXPECT_EQ(cellTwo.get_allocated_height(), 22);
  EXPECT_FALSE(cellTwo.Style()->ObjectCounterRectForTabCell(stateTwo).IsEmpty());

  // A drag of the first tab past the second puts it behind.
  const int y = cellOne.get_allocated_height() / 2;
  Pointer(cellOne, cellOne.get_allocated_width() / 2, y, {"mousedown", "1"});
  for (int step = 1; step <= 8; ++step)
    Pointer(cellTwo, cellTwo.get_allocated_width() * step / 8, y, {});
  Pointer(cellTwo, cellTwo.get_allocated_width() - 4, y, {"mouseup", "1"});
  sktest::PumpEvents(200);
  EXPECT_EQ(window->contactSheetViews(), (std::vector<CContactSheetView*>{two, one}));
  // Pressing the tab selected it, so the tab now left of it has no right edge.
  EXPECT_TRUE(Cell(*window, one).CellState().selected);
  EXPECT_TRUE(Cell(*window, two).CellState().stateFlags & SKTabCell::kRightNeighbourSelectedFlag);

  // The close button at the tab's left closes that tab and its folder only.
  const SKTabRect close = Cell(*window, two).CloseButtonRect();
  Pointer(Cell(*window, two), static_cast<int>(close.x + close.width / 2), static_cast<int>(close.y + close.height / 2),
          {"click", "1"});
  sktest::PumpEvents(200);
  ASSERT_EQ(tabs->numberOfTabs(), 1);
  EXPECT_EQ(tabs->viewAtIndex(0), one);
  // The closed folder's document is gone (only its pointer is compared).
  EXPECT_EQ(controller.Documents(), std::vector<CSKDoc*>{first});
  EXPECT_FALSE(first->IsClosed());
}

// Ctrl+Page Down and Ctrl+Page Up step to the next and the previous tab, round
// from the last to the first, as in a GTK notebook; the Window menu has both, off
// while the window has a single tab.
TEST_F(TabBarWalkTest, NextAndPreviousTabFromTheKeysAndTheWindowMenu) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_NE(Open("One", 1), nullptr) << "camera test files not present";
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  window->present();
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
  ASSERT_TRUE(sktest::WaitFor([&] { return window->is_active(); }, 10));
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  auto itemsOfWindowMenu = [&](bool& nextOn, bool& previousOn) {
    Gtk::Menu* menu = sktest::OpenMenu(*bar, "Window");
    ASSERT_NE(menu, nullptr);
    Gtk::MenuItem* next = sktest::FindMenuItem(*menu, "Select Next Tab");
    Gtk::MenuItem* previous = sktest::FindMenuItem(*menu, "Select Previous Tab");
    ASSERT_TRUE(next && previous);
    // The item's visible accelerator, as its label draws it.
    auto shownKey = [](Gtk::MenuItem& item) {
      std::pair<guint, guint> shown{0, 0};
      GList* closures = gtk_widget_list_accel_closures(GTK_WIDGET(item.gobj()));
      for (GList* l = closures; l; l = l->next) {
        auto* closure = static_cast<GClosure*>(l->data);
        GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
        GtkAccelKey* found = group ? gtk_accel_group_find(
                                         group, [](GtkAccelKey*, GClosure* c, gpointer data) -> gboolean { return c == data; },
                                         closure)
                                   : nullptr;
        if (found && (found->accel_flags & GTK_ACCEL_VISIBLE)) shown = {found->accel_key, guint(found->accel_mods)};
      }
      g_list_free(closures);
      return shown;
    };
    EXPECT_EQ(shownKey(*next), std::pair(guint(GDK_KEY_Page_Down), guint(GDK_CONTROL_MASK)));
    EXPECT_EQ(shownKey(*previous), std::pair(guint(GDK_KEY_Page_Up), guint(GDK_CONTROL_MASK)));
    nextOn = next->get_sensitive();
    previousOn = previous->get_sensitive();
    bar->cancel();
  };
  bool nextOn = true, previousOn = true;
  itemsOfWindowMenu(nextOn, previousOn);
  EXPECT_FALSE(nextOn);
  EXPECT_FALSE(previousOn);

  ASSERT_TRUE(Open("Two", 1) && Open("Three", 1));
  Gtk::Notebook& notebook = window->tabView();
  ASSERT_EQ(notebook.get_n_pages(), 3);
  itemsOfWindowMenu(nextOn, previousOn);
  EXPECT_TRUE(nextOn);
  EXPECT_TRUE(previousOn);
  notebook.set_current_page(0);
  sktest::PumpEvents(100);
  const struct {
    const char* key;
    int page;
  } steps[] = {{"ctrl+Next", 1}, {"ctrl+Next", 2}, {"ctrl+Next", 0}, {"ctrl+Prior", 2}, {"ctrl+Prior", 1}};
  for (const auto& step : steps) {
    sktest::Xdotool({"key", step.key}, 50);
    EXPECT_TRUE(sktest::WaitFor([&] { return notebook.get_current_page() == step.page; }, 5))
        << step.key << " gave tab " << notebook.get_current_page() << ", not " << step.page;
  }
  // The menu's item, chosen with the pointer.
  ASSERT_TRUE(sktest::day::ChooseFromMenuBar(*window, "Window", "Select Next Tab"));
  EXPECT_TRUE(sktest::WaitFor([&] { return notebook.get_current_page() == 2; }, 5)) << notebook.get_current_page();
  ASSERT_TRUE(sktest::day::ChooseFromMenuBar(*window, "Window", "Select Previous Tab"));
  EXPECT_TRUE(sktest::WaitFor([&] { return notebook.get_current_page() == 1; }, 5)) << notebook.get_current_page();
}

}  // namespace
