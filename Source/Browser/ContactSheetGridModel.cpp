// The grid's model. The selection is not kept here: every item carries one byte
// shared by all grids of its document (bit 0 selected, bit 1 changed since drawn,
// bit 2 deselected and not yet redrawn), and these primitives rewrite it cell by
// cell in display order. Main thread only.
#include "Browser/ContactSheetGridModel.h"

#include <algorithm>

#include "Browser/ContactSheetViewCommon.h"
#include "Browser/SelectionWorkers.h"
#include "Cache/CCachedImageServices.h"
#include "Document/FolderArrangement.h"
#include "Document/SKDocAccess.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/ThreadedWorker.h"
#include "KIV/KIVGPS.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"

namespace {

constexpr uint8_t kSelected = 1;
constexpr uint8_t kChanged = 2;
// Selected and waiting to be redrawn: bits 0 and 1.
constexpr uint8_t kSelectedChanged = 3;
// Bits 1 and 2. Bit 0 is clear, so each test against kSelected already reads the cell as
// unselected while it still waits for its redraw.
constexpr uint8_t kDeselectedChanged = 6;
constexpr uint32_t kNoCell = kGridNoCell;
constexpr uint32_t kTagCapability = 4;
constexpr uint32_t kCapabilityRotate = 0x01;

// English text is its own key until the program carries translations.
const char* Localized(const char* key) { return key; }

// The snapshot of the settings the document works with.
KIVPrefs* Prefs(CSKDoc* document) { return &KIVPrefs::Of(document->Settings()); }

}  // namespace

// The signals are held by pointer so that FreeSignals can destroy them while the model lives on.
ContactSheetGridModel::ContactSheetGridModel() {
  m_willClose = std::make_unique<sigslot::signal0>();
  m_didSort = std::make_unique<sigslot::signal0>();
  m_selectionDidChange = std::make_unique<sigslot::signal0>();
  m_documentCellDidChange = std::make_unique<sigslot::signal1<unsigned long>>();
  m_singleSelectionDidChange = std::make_unique<sigslot::signal1<unsigned long>>();
}

ContactSheetGridModel::~ContactSheetGridModel() {
  // The engine keeps a raw pointer to the source.
  m_sorter.SetSource(nullptr);
}

// ---- The owner's work ----

void ContactSheetGridModel::UpdateAll() {
  if (m_owner) m_owner->GridUpdateAll();
  else NeedsDisplay();
}

void ContactSheetGridModel::SetTopLeftCellAndUpdate(uint32_t documentCell) {
  if (m_owner) m_owner->GridSetTopLeftCellAndUpdate(documentCell);
  else NeedsDisplay();
}

void ContactSheetGridModel::SelectionChangedExternally() {
  if (m_owner) {
    m_owner->GridSelectionChangedExternally();
    return;
  }
  // Reached only without an owner. With one, the model itself neither redraws nor signals here,
  // and both are left to the owner's call.
  NeedsDisplay();
  SelectionChanged();
}

// ---- Document and order ----

void ContactSheetGridModel::SetDocument(CSKDoc* document) {
  m_document = document;
  BindSortSource(document);
  // Only the arranged order is taken from the new document. The shown cells and their count still
  // describe the old one until ClearItems or ShowItems replaces them.
  if (document) m_arrangedItems = document->GetDocumentIDs();
}

void ContactSheetGridModel::BindSortSource(CSKDoc* document) {
  // Stopped first, so that no sort is under way when its source is taken away.
  m_sorter.Stop();
  // The engine keeps a raw pointer: detach it before the old source goes.
  m_sorter.SetSource(nullptr);
  m_sortSource.reset();
  if (!document) return;
  m_sortSource = std::make_unique<CSKDocSortSource>(document, Prefs(document));
  m_sorter.SetSource(m_sortSource.get());
}

void ContactSheetGridModel::ClearItems() {
  m_sortedItems.clear();
  m_arrangedItems.clear();
  m_viewItems.clear();
  m_countItems = 0;
}

void ContactSheetGridModel::CountDocumentItems() {
  // Sets the count without filling m_viewItems, so the two can differ until ShowItems runs.
  m_countItems = m_document ? static_cast<uint32_t>(m_document->NumItems()) : 0;
}

void ContactSheetGridModel::ShowItems(const std::vector<uint32_t>& cells) {
  m_sortedItems = cells;
  m_viewItems = cells;
  m_countItems = static_cast<uint32_t>(cells.size());
}

