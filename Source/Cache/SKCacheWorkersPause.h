// Pauses the image cache's workers for a scope, also when an exception leaves it:
// long runs of metadata writes keep the workers off the files they change.
#pragma once

#include "Cache/SKCache.h"

class SKCacheWorkersPause {
 public:
  SKCacheWorkersPause() : m_cache(SKCache::CacheExists() ? SKCache::GetCache() : nullptr) {
    if (m_cache) m_cache->SuspendWorkers();
  }
  ~SKCacheWorkersPause() {
    if (m_cache) m_cache->ResumeWorkers();
  }
  SKCacheWorkersPause(const SKCacheWorkersPause&) = delete;
  SKCacheWorkersPause& operator=(const SKCacheWorkersPause&) = delete;

 private:
  SKCache* m_cache;
};
