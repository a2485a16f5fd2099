/*
 * Saves one cell or a list of cells on a worker thread and collects the outcome in a report.
 * RunSaveAsJob prepares the preferences, builds the job and runs it under the progress dialog;
 * Start gives the thread a copy of the job, whose operator() calls Run. Run sets up the sequence
 * and calls SaveOne per cell, which finds the folder, hands the item to SaveFile and records
 * success or failure. The copy and the original share m_report, which is how results get back to
 * the caller.
 */
#include "Output/SaveAsThread.h"

#include <algorithm>

#include "Cache/SKCache.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "KIV/KIVBitmapLoaders.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Output/CopyPhotosThread.h"
#include "Output/CopyFile.h"
#include "Output/SaveAsFile.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/SettingsStore.h"
#include "Variables/ExpandVariables.h"

namespace {

OpenSaveAsDestinationsFn gOpenDestinations = nullptr;

// Disposes of the record on every way out of GetDestPathForCell, early returns and exceptions
// included.
struct RecordHolder {
  IPTCRec* rec = nullptr;
  ~RecordHolder() {
    if (rec) IPTCDisposeRecord(&rec);
  }
};

}  // namespace

void SetOpenSaveAsDestinations(OpenSaveAsDestinationsFn fn) { gOpenDestinations = fn; }

// A cell of 0 or more saves just that cell; a negative one saves the whole list in cells. The
// preferences, document, watermark and destinations pointers are borrowed, so they must outlive
// the job and its thread.
SaveAsThread::SaveAsThread(const SettingsStore& settings, KIVPrefs* prefs, CSKDoc* document,
                           const std::string& renameTemplate, long cell, const std::vector<uint32_t>& cells,
                           const std::string* watermarkSettings, CopyDestinations* destinations)
    : CProgressInfo(0),
      m_settings(settings),
      m_prefs(prefs),
      m_document(document),
      m_watermark(watermarkSettings),
      m_renameTemplate(renameTemplate),
      m_cell(cell),
      m_cells(cells),
      m_destinations(destinations) {}

// Start depends on this copy. The thread handle, the set of cleaned folders, the item name and the
// reason are not carried over, so the copy begins without them and its destructor has no thread to
// join.
SaveAsThread::SaveAsThread(const SaveAsThread& other)
    : CProgressInfo(other.m_showDelay),
      m_settings(other.m_settings),
      m_prefs(other.m_prefs),
      m_document(other.m_document),
      m_watermark(other.m_watermark),
      m_renameTemplate(other.m_renameTemplate),
      m_cell(other.m_cell),
      m_cells(other.m_cells),
      m_stepsTotal(other.m_stepsTotal),
      m_stepsDone(other.m_stepsDone),
      m_sequence(other.m_sequence),
      m_destinations(other.m_destinations),
      m_report(other.m_report) {
  m_dialog = other.m_dialog;
}

SaveAsThread::~SaveAsThread() {
  // Destroying the job waits for the worker, which still uses the borrowed pointers.
  if (m_thread && m_thread->joinable()) m_thread->join();
}

void SaveAsThread::Start() {
  if (m_thread) return;
  // The thread owns its copy, so from here on changes to this object's plain members do not reach
  // the worker.
  m_thread = std::make_unique<std::thread>([body = SaveAsThread(*this)]() mutable { body(); });
}

void SaveAsThread::operator()() {
  const bool paused = SKCache::CacheExists();
  // The flag is kept so that the resume below happens only if this job did the suspending.
  if (paused) SKCache::GetCache()->SuspendWorkers();
  AppUtils::LowerThreadPriority();
  ProgressDialogSetFinished(m_dialog, false);
  ProgressDialogSetTitle(m_dialog, "Saving selected Photos...");
  try {
    if (m_document) Run();
  } catch (...) {
    // An exception must not leave the thread function, which would terminate the program. Catching
    // it here also lets the cache workers resume and the dialog be marked finished.
    SKLog("Unexpected exception in SaveAsThread::operator()");
    ProgressDialogSetErrorCode(m_dialog, 8);
  }
  if (paused) SKCache::GetCache()->ResumeWorkers();
  ProgressDialogSetFinished(m_dialog, true);
}

