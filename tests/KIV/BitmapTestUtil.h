// Pixel access for the bitmap tests, through the bitmap's own channel fields.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "KIV/KIVBitmapBase.h"

namespace bitmaptest {

using RGB = std::array<uint8_t, 3>;

inline uint8_t* ColourAt(KIVBitmapBase& b, int x, int y) {
  return b.firstChannel + y * b.rowBytes + x * b.pixelStride;
}

inline void SetRGB(KIVBitmapBase& b, int x, int y, RGB c) {
  uint8_t* p = ColourAt(b, x, y);
  p[0] = c[0];
  p[b.channelStep] = c[1];
  p[2 * b.channelStep] = c[2];
}

inline RGB GetRGB(KIVBitmapBase& b, int x, int y) {
  const uint8_t* p = ColourAt(b, x, y);
  return {p[0], p[b.channelStep], p[2 * b.channelStep]};
}

// The byte of a pixel that is no colour channel.
inline uint8_t& SpareByte(KIVBitmapBase& b, int x, int y) {
  uint8_t* pixel = b.pixels + y * b.rowBytes + x * 4;
  const long offset = b.firstChannel - b.pixels;
  // The three channel bytes are at offset, offset+step, offset+2*step; the spare
  // byte is the one of 0..3 left over.
  for (int i = 0; i < 4; ++i) {
    if (i != offset && i != offset + b.channelStep && i != offset + 2 * b.channelStep) return pixel[i];
  }
  return pixel[0];
}

// The area average of the source over each destination pixel's footprint: the
// reference a box downscale should come close to.
inline double MeanAbsoluteDifferenceToBoxReference(KIVBitmapBase& source, KIVBitmapBase& scaled) {
  const double fx = double(source.width) / scaled.width, fy = double(source.height) / scaled.height;
  double total = 0;
  for (int y = 0; y < scaled.height; ++y)
    for (int x = 0; x < scaled.width; ++x) {
      double sum[3] = {0, 0, 0}, area = 0;
      const double x0 = x * fx, x1 = (x + 1) * fx, y0 = y * fy, y1 = (y + 1) * fy;
      for (int sy = int(y0); sy < std::min(source.height, int(std::ceil(y1))); ++sy)
        for (int sx = int(x0); sx < std::min(source.width, int(std::ceil(x1))); ++sx) {
          const double a = (std::min(x1, sx + 1.0) - std::max(x0, double(sx))) *
                           (std::min(y1, sy + 1.0) - std::max(y0, double(sy)));
          const RGB c = GetRGB(source, sx, sy);
          for (int k = 0; k < 3; ++k) sum[k] += a * c[k];
          area += a;
        }
      const RGB got = GetRGB(scaled, x, y);
      for (int k = 0; k < 3; ++k) total += std::fabs(got[k] - sum[k] / area);
    }
  return total / (3.0 * scaled.width * scaled.height);
}

}  // namespace bitmaptest
