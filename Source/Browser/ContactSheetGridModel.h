// The model of one browser tab's thumbnail grid, without a window: the document it
// shows, the user's arrangement, the sorted and the shown items and their count
// (visible cell v shows document cell ViewItems()[v]), what they are sorted and
// shown by, the sort engine that rebuilds them, the selection anchors, the select
// commands and the five signals the rest of the program follows. The selection
// itself is the items' selection bytes, shared by every grid of the document (bit
// 0 selected, bit 1 changed since drawn, bit 2 deselected and not yet drawn). The
// widget that draws the grid asks it and listens to repaint and show the count.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Browser/ContactSheetSort.h"
#include "Browser/ContactSheetSortSource.h"
#include "Browser/ContactSheetViewBridges.h"

// No cell: beyond the grid, or none chosen.
inline constexpr uint32_t kGridNoCell = 0xFFFFFFFFu;

// What a grid's widget hears from its model; every call has a do-nothing default.
class ContactSheetGridListener {
 public:
  virtual ~ContactSheetGridListener() = default;
  // Every cell is to be drawn again.
  virtual void GridNeedsDisplay() {}
  // That cell's selection changed since it was drawn.
  virtual void GridCellNeedsDisplay(uint32_t /*visibleCell*/, uint32_t /*documentCell*/) {}
  // A selection command ended with that many selected: the grid is drawn again and
  // the status line shows the count.
  virtual void GridSelectionFinished(uint32_t /*count*/) {}
  // The count changed while a selection is still being made (a range).
  virtual void GridSelectionCounted(uint32_t /*count*/) {}
  // The selection changed; its size in bytes is to be summed again.
  virtual void GridSelectionEdited() {}
  // Runs a batch edit of the selection (named by its command for the log); the
  // widget marks itself busy around it and shows the result.
  virtual void GridRunBatchEdit(const char* /*command*/, const std::function<void()>& work) { work(); }
  // That cell's photo changed: draw it again now.
  virtual void GridCellChanged(uint32_t /*visibleCell*/) {}
  // Words of progress for the status line.
  virtual void GridStatus(const std::string& /*text*/) {}
  // A paste into several items starts (true) or ends (false): the widget shows it is busy.
  virtual void GridBusy(bool /*busy*/) {}
  // The status line shows the selection's count and size again.
  virtual void GridShowSelectionStatus() {}
};

// What a grid's model asks of the widget that owns it: the work that needs the
// window (rebuild, scrolling, the status line, the "user scrolled" state). The model
// passes these on; without an owner it answers alone (see each model call).
class ContactSheetGridOwner {
 public:
  virtual ~ContactSheetGridOwner() = default;
  // Rebuilds the shown order from the document and draws again.
  virtual void GridUpdateAll() = 0;
  // Scrolls that document cell to the top left, then rebuilds.
  virtual void GridSetTopLeftCellAndUpdate(uint32_t documentCell) = 0;
  // A modal operation of the widget is running.
  virtual bool GridIsBusy() const = 0;
  // Another window changed the items' selection bytes.
  virtual void GridSelectionChangedExternally() = 0;
  // The preview shows that document cell.
  virtual void GridPreviewIsViewingDocumentCell(uint32_t documentCell) = 0;
  // The preview that followed this sheet closes.
  virtual void GridPreviewIsClosing() = 0;
};

class ContactSheetGridModel {
 public:
  ContactSheetGridModel();
  ContactSheetGridModel(const ContactSheetGridModel&) = delete;
  ContactSheetGridModel& operator=(const ContactSheetGridModel&) = delete;
  ~ContactSheetGridModel();

  // Not owned; null tells nothing.
  void SetListener(ContactSheetGridListener* listener) { m_listener = listener; }
  ContactSheetGridListener* Listener() const { return m_listener; }
  // Not owned; null: the model answers alone.
  void SetOwner(ContactSheetGridOwner* owner) { m_owner = owner; }
  ContactSheetGridOwner* Owner() const { return m_owner; }

