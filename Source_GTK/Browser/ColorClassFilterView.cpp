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

RGB Blend(RGB from, RGB to, double fraction) {
  return {from.red + (to.red - from.red) * fraction, from.green + (to.green - from.green) * fraction,
          from.blue + (to.blue - from.blue) * fraction};
}

RGB HighlightOf(RGB c) { return Blend(c, {1, 1, 1}, 0.6); }

void ArcTo(cairo_t* cr, float x1, float y1, float x2, float y2, float r) {
  RoundRectPath::appendBezierPathWithArcFromPoint(cr, {x1, y1}, {x2, y2}, r);
}

// The segment of a class in left-to-right order: classes 1-8, then 0.
int SegmentIndex(int colorClass) { return colorClass == 0 ? 8 : colorClass - 1; }

SKFloatRect SegmentRect(SKFloatRect b, int colorClass) {
  return {b.x + ColorClassFilterView::kSegmentWidth * static_cast<float>(SegmentIndex(colorClass)), b.y,
          static_cast<float>(ColorClassFilterView::kSegmentWidth), b.height};
}

// The dots over the "no colour class" end cap: black 1 x 1 squares in an 8 x 8 cell.
cairo_pattern_t* CreateDotPattern() {
  cairo_surface_t* cell = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_t* cr = cairo_create(cell);
  static const int kDots[][2] = {{0, 2}, {0, 6}, {2, 0}, {2, 4}, {4, 2}, {4, 6}, {6, 0}, {6, 4}};
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  for (const auto& dot : kDots) cairo_rectangle(cr, dot[0], dot[1], 1, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(cell);
  cairo_surface_destroy(cell);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  return pattern;
}

}  // namespace

ColorClassFilterView::ColorClassFilterView() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
  set_name("ColorClassFilterView");
  pack_start(activeButton, Gtk::PACK_SHRINK);
  pack_start(m_strip, Gtk::PACK_SHRINK);
  activeButton.set_active(true);
  // Neither control carries text: these are the names screen readers (and GUI tests) read.
  activeButton.get_accessible()->set_name("Color class filter");
  m_strip.get_accessible()->set_name("Color classes shown");
  m_strip.get_accessible()->set_role(Atk::ROLE_PANEL);
  m_strip.set_name("ColorClassStrip");
  m_strip.set_size_request(kStripWidth, kStripHeight);
  m_strip.set_valign(Gtk::ALIGN_CENTER);
  m_strip.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
  m_strip.set_has_tooltip(true);
  m_strip.signal_draw().connect(sigc::mem_fun(*this, &ColorClassFilterView::onDraw));
  m_strip.signal_button_press_event().connect(sigc::mem_fun(*this, &ColorClassFilterView::onButtonPress));
  m_strip.signal_motion_notify_event().connect(sigc::mem_fun(*this, &ColorClassFilterView::onMotion));
  m_strip.signal_button_release_event().connect(sigc::mem_fun(*this, &ColorClassFilterView::onButtonRelease));
  m_strip.signal_query_tooltip().connect(sigc::mem_fun(*this, &ColorClassFilterView::onQueryTooltip));
  // The contact sheet learns of the switch only through the notification.
  m_toggled = activeButton.signal_toggled().connect([this] {
    SK_GUARD("ColorClassFilterView::setFilterActivity", [&] { setFilterActivity(); });
  });
  m_preferencesObserver = SKNotificationCenter::AddObserver(VT_PREFERENCES_CHANGED, [this](const std::string&) {
    SK_GUARD("ColorClassFilterView::preferencesChanged", [&] { preferencesChanged(); });
  });
}

ColorClassFilterView::~ColorClassFilterView() {
  SKNotificationCenter::RemoveObserver(m_preferencesObserver);
  m_toggled.disconnect();
}

void ColorClassFilterView::awakeFromNib() {
  if (contactSheetWindow || dynamic_cast<Gtk::Window*>(get_toplevel())) onContextRestoreDefaults();
}

void ColorClassFilterView::preferencesChanged() { redraw(); }

void ColorClassFilterView::getCurrentSettings(ColorClassFilterSettings* settings) const {
  if (!settings) return;
  settings->filterActive = isActive();
  settings->colorClassValues = m_colorClassValues;
}

void ColorClassFilterView::restoreSettings(const ColorClassFilterSettings* settings) {
  if (!settings) return;
  setActive(settings->filterActive);
  m_colorClassValues = settings->colorClassValues;
  // Kept in step with the choices so that a restored record never reports a stale "all".
  recomputeAllActive();
  redraw();
}

bool ColorClassFilterView::isActive() const { return activeButton.get_active(); }

void ColorClassFilterView::setActive(bool active) {
  m_toggled.block();
  activeButton.set_active(active);
  m_toggled.unblock();
}

