/*
 * Drives a find or a replace from request to result. Each run takes its scope, holds the cache
 * workers, puts a worker behind RunThreadedWorker and then copies the outcome out of the worker,
 * which lives only inside the try block. A replace has extra stages: it normalizes the texts,
 * checks the new file names before the worker starts, and builds one report from the counts, a
 * possible stop and the photos left unchanged. The two store functions put a request into the
 * settings and the field sets.
 */
#include "FindReplace/FindRuns.h"

#include <cstdio>
#include <exception>

#include "Browser/ContactSheetGridModel.h"
#include "Document/SKDocAccess.h"
#include "FindReplace/FindRunSupport.h"
#include "FindReplace/FindWorkers.h"
#include "Foundation/SKLog.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFind.h"

const char kFindSelectionMessage[] =
    "You have chosen to search a selection\n"
    "and no items are selected.  Either\n"
    "select some photos, or change the\n"
    "\"In:\" popup to \"All photos\" and\n"
    "try again.";

using namespace FindRunSupport;

namespace {

// Turns "\r\n" and a lone "\r" into "\n": "a\r\nb\rc" becomes "a\nb\nc".
std::string NormalizeLineEndings(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      // Skips the second half of a pair; without it one line break would become two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// `many` is used as a format and must hold exactly one %ld; `one` is returned as it is.
std::string Counted(long n, const char* one, const char* many) {
  if (n == 1) return one;
  char text[64];
  std::snprintf(text, sizeof text, many, n);
  return text;
}

}  // namespace

// (3, 1) gives "Replaced 3 occurrences in one photo." Below one occurrence the photo count is
// ignored.
std::string FindReplaceReport(long occurrences, long photos) {
  if (occurrences < 1) return "The search term(s) were not found.\n\nNothing was replaced.";
  return "Replaced " + Counted(occurrences, "one occurrence", "%ld occurrences") + " in " +
         Counted(photos, "one photo.", "%ld photos.");
}

CustomFindResult RunCustomFind(ContactSheetViewRef view, const CustomFindRequest& request,
                               const FindMessageSink& sink) {
  CustomFindResult result;
  Scope scope;
  if (!TakeScope(view, request.findInWhat, sink, scope)) return result;
  try {
    // Declared first in the block, so it is destroyed last: the workers resume after the finding
    // worker is gone, and also when something throws.
    CacheSuspension suspension;
    Deselect(scope);
    DocumentFindItems items(scope.document);
    FindWorker worker(items, scope.cells, PrepareSearchTerms(request.findText, request.caseSensitive, request.findType),
                      request.findFilenames, request.findIPTCData, request.fields);
    // Set before the worker starts, so a run broken off by an exception still counts as one that
    // ran, with `code` left at -1.
    result.ran = true;
    result.code = RunThreadedWorker(nullptr, scope.document, &worker, 0);
    result.matches = worker.Matches();
    result.firstMatch = worker.FirstMatch();
    Select(view, scope, result.matches);
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in CCustomFindDialog::OnBnClickedFind(): %s", e.what());
    // An exception may come after a first match was noted; the reset makes the view get
    // kGridNoCell below.
    result.firstMatch = -1;
  }
  view->SetTopLeftCellAndUpdate(result.firstMatch < 0 ? kGridNoCell : static_cast<uint32_t>(result.firstMatch));
  return result;
}

CustomReplaceResult RunCustomFindReplace(ContactSheetViewRef view, const CustomReplaceRequest& request,
                                         const FindMessageSink& sink) {
  CustomReplaceResult result;
  FindReplaceTexts texts;
  texts.findText = NormalizeLineEndings(request.findText);
  texts.replaceText = NormalizeLineEndings(request.replaceText);
  texts.caseSensitive = request.caseSensitive;
  texts.findFilenames = request.findFilenames;
  texts.findIPTCData = request.findIPTCData;
  texts.fields = request.fields;
  // Checked on the normalized text, so a "\r" typed in the replacement is caught as a line break
  // too. It comes before the scope is taken and applies even if no name holds the find text.
  if (texts.findFilenames && texts.replaceText.find('\n') != std::string::npos) {
    result.report = "File names cannot have multiple lines of text.\nRemove the extra lines of text and try again.";
    Show(sink, result.report);
    return result;
  }
  Scope scope;
  if (!TakeScope(view, request.findInWhat, sink, scope)) return result;
  DocumentFindItems items(scope.document);
  if (texts.findFilenames) {
    // No file is touched while any new name would be refused.
    for (uint32_t cell : scope.cells) {
      const std::string name = items.ItemName(cell);
      // The same function the worker renames with, so the name checked here is the name it will
      // ask for. A name without an occurrence comes back as it is and is checked like the others.
      const std::string wanted = ReplacedFileName(name, texts, nullptr);
      const std::string why = FileNameRefusal(wanted);
      if (why.empty()) continue;
      result.report = "The photo \"" + name + "\" cannot be renamed to \"" + wanted + "\": " + why +
                      ".\nFile names cannot hold \"/\" or NUL, be empty, or be \".\" or \"..\".\n"
                      "Change the replacement text and try again.";
      Show(sink, result.report);
      return result;
    }
  }
  std::vector<FindUnchanged> left;
  try {
    CacheSuspension suspension;
    // With 0 the selection is left alone, both here and after the run.
    if (request.selectionHandling == 1 || request.selectionHandling == 2) Deselect(scope);
    FindAndReplaceWorker worker(items, scope.cells, texts);
    result.ran = true;
    result.code = RunThreadedWorker(nullptr, scope.document, &worker, 0);
    result.photosChanged = worker.PhotosChanged();
    result.occurrences = worker.Occurrences();
    if (request.selectionHandling == 2) Select(view, scope, worker.ChangedItems());
    else if (request.selectionHandling == 1) Select(view, scope, worker.UnchangedItems());
    // A name here means the run stopped at that photo. The text is cut to the buffer if the name
    // is very long, while the refusal is appended in full.
    if (!worker.FailedItemName().empty()) {
      char text[1024];
      std::snprintf(text, sizeof text, "Replacing stopped at \"%s\": the photo could not be renamed or saved.",
                    worker.FailedItemName().c_str());
      result.report = text;
      if (!worker.FailedItemRefusal().empty()) result.report += "\n" + worker.FailedItemRefusal();
      result.stopped = true;
    }
    // A copy, because the worker is destroyed at the end of the block and the report is built
    // after it.
    left = worker.LeftUnchanged();
    const std::vector<uint32_t> notReached = worker.NotReached();
    // With five cells and a stop at the third, the fourth and fifth are listed here. The third is
    // not among them, since the worker steps past the cell it fails on.
    for (uint32_t cell : notReached)
      left.push_back({cell, items.ItemName(cell),
                      result.stopped ? "not reached: the run stopped at an earlier photo"
                                     : "not reached: the run was cancelled"});
    // Cells not reached make the result incomplete as well, because they may still hold the text.
    result.incomplete = worker.Incomplete() || !notReached.empty();
  } catch (const std::exception& e) {
    // The report below is still built, from whatever had been copied into the result before the
    // throw.
    SKLog("Unexpected exception in CCustomFindReplaceDialog::OnBnClickedFind(): %s", e.what());
  }
  std::string report = FindReplaceReport(result.occurrences, result.photosChanged);
  // Every photo left unwritten for a reason is named with it.
  const std::string unchanged = FindUnchangedReport(left, scope.cells.size());
  if (!unchanged.empty()) report += "\n\n" + unchanged;
  // A stop message goes first, then the counts, then the photos left unchanged.
  result.report = result.report.empty() ? report : result.report + "\n\n" + report;
  Show(sink, result.report);
  view->UpdateAll();
  return result;
}

void StoreCustomFindSettings(FindSettings& find, const CustomFindRequest& request) {
  find.findType = request.findType;
  find.findWhat = request.findInWhat;
  find.findFilenames = request.findFilenames;
  find.findIPTCData = request.findIPTCData;
  find.caseSensitive = request.caseSensitive;
  find.findString = request.findText;
  // The field set is kept apart from `find`. It is cleared first so that fields chosen in an
  // earlier run do not stay in it, and saved after the last one is added.
  ClearIPTCFindFields();
  for (const std::string& id : request.fields) AddIPTCFindField(id);
  SaveIPTCFindFields(CPreferences::GetPreferences());
}

void StoreCustomReplaceSettings(FindSettings& find, const CustomReplaceRequest& request) {
  find.findFilenames = request.findFilenames;
  find.findIPTCData = request.findIPTCData;
  find.findWhat = request.findInWhat;
  find.caseSensitive = request.caseSensitive;
  find.selectionHandling = request.selectionHandling;
  find.findString = request.findText;
  find.replaceString = request.replaceText;
  // Replace has its own field set, so storing it leaves the one of the plain find as it was.
  ClearIPTCFindAndReplaceFields();
  for (const std::string& id : request.fields) AddIPTCFindAndReplaceField(id);
  SaveIPTCFindAndReplaceFields(CPreferences::GetPreferences());
}
