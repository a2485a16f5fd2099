/*
 * Turns two quadrilaterals into what the row loops need: a matrix from destination pixels to
 * source points, and one inclusive column span per destination row. KIVQuadCheck has to come
 * first, because the matrix divides by a corner turn that the check has shown to be non-zero. The
 * span table is built by clipping the destination quadrilateral to its region, allocating an entry
 * per covered row and walking both sides down from the top vertex. The orientation flag tells that
 * walk which side is the left one.
 */
#include "Kernels/KIVWarpGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Reads p[0] before the loop, so count must be at least 1; both callers return on an empty polygon
// first.
void Bounds(const KIVWarpVertex* p, int count, double& minX, double& maxX, double& minY, double& maxY) {
  minX = maxX = p[0].x;
  minY = maxY = p[0].y;
  for (int i = 1; i < count; ++i) {
    minX = std::min(minX, p[i].x);
    maxX = std::max(maxX, p[i].x);
    minY = std::min(minY, p[i].y);
    maxY = std::max(maxY, p[i].y);
  }
}

// The unit-square map: (0,0) to P0, (1,0) to P1, (1,1) to P2, (0,1) to P3.
void SquareToQuad(const KIVWarpQuad q, double s[9]) {
  const double x0 = q[0][0], y0 = q[0][1], x1 = q[1][0], y1 = q[1][1];
  const double x2 = q[2][0], y2 = q[2][1], x3 = q[3][0], y3 = q[3][1];
  const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
  const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
  // den is minus the turn KIVQuadCheck computes at vertex 2, hence non-zero for a quadrilateral
  // that passed. For a parallelogram sx and sy are 0, so g and h vanish and the map is affine.
  const double den = dx1 * dy2 - dx2 * dy1;
  const double g = (sx * dy2 - dx2 * sy) / den, h = (dx1 * sy - sx * dy1) / den;
  s[0] = x1 - x0 + g * x1;
  s[1] = x3 - x0 + h * x3;
  s[2] = x0;
  s[3] = y1 - y0 + g * y1;
  s[4] = y3 - y0 + h * y3;
  s[5] = y0;
  s[6] = g;
  s[7] = h;
  s[8] = 1;
}

// One Sutherland-Hodgman pass against one side; a vertex exactly on the line is
// kept without a crossing point.
enum class Side { kTop, kBottom, kLeft, kRight };

int ClipPass(const KIVWarpVertex* in, int count, KIVWarpVertex* out, Side side, double line) {
  // The ring is closed on a local copy so the caller's buffer keeps its size.
  KIVWarpVertex ring[kKIVWarpPolygonCapacity + 1];
  std::copy(in, in + count, ring);
  ring[count] = in[0];
  const bool vertical = side == Side::kLeft || side == Side::kRight;
  const bool lowSide = side == Side::kLeft || side == Side::kTop;  // inside means coord >= line
  auto coord = [&](const KIVWarpVertex& v) { return vertical ? v.x : v.y; };
  auto outside = [&](double c) { return lowSide ? c < line : c > line; };
  auto outsideOrOn = [&](double c) { return lowSide ? c <= line : c >= line; };
  auto strictlyInside = [&](double c) { return lowSide ? c > line : c < line; };
  int n = 0;
  for (int j = 1; j <= count && n < kKIVWarpPolygonCapacity; ++j) {
    const KIVWarpVertex& a = ring[j - 1];
    const KIVWarpVertex& b = ring[j];
    const double ca = coord(a), cb = coord(b);
    if (outsideOrOn(ca) && outside(cb)) continue;
    // An edge that gets past this test has a and b strictly on opposite sides, so the divisions
    // below cannot be by zero.
    if (cb == line || (!outside(ca) && !outside(cb))) {
      out[n++] = b;
      continue;
    }
    KIVWarpVertex cross;
    if (vertical) {
      cross.x = line;
      cross.y = a.y + (line - a.x) * (b.y - a.y) / (b.x - a.x);
    } else {
      cross.x = a.x + (line - a.y) * (b.x - a.x) / (b.y - a.y);
      cross.y = line;
    }
    out[n++] = cross;
    if (strictlyInside(cb) && n < kKIVWarpPolygonCapacity) out[n++] = b;
  }
  return n;
}

// Rounds up to a pixel centre, but a value less than 1e-13 above an integer counts as that
// integer: 5 + 1e-14 gives 5, while 5.2 gives 6. LastColumn mirrors this downwards.
int FirstColumn(double v) {
  const double f = std::floor(v);
  return static_cast<int>(v - f < 1e-13 ? f : std::ceil(v));
}

int LastColumn(double v) {
  const double c = std::ceil(v);
  return static_cast<int>(c - v < 1e-13 ? c : std::floor(v));
}

