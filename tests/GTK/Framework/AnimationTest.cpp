/*
 * Drives SKAnimation with a hand-moved clock and calls TimerCallback directly, so progress, end
 * time and stopping can be checked to a hundredth of a second without waiting. The last test uses
 * real time instead, and checks that the animation's own timer still fires while a modal loop is
 * running.
 */
#include "Source_GTK/Framework/SKAnimation.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "tests/support/GtkTestSupport.h"

namespace {

struct FakeClock {
  double now = 100;
  // The returned function holds a pointer to this object, so the clock must outlive the animation;
  // the tests declare it first for that reason.
  SKAnimation::Clock Function() {
    return [this] { return now; };
  }
};

TEST(AnimationTest, ProgressIsLinearAndTheTimerStopsOnTheFirstTickAtTheEnd) {
  FakeClock clock;
  SKAnimation animation(1.0, 0, clock.Function());
  EXPECT_FALSE(animation.IsAnimating());
  animation.StartAnimation();
  EXPECT_TRUE(animation.IsAnimating());
  clock.now += 0.5;
  EXPECT_FLOAT_EQ(animation.CurrentProgress(), 0.5f);
  EXPECT_FLOAT_EQ(animation.CurrentValue(), 0.5f);
  // The run spans 100 to 101. This tick comes at 100.99 and must not stop it, while the next one,
  // at 101, must.
  clock.now += 0.49;
  animation.TimerCallback();
  EXPECT_TRUE(animation.IsAnimating());
  clock.now += 0.01;
  animation.TimerCallback();
  EXPECT_FALSE(animation.IsAnimating());
  // Not clamped once the end has passed.
  clock.now = 102;
  EXPECT_NEAR(animation.CurrentProgress(), 2.0f, 1e-4);
}

TEST(AnimationTest, SetProgressClampsAndMovesTheEnd) {
  FakeClock clock;
  SKAnimation animation(1.0, 0, clock.Function());
  const struct {
    float set, stored;
  } rows[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}};
  for (const auto& row : rows) {
    animation.SetCurrentProgress(row.set);
    EXPECT_FLOAT_EQ(animation.CurrentProgress(), row.stored) << row.set;
  }
  animation.StartAnimation();
  clock.now += 0.2;
  animation.SetCurrentProgress(0.5f);
  // Half of a one-second run is left, so the end moves from 101 to 100.2 + 0.5 = 100.7. The ticks
  // below fall at 100.69 and 100.7.
  EXPECT_DOUBLE_EQ(animation.EndTime(), clock.now + 0.5);
  clock.now += 0.49;
  animation.TimerCallback();
  EXPECT_TRUE(animation.IsAnimating());
  clock.now += 0.01;
  animation.TimerCallback();
  EXPECT_FALSE(animation.IsAnimating());
  EXPECT_NE(animation.Description().find("\tm_duration:1.000000\n\tm_currentProgress:"), std::string::npos);
}

TEST(AnimationTest, TheTimerFiresInsideANestedModalLoop) {
  sktest::EnsureGtk();
  SKAnimation animation(0.2);
  Gtk::Window panel;
  panel.set_title("Modal");
  bool stoppedInside = false;
  // Ends the modal run once the animation has stopped by itself, or after 5 s.
  sktest::WhenModal([&](Gtk::Window&) {
    const double start = g_get_monotonic_time() / 1e6;
    animation.StartAnimation();
    Glib::signal_timeout().connect(
        [&, start] {
          if (animation.IsAnimating() && g_get_monotonic_time() / 1e6 - start < 5) return true;
          // The depth has to be read before the abort below, as it shows that the animation
          // stopped while the modal loop was still running.
          stoppedInside = !animation.IsAnimating() && SKModal::Depth() == 1;
          SKModal::AbortInnermost();
          return false;
        },
        10);
  });
  SKModal::RunForWindow(panel);
  EXPECT_TRUE(stoppedInside);
  EXPECT_GE(animation.CurrentProgress(), 1.0f);
}

}  // namespace
