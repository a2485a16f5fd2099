// Path builders shared by the browser's drawing: rounded rectangles, pills, ovals and
// triangles, some with a jagged (toothed) outline, built into a Cairo context's
// current path in its user coordinates ("up" means increasing y). Arithmetic is
// single precision so that every drawing gets the same outline. Any thread, one
// context per thread.
#pragma once

#include <cairo.h>

#include <vector>

// A rectangle in user coordinates: origin at the minimum corner, y up.
struct SKFloatRect {
  float x = 0, y = 0, width = 0, height = 0;
  float minX() const { return x; }
  float minY() const { return y; }
  float maxX() const { return x + width; }
  float maxY() const { return y + height; }
  float midX() const { return x + width / 2; }
  float midY() const { return y + height / 2; }
  bool isEmpty() const { return width <= 0 || height <= 0; }
};

struct SKFloatPoint {
  float x = 0, y = 0;
};

// The path builders. The "bezierPathWith..." functions replace the current path of
// the context; the "append..." functions add to it.
class RoundRectPath {
 public:
  enum TriangleEdge { kEdgeMinX = 0, kEdgeMinY = 1, kEdgeMaxX = 2, kEdgeMaxY = 3 };

  // A rounded rectangle of tangent arcs; nothing for an empty rectangle, the plain
  // rectangle for a radius of 0 or less, a stadium for a radius beyond half the
  // shorter side.
  static void bezierPathWithRoundedRect(cairo_t* cr, SKFloatRect r, float cornerRadius);
  static void appendBezierPathWithRoundedRect(cairo_t* cr, SKFloatRect r, float cornerRadius);
  // A rounded rectangle of four counter-clockwise quarter circles.
  static void bezierPathWithRoundRectInRect(cairo_t* cr, SKFloatRect r, float radius);
  // Builds that path and fills or strokes it with the context's source and line settings.
  static void fillRoundRectInRect(cairo_t* cr, SKFloatRect r, float radius);
  static void strokeRoundRectInRect(cairo_t* cr, SKFloatRect r, float radius);
  // A pill (round ends) whose outline is toothed; a plain rounded rectangle when the
  // spacing must shrink below 1.
  static void bezierPathWithJaggedPillInRect(cairo_t* cr, SKFloatRect r, float spacing);
  // An oval with a toothed outline; a plain oval when it is too small or the spacing
  // too fine.
  static void bezierPathWithJaggedOvalInRect(cairo_t* cr, SKFloatRect r, float spacing);
  // A triangle standing on the edge (TriangleEdge), apex in the middle of the opposite
  // edge; open (move, line, line). Any other edge gives an empty path.
  static void bezierPathWithTriangleInRect(cairo_t* cr, SKFloatRect r, int edge);
  // The ellipse inscribed in the rectangle (four curves); nothing for a zero size.
  static void appendBezierPathWithOvalInRect(cairo_t* cr, SKFloatRect r);
  // A line from the current point to the first tangent point of the corner at p1
  // (towards p2), then the arc of the radius; a line to p1 when the three points are
  // in one line or the radius is 0. Nothing without a current point.
  static void appendBezierPathWithArcFromPoint(cairo_t* cr, SKFloatPoint p1, SKFloatPoint p2, float radius);

  // Internal steps of the jagged outlines, public for the tests.
  // Grows the rectangle by the (limited) spacing and scales the radii to it.
  static SKFloatRect _kzp_validRectWithRect(SKFloatRect r, float* a, float* b, float* spacing);
  static void _kzp_bezierPathWithJaggedRoundedRectInRect(cairo_t* cr, SKFloatRect r, float a, float b,
                                                         float spacing);
  // Appends `teeth` teeth from the current point to `end`; nothing without a current point.
  static void _kzp_jaggedLineToPoint(cairo_t* cr, SKFloatPoint end, int teeth, float width,
                                     std::vector<SKFloatPoint>& buffer);
};
