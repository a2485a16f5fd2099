// A contact sheet without a window: a document, its cells in display order and a
// selection the caller sets. The headless tools, benchmarks and tests run the grid's
// commands over it.
#pragma once

#include <vector>

#include "Browser/ContactSheetViewBridges.h"

class HeadlessSheet : public ContactSheetViewBridge {
 public:
  // Every cell in display order; when empty, the selection is the whole sheet.
  const std::vector<unsigned long>& Cells() const { return order.empty() ? selected : order; }

  void SelectNone(ContactSheetViewRef) override { selected.clear(); }
  unsigned long CalcNumItemsSelected(ContactSheetViewRef) override { return selected.size(); }
  unsigned long GetNumItems(ContactSheetViewRef) override { return Cells().size(); }
  unsigned long VisibleCellToDocumentCell(ContactSheetViewRef, unsigned long v) override {
    return v < Cells().size() ? Cells()[v] : static_cast<unsigned long>(-1);
  }
  void FinishSelectionWithCount(ContactSheetViewRef, unsigned long, bool) override {}
  void SelectedCellsInSortedOrder(ContactSheetViewRef, std::vector<unsigned long>* cells) override {
    *cells = selected;
  }
  void AllCellsInSortedOrder(ContactSheetViewRef, std::vector<unsigned long>* cells) override { *cells = Cells(); }
  CSKDoc* Document(ContactSheetViewRef) override { return document; }
  void UpdateAll(ContactSheetViewRef) override { ++updates; }
  void SetTopLeftCellAndUpdate(ContactSheetViewRef, unsigned long) override {}
  sigslot::signal0* WillCloseSignal(ContactSheetViewRef) override { return nullptr; }
  sigslot::signal0* DidSortSignal(ContactSheetViewRef) override { return nullptr; }
  sigslot::signal0* SelectionDidChangeSignal(ContactSheetViewRef) override { return nullptr; }
  sigslot::signal1<unsigned long>* DocumentCellDidChangeSignal(ContactSheetViewRef) override { return nullptr; }
  sigslot::signal1<unsigned long>* SingleSelectionDidChangeSignal(ContactSheetViewRef) override { return nullptr; }

  CSKDoc* document = nullptr;
  std::vector<unsigned long> order, selected;
  int updates = 0;
};
