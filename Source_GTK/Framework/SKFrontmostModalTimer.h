// The timer that keeps a small modal dialog just above the window that was active
// when it opened. Main thread only.
#pragma once

#include <gtkmm/window.h>
#include <sigc++/connection.h>

// Every `intervalMs` orders `window` just above the window that was active when the
// timer started, while the program is active, both windows are visible and no mouse
// button is held. Does nothing when no window was active.
class FrontmostModalTimer {
 public:
  explicit FrontmostModalTimer(Gtk::Window* window, unsigned intervalMs = 200);
  ~FrontmostModalTimer() { Stop(); }
  FrontmostModalTimer(const FrontmostModalTimer&) = delete;
  FrontmostModalTimer& operator=(const FrontmostModalTimer&) = delete;
  void Stop();
  // One tick; answers whether it reordered the window.
  bool Fire();
  Gtk::Window* PriorWindow() const { return m_prior; }

 private:
  Gtk::Window* m_window;
  Gtk::Window* m_prior = nullptr;
  sigc::connection m_timer;
};

// The active top-level window, or null.
Gtk::Window* ActiveTopLevelWindow();
