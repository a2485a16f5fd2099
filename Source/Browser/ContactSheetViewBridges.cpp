#include "Browser/ContactSheetViewBridges.h"

#include <map>

namespace {

ContactSheetViewBridge* gBridge = nullptr;
DocumentAccessorReleaseHook gReleaseHook = nullptr;
constexpr unsigned long kNoCell = static_cast<unsigned long>(-1);

// Bridged calls reach the native view only with a view and an implementation.
ContactSheetViewBridge* BridgeFor(ContactSheetViewRef view) { return view ? gBridge : nullptr; }

struct ObserverTable {
  int nextID = 1;
  std::map<int, ContactSheetDocumentObservers::Observer> observers;
};

ObserverTable& Observers() {
  static auto* table = new ObserverTable;
  return *table;
}

}  // namespace

void ContactSheetViewSetBridge(ContactSheetViewBridge* bridge) { gBridge = bridge; }
ContactSheetViewBridge* ContactSheetViewGetBridge() { return gBridge; }

void ContactSheetView_SelectNone(ContactSheetViewRef view) {
  if (auto* bridge = BridgeFor(view)) bridge->SelectNone(view);
}

unsigned long ContactSheetView_CalcNumItemsSelected(ContactSheetViewRef view) {
  auto* bridge = BridgeFor(view);
  return bridge ? bridge->CalcNumItemsSelected(view) : 0;
}

unsigned long ContactSheetView_GetNumItems(ContactSheetViewRef view) {
  auto* bridge = BridgeFor(view);
  return bridge ? bridge->GetNumItems(view) : 0;
}

unsigned long ContactSheetView_VisibleCellToDocumentCell(ContactSheetViewRef view, unsigned long visibleCell) {
  auto* bridge = BridgeFor(view);
  return bridge ? bridge->VisibleCellToDocumentCell(view, visibleCell) : kNoCell;
}

void ContactSheetView_FinishSelectionWithCount(ContactSheetViewRef view, unsigned long count, bool notify) {
  if (auto* bridge = BridgeFor(view)) bridge->FinishSelectionWithCount(view, count, notify);
}

void ContactSheetView_SelectedCellsInSortedOrder(ContactSheetViewRef view, std::vector<unsigned long>* cells) {
  if (!cells) return;
  cells->clear();
  if (auto* bridge = BridgeFor(view)) bridge->SelectedCellsInSortedOrder(view, cells);
}

void ContactSheetView_AllCellsInSortedOrder(ContactSheetViewRef view, std::vector<unsigned long>* cells) {
  if (!cells) return;
  cells->clear();
  if (auto* bridge = BridgeFor(view)) bridge->AllCellsInSortedOrder(view, cells);
}

CSKDoc* ContactSheetView_Document(ContactSheetViewRef view) {
  auto* bridge = BridgeFor(view);
  return bridge ? bridge->Document(view) : nullptr;
}

ContactSheetGridModel* ContactSheetView_Grid(ContactSheetViewRef view) {
  auto* bridge = BridgeFor(view);
  return bridge ? bridge->Grid(view) : nullptr;
}

void ContactSheetView_UpdateAll(ContactSheetViewRef view) {
  if (auto* bridge = BridgeFor(view)) bridge->UpdateAll(view);
}

void ContactSheetView_SetTopLeftCellAndUpdate(ContactSheetViewRef view, unsigned long documentCell) {
  if (auto* bridge = BridgeFor(view)) bridge->SetTopLeftCellAndUpdate(view, documentCell);
}

sigslot::signal0* ContactSheetView_WillCloseSignal(ContactSheetViewRef view) {
  auto* bridge = BridgeFor(view);
  return bridge ? bridge->WillCloseSignal(view) : nullptr;
}

sigslot::signal0* ContactSheetView_DidSortSignal(ContactSheetViewRef view) {
  auto* bridge = BridgeFor(view);
  return bridge ? bridge->DidSortSignal(view) : nullptr;
}

sigslot::signal0* ContactSheetView_SelectionDidChangeSignal(ContactSheetViewRef view) {
  auto* bridge = BridgeFor(view);
  return bridge ? bridge->SelectionDidChangeSignal(view) : nullptr;
}

sigslot::signal1<unsigned long>* ContactSheetView_DocumentCellDidChangeSignal(ContactSheetViewRef view) {
  auto* bridge = BridgeFor(view);
  return bridge ? bridge->DocumentCellDidChangeSignal(view) : nullptr;
}

sigslot::signal1<unsigned long>* ContactSheetView_SingleSelectionDidChangeSignal(ContactSheetViewRef view) {
  auto* bridge = BridgeFor(view);
  return bridge ? bridge->SingleSelectionDidChangeSignal(view) : nullptr;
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
