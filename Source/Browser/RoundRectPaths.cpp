/*
 * Adds rounded, oval, triangular and saw-toothed outlines to a cairo path. Methods whose names
 * begin with "append" add to the current path, while the "bezierPath" ones clear it first. Rounded
 * corners come from a tangent-arc helper that continues from the current point, so each outline
 * must set a start before using it. The jagged shapes first grow the rectangle and its corner
 * radii to make room for teeth, then either fall back to a smooth outline when the spacing is too
 * small or build one toothed corner and mirror it into the other three.
 */
#include "Browser/RoundRectPaths.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979323846f;

void MoveTo(cairo_t* cr, SKFloatPoint p) { cairo_move_to(cr, p.x, p.y); }
void LineTo(cairo_t* cr, SKFloatPoint p) { cairo_line_to(cr, p.x, p.y); }

void AppendRectangle(cairo_t* cr, SKFloatRect r) {
  cairo_move_to(cr, r.minX(), r.minY());
  cairo_line_to(cr, r.maxX(), r.minY());
  cairo_line_to(cr, r.maxX(), r.maxY());
  cairo_line_to(cr, r.minX(), r.maxY());
  cairo_close_path(cr);
}

// Width and height made positive by moving the origin.
SKFloatRect Normalised(SKFloatRect r) {
  if (r.width < 0) {
    // The origin moves while the width is still negative: x 10 with width -4 becomes x 6 with
    // width 4.
    r.x += r.width;
    r.width = -r.width;
  }
  if (r.height < 0) {
    r.y += r.height;
    r.height = -r.height;
  }
  return r;
}

// The chord length written so that it neither overflows nor loses the smaller side.
float ChordLength(float dx, float dy) {
  float big = std::fabs(dx), small = std::fabs(dy);
  if (small > big) std::swap(big, small);
  // Two zero sides would divide zero by zero below. Otherwise sides 3 and 4 give q 0.75 and 4 *
  // 1.25 = 5.
  if (big == 0) return 0;
  const float q = small / big;
  return big * std::sqrt(1.0f + q * q);
}

// Lengthens a straight edge to whole corner steps; answers the half-length.
float JaggedEdgeFit(float length, float step, int& teeth, float& padding) {
  if (length > 0) {
    // Length 10 with step 4 leaves 2 over, so the padding is 2, the fitted length 12, and 3 teeth
    // are added. A length that is an exact multiple still gains one whole step.
    padding = step - std::fmod(length, step);
    const float fitted = length + padding;
    const float whole = std::trunc(fitted / step);
    // When rounding puts the quotient just under a whole number, truncation loses a tooth; the
    // remainder is then nearly a full step, and the test adds the tooth back.
    teeth += static_cast<int>(whole) + ((fitted - whole * step) > step / 2 ? 1 : 0);
    return fitted / 2;
  }
  // An edge of no length, or slightly negative through rounding, gets no teeth and keeps its size.
  padding = 0;
  return length / 2;
}

SKFloatPoint Bezier(float t, SKFloatPoint p0, SKFloatPoint p1, SKFloatPoint p2, SKFloatPoint p3) {
  const float s = 1 - t;
  const float c0 = s * s * s, c1 = 3 * s * s * t, c2 = 3 * s * t * t, c3 = t * t * t;
  return {c0 * p0.x + c1 * p1.x + c2 * p2.x + c3 * p3.x, c0 * p0.y + c1 * p1.y + c2 * p2.y + c3 * p3.y};
}

}  // namespace

void RoundRectPath::bezierPathWithRoundedRect(cairo_t* cr, SKFloatRect r, float cornerRadius) {
  cairo_new_path(cr);
  appendBezierPathWithRoundedRect(cr, r, cornerRadius);
}

