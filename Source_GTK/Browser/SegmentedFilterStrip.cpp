/*
 * Turns pointer input on a row of N segments into an array of shown flags and reports a whole
 * gesture to the subclass once. GTK handlers flip y to a bottom-left origin, then call mouseDown,
 * mouseDragged and mouseUp; the first two edit m_values and redraw, the last calls
 * setFilterActivity. A press must come first, since it picks the value a drag repeats and clears
 * the change flag a release tests. Code that writes m_values must also update m_allAreActive,
 * because areAllValuesShown reads that flag and not the array.
 */
#include "Source_GTK/Browser/SegmentedFilterStrip.h"

#include <gtkmm/menuitem.h>
#include <gtkmm/tooltip.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "Foundation/AppUtils.h"
#include "Source_GTK/Framework/SKGuard.h"

namespace {

// English text is its own key until the program carries translations.
std::string Localized(const char* text) { return text; }

}  // namespace

template <size_t N>
SegmentedFilterStrip<N>::SegmentedFilterStrip(const char* className, bool ctrlSolos)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), m_className(className), m_ctrlSolos(ctrlSolos) {
  // m_values has no initializer of its own, so it is filled here to agree with m_allAreActive,
  // which starts true.
  m_values.fill(true);
  pack_start(activeButton, Gtk::PACK_SHRINK);
  pack_start(m_segmentArea, Gtk::PACK_SHRINK);
  m_segmentArea.set_valign(Gtk::ALIGN_CENTER);
  m_segmentArea.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
  // Without this flag GTK does not emit the query-tooltip signal for the area.
  m_segmentArea.set_has_tooltip(true);
  m_segmentArea.signal_draw().connect(sigc::mem_fun(*this, &SegmentedFilterStrip::onDraw));
  m_segmentArea.signal_button_press_event().connect(sigc::mem_fun(*this, &SegmentedFilterStrip::onButtonPress));
  m_segmentArea.signal_motion_notify_event().connect(sigc::mem_fun(*this, &SegmentedFilterStrip::onMotion));
  m_segmentArea.signal_button_release_event().connect(
      sigc::mem_fun(*this, &SegmentedFilterStrip::onButtonRelease));
  m_segmentArea.signal_query_tooltip().connect(sigc::mem_fun(*this, &SegmentedFilterStrip::onQueryTooltip));
  // The contact sheet learns of the switch only through the notification.
  m_toggled = activeButton.signal_toggled().connect(
      [this] { SK_GUARD(guardName("setFilterActivity").c_str(), [&] { setFilterActivity(); }); });
}

template <size_t N>
SegmentedFilterStrip<N>::~SegmentedFilterStrip() {
  // The toggle handler is a lambda holding this, which sigc does not track as it does mem_fun
  // slots. It is cut here because the subclass part is already destroyed and setFilterActivity is
  // pure virtual at this level.
  m_toggled.disconnect();
}

template <size_t N>
std::string SegmentedFilterStrip<N>::guardName(const char* operation) const {
  return m_className + "::" + operation;
}

template <size_t N>
void SegmentedFilterStrip<N>::awakeFromNib() {
  // Defaults are taken only once the strip has a window set or sits inside a top-level one;
  // get_toplevel on an unplaced widget returns a non-window, and the cast gives null.
  if (contactSheetWindow || dynamic_cast<Gtk::Window*>(get_toplevel())) onContextRestoreDefaults();
}

template <size_t N>
bool SegmentedFilterStrip<N>::isActive() const {
  return activeButton.get_active();
}

template <size_t N>
void SegmentedFilterStrip<N>::setActive(bool active) {
  // set_active emits toggled synchronously when the state changes, so blocking the connection
  // around it keeps the change from posting.
  m_toggled.block();
  activeButton.set_active(active);
  m_toggled.unblock();
}

