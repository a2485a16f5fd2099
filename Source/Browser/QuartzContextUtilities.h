// Drawing helpers for a Cairo context: a rounded-rectangle path at the origin, the
// dashed crop rectangle with its cross hair, and the drop shadow of a picture. Any
// thread, one context per thread.
#pragma once

#include <cairo.h>

#include "Browser/RoundRectPaths.h"

class QuartzContextUtilities {
 public:
  // A rounded rectangle from (0, 0) to (width, height) whatever the rectangle's
  // origin (the caller translates), with quarter-ellipse corners of radii ow / 2 and
  // oh / 2. The caller frees it with cairo_path_destroy; null when ow or oh is 0.
  static cairo_path_t* createRoundRectInRect(SKFloatRect r, float ovalWidth, float ovalHeight);
  // Black and white dashes along the rectangle (the context's line width), with a
  // small cross hair in the middle when asked and the rectangle is at least 32 x 32.
  // Replaces the current path.
  static void drawCropRectangle(SKFloatRect r, cairo_t* cr, bool includeCrossHair);
  // A soft L-shaped shadow along the maximum-x and maximum-y sides. Replaces the
  // current path.
  static void drawDropshadowAroundRect(SKFloatRect r, cairo_t* cr);
};
