/*
 * Keeps the sheet's cells as a list in display order and treats the viewed photo as an index into
 * it, turning the index back into a document cell when the window or the image cache needs one.
 * Navigation, clicks and re-sorts all end in PostAndScrollToCell, which sets the index, tells the
 * window on request and scrolls. Drawing, hit testing and scrolling share one start offset in
 * pixels along the strip's axis. An index means nothing once the list is rebuilt, so a cell must
 * be looked up again after UpdateItemIndices.
 */
#include "Preview/FilmstripModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Browser/ContactSheetGridModel.h"
#include "Document/CSKDoc.h"
#include "Preview/PreviewWindowModel.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesPreview.h"

// ---- binding ----

void PreviewFilmstrip::SetContactSheetView(ContactSheetViewRef sheet, CSKDoc* document, uint32_t initialCell) {
  m_sheet = sheet;
  m_document = document;
  // The last request was an index into the previous list, so the precache direction must not be
  // judged from it.
  m_lastRequested = kFilmstripNone;
  // Has to come before the lookup of the initial cell, which searches the new list.
  UpdateItemIndices();
  m_viewed = DocumentCellToVisibleCell(initialCell);
  PostAndScrollToCell(m_viewed, false);
}

void PreviewFilmstrip::WindowWillClose() {
  // With these null, clicks are ignored and a rebuild gives an empty list. The host is still
  // called below, so it must be alive at this point.
  m_sheet = nullptr;
  m_document = nullptr;
  m_cells.clear();
  m_lastRequested = kFilmstripNone;
  m_visibleStart = 0;
  m_viewed = m_lastValid = kFilmstripNone;
  AdjustDocumentSizes();
}

void PreviewFilmstrip::SetVertical(bool vertical) {
  m_vertical = vertical;
  AdjustDocumentSizes();
}

void PreviewFilmstrip::SetViewSize(int32_t width, int32_t height) {
  m_viewWidth = std::max(0, width);
  m_viewHeight = std::max(0, height);
  AdjustDocumentSizes();
}

void PreviewFilmstrip::UpdateItemIndices() {
  std::vector<unsigned long> cells;
  // View type 1 takes the selection and any other type takes all cells; without a sheet the list
  // ends up empty.
  if (m_sheet && m_viewType == 1)
    m_sheet->SelectedCellsInSortedOrder(&cells);
  else if (m_sheet)
    m_sheet->AllCellsInSortedOrder(&cells);
  m_cells.clear();
  // Values from kFilmstripNone up are dropped, so the narrowing cannot wrap and the "none" value
  // never becomes an entry.
  for (unsigned long c : cells)
    if (c < kFilmstripNone) m_cells.push_back(static_cast<uint32_t>(c));
  AdjustDocumentSizes();
  Redraw();
}

void PreviewFilmstrip::AdjustDocumentSizes() { UpdateScroller(); }

// ---- cells ----

uint32_t PreviewFilmstrip::DocumentCellToVisibleCell(uint32_t cell) const {
  if (cell == kFilmstripNone) return kFilmstripNone;
  auto it = std::find(m_cells.begin(), m_cells.end(), cell);
  return it == m_cells.end() ? kFilmstripNone : static_cast<uint32_t>(it - m_cells.begin());
}

uint32_t PreviewFilmstrip::VisibleCellToDocumentCell(uint32_t index) const {
  // Also answers none for kFilmstripNone itself, so callers may pass m_viewed without checking it.
  return index < m_cells.size() ? m_cells[index] : kFilmstripNone;
}

void PreviewFilmstrip::SetDocumentCell(uint32_t cell, bool notify) {
  // Saved before the move: if the cell is not in the strip, the viewed index becomes none and next
  // or previous can still continue from here.
  m_lastValid = m_viewed;
  PostAndScrollToCell(DocumentCellToVisibleCell(cell), notify);
}

void PreviewFilmstrip::Activate() { PostAndScrollToCell(m_viewed, true); }

std::string PreviewFilmstrip::StatusMessage() const {
  char text[64];
  // Counted from 1: index 4 of 20 cells reads " (5 of 20)", and nothing viewed reads 0.
  const unsigned long shown = m_viewed < m_cells.size() ? m_viewed + 1ul : 0ul;
  std::snprintf(text, sizeof text, " (%lu of %lu)", shown, static_cast<unsigned long>(m_cells.size()));
  return text;
}

