// Carrying metadata or a crop from one photo to others: IPTC snapshots, the IPTC
// stationery pad and the crop clipboard. Main thread only; the crop paste of a
// selection runs its worker on a thread of its own behind the progress window.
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
#include "KIV/Records/KIVImageInfo.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/Records/KIVPrefs.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCSnapshots.h"
#include "Metadata/IPTCStationery.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Variables/CSequence.h"
#include "Variables/CodeReplacement.h"
#include "Variables/ExpandVariables.h"

namespace {

constexpr int kYesNoStyle = 4;
constexpr int kYesResult = 6;
constexpr float kCropPasteShowDelay = 1.5f;

KIVPrefs* Prefs() { return &KIVPrefs::GetGlobalKIVPrefs(); }

// The English text is the key of the localisation table and its default.
std::string Localized(const char* english) { return english; }

// A blank record released with the scope.
struct ScopedIPTCRec {
  ScopedIPTCRec() : rec(IPTCNewRecord()) {}
  ~ScopedIPTCRec() { IPTCDisposeRecord(&rec); }
  ScopedIPTCRec(const ScopedIPTCRec&) = delete;
  ScopedIPTCRec& operator=(const ScopedIPTCRec&) = delete;
  IPTCRec* rec;
};

// Sheet busy bit, application busy counter and a nested pause of the cache workers.
class BatchBracket {
 public:
  explicit BatchBracket(CContactSheetView& view) : m_view(view) {
    m_view.SetModalOperationInProgress(m_view.ModalOperationInProgress() | kContactSheetBusyBatchEdit);
    m_view.FireProgressTimer();
    AppUtils::SetBusy(true);
    if (SKCache::CacheExists()) {
      SKCache::GetCache()->SuspendWorkers();
      m_suspended = true;
    }
  }
  // Resumes the cache workers when they were paused; safe to call twice.
  void ResumeCache() {
    if (m_suspended) SKCache::GetCache()->ResumeWorkers();
    m_suspended = false;
  }
  ~BatchBracket() {
    ResumeCache();
    AppUtils::SetBusy(false);
    m_view.SetModalOperationInProgress(m_view.ModalOperationInProgress() & ~uint32_t{kContactSheetBusyBatchEdit});
  }
  BatchBracket(const BatchBracket&) = delete;
  BatchBracket& operator=(const BatchBracket&) = delete;

 private:
  CContactSheetView& m_view;
  bool m_suspended = false;
};

void LogBatchException(const char* selector, const char* description) {
  SKLog("Unexpected exception in CContactSheetView->%s", selector);
  if (description) SKLog("Exception description: %s", description);
}

void ApplyStationeryToCell(ContactSheetViewRef view, IPTCRec* stationery, uint32_t documentCell) {
  if (view) static_cast<CContactSheetView*>(view)->DoApplyIPTCStationeryToDocumentCell(stationery, documentCell);
}

}  // namespace

// ---- IPTC snapshots ----

void CContactSheetView::TakeIPTCSnapshot() {
  m_contextDocumentCell = FirstSelectedCell();
  OnContextTakeSnapshot();
}

void CContactSheetView::OnContextTakeSnapshot() {
  const uint32_t cell = m_contextDocumentCell;
  m_contextDocumentCell = kNoCell;
  if (!m_pDocument || cell == kNoCell) return;
  SKImageInfoPtr info;
  m_pDocument->ItemImageInfoPtr(cell, info, Prefs());
  if (!info) return;
  ScopedIPTCRec record;
  if (record.rec && m_pDocument->LoadItemIntoIPTCRec(cell, record.rec, Prefs())) AddIPTCSnapshot(record.rec);
}

