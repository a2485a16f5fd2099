// Contact sheets without a window for code that follows several sheets at once:
// each SheetGrid is the program's grid model over a document of stand-in items (no
// files behind them), reached through its handle as the program reaches its sheets.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "Browser/ContactSheetGridModel.h"
#include "Cache/CCachedImage.h"
#include "Document/CSKDoc.h"
#include "Settings/SettingsStore.h"

struct SheetGrid {
  CSKDoc document{SettingsStore::Current()};
  ContactSheetGridModel grid;  // made after the document and gone before it

  // `count` items, shown in cell order, none selected.
  explicit SheetGrid(size_t count = 0) {
    for (uint32_t cell = 0; cell < count; ++cell)
      document.AddCachedImage(new CCachedImage("photo" + std::to_string(cell) + ".jpg", "/sheet-grid/", 0, cell));
    document.BuildDocumentItemIDs();
    grid.SetDocument(&document);
    std::vector<uint32_t> cells;
    for (uint32_t cell = 0; cell < count; ++cell) cells.push_back(cell);
    grid.ShowItems(cells);
  }
  ~SheetGrid() { grid.SetDocument(nullptr); }
  SheetGrid(const SheetGrid&) = delete;
  SheetGrid& operator=(const SheetGrid&) = delete;

  ContactSheetViewRef Ref() { return &grid; }
  // Selects exactly these cells. The shown order becomes them, in the order given,
  // then the others in cell order: the selection in display order is `selected`.
  void SelectInOrder(const std::vector<unsigned long>& selected) {
    std::vector<uint32_t> order(selected.begin(), selected.end());
    for (uint32_t cell = 0; cell < document.NumItems(); ++cell)
      if (std::find(order.begin(), order.end(), cell) == order.end()) order.push_back(cell);
    grid.ShowItems(order);
    for (uint32_t cell = 0; cell < document.NumItems(); ++cell)
      document.SetItemSelection(
          cell, std::find(selected.begin(), selected.end(), cell) != selected.end() ? uint8_t{1} : uint8_t{0});
  }
  // The sheet's own signals, as its widget sends them.
  void WillClose() { (*grid.WillCloseSignal())(); }
  void DidSort() { (*grid.DidSortSignal())(); }
  void SelectionDidChange() { grid.SelectionChanged(); }
  void CellDidChange(unsigned long cell) { (*grid.DocumentCellDidChangeSignal())(cell); }
  void SingleSelection(unsigned long cell) { (*grid.SingleSelectionDidChangeSignal())(cell); }
};
