/*
 * Runs the sort cache's purge of everything as a threaded job, holding the progress window open
 * for a minimum time.
 */
#include "Settings/SKSortCachePurgeJob.h"

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/ProcessUtils.h"
#include "Settings/SKSortCache.h"

namespace SKSortCache {

namespace {
constexpr double kMinimumSeconds = 2.0;
}

bool PurgeJob::DoJob(CProgressInfo* progress) {
  double start = GetTimeSeconds();
  ProgressDialogSetMessage(progress ? progress->m_dialog : nullptr, "Purging Sort Cache...");
  PurgeAllEntries();
  // A purge of a small cache would only flash the window.
  double elapsed = GetTimeSeconds() - start;
  // A purge of 0.5 s sleeps another 1500 ms; one of 2 s or more adds no wait.
  if (elapsed < kMinimumSeconds) SleepMilliseconds(static_cast<uint32_t>((kMinimumSeconds - elapsed) * 1000.0));
  return true;
}

int PurgeAllEntriesWithProgress() {
  PurgeJob job;
  return RunThreadedJob(AppUtils::GetMainFrameWindow(), nullptr, &job, true, 0.0f);
}

}  // namespace SKSortCache
