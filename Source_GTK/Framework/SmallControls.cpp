/*
 * Handles three jobs: a label that tracks clicks like a link, a notebook stacked over a plain
 * area, and GTK menus built from CMenu lists. The link's event handlers only filter and forward to
 * the Track methods, which keep two flags (pressed now, clicked before) and derive the look from
 * them. The tab view measures both of its layers and passes on the larger request, so neither
 * layer is squeezed. The menu builder copies what it needs, so the CMenu can go once it returns.
 */
#include "Source_GTK/Framework/SmallControls.h"

#include <gtkmm/menuitem.h>

#include <algorithm>

ClickableText::ClickableText(const Glib::ustring& text) : m_label(text) {
  m_css = Gtk::CssProvider::create();
  m_css->load_from_data(
      "label.sk-link { color: rgb(0,0,255); }\n"
      "label.sk-link.sk-link-tracking { color: rgb(255,0,0); }\n"
      "label.sk-link.sk-link-visited { color: rgb(102,51,179); }\n");
  auto style = m_label.get_style_context();
  // The provider is added to this label's own style context, so no other widget picks up these
  // rules. One step above application priority lets them win over application-wide style sheets.
  style->add_provider(m_css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  style->add_class("sk-link");
  m_label.set_selectable(false);
  // Motion is asked for only while button 1 is held, which is the only time TrackMotion acts on
  // it.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
  set_visible_window(false);
  add(m_label);
  m_label.show();
}

bool ClickableText::Inside(double x, double y) const {
  // The far edges are outside: with a width of 80, x = 79.5 is inside and x = 80 is not.
  return x >= 0 && y >= 0 && x < get_allocated_width() && y < get_allocated_height();
}

void ClickableText::SetLook(Look look) {
  m_look = look;
  auto style = m_label.get_style_context();
  // Both state classes go first, so at most one is ever set; the basic look is the absence of
  // both.
  style->remove_class("sk-link-tracking");
  style->remove_class("sk-link-visited");
  if (look == Look::kTracking) style->add_class("sk-link-tracking");
  if (look == Look::kVisited) style->add_class("sk-link-visited");
}

void ClickableText::TrackPress() {
  m_beingClicked = true;
  SetLook(Look::kTracking);
}

void ClickableText::TrackMotion(double x, double y) {
  if (!m_beingClicked) return;
  // While the button is down the look follows the pointer: dragging out of a link never clicked
  // turns it blue again, out of a visited one purple, and dragging back in turns it red.
  SetLook(Inside(x, y) ? Look::kTracking : (m_beenClicked ? Look::kVisited : Look::kBasic));
}

void ClickableText::TrackRelease(double x, double y) {
  if (!m_beingClicked) return;
  // Cleared before the inside test, so a release outside ends the press too and later motion is
  // ignored.
  m_beingClicked = false;
  if (!Inside(x, y)) {
    SetLook(m_beenClicked ? Look::kVisited : Look::kBasic);
    return;
  }
  m_beenClicked = true;
  SetLook(Look::kVisited);
  // Emitted last, so a handler already finds BeenClicked() true and the visited look set.
  m_action.emit();
}

bool ClickableText::on_button_press_event(GdkEventButton* event) {
  // GTK sends an extra double-click event after the two presses; the type test drops it, so a
  // press is tracked once. Events refused here travel on to the parent widget.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  TrackPress();
  return true;
}

bool ClickableText::on_motion_notify_event(GdkEventMotion* event) {
  TrackMotion(event->x, event->y);
  return true;
}

bool ClickableText::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1) return false;
  TrackRelease(event->x, event->y);
  return true;
}

NoHitTabView::NoHitTabView() {
  // The main child lies underneath and the overlay child above it, so this choice of calls decides
  // the stacking.
  add(m_behind);
  add_overlay(m_notebook);
  // The notebook's own window lets clicks through; its tabs and the controls on
  // its pages have input windows of their own and keep theirs.
  set_overlay_pass_through(m_notebook, true);
  m_behind.show();
  m_notebook.show();
}

void NoHitTabView::MakeTabless() {
  m_notebook.set_show_tabs(false);
  m_notebook.set_show_border(false);
}

int NoHitTabView::AddPage(Gtk::Widget& page, const Glib::ustring& tabLabel) {
  // GtkNotebook refuses to switch to a page whose widget is hidden, so the page is shown before
  // ShowPage can be asked for it.
  page.show();
  return m_notebook.append_page(page, tabLabel);
}

void NoHitTabView::ShowPage(int index) {
  // The lower bound matters because GTK takes a negative index to mean the last page.
  if (index >= 0 && index < m_notebook.get_n_pages()) m_notebook.set_current_page(index);
}

namespace {
// The larger of what the layer behind and the pages ask for.
void TakeLarger(int& minimum, int& natural, int pagesMinimum, int pagesNatural) {
  // Minimum and natural are compared separately: 100 and 200 behind with 150 and 180 for the pages
  // gives 150 and 200.
  minimum = std::max(minimum, pagesMinimum);
  natural = std::max(natural, pagesNatural);
}
}  // namespace

// An overlay asks only for its main child's size; the pages count too.
Gtk::SizeRequestMode NoHitTabView::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void NoHitTabView::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Overlay::get_preferred_width_vfunc(minimum, natural);
  int pagesMinimum = 0, pagesNatural = 0;
  m_notebook.get_preferred_width(pagesMinimum, pagesNatural);
  TakeLarger(minimum, natural, pagesMinimum, pagesNatural);
}

void NoHitTabView::get_preferred_height_vfunc(int& minimum, int& natural) const {
  Gtk::Overlay::get_preferred_height_vfunc(minimum, natural);
  int pagesMinimum = 0, pagesNatural = 0;
  m_notebook.get_preferred_height(pagesMinimum, pagesNatural);
  TakeLarger(minimum, natural, pagesMinimum, pagesNatural);
}

void NoHitTabView::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  Gtk::Overlay::get_preferred_height_for_width_vfunc(width, minimum, natural);
  int pagesMinimum = 0, pagesNatural = 0;
  // Both layers are measured at the same width, since they share the overlay's area.
  m_notebook.get_preferred_height_for_width(width, pagesMinimum, pagesNatural);
  TakeLarger(minimum, natural, pagesMinimum, pagesNatural);
}

void NoHitTabView::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
  Gtk::Overlay::get_preferred_width_for_height_vfunc(height, minimum, natural);
  int pagesMinimum = 0, pagesNatural = 0;
  m_notebook.get_preferred_width_for_height(height, pagesMinimum, pagesNatural);
  TakeLarger(minimum, natural, pagesMinimum, pagesNatural);
}

Gtk::Menu* SKMakeNativeMenu(const CMenu& menu, std::function<void(int32_t)> onChoose) {
  auto* native = Gtk::manage(new Gtk::Menu());
  // The items share one copy of the callback, which lives until the last item's handler is gone.
  // An empty callback is allowed: choosing an item then does nothing.
  auto shared = std::make_shared<std::function<void(int32_t)>>(std::move(onChoose));
  for (uint32_t i = 0; i < menu.GetMenuItemCount(); ++i) {
    auto* item = Gtk::manage(new Gtk::MenuItem(menu.GetMenuItemTitle(i)));
    // The id is captured by value, so later changes to the list do not reach a menu already built.
    int32_t id = menu.GetMenuItemID(i);
    item->signal_activate().connect([shared, id] {
      if (*shared) (*shared)(id);
    });
    native->append(*item);
    item->show();
  }
  return native;
}
