/*
 * Softens the stair-stepped borders of a warped quadrilateral in place. KIVWarpSmoothEdges clips
 * the quadrilateral to the region, follows its slanted edges a row or column at a time and hands
 * the two pixels around each crossing to KIVBlendPixelPair, which locates them from the format
 * code and blends their samples. Only the outer pixel is written and the inner one is read from
 * the same image, so the warped picture must already be there.
 */
#include "Kernels/KIVWarpSmoothing.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "Kernels/KIVWarpGeometry.h"

namespace {

template <class T>
void Blend(char* p, const char* q, double w1, double w2) {
  T a, b;
  std::memcpy(&a, p, sizeof(T));
  std::memcpy(&b, q, sizeof(T));
  const double v = w1 * double(a) + w2 * double(b);
  T out;
  // Converting to an integer cuts towards zero, so a half is added first, away from zero: 175.75
  // becomes 176.25 and then 176, while -2.6 needs -3.1 to end as -3.
  if constexpr (std::is_floating_point_v<T>)
    out = static_cast<T>(v);
  else if constexpr (std::is_signed_v<T>)
    out = static_cast<T>(v > 0 ? v + 0.5 : v - 0.5);
  else
    out = static_cast<T>(v + 0.5);
  std::memcpy(p, &out, sizeof(T));
}

void BlendSample(int type, char* p, const char* q, double w1, double w2) {
  switch (type) {
    case 0: Blend<uint8_t>(p, q, w1, w2); break;
    case 8: Blend<float>(p, q, w1, w2); break;
    case 24: Blend<double>(p, q, w1, w2); break;
    case 32: Blend<int16_t>(p, q, w1, w2); break;
    default: Blend<uint16_t>(p, q, w1, w2); break;
  }
}

// These sizes must match the types BlendSample picks for the same codes, or samples would be read
// at wrong offsets.
int SampleBytes(int type) {
  switch (type) {
    case 0: return 1;
    case 8: return 4;
    case 24: return 8;
    default: return 2;
  }
}

}  // namespace

void KIVBlendPixelPair(void* dst, int32_t dstStep, KIVWarpFormatCode formatCode, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2, double w1, double w2) {
  // The low three bits hold the layout; the type keeps its place above them, hence codes such as 8
  // and 24.
  const int layout = formatCode & 7, type = formatCode & ~7;
  const ptrdiff_t bytes = SampleBytes(type);
  if (layout == KIVWarpThreePlanes || layout == KIVWarpFourPlanes) {
    void* const* planes = static_cast<void* const*>(dst);
    const int count = layout == KIVWarpThreePlanes ? 3 : 4;
    for (int k = 0; k < count; ++k) {
      char* base = static_cast<char*>(planes[k]);
      BlendSample(type, base + ptrdiff_t(y1) * dstStep + x1 * bytes, base + ptrdiff_t(y2) * dstStep + x2 * bytes, w1,
                  w2);
    }
    return;
  }
  const int samples = layout == KIVWarpOneChannel ? 1 : layout == KIVWarpThreeChannels ? 3 : 4;
  char* base = static_cast<char*>(dst);
  char* p = base + ptrdiff_t(y1) * dstStep + x1 * samples * bytes;
  const char* q = base + ptrdiff_t(y2) * dstStep + x2 * samples * bytes;
  for (int s = 0; s < samples; ++s) BlendSample(type, p + s * bytes, q + s * bytes, w1, w2);
}

void KIVWarpSmoothEdges(void* dst, int32_t dstStep, KIVWarpFormatCode formatCode, const KIVWarpQuad dstQuad,
                        int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t orientation) {
  KIVWarpVertex polygon[kKIVWarpPolygonCapacity], scratch[kKIVWarpPolygonCapacity];
  for (int i = 0; i < 4; ++i) polygon[i] = {dstQuad[i][0], dstQuad[i][1]};
  int count = 4;
  KIVClipPolygonToRect(polygon, scratch, count, left, top, right, bottom);
  if (count < 3) return;
  for (int i = 0; i < count; ++i) {
    const KIVWarpVertex a = polygon[i], b = polygon[(i + 1) % count];
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Also drops a repeated vertex, whose slope would be 0 / 0.
    if (dx == 0 || dy == 0) continue;
    // Steep edges go by row, the others (45 degrees included) by column, so the crossing moves at
    // most one pixel a step and leaves no gaps.
    if (std::fabs(dy) > std::fabs(dx)) {
      const double slope = dx / dy;
      // With orientation 1 and y growing along the edge, the outside lies at larger x; reversing
      // either one flips the side.
      const bool ceilSide = (orientation == 1) == (dy > 0);
      const int64_t r0 = int64_t(std::ceil(std::fmin(a.y, b.y))), r1 = int64_t(std::floor(std::fmax(a.y, b.y)));
      for (int64_t r = r0; r <= r1; ++r) {
        const double f = a.x + (double(r) - a.y) * slope;
        // On an exact hit p and q would be one pixel with both weights 0, and the blend would set
        // it to 0.
        if (f == std::floor(f)) continue;
        const int64_t p = int64_t(ceilSide ? std::ceil(f) : std::floor(f));
        const int64_t q = int64_t(ceilSide ? std::floor(f) : std::ceil(f));
        // The clipped polygon lies in the region; rounding must not step outside it.
        if (p < left || q < left || p > right || q > right || r < top || r > bottom) continue;
        // Each pixel is weighted by its own distance from the crossing: for f = 10.25, p = 11 and
        // q = 10, the outer pixel keeps 0.75 of itself and takes 0.25 of q.
        KIVBlendPixelPair(dst, dstStep, formatCode, int32_t(p), int32_t(r), int32_t(q), int32_t(r),
                          std::fabs(f - double(p)), std::fabs(f - double(q)));
      }
    } else {
      const double slope = dy / dx;
      // Mirrored against the row case: for orientation 1, an edge towards larger x has its outside
      // at smaller y.
      const bool floorSide = (orientation == 1) == (dx > 0);
      const int64_t c0 = int64_t(std::ceil(std::fmin(a.x, b.x))), c1 = int64_t(std::floor(std::fmax(a.x, b.x)));
      for (int64_t c = c0; c <= c1; ++c) {
        const double f = a.y + (double(c) - a.x) * slope;
        if (f == std::floor(f)) continue;
        const int64_t p = int64_t(floorSide ? std::floor(f) : std::ceil(f));
        const int64_t q = int64_t(floorSide ? std::ceil(f) : std::floor(f));
        if (p < top || q < top || p > bottom || q > bottom || c < left || c > right) continue;
        KIVBlendPixelPair(dst, dstStep, formatCode, int32_t(c), int32_t(p), int32_t(c), int32_t(q),
                          std::fabs(f - double(p)), std::fabs(f - double(q)));
      }
    }
  }
}
