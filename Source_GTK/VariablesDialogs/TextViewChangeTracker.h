// Typing completion for a multi-line text view: watches each change of a
// Gtk::TextView's buffer, offers the completion list for the word before the
// cursor when the settings say so (a menu at the cursor), replaces only that word
// when a candidate is chosen, and hands each change on to the code-replacement
// handler and the owner. Main thread only; lives as long as the view or until
// StopTracking.
#pragma once

#include <gtkmm/menu.h>
#include <gtkmm/textview.h>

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
  // The menu that offers them while it is up, else null.
  Gtk::Menu* CompletionMenu() const { return m_menu.get(); }
  // Puts the candidate in place of the partial word before the cursor.
  void AcceptCandidate(const std::string& candidate);
  // Asks for completion as the user's complete command does (Alt+Escape in the view).
  void RequestCompletion();
  const TypingCompletionState& State() const { return m_state; }

 private:
  void OnChanged();
  std::string PartialWord() const;
  void Offer(const std::string& partialWord);

  Gtk::TextView* m_view;
  AutocompleteHelper* m_helper;
  std::function<void()> m_onChanged;
  TypingCompletionState m_state;
  std::vector<std::string> m_offered;
  std::unique_ptr<Gtk::Menu> m_menu;
  std::vector<sigc::connection> m_connections;
};
