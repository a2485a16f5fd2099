/*
 * Holds the process-wide disk-store factory and read observer behind one mutex. Each is copied out
 * under the lock and called after its release, so a callback can install another without deadlock.
 */
#include "Cache/SKCacheDiskStore.h"

#include <mutex>

namespace {
std::mutex gFactoryMutex;
SKCacheDiskStoreFactory gFactory;
std::function<void(const std::string&)> gInfoReadObserver;
}  // namespace

void SKCacheSetInfoReadObserver(std::function<void(const std::string& photoPath)> observer) {
  std::lock_guard<std::mutex> lock(gFactoryMutex);
  gInfoReadObserver = std::move(observer);
}

void SKCacheNoteInfoRead(const std::string& photoPath) {
  std::function<void(const std::string&)> observer;
  {
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    observer = gInfoReadObserver;
  }
  if (observer) observer(photoPath);
}

void SKCacheSetDiskStoreFactory(SKCacheDiskStoreFactory factory) {
  std::lock_guard<std::mutex> lock(gFactoryMutex);
  gFactory = std::move(factory);
}

std::unique_ptr<SKCacheDiskStore> SKCacheMakeDiskStore() {
  SKCacheDiskStoreFactory factory;
  {
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    factory = gFactory;
  }
  std::unique_ptr<SKCacheDiskStore> store;
  if (factory) store = factory();
  // No factory, or one that returned null, gives the base class, so callers always get a store.
  if (!store) store = std::make_unique<SKCacheDiskStore>();
  return store;
}
