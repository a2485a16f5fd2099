// The overlay widgets' rectangles, small views, the star count and the live rating.
#include <gtest/gtest.h>

#include <vector>

#include "Preview/PreviewOverlay.h"

namespace {

// Compares edge by edge, so a failure tells which edge is off.
void ExpectRect(const OverlayRect& r, int32_t l, int32_t t, int32_t ri, int32_t b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, ri);
  EXPECT_EQ(r.bottom, b);
}

}  // namespace

// The widgets hang from the bottom edge, with their lower side at 300 - 2 = 298. The tag box keeps
// 2 points from the right edge and the sound button 2 from the left; the neighbours follow at a
// gap of 4, as in 18 to 22 and 373 to 377.
TEST(PreviewOverlay, GeometryOn400By300) {
  const PreviewWidgetGeometry g(400, 300, 0, OverlayPictureSizes{});
  ExpectRect(g.TagBoxRect(), 377, 285, 398, 298);
  ExpectRect(g.SoundButtonRect(), 2, 286, 18, 298);
  ExpectRect(g.RatingRect(), 22, 286, 112, 298);
  ExpectRect(g.ColorClassRect(), 283, 286, 373, 298);
}

// A height of 10 cannot hold widgets 12 points high. The right edge is checked against the width
// because a subtraction that wrapped would give a huge value.
TEST(PreviewOverlay, SmallViewsGiveEmptyRectanglesThatDoNotWrap) {
  const PreviewWidgetGeometry g(50, 10, 0, OverlayPictureSizes{});
  for (const OverlayRect& r : {g.TagBoxRect(), g.ColorClassRect(), g.RatingRect(), g.SoundButtonRect()}) {
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_LE(r.right, 50);
    EXPECT_FALSE(r.Contains(0, 0));
  }
  // Relaxed matching ignores y, but an empty rating rectangle still yields no stars.
  EXPECT_EQ(g.StarValue(30, 5, true), -1);
}

TEST(PreviewOverlay, StarValues) {
  const PreviewWidgetGeometry g(400, 300, 0, OverlayPictureSizes{});
  // Five 12-point stars centred in 22..112 start at 37.
  ASSERT_EQ(g.FirstStarLeft(), 37);
  // Each star covers 12 points from 37: 48 is still the first and 49 the second. Left of the
  // stars, from 22 to 36, means zero stars, which differs from -1 for a miss. The space after the
  // fifth star counts as five up to and including 112.
  const std::pair<int32_t, int> cases[] = {{22, 0}, {36, 0}, {37, 1}, {48, 1}, {49, 2}, {85, 5}, {112, 5}, {113, -1}};
  for (auto [x, stars] : cases) EXPECT_EQ(g.StarValue(x, 290, false), stars) << x;
  // Relaxed, only x counts.
  EXPECT_EQ(g.StarValue(50, 290 - 200, false), -1);
  EXPECT_EQ(g.StarValue(50, 290 - 200, true), 2);
  EXPECT_EQ(g.StarValue(50, 5000, true), 2);
}

// A changed value is written at once without write-through, and the release writes the final value
// through. At x 61 the value is (61 - 37) / 12 + 1 = 3, and at 85 it is 5.
TEST(PreviewOverlay, ALiveRatingIsWrittenOnceAtRelease) {
  const PreviewWidgetGeometry g(400, 300, 0, OverlayPictureSizes{});
  int16_t rating = 1;
  std::vector<std::pair<int16_t, bool>> writes;
  PreviewRatingDrag drag([&] { return rating; }, [&](int16_t r, bool through) {
    rating = r;
    writes.push_back({r, through});
  });
  EXPECT_FALSE(drag.Press(g, 200, 290));  // not on the stars
  ASSERT_TRUE(drag.Press(g, 61, 290));    // three stars
  EXPECT_TRUE(drag.Drag(g, 85, 100));     // five, above the stars
  EXPECT_FALSE(drag.Drag(g, 86, 290));    // still five
  drag.Release();
  const std::vector<std::pair<int16_t, bool>> expected{{3, false}, {5, false}, {5, true}};
  EXPECT_EQ(writes, expected);
  // A press that changes nothing writes nothing.
  writes.clear();
  // 90 falls on the fifth star and the rating is already 5, so neither the press nor the release
  // has anything to write.
  drag.Press(g, 90, 290);
  drag.Release();
  EXPECT_TRUE(writes.empty());
}
