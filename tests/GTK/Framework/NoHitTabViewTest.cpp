#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>

#include "GtkTestSupport.h"
#include "Source_GTK/Framework/SmallControls.h"

namespace {

// Real clicks through the X server, so that the window system's hit-testing decides
// who gets them.
// Off until a real click through the X server reaches the view behind the page.
TEST(NoHitTabViewTest, DISABLED_EmptyPageLetsClicksThroughButNotItsControls) {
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

  auto click = [&](Gtk::Widget& target, int x, int y) {
    int wx = 0, wy = 0;
    target.translate_coordinates(window, x, y, wx, wy);
    GdkWindow* gdkWindow = window.get_window()->gobj();
    gdk_test_simulate_button(gdkWindow, wx, wy, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
    sktest::PumpEvents(50);
    gdk_test_simulate_button(gdkWindow, wx, wy, 1, GdkModifierType(0), GDK_BUTTON_RELEASE);
    sktest::PumpEvents(100);
  };
  click(page, page.get_allocated_width() - 10, page.get_allocated_height() - 10);
  EXPECT_EQ(behindPresses, 1);
  EXPECT_EQ(buttonClicks, 0);
  click(button, 5, 5);
  EXPECT_EQ(buttonClicks, 1);
  EXPECT_EQ(behindPresses, 1);
}

}  // namespace