uint32_t ContactSheetGridModel::VisibleCellToDocumentCell(uint32_t visibleCell) const {
  if (visibleCell >= m_countItems) return kNoCell;
  // Throws for a cell that is below the count but past the end of the list; loops bounded by
  // VisibleCellCount() never get there.
  return m_viewItems.at(visibleCell);
}

uint32_t ContactSheetGridModel::DocumentCellToVisibleCell(uint32_t documentCell) const {
  // A linear search, so its cost grows with the number of shown cells. With m_viewItems 5, 2, 9,
  // document cell 9 gives position 2, and cell 4, which is not shown, gives kNoCell.
  const uint32_t n = VisibleCellCount();
  for (uint32_t v = 0; v < n; ++v)
    if (m_viewItems[v] == documentCell) return v;
  return kNoCell;
}

// ---- The user's arrangement ----

void ContactSheetGridModel::ArrangeInDocumentOrder() {
  m_arrangedItems.clear();
  if (m_document) m_arrangedItems = m_document->GetDocumentIDs();
}

void ContactSheetGridModel::ArrangeAsShown() {
  m_arrangedItems.assign(m_viewItems.begin(), m_viewItems.begin() + VisibleCellCount());
}

void ContactSheetGridModel::ArrangeSelectedAt(uint32_t index) {
  if (!m_document) return;
  std::vector<uint32_t> selected, others;
  const uint32_t count = static_cast<uint32_t>(m_viewItems.size());
  uint32_t othersBefore = 0;
  for (uint32_t v = 0; v < count; ++v) {
    const uint32_t d = m_viewItems[v];
    if (m_document->ItemSelection(d) & kSelected) {
      selected.push_back(d);
    } else {
      // `index` is a gap in the order as shown before the move, so only the unselected cells in
      // front of it count. With A B C D E shown, B and D selected and index 3, A and C stand
      // before the gap and the result is A C B D E. An index past the end puts the selected cells
      // last.
      if (v < index) ++othersBefore;
      others.push_back(d);
    }
  }
  m_arrangedItems.clear();
  m_arrangedItems.insert(m_arrangedItems.end(), others.begin(), others.begin() + othersBefore);
  m_arrangedItems.insert(m_arrangedItems.end(), selected.begin(), selected.end());
  m_arrangedItems.insert(m_arrangedItems.end(), others.begin() + othersBefore, others.end());
}

// ---- Anchors ----

void ContactSheetGridModel::ForgetAnchors() {
  m_initialSelectionAnchor = kNoCell;
  m_initialSelectionAnchorDC = kNoCell;
  m_endingSelectionAnchor = kNoCell;
}

uint32_t ContactSheetGridModel::KeepAnchorAcrossRebuild() {
  // A visible position means another photo after a new sort, so the anchor is parked as a document
  // cell. If it sits at position 2 on cell 9 and the sort moves cell 9 to the front,
  // RestoreAnchorAfterRebuild makes it 0.
  m_initialSelectionAnchorDC =
      m_initialSelectionAnchor == kNoCell ? kNoCell : VisibleCellToDocumentCell(m_initialSelectionAnchor);
  return m_initialSelectionAnchorDC;
}

void ContactSheetGridModel::RestoreAnchorAfterRebuild() {
  // Nothing was parked, so the present anchor stays. Otherwise the new m_viewItems must already be
  // in place, and a photo that is no longer shown leaves no anchor.
  if (m_initialSelectionAnchorDC == kNoCell) return;
  m_initialSelectionAnchor = DocumentCellToVisibleCell(m_initialSelectionAnchorDC);
  m_initialSelectionAnchorDC = kNoCell;
}

uint32_t ContactSheetGridModel::BeginRebuild(uint32_t topLeftDocumentCell, uint32_t topLeftVisible,
                                             bool userScrolled) {
  if (!m_document || m_document->NumItems() == 0 || m_document->IsSearchResultsDocument()) {
    ForgetAnchors();
    return kNoCell;
  }
  // An explicit document cell wins; failing that, the photo now at topLeftVisible is looked up.
  // Both this and the anchor are read from the old m_viewItems, so the call has to come before the
  // list is refilled.
  uint32_t topLeft = topLeftDocumentCell;
  if (topLeft == kNoCell)
    topLeft = topLeftVisible != kNoCell && topLeftVisible < m_viewItems.size() ? m_viewItems[topLeftVisible] : kNoCell;
  const uint32_t anchor = KeepAnchorAcrossRebuild();
  // A single selected item is brought back into view after the sort.
  if (anchor != kNoCell && !userScrolled && CalcNumItemsSelected() == 1) topLeft = anchor;
  return topLeft;
}

