// A contact sheet without a window: the program's grid model over a document, its
// cells in the display order the caller sets, its selection the items' selection
// bytes as in the program. The headless tools, benchmarks and tests run the grid's
// commands over it; it counts the rebuilds those commands ask for.
#pragma once

#include <vector>

#include "Browser/ContactSheetGridModel.h"

class HeadlessSheet : private ContactSheetGridOwner {
 public:
  HeadlessSheet() { m_grid.SetOwner(this); }
  HeadlessSheet(const HeadlessSheet&) = delete;
  HeadlessSheet& operator=(const HeadlessSheet&) = delete;

  // Binds the document (not owned; null: none) and shows exactly these cells in this
  // order; the selection bytes stay as they are.
  void Show(CSKDoc* document, const std::vector<unsigned long>& cells) {
    m_grid.SetDocument(document);
    m_grid.ShowItems(std::vector<uint32_t>(cells.begin(), cells.end()));
  }
  // Shows these cells of the bound document in this order.
  void Show(const std::vector<unsigned long>& cells) { Show(m_grid.Document(), cells); }
  // Exactly these shown cells are selected, the document's others not.
  void Select(const std::vector<unsigned long>& cells) {
    CSKDoc* document = m_grid.Document();
    if (!document) return;
    for (uint32_t cell : document->GetDocumentIDs()) document->SetItemSelection(cell, 0);
    for (unsigned long cell : cells) document->SetItemSelection(static_cast<uint32_t>(cell), 1);
  }
  // Shows and selects these cells, in this order.
  void ShowSelected(CSKDoc* document, const std::vector<unsigned long>& cells) {
    Show(document, cells);
    Select(cells);
  }

  CSKDoc* Document() const { return m_grid.Document(); }
  // Every shown cell, in display order.
  std::vector<unsigned long> Cells() const {
    std::vector<unsigned long> cells;
    m_grid.AllCellsInSortedOrder(&cells);
    return cells;
  }
  // The selected cells in display order.
  std::vector<unsigned long> Selected() const {
    std::vector<unsigned long> cells;
    m_grid.SelectedCellsInSortedOrder(&cells);
    return cells;
  }
  ContactSheetGridModel& Grid() { return m_grid; }
  // The handle the program's commands take.
  ContactSheetViewRef Ref() { return &m_grid; }

  // The rebuilds (UpdateAll) asked of the sheet.
  int updates = 0;

 private:
  void GridUpdateAll() override { ++updates; }
  void GridSetTopLeftCellAndUpdate(uint32_t) override {}
  bool GridIsBusy() const override { return false; }
  void GridSelectionChangedExternally() override { m_grid.SelectionChanged(); }
  void GridPreviewIsViewingDocumentCell(uint32_t) override {}
  void GridPreviewIsClosing() override {}

  ContactSheetGridModel m_grid;
};
