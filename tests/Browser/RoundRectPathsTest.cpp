/*
 * Runs the shape builders of RoundRectPath and QuartzContextUtilities on small cairo image
 * surfaces and inspects what comes out. Typically a test lets the code build a path in a Canvas
 * context, reads it back as elements or extents, then fills it and samples single pixels. That
 * order matters, because cairo's fill consumes the current path. Path checks give coordinates and
 * kinds of segment, while pixel checks show which side of the outline is painted. Each table case
 * gets a canvas of its own, so it inherits no ink or path.
 */
#include "Browser/RoundRectPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Browser/QuartzContextUtilities.h"

namespace {

// One path segment copied out of cairo's packed array, so it stays usable after the cairo path is
// destroyed. A move or line carries one point, a curve three (two control points and the end), a
// close none.
struct Element {
  cairo_path_data_type_t type;
  std::vector<SKFloatPoint> points;
};

// A small image surface with a context drawing into it.
struct Canvas {
  // Members are initialised in the order they are declared, surface before cr, and the context is
  // created from the surface, so that declaration order must stay. A new image surface starts
  // fully transparent, which is why an alpha of 0 later means that nothing was painted there.
  explicit Canvas(int w = 200, int h = 200)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface)) {}
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  std::vector<Element> Path() const {
    cairo_path_t* path = cairo_copy_path(cr);
    std::vector<Element> out = Elements(path);
    cairo_path_destroy(path);
    return out;
  }
  static std::vector<Element> Elements(const cairo_path_t* path) {
    std::vector<Element> out;
    // The array mixes headers and points. A header's length counts itself and its points, 2 for a
    // line and 4 for a curve, so adding it lands on the next header, and the points are entries 1
    // to length - 1.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
      const cairo_path_data_t* d = &path->data[i];
      Element e{d->header.type, {}};
      for (int k = 1; k < d->header.length; ++k)
        e.points.push_back({static_cast<float>(d[k].point.x), static_cast<float>(d[k].point.y)});
      out.push_back(e);
    }
    return out;
  }
  // Alpha of one pixel (0-255).
  int Alpha(int x, int y) {
    // Drawing may still be pending in cairo, so the flush must precede any direct read of pixel
    // memory.
    cairo_surface_flush(surface);
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(row)[x] >> 24;
  }
  uint32_t Pixel(int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(row)[x];
  }
  void Extents(double& x1, double& y1, double& x2, double& y2) const { cairo_path_extents(cr, &x1, &y1, &x2, &y2); }

  cairo_surface_t* surface;
  cairo_t* cr;
};

size_t Count(const std::vector<Element>& path, cairo_path_data_type_t type) {
  size_t n = 0;
  for (const Element& e : path) n += e.type == type;
  return n;
}

TEST(RoundRectPaths, RoundedRectWithTangentArcs) {
  struct Case {
    SKFloatRect r;
    float radius;
    size_t curves;  // at least one curve per rounded corner
    int transparentCorner;  // alpha of the pixel just inside the minimum corner
  };
  const Case cases[] = {
      {{10, 10, 60, 40}, 0, 0, 255},    // plain rectangle
      {{10, 10, 60, 40}, -3, 0, 255},   // negative: plain rectangle
      {{10, 10, 60, 40}, 8, 4, 0},      // rounded
      {{10, 10, 60, 40}, 100, 4, 0},    // stadium: radius limited to 20
  };
  for (const Case& c : cases) {
    Canvas canvas;
    RoundRectPath::bezierPathWithRoundedRect(canvas.cr, c.r, c.radius);
    const auto path = canvas.Path();
    if (c.curves)
      EXPECT_GE(Count(path, CAIRO_PATH_CURVE_TO), c.curves) << c.radius;
    else
      EXPECT_EQ(Count(path, CAIRO_PATH_CURVE_TO), 0u) << c.radius;
    double x1, y1, x2, y2;
    canvas.Extents(x1, y1, x2, y2);
    EXPECT_NEAR(x1, 10, 1e-3);
    EXPECT_NEAR(y1, 10, 1e-3);
    EXPECT_NEAR(x2, 70, 1e-3);
    EXPECT_NEAR(y2, 50, 1e-3);
    cairo_fill(canvas.cr);
    // Pixel (10, 10) tells a square corner from a round one. With radius 8 the arc centre is (18,
    // 18), and even the pixel's nearest corner (11, 11) is 9.9 away, so it stays fully
    // transparent.
    EXPECT_EQ(canvas.Alpha(10, 10), c.transparentCorner) << c.radius;
    EXPECT_EQ(canvas.Alpha(40, 30), 255);
  }
  // A stadium has no straight vertical sides: the mid-left point is on the arc only.
  Canvas stadium;
  RoundRectPath::bezierPathWithRoundedRect(stadium.cr, {10, 10, 60, 40}, 100);
  cairo_fill(stadium.cr);
  // With the radius limited to 20 the left arc is centred on (30, 30). Pixel (10, 12) lies over 25
  // away and stays empty, while pixel (11, 30) is within 19.1 and is covered completely.
  EXPECT_EQ(stadium.Alpha(10, 12), 0);
  EXPECT_EQ(stadium.Alpha(11, 30), 255);

  Canvas empty;
  RoundRectPath::bezierPathWithRoundedRect(empty.cr, {10, 10, 0, 40}, 5);
  EXPECT_TRUE(empty.Path().empty());
}