void RoundRectPath::appendBezierPathWithRoundedRect(cairo_t* cr, SKFloatRect r, float cornerRadius) {
  if (r.isEmpty()) return;
  if (cornerRadius <= 0) {
    AppendRectangle(cr, r);
    return;
  }
  // Corners can't take more than half the shorter side: 100 x 40 with radius 30 uses 20, so
  // opposite arcs meet without overlapping.
  const float rho = std::min(cornerRadius, std::min(r.width, r.height) / 2);
  // Starting mid-edge gives the first arc a straight lead-in. Each arc call draws the line to its
  // own tangent point, so the sides need no drawing of their own, and the close adds the last
  // half-edge.
  MoveTo(cr, {r.midX(), r.maxY()});
  appendBezierPathWithArcFromPoint(cr, {r.minX(), r.maxY()}, {r.minX(), r.minY()}, rho);
  appendBezierPathWithArcFromPoint(cr, {r.minX(), r.minY()}, {r.maxX(), r.minY()}, rho);
  appendBezierPathWithArcFromPoint(cr, {r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, rho);
  appendBezierPathWithArcFromPoint(cr, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}, rho);
  cairo_close_path(cr);
}

// Rounds the corner at p1 between the current point and the direction of p2. It draws a line to
// the first tangent point and then the arc, and the current point ends at the second tangent
// point, not at p2. Without a current point nothing is added.
void RoundRectPath::appendBezierPathWithArcFromPoint(cairo_t* cr, SKFloatPoint p1, SKFloatPoint p2, float radius) {
  if (!cairo_has_current_point(cr)) return;
  double cx = 0, cy = 0;
  cairo_get_current_point(cr, &cx, &cy);
  const SKFloatPoint p0{static_cast<float>(cx), static_cast<float>(cy)};
  const float ax = p0.x - p1.x, ay = p0.y - p1.y;
  const float bx = p2.x - p1.x, by = p2.y - p1.y;
  const float la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
  const float cross = ax * by - ay * bx;
  // Points in one line have no corner to round, and a zero side or angle would divide by zero
  // below, so these cases become a plain line to p1.
  if (radius <= 0 || la == 0 || lb == 0 || cross == 0) {
    LineTo(cr, p1);
    return;
  }
  const float ux = ax / la, uy = ay / la, vx = bx / lb, vy = by / lb;
  // Rounding can push the cosine just past 1 or -1, where acos would answer NaN.
  const float cosTheta = std::clamp(ux * vx + uy * vy, -1.0f, 1.0f);
  const float theta = std::acos(cosTheta);
  // This is the distance from the corner to each tangent point. At a right angle tan(45°) is 1, so
  // it equals the radius, and the centre lies about 1.414 radii along the bisector. The sides'
  // lengths don't limit it, so the caller has to bound the radius, as
  // appendBezierPathWithRoundedRect does.
  const float tangent = radius / std::tan(theta / 2);
  const SKFloatPoint t1{p1.x + ux * tangent, p1.y + uy * tangent};
  const SKFloatPoint t2{p1.x + vx * tangent, p1.y + vy * tangent};
  float bisX = ux + vx, bisY = uy + vy;
  const float bisLen = std::sqrt(bisX * bisX + bisY * bisY);
  bisX /= bisLen;
  bisY /= bisLen;
  const float toCentre = radius / std::sin(theta / 2);
  const SKFloatPoint centre{p1.x + bisX * toCentre, p1.y + bisY * toCentre};
  LineTo(cr, t1);
  const double start = std::atan2(t1.y - centre.y, t1.x - centre.x);
  const double end = std::atan2(t2.y - centre.y, t2.x - centre.x);
  // Turning left along p0 -> p1 -> p2 runs the arc counter-clockwise.
  const bool leftTurn = ((p1.x - p0.x) * (p2.y - p1.y) - (p1.y - p0.y) * (p2.x - p1.x)) > 0;
  // Cairo shifts the end angle by full turns until it lies on the proper side of the start, so the
  // jump of atan2 at pi needs no handling. Only the direction matters: the wrong one would sweep
  // the long way round.
  if (leftTurn)
    cairo_arc(cr, centre.x, centre.y, radius, start, end);
  else
    cairo_arc_negative(cr, centre.x, centre.y, radius, start, end);
}

