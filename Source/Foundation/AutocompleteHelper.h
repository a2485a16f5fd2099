// The completion source an edit field carries: the dialogs that own fields with
// pick lists implement it and hand it to their focus edits; the completion code
// of the edit controls and the typing trackers ask it. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "Foundation/AppHandles.h"

class AutocompleteHelper {
 public:
  virtual ~AutocompleteHelper() = default;
  // The rest of the word that completes `partialWord` in this field (the letters
  // after it); false when the field has none to give.
  virtual bool CompletePartialWord(WindowHandle*, const std::string&, std::string&) { return false; }
  // Appends the field's own candidates for the word; true when it found any.
  virtual bool GetCompletions(const std::string& partialWord, std::vector<std::string>& completions) = 0;
  // Whether the global word list is asked when the field found none.
  virtual bool UseGlobalAutocomplete() = 0;
  virtual bool AllowGlobalWordList(WindowHandle*) { return UseGlobalAutocomplete(); }
};
