// Fast quarter-turn copy of bitmaps whose pixels are packed 32-bit units. The
// image library's bitmap hands its layout fields over in a KIVBitmapLayout, so
// this module needs nothing of the bitmap class itself. Stateless; any thread, as
// long as no other thread writes the destination meanwhile.
#pragma once

#include <cstdint>

// The layout fields of a bitmap that the oriented copy reads.
struct KIVBitmapLayout {
  int32_t width = 0;        // pixels per row
  int32_t height = 0;       // rows
  int32_t depth = 0;        // bits per pixel
  int32_t rowBytes = 0;     // bytes from one row to the next
  int32_t pixelStride = 0;  // bytes from one pixel to the next
  int32_t channelStep = 0;  // bytes from one channel to the next
  uint8_t* pixels = nullptr;  // first byte of the first row
};

// Orientation codes of CopyPixelsOriented32; any other value is a straight copy.
enum : int {
  kOrientQuarterClockwise = 1,
  kOrientHalfTurn = 2,
  kOrientQuarterCounterClockwise = 3,
};

// True when the depth is 32, the row bytes are above 0, the pixel stride is 4 and
// the channel step is 1.
bool IsPacked32BitBitmap(const KIVBitmapLayout& bitmap);

// Copies every source pixel, all four bytes, to its turned place in the
// destination; the destination's row padding is left alone. Answers false and
// writes nothing when either bitmap has no pixels or rows too short for its
// width, or when the destination is not the turned size (H x W for codes 1 and 3,
// W x H otherwise).
bool CopyPixelsOriented32(const KIVBitmapLayout& source, const KIVBitmapLayout& destination, int orientation);
