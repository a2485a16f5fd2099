// Modal runs: a nested GLib main loop per modal window, so that timers, idle
// callbacks and every other source keep running inside it (GLib has no run-loop
// modes). Main thread only.
#pragma once

#include <gtkmm/window.h>

namespace SKModal {

// Makes the window modal and transient for the innermost modal window (else for the
// active window), shows it and runs a nested main loop until Abort ends this
// session. The window's earlier modal and transient settings come back afterwards.
void RunForWindow(Gtk::Window& window);

// Ends the session of the window. False when that window runs no session.
bool Abort(Gtk::Window* window);
// Ends the innermost session; false when none runs.
bool AbortInnermost();

// Number of nested modal sessions running now.
int Depth();
bool IsRunningFor(const Gtk::Window* window);
// The window of the innermost session, or null.
Gtk::Window* InnermostWindow();

// The "tracking" state: a menu is open or a drag is under way. Code that must not
// run then (timer work that would change what the user is pointing at) asks it.
void SetTracking(bool tracking);
bool IsTracking();

}  // namespace SKModal
