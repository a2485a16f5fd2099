// Putting one widget in another's place in its parent. Main thread only.
#pragma once

#include <gtkmm/widget.h>

// Takes `old` out of its parent and puts `replacement` (which has no parent) where
// it was, packed as it was: every child property the parent has (a box's position,
// expand, fill, padding and pack type; a grid's cells; a pane's side, resize and
// shrink; a fixed or layout container's place; a single-child container has none),
// and the widget's own expand flags. `old` stays alive as long as its holder keeps it (a
// managed widget without one is freed). False, with nothing changed, when `old` has
// no parent or `replacement` already has one.
bool SKReplaceInParent(Gtk::Widget& old, Gtk::Widget& replacement);