TEST(RoundRectPaths, RoundRectWithQuarterCirclesFillsAndStrokes) {
  Canvas canvas;
  RoundRectPath::bezierPathWithRoundRectInRect(canvas.cr, {20, 20, 40, 30}, 6);
  const auto path = canvas.Path();
  EXPECT_GE(Count(path, CAIRO_PATH_CURVE_TO), 4u);
  ASSERT_FALSE(path.empty());
  // Starts at the left end of the bottom-left arc (y up: the minimum corner).
  EXPECT_NEAR(path[0].points[0].x, 20, 1e-4);
  EXPECT_NEAR(path[0].points[0].y, 26, 1e-4);
  // Drops the path just inspected, so that the fill starts from an empty one.
  cairo_new_path(canvas.cr);
  cairo_set_source_rgb(canvas.cr, 1, 0, 0);
  RoundRectPath::fillRoundRectInRect(canvas.cr, {20, 20, 40, 30}, 6);
  EXPECT_EQ(canvas.Alpha(20, 20), 0);
  EXPECT_EQ(canvas.Alpha(40, 35), 255);
  EXPECT_TRUE(canvas.Path().empty());

  Canvas stroke;
  cairo_set_line_width(stroke.cr, 1);
  // A line of width 1 centred on y = 20.5 covers pixel row 20 exactly, so the stroke is fully
  // opaque at (40, 20), and the interior pixel shows that nothing was filled.
  RoundRectPath::strokeRoundRectInRect(stroke.cr, {20.5, 20.5, 40, 30}, 6);
  EXPECT_EQ(stroke.Alpha(40, 35), 0);
  EXPECT_EQ(stroke.Alpha(40, 20), 255);
}

TEST(RoundRectPaths, TrianglesStandOnTheirEdgeAndStayOpen) {
  const SKFloatRect r{0, 0, 10, 20};
  struct Case {
    int edge;
    SKFloatPoint p[3];
  };
  // The edge picks the side the base lies on: 0 is x = 0, 1 is y = 0, 2 is x = 10 and 3 is y = 20.
  // The third point is the middle of the opposite side, such as (10, 10) for edge 0.
  const Case cases[] = {
      {0, {{0, 0}, {0, 20}, {10, 10}}},
      {1, {{0, 0}, {10, 0}, {5, 20}}},
      {2, {{10, 0}, {10, 20}, {0, 10}}},
      {3, {{0, 20}, {10, 20}, {5, 0}}},
  };
  for (const Case& c : cases) {
    Canvas canvas;
    RoundRectPath::bezierPathWithTriangleInRect(canvas.cr, r, c.edge);
    const auto path = canvas.Path();
    // One move and two lines; a closing element would make the count larger than three.
    ASSERT_EQ(path.size(), 3u) << c.edge;
    EXPECT_EQ(path[0].type, CAIRO_PATH_MOVE_TO);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(path[i].points[0].x, c.p[i].x) << c.edge << " " << i;
      EXPECT_FLOAT_EQ(path[i].points[0].y, c.p[i].y) << c.edge << " " << i;
    }
  }
  for (int bad : {-1, 4}) {
    Canvas canvas;
    RoundRectPath::bezierPathWithTriangleInRect(canvas.cr, r, bad);
    EXPECT_TRUE(canvas.Path().empty());
  }
}

