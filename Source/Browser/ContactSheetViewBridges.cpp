#include "Browser/ContactSheetViewBridges.h"

#include <map>

namespace {

DocumentAccessorReleaseHook gReleaseHook = nullptr;

struct ObserverTable {
  int nextID = 1;
  std::map<int, ContactSheetDocumentObservers::Observer> observers;
};

ObserverTable& Observers() {
  static auto* table = new ObserverTable;
  return *table;
}

}  // namespace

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
