/*
 * Checks the two layouts, then moves whole four-byte pixels to their turned places. The checks all
 * come before the first write, so a refused call leaves the destination as it was. A half turn
 * runs row by row, while quarter turns and the straight copy share one loop over small tiles.
 * IsPacked32BitBitmap is a separate question for the caller: the copy itself does not look at
 * depth, stride or channel step.
 */
#include "Foundation/OrientedCopy32.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Tiles keep both the rows read and the rows written inside the cache while a
// quarter turn walks the destination column-wise.
constexpr int32_t kBandRows = 128;
// Sixteen pixels are 64 bytes of a source row, and in a quarter turn they spread over 16
// destination rows.
constexpr int32_t kGroupColumns = 16;

// Widened before the multiplication: row 30000 of 120000-byte rows starts at byte 3,600,000,000,
// past the 32-bit range.
inline uint8_t* PixelAt(const KIVBitmapLayout& b, int32_t x, int32_t y) {
  return b.pixels + static_cast<ptrdiff_t>(y) * b.rowBytes + static_cast<ptrdiff_t>(x) * 4;
}

inline void CopyPixel(const uint8_t* from, uint8_t* to) { std::memcpy(to, from, 4); }

// An empty bitmap passes without a pixel pointer. The width is widened so that four times a huge
// one cannot overflow and pass as short.
bool HoldsRows(const KIVBitmapLayout& b) {
  if (b.width < 0 || b.height < 0) return false;
  if (b.width == 0 || b.height == 0) return true;
  return b.pixels != nullptr && static_cast<int64_t>(b.rowBytes) >= static_cast<int64_t>(b.width) * 4;
}

}  // namespace

bool IsPacked32BitBitmap(const KIVBitmapLayout& bitmap) {
  return bitmap.depth == 32 && bitmap.rowBytes > 0 && bitmap.pixelStride == 4 && bitmap.channelStep == 1;
}

bool CopyPixelsOriented32(const KIVBitmapLayout& source, const KIVBitmapLayout& destination, int orientation) {
  const int32_t w = source.width;
  const int32_t h = source.height;
  const bool swapsSides = orientation == kOrientQuarterClockwise || orientation == kOrientQuarterCounterClockwise;
  // A destination of the wrong size would be written past its end.
  if (destination.width != (swapsSides ? h : w) || destination.height != (swapsSides ? w : h)) return false;
  if (!HoldsRows(source) || !HoldsRows(destination)) return false;
  if (w == 0 || h == 0) return true;

  if (orientation == kOrientHalfTurn) {
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* from = PixelAt(source, 0, y);
      // Starts at the last pixel of the mirrored row and walks backwards: in a 3 x 2 bitmap (0, 0)
      // lands at (2, 1).
      uint8_t* to = PixelAt(destination, w - 1, h - 1 - y);
      for (int32_t x = 0; x < w; ++x, from += 4, to -= 4) CopyPixel(from, to);
    }
    return true;
  }

  for (int32_t bandTop = 0; bandTop < h; bandTop += kBandRows) {
    const int32_t bandEnd = std::min(h, bandTop + kBandRows);
    for (int32_t groupLeft = 0; groupLeft < w; groupLeft += kGroupColumns) {
      const int32_t groupEnd = std::min(w, groupLeft + kGroupColumns);
      for (int32_t y = bandTop; y < bandEnd; ++y) {
        const uint8_t* from = PixelAt(source, groupLeft, y);
        if (orientation == kOrientQuarterClockwise) {
          // (x, y) -> (H - 1 - y, x): a source row becomes a destination column.
          for (int32_t x = groupLeft; x < groupEnd; ++x, from += 4) CopyPixel(from, PixelAt(destination, h - 1 - y, x));
        } else if (orientation == kOrientQuarterCounterClockwise) {
          // (x, y) -> (y, W - 1 - x)
          for (int32_t x = groupLeft; x < groupEnd; ++x, from += 4) CopyPixel(from, PixelAt(destination, y, w - 1 - x));
        } else {
          std::memcpy(PixelAt(destination, groupLeft, y), from, static_cast<size_t>(groupEnd - groupLeft) * 4);
        }
      }
    }
  }
  return true;
}
