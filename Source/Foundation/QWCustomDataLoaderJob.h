// The start-up job that loads the news-agency database in the background, behind a
// progress window that shows only when loading takes longer than 1.5 s.
// LoadAtStartup: main thread; DoJob: the run's thread.
#pragma once

#include "Foundation/ThreadedJob.h"

class QWCustomDataLoaderJob : public CJob {
 public:
  // True when the database is available after loading it on first use.
  bool DoJob(CProgressInfo* progress) override;
  // True when the data is loaded (already, or by the job, whose write-ins are then
  // re-read); false when loading failed or threw.
  static bool LoadAtStartup();
};
