#include "Scripting/RubyContext.h"

#include <chrono>

#include "Foundation/ProcessUtils.h"
#include "Scripting/RubyBridge.h"

namespace {

// Lets a condition wait give up every level of the context lock and take the same
// number back.
struct FullRelease {
  RubyContextLock& lock_;
  int depth = 0;
  void unlock() { depth = lock_.release_all(); }
  void lock() { lock_.reacquire(depth); }
};

// Claims a pending query for the calling thread (1 -> 2); false when not pending.
bool ClaimPending(RubyToCppQuery& query) {
  int32_t expected = RubyToCppQuery::kPending;
  return query.state.compare_exchange_strong(expected, RubyToCppQuery::kDispatching);
}

}  // namespace

// ---- RubyContextLock ----

void RubyContextLock::lock() {
  std::thread::id me = std::this_thread::get_id();
  if (m_owner.load(std::memory_order_acquire) == me) {
    ++m_depth;
    return;
  }
  m_mutex.lock();
  m_owner.store(me, std::memory_order_release);
  m_depth = 1;
}

void RubyContextLock::unlock() {
  if (--m_depth > 0) return;
  m_owner.store(std::thread::id(), std::memory_order_release);
  m_mutex.unlock();
}

int RubyContextLock::release_all() {
  if (m_owner.load(std::memory_order_acquire) != std::this_thread::get_id()) return 0;
  int depth = m_depth;
  m_depth = 0;
  m_owner.store(std::thread::id(), std::memory_order_release);
  m_mutex.unlock();
  return depth;
}

void RubyContextLock::reacquire(int depth) {
  if (depth <= 0) return;
  m_mutex.lock();
  m_owner.store(std::this_thread::get_id(), std::memory_order_release);
  m_depth = depth;
}

// ---- RubyToCppQuery ----

void RubyToCppQuery::dispatch() {
  state = kDispatching;
  if (!handler) {
    set_error("RubyToCppQuery::dispatch: no cpp handler assigned to this context");
    return;
  }
  try {
    handler->HandleRubyQuery(params, results);
    state = kAnswered;
  } catch (const std::exception& e) {
    set_error(e.what());
  } catch (...) {
    set_error("RubyToCppQuery::dispatch: caught unknown exception.");
  }
}

void RubyToCppQuery::set_error(const std::string& text) {
  results.clear();
  results.emplace_back(text);
  state = kFailed;
}

void RubyToCppQuery::clear() {
  state = kIdle;
  params.clear();
  results.clear();
}

std::string RubyToCppQuery::error_text() const {
  if (!results.empty() && results[0].tag() == RubyQueryParam::DT_STRING) return results[0].getstr();
  return std::string();
}

// ---- RubyContext ----

RubyContext::RubyContext() : m_data(std::make_shared<RubyContextData>()) {
  RubyBridge::chk_initialized();
  RubyBridge::AddPendingContext(m_data);
}

RubyContext::~RubyContext() {
  try {
    Terminate();
  } catch (...) {
  }
}

RubyToCppQueryHandler* RubyContext::SetQueryHandler(RubyToCppQueryHandler* handler) {
  RubyToCppQueryHandler* previous = m_data->query.handler;
  m_data->query.handler = handler;
  return previous;
}

void RubyContext::CopyQueryHandlerFrom(const RubyContext& other) { m_data->query.handler = other.m_data->query.handler; }

void RubyContext::EvalAsync(const std::string& code) {
  CheckNotInQuery();
  std::lock_guard<RubyContextLock> hold(m_data->lock);
  RaiseIfException(true);
  m_data->exception_raised = false;
  m_data->exception_reported = false;
  m_data->eval_queue.push_back(code);
}