void CContactSheetView::DoPasteIPTCInfoSnapshotToDocumentCell(unsigned long snapshotIndex,
                                                              unsigned long documentCell) {
  if (!m_pDocument || documentCell >= kNoCell) return;
  const uint32_t cell = static_cast<uint32_t>(documentCell);
  if (!m_pDocument->ItemCanUpdateIPTC(cell, Prefs())) return;
  SKImageInfoPtr info;
  m_pDocument->ItemImageInfoPtr(cell, info, Prefs());
  if (info) {
    ScopedIPTCRec record;
    if (record.rec && m_pDocument->LoadItemIntoIPTCRec(cell, record.rec, Prefs())) {
      // A paste never changes when the photo was made.
      VTDateTime created;
      KIVGetImageDateTime(info.get(), record.rec, &created);
      ApplyIPTCSnapshot(record.rec, snapshotIndex, info.get());
      IPTCSetDateCreated(record.rec, created);
      m_pDocument->SaveItemIPTCRecord(cell, record.rec, Prefs());
    }
  }
  SetNeedsDisplay();
}

void CContactSheetView::DoPasteIPTCSnapshotToSelectedCells(unsigned long snapshotIndex) {
  const uint32_t selected = NumItemsSelected();
  const uint32_t count = m_grid.VisibleCellCount();
  uint32_t done = 0;
  {
    BatchBracket bracket(*this);
    try {
      for (uint32_t v = 0; v < count && v < m_grid.VisibleCellCount(); ++v) {
        const uint32_t cell = m_viewItems[v];
        if (!m_pDocument || !(m_pDocument->ItemSelection(cell) & 1)) continue;
        DoPasteIPTCInfoSnapshotToDocumentCell(snapshotIndex, cell);
        ++done;
        SetStatus(StringPrintf(Localized("Pasted %ld of %ld").c_str(), static_cast<long>(done),
                               static_cast<long>(selected)));
      }
    } catch (const std::exception& e) {
      LogBatchException("doPasteIPTCSnapshotToSelectedCells:", e.what());
    } catch (...) {
      LogBatchException("doPasteIPTCSnapshotToSelectedCells:", nullptr);
    }
  }
  SetStatusSelected(NumItemsSelected());
}

void CContactSheetView::PasteIPTCSnapshot() {
  const uint32_t selected = NumItemsSelected();
  if (selected == 1) DoPasteIPTCInfoSnapshotToDocumentCell(0, FirstSelectedCell());
  else if (selected > 1) DoPasteIPTCSnapshotToSelectedCells(0);
  SetNeedsDisplay();
}

void CContactSheetView::OnContextPasteSnapshot(unsigned long snapshotIndex) {
  const uint32_t cell = m_contextDocumentCell;
  if (m_pDocument && cell != kNoCell) {
    const bool contextSelected = (m_pDocument->ItemSelection(cell) & 1) != 0;
    if (!contextSelected || NumItemsSelected() == 1) {
      DoPasteIPTCInfoSnapshotToDocumentCell(snapshotIndex, cell);
    } else if (AppUtils::IsOptionKeyDown() ||
               GetAfxMessageBoxSeam().AfxMessageBox(
                   Localized("Are you sure you want to paste the fields captured in the IPTC Snapshot to all of "
                             "the selected photos?"),
                   kYesNoStyle, 0) == kYesResult) {
      DoPasteIPTCSnapshotToSelectedCells(snapshotIndex);
    }
  }
  m_contextDocumentCell = kNoCell;
  SetNeedsDisplay();
}

// ---- IPTC stationery ----

void CContactSheetView::DoApplyIPTCStationeryToDocumentCell(IPTCRec* stationery, unsigned long documentCell) {
  if (m_pDocument && stationery && documentCell < kNoCell) {
    const uint32_t cell = static_cast<uint32_t>(documentCell);
    KIVPrefs* prefs = Prefs();
    if (SKDoc_ItemCanUpdateIPTC(prefs, m_pDocument, cell)) {
      ScopedIPTCRec record;
      SKDocImageInfoPtr info;
      if (record.rec && SKDoc_LoadItemIntoIPTCRec(prefs, m_pDocument, cell, record.rec))
        SKDoc_ItemImageInfoPtr(prefs, m_pDocument, cell, info);
      if (info) {
        CSequence::ClearUsed(nullptr);
        VTDateTime capture;
        info->GetCaptureDate(capture);
        IPTCApplyStationery(stationery, record.rec, KIVCaptureDateIsStated(info.get()) ? &capture : nullptr,
                            &info->fileDate);
        ExpandVariablesInIPTCRecord(prefs, nullptr, info.get(), record.rec);
        CodeReplacement::ReplaceCodesInIPTCRecord(record.rec);
        if (!SKDoc_SaveItemIPTCRecord(prefs, m_pDocument, cell, record.rec))
          GetAfxMessageBoxSeam().AfxMessageBox(Localized("Error: Unable to save IPTC info."), MB_OK, 0);
        if (CSequence::AdvanceIfUsed(nullptr, true)) CSequence::SaveGlobalSequence();
      }
    }
  }
  SetNeedsDisplay();
}

