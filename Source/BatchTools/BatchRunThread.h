// The shared skeleton of the batch tools' runs behind the progress window: a
// CProgressInfo whose StartWork starts its body once on a thread of its own, and a
// scope that pauses the image cache's workers while files are rewritten.
#pragma once

#include <memory>
#include <thread>

#include "Foundation/CProgressInfo.h"

class BatchRunThread : public CProgressInfo {
 public:
  BatchRunThread() : CProgressInfo(0) {}
  ~BatchRunThread() override { Join(); }
  BatchRunThread(const BatchRunThread&) = delete;
  BatchRunThread& operator=(const BatchRunThread&) = delete;

  // Starts the body once; a second call does nothing.
  void StartWork() override {
    if (!m_thread) m_thread = std::make_unique<std::thread>([this] { Body(); });
  }
  void Join() {
    if (m_thread && m_thread->joinable()) m_thread->join();
  }
  // The work (on the run's thread); it ends by setting the progress finished.
  virtual void Body() = 0;

 private:
  std::unique_ptr<std::thread> m_thread;
};

// Pauses the image cache's workers for the scope, also when an exception passes.
class BatchCachePause {
 public:
  BatchCachePause();
  ~BatchCachePause();
  BatchCachePause(const BatchCachePause&) = delete;
  BatchCachePause& operator=(const BatchCachePause&) = delete;

 private:
  bool m_paused;
};
