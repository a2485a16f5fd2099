/*
 * Changes of the buffer go to OnChanged, which finds the word before the cursor and opens, refills
 * or closes a popup list, then runs the replacement handler and the owner's callback. Keys reach
 * OnKey before the view, so an open list can be browsed while the view keeps the focus. The popup
 * is built at the first offer that can be shown and is reused afterwards. m_state holds the text
 * length and the flags that separate typing from the tracker's own edits.
 */
#include "Source_GTK/VariablesDialogs/TextViewChangeTracker.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/frame.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "Foundation/StringUtils.h"

TextViewChangeTracker::TextViewChangeTracker(Gtk::TextView& view, AutocompleteHelper* helper,
                                             std::function<void()> onChanged)
    : m_view(&view), m_helper(helper), m_onChanged(std::move(onChanged)) {
  Glib::RefPtr<Gtk::TextBuffer> buffer = m_view->get_buffer();
  m_state.lastTextLength = static_cast<unsigned>(buffer->get_char_count());
  m_connections.push_back(buffer->signal_changed().connect([this] { OnChanged(); }));
  // Before the view's own bindings, so the open list takes its keys first.
  m_connections.push_back(
      m_view->signal_key_press_event().connect([this](GdkEventKey* event) { return OnKey(event); }, false));
  // Hides the list when the view loses the focus, since its keys arrive through the view.
  // Returning false lets the view handle the event as well.
  m_connections.push_back(m_view->signal_focus_out_event().connect(
      [this](GdkEventFocus*) {
        CloseList();
        return false;
      },
      false));
}

void TextViewChangeTracker::StopTracking() {
  for (sigc::connection& c : m_connections) c.disconnect();
  m_connections.clear();
  m_popup.reset();
  // The tree view was managed by the popup and went with it, so the raw pointer must not outlive
  // the reset above.
  m_list = nullptr;
  m_view = nullptr;
  m_onChanged = nullptr;
}

// The insert mark already stands after new text when the buffer reports a change, so no insertion
// end has to be remembered here. Both texts are converted to UTF-16 because the length of head
// serves as the cursor's offset in units.
std::string TextViewChangeTracker::PartialWord() const {
  Glib::RefPtr<Gtk::TextBuffer> buffer = m_view->get_buffer();
  std::u16string units, head;
  UTF8ToUTF16(buffer->get_text(), units);
  UTF8ToUTF16(buffer->get_text(buffer->begin(), buffer->get_iter_at_mark(buffer->get_insert())), head);
  return PartialWordFromText(units, head.size());
}

// Must run only once per tracker, because m_word can be added to a column record a single time;
// Offer checks m_popup for this.
void TextViewChangeTracker::BuildList() {
  m_columns.add(m_word);
  m_store = Gtk::ListStore::create(m_columns);
  // A popup window is not managed by the window manager, so showing it leaves the keyboard focus
  // where it is.
  m_popup = std::make_unique<Gtk::Window>(Gtk::WINDOW_POPUP);
  m_popup->set_type_hint(Gdk::WINDOW_TYPE_HINT_COMBO);
  auto* frame = Gtk::manage(new Gtk::Frame);
  frame->set_shadow_type(Gtk::SHADOW_OUT);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow);
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_propagate_natural_height(true);
  scroller->set_max_content_height(200);
  m_list = Gtk::manage(new Gtk::TreeView(m_store));
  m_list->set_headers_visible(false);
  m_list->set_can_focus(false);  // the keyboard stays with the view
  m_list->set_activate_on_single_click(true);
  m_list->append_column("", m_word);
  m_list->signal_row_activated().connect([this](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
    Gtk::TreeModel::iterator it = m_store->get_iter(path);
    if (it) AcceptCandidate(Glib::ustring((*it)[m_word]));
  });
  scroller->add(*m_list);
  frame->add(*scroller);
  m_popup->add(*frame);
}

void TextViewChangeTracker::CloseList() {
  if (m_popup) m_popup->hide();
}

// An empty result means either that the list is closed or that no row is selected, so callers must
// ask before they close the list.
std::string TextViewChangeTracker::ChosenCandidate() const {
  if (!IsCompletionListOpen()) return {};
  Gtk::TreeModel::iterator it = m_list->get_selection()->get_selected();
  return it ? std::string(Glib::ustring((*it)[m_word])) : std::string();
}

void TextViewChangeTracker::Choose(int step) {
  const int rows = static_cast<int>(m_store->children().size());
  if (rows == 0) return;
  Gtk::TreeModel::iterator it = m_list->get_selection()->get_selected();
  // With 3 rows and none selected, Down picks row 0 and Up picks row 2. From row 2, Down gives 3,
  // which the clamp brings back to 2, so browsing stops at the ends instead of wrapping.
  int row = it ? m_store->get_path(it)[0] + step : (step > 0 ? 0 : rows - 1);
  row = std::clamp(row, 0, rows - 1);
  Gtk::TreeModel::Path path;
  path.push_back(row);
  m_list->get_selection()->select(path);
  m_list->scroll_to_row(path);
}

