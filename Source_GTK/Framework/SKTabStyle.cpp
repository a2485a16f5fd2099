/*
 * Measures and draws the tabs of a tab bar with Cairo and Pango. The constructor loads the images
 * and fonts and builds a one-pixel context, so widths can be measured outside a draw. The geometry
 * methods turn an SKTabCell into rectangles, and the same rectangles place the close button, icon
 * and count badge when the cell is drawn. DrawTabBar takes over the bar's orientation, paints the
 * background and then sends the cells through DrawTabCell, which draws fill and edges before
 * DrawInteriorWithTabCell adds images, badge and title. The orientation is shared state that
 * nearly all the geometry depends on, so it must be right before a cell is measured or drawn.
 */
#include "Source_GTK/Framework/SKTabStyle.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Foundation/AppFolders.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

// The order must match the Image enumerators: the constructor loads entry n into m_images[n], and
// the drawing code indexes m_images by enumerator.
const char* const kImageFiles[SKTabStyle::kImageCount] = {
    "TabClose.png",      "TabClose_Pressed.png",      "TabClose_Rollover.png",
    "TabCloseDirty.png", "TabCloseDirty_Pressed.png", "TabCloseDirty_Rollover.png",
    "TabAdd.png",        "TabAdd_Pressed.png",        "TabAdd_Rollover.png",
    "TabGradient.png"};

// The theme's colour, or the built-in value before a theme is registered.
SKColor ThemeColor(const char* name, double grey) {
  // Looked up on each call and copied out, so a theme registered later takes effect at the next
  // draw.
  if (const SKColor* c = SKTheme::ColorFor(name)) return *c;
  return SKColor{grey, grey, grey, 1};
}

