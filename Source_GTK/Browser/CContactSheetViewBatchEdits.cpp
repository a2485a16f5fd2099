// The bracket around the grid model's batch edits of the selection (colour class,
// rating, tag, rotation), their single-item forms for the context menu and the
// hover buttons, and deleting photos. Main thread only; the model's selection
// workers run on the threaded runner's thread behind the modal progress window
// while this thread waits in it.
#include <exception>

#include "Browser/SelectionWorkers.h"
#include "Cache/SKCache.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtilsTrash.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/ThreadedWorker.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Framework/AfxMessageBox.h"

namespace {

// This is a single bit in the mask that ItemCapabilities returns, so it is tested with & and not
// compared for equality.
constexpr uint32_t kCapabilityRotate = 0x01;
constexpr int kDeleteQuestionStyle = 0x21;  // OK and Cancel with the question icon

// English text is its own key until the program carries translations.
const char* Localized(const char* key) { return key; }

KIVPrefs* GlobalPrefs() { return &KIVPrefs::GetGlobalKIVPrefs(); }

// One item gets a sentence without a number, and larger counts are formatted in. With count 3 and
// the Trash preference on, the text reads "move the 3 selected items to the Trash?".
std::string DeleteQuestion(uint32_t count) {
  const bool toTrash = DiskUtils::GetMoveDeletedToRecycleBin();
  if (count == 1)
    return Localized(toTrash ? "Are you sure you want to move the selected item to the Trash?"
                             : "Are you sure you want to permanently delete the selected item?");
  // The cast matches %lu, which reads an unsigned long. Passing the narrower uint32_t would be
  // undefined where the two sizes differ.
  return StringPrintf(Localized(toTrash ? "Are you sure you want to move the %lu selected items to the Trash?"
                                        : "Are you sure you want to permanently delete the %lu selected items?"),
                      static_cast<unsigned long>(count));
}

// True when the user agreed, or was not to be asked.
bool ConfirmDelete(uint32_t count, const char* title) {
  // Either the stored preference or a held Option key skips the question, and the caller then goes
  // straight on to delete.
  if (StoredFileHandlingSetting(CPreferences::GetPreferences(), &FileHandlingSettings::neverWarnWhenDeleting) ||
      AppUtils::IsOptionKeyDown())
    return true;
  const Glib::ustring shownTitle = Localized(title);
  // Any answer other than OK, including a dismissed box, counts as a refusal.
  return AfxMessageBox(&shownTitle, DeleteQuestion(count), kDeleteQuestionStyle, 0) == IDOK;
}

}  // namespace

// ---- The bracket around the model's batch edits ----

void CContactSheetView::GridRunBatchEdit(const char* selector, const std::function<void()>& work) {
  // The bit is or-ed in and later masked out on its own, so other operations' bits in the same
  // field survive this bracket.
  m_modalOperationInProgress |= kContactSheetBusyBatchEdit;
  FireProgressTimer();
  AppUtils::SetBusy(true);
  // Declared outside the try so that the workers can be resumed after an exception too. It stays
  // null when no cache exists, and then nothing is resumed.
  SKCache* suspended = nullptr;
  try {
    if (SKCache::CacheExists()) {
      suspended = SKCache::GetCache();
      if (suspended) suspended->SuspendWorkers();
    }
    work();
  } catch (const std::exception& e) {
    // The exception ends here, after logging. Letting it pass on would skip the lines below and
    // leave the workers suspended and the busy state set.
    SKLog("Unexpected exception in CContactSheetView->%s", selector);
    SKLog("Exception description: %s", e.what());
  } catch (...) {
    SKLog("Unexpected exception in CContactSheetView->%s", selector);
  }
  if (suspended) suspended->ResumeWorkers();
  AppUtils::SetBusy(false);
  // Cleared before the redraw is asked for, because DoDrawRect leaves the grid unpainted while the
  // batch bit is set.
  m_modalOperationInProgress &= ~static_cast<uint32_t>(kContactSheetBusyBatchEdit);
  SetStatusSelected(NumItemsSelected());
  SetNeedsDisplay();
  // A batch can touch many items, so kNoCell is passed where the single-item edits name their
  // cell.
  DocumentCellDidChange(kNoCell);
}

// The argument is a position in the grid, while the model wants document cells, so it is mapped
// first. A position without a document cell, or an item that lacks the rotate bit, is ignored.
void CContactSheetView::RotateOneCell(uint32_t visibleCell, bool clockwise) {
  if (!m_pDocument || visibleCell == kNoCell) return;
  const uint32_t cell = VisibleCellToDocumentCell(visibleCell);
  if (cell == kNoCell || !(m_pDocument->ItemCapabilities(cell, false) & kCapabilityRotate)) return;
  // Option widens the command to the whole selection, but just when this cell is part of it.
  // Option on an unselected cell still turns that one photo.
  if (AppUtils::IsOptionKeyDown() && (m_pDocument->ItemSelection(cell) & 1)) {
    DoRotateSelectedPhotosClockwise(clockwise);
    return;
  }
  if (clockwise) m_pDocument->RotateItemCW(cell, GlobalPrefs());
  else m_pDocument->RotateItemCCW(cell, GlobalPrefs());
  // The two calls count differently: RedrawCell takes the grid position, DocumentCellDidChange the
  // document cell.
  RedrawCell(visibleCell);
  DocumentCellDidChange(cell);
}