bool ColorClassFilterView::isColorClassActive(int colorClass) const {
  if (!isActive()) return true;
  return m_colorClassValues[ColorClassFilter::ClampColorClass(colorClass)];
}

bool ColorClassFilterView::areAllColorClassesActive() const { return !isActive() || m_allAreActive; }

void ColorClassFilterView::setColorClassActive(int colorClass) {
  const int index = ColorClassFilter::ClampColorClass(colorClass);
  for (int i = 0; i < 9; ++i) m_colorClassValues[i] = i == index;
  m_allAreActive = false;
  redraw();
  setActive(true);
  setFilterActivity();
}

void ColorClassFilterView::setColorClassInactive(int colorClass) {
  const int index = ColorClassFilter::ClampColorClass(colorClass);
  for (int i = 0; i < 9; ++i) m_colorClassValues[i] = i != index;
  m_allAreActive = false;
  redraw();
  setActive(true);
  setFilterActivity();
}

void ColorClassFilterView::setAllColorClassesActive() {
  m_colorClassValues.fill(true);
  m_allAreActive = true;
  redraw();
  setActive(true);
  setFilterActivity();
}

void ColorClassFilterView::setFilterActivity() { ColorClassFilter::PostDataChanged(contactSheetWindow); }

Gtk::Menu* ColorClassFilterView::menuForEvent() {
  m_menu = std::make_unique<Gtk::Menu>();
  auto* setDefault = Gtk::manage(new Gtk::MenuItem(Localized("Set as default")));
  auto* restore = Gtk::manage(new Gtk::MenuItem(Localized("Restore default values")));
  setDefault->signal_activate().connect([this] {
    SK_GUARD("ColorClassFilterView::onContextSetAsDefault", [&] { onContextSetAsDefault(); });
  });
  restore->signal_activate().connect([this] {
    SK_GUARD("ColorClassFilterView::onContextRestoreDefaults", [&] { onContextRestoreDefaults(); });
  });
  m_menu->append(*setDefault);
  m_menu->append(*restore);
  m_menu->show_all();
  return m_menu.get();
}

void ColorClassFilterView::onContextSetAsDefault() {
  ColorClassFilter::SetStoredDefaults(ColorClassFilter::FormatDefaults(m_colorClassValues, isActive()));
}

void ColorClassFilterView::onContextRestoreDefaults() {
  bool active = isActive();
  if (ColorClassFilter::ParseDefaults(ColorClassFilter::GetStoredDefaults(), m_colorClassValues, active)) {
    setActive(active);
    recomputeAllActive();
  } else {
    m_colorClassValues.fill(true);
    m_allAreActive = true;
  }
  redraw();
  setFilterActivity();
}

int ColorClassFilterView::testColorClassClick(double x, double y) const {
  const SKFloatRect b = stripBounds();
  auto inside = [&](SKFloatRect r) { return x >= r.minX() && x < r.maxX() && y >= r.minY() && y < r.maxY(); };
  if (!inside(b)) return -1;
  for (int colorClass : {1, 2, 3, 4, 5, 6, 7, 8, 0})
    if (inside(SegmentRect(b, colorClass))) return colorClass;
  return -1;
}

void ColorClassFilterView::mouseDown(double x, double y) {
  m_someValuesChanged = false;
  m_mouseDownOperation = -1;
  const int hit = testColorClassClick(x, y);
  if (hit < 0) return;
  // Window managers often keep Alt+button for moving windows, so Ctrl-click does the same.
  if (AppUtils::IsOptionKeyDown() || AppUtils::IsCommandKeyDown()) {
    const int shown = static_cast<int>(std::count(m_colorClassValues.begin(), m_colorClassValues.end(), true));
    if (shown == 1 && m_colorClassValues[hit]) {
      m_colorClassValues.fill(true);
      m_allAreActive = true;
    } else {
      for (int i = 0; i < 9; ++i) m_colorClassValues[i] = i == hit;
      m_allAreActive = false;
    }
  } else {
    m_colorClassValues[hit] = !m_colorClassValues[hit];
    m_mouseDownOperation = m_colorClassValues[hit] ? 1 : 0;
    recomputeAllActive();
  }
  m_someValuesChanged = true;
  redraw();
}

void ColorClassFilterView::mouseDragged(double x, double y) {
  if (m_mouseDownOperation == -1) return;
  const int hit = testColorClassClick(x, y);
  if (hit < 0) return;
  const bool value = m_mouseDownOperation == 1;
  if (m_colorClassValues[hit] == value) return;
  m_colorClassValues[hit] = value;
  m_someValuesChanged = true;
  recomputeAllActive();
  redraw();
}

