#include "Cache/SKCacheDiskStore.h"

#include <mutex>

namespace {
std::mutex gFactoryMutex;
SKCacheDiskStoreFactory gFactory;
}  // namespace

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
  if (!store) store = std::make_unique<SKCacheDiskStore>();
  return store;
}
