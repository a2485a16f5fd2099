// Dialogs that take pasted text themselves. The variables palette hands its text to
// the paste target of the window it inserts into; a window without one gets the
// text in its focused field. Main thread only.
#pragma once

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <string>

class CPasteIntoWindow {
 public:
  virtual ~CPasteIntoWindow() = default;
  // Pastes the text into the dialog's focused field; nothing when none has the focus.
  virtual void PasteText(const std::string& text) = 0;
};

// The window's paste target; null removes it. The target must outlive the mark or
// be removed first.
void SKSetPasteTarget(Gtk::Window& window, CPasteIntoWindow* target);
// The window's paste target, or null.
CPasteIntoWindow* SKPasteTargetOf(Gtk::Window* window);

// Replaces the selection of an editable entry or text view with the text, as one
// user edit (change tracking and undo see it as typed); other widgets are left alone.
void SKReplaceFieldSelection(Gtk::Widget& field, const std::string& text);
