// Emptying the image cache's disk store from the Preferences window.
#include "Cache/SKCache.h"
#include "Cache/SKCacheWorker.h"
#include "Cache/SKDiskCacheIndex.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/ThreadedJob.h"

void SKCache::PurgeDiskCache() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  // The purge reaches only an SKThumbfileDiskStore; with another kind of store, or none, the cast
  // gives null and nothing happens. The mutex stays held until the purge returns, so workers
  // cannot take requests meanwhile.
  if (auto* disk = dynamic_cast<SKThumbfileDiskStore*>(m_worker->disk.get())) disk->PurgeDiskCache();
}

int SKCache::RunPurgeDiskCacheJob() {
  SKCache* cache = GetCache();
  SKCachePurgeJob job([cache] { cache->PurgeDiskCache(); });
  return RunThreadedJob(AppUtils::GetMainFrameWindow(), nullptr, &job, true, SKCachePurgeJob::kShowDelay);
}