void RubyContext::WaitEvalComplete() {
  CheckNotInQuery();
  RubyContextData& data = *m_data;
  std::lock_guard<RubyContextLock> hold(data.lock);
  for (;;) {
    if (data.query.state == RubyToCppQuery::kPending) {
      int depth = data.lock.release_all();
      ServiceQuery();
      data.lock.reacquire(depth);
    }
    int32_t state = data.query.state;
    if (data.terminating) return;
    if (state != RubyToCppQuery::kPending && (data.exception_raised || data.eval_queue.empty())) return;
    if (state != RubyToCppQuery::kPending) {
      FullRelease release{data.lock};
      data.condition.wait(release);
    }
  }
}

bool RubyContext::WaitEvalComplete(double seconds) {
  CheckNotInQuery();
  RubyContextData& data = *m_data;
  const double deadline = GetTimeSeconds() + seconds;
  std::lock_guard<RubyContextLock> hold(data.lock);
  for (;;) {
    if (data.query.state == RubyToCppQuery::kPending) {
      int depth = data.lock.release_all();
      ServiceQuery();
      data.lock.reacquire(depth);
    }
    int32_t state = data.query.state;
    if (data.terminating) return true;
    if (state != RubyToCppQuery::kPending && (data.exception_raised || data.eval_queue.empty())) return true;
    double left = deadline - GetTimeSeconds();
    if (left <= 0) return false;
    if (state != RubyToCppQuery::kPending) {
      // A notification ends the wait early; the limit bounds it.
      FullRelease release{data.lock};
      data.condition.wait_for(release, std::chrono::duration<double>(left < 0.1 ? left : 0.1));
    }
  }
}

const RubyQueryParam& RubyContext::WaitResult() {
  WaitEvalComplete();
  std::lock_guard<RubyContextLock> hold(m_data->lock);
  RaiseIfException(false);
  return m_data->eval_result;
}

std::string RubyContext::Eval(const std::string& code) {
  EvalAsync(code);
  const RubyQueryParam& result = WaitResult();
  return result.tag() == RubyQueryParam::DT_STRING ? result.getstr() : std::string();
}

void RubyContext::RaiseIfException(bool alreadyReportedIsEnough) {
  std::lock_guard<RubyContextLock> hold(m_data->lock);
  if (!m_data->exception_raised) return;
  if (m_data->exception_reported && alreadyReportedIsEnough) return;
  if (!m_data->exception_reported) {
    // The texts queued behind the failed one are dropped.
    m_data->eval_queue.clear();
    m_data->exception_reported = true;
  }
  throw RubyException(m_data->eval_result.getstr());
}

void RubyContext::Terminate() {
  std::lock_guard<RubyContextLock> hold(m_data->lock);
  m_data->terminating = true;
  if (ClaimPending(m_data->query)) m_data->query.set_error("RubyContext is terminating.");
  m_data->notify();
}

bool RubyContext::InQuery() const { return m_data->query.state == RubyToCppQuery::kDispatching; }

void RubyContext::CheckNotInQuery() const {
  if (InQuery()) throw RubyException("Can't eval into RubyContext in mid-query.");
}

void RubyContext::CheckTerminating() const {
  if (m_data->terminating) throw RubyException("This RubyContext is in a termination state.");
}

void RubyContext::ServiceQuery() {
  if (!ClaimPending(m_data->query)) return;
  try {
    m_data->query.dispatch();
  } catch (...) {
  }
  std::lock_guard<RubyContextLock> hold(m_data->lock);
  m_data->notify();
}

void RubyContext::SetAsyncQueriesAllowed(bool allowed) {
  std::lock_guard<RubyContextLock> hold(m_data->lock);
  m_data->async_allowed = allowed;
}

int32_t RubyContext::AsyncQueriesInFlight() {
  std::lock_guard<RubyContextLock> hold(m_data->lock);
  return m_data->async_in_flight;
}

std::string ruby_string_literal(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  out.reserve(text.size() * 4 + 40);
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  out += "\".dup.force_encoding('UTF-8')";
  return out;
}