  // ---- The owner's work (without an owner: as said) ----
  // Without an owner the shown order stays as set and the listener draws again.
  void UpdateAll();
  void SetTopLeftCellAndUpdate(uint32_t documentCell);
  // False without an owner.
  bool IsBusy() const { return m_owner && m_owner->GridIsBusy(); }
  // Without an owner the selection is announced.
  void SelectionChangedExternally();
  // Nothing without an owner.
  void PreviewIsViewingDocumentCell(uint32_t documentCell) {
    if (m_owner) m_owner->GridPreviewIsViewingDocumentCell(documentCell);
  }
  void PreviewIsClosingWhileViewingThisContactSheet() {
    if (m_owner) m_owner->GridPreviewIsClosing();
  }

  // ---- Document and order ----
  // Binds the document (not owned; null: none) and the sort engine to it; the
  // arrangement becomes the document's order. The lists are rebuilt by a sort.
  void SetDocument(CSKDoc* document);
  CSKDoc* Document() const { return m_document; }
  uint32_t Count() const { return m_countItems; }
  // The shown cells that have a document cell: min(count, shown list).
  uint32_t VisibleCellCount() const;
  uint32_t VisibleCellToDocumentCell(uint32_t visibleCell) const;
  uint32_t DocumentCellToVisibleCell(uint32_t documentCell) const;
  const std::vector<uint32_t>& ArrangedItems() const { return m_arrangedItems; }
  const std::vector<uint32_t>& SortedItems() const { return m_sortedItems; }
  const std::vector<uint32_t>& ViewItems() const { return m_viewItems; }
  // Empties the lists and the count.
  void ClearItems();
  // The count a newly bound document starts with until its first rebuild fills the
  // lists: its size (0 without a document). The lists stay as they are till then.
  void CountDocumentItems();
  // Shows exactly these document cells in this order, without a sort (the display
  // order of a sheet without a window).
  void ShowItems(const std::vector<uint32_t>& cells);

  // ---- How the grid sorts and what it shows (handed to the engine by ApplySortOptions) ----
  int32_t SortType() const { return m_sortChoice.sortType; }
  void SetSortType(int32_t sortType) { m_sortChoice.sortType = sortType; }
  bool SortReversed() const { return m_sortChoice.sortReverse; }
  void SetSortReversed(bool reversed) { m_sortChoice.sortReverse = reversed; }
  int32_t ViewType() const { return m_sortChoice.viewType; }
  void SetViewType(int32_t viewType) { m_sortChoice.viewType = viewType; }
  const std::string& PrimaryCustomSort() const { return m_sortChoice.primaryCustomSort; }
  const std::string& SecondaryCustomSort() const { return m_sortChoice.secondaryCustomSort; }
  bool SecondaryCustomSortReversed() const { return m_sortChoice.secondaryCustomSortReversed; }
  void SetCustomSort(const std::string& primary, const std::string& secondary, bool secondaryReversed);
  // The keys `settings` give that sort type (SetCustomSortForType).
  void UseCustomSortOfType(const ContactSheetSettings& settings, int32_t sortType);
  // Empties both keys; the secondary's direction stays.
  void ClearCustomSort();
  // The engine sorts by the choices above and these filters from its next firing on.
  void ApplySortOptions(const ColorClassFilterSettings& colorClassFilter, const ContactSheetRatingFilter& ratingFilter,
                        bool logging);

  // ---- Sorting ----
  ContactSheetSorter& Sorter() { return m_sorter; }
  // The host that hears the engine's status and progress (not owned; null: none).
  void SetSortHost(ContactSheetSortHost* host) { m_sortHost.target = host; }
  // A whole rebuild at once, as the widget's timer runs it in slices: merges the
  // arrangement, fills from the document and sorts and filters to the end.
  void SortNow();

  // ---- The user's arrangement ----
  // Forgets it (the next rebuild starts it afresh from the document).
  void ClearArrangement() { m_arrangedItems.clear(); }
  // The document's own order.
  void ArrangeInDocumentOrder();
  // The shown cells in their shown order.
  void ArrangeAsShown();
  // The shown order with the selected cells taken out and put back, in their
  // order, at the insertion point `index` of the shown list: the unselected cells
  // shown before it stay before them. Nothing without a document.
  void ArrangeSelectedAt(uint32_t index);