template <size_t N>
Gtk::Menu* SegmentedFilterStrip<N>::menuForEvent() {
  // Each call replaces the previous menu and destroys it, so the returned pointer holds only until
  // the next call.
  m_menu = std::make_unique<Gtk::Menu>();
  auto* setDefault = Gtk::manage(new Gtk::MenuItem(Localized("Set as default")));
  auto* restore = Gtk::manage(new Gtk::MenuItem(Localized("Restore default values")));
  setDefault->signal_activate().connect(
      [this] { SK_GUARD(guardName("onContextSetAsDefault").c_str(), [&] { onContextSetAsDefault(); }); });
  restore->signal_activate().connect(
      [this] { SK_GUARD(guardName("onContextRestoreDefaults").c_str(), [&] { onContextRestoreDefaults(); }); });
  m_menu->append(*setDefault);
  m_menu->append(*restore);
  m_menu->show_all();
  return m_menu.get();
}

template <size_t N>
void SegmentedFilterStrip<N>::mouseDown(double x, double y) {
  m_someValuesChanged = false;
  // Stays -1 after a miss or a solo click, which makes the drag that follows do nothing.
  m_mouseDownOperation = -1;
  const int hit = hitSegment(x, y);
  if (hit < 0) return;
  // Alt-click shows only that segment, or all again when it was the only one shown.
  if (AppUtils::IsOptionKeyDown() || (m_ctrlSolos && AppUtils::IsCommandKeyDown())) {
    // With six segments all shown, Alt-click on 3 leaves only 3; Alt-click on 4 then moves the
    // solo to 4, and a second one on 4 shows all six.
    const int shown = static_cast<int>(std::count(m_values.begin(), m_values.end(), true));
    if (shown == 1 && m_values[hit]) {
      m_values.fill(true);
      m_allAreActive = true;
    } else {
      for (size_t i = 0; i < N; ++i) m_values[i] = static_cast<int>(i) == hit;
      m_allAreActive = false;
    }
  } else {
    m_values[hit] = !m_values[hit];
    // The clicked segment's new value becomes the drag's value: pressing a hidden segment gives 1,
    // and dragging on shows the others it crosses without toggling them.
    m_mouseDownOperation = m_values[hit] ? 1 : 0;
    recomputeAllActive();
  }
  m_someValuesChanged = true;
  redraw();
}

template <size_t N>
void SegmentedFilterStrip<N>::mouseDragged(double x, double y) {
  if (m_mouseDownOperation == -1) return;
  const int hit = hitSegment(x, y);
  if (hit < 0) return;
  const bool value = m_mouseDownOperation == 1;
  // Motion within one segment stops here, so it causes no redraw.
  if (m_values[hit] == value) return;
  m_values[hit] = value;
  m_someValuesChanged = true;
  recomputeAllActive();
  redraw();
}

template <size_t N>
void SegmentedFilterStrip<N>::mouseUp() {
  m_mouseDownOperation = -1;
  if (!m_someValuesChanged) return;
  // Cleared before posting, so a second release without a new change posts nothing.
  m_someValuesChanged = false;
  setFilterActivity();
}

template <size_t N>
FilterStripRGB SegmentedFilterStrip<N>::Blend(RGB from, RGB to, double fraction) {
  return {from.red + (to.red - from.red) * fraction, from.green + (to.green - from.green) * fraction,
          from.blue + (to.blue - from.blue) * fraction};
}

template <size_t N>
void SegmentedFilterStrip<N>::fillRect(cairo_t* cr, SKFloatRect r, RGB color, RGB highlight) {
  const int n = static_cast<int>(r.height);
  if (n <= 0) return;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // Rows count up from the bottom edge in either direction of y, so the colour
  // lightens upward and stays inside the rectangle.
  const bool yDown = m.yy > 0;
  for (int k = 0; k < n; ++k) {
    // With n = 4 the fractions are 0, 0.25, 0.5 and 0.75: the bottom row has the plain colour and
    // the top one stops short of the full highlight.
    const RGB c = Blend(color, highlight, static_cast<double>(k) / n);
    cairo_set_source_rgb(cr, c.red, c.green, c.blue);
    const float rowY = yDown ? r.y + r.height - 1 - static_cast<float>(k) : r.y + static_cast<float>(k);
    cairo_rectangle(cr, r.x, rowY, r.width, 1);
    cairo_fill(cr);
  }
}

