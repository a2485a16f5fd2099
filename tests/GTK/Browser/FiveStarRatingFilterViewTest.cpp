/*
 * Drives a star rating filter bar with synthetic mouse, menu and settings calls, and checks which
 * ratings it shows and how often it announces a change. The fixture puts the bar in a real window,
 * lets GTK lay it out, and then registers two observers: one under the bar's own window address,
 * one under another. Clicks go in through mouseDown, mouseDragged and mouseUp, and the outcome is
 * read back as a six-character string plus the post counters. Changes count as posted at mouse up,
 * so each gesture has to be finished before its post is expected. Modifier keys come from a
 * replaceable service that the fixture resets on teardown.
 */
#include "Source_GTK/Browser/FiveStarRatingFilterView.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <string>

#include "Foundation/AppUtils.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/SKNotificationCenter.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"

namespace {

// Supplies nothing but an address. The owner's address is given to the bar as its window and also
// serves as the key its observer registers under, so the two must match. Even an empty class takes
// up storage, so owner and other have different addresses.
class ContactSheetWindowStandIn {};

// The keyboard as the test wants it.
struct FakeKeys : AppNativeSeam {
  // Zero means no modifier is held. A test can change it between clicks without installing the
  // service again.
  uint16_t word = 0;
  uint16_t ReadModifierWord() override { return word; }
};

// GtkReady is the first base, so it is constructed before the window and bar members, which need
// GTK.
struct FiveStarBar : sktest::GtkReady, ::testing::Test {
  FiveStarBar() {
    bar.setContactSheetWindow(reinterpret_cast<ContactSheetWindow*>(&owner));
    window.add(bar);
    window.show_all();
    // Lets the pending layout happen. Without an allocation, the 126 point width and the height
    // that Y() halves would not be there yet.
    sktest::PumpEvents(50);
    // Registered last, so the counters start at zero whatever building and showing the bar may
    // have sent.
    observer = FiveStarRatingFilter::AddDataChangedObserver(&owner, [this] { ++posts; });
    otherObserver = FiveStarRatingFilter::AddDataChangedObserver(&other, [this] { ++otherPosts; });
  }
  // The observers capture this, and keys is a member, so both registrations must end before the
  // members are destroyed. Clearing the override does no harm in tests that never set one.
  ~FiveStarBar() override {
    SKNotificationCenter::RemoveObserver(observer);
    SKNotificationCenter::RemoveObserver(otherObserver);
    sktest::SetProgramService(&ProgramServices::native, nullptr);
  }
  // Character i stands for rating i, with '1' for shown: "111011" means that only rating 3 is
  // hidden. It asks isRatingActive, whose answer depends on the filter switch, so tests turn the
  // filter on before comparing.
  std::string State() const {
    std::string s;
    for (int i = 0; i < 6; ++i) s += bar.isRatingActive(i) ? '1' : '0';
    return s;
  }
  // Centre of a segment in bar coordinates (y up).
  static double X(int segment) { return segment * 21 + 10; }
  // Read at each call, since the height comes from the layout. X() needs no layout: segments are
  // 21 wide, so X(3) is 73, inside 63 to 84.
  double Y() { return bar.getSegmentsArea().get_allocated_height() / 2.0; }