  // ---- Selection anchors (visible cells; kGridNoCell: none) ----
  // Where the selection began and where it now ends.
  uint32_t InitialAnchor() const { return m_initialSelectionAnchor; }
  uint32_t EndingAnchor() const { return m_endingSelectionAnchor; }
  void SetInitialAnchor(uint32_t visibleCell) { m_initialSelectionAnchor = visibleCell; }
  void SetEndingAnchor(uint32_t visibleCell) { m_endingSelectionAnchor = visibleCell; }
  void SetAnchors(uint32_t initial, uint32_t ending) {
    m_initialSelectionAnchor = initial;
    m_endingSelectionAnchor = ending;
  }
  // Both ends and the one kept across a rebuild.
  void ForgetAnchors();
  // The initial anchor's document cell, kept while a rebuild moves the visible
  // cells; kGridNoCell when there is none.
  uint32_t KeepAnchorAcrossRebuild();
  // After the rebuild: the initial anchor is the kept item's new visible cell.
  void RestoreAnchorAfterRebuild();
  // Before a rebuild: keeps the initial anchor by its item, or forgets the anchors
  // when the document is empty, missing or a search's results. Returns the item to
  // bring back to the top left: `topLeftDocumentCell`, else the item shown at
  // `topLeftVisible`; a single selected item instead while the user has not
  // scrolled. kGridNoCell when the anchors were forgotten.
  uint32_t BeginRebuild(uint32_t topLeftDocumentCell, uint32_t topLeftVisible, bool userScrolled);
  // The document cell to select once the rebuild ends (kGridNoCell: none).
  uint32_t PendingSelection() const { return m_documentCellForSelection; }
  void SetPendingSelection(uint32_t documentCell) { m_documentCellForSelection = documentCell; }
  // Selects the pending cell alone as a fresh one-cell range (both anchors on its
  // visible cell, kGridNoCell when it is not shown) and forgets it.
  void SelectPendingCell();

  // ---- The arrangement's file beside the folder (nothing for a search's results) ----
  // Reads the kept arrangement into the model's; false (nothing read) without a
  // document or for a search's results.
  bool LoadArrangement();
  // Writes a non-empty arrangement; logs when it could not.
  void SaveArrangement();

  // ---- Selection primitives ----
  uint8_t VisibleCellSelection(uint32_t visibleCell) const;
  void SetVisibleCellSelection(uint32_t visibleCell, uint8_t selection);
  uint32_t CalcNumItemsSelected() const;
  // Forgets the anchors and tells the listener the count.
  void FinishSelectionWithCount(uint32_t count);
  // Empties the vector, then the cells in display order.
  void SelectedCellsInSortedOrder(std::vector<unsigned long>* cells) const;
  void AllCellsInSortedOrder(std::vector<unsigned long>* cells) const;

  // ---- Which selected items are local files (a batch tool's worker thread may ask
  // while the main thread sits in a modal progress window) ----
  // Both counts start at 0; without a document they stay there.
  void CountSelectedLocalItems(uint32_t* localCount, uint32_t* remoteCount) const;
  bool HasSelectedLocalItems() const;
  // Empties the vector, then the selected local items' document cells in display order.
  void GetSelectedLocalCells(std::vector<uint32_t>* cells) const;
  // False without a document.
  bool IsLocalCell(uint32_t documentCell) const;

  void ClearSelectedItemsMarkingChanges(bool markChanges);
  void ClearVisibleCell(uint32_t visibleCell);
  // Nothing when either end is kGridNoCell.
  void ClearRangeFromThrough(uint32_t from, uint32_t through);
  void SelectVisibleCell(uint32_t visibleCell);
  void SelectRangeFromThrough(uint32_t from, uint32_t through);
  // Clears the changed bits, telling the listener each cell to draw again.
  void DrawChangedSelections();
  // A Shift-click, Shift-drag or Shift-arrow: the run from the initial anchor to the
  // ending anchor is cleared, then the run from the initial anchor through the cell
  // selected, which ends it now. Nothing without an initial anchor.
  void ExtendSelectionTo(uint32_t visibleCell);

  // ---- The selected items in display order (kGridNoCell: none) ----
  uint32_t FirstSelectedCell() const;
  // The next selected item shown after that one; none for an item not shown.
  uint32_t NextSelectedCell(uint32_t documentCell) const;
  // Where the preview starts: the item it showed last while that is still shown and
  // selected, else the first selected.
  uint32_t PreviewStartCell(uint32_t lastPreviewed) const;
  // The selected shown items' size with their companions, in MB; 0 while the size
  // of one of them is not known yet.
  float SelectedMegabytes() const;

