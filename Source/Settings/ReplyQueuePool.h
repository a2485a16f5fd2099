// Reply queues of the database workers, reused between calls. Any thread; a queue
// taken from the pool belongs to one waiting caller until it is given back.
#pragma once

#include <cstdint>
#include <exception>

#include "Foundation/SKLog.h"
#include "Foundation/ThreadSafeQueue.h"

class ReplyQueuePool {
 public:
  ReplyQueuePool() = default;
  ReplyQueuePool(const ReplyQueuePool&) = delete;
  ReplyQueuePool& operator=(const ReplyQueuePool&) = delete;
  // Destroys every pooled queue; runs only when no call is in flight.
  ~ReplyQueuePool() {
    ThreadSafeQueue<bool>* q = nullptr;
    while (!m_pool.empty()) {
      try {
        m_pool.remove(q);
        delete q;
      } catch (...) {
        break;
      }
    }
  }

  // A pooled queue, or a new one when the pool is empty.
  ThreadSafeQueue<bool>* Take() {
    ThreadSafeQueue<bool>* q = nullptr;
    try {
      if (!m_pool.empty()) m_pool.remove(q);
    } catch (const ThreadSafeQueueException&) {
      q = nullptr;  // another caller took the last one
    }
    return q ? q : new ThreadSafeQueue<bool>;
  }

  void Give(ThreadSafeQueue<bool>* q) { m_pool.add(q); }

 private:
  ThreadSafeQueue<ThreadSafeQueue<bool>*> m_pool;
};

// The loop of a database worker thread: serves commands until the quit command and
// answers each waiting caller. Callers wait without a time-out, so nothing but the
// quit may end it: exceptions of the work are logged and answered false.
template <typename Command, typename Perform>
void ServeDatabaseCommands(ThreadSafeQueue<Command>& commands, int32_t quitKind, const char* where,
                           Perform perform) {
  for (;;) {
    Command cmd;
    commands.wait_remove(cmd, -1);
    if (cmd.kind == quitKind) break;
    bool answer = false;
    try {
      answer = perform(cmd);
    } catch (const std::exception& e) {
      SKLog("Unexpected exception in %s: %s", where, e.what());
    } catch (...) {
      SKLog("Unexpected exception in %s", where);
    }
    if (cmd.reply) cmd.reply->add(answer);
  }
}
