#include "Source_GTK/VariablesDialogs/TextViewChangeTracker.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/menuitem.h>

#include <algorithm>

#include "Foundation/StringUtils.h"

TextViewChangeTracker::TextViewChangeTracker(Gtk::TextView& view, AutocompleteHelper* helper,
                                             std::function<void()> onChanged)
    : m_view(&view), m_helper(helper), m_onChanged(std::move(onChanged)) {
  Glib::RefPtr<Gtk::TextBuffer> buffer = m_view->get_buffer();
  m_state.lastTextLength = static_cast<unsigned>(buffer->get_char_count());
  m_connections.push_back(buffer->signal_changed().connect([this] { OnChanged(); }));
  // The desktop's complete command for text fields.
  m_connections.push_back(m_view->signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (event->keyval != GDK_KEY_Escape || !(event->state & GDK_MOD1_MASK)) return false;
        RequestCompletion();
        return true;
      },
      false));
}

void TextViewChangeTracker::StopTracking() {
  for (sigc::connection& c : m_connections) c.disconnect();
  m_connections.clear();
  if (m_menu) m_menu->popdown();
  m_menu.reset();
  m_view = nullptr;
  m_onChanged = nullptr;
}

std::string TextViewChangeTracker::PartialWord() const {
  Glib::RefPtr<Gtk::TextBuffer> buffer = m_view->get_buffer();
  std::u16string units, head;
  UTF8ToUTF16(buffer->get_text(), units);
  UTF8ToUTF16(buffer->get_text(buffer->begin(), buffer->get_iter_at_mark(buffer->get_insert())), head);
  return PartialWordFromText(units, head.size());
}

void TextViewChangeTracker::Offer(const std::string& partialWord) {
  m_offered = CompletionCandidates(m_state, m_helper, partialWord);
  if (m_menu) m_menu->popdown();
  m_menu.reset();
  if (m_offered.empty() || !m_view->get_realized()) return;
  m_menu = std::make_unique<Gtk::Menu>();
  for (const std::string& word : m_offered) {
    auto* item = Gtk::manage(new Gtk::MenuItem(word));
    item->signal_activate().connect([this, word] { AcceptCandidate(word); });
    m_menu->append(*item);
  }
  m_menu->attach_to_widget(*m_view);
  m_menu->show_all();
  // Below the cursor, in the view's window coordinates.
  Glib::RefPtr<Gtk::TextBuffer> buffer = m_view->get_buffer();
  Gdk::Rectangle cursor;
  m_view->get_iter_location(buffer->get_iter_at_mark(buffer->get_insert()), cursor);
  int x = 0, y = 0;
  m_view->buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, cursor.get_x(), cursor.get_y(), x, y);
  const Gdk::Rectangle at(x, y, 1, cursor.get_height());
  m_state.processingCompletionNow = true;
  m_menu->popup_at_rect(m_view->get_window(Gtk::TEXT_WINDOW_WIDGET), at, Gdk::GRAVITY_SOUTH_WEST,
                        Gdk::GRAVITY_NORTH_WEST, nullptr);
  m_state.processingCompletionNow = false;
}

void TextViewChangeTracker::OnChanged() {
  if (!m_view || m_state.processingChangeNow) return;
  m_state.processingChangeNow = true;
  Glib::RefPtr<Gtk::TextBuffer> buffer = m_view->get_buffer();
  const unsigned length = static_cast<unsigned>(buffer->get_char_count());
  if (length < m_state.lastTextLength) m_state.lastChangeWasEdit = true;
  m_offered.clear();
  const std::string partial = PartialWord();
  if (ShouldOfferCompletion(m_state, partial)) Offer(partial);
  if (TypingTextChangedHandler handler = GetTypingTextChangedHandler()) {
    std::string text = buffer->get_text();
    const int cursor = buffer->get_iter_at_mark(buffer->get_insert()).get_offset();
    const int before = buffer->get_char_count();
    if (handler(text, m_state.lastChangeWasEdit)) {
      buffer->set_text(text);
      // The cursor keeps its place relative to the end of the text.
      const int moved = std::max(0, cursor + buffer->get_char_count() - before);
      buffer->place_cursor(buffer->get_iter_at_offset(moved));
    }
  }
  m_state.lastChangeWasEdit = false;
  if (m_onChanged) m_onChanged();
  Gtk::TextBuffer::iterator start, end;
  const unsigned selected =
      buffer->get_selection_bounds(start, end) ? static_cast<unsigned>(end.get_offset() - start.get_offset()) : 0;
  m_state.lastTextLength = static_cast<unsigned>(buffer->get_char_count()) - selected;
  m_state.processingChangeNow = false;
}

void TextViewChangeTracker::RequestCompletion() {
  if (!m_view) return;
  NoteTypingCommand(m_state, "complete:");
  Offer(PartialWord());
}

void TextViewChangeTracker::AcceptCandidate(const std::string& candidate) {
  if (!m_view) return;
  Glib::RefPtr<Gtk::TextBuffer> buffer = m_view->get_buffer();
  const Glib::ustring partial(PartialWord());
  Gtk::TextBuffer::iterator end = buffer->get_iter_at_mark(buffer->get_insert());
  const int from = end.get_offset() - static_cast<int>(partial.size());
  if (from < 0) return;
  Gtk::TextBuffer::iterator start = buffer->get_iter_at_offset(from);
  m_state.processingChangeNow = true;
  Gtk::TextBuffer::iterator after = buffer->erase(start, end);
  buffer->insert(after, candidate);
  m_state.processingChangeNow = false;
  m_state.lastTextLength = static_cast<unsigned>(buffer->get_char_count());
  if (m_menu) m_menu->popdown();
}
