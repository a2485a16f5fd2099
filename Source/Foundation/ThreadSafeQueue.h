// The program's blocking queue and its exceptions. It carries message-box
// requests and replies and the commands and replies of the database workers.
// Any number of threads may add to and wait on one queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <exception>
#include <list>
#include <mutex>
#include <string>

// Base of the queue's exceptions: one message, returned by what() and GetMessage().
class DynWindowException : public std::exception {
 public:
  explicit DynWindowException(const std::string& message) : m_message(message) {}
  ~DynWindowException() override = default;
  const char* what() const noexcept override { return m_message.c_str(); }
  virtual const std::string& GetMessage() const { return m_message; }

 private:
  std::string m_message;
};

// remove() on an empty queue.
class ThreadSafeQueueException : public DynWindowException {
 public:
  explicit ThreadSafeQueueException(const std::string& message) : DynWindowException(message) {}
};

// wait_remove() whose time-out expired with the queue still empty.
class ThreadSafeQueueTimeout : public ThreadSafeQueueException {
 public:
  explicit ThreadSafeQueueTimeout(const std::string& message) : ThreadSafeQueueException(message) {}
};

// Errors of the scripting bridge and its users (which add their subclasses).
class RubyException : public std::exception {
 public:
  explicit RubyException(const std::string& message) : m_message(message) {}
  ~RubyException() override = default;
  const char* what() const noexcept override { return m_message.c_str(); }
  virtual const std::string& GetMessage() const { return m_message; }

 private:
  std::string m_message;
};

// The absolute UTC deadline `ms` milliseconds from now, nanoseconds normalised
// into 0..999,999,999.
void MakeAbsoluteTimeout(int ms, struct timespec& out);
// The same from a given start time (the calculation of MakeAbsoluteTimeout).
void AddMillisecondsToTimespec(const struct timespec& start, int ms, struct timespec& out);

// Blocking FIFO of copies of T. Every operation takes the queue's recursive mutex;
// add wakes every waiter. The destructor runs only when no thread uses the queue.
template <typename T>
class ThreadSafeQueue {
 public:
  ThreadSafeQueue() = default;
  virtual ~ThreadSafeQueue() = default;
  ThreadSafeQueue(const ThreadSafeQueue&) = delete;
  ThreadSafeQueue& operator=(const ThreadSafeQueue&) = delete;

  // Appends a copy and wakes all waiters.
  void add(const T& element) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_list.push_back(element);
    m_condition.notify_all();
  }

  bool empty() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_list.empty();
  }

  // Takes the first element; throws ThreadSafeQueueException when there is none.
  void remove(T& out) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_list.empty()) throw ThreadSafeQueueException("ThreadSafeQueue: remove called on empty queue");
    out = m_list.front();
    m_list.pop_front();
  }

  // Waits for an element and takes it. timeoutMs -1 waits for ever; any other
  // value waits once, until a wake-up or the deadline, and throws
  // ThreadSafeQueueTimeout when the queue is still empty after that.
  void wait_remove(T& out, int timeoutMs = -1) {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    while (m_list.empty()) {
      if (timeoutMs == -1) {
        m_condition.wait(lock);
        continue;
      }
      struct timespec deadline;
      MakeAbsoluteTimeout(timeoutMs, deadline);
      auto until = std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::system_clock::duration>(
              std::chrono::seconds(deadline.tv_sec) + std::chrono::nanoseconds(deadline.tv_nsec)));
      m_condition.wait_until(lock, until);
      if (m_list.empty()) throw ThreadSafeQueueTimeout("ThreadSafeQueue: wait_remove timeout expired");
    }
    out = m_list.front();
    m_list.pop_front();
  }

 private:
  std::recursive_mutex m_mutex;
  std::condition_variable_any m_condition;
  std::list<T> m_list;
};
