// Colour, rectangle and gradient helpers shared by the grid, preview, filter and
// themed views. The gradients draw into the context given; any thread, one
// context per thread.
#pragma once

#include <cairo.h>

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

// A rectangle in a drawing's user space.
struct SKDrawRect {
  double x = 0, y = 0, width = 0, height = 0;
};

// Failure of the gradient fills: the shading could not be made.
inline constexpr int32_t kDrawGradientErr = -108;

// Fill the rectangle with a vertical linear gradient from the start colour at
// (x, y) to the end colour at (x, y + height), the bottom and the top edge of a
// y-up drawing, alpha 1, nothing beyond the rectangle. The grey form gives the
// level to red, green and blue. Answer 0, or kDrawGradientErr.
int32_t DrawGradientRect(cairo_t* cr, float startGrey, float endGrey, SKDrawRect rect);
int32_t DrawGradientRectRGB(cairo_t* cr, const float start[3], const float end[3], SKDrawRect rect);
