// Reads what the next items of a list will need (their image info) on a few
// helper threads while the owner works on the one before, so that reading a
// photo's description overlaps copying the photo before it. One helper falls
// behind a copy whenever a description takes longer to read than a photo to copy
// (a movie's frame size, a raw's maker notes); a few together keep ahead. The
// helpers stay at most `depth` items ahead and never work on an item the owner
// has claimed: Claim waits until every helper has left it, and the helpers only
// start items after the last one claimed. What the helpers read must be safe to
// read from several threads at once (the image cache and its records are); each
// helper may keep its own state, found by Worker().
//
// Threads: Claim and the destructor on the owner's thread only.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class ReadAhead {
 public:
  ReadAhead(size_t count, size_t depth, std::function<void(size_t)> read, size_t threads = 1)
      : m_count(count), m_depth(depth > 0 ? depth : 1), m_read(std::move(read)) {
    if (m_count < 2) return;  // nothing to read ahead of
    // More helpers than items they may hold at once would only wait.
    threads = std::clamp<size_t>(threads, 1, std::min(m_depth, m_count - 1));
    for (size_t w = 0; w < threads; ++w) {
      try {
        m_threads.emplace_back([this, w] { run(w); });
      } catch (...) {
        break;  // no more threads to be had: those started read, or the owner reads each item itself
      }
    }
  }
  ~ReadAhead() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads) t.join();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The owner is about to work on item i (items are claimed in ascending order):
  // returns once no helper is on an item up to i, and none starts one of them again.
  void Claim(size_t i) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_claimed = i;
    m_anyClaimed = true;
    if (m_next <= i) m_next = i + 1;
    m_changed.notify_all();
    m_changed.wait(lock, [&] {
      return std::none_of(m_busy.begin(), m_busy.end(), [&](size_t busy) { return busy <= i; });
    });
  }

  // On a helper thread, which of them it is (0 up to the threads asked for); elsewhere 0.
  static size_t Worker() { return tWorker; }

 private:
  void run(size_t worker) {
    tWorker = worker;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_changed.wait(lock, [&] { return m_stop || (m_next < m_count && m_next < limit()); });
      if (m_stop) return;
      const size_t i = m_next++;
      m_busy.push_back(i);
      lock.unlock();
      try {
        m_read(i);
      } catch (...) {
        // A failed read is the owner's to meet again when it reaches the item.
      }
      lock.lock();
      m_busy.erase(std::find(m_busy.begin(), m_busy.end(), i));
      m_changed.notify_all();
    }
  }
  // The first item the helpers may not start yet.
  size_t limit() const { return (m_anyClaimed ? m_claimed + 1 : 0) + m_depth; }

  static inline thread_local size_t tWorker = 0;

  const size_t m_count;
  const size_t m_depth;
  std::function<void(size_t)> m_read;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  size_t m_next = 0;
  size_t m_claimed = 0;
  bool m_anyClaimed = false;
  std::vector<size_t> m_busy;  // the items the helpers are reading
  bool m_stop = false;
  std::vector<std::thread> m_threads;
};