void SetColor(cairo_t* cr, const SKColor& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

// One straight line. Neighbours in a path whose end and start are exactly equal are drawn as one
// connected line.
struct Segment {
  double x0, y0, x1, y1;
};

// Offset, softness and colour of the shadow that StrokeLines imitates.
struct Shadow {
  double dx = 0, dy = 0;  // in the unflipped sense: positive dy goes up
  double blur = 0;
  SKColor color;
};

void AddSegments(cairo_t* cr, const std::vector<Segment>& path, double ox, double oy) {
  for (size_t n = 0; n < path.size(); ++n) {
    const Segment& s = path[n];
    // A new sub-path starts only where the line breaks off. The comparison is exact, so segments
    // meant to share a corner must be built from the same expressions; otherwise the corner gets
    // two loose ends instead of a join.
    if (n == 0 || s.x0 != path[n - 1].x1 || s.y0 != path[n - 1].y1) cairo_move_to(cr, s.x0 + ox, s.y0 + oy);
    cairo_line_to(cr, s.x1 + ox, s.y1 + oy);
  }
}

// Strokes one-point lines, first their soft shadow when one is given. Cairo has no
// shadows: the blur is a few wider, fainter strokes at the offset.
void StrokeLines(cairo_t* cr, const std::vector<Segment>& path, const Shadow* shadow,
                 const SKColor& line = SKColor{0, 0, 0, 1}) {
  if (shadow) {
    // The save and restore confine the smoothing to the shadow; the crisp line below needs the
    // caller's antialias mode back.
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    // A blur of 2 gives three strokes, 5, 3 and 1 wide, each with a third of the colour's alpha.
    // They overlap in the middle, so the shadow is strongest there and fades outwards. A blur
    // below 0.5 still gives two strokes.
    const int steps = std::max(1, static_cast<int>(std::lround(shadow->blur)));
    for (int k = steps; k >= 0; --k) {
      cairo_new_path(cr);
      // Cairo's y grows downwards, so dy is negated: a dy of -2 puts the shadow 2 below the line.
      AddSegments(cr, path, shadow->dx, -shadow->dy);
      cairo_set_line_width(cr, 1 + 2.0 * k);
      SKColor c = shadow->color;
      c.alpha *= 1.0 / (steps + 1);
      SetColor(cr, c);
      cairo_stroke(cr);
    }
    cairo_restore(cr);
  }
  cairo_new_path(cr);
  AddSegments(cr, path, 0, 0);
  cairo_set_line_width(cr, 1);
  SetColor(cr, line);
  cairo_stroke(cr);
}

void FillVerticalGradient(cairo_t* cr, const SKTabRect& r, double top, double bottom) {
  cairo_pattern_t* pattern = cairo_pattern_create_linear(0, r.y, 0, r.y + r.height);
  cairo_pattern_add_color_stop_rgb(pattern, 0, top, top, top);
  cairo_pattern_add_color_stop_rgb(pattern, 1, bottom, bottom, bottom);
  cairo_set_source(cr, pattern);
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_fill(cr);
  // The context holds its own reference to the pattern since cairo_set_source, so this drops just
  // ours.
  cairo_pattern_destroy(pattern);
}

void FillHorizontalGradient(cairo_t* cr, const SKTabRect& r, double left, double right) {
  cairo_pattern_t* pattern = cairo_pattern_create_linear(r.x, 0, r.x + r.width, 0);
  cairo_pattern_add_color_stop_rgb(pattern, 0, left, left, left);
  cairo_pattern_add_color_stop_rgb(pattern, 1, right, right, right);
  cairo_set_source(cr, pattern);
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

void FillFlat(cairo_t* cr, const SKTabRect& r, const SKColor& c) {
  SetColor(cr, c);
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_fill(cr);
}

// A null image, which is how the constructor marks one that did not load, draws nothing.
void PaintImage(cairo_t* cr, cairo_surface_t* image, double x, double y) {
  if (!image) return;
  cairo_set_source_surface(cr, image, x, y);
  cairo_paint(cr);
}

// The comparisons are strict, so rectangles that merely touch do not intersect: a tab covering x 0
// to 100 is outside a clip that starts at 100.
bool Intersects(const SKTabRect& a, const SKTabRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

SKTabStyle::SKTabStyle(const std::string& imageFolder) {
  // File names are appended directly, so a folder passed in must end with a slash. An empty one
  // selects the images folder of the resources.
  const std::string folder = imageFolder.empty() ? GetResourcesFolder() + "images/" : imageFolder;
  for (int n = 0; n < kImageCount; ++n) {
    cairo_surface_t* image = cairo_image_surface_create_from_png((folder + kImageFiles[n]).c_str());
    // Cairo reports a failed load through the surface's status and does not return null. The
    // failed surface is turned into null here, which is what the drawing code tests for.
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(image);
      image = nullptr;
    }
    m_images[n] = image;
  }
  // The plain close image sets the size for the layout of every close button state, so the other
  // five images should have the same dimensions.
  if (cairo_surface_t* close = m_images[kCloseButton]) {
    m_closeWidth = cairo_image_surface_get_width(close);
    m_closeHeight = cairo_image_surface_get_height(close);
  }
  // Point sizes of the original are pixel sizes here.
  m_titleFont = pango_font_description_from_string("Sans");
  // An absolute size is in Pango units of device pixels, so the text stays 11 pixels high whatever
  // the screen's font resolution.
  pango_font_description_set_absolute_size(m_titleFont, 11 * PANGO_SCALE);
  m_countFont = pango_font_description_from_string("Helvetica Bold");
  pango_font_description_set_absolute_size(m_countFont, 11 * PANGO_SCALE);
  // Nothing is drawn on this surface; it exists to give Pango a context for measuring.
  m_measureSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  m_measureContext = cairo_create(m_measureSurface);
}

SKTabStyle::~SKTabStyle() {
  for (cairo_surface_t*& image : m_images) {
    if (image) cairo_surface_destroy(image);
    image = nullptr;
  }
  pango_font_description_free(m_titleFont);
  pango_font_description_free(m_countFont);
  cairo_destroy(m_measureContext);
  cairo_surface_destroy(m_measureSurface);
}

// ---- Geometry ----

SKTabRect SKTabStyle::DragRectForTabCell(const SKTabCell& cell, int orientation) const {
  // Depends on the orientation passed in, not on the style's own. A selected horizontal tab of 100
  // by 24 gives 101 by 22; other tabs keep their frame.
  SKTabRect r = cell.frame;
  if (cell.selected && orientation == kHorizontal) {
    r.width += 1;
    r.height -= 2;
  }
  return r;
}

// Empty when the cell has no close button. In a horizontal bar the button sits 4 in and 5 down, or
// 4 down when selected, because the contents of a selected tab move up by one. In a vertical bar
// it ends 8 before the right edge, near the middle of the height.
SKTabRect SKTabStyle::CloseButtonRectForTabCell(const SKTabCell& cell) const {
  if (!CloseButtonIsEnabledForCell(cell)) return {};
  const SKTabRect& f = cell.frame;
  SKTabRect r{0, 0, m_closeWidth, m_closeHeight};
  if (m_orientation == kHorizontal) {
    r.x = f.x + 4;
    r.y = f.y + 5 - (cell.selected ? 1 : 0);
  } else {
    r.x = f.x + f.width - 8 - m_closeWidth;
    r.y = f.y + f.height / 2 - m_closeHeight / 2 + 1;
  }
  return r;
}

SKTabRect SKTabStyle::IconRectForTabCell(const SKTabCell& cell) const {
  if (!cell.hasIcon) return {};
  const SKTabRect& f = cell.frame;
  const double iw = cell.iconWidth, ih = cell.iconHeight;
  SKTabRect r{0, 0, iw, ih};
  if (m_orientation == kHorizontal) {
    // An icon smaller than 16 is centred in a 16 pixel slot: one 10 wide moves right by 3 and so
    // starts at 7.
    r.x = f.x + 4 + (iw < 16 ? (16 - iw) / 2 : 0);
    r.y = f.y + 3 + (ih < 16 ? (16 - ih) / 2 : 0);
  } else {
    r.x = f.x + f.width - 8 - iw;
    r.y = f.y + f.height / 2 - ih / 2 + 1;
  }
  if (CloseButtonIsEnabledForCell(cell)) r.x += m_closeWidth + 4;
  if (cell.selected) r.y -= 1;
  return r;
}

// A square of 16 that ends 4 before the right edge; the 20 taken off for it elsewhere is this 16
// plus the 4.
SKTabRect SKTabStyle::IndicatorRectForTabCell(const SKTabCell& cell) const {
  if (!cell.indicatorVisible) return {};
  const SKTabRect& f = cell.frame;
  return {f.x + f.width - 20, f.y + 3 - (cell.selected ? 1 : 0), 16, 16};
}

// Only the size is meaningful, the origin is zero. Digits 6 wide would give 14 and are raised to
// the minimum of 20; digits 17 wide give 25.
SKTabRect SKTabStyle::ObjectCounterSizeForTabCell(const SKTabCell& cell) const {
  return {0, 0, std::max(CountWidth(cell.count) + 8, 20.0), 14};
}

// The badge ends 4 before the right edge, or before the indicator's 20 when that shows: in a cell
// 120 wide a badge of 20 starts at 96, or at 76. The one pixel lift of a selected tab is left to
// DrawObjectCounter, so adding it here would apply it twice.
SKTabRect SKTabStyle::ObjectCounterRectForTabCell(const SKTabCell& cell) const {
  if (cell.count == 0) return {};
  const SKTabRect size = ObjectCounterSizeForTabCell(cell);
  const SKTabRect& f = cell.frame;
  double x = f.x + f.width - 4 - size.width;
  if (cell.indicatorVisible) x -= 20;
  return {x, f.y + 4, size.width, size.height};
}

namespace {
// Adds up the margins and parts that DrawInteriorWithTabCell later takes off again, so the two
// must change together. With a close button, the 8 is the left margin of 4 and the gap of 4 after
// the button.
double CellWidth(const SKTabStyle& style, const SKTabCell& cell, double titlePart) {
  double width = 4;
  if (style.CloseButtonIsEnabledForCell(cell))
    width = std::max(style.IconRectForTabCell(cell).width, style.CloseButtonWidth()) + 8;
  if (cell.hasIcon) width += 20;
  width += titlePart;
  // Vertical tabs reserve no room for a badge because DrawInteriorWithTabCell draws none there.
  if (cell.count > 0 && style.GetOrientation() == SKTabStyle::kHorizontal)
    width += style.ObjectCounterSizeForTabCell(cell).width + 4;
  if (cell.indicatorVisible) width += 20;
  width += 4;
  // Rounded up to whole pixels; rounding down could leave the title a fraction too narrow and get
  // it cut.
  return std::ceil(width);
}
}  // namespace

// Keeps 30 pixels for the title, however long it is.
double SKTabStyle::MinimumWidthOfTabCell(const SKTabCell& cell) const { return CellWidth(*this, cell, 30); }

// The extra 4 is slack against an early cut. A plain tab with a title 50 wide asks for 4 + 54 + 4
// = 62; drawing takes off 8 and has 54 left for the 50.
double SKTabStyle::DesiredWidthOfTabCell(const SKTabCell& cell) const {
  return CellWidth(*this, cell, TitleWidth(cell.title) + 4);
}

// ---- Text ----

PangoLayout* SKTabStyle::MeasuringLayout(const PangoFontDescription* font) const {
  // The caller owns the layout and must unref it.
  PangoLayout* layout = pango_cairo_create_layout(m_measureContext);
  pango_layout_set_font_description(layout, font);
  return layout;
}

double SKTabStyle::LayoutWidth(PangoLayout* layout) const {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return static_cast<double>(logical.width) / PANGO_SCALE;
}

double SKTabStyle::TitleWidth(const std::string& title) const {
  PangoLayout* layout = MeasuringLayout(m_titleFont);
  pango_layout_set_text(layout, title.c_str(), -1);
  const double width = LayoutWidth(layout);
  g_object_unref(layout);
  return width;
}

// Uses the same font and format as AttributedCount, so the badge is sized for exactly the text
// drawn in it. The longest int has 11 characters, which fits the buffer.
double SKTabStyle::CountWidth(int count) const {
  char text[16];
  std::snprintf(text, sizeof text, "%i", count);
  PangoLayout* layout = MeasuringLayout(m_countFont);
  pango_layout_set_text(layout, text, -1);
  const double width = LayoutWidth(layout);
  g_object_unref(layout);
  return width;
}

PangoLayout* SKTabStyle::AttributedTitle(cairo_t* cr, const SKTabCell& cell, double width) const {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_font_description(layout, m_titleFont);
  pango_layout_set_text(layout, cell.title.c_str(), -1);
  // One line, cut in the middle: never wrapped.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);
  // Pango takes -1 as no limit and then cuts nothing. A cell too narrow for its parts gets here
  // with a negative width, and its uncut title is hidden by the empty clip in
  // DrawInteriorWithTabCell. The caller unrefs the layout.
  pango_layout_set_width(layout, width < 0 ? -1 : static_cast<int>(std::max(width, 0.0) * PANGO_SCALE));
  return layout;
}

PangoLayout* SKTabStyle::AttributedCount(cairo_t* cr, const SKTabCell& cell) const {
  char text[16];
  std::snprintf(text, sizeof text, "%i", cell.count);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_font_description(layout, m_countFont);
  pango_layout_set_text(layout, text, -1);
  return layout;
}

// Gives the height the text takes when wrapped at the width. It works on a copy because the caller
// still draws the layout it passed, which has to stay one line with its middle cut.
double SKTabStyle::HeightOfLayoutAtWidth(PangoLayout* layout, double width) {
  PangoLayout* copy = pango_layout_copy(layout);
  pango_layout_set_ellipsize(copy, PANGO_ELLIPSIZE_NONE);
  pango_layout_set_single_paragraph_mode(copy, FALSE);
  pango_layout_set_wrap(copy, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_width(copy, static_cast<int>(std::max(width, 0.0) * PANGO_SCALE));
  PangoRectangle logical;
  pango_layout_get_extents(copy, nullptr, &logical);
  g_object_unref(copy);
  return static_cast<double>(logical.height) / PANGO_SCALE;
}

// ---- Drawing ----

void SKTabStyle::AppendRoundedRect(cairo_t* cr, const SKTabRect& r, double radius) {
  const double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
  // Without a new sub-path, Cairo would draw a line from the current point to the first arc. The
  // path is only appended, for the caller to fill or stroke; the radius should be at most half the
  // shorter side.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
  cairo_line_to(cr, x1, y1 - radius);
  cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
  cairo_line_to(cr, x0 + radius, y1);
  cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
  cairo_line_to(cr, x0, y0 + radius);
  cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Draws fill and edges by state, orientation and window, then the contents. An unselected tab gets
// no fill, so the bar's background shows through.
void SKTabStyle::DrawTabCell(cairo_t* cr, const SKTabCell& cell, SKTabWindowState window) const {
  const SKTabRect& f = cell.frame;
  const double x = f.x, y = f.y, w = f.width, h = f.height;
  Shadow shadow{-2, -2, 2, ThemeColor("TabShadow", 0.1)};
  cairo_save(cr);
  // Hard one-point edges: lines sit on pixel centres, the right edge inside the cell.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // A line one wide at a half coordinate covers exactly one pixel column: with x 0 and w 100, the
  // right edge at 99.5 fills the last column of the cell and leaves the neighbour's first one
  // alone.
  const double left = x + 0.5, right = x + w - 0.5, top = y + 0.5;
  const bool active = window == SKTabWindowState::kKey;
  // True for kMain, when a dialog or panel of the window has the focus. A window in the third
  // state, with no focus at all, falls through to the flat fills below.
  const bool inactive = window == SKTabWindowState::kMain;
  if (!cell.selected) {
    if (cell.highlighted) {
      cairo_save(cr);
      // ATOP tints what is already painted and keeps its alpha, so the highlight does not make a
      // see-through bar more opaque.
      cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.1);
      cairo_rectangle(cr, x, y, w, h);
      cairo_fill(cr);
      cairo_restore(cr);
    }
    if (m_orientation == kHorizontal) {
      std::vector<Segment> p{{x, top, x + w, top}};
      // A selected neighbour draws its own left edge, so the separator is left out there to avoid
      // a double line.
      if (!(cell.stateFlags & SKTabCell::kRightNeighbourSelectedFlag)) p.push_back({right, top, right, y + h});
      StrokeLines(cr, p, nullptr);
    }
  } else if (m_orientation == kHorizontal) {
    // Leaves a strip of the bar visible below the tab and puts the bottom line on a pixel centre:
    // with h 24 the line is at 21.5 and fills row 21.
    const double h2 = h - 2.5;
    const SKTabRect fill{x, y, w, h2};
    if (m_drawsUnified) {
      if (active || inactive) FillVerticalGradient(cr, fill, 0.65, 0.58);
      else FillFlat(cr, fill, SKColor{0.847, 0.847, 0.847, 1});
    } else if (cairo_surface_t* gradient = m_images[kGradient]) {
      // The image is stretched over the whole fill area. The restore has to come before the edges
      // are stroked, or they would be scaled and clipped as well.
      cairo_save(cr);
      cairo_rectangle(cr, fill.x, fill.y, fill.width, fill.height);
      cairo_clip(cr);
      cairo_translate(cr, fill.x, fill.y);
      cairo_scale(cr, fill.width / cairo_image_surface_get_width(gradient),
                  fill.height / cairo_image_surface_get_height(gradient));
      PaintImage(cr, gradient, 0, 0);
      cairo_restore(cr);
    }
    // The left edge is stroked on its own because its shadow falls to the left, while that of the
    // bottom and right edges falls to the right. The shared shadow is changed in between, so the
    // order matters.
    StrokeLines(cr, {{left, y, left, y + h2}}, &shadow);
    std::vector<Segment> q{{x, y + h2, right, y + h2}, {right, y + h2, right, y}};
    if (h < 2) q.push_back({x, y + 0.5, x + w, y + 0.5});
    shadow.dx = 2;
    StrokeLines(cr, q, &shadow);
  } else {
    const SKTabRect r = m_drawsRight ? SKTabRect{x - 1, y, w - 3, h} : SKTabRect{x + 2, y, w - 2, h};
    if (m_drawsUnified) {
      if (active) FillVerticalGradient(cr, r, 0.6031, 0.62);
      else if (inactive) FillVerticalGradient(cr, r, 0.9059, 0.9159);
      else FillFlat(cr, r, ThemeColor("WindowBackground", 0.78));
    } else {
      FillHorizontalGradient(cr, r, m_drawsRight ? 0.92 : 0.98, m_drawsRight ? 0.98 : 0.92);
    }
    const double rl = r.x + 0.5, rr = r.x + r.width - 0.5, rb = r.y + r.height - 0.5;
    StrokeLines(cr, {{r.x, r.y + 0.5, r.x + r.width, r.y + 0.5}}, nullptr);
    if (m_drawsRight) {
      shadow.dx = 2;
      StrokeLines(cr, {{rr, r.y, rr, rb}, {rr, rb, r.x, rb}}, &shadow);
    } else {
      StrokeLines(cr, {{rl, r.y, rl, rb}, {rl, rb, r.x + r.width, rb}}, &shadow);
    }
  }
  cairo_restore(cr);
  // Comes after the restore, so the hard-edge mode set above does not reach the images and text.
  DrawInteriorWithTabCell(cr, cell);
}

void SKTabStyle::DrawInteriorWithTabCell(cairo_t* cr, const SKTabCell& cell) const {
  const SKTabRect& f = cell.frame;
  // `left` and `width` are the room still free for the title, and each part drawn takes its share.
  // In a cell 120 wide with a close button of 12 and a badge of 20, left goes from 4 to 20 and
  // width from 112 to 96 to 72.
  double left = f.x + 4, width = f.width - 8, top = m_orientation == kHorizontal ? f.y + 4 : f.y;
  cairo_save(cr);
  if (CloseButtonIsEnabledForCell(cell)) {
    Image role = cell.edited ? kCloseDirtyButton : kCloseButton;
    if (cell.closeButtonOver) role = cell.edited ? kCloseDirtyButtonOver : kCloseButtonOver;
    // Tested after the hover state so that pressed wins when both are set.
    if (cell.closeButtonPressed) role = cell.edited ? kCloseDirtyButtonDown : kCloseButtonDown;
    const SKTabRect r = CloseButtonRectForTabCell(cell);
    // When the image for this state did not load, the plain close image stands in; if that is
    // absent too, nothing is painted.
    PaintImage(cr, m_images[role] ? m_images[role] : m_images[kCloseButton], r.x, r.y);
    left += m_closeWidth + 4;
    width -= m_closeWidth + 4;
  }
  if (cell.hasIcon) {
    const SKTabRect r = IconRectForTabCell(cell);
    PaintImage(cr, cell.icon, r.x, r.y);
    left += cell.iconWidth + 4;
    width -= cell.iconWidth + 4;
  }
  if (cell.selected) top -= 1;
  if (cell.indicatorVisible) width -= 20;
  if (cell.count > 0 && m_orientation == kHorizontal) {
    const SKTabRect counter = ObjectCounterRectForTabCell(cell);
    DrawObjectCounter(cr, cell, counter);
    width -= counter.width + 4;
  }
  // Made only after all parts have taken their share, because the width decides where the title is
  // cut.
  PangoLayout* title = AttributedTitle(cr, cell, width);
  if (m_orientation == kVertical) {
    const double height = HeightOfLayoutAtWidth(title, width);
    // Centres the title in a vertical tab: a height of 14 in a cell of 20 moves it down by 3. Text
    // that would be taller than the cell stays at the top.
    if (height < f.height) top += (f.height - height) / 2;
  }
  SetColor(cr, ThemeColor(cell.selected ? "TabSelectedText" : "TabUnselectedText", cell.selected ? 0.1 : 0.66));
  // Keeps the title off the badge and the indicator. The restore at the end lifts the clip again.
  cairo_rectangle(cr, left, f.y, std::max(width, 0.0), f.height);
  cairo_clip(cr);
  cairo_move_to(cr, left, top);
  pango_cairo_show_layout(cr, title);
  g_object_unref(title);
  cairo_restore(cr);
}

void SKTabStyle::DrawObjectCounter(cairo_t* cr, const SKTabCell& cell, const SKTabRect& rect) const {
  const double bx = rect.x, bw = rect.width, bh = rect.height;
  // The badge moves up with the rest of a selected tab's contents.
  const double by = rect.y - (cell.selected ? 1 : 0);
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_move_to(cr, bx + 7, by);
  cairo_line_to(cr, bx + bw - 7, by);
  // The end caps have a fixed radius of 7 and so need the height of 14 that
  // ObjectCounterSizeForTabCell gives. Its minimum width of 20 leaves at least 6 of straight edge
  // between them.
  cairo_arc(cr, bx + bw - 7, by + 7, 7, -M_PI / 2, M_PI / 2);
  cairo_line_to(cr, bx + 7, by + bh);
  cairo_arc(cr, bx + 7, by + 7, 7, M_PI / 2, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 0.3, 0.3, 0.3, 0.6);
  cairo_fill(cr);
  PangoLayout* count = AttributedCount(cr, cell);
  PangoRectangle logical;
  pango_layout_get_extents(count, nullptr, &logical);
  const double tw = static_cast<double>(logical.width) / PANGO_SCALE;
  const double th = static_cast<double>(logical.height) / PANGO_SCALE;
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  // Centres the digits, with a small nudge right and down: text 6 wide in a badge of 20 starts
  // 7.25 from the badge's left.
  cairo_move_to(cr, (bw - tw) / 2 + bx + 0.25, (bh - th) / 2 + by + 0.5);
  pango_cairo_show_layout(cr, count);
  g_object_unref(count);
  cairo_restore(cr);
}

void SKTabStyle::DrawBackground(cairo_t* cr, const SKTabRect& b) const {
  SKColor fill;
  if (m_orientation == kHorizontal)
    fill = m_drawsUnified ? ThemeColor("TabBarBackground", 0.3) : SKColor{0.85, 0.85, 0.85, 0.6};
  else
    fill = SKColor{0.9059, 0.9294, 0.9647, 1};
  FillFlat(cr, b, fill);
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  Shadow shadow{0, -1.5, 2, ThemeColor("TabShadow", 0.1)};
  // The lines take the fill colour, so only their shadows show.
  auto stroke = [&](const std::vector<Segment>& path, const Shadow& s) { StrokeLines(cr, path, &s, fill); };
  if (m_orientation == kHorizontal) {
    // The line runs one pixel past both ends of the bar, so its ends do not show. Its shadow lands
    // 1.5 lower, as a soft dark band along the top.
    stroke({{b.x - 1, b.y + 1.5, b.x + b.width + 1, b.y + 1.5}}, shadow);
  } else {
    if (m_drawsRight) stroke({{b.x + 0.5, b.y, b.x + 0.5, b.y + b.height}}, Shadow{2, -2, 2, shadow.color});
    else stroke({{b.x + b.width - 0.5, b.y, b.x + b.width - 0.5, b.y + b.height}}, Shadow{-2, -2, 2, shadow.color});
    stroke({{b.x, b.y + 0.5, b.x + b.width, b.y + 0.5}}, Shadow{0, -1, 2, shadow.color});
  }
  cairo_restore(cr);
}

// The style keeps the orientation of the bar drawn last, and the measuring methods use it from
// then on. A style shared by bars of different orientation would therefore measure for whichever
// was drawn most recently.
void SKTabStyle::DrawTabBar(cairo_t* cr, const SKTabBarState& bar, const SKTabRect& clip, SKTabWindowState window) {
  if (bar.orientation != m_orientation) m_orientation = bar.orientation;
  DrawBackground(cr, bar.bounds);
  if (!bar.hasTabView) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, m_titleFont);
    pango_layout_set_text(layout, kPlaceholderCaption, -1);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    // The caption is centred in the clip rectangle, not in the bar's bounds, so a partial redraw
    // would place it differently.
    pango_layout_set_width(layout, static_cast<int>(std::max(clip.width, 0.0) * PANGO_SCALE));
    SetColor(cr, ThemeColor("TabUnselectedText", 0.66));
    cairo_move_to(cr, clip.x, clip.y + 4);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    return;
  }
  for (const SKTabCell& cell : bar.cells) {
    // During an animation each cell is drawn, even one in the overflow menu or outside the clip.
    // Otherwise those two kinds are skipped.
    if (!bar.animating && (cell.inOverflowMenu || !Intersects(cell.frame, clip))) continue;
    DrawTabCell(cr, cell, window);
  }
}
