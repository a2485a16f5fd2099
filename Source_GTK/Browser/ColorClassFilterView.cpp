/*
 * Draws the colour-class strip and keeps its nine shown/hidden flags in m_values, indexed by class
 * number. Hit testing and the seven middle segments take their place from SegmentRect, so a click
 * finds the segment that was drawn there. The setters go through the base class helpers that
 * change flags and post, while restoreSettings hands a saved record to restoreValues. The two
 * context-menu handlers exchange the flags and the check box state with the stored defaults. A
 * preference change alters no flag and only draws the strip again.
 */
#include "Source_GTK/Browser/ColorClassFilterView.h"

#include <atkmm/object.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/tooltip.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "Foundation/AppUtils.h"
#include "Foundation/ColorClasses.h"
#include "Foundation/DrawingFunctions.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/SKNotificationCenter.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Framework/SKGuard.h"

namespace {

constexpr int kStripHeight = 15;

// English text is its own key until the program carries translations.
std::string Localized(const char* text) { return text; }

using RGB = ColorClassFilterView::RGB;

RGB ColorFromPacked(uint32_t packed) {
  float rgba[4];
  UnpackRGBColor(packed, rgba);
  return {rgba[0], rgba[1], rgba[2]};
}

RGB HighlightOf(RGB c) { return ColorClassFilterView::Blend(c, {1, 1, 1}, 0.6); }

void ArcTo(cairo_t* cr, float x1, float y1, float x2, float y2, float r) {
  RoundRectPath::appendBezierPathWithArcFromPoint(cr, {x1, y1}, {x2, y2}, r);
}

// The segment of a class in left-to-right order: classes 1-8, then 0.
int SegmentIndex(int colorClass) { return colorClass == 0 ? 8 : colorClass - 1; }

// The index, not the class number, gives the offset: with segments 16 wide, class 1 starts at b.x,
// class 3 at b.x + 32 and class 0, which comes last, at b.x + 128.
SKFloatRect SegmentRect(SKFloatRect b, int colorClass) {
  return {b.x + ColorClassFilterView::kSegmentWidth * static_cast<float>(SegmentIndex(colorClass)), b.y,
          static_cast<float>(ColorClassFilterView::kSegmentWidth), b.height};
}

// The dots over the "no colour class" end cap: black 1 x 1 squares in an 8 x 8 cell.
cairo_pattern_t* CreateDotPattern() {
  // A new image surface starts fully transparent, so only the eight dots cover what lies beneath
  // and the background colour shows between them.
  cairo_surface_t* cell = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_t* cr = cairo_create(cell);
  static const int kDots[][2] = {{0, 2}, {0, 6}, {2, 0}, {2, 4}, {4, 2}, {4, 6}, {6, 0}, {6, 4}};
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  for (const auto& dot : kDots) cairo_rectangle(cr, dot[0], dot[1], 1, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(cell);
  // The pattern holds its own reference to the surface, so this gives up only the local one. The
  // caller owns the returned pattern and has to destroy it.
  cairo_surface_destroy(cell);
  // Without the repeat mode a surface pattern paints a single cell at the origin and nothing
  // elsewhere.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  return pattern;
}

}  // namespace

ColorClassFilterView::ColorClassFilterView() : SegmentedFilterStrip("ColorClassFilterView", true) {
  set_name("ColorClassFilterView");
  activeButton.set_active(true);
  // Neither control carries text: these are the names screen readers (and GUI tests) read.
  activeButton.get_accessible()->set_name("Color class filter");
  m_segmentArea.get_accessible()->set_name("Color classes shown");
  m_segmentArea.get_accessible()->set_role(Atk::ROLE_PANEL);
  m_segmentArea.set_name("ColorClassStrip");
  m_segmentArea.set_size_request(kStripWidth, kStripHeight);
  // The callback captures this, so the id is kept for the destructor to remove the observer before
  // the object goes away.
  m_preferencesObserver = SKNotificationCenter::AddObserver(VT_PREFERENCES_CHANGED, [this](const std::string&) {
    SK_GUARD("ColorClassFilterView::preferencesChanged", [&] { preferencesChanged(); });
  });
}

ColorClassFilterView::~ColorClassFilterView() { SKNotificationCenter::RemoveObserver(m_preferencesObserver); }

void ColorClassFilterView::preferencesChanged() { redraw(); }

void ColorClassFilterView::getCurrentSettings(ColorClassFilterSettings* settings) const {
  if (!settings) return;
  settings->filterActive = isActive();
  settings->colorClassValues = m_values;
}

void ColorClassFilterView::restoreSettings(const ColorClassFilterSettings* settings) {
  if (settings) restoreValues(settings->filterActive, settings->colorClassValues);
}

bool ColorClassFilterView::isColorClassActive(int colorClass) const {
  return isValueShown(ColorClassFilter::ClampColorClass(colorClass));
}

bool ColorClassFilterView::areAllColorClassesActive() const { return areAllValuesShown(); }

// The class is clamped first because it becomes an index into the nine flags. The last argument is
// the state the segment gets.
void ColorClassFilterView::setColorClassActive(int colorClass) {
  showOnlyAndPost(ColorClassFilter::ClampColorClass(colorClass), true);
}

void ColorClassFilterView::setColorClassInactive(int colorClass) {
  showOnlyAndPost(ColorClassFilter::ClampColorClass(colorClass), false);
}

void ColorClassFilterView::setAllColorClassesActive() { showAllAndPost(); }

// Posts without touching any flag. onContextRestoreDefaults relies on that: it changes the state
// itself and then calls this once.
void ColorClassFilterView::setFilterActivity() { ColorClassFilter::PostDataChanged(getContactSheetWindow()); }

void ColorClassFilterView::onContextSetAsDefault() {
  ColorClassFilter::SetStoredDefaults(SettingsStore::Current().application,
                                      ColorClassFilter::FormatDefaults(m_values, isActive()));
}

// ParseDefaults writes straight into m_values and the local copy of the check box state. If it
// fails, all nine classes are shown and the check box stays as it was. Either way the strip is
// redrawn before the change is posted.
void ColorClassFilterView::onContextRestoreDefaults() {
  bool active = isActive();
  if (ColorClassFilter::ParseDefaults(ColorClassFilter::GetStoredDefaults(SettingsStore::Current().application),
                                      m_values, active)) {
    setActive(active);
    // The flags were written directly, so the all-shown summary must be worked out again. The
    // other branch can set it outright, because it has just made every flag true.
    recomputeAllActive();
  } else {
    m_values.fill(true);
    m_allAreActive = true;
  }
  redraw();
  setFilterActivity();
}

int ColorClassFilterView::testColorClassClick(double x, double y) const {
  const SKFloatRect b = segmentBounds();
  // Left and lower edges count as inside, right and upper edges do not, so a point on a shared
  // border belongs to one segment only: 16 from the left edge is class 2, not class 1.
  auto inside = [&](SKFloatRect r) { return x >= r.minX() && x < r.maxX() && y >= r.minY() && y < r.maxY(); };
  if (!inside(b)) return -1;
  for (int colorClass : {1, 2, 3, 4, 5, 6, 7, 8, 0})
    if (inside(SegmentRect(b, colorClass))) return colorClass;
  return -1;
}

// The text names what a click would do, so a shown class offers "Hide" and a hidden one "Show".
// The range test has to come before m_values is indexed. A class without a name gets the general
// text.
std::string ColorClassFilterView::toolTipForUserData(int userData) const {
  const std::string fallback = Localized("Show/hide color classes");
  if (userData < 0 || userData > 8) return fallback;
  const std::string name = userData == 0 ? Localized("None") : GetColorClassName(userData);
  if (name.empty()) return fallback;
  std::string format = Localized(m_values[userData] ? "Hide color class %@" : "Show color class %@");
  // A format without the placeholder is returned unchanged instead of failing.
  const size_t at = format.find("%@");
  if (at != std::string::npos) format.replace(at, 2, name);
  return format;
}

// Opens by restoring the state its predecessor saved, which drops that segment's clip, and then
// saves a new one. The caller must therefore have one cairo_save open on entry, and one is still
// open on return.
void ColorClassFilterView::drawMiddleColorClassRect(cairo_t* cr, SKFloatRect b, int colorClass, bool solid) {
  cairo_restore(cr);
  cairo_save(cr);
  const SKFloatRect r = SegmentRect(b, colorClass);
  const RGB c = ColorFromPacked(GetColorClassColor(colorClass));
  cairo_new_path(cr);
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  if (solid) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    // The fill is given the whole strip; the clip set just above confines it to this segment.
    fillRect(cr, b, c, HighlightOf(c));
  } else {
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, c.red, c.green, c.blue);
    cairo_stroke(cr);
  }
}

