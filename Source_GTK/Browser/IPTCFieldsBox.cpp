/*
 * Scrolls a panel inside its enclosing scrolled window, either by dragging or to bring a rectangle
 * into view. Bind must run once the panel has its parents, because it finds the scrolled window
 * that the other methods use; until then scrolling does nothing. Requests for a view are turned
 * into a panel rectangle, then into content coordinates, and end in ScrollAxis, while a drag sets
 * the vertical adjustment itself.
 */
#include "Source_GTK/Browser/IPTCFieldsBox.h"

#include <gtkmm/window.h>

#include <algorithm>

#include "Source_GTK/Framework/SKTheme.h"

namespace {

// Moves the adjustment as little as needed to show [start, end).
void ScrollAxis(const Glib::RefPtr<Gtk::Adjustment>& adjustment, double start, double end) {
  if (!adjustment) return;
  const double page = adjustment->get_page_size();
  double value = adjustment->get_value();
  // With page 100 and value 0, the range 120 to 150 scrolls to 50. A range longer than the page
  // shows its start: 120 to 300 gives min(200, 120) = 120.
  if (start < value) value = start;
  else if (end > value + page) value = std::min(end - page, start);
  // The inner max keeps the upper limit from falling below the lower one when the content is
  // shorter than the page, as std::clamp requires.
  value = std::clamp(value, adjustment->get_lower(), std::max(adjustment->get_lower(), adjustment->get_upper() - page));
  adjustment->set_value(value);
}

}  // namespace

IPTCFieldsBox::IPTCFieldsBox() {
  set_visible_window(true);
  // Child widgets get their clicks first; the panel sees those they do not handle.
  set_above_child(false);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
}

IPTCFieldsBox::~IPTCFieldsBox() = default;

void IPTCFieldsBox::Bind() {
  scrollView = nullptr;
  clipView = nullptr;
  for (Gtk::Widget* w = get_parent(); w; w = w->get_parent()) {
    if (!clipView) clipView = dynamic_cast<Gtk::Viewport*>(w);
    if ((scrollView = dynamic_cast<Gtk::ScrolledWindow*>(w))) break;
  }
  clickPoint = {};
  originalOrigin = {};
  // GTK reports a height of 1 before the first allocation, which is treated as no height yet.
  const float height = static_cast<float>(get_allocated_height() > 1 ? get_allocated_height() : 0);
  ScrollRectToVisible(SKFloatRect{0, height, 1, 1});
}

SKFloatPoint IPTCFieldsBox::ClipOrigin() const {
  if (!scrollView) return {};
  return SKFloatPoint{static_cast<float>(scrollView->get_hadjustment()->get_value()),
                      static_cast<float>(scrollView->get_vadjustment()->get_value())};
}

void IPTCFieldsBox::ScrollRectToVisible(const SKFloatRect& rect) {
  if (!scrollView) return;
  // The panel's own origin inside the scrolled content (normally 0, 0).
  int ox = 0, oy = 0;
  if (Gtk::Widget* content = clipView ? clipView->get_child() : nullptr)
    if (content != this) translate_coordinates(*content, 0, 0, ox, oy);
  ScrollAxis(scrollView->get_hadjustment(), ox + rect.minX(), ox + rect.maxX());
  ScrollAxis(scrollView->get_vadjustment(), oy + rect.minY(), oy + rect.maxY());
}

void IPTCFieldsBox::MakeSubviewVisible(Gtk::Widget* view) {
  if (!view) return;
  int x = 0, y = 0;
  // Fails when the two widgets have no common ancestor, and then nothing scrolls.
  if (!view->translate_coordinates(*this, 0, 0, x, y)) return;
  const float w = static_cast<float>(view->get_allocated_width());
  const float h = static_cast<float>(view->get_allocated_height());
  ScrollRectToVisible(SKFloatRect{static_cast<float>(x), y - 100.0f, w, h + 200.0f});
}

void IPTCFieldsBox::MakeViewVisible(Gtk::Widget* view) {
  if (!view) return;
  auto* window = dynamic_cast<Gtk::Window*>(view->get_toplevel());
  Gtk::Widget* content = window ? window->get_child() : nullptr;
  // Starts at the parent, so a fields box passed in as the view is not matched against itself.
  for (Gtk::Widget* w = view->get_parent(); w && w != content; w = w->get_parent()) {
    if (auto* box = dynamic_cast<IPTCFieldsBox*>(w)) {
      box->MakeSubviewVisible(view);
      return;
    }
  }
}

void IPTCFieldsBox::MouseDown(double x, double y) {
  clickPoint = SKFloatPoint{static_cast<float>(x), static_cast<float>(y)};
  originalOrigin = ClipOrigin();
  if (Glib::RefPtr<Gdk::Window> window = get_window())
    window->set_cursor(Gdk::Cursor::create(get_display(), "grab"));
  mouseIsDown = true;
}

void IPTCFieldsBox::MouseDragged(double, double y) {
  if (!mouseIsDown || !scrollView) return;
  // The content follows the hand, vertically only.
  Glib::RefPtr<Gtk::Adjustment> vertical = scrollView->get_vadjustment();
  // Measured from the press, not from the last motion, so clamping at an end builds up no error:
  // offset 200, pressed at 500 and dragged to 530, gives 170.
  const double top = originalOrigin.y - (y - clickPoint.y);
  vertical->set_value(std::clamp(top, vertical->get_lower(),
                                 std::max(vertical->get_lower(), vertical->get_upper() - vertical->get_page_size())));
}

void IPTCFieldsBox::MouseUp() {
  if (Glib::RefPtr<Gdk::Window> window = get_window()) window->set_cursor();
  mouseIsDown = false;
}

bool IPTCFieldsBox::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  SKColor colour{0.78, 0.78, 0.78, 1};
  if (const SKColor* themed = SKTheme::ColorFor("WindowBackground")) colour = *themed;
  cr->set_source_rgba(colour.red, colour.green, colour.blue, colour.alpha);
  // Painted before the base class draws the child, which would otherwise be covered.
  cr->paint();
  return Gtk::EventBox::on_draw(cr);
}

bool IPTCFieldsBox::on_button_press_event(GdkEventButton* event) {
  // The extra double-click and triple-click events are passed on, so they do not restart a drag.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  // Root coordinates stay put while the content moves under the pointer.
  MouseDown(event->x_root, event->y_root);
  return true;
}

bool IPTCFieldsBox::on_motion_notify_event(GdkEventMotion* event) {
  if (!mouseIsDown) return false;
  MouseDragged(event->x_root, event->y_root);
  return true;
}

bool IPTCFieldsBox::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1 || !mouseIsDown) return false;
  MouseUp();
  return true;
}
