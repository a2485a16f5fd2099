/*
 * Loads the news agency's custom data through a threaded job unless it is already loaded. The
 * write-ins are reloaded only after the job answers 0, its success code.
 */
#include "Foundation/QWCustomDataLoaderJob.h"

#include "Foundation/AppServiceSeams.h"
#include "Foundation/AppUtilsCommon.h"

bool QWCustomDataLoaderJob::DoJob(CProgressInfo* progress) {
  return SKSeams::NewsAgency().GetQWCustom(progress ? progress->m_dialog : nullptr);
}

bool QWCustomDataLoaderJob::LoadAtStartup() {
  SKNewsAgencySeam& data = SKSeams::NewsAgency();
  if (data.IsLoaded()) return true;
  QWCustomDataLoaderJob job;
  int result = RunThreadedJob(AppUtils::GetMainFrameWindow(), nullptr, &job, false, 1.5f);
  if (result == 0) data.ReloadWriteIns();
  return result == 0;
}
