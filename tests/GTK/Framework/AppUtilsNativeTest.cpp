/*
 * Checks the native side of AppUtils: how GDK modifier states become the program's modifier word,
 * how key state reaches threads other than the main one, and how toolbar items are built. The
 * fixture installs the native service before a test and removes it afterwards, so AppUtils calls
 * made in the test body go through the GTK implementation.
 */
#include "Source_GTK/Framework/AppUtilsNative.h"

#include <gtest/gtest.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/toolbar.h>

#include <atomic>
#include <thread>

#include "Foundation/AppUtils.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/ToolbarUtils.h"
#include "ProgramServiceOverride.h"

namespace {

class AppUtilsNativeTest : public sktest::GtkReady, public testing::Test {
 protected:
  void SetUp() override {
    AppUtils::SetStartingUp(true);
    SKFollowModifierKeys();
    // The override is global state, so TearDown must put back null or later tests would keep using
    // the native service.
    sktest::SetProgramService(&ProgramServices::native, &SKAppUtilsNative());
  }
  void TearDown() override { sktest::SetProgramService(&ProgramServices::native, nullptr); }
};

TEST(ModifierWord, GdkStatesMapToTheProgramsKeys) {
  using namespace AppUtils;
  // The mapping is not purely bit by bit: Control alone gives the command bit and Alt alone the
  // option bit, but both together also add the control bit. Super and the mouse button bits add
  // nothing.
  struct Case {
    unsigned state;
    uint16_t word;
  } cases[] = {
      {0, 0},
      {GDK_SHIFT_MASK, kShiftKeyBit},
      {GDK_CONTROL_MASK, kCommandKeyBit},
      {GDK_MOD1_MASK, kOptionKeyBit},
      {GDK_LOCK_MASK, kAlphaLockBit},
      {GDK_CONTROL_MASK | GDK_MOD1_MASK, uint16_t(kCommandKeyBit | kOptionKeyBit | kControlKeyBit)},
      {GDK_SUPER_MASK | GDK_BUTTON1_MASK, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SKModifierWordFromGdkState(c.state), c.word) << c.state;
}

TEST_F(AppUtilsNativeTest, SnapshotIsReadableFromAnotherThreadWhileTheLoopRuns) {
  // No key is held on the test display: the main thread reads that afresh.
  EXPECT_FALSE(AppUtils::IsShiftKeyDown());
  // Both threads touch these values, so they are atomic; the reader spins until stop is set.
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, shiftSeen{0};
  std::thread reader([&] {
    while (!stop) {
      if (AppUtils::IsShiftKeyDown()) ++shiftSeen;
      ++reads;
    }
  });
  // What the keymap reports reaches the other thread through the snapshot.
  Glib::signal_timeout().connect_once([] { AppUtils::SetKeyModifierSnapshot(AppUtils::kShiftKeyBit); }, 20);
  // The pump must last long enough for the 20 ms timer to set the shift bit and for the reader to
  // see it afterwards.
  sktest::PumpEvents(150);
  // Copied before the main thread reads the keys again, because that read replaces the snapshot
  // and ends the simulated key press.
  int seenWhileHeld = shiftSeen;
  // The main thread's own read brings the real state back.
  EXPECT_FALSE(AppUtils::IsShiftKeyDown());
  sktest::PumpEvents(50);
  stop = true;
  // The reader uses locals of this test by reference, and destroying a std::thread that is still
  // joinable ends the process, so no path may leave the test before this join.
  reader.join();
  EXPECT_GT(reads, 0);
  EXPECT_GT(seenWhileHeld, 0);
}

TEST_F(AppUtilsNativeTest, ToolbarItemsAreSetUp) {
  Gtk::Toolbar toolbar;
  Gtk::ToolButton plain;
  ToolbarUtils::setupToolbarItem(plain, "Rotate", "Rotate the photo", Gtk::manage(new Gtk::Image()));
  EXPECT_EQ(plain.get_label(), "Rotate");
  EXPECT_EQ(plain.get_child()->get_tooltip_text(), "Rotate the photo");
  EXPECT_NE(plain.get_icon_widget(), nullptr);

  Gtk::ToolItem pushItem, toggleItem;
  int clicks = 0;
  Gtk::ToggleButton* push = ToolbarUtils::setupPushButtonItem(pushItem, "Tag", "Tag the photo",
                                                              Gtk::manage(new Gtk::Image()), [&] { ++clicks; });
  ASSERT_NE(push, nullptr);
  EXPECT_EQ(pushItem.get_child(), push);
  EXPECT_FALSE(push->get_active());
  int w, h;
  pushItem.get_size_request(w, h);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 44);
  EXPECT_EQ(push->get_tooltip_text(), "Tag the photo");
  // The push button is really a toggle button, so a click also leaves it active, which the check
  // below expects along with the callback.
  push->clicked();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(push->get_active());
  // GTK hands back the proxy only when the id equals the one it was registered under, so this
  // string must match the one used in the setup code.
  Gtk::Widget* proxy = pushItem.get_proxy_menu_item("ToolbarUtils");
  ASSERT_NE(proxy, nullptr);
  // Choosing the menu item has to run the same callback as the button, which takes the count from
  // 1 to 2.
  dynamic_cast<Gtk::MenuItem*>(proxy)->activate();
  EXPECT_EQ(clicks, 2);

  auto* off = Gtk::manage(new Gtk::Image());
  auto* on = Gtk::manage(new Gtk::Image());
  Gtk::ToggleButton* toggle = ToolbarUtils::setupToggleButtonItem(toggleItem, "Loupe", "Show the loupe", off, on, {});
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(off->get_visible());
  EXPECT_FALSE(on->get_visible());
  // The callback passed above is empty, so the swap between the two images must come from the
  // setup itself.
  toggle->clicked();
  EXPECT_TRUE(on->get_visible());
  EXPECT_FALSE(off->get_visible());

  EXPECT_EQ(ToolbarUtils::loadImage(""), nullptr);
  EXPECT_EQ(ToolbarUtils::loadImage("no-such-image-anywhere-42"), nullptr);
}

}  // namespace
