/*
 * Each change of the entry runs through OnChanged, which finds the partial word, may offer
 * candidates, lets the replacement handler rewrite the text and then tells the owner. m_state
 * carries the length and the flags from one change to the next, and its processingChangeNow flag
 * keeps the tracker's own edits from being handled as typing. StopTracking clears m_field, which
 * the public calls and OnChanged test first.
 */
#include "Source_GTK/VariablesDialogs/TextFieldChangeTracker.h"

#include "Foundation/StringUtils.h"

TextFieldChangeTracker::TextFieldChangeTracker(Gtk::Entry& field, AutocompleteHelper* helper,
                                               std::function<void()> onChanged)
    : m_field(&field), m_helper(helper), m_onChanged(std::move(onChanged)) {
  m_columns.add(m_column);
  m_store = Gtk::ListStore::create(m_columns);
  m_completion = Gtk::EntryCompletion::create();
  m_completion->set_model(m_store);
  m_completion->set_text_column(m_column);
  m_completion->set_popup_completion(true);
  m_completion->set_inline_completion(false);
  // The store holds only fitting candidates already.
  m_completion->set_match_func([](const Glib::ustring&, const Gtk::TreeModel::const_iterator&) { return true; });
  // Connected ahead of GTK's default handler; returning true stops that handler, which would
  // replace the whole entry text with the candidate.
  m_completion->signal_match_selected().connect(
      [this](const Gtk::TreeModel::iterator& it) {
        AcceptCandidate(Glib::ustring((*it)[m_column]));
        return true;
      },
      false);
  m_field->set_completion(m_completion);
  m_state.lastTextLength = m_field->get_text_length();
  // Typing emits the change before the entry moves its cursor past the new text,
  // so the end of the insertion (known before the text goes in) stands for the cursor.
  m_connections.push_back(m_field->signal_insert_text().connect(
      [this](const Glib::ustring& text, int* position) {
        // Both numbers count characters: inserting "ab" at position 3 gives 5.
        m_insertEnd = position ? *position + static_cast<int>(text.size()) : -1;
      },
      false));
  m_connections.push_back(m_field->signal_changed().connect([this] { OnChanged(); }));
}

void TextFieldChangeTracker::StopTracking() {
  for (sigc::connection& c : m_connections) c.disconnect();
  m_connections.clear();
  // The C call is used because it accepts null, which detaches the completion from the entry.
  if (m_field) gtk_entry_set_completion(m_field->gobj(), nullptr);
  m_field = nullptr;
  m_onChanged = nullptr;
}

std::string TextFieldChangeTracker::PartialWord(int cursor) const {
  std::u16string units;
  UTF8ToUTF16(m_field->get_text(), units);
  if (cursor < 0) cursor = m_field->get_position();
  // The cursor counts characters; the word is found in UTF-16 units.
  const Glib::ustring before = m_field->get_text().substr(0, cursor);
  // The two counts differ outside the basic plane: after an emoji and "ab" the cursor is at 3, but
  // head holds 4 units.
  std::u16string head;
  UTF8ToUTF16(before, head);
  return PartialWordFromText(units, head.size());
}

void TextFieldChangeTracker::Offer(const std::string& partialWord) {
  m_offered = CompletionCandidates(m_state, m_helper, partialWord);
  m_store->clear();
  for (const std::string& word : m_offered) (*m_store->append())[m_column] = word;
  if (!m_offered.empty()) {
    m_state.processingCompletionNow = true;
    m_completion->complete();
    m_state.processingCompletionNow = false;
  }
}

void TextFieldChangeTracker::OnChanged() {
  // A set_text made below emits the change signal again; the flag makes that nested call return
  // here.
  if (!m_field || m_state.processingChangeNow) return;
  m_state.processingChangeNow = true;
  const unsigned length = m_field->get_text_length();
  if (length < m_state.lastTextLength) m_state.lastChangeWasEdit = true;
  m_offered.clear();
  const std::string partial = PartialWord(m_insertEnd);
  // Used up by this change, so a later deletion falls back to the entry's own cursor.
  m_insertEnd = -1;
  if (ShouldOfferCompletion(m_state, partial)) Offer(partial);
  if (TypingTextChangedHandler handler = GetTypingTextChangedHandler()) {
    std::string text = m_field->get_text();
    if (handler(text, m_state.lastChangeWasEdit)) m_field->set_text(text);
  }
  m_state.lastChangeWasEdit = false;
  if (m_onChanged) m_onChanged();
  int start = 0, end = 0;
  const unsigned selected = m_field->get_selection_bounds(start, end) ? static_cast<unsigned>(end - start) : 0;
  // Selected text is left out because the next key replaces it. With 5 characters, 2 of them
  // selected, 3 is stored; typing one then gives 4, which doesn't count as a deletion.
  m_state.lastTextLength = m_field->get_text_length() - selected;
  m_state.processingChangeNow = false;
}

void TextFieldChangeTracker::RequestCompletion() {
  if (!m_field) return;
  NoteTypingCommand(m_state, "complete:");
  Offer(PartialWord());
}

void TextFieldChangeTracker::AcceptCandidate(const std::string& candidate) {
  if (!m_field) return;
  const Glib::ustring text = m_field->get_text();
  const int cursor = m_field->get_position();
  const Glib::ustring partial(PartialWord());
  // For "foo ba" with the cursor at 6 and the partial word "ba", start is 4; accepting "bar" gives
  // "foo bar" with the cursor at 7.
  const int start = cursor - static_cast<int>(partial.size());
  if (start < 0) return;
  Glib::ustring result = text.substr(0, start) + Glib::ustring(candidate) + text.substr(cursor);
  m_state.processingChangeNow = true;
  m_field->set_text(result);
  m_field->set_position(start + static_cast<int>(Glib::ustring(candidate).size()));
  m_state.processingChangeNow = false;
  // OnChanged skipped this edit, so the length is brought up to date here.
  m_state.lastTextLength = m_field->get_text_length();
}
