// The native side of the ContactSheetView_ bridges: the opaque handle is the view.
#include "Source_GTK/Browser/CContactSheetView.h"

namespace {

unsigned long ToBridgeCell(uint32_t cell) { return cell == kNoCell ? static_cast<unsigned long>(-1) : cell; }

CContactSheetView* View(ContactSheetViewRef view) { return static_cast<CContactSheetView*>(view); }

class CContactSheetViewBridge : public ContactSheetViewBridge {
 public:
  void SelectNone(ContactSheetViewRef view) override { View(view)->SelectNone(); }
  unsigned long CalcNumItemsSelected(ContactSheetViewRef view) override { return View(view)->CalcNumItemsSelected(); }
  unsigned long GetNumItems(ContactSheetViewRef view) override { return View(view)->GetNumItems(); }
  unsigned long VisibleCellToDocumentCell(ContactSheetViewRef view, unsigned long visibleCell) override {
    if (visibleCell >= 0xFFFFFFFFul) return static_cast<unsigned long>(-1);
    return ToBridgeCell(View(view)->VisibleCellToDocumentCell(static_cast<uint32_t>(visibleCell)));
  }
  void FinishSelectionWithCount(ContactSheetViewRef view, unsigned long count, bool notify) override {
    View(view)->FinishSelectionWithCount(static_cast<uint32_t>(count));
    if (notify) View(view)->SelectionChangedInternally();
  }
  void SelectedCellsInSortedOrder(ContactSheetViewRef view, std::vector<unsigned long>* cells) override {
    View(view)->SelectedCellsInSortedOrder(cells);
  }
  void AllCellsInSortedOrder(ContactSheetViewRef view, std::vector<unsigned long>* cells) override {
    View(view)->AllCellsInSortedOrder(cells);
  }
  CSKDoc* Document(ContactSheetViewRef view) override { return View(view)->Document(); }
  void UpdateAll(ContactSheetViewRef view) override { View(view)->UpdateAll(); }
  void SetTopLeftCellAndUpdate(ContactSheetViewRef view, unsigned long documentCell) override {
    View(view)->SetTopLeftCellAndUpdate(documentCell > 0xFFFFFFFFul ? kNoCell : static_cast<uint32_t>(documentCell));
  }
  sigslot::signal0* WillCloseSignal(ContactSheetViewRef view) override { return View(view)->WillCloseSignal(); }
  sigslot::signal0* DidSortSignal(ContactSheetViewRef view) override { return View(view)->DidSortSignal(); }
  sigslot::signal0* SelectionDidChangeSignal(ContactSheetViewRef view) override {
    return View(view)->SelectionDidChangeSignal();
  }
  sigslot::signal1<unsigned long>* DocumentCellDidChangeSignal(ContactSheetViewRef view) override {
    return View(view)->DocumentCellDidChangeSignal();
  }
  sigslot::signal1<unsigned long>* SingleSelectionDidChangeSignal(ContactSheetViewRef view) override {
    return View(view)->SingleSelectionDidChangeSignal();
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
