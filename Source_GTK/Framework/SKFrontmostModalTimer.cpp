#include "Source_GTK/Framework/SKFrontmostModalTimer.h"

#include <gdkmm/display.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>

Gtk::Window* ActiveTopLevelWindow() {
  Gtk::Window* active = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l && !active; l = l->next)
    if (gtk_window_is_active(GTK_WINDOW(l->data))) active = Glib::wrap(GTK_WINDOW(l->data));
  g_list_free(windows);
  return active;
}

namespace {
bool AnyMouseButtonDown(Gtk::Window& window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window.gobj()));
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!gdkWindow || !pointer) return false;
  GdkModifierType mask = GdkModifierType(0);
  gdk_window_get_device_position(gdkWindow, pointer, nullptr, nullptr, &mask);
  return (mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
}
}  // namespace

FrontmostModalTimer::FrontmostModalTimer(Gtk::Window* window, unsigned intervalMs) : m_window(window) {
  m_prior = ActiveTopLevelWindow();
  if (m_prior == window) m_prior = nullptr;
  // GTK's own way to keep a window above another: make it transient for it.
  if (m_window && m_prior) m_window->set_transient_for(*m_prior);
  m_timer = Glib::signal_timeout().connect(
      [this] {
        Fire();
        return true;
      },
      intervalMs);
}

void FrontmostModalTimer::Stop() { m_timer.disconnect(); }

bool FrontmostModalTimer::Fire() {
  if (!m_window || !m_prior || !m_window->get_visible() || !m_prior->get_visible()) return false;
  if (!ActiveTopLevelWindow() || AnyMouseButtonDown(*m_window)) return false;
  GdkWindow* mine = gtk_widget_get_window(GTK_WIDGET(m_window->gobj()));
  GdkWindow* prior = gtk_widget_get_window(GTK_WIDGET(m_prior->gobj()));
  if (!mine || !prior) return false;
  gdk_window_restack(mine, prior, TRUE);
  return true;
}
