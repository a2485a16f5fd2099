// The crop box: transforms, placement round trips, hit testing, scripted drags and
// the drawing order, all headless; the Cairo callbacks on an image surface.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "KIV/KIVCropRect2D.h"
#include "Preview/CoreGraphicsCropCallbacks.h"

namespace {

// Drives KIVCropRect2D without a window: a normalised crop goes in, mouse, angle or nudge calls
// change the working box, and the tests read back the crop, its size or the public boxes. Box
// joins a crop to a Recorder, which turns drawing into a list of names whose order can be
// compared. Normalised crops and SetAngle take degrees while the boxes hold radians, so kDeg
// converts between them. The last test draws through the real callbacks and reads the pixels.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

// Records the drawing calls by name.
class Recorder : public KIVCropRect2DCallbacks {
 public:
  std::vector<std::string> calls;
  // -1 until a cursor is asked for.
  int cursor = -1;
  void SetCursor(int kind) override { cursor = kind; }
  void DrawCropBox(void*, const KIVPoint2D&, const KIVPoint2D&, const KIVPoint2D&, const KIVPoint2D&) override {
    calls.push_back("outline");
  }
  void DrawQuad(void*, const float[4], const KIVPoint2D&, const KIVPoint2D&, const KIVPoint2D&,
                const KIVPoint2D&) override {
    calls.push_back("quad");
  }
  void DrawHandle(void*, const float c[4], const KIVPoint2D&, const KIVPoint2D&, const KIVPoint2D&,
                  const KIVPoint2D&) override {
    // Checked inside the callback, so every test that draws handles also checks the first two
    // parts of their colour.
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 1);
    calls.push_back("handle");
  }
  void DrawCrosshair(void*, const KIVPoint2D&) override { calls.push_back("crosshair"); }
  void DrawShield(void*, double, const KIVPoint2D&, const KIVPoint2D&, const KIVPoint2D&, const KIVPoint2D&,
                  const KIVRect2D&) override {
    calls.push_back("shield");
  }
  void DrawLine(void*, const KIVPoint2D&, const KIVPoint2D&) override { calls.push_back("line"); }
};

KIVNormalizedCrop RectCrop(double l, double t, double r, double b, double angle = 0) {
  KIVNormalizedCrop c = KIVNormalizedCrop::Identity();
  c.left = l, c.top = t, c.right = r, c.bottom = b, c.angle = angle;
  return c;
}

// With this frame, Box's default crop of 0.3 to 0.7 is 400 x 320, from (300, 240) to (700, 560),
// centred at (500, 400).
const KIVRect2D kImage{{0, 0}, {1000, 800}};

// A box over a 1000 x 800 image with a recording callback, ready for the mouse.
struct Box {
  // Declared above `crop`, which is given its address: it is built first and destroyed last. A
  // copied Box would still draw into the recorder of the one it was copied from.
  Recorder rec;
  KIVCropRect2D crop{&rec};
  explicit Box(const KIVNormalizedCrop& c = RectCrop(0.3, 0.3, 0.7, 0.7)) { crop.SetNormalizedCrop(c, kImage, 0); }
  double AngleDegrees() const { return crop.box.angle / kDeg; }
  // Presses at a point `radius` right of the centre, then drags round to `degrees`.
  void Turn(double degrees, bool snapDrag, bool snapUp, double radius = 350) {
    const KIVPoint2D c = crop.box.centre;
    // With the default box the press lands at (850, 400), 150 beyond the right side and clear of
    // the handles, so it starts a turn.
    ASSERT_TRUE(crop.MouseDown(c.x + radius, c.y, false, 1, 1));
    ASSERT_TRUE(crop.rotating);
    crop.MouseDragged(c.x + radius * std::cos(degrees * kDeg), c.y + radius * std::sin(degrees * kDeg), snapDrag);
    // The release point is not on the turn's arc: the angle comes from the last drag.
    crop.MouseUp(0, 0, snapUp);
  }
};

// True when all four sides lie within the frame, give or take eps for rounding.
bool Inside(const KIVRect2D& b, const KIVRect2D& frame, double eps = 1e-6) {
  return b.p1.x >= frame.p1.x - eps && b.p1.y >= frame.p1.y - eps && b.p2.x <= frame.p2.x + eps &&
         b.p2.y <= frame.p2.y + eps;
}

