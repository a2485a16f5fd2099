/*
 * Replaces typed codes and completes words, working across three ways of counting text: UTF-8
 * bytes for the searches, UTF-16 units for ranges, and characters for GTK. Both operations read
 * the whole text through SKEditText, search it, convert the hit to a unit range, then replace and
 * set the selection. SKEditText converts units to characters against the current text, so a range
 * must be used before the text changes again. Code replacement works in entries and text views,
 * completion only in text views.
 */
#include "Source_GTK/Framework/TextChangedHandler.h"

#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include "Foundation/AutocompleteHelper.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Source_GTK/Framework/CEdit.h"
#include "Source_GTK/Framework/SKEditServices.h"
#include "Source_GTK/Framework/SKTextWidgets.h"

namespace {

// A character outside the basic plane takes two units but counts as one character: in "a", such a
// character, "b", unit 3 is character 2.
int CharOffset(const std::string& text, size_t units) { return static_cast<int>(UTF16ToCharOffset(text, units)); }

}  // namespace

SKEditText::SKEditText(Gtk::Widget* widget) {
  // At most one of the two pointers is set; a null or unsupported widget leaves both null, which
  // the other methods test for.
  m_entry = dynamic_cast<Gtk::Entry*>(widget);
  if (!m_entry) m_view = dynamic_cast<Gtk::TextView*>(widget);
}

std::string SKEditText::Text() const {
  if (m_entry) return m_entry->get_text();
  // Hidden characters are included because buffer offsets count them too.
  if (m_view) return m_view->get_buffer()->get_text(true);
  return "";
}

SKEditRange SKEditText::Selection() const {
  std::string text = Text();
  int start = 0, end = 0;
  if (m_entry) {
    // An entry answers false when nothing is selected; the caret then stands for an empty range.
    if (!m_entry->get_selection_bounds(start, end)) start = end = m_entry->get_position();
  } else if (m_view) {
    Gtk::TextBuffer::iterator from, to;
    Glib::RefPtr<Gtk::TextBuffer> buffer = m_view->get_buffer();
    buffer->get_selection_bounds(from, to);
    start = from.get_offset();
    end = to.get_offset();
  }
  if (end < start) std::swap(start, end);
  return {CharToUTF16Offset(text, static_cast<size_t>(start)), CharToUTF16Offset(text, static_cast<size_t>(end))};
}

void SKEditText::Select(const SKEditRange& range) {
  std::string text = Text();
  int start = CharOffset(text, range.start), end = CharOffset(text, range.end);
  if (m_entry) {
    m_entry->select_region(start, end);
  } else if (m_view) {
    Glib::RefPtr<Gtk::TextBuffer> buffer = m_view->get_buffer();
    // The first argument places the caret, so it ends up at the end of the range, as in an entry.
    buffer->select_range(buffer->get_iter_at_offset(end), buffer->get_iter_at_offset(start));
  }
}

bool SKEditText::Replace(const SKEditRange& range, const std::string& replacement) {
  std::string text = Text();
  int start = CharOffset(text, range.start), end = CharOffset(text, range.end);
  // Widgets without SKTextBehaviour have no undo manager to group in; their text is still
  // replaced.
  auto* behaviour = dynamic_cast<SKTextBehaviour*>(m_entry ? static_cast<Gtk::Widget*>(m_entry) : m_view);
  if (behaviour) behaviour->UndoManager().BeginGroup();
  // The result is kept in a variable instead of returned early, so that each BeginGroup meets its
  // EndGroup.
  bool done = false;
  if (m_entry) {
    if (end > start) m_entry->delete_text(start, end);
    // GTK writes the position after the insertion back into this variable, so it must not be a
    // constant.
    int position = start;
    m_entry->insert_text(replacement, -1, position);
    done = true;
  } else if (m_view) {
    Glib::RefPtr<Gtk::TextBuffer> buffer = m_view->get_buffer();
    // Erasing invalidates earlier iterators; the one returned marks the gap and is the one to
    // insert at.
    Gtk::TextBuffer::iterator at = buffer->erase(buffer->get_iter_at_offset(start), buffer->get_iter_at_offset(end));
    buffer->insert(at, replacement);
    done = true;
  }
  if (behaviour) behaviour->UndoManager().EndGroup();
  return done;
}

