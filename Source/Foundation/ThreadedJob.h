// A task done in one call (`CJob`), run on a thread of its own behind the modal
// progress window by `CThreadedJob`. The runner is main-thread only; DoJob runs on
// the run's thread.
#pragma once

#include <memory>
#include <thread>

#include "Foundation/AppHandles.h"
#include "Foundation/CProgressInfo.h"

// A task done in one call, owned by the caller.
class CJob {
 public:
  virtual ~CJob() {}
  // Does the whole task, reporting through `progress` (its m_dialog); false means failure.
  virtual bool DoJob(CProgressInfo* progress) = 0;
};

// Runs a CJob on its own thread (normal priority, unnamed), optionally with the
// image cache's workers paused.
class CThreadedJob : public CProgressInfo {
 public:
  CThreadedJob(CJob* job, bool pauseCacheWorkers, float showDelay);
  // A copy shares dialog, delay, job and flag, never the thread.
  CThreadedJob(const CThreadedJob& other);
  CThreadedJob& operator=(const CThreadedJob&) = delete;
  // Waits for the thread when one was started.
  ~CThreadedJob() override;
  // Starts the thread once; a second call does nothing.
  void StartWork() override;
  // The thread body.
  void operator()();

 private:
  CJob* m_job;
  std::unique_ptr<std::thread> m_thread;
  bool m_pauseCacheWorkers;
};

// Main thread. Runs the job behind the progress window and answers the result
// code: 0 done, 1 cancelled, 6 the job answered false, 8 an exception, -1 (no
// window) when there is no job.
int RunThreadedJob(WindowHandle* parent, DocumentHandle* document, CJob* job, bool pauseCacheWorkers, float showDelay);
