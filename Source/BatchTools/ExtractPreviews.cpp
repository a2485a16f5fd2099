/*
 * Extracts the previews of the selected photos into a folder or beside their sources, with options
 * kept in the application settings. A run first makes sure the extraction services are installed,
 * then lets a worker go through the captured selection, and finally turns its failure count into
 * either a message or a rescan. The check for candidates uses the same test as the worker, so both
 * agree on which photos qualify.
 */
#include "BatchTools/ExtractPreviews.h"

#include <exception>
#include <vector>

#include "BatchTools/BatchToolFrame.h"
#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Cache/CCachedImageServices.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "Records/KIVPrefs.h"
#include "Output/CopyFile.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"

// Each option is tied to a settings member here and again in Save; the two lists must name the
// same members, or a saved choice would not come back.
void ExtractPreviewsOptions::Load(CPreferences* prefs) {
  copyIPTC = StoredApplicationSetting(prefs, &ApplicationSettings::extractCopyIPTC);
  embedICC = StoredApplicationSetting(prefs, &ApplicationSettings::extractEmbedICCProfile);
  preservePrefs = StoredApplicationSetting(prefs, &ApplicationSettings::extractPreservePrefs);
  preserveExif = StoredApplicationSetting(prefs, &ApplicationSettings::extractPreserveExif);
  toSourceFolder = StoredApplicationSetting(prefs, &ApplicationSettings::extractToSourceFolder);
  lastFolder = StoredApplicationSetting(prefs, &ApplicationSettings::extractPreviewsPath);
}

void ExtractPreviewsOptions::Save(CPreferences* prefs) const {
  StoreApplicationSetting(prefs, &ApplicationSettings::extractCopyIPTC, copyIPTC);
  StoreApplicationSetting(prefs, &ApplicationSettings::extractEmbedICCProfile, embedICC);
  StoreApplicationSetting(prefs, &ApplicationSettings::extractPreservePrefs, preservePrefs);
  StoreApplicationSetting(prefs, &ApplicationSettings::extractPreserveExif, preserveExif);
  StoreApplicationSetting(prefs, &ApplicationSettings::extractToSourceFolder, toSourceFolder);
  StoreApplicationSetting(prefs, &ApplicationSettings::extractPreviewsPath, lastFolder);
}

// The selection is captured during construction, so later changes to it in the view do not alter
// the run.
ExtractPreviewsThread::ExtractPreviewsThread(ContactSheetViewRef view, const KIVPrefs& prefs,
                                             const std::string& destination, const ExtractPreviewsOptions& o)
    : BatchToolThread(CaptureLocalSelection(view), prefs), m_destination(destination), m_options(o) {}

int ExtractPreviewsThread::ProcessItem(KIVPrefs* prefs, uint32_t cell) {
  CSKDoc* document = m_selection.document;
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(prefs, document, cell, info);
  // A photo without an extractable preview is passed over as done and not counted as a failure.
  // The progress text is set after this test, so it names only photos that are really tried.
  if (!info || !SKDoc_ItemCanExtractPreview(prefs, document, cell)) return kBatchDone;
  ProgressDialogSetMessage(m_dialog, "Extracting " + SKDoc_ItemNameWithCompanion(document, cell, 2));
  return SKDoc_ItemExtractPreview(prefs, document, cell, m_destination, m_options.copyIPTC, m_options.embedICC,
                                  m_options.preservePrefs, m_options.preserveExif)
             ? kBatchDone
             : kBatchStepFailed;
}

bool ExtractPreviewsHasCandidates(KIVPrefs* prefs, ContactSheetViewRef view) {
  // Has to come before the test of the cells, which depends on the installed services. The loop
  // stops at the first photo that qualifies.
  EnsureExtractionServices();
  CSKDoc* document = view ? view->Document() : nullptr;
  if (!document) return false;
  std::vector<uint32_t> cells;
  view->GetSelectedLocalCells(&cells);
  for (uint32_t cell : cells) {
    SKDocImageInfoPtr info;
    SKDoc_ItemImageInfoPtr(prefs, document, cell, info);
    if (info && SKDoc_ItemCanExtractPreview(prefs, document, cell)) return true;
  }
  return false;
}

std::string ExtractPreviewsResultText(int failures, bool threw) {
  // An exception gives the plural text even with a count of 0 or 1, because the run did not reach
  // its normal end. Without one, 0 failures give an empty text, 1 the singular and 2 the plural.
  if (threw || failures > 1) return "Some of the selected photos failed to extract their previews.";
  return failures == 1 ? "One of the selected photos failed to extract its preview." : "";
}

void EnsureExtractionServices() {
  // The item records extract through the installed services; the empty default
  // would refuse every photo.
  if (!dynamic_cast<CopyFileServices*>(&CCachedImageGetServices())) CCachedImageSetServices(&GetCopyFileServices());
}

// Returns the number of failures, or -1 after an exception. A missing document or empty
// destination also gives 0, so 0 alone does not mean that something was extracted.
int RunExtractPreviews(SettingsStore& store, ContactSheetViewRef view, const std::string& destination,
                       const ExtractPreviewsOptions& o) {
  CSKDoc* document = view ? view->Document() : nullptr;
  if (!document || destination.empty()) return 0;
  EnsureExtractionServices();
  int failures = 0;
  bool threw = false;
  {
    ExtractPreviewsThread run(view, KIVPrefs::Of(store), destination, o);
    RunBatchToolThread(run);
    // Copied out because the worker is destroyed at the end of this block, before the message or
    // rescan.
    failures = run.Failures();
    threw = run.Threw();
  }
  const std::string text = ExtractPreviewsResultText(failures, threw);
  if (!text.empty()) {
    AppUtils::MessageBox(text.c_str(), MB_OK, 0);
  } else {
    // Previews written so far appear, also after a cancel.
    SKDoc_Rescan(document);
    // kExtractToSource is a marker and not a folder, so there is no path to rescan; the rescan of
    // the document has to cover that case.
    if (destination != kExtractToSource) AppUtils::RescanPath(destination, true);
  }
  return threw ? -1 : failures;
}