TEST(AffineTransform, QuarterTurnIsExactAndTwoHalfTurnsAreIdentity) {
  KIVAffineTransform t;
  // In doubles cos(pi/2) is about 6e-17, not 0, so the exact comparisons below hold only if Rotate
  // treats quarter turns specially.
  t.Rotate(kPi / 2);
  EXPECT_EQ(t.m00, 0);
  EXPECT_EQ(t.m01, -1);
  EXPECT_EQ(t.m10, 1);
  EXPECT_EQ(t.m11, 0);
  // `state` is a set of bits: 1 for a translation, 2 for the diagonal terms, 4 for the
  // off-diagonal ones. A quarter turn has only the last.
  EXPECT_EQ(t.state, 4u);
  KIVAffineTransform h;
  h.Rotate(kPi);
  EXPECT_EQ(h.state, 2u);
  h.Rotate(kPi);
  // Back to 0, not to a scale that happens to be 1.
  EXPECT_EQ(h.state, 0u);
  EXPECT_EQ(h.m00, 1);
  EXPECT_EQ(h.m11, 1);
}

TEST(AffineTransform, InverseUndoesEveryStateAndRefusesZeroDivisors) {
  struct Case {
    double m00, m01, m02, m10, m11, m12;
    uint32_t state;
  };
  // One matrix for each state from 0 to 7. State 3, for example, sends (7, -11) to (2*7+5,
  // 4*-11-3) = (19, -47), and its inverse has to bring that back.
  const Case cases[] = {
      {1, 0, 0, 0, 1, 0, 0}, {1, 0, 5, 0, 1, -3, 1}, {2, 0, 0, 0, 4, 0, 2}, {2, 0, 5, 0, 4, -3, 3},
      {0, 2, 0, -4, 0, 0, 4}, {0, 2, 5, -4, 0, -3, 5}, {1, 2, 0, 3, 5, 0, 6}, {1, 2, 5, 3, 5, -3, 7},
  };
  for (const Case& c : cases) {
    KIVAffineTransform t;
    t.m00 = c.m00, t.m01 = c.m01, t.m02 = c.m02, t.m10 = c.m10, t.m11 = c.m11, t.m12 = c.m12, t.state = c.state;
    KIVAffineTransform inv;
    ASSERT_TRUE(t.CreateInverse(inv)) << c.state;
    EXPECT_EQ(inv.state, c.state);
    KIVPoint2D p{7, -11}, q;
    t.Transform(p, q);
    // Input and output are the same point, so Transform must read both coordinates before it
    // writes either.
    inv.Transform(q, q);
    EXPECT_NEAR(q.x, 7, 1e-12) << c.state;
    EXPECT_NEAR(q.y, -11, 1e-12) << c.state;
  }
  // A zero on the diagonal, a zero off the diagonal, and a zero determinant: 1*4 - 2*2.
  const Case refused[] = {{0, 0, 0, 0, 4, 0, 2}, {0, 0, 0, -4, 0, 0, 5}, {1, 2, 0, 2, 4, 0, 6}};
  for (const Case& c : refused) {
    KIVAffineTransform t, out;
    t.m00 = c.m00, t.m01 = c.m01, t.m10 = c.m10, t.m11 = c.m11, t.state = c.state;
    // A mark that shows a refused inverse leaves its output untouched.
    out.m02 = 42;
    EXPECT_FALSE(t.CreateInverse(out)) << c.state;
    EXPECT_EQ(out.m02, 42);
  }
}

