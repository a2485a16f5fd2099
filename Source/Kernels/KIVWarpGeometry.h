// Quadrilateral geometry of the perspective warp: usability and orientation of a
// quadrilateral, the destination-to-source matrix, clipping to a rectangle and the
// destination span table. Double precision throughout. Stateless; any thread.
#pragma once

#include <cstdint>

#include "Kernels/KIVWarp.h"

enum : int32_t {
  kQuadNotConvex = -4,
  kQuadDegenerate = -5,
};

// Destination pixel (x, y) to homogeneous source coordinates, row-major:
// (X, Y, W) = M * (x, y, 1); the source point is (X / W, Y / W).
struct KIVWarpCoefficients {
  double c[9];
};

// The inclusive columns of one destination row; empty when last < first.
struct KIVWarpSpan {
  int32_t first;
  int32_t last;
};

// A vertex of a polygon buffer.
struct KIVWarpVertex {
  double x;
  double y;
};

// A clipped quadrilateral has at most 8 vertices; one more slot closes the ring.
inline constexpr int kKIVWarpPolygonCapacity = 9;

// kQuadDegenerate when a corner turn is exactly 0, kQuadNotConvex when the turns
// differ in sign, else 1 (clockwise on screen, y down) or 0.
int32_t KIVQuadCheck(const KIVWarpQuad quad);

// The matrix taking destination vertex k to source vertex k, and the destination's
// orientation flag. Both quadrilaterals must have passed KIVQuadCheck.
void KIVQuadToQuadCoefficients(const KIVWarpQuad srcQuad, const KIVWarpQuad dstQuad, KIVWarpCoefficients& out,
                               int32_t& orientation);

// Clips the polygon in `polygon` (count vertices) to the inclusive integer bounds;
// the result stays in `polygon`, count 0 when nothing remains. Both buffers hold
// kKIVWarpPolygonCapacity vertices.
void KIVClipPolygonToRect(KIVWarpVertex* polygon, KIVWarpVertex* scratch, int& count, int32_t left, int32_t top,
                          int32_t right, int32_t bottom);

// The span of every destination row yFirst ... yLast whose pixel centres lie inside
// the quadrilateral clipped to the region; the table comes from KIVWarpAllocInts and
// goes back through KIVWarpFreeBlock. False, with nothing allocated, when no pixel
// centre is covered or the table cannot be allocated.
bool KIVQuadSpanTable(const KIVWarpQuad dstQuad, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      int32_t orientation, KIVWarpSpan*& table, int32_t& yFirst, int32_t& yLast);

// Fills rows yFirst ... yLast of the table from a clipped convex polygon (count >= 1),
// columns kept within left ... right.
void KIVFillConvexSpans(const KIVWarpVertex* polygon, int count, int32_t orientation, KIVWarpSpan* table,
                        int32_t yFirst, int32_t yLast, int32_t left, int32_t right);
