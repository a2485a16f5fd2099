/*
 * Finds the word being typed, decides whether to offer completions for it and builds the sorted
 * candidate list. The tracker's state links the steps: key commands raise flags, the offer
 * decision reads them, and an empty candidate list lowers the completion request. The text-changed
 * handler is one plain global pointer, held here for the trackers to fetch.
 */
#include "Variables/TypingCompletion.h"

#include <algorithm>

#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Variables/Autocomplete.h"

namespace {
TypingTextChangedHandler g_textChangedHandler = nullptr;
// Line feed, carriage return and space. A tab or punctuation does not end a word, so a typed brace
// stays part of it.
bool IsSeparator(char16_t unit) { return unit == 10 || unit == 13 || unit == 32; }
}  // namespace

std::string PartialWordFromText(const std::u16string& text, size_t insertionPoint) {
  SKLogIf(SKDebug::AUTOCOMPLETE_LOGGING, "partialWordFromEditor: insertionPoint is: %lu, length is: %d",
          static_cast<unsigned long>(insertionPoint), static_cast<int>(text.size()));
  if (text.empty()) {
    SKLogIf(SKDebug::AUTOCOMPLETE_LOGGING, "partialWordFromEditor: returning empty string");
    return "";
  }
  // An insertion point past the end counts as the end. With "Los An" and 6, the walk goes back
  // from 6 to 4, stops at the space at index 3 and yields "An".
  const size_t end = std::min(insertionPoint, text.size());
  size_t start = end;
  while (start > 0) {
    SKLogIf(SKDebug::AUTOCOMPLETE_LOGGING, "partialWordFromEditor: letter at: %d is: 0x%x",
            static_cast<int>(start - 1), static_cast<unsigned>(text[start - 1]));
    if (IsSeparator(text[start - 1])) break;
    --start;
  }
  std::string word;
  // A surrogate half cut by the insertion point converts to nothing usable; the
  // word is empty then rather than garbage.
  if (start < end && !UTF16ToUTF8(text.substr(start, end - start), word)) word.clear();
  SKLogIf(SKDebug::AUTOCOMPLETE_LOGGING, "partialWordFromEditor: returning: %s", word.c_str());
  return word;
}

// Matches by prefix and only raises flags. The owner of the state has to lower lastChangeWasEdit,
// or ShouldOfferCompletion keeps refusing.
void NoteTypingCommand(TypingCompletionState& state, const std::string& commandName) {
  if (StartsWith(commandName, "delete"))
    state.lastChangeWasEdit = true;
  else if (StartsWith(commandName, "complete"))
    state.completionRequested = true;
}

bool ShouldOfferCompletion(const TypingCompletionState& state, const std::string& partialWord) {
  return AutocompleteSettingsDialog::AutoCompleteActive() && !state.lastChangeWasEdit &&
         !state.processingCommandNow && AutocompleteSettingsDialog::ShouldAutocomplete(partialWord);
}

std::vector<std::string> CompletionCandidates(TypingCompletionState& state, AutocompleteHelper* helper,
                                              const std::string& partialWord) {
  SKLogIf(SKDebug::AUTOCOMPLETE_LOGGING, "Got partial string:\"%s\"", partialWord.c_str());
  std::vector<std::string> words;
  if (helper) {
    SKLogIf(SKDebug::AUTOCOMPLETE_LOGGING, "Calling helper for completions");
    // The global list is a fallback for a false answer only: a helper that answers true with no
    // words ends with no matches. Words left by a failed call are dropped first so that they don't
    // mix with the global ones.
    if (!helper->GetCompletions(partialWord, words)) {
      words.clear();
      if (helper->UseGlobalAutocomplete()) {
        SKLogIf(SKDebug::AUTOCOMPLETE_LOGGING, "Helper says to check global autocomplete.  Checking...");
        AutocompleteSettingsDialog::GetCompletions(partialWord, &words);
      }
    }
  } else {
    SKLogIf(SKDebug::AUTOCOMPLETE_LOGGING, "No helper, checking global autocomplete...");
    AutocompleteSettingsDialog::GetCompletions(partialWord, &words);
  }
  if (words.empty()) {
    state.completionRequested = false;
    SKLogIf(SKDebug::AUTOCOMPLETE_LOGGING, "returning NO matches");
    return words;
  }
  SKLogIf(SKDebug::AUTOCOMPLETE_LOGGING, "Sorting match list of size %lu", static_cast<unsigned long>(words.size()));
  // Duplicates stay in the list, and words differing only in case may come out in either order.
  std::sort(words.begin(), words.end(),
            [](const std::string& a, const std::string& b) { return CompareCaseInsensitive(a, b) < 0; });
  return words;
}

void SetTypingTextChangedHandler(TypingTextChangedHandler handler) { g_textChangedHandler = handler; }
TypingTextChangedHandler GetTypingTextChangedHandler() { return g_textChangedHandler; }
