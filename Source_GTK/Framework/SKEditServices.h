// What the edit controls use of the variables subsystem: the code table and its
// delimiter, the autocomplete switch, the global word list and the completion
// lists of the typing trackers. The framework works without them (no codes, a
// backslash, completion off); the variables layer installs its own at start-up.
// Main thread only.
#pragma once

#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include <functional>
#include <memory>
#include <string>

class AutocompleteHelper;

// Whatever a completion list attached to a widget needs to keep alive.
class SKCompletionAttachment {
 public:
  virtual ~SKCompletionAttachment() = default;
};

struct SKEditServices {
  std::function<bool(const std::string& code, std::string& replacement)> lookupCode;
  std::function<char()> delimiter;
  std::function<bool()> autocompleteActive;
  // The rest of the first longer word of the global list that begins with the word.
  std::function<bool(const std::string& partialWord, std::string& completion)> globalCompletion;
  // The completion list of a tracked field or text view; null hooks attach none.
  std::function<std::unique_ptr<SKCompletionAttachment>(Gtk::Entry&, AutocompleteHelper*)> attachFieldCompletion;
  std::function<std::unique_ptr<SKCompletionAttachment>(Gtk::TextView&, AutocompleteHelper*)> attachViewCompletion;
};

SKEditServices& GetEditServices();
// The installed hooks or their defaults.
bool SKLookupCode(const std::string& code, std::string& replacement);
char SKCodeDelimiter();
bool SKAutocompleteActive();
bool SKGlobalCompletion(const std::string& partialWord, std::string& completion);
