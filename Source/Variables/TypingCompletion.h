// The portable half of the typing completion trackers: the partial word before
// the insertion point, the decisions the trackers take on each change and key
// command, and the candidate list. The GTK trackers (VariablesDialogs) keep one
// TypingCompletionState per tracked control. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Foundation/AutocompleteHelper.h"

// The partial word before `insertionPoint` (UTF-16 units) as UTF-8: the units back
// to the start or to a line feed, carriage return or space. Empty for an empty
// text, at the start or right after a separator.
std::string PartialWordFromText(const std::u16string& text, size_t insertionPoint);

struct TypingCompletionState {
  bool lastChangeWasEdit = false;      // the last change removed text
  bool processingChangeNow = false;    // a text change is being handled
  bool processingCommandNow = false;   // a key command is being handled
  bool processingCompletionNow = false;  // our own completion request runs
  bool completionRequested = false;    // the user asked for completion
  unsigned lastTextLength = 0;         // fields: length after the last change, less the selection
};

// Notes a key command by its selector-style name ("deleteBackward:", "complete:").
void NoteTypingCommand(TypingCompletionState& state, const std::string& commandName);
// Whether the change just handled should open the completion list for the word.
bool ShouldOfferCompletion(const TypingCompletionState& state, const std::string& partialWord);
// The candidates for the word, the helper's first (falling back to the global list
// when the helper allows it), sorted without regard to case. Empty clears the
// completion request.
std::vector<std::string> CompletionCandidates(TypingCompletionState& state, AutocompleteHelper* helper,
                                              const std::string& partialWord);

// Applies code replacement to a changed text; installed by whoever owns that
// behaviour (null: none). Answers true when it changed `text`.
using TypingTextChangedHandler = bool (*)(std::string& text, bool lastChangeWasEdit);
void SetTypingTextChangedHandler(TypingTextChangedHandler handler);
TypingTextChangedHandler GetTypingTextChangedHandler();
