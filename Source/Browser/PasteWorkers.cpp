/*
 * Runs the two paste commands over a set of cells. The crop worker is driven step by step: each
 * DoWork call handles one cell and advances an index that IsDone, the percentage and the message
 * all read. The stationery run goes through a replaceable function pointer whose fallback calls a
 * second, per-cell pointer for each selected cell.
 */
#include "Browser/PasteWorkers.h"

#include <exception>

#include "Browser/ContactSheetGridModel.h"
#include "Document/CSKDoc.h"
#include "Document/SKDocAccess.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"

PasteCropWorker::PasteCropWorker(CSKDoc* document, const std::vector<uint32_t>* cells)
    : m_document(document), m_cells(cells), m_prefs(KIVPrefs::Of(document->Settings())), m_crop() {}

// A null list counts as finished, which also keeps DoWork from dereferencing it.
bool PasteCropWorker::IsDone() { return !m_cells || m_nextIndex >= m_cells->size(); }

int PasteCropWorker::GetPercentComplete() {
  if (!m_cells || m_cells->empty()) return 0;
  // The fraction is cut, not rounded: 2 of 3 gives 66, and 100 appears only once every item is
  // done.
  return static_cast<int>(static_cast<double>(m_nextIndex) / static_cast<double>(m_cells->size()) * 100.0);
}

void PasteCropWorker::GetProgressMessage(std::string& message) {
  try {
    message = StringPrintf("Setting Crop on %lu of %lu", static_cast<unsigned long>(m_nextIndex),
                           static_cast<unsigned long>(m_cells ? m_cells->size() : 0));
  } catch (...) {
  }
}

bool PasteCropWorker::DoWork() {
  if (IsDone()) return true;
  const uint32_t cell = (*m_cells)[m_nextIndex];
  try {
    if (SKDoc_ItemCapabilities(m_document, cell) & kItemCapabilityCrop)
      SKDoc_SetItemNormalizedCrop(&m_prefs, m_document, cell, &m_crop, true, true);
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in PasteCropWorker->DoWork:");
    SKLog("Exception description: %s", e.what());
  } catch (...) {
    SKLog("Unexpected exception in PasteCropWorker->DoWork:");
  }
  // The index advances after a skipped item or an exception too; otherwise a failing item would be
  // retried forever and the run would never end.
  ++m_nextIndex;
  return true;
}

namespace {

ApplyStationeryToCellFn gApplyToCell = nullptr;

// Until the IPTC dialogs install their threaded run, the pad goes to each selected
// item on the main thread.
void ApplyOnMainThread(KIVPrefs*, void*, ContactSheetViewRef view, IPTCRec* stationery) {
  // Until a per-cell function is installed the fallback does nothing.
  if (!view || !stationery || !gApplyToCell) return;
  // The selection is copied into a list first, so the loop doesn't depend on the view's selection
  // while items are being changed.
  std::vector<unsigned long> cells;
  view->SelectedCellsInSortedOrder(&cells);
  for (unsigned long cell : cells) gApplyToCell(view, stationery, static_cast<uint32_t>(cell));
}

ApplyStationeryToSelectionFn gApplyToSelection = &ApplyOnMainThread;

}  // namespace

void SetApplyStationeryToSelectionFn(ApplyStationeryToSelectionFn fn) {
  // Null maps back to the fallback, so the pointer is never null and ApplyStationeryToSelection
  // can call it unchecked.
  gApplyToSelection = fn ? fn : &ApplyOnMainThread;
}

void ApplyStationeryToSelection(KIVPrefs* prefs, void* progress, ContactSheetViewRef view, IPTCRec* stationery) {
  gApplyToSelection(prefs, progress, view, stationery);
}

void SetApplyStationeryToCellFn(ApplyStationeryToCellFn fn) { gApplyToCell = fn; }
