// Evaluation contexts: program threads queue script text into a context, wait for
// it to be evaluated on the interpreter thread and take the result back; while
// they wait they answer the script's queries through the context's handler.
//
// Threads: RubyContext may be used from any thread but the interpreter thread.
// RubyContextData is shared with the script side and guarded by its own lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Scripting/RubyException.h"
#include "Scripting/RubyQueryParam.h"

// Every program object that answers script queries.
class RubyToCppQueryHandler {
 public:
  virtual ~RubyToCppQueryHandler() = default;
  // params[0] is the query name by convention; the answer goes into results.
  virtual bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) = 0;
};

// A recursive lock whose every level can be given up at once, so that a thread
// that answers a query never holds it across the handler.
class RubyContextLock {
 public:
  void lock();
  void unlock();
  // Gives up every level held by the calling thread; answers how many.
  int release_all();
  void reacquire(int depth);

 private:
  std::mutex m_mutex;
  std::atomic<std::thread::id> m_owner{};
  int m_depth = 0;
};

// One query in flight.
struct RubyToCppQuery {
  enum State : int32_t { kIdle = 0, kPending = 1, kDispatching = 2, kAnswered = 3, kFailed = 4 };

  std::atomic<int32_t> state{kIdle};
  std::vector<RubyQueryParam> params;
  std::vector<RubyQueryParam> results;
  RubyToCppQueryHandler* handler = nullptr;  // not owned

  // Runs the handler on the calling thread; nothing escapes.
  void dispatch();
  void set_error(const std::string& text);
  void clear();
  // The failure text: results[0] when it is a string.
  std::string error_text() const;
};

// The state the program handle and the script object share.
struct RubyContextData {
  std::deque<std::string> eval_queue;
  RubyToCppQuery query;
  std::atomic<bool> terminating{false};
  bool async_allowed = true;
  int32_t async_in_flight = 0;
  bool exception_raised = false;
  bool exception_reported = false;
  RubyQueryParam eval_result;
  RubyContextLock lock;
  std::condition_variable_any condition;

  // Wakes every waiter; the caller holds the lock.
  void notify() { condition.notify_all(); }
  // The number both sides use to name this data.
  int64_t token() const { return static_cast<int64_t>(reinterpret_cast<intptr_t>(this)); }
};

class RubyContext {
 public:
  // Throws RubyBridgeNotInitialized when the bridge is not running.
  RubyContext();
  virtual ~RubyContext();
  RubyContext(const RubyContext&) = delete;
  RubyContext& operator=(const RubyContext&) = delete;

  // Set before the first evaluation; answers the previous handler.
  RubyToCppQueryHandler* SetQueryHandler(RubyToCppQueryHandler* handler);
  void CopyQueryHandlerFrom(const RubyContext& other);

  // Queues the text. Throws a pending, unreported error first (the queue is then
  // dropped and the text not queued), and refuses in mid-query.
  void EvalAsync(const std::string& code);
  // Waits until the queued text has been evaluated, answering queries meanwhile.
  void WaitEvalComplete();
  // The same within `seconds`; false when the time ran out.
  bool WaitEvalComplete(double seconds);
  // The result of the last text; throws the script's error as RubyException.
  const RubyQueryParam& WaitResult();
  // EvalAsync and WaitResult; the result when it is a string, else "".
  std::string Eval(const std::string& code);
  void RaiseIfException(bool alreadyReportedIsEnough);

  void Terminate();
  bool InQuery() const;
  void CheckNotInQuery() const;
  void CheckTerminating() const;
  // Answers a pending query on the calling thread (called without the lock).
  void ServiceQuery();
  void SetAsyncQueriesAllowed(bool allowed);
  int32_t AsyncQueriesInFlight();

  int64_t DataToken() const { return m_data->token(); }
  const std::shared_ptr<RubyContextData>& Data() const { return m_data; }

 private:
  std::shared_ptr<RubyContextData> m_data;
};

// The script expression that yields exactly these bytes as a UTF-8 String: every
// byte but letters and digits as a \xNN escape, so that no quote, backslash or
// "#{" in the text can end the literal or run.
std::string ruby_string_literal(const std::string& text);
