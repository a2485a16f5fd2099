// The selection model of the grid. The selection is not kept by the view: every
// item carries one byte shared by all views of its document (bit 0 selected, bit 1
// changed since drawn, bit 2 deselected and not yet redrawn), and these primitives
// rewrite it cell by cell in display order. Main thread only.
#include "Source_GTK/Browser/CContactSheetView.h"

namespace {

constexpr uint8_t kSelected = 1;
constexpr uint8_t kChanged = 2;
constexpr uint8_t kSelectedChanged = 3;
// Bits 1 and 2 without bit 0: tests for kSelected read the cell as unselected, while
// DrawChangedSelections still finds it through kChanged.
constexpr uint8_t kDeselectedChanged = 6;

}  // namespace

// A missing document or an index that maps to no cell reads as 0, the same as an unselected cell.
uint8_t CContactSheetView::VisibleCellSelection(uint32_t visibleCell) {
  const uint32_t cell = VisibleCellToDocumentCell(visibleCell);
  return m_pDocument && cell != kNoCell ? m_pDocument->ItemSelection(cell) : 0;
}

void CContactSheetView::SetVisibleCellSelection(uint32_t visibleCell, uint8_t selection) {
  const uint32_t cell = VisibleCellToDocumentCell(visibleCell);
  if (m_pDocument && cell != kNoCell) m_pDocument->SetItemSelection(cell, selection);
}

// The smaller of the two counts, so loops may index m_viewItems directly: with 500 items counted
// but 30 listed, they stop at 30.
uint32_t CContactSheetView::VisibleCellCount() const {
  return std::min<uint32_t>(m_countItems, static_cast<uint32_t>(m_viewItems.size()));
}

void CContactSheetView::SelectNone() {
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v) SetVisibleCellSelection(v, 0);
  FinishSelectionWithCount(0);
  SelectionChangedInternally();
}

// Counts by bit 0 alone, so bytes 1 and 3 count and 6 does not. Cells hidden by a filter are not
// visited.
uint32_t CContactSheetView::CalcNumItemsSelected() {
  uint32_t selected = 0;
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v)
    if (VisibleCellSelection(v) & kSelected) ++selected;
  return selected;
}

// The common end of commands that rewrite the whole selection. The cached size is dropped before
// the status line is built, because that line asks MegaBytesSelected, which recomputes only when
// the value is negative.
void CContactSheetView::FinishSelectionWithCount(uint32_t count) {
  m_initialSelectionAnchor = kNoCell;
  m_endingSelectionAnchor = kNoCell;
  m_curMegabytesSelected = -1.0f;
  SetNeedsDisplay();
  SetNumItemsSelected(count);
  SetStatusSelected(NumItemsSelected());
}

// Yields document cells, not visible indexes, in display order. Old contents are dropped even when
// there is no document.
void CContactSheetView::SelectedCellsInSortedOrder(std::vector<unsigned long>* cells) {
  if (!cells) return;
  cells->clear();
  if (!m_pDocument) return;
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v)
    if (m_pDocument->ItemSelection(m_viewItems[v]) & kSelected) cells->push_back(m_viewItems[v]);
}

void CContactSheetView::AllCellsInSortedOrder(std::vector<unsigned long>* cells) {
  if (!cells) return;
  cells->clear();
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v) cells->push_back(m_viewItems[v]);
}

void CContactSheetView::MakeCellVisible(uint32_t visibleCell) {
  if (visibleCell == kNoCell || visibleCell >= m_countItems) return;
  _UnsRect r;
  DrawingRectForCell(&r, visibleCell);
  // Added in 64 bits so the sum cannot wrap. With a start of 1000 and a height of 600 the bottom
  // is 1600: a cell from 1550 to 1650 scrolls, one from 1100 to 1200 does not.
  const uint64_t bottom = static_cast<uint64_t>(m_visibleStart) + static_cast<uint32_t>(m_boundsHeight);
  if (r.top >= m_visibleStart && r.bottom <= bottom) return;
  ScrollToCell(visibleCell);
}

// With markChanges, selected cells become 6 so that DrawChangedSelections can erase their
// highlight; otherwise they go straight to 0. The starting anchor and the stored count stay as
// they were.
void CContactSheetView::ClearSelectedItemsMarkingChanges(bool markChanges) {
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v)
    SetVisibleCellSelection(v, markChanges && (VisibleCellSelection(v) & kSelected) ? kDeselectedChanged : 0);
  m_curMegabytesSelected = -1.0f;
  m_endingSelectionAnchor = kNoCell;
}

void CContactSheetView::ClearVisibleCell(uint32_t visibleCell) {
  SetVisibleCellSelection(visibleCell, (VisibleCellSelection(visibleCell) & kSelected) ? kDeselectedChanged : 0);
}

void CContactSheetView::ClearRangeFromThrough(uint32_t from, uint32_t through) {
  if (from == kNoCell || through == kNoCell) return;
  const uint32_t count = VisibleCellCount();
  if (count == 0) return;
  from = std::min(from, count - 1);
  through = std::min(through, count - 1);
  // Walks from through back towards from, in either direction, both ends included. With 10 cells,
  // from 2 and through 14, through is clamped to 9; the loop clears 9 down to 3 and the line after
  // it clears 2.
  const int step = through > from ? -1 : 1;
  for (uint32_t v = through; v != from; v = static_cast<uint32_t>(static_cast<int64_t>(v) + step)) ClearVisibleCell(v);
  ClearVisibleCell(from);
}

// An unselected cell, 0 or 6, becomes 3 and awaits redrawing; a cell at 1 stays 1 and is not drawn
// again.
void CContactSheetView::SelectVisibleCell(uint32_t visibleCell) {
  SetVisibleCellSelection(visibleCell, (VisibleCellSelection(visibleCell) & kSelected) ? kSelected : kSelectedChanged);
}

void CContactSheetView::SelectRangeFromThrough(uint32_t from, uint32_t through) {
  // A missing anchor would otherwise walk four billion cells.
  if (from == kNoCell || through == kNoCell) return;
  // Keeps the end as it was passed in; only the walk below uses clamped values.
  m_endingSelectionAnchor = through;
  const uint32_t count = VisibleCellCount();
  if (count > 0) {
    const uint32_t a = std::min(from, count - 1);
    const uint32_t b = std::min(through, count - 1);
    const int step = b > a ? -1 : 1;
    for (uint32_t v = b; v != a; v = static_cast<uint32_t>(static_cast<int64_t>(v) + step)) SelectVisibleCell(v);
    SelectVisibleCell(a);
  }
  // Recounted, not added up, since the range may overlap cells already selected: 2 to 4 plus 4 to
  // 6 makes five, not six.
  SetNumItemsSelected(CalcNumItemsSelected());
  m_curMegabytesSelected = -1.0f;
}

// The second half of the marking scheme: 3 settles to 1 and 6 to 0, and only those cells are
// invalidated instead of the whole grid.
void CContactSheetView::DrawChangedSelections() {
  if (!m_pDocument) return;
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v) {
    const uint8_t selection = m_pDocument->ItemSelection(m_viewItems[v]);
    if (!(selection & kChanged)) continue;
    m_pDocument->SetItemSelection(m_viewItems[v], static_cast<uint8_t>(selection & kSelected));
    InvalidateCell(v, m_viewItems[v]);
  }
}
