/*
 * Stores a window's paste target as a bare pointer on the underlying GObject, so a lookup needs
 * only the window, and separately swaps a field's selection for new text.
 */
#include "Source_GTK/Framework/CPasteIntoWindow.h"

#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include "Source_GTK/Framework/SKTextWidgets.h"

namespace {

constexpr const char* kPasteTargetKey = "sk-paste-target";

}  // namespace

void SKSetPasteTarget(Gtk::Window& window, CPasteIntoWindow* target) {
  // No destroy function is given, so the window never frees the target.
  g_object_set_data(G_OBJECT(window.gobj()), kPasteTargetKey, target);
}

CPasteIntoWindow* SKPasteTargetOf(Gtk::Window* window) {
  if (!window) return nullptr;
  return static_cast<CPasteIntoWindow*>(g_object_get_data(G_OBJECT(window->gobj()), kPasteTargetKey));
}

void SKReplaceFieldSelection(Gtk::Widget& field, const std::string& text) {
  if (auto* entry = dynamic_cast<Gtk::Entry*>(&field)) {
    if (!entry->get_editable()) return;
    entry->delete_selection();
    // Read after the deletion, which can move the cursor. insert_text then advances it past the
    // new text: inserting "abc" at 2 leaves 5.
    int position = entry->get_position();
    entry->insert_text(text, -1, position);
    entry->set_position(position);
    return;
  }
  auto* view = dynamic_cast<Gtk::TextView*>(&field);
  if (!view || !view->get_editable()) return;
  Glib::RefPtr<Gtk::TextBuffer> buffer = view->get_buffer();
  buffer->begin_user_action();
  if (auto* themed = dynamic_cast<SKTextView*>(view)) {
    themed->ReplaceSelectedTextWithString(text);
  } else {
    // The interactive calls respect tags that make parts of the buffer read-only.
    buffer->erase_selection(true, true);
    buffer->insert_interactive_at_cursor(text, true);
  }
  buffer->end_user_action();
  view->scroll_to(buffer->get_insert());
}
