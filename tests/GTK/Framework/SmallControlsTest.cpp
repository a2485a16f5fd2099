/*
 * Feeds mouse events to a clickable text link and checks its look and the number of actions it
 * sends, then checks the native menu made from a CMenu. The link tests share a fixture that shows
 * the link in a window, counts its action signal and passes hand-built events through GTK's normal
 * dispatch. Each link test is a sequence in which every event builds on the state left by the one
 * before. The menu test needs no window, as it activates the items directly.
 */
#include <gtest/gtest.h>
#include <gtkmm/menuitem.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/SmallControls.h"

namespace {

using Look = ClickableText::Look;

struct ClickableTextTest : sktest::GtkReady, testing::Test {
  ClickableTextTest() {
    window.add(link);
    // The tests' coordinates rely on this size: (10,10) and (50,5) lie inside 100 by 20, while
    // (150,10) is past the right edge and (50,40) is below the bottom.
    link.set_size_request(100, 20);
    // The link has no GdkWindow until it is realized, and Send needs one, so the window is shown
    // and its pending events are handled first.
    window.show_all();
    sktest::PumpEvents(20);
    link.signal_action().connect([this] { ++actions; });
  }
  // A left-button event as the window system sends it, in the link's coordinates.
  void Send(GdkEventType type, double x, double y) {
    GdkEvent* event = gdk_event_new(type);
    // The link's own input window, which the window system sends its clicks to.
    GdkWindow* gdkWindow = link.get_window()->gobj();
    // get_window() may give the window of the parent when a widget has no visible window of its
    // own. The child window whose user data is the link is the one that receives its input; if
    // none matches, the event goes to the window found first.
    for (GList* l = gdk_window_peek_children(gdkWindow); l; l = l->next) {
      gpointer owner = nullptr;
      gdk_window_get_user_data(GDK_WINDOW(l->data), &owner);
      if (owner == link.gobj()) gdkWindow = GDK_WINDOW(l->data);
    }
    int ox = 0, oy = 0;
    if (type == GDK_MOTION_NOTIFY) {
      // gdk_event_free drops a reference to the event's window, so the event must be given one of
      // its own.
      event->motion.window = GDK_WINDOW(g_object_ref(gdkWindow));
      event->motion.x = x + ox;
      event->motion.y = y + oy;
      // The state says that button 1 is held, which makes the motion a drag and not a hover.
      event->motion.state = GDK_BUTTON1_MASK;
    } else {
      event->button.window = GDK_WINDOW(g_object_ref(gdkWindow));
      event->button.button = 1;
      event->button.x = x + ox;
      event->button.y = y + oy;
    }
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    // Dispatch is synchronous, so the caller can read the link's look as soon as Send returns.
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  Gtk::Window window;
  ClickableText link{"Visit"};
  int actions = 0;
};

TEST_F(ClickableTextTest, DragOutAndReleaseSendsNothing) {
  struct Step {
    GdkEventType type;
    double x, y;
    Look look;
  } steps[] = {{GDK_BUTTON_PRESS, 10, 10, Look::kTracking},
               {GDK_MOTION_NOTIFY, 150, 10, Look::kBasic},
               {GDK_MOTION_NOTIFY, 50, 5, Look::kTracking},
               {GDK_MOTION_NOTIFY, 50, 40, Look::kBasic},
               {GDK_BUTTON_RELEASE, 50, 40, Look::kBasic}};
  // The press starts tracking, leaving drops the look to kBasic, coming back restores kTracking,
  // and leaving again before the release means that no action is sent.
  for (const Step& step : steps) {
    Send(step.type, step.x, step.y);
    EXPECT_EQ(link.CurrentLook(), step.look) << step.type << " " << step.x << "," << step.y;
  }
  EXPECT_EQ(actions, 0);
  EXPECT_FALSE(link.BeenClicked());
}

TEST_F(ClickableTextTest, ReleaseInsideSendsOnceAndTurnsVisited) {
  Send(GDK_BUTTON_PRESS, 10, 10);
  Send(GDK_MOTION_NOTIFY, 150, 10);
  // The last motion was outside at x = 150 but the release is inside at x = 20, so it is the place
  // of the release that decides, not the look left by the last motion.
  Send(GDK_BUTTON_RELEASE, 20, 10);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(link.CurrentLook(), Look::kVisited);
  EXPECT_TRUE(link.GetLabel().get_style_context()->has_class("sk-link-visited"));
  // A release without a press sends nothing; a visited link dragged out stays purple.
  Send(GDK_BUTTON_RELEASE, 20, 10);
  Send(GDK_BUTTON_PRESS, 10, 10);
  Send(GDK_MOTION_NOTIFY, -5, 10);
  EXPECT_EQ(link.CurrentLook(), Look::kVisited);
  Send(GDK_BUTTON_RELEASE, -5, 10);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(link.CurrentLook(), Look::kVisited);
}

TEST(NativeMenuTest, ItemsInOrderReportTheirIds) {
  sktest::EnsureGtk();
  CMenu list;
  list.AppendMenu(0, 7, "Copy");
  list.AppendMenu(0, 9, "Move");
  // Id 7 is used twice to show that items are told apart by position and that ids need not be
  // unique.
  list.AppendMenu(0, 7, "Again");
  std::vector<int32_t> chosen;
  Gtk::Menu* menu = SKMakeNativeMenu(list, [&](int32_t id) { chosen.push_back(id); });
  // The test's own reference keeps the menu object valid through gtk_widget_destroy, until the
  // unref that ends the test.
  g_object_ref_sink(menu->gobj());
  std::vector<Gtk::Widget*> items = menu->get_children();
  ASSERT_EQ(items.size(), 3u);
  std::vector<std::string> titles;
  for (Gtk::Widget* w : items) titles.push_back(dynamic_cast<Gtk::MenuItem*>(w)->get_label());
  EXPECT_EQ(titles, (std::vector<std::string>{"Copy", "Move", "Again"}));
  dynamic_cast<Gtk::MenuItem*>(items[1])->activate();
  dynamic_cast<Gtk::MenuItem*>(items[2])->activate();
  // Items 1 and 2 were activated in that order, which gives their ids 9 and 7.
  EXPECT_EQ(chosen, (std::vector<int32_t>{9, 7}));
  gtk_widget_destroy(GTK_WIDGET(menu->gobj()));
  g_object_unref(menu->gobj());
}

}  // namespace