// With 2 saved and 1 failed the text opens "1 of 3 photos could not be saved."; with no failures
// only the collected lines remain, and with none of those the text is empty.
std::string SaveAsReport::Text() const {
  std::string text;
  if (failed > 0)
    text = std::to_string(failed) + " of " + std::to_string(saved + failed) +
           (saved + failed == 1 ? " photo" : " photos") + " could not be saved.";
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

void SaveAsThread::Refuse(const std::string& reason) {
  // The first reason wins, so the specific one from GetDestPathForCell survives the general one
  // SaveOne offers afterwards.
  if (m_reason.empty()) m_reason = reason;
}

// Adds a remark without counting a failure, so the report can hold lines although each photo was
// saved.
void SaveAsThread::Note(const std::string& line) {
  m_report->lines.push_back(m_itemName + ": " + line);
  ProgressDialogSetMessage(m_dialog, "Saving " + m_itemName + ": " + line);
}

// Counts each call exactly once, as saved or as failed. The index is 1-based, and the reason is
// cleared first so that one photo's failure is not blamed on the next.
bool SaveAsThread::SaveOne(uint32_t cell, uint32_t index) {
  m_reason.clear();
  m_itemName = SKDoc_ItemName(m_document, cell);
  std::string folder;
  bool saved = false;
  if (!GetDestPathForCell(cell, folder)) {
    Refuse("its destination folder could not be made from the Save As settings");
  } else {
    CSequence::SetFolderPath(&m_sequence, PathUtils::GetParentPath(SKDoc_ItemPathname(m_document, cell)));
    CSequence::SetIndex(&m_sequence, index);
    // What a killed Save As into this folder left goes before this one writes there.
    if (m_cleanedFolders.insert(folder).second) CopyFile::RemoveLeftoverTemporaryFiles(folder);
    saved = SaveFile(*this, cell, folder, m_renameTemplate);
  }
  if (saved) {
    ++m_report->saved;
    return true;
  }
  ++m_report->failed;
  m_report->lines.push_back(m_itemName + " could not be saved: " +
                            (m_reason.empty() ? std::string("the new file could not be written") : m_reason) + ".");
  SKLog("Save As: %s", m_report->lines.back().c_str());
  return false;
}

void SaveAsThread::Run() {
  const SaveAsSettings& s = m_settings.saveAs;
  const uint32_t count = m_cell < 0 ? static_cast<uint32_t>(m_cells.size()) : 1;
  // Five progress steps per photo: 3 photos make 15.
  m_stepsTotal = 5 * static_cast<int>(count);
  m_stepsDone = 0;
  // The rename template counts only while renaming is on, and the stationery only while it is
  // applied. Otherwise 0 is passed below instead of the photo count.
  const bool usesSequence = (s.rename && HasSequenceVariable(m_renameTemplate)) ||
                            (s.applyStationeryPad && CSequence::StationeryHasSequenceVariable());
  CSequence::CopyGlobalSequence(&m_sequence, usesSequence ? count : 0);
  if (usesSequence) CSequence::SaveGlobalSequence();
  CSequence::SetTotal(&m_sequence, count);

  if (m_cell >= 0) {
    if (!SaveOne(static_cast<uint32_t>(m_cell), 1)) ProgressDialogSetErrorCode(m_dialog, 7);
  } else {
    // An empty list ends the job without an error code.
    if (m_cells.empty()) return;
    // One photo that cannot be saved does not keep the others from being saved.
    bool failed = false;
    for (size_t i = 0; i < m_cells.size(); ++i) {
      if (!SaveOne(m_cells[i], static_cast<uint32_t>(i + 1))) failed = true;
      // Asked after each photo, so the one in progress is completed first. An abort sets code 1
      // and returns before code 7 could be set; earlier failures still stand in the report.
      if (ProgressDialogDidUserAbort(m_dialog)) {
        ProgressDialogSetErrorCode(m_dialog, 1);
        return;
      }
    }
    if (failed) ProgressDialogSetErrorCode(m_dialog, 7);
  }
  ProgressDialogSetPercent(m_dialog, 100);
}

// Type 0 is the original's own folder, 3 the last used path, 1 a sub-folder of the original's
// folder and 2 a path below the chosen root. For types 1 and 2 the variables in the text are
// expanded per photo, so one job may write to several folders. An unknown type or an empty result
// returns false.
bool SaveAsThread::GetDestPathForCell(uint32_t cell, std::string& folder) {
  const SaveAsSettings& s = m_settings.saveAs;
  folder.clear();
  switch (s.destinationType) {
    case 0:
      folder = PathUtils::GetParentPath(SKDoc_ItemPathname(m_document, cell));
      break;
    case 3:
      folder = s.lastDestPath;
      break;
    case 1:
    case 2: {
      std::string text = s.destinationType == 1 ? s.createSubfolderPath : s.saveToFolderPath;
      SKDocImageInfoPtr info;
      bool usedCompanion = false;
      bool useRawPreview = s.allowRAWPreviewsAsSource;
      SKDoc_GetRenderImageInfo(m_prefs, m_document, cell, info, s.rawPlusJpegSource != 0, &usedCompanion,
                               &useRawPreview);
      if (!info) return false;
      RecordHolder record;
      record.rec = IPTCNewRecord();
      if (!record.rec) return false;
      SKDoc_LoadItemIntoIPTCRec(m_prefs, m_document, cell, record.rec);
      ::ExpandVariablesForImage(m_prefs, &m_sequence, info.get(), record.rec, false, false, false,
                                s.applyStationeryPad, nullptr, true, text);
      // Metadata may hold "..": the folder must stay inside its base.
      const std::string relative = MakeSafeRelativeFolder(text);
      const std::string base = s.destinationType == 1
                                   ? PathUtils::GetParentPath(SKDoc_ItemPathname(m_document, cell))
                                   : s.saveToFolderRoot;
      if (base.empty()) {
        Refuse("no destination folder is chosen in the Save As settings");
        return false;
      }
      // The path inside the chosen folder is optional; without one the files go
      // into the folder itself. A sub-folder must be named, or the files would
      // land beside their originals.
      if (relative.empty()) {
        if (s.destinationType == 1) {
          Refuse("the name of its sub-folder came out empty from \"" + s.createSubfolderPath + "\"");
          return false;
        }
        folder = base;
      } else {
        folder = PathUtils::AppendPathComponent(base, relative);
      }
      break;
    }
    default:
      return false;
  }
  return !folder.empty();
}

namespace {

// The movie frame picked for the next job; a scale of 0 means none is picked.
struct SaveAsMovieFrame {
  CSKDoc* document = nullptr;
  long cell = -1;
  int64_t value = 0;
  int32_t scale = 0;
} gSaveAsMovieFrame;

}  // namespace

void SetSaveAsMovieFrame(CSKDoc* document, long cell, int64_t value, int32_t scale) {
  // A scale of 0 or less withdraws an earlier choice.
  gSaveAsMovieFrame = scale > 0 ? SaveAsMovieFrame{document, cell, value, scale} : SaveAsMovieFrame{};
}

int RunSaveAsJob(const SettingsStore& settings, const KIVPrefs& prefs, WindowHandle* owner, CSKDoc* document,
                 long cell, const std::vector<uint32_t>& cells, const std::string* watermarkSettings,
                 CopyDestinations* destinations, SaveAsReport* report) {
  const SaveAsSettings& s = settings.saveAs;
  // The job's resolution and Exif settings go into a copy, leaving the caller's preferences
  // unchanged.
  KIVPrefs jobPrefs(prefs);
  jobPrefs.resolutionUnit = settings.fileHandling.pixelsPerInch ? 1 : 2;
  jobPrefs.saveAsResolutionUnit = jobPrefs.resolutionUnit;
  // The upper bound is the largest int16_t, so the cast cannot overflow: 5 becomes 10 and 40000
  // becomes 32767.
  jobPrefs.jpegResolution = jobPrefs.saveAsResolution = static_cast<int16_t>(std::clamp(s.resolution, 10, 32767));
  jobPrefs.preserveExif = s.preserveExif;
  const SaveAsMovieFrame frame = gSaveAsMovieFrame;
  // The choice is used up by this job even when it does not match, so it cannot leak into a later
  // one.
  gSaveAsMovieFrame = SaveAsMovieFrame{};
  // Only a single-cell job for the same document and cell takes the frame; a list job has a
  // negative cell and ignores it.
  const bool chosenFrame = frame.scale > 0 && frame.document == document && frame.cell == cell && cell >= 0;
  if (chosenFrame)
    KIVSetVideoFrameChoice(SKDoc_ItemPathname(document, uint32_t(cell)), frame.value, frame.scale);
  int code = 0;
  {
    // The job lives in its own block so that its destructor joins the worker before the frame
    // choice is reset, the destinations are read and jobPrefs goes away. The report must therefore
    // be copied out inside the block.
    SaveAsThread job(settings, &jobPrefs, document, GetRenameString(), cell, cells, watermarkSettings, destinations);
    AppUtils::SetBusy(true);
    code = RunProgressDialog(&job, owner);
    AppUtils::SetBusy(false);
    if (report) *report = job.Report();
  }
  if (chosenFrame) KIVSetVideoFrameChoice("", 0, 0);
  CSequence::SaveGlobalSequence();
  AppUtils::RescanAllDocuments(true);
  AppUtils::RefreshFavorites();
  AppUtils::RefreshNavigator();
  // Folders are opened only after a run with code 0, and only if an opener was registered and at
  // least one path was collected.
  if (code == 0 && s.openDestination && destinations && gOpenDestinations && !destinations->Paths().empty())
    gOpenDestinations(destinations->Paths());
  return code;
}