void RoundRectPath::bezierPathWithRoundRectInRect(cairo_t* cr, SKFloatRect r, float radius) {
  cairo_new_path(cr);
  // A negative radius becomes 0, and cairo then reduces each arc to its centre point, which leaves
  // a plain rectangle.
  const float rho = std::max(0.0f, std::min(radius, std::min(r.width, r.height) / 2));
  const SKFloatRect in{r.x + rho, r.y + rho, r.width - 2 * rho, r.height - 2 * rho};
  // The arcs run in order of increasing angle around the inset rectangle, and cairo joins each to
  // the one before with a straight line, which forms the sides.
  cairo_arc(cr, in.minX(), in.minY(), rho, kPi, 1.5f * kPi);
  cairo_arc(cr, in.maxX(), in.minY(), rho, 1.5f * kPi, 2 * kPi);
  cairo_arc(cr, in.maxX(), in.maxY(), rho, 0, 0.5f * kPi);
  cairo_arc(cr, in.minX(), in.maxY(), rho, 0.5f * kPi, kPi);
  cairo_close_path(cr);
}

void RoundRectPath::fillRoundRectInRect(cairo_t* cr, SKFloatRect r, float radius) {
  bezierPathWithRoundRectInRect(cr, r, radius);
  cairo_fill(cr);
}

void RoundRectPath::strokeRoundRectInRect(cairo_t* cr, SKFloatRect r, float radius) {
  bezierPathWithRoundRectInRect(cr, r, radius);
  cairo_stroke(cr);
}

void RoundRectPath::appendBezierPathWithOvalInRect(cairo_t* cr, SKFloatRect r) {
  // A zero side would make the scale below singular and put the whole context into an error state.
  if (r.width == 0 || r.height == 0) return;
  // A unit circle is stretched to the rectangle. The restore drops the stretch but keeps the path,
  // so a later stroke has an even line width.
  cairo_save(cr);
  cairo_translate(cr, r.midX(), r.midY());
  cairo_scale(cr, r.width / 2, r.height / 2);
  // Without a new sub-path cairo would draw a line from the caller's current point to the oval.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_close_path(cr);
  cairo_restore(cr);
}

void RoundRectPath::bezierPathWithTriangleInRect(cairo_t* cr, SKFloatRect r, int edge) {
  cairo_new_path(cr);
  SKFloatPoint p[3];
  // The named edge is the base, and the tip is the middle of the opposite side. An unknown edge
  // leaves the path empty.
  switch (edge) {
    case kEdgeMinX:
      p[0] = {r.minX(), r.minY()}, p[1] = {r.minX(), r.maxY()}, p[2] = {r.maxX(), r.midY()};
      break;
    case kEdgeMinY:
      p[0] = {r.minX(), r.minY()}, p[1] = {r.maxX(), r.minY()}, p[2] = {r.midX(), r.maxY()};
      break;
    case kEdgeMaxX:
      p[0] = {r.maxX(), r.minY()}, p[1] = {r.maxX(), r.maxY()}, p[2] = {r.minX(), r.midY()};
      break;
    case kEdgeMaxY:
      p[0] = {r.minX(), r.maxY()}, p[1] = {r.maxX(), r.maxY()}, p[2] = {r.midX(), r.minY()};
      break;
    default:
      return;
  }
  MoveTo(cr, p[0]);
  LineTo(cr, p[1]);
  LineTo(cr, p[2]);
}

// Grows the rectangle by the spacing on every side and scales the radii in proportion, changing
// all three values in place. The spacing is held to a quarter of the smaller radius: 100 x 40 with
// radii 20 and spacing 8 gives spacing 5, a 110 x 50 rectangle and radii 22 and 25. Both sides
// must be nonzero, since they are divisors.
SKFloatRect RoundRectPath::_kzp_validRectWithRect(SKFloatRect r, float* a, float* b, float* spacing) {
  const float fa = *a / r.width, fb = *b / r.height;
  const float limit = std::min(*a, *b) * 0.25f;
  if (*spacing > limit) *spacing = limit;
  const float s = *spacing;
  const SKFloatRect grown{r.x - s, r.y - s, r.width + 2 * s, r.height + 2 * s};
  *a = fa * grown.width;
  *b = fb * grown.height;
  return grown;
}

