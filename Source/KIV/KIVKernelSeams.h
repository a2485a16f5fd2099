// What bitmaps use of the image-processing kernels: the perspective warp behind
// cropping and the sharpening filter behind sharpened copies, adapted from the
// kernels' plain pixel buffers to the library's types. Stateless; any thread.
#pragma once

#include <cstdint>

#include "KIV/KIVCropRect2D.h"
#include "Kernels/KIVSharpen.h"

class KIVBitmapBase;

// A pixel region {x, y, width, height}.
struct KIVWarpRegion {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

enum : int {
  kKIVWarpNearest = 1,
  kKIVWarpLinear = 2,
  kKIVWarpCubic = 4,
};

// Maps the source quadrilateral of an 8-bit four-channel image onto the destination
// quadrilateral by a projective transform, all four bytes of each pixel, writing
// only inside the destination region. 0, or a negative status for bad arguments or
// a quadrilateral without a projective map.
int KIVWarpPerspectiveQuad(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceRowBytes,
                           const KIVWarpRegion& sourceRegion, const KIVPoint2D sourceQuad[4], uint8_t* destination,
                           int32_t destinationRowBytes, const KIVWarpRegion& destinationRegion,
                           const KIVPoint2D destinationQuad[4], int interpolation);

// Sharpens the bitmap in place; false when it did not.
bool KIVSharpenBitmap(KIVBitmapBase* bitmap, const NORMUserParams& params);
