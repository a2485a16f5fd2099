/*
 * Writes IPTC snapshots, IPTC stationery and crops into the photos of one grid, either into a
 * single cell or into the selected cells. The grid model supplies the document, the shown order
 * and the listener, and the document holds the selection bits. The snapshot and stationery
 * commands end in a per-cell method that loads the photo's record, changes it and saves it.
 * Stationery for a selection leaves through a free function and comes back through a registered
 * callback. Snapshot and crop batches run inside a BatchBracket and log exceptions instead of
 * passing them on.
 */
#include "Browser/ContactSheetGridPaste.h"

#include <exception>

#include "Browser/PasteWorkers.h"
#include "Cache/SKCache.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtils.h"
#include "Foundation/KIVDefaults.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/ThreadedWorker.h"
#include "KIV/KIVCaptureDates.h"
#include "KIV/KIVMetadataLoad.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Settings/SettingsStore.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCSnapshots.h"
#include "Metadata/IPTCStationery.h"
#include "Variables/CSequence.h"
#include "Variables/CodeReplacement.h"
#include "Variables/ExpandVariables.h"

namespace {

constexpr uint32_t kNoCell = kGridNoCell;
constexpr float kCropPasteShowDelay = 1.5f;

// The snapshot of the settings the grid's document works with; a grid showing no
// document has no photo to change, and reads the stationery pad with the current store's.
KIVPrefs* Prefs(const ContactSheetGridModel& grid) {
  CSKDoc* document = grid.Document();
  // The address of a reference, so callers need no null test. It is looked up again on each call
  // and so follows the document the grid shows at that moment.
  return &KIVPrefs::Of(document ? document->Settings() : SettingsStore::Current());
}

// The English text is the key of the localisation table and its default.
std::string Localized(const char* english) { return english; }

// A blank record released with the scope.
struct ScopedIPTCRec {
  // `rec` can be null when no record could be made, so users of this type test it before loading
  // into it.
  ScopedIPTCRec() : rec(IPTCNewRecord()) {}
  ~ScopedIPTCRec() { IPTCDisposeRecord(&rec); }
  // A copy would share the pointer, and both destructors would dispose of the same record.
  ScopedIPTCRec(const ScopedIPTCRec&) = delete;
  ScopedIPTCRec& operator=(const ScopedIPTCRec&) = delete;
  IPTCRec* rec;
};

// The grid's busy bit, the application's busy counter and a nested pause of the
// cache workers.
class BatchBracket {
 public:
  explicit BatchBracket(ContactSheetGridListener* listener) : m_listener(listener) {
    if (m_listener) m_listener->GridBusy(true);
    AppUtils::SetBusy(true);
    // Only a cache that already exists is paused. `m_suspended` remembers this, so the destructor
    // resumes only what this bracket suspended and the nested pauses stay balanced.
    if (SKCache::CacheExists()) {
      SKCache::GetCache()->SuspendWorkers();
      m_suspended = true;
    }
  }
  // Undoes the constructor's steps in reverse order: the workers run again before the grid stops
  // showing that it is busy.
  ~BatchBracket() {
    if (m_suspended) SKCache::GetCache()->ResumeWorkers();
    AppUtils::SetBusy(false);
    if (m_listener) m_listener->GridBusy(false);
  }
  BatchBracket(const BatchBracket&) = delete;
  BatchBracket& operator=(const BatchBracket&) = delete;

 private:
  // Not owned, may be null, and must outlive the bracket because the destructor calls it again.
  ContactSheetGridListener* m_listener;
  bool m_suspended = false;
};

// `description` is null for an exception that does not derive from std::exception; then only the
// first line is logged.
void LogBatchException(const char* selector, const char* description) {
  SKLog("Unexpected exception in CContactSheetView->%s", selector);
  if (description) SKLog("Exception description: %s", description);
}

// Any answer other than Yes counts as a refusal.
bool AskAboutSelection(const char* question) {
  return GetAfxMessageBoxSeam().AfxMessageBox(Localized(question), MB_YESNO, 0) == IDYES;
}

}  // namespace