// One side of the polygon walked downwards from the top vertex.
struct Walker {
  int vertex;  // where the walker stands: the end of its edge
  int step;    // -1 backward, +1 forward
  double startX, startY, endY, slope;
};

// Moves onto the next edge of non-zero height; false when it lands on `stop` while
// stepping over a flat edge, or runs out of vertices.
bool Advance(Walker& w, const KIVWarpVertex* p, int count, int stop) {
  for (int guard = 0; guard < count; ++guard) {
    const int from = w.vertex;
    const int to = (from + w.step + count) % count;
    w.vertex = to;
    w.startX = p[from].x;
    w.startY = p[from].y;
    w.endY = p[to].y;
    if (p[to].y != p[from].y) {
      w.slope = (p[to].x - p[from].x) / (p[to].y - p[from].y);
      return true;
    }
    if (to == stop) return false;
  }
  return false;
}

}  // namespace

// Each c is the cross product of the two edges meeting at that vertex. For (0,0), (1,0), (1,1),
// (0,1) all four are 1 and the result is 1; the reverse order makes them -1 and the result 0.
int32_t KIVQuadCheck(const KIVWarpQuad q) {
  const double x0 = q[0][0], y0 = q[0][1], x1 = q[1][0], y1 = q[1][1];
  const double x2 = q[2][0], y2 = q[2][1], x3 = q[3][0], y3 = q[3][1];
  const double c3 = (x3 - x2) * (y0 - y3) - (y3 - y2) * (x0 - x3);
  const double c0 = (x0 - x3) * (y1 - y0) - (y0 - y3) * (x1 - x0);
  const double c1 = (x1 - x0) * (y2 - y1) - (y1 - y0) * (x2 - x1);
  const double c2 = (x2 - x1) * (y3 - y2) - (y2 - y1) * (x3 - x2);
  if (c3 == 0 || c0 == 0 || c1 == 0 || c2 == 0) return kQuadDegenerate;
  const bool s = c3 > 0;
  if ((c0 > 0) != s || (c1 > 0) != s || (c2 > 0) != s) return kQuadNotConvex;
  return s ? 1 : 0;
}

void KIVQuadToQuadCoefficients(const KIVWarpQuad srcQuad, const KIVWarpQuad dstQuad, KIVWarpCoefficients& out,
                               int32_t& orientation) {
  double s[9], d[9];
  SquareToQuad(srcQuad, s);
  SquareToQuad(dstQuad, d);
  const double a = d[0], b = d[1], c = d[2], dd = d[3], e = d[4], f = d[5], g = d[6], h = d[7];
  // Adjugate of the destination's unit-square matrix, whose last element is 1. It equals the
  // inverse up to a factor that cancels in X / W and Y / W, so no determinant is divided out.
  const double adj[9] = {e - f * h,      c * h - b,     b * f - c * e,  //
                         f * g - dd,     a - c * g,     c * dd - a * f,  //
                         dd * h - e * g, b * g - a * h, a * e - b * dd};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k)
      out.c[3 * r + k] = s[3 * r] * adj[k] + s[3 * r + 1] * adj[3 + k] + s[3 * r + 2] * adj[6 + k];
  const double c3 = (dstQuad[3][0] - dstQuad[2][0]) * (dstQuad[0][1] - dstQuad[3][1]) -
                    (dstQuad[3][1] - dstQuad[2][1]) * (dstQuad[0][0] - dstQuad[3][0]);
  orientation = c3 > 0 ? 1 : 0;
}

void KIVClipPolygonToRect(KIVWarpVertex* polygon, KIVWarpVertex* scratch, int& count, int32_t left, int32_t top,
                          int32_t right, int32_t bottom) {
  if (count <= 0) {
    count = 0;
    return;
  }
  double minX, maxX, minY, maxY;
  Bounds(polygon, count, minX, maxX, minY, maxY);
  if (top > maxY || minY > bottom || left > maxX || minX > right) {
    count = 0;
    return;
  }
  if (bottom >= maxY && minY >= top && right >= maxX && minX >= left) {
    std::copy(polygon, polygon + count, scratch);
    return;
  }
  auto pass = [&](const KIVWarpVertex* in, KIVWarpVertex* out, bool needed, Side side, double line) {
    if (count == 0) return;
    if (!needed) {
      std::copy(in, in + count, out);
      return;
    }
    count = ClipPass(in, count, out, side, line);
  };
  // Four passes, each switching buffers, bring the result back into polygon; a side that needs no
  // clipping is still copied to keep that parity. The extents taken before the first pass stay
  // usable because clipping only narrows the polygon.
  pass(polygon, scratch, minY < top, Side::kTop, top);
  pass(scratch, polygon, maxY > bottom, Side::kBottom, bottom);
  pass(polygon, scratch, minX < left, Side::kLeft, left);
  pass(scratch, polygon, maxX > right, Side::kRight, right);
  for (int i = 1; i < count;) {
    if (polygon[i].x == polygon[i - 1].x && polygon[i].y == polygon[i - 1].y) {
      std::copy(polygon + i + 1, polygon + count, polygon + i);
      --count;
    } else {
      ++i;
    }
  }
}

