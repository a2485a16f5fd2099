// The movie view's geometry: the picture fitted into the area above the strip, the
// strip, and which presses and double-clicks the crop tool and closing take.
#include <gtest/gtest.h>

#include "Preview/MovieGeometry.h"

namespace {

TEST(MovieGeometry, CenterRectInRect) {
  const struct {
    double w, h;
    MovieRect in, out;
  } cases[] = {
      {320, 240, {0, 2, 800, 580}, {240, 172, 320, 240}},     // smaller: natural size, centred
      {321, 241, {0, 2, 800, 580}, {240, 172, 321, 241}},     // odd leftover rounds the origin
      {1600, 900, {0, 2, 800, 580}, {0, 67, 800, 450}},       // wider: scaled to the width
      {1000, 1000, {0, 2, 800, 580}, {110, 2, 580, 580}},     // taller after that: to the height
      {300, 900, {10, 2, 800, 580}, {314, 2, 193, 580}},      // narrow but tall: height rule
      {1001, 333, {0, 0, 1000, 1000}, {0, 334, 1000, 333}},   // 332.67 rounds up to whole points
      {1000, 1999, {0, 0, 1000, 1000}, {250, 0, 500, 1000}},  // 500.25 -> 500
      {1600, 900, {0, 0, 799.6, 600}, {0, 76, 799, 449}},    // rounding over: minus 1 on both
  };
  for (const auto& c : cases) {
    const MovieRect r = MovieCenterRect(c.w, c.h, c.in);
    EXPECT_EQ(r, c.out) << c.w << "x" << c.h << " -> " << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

TEST(MovieGeometry, StripPictureAndPresses) {
  const MovieViewGeometry g(800, 600, 320, 240);
  EXPECT_EQ(g.ControllerBounds(), (MovieRect{130, 584, 449, 16}));
  EXPECT_EQ(g.PictureArea(), (MovieRect{0, 2, 800, 580}));
  EXPECT_EQ(g.MovieBounds(), (MovieRect{240, 172, 320, 240}));
  EXPECT_TRUE(MovieViewGeometry(800, 600, 0, 240).MovieBounds().IsEmpty());  // size not known yet
  KIVRect2D frame;
  EXPECT_FALSE(MovieViewGeometry(800, 600, 0, 0).CropFrame(&frame));
  ASSERT_TRUE(g.CropFrame(&frame));
  EXPECT_EQ(frame.p2.x, 560);

  const struct {
    double x, y;
    bool alt, crop, closes;
  } presses[] = {
      {240, 172, false, true, false},   // top-left edge of the picture is inside
      {560, 300, false, false, true},   // right edge is outside: margin
      {400, 300, true, false, false},   // Alt never crops
      {300, 590, false, false, false},  // the strip neither crops nor closes
      {50, 590, false, false, true},    // strip's first 130 points are margin
      {20, 20, false, false, true},
  };
  for (const auto& p : presses) {
    EXPECT_EQ(g.CropMayTake(p.x, p.y, p.alt), p.crop) << p.x << "," << p.y;
    EXPECT_EQ(g.DoubleClickCloses(p.x, p.y, false, false), p.closes && !p.alt) << p.x << "," << p.y;
  }
  EXPECT_FALSE(g.DoubleClickCloses(20, 20, false, true));  // Ctrl
  EXPECT_FALSE(g.DoubleClickCloses(20, 20, true, false));  // on a widget
}

}  // namespace
