// How the find panels decide that a text matches and how the replace panel changes
// one text. Upper-casing folds only the ASCII letters (classic locale), so "é" and
// "É" stay different. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The 56 searchable field identifiers in row order, ending with "".
extern const char* const SearchableIPTCFields[];
inline constexpr int kSearchableIPTCFieldCount = 56;

// Upper-cases the ASCII letters in place through the classic locale.
void FindUpperCase(std::string& text);

// The terms of one search, fixed for the length of a run.
struct FindSearchTerms {
  std::string findText;                  // as typed
  std::vector<std::string> fieldTerms;   // split at blanks and line breaks
  std::vector<std::string> fileNameTerms;
  bool caseSensitive = false;
  bool allTerms = false;                 // FindType 1: every term must occur
};
FindSearchTerms PrepareSearchTerms(const std::string& findText, bool caseSensitive, int32_t findType);
// An empty find text matches only an empty candidate; terms of blanks only match all.
bool MatchText(const FindSearchTerms& terms, const std::string& candidate, bool isFileName);

// Replaces every occurrence of `needle` in `text` by `replacement` (as typed),
// never searching the inserted text again; answers the count. An empty needle
// fills an empty text (1) and leaves others alone.
int ReplaceAllInText(std::string& text, const std::string& needle, const std::string& replacement,
                     bool caseSensitive);

// Empty when `name` may be a file name in its folder; else why not (it holds "/"
// or NUL, is empty, or is "." or "..").
std::string FileNameRefusal(const std::string& name);