void RoundRectPath::bezierPathWithJaggedPillInRect(cairo_t* cr, SKFloatRect r, float spacing) {
  cairo_new_path(cr);
  r = Normalised(r);
  if (r.width == 0 || r.height == 0) return;
  // Half the shorter side makes the ends full half-circles before the growth.
  const float rho = (r.width / r.height > 1) ? r.height / 2 : r.width / 2;
  float a = rho, b = rho, s = spacing;
  const SKFloatRect grown = _kzp_validRectWithRect(r, &a, &b, &s);
  // The limit of a quarter radius means a pill with radius under 4 always ends here with a smooth
  // outline, whatever spacing was asked.
  if (s < 1)
    bezierPathWithRoundRectInRect(cr, grown, a);
  else
    _kzp_bezierPathWithJaggedRoundedRectInRect(cr, grown, a, b, s);
}

void RoundRectPath::bezierPathWithJaggedOvalInRect(cairo_t* cr, SKFloatRect r, float spacing) {
  cairo_new_path(cr);
  r = Normalised(r);
  if (r.width < 4 || r.height < 4 || spacing < 3) {
    appendBezierPathWithOvalInRect(cr, r);
    return;
  }
  // The radii are half the sides and stay so after growing, so the four corners meet and there are
  // no straight edges to fit teeth on.
  float a = r.width / 2, b = r.height / 2, s = spacing;
  const SKFloatRect grown = _kzp_validRectWithRect(r, &a, &b, &s);
  if (s < 2)
    appendBezierPathWithOvalInRect(cr, grown);
  else
    _kzp_bezierPathWithJaggedRoundedRectInRect(cr, grown, a, b, s);
}

// Draws the outline from one corner curve cut into equal steps, each carrying a tooth. Straight
// edges are lengthened to whole steps, so teeth keep about the same size all round and the outline
// can reach up to half a step beyond the rectangle on each side.
void RoundRectPath::_kzp_bezierPathWithJaggedRoundedRectInRect(cairo_t* cr, SKFloatRect r, float a, float b,
                                                               float spacing) {
  if (spacing <= 0 || a <= 0 || b <= 0) return;
  const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;

  // The corner curve relative to its centre, measured along ten chords.
  const SKFloatPoint P0{a, 0}, P1{a, b - 0.446f * b}, P2{a - 0.446f * a, b}, P3{0, b};
  // Bezier parameters aren't evenly spaced along the curve, so these running lengths are used to
  // turn a distance into a parameter.
  float cumulative[11] = {0};
  float chord[11] = {0};
  SKFloatPoint previous = P0;
  for (int i = 1; i <= 10; ++i) {
    const SKFloatPoint p = Bezier(static_cast<float>(i) * 0.1f, P0, P1, P2, P3);
    chord[i] = ChordLength(p.x - previous.x, p.y - previous.y);
    cumulative[i] = cumulative[i - 1] + chord[i];
    previous = p;
  }
  const float length = cumulative[10];
  // Rounding the count down makes the step at least the spacing: length 50 with spacing 8 gives 6
  // steps of about 8.33. A curve shorter than the spacing still gets one step.
  const int perCorner = std::max(1, static_cast<int>(std::trunc(length / spacing)));
  const float step = length / static_cast<float>(perCorner);

  int nh = 0, nv = 0;
  float px = 0, py = 0;
  const float hx = JaggedEdgeFit((r.width / 2 - a) * 2, step, nh, px);
  const float hy = JaggedEdgeFit((r.height / 2 - b) * 2, step, nv, py);
  if (nv != 0) ++nv;

  // Tooth tip and curve point pairs of one corner, then mirrored into all four.
  std::vector<SKFloatPoint> local;
  local.reserve(2 * static_cast<size_t>(perCorner));
  SKFloatPoint q = P0;
  // The target distance only grows, so j never has to go back; its bound of 9 keeps j + 1 inside
  // the arrays.
  float u = step;
  int j = 0;
  for (int k = 1; k <= perCorner; ++k) {
    // The last point is taken as P3 itself, not interpolated, so the corner ends exactly where the
    // next edge or corner begins.
    SKFloatPoint p = P3;
    if (k < perCorner) {
      while (j < 9 && !(cumulative[j + 1] > u)) ++j;
      // This is the fraction of the chord covered. With 10 units before it, a chord of 4 and u at
      // 11, it is 0.25, so the parameter is (j + 0.25) / 10.
      const float within = chord[j + 1] > 0 ? (u - cumulative[j]) / chord[j + 1] : 0;
      p = Bezier((static_cast<float>(j) + within) * 0.1f, P0, P1, P2, P3);
    }
    // The tip is the middle of the step moved by the step vector turned a quarter left, which
    // points into the shape. From (10, 0) to (8, 2) the tip falls at (7, -1).
    const float dx = p.x - q.x, dy = p.y - q.y;
    local.push_back({(q.x + p.x) / 2 - dy, (q.y + p.y) / 2 + dx});
    local.push_back(p);
    q = p;
    u += step;
  }
  const size_t count = local.size();
  std::vector<SKFloatPoint> topRight(count), topLeft(count), bottomLeft(count), bottomRight(count);
  // Mirroring across one axis reverses the direction of travel, so two of the corners are filled
  // backwards. All four lists can then be walked in order, right, top, left, bottom, without the
  // outline crossing itself.
  for (size_t i = 0; i < count; ++i) {
    const SKFloatPoint l = local[i];
    topRight[i] = {cx + hx + l.x, cy + hy + l.y};
    topLeft[count - 1 - i] = {cx - hx - l.x, cy + hy + l.y};
    bottomLeft[i] = {cx - hx - l.x, cy - hy - l.y};
    bottomRight[count - 1 - i] = {cx + hx + l.x, cy - hy - l.y};
  }

  std::vector<SKFloatPoint> buffer;
  MoveTo(cr, topRight[0]);
  for (size_t i = 1; i < count; ++i) LineTo(cr, topRight[i]);
  // Without horizontal teeth the two corners meet at the top, so nothing is needed between them.
  if (nh != 0) _kzp_jaggedLineToPoint(cr, topLeft[0], nh, step, buffer);
  for (const SKFloatPoint& p : topLeft) LineTo(cr, p);
  // The corner lists leave out the curve's start P0. With no vertical teeth, the tips on either
  // side of it are joined through that point, here and again on the opposite side.
  if (nv != 0)
    _kzp_jaggedLineToPoint(cr, bottomLeft[0], nv, step, buffer);
  else
    LineTo(cr, {r.x - px / 2, r.y + r.height / 2});
  for (const SKFloatPoint& p : bottomLeft) LineTo(cr, p);
  if (nh != 0) _kzp_jaggedLineToPoint(cr, bottomRight[0], nh, step, buffer);
  for (const SKFloatPoint& p : bottomRight) LineTo(cr, p);
  if (nv != 0)
    _kzp_jaggedLineToPoint(cr, topRight[0], nv, step, buffer);
  else
    LineTo(cr, {r.x + r.width + px / 2, cy + hy});
  cairo_close_path(cr);
}