bool SKEditText::ShouldChange(const SKEditRange& range, const std::string& text) const {
  // Only an SKTextView is asked about the actual change; entries and plain text views are judged
  // by their editable flag.
  if (auto* view = dynamic_cast<SKTextView*>(m_view)) {
    std::string current = Text();
    return view->ShouldChangeTextInRange(UTF16ToCharOffset(current, range.start), UTF16ToCharOffset(current, range.end),
                                         text);
  }
  return IsEditable();
}

bool SKEditText::IsEditable() const {
  if (m_entry) return m_entry->get_editable();
  if (m_view) return m_view->get_editable();
  return false;
}

void TextChangedHandler::handleTextChanged(Gtk::Widget& text, CFocusEdit* focusEdit, bool) {
  performCodeReplacementWithText(text, focusEdit);
}

bool TextChangedHandler::performCodeReplacementWithText(Gtk::Widget& widget, CFocusEdit*) {
  SKEditText text(&widget);
  std::string utf8 = text.Text();
  SKCodeReplacement found;
  if (!FindCodeReplacement(utf8, SKCodeDelimiter(), &SKLookupCode, found)) return false;
  // In "é btw", a code "btw" found at byte 3 with length 3 becomes units 2 to 5, as "é" takes two
  // bytes but one unit.
  SKEditRange range{ByteToUTF16Offset(utf8, found.start), ByteToUTF16Offset(utf8, found.start + found.length)};
  if (text.IsTextView() && !text.ShouldChange(range, found.replacement)) return false;
  if (!text.Replace(range, found.replacement)) return false;
  // The caret goes right after the replacement, wherever it was before. With the code above
  // replaced by "by the way", that is 2 + 10 = 12.
  size_t caret = range.start + UTF16Length(found.replacement);
  text.Select({caret, caret});
  return true;
}

bool TextChangedHandler::performAutocompleteWithText(Gtk::Widget& widget, CFocusEdit* focusEdit) {
  SKEditText text(&widget);
  if (!SKAutocompleteActive() || !text.IsTextView()) return false;
  SKLogIf(SKDebug::AUTOCOMPLETE_LOGGING, "performAutocompleteWithText:andFocusEdit: entered");
  bool added = false;
  std::string utf8 = text.Text();
  SKEditRange selection = text.Selection();
  // Completion needs a bare caret with text before it; a selection is left alone.
  if (!utf8.empty() && selection.start == selection.end && selection.start > 0) {
    std::string word = CompletionPartialWord(utf8, UTF16ToByteOffset(utf8, selection.start), SKCodeDelimiter());
    std::string completion;
    bool have = false, allowGlobal = true;
    if (!word.empty()) {
      // The field's own helper is asked first. The global list is tried only if the helper found
      // nothing and permits it, or if there is no helper.
      if (AutocompleteHelper* helper = focusEdit ? focusEdit->GetAutocompleteHelper() : nullptr) {
        have = helper->CompletePartialWord(focusEdit, word, completion);
        if (!have) allowGlobal = helper->AllowGlobalWordList(focusEdit);
      }
      if (!have && allowGlobal) have = SKGlobalCompletion(word, completion);
    }
    if (have && !completion.empty() && text.Replace(selection, completion)) {
      // The selection was empty, so the completion was inserted at the caret. Selecting it lets
      // the next key typed overwrite it: "lo" added after "hel" selects units 3 to 5.
      text.Select({selection.start, selection.start + UTF16Length(completion)});
      added = true;
    }
  }
  SKLogIf(SKDebug::AUTOCOMPLETE_LOGGING, "performAutocompleteWithText:andFocusEdit: exit");
  return added;
}
