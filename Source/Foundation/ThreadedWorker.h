// A task done in steps (`CWorker`), run on a thread of its own behind the modal
// progress window by `CThreadedWorker`; and the busy counter that tells the rest
// of the program such a run is in progress. The runners and the busy counter are
// main-thread only; the worker's methods run on the run's thread.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "Foundation/AppHandles.h"
#include "Foundation/CProgressInfo.h"

// A task done in steps, owned by the caller.
class CWorker {
 public:
  virtual ~CWorker() {}
  // One step; false means the work failed.
  virtual bool DoWork() = 0;
  virtual bool IsDone() = 0;
  virtual int GetPercentComplete() = 0;
  // The message to show before the next step; may leave `message` unchanged.
  virtual void GetProgressMessage(std::string& message) = 0;
};

// Runs a CWorker step by step on its own thread (normal priority, unnamed).
class CThreadedWorker : public CProgressInfo {
 public:
  CThreadedWorker(CWorker* worker, float showDelay);
  // A copy shares dialog, delay and worker, never the thread.
  CThreadedWorker(const CThreadedWorker& other);
  CThreadedWorker& operator=(const CThreadedWorker&) = delete;
  // Waits for the thread when one was started.
  ~CThreadedWorker() override;
  // Starts the thread once; a second call does nothing.
  void StartWork() override;
  // The thread body.
  void operator()();

 private:
  CWorker* m_worker;
  std::unique_ptr<std::thread> m_thread;
};

// Main thread. Runs the worker behind the progress window and answers the result
// code: 0 done, 1 cancelled, 6 a step failed, 8 an exception, -1 (no window) when
// there is no worker. A document's search query is paused meanwhile.
int RunThreadedWorker(WindowHandle* parent, DocumentHandle* document, CWorker* worker, float showDelay);
// The same behind the invisible window, without document or busy counter.
int RunNavAgentWorker(WindowHandle* parent, CWorker* worker);

namespace AppUtils {

// The busy counter, main thread only: true adds 1, false subtracts 1.
void SetBusy(bool busy);
// True while the counter is above 0.
bool IsBusy();

// The busy counter raised for the scope, also when an exception passes.
class BusyScope {
 public:
  BusyScope() { SetBusy(true); }
  ~BusyScope() { SetBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

}  // namespace AppUtils
