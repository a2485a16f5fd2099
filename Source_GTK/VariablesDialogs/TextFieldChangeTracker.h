// Typing completion for a single-line field: watches each change of a Gtk::Entry,
// opens the completion list for the word before the cursor when the settings say
// so, replaces only that word when a candidate is accepted, and hands each change
// on to the code-replacement handler and the owner. Main thread only; lives as
// long as the field or until StopTracking.
#pragma once

#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/liststore.h>

#include <functional>
#include <string>
#include <vector>

#include "Variables/TypingCompletion.h"

class TextFieldChangeTracker {
 public:
  // `helper` (not owned) may be null; `onChanged` runs after every handled change.
  TextFieldChangeTracker(Gtk::Entry& field, AutocompleteHelper* helper, std::function<void()> onChanged);
  ~TextFieldChangeTracker() { StopTracking(); }
  TextFieldChangeTracker(const TextFieldChangeTracker&) = delete;
  TextFieldChangeTracker& operator=(const TextFieldChangeTracker&) = delete;

  void StopTracking();
  // The candidates last offered (empty: the list was not opened).
  const std::vector<std::string>& OfferedCandidates() const { return m_offered; }
  // Puts the candidate in place of the partial word before the cursor.
  void AcceptCandidate(const std::string& candidate);
  // Asks for completion as the user's complete command does.
  void RequestCompletion();
  const TypingCompletionState& State() const { return m_state; }

 private:
  void OnChanged();
  // The word before `cursor` (characters), or before the field's cursor when negative.
  std::string PartialWord(int cursor = -1) const;
  void Offer(const std::string& partialWord);

  Gtk::Entry* m_field;
  AutocompleteHelper* m_helper;
  std::function<void()> m_onChanged;
  TypingCompletionState m_state;
  std::vector<std::string> m_offered;
  Glib::RefPtr<Gtk::EntryCompletion> m_completion;
  Glib::RefPtr<Gtk::ListStore> m_store;
  Gtk::TreeModelColumn<Glib::ustring> m_column;
  Gtk::TreeModelColumnRecord m_columns;
  std::vector<sigc::connection> m_connections;
  int m_insertEnd = -1;  // where the text being inserted ends, until its change is handled
};
