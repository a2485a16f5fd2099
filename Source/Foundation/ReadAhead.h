// Reads what the next items of a list will need (their image info) on a helper
// thread while the owner works on the one before, so that reading a photo's
// description overlaps copying the photo before it. The helper stays at most
// `depth` items ahead and never works on an item the owner has claimed: Claim
// waits until the helper has left it, and the helper only starts items after
// the last one claimed. What the helper reads must be safe to read from another
// thread (the image cache and its records are).
//
// Threads: Claim and the destructor on the owner's thread only.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

class ReadAhead {
 public:
  ReadAhead(size_t count, size_t depth, std::function<void(size_t)> read)
      : m_count(count), m_depth(depth > 0 ? depth : 1), m_read(std::move(read)) {
    if (m_count < 2) return;  // nothing to read ahead of
    try {
      m_thread = std::thread([this] { run(); });
    } catch (...) {
      // No thread to be had: the owner reads each item itself, as without one.
    }
  }
  ~ReadAhead() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The owner is about to work on item i (items are claimed in ascending order):
  // returns once the helper is on no item up to i, and it starts none of them again.
  void Claim(size_t i) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_claimed = i;
    m_anyClaimed = true;
    if (m_next <= i) m_next = i + 1;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return !m_busy || m_busyIndex > i; });
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_changed.wait(lock, [&] { return m_stop || (m_next < m_count && m_next < limit()); });
      if (m_stop) return;
      const size_t i = m_next++;
      m_busy = true;
      m_busyIndex = i;
      lock.unlock();
      try {
        m_read(i);
      } catch (...) {
        // A failed read is the owner's to meet again when it reaches the item.
      }
      lock.lock();
      m_busy = false;
      m_changed.notify_all();
    }
  }
  // The first item the helper may not start yet.
  size_t limit() const { return (m_anyClaimed ? m_claimed + 1 : 0) + m_depth; }

  const size_t m_count;
  const size_t m_depth;
  std::function<void(size_t)> m_read;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  size_t m_next = 0;
  size_t m_claimed = 0;
  bool m_anyClaimed = false;
  bool m_busy = false;
  size_t m_busyIndex = 0;
  bool m_stop = false;
  std::thread m_thread;
};
