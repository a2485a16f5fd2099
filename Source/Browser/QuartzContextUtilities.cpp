/*
 * Builds a rounded-rectangle path on a throwaway context and strokes crop frames and shadows on
 * the caller's. The two drawing methods bracket their changes with save and restore, so colour,
 * dash, cap and line width return to the caller's values, while the current path, which cairo
 * doesn't save, is lost.
 */
#include "Browser/QuartzContextUtilities.h"

#include <algorithm>
#include <cstdint>

cairo_path_t* QuartzContextUtilities::createRoundRectInRect(SKFloatRect r, float ovalWidth, float ovalHeight) {
  if (ovalWidth == 0 || ovalHeight == 0) return nullptr;
  // A scratch context with the identity transform, so the path is free of any caller's.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  // Scaling by the oval makes it 1 x 1, so circular arcs of radius 0.5 come out as quarter
  // ellipses. For 100 x 40 with an oval of 20 x 10, fw is 5 and fh is 4, and each corner measures
  // 10 by 5.
  cairo_scale(cr, ovalWidth, ovalHeight);
  const float fw = r.width / ovalWidth, fh = r.height / ovalHeight;
  // Starting halfway along a side gives the first arc a current point with a straight run before
  // its corner.
  cairo_move_to(cr, fw, fh / 2);
  RoundRectPath::appendBezierPathWithArcFromPoint(cr, {fw, fh}, {fw / 2, fh}, 0.5f);
  RoundRectPath::appendBezierPathWithArcFromPoint(cr, {0, fh}, {0, fh / 2}, 0.5f);
  RoundRectPath::appendBezierPathWithArcFromPoint(cr, {0, 0}, {fw / 2, 0}, 0.5f);
  RoundRectPath::appendBezierPathWithArcFromPoint(cr, {fw, 0}, {fw, fh / 2}, 0.5f);
  cairo_close_path(cr);
  // cairo_copy_path answers in user space, so the scale must be undone first or the path would
  // come back in oval units.
  cairo_identity_matrix(cr);
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return path;
}

void QuartzContextUtilities::drawCropRectangle(SKFloatRect r, cairo_t* cr, bool includeCrossHair) {
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  // The solid black line keeps its path, and white dashes over it leave black in the gaps, so the
  // frame shows on light and dark pictures.
  cairo_stroke_preserve(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  const double dash[] = {6, 5};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_stroke(cr);
  cairo_restore(cr);

  const int16_t w = static_cast<int16_t>(static_cast<int32_t>(r.width));
  const int16_t h = static_cast<int16_t>(static_cast<int32_t>(r.height));
  if (!includeCrossHair || w < 32 || h < 32) return;
  // The shorter side sets the arm, between 2 and 8: 200 x 100 gives 3, and 8 is reached once both
  // sides are at least 256.
  const int arm = std::min({std::max(2, h / 32), std::max(2, w / 32), 8});
  const float cx = r.x + static_cast<float>(w / 2), cy = r.y + static_cast<float>(h / 2);
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_move_to(cr, cx - arm, cy);
  cairo_line_to(cr, cx + arm, cy);
  cairo_move_to(cr, cx, cy - arm);
  cairo_line_to(cr, cx, cy + arm);
  // The restore above brought back the caller's dash, which would otherwise break up the black
  // line under the cross.
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_stroke_preserve(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  const double crossDash[] = {3, 3};
  cairo_set_dash(cr, crossDash, 2, 0);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void QuartzContextUtilities::drawDropshadowAroundRect(SKFloatRect r, cairo_t* cr) {
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_set_line_width(cr, 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.75);
  // The line is 2 wide and centred 0.5 outside the edge, so it covers 0.5 inside to 1.5 outside.
  // Both ends start 2.5 in from the corners, which sets the shadow off from the picture.
  cairo_move_to(cr, r.maxX() + 0.5f, r.minY() + 2.5f);
  cairo_line_to(cr, r.maxX() + 0.5f, r.maxY() + 0.5f);
  cairo_line_to(cr, r.minX() + 2.5f, r.maxY() + 0.5f);
  cairo_stroke(cr);
  cairo_restore(cr);
}
