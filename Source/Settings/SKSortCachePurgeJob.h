// Purging the whole sort cache as a job behind the modal progress window, shown
// for at least 2 s. Main thread (the job itself runs on the run's thread).
#pragma once

#include "Foundation/ThreadedJob.h"

namespace SKSortCache {

// Empties the sort cache: "Purging Sort Cache...", then the purge-all command.
class PurgeJob : public CJob {
 public:
  bool DoJob(CProgressInfo* progress) override;
};

// Runs a PurgeJob behind the progress window (no delay, image-cache workers paused)
// and returns when it has finished; answers the run's result code.
int PurgeAllEntriesWithProgress();

}  // namespace SKSortCache