TEST(CropRect2D, SetThenGetRoundTripsRandomCrops) {
  // A fixed seed, so a failure comes back on the next run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 400; ++i) {
    const int q = i % 4;
    const KIVRect2D image{{10, 20}, {10 + 200 + 800 * unit(rng), 20 + 200 + 800 * unit(rng)}};
    // After one or three quarter turns the frame seen is as wide as the image is high, and crops
    // are fractions of that frame.
    const bool swapped = q == 1 || q == 3;
    const double fw = swapped ? image.p2.y - image.p1.y : image.p2.x - image.p1.x;
    const double fh = swapped ? image.p2.x - image.p1.x : image.p2.y - image.p1.y;
    // A box as the tool leaves it: positive sides, angle within the normalised range.
    const double w = 10 + 300 * unit(rng), h = 10 + 300 * unit(rng), a = (unit(rng) * 90 - 45) * kDeg;
    // The centre may lie anywhere in the frame, so corners can fall outside 0 to 1; they must
    // survive the round trip unclamped.
    const double cx = fw * unit(rng), cy = fh * unit(rng);
    const double c = std::cos(a), s = std::sin(a);
    // Left/top and right/bottom are two opposite corners after the turn, not the bounds. For a 200
    // x 100 box at 30 degrees the first corner lies at about (-61.6, -93.3) from the centre.
    const KIVNormalizedCrop in = RectCrop((cx + c * -w / 2 - s * -h / 2) / fw, (cy + s * -w / 2 + c * -h / 2) / fh,
                                      (cx + c * w / 2 - s * h / 2) / fw, (cy + s * w / 2 + c * h / 2) / fh, a / kDeg);
    KIVCropRect2D box;
    box.SetNormalizedCrop(in, image, q);
    KIVNormalizedCrop out;
    box.GetNormalizedCrop(out);
    EXPECT_NEAR(out.left, in.left, 1e-9);
    EXPECT_NEAR(out.top, in.top, 1e-9);
    EXPECT_NEAR(out.right, in.right, 1e-9);
    EXPECT_NEAR(out.bottom, in.bottom, 1e-9);
    EXPECT_NEAR(out.angle, in.angle, 1e-9);
    KIVRect2D size;
    box.GetSizeRect(size);
    // The size is that of the box's own sides, whatever its angle.
    EXPECT_NEAR(size.p2.x, w, 1e-6);
    EXPECT_NEAR(size.p2.y, h, 1e-6);
  }
}

TEST(CropRect2D, WholeImageAndBrokenInputGiveTheIdentityCrop) {
  struct Case {
    KIVNormalizedCrop crop;
    KIVRect2D image;
  };
  const double nan = std::nan("");
  // A crop or angle that is not a number and an image of no size must all end as the whole image,
  // and exactly: the checks allow no tolerance.
  const Case cases[] = {
      {RectCrop(0, 0, 1, 1), {{0, 0}, {640, 480}}},
      {RectCrop(nan, 0, 1, 1), {{0, 0}, {640, 480}}},
      {RectCrop(0, 0, 1, 1, nan), {{0, 0}, {640, 480}}},
      {RectCrop(0.2, 0.2, 0.5, 0.5), {{5, 5}, {5, 5}}},
      // A view round trip that lost the last digit still counts as the whole image.
      {RectCrop(1e-12, 0, 0.9999999999999, 1), {{0, 0}, {333, 777}}},
  };
  for (const Case& c : cases) {
    KIVCropRect2D box;
    box.SetNormalizedCrop(c.crop, c.image, 0);
    KIVNormalizedCrop out;
    box.GetNormalizedCrop(out);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.right, 1);
    EXPECT_EQ(out.bottom, 1);
    EXPECT_EQ(out.angle, 0);
  }
}

TEST(CropRect2D, QuarterTurnedImageCropsTheFrameAsSeen) {
  KIVCropRect2D box;
  // The 400 x 300 image is seen as 300 x 400, so its left half is 150 x 400.
  box.SetNormalizedCrop(RectCrop(0, 0, 0.5, 1), {{0, 0}, {400, 300}}, 1);
  KIVRect2D size;
  box.GetSizeRect(size);
  EXPECT_EQ(size.p2.x, 150);
  EXPECT_EQ(size.p2.y, 400);
  KIVPoint2D c[4];
  box.ClampCornersToImage(c);
  // The corners come back in image coordinates: a point (x, y) of the turned frame is (400 - y, x)
  // in the image, so (150, 0) becomes (400, 150).
  const KIVPoint2D want[4] = {{400, 0}, {400, 150}, {0, 150}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c[i].x, want[i].x) << i;
    EXPECT_EQ(c[i].y, want[i].y) << i;
  }
}

TEST(CropRect2D, ConstraintTakesTheCloserOrientationAndShrinks) {
  KIVCropRect2D box;
  box.SetNormalizedCrop(RectCrop(0.1, 0.1, 0.2, 0.35), kImage, 0);  // 100 x 200
  // The box is taller than wide, so 3:2 is taken as 2:3. The width of 100 stays and the height
  // drops from 200 to 150 about the same centre.
  box.SetConstraint(true, 3, 2);
  bool on;
  double rw, rh;
  box.GetConstraint(on, rw, rh);
  EXPECT_TRUE(on);
  EXPECT_EQ(rw, 2);
  EXPECT_EQ(rh, 3);
  KIVRect2D size;
  box.GetSizeRect(size);
  EXPECT_NEAR(size.p2.x, 100, 1e-9);
  EXPECT_NEAR(size.p2.y, 150, 1e-9);
  EXPECT_NEAR(box.box.centre.x, 150, 1e-9);
  EXPECT_NEAR(box.box.centre.y, 180, 1e-9);
}

