// Typing completion for a multi-line text view: watches each change of a
// Gtk::TextView's buffer, offers the completion list for the word before the
// cursor when the settings say so (a list below the cursor that takes no grab, so
// typing goes on into the view: Up and Down browse it without changing the word,
// Return or Tab insert the chosen word, Right, Left and Escape close it without
// inserting), replaces only that word when a candidate is chosen, and hands each change on to the code-replacement
// handler and the owner. Main thread only; lives as long as the view or until
// StopTracking.
#pragma once

#include <gtkmm/liststore.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Variables/TypingCompletion.h"

class TextViewChangeTracker {
 public:
  // `helper` (not owned) may be null; `onChanged` runs after every handled change.
  TextViewChangeTracker(Gtk::TextView& view, AutocompleteHelper* helper, std::function<void()> onChanged);
  ~TextViewChangeTracker() { StopTracking(); }
  TextViewChangeTracker(const TextViewChangeTracker&) = delete;
  TextViewChangeTracker& operator=(const TextViewChangeTracker&) = delete;

  void StopTracking();
  // The candidates last offered (empty: the list was not opened).
  const std::vector<std::string>& OfferedCandidates() const { return m_offered; }
  // The list that offers them (null before the first offer); shown while open.
  Gtk::Window* CompletionList() const { return m_popup.get(); }
  bool IsCompletionListOpen() const { return m_popup && m_popup->get_visible(); }
  // The candidate chosen in the open list by Up and Down ("" when none).
  std::string ChosenCandidate() const;
  // Puts the candidate in place of the partial word before the cursor.
  void AcceptCandidate(const std::string& candidate);
  // Asks for completion as the user's complete command does (Alt+Escape in the view).
  void RequestCompletion();
  const TypingCompletionState& State() const { return m_state; }

 private:
  void OnChanged();
  std::string PartialWord() const;
  void Offer(const std::string& partialWord);
  void BuildList();
  void CloseList();
  void Choose(int step);
  bool OnKey(GdkEventKey* event);

  Gtk::TextView* m_view;
  AutocompleteHelper* m_helper;
  std::function<void()> m_onChanged;
  TypingCompletionState m_state;
  std::vector<std::string> m_offered;
  std::unique_ptr<Gtk::Window> m_popup;
  Gtk::TreeView* m_list = nullptr;
  Gtk::TreeModelColumnRecord m_columns;
  Gtk::TreeModelColumn<Glib::ustring> m_word;
  Glib::RefPtr<Gtk::ListStore> m_store;
  std::vector<sigc::connection> m_connections;
};