void PreviewFilmstrip::PostAndScrollToCell(uint32_t index, bool notify) {
  const uint32_t cell = VisibleCellToDocumentCell(index);
  // An index outside the list clears the viewed photo without telling the window, even when notify
  // is set; m_lastValid keeps its value.
  if (cell == kFilmstripNone) {
    m_viewed = kFilmstripNone;
    Redraw();
    return;
  }
  // Set before the window is told, so anything that asks for DocumentCell during that call gets
  // the new cell.
  m_viewed = index;
  if (notify) m_window.SelectPreviewItem(cell);
  m_lastValid = index;
  ScrollToCell(index);
}

void PreviewFilmstrip::HandleContactSheetDidSort() {
  const bool current = &m_window.CurrentGalleryView() == this;
  // The viewed cell and the old order must be read before the rebuild replaces the list.
  const uint32_t viewedCell = DocumentCell();
  const std::vector<uint32_t> old = m_cells;
  UpdateItemIndices();
  // With no viewed cell this is either none, which becomes 0 below, or an index the old list did
  // not reach, which is clamped to the new size.
  uint32_t result = m_viewed;
  if (viewedCell != kFilmstripNone) {
    result = DocumentCellToVisibleCell(viewedCell);
    if (result == kFilmstripNone) {
      // The viewed photo has left the strip, so the nearest survivor after it in the old order is
      // taken, else the nearest before it. With old cells 7, 3, 9, 5, viewed 3 and new cells 9, 5,
      // 7, the search starts at 9 and gives index 0.
      const size_t p = size_t(std::find(old.begin(), old.end(), viewedCell) - old.begin());
      for (size_t i = p + 1; i < old.size() && result == kFilmstripNone; ++i) result = DocumentCellToVisibleCell(old[i]);
      for (size_t i = std::min(p, old.size()); i-- > 0 && result == kFilmstripNone;)
        result = DocumentCellToVisibleCell(old[i]);
    }
  }
  if (result == kFilmstripNone) {
    if (m_cells.empty()) {
      m_viewed = kFilmstripNone;
      Redraw();
      return;
    }
    result = 0;
  }
  if (result >= m_cells.size()) result = uint32_t(m_cells.size() - 1);
  // The window is notified only when this strip is its current gallery view; another strip just
  // updates its own index.
  PostAndScrollToCell(result, current);
  Redraw();
}

// ---- navigation ----

bool PreviewFilmstrip::CanSelectNext() const {
  const size_t n = m_cells.size();
  if (n <= 1) return false;
  if (m_viewed < n - 1) return true;
  return StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::performWrap);
}

bool PreviewFilmstrip::CanSelectPrevious() const {
  const size_t n = m_cells.size();
  if (n < 2) return false;
  if (m_viewed != 0) return true;
  return StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::performWrap);
}

void PreviewFilmstrip::SelectNext() {
  const size_t n = m_cells.size();
  if (n <= 1 || !CanSelectNext()) return;
  uint32_t v = m_viewed;
  // With nothing viewed, the step starts from the last valid index if the list still reaches it,
  // else from 0.
  if (v == kFilmstripNone) v = m_lastValid < n ? m_lastValid : 0;
  const uint32_t next = v + 1 >= n ? 0 : v + 1;
  if (next != m_viewed) PostAndScrollToCell(next, true);
}

void PreviewFilmstrip::SelectPrevious() {
  const size_t n = m_cells.size();
  if (n <= 1 || !CanSelectPrevious()) return;
  uint32_t v = m_viewed;
  if (v == kFilmstripNone) v = m_lastValid < n ? m_lastValid : kFilmstripNone;
  uint32_t previous;
  // Wraps from the first photo to the last, and also lands on the last when there is no usable
  // starting index.
  if (v == kFilmstripNone || v == 0 || v >= n)
    previous = uint32_t(n - 1);
  else
    previous = v - 1;
  PostAndScrollToCell(previous, true);
}

