#include "Browser/ContactSheetViewBridges.h"

#include <map>

#include "Browser/ContactSheetGridModel.h"

namespace {

DocumentAccessorReleaseHook gReleaseHook = nullptr;
constexpr unsigned long kNoCell = static_cast<unsigned long>(-1);

struct ObserverTable {
  int nextID = 1;
  std::map<int, ContactSheetDocumentObservers::Observer> observers;
};

ObserverTable& Observers() {
  static auto* table = new ObserverTable;
  return *table;
}

}  // namespace

void ContactSheetView_SelectNone(ContactSheetViewRef view) {
  if (view) view->SelectNone();
}

unsigned long ContactSheetView_CalcNumItemsSelected(ContactSheetViewRef view) {
  return view ? view->CalcNumItemsSelected() : 0;
}

unsigned long ContactSheetView_GetNumItems(ContactSheetViewRef view) { return view ? view->Count() : 0; }

unsigned long ContactSheetView_VisibleCellToDocumentCell(ContactSheetViewRef view, unsigned long visibleCell) {
  if (!view || visibleCell >= kGridNoCell) return kNoCell;
  const uint32_t cell = view->VisibleCellToDocumentCell(static_cast<uint32_t>(visibleCell));
  return cell == kGridNoCell ? kNoCell : cell;
}

void ContactSheetView_FinishSelectionWithCount(ContactSheetViewRef view, unsigned long count, bool notify) {
  if (!view) return;
  view->FinishSelectionWithCount(static_cast<uint32_t>(count));
  if (notify) view->SelectionChanged();
}

void ContactSheetView_SelectedCellsInSortedOrder(ContactSheetViewRef view, std::vector<unsigned long>* cells) {
  if (!cells) return;
  cells->clear();
  if (view) view->SelectedCellsInSortedOrder(cells);
}

void ContactSheetView_AllCellsInSortedOrder(ContactSheetViewRef view, std::vector<unsigned long>* cells) {
  if (!cells) return;
  cells->clear();
  if (view) view->AllCellsInSortedOrder(cells);
}

CSKDoc* ContactSheetView_Document(ContactSheetViewRef view) { return view ? view->Document() : nullptr; }

void ContactSheetView_UpdateAll(ContactSheetViewRef view) {
  if (view) view->UpdateAll();
}

void ContactSheetView_SetTopLeftCellAndUpdate(ContactSheetViewRef view, unsigned long documentCell) {
  if (view) view->SetTopLeftCellAndUpdate(documentCell >= kGridNoCell ? kGridNoCell : static_cast<uint32_t>(documentCell));
}

sigslot::signal0* ContactSheetView_WillCloseSignal(ContactSheetViewRef view) {
  return view ? view->WillCloseSignal() : nullptr;
}

sigslot::signal0* ContactSheetView_DidSortSignal(ContactSheetViewRef view) {
  return view ? view->DidSortSignal() : nullptr;
}

sigslot::signal0* ContactSheetView_SelectionDidChangeSignal(ContactSheetViewRef view) {
  return view ? view->SelectionDidChangeSignal() : nullptr;
}

sigslot::signal1<unsigned long>* ContactSheetView_DocumentCellDidChangeSignal(ContactSheetViewRef view) {
  return view ? view->DocumentCellDidChangeSignal() : nullptr;
}

sigslot::signal1<unsigned long>* ContactSheetView_SingleSelectionDidChangeSignal(ContactSheetViewRef view) {
  return view ? view->SingleSelectionDidChangeSignal() : nullptr;
}

DocumentAccessor::~DocumentAccessor() {
  if (gReleaseHook) gReleaseHook(this);
}

void SetDocumentAccessorReleaseHook(DocumentAccessorReleaseHook hook) { gReleaseHook = hook; }

namespace ContactSheetDocumentObservers {

int Add(Observer observer) {
  ObserverTable& table = Observers();
  const int id = table.nextID++;
  table.observers.emplace(id, std::move(observer));
  return id;
}

void Remove(int id) { Observers().observers.erase(id); }

void Dispatch(const DocumentNotification& note) {
  // A snapshot of the ids: a view closing inside its handler removes itself, and
  // ids removed meanwhile are skipped rather than called after their owner died.
  std::vector<int> ids;
  for (const auto& entry : Observers().observers) ids.push_back(entry.first);
  for (int id : ids) {
    auto it = Observers().observers.find(id);
    if (it == Observers().observers.end()) continue;
    Observer observer = it->second;
    observer(note);
  }
}

}  // namespace ContactSheetDocumentObservers
