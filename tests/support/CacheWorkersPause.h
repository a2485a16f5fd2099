// The image cache's workers held for a while, so that a test sees what is shown
// before the cells are read.
#pragma once

#include "Cache/SKCache.h"

namespace sktest {

// Suspends the cache's workers for its scope; Resume() lets them go on earlier, and
// they go on whatever the case's end.
class CacheWorkersPause {
 public:
  CacheWorkersPause() { SKCache::GetCache()->SuspendWorkers(); }
  ~CacheWorkersPause() { Resume(); }
  CacheWorkersPause(const CacheWorkersPause&) = delete;
  CacheWorkersPause& operator=(const CacheWorkersPause&) = delete;
  void Resume() {
    if (on) SKCache::GetCache()->ResumeWorkers();
    on = false;
  }

 private:
  bool on = true;
};

}  // namespace sktest
