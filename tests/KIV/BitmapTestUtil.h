// Pixel access for the bitmap tests, through the bitmap's own channel fields.
#pragma once

#include <array>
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

}  // namespace bitmaptest