void ColorClassFilterView::mouseUp() {
  m_mouseDownOperation = -1;
  if (!m_someValuesChanged) return;
  m_someValuesChanged = false;
  setFilterActivity();
}

std::string ColorClassFilterView::toolTipForUserData(int userData) const {
  const std::string fallback = Localized("Show/hide color classes");
  if (userData < 0 || userData > 8) return fallback;
  const std::string name = userData == 0 ? Localized("None") : GetColorClassName(userData);
  if (name.empty()) return fallback;
  std::string format = Localized(m_colorClassValues[userData] ? "Hide color class %@" : "Show color class %@");
  const size_t at = format.find("%@");
  if (at != std::string::npos) format.replace(at, 2, name);
  return format;
}

void ColorClassFilterView::fillRect(cairo_t* cr, SKFloatRect r, RGB color, RGB highlight) {
  const int n = static_cast<int>(r.height);
  if (n <= 0) return;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // Rows count up from the bottom edge in either direction of y, so the colour
  // lightens upward and stays inside the rectangle.
  const bool yDown = m.yy > 0;
  for (int k = 0; k < n; ++k) {
    const RGB c = Blend(color, highlight, static_cast<double>(k) / n);
    cairo_set_source_rgb(cr, c.red, c.green, c.blue);
    const float rowY = yDown ? r.y + r.height - 1 - static_cast<float>(k) : r.y + static_cast<float>(k);
    cairo_rectangle(cr, r.x, rowY, r.width, 1);
    cairo_fill(cr);
  }
}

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
    fillRect(cr, b, c, HighlightOf(c));
  } else {
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, c.red, c.green, c.blue);
    cairo_stroke(cr);
  }
}

void ColorClassFilterView::drawRect(cairo_t* cr, SKFloatRect b) {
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
  cairo_move_to(cr, b.x, midY);
  ArcTo(cr, b.x, b.y, b.x + w, b.y, r);
  cairo_line_to(cr, b.x + w, b.y);
  if (m_colorClassValues[1]) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    fillRect(cr, b, first, HighlightOf(first));
  } else {
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, first.red, first.green, first.blue);
    cairo_stroke(cr);
  }

  for (int colorClass = 2; colorClass <= 8; ++colorClass)
    drawMiddleColorClassRect(cr, b, colorClass, m_colorClassValues[colorClass]);

  // Class 0, the right end cap: the background colour under a dot pattern, or empty.
  cairo_restore(cr);
  cairo_save(cr);
  if (m_colorClassValues[0]) {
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

SKFloatRect ColorClassFilterView::stripBounds() const {
  return {0, 0, static_cast<float>(m_strip.get_allocated_width()), static_cast<float>(m_strip.get_allocated_height())};
}

void ColorClassFilterView::redraw() { m_strip.queue_draw(); }

void ColorClassFilterView::recomputeAllActive() {
  m_allAreActive = std::all_of(m_colorClassValues.begin(), m_colorClassValues.end(), [](bool v) { return v; });
}

bool ColorClassFilterView::onDraw(const Cairo::RefPtr<Cairo::Context>& context) {
  SK_GUARD("ColorClassFilterView::drawRect", [&] {
    cairo_t* cr = context->cobj();
    const SKFloatRect b = stripBounds();
    cairo_save(cr);
    cairo_translate(cr, 0, b.height);
    cairo_scale(cr, 1, -1);
    drawRect(cr, b);
    cairo_restore(cr);
  });
  return true;
}

bool ColorClassFilterView::onButtonPress(GdkEventButton* event) {
  SK_GUARD("ColorClassFilterView::mouseDown", [&] {
    if (event->type != GDK_BUTTON_PRESS) return;
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (!acceptsFirstMouse() && window && !window->is_active()) return;
    if (event->button == 3) {
      menuForEvent()->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
      return;
    }
    if (event->button == 1) mouseDown(event->x, m_strip.get_allocated_height() - event->y);
  });
  return true;
}

bool ColorClassFilterView::onMotion(GdkEventMotion* event) {
  SK_GUARD("ColorClassFilterView::mouseDragged",
           [&] { mouseDragged(event->x, m_strip.get_allocated_height() - event->y); });
  return true;
}

bool ColorClassFilterView::onButtonRelease(GdkEventButton* event) {
  SK_GUARD("ColorClassFilterView::mouseUp", [&] {
    if (event->button == 1) mouseUp();
  });
  return true;
}

bool ColorClassFilterView::onQueryTooltip(int x, int y, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
  bool shown = false;
  SK_GUARD("ColorClassFilterView::view:stringForToolTip:point:userData:", [&] {
    const int colorClass = testColorClassClick(x, m_strip.get_allocated_height() - y);
    if (colorClass < 0) return;
    tooltip->set_text(toolTipForUserData(colorClass));
    shown = true;
  });
  return shown;
}
