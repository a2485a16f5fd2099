// The find and replace group: the remembered state of the Find and Find & Replace
// panels, classic and custom, in one record. Loaded and saved on the main thread;
// the panels read and write the record on the main thread.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;

inline constexpr int kFindFieldFlagCount = 40;

// The keys the custom panels' copies write too, from the values in memory
// (FindPanelSettings).
inline constexpr char kFindTypeKey[] = "FindType";
inline constexpr char kFindWhatKey[] = "FindWhat";
inline constexpr char kFindSelectionHandlingKey[] = "FindSelectionHandling";
inline constexpr char kFindFilenamesKey[] = "FindFilenames";
inline constexpr char kFindIPTCDataKey[] = "FindIPTCData";
inline constexpr char kFindCaseSensitiveKey[] = "FindCaseSensitive";
inline constexpr char kFindStringKey[] = "FindString";
inline constexpr char kReplaceStringKey[] = "ReplaceString";

struct FindSettings {
  int32_t fieldFlags[kFindFieldFlagCount];
  int32_t findType = 0;
  int32_t findWhat = 0;
  int32_t selectionHandling = 0;
  bool findFilenames = false;
  bool findIPTCData = true;
  bool caseSensitive = false;
  std::string findString;
  std::string replaceString;

  FindSettings();
};
FindSettings& GetFindSettings();

// Both do nothing while the application terminates.
void LoadFindPreferences(CPreferences* preferences);
void SaveFindPreferences(CPreferences* preferences);