// Draws a zigzag from the current point to the end, split evenly into the given number of teeth;
// the width sets only their height. From (12, 0) to (0, 0) with 3 teeth of width 4, the first tip
// is (10, -4) and the next base point (8, 0).
void RoundRectPath::_kzp_jaggedLineToPoint(cairo_t* cr, SKFloatPoint end, int teeth, float width,
                                           std::vector<SKFloatPoint>& buffer) {
  if (teeth <= 0 || !cairo_has_current_point(cr)) return;
  double sx0 = 0, sy0 = 0;
  cairo_get_current_point(cr, &sx0, &sy0);
  const SKFloatPoint start{static_cast<float>(sx0), static_cast<float>(sy0)};
  const float dx = end.x - start.x, dy = end.y - start.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  const float n = static_cast<float>(teeth);
  const float sx = dx / n, sy = dy / n;
  const float ox = len > 0 ? dy * width / len : 0, oy = len > 0 ? dx * width / len : 0;
  // The caller's buffer is refilled on each call, so its storage is reused between edges and
  // nothing in it carries over.
  buffer.assign(2 * static_cast<size_t>(teeth), SKFloatPoint{});
  SKFloatPoint base = start;
  for (int i = 0; i < teeth; ++i) {
    buffer[2 * i] = {base.x + sx / 2 + ox, base.y + sy / 2 + oy};
    base = {base.x + sx, base.y + sy};
    buffer[2 * i + 1] = base;
  }
  for (const SKFloatPoint& p : buffer) LineTo(cr, p);
}