void ContactSheetGridModel::SelectPendingCell() {
  // Call only while a cell is pending, since its number goes to the document unchecked. If the
  // cell is not shown the anchors become kNoCell but its byte is still set. No signal is fired
  // here.
  const uint32_t visible = DocumentCellToVisibleCell(m_documentCellForSelection);
  m_initialSelectionAnchor = visible;
  m_endingSelectionAnchor = visible;
  if (m_document) m_document->SetItemSelection(m_documentCellForSelection, kSelectedChanged);
  m_documentCellForSelection = kNoCell;
}

// ---- The arrangement's file ----

bool ContactSheetGridModel::LoadArrangement() {
  if (!m_document || m_document->IsSearchResultsDocument()) return false;
  loadArrangement(*m_document, m_arrangedItems);
  // True says that the load was run, not that an arrangement was found.
  return true;
}

// The caller saves only in the hand arrangement, so that merely opening a folder in
// another order never writes into it.
void ContactSheetGridModel::SaveArrangement() {
  // An empty order is never written, so a list that has not been filled yet cannot replace an
  // arrangement saved earlier.
  if (!m_document || m_document->IsSearchResultsDocument() || m_arrangedItems.empty()) return;
  if (!saveArrangement(*m_document, m_arrangedItems)) SKLog("CContactSheetView: the arrangement was not saved");
}

// ---- Deleting ----

void ContactSheetGridModel::MarkSelectedForDelete() {
  if (!m_document) return;
  // Walks the shown cells only, so a photo that is hidden by a filter is not marked even if its
  // byte says selected.
  for (uint32_t visible = 0; visible < m_countItems; ++visible) {
    const uint32_t cell = VisibleCellToDocumentCell(visible);
    if (cell != kNoCell && (m_document->ItemSelection(cell) & kSelected)) m_document->SetItemForDelete(cell, 0, true);
  }
}

uint32_t ContactSheetGridModel::CellToSelectAfterDelete(uint32_t topLeftVisible) const {
  // Call before the photos are removed, since the choice rests on present positions and selection
  // bytes. With six cells shown and 2 and 3 selected, the answer is the photo at 4; with 4 and 5
  // selected nothing follows them, so it is the photo at 3.
  if (!m_document) return kNoCell;
  const uint32_t count = m_countItems;
  auto selected = [&](uint32_t visible) {
    const uint32_t cell = VisibleCellToDocumentCell(visible);
    return cell != kNoCell && (m_document->ItemSelection(cell) & kSelected);
  };
  uint32_t choice = kNoCell;
  const uint32_t ending = m_endingSelectionAnchor;
  if (ending != kNoCell && ending + 1 < count && !selected(ending + 1)) choice = VisibleCellToDocumentCell(ending + 1);
  std::vector<unsigned long> cells;
  if (choice == kNoCell) {
    SelectedCellsInSortedOrder(&cells);
    if (!cells.empty()) {
      const uint32_t last = DocumentCellToVisibleCell(static_cast<uint32_t>(cells.back()));
      // The cell after the last selected one is unselected by definition, so it needs no test; the
      // same holds below for the cell before the first.
      if (last != kNoCell && last + 1 < count) choice = VisibleCellToDocumentCell(last + 1);
    }
  }
  if (choice == kNoCell && !cells.empty()) {
    const uint32_t first = DocumentCellToVisibleCell(static_cast<uint32_t>(cells.front()));
    if (first != kNoCell && first != 0) choice = VisibleCellToDocumentCell(first - 1);
  }
  // Reached when nothing is selected, or when both the first and the last shown cell are. An
  // unselected cell is then looked for from the top left onwards, and after that backwards.
  if (choice == kNoCell && count > 0) {
    uint32_t found = kNoCell;
    for (uint32_t v = topLeftVisible; v < count && found == kNoCell; ++v)
      if (!selected(v)) found = v;
    // Stops at 1 because an unsigned v would wrap below 0; position 0 is covered by the fallback
    // that follows. With 0 and 4 of five cells selected and 4 at the top left, the forward walk
    // finds nothing and this one finds 3.
    for (uint32_t v = topLeftVisible < count ? topLeftVisible : count - 1; v >= 1 && found == kNoCell; --v)
      if (!selected(v)) found = v;
    choice = VisibleCellToDocumentCell(found == kNoCell ? 0 : found);
  }
  return choice;
}

// ---- How the grid sorts ----

void ContactSheetGridModel::SetCustomSort(const std::string& primary, const std::string& secondary,
                                          bool secondaryReversed) {
  // Changes only the grid's own choice; the sort engine sees it at the next ApplySortOptions.
  m_sortChoice.primaryCustomSort = primary;
  m_sortChoice.secondaryCustomSort = secondary;
  m_sortChoice.secondaryCustomSortReversed = secondaryReversed;
}

