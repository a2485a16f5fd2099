/*
 * Drives a step-by-step worker on a second thread and keeps the program's busy counter. The thread
 * body works on a copy of the run. It loops through message, percentage, one step, cancel check
 * and done check, and it reports through the shared dialog. RunThreadedWorker wraps this in the
 * busy counter and a paused document search; RunNavAgentWorker uses neither, but its image cache
 * workers are still suspended.
 */
#include "Foundation/ThreadedWorker.h"

#include <exception>

#include "Foundation/AppServiceSeams.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTExceptionHandler.h"

namespace {
// A count and not a flag, so nested runs stay busy until the outermost ends: 2 falls to 1 and
// IsBusy still answers true. It has no lock, hence the main-thread rule.
int32_t s_busyCount = 0;
}

namespace AppUtils {

void SetBusy(bool busy) { s_busyCount += busy ? 1 : -1; }

bool IsBusy() { return s_busyCount > 0; }

}  // namespace AppUtils

CThreadedWorker::CThreadedWorker(CWorker* worker, float showDelay) : CProgressInfo(showDelay), m_worker(worker) {}

// The copy gets no thread, so the body never tries to join itself.
CThreadedWorker::CThreadedWorker(const CThreadedWorker& other) : CProgressInfo(other.m_showDelay), m_worker(other.m_worker) {
  m_dialog = other.m_dialog;
}

CThreadedWorker::~CThreadedWorker() {
  if (m_thread && m_thread->joinable()) m_thread->join();
}

void CThreadedWorker::StartWork() {
  if (m_thread) return;
  m_thread = std::make_unique<std::thread>([body = CThreadedWorker(*this)]() mutable { body(); });
}

void CThreadedWorker::operator()() {
  SKImageCacheSeam& cache = SKSeams::ImageCache();
  bool paused = false;
  if (cache.CacheExists()) {
    cache.SuspendWorkers();
    paused = true;
  }
  try {
    ProgressDialogSetTitle(m_dialog, "Progress");
    // Declared outside the loop, so a worker that leaves it alone keeps showing its previous text.
    std::string message;
    for (;;) {
      m_worker->GetProgressMessage(message);
      ProgressDialogSetMessage(m_dialog, message);
      ProgressDialogSetPercent(m_dialog, m_worker->GetPercentComplete());
      // The step comes before IsDone is first asked, so a worker with nothing left to do still
      // gets one DoWork call.
      if (!m_worker->DoWork()) {
        ProgressDialogSetErrorCode(m_dialog, 6);
        break;
      }
      // The window has set code 1; the step in progress was allowed to finish.
      if (ProgressDialogDidUserAbort(m_dialog)) break;
      ProgressDialogSetPercent(m_dialog, m_worker->GetPercentComplete());
      if (m_worker->IsDone()) break;
    }
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in CThreadedWorker::operator() what: %s", e.what());
    VTExceptionHandler::HandleCurrentException();
    ProgressDialogSetErrorCode(m_dialog, 8);
  } catch (...) {
    SKLog("Unexpected exception in CThreadedWorker::operator()");
    VTExceptionHandler::HandleCurrentException();
    ProgressDialogSetErrorCode(m_dialog, 8);
  }
  // Reached after success, cancel, failure and exception alike; the workers are resumed only if
  // this run suspended them.
  if (paused) cache.ResumeWorkers();
  ProgressDialogSetFinished(m_dialog, true);
}

int RunThreadedWorker(WindowHandle* parent, DocumentHandle* document, CWorker* worker, float showDelay) {
  if (!worker) return -1;
  CThreadedWorker run(worker, showDelay);
  if (document) SKSeams::Documents().PauseSpotlightSearchQuery(document);
  AppUtils::SetBusy(true);
  int result = RunProgressDialog(&run, parent);
  AppUtils::SetBusy(false);
  if (document) SKSeams::Documents().ResumeSpotlightSearchQuery(document);
  return result;
}

int RunNavAgentWorker(WindowHandle* parent, CWorker* worker) {
  if (!worker) return -1;
  CThreadedWorker run(worker, 0);
  return RunNavAgentProgressDialog(&run, parent);
}
