/*
 * Passes each call on a view handle to the grid model the handle points at; no state is kept here.
 * What it adds is the translation of cell numbers: callers count in unsigned long and the model in
 * 32 bits, so "no cell" has a different value on either side where unsigned long is wider. The
 * selection, the order and the signals all stay with the model.
 */
#include "Browser/ContactSheetGridBridge.h"

namespace {

constexpr unsigned long kNoBridgeCell = static_cast<unsigned long>(-1);

// The handle must be one that Handle() made from a model that still exists; the cast checks
// neither.
ContactSheetGridModel& GridOf(ContactSheetViewRef view) { return *static_cast<ContactSheetGridModel*>(view); }

}  // namespace

ContactSheetGridModel* ContactSheetGridBridge::Grid(ContactSheetViewRef view) { return &GridOf(view); }
void ContactSheetGridBridge::SelectNone(ContactSheetViewRef view) { GridOf(view).SelectNone(); }
unsigned long ContactSheetGridBridge::CalcNumItemsSelected(ContactSheetViewRef view) {
  return GridOf(view).CalcNumItemsSelected();
}
unsigned long ContactSheetGridBridge::GetNumItems(ContactSheetViewRef view) { return GridOf(view).Count(); }

unsigned long ContactSheetGridBridge::VisibleCellToDocumentCell(ContactSheetViewRef view, unsigned long visibleCell) {
  // Tested before narrowing: with a 64-bit unsigned long, 0x100000000 would otherwise be cut to 0
  // and answer the first photo.
  if (visibleCell >= kGridNoCell) return kNoBridgeCell;
  const uint32_t cell = GridOf(view).VisibleCellToDocumentCell(static_cast<uint32_t>(visibleCell));
  return cell == kGridNoCell ? kNoBridgeCell : cell;
}

// The model's finish drops the anchors and tells its listener but fires no signal, so without
// notify the observers of the selection signal hear nothing.
void ContactSheetGridBridge::FinishSelectionWithCount(ContactSheetViewRef view, unsigned long count, bool notify) {
  GridOf(view).FinishSelectionWithCount(static_cast<uint32_t>(count));
  if (notify) GridOf(view).SelectionChanged();
}

void ContactSheetGridBridge::SelectedCellsInSortedOrder(ContactSheetViewRef view, std::vector<unsigned long>* cells) {
  GridOf(view).SelectedCellsInSortedOrder(cells);
}

void ContactSheetGridBridge::AllCellsInSortedOrder(ContactSheetViewRef view, std::vector<unsigned long>* cells) {
  GridOf(view).AllCellsInSortedOrder(cells);
}

CSKDoc* ContactSheetGridBridge::Document(ContactSheetViewRef view) { return GridOf(view).Document(); }

// The model's owner rebuilds; without one the shown order stays and the listener draws again.
void ContactSheetGridBridge::UpdateAll(ContactSheetViewRef view) { GridOf(view).UpdateAll(); }
// Every value from kGridNoCell up becomes kGridNoCell before narrowing, so none can wrap round to
// a real cell.
void ContactSheetGridBridge::SetTopLeftCellAndUpdate(ContactSheetViewRef view, unsigned long documentCell) {
  GridOf(view).SetTopLeftCellAndUpdate(documentCell >= kGridNoCell ? kGridNoCell : static_cast<uint32_t>(documentCell));
}

sigslot::signal0* ContactSheetGridBridge::WillCloseSignal(ContactSheetViewRef view) {
  return GridOf(view).WillCloseSignal();
}
sigslot::signal0* ContactSheetGridBridge::DidSortSignal(ContactSheetViewRef view) {
  return GridOf(view).DidSortSignal();
}
sigslot::signal0* ContactSheetGridBridge::SelectionDidChangeSignal(ContactSheetViewRef view) {
  return GridOf(view).SelectionDidChangeSignal();
}
sigslot::signal1<unsigned long>* ContactSheetGridBridge::DocumentCellDidChangeSignal(ContactSheetViewRef view) {
  return GridOf(view).DocumentCellDidChangeSignal();
}
sigslot::signal1<unsigned long>* ContactSheetGridBridge::SingleSelectionDidChangeSignal(ContactSheetViewRef view) {
  return GridOf(view).SingleSelectionDidChangeSignal();
}