void ContactSheetGridModel::UseCustomSortOfType(const ContactSheetSettings& settings, int32_t sortType) {
  // A scratch set of options: just the three custom-sort fields are taken from it, and the
  // engine's live options stay untouched.
  ContactSheetSortOptions options;
  SetCustomSortForType(settings, options, sortType);
  SetCustomSort(options.primaryCustomSort, options.secondaryCustomSort, options.secondaryCustomSortReversed);
}

void ContactSheetGridModel::ClearCustomSort() {
  m_sortChoice.primaryCustomSort.clear();
  m_sortChoice.secondaryCustomSort.clear();
}

void ContactSheetGridModel::ApplySortOptions(const ColorClassFilterSettings& colorClassFilter,
                                             const ContactSheetRatingFilter& ratingFilter, bool logging) {
  // The engine works from its own copy, so a later change to m_sortChoice has no effect on it
  // until this runs again. Call it before SortNow.
  ContactSheetSortOptions& options = m_sorter.Options();
  options.sortType = m_sortChoice.sortType;
  options.sortReverse = m_sortChoice.sortReverse;
  options.viewType = m_sortChoice.viewType;
  options.primaryCustomSort = m_sortChoice.primaryCustomSort;
  options.secondaryCustomSort = m_sortChoice.secondaryCustomSort;
  options.secondaryCustomSortReversed = m_sortChoice.secondaryCustomSortReversed;
  options.colorClassFilter = colorClassFilter;
  options.ratingFilter = ratingFilter;
  options.logging = logging;
}

void ContactSheetGridModel::SortNow() {
  // New and removed items are dealt with first, so that the fill works from the current set. If
  // the fill yields nothing, no sort is started.
  m_sorter.CheckForNewOrRemovedDocumentItems();
  if (m_sorter.FillFromDocument() == 0) return;
  m_sorter.Start();
  // The huge budget lets the sort run to its end inside this call instead of over many timer
  // ticks, so the caller waits for it. The IsSorting test ends the loop if the sort stops without
  // ever reporting that it finished.
  while (!m_sorter.FireSortTimer(ContactSheetSortBudget::Units(static_cast<size_t>(-1) / 2))) {
    if (!m_sorter.IsSorting()) break;
  }
}

// ---- Signals ----

void ContactSheetGridModel::SelectionChanged() {
  // The signal is gone after FreeSignals, and a late change of the selection is then simply not
  // announced.
  if (m_selectionDidChange) (*m_selectionDidChange)();
}

void ContactSheetGridModel::FreeSignals() {
  // Destroys the signals themselves, so a pointer to one obtained earlier must not be used after
  // this.
  m_willClose.reset();
  m_didSort.reset();
  m_selectionDidChange.reset();
  m_documentCellDidChange.reset();
  m_singleSelectionDidChange.reset();
}

// ---- Selection primitives ----

uint8_t ContactSheetGridModel::VisibleCellSelection(uint32_t visibleCell) const {
  const uint32_t cell = VisibleCellToDocumentCell(visibleCell);
  // Answers 0, unselected, without a document or for a position out of range, so callers can test
  // bits without checking first.
  return m_document && cell != kNoCell ? m_document->ItemSelection(cell) : 0;
}

void ContactSheetGridModel::SetVisibleCellSelection(uint32_t visibleCell, uint8_t selection) {
  const uint32_t cell = VisibleCellToDocumentCell(visibleCell);
  if (m_document && cell != kNoCell) m_document->SetItemSelection(cell, selection);
}

uint32_t ContactSheetGridModel::VisibleCellCount() const {
  // The count can be ahead of the list, for instance 200 items counted while m_viewItems is still
  // empty. Taking the smaller keeps loops that index m_viewItems directly within it.
  return std::min<uint32_t>(m_countItems, static_cast<uint32_t>(m_viewItems.size()));
}

void ContactSheetGridModel::SelectNone() {
  const uint32_t count = VisibleCellCount();
  // Writes a plain 0 and not the deselected-and-changed value, so DrawChangedSelections will find
  // nothing to do for these cells; the listener learns of the change through
  // GridSelectionFinished.
  for (uint32_t v = 0; v < count; ++v) SetVisibleCellSelection(v, 0);
  FinishSelectionWithCount(0);
  SelectionChanged();
}

uint32_t ContactSheetGridModel::CalcNumItemsSelected() const {
  // Counted afresh from the bytes each time, since another grid of the same document can change
  // them.
  uint32_t selected = 0;
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v)
    if (VisibleCellSelection(v) & kSelected) ++selected;
  return selected;
}

