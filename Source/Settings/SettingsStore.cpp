/*
 * Keeps one process-wide pointer to the store in use and runs the settings tables against that
 * store. The pointer owns nothing; a store withdraws itself from it when destroyed. Load and save
 * reach their group through Current(), while a transfer goes straight from one preferences
 * instance to the other and touches no store.
 */
#include "Settings/SettingsStore.h"

#include <iterator>

#include "Foundation/AppUtilsCommon.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsTables.h"

namespace {

std::atomic<SettingsStore*>& CurrentStore() {
  static std::atomic<SettingsStore*> current{nullptr};
  return current;
}

SettingsStore& FallbackStore() {
  // Lives until exit; it keeps the settings in the run's file as a program would.
  static SettingsStore* fallback = new SettingsStore(SettingsFile::kProgram);
  return *fallback;
}

}  // namespace

SettingsStore::SettingsStore(SettingsFile file) : file(file) {
  for (int n = 0; n < kCustomSortCount; ++n) contactSheet.customSorts[n] = GetDefaultCustomSort(n);
}

SettingsStore::~SettingsStore() {
  // The exchange happens only while this store is the current one, so ending an older store leaves
  // its successor in place. On a mismatch it overwrites its first argument, hence the local copy
  // of `this`.
  SettingsStore* self = this;
  CurrentStore().compare_exchange_strong(self, nullptr);
  if (void* made = snapshot.load(); made && destroySnapshot) destroySnapshot(made);
  std::lock_guard<std::recursive_mutex> guard(GetPreferencesLock());
  for (CPreferences* made : {preferencesInstances.quick, preferencesInstances.preferences, preferencesInstances.closed})
    CPreferences::DeletePreferences(made);
  preferencesInstances = PreferencesInstances();
}

SettingsStore& SettingsStore::Current() {
  // Pairs with the exchange in MakeCurrent, so a thread that sees the pointer also sees the store
  // as it was built before.
  if (SettingsStore* store = CurrentStore().load(std::memory_order_acquire)) return *store;
  return FallbackStore();
}

SettingsStore* SettingsStore::MakeCurrent(SettingsStore* store) {
  return CurrentStore().exchange(store, std::memory_order_acq_rel);
}

void* SettingsStore::ImageLibrarySnapshot(void* (*make)(SettingsStore&), void (*destroy)(void*)) {
  if (void* made = snapshot.load(std::memory_order_acquire)) return made;
  // Threads that both found null queue here, and the second look lets only the first one build.
  // The lock is held during `make`, which therefore must not ask this store for its snapshot
  // again.
  std::lock_guard<std::mutex> guard(snapshotLock);
  if (void* made = snapshot.load(std::memory_order_relaxed)) return made;
  void* made = make(*this);
  // Set before the pointer is published, since the destructor needs both to end the snapshot.
  destroySnapshot = destroy;
  snapshot.store(made, std::memory_order_release);
  return made;
}

const SettingsTable* const* GetSettingsTables(size_t* count) {
  static const SettingsTable* const tables[] = {
      &NativeGeneralSettingsTable(),
      &GeneralSettingsTable(),
      &ContactSheetSettingsTable(),
      &FileHandlingSettingsTable(),
      &RawPreviewSettingsTable(),
      &LaunchingSettingsTable(),
      &IPTCXMPSettingsTable(),
      &PreviewSettingsTable(),
      &CachingSettingsTable(),
      &ColorManagementSettingsTable(),
      &AccessibilitySettingsTable(),
      &ProxySettingsTable(),
      &SaveAsSettingsTable(),
      &UserClientSettingsTable(),
      &BurnSettingsTable(),
      &RenameSettingsTable(),
      &CopySettingsTable(),
      &FindSettingsTable(),
      &FavoritesNavigatorSettingsTable(),
      &AutocompleteSettingsTable(),
      &StructuredKeywordsSettingsTable(),
      &ApplicationSettingsTable(),
  };
  // A caller that needs no length may pass null.
  if (count) *count = std::size(tables);
  return tables;
}

void LoadSettingsTable(const SettingsTable& table, CPreferences* p, uint8_t flags) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  table.load(SettingsStore::Current(), p, flags);
}

void SaveSettingsTable(const SettingsTable& table, CPreferences* p, uint8_t flags) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  table.save(SettingsStore::Current(), p, flags);
}

void ExportSettingsTable(const SettingsTable& table, CPreferences* archive) {
  SaveSettingsTable(table, archive, kSettingArchived);
}

void ImportSettingsTable(const SettingsTable& table, CPreferences* archive) {
  LoadSettingsTable(table, archive, kSettingArchived);
}

void TransferSettingsTables(CPreferences* from, CPreferences* to) {
  if (AppUtils::IsApplicationTerminated() || !from || !to) return;
  size_t count = 0;
  const SettingsTable* const* tables = GetSettingsTables(&count);
  for (size_t i = 0; i < count; ++i) tables[i]->transfer(from, to);
}
