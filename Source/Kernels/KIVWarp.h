// Perspective warp: maps a convex quadrilateral of a source image onto a convex
// quadrilateral of a destination image by a projective transform. Plain pixel
// buffers, no types of the rest of the tree. Stateless; any thread, any number of
// calls at once.
//
// Coordinates put the centre of pixel (x, y) at the integer point (x, y); regions
// are offsets and sizes from the image's pixel (0, 0), which the pointers address.
#pragma once

#include <cstddef>
#include <cstdint>

// Statuses: 0 success, negative for rejected arguments, positive when there is
// nothing to draw. Only kWarpOk writes to the destination.
enum KIVWarpStatus : int32_t {
  kWarpOk = 0,
  kWarpBadSize = -6,
  kWarpNullPointer = -8,
  kWarpBadStep = -14,
  kWarpBadInterpolation = -22,
  kWarpBadQuad = -58,
  kWarpRegionOutsideImage = 29,
  kWarpNothingToDraw = 30,
};

enum : int32_t {
  KIVWarpInterpNearest = 1,
  KIVWarpInterpLinear = 2,
  KIVWarpInterpCubic = 4,
};
// Or-ed into the interpolation: blend the pixels along slanted destination edges.
inline constexpr int32_t KIVWarpSmoothEdgesFlag = static_cast<int32_t>(0x80000000u);

// Pixel layout, the low three bits of a format code.
enum KIVWarpLayout : int32_t {
  KIVWarpOneChannel = 0,
  KIVWarpThreeChannels = 1,
  KIVWarpThreeOfFour = 2,  // four samples, the fourth destination sample left as it was
  KIVWarpThreePlanes = 3,  // src and dst point to arrays of 3 plane pointers
  KIVWarpFourChannels = 4,
  KIVWarpFourPlanes = 5,  // arrays of 4 plane pointers
};

// Sample type; a format code is layout + 8 * sample type.
enum KIVWarpSampleType : int32_t {
  KIVWarpUInt8 = 0,
  KIVWarpFloat32 = 1,
  KIVWarpUInt16 = 2,
};

using KIVWarpFormatCode = int32_t;

constexpr KIVWarpFormatCode KIVWarpMakeFormatCode(KIVWarpLayout layout, KIVWarpSampleType type) {
  return layout + 8 * type;
}

// A quadrilateral: four vertices (x, y).
using KIVWarpQuad = double[4][2];

// Warps four interleaved 8-bit samples per pixel, all written. Vertex k of dstQuad
// maps onto vertex k of srcQuad; only destination pixels whose centres lie inside
// dstQuad clipped to the destination region are written. The destination region
// must lie inside the destination image.
int32_t KIVWarpPerspectiveQuad(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep,
                               int32_t srcRegionX, int32_t srcRegionY, int32_t srcRegionWidth,
                               int32_t srcRegionHeight, const KIVWarpQuad srcQuad, uint8_t* dst, int32_t dstStep,
                               int32_t dstRegionX, int32_t dstRegionY, int32_t dstRegionWidth,
                               int32_t dstRegionHeight, const KIVWarpQuad dstQuad, int32_t interpolation);

// The same for any format code; for planar layouts src and dst point to arrays of
// plane pointers (const void* const[] and void* const[]), which are not changed.
int32_t KIVWarpQuadDriver(const void* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep, int32_t srcRegionX,
                          int32_t srcRegionY, int32_t srcRegionWidth, int32_t srcRegionHeight,
                          const KIVWarpQuad srcQuad, void* dst, int32_t dstStep, int32_t dstRegionX,
                          int32_t dstRegionY, int32_t dstRegionWidth, int32_t dstRegionHeight,
                          const KIVWarpQuad dstQuad, KIVWarpFormatCode formatCode, int32_t interpolation);

// Allocation hooks of the warp's working blocks; set once at load, read after.
extern void* (*KIVWarpMallocHook)(size_t);
extern void (*KIVWarpFreeHook)(void*);

// A 32-byte aligned block of `size` bytes through the hook; null for size <= 0 or
// when the hook fails.
void* KIVWarpAlloc(int64_t size);
// Releases a block of KIVWarpAlloc; null does nothing.
void KIVWarpFree(void* block);
// KIVWarpAlloc of n bytes / count 32-bit values; null for 0 or less.
void* KIVWarpAllocBytes(int64_t n);
int32_t* KIVWarpAllocInts(int64_t count);
void KIVWarpFreeBlock(void* block);