TEST(CropRect2D, HitTestTable) {
  // Box 300..700 x 240..560 over a 1000 x 800 image.
  struct Case {
    double x, y;
    bool constrained;
    int32_t want;
  };
  // Codes 1 to 8 run clockwise from the top left corner over corners and sides, 9 moves, 10 turns
  // and 0 is off the image. A constrained box has no side handle at the top, so that point turns
  // instead. Turning also reaches inside the corners: (325, 265) is 25 in from both sides. That
  // lets a box filling the image be turned.
  const Case cases[] = {
      {300, 240, false, 1}, {700, 240, false, 3}, {700, 560, false, 5}, {300, 560, false, 7},
      {500, 235, false, 2}, {500, 235, true, 10}, {705, 400, false, 4}, {500, 565, false, 6},
      {295, 400, false, 8}, {500, 400, false, 9}, {325, 265, false, 10}, {100, 100, false, 10},
      {1001, 400, false, 0}, {-1, -1, false, 0},
  };
  for (const Case& c : cases) {
    // A new box for each point, so no case inherits the constraint of another.
    Box b;
    b.crop.box.constrained = c.constrained;
    EXPECT_EQ(b.crop.HitTest(c.x, c.y), c.want) << c.x << "," << c.y;
  }
  Box b;
  EXPECT_FALSE(b.crop.MouseDown(1200, 400, false, 1, 1));
  b.crop.MouseMoved(500, 400);
  EXPECT_EQ(b.rec.cursor, 1);
}

TEST(CropRect2D, DraggingTheTopLeftHandlePastTheRightSideBecomesTopRight) {
  Box b;
  ASSERT_TRUE(b.crop.MouseDown(300, 240, false, 1, 1));
  EXPECT_EQ(b.crop.dragMode, 1);
  // The right side at 700 stays put, so the box now spans 700 to 800 and 300 to 560, or 100 x 260,
  // and the corner held has become the top right one.
  b.crop.MouseDragged(800, 300, false);
  EXPECT_EQ(b.crop.dragMode, 3);
  b.crop.MouseUp(800, 300, false);
  KIVRect2D size;
  b.crop.GetSizeRect(size);
  EXPECT_NEAR(size.p2.x, 100, 1e-9);
  EXPECT_NEAR(size.p2.y, 260, 1e-9);
  const KIVRect2D bounds = b.crop.box.GetBounds();
  EXPECT_NEAR(bounds.p1.x, 700, 1e-9);
  EXPECT_NEAR(bounds.p2.x, 800, 1e-9);
}

TEST(CropRect2D, ConstrainedLandscapeDraggedTallSwapsTheRatio) {
  Box b(RectCrop(0.2, 0.3, 0.8, 0.7));  // 600 x 320, shrunk to 480 x 320 by 3:2
  b.crop.SetConstraint(true, 3, 2);
  // The shrunk box runs from (260, 240) to (740, 560), so this press takes its bottom right
  // corner.
  ASSERT_TRUE(b.crop.MouseDown(740, 560, true, 3, 2));
  EXPECT_EQ(b.crop.box.ratioWidth, 3);
  EXPECT_EQ(b.crop.dragMode, 5);
  // From the fixed corner at (260, 240) the pointer spans 40 x 550, clearly tall, so the ratio
  // turns from 3:2 to 2:3.
  b.crop.MouseDragged(300, 790, false);
  b.crop.MouseUp(300, 790, false);
  EXPECT_EQ(b.crop.box.ratioWidth, 2);
  EXPECT_EQ(b.crop.box.ratioHeight, 3);
  EXPECT_NEAR(b.crop.box.Width() / b.crop.box.Height(), 2.0 / 3, 1e-9);
  EXPECT_TRUE(Inside(b.crop.box.GetBounds(), b.crop.frameRect));
}