void ContactSheetGridModel::FinishSelectionWithCount(uint32_t count) {
  // Without an initial anchor ExtendSelectionTo does nothing until a new one is set. The selection
  // signal is not fired here; callers that want it call SelectionChanged afterwards.
  m_initialSelectionAnchor = kNoCell;
  m_endingSelectionAnchor = kNoCell;
  if (m_listener) m_listener->GridSelectionFinished(count);
}

void ContactSheetGridModel::SelectedCellsInSortedOrder(std::vector<unsigned long>* cells) const {
  if (!cells) return;
  // Emptied before the document is tested, so the caller never keeps stale cells. What goes in are
  // document cells, not positions.
  cells->clear();
  if (!m_document) return;
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v)
    if (m_document->ItemSelection(m_viewItems[v]) & kSelected) cells->push_back(m_viewItems[v]);
}

void ContactSheetGridModel::AllCellsInSortedOrder(std::vector<unsigned long>* cells) const {
  if (!cells) return;
  cells->clear();
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v) cells->push_back(m_viewItems[v]);
}

void ContactSheetGridModel::CountSelectedLocalItems(uint32_t* localCount, uint32_t* remoteCount) const {
  // Either pointer may be null when the caller wants one number only. Both are zeroed first, so a
  // grid without a document reports 0 and 0.
  if (localCount) *localCount = 0;
  if (remoteCount) *remoteCount = 0;
  if (!m_document) return;
  std::vector<unsigned long> cells;
  SelectedCellsInSortedOrder(&cells);
  for (unsigned long cell : cells) {
    uint32_t* counter = SKDoc_ItemIsLocalFile(m_document, static_cast<uint32_t>(cell)) ? localCount : remoteCount;
    if (counter) ++*counter;
  }
}

bool ContactSheetGridModel::HasSelectedLocalItems() const {
  uint32_t local = 0;
  uint32_t remote = 0;
  CountSelectedLocalItems(&local, &remote);
  return local > 0;
}

void ContactSheetGridModel::GetSelectedLocalCells(std::vector<uint32_t>* cells) const {
  if (!cells) return;
  cells->clear();
  if (!m_document) return;
  std::vector<unsigned long> selected;
  SelectedCellsInSortedOrder(&selected);
  for (unsigned long cell : selected)
    if (SKDoc_ItemIsLocalFile(m_document, static_cast<uint32_t>(cell))) cells->push_back(static_cast<uint32_t>(cell));
}

bool ContactSheetGridModel::IsLocalCell(uint32_t documentCell) const {
  return SKDoc_ItemIsLocalFile(m_document, documentCell);
}

void ContactSheetGridModel::ClearSelectedItemsMarkingChanges(bool markChanges) {
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v)
    SetVisibleCellSelection(v, markChanges && (VisibleCellSelection(v) & kSelected) ? kDeselectedChanged : 0);
  // Only the ending anchor is dropped; the initial one stays, so a range can still be extended
  // from it. No signal is fired.
  m_endingSelectionAnchor = kNoCell;
  if (m_listener) m_listener->GridSelectionEdited();
}

void ContactSheetGridModel::ClearVisibleCell(uint32_t visibleCell) {
  // A cell at 1 becomes 6 and will be redrawn; a cell at 0 stays 0 and causes no drawing.
  SetVisibleCellSelection(visibleCell, (VisibleCellSelection(visibleCell) & kSelected) ? kDeselectedChanged : 0);
}

void ContactSheetGridModel::ClearRangeFromThrough(uint32_t from, uint32_t through) {
  if (from == kNoCell || through == kNoCell) return;
  const uint32_t count = VisibleCellCount();
  if (count == 0) return;
  // The anchors may stem from a longer list, so they are held to the last shown cell: with 10
  // cells, a range 2 to 50 clears 9 down to 2.
  from = std::min(from, count - 1);
  through = std::min(through, count - 1);
  const int step = through > from ? -1 : 1;
  // Runs from `through` back towards `from` in either direction and stops short of it, which is
  // why `from` is cleared on its own afterwards. When both are equal the loop is skipped and the
  // one cell is cleared once.
  for (uint32_t v = through; v != from; v = static_cast<uint32_t>(static_cast<int64_t>(v) + step)) ClearVisibleCell(v);
  ClearVisibleCell(from);
}

void ContactSheetGridModel::SelectVisibleCell(uint32_t visibleCell) {
  // A cell going from 0 or 6 to selected gets 3 and will be redrawn; one that is already selected
  // at 1 stays at 1.
  SetVisibleCellSelection(visibleCell, (VisibleCellSelection(visibleCell) & kSelected) ? kSelected : kSelectedChanged);
}