void PreviewFilmstrip::SelectFirst() {
  if (!m_cells.empty() && m_viewed != 0) PostAndScrollToCell(0, true);
}

void PreviewFilmstrip::SelectLast() {
  // For an empty list this wraps to the largest value; the empty test below keeps it from being
  // used.
  const uint32_t last = uint32_t(m_cells.size()) - 1;
  if (!m_cells.empty() && m_viewed != last) PostAndScrollToCell(last, true);
}

void PreviewFilmstrip::WillDeleteCurrentItem() {
  // Moves off the photo while it is still in the list. On the last photo this goes to the first
  // with wrap on and to the one before with wrap off; a strip of one photo tells the window that
  // nothing is selected.
  if (CanSelectNext()) {
    SelectNext();
  } else if (CanSelectPrevious()) {
    SelectPrevious();
  } else {
    m_viewed = m_lastValid = kFilmstripNone;
    m_window.SelectPreviewItem(kFilmstripNone);
  }
}

void PreviewFilmstrip::MouseDown(double x, double y) {
  // Negative points are refused before the scroll start is added, as the sum could otherwise hit a
  // cell scrolled out of view.
  if (!m_document || x < 0 || y < 0) return;
  const double lx = m_vertical ? x : x + double(m_visibleStart);
  const double ly = m_vertical ? y + double(m_visibleStart) : y;
  const uint32_t index = LogicalPointToCellIndex(lx, ly);
  if (index == kFilmstripNone) return;
  PostAndScrollToCell(index, true);
}

// ---- geometry and scrolling ----

void PreviewFilmstrip::DrawingRect(uint32_t index, int32_t r[4]) const {
  const int32_t w = CellWidth(), h = CellHeight();
  if (m_vertical) {
    r[0] = 0, r[1] = int32_t(index) * h;
  } else {
    r[0] = int32_t(index) * w, r[1] = 0;
  }
  r[2] = w, r[3] = h;
}

uint32_t PreviewFilmstrip::LogicalPointToCellIndex(double x, double y) const {
  // Only the position along the strip counts; a point beyond the cell's other dimension still hits
  // it. At 140 wide, x = 450 gives index 3.
  const double along = m_vertical ? y : x;
  if (along < 0 || along >= double(Total())) return kFilmstripNone;
  return static_cast<uint32_t>(int64_t(along) / CellSize());
}

bool PreviewFilmstrip::DrawRange(uint32_t* first, uint32_t* last) const {
  if (m_cells.empty()) return false;
  const int64_t c = CellSize();
  const int64_t f = m_visibleStart / c;
  if (f >= int64_t(m_cells.size())) return false;
  // Every cell that shows at all, the partly visible last one too.
  const int64_t end = m_visibleStart + std::max<int64_t>(1, Extent());
  // The last visible pixel is end - 1, so a cell that begins exactly at the end is left out: start
  // 0 and extent 280 give cells 0 to 1, start 100 gives 0 to 2.
  const int64_t l = std::min<int64_t>((end - 1) / c, int64_t(m_cells.size()) - 1);
  *first = uint32_t(f);
  *last = uint32_t(l);
  return true;
}

int64_t PreviewFilmstrip::CalcPageScrollAmount() const {
  const int64_t e = Extent(), c = CellSize();
  // A page is the whole cells that fit, and at least one: extent 500 with 140-point cells gives
  // 420.
  return e < c ? c : e - e % c;
}

// Neither clamps nor tells the scrollers; callers pass a start in range and call ScrollersChanged
// where it is needed.
void PreviewFilmstrip::SetStart(int64_t start) {
  const bool changed = start != m_visibleStart;
  m_visibleStart = start;
  if (changed) Redraw();
}

void PreviewFilmstrip::DecrementPage() {
  const int64_t page = CalcPageScrollAmount();
  SetStart(page >= m_visibleStart ? 0 : m_visibleStart - page);
}

void PreviewFilmstrip::IncrementPage() {
  const int64_t page = CalcPageScrollAmount(), total = Total(), e = Extent();
  // Stops where the last cell meets the edge. With total 1400, extent 500 and page 420, start 420
  // goes to 840 and then to 900, not 1260.
  if (page < total)
    SetStart(m_visibleStart + e < total - page ? m_visibleStart + page : std::max<int64_t>(0, total - e));
  else
    SetStart(0);
}

