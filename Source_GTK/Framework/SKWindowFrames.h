// Window frames (corner and size) kept under a frame name in the user defaults, for
// windows with or without a window controller. Main thread only.
#pragma once

#include <string>

namespace Gtk {
class Window;
}

// Puts the window at the frame saved under the name; false when none is saved.
bool SKRestoreWindowFrame(Gtk::Window& window, const std::string& frameName);
void SKSaveWindowFrame(Gtk::Window& window, const std::string& frameName);
