// The keys of a non-modal panel, as GTK dialogs have them: Escape closes the panel
// as its close box does, once the focused control has had the key (an open pop-up,
// an edit in a table); Return in a one-line text runs the panel's default button;
// Ctrl+Q quits the program, as it does from a window with a menu bar.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/window.h>

// Escape without modifiers closes `window` through its close box (delete-event), and
// Ctrl+Q runs the program's quit, with its questions first.
void SKCloseOnEscape(Gtk::Window& window);
// `button` becomes the window's default button (Return in its entries runs it).
void SKSetDefaultButton(Gtk::Window& window, Gtk::Button& button);