  // ---- Select commands: each announces the new selection ----
  void SelectNone();
  void SelectAll();
  // Rewrites every visible cell to 1 where the test holds, else 0; cells a filter
  // hides keep their bytes.
  void SelectCellsWhere(const std::function<bool(uint32_t documentCell, uint8_t selection)>& test);
  void SelectTagged();
  void SelectRotated();
  void SelectPhotosWithAudio();
  void SelectPhotosWithGPS();
  void SelectColorClass(int colorClass);
  void SelectColorClassAny();
  void SelectRating(int rating);
  void SelectAnyStars();
  void SelectTransferred();
  void SelectRawPhotos();
  void SelectOthers();
  // Marks every selected shown item for deleting.
  void MarkSelectedForDelete();
  // The document cell to select once the selected cells are deleted: the cell after
  // the ending anchor, else after the last selected, else before the first
  // selected, else the first unselected from `topLeftVisible` on, or back from it,
  // else the first shown. kGridNoCell when none is shown.
  uint32_t CellToSelectAfterDelete(uint32_t topLeftVisible) const;
  // Clears the upload status of the selected items; the selection stays.
  void ClearTransferredStatus();

  // ---- Batch edits of the selected items, in display order ----
  void SetSelectionColorClass(int16_t colorClass);
  void SetSelectionRating(int16_t rating);
  void TagSelected(bool tag);
  // Turns the selected items that can turn; `selectedShown` is the count the
  // progress words speak of.
  void RotateSelected(bool clockwise, uint32_t selectedShown);

  // ---- Signals (null once FreeSignals ran) ----
  sigslot::signal0* WillCloseSignal() { return m_willClose.get(); }
  sigslot::signal0* DidSortSignal() { return m_didSort.get(); }
  sigslot::signal0* SelectionDidChangeSignal() { return m_selectionDidChange.get(); }
  sigslot::signal1<unsigned long>* DocumentCellDidChangeSignal() { return m_documentCellDidChange.get(); }
  sigslot::signal1<unsigned long>* SingleSelectionDidChangeSignal() { return m_singleSelectionDidChange.get(); }
  void SelectionChanged();
  void FreeSignals();

 private:
  // Passes the engine's reports to whichever host is set now.
  struct SortHostRelay : ContactSheetSortHost {
    ContactSheetSortHost* target = nullptr;
    void SortStatusChanged(const std::string& text) override {
      if (target) target->SortStatusChanged(text);
    }
    void SortProgressChanged(double percent) override {
      if (target) target->SortProgressChanged(percent);
    }
    bool HaveLoadedArrangement() override { return target ? target->HaveLoadedArrangement() : true; }
    void LoadArrangements() override {
      if (target) target->LoadArrangements();
    }
    void SaveArrangements() override {
      if (target) target->SaveArrangements();
    }
  };
  void BindSortSource(CSKDoc* document);
  void NeedsDisplay() {
    if (m_listener) m_listener->GridNeedsDisplay();
  }

  uint32_t m_countItems = 0;
  // The sort type, order, view mode and custom keys; its filters are not used.
  ContactSheetSortOptions m_sortChoice;
  uint32_t m_initialSelectionAnchor = kGridNoCell;
  uint32_t m_initialSelectionAnchorDC = kGridNoCell;  // across a rebuild
  uint32_t m_endingSelectionAnchor = kGridNoCell;
  uint32_t m_documentCellForSelection = kGridNoCell;  // selected once the rebuild ends
  CSKDoc* m_document = nullptr;
  ContactSheetGridListener* m_listener = nullptr;
  ContactSheetGridOwner* m_owner = nullptr;
  std::vector<uint32_t> m_arrangedItems;
  std::vector<uint32_t> m_sortedItems;
  std::vector<uint32_t> m_viewItems;
  SortHostRelay m_sortHost;
  std::unique_ptr<CSKDocSortSource> m_sortSource;
  ContactSheetSorter m_sorter{{m_arrangedItems, m_sortedItems, m_viewItems, m_countItems}, &m_sortHost};
  std::unique_ptr<sigslot::signal0> m_willClose;
  std::unique_ptr<sigslot::signal0> m_didSort;
  std::unique_ptr<sigslot::signal0> m_selectionDidChange;
  std::unique_ptr<sigslot::signal1<unsigned long>> m_documentCellDidChange;
  std::unique_ptr<sigslot::signal1<unsigned long>> m_singleSelectionDidChange;
};
