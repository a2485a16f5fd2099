// The runs of the Find and the Find and Replace panels with custom fields over a
// contact sheet: the scope check, the worker behind the progress window, the
// selection afterwards and the report. Shared by the panels and sktool. Main
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"

struct FindSettings;

struct CustomFindRequest {
  int32_t findType = 0;     // 1: every term must occur
  int32_t findInWhat = 0;   // 1: all photos, else the selection
  bool findFilenames = false;
  bool findIPTCData = true;
  bool caseSensitive = false;
  std::string findText;
  std::set<std::string> fields;
};

struct CustomReplaceRequest {
  int32_t findInWhat = 0;
  int32_t selectionHandling = 0;  // 0 leave, 1 the unchanged photos, 2 the changed ones
  bool findFilenames = false;
  bool findIPTCData = true;
  bool caseSensitive = false;
  std::string findText;     // as typed
  std::string replaceText;
  std::set<std::string> fields;
};

// Where the run's messages go; the default shows a message box.
using FindMessageSink = std::function<void(const std::string& text)>;

struct CustomFindResult {
  bool ran = false;
  int code = -1;  // the progress window's result code
  std::vector<uint32_t> matches;
  int32_t firstMatch = -1;
};

struct CustomReplaceResult {
  bool ran = false;
  int code = -1;
  long photosChanged = 0;
  long occurrences = 0;
  bool stopped = false;  // a photo could not be renamed or saved
  // A photo that matched, or that could not be searched, was left unwritten.
  bool incomplete = false;
  std::string report;  // the last message shown
};

extern const char kFindSelectionMessage[];

// "Replaced %s in %s" or the not-found text.
std::string FindReplaceReport(long occurrences, long photos);

// Selects the matches (the rest deselected) and scrolls to the first.
CustomFindResult RunCustomFind(ContactSheetViewRef view, const CustomFindRequest& request,
                               const FindMessageSink& sink = {});
// Every new file name is checked before any file is touched.
CustomReplaceResult RunCustomFindReplace(ContactSheetViewRef view, const CustomReplaceRequest& request,
                                         const FindMessageSink& sink = {});

// The panels' settings into `find` and the field sets (saved at once).
void StoreCustomFindSettings(FindSettings& find, const CustomFindRequest& request);
void StoreCustomReplaceSettings(FindSettings& find, const CustomReplaceRequest& request);
