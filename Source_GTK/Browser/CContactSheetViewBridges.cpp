// The native side of the ContactSheetView_ bridges: the opaque handle is the view;
// what needs only the order, the selection and the signals goes to its model.
#include "Source_GTK/Browser/CContactSheetView.h"

namespace {

unsigned long ToBridgeCell(uint32_t cell) { return cell == kNoCell ? static_cast<unsigned long>(-1) : cell; }

CContactSheetView* View(ContactSheetViewRef view) { return static_cast<CContactSheetView*>(view); }
ContactSheetGridModel& GridOf(ContactSheetViewRef view) { return View(view)->Grid(); }

class CContactSheetViewBridge : public ContactSheetViewBridge {
 public:
  ContactSheetGridModel* Grid(ContactSheetViewRef view) override { return &GridOf(view); }
  void SelectNone(ContactSheetViewRef view) override { GridOf(view).SelectNone(); }
  unsigned long CalcNumItemsSelected(ContactSheetViewRef view) override { return GridOf(view).CalcNumItemsSelected(); }
  unsigned long GetNumItems(ContactSheetViewRef view) override { return GridOf(view).Count(); }
  unsigned long VisibleCellToDocumentCell(ContactSheetViewRef view, unsigned long visibleCell) override {
    if (visibleCell >= 0xFFFFFFFFul) return static_cast<unsigned long>(-1);
    return ToBridgeCell(GridOf(view).VisibleCellToDocumentCell(static_cast<uint32_t>(visibleCell)));
  }
  void FinishSelectionWithCount(ContactSheetViewRef view, unsigned long count, bool notify) override {
    GridOf(view).FinishSelectionWithCount(static_cast<uint32_t>(count));
    if (notify) GridOf(view).SelectionChanged();
  }
  void SelectedCellsInSortedOrder(ContactSheetViewRef view, std::vector<unsigned long>* cells) override {
    GridOf(view).SelectedCellsInSortedOrder(cells);
  }
  void AllCellsInSortedOrder(ContactSheetViewRef view, std::vector<unsigned long>* cells) override {
    GridOf(view).AllCellsInSortedOrder(cells);
  }
  CSKDoc* Document(ContactSheetViewRef view) override { return GridOf(view).Document(); }
  void UpdateAll(ContactSheetViewRef view) override { View(view)->UpdateAll(); }
  void SetTopLeftCellAndUpdate(ContactSheetViewRef view, unsigned long documentCell) override {
    View(view)->SetTopLeftCellAndUpdate(documentCell > 0xFFFFFFFFul ? kNoCell : static_cast<uint32_t>(documentCell));
  }
  sigslot::signal0* WillCloseSignal(ContactSheetViewRef view) override { return GridOf(view).WillCloseSignal(); }
  sigslot::signal0* DidSortSignal(ContactSheetViewRef view) override { return GridOf(view).DidSortSignal(); }
  sigslot::signal0* SelectionDidChangeSignal(ContactSheetViewRef view) override {
    return GridOf(view).SelectionDidChangeSignal();
  }
  sigslot::signal1<unsigned long>* DocumentCellDidChangeSignal(ContactSheetViewRef view) override {
    return GridOf(view).DocumentCellDidChangeSignal();
  }
  sigslot::signal1<unsigned long>* SingleSelectionDidChangeSignal(ContactSheetViewRef view) override {
    return GridOf(view).SingleSelectionDidChangeSignal();
  }
};

}  // namespace

// Installs the native bridges the first time a view is made.
void CContactSheetViewInstallBridge() {
  static CContactSheetViewBridge bridge;
  if (ContactSheetViewGetBridge() != &bridge) ContactSheetViewSetBridge(&bridge);
}

void CContactSheetView::SetTopLeftCellAndUpdate(uint32_t documentCell) {
  m_topLeftDocumentCell = documentCell;
  UpdateAll();
}
