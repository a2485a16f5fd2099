/*
 * Unpacks colours, tests unsigned rectangles and paints vertical gradients with cairo, keeping no
 * state between calls; the grey gradient is the RGB one with equal channels.
 */
#include "Foundation/DrawingFunctions.h"

float* UnpackRGBColor(uint32_t color, float rgba[4]) {
  rgba[0] = static_cast<float>((color >> 24) & 0xFF) / 255.0f;
  rgba[1] = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
  // Bits 8 to 15 are not read: 0xFF800033 gives 1, 0.502 and 0.2.
  rgba[2] = static_cast<float>(color & 0xFF) / 255.0f;
  rgba[3] = 1.0f;
  return rgba;
}

bool RectContainsPoint(SKUnsPoint p, SKUnsRect r) {
  return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

bool RectsIntersect(SKUnsRect a, SKUnsRect b) {
  // Strict, unlike the point test: spans 0-10 and 10-20 both contain 10 yet do not intersect.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

int32_t DrawGradientRectRGB(cairo_t* cr, const float start[3], const float end[3], SKDrawRect r) {
  if (!cr) return kDrawGradientErr;
  cairo_pattern_t* shading = cairo_pattern_create_linear(r.x, r.y, r.x, r.y + r.height);
  if (cairo_pattern_status(shading) != CAIRO_STATUS_SUCCESS) {
    cairo_pattern_destroy(shading);
    return kDrawGradientErr;
  }
  cairo_pattern_add_color_stop_rgba(shading, 0, start[0], start[1], start[2], 1);
  cairo_pattern_add_color_stop_rgba(shading, 1, end[0], end[1], end[2], 1);
  cairo_pattern_set_extend(shading, CAIRO_EXTEND_NONE);
  cairo_save(cr);
  // cairo_save does not keep the path: a leftover one would join the clip, and the caller's is
  // lost.
  cairo_new_path(cr);
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  // A linear gradient is unbounded across its axis, so only the clip stops it sideways.
  cairo_clip(cr);
  cairo_set_source(cr, shading);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(shading);
  return 0;
}

int32_t DrawGradientRect(cairo_t* cr, float startGrey, float endGrey, SKDrawRect rect) {
  const float start[3] = {startGrey, startGrey, startGrey};
  const float end[3] = {endGrey, endGrey, endGrey};
  return DrawGradientRectRGB(cr, start, end, rect);
}
