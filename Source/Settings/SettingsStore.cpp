#include "Settings/SettingsStore.h"

namespace {

std::atomic<SettingsStore*>& CurrentStore() {
  static std::atomic<SettingsStore*> current{nullptr};
  return current;
}

SettingsStore& FallbackStore() {
  static SettingsStore* fallback = new SettingsStore;  // lives until exit
  return *fallback;
}

}  // namespace

SettingsStore::SettingsStore() {
  for (int n = 0; n < kCustomSortCount; ++n) contactSheet.customSorts[n] = GetDefaultCustomSort(n);
}

SettingsStore::~SettingsStore() {
  SettingsStore* self = this;
  CurrentStore().compare_exchange_strong(self, nullptr);
  if (void* made = snapshot.load(); made && destroySnapshot) destroySnapshot(made);
}

SettingsStore& SettingsStore::Current() {
  if (SettingsStore* store = CurrentStore().load(std::memory_order_acquire)) return *store;
  return FallbackStore();
}

SettingsStore* SettingsStore::MakeCurrent(SettingsStore* store) {
  return CurrentStore().exchange(store, std::memory_order_acq_rel);
}

void* SettingsStore::ImageLibrarySnapshot(void* (*make)(), void (*destroy)(void*)) {
  if (void* made = snapshot.load(std::memory_order_acquire)) return made;
  std::lock_guard<std::mutex> guard(snapshotLock);
  if (void* made = snapshot.load(std::memory_order_relaxed)) return made;
  void* made = make();
  destroySnapshot = destroy;
  snapshot.store(made, std::memory_order_release);
  return made;
}