TEST(RoundRectPaths, ValidRectLimitsSpacingAndScalesRadii) {
  float a = 11, b = 11, s = 8;
  // Spacing is limited to an eighth of the height here, 22 / 8 = 2.75, and written back through
  // its pointer. The rectangle grows by that on every side, to 70 + 5.5 by 22 + 5.5, and the radii
  // are scaled by the same ratios, so b becomes 11 * 27.5 / 22 = 13.75.
  const SKFloatRect grown = RoundRectPath::_kzp_validRectWithRect({0, 0, 70, 22}, &a, &b, &s);
  EXPECT_FLOAT_EQ(s, 2.75f);
  EXPECT_FLOAT_EQ(grown.x, -2.75f);
  EXPECT_FLOAT_EQ(grown.y, -2.75f);
  EXPECT_FLOAT_EQ(grown.width, 75.5f);
  EXPECT_FLOAT_EQ(grown.height, 27.5f);
  EXPECT_FLOAT_EQ(a, 11.0f / 70 * 75.5f);
  EXPECT_FLOAT_EQ(b, 13.75f);
}

TEST(RoundRectPaths, JaggedPill) {
  // 70 x 22, spacing 8: jagged in the rectangle grown by 2.75; the ends are closed by
  // straight lines through their middles.
  Canvas canvas;
  RoundRectPath::bezierPathWithJaggedPillInRect(canvas.cr, {40, 40, 70, 22}, 8);
  const auto path = canvas.Path();
  EXPECT_GT(Count(path, CAIRO_PATH_LINE_TO), 40u);
  EXPECT_EQ(Count(path, CAIRO_PATH_CURVE_TO), 0u);
  const float midY = 40 + 11;
  bool leftMiddle = false, rightMiddle = false;
  for (const Element& e : path)
    for (const SKFloatPoint& p : e.points) {
      EXPECT_GE(p.x, 40 - 2.75f - 4) << p.x;  // padding of the straight part at most one step
      EXPECT_LE(p.x, 110 + 2.75f + 4) << p.x;
      EXPECT_GE(p.y, 40 - 2.75f - 0.01f) << p.y;
      EXPECT_LE(p.y, 62 + 2.75f + 0.01f) << p.y;
      if (e.type == CAIRO_PATH_LINE_TO && std::fabs(p.y - midY) < 1e-3f) (p.x < 75 ? leftMiddle : rightMiddle) = true;
    }
  EXPECT_TRUE(leftMiddle);
  EXPECT_TRUE(rightMiddle);
  // Teeth cut inward: the middle is filled, the far corners are not.
  cairo_fill(canvas.cr);
  EXPECT_EQ(canvas.Alpha(75, 51), 255);
  EXPECT_EQ(canvas.Alpha(38, 38), 0);

  // Negative sizes are normalised to the same outline.
  Canvas negative;
  RoundRectPath::bezierPathWithJaggedPillInRect(negative.cr, {110, 62, -70, -22}, 8);
  const auto same = negative.Path();
  ASSERT_EQ(same.size(), path.size());
  for (size_t i = 0; i < path.size(); ++i)
    for (size_t k = 0; k < path[i].points.size(); ++k) {
      EXPECT_NEAR(same[i].points[k].x, path[i].points[k].x, 1e-4);
      EXPECT_NEAR(same[i].points[k].y, path[i].points[k].y, 1e-4);
    }
}

