/*
 * Draws a bar of six rating segments, maps points to segment numbers, and saves and restores which
 * ratings are shown. Drawing, tool tips and the stored defaults share the flags in m_values;
 * restoring defaults rewrites them, then redraws and posts the change. Drawing works with y up, so
 * pictures and text are flipped back one by one. The cairo save and restore calls pair up across
 * drawRect and drawMiddleRatingRect, so the order of those calls matters.
 */
#include "Settings/SettingsStore.h"
#include "Source_GTK/Browser/FiveStarRatingFilterView.h"

#include <atkmm/object.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/tooltip.h>
#include <gtkmm/window.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "Foundation/AppUtils.h"
#include "Source_GTK/Framework/SKGuard.h"

namespace {

constexpr uint32_t kBarColorRef = 0xE1E100E1u;
constexpr int kStarImageSize = 12;

// English text is its own key until the program carries translations.
std::string Localized(const char* text) { return text; }

// A five-pointed star centred in a square surface.
void StarPath(cairo_t* cr, double size) {
  // For size 12 the centre is 6, the outer radius 5.5 and the inner one 2.31. The points below
  // alternate between the radii, starting with a tip.
  const double c = size / 2, outer = size / 2 - 0.5, inner = outer * 0.42;
  for (int i = 0; i < 10; ++i) {
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const double radius = (i % 2) ? inner : outer;
    const double x = c + radius * std::cos(angle), y = c + radius * std::sin(angle);
    if (i == 0)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
}

// The two segment pictures, made once per process under their resource names.
cairo_surface_t* StarImage(const std::string& name) {
  // Owns the surfaces and destroys them with the static cache at process exit, so callers borrow
  // the pointer and must not destroy it.
  struct Images {
    std::map<std::string, cairo_surface_t*> byName;
    ~Images() {
      for (auto& [n, surface] : byName) cairo_surface_destroy(surface);
    }
  };
  static Images cache;
  auto& images = cache.byName;
  auto it = images.find(name);
  if (it != images.end()) return it->second;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kStarImageSize, kStarImageSize);
  cairo_t* cr = cairo_create(s);
  StarPath(cr, kStarImageSize);
  // Any name but "OneStar" gets the half-transparent outline and is cached under the name it was
  // asked for.
  if (name == "OneStar") {
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_fill(cr);
  } else {
    cairo_set_source_rgba(cr, 0.25, 0.25, 0.25, 0.5);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  images[name] = s;
  return s;
}

SKFloatRect SegmentRect(SKFloatRect b, int i) {
  return {b.x + FiveStarRatingFilterView::kSegmentWidth * static_cast<float>(i), b.y,
          static_cast<float>(FiveStarRatingFilterView::kSegmentWidth), b.height};
}

void ArcTo(cairo_t* cr, float x1, float y1, float x2, float y2, float r) {
  RoundRectPath::appendBezierPathWithArcFromPoint(cr, {x1, y1}, {x2, y2}, r);
}

}  // namespace

FiveStarRatingFilterView::FiveStarRatingFilterView() : SegmentedFilterStrip("FiveStarRatingFilterView", false) {
  // Neither control carries text: these are the names screen readers (and GUI tests) read.
  activeButton.get_accessible()->set_name("Rating filter");
  m_segmentArea.get_accessible()->set_name("Star ratings shown");
  m_segmentArea.get_accessible()->set_role(Atk::ROLE_PANEL);
  m_segmentArea.set_name("FiveStarRatingSegments");
  m_segmentArea.set_size_request(kBarWidth, 17);
  // Fills the picture cache up front, so later drawing just looks the pictures up.
  StarImage("OneStar");
  StarImage("NoStar");
}

void FiveStarRatingFilterView::getCurrentSettings(FiveStarRatingFilterSettings* settings) const {
  if (!settings) return;
  settings->filterActive = isActive();
  settings->starValues = m_values;
}

void FiveStarRatingFilterView::restoreSettings(const FiveStarRatingFilterSettings* settings) {
  if (settings) restoreValues(settings->filterActive, settings->starValues);
}

bool FiveStarRatingFilterView::isRatingActive(int rating) const {
  return isValueShown(FiveStarRatingFilter::ClampRating(rating));
}

bool FiveStarRatingFilterView::areAllRatingsActive() const { return areAllValuesShown(); }

void FiveStarRatingFilterView::setRatingActive(int rating) {
  showOnlyAndPost(FiveStarRatingFilter::ClampRating(rating), true);
}

void FiveStarRatingFilterView::setAllRatingsActive() { showAllAndPost(); }

void FiveStarRatingFilterView::setFilterActivity() { FiveStarRatingFilter::PostDataChanged(getContactSheetWindow()); }

void FiveStarRatingFilterView::onContextSetAsDefault() {
  FiveStarRatingFilter::SetStoredDefaults(SettingsStore::Current().application,
                                          FiveStarRatingFilter::FormatDefaults(m_values, isActive()));
}

void FiveStarRatingFilterView::onContextRestoreDefaults() {
  const std::string stored = FiveStarRatingFilter::GetStoredDefaults(SettingsStore::Current().application);
  bool active = isActive();
  if (FiveStarRatingFilter::ParseDefaults(stored, m_values, active)) {
    setActive(active);
    // This flag is kept beside m_values and must be set whenever they are replaced. It is decided
    // by comparing the stored text, not by looking at the six values.
    m_allAreActive = stored == kFiveStarDefaultsAllShown;
  } else {
    // Without usable defaults all six ratings are shown, and the filter stays on or off as it was.
    m_values.fill(true);
    m_allAreActive = true;
  }
  redraw();
  setFilterActivity();
}

int FiveStarRatingFilterView::testRatingClick(double x, double y) const {
  const SKFloatRect b = segmentBounds();
  // Left and lower edges count as inside, right and upper ones do not, so neighbours share no
  // point: with b.x at 0, x 20.9 is segment 0 and x 21 is segment 1.
  auto inside = [&](SKFloatRect r) { return x >= r.minX() && x < r.maxX() && y >= r.minY() && y < r.maxY(); };
  if (!inside(b)) return -1;
  for (int i = 0; i < 6; ++i)
    if (inside(SegmentRect(b, i))) return i;
  return -1;
}

std::string FiveStarRatingFilterView::toolTipForUserData(int userData) const {
  static const char* const kNames[] = {"no star", "1 star", "2 star", "3 star", "4 star", "5 star"};
  if (userData < 0 || userData > 5) return Localized("Show/hide ratings");
  const std::string name = Localized(kNames[userData]);
  if (name.empty()) return Localized("Show/hide ratings");
  // The wording is the opposite of the present state: segment 3 while shown gives "Hide 3 star
  // rating".
  std::string format = Localized(m_values[userData] ? "Hide %@ rating" : "Show %@ rating");
  const size_t at = format.find("%@");
  if (at != std::string::npos) format.replace(at, 2, name);
  return format;
}

FiveStarRatingFilterView::RGB FiveStarRatingFilterView::colorFromColorRef(uint32_t colorRef) {
  // Bits 8 to 15 are skipped: 0xE1E100E1 gives 225 / 255, about 0.88, for red, green and blue.
  return {((colorRef >> 24) & 0xFF) / 255.0, ((colorRef >> 16) & 0xFF) / 255.0, (colorRef & 0xFF) / 255.0};
}

void FiveStarRatingFilterView::drawStarAndLabel(cairo_t* cr, SKFloatRect b, int index, const char* numberStr,
                                                bool enabled) {
  const float x = b.x + kSegmentWidth * static_cast<float>(index);
  cairo_surface_t* image = StarImage(enabled ? "OneStar" : "NoStar");
  const int ih = cairo_image_surface_get_height(image);
  // Pictures and text are y-down: flip back locally around their lower-left corner.
  cairo_save(cr);
  // The origin moves to the picture's upper edge before y is turned round, so a 12-point picture
  // fills b.y + 1 to b.y + 13.
  cairo_translate(cr, x + 8, b.y + 1 + ih);
  cairo_scale(cr, 1, -1);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);

  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Arial");
  pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, numberStr, -1);
  int lw = 0, lh = 0;
  pango_layout_get_pixel_size(layout, &lw, &lh);
  cairo_save(cr);
  cairo_translate(cr, x + 2, b.y + lh);
  cairo_scale(cr, 1, -1);
  // The layout was made before the flip, so it has to be told of the new transformation before it
  // is shown.
  pango_cairo_update_layout(cr, layout);
  if (enabled)
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
  else
    cairo_set_source_rgba(cr, 0.25, 0.25, 0.25, 0.5);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

