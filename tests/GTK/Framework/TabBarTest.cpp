// The notebook as the program's tab bar: cells in the style named "Skarda", the
// plain notebook tabs for any other name, the tab list of the overflow menu, and
// the drag image that fades between the tab and its page as a real pointer drags
// the tab out of the bar and back.
#include "Source_GTK/Framework/SKTabBar.h"

#include <glibmm/spawn.h>
#include <gtest/gtest.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/window.h>

#include <chrono>
#include <string>
#include <vector>

#include "Source_GTK/Framework/SKTheme.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

class TabBarTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void SetUp() override {
    SKThemeRegisterAtStartup(true);
    bar.SetStyleNamed("Skarda");
    for (auto* page : {&first, &second}) {
      page->set_size_request(400, 200);
      page->show();
    }
    bar.AppendTab(first, "First folder").SetCountProvider([] { return 12; });
    bar.AppendTab(second, "Second");
    notebook.set_group_name("sk-test-tabs");
    notebook.set_tab_detachable(first, true);
    notebook.set_tab_detachable(second, true);
    window.add(notebook);
    window.move(50, 50);
    window.show_all();
    window.present();
    sktest::PumpEvents(300);
  }
  void TearDown() override { SKThemeRegistry::Clear(); }
  // Moves the real pointer (xdotool through XTest) to a point of the widget, then
  // runs the button actions given there. The point must differ from the last one:
  // a synchronous move to where the pointer already is waits for nothing.
  void Pointer(Gtk::Widget& widget, int x, int y, const std::vector<std::string>& then = {}) {
    int ox = 0, oy = 0, wx = 0, wy = 0;
    widget.translate_coordinates(window, x, y, wx, wy);
    window.get_window()->get_origin(ox, oy);
    std::vector<std::string> argv = {"xdotool", "mousemove", "--sync", std::to_string(ox + wx), std::to_string(oy + wy)};
    argv.insert(argv.end(), then.begin(), then.end());
    int status = -1;
    Glib::spawn_sync("", argv, Glib::SPAWN_SEARCH_PATH, {}, nullptr, nullptr, &status);
    ASSERT_EQ(status, 0) << "xdotool failed";
    sktest::PumpEvents(60);
  }
  // Pumps until the cell's fade has ended (at most 5 s).
  static void WaitForFade(SKTabCellView& cell) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (cell.DragFade() && cell.DragFade()->IsAnimating() && std::chrono::steady_clock::now() < deadline)
      sktest::PumpEvents(20);
    sktest::PumpEvents(50);
  }

  Gtk::Window window;
  Gtk::Notebook notebook;
  SKTabBar bar{notebook};
  Gtk::DrawingArea first, second;
};

TEST_F(TabBarTest, TheStyleNameChoosesTheCellsAndTheListNamesEveryTab) {
  SKTabCellView* cell = SKTabBar::CellOf(notebook, first);
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(cell->Style(), nullptr);
  EXPECT_EQ(cell->Count(), 12);
  EXPECT_EQ(cell->get_allocated_height(), 22);
  EXPECT_EQ(cell->get_allocated_width(), static_cast<int>(cell->Style()->DesiredWidthOfTabCell(cell->CellState())));
  EXPECT_TRUE(notebook.get_style_context()->has_class("sk-tabstyle"));
  EXPECT_TRUE(notebook.get_scrollable());
  bar.SetTabTitle(second, "Renamed");
  EXPECT_EQ(SKTabBar::CellOf(notebook, second)->Title(), "Renamed");
  EXPECT_EQ(notebook.get_menu_label_text(second), "Renamed");

  bar.SetStyleNamed("Metal");
  sktest::PumpEvents(50);
  EXPECT_EQ(cell->Style(), nullptr);
  EXPECT_FALSE(notebook.get_style_context()->has_class("sk-tabstyle"));
  EXPECT_EQ(bar.StyleName(), "");
}

// The grey of a pixel of the widget drawn alone.
int GreyOf(Gtk::Widget& widget, int x, int y) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, widget.get_allocated_width(),
                                             widget.get_allocated_height());
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr->cobj());
  surface->flush();
  const unsigned char* pixel = surface->get_data() + y * surface->get_stride() + 4 * x;
  return pixel[1];
}

TEST_F(TabBarTest, TheSelectedTabStandsOutInKeyAndMainWindowsOnly) {
  SKTabCellView& cell = *SKTabBar::CellOf(notebook, first);
  ASSERT_TRUE(cell.CellState().selected);
  Gtk::Window panel;
  panel.set_transient_for(window);
  panel.show();
  sktest::PumpEvents(100);
  const int x = cell.get_allocated_width() - 3, y = 12;

  sktest::SendWindowFocus(panel, false);
  sktest::SendWindowFocus(window, true);
  EXPECT_EQ(SKTabWindowStateOf(cell), SKTabWindowState::kKey);
  const int key = GreyOf(cell, x, y);
  sktest::SendWindowFocus(window, false);
  sktest::SendWindowFocus(panel, true);
  EXPECT_EQ(SKTabWindowStateOf(cell), SKTabWindowState::kMain);
  EXPECT_EQ(GreyOf(cell, x, y), key);
  EXPECT_LT(key, 180) << "not the gradient";
  sktest::SendWindowFocus(panel, false);
  EXPECT_EQ(SKTabWindowStateOf(cell), SKTabWindowState::kInactive);
  EXPECT_NEAR(GreyOf(cell, x, y), 216, 1);  // flat white 0.847
}

TEST_F(TabBarTest, ADraggedTabFadesToItsPageOffTheBarAndBackOverIt) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SKTabCellView& cell = *SKTabBar::CellOf(notebook, first);
  const int x = cell.get_allocated_width() / 2, y = cell.get_allocated_height() / 2;
  Pointer(cell, x, y, {"mousedown", "1"});
  // Down into the page: the notebook starts its drag and the cell becomes the image.
  for (int step = 1; step <= 10; ++step) Pointer(first, x, step * 15);
  ASSERT_TRUE(cell.IsDragging()) << "the drag did not start";
  EXPECT_TRUE(cell.ShowsPagePicture());
  WaitForFade(cell);
  EXPECT_DOUBLE_EQ(cell.PictureWeight(), 1.0);
  EXPECT_GT(cell.get_allocated_height(), 22) << "the image did not grow to the page picture";

  // Back over the bar: the tab again.
  Pointer(notebook, notebook.get_allocated_width() - 80, 10);
  Pointer(notebook, notebook.get_allocated_width() - 70, 10);
  EXPECT_FALSE(cell.ShowsPagePicture());
  WaitForFade(cell);
  EXPECT_DOUBLE_EQ(cell.PictureWeight(), 0.0);

  Pointer(notebook, notebook.get_allocated_width() - 60, 10, {"mouseup", "1"});
  sktest::PumpEvents(200);
  EXPECT_FALSE(cell.IsDragging());
  EXPECT_EQ(notebook.get_n_pages(), 2);
  EXPECT_EQ(cell.get_allocated_height(), 22);
}

}  // namespace
