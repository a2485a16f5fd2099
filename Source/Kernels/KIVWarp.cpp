/*
 * Warps the part of an image inside one quadrilateral onto another with a perspective map. The
 * driver validates its arguments, clips the source region to the image, derives the map's
 * coefficients and a table of destination spans, then hands both to a row loop chosen by pixel
 * format, interpolation and whether clipping is needed. Edge smoothing, when asked for, comes last
 * because it works on the finished destination. The span table and row buffer come from the
 * aligned allocator here and are released before the driver returns.
 */
#include "Kernels/KIVWarp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Kernels/KIVWarpGeometry.h"
#include "Kernels/KIVWarpRows.h"
#include "Kernels/KIVWarpSmoothing.h"

void* (*KIVWarpMallocHook)(size_t) = std::malloc;
void (*KIVWarpFreeHook)(void*) = std::free;

namespace {

// Room before the aligned block for the raw address (a whole pointer on 64-bit).
constexpr int64_t kHeader = sizeof(void*);
constexpr int64_t kAlign = 32;

// Rejects NaN and infinite corners alike.
bool Finite(const KIVWarpQuad q) {
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(q[i][0]) || !std::isfinite(q[i][1])) return false;
  return true;
}

}  // namespace

// Returns a 32-byte aligned block with the raw address stored just before it. With 8-byte pointers
// and raw = 4104, the start is 4104 + 8 + 31 = 4143 rounded down to 4128; the raw address sits at
// 4120. The extra 39 bytes cover the worst shift. The size test keeps the sum from overflowing.
void* KIVWarpAlloc(int64_t size) {
  if (size <= 0 || size > INT64_MAX - kHeader - kAlign) return nullptr;
  char* raw = static_cast<char*>(KIVWarpMallocHook(size_t(size + kHeader + kAlign - 1)));
  if (!raw) return nullptr;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + kHeader + kAlign - 1) & ~uintptr_t(kAlign - 1);
  char* block = raw + (start - reinterpret_cast<uintptr_t>(raw));
  std::memcpy(block - kHeader, &raw, sizeof raw);
  return block;
}

// Takes only blocks from KIVWarpAlloc, since it reads the raw address stored in front of the
// block; the hook must receive that address, not the block's.
void KIVWarpFree(void* block) {
  if (!block) return;
  void* raw;
  std::memcpy(&raw, static_cast<char*>(block) - kHeader, sizeof raw);
  KIVWarpFreeHook(raw);
}

void* KIVWarpAllocBytes(int64_t n) { return n <= 0 ? nullptr : KIVWarpAlloc(n); }

int32_t* KIVWarpAllocInts(int64_t count) {
  // The upper limit keeps count * 4 within 64 bits.
  if (count <= 0 || count > INT64_MAX / 4) return nullptr;
  return static_cast<int32_t*>(KIVWarpAlloc(count * 4));
}

void KIVWarpFreeBlock(void* block) { KIVWarpFree(block); }