TEST(RoundRectPaths, SmallPillsTurnPlainBelowUnitSpacing) {
  Canvas jagged;
  RoundRectPath::bezierPathWithJaggedPillInRect(jagged.cr, {0, 0, 22, 10}, 8);  // spacing 1.25
  const auto j = jagged.Path();
  EXPECT_EQ(Count(j, CAIRO_PATH_CURVE_TO), 0u);
  EXPECT_GT(Count(j, CAIRO_PATH_LINE_TO), 20u);

  Canvas plain;
  RoundRectPath::bezierPathWithJaggedPillInRect(plain.cr, {0, 0, 22, 6}, 8);  // spacing 0.75
  Canvas expected;
  // The plain fallback is an ordinary round rectangle in the grown rectangle, 22 + 1.5 by 6 + 1.5.
  // Its radius is half the height, 3, scaled by the horizontal ratio 23.5 / 22 to about 3.2, not
  // by the vertical one, which would give 3.75.
  RoundRectPath::bezierPathWithRoundRectInRect(expected.cr, {-0.75f, -0.75f, 23.5f, 7.5f}, 3.0f / 22 * 23.5f);
  const auto p = plain.Path(), e = expected.Path();
  ASSERT_EQ(p.size(), e.size());
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(p[i].type, e[i].type);
    for (size_t k = 0; k < p[i].points.size(); ++k) EXPECT_NEAR(p[i].points[k].x, e[i].points[k].x, 1e-4);
  }
}

TEST(RoundRectPaths, JaggedOval) {
  struct Case {
    SKFloatRect r;
    float spacing;
    bool jagged;
  };
  const Case cases[] = {
      {{10, 10, 3, 40}, 8, false},   // narrower than 4
      {{10, 10, 60, 40}, 2.5f, false},  // spacing below 3
      {{10, 10, 60, 40}, 8, true},
      {{10, 10, 12, 12}, 8, true},   // spacing limited to 1.5, below 2: plain oval in the grown rectangle
  };
  for (const Case& c : cases) {
    Canvas canvas;
    RoundRectPath::bezierPathWithJaggedOvalInRect(canvas.cr, c.r, c.spacing);
    const auto path = canvas.Path();
    // Curves mean a plain oval. The check for an empty path keeps a call that drew nothing from
    // passing as jagged.
    const bool isJagged = Count(path, CAIRO_PATH_CURVE_TO) == 0 && !path.empty();
    // This case is plain but drawn in the grown rectangle, 10 - 1.5 = 8.5 to 22 + 1.5 = 23.5, so
    // the check below against the original bounds does not apply to it.
    if (c.r.width == 12) {
      EXPECT_FALSE(isJagged);
      double x1, y1, x2, y2;
      canvas.Extents(x1, y1, x2, y2);
      EXPECT_NEAR(x1, 10 - 1.5, 1e-3);
      EXPECT_NEAR(x2, 22 + 1.5, 1e-3);
      continue;
    }
    EXPECT_EQ(isJagged, c.jagged) << c.r.width << " " << c.spacing;
    if (!c.jagged) {
      double x1, y1, x2, y2;
      canvas.Extents(x1, y1, x2, y2);
      EXPECT_NEAR(x1, c.r.x, 1e-3);
      EXPECT_NEAR(y2, c.r.maxY(), 1e-3);
    }
  }
}

TEST(RoundRectPaths, ContextRoundRectIgnoresTheOrigin) {
  // Only the size counts: the origin (30, 40) is dropped and the path spans 0 to 50 by 0 to 20,
  // starting at the middle of the maximum-x side. The caller owns the result and must destroy it.
  cairo_path_t* path = QuartzContextUtilities::createRoundRectInRect({30, 40, 50, 20}, 10, 8);
  ASSERT_NE(path, nullptr);
  const auto elements = Canvas::Elements(path);
  ASSERT_FALSE(elements.empty());
  EXPECT_EQ(elements[0].type, CAIRO_PATH_MOVE_TO);
  EXPECT_NEAR(elements[0].points[0].x, 50, 1e-4);
  EXPECT_NEAR(elements[0].points[0].y, 10, 1e-4);
  Canvas canvas;
  cairo_append_path(canvas.cr, path);
  double x1, y1, x2, y2;
  canvas.Extents(x1, y1, x2, y2);
  EXPECT_NEAR(x1, 0, 1e-3);
  EXPECT_NEAR(y1, 0, 1e-3);
  EXPECT_NEAR(x2, 50, 1e-3);
  EXPECT_NEAR(y2, 20, 1e-3);
  cairo_fill(canvas.cr);
  EXPECT_EQ(canvas.Alpha(0, 0), 0);  // corners are quarter ellipses of 5 x 4
  EXPECT_EQ(canvas.Alpha(25, 10), 255);
  EXPECT_EQ(canvas.Alpha(2, 10), 255);
  cairo_path_destroy(path);
  EXPECT_EQ(QuartzContextUtilities::createRoundRectInRect({0, 0, 50, 20}, 0, 8), nullptr);
}

