/*
 * Checks and converts arguments on the way from the library's bitmap and geometry types to the
 * pixel kernels. The warp entry rejects null pointers and short row steps, unpacks both
 * quadrilaterals into plain arrays and returns the kernel's status as it is. The sharpening entry
 * describes the bitmap's pixels once, uses that description for both source and destination, and
 * turns the filter's status into a bool.
 */
#include "KIV/KIVKernelSeams.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "KIV/KIVBitmapBase.h"
#include "Kernels/KIVWarp.h"

int KIVWarpPerspectiveQuad(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceRowBytes,
                           const KIVWarpRegion& sourceRegion, const KIVPoint2D sourceQuad[4], uint8_t* destination,
                           int32_t destinationRowBytes, const KIVWarpRegion& destinationRegion,
                           const KIVPoint2D destinationQuad[4], int interpolation) {
  if (!source || !destination || !sourceQuad || !destinationQuad) return kWarpNullPointer;
  // The kernel trusts the row steps to cover the pixels it addresses; a bitmap's
  // rows must hold their width, and the destination region must fit its rows.
  if (sourceWidth > 0 && int64_t(sourceRowBytes) < int64_t(sourceWidth) * 4) return kWarpBadStep;
  // The last byte touched in a row depends on the region's right edge: x 10 and width 20 need (10
  // + 20) * 4 = 120 bytes. The sum is done in 64 bits so that large values cannot wrap. A negative
  // x or an empty width is left to the kernel.
  if (destinationRegion.x >= 0 && destinationRegion.width > 0 &&
      int64_t(destinationRowBytes) < (int64_t(destinationRegion.x) + destinationRegion.width) * 4)
    return kWarpBadStep;
  double from[4][2], to[4][2];
  for (int i = 0; i < 4; ++i) {
    from[i][0] = sourceQuad[i].x;
    from[i][1] = sourceQuad[i].y;
    to[i][0] = destinationQuad[i].x;
    to[i][1] = destinationQuad[i].y;
  }
  // The plain integers and double arrays select the kernel's overload of the same name, so this is
  // not a recursive call.
  return KIVWarpPerspectiveQuad(source, sourceWidth, sourceHeight, sourceRowBytes, sourceRegion.x, sourceRegion.y,
                                sourceRegion.width, sourceRegion.height, from, destination, destinationRowBytes,
                                destinationRegion.x, destinationRegion.y, destinationRegion.width,
                                destinationRegion.height, to, interpolation);
}

bool KIVSharpenBitmap(KIVBitmapBase* bitmap, const NORMUserParams& params) {
  if (!bitmap || !bitmap->firstChannel) return false;
  // One descriptor pair over the same pixels: the filter works in place.
  NORMImageDescriptor image;
  image.firstChannel = bitmap->firstChannel;
  image.width = bitmap->width;
  image.height = bitmap->height;
  image.depthClass = bitmap->depth <= 32 ? 1 : 2;
  image.rowBytes = bitmap->rowBytes;
  image.pixelStride = bitmap->pixelStride;
  image.channelStep = bitmap->channelStep;
  NORMImageDescriptor source = image, destination = image;
  NORMSetSourceCallbacks(&source, NORMGetRowAddress);
  NORMSetDestCallbacks(&destination, NORMGetRowAddress,
                       [](const NORMImageDescriptor*, int32_t, uint8_t*) { return 0; });
  return NORMFilterImage(&source, &destination, params) == 0;
}
