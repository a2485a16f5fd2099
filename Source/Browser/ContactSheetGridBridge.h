// The bridge for a program whose contact-sheet handles are the grids' models
// themselves (a ContactSheetGridModel*): every ContactSheetView_ call goes to the
// model, and the two calls that need a widget (rebuild, scroll) go to the model's
// owner, or without one to its listener as a redraw. Main thread only.
#pragma once

#include "Browser/ContactSheetGridModel.h"

class ContactSheetGridBridge : public ContactSheetViewBridge {
 public:
  // The handle of a model for the ContactSheetView_ calls.
  static ContactSheetViewRef Handle(ContactSheetGridModel& grid) { return &grid; }

  ContactSheetGridModel* Grid(ContactSheetViewRef view) override;
  void SelectNone(ContactSheetViewRef view) override;
  unsigned long CalcNumItemsSelected(ContactSheetViewRef view) override;
  unsigned long GetNumItems(ContactSheetViewRef view) override;
  unsigned long VisibleCellToDocumentCell(ContactSheetViewRef view, unsigned long visibleCell) override;
  void FinishSelectionWithCount(ContactSheetViewRef view, unsigned long count, bool notify) override;
  void SelectedCellsInSortedOrder(ContactSheetViewRef view, std::vector<unsigned long>* cells) override;
  void AllCellsInSortedOrder(ContactSheetViewRef view, std::vector<unsigned long>* cells) override;
  CSKDoc* Document(ContactSheetViewRef view) override;
  void UpdateAll(ContactSheetViewRef view) override;
  void SetTopLeftCellAndUpdate(ContactSheetViewRef view, unsigned long documentCell) override;
  sigslot::signal0* WillCloseSignal(ContactSheetViewRef view) override;
  sigslot::signal0* DidSortSignal(ContactSheetViewRef view) override;
  sigslot::signal0* SelectionDidChangeSignal(ContactSheetViewRef view) override;
  sigslot::signal1<unsigned long>* DocumentCellDidChangeSignal(ContactSheetViewRef view) override;
  sigslot::signal1<unsigned long>* SingleSelectionDidChangeSignal(ContactSheetViewRef view) override;
};