bool TextViewChangeTracker::OnKey(GdkEventKey* event) {
  // The desktop's complete command for text fields.
  if (event->keyval == GDK_KEY_Escape && (event->state & GDK_MOD1_MASK)) {
    RequestCompletion();
    return true;
  }
  // With the list closed, or with Control or Alt held, the key goes on to the view, so its
  // shortcuts keep working.
  if (!IsCompletionListOpen() || (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) return false;
  switch (event->keyval) {
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      Choose(1);
      return true;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      Choose(-1);
      return true;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: {
      // Copied before CloseList, since a closed list reports no candidate.
      const std::string chosen = ChosenCandidate();
      CloseList();
      if (chosen.empty()) return false;  // the key does what it always does
      AcceptCandidate(chosen);
      return true;
    }
    case GDK_KEY_Escape:
      CloseList();
      return true;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: {
      // Ends completion without inserting; with a word chosen the key is used up.
      const bool chosen = !ChosenCandidate().empty();
      CloseList();
      return chosen;
    }
    default:
      return false;
  }
}

void TextViewChangeTracker::Offer(const std::string& partialWord) {
  m_offered = CompletionCandidates(m_state, m_helper, partialWord);
  // An unrealized view has no window yet, so there would be no screen position to place the list
  // at.
  if (m_offered.empty() || !m_view->get_realized()) {
    CloseList();
    return;
  }
  if (!m_popup) BuildList();
  m_store->clear();
  for (const std::string& word : m_offered) (*m_store->append())[m_word] = word;
  // Nothing is chosen at first, so Return or Tab keeps its usual effect until the user picks a row
  // with Up or Down.
  m_list->get_selection()->unselect_all();
  // Below the cursor, in screen coordinates.
  Glib::RefPtr<Gtk::TextBuffer> buffer = m_view->get_buffer();
  Gdk::Rectangle cursor;
  m_view->get_iter_location(buffer->get_iter_at_mark(buffer->get_insert()), cursor);
  int x = 0, y = 0, originX = 0, originY = 0;
  // Buffer coordinates ignore scrolling; this turns them into positions within the widget's
  // window, to which the window's screen origin is added. With an origin of (100, 50), a cursor at
  // (20, 30) and a height of 18, the list opens at (120, 98).
  m_view->buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, cursor.get_x(), cursor.get_y(), x, y);
  m_view->get_window(Gtk::TEXT_WINDOW_WIDGET)->get_origin(originX, originY);
  if (auto* top = dynamic_cast<Gtk::Window*>(m_view->get_toplevel())) m_popup->set_transient_for(*top);
  m_state.processingCompletionNow = true;
  m_popup->move(originX + x, originY + y + cursor.get_height());
  m_popup->show_all();
  m_state.processingCompletionNow = false;
}

void TextViewChangeTracker::OnChanged() {
  // The handler's set_text below changes the buffer again, and the flag turns those nested signals
  // away.
  if (!m_view || m_state.processingChangeNow) return;
  m_state.processingChangeNow = true;
  Glib::RefPtr<Gtk::TextBuffer> buffer = m_view->get_buffer();
  const unsigned length = static_cast<unsigned>(buffer->get_char_count());
  // Shorter text than last time is treated as an edit rather than typing, and both the completion
  // test and the handler see that flag.
  if (length < m_state.lastTextLength) m_state.lastChangeWasEdit = true;
  m_offered.clear();
  const std::string partial = PartialWord();
  if (ShouldOfferCompletion(m_state, partial))
    Offer(partial);
  else
    CloseList();
  if (TypingTextChangedHandler handler = GetTypingTextChangedHandler()) {
    std::string text = buffer->get_text();
    // Cursor and length are taken before the handler's text goes in, because set_text replaces the
    // content and loses the cursor's place.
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
  // A selection is about to be replaced by the next key, so it isn't counted; otherwise typing
  // over it would look like a deletion.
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
  // With the cursor at offset 10 and a partial word of 3 characters, the replaced range is 7 to
  // 10. Both are character counts, as the ustring's size is.
  const int from = end.get_offset() - static_cast<int>(partial.size());
  if (from < 0) return;
  Gtk::TextBuffer::iterator start = buffer->get_iter_at_offset(from);
  m_state.processingChangeNow = true;
  // Erasing invalidates the older iterators, so the insertion uses the one that erase returns.
  Gtk::TextBuffer::iterator after = buffer->erase(start, end);
  buffer->insert(after, candidate);
  m_state.processingChangeNow = false;
  // The guard kept OnChanged from seeing the replacement, so the new length is recorded here for
  // the next comparison.
  m_state.lastTextLength = static_cast<unsigned>(buffer->get_char_count());
  CloseList();
}
