// Colour and rectangle helpers shared by the grid, preview and filter views.
// Pure and allocation-free; any thread.
#pragma once

#include <cstdint>

// Integer point and rectangle compared unsigned; right and bottom lie inside.
struct SKUnsPoint {
  uint32_t x = 0;
  uint32_t y = 0;
};
struct SKUnsRect {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
};

// Packed colour (red bits 24-31, green 16-23, blue 0-7) to red, green, blue each
// byte / 255 and alpha 1. Answers `rgba`.
float* UnpackRGBColor(uint32_t color, float rgba[4]);
// All four edges included.
bool RectContainsPoint(SKUnsPoint point, SKUnsRect rect);
// Rectangles that only touch do not intersect.
bool RectsIntersect(SKUnsRect a, SKUnsRect b);