  FakeKeys keys;
  ContactSheetWindowStandIn owner, other;
  Gtk::Window window;
  // Declared after owner and window, so it is destroyed before the window that contains it and
  // before the address it was given.
  FiveStarRatingFilterView bar;
  int observer = 0, otherObserver = 0;
  int posts = 0, otherPosts = 0;
};

TEST_F(FiveStarBar, HitTestCoversSixSegmentsOnly) {
  // Six segments of 21 points. The limits below are built on this width, so a different one ends
  // the test here.
  ASSERT_EQ(bar.getSegmentsArea().get_allocated_width(), 126);
  const double y = Y();
  EXPECT_EQ(bar.testRatingClick(0, y), 0);
  // Each segment includes its left edge and excludes its right: 20.9 is still 0, 21 is already 1,
  // and 126 is past the last one.
  EXPECT_EQ(bar.testRatingClick(20.9, y), 0);
  EXPECT_EQ(bar.testRatingClick(21, y), 1);
  EXPECT_EQ(bar.testRatingClick(125.5, y), 5);
  EXPECT_EQ(bar.testRatingClick(126, y), -1);
  EXPECT_EQ(bar.testRatingClick(-1, y), -1);
  // x = 50 lies in segment 2, so the -1 here comes from y alone.
  EXPECT_EQ(bar.testRatingClick(50, -1), -1);
  EXPECT_EQ(bar.testRatingClick(50, 500), -1);
}

TEST_F(FiveStarBar, PlainClickFlipsAndPostsOnceAtMouseUp) {
  bar.setActive(true);
  // The press itself flips the rating, before any release; the release only announces it.
  bar.mouseDown(X(3), Y());
  EXPECT_EQ(State(), "111011");
  // The operation holds the value that a drag would go on painting: 0 hides, because rating 3 was
  // shown when pressed. It is -1 when there is nothing to paint.
  EXPECT_EQ(bar.mouseDownOperation(), 0);
  EXPECT_EQ(posts, 0);
  bar.mouseUp();
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(otherPosts, 0);  // another window's bar hears nothing
  EXPECT_FALSE(bar.areAllRatingsActive());

  bar.mouseDown(X(3), Y());
  bar.mouseUp();
  EXPECT_EQ(State(), "111111");
  EXPECT_TRUE(bar.areAllRatingsActive());
  EXPECT_EQ(posts, 2);

  // Outside the segments: nothing changes, nothing is posted.
  bar.mouseDown(200, Y());
  bar.mouseUp();
  EXPECT_EQ(posts, 2);
}

TEST_F(FiveStarBar, DragPaintsTheFirstValueAndPostsOnce) {
  bar.setActive(true);
  bar.mouseDown(X(0), Y());  // hides 0
  // Each segment crossed takes the value the press gave to segment 0, hidden, and is not judged by
  // its own state. Segment 5 is not reached, which leaves "000001".
  for (int s = 1; s <= 4; ++s) bar.mouseDragged(X(s), Y());
  bar.mouseDragged(300, Y());  // off the bar: ignored
  EXPECT_EQ(posts, 0);
  bar.mouseUp();
  EXPECT_EQ(State(), "000001");
  EXPECT_EQ(posts, 1);
  // The release clears the operation, so a later drag without a press has no value to paint.
  EXPECT_EQ(bar.mouseDownOperation(), -1);
}

TEST_F(FiveStarBar, OptionClickIsolatesAndRestoresAll) {
  bar.setActive(true);
  // From here on the bar reads its modifiers from keys; the fixture's destructor takes this back.
  sktest::SetProgramService(&ProgramServices::native, &keys);
  keys.word = AppUtils::kOptionKeyBit;
  bar.mouseDown(X(2), Y());
  // An Option press leaves no value to paint, which is why the drag to segment 4 below changes
  // nothing.
  EXPECT_EQ(bar.mouseDownOperation(), -1);
  bar.mouseDragged(X(4), Y());  // no drag after an Option-click
  bar.mouseUp();
  EXPECT_EQ(State(), "001000");
  bar.mouseDown(X(4), Y());  // another one while one other is shown: only that one
  bar.mouseUp();
  EXPECT_EQ(State(), "000010");
  bar.mouseDown(X(4), Y());  // the only shown one: all again
  bar.mouseUp();
  EXPECT_EQ(State(), "111111");
  EXPECT_TRUE(bar.areAllRatingsActive());
  // Three presses and releases, one post each; the ignored drag added none.
  EXPECT_EQ(posts, 3);
}

TEST_F(FiveStarBar, FilterOffAnswersAllShown) {
  bar.setActive(true);
  // Shows the one rating given and hides the others. Unlike setActive, this call posts, hence the
  // count of 1 below.
  bar.setRatingActive(9);  // clamped to 5
  EXPECT_EQ(State(), "000001");
  EXPECT_TRUE(bar.isActive());
  EXPECT_EQ(posts, 1);
  bar.setActive(false);
  EXPECT_EQ(posts, 1);  // set from code: no post
  // With the switch off the bar answers as if all were shown, although the flags were last set to
  // "000001".
  EXPECT_TRUE(bar.areAllRatingsActive());
  EXPECT_TRUE(bar.isRatingActive(0));
  FiveStarRatingFilterSettings s(GetApplicationSettings());
  bar.getCurrentSettings(&s);
  EXPECT_FALSE(FiveStarRatingFilterSettings::backingStoreSettingsIsActive(&s));
  EXPECT_TRUE(FiveStarRatingFilterSettings::backingStoreSettingsAreAllRatingsActive(&s));
  // The query on the record differs from the bar's: it gives the kept flag, still off for rating
  // 0, where the bar answered true.
  EXPECT_FALSE(FiveStarRatingFilterSettings::backingStoreSettingsIsRatingActive(&s, 0));

  // The user toggling the check box posts.
  bar.getActiveButton().set_active(true);
  EXPECT_EQ(posts, 2);
  // Posts as setRatingActive does, which makes the third post.
  bar.setAllRatingsActive();
  EXPECT_EQ(State(), "111111");
  EXPECT_EQ(posts, 3);
}

TEST_F(FiveStarBar, SettingsRoundTripWithoutPosting) {
  FiveStarRatingFilterSettings s(GetApplicationSettings());
  s.filterActive = true;
  // Alternating flags would expose a shifted or reversed order, since the state must read
  // "101010".
  s.starValues = {true, false, true, false, true, false};
  bar.restoreSettings(&s);
  EXPECT_EQ(posts, 0);
  EXPECT_EQ(State(), "101010");
  EXPECT_FALSE(bar.areAllRatingsActive());
  s.starValues.fill(true);
  bar.restoreSettings(&s);
  EXPECT_TRUE(bar.areAllRatingsActive());  // not left stale from the previous record
  // Filled with the opposite of what is expected, so the checks pass only if getCurrentSettings
  // really writes the fields.
  FiveStarRatingFilterSettings out(GetApplicationSettings());
  out.filterActive = false;
  out.starValues.fill(false);
  bar.getCurrentSettings(&out);
  EXPECT_TRUE(out.filterActive);
  // Six rating flags in order, followed by the filter switch as the seventh character.
  EXPECT_EQ(FiveStarRatingFilter::FormatDefaults(out.starValues, out.filterActive), "1111111");
}

TEST_F(FiveStarBar, DefaultsAreStoredAndRestored) {
  bar.setActive(true);
  bar.mouseDown(X(0), Y());
  bar.mouseUp();
  bar.mouseDown(X(5), Y());
  bar.mouseUp();
  bar.onContextSetAsDefault();
  // Ratings 0 and 5 were hidden by the clicks, giving "011110", and the final 1 is the filter
  // being on.
  EXPECT_EQ(FiveStarRatingFilter::GetStoredDefaults(GetApplicationSettings()), "0111101");

  // All six shown but the switch off, so restoring must turn the filter off.
  FiveStarRatingFilter::SetStoredDefaults(GetApplicationSettings(), "1111110");
  posts = 0;
  bar.onContextRestoreDefaults();
  EXPECT_FALSE(bar.isActive());
  bar.setActive(true);
  EXPECT_EQ(State(), "111111");
  bar.setActive(false);
  // The one post is from restoring the defaults; the setActive calls around it add none.
  EXPECT_EQ(posts, 1);
  // Not "1111111" exactly: all six shown, yet not counted as all active.
  bar.setActive(true);
  EXPECT_FALSE(bar.areAllRatingsActive());

  // A value of the wrong length shows all and keeps the switch.
  FiveStarRatingFilter::SetStoredDefaults(GetApplicationSettings(), "10");
  bar.setActive(true);
  // Leaves "010000", so the "111111" below can only come from the restore.
  bar.setRatingActive(1);
  bar.onContextRestoreDefaults();
  EXPECT_TRUE(bar.isActive());
  EXPECT_EQ(State(), "111111");
  EXPECT_TRUE(bar.areAllRatingsActive());

  FiveStarRatingFilter::SetStoredDefaults(GetApplicationSettings(), "0000011");
  posts = 0;
  bar.awakeFromNib();  // in a window: takes the defaults and posts
  EXPECT_EQ(State(), "000001");
  EXPECT_EQ(posts, 1);
}

TEST_F(FiveStarBar, ToolTipsAndMenu) {
  bar.setActive(true);
  // The tip names what a click would do, so a shown rating says "Hide". Rating 0 has its own
  // wording, and numbers outside 0 to 5 get the general text.
  EXPECT_EQ(bar.toolTipForUserData(0), "Hide no star rating");
  EXPECT_EQ(bar.toolTipForUserData(3), "Hide 3 star rating");
  bar.setRatingActive(5);
  EXPECT_EQ(bar.toolTipForUserData(3), "Show 3 star rating");
  EXPECT_EQ(bar.toolTipForUserData(6), "Show/hide ratings");
  EXPECT_EQ(bar.toolTipForUserData(-1), "Show/hide ratings");
  Gtk::Menu* menu = bar.menuForEvent();
  ASSERT_NE(menu, nullptr);
  auto items = menu->get_children();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(dynamic_cast<Gtk::MenuItem*>(items[0])->get_label(), "Set as default");
  EXPECT_EQ(dynamic_cast<Gtk::MenuItem*>(items[1])->get_label(), "Restore default values");
}

TEST_F(FiveStarBar, DrawsGradientStarsAndOutline) {
  bar.setActive(true);
  // Leaves segment 2 as the only shown one, so segment 3 can serve as the hidden star to compare
  // with.
  bar.setRatingActive(2);
  const int h = 17;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 126, h);
  cairo_t* cr = cairo_create(surface);
  // The bar draws with y up, while a cairo image has y down. Moving by h and then mirroring puts
  // the bar's y = 0 at the bottom row.
  cairo_translate(cr, 0, h);
  cairo_scale(cr, 1, -1);
  bar.drawRect(cr, {0, 0, 126, static_cast<float>(h)});
  cairo_destroy(cr);
  // Cairo must finish its pending drawing before the pixels are read directly.
  cairo_surface_flush(surface);
  // The stride is in bytes, so the row offset is added before the cast to 32-bit pixels. In ARGB32
  // the alpha is the top byte and green is bits 8 to 15.
  auto pixel = [&](int x, int yDown) {
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                             yDown * cairo_image_surface_get_stride(surface))[x];
  };
  auto green = [&](int x, int yDown) { return (pixel(x, yDown) >> 8) & 0xFF; };
  // Darker at the bottom than near the top, inside segment 1 away from star and label.
  EXPECT_LT(green(40, h - 2), green(40, 2));
  EXPECT_NEAR(static_cast<int>(green(40, h - 2)), 225, 3);
  // The rounded ends leave the outer corners empty.
  EXPECT_EQ(pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(pixel(125, h - 1) >> 24, 0u);
  // The shown segment's star is darker than a hidden one's at the same place.
  EXPECT_LT(green(2 * 21 + 14, h - 7), green(3 * 21 + 14, h - 7));
  // Comes after the last check, because pixel and green read the surface's own memory.
  cairo_surface_destroy(surface);
}

}  // namespace
