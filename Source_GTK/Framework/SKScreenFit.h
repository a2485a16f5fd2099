// Windows that would be taller than the screen: their panes of class
// "sk-fits-screen" (GtkScrolledWindow, in the .ui file) scroll what the screen
// cannot show.
#pragma once

#include <gtkmm/builder.h>
#include <gtkmm/window.h>

// Each time `window` shows, every such pane of `builder` shows all it holds when the
// window fits the screen's work area (less room for its title bar), and otherwise
// only as much as the rest of the window leaves; the window then takes that height.
void SKFitPanesToScreen(const Glib::RefPtr<Gtk::Builder>& builder, Gtk::Window& window);