int32_t KIVWarpQuadDriver(const void* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep, int32_t srcRegionX,
                          int32_t srcRegionY, int32_t srcRegionWidth, int32_t srcRegionHeight,
                          const KIVWarpQuad srcQuad, void* dst, int32_t dstStep, int32_t dstRegionX,
                          int32_t dstRegionY, int32_t dstRegionWidth, int32_t dstRegionHeight,
                          const KIVWarpQuad dstQuad, KIVWarpFormatCode formatCode, int32_t interpolation) {
  if (!src || !dst) return kWarpNullPointer;
  if (srcWidth <= 0 || srcHeight <= 0 || srcRegionX < 0 || srcRegionY < 0 || srcRegionWidth <= 0 ||
      srcRegionHeight <= 0 || dstRegionX < 0 || dstRegionY < 0 || dstRegionWidth <= 0 || dstRegionHeight <= 0)
    return kWarpBadSize;
  // The region's last column and row must be representable.
  if (int64_t(dstRegionX) + dstRegionWidth - 1 > INT32_MAX || int64_t(dstRegionY) + dstRegionHeight - 1 > INT32_MAX)
    return kWarpBadSize;
  if (srcStep <= 0 || dstStep <= 0) return kWarpBadStep;
  int32_t interp = interpolation & ~KIVWarpSmoothEdgesFlag;
  if (interp != KIVWarpInterpNearest && interp != KIVWarpInterpLinear && interp != KIVWarpInterpCubic)
    return kWarpBadInterpolation;
  // The low three bits are the layout and the rest the sample type: code 10 is layout 2 of type 1.
  const int layout = formatCode & 7, type = formatCode >> 3;
  if (layout > KIVWarpFourPlanes || type < 0 || type > KIVWarpUInt16) return kWarpBadInterpolation;
  const bool planar = layout == KIVWarpThreePlanes || layout == KIVWarpFourPlanes;
  const int planeCount = layout == KIVWarpThreePlanes ? 3 : 4;
  if (planar) {
    // For planar layouts src and dst point to lists of plane pointers, so each entry needs its own
    // null test.
    const void* const* srcPlanes = static_cast<const void* const*>(src);
    void* const* dstPlanes = static_cast<void* const*>(dst);
    for (int k = 0; k < planeCount; ++k)
      if (!srcPlanes[k] || !dstPlanes[k]) return kWarpNullPointer;
  }
  const int32_t srcCheck = KIVQuadCheck(srcQuad);
  if (srcCheck < 0) return kWarpBadQuad;
  const int32_t dstCheck = KIVQuadCheck(dstQuad);
  if (dstCheck < 0) return kWarpBadQuad;
  // Corners that are not numbers pass the turn test; they have no projective map.
  if (!Finite(srcQuad) || !Finite(dstQuad)) return kWarpBadQuad;
  const bool smooth = (interpolation & KIVWarpSmoothEdgesFlag) != 0;

  // Cubic sampling needs four taps in each direction and linear two, so small images drop to a
  // method they can feed.
  if (srcWidth == 1 || srcHeight == 1)
    interp = KIVWarpInterpNearest;
  else if (interp == KIVWarpInterpCubic && (srcWidth < 4 || srcHeight < 4))
    interp = KIVWarpInterpLinear;

  if (srcRegionX >= srcWidth || srcRegionY >= srcHeight) return kWarpRegionOutsideImage;
  const int32_t left = srcRegionX, top = srcRegionY;
  // Taking the minimum before adding avoids overflow and cuts the region at the image edge: width
  // 100, region x 90 and region width 50 give right = 99.
  const int32_t right = left + std::min(srcWidth - srcRegionX, srcRegionWidth) - 1;
  const int32_t bottom = top + std::min(srcHeight - srcRegionY, srcRegionHeight) - 1;
  const int32_t dstLeft = dstRegionX, dstTop = dstRegionY;
  const int32_t dstRight = int32_t(int64_t(dstRegionX) + dstRegionWidth - 1);
  const int32_t dstBottom = int32_t(int64_t(dstRegionY) + dstRegionHeight - 1);

  // If all four corners lie in the region, so does the whole quadrilateral, and the loops without
  // clip bounds can be used.
  bool inside = true;
  double minX = srcQuad[0][0], maxX = minX, minY = srcQuad[0][1], maxY = minY;
  for (int i = 0; i < 4; ++i) {
    const double x = srcQuad[i][0], y = srcQuad[i][1];
    if (!(left <= x && x <= right && top <= y && y <= bottom)) inside = false;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  // Only bounding boxes are compared, so passing this test does not promise that a pixel will be
  // drawn.
  if (minX > right || minY > bottom || left > maxX || top > maxY) return kWarpNothingToDraw;

  KIVWarpCoefficients coefficients;
  int32_t orientation = 0;
  KIVQuadToQuadCoefficients(srcQuad, dstQuad, coefficients, orientation);
  // Finite corners can still yield coefficients that overflow or divide by zero, so the results
  // are tested too.
  for (double v : coefficients.c)
    if (!std::isfinite(v)) return kWarpBadQuad;

  KIVWarpSpan* spans = nullptr;
  int32_t yFirst = 0, yLast = 0;
  if (!KIVQuadSpanTable(dstQuad, dstLeft, dstTop, dstRight, dstBottom, orientation, spans, yFirst, yLast))
    return kWarpNothingToDraw;

  // Two floats for each pixel of the widest possible destination row. If this fails, the span
  // table must be freed here.
  float* buffer = static_cast<float*>(KIVWarpAllocBytes(int64_t(dstRegionWidth) * 8));
  if (!buffer) {
    KIVWarpFreeBlock(spans);
    return kWarpNothingToDraw;
  }

  // Planar destinations move through a copy of the caller's plane list, so the
  // caller's array is never written and may be shared between calls.
  void* movedPlanes[4] = {};
  void* movedDst;
  // The loops receive a destination that already starts at row yFirst; widening before the
  // multiplication keeps tall images from overflowing.
  const ptrdiff_t offset = ptrdiff_t(yFirst) * dstStep;
  if (planar) {
    void* const* dstPlanes = static_cast<void* const*>(dst);
    for (int k = 0; k < planeCount; ++k) movedPlanes[k] = static_cast<char*>(dstPlanes[k]) + offset;
    movedDst = movedPlanes;
  } else {
    movedDst = static_cast<char*>(dst) + offset;
  }
  const int32_t maxSrcX = srcWidth - 1, maxSrcY = srcHeight - 1;
  // Each type has six layouts and each layout three interpolation entries, so layout 2 of type 1
  // starts at (2 + 6) * 3 = 24. Both loop tables must keep this order.
  const int index = (layout + 6 * type) * 3 + interp / 2;
  if (inside)
    KIVWarpUnclippedLoops[index](src, movedDst, srcStep, dstStep, yFirst, yLast, spans, coefficients, buffer,
                                 maxSrcX, maxSrcY);
  else
    KIVWarpClippedLoops[index](src, movedDst, srcStep, dstStep, yFirst, yLast, spans, coefficients, buffer, left,
                               top, right, bottom, maxSrcX, maxSrcY);
  KIVWarpFreeBlock(buffer);
  KIVWarpFreeBlock(spans);

  // A clipped warp skips smoothing and still returns success. The call passes the caller's dst,
  // not the pointer moved to yFirst.
  if (smooth && inside)
    KIVWarpSmoothEdges(dst, dstStep, formatCode, dstQuad, dstLeft, dstTop, dstRight, dstBottom, orientation);
  return kWarpOk;
}

int32_t KIVWarpPerspectiveQuad(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep,
                               int32_t srcRegionX, int32_t srcRegionY, int32_t srcRegionWidth,
                               int32_t srcRegionHeight, const KIVWarpQuad srcQuad, uint8_t* dst, int32_t dstStep,
                               int32_t dstRegionX, int32_t dstRegionY, int32_t dstRegionWidth,
                               int32_t dstRegionHeight, const KIVWarpQuad dstQuad, int32_t interpolation) {
  // Fixes the format to a single four-channel 8-bit buffer, so src and dst are pixel data here and
  // never plane lists.
  return KIVWarpQuadDriver(src, srcWidth, srcHeight, srcStep, srcRegionX, srcRegionY, srcRegionWidth,
                           srcRegionHeight, srcQuad, dst, dstStep, dstRegionX, dstRegionY, dstRegionWidth,
                           dstRegionHeight, dstQuad, KIVWarpMakeFormatCode(KIVWarpFourChannels, KIVWarpUInt8),
                           interpolation);
}
