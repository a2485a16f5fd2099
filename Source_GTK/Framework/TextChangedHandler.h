// Live code replacement and word completion in edit fields. The change trackers
// call handleTextChanged after each change the user makes. Positions cross from
// GTK's characters to the dialogs' UTF-16 units only through SKEditText. Main
// thread only.
#pragma once

#include <gtkmm/entry.h>
#include <gtkmm/textview.h>
#include <gtkmm/widget.h>

#include <string>

#include "Foundation/EditRules.h"

class CFocusEdit;

// The text of an SKTextField, a plain entry or a text view, addressed in UTF-16
// units. Null widgets and other kinds answer empty and change nothing.
class SKEditText {
 public:
  explicit SKEditText(Gtk::Widget* widget);
  bool IsTextView() const { return m_view != nullptr; }
  bool IsField() const { return m_entry != nullptr; }
  std::string Text() const;
  // The selection; an empty one is the caret.
  SKEditRange Selection() const;
  void Select(const SKEditRange& range);
  // Replaces the range with `text` as one undo step; false when the widget has no text.
  bool Replace(const SKEditRange& range, const std::string& text);
  // Whether the range may change to `text` (a text view's own answer; fields always may).
  bool ShouldChange(const SKEditRange& range, const std::string& text) const;
  bool IsEditable() const;

 private:
  Gtk::Entry* m_entry = nullptr;
  Gtk::TextView* m_view = nullptr;
};

class TextChangedHandler {
 public:
  // Runs code replacement; `lastChangeWasEdit` is not consulted.
  static void handleTextChanged(Gtk::Widget& text, CFocusEdit* focusEdit, bool lastChangeWasEdit);
  // Replaces the first known code of the text; true when it replaced one.
  static bool performCodeReplacementWithText(Gtk::Widget& text, CFocusEdit* focusEdit);
  // Completes the word before the caret of a text view and selects the added
  // letters; true when it added any.
  static bool performAutocompleteWithText(Gtk::Widget& text, CFocusEdit* focusEdit);
};
