#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <glibmm/spawn.h>
#include <gtkmm/eventbox.h>

#include <string>
#include <vector>

#include "GtkTestSupport.h"
#include "Source_GTK/Framework/SmallControls.h"

namespace {

// Real clicks through the X server, so that the window system's hit-testing decides
// who gets them.
TEST(NoHitTabViewTest, EmptyPageLetsClicksThroughButNotItsControls) {
  sktest::EnsureGtk();
  Gtk::Window window;
  NoHitTabView tabs;
  Gtk::EventBox behindBox;
  Gtk::Fixed page;
  Gtk::Button button("On page");
  int behindPresses = 0, buttonClicks = 0;
  behindBox.set_size_request(300, 200);
  behindBox.signal_button_press_event().connect([&](GdkEventButton*) {
    ++behindPresses;
    return true;
  });
  button.signal_clicked().connect([&] { ++buttonClicks; });
  tabs.Behind().put(behindBox, 0, 0);
  page.put(button, 20, 20);
  tabs.Notebook().append_page(page, "Page");
  window.add(tabs);
  window.set_default_size(300, 200);
  window.show_all();
  window.present();
  sktest::PumpEvents(300);

  // xdotool moves the real pointer and clicks through XTest, so the server and
  // GDK decide which window gets the press.
  auto click = [&](Gtk::Widget& target, int x, int y) {
    int wx = 0, wy = 0, ox = 0, oy = 0;
    target.translate_coordinates(window, x, y, wx, wy);
    window.get_window()->get_origin(ox, oy);
    std::vector<std::string> argv = {"xdotool", "mousemove", "--sync", std::to_string(ox + wx),
                                     std::to_string(oy + wy), "click", "1"};
    int status = -1;
    Glib::spawn_sync("", argv, Glib::SPAWN_SEARCH_PATH, {}, nullptr, nullptr, &status);
    ASSERT_EQ(status, 0) << "xdotool failed";
    sktest::PumpEvents(200);
  };
  click(page, page.get_allocated_width() - 10, page.get_allocated_height() - 10);
  EXPECT_EQ(behindPresses, 1);
  EXPECT_EQ(buttonClicks, 0);
  click(button, 5, 5);
  EXPECT_EQ(buttonClicks, 1);
  EXPECT_EQ(behindPresses, 1);
}

// Tabless, the pages change only through ShowPage; the view asks for the larger
// of its layers, which an overlay alone would not (it asks for what is behind).
TEST(NoHitTabViewTest, TablessPagesSwitchAndTheViewAsksForTheLargerLayer) {
  sktest::EnsureGtk();
  NoHitTabView tabs;
  tabs.show();
  tabs.MakeTabless();
  EXPECT_FALSE(tabs.Notebook().get_show_tabs());
  EXPECT_FALSE(tabs.Notebook().get_show_border());
  EXPECT_EQ(tabs.ShownPage(), -1);
  Gtk::Fixed small, wide, tall;
  small.set_size_request(40, 20);
  wide.set_size_request(300, 30);
  tall.set_size_request(50, 120);
  EXPECT_EQ(tabs.AddPage(small), 0);
  EXPECT_EQ(tabs.AddPage(wide), 1);
  EXPECT_EQ(tabs.AddPage(tall), 2);
  struct Step {
    int show, shown;
  } steps[] = {{2, 2}, {0, 0}, {3, 0}, {-1, 0}, {1, 1}};
  for (const Step& step : steps) {
    tabs.ShowPage(step.show);
    EXPECT_EQ(tabs.ShownPage(), step.shown) << step.show;
  }
  struct Behind {
    int width, height, askedWidth, askedHeight;
  } behinds[] = {{0, 0, 300, 120}, {500, 60, 500, 120}, {10, 400, 300, 400}};
  Gtk::EventBox box;
  box.show();
  tabs.Behind().put(box, 0, 0);
  for (const Behind& b : behinds) {
    box.set_size_request(b.width, b.height);
    int minimum = 0, natural = 0;
    tabs.get_preferred_width(minimum, natural);
    EXPECT_EQ(minimum, b.askedWidth) << b.width << "x" << b.height;
    tabs.get_preferred_height(minimum, natural);
    EXPECT_EQ(minimum, b.askedHeight) << b.width << "x" << b.height;
  }
  tabs.Behind().remove(box);
}

}  // namespace