void PreviewFilmstrip::ScrollBy(int64_t d, bool setScroller) {
  if (d == 0) return;
  const int64_t total = Total(), e = Extent(), old = m_visibleStart;
  // Limits are compared before adding, so a huge forward delta goes to the end instead of
  // overflowing.
  int64_t start;
  if (d > 0)
    start = (d < total && old + e < total - d) ? old + d : std::max<int64_t>(0, total - e);
  else
    start = old >= -d ? old + d : 0;
  SetStart(start);
  if (setScroller) m_host->ScrollersChanged();
}

void PreviewFilmstrip::ScrollToCell(uint32_t index) {
  if (StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::autoCenterThumbs) &&
      index != kFilmstripNone) {
    const int64_t c = CellSize(), e = Extent(), total = Total();
    // Puts the cell's middle in the view's middle: index 5 at 140 points has its middle at 770,
    // and extent 500 gives start 520. Both ends are clamped afterwards.
    int64_t start = (int64_t(index) * c + c / 2) - e / 2;
    if (start < 0) start = 0;
    start = e >= total ? 0 : std::min(start, total - e);
    m_visibleStart = start;
    m_host->ScrollersChanged();
  }
  Redraw();
}

void PreviewFilmstrip::Home() { SetStart(0); }

void PreviewFilmstrip::End() {
  const int64_t total = Total(), e = Extent();
  SetStart(e >= total ? 0 : total - e);
}

double PreviewFilmstrip::CalculateThumbValue() const {
  const int64_t total = Total(), e = Extent();
  // The test also keeps the divisor above zero; the last possible start gives 1.0.
  return e < total ? double(m_visibleStart) / double(total - e) : 0.0;
}

double PreviewFilmstrip::KnobProportion() const {
  const int64_t total = Total(), e = Extent();
  // Exactly 1.0, which ScrollerEnabled compares against; it also covers an empty strip, where the
  // division would be by zero.
  if (e >= total) return 1.0;
  return std::min(1.0, double(e) / double(total));
}

void PreviewFilmstrip::UpdateScroller() {
  const int64_t total = Total(), e = Extent();
  // Pulls the start back when the strip got shorter or the view longer: start 900 with extent 500
  // and a new total of 700 becomes 200.
  if (m_visibleStart + e > total) m_visibleStart = e > total ? 0 : total - e;
  m_host->ScrollersChanged();
}

int64_t PreviewFilmstrip::ScrollWheel(double deltaX, double deltaY, double axis1, double axis2) {
  double a = -deltaY, b = -deltaX;
  if (axis1 != 0) a = axis1 * -0.048;
  if (axis2 != 0) b = axis2 * 0.048;
  // The larger movement wins and a tie goes to the strip's own axis, so a vertical wheel also
  // scrolls a horizontal strip.
  double amount;
  if (m_vertical)
    amount = std::fabs(a) >= std::fabs(b) ? a : b;
  else
    amount = std::fabs(b) >= std::fabs(a) ? b : a;
  const double sensitivity =
      StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::scrollWheelSensitivity);
  // Sensitivity 10 moves one cell per unit: an amount of 2 over 140-point cells gives 280. This
  // wanted delta is returned, though ScrollBy may move less at an end.
  const int64_t delta = int64_t(std::trunc(sensitivity / 10.0 * CellSize() * amount + 0.5));
  ScrollBy(delta, true);
  return delta;
}

void PreviewFilmstrip::OnScroll(int part, double value) {
  switch (part) {
    case 1:
      DecrementPage();
      m_host->ScrollersChanged();
      break;
    case 2: {
      const int64_t range = std::max<int64_t>(0, Total() - Extent());
      // Turns the knob's position into a delta from the current start: 0.5 of a range of 900 aims
      // at 450. Passing false leaves the scroller alone, as it is where the value came from.
      ScrollBy(int64_t(double(range) * std::clamp(value, 0.0, 1.0) - double(m_visibleStart)), false);
      break;
    }
    case 3:
      IncrementPage();
      m_host->ScrollersChanged();
      break;
    case 4: ScrollBy(-CellSize(), true); break;
    case 5: ScrollBy(CellSize(), true); break;
    default: break;
  }
}