TEST(CropRect2D, TurningAFullBoxShrinksItToFit) {
  Box b(RectCrop(0, 0, 1, 1));
  const KIVPoint2D c = b.crop.box.centre;
  // On a full box the only place to start a turn is inside it, near a corner.
  ASSERT_TRUE(b.crop.MouseDown(15, 15, false, 1, 1));
  ASSERT_TRUE(b.crop.rotating);
  const double start = std::atan2(15 - c.y, 15 - c.x), r = 200;
  // Only the angle about the centre counts, so the drag may use another radius than the press.
  b.crop.MouseDragged(c.x + r * std::cos(start + 10 * kDeg), c.y + r * std::sin(start + 10 * kDeg), false);
  EXPECT_EQ(b.crop.box.Width(), 1000);  // the working box keeps its size while turning
  // At 10 degrees a 1000 x 800 box would need about 1124 x 961, more than the frame has. Only the
  // shown box shrinks until the release, which stores the smaller size.
  EXPECT_LT(b.crop.shownBox.Width(), 1000);
  EXPECT_TRUE(Inside(b.crop.shownBox.GetBounds(), b.crop.frameRect));
  b.crop.MouseUp(0, 0, false);
  EXPECT_NEAR(b.AngleDegrees(), 10, 1e-9);
  EXPECT_LT(b.crop.box.Width(), 1000);
  EXPECT_TRUE(Inside(b.crop.box.GetBounds(), b.crop.frameRect));
}

TEST(CropRect2D, SnappingAndNormalisingAngles) {
  struct Case {
    double degrees;
    bool snapDrag, snapUp;
    double want;
    bool sidesExchanged;
  };
  // Snapping uses steps of 15 degrees: 29.6 gives 30 and 22 gives 15. Without it the angle is
  // folded by quarter turns: 100 - 90 = 10 exchanges the sides, so the width is 320, while 170 -
  // 180 = -10 keeps them.
  const Case cases[] = {
      {29, false, false, 29, false}, {29.6, false, true, 30, false}, {22, false, true, 15, false},
      {100, false, false, 10, true}, {-100, false, false, -10, true}, {170, false, false, -10, false},
  };
  for (const Case& c : cases) {
    Box b;
    b.Turn(c.degrees, c.snapDrag, c.snapUp);
    EXPECT_NEAR(b.AngleDegrees(), c.want, 1e-9) << c.degrees;
    EXPECT_NEAR(b.crop.box.Width(), c.sidesExchanged ? 320 : 400, 1e-9) << c.degrees;
    EXPECT_DOUBLE_EQ(b.crop.committedAngle, b.crop.box.angle);
  }
  // While dragging with the modifier, 29 degrees shows as 15.
  Box b;
  const KIVPoint2D centre = b.crop.box.centre;
  ASSERT_TRUE(b.crop.MouseDown(centre.x + 350, centre.y, false, 1, 1));
  b.crop.MouseDragged(centre.x + 350 * std::cos(29 * kDeg), centre.y + 350 * std::sin(29 * kDeg), true);
  EXPECT_NEAR(b.crop.shownBox.angle / kDeg, 15, 1e-9);
  // A release at 350 degrees is stored at 80 with the sides exchanged.
  Box c;
  // Three quarter turns come off, 350 - 270 = 80, and an odd number of them exchanges the sides.
  c.crop.SetAngle(350, false);
  EXPECT_NEAR(c.AngleDegrees(), 80, 1e-9);
  EXPECT_NEAR(c.crop.box.Width(), 320, 1e-9);
}

TEST(CropRect2D, SetAngleNearACornerStaysInsideAndNudgeStopsAtTheSide) {
  Box b(RectCrop(0, 0, 0.3, 0.3, 0));
  // The box sits in the frame's top left corner, where a turn in place would push corners outside.
  b.crop.SetAngle(30, false);
  b.crop.SetAngle(0, true);
  EXPECT_EQ(b.crop.box.angle, 0);
  EXPECT_TRUE(Inside(b.crop.box.GetBounds(), b.crop.frameRect));

  Box n(RectCrop(0, 0.25, 0.5, 0.75));
  const KIVPoint2D before = n.crop.box.centre;
  // The left side is already at 0, so the move is dropped whole and the centre stays exactly where
  // it was.
  n.crop.Nudge({-1, 0});
  EXPECT_EQ(n.crop.box.centre.x, before.x);
  n.crop.Nudge({10, 0});
  EXPECT_EQ(n.crop.box.centre.x, before.x + 10);
}

