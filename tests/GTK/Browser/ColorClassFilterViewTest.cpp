/*
 * Drives a strip of nine 16-pixel segments in a real GTK window by calling its mouse, menu and
 * settings methods directly, then reads back which classes it reports as shown. Two observers, one
 * keyed to the strip's owner and one to another object, count the change announcements, so the
 * tests check how often a change is posted as well as its result. Modifier keys come from a
 * replaceable keyboard seam, and drawing is checked on off-screen cairo surfaces. The stored
 * defaults and the seam are shared by the whole process, so the fixture puts them back after a
 * test.
 */
#include "Source_GTK/Browser/ColorClassFilterView.h"

#include <gtest/gtest.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include <string>

#include "Foundation/AppUtils.h"
#include "Foundation/ColorClasses.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/SKNotificationCenter.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"

namespace {

// Only the address of such an object matters: it is the strip's window and an observer's key.
// There is no ContactSheetWindow behind it, so nothing may reach for that class's members through
// the cast pointer.
class ContactSheetWindowStandIn {};

// The keyboard as the test wants it.
struct FakeKeys : AppNativeSeam {
  uint16_t word = 0;
  uint16_t ReadModifierWord() override { return word; }
};

// GtkReady is the first base, so it is constructed before the window and strip members. The owner
// is declared before the strip and therefore outlives it.
struct ColorClassStrip : sktest::GtkReady, ::testing::Test {
  ColorClassStrip() {
    ColorClassFilter::SetStoredDefaults(GetApplicationSettings(), kColorClassDefaultsAllShown);
    strip.setContactSheetWindow(reinterpret_cast<ContactSheetWindow*>(&owner));
    window.add(strip);
    window.show_all();
    sktest::PumpEvents(50);
    // Added after the window is shown, so announcements made during set-up are not counted. The
    // callbacks capture this and must be removed in the destructor.
    observer = ColorClassFilter::AddDataChangedObserver(&owner, [this] { ++posts; });
    otherObserver = ColorClassFilter::AddDataChangedObserver(&other, [this] { ++otherPosts; });
  }
  ~ColorClassStrip() override {
    SKNotificationCenter::RemoveObserver(observer);
    SKNotificationCenter::RemoveObserver(otherObserver);
    // The seam may still point at the keys member, which is about to be destroyed.
    sktest::SetProgramService(&ProgramServices::native, nullptr);
    ColorClassFilter::SetStoredDefaults(GetApplicationSettings(), kColorClassDefaultsAllShown);
  }
  // Classes 0..8, as the stored defaults write them.
  std::string State() const {
    // With the filter's check box off the strip answers "shown" for all classes, so a string of
    // nine ones does not prove that the flags are set.
    std::string s;
    for (int i = 0; i < 9; ++i) s += strip.isColorClassActive(i) ? '1' : '0';
    return s;
  }
  // Centre of a class's segment in strip coordinates (y up).
  static double X(int colorClass) { return (colorClass == 0 ? 8 : colorClass - 1) * 16 + 8; }
  double Y() { return strip.getStripArea().get_allocated_height() / 2.0; }
  void Click(int colorClass) {
    strip.mouseDown(X(colorClass), Y());
    strip.mouseUp();
  }

