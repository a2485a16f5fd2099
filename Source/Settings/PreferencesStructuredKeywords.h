// The structured keywords group: the keywords panel, the structured keywords
// dialog with its vocabulary browser and the find over the vocabulary. Loaded and
// saved on the main thread; read from any thread.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;

inline constexpr char kStructuredKeywordsFileName[] = "StructuredKeywords_UTF-8.txt";

struct StructuredKeywordsSettings {
  int32_t append = 1;
  // Record x 256 + dataset; 537 is 2:25, Keywords.
  int32_t applyToField = 537;
  int32_t doubleClickStyle = 0;  // 0 path, 1 keyword
  int32_t panelDoubleClickStyle = 0;
  int32_t addSynonyms = 2;
  bool findExact = true;
  std::string lastFindString;
  // 0 never; 1-8 from 1, 2, 3, 4, 6, 11, 16 or 21 matches; others never.
  int32_t showFindWhen = 2;
  bool reverseHierarchy = false;
  bool sortCollection = false;
  bool useUserSeparator = false;
  // Set by every load; not stored.
  std::string vocabularyFilePath;
};
StructuredKeywordsSettings& GetStructuredKeywordsSettings();

// Both do nothing while the application terminates. The load also sets the
// vocabulary file path in the preferences folder.
void LoadStructuredKeywordsPreferences(CPreferences* preferences);
void SaveStructuredKeywordsPreferences(CPreferences* preferences);

// Whether the found terms are listed for this many matches.
bool StructuredKeywordsShowsFindList(int32_t showFindWhen, int matches);
// What joins the levels of a path: " | ", or the field separator and a space.
std::string StructuredKeywordsLevelSeparator(bool useUserSeparator, char fieldSeparator);
