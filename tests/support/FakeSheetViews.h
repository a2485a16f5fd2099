// Stand-in contact sheets for code that follows several sheets at once: each view is
// a FakeSheetView (its cells, selection, document and the signals a real sheet
// sends); FakeSheetViewBridge answers for whichever view it is asked about.
#pragma once

#include <vector>

#include "Browser/ContactSheetViewBridges.h"

// The signals and lists here are plain members with no link between them: the bridge keeps no
// state and reads the view afresh on each call, so a changed list shows in the next answer, but
// code that follows the sheet hears of it only when the test fires the matching signal.
struct FakeSheetView {
  sigslot::signal0 willClose, didSort, selectionDidChange;
  sigslot::signal1<unsigned long> cellDidChange, singleSelection;
  std::vector<unsigned long> all, selected;
  CSKDoc* document = nullptr;
};

class FakeSheetViewBridge : public ContactSheetViewBridge {
 public:
  // The cast is unchecked, so the handle must be the address of a living FakeSheetView.
  static FakeSheetView& S(ContactSheetViewRef v) { return *static_cast<FakeSheetView*>(v); }
  // Leaves `selected` as it is and fires nothing.
  void SelectNone(ContactSheetViewRef) override {}
  unsigned long CalcNumItemsSelected(ContactSheetViewRef v) override { return S(v).selected.size(); }
  unsigned long GetNumItems(ContactSheetViewRef v) override { return S(v).all.size(); }
  // The index is not checked and must be below GetNumItems: with `all` = {7, 3, 9}, visible cell 1
  // gives document cell 3.
  unsigned long VisibleCellToDocumentCell(ContactSheetViewRef v, unsigned long c) override { return S(v).all[c]; }
  void FinishSelectionWithCount(ContactSheetViewRef, unsigned long, bool) override {}
  // Replaces what the caller's vector held; nothing is sorted here, so the order is that of
  // `selected`.
  void SelectedCellsInSortedOrder(ContactSheetViewRef v, std::vector<unsigned long>* c) override { *c = S(v).selected; }
  void AllCellsInSortedOrder(ContactSheetViewRef v, std::vector<unsigned long>* c) override { *c = S(v).all; }
  CSKDoc* Document(ContactSheetViewRef v) override { return S(v).document; }
  void UpdateAll(ContactSheetViewRef) override {}
  void SetTopLeftCellAndUpdate(ContactSheetViewRef, unsigned long) override {}
  // Points into the view itself, so it is valid only while that view lives.
  sigslot::signal0* WillCloseSignal(ContactSheetViewRef v) override { return &S(v).willClose; }
  sigslot::signal0* DidSortSignal(ContactSheetViewRef v) override { return &S(v).didSort; }
  sigslot::signal0* SelectionDidChangeSignal(ContactSheetViewRef v) override { return &S(v).selectionDidChange; }
  sigslot::signal1<unsigned long>* DocumentCellDidChangeSignal(ContactSheetViewRef v) override {
    return &S(v).cellDidChange;
  }
  sigslot::signal1<unsigned long>* SingleSelectionDidChangeSignal(ContactSheetViewRef v) override {
    return &S(v).singleSelection;
  }
};