void ColorClassFilterView::drawRect(cairo_t* cr, SKFloatRect b) {
  // Half the shorter side makes the ends round: a strip 144 by 15 gets a radius of 7.5, which fits
  // inside one 16-wide segment.
  const float r = std::min(b.width, b.height) / 2;
  const float midY = b.y + r, top = b.y + b.height, right = b.x + b.width;
  const float w = kSegmentWidth;

  // Class 1, the left end cap.
  cairo_save(cr);
  const RGB first = ColorFromPacked(GetColorClassColor(1));
  cairo_new_path(cr);
  cairo_move_to(cr, b.x, midY);
  ArcTo(cr, b.x, top, b.x + w, top, r);
  cairo_line_to(cr, b.x + w, top);
  cairo_line_to(cr, b.x + w, b.y);
  // A second subpath draws the other half of the cap. Clipping closes both along the same line
  // from (b.x + w, b.y) to (b.x, midY), so together they cover the cap without overlapping, while
  // a stroke leaves that line undrawn.
  cairo_move_to(cr, b.x, midY);
  ArcTo(cr, b.x, b.y, b.x + w, b.y, r);
  cairo_line_to(cr, b.x + w, b.y);
  if (m_values[1]) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    fillRect(cr, b, first, HighlightOf(first));
  } else {
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, first.red, first.green, first.blue);
    cairo_stroke(cr);
  }

  for (int colorClass = 2; colorClass <= 8; ++colorClass)
    drawMiddleColorClassRect(cr, b, colorClass, m_values[colorClass]);

  // Class 0, the right end cap: the background colour under a dot pattern, or empty.
  cairo_restore(cr);
  cairo_save(cr);
  // A hidden class 0 draws nothing here; only the outline below marks its place.
  if (m_values[0]) {
    cairo_new_path(cr);
    cairo_move_to(cr, right - w, top);
    ArcTo(cr, right, top, right, b.y, r);
    ArcTo(cr, right, b.y, right - w, b.y, r);
    cairo_line_to(cr, right - w, b.y);
    cairo_line_to(cr, right - w, top);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    const RGB background = ColorFromPacked(GetContactSheetSettings().colorClassBackgroundColor);
    cairo_set_source_rgb(cr, background.red, background.green, background.blue);
    cairo_rectangle(cr, b.x, b.y, b.width, b.height);
    cairo_fill(cr);
    cairo_pattern_t* dots = CreateDotPattern();
    cairo_set_source(cr, dots);
    cairo_rectangle(cr, b.x, b.y, b.width, b.height);
    cairo_fill(cr);
    cairo_pattern_destroy(dots);
  }
  cairo_restore(cr);

  // The outline: grey along the top half, white along the bottom half.
  cairo_save(cr);
  // Stroked last so that it lies over the segments. cairo_stroke clears the path, which is why the
  // second half starts with its own move.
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
