// The large preview's zoom and pan arithmetic and the scroll wheel's table.
#include <gtest/gtest.h>

#include "Preview/PreviewZoomPan.h"

namespace {

PreviewViewGeometry ZoomPanView(double w, double h) {
  PreviewViewGeometry g;
  g.width = w;
  g.height = h;
  return g;
}

TEST(PreviewZoomPan, ZoomFactorChangeScalesTheOffsetAboutTheCentre) {
  int32_t offset[2] = {-120, 35};
  PreviewScaleOffsetForZoom(offset, 2.0, 4.0);
  EXPECT_EQ(offset[0], -239);  // (int)(-240 + 0.5)
  EXPECT_EQ(offset[1], 70);
  int32_t back[2] = {100, 50};
  PreviewScaleOffsetForZoom(back, 4.0, 2.0);
  EXPECT_EQ(back[0], 50);
  EXPECT_EQ(back[1], 25);
}

TEST(PreviewZoomPan, PanLimitStopsTheEdgeTwentyPointsInside) {
  const PreviewViewGeometry g = ZoomPanView(800, 600);
  int32_t mh = -1, mv = -1;
  // 2000 x 1000 at factor 1: 1000 - 400 + 20, and 500 - 300 + 20.
  PreviewMaxZoomOffset(g, 2000, 1000, 0, 1.0, &mh, &mv);
  EXPECT_EQ(mh, 620);
  EXPECT_EQ(mv, 220);
  // Turned a quarter the sides swap; at factor 0.25 the image is smaller than the view.
  PreviewMaxZoomOffset(g, 2000, 1000, 1, 1.0, &mh, &mv);
  EXPECT_EQ(mh, 120);
  EXPECT_EQ(mv, 720);
  PreviewMaxZoomOffset(g, 2000, 1000, 0, 0.25, &mh, &mv);
  EXPECT_EQ(mh, 0);
  EXPECT_EQ(mv, 0);
  PreviewMaxZoomOffset(g, 0, 0, 0, 1.0, &mh, &mv);
  EXPECT_EQ(mh, 0);

  int32_t offset[2] = {900, -50};
  EXPECT_TRUE(PreviewClampOffset(offset, 620, 220));
  EXPECT_EQ(offset[0], 620);
  EXPECT_EQ(offset[1], -50);
  EXPECT_FALSE(PreviewClampOffset(offset, 620, 220));
}

TEST(PreviewZoomPan, WouldClipDeltaGivesTheCorrection) {
  struct Case {
    int32_t offset, max, delta;
    bool clips;
    int32_t corrected;
  } cases[] = {
      {100, 120, 15, false, 15}, {100, 120, 30, true, -10},
      {-100, 120, -30, true, 10}, {0, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    int32_t d = c.delta;
    EXPECT_EQ(PreviewWouldClipDelta(c.offset, c.max, &d), c.clips) << c.offset << " " << c.delta;
    EXPECT_EQ(d, c.corrected) << c.offset << " " << c.delta;
  }
}

TEST(PreviewZoomPan, CtrlClickOnTheTopLeftQuarterCentresIt) {
  // A 1600 x 1200 photo fitted into a large view; the click at the centre of its
  // top-left quarter must become the centre at factor 1.
  const PreviewViewGeometry g = ZoomPanView(1000, 800);
  KIVRect r;
  ASSERT_TRUE(g.GetScaledImageRect(1600, 1200, 0, &r));
  const int32_t qx = r.left + (r.right - r.left) / 4, qy = r.top + (r.bottom - r.top) / 4;
  int32_t offset[2] = {0, 0};
  PreviewZoomToPointOffset(g, 1600, 1200, 0, true, true, 1.0, qx, qy, offset);
  // At factor 1 the image's quarter point (400, 300) lies 400 and 300 points left
  // and up of the image centre, which the offset moves right and down.
  EXPECT_NEAR(offset[0], -400, 3);
  EXPECT_NEAR(offset[1], -300, 3);
  // Without a render size the click is taken at face value.
  PreviewZoomToPointOffset(g, 0, 0, 0, false, false, 1.0, 100, 100, offset);
  EXPECT_EQ(offset[0], 100 - 500);
  EXPECT_EQ(offset[1], 100 - 400);
}

TEST(PreviewZoomPan, PinchStepsFasterAboveOne) {
  EXPECT_DOUBLE_EQ(PreviewPinchFactor(true, 2.0, 0.1), 3.0);
  EXPECT_DOUBLE_EQ(PreviewPinchFactor(true, 1.0, 0.1), 2.0);
  EXPECT_DOUBLE_EQ(PreviewPinchFactor(true, 1.0, -0.1), 0.9);
  EXPECT_DOUBLE_EQ(PreviewPinchFactor(false, 0.5, 0.1), 0.6);
}

TEST(PreviewZoomPan, WheelTable) {
  using A = PreviewWheelAction;
  struct Case {
    const char* what;
    PreviewWheelInput in;
    A action;
    int32_t dh, dv;
  };
  auto in = [](double dx, double dy) {
    PreviewWheelInput w;
    w.deltaX = dx;
    w.deltaY = dy;
    return w;
  };
  PreviewWheelInput sens10 = in(0, -1);
  sens10.sensitivity = 10;
  PreviewWheelInput sens0 = in(0, -1);
  sens0.sensitivity = 0;
  PreviewWheelInput panNotZoomed = in(0, -1);
  panNotZoomed.style = 2;
  PreviewWheelInput pan = panNotZoomed;
  pan.zoomOn = true;
  PreviewWheelInput panShift = pan;
  panShift.shift = true;
  PreviewWheelInput zoomIn = pan;
  zoomIn.option = true;
  PreviewWheelInput zoomOut = zoomIn;
  zoomOut.deltaY = 1;
  PreviewWheelInput pixels = pan;
  pixels.hasPointDeltas = true;
  pixels.pointDY = 50;
  PreviewWheelInput zeroPixels = pan;
  zeroPixels.hasPointDeltas = true;
  zeroPixels.deltaX = 2;
  PreviewWheelInput cropping = in(0, -1);
  cropping.inCropLoop = true;
  PreviewWheelInput tie = in(-1, 1);
  const Case cases[] = {
      {"down is next", in(0, -1), A::kNext, 0, 0},
      {"up is previous", in(0, 1), A::kPrevious, 0, 0},
      {"sideways counts when larger", in(-2, 1), A::kNext, 0, 0},
      {"a tie takes the vertical", tie, A::kPrevious, 0, 0},
      {"sensitivity 10 with delta 1 does nothing", sens10, A::kNone, 0, 0},
      {"sensitivity 0 counts as 1", sens0, A::kNone, 0, 0},
      {"style 2 navigates while not zoomed", panNotZoomed, A::kNext, 0, 0},
      {"style 2 pans while zoomed", pan, A::kPan, 0, -5},
      {"shift pans ten times as far", panShift, A::kPan, 0, -50},
      {"alt with a negative delta zooms in", zoomIn, A::kZoomIn, 0, 0},
      {"alt with a positive delta zooms out", zoomOut, A::kZoomOut, 0, 0},
      {"pixel deltas win", pixels, A::kPan, 0, -12},  // 50 * -0.048 * 5 = -12
      {"zero pixel deltas use the line deltas", zeroPixels, A::kPan, 10, -5},
      {"nothing during a crop drag", cropping, A::kNone, 0, 0},
  };
  for (const Case& c : cases) {
    const PreviewWheelResult r = PreviewWheel(c.in);
    EXPECT_EQ(r.action, c.action) << c.what;
    EXPECT_EQ(r.dh, c.dh) << c.what;
    EXPECT_EQ(r.dv, c.dv) << c.what;
  }
}

// GDK's smooth deltas are positive down: a wheel's click down steps to the next
// photo and, set to pan, moves the zoomed photo down; a touchpad's scroll the same
// way (its point deltas of the same sense) moves it the other way, with the fingers.
TEST(PreviewZoomPan, SmoothScrollDeltasKeepOneSenseForLinesAndPoints) {
  const struct {
    const char* what;
    double gdkDX, gdkDY;
    bool touchpad;
    int style;
    PreviewWheelAction action;
    int32_t dh, dv;
  } cases[] = {
      {"wheel down steps on", 0, 1, false, 1, PreviewWheelAction::kNext, 0, 0},
      {"wheel down moves the photo down", 0, 1, false, 2, PreviewWheelAction::kPan, 0, -5},
      {"touchpad down steps on", 0, 1, true, 1, PreviewWheelAction::kNext, 0, 0},
      {"touchpad down moves it up", 0, 1, true, 2, PreviewWheelAction::kPan, 0, 2},  // -10 * -0.048 * 5
      {"touchpad left moves it right", -2, 0, true, 2, PreviewWheelAction::kPan, -5, 0},
  };
  for (const auto& c : cases) {
    PreviewWheelInput in;
    PreviewSmoothScrollDeltas(c.gdkDX, c.gdkDY, c.touchpad, &in);
    in.style = c.style;
    in.zoomOn = true;
    const PreviewWheelResult r = PreviewWheel(in);
    EXPECT_EQ(r.action, c.action) << c.what;
    EXPECT_EQ(r.dh, c.dh) << c.what;
    EXPECT_EQ(r.dv, c.dv) << c.what;
  }
}

TEST(PreviewZoomPan, DoubleClickClosesOnlyOnThePhotoWithoutCtrl) {
  EXPECT_TRUE(PreviewDoubleClickCloses(2, false, false));
  EXPECT_FALSE(PreviewDoubleClickCloses(2, true, false));
  EXPECT_FALSE(PreviewDoubleClickCloses(2, false, true));
  EXPECT_FALSE(PreviewDoubleClickCloses(1, false, false));
}

}  // namespace
