/*
 * Paints a section header as a gradient capsule with bold text, and keeps that text in the
 * control, not in the view. The view holds a bare pointer to its control and asks it for the text
 * on each draw, so setting new text only has to store it and request a redraw. The control's
 * destructor clears that pointer, because the view may still be drawn afterwards.
 */
#include "Source_GTK/Framework/CHeaderStatic.h"

#include <pangomm/layout.h>

#include "Source_GTK/Framework/SKGuard.h"

namespace {

SKColor ThemeColorOr(const char* key, SKColor fallback) {
  const SKColor* color = SKTheme::ColorFor(key);
  return color ? *color : fallback;
}

// A capsule whose ends are half circles of the rectangle's half height.
void AddCapsulePath(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) {
  // At 100 by 20 the radius is 10 and the arc centres lie at x 10 and 90. If the width is less
  // than the height, both centres meet in the middle instead of crossing.
  const double r = height * 0.5;
  if (r == 0) {
    cr->rectangle(0, 0, width, height);
    return;
  }
  const double left = std::min(r, width * 0.5), right = std::max(width - r, width * 0.5);
  cr->begin_new_sub_path();
  // Angles run clockwise on screen: this arc goes from the top round the right end to the bottom,
  // the next returns round the left, and cairo joins them with straight edges.
  cr->arc(right, r, r, -M_PI / 2, M_PI / 2);
  cr->arc(left, r, r, M_PI / 2, 3 * M_PI / 2);
  cr->close_path();
}

}  // namespace

HeaderStatic::HeaderStatic()
    : m_white(ThemeColorOr("TabBoxTextForeground", SKColor{1, 1, 1, 1})),
      m_black(ThemeColorOr("TabBoxTextBackground", SKColor{0, 0, 0, 1})) {
  get_style_context()->add_class("sk-header-static");
}

// An inner height of 14 in an outer height of 20 gives y 3; a taller inner rectangle gets a
// negative y and overhangs equally at both edges.
SKDrawRect HeaderStatic::centerRect(const SKDrawRect& inner, const SKDrawRect& outer) {
  return SKDrawRect{outer.x, (outer.height - inner.height) * 0.5, inner.width, inner.height};
}

bool HeaderStatic::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  SK_GUARD("HeaderStatic::drawRect", [&] { DrawHeader(cr, get_allocated_width(), get_allocated_height()); });
  return true;
}

void HeaderStatic::DrawHeader(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) {
  // The saved state confines the capsule clip to the gradient; the text below is drawn unclipped.
  cr->save();
  AddCapsulePath(cr, width, height);
  cr->clip();
  // Lighter at the top, darker at the bottom.
  const float top[3] = {0.24313726f, 0.52156866f, 0.77254903f};
  const float bottom[3] = {0.18721569f, 0.37031373f, 0.59486276f};
  DrawGradientRectRGB(cr->cobj(), top, bottom, SKDrawRect{0, 0, width, height});
  cr->restore();
  if (!m_pHeaderStaticWnd) return;
  std::string text;
  m_pHeaderStaticWnd->GetWindowText(text);
  Glib::RefPtr<Pango::Layout> layout = create_pango_layout(text);
  Pango::FontDescription font = get_style_context()->get_font();
  font.set_weight(Pango::WEIGHT_BOLD);
  font.set_size(11 * Pango::SCALE);
  layout->set_font_description(font);
  layout->set_alignment(Pango::ALIGN_CENTER);
  // With a width set, Pango centres each line itself, so the text is drawn from x 0. Text that is
  // too wide wraps, and the measured height includes the extra lines.
  layout->set_width(static_cast<int>(width * Pango::SCALE));
  int textWidth = 0, textHeight = 0;
  layout->get_pixel_size(textWidth, textHeight);
  const SKDrawRect at = centerRect(SKDrawRect{0, 0, width, double(textHeight)}, SKDrawRect{0, 0, width, height});
  Cairo::FontOptions options;
  options.set_antialias(Cairo::ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(layout->get_context()->gobj(), options.cobj());
  // The layout was already measured with the old font options, so it must be told to drop those
  // results.
  layout->context_changed();
  // The dark copy one point higher is the shadow.
  cr->set_source_rgba(m_black.red, m_black.green, m_black.blue, m_black.alpha);
  cr->move_to(at.x, at.y - 1);
  layout->show_in_cairo_context(cr);
  cr->set_source_rgba(m_white.red, m_white.green, m_white.blue, m_white.alpha);
  cr->move_to(at.x, at.y);
  layout->show_in_cairo_context(cr);
}

CHeaderStatic::~CHeaderStatic() {
  // A view that has since been given to another control keeps its pointer.
  if (auto* view = dynamic_cast<HeaderStatic*>(m_pNativeObject.AsWidget()); view && view->staticWnd() == this)
    view->setStaticWnd(nullptr);
}

void CHeaderStatic::SetWindowText(const char* text) {
  CStatic::SetWindowText(text);
  Invalidate();
}

void CHeaderStatic::GetWindowText(std::string& text) {
  // The header view is no label: its text is the one kept here.
  if (dynamic_cast<HeaderStatic*>(m_pNativeObject.AsWidget())) {
    text = KeptText();
    return;
  }
  CStatic::GetWindowText(text);
}