void KIVFillConvexSpans(const KIVWarpVertex* p, int count, int32_t orientation, KIVWarpSpan* table, int32_t yFirst,
                        int32_t yLast, int32_t left, int32_t right) {
  const int64_t rows = int64_t(yLast) - yFirst + 1;
  for (int64_t i = 0; i < rows; ++i) table[i] = {0, -1};
  auto store = [&](int64_t r, int first, int last) {
    if (r < yFirst || r > yLast) return;
    table[r - yFirst] = {std::max<int32_t>(first, left), std::min<int32_t>(last, right)};
  };
  // Edge positions lie within the region up to rounding; pinned before conversion
  // so no value (not even a NaN) can overflow an int.
  const double lo = double(left) - 1, hi = double(right) + 1;
  // The limits lie one column beyond the region so that a side outside it gives an empty span:
  // with left 0, an edge at -7 is pinned to -1, and a span ending there is stored as first 0, last
  // -1.
  auto pin = [&](double v) { return std::fmin(std::fmax(v, lo), hi); };
  if (count == 1) {
    const int c = static_cast<int>(std::floor(pin(p[0].x)));
    store(yFirst, c, c);
    return;
  }
  int top = 0;
  for (int i = 1; i < count; ++i)
    if (p[i].y < p[top].y) top = i;
  // Serves a polygon squeezed into one row, where both walkers find only flat edges and return
  // without storing. A polygon with height gets this row from the walk, which overwrites it.
  store(yFirst, static_cast<int>(std::ceil(pin(std::min(p[0].x, p[1].x)))),
        static_cast<int>(std::floor(pin(std::max(p[0].x, p[1].x)))));

  Walker back{top, -1, p[top].x, p[top].y, p[top].y, 0};
  Walker fwd{top, +1, p[top].x, p[top].y, p[top].y, 0};
  int64_t row = static_cast<int64_t>(std::ceil(p[top].y));
  // Each pass moves at least one walker onto a new edge; a convex polygon of
  // `count` vertices needs no more than that many passes.
  for (int guard = 0; guard <= 2 * count; ++guard) {
    if (back.endY <= fwd.endY && !Advance(back, p, count, fwd.vertex)) return;
    if (fwd.endY <= back.endY && !Advance(fwd, p, count, back.vertex)) return;
    const int64_t last = static_cast<int64_t>(std::floor(std::min(back.endY, fwd.endY)));
    for (int64_t r = row; r <= last; ++r) {
      const double xb = back.startX + (double(r) - back.startY) * back.slope;
      const double xf = fwd.startX + (double(r) - fwd.startY) * fwd.slope;
      // With orientation 1 the vertices run clockwise on screen, so going backward from the top
      // follows the left side.
      const double a = orientation == 1 ? xb : xf, b = orientation == 1 ? xf : xb;
      store(r, FirstColumn(pin(a)), LastColumn(pin(b)));
    }
    if (back.vertex == fwd.vertex) return;
    // A row exactly at a vertex was stored with the upper edges; the next pair starts below it.
    row = std::max(row, last + 1);
  }
}

bool KIVQuadSpanTable(const KIVWarpQuad dstQuad, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      int32_t orientation, KIVWarpSpan*& table, int32_t& yFirst, int32_t& yLast) {
  table = nullptr;
  KIVWarpVertex polygon[kKIVWarpPolygonCapacity], scratch[kKIVWarpPolygonCapacity];
  for (int i = 0; i < 4; ++i) polygon[i] = {dstQuad[i][0], dstQuad[i][1]};
  int count = 4;
  KIVClipPolygonToRect(polygon, scratch, count, left, top, right, bottom);
  if (count == 0) return false;
  double minX, maxX, minY, maxY;
  Bounds(polygon, count, minX, maxX, minY, maxY);
  if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)) return false;
  // The clipped polygon lies within the integer bounds, so these conversions fit.
  const double first = std::ceil(minY), last = std::floor(maxY);
  // Catches a polygon lying between two rows of centres: minY 2.3 and maxY 2.8 give first 3 and
  // last 2. The next test does the same for columns.
  if (last - first + 1 <= 0) return false;
  if (std::floor(maxX) < std::ceil(minX)) return false;
  yFirst = static_cast<int32_t>(first);
  yLast = static_cast<int32_t>(last);
  table = reinterpret_cast<KIVWarpSpan*>(KIVWarpAllocInts(2 * (int64_t(yLast) - yFirst + 1)));
  if (!table) return false;
  KIVFillConvexSpans(polygon, count, orientation, table, yFirst, yLast, left, right);
  return true;
}
