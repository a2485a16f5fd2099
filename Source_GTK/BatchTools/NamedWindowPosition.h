// The corner of a tool window built in code, kept in the preferences under
// "<name>_Position" as "x, y" (the layout of the framework's dialogs).
#pragma once

namespace Gtk {
class Window;
}

// Nothing when no position is saved.
void RestoreNamedWindowPosition(Gtk::Window& window, const char* name);
void SaveNamedWindowPosition(Gtk::Window& window, const char* name);