void ContactSheetGridPaste::NeedsDisplay() {
  if (ContactSheetGridListener* listener = m_grid.Listener()) listener->GridNeedsDisplay();
}

// ---- IPTC snapshots ----

void ContactSheetGridPaste::TakeSnapshot(uint32_t documentCell) {
  CSKDoc* document = m_grid.Document();
  if (!document || documentCell == kNoCell) return;
  SKImageInfoPtr info;
  document->ItemImageInfoPtr(documentCell, info, Prefs(m_grid));
  if (!info) return;
  ScopedIPTCRec record;
  if (record.rec && document->LoadItemIntoIPTCRec(documentCell, record.rec, Prefs(m_grid))) AddIPTCSnapshot(record.rec);
}

void ContactSheetGridPaste::PasteSnapshotToCell(unsigned long snapshotIndex, unsigned long documentCell) {
  CSKDoc* document = m_grid.Document();
  // Tested before the cast: where unsigned long has 64 bits, 0x100000000 would otherwise narrow to
  // cell 0 and change the wrong photo.
  if (!document || documentCell >= kNoCell) return;
  const uint32_t cell = static_cast<uint32_t>(documentCell);
  if (!document->ItemCanUpdateIPTC(cell, Prefs(m_grid))) return;
  SKImageInfoPtr info;
  document->ItemImageInfoPtr(cell, info, Prefs(m_grid));
  if (info) {
    ScopedIPTCRec record;
    if (record.rec && document->LoadItemIntoIPTCRec(cell, record.rec, Prefs(m_grid))) {
      // A paste never changes when the photo was made.
      VTDateTime created;
      // Taken from the photo and its record before the snapshot is applied, because
      // ApplyIPTCSnapshot may change the record it is read from.
      KIVGetImageDateTime(info.get(), record.rec, &created);
      ApplyIPTCSnapshot(record.rec, snapshotIndex, info.get());
      // Has to come after ApplyIPTCSnapshot and before the save, so that this date replaces
      // whatever the snapshot put there.
      IPTCSetDateCreated(record.rec, created);
      document->SaveItemIPTCRecord(cell, record.rec, Prefs(m_grid));
    }
  }
  NeedsDisplay();
}

void ContactSheetGridPaste::PasteSnapshotToSelection(unsigned long snapshotIndex, uint32_t selectedShown) {
  const uint32_t count = m_grid.VisibleCellCount();
  ContactSheetGridListener* listener = m_grid.Listener();
  uint32_t done = 0;
  {
    // The inner scope ends the busy state and resumes the cache workers before the status line is
    // restored below.
    BatchBracket bracket(listener);
    // An exception ends the whole run: if the third of five cells throws, the first two stay
    // pasted and the last two are not tried.
    try {
      // `count` fixes the upper limit at the start; the second test keeps `v` inside the shown
      // list should it shrink during the run.
      for (uint32_t v = 0; v < count && v < m_grid.VisibleCellCount(); ++v) {
        const uint32_t cell = m_grid.ViewItems()[v];
        CSKDoc* document = m_grid.Document();
        if (!document || !(document->ItemSelection(cell) & 1)) continue;
        PasteSnapshotToCell(snapshotIndex, cell);
        // Counts cells handed on, including those PasteSnapshotToCell leaves unchanged because
        // their IPTC cannot be updated.
        ++done;
        if (listener)
          listener->GridStatus(StringPrintf(Localized("Pasted %ld of %ld").c_str(), static_cast<long>(done),
                                            static_cast<long>(selectedShown)));
      }
    } catch (const std::exception& e) {
      LogBatchException("doPasteIPTCSnapshotToSelectedCells:", e.what());
    } catch (...) {
      LogBatchException("doPasteIPTCSnapshotToSelectedCells:", nullptr);
    }
  }
  // Replaces the last progress words, such as "Pasted 3 of 3", and also runs after a logged
  // exception.
  if (listener) listener->GridShowSelectionStatus();
}

// Uses the snapshot at index 0. One selected photo is pasted directly, without busy state or
// progress; with none selected the grid is only redrawn.
void ContactSheetGridPaste::PasteSnapshot(uint32_t selectedShown, uint32_t firstSelected) {
  if (selectedShown == 1) PasteSnapshotToCell(0, firstSelected);
  else if (selectedShown > 1) PasteSnapshotToSelection(0, selectedShown);
  NeedsDisplay();
}