void FiveStarRatingFilterView::drawMiddleRatingRect(cairo_t* cr, SKFloatRect b, int index, uint32_t colorRef,
                                                    const char* numberStr, bool enabled) {
  // Ends the state saved by drawRect or by the previous segment, which drops its clip; otherwise
  // the new clip would be intersected with the old one and the segment would not show. The save
  // that follows stays open for the next call, or drawRect, to restore.
  cairo_restore(cr);
  cairo_save(cr);
  const SKFloatRect r = SegmentRect(b, index);
  cairo_new_path(cr);
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_clip(cr);
  const RGB c = colorFromColorRef(colorRef);
  fillRect(cr, r, c, Blend(c, {1, 1, 1}, 0.6));
  drawStarAndLabel(cr, b, index, numberStr, enabled);
}

void FiveStarRatingFilterView::drawRect(cairo_t* cr, SKFloatRect b) {
  const float r = std::min(b.width, b.height) / 2;
  const float midY = b.y + r, top = b.y + b.height, right = b.x + b.width;
  const RGB c = colorFromColorRef(kBarColorRef);
  const RGB h = Blend(c, {1, 1, 1}, 0.6);
  const float w = kSegmentWidth;

  cairo_save(cr);
  cairo_new_path(cr);
  // The left end is two pieces, above and below the line from (b.x, midY) to the segment's lower
  // right corner. Clipping closes both along that line, so they meet without overlapping and the
  // even-odd rule keeps both.
  cairo_move_to(cr, b.x, midY);
  ArcTo(cr, b.x, top, b.x + w, top, r);
  cairo_line_to(cr, b.x + w, top);
  cairo_line_to(cr, b.x + w, b.y);
  cairo_move_to(cr, b.x, midY);
  ArcTo(cr, b.x, b.y, b.x + w, b.y, r);
  cairo_line_to(cr, b.x + w, b.y);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr);
  fillRect(cr, SegmentRect(b, 0), c, h);
  drawStarAndLabel(cr, b, 0, "0", m_values[0]);

  static const char* const kLabels[] = {"0", "1", "2", "3", "4", "5"};
  for (int i = 1; i <= 4; ++i) drawMiddleRatingRect(cr, b, i, kBarColorRef, kLabels[i], m_values[i]);

  // Closes the save that segment 4 left open.
  cairo_restore(cr);
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_move_to(cr, right - w, top);
  ArcTo(cr, right, top, right, b.y, r);
  ArcTo(cr, right, b.y, right - w, b.y, r);
  cairo_line_to(cr, right - w, b.y);
  cairo_line_to(cr, right - w, top);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr);
  fillRect(cr, {b.x + 5 * w, b.y, w, b.height}, c, h);
  drawStarAndLabel(cr, b, 5, "5", m_values[5]);
  cairo_restore(cr);

  // The outline comes last, outside the segment clips, so no fill covers it. With y up, the dark
  // stroke is the upper edge and the white one the lower. Stroking empties the path, so the second
  // half needs its own starting point.
  cairo_save(cr);
  cairo_set_line_width(cr, 1);
  cairo_new_path(cr);
  cairo_move_to(cr, b.x, midY);
  ArcTo(cr, b.x, top, right, top, r);
  ArcTo(cr, right, top, right, b.y, r);
  cairo_line_to(cr, right, midY);
  cairo_set_source_rgba(cr, 0.3, 0.3, 0.3, 1);
  cairo_stroke(cr);
  cairo_move_to(cr, right, midY);
  ArcTo(cr, right, b.y, b.x, b.y, r);
  ArcTo(cr, b.x, b.y, b.x, top, r);
  cairo_line_to(cr, b.x, midY);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_stroke(cr);
  cairo_restore(cr);
}