void ContactSheetGridModel::SelectRangeFromThrough(uint32_t from, uint32_t through) {
  // A missing anchor would otherwise walk four billion cells.
  if (from == kNoCell || through == kNoCell) return;
  // Kept as given, before the ends are held to the list, and set even when no cell is shown. The
  // next ExtendSelectionTo uses it as the end of the range to clear.
  m_endingSelectionAnchor = through;
  const uint32_t count = VisibleCellCount();
  if (count > 0) {
    const uint32_t a = std::min(from, count - 1);
    const uint32_t b = std::min(through, count - 1);
    const int step = b > a ? -1 : 1;
    for (uint32_t v = b; v != a; v = static_cast<uint32_t>(static_cast<int64_t>(v) + step)) SelectVisibleCell(v);
    SelectVisibleCell(a);
  }
  // Recounts all shown cells, because cells outside this range can be selected too.
  if (m_listener) m_listener->GridSelectionCounted(CalcNumItemsSelected());
}

void ContactSheetGridModel::ExtendSelectionTo(uint32_t visibleCell) {
  if (m_initialSelectionAnchor == kNoCell) return;
  // The old range is cleared before the new one is selected, which is what lets a range shrink or
  // flip to the other side of the anchor. With anchor 2 and end 6, extending to 4 first takes 2 to
  // 6 to the deselected value and then selects 2 to 4, leaving 5 and 6 deselected and marked for
  // redraw.
  ClearRangeFromThrough(m_initialSelectionAnchor, m_endingSelectionAnchor);
  SelectRangeFromThrough(m_initialSelectionAnchor, visibleCell);
}

uint32_t ContactSheetGridModel::FirstSelectedCell() const {
  if (!m_document) return kNoCell;
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v)
    if (m_document->ItemSelection(m_viewItems[v]) & kSelected) return m_viewItems[v];
  return kNoCell;
}

uint32_t ContactSheetGridModel::NextSelectedCell(uint32_t documentCell) const {
  if (!m_document || m_countItems == 0) return kNoCell;
  // Takes and answers document cells but searches in display order. The given cell need not be
  // selected, only shown, and the search does not wrap, so a walk that starts from
  // FirstSelectedCell ends with kNoCell.
  const uint32_t visible = DocumentCellToVisibleCell(documentCell);
  if (visible == kNoCell) return kNoCell;
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = visible + 1; v < count; ++v)
    if (m_document->ItemSelection(m_viewItems[v]) & kSelected) return m_viewItems[v];
  return kNoCell;
}

uint32_t ContactSheetGridModel::PreviewStartCell(uint32_t lastPreviewed) const {
  // The photo may have left the document, been filtered out or been deselected since the preview
  // showed it; in each case the first selected photo is used.
  if (lastPreviewed != kNoCell && m_document && m_document->ContainsDocumentCell(lastPreviewed)) {
    const uint32_t visible = DocumentCellToVisibleCell(lastPreviewed);
    if (visible != kNoCell && (VisibleCellSelection(visible) & kSelected)) return lastPreviewed;
  }
  return FirstSelectedCell();
}

float ContactSheetGridModel::SelectedMegabytes() const {
  if (!m_document) return 0;
  float bytes = 0;
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v) {
    const uint32_t d = m_viewItems[v];
    if (!(m_document->ItemSelection(d) & kSelected)) continue;
    SKImageInfoPtr info;
    m_document->ItemShallowImageInfoPtr(d, info, false);
    // One photo without info makes the whole answer 0 and not a partial sum, so 0 can also mean
    // that the size is not known.
    if (!info) return 0;
    bytes += static_cast<float>(info->dataForkSize) + static_cast<float>(info->resourceForkSize);
    if (m_document->ItemHasCompanion(d)) {
      SKImageInfoPtr companion;
      m_document->ItemCompanionShallowImageInfoPtr(d, companion, false);
      if (!companion) return 0;
      bytes += static_cast<float>(companion->dataForkSize) + static_cast<float>(companion->resourceForkSize);
    }
  }
  // From bytes to units of 1024 * 1024: 3145728 bytes give 3.0.
  return bytes * (1.0f / 1048576.0f);
}

void ContactSheetGridModel::DrawChangedSelections() {
  if (!m_document) return;
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v) {
    const uint8_t selection = m_document->ItemSelection(m_viewItems[v]);
    if (!(selection & kChanged)) continue;
    // Keeps bit 0 alone, so 3 becomes 1 and 6 becomes 0. This is written before the listener is
    // told, so a drawing made during that call reads the settled state.
    m_document->SetItemSelection(m_viewItems[v], static_cast<uint8_t>(selection & kSelected));
    if (m_listener) m_listener->GridCellNeedsDisplay(v, m_viewItems[v]);
  }
}