TEST(RoundRectPaths, CropRectangleCrossHairOnlyWhenLargeEnough) {
  struct Case {
    SKFloatRect r;
    bool crossHair;
    int arm;  // expected half-length, 0 for none
  };
  // The arm is the smaller of width div 32 and height div 32, at most 8: 400 x 300 gives 12 and 9,
  // and the cap makes it 8.
  const Case cases[] = {
      {{10.5f, 10.5f, 40, 20}, true, 0},   // height below 32
      {{10.5f, 10.5f, 100, 64}, false, 0}, // not asked
      {{10.5f, 10.5f, 100, 64}, true, 2},  // 64 div 32 = 2 beats 100 div 32 = 3
      {{10.5f, 10.5f, 400, 300}, true, 8}, // capped
  };
  for (const Case& c : cases) {
    Canvas canvas(450, 350);
    cairo_set_line_width(canvas.cr, 1);
    QuartzContextUtilities::drawCropRectangle(c.r, canvas.cr, c.crossHair);
    EXPECT_TRUE(canvas.Path().empty());
    EXPECT_EQ(canvas.Alpha(static_cast<int>(c.r.x), static_cast<int>(c.r.y) + 1), 255);  // the outline
    const int cx = 10 + static_cast<int>(c.r.width) / 2, cy = 10 + static_cast<int>(c.r.height) / 2;
    const int arm = c.arm;
    // Lines sit on half-pixel coordinates, so they cover the pixels left of and above the centre.
    EXPECT_EQ(canvas.Alpha(cx - 1, cy), arm ? 255 : 0) << c.r.width;
    if (arm) {
      EXPECT_EQ(canvas.Alpha(cx - arm + 1, cy), 255);
      EXPECT_EQ(canvas.Alpha(cx + arm + 1, cy), 0);
      EXPECT_EQ(canvas.Alpha(cx, cy + arm + 1), 0);
    }
  }
  // Black and white dashes: along the top edge some pixels are white and some black.
  Canvas dashes;
  cairo_set_line_width(dashes.cr, 1);
  QuartzContextUtilities::drawCropRectangle({10.5f, 10.5f, 100, 64}, dashes.cr, false);
  bool white = false, black = false;
  for (int x = 11; x < 100; ++x) {
    // Only pure opaque white and black count; a pixel blended where two dashes meet matches
    // neither.
    const uint32_t p = dashes.Pixel(x, 10);
    white |= p == 0xFFFFFFFFu;
    black |= p == 0xFF000000u;
  }
  EXPECT_TRUE(white);
  EXPECT_TRUE(black);
}

TEST(RoundRectPaths, DropShadowRunsAlongTheMaximumSides) {
  Canvas canvas(60, 60);
  QuartzContextUtilities::drawDropshadowAroundRect({10, 10, 30, 30}, canvas.cr);
  // The rectangle ends at 40, so pixel 40 is the first one outside it. A threshold is used because
  // the exact strength of the shadow is not fixed here.
  EXPECT_GT(canvas.Alpha(40, 25), 150);  // maximum-x side
  EXPECT_GT(canvas.Alpha(25, 40), 150);  // maximum-y side
  EXPECT_EQ(canvas.Alpha(9, 25), 0);     // minimum-x side has none
  EXPECT_EQ(canvas.Alpha(25, 9), 0);
  EXPECT_EQ(canvas.Alpha(40, 10), 0);    // starts 2.5 in from the minimum end
  EXPECT_EQ(canvas.Alpha(20, 20), 0);
}

}  // namespace