template <size_t N>
SKFloatRect SegmentedFilterStrip<N>::segmentBounds() const {
  return {0, 0, static_cast<float>(m_segmentArea.get_allocated_width()),
          static_cast<float>(m_segmentArea.get_allocated_height())};
}

template <size_t N>
void SegmentedFilterStrip<N>::restoreValues(bool active, const std::array<bool, N>& values) {
  setActive(active);
  m_values = values;
  // Kept in step with the choices so that a restored record never reports a stale "all".
  recomputeAllActive();
  redraw();
}

template <size_t N>
void SegmentedFilterStrip<N>::showOnlyAndPost(size_t index, bool only) {
  // With index 2, only = true shows just 2 and only = false shows all but 2. Either way some
  // segment is hidden as long as N is above 1, which is why the flag below can be set to false
  // directly.
  for (size_t i = 0; i < N; ++i) m_values[i] = (i == index) == only;
  m_allAreActive = false;
  redraw();
  // Must precede the post so that isActive is already true for whoever reads the filter; it does
  // not post itself.
  setActive(true);
  setFilterActivity();
}

template <size_t N>
void SegmentedFilterStrip<N>::showAllAndPost() {
  m_values.fill(true);
  m_allAreActive = true;
  redraw();
  setActive(true);
  setFilterActivity();
}

template <size_t N>
void SegmentedFilterStrip<N>::redraw() {
  m_segmentArea.queue_draw();
}

template <size_t N>
void SegmentedFilterStrip<N>::recomputeAllActive() {
  m_allAreActive = std::all_of(m_values.begin(), m_values.end(), [](bool v) { return v; });
}

template <size_t N>
bool SegmentedFilterStrip<N>::onDraw(const Cairo::RefPtr<Cairo::Context>& context) {
  SK_GUARD(guardName("drawRect").c_str(), [&] {
    cairo_t* cr = context->cobj();
    const SKFloatRect b = segmentBounds();
    cairo_save(cr);
    // Moves the origin to the bottom edge and flips y, so drawing uses the same coordinates as
    // hitSegment. The negative y scale is what fillRect detects through the matrix.
    cairo_translate(cr, 0, b.height);
    cairo_scale(cr, 1, -1);
    drawRect(cr, b);
    cairo_restore(cr);
  });
  return true;
}

template <size_t N>
bool SegmentedFilterStrip<N>::onButtonPress(GdkEventButton* event) {
  SK_GUARD(guardName("mouseDown").c_str(), [&] {
    // A double click also delivers a GDK_2BUTTON_PRESS after its two plain presses; dropping it
    // keeps the segment from toggling a third time.
    if (event->type != GDK_BUTTON_PRESS) return;
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (!acceptsFirstMouse() && window && !window->is_active()) return;
    if (event->button == 3) {
      menuForEvent()->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
      return;
    }
    if (event->button == 1) mouseDown(event->x, m_segmentArea.get_allocated_height() - event->y);
  });
  return true;
}

template <size_t N>
bool SegmentedFilterStrip<N>::onMotion(GdkEventMotion* event) {
  SK_GUARD(guardName("mouseDragged").c_str(),
           [&] { mouseDragged(event->x, m_segmentArea.get_allocated_height() - event->y); });
  return true;
}

template <size_t N>
bool SegmentedFilterStrip<N>::onButtonRelease(GdkEventButton* event) {
  SK_GUARD(guardName("mouseUp").c_str(), [&] {
    if (event->button == 1) mouseUp();
  });
  return true;
}

template <size_t N>
bool SegmentedFilterStrip<N>::onQueryTooltip(int x, int y, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
  // Turns true only after a text is set, so a point on no segment shows no tool tip.
  bool shown = false;
  SK_GUARD(guardName("view:stringForToolTip:point:userData:").c_str(), [&] {
    const int segment = hitSegment(x, m_segmentArea.get_allocated_height() - y);
    if (segment < 0) return;
    tooltip->set_text(toolTipForUserData(segment));
    shown = true;
  });
  return shown;
}

// The template bodies live here and the header declares these two sizes extern, so another N needs
// its own line in both places to link.
template class SegmentedFilterStrip<6>;
template class SegmentedFilterStrip<9>;