// ---- The select commands: each rewrites every visible cell's byte to exactly 1 or
// 0; cells a view filter hides keep their bytes ----

void ContactSheetGridModel::SelectCellsWhere(const std::function<bool(uint32_t documentCell, uint8_t selection)>& test) {
  uint32_t selected = 0;
  // The test is run only when there is a document, which is why the tests passed in use m_document
  // without checking it. Without one, the selection is still finished and announced, with a count
  // of 0.
  if (m_document) {
    const uint32_t count = VisibleCellCount();
    for (uint32_t v = 0; v < count; ++v) {
      const uint32_t cell = m_viewItems[v];
      // The test is given the byte as it was before this pass rewrites it.
      const bool match = test(cell, m_document->ItemSelection(cell));
      m_document->SetItemSelection(cell, match ? 1 : 0);
      if (match) ++selected;
    }
  }
  FinishSelectionWithCount(selected);
  SelectionChanged();
}

void ContactSheetGridModel::SelectAll() {
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v) SetVisibleCellSelection(v, 1);
  // Set here and not through FinishSelectionWithCount, which would drop the anchors. With 8 cells
  // they end up at 0 and 7, so the selection can be extended from the first cell.
  m_initialSelectionAnchor = count ? 0 : kNoCell;
  m_endingSelectionAnchor = count ? count - 1 : kNoCell;
  if (m_listener) m_listener->GridSelectionFinished(count);
  SelectionChanged();
}

void ContactSheetGridModel::SelectTagged() {
  SelectCellsWhere([this](uint32_t cell, uint8_t) {
    // The capability is tested first, so the tag is asked for only on items that can carry one.
    return (m_document->ItemCapabilities(cell, false) & kTagCapability) && m_document->ItemTag(cell, Prefs(m_document));
  });
}

void ContactSheetGridModel::SelectRotated() {
  SelectCellsWhere([this](uint32_t cell, uint8_t) { return m_document->ItemRotation(cell, Prefs(m_document)) != 0; });
}

void ContactSheetGridModel::SelectPhotosWithAudio() {
  SelectCellsWhere([this](uint32_t cell, uint8_t) { return m_document->ItemHasSound(cell, Prefs(m_document)); });
}

void ContactSheetGridModel::SelectPhotosWithGPS() {
  SelectCellsWhere([this](uint32_t cell, uint8_t) {
    SKImageInfoPtr info;
    m_document->ItemImageInfoPtr(cell, info, Prefs(m_document));
    // A photo whose info could not be had counts as one without GPS.
    return info && KIVHasGPSInfo(info.get());
  });
}

void ContactSheetGridModel::SelectColorClass(int colorClass) {
  const int16_t wanted = static_cast<int16_t>(colorClass);
  SelectCellsWhere([this, wanted](uint32_t cell, uint8_t) {
    return static_cast<int16_t>(m_document->ItemColorClass(cell, Prefs(m_document))) == wanted;
  });
}

void ContactSheetGridModel::SelectColorClassAny() {
  SelectCellsWhere([this](uint32_t cell, uint8_t) { return m_document->ItemColorClass(cell, Prefs(m_document)) != 0; });
}

void ContactSheetGridModel::SelectRating(int rating) {
  SelectCellsWhere(
      [this, rating](uint32_t cell, uint8_t) { return m_document->ItemRating(cell, Prefs(m_document)) == rating; });
}

void ContactSheetGridModel::SelectAnyStars() {
  SelectCellsWhere([this](uint32_t cell, uint8_t) { return m_document->ItemRating(cell, Prefs(m_document)) != 0; });
}

void ContactSheetGridModel::SelectTransferred() {
  // Read once for the whole pass; the null test is needed because this runs before
  // SelectCellsWhere makes its own.
  const bool combines = m_document && m_document->CombinesRawPlusJPEG();
  SelectCellsWhere([this, combines](uint32_t cell, uint8_t) {
    // Either half of a pair is enough: a raw file not yet sent still matches when its companion
    // was.
    if (ContactSheetItemTransferState(m_document->ItemUniqueID(cell)) == kItemTransferStateSent) return true;
    return combines && m_document->ItemHasCompanion(cell) &&
           ContactSheetItemTransferState(m_document->ItemCompanionUniqueID(cell)) == kItemTransferStateSent;
  });
}

