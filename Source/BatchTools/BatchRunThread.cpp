/*
 * Suspends the image cache's workers for a scope; without a cache, nothing happens.
 */
#include "BatchTools/BatchRunThread.h"

#include "Cache/SKCache.h"

BatchCachePause::BatchCachePause() : m_paused(SKCache::CacheExists()) {
  if (m_paused) SKCache::GetCache()->SuspendWorkers();
}

BatchCachePause::~BatchCachePause() {
  if (m_paused) SKCache::GetCache()->ResumeWorkers();
}
