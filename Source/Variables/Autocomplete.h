// The process-wide completion word list and the decisions around it: whether
// completion is offered for the word being typed and which entries complete it.
// The list is filled from the word-list file, the variable names and the IPTC pick
// lists, as the autocomplete settings (Settings/PreferencesAutocomplete.h) ask.
//
// Threads: main thread only (the list and the settings are unguarded globals).
#pragma once

#include <string>
#include <vector>

class CPreferences;

// Gives every entry of every IPTC pick list of the current field set. The pick
// lists install it; without one that source adds nothing.
using AutocompletePickListSource = void (*)(std::vector<std::string>& entries);

class AutocompleteSettingsDialog {
 public:
  // On and the threshold choice is not "never automatically".
  static bool AutoCompleteActive();
  // Whether `partialWord` (counted in UTF-8 characters) is long enough to offer a
  // completion without being asked.
  static bool ShouldAutocomplete(const std::string& partialWord);
  // Empties the list and fills it again from the enabled sources.
  static void RebuildWordList();
  // Appends every entry beginning with `partialWord`, in list order. True when
  // `completions` is not empty afterwards; adds nothing while completion is off.
  static bool GetCompletions(const std::string& partialWord, std::vector<std::string>* completions);
  // The rest of the first fitting entry among at most five from the partial word's
  // place in the list; false when none fits.
  static bool GetCompletion(const std::string& partialWord, std::string& completion);

  static void SetPickListSource(AutocompletePickListSource source);
  // Which catalogue of variable names feeds the list (the MilitaryMode setting).
  static void SetMilitaryMode(bool military);
  // The list as it stands, in order (for the harness and the tests).
  static std::vector<std::string> GetWordList();
};

// The list's order: byte-wise, except that two texts both in braces compare
// without all their leading and trailing braces.
bool AutocompleteWordLess(const std::string& a, const std::string& b);