void ContactSheetGridPaste::PasteSnapshotAtContext(unsigned long snapshotIndex, uint32_t contextCell,
                                                   uint32_t selectedShown) {
  CSKDoc* document = m_grid.Document();
  if (document && contextCell != kNoCell) {
    const bool contextSelected = (document->ItemSelection(contextCell) & 1) != 0;
    // A cell outside the selection is pasted alone: with three photos selected, a command on a
    // fourth changes just that one. On one of the three, all three are meant, so the question
    // comes first unless Option is down.
    if (!contextSelected || selectedShown == 1) {
      PasteSnapshotToCell(snapshotIndex, contextCell);
    } else if (AppUtils::IsOptionKeyDown() ||
               AskAboutSelection("Are you sure you want to paste the fields captured in the IPTC Snapshot to all of "
                                 "the selected photos?")) {
      PasteSnapshotToSelection(snapshotIndex, selectedShown);
    }
  }
  NeedsDisplay();
}

// ---- IPTC stationery ----

void ContactSheetGridPaste::ApplyStationeryToCell(IPTCRec* stationery, unsigned long documentCell) {
  CSKDoc* document = m_grid.Document();
  if (document && stationery && documentCell < kNoCell) {
    const uint32_t cell = static_cast<uint32_t>(documentCell);
    KIVPrefs* prefs = Prefs(m_grid);
    if (SKDoc_ItemCanUpdateIPTC(prefs, document, cell)) {
      ScopedIPTCRec record;
      SKDocImageInfoPtr info;
      // The image info is fetched only after the record has loaded, so a non-null `info` below
      // also means that the record is usable.
      if (record.rec && SKDoc_LoadItemIntoIPTCRec(prefs, document, cell, record.rec))
        SKDoc_ItemImageInfoPtr(prefs, document, cell, info);
      if (info) {
        // Cleared before the variables are expanded, so that AdvanceIfUsed below answers for this
        // photo and not for an earlier one.
        CSequence::ClearUsed(nullptr);
        VTDateTime capture;
        info->GetCaptureDate(capture);
        // The capture date is passed only when the photo states one; otherwise the pointer is
        // null. The file date is passed either way.
        IPTCApplyStationery(stationery, record.rec, KIVCaptureDateIsStated(info.get()) ? &capture : nullptr,
                            &info->fileDate);
        ExpandVariablesInIPTCRecord(prefs, nullptr, info.get(), record.rec);
        // Runs after the variables are expanded, so codes in the text they brought in are replaced
        // too.
        CodeReplacement::ReplaceCodesInIPTCRecord(record.rec);
        if (!SKDoc_SaveItemIPTCRecord(prefs, document, cell, record.rec))
          GetAfxMessageBoxSeam().AfxMessageBox(Localized("Error: Unable to save IPTC info."), MB_OK, 0);
        if (CSequence::AdvanceIfUsed(nullptr, true)) CSequence::SaveGlobalSequence();
      }
    }
  }
  NeedsDisplay();
}

// The caller owns the returned record and must dispose of it. Null means there is nothing to
// apply; the user is told here only when the pad loaded but has no flagged field.
IPTCRec* ContactSheetGridPaste::LoadFlaggedStationeryPad(KIVPrefs* prefs) {
  IPTCRec* pad = IPTCNewRecord();
  if (!pad) return nullptr;
  if (!IPTC_XMP_Utils::LoadStationeryPad(prefs, pad)) {
    IPTCDisposeRecord(&pad);
    return nullptr;
  }
  if (!IPTCHasFlaggedFields(pad)) {
    GetAfxMessageBoxSeam().AfxMessageBox(
        Localized("The IPTC Stationery Pad has no fields set to apply.  Please set some \"apply\" checkboxes in "
                  "the IPTC Stationery Pad dialog and try again."),
        MB_OK, 0);
    IPTCDisposeRecord(&pad);
    return nullptr;
  }
  return pad;
}

