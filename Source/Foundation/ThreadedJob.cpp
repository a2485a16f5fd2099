/*
 * Runs a one-call job on a second thread while the caller waits in the modal progress window.
 * RunThreadedJob keeps the run on its own stack and passes it to RunProgressDialog. StartWork puts
 * a copy of the run into the thread, so the two sides meet only in the shared dialog and job. The
 * body marks the dialog finished as its last step, after a failure or an exception too.
 */
#include "Foundation/ThreadedJob.h"

#include "Foundation/AppServiceSeams.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTExceptionHandler.h"
#include "Foundation/ThreadedWorker.h"

CThreadedJob::CThreadedJob(CJob* job, bool pauseCacheWorkers, float showDelay)
    : CProgressInfo(showDelay), m_job(job), m_pauseCacheWorkers(pauseCacheWorkers) {}

// m_thread stays null here, so the copy inside the thread has nothing to join when it is
// destroyed.
CThreadedJob::CThreadedJob(const CThreadedJob& other)
    : CProgressInfo(other.m_showDelay), m_job(other.m_job), m_pauseCacheWorkers(other.m_pauseCacheWorkers) {
  m_dialog = other.m_dialog;
}

CThreadedJob::~CThreadedJob() {
  if (m_thread && m_thread->joinable()) m_thread->join();
}

void CThreadedJob::StartWork() {
  if (m_thread) return;
  // The copy is taken at this moment, so m_dialog must be set before StartWork is called.
  m_thread = std::make_unique<std::thread>([body = CThreadedJob(*this)]() mutable { body(); });
}

void CThreadedJob::operator()() {
  SKImageCacheSeam& cache = SKSeams::ImageCache();
  bool paused = false;
  if (m_pauseCacheWorkers && cache.CacheExists()) {
    cache.SuspendWorkers();
    paused = true;
  }
  // An exception that left a thread body would end the process, so everything stops here and the
  // resume and finish steps below still run.
  try {
    ProgressDialogSetTitle(m_dialog, "Progress");
    if (!m_job->DoJob(this)) ProgressDialogSetErrorCode(m_dialog, 6);
  } catch (...) {
    SKLog("Unexpected exception in CThreadedJob::operator()");
    VTExceptionHandler::HandleCurrentException();
    ProgressDialogSetErrorCode(m_dialog, 8);
  }
  if (paused) cache.ResumeWorkers();
  ProgressDialogSetFinished(m_dialog, true);
}

int RunThreadedJob(WindowHandle* parent, DocumentHandle* document, CJob* job, bool pauseCacheWorkers, float showDelay) {
  if (!job) return -1;
  CThreadedJob run(job, pauseCacheWorkers, showDelay);
  if (document) SKSeams::Documents().PauseSpotlightSearchQuery(document);
  AppUtils::SetBusy(true);
  int result = RunProgressDialog(&run, parent);
  AppUtils::SetBusy(false);
  if (document) SKSeams::Documents().ResumeSpotlightSearchQuery(document);
  return result;
}