bool PreviewFilmstrip::KeyDown(Key key) {
  switch (key) {
    case kKeyHome: Home(); break;
    case kKeyPageUp: DecrementPage(); break;
    case kKeyEnd: End(); break;
    case kKeyPageDown: IncrementPage(); break;
    default: return false;
  }
  m_host->ScrollersChanged();
  Redraw();
  return true;
}

// ---- image cache ----

std::vector<uint32_t> PreviewFilmstrip::NeighboringPrecacheCells(uint32_t i) {
  std::vector<uint32_t> out;
  const uint32_t n = uint32_t(m_cells.size());
  if (n < 2 || i >= n) return out;
  bool forward = m_forward;
  const uint32_t p = m_lastRequested;
  if (p != kFilmstripNone) {
    // A jump between the two ends counts as a wrap: from 0 to the last index is backward, from the
    // last to 0 forward. Asking for the same index again keeps the former direction.
    if (p < i)
      forward = !(i == n - 1 && p == 0);
    else if (i < p)
      forward = i == 0 && p == n - 1;
  }
  uint32_t k = i;
  // Gives four cells, nearest first: index 4 after 3 in a strip of ten gives 5, 6, 7, 8. A strip
  // of fewer than five repeats cells and includes the starting one.
  for (int step = 0; step < 4; ++step) {
    k = forward ? (k + 1 >= n ? 0 : k + 1) : (k == 0 ? n - 1 : k - 1);
    out.push_back(m_cells[k]);
  }
  m_lastRequested = i;
  m_forward = forward;
  return out;
}

void PreviewFilmstrip::PriorityItemsForDocumentCell(std::vector<DocumentItem>& items, uint32_t cell,
                                                    PreviewPane* preview) {
  if (cell == kFilmstripNone || !preview) return;
  const uint32_t index = DocumentCellToVisibleCell(cell);
  if (index == kFilmstripNone) return;
  const std::vector<uint32_t> neighbours = NeighboringPrecacheCells(index);
  const uint32_t profile = neighbours.empty() ? 0 : preview->ProfileID();
  for (size_t k = 0; k < neighbours.size(); ++k) {
    DocumentItem item;
    item.document = m_document;
    item.cell = neighbours[k];
    // Numbers rise with distance, and the group stays below those PriorityItems gives to
    // thumbnails.
    item.priority = 0x02000001u + uint32_t(k);
    item.size = preview->ScaleSizeForCell(neighbours[k]);
    item.displayProfileID = profile;
    item.thumbnail = false;
    item.primary = false;
    item.secondary = true;
    items.push_back(item);
  }
}

void PreviewFilmstrip::PriorityItems(std::vector<DocumentItem>& items, bool keyWindow) {
  uint32_t first = 0, last = 0;
  // A strip without a size shows nothing.
  if (Extent() <= 0 || !DrawRange(&first, &last)) return;
  const uint32_t profile = m_host->ProfileID();
  const int32_t size = int32_t(m_host->ThumbSizeInPixels());
  for (uint32_t i = first; i <= last; ++i) {
    DocumentItem item;
    item.document = m_document;
    item.cell = m_cells[i];
    // The key window's thumbnails get lower numbers than those of other windows, counted from the
    // first visible cell.
    item.priority = (keyWindow ? 0x03000000u : 0x04000000u) + (i - first);
    item.size = size;
    item.displayProfileID = profile;
    item.thumbnail = true;
    item.primary = true;
    items.push_back(item);
  }
}

// ---- updates ----

void PreviewFilmstrip::InvalidateDocumentCell(uint32_t cell) {
  const uint32_t index = DocumentCellToVisibleCell(cell);
  if (index == kFilmstripNone) {
    Redraw();
    return;
  }
  // The host expects view coordinates, so the scroll start is taken off: index 3 at 420 with start
  // 100 is redrawn at 320.
  int32_t r[4];
  DrawingRect(index, r);
  if (m_vertical)
    r[1] -= int32_t(m_visibleStart);
  else
    r[0] -= int32_t(m_visibleStart);
  m_host->RedrawRect(r[0], r[1], r[2], r[3]);
}
