/*
 * Stores a window's corner in the preferences as text such as "120, 45" and moves the window back
 * to it.
 */
#include "Source_GTK/BatchTools/NamedWindowPosition.h"

#include <gtkmm/window.h>

#include <cstdio>
#include <string>

#include "Settings/CPreferences.h"

void RestoreNamedWindowPosition(Gtk::Window& window, const char* name) {
  const std::string text = CPreferences::GetPreferences()->GetString(std::string(name) + "_Position", "");
  long x = -1, y = -1;
  // Both numbers must parse and neither may be negative: empty text or "-8, 40" leaves the window
  // unmoved.
  if (std::sscanf(text.c_str(), "%ld, %ld", &x, &y) != 2 || x < 0 || y < 0) return;
  window.move(static_cast<int>(x), static_cast<int>(y));
}

void SaveNamedWindowPosition(Gtk::Window& window, const char* name) {
  // A window that was never realized has no position worth keeping, so the earlier saved one
  // stays.
  if (!window.get_realized()) return;
  int x = 0, y = 0;
  window.get_position(x, y);
  char text[48];
  std::snprintf(text, sizeof text, "%ld, %ld", static_cast<long>(x), static_cast<long>(y));
  CPreferences::GetPreferences()->SetString(std::string(name) + "_Position", text);
}