void CContactSheetView::RotateCellCW(uint32_t visibleCell) { RotateOneCell(visibleCell, true); }
void CContactSheetView::RotateCellCCW(uint32_t visibleCell) { RotateOneCell(visibleCell, false); }

// ---- The context item ----

void CContactSheetView::SetColorClass(int16_t colorClass) {
  const uint32_t cell = m_contextDocumentCell;
  // The context cell is used up before any early return, so a later command cannot act on a cell
  // left from an earlier menu.
  m_contextDocumentCell = kNoCell;
  if (!m_pDocument || cell == kNoCell) return;
  if (AppUtils::IsOptionKeyDown() && (m_pDocument->ItemSelection(cell) & 1)) {
    NoteChangeOfSelection(ChangeKind::ColorClass);
    m_grid.SetSelectionColorClass(colorClass);
    return;
  }
  // The capability test guards the single-item path. The Option path above hands the selection to
  // m_grid without testing it here.
  if (!(m_pDocument->ItemCapabilities(cell, false) & kItemCapabilityTagRateClass)) return;
  NoteChangeOf(ChangeKind::ColorClass, {cell});
  m_pDocument->SetItemColorClass(cell, colorClass, GlobalPrefs());
  // The context cell is a document cell and must be turned back into a grid position for the
  // redraw.
  RedrawCell(DocumentCellToVisibleCell(cell));
  DocumentCellDidChange(cell);
}

void CContactSheetView::SetRating(int16_t rating) {
  const uint32_t cell = m_contextDocumentCell;
  // Cleared at once, as in SetColorClass. The rest runs the same way too, with the change noted
  // before the value is set.
  m_contextDocumentCell = kNoCell;
  if (!m_pDocument || cell == kNoCell) return;
  if (AppUtils::IsOptionKeyDown() && (m_pDocument->ItemSelection(cell) & 1)) {
    NoteChangeOfSelection(ChangeKind::Rating);
    m_grid.SetSelectionRating(rating);
    return;
  }
  if (!(m_pDocument->ItemCapabilities(cell, false) & kItemCapabilityTagRateClass)) return;
  NoteChangeOf(ChangeKind::Rating, {cell});
  m_pDocument->SetItemRating(cell, rating, true, GlobalPrefs());
  RedrawCell(DocumentCellToVisibleCell(cell));
  DocumentCellDidChange(cell);
}

void CContactSheetView::OnContextSelectSimilarColorClass() {
  const uint32_t cell = m_contextDocumentCell;
  m_contextDocumentCell = kNoCell;
  if (!m_pDocument || cell == kNoCell) return;
  // The context item supplies the value to match, and its own selection state plays no part.
  m_grid.SelectColorClass(m_pDocument->ItemColorClass(cell, GlobalPrefs()));
}

void CContactSheetView::OnContextSelectSimilarRating() {
  const uint32_t cell = m_contextDocumentCell;
  m_contextDocumentCell = kNoCell;
  if (!m_pDocument || cell == kNoCell) return;
  m_grid.SelectRating(m_pDocument->ItemRating(cell, GlobalPrefs()));
}

// ---- Deleting ----

void CContactSheetView::RunDeletePhotos() {
  if (!m_pDocument) return;
  const uint32_t count = m_grid.CalcNumItemsSelected();
  if (count == 0) return;
  if (ConfirmDelete(count, "Delete photos")) {
    // Marking waits for consent, so a refusal leaves no marks for a later DoDeleteMarkedItems to
    // pick up.
    m_grid.MarkSelectedForDelete();
    DoDeleteMarkedItems();
  }
  UpdateStatusSelected();
}

void CContactSheetView::OnContextDelete() {
  const uint32_t cell = m_contextDocumentCell;
  m_contextDocumentCell = kNoCell;
  if (!m_pDocument || cell == kNoCell) return;
  // A selected context item stands for the whole selection, without Option. RunDeletePhotos asks
  // its own question, so returning here avoids a second one.
  if (m_pDocument->ItemSelection(cell) & 1) {
    RunDeletePhotos();
    return;
  }
  if (!ConfirmDelete(1, "Delete photo")) return;
  m_pDocument->SetItemForDelete(cell, 0, true);
  DoDeleteMarkedItems();
}

void CContactSheetView::DoDeleteMarkedItems() {
  if (!m_pDocument) return;
  m_topLeftDocumentCell = kNoCell;
  // The next selection is worked out before the deletion, while the grid's cells still include the
  // marked items.
  m_grid.SetPendingSelection(m_grid.CellToSelectAfterDelete(TopLeftVisibleCell()));
  // While this bit is set, DoDrawRect shows the deleting message in place of the grid.
  m_modalOperationInProgress |= kContactSheetBusyDeletingMarked;
  try {
    m_pDocument->DeleteMarkedItems(false, GlobalPrefs());
  } catch (...) {
    // The exception is swallowed so that the bit below is cleared. Otherwise the view would go on
    // counting as deleting.
    SKLog("Unexpected exception in CContactSheetView->doDeleteMarkedItems");
  }
  m_modalOperationInProgress &= ~static_cast<uint32_t>(kContactSheetBusyDeletingMarked);
}
