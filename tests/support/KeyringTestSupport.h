// What the keyring tests share: a guard of their own for a call that, on a keyring
// nobody answers, would wait forever, and the boxes the program shows meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "SecretServiceSupport.h"

namespace sktest {

// Watches a call into the program from the start to the end of its scope. Meanwhile it
// notes whether the keyring's prompt showed; past `limit` it ends the prompter, which
// fails the prompt and so frees a call that waits on it without bound (and says so).
class PromptGuard {
 public:
  PromptGuard(SecretService& keyring, std::chrono::seconds limit)
      : m_start(std::chrono::steady_clock::now()), m_thread([this, &keyring, limit] {
          const auto until = m_start + limit;
          std::unique_lock<std::mutex> hold(m_lock);
          while (!m_done) {
            if (std::chrono::steady_clock::now() >= until) {
              m_expired = true;
              hold.unlock();
              keyring.EndPrompter();
              return;
            }
            hold.unlock();
            if (!m_sawPrompt && keyring.PromptShowing()) m_sawPrompt = true;
            hold.lock();
            m_changed.wait_for(hold, std::chrono::milliseconds(100));
          }
        }) {}
  ~PromptGuard() { Stop(); }
  // Ends the watch; answers how long the call took.
  std::chrono::milliseconds Stop() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      if (!m_done) m_took = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - m_start);
      m_done = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
    return m_took;
  }
  bool expired() const { return m_expired; }
  bool sawPrompt() const { return m_sawPrompt; }

 private:
  std::chrono::steady_clock::time_point m_start;
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_done = false;
  std::atomic<bool> m_expired{false}, m_sawPrompt{false};
  std::chrono::milliseconds m_took{0};
  std::thread m_thread;
};

// The program's message boxes, answered OK and kept.
struct KeptBoxes : AfxMessageBoxSeam {
  int AfxMessageBox(const std::string& text, int flags, int) override {
    asked.push_back(text);
    return (flags & 0xF) == 0 ? 1 : 2;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> asked;
};

}  // namespace sktest