  FakeKeys keys;
  ContactSheetWindowStandIn owner, other;
  Gtk::Window window;
  ColorClassFilterView strip;
  int observer = 0, otherObserver = 0;
  int posts = 0, otherPosts = 0;
};

TEST_F(ColorClassStrip, HitTestingAtSegmentEdges) {
  ASSERT_EQ(strip.getStripArea().get_allocated_width(), 144);
  const double h = strip.getStripArea().get_allocated_height();
  struct Case {
    double x, y;
    int expected;
  };
  // Segments include their left edge and exclude their right one: 15.9 is class 1, 16 is class 2.
  // The -0.1 case catches a division that truncates towards zero and would land in the first
  // segment.
  const Case cases[] = {
      {0, 1, 1},      {15.9, 1, 1},    {16, 1, 2},     {112, 1, 8},  {127.9, 1, 8}, {128, 1, 0},
      {143.9, 1, 0},  {144, 1, -1},    {-0.1, 1, -1},  {50, 0, 4},   {50, h - 0.1, 4},
      {50, h, -1},  // the top edge is outside
      {50, -0.5, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(strip.testColorClassClick(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(ColorClassStrip, ClickAndDragAcrossThreeMoreHidesFourAndPostsOnceOnRelease) {
  strip.mouseDown(X(2), Y());
  // The first segment decides what the drag paints: class 2 was shown, so the operation is 0,
  // hide. It is -1 when no painting is under way.
  EXPECT_EQ(strip.mouseDownOperation(), 0);
  // Class 5 comes twice because a second move within a segment must not toggle it back.
  for (int c : {3, 4, 5, 5}) strip.mouseDragged(X(c), Y());
  strip.mouseDragged(300, Y());  // off the strip: ignored
  EXPECT_EQ(posts, 0);
  strip.mouseUp();
  EXPECT_EQ(State(), "110000111");
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(otherPosts, 0);  // another window's strip hears nothing
  EXPECT_EQ(strip.mouseDownOperation(), -1);
  EXPECT_FALSE(strip.areAllColorClassesActive());

  // A click on a hidden segment shows it again, and a drag paints "shown".
  strip.mouseDown(X(2), Y());
  strip.mouseDragged(X(3), Y());
  strip.mouseUp();
  // Only classes 2 and 3 were painted; 4 and 5 stay hidden from the first drag.
  EXPECT_EQ(State(), "111100111");
  EXPECT_EQ(posts, 2);

  // Outside the segments nothing changes and nothing is posted.
  strip.mouseDown(200, Y());
  strip.mouseUp();
  EXPECT_EQ(posts, 2);
}

TEST_F(ColorClassStrip, AltClickAndCtrlClickShowOneClassOrAll) {
  sktest::SetProgramService(&ProgramServices::native, &keys);
  for (uint16_t modifier : {AppUtils::kOptionKeyBit, AppUtils::kCommandKeyBit}) {
    // This call posts too, so the counter is cleared after it.
    strip.setAllColorClassesActive();
    posts = 0;
    keys.word = modifier;
    strip.mouseDown(X(3), Y());
    EXPECT_EQ(strip.mouseDownOperation(), -1);
    strip.mouseDragged(X(5), Y());  // no painting after such a click
    strip.mouseUp();
    EXPECT_EQ(State(), "000100000") << modifier;
    Click(0);  // another class while one other is shown: only that one
    EXPECT_EQ(State(), "100000000") << modifier;
    Click(0);  // the only one shown: all again
    EXPECT_EQ(State(), "111111111") << modifier;
    EXPECT_TRUE(strip.areAllColorClassesActive());
    // One post for each of the three clicks; the drag in between adds none.
    EXPECT_EQ(posts, 3);
    keys.word = 0;
  }
  // The check box is never touched by clicks in the strip.
  strip.setActive(false);
  keys.word = AppUtils::kOptionKeyBit;
  Click(4);
  EXPECT_FALSE(strip.isActive());
}

TEST_F(ColorClassStrip, EachCallPostsOnceAndRestoreSettingsPostsNothing) {
  strip.setActive(false);
  // Shows this class alone and also switches the check box back on.
  strip.setColorClassActive(12);  // clamped to 8
  EXPECT_TRUE(strip.isActive());
  EXPECT_EQ(State(), "000000001");
  EXPECT_EQ(posts, 1);
  // Not a plain removal from the current state: from "000000001" it goes to all classes except 0,
  // rather than just clearing one flag.
  strip.setColorClassInactive(0);
  EXPECT_EQ(State(), "011111111");
  EXPECT_EQ(posts, 2);
  strip.setAllColorClassesActive();
  EXPECT_EQ(State(), "111111111");
  EXPECT_EQ(posts, 3);
  strip.onContextRestoreDefaults();
  EXPECT_EQ(posts, 4);

  ColorClassFilterSettings s;
  s.filterActive = true;
  s.colorClassValues = {true, false, true, false, true, false, true, false, true};
  strip.restoreSettings(&s);
  EXPECT_EQ(posts, 4);
  EXPECT_EQ(State(), "101010101");
  s.colorClassValues.fill(true);
  strip.restoreSettings(&s);
  EXPECT_TRUE(strip.areAllColorClassesActive());  // not left stale from the previous record
  EXPECT_EQ(posts, 4);

  // The user toggling the check box posts; setting it from code does not.
  strip.setActive(false);
  EXPECT_EQ(posts, 4);
  strip.getActiveButton().set_active(true);
  EXPECT_EQ(posts, 5);
}

TEST_F(ColorClassStrip, FilterOffAnswersAllShownWhileTheRecordKeepsTheFlags) {
  // The strip's answers take the check box into account, the record's per-class flag does not. So
  // class 5 reads as shown in the strip and hidden in the record, though the record's "all active"
  // test also honours the check box.
  strip.setColorClassInactive(5);
  strip.setActive(false);
  EXPECT_TRUE(strip.isColorClassActive(5));
  EXPECT_TRUE(strip.areAllColorClassesActive());
  ColorClassFilterSettings s;
  strip.getCurrentSettings(&s);
  EXPECT_FALSE(ColorClassFilterSettings::backingStoreSettingsIsActive(&s));
  EXPECT_FALSE(ColorClassFilterSettings::backingStoreSettingsIsColorClassActive(&s, 5));
  EXPECT_TRUE(ColorClassFilterSettings::backingStoreSettingsAreAllColorClassesActive(&s));
}

TEST_F(ColorClassStrip, DefaultsAreStoredAndRestored) {
  // A stored string holds classes 0 to 8 and then the check box. "0111111101" hides classes 0 and
  // 8 and leaves the filter on.
  struct Case {
    const char* stored;
    bool active;
    const char* shown;
    bool allActive;  // with the check box on
  };
  const Case cases[] = {
      {"1111111111", true, "111111111", true},
      {"1111111110", false, "111111111", true},
      {"0111111101", true, "011111110", false},
      {"11111", true, "111111111", true},  // another length: all shown, check box untouched
  };
  for (const Case& c : cases) {
    strip.setActive(true);
    // Starts from class 3 alone, which matches none of the expected results, so a restore that did
    // nothing would fail.
    strip.setColorClassActive(3);
    ColorClassFilter::SetStoredDefaults(GetApplicationSettings(), c.stored);
    posts = 0;
    strip.onContextRestoreDefaults();
    EXPECT_EQ(posts, 1) << c.stored;
    EXPECT_EQ(strip.isActive(), c.active) << c.stored;
    // The box is switched on so that State() reads the restored flags even for the row that stores
    // it as off.
    strip.setActive(true);
    EXPECT_EQ(State(), c.shown) << c.stored;
    EXPECT_EQ(strip.areAllColorClassesActive(), c.allActive) << c.stored;
  }

  ColorClassFilter::SetStoredDefaults(GetApplicationSettings(), kColorClassDefaultsAllShown);
  strip.setActive(true);
  Click(3);
  strip.onContextSetAsDefault();
  EXPECT_EQ(ColorClassFilter::GetStoredDefaults(GetApplicationSettings()), "1110111111");
  strip.setActive(false);
  // Switching the filter off changes only the last character; class 3 remains stored as hidden.
  strip.onContextSetAsDefault();
  EXPECT_EQ(ColorClassFilter::GetStoredDefaults(GetApplicationSettings()), "1110111110");

  // Woken in a window, the strip takes the defaults and announces them.
  ColorClassFilter::SetStoredDefaults(GetApplicationSettings(), "0000000011");
  posts = 0;
  strip.awakeFromNib();
  EXPECT_EQ(State(), "000000001");
  EXPECT_EQ(posts, 1);
}

TEST_F(ColorClassStrip, ToolTipsAndMenu) {
  SetColorClassName(2, "Second");
  EXPECT_EQ(strip.toolTipForUserData(0), "Hide color class None");
  EXPECT_EQ(strip.toolTipForUserData(2), "Hide color class Second");
  strip.setColorClassInactive(2);
  EXPECT_EQ(strip.toolTipForUserData(2), "Show color class Second");
  // Numbers outside 0 to 8 get the general text instead of a class name.
  EXPECT_EQ(strip.toolTipForUserData(9), "Show/hide color classes");
  EXPECT_EQ(strip.toolTipForUserData(-1), "Show/hide color classes");
  Gtk::Menu* menu = strip.menuForEvent();
  ASSERT_NE(menu, nullptr);
  auto items = menu->get_children();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(dynamic_cast<Gtk::MenuItem*>(items[0])->get_label(), "Set as default");
  EXPECT_EQ(dynamic_cast<Gtk::MenuItem*>(items[1])->get_label(), "Restore default values");
}

TEST_F(ColorClassStrip, RightEndCapShowsTheDotsOnlyWhileClassZeroIsShown) {
  GetContactSheetSettings().colorClassBackgroundColor = 0x31310031;
  SetColorClassColor(PackColorClassColor(200, 0, 0), 1);
  const int w = 144, h = 15;
  auto render = [&](cairo_surface_t* surface) {
    cairo_t* cr = cairo_create(surface);
    // The strip draws with y upwards and cairo surfaces count rows downwards, so the drawing is
    // flipped about the surface's height.
    cairo_translate(cr, 0, h);
    cairo_scale(cr, 1, -1);
    strip.drawRect(cr, {0, 0, static_cast<float>(w), static_cast<float>(h)});
    cairo_destroy(cr);
    // Pending drawing must reach the image memory before pixel() reads it directly.
    cairo_surface_flush(surface);
  };
  auto pixel = [](cairo_surface_t* s, int x, int yDown) {
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                             yDown * cairo_image_surface_get_stride(s))[x];
  };
  cairo_surface_t* shown = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  render(shown);
  // Cell rows 2 and 6 (y up) carry dots at x 0 and 4 of each 8 wide cell.
  const int dotY = h - 1 - 2, plainY = h - 1 - 3;
  EXPECT_EQ(pixel(shown, 136, dotY) & 0xFFFFFF, 0u);                // a black dot
  EXPECT_EQ(pixel(shown, 137, plainY) & 0xFFFFFF, 0x313131u);       // the background colour
  // Class 1 shown: its colour at the bottom row, lighter towards the top.
  const uint32_t bottom = pixel(shown, 8, h - 2), high = pixel(shown, 8, 2);
  EXPECT_GT((bottom >> 16) & 0xFF, 150u);
  // Class 1 is pure red here, so a rise in green shows the lightening towards the top.
  EXPECT_LT((bottom >> 8) & 0xFF, (high >> 8) & 0xFF);

  strip.setColorClassInactive(0);
  cairo_surface_t* hidden = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  render(hidden);
  // Alpha is tested because a black dot and an untouched pixel both have zero colour; a new ARGB32
  // surface starts fully transparent.
  EXPECT_EQ(pixel(hidden, 136, dotY) >> 24, 0u);  // the segment stays empty
  EXPECT_EQ(pixel(hidden, 137, plainY) >> 24, 0u);
  cairo_surface_destroy(shown);
  cairo_surface_destroy(hidden);
}

}  // namespace