// Has the plain function form that the callback needs, so it builds a short-lived
// ContactSheetGridPaste around the view's grid. A view without a grid is skipped.
void ContactSheetGridPaste::ApplyStationeryToViewCell(ContactSheetViewRef view, IPTCRec* stationery,
                                                      uint32_t documentCell) {
  if (ContactSheetGridModel* grid = view)
    ContactSheetGridPaste(*grid, view).ApplyStationeryToCell(stationery, documentCell);
}

void ContactSheetGridPaste::ApplyStationeryToSelection() {
  // Registered before the free ApplyStationeryToSelection runs, since that is how its work reaches
  // ApplyStationeryToCell. The leading `::` below is needed, as the plain name would find this
  // member function.
  SetApplyStationeryToCellFn(&ApplyStationeryToViewCell);
  if (IPTCRec* pad = LoadFlaggedStationeryPad(Prefs(m_grid))) {
    ::ApplyStationeryToSelection(Prefs(m_grid), nullptr, m_view, pad);
    IPTCDisposeRecord(&pad);
  }
  NeedsDisplay();
}

void ContactSheetGridPaste::ApplyStationeryAtContext(uint32_t contextCell, uint32_t selectedShown) {
  SetApplyStationeryToCellFn(&ApplyStationeryToViewCell);
  // Read before the pad is loaded, so Option still counts if the key is released in the meantime.
  const bool optionDown = AppUtils::IsOptionKeyDown();
  if (IPTCRec* pad = LoadFlaggedStationeryPad(Prefs(m_grid))) {
    CSKDoc* document = m_grid.Document();
    if (document && contextCell != kNoCell) {
      const bool contextSelected = (document->ItemSelection(contextCell) & 1) != 0;
      if (!contextSelected || selectedShown == 1) {
        ApplyStationeryToCell(pad, contextCell);
      } else if (optionDown ||
                 AskAboutSelection("Are you sure you want to apply the IPTC Stationery Pad to all of the selected "
                                   "photos?")) {
        ::ApplyStationeryToSelection(Prefs(m_grid), nullptr, m_view, pad);
      }
    }
    // Reached on every path through this block, including a declined question and a missing
    // document.
    IPTCDisposeRecord(&pad);
  }
  NeedsDisplay();
}

// ---- Crops ----

void ContactSheetGridPaste::CopyCrop(uint32_t contextCell) {
  CSKDoc* document = m_grid.Document();
  if (!document || contextCell == kNoCell) return;
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  if (!SKDoc_ItemNormalizedCrop(Prefs(m_grid), document, contextCell, &crop, true)) return;
  // A full-frame rectangle is no crop to copy, whatever its angle.
  if (crop.left == 0 && crop.top == 0 && crop.right == 1 && crop.bottom == 1) return;
  SetDefaultNormalizedCrop(crop);
}

void ContactSheetGridPaste::PasteCrop(uint32_t contextCell) {
  CSKDoc* document = m_grid.Document();
  if (!document || contextCell == kNoCell) return;
  if (HasDefaultNormalizedCrop()) {
    const KIVNormalizedCrop crop;
    SKDoc_SetItemNormalizedCrop(Prefs(m_grid), document, contextCell, &crop, true, true);
  }
}

void ContactSheetGridPaste::PasteCropToSelection() {
  CSKDoc* document = m_grid.Document();
  if (!HasDefaultNormalizedCrop() || !document) return;
  std::vector<unsigned long> selected;
  m_grid.SelectedCellsInSortedOrder(&selected);
  // Copies the selection in display order before the work starts, so later selection changes do
  // not alter the list. It is declared outside the block below because the worker gets its address
  // and must not outlive it.
  std::vector<uint32_t> cells(selected.begin(), selected.end());
  {
    BatchBracket bracket(m_grid.Listener());
    try {
      PasteCropWorker worker(document, &cells);
      RunThreadedWorker(nullptr, document, &worker, kCropPasteShowDelay);
    } catch (const std::exception& e) {
      LogBatchException("onContextPasteCropSelected:", e.what());
    } catch (...) {
      LogBatchException("onContextPasteCropSelected:", nullptr);
    }
  }
  NeedsDisplay();
}
