#include "Source_GTK/Framework/SKScreenFit.h"

#include <gtk/gtk.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <vector>

namespace {

constexpr char kFitClass[] = "sk-fits-screen";
// A window manager's title bar, above the window's own height.
constexpr int kTitleBar = 48;
// What a pane keeps however small the screen.
constexpr int kLeast = 120;

int WorkAreaHeight(Gtk::Window& window) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return 0;
  GdkMonitor* monitor = nullptr;
  if (GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window.gobj())))
    monitor = gdk_display_get_monitor_at_window(display, own);
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return 0;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return area.height;
}

void Fit(Gtk::Window& window, const std::vector<Gtk::ScrolledWindow*>& panes) {
  const int room = WorkAreaHeight(window) - kTitleBar;
  if (room <= 0) return;
  bool limited = false;
  for (Gtk::ScrolledWindow* pane : panes) {
    pane->set_propagate_natural_height(true);
    pane->set_max_content_height(-1);
    int minimum = 0, natural = 0, paneMinimum = 0, paneNatural = 0;
    window.get_preferred_height(minimum, natural);
    pane->get_preferred_height(paneMinimum, paneNatural);
    const int over = natural - room;
    if (over > 0) {
      pane->set_max_content_height(std::max(kLeast, paneNatural - over));
      limited = true;
    }
  }
  // A window already sized to its content keeps that size until told.
  if (limited && window.get_visible()) {
    int minimum = 0, natural = 0;
    window.get_preferred_height(minimum, natural);
    window.resize(std::max(1, window.get_width()), natural);
  }
}

}  // namespace

void SKFitPanesToScreen(const Glib::RefPtr<Gtk::Builder>& builder, Gtk::Window& window) {
  std::vector<Gtk::ScrolledWindow*> panes;
  for (const Glib::RefPtr<Glib::Object>& object : builder->get_objects())
    if (GTK_IS_SCROLLED_WINDOW(object->gobj()) &&
        gtk_style_context_has_class(gtk_widget_get_style_context(GTK_WIDGET(object->gobj())), kFitClass))
      panes.push_back(Glib::wrap(GTK_SCROLLED_WINDOW(object->gobj())));
  if (panes.empty()) return;
  // Before the window is sized for the screen, and again each time it shows.
  Fit(window, panes);
  Gtk::Window* shown = &window;
  window.signal_show().connect([shown, panes] { Fit(*shown, panes); });
}
