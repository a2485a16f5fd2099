// The paste commands of the context menu and the main menu: the grid's paste
// (Browser/ContactSheetGridPaste.h) does the work; the widget passes the item the
// menu opened on and its own count of the selection, and forgets the item after.
// Main thread only.
#include "Browser/ContactSheetGridPaste.h"
#include "Source_GTK/Browser/CContactSheetView.h"

ContactSheetGridPaste CContactSheetView::Paste() { return ContactSheetGridPaste(m_grid, Handle()); }

// ---- The listener's busy bracket ----

void CContactSheetView::GridBusy(bool busy) {
  if (busy) {
    m_modalOperationInProgress |= kContactSheetBusyBatchEdit;
    FireProgressTimer();
  } else {
    m_modalOperationInProgress &= ~uint32_t{kContactSheetBusyBatchEdit};
  }
}

void CContactSheetView::GridShowSelectionStatus() { SetStatusSelected(NumItemsSelected()); }

// ---- IPTC snapshots ----

void CContactSheetView::TakeIPTCSnapshot() {
  m_contextDocumentCell = FirstSelectedCell();
  OnContextTakeSnapshot();
}

void CContactSheetView::OnContextTakeSnapshot() {
  const uint32_t cell = m_contextDocumentCell;
  m_contextDocumentCell = kNoCell;
  Paste().TakeSnapshot(cell);
}

void CContactSheetView::PasteIPTCSnapshot() { Paste().PasteSnapshot(NumItemsSelected(), FirstSelectedCell()); }

void CContactSheetView::OnContextPasteSnapshot(unsigned long snapshotIndex) {
  Paste().PasteSnapshotAtContext(snapshotIndex, m_contextDocumentCell, NumItemsSelected());
  m_contextDocumentCell = kNoCell;
}

// ---- IPTC stationery ----

void CContactSheetView::ApplyStationeryToSelectedPhotos() { Paste().ApplyStationeryToSelection(); }

void CContactSheetView::OnContextApplyIPTCStationery() {
  Paste().ApplyStationeryAtContext(m_contextDocumentCell, NumItemsSelected());
  m_contextDocumentCell = kNoCell;
}

// ---- Crops ----

void CContactSheetView::OnContextCopyCrop() {
  const uint32_t cell = m_contextDocumentCell;
  m_contextDocumentCell = kNoCell;
  Paste().CopyCrop(cell);
}

void CContactSheetView::OnContextPasteCrop() {
  // Without an item the menu's item stays for the next command.
  if (!m_pDocument || m_contextDocumentCell == kNoCell) return;
  Paste().PasteCrop(m_contextDocumentCell);
  m_contextDocumentCell = kNoCell;
}

void CContactSheetView::OnContextPasteCropSelected() {
  m_contextDocumentCell = kNoCell;
  Paste().PasteCropToSelection();
}
