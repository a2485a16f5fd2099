// The session the start-up choice "Open the last contact sheet folder" brings back:
// at quit, every folder a browser window shows (the front window first, each
// window's tabs in order) with its sort, and which one was in front; at the next
// start each comes back as a tab with its sort, the front one in front.
#include <cstdlib>

#include "Browser/ContactSheetSort.h"
#include "Document/CSKDoc.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesContactSheet.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"

namespace {

// Sorts a sheet can be given without asking (the last entry of the pop-up runs the
// custom sort dialog).
bool IsRestorableSort(int sortType) { return sortType >= 0 && sortType < kSortByFirstCustom + kCustomSortCount; }

}  // namespace

std::string CSKDocumentController::EncodeSessionSheet(const SessionSheet& sheet) {
  return std::to_string(sheet.sortType) + "\t" + (sheet.reversed ? "1" : "0") + "\t" + sheet.folder;
}

std::optional<CSKDocumentController::SessionSheet> CSKDocumentController::DecodeSessionSheet(const std::string& text) {
  const size_t first = text.find('\t');
  if (first == std::string::npos || first == 0) return std::nullopt;
  const size_t second = text.find('\t', first + 1);
  if (second != first + 2) return std::nullopt;
  const std::string sort = text.substr(0, first);
  char* end = nullptr;
  const long value = std::strtol(sort.c_str(), &end, 10);
  if (*end != '\0' || !IsRestorableSort(static_cast<int>(value)) || value != static_cast<int>(value))
    return std::nullopt;
  const char reversed = text[first + 1];
  if (reversed != '0' && reversed != '1') return std::nullopt;
  SessionSheet sheet;
  sheet.sortType = static_cast<int>(value);
  sheet.reversed = reversed == '1';
  sheet.folder = text.substr(second + 1);
  if (sheet.folder.empty() || sheet.folder[0] != '/') return std::nullopt;
  return sheet;
}

std::vector<CSKDocumentController::SessionSheet> CSKDocumentController::OpenSession(int* front) {
  std::vector<SessionSheet> sheets;
  if (front) *front = -1;
  ShellBrowserSeam& browser = Browser();
  for (ContactSheetWindow* window : browser.ContactSheetWindows()) {
    CContactSheetView* selected = browser.SelectedContactSheetView(window);
    for (CContactSheetView* view : browser.ContactSheetViews(window)) {
      CSKDoc* doc = browser.ContactSheetViewDocument(view);
      // Only a sheet of one folder comes back by its folder; searches and
      // multi-folder sheets are made again from where they came from.
      if (!doc || doc->IsEmptyDocument() || doc->IsSearchResultsDocument() || doc->GetPaths().size() != 1) continue;
      SessionSheet sheet;
      sheet.folder = doc->PrimaryDocumentPath();
      while (sheet.folder.size() > 1 && sheet.folder.back() == '/') sheet.folder.pop_back();
      sheet.sortType = IsRestorableSort(view->SortType()) ? view->SortType() : kSortByFilename;
      sheet.reversed = view->IsSortReversed();
      if (front && *front < 0 && view == selected) *front = static_cast<int>(sheets.size());
      sheets.push_back(sheet);
    }
  }
  if (front && *front < 0 && !sheets.empty()) *front = 0;
  return sheets;
}

void CSKDocumentController::SaveSession() {
  CPreferences* prefs = CPreferences::GetPreferences();
  if (!prefs) return;
  int front = -1;
  std::vector<std::string> entries;
  for (const SessionSheet& sheet : OpenSession(&front)) entries.push_back(EncodeSessionSheet(sheet));
  prefs->SetStringArray(kSessionSheetsKey, entries);
  prefs->SetInt(kSessionFrontKey, front);
}

bool CSKDocumentController::RestoreSession() {
  CPreferences* prefs = CPreferences::GetPreferences();
  if (!prefs) return false;
  std::vector<std::string> entries;
  if (!prefs->GetStringArray(kSessionSheetsKey, entries) || entries.empty()) return false;
  const int front = prefs->GetInt(kSessionFrontKey, 0);
  ShellBrowserSeam& browser = Browser();
  std::string frontFolder;
  bool any = false;
  for (size_t n = 0; n < entries.size(); ++n) {
    const std::optional<SessionSheet> sheet = DecodeSessionSheet(entries[n]);
    if (!sheet) {
      SKLog("start-up: a saved sheet of the last session is not readable and is left out: '%s'", entries[n].c_str());
      continue;
    }
    // A folder that is gone (an unplugged card) is left out, as the last folder is.
    if (sheet->folder.empty() || !DiskUtils::IsDirectory(sheet->folder)) continue;
    CSKDoc* doc = NewDocumentFromPath(sheet->folder, nullptr);
    if (!doc) continue;
    any = true;
    if (static_cast<int>(n) == front) frontFolder = sheet->folder;
    for (ContactSheetWindow* window : browser.ContactSheetWindows())
      for (CContactSheetView* view : browser.ContactSheetViews(window))
        if (browser.ContactSheetViewDocument(view) == doc) {
          view->OnSortPopup(sheet->sortType);
          view->OnReverseCheckbox(sheet->reversed);
          SKLogIf(SKDebug::STARTUP_LOGGING, "start-up: tab '%s' again, sorted by %d%s", sheet->folder.c_str(),
                  view->SortType(), view->IsSortReversed() ? ", reversed" : "");
        }
  }
  if (!frontFolder.empty() && browser.BringForwardWindowWithPath(frontFolder))
    SKLogIf(SKDebug::STARTUP_LOGGING, "start-up: tab '%s' in front", frontFolder.c_str());
  for (ContactSheetWindow* window : browser.ContactSheetWindows()) {
    window->adjustSortPopup();
    window->adjustReverseCheckbox();
  }
  return any;
}
