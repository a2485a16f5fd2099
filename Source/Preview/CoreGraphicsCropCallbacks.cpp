/*
 * Draws the crop box's parts as paths on a Cairo context that arrives as an untyped pointer. Each
 * operation that paints first puts a Saved guard on the stack, then builds its path, sets a
 * colour, and strokes or fills; the guard's destructor undoes the colour, dash and fill rule. A
 * null context makes the operation a no-op.
 */
#include "Preview/CoreGraphicsCropCallbacks.h"

#include <cairo.h>

#include <algorithm>

namespace {

// Adds a closed outline to the current path without starting a new one, so DrawShield can put it
// beside its rectangle.
void Quad(cairo_t* cr, const KIVPoint2D& c1, const KIVPoint2D& c2, const KIVPoint2D& c3, const KIVPoint2D& c4) {
  cairo_move_to(cr, c1.x, c1.y);
  cairo_line_to(cr, c2.x, c2.y);
  cairo_line_to(cr, c3.x, c3.y);
  cairo_line_to(cr, c4.x, c4.y);
  cairo_close_path(cr);
}

// Saves the state and sets the default line width; restores on the way out.
class Saved {
 public:
  explicit Saved(void* context) : m_cr(static_cast<cairo_t*>(context)) {
    if (!m_cr) return;
    cairo_save(m_cr);
    // Cairo's saved state does not include the path, so a leftover one is cleared here before it
    // could join the shape.
    cairo_new_path(m_cr);
    cairo_set_line_width(m_cr, 1);
  }
  ~Saved() {
    if (m_cr) cairo_restore(m_cr);
  }
  cairo_t* get() const { return m_cr; }

 private:
  cairo_t* m_cr;
};

}  // namespace

void CoreGraphicsCropCallbacks::DrawCropBox(void* context, const KIVPoint2D& c1, const KIVPoint2D& c2,
                                            const KIVPoint2D& c3, const KIVPoint2D& c4) {
  Saved s(context);
  if (!s.get()) return;
  cairo_t* cr = s.get();
  Quad(cr, c1, c2, c3, c4);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  // The path is kept for the second pass: white dashes go over the black line, which shows in the
  // 5-unit gaps.
  cairo_stroke_preserve(cr);
  static const double kDash[2] = {6, 5};
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_dash(cr, kDash, 2, 0);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_stroke(cr);
}

void CoreGraphicsCropCallbacks::DrawQuad(void* context, const float colour[4], const KIVPoint2D& c1,
                                         const KIVPoint2D& c2, const KIVPoint2D& c3, const KIVPoint2D& c4) {
  Saved s(context);
  if (!s.get()) return;
  Quad(s.get(), c1, c2, c3, c4);
  cairo_set_source_rgba(s.get(), colour[0], colour[1], colour[2], colour[3]);
  cairo_stroke(s.get());
}

void CoreGraphicsCropCallbacks::DrawHandle(void* context, const float colour[4], const KIVPoint2D& c1,
                                           const KIVPoint2D& c2, const KIVPoint2D& c3, const KIVPoint2D& c4) {
  // The qualified call bypasses virtual dispatch, so an override of DrawQuad does not change the
  // handles.
  CoreGraphicsCropCallbacks::DrawQuad(context, colour, c1, c2, c3, c4);
}

void CoreGraphicsCropCallbacks::DrawCrosshair(void* context, const KIVPoint2D& p) {
  Saved s(context);
  if (!s.get()) return;
  cairo_t* cr = s.get();
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_move_to(cr, p.x - 5, p.y);
  cairo_line_to(cr, p.x + 5, p.y);
  cairo_stroke(cr);
  cairo_move_to(cr, p.x, p.y - 5);
  cairo_line_to(cr, p.x, p.y + 5);
  cairo_stroke(cr);
}

void CoreGraphicsCropCallbacks::DrawLine(void* context, const KIVPoint2D& from, const KIVPoint2D& to) {
  Saved s(context);
  if (!s.get()) return;
  cairo_t* cr = s.get();
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
  cairo_move_to(cr, from.x, from.y);
  cairo_line_to(cr, to.x, to.y);
  cairo_stroke(cr);
}

void PreviewCropCallbacks::DrawShield(void* context, double opacity, const KIVPoint2D& c1, const KIVPoint2D& c2,
                                      const KIVPoint2D& c3, const KIVPoint2D& c4, const KIVRect2D& rect) {
  Saved s(context);
  if (!s.get()) return;
  cairo_t* cr = s.get();
  // The corners may come in either order: x values 200 and 50 give x = 50 and width 150.
  const double x = std::min(rect.p1.x, rect.p2.x), y = std::min(rect.p1.y, rect.p2.y);
  cairo_rectangle(cr, x, y, std::max(rect.p1.x, rect.p2.x) - x, std::max(rect.p1.y, rect.p2.y) - y);
  Quad(cr, c1, c2, c3, c4);
  // Points inside the box are enclosed by two outlines, an even count, and stay clear whichever
  // way the corners run.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_source_rgba(cr, 0, 0, 0, opacity);
  cairo_fill(cr);
}
