// What the GUI walk tests share: waiting on the main loop for a condition, and
// driving the real X server through xdotool (pointer, keys, window names).
#pragma once

#include <glib.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/AppFolders.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

// Declared here rather than through gdk/gdkx.h, whose X11 macros (None, Status,
// Bool) break the code that includes this header.
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace sktest {

// Pumps the main loop until `done` answers true; false after `seconds`.
inline bool WaitFor(const std::function<bool()>& done, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    PumpEvents(20);
  }
  return true;
}

// The program's path on PATH, or "".
inline std::string FindProgram(const char* name) {
  gchar* found = g_find_program_in_path(name);
  std::string path = found ? found : "";
  g_free(found);
  return path;
}

// Runs xdotool (at most 20 s), then lets the program handle what it sent for
// `settleMs`.
inline RunResult Xdotool(const std::vector<std::string>& arguments, int settleMs = 200) {
  std::vector<std::string> argv{"timeout", "20", FindProgram("xdotool")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  RunResult r = Run(argv);
  PumpEvents(settleMs);
  return r;
}

// The X window id of the widget's top-level window, as xdotool takes it; "" before
// it is realised.
inline std::string XidOf(Gtk::Widget& widget) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(widget.get_toplevel()->gobj()));
  return window ? std::to_string(gdk_x11_window_get_xid(window)) : "";
}

// The screen point of the widget's point (x, y); false before the widget is realised.
inline bool ScreenPointOf(Gtk::Widget& widget, int x, int y, int& screenX, int& screenY) {
  Gtk::Widget* top = widget.get_toplevel();
  if (!top || !top->get_window()) return false;
  int wx = 0, wy = 0, ox = 0, oy = 0;
  if (!widget.translate_coordinates(*top, x, y, wx, wy)) return false;
  top->get_window()->get_origin(ox, oy);
  screenX = ox + wx;
  screenY = oy + wy;
  return true;
}

// Moves the real pointer onto the widget's point (x, y); false when it could not.
inline bool MovePointerTo(Gtk::Widget& widget, int x, int y, int settleMs = 200) {
  int sx = 0, sy = 0;
  if (!ScreenPointOf(widget, x, y, sx, sy)) return false;
  return Xdotool({"mousemove", "--sync", std::to_string(sx), std::to_string(sy)}, settleMs).exitCode == 0;
}

// Moves the real pointer onto the widget's point (x, y) and clicks the button there.
inline bool ClickAt(Gtk::Widget& widget, int x, int y, int button = 1, int settleMs = 200) {
  return MovePointerTo(widget, x, y, 50) && Xdotool({"click", std::to_string(button)}, settleMs).exitCode == 0;
}

// Moves the window as the user would drag it, and waits (at most 5 s) until it is there.
inline void MoveWindowTo(Gtk::Window& window, int x, int y) {
  window.move(x, y);
  WaitFor(
      [&] {
        int nowX = 0, nowY = 0;
        window.get_position(nowX, nowY);
        return nowX == x && nowY == y;
      },
      5);
}

// The frame a window saved under its frame name ("x y width height"), "" when none.
inline std::string SavedWindowFrame(const std::string& frameName) {
  GKeyFile* file = g_key_file_new();
  std::string frame;
  const std::string path = GetPreferencesFolder() + "UserDefaults.ini";
  if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr))
    if (gchar* value = g_key_file_get_string(file, "WindowFrames", frameName.c_str(), nullptr)) {
      frame = value;
      g_free(value);
    }
  g_key_file_free(file);
  return frame;
}

}  // namespace sktest