IPTCRec* CContactSheetView::LoadFlaggedStationeryPad() {
  IPTCRec* pad = IPTCNewRecord();
  if (!pad) return nullptr;
  if (!IPTC_XMP_Utils::LoadStationeryPad(Prefs(), pad)) {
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

void CContactSheetView::ApplyStationeryToSelectedPhotos() {
  SetApplyStationeryToCellFn(&ApplyStationeryToCell);
  if (IPTCRec* pad = LoadFlaggedStationeryPad()) {
    ApplyStationeryToSelection(Prefs(), nullptr, Handle(), pad);
    IPTCDisposeRecord(&pad);
  }
  SetNeedsDisplay();
}

void CContactSheetView::OnContextApplyIPTCStationery() {
  SetApplyStationeryToCellFn(&ApplyStationeryToCell);
  const bool optionDown = AppUtils::IsOptionKeyDown();
  const uint32_t cell = m_contextDocumentCell;
  if (IPTCRec* pad = LoadFlaggedStationeryPad()) {
    if (m_pDocument && cell != kNoCell) {
      const bool contextSelected = (m_pDocument->ItemSelection(cell) & 1) != 0;
      if (!contextSelected || NumItemsSelected() == 1) {
        DoApplyIPTCStationeryToDocumentCell(pad, cell);
      } else if (optionDown ||
                 GetAfxMessageBoxSeam().AfxMessageBox(
                     Localized("Are you sure you want to apply the IPTC Stationery Pad to all of the selected photos?"),
                     kYesNoStyle, 0) == kYesResult) {
        ApplyStationeryToSelection(Prefs(), nullptr, Handle(), pad);
      }
    }
    IPTCDisposeRecord(&pad);
  }
  m_contextDocumentCell = kNoCell;
  SetNeedsDisplay();
}

// ---- Crops ----

void CContactSheetView::OnContextCopyCrop() {
  const uint32_t cell = m_contextDocumentCell;
  m_contextDocumentCell = kNoCell;
  if (!m_pDocument || cell == kNoCell) return;
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  if (!SKDoc_ItemNormalizedCrop(Prefs(), m_pDocument, cell, &crop, true)) return;
  // A full-frame rectangle is no crop to copy, whatever its angle.
  if (crop.left == 0 && crop.top == 0 && crop.right == 1 && crop.bottom == 1) return;
  SetDefaultNormalizedCrop(crop);
}

void CContactSheetView::OnContextPasteCrop() {
  if (!m_pDocument || m_contextDocumentCell == kNoCell) return;
  if (HasDefaultNormalizedCrop()) {
    const KIVNormalizedCrop crop;
    SKDoc_SetItemNormalizedCrop(Prefs(), m_pDocument, m_contextDocumentCell, &crop, true, true);
  }
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextPasteCropSelected() {
  m_contextDocumentCell = kNoCell;
  if (!HasDefaultNormalizedCrop() || !m_pDocument) return;
  std::vector<unsigned long> selected;
  SelectedCellsInSortedOrder(&selected);
  std::vector<uint32_t> cells(selected.begin(), selected.end());
  {
    BatchBracket bracket(*this);
    try {
      PasteCropWorker worker(m_pDocument, &cells);
      RunThreadedWorker(nullptr, m_pDocument, &worker, kCropPasteShowDelay);
    } catch (const std::exception& e) {
      LogBatchException("onContextPasteCropSelected:", e.what());
    } catch (...) {
      LogBatchException("onContextPasteCropSelected:", nullptr);
    }
  }
  SetNeedsDisplay();
}
