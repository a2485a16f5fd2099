/*
 * Checks that CWnd reports the same rectangles it was given, for controls inside GTK containers
 * and for top-level windows, and that window placement respects the available screens. Rectangles
 * here are inclusive: right minus left is one less than the width in points, and the tests rely on
 * that throughout. Control and window tests go through MoveWindow, SetWindowPos and the matching
 * getters. The placement rules are first tested on SKPlaceWindowFrame with made-up monitors, then
 * through SetWindowOrigin with the same monitors installed by SKSetScreenProvider.
 */
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/fixed.h>
#include <gtkmm/layout.h>
#include <gtkmm/notebook.h>

#include "GtkTestSupport.h"
#include "TestSupport.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKScreens.h"
#include "Source_GTK/Framework/SKWindowController.h"

namespace {

class GeometryTest : public sktest::GtkReady, public testing::Test {
 protected:
  void SetUp() override {
    window.add(fixed);
    fixed.show();
  }
  // The provider is set through a free function and not held by the fixture, so fake screens
  // installed by one test would otherwise still be there for the next.
  void TearDown() override { SKSetScreenProvider(nullptr); }
  Gtk::Window window;
  Gtk::Fixed fixed;
};

TEST_F(GeometryTest, ControlMoveAndGetAreExactInverses) {
  // w and h are differences between edges, not point counts. MoveWindow(10, 20, 99, 49) asks GTK
  // for 100 by 50 points and reads back as 10, 20, 109, 69.
  struct Case {
    int32_t x, y, w, h;
    RECT expected;
  } cases[] = {
      {10, 20, 99, 49, {10, 20, 109, 69}},
      {0, 0, 0, 0, {0, 0, 0, 0}},  // a one-point control
      {-5, -7, 9, 9, {-5, -7, 4, 2}},
      {300, 250, 199, 21, {300, 250, 499, 271}},
  };
  Gtk::Layout layout;
  fixed.put(layout, 0, 0);
  Gtk::Button* first = nullptr;
  // Fixed and Layout each keep their own child positions, so both are tried. The list type is
  // spelled out because the two pointers differ in type and could not be deduced from the braces.
  for (Gtk::Container* parent : std::initializer_list<Gtk::Container*>{&fixed, &layout}) {
    for (const Case& c : cases) {
      auto* button = Gtk::manage(new Gtk::Button("b"));
      if (parent == &fixed)
        fixed.put(*button, 0, 0);
      else
        layout.put(*button, 0, 0);
      // Remembers the button placed with cases[0] in the Fixed, for the check after layout.
      if (!first) first = button;
      CWnd wnd;
      wnd.Attach(button);
      wnd.MoveWindow(c.x, c.y, c.w, c.h);
      int w, h;
      button->get_size_request(w, h);
      EXPECT_EQ(w, c.w + 1);
      EXPECT_EQ(h, c.h + 1);
      RECT r;
      wnd.GetWindowRect(&r);
      EXPECT_EQ(r, c.expected) << c.x << "," << c.y;
      // Feeds the rectangle back in: 109 - 10 gives 99 again. If the extra point were added in
      // only one direction, the control would grow or shrink on every round trip.
      wnd.MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
      RECT again;
      wnd.GetWindowRect(&again);
      EXPECT_EQ(again, r);
      RECT client;
      // The client rectangle starts at 0, 0 whatever the control's position, with the same
      // inclusive edges.
      wnd.GetClientRect(&client);
      EXPECT_EQ(client, (RECT{0, 0, c.w, c.h}));
    }
  }
  // The same after GTK has laid the window out.
  window.show_all();
  sktest::PumpEvents(30);
  CWnd wnd;
  // This is a new CWnd on a button whose earlier wrapper is gone, so the position must come from
  // the widget and its container, not from state kept in the wrapper.
  wnd.Attach(first);
  RECT r;
  wnd.GetWindowRect(&r);
  EXPECT_EQ(r, cases[0].expected);
}

// A notebook and a box arrange their children themselves, so MoveWindow has to leave such a child
// alone.
TEST_F(GeometryTest, ControlsOfNotebooksAndBoxesAreNotMoved) {
  Gtk::Notebook notebook;
  Gtk::Button page("page");
  notebook.append_page(page);
  Gtk::Box box;
  Gtk::Button inBox("box");
  box.add(inBox);
  for (Gtk::Button* b : {&page, &inBox}) {
    CWnd wnd;
    wnd.Attach(b);
    wnd.MoveWindow(10, 20, 99, 49);
    int w, h;
    b->get_size_request(w, h);
    // -1 is GTK's value for a size request that was never set.
    EXPECT_EQ(w, -1);
  }
}

// Bit 0x01 keeps the size, 0x02 keeps the position, 0x40 shows and 0x80 hides. The calls build on
// each other: the second keeps the 99 by 49 from MoveWindow, so 30, 40 ends at 129, 89, and the
// third keeps 30, 40 and takes 9 by 19, ending at 39, 59.
TEST_F(GeometryTest, SetWindowPosFlags) {
  auto* button = Gtk::manage(new Gtk::Button("b"));
  fixed.put(*button, 0, 0);
  CWnd wnd;
  wnd.Attach(button);
  wnd.MoveWindow(10, 20, 99, 49);
  RECT r;
  // 0x03: neither moves nor sizes, only hides.
  EXPECT_EQ(wnd.SetWindowPos(&CWnd::wndTop, 500, 500, 5, 5, 0x03 | 0x80), 1);
  wnd.GetWindowRect(&r);
  EXPECT_EQ(r, (RECT{10, 20, 109, 69}));
  EXPECT_FALSE(button->get_visible());
  // 0x41: moves, keeps the size, shows.
  wnd.SetWindowPos(nullptr, 30, 40, 5, 5, 0x41);
  wnd.GetWindowRect(&r);
  EXPECT_EQ(r, (RECT{30, 40, 129, 89}));
  EXPECT_TRUE(button->get_visible());
  // 0x02: keeps the position, takes the size; 0x40 wins over 0x80.
  wnd.SetWindowPos(nullptr, 0, 0, 9, 19, 0x02 | 0x40 | 0x80);
  wnd.GetWindowRect(&r);
  EXPECT_EQ(r, (RECT{30, 40, 39, 59}));
  EXPECT_TRUE(button->get_visible());
}

// Before the window is shown the rectangle can only be the requested one; after mapping it must
// still agree. Events are pumped after showing and after moving so that the window system's
// answers have a chance to arrive before the values are read.
TEST_F(GeometryTest, WindowRectRoundTripsBeforeAndAfterMapping) {
  CWnd wnd;
  wnd.CreateEx(0, nullptr, "Geometry", 0x00C00000, RECT{100, 120, 499, 419}, nullptr, 0);
  RECT r;
  wnd.GetWindowRect(&r);
  EXPECT_EQ(r, (RECT{100, 120, 499, 419}));
  RECT client;
  wnd.GetClientRect(&client);
  EXPECT_EQ(client, (RECT{0, 0, 399, 299}));
  wnd.ShowWindow(SW_SHOW);
  sktest::PumpEvents(100);
  wnd.GetWindowRect(&r);
  EXPECT_EQ(r, (RECT{100, 120, 499, 419}));
  wnd.MoveWindow(r.left + 10, r.top + 10, r.right - r.left, r.bottom - r.top);
  sktest::PumpEvents(100);
  wnd.GetWindowRect(&r);
  EXPECT_EQ(r, (RECT{110, 130, 509, 429}));
  int32_t x, y;
  wnd.GetWindowOrigin(&x, &y);
  EXPECT_EQ(x, 110);
  EXPECT_EQ(y, 130);
  RECT local{5, 6, 15, 26};
  // Both corners shift by the window origin 110, 130, so 5, 6 becomes 115, 136 and the size stays
  // 10 by 20.
  wnd.ClientToScreen(&local);
  EXPECT_EQ(local, (RECT{115, 136, 125, 156}));
}

TEST_F(GeometryTest, WindowOriginOfAnAttachedDialogIsZero) {
  SKWindowController controller(sktest::FixturePath("gtk/TestDialog.ui"));
  controller.SetDialog(new CDialog());
  controller.GetWindow()->move(50, 60);
  // Started at -1 so that a call which leaves its outputs untouched would fail too.
  int32_t x = -1, y = -1;
  controller.GetDialog()->GetWindowOrigin(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

class FakeScreens : public SKScreenProvider {
 public:
  explicit FakeScreens(std::vector<SKScreen> s, int main = 0) : screens(std::move(s)), mainIndex(main) {}
  std::vector<SKScreen> Screens() const override { return screens; }
  int MainScreenIndex() const override { return mainIndex; }
  std::vector<SKScreen> screens;
  int mainIndex;
};

// A 1600x1200 main screen with a 27-point panel on top, and a 1280x1024 screen to its right.
const std::vector<SKScreen> kTwoScreens = {
    {{0, 0, 1600, 1200}, {0, 27, 1600, 1173}},
    {{1600, 0, 1280, 1024}, {1600, 0, 1280, 1024}},
};

// A window reaching past a side keeps 72 points in view: 72 - 400 = -328 on the left, 2880 - 72 =
// 2808 on the right. One narrower than that is brought in whole, hence x 0 for the 50-point
// window. If the window still overlaps a screen, only its title bar must stay above the bottom,
// 1200 - 32 = 1168; if it touches no screen it is pulled fully inside, 1200 - 300 = 900.
TEST(WindowPlacementTest, RulesOverFakeMonitors) {
  constexpr double T = 32;
  struct Case {
    const char* what;
    SKFrame wanted;
    SKFrame placed;
  } cases[] = {
      {"inside stays", {100, 100, 400, 300}, {100, 100, 400, 300}},
      {"mostly left of the main screen keeps 72 points", {-350, 100, 400, 300}, {-328, 100, 400, 300}},
      {"narrow window at the left edge", {-100, 100, 50, 300}, {0, 100, 50, 300}},
      {"off every screen: pulled inside the main screen", {-1000, -900, 400, 300}, {0, 27, 400, 300}},
      {"below every screen: pulled up inside", {100, 5000, 400, 300}, {100, 900, 400, 300}},
      {"under the top panel", {100, 0, 400, 300}, {100, 27, 400, 300}},
      {"title bar under the bottom edge", {100, 1190, 400, 300}, {100, 1168, 400, 300}},
      {"right edge of the second screen", {2870, 100, 400, 300}, {2808, 100, 400, 300}},
      {"too large: capped at the work area", {0, 27, 3000, 2000}, {0, 27, 1600, 1173}},
      {"on the second screen stays", {1700, 50, 400, 300}, {1700, 50, 400, 300}},
  };
  for (const Case& c : cases) {
    SKFrame placed = SKPlaceWindowFrame(c.wanted, kTwoScreens, 0, T);
    EXPECT_EQ(placed, c.placed) << c.what << ": " << placed.x << "," << placed.y << " " << placed.width << "x"
                                << placed.height;
  }
  // Equal overlap on both screens: the first one is chosen (the second would pull x left).
  std::vector<SKScreen> twins = {{{0, 0, 1000, 1000}, {0, 0, 1000, 1000}},
                                 {{1000, 0, 1000, 1000}, {1000, 0, 1000, 1000}}};
  // The window spans 800 to 1200, so each screen holds 200 points of it. The first wins although
  // the main index passed is 1, so the tie is broken by list order.
  EXPECT_EQ(SKPlaceWindowFrame({800, 0, 400, 300}, twins, 1, T), (SKFrame{800, 0, 400, 300}));
  // Without screens the frame collapses instead of failing.
  EXPECT_EQ(SKPlaceWindowFrame({50, 50, 10, 10}, {}, -1, T).width, 0);
}

TEST_F(GeometryTest, SetWindowOriginUsesTheScreens) {
  SKSetScreenProvider(std::make_shared<FakeScreens>(kTwoScreens));
  // The main screen's height without the panel: 1200 - 27.
  EXPECT_EQ(VisibleScreenHeight(), 1173);
  CWnd wnd;
  // Inclusive edges make this 400 by 300, the size used in the placement table, so -350 must again
  // become -328.
  wnd.CreateEx(0, nullptr, "Origin", 0, RECT{0, 0, 399, 299}, nullptr, 0);
  wnd.SetWindowOrigin(-350, 100);
  int32_t x, y;
  wnd.GetWindowOrigin(&x, &y);
  EXPECT_EQ(x, -328);
  EXPECT_EQ(y, 100);
  wnd.SetWindowOrigin(1700, 60);  // a window on the second screen stays there
  wnd.GetWindowOrigin(&x, &y);
  EXPECT_EQ(x, 1700);
  EXPECT_EQ(y, 60);
  // An attached window object is never moved.
  CWnd attached;
  attached.Attach(&window);
  window.move(5, 5);
  // Placement would have pulled -1000 back to the screen's edge at 0, so reading 5 below shows
  // that the call did nothing at all.
  attached.SetWindowOrigin(-1000, -1000);
  int wx, wy;
  window.get_position(wx, wy);
  EXPECT_EQ(wx, 5);
}

}  // namespace