void ContactSheetGridModel::SelectRawPhotos() {
  SelectCellsWhere([this](uint32_t cell, uint8_t) { return SKDoc_ItemIsRAW(Prefs(m_document), m_document, cell); });
}

void ContactSheetGridModel::SelectOthers() {
  SelectCellsWhere([](uint32_t, uint8_t selection) { return selection != 1; });
}

void ContactSheetGridModel::ClearTransferredStatus() {
  if (!m_document) return;
  const bool combines = m_document->CombinesRawPlusJPEG();
  CCachedImageServices& services = CCachedImageGetServices();
  const uint32_t count = VisibleCellCount();
  for (uint32_t v = 0; v < count; ++v) {
    const uint32_t cell = m_viewItems[v];
    if (m_document->ItemSelection(cell) != 1) continue;
    services.ClearItemTransferStatus(m_document->ItemUniqueID(cell));
    // Both halves have to be cleared, since SelectTransferred matches a pair when either one is
    // marked as sent.
    if (combines && m_document->ItemHasCompanion(cell))
      services.ClearItemTransferStatus(m_document->ItemCompanionUniqueID(cell));
  }
  NeedsDisplay();
}

// ---- Batch edits of the selection ----

void ContactSheetGridModel::SetSelectionColorClass(int16_t colorClass) {
  if (!m_document) return;
  std::vector<unsigned long> cells;
  SelectedCellsInSortedOrder(&cells);
  // Captures the local cell list by reference, so GridRunBatchEdit must have run the work by the
  // time it returns and must not keep it for later. The list is taken beforehand, so the edit
  // covers the photos selected when the command was given.
  auto work = [&] {
    ColorClassWorker worker(m_document, &cells, colorClass);
    RunThreadedWorker(nullptr, m_document, &worker, 0.0f);
  };
  if (m_listener) m_listener->GridRunBatchEdit("setSelectionColorClass:", work);
  else work();
}

void ContactSheetGridModel::SetSelectionRating(int16_t rating) {
  if (!m_document) return;
  std::vector<unsigned long> cells;
  SelectedCellsInSortedOrder(&cells);
  // Bound to locals by reference in the same way as the color class edit, so it too must finish
  // before this method returns.
  auto work = [&] {
    FiveStarRatingWorker worker(m_document, &cells, rating);
    RunThreadedWorker(nullptr, m_document, &worker, 0.0f);
  };
  if (m_listener) m_listener->GridRunBatchEdit("setSelectionRating:", work);
  else work();
}

void ContactSheetGridModel::TagSelected(bool tag) {
  if (!m_document) return;
  std::vector<unsigned long> cells;
  SelectedCellsInSortedOrder(&cells);
  // Here too the worker reads `cells` and `tag` from this frame, so the listener has to run it at
  // once.
  auto work = [&] {
    TagWorker worker(m_document, &cells, tag);
    RunThreadedWorker(nullptr, m_document, &worker, 1.5f);
  };
  if (m_listener) m_listener->GridRunBatchEdit("doTagUntagSelectedPhotos:", work);
  else work();
}

void ContactSheetGridModel::RotateSelected(bool clockwise, uint32_t selectedShown) {
  if (!m_document) return;
  const uint32_t count = m_countItems;
  KIVPrefs* prefs = Prefs(m_document);
  auto work = [&] {
    long done = 0;
    // Both bounds are tested on every pass because the listener is called inside the loop: if the
    // shown list shrinks the loop stops with it, and if it grows the added cells are left alone.
    for (uint32_t visible = 0; visible < count && visible < m_countItems; ++visible) {
      const uint32_t cell = VisibleCellToDocumentCell(visible);
      // The selection is read live, cell by cell, and not from a list taken beforehand as in the
      // other batch edits.
      if (cell == kNoCell || !(m_document->ItemSelection(cell) & 1)) continue;
      if (m_document->ItemCapabilities(cell, false) & kCapabilityRotate) {
        if (clockwise) m_document->RotateItemCW(cell, prefs);
        else m_document->RotateItemCCW(cell, prefs);
        if (m_listener) m_listener->GridCellChanged(visible);
      }
      // Counts photos that cannot be rotated as well, so the progress reaches its total: with five
      // selected and one of them not rotatable, the last message is "Rotated 5 of 5". The total is
      // the caller's number and serves the text only.
      ++done;
      if (m_listener)
        m_listener->GridStatus(StringPrintf(Localized("Rotated %ld of %ld"), done, static_cast<long>(selectedShown)));
    }
  };
  if (m_listener) m_listener->GridRunBatchEdit("doRotateSelectedPhotosClockwise:", work);
  else work();
}