TEST(CropRect2D, RandomDragsKeepTheShownBoxInsideTheFrame) {
  std::mt19937 rng(11);
  // The pointer strays up to 50 beyond the frame on every side, as a real drag can.
  std::uniform_real_distribution<double> x(-50, 1050), y(-50, 850), unit(0, 1);
  for (int round = 0; round < 60; ++round) {
    // Odd rounds start with a turned box, even ones with an upright one.
    Box b(RectCrop(0.3, 0.3, 0.6, 0.55, round % 2 ? 12 : 0));
    for (int press = 0; press < 12; ++press) {
      const bool constrained = unit(rng) < 0.3;
      const double px = x(rng), py = y(rng);
      // A press off the image is refused and starts no drag, so there is nothing to move or
      // release.
      if (!b.crop.MouseDown(px, py, constrained, 3, 2)) continue;
      for (int step = 0; step < 6; ++step) {
        const double dx = x(rng), dy = y(rng);
        b.crop.MouseDragged(dx, dy, unit(rng) < 0.3);
        // The shown box is tested, not the working one, which may reach outside the frame during a
        // turn.
        ASSERT_TRUE(Inside(b.crop.shownBox.GetBounds(), b.crop.frameRect, 1e-6))
            << "round " << round << " press " << press << " step " << step << " mode " << b.crop.dragMode
            << " angle " << b.crop.box.angle << " bounds " << b.crop.shownBox.GetBounds().p1.x << ","
            << b.crop.shownBox.GetBounds().p1.y << " " << b.crop.shownBox.GetBounds().p2.x << ","
            << b.crop.shownBox.GetBounds().p2.y << " constrained " << b.crop.box.constrained;
      }
      b.crop.MouseUp(0, 0, unit(rng) < 0.5);
      ASSERT_TRUE(Inside(b.crop.shownBox.GetBounds(), b.crop.frameRect, 1e-6)) << "round " << round;
    }
  }
}

TEST(CropRect2D, DrawingOrder) {
  Box b;
  b.crop.SetShielded(true);
  b.crop.SetShowCrosshair(true);
  // The recorder ignores the context, so null will do here.
  b.crop.Draw(nullptr, kImage);
  const std::vector<std::string> want = {"shield", "line",   "line",   "line",   "line",     "outline",
                                         "handle", "handle", "handle", "handle", "crosshair"};
  EXPECT_EQ(b.rec.calls, want);

  b.rec.calls.clear();
  // The crosshair is still switched on, but it goes with the handles and lines when editing ends;
  // the shield and outline stay.
  b.crop.SetEditing(false);
  b.crop.Draw(nullptr, kImage);
  EXPECT_EQ(b.rec.calls, (std::vector<std::string>{"shield", "outline"}));

  b.rec.calls.clear();
  // Hiding the box overrides the shield, which is still set.
  b.crop.SetVisible(false);
  b.crop.Draw(nullptr, kImage);
  EXPECT_TRUE(b.rec.calls.empty());
}

TEST(CoreGraphicsCropCallbacks, OutlineIsBlackAndWhiteAndLeavesTheContextAlone) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64);
  cairo_t* cr = cairo_create(surface);
  // Grey, so that both the black and the white strokes stand out from the background.
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_paint(cr);
  // Cairo starts with a width of 2 and butt caps. Other values here reveal a callback that resets
  // the context instead of restoring it.
  cairo_set_line_width(cr, 3);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  PreviewCropCallbacks callbacks;
  // Half coordinates put the middle of a one-pixel line on the middle of a pixel, so the pixels
  // read below are pure black or white, not blends.
  callbacks.DrawCropBox(cr, {10.5, 10.5}, {50.5, 10.5}, {50.5, 50.5}, {10.5, 50.5});
  callbacks.DrawCrosshair(cr, {30.5, 30.5});
  callbacks.DrawLine(cr, {20.5, 10.5}, {20.5, 50.5});
  EXPECT_EQ(cairo_get_line_width(cr), 3);
  EXPECT_EQ(cairo_get_line_cap(cr), CAIRO_LINE_CAP_ROUND);
  EXPECT_EQ(cairo_get_dash_count(cr), 0);
  cairo_destroy(cr);
  // Cairo requires a flush before the pixels are read directly.
  cairo_surface_flush(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Rows are `stride` bytes apart. RGB24 keeps each pixel in 32 bits with the top eight unused, so
  // they are masked off.
  auto pixel = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF; };
  EXPECT_EQ(pixel(12, 10), 0xFFFFFFu);  // within the first white dash
  EXPECT_EQ(pixel(18, 10), 0x000000u);  // the black shows in the gap
  EXPECT_EQ(pixel(30, 30), 0xFFFFFFu);  // crosshair
  cairo_surface_destroy(surface);
}

}  // namespace
