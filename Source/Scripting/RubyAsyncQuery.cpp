// SK::AsyncQuery: a script query answered on a thread of its own.
#include <ruby.h>
#include <ruby/thread.h>

#include <new>
#include <thread>

#include "Scripting/RubyContext.h"
#include "Scripting/RubyInternal.h"

namespace {

// The C++ half of one script object. Kickoff fills it, the worker thread answers it, and Result or
// the destructor empties it again. A non-null thread marks a query that was started and not yet
// collected, even when its handler finished long ago.
class RbAsyncQuery {
 public:
  virtual ~RbAsyncQuery() {
    // The worker holds a raw pointer to this object, so it has to end before the members go, also
    // when the script never asked for the result.
    if (thread && thread->joinable()) {
      // An exception that left a destructor would end the process, so a failed join is swallowed.
      try {
        thread->join();
      } catch (...) {
      }
    }
    thread.reset();
    query.clear();
    context.reset();
  }

  std::shared_ptr<RubyContextData> context;
  RubyToCppQuery query;
  std::unique_ptr<std::thread> thread;
};

// The handler runs here, possibly beside the thread that waits on the context.
void AsyncQueryWorkerThread(RbAsyncQuery* owner) {
  // A shared pointer of its own keeps the lock and the counter alive until this function returns.
  // It is declared before the lock guards, so it outlives them.
  std::shared_ptr<RubyContextData> data = owner->context;
  bool refused = false;
  {
    // Kickoff tested the same two flags but let go of the lock before this thread started, so they
    // may have changed since. Test and count happen under one hold of the lock.
    std::lock_guard<RubyContextLock> hold(data->lock);
    if (data->terminating) {
      owner->query.set_error("RubyContext is terminating.");
      refused = true;
    } else if (!data->async_allowed) {
      owner->query.set_error("RubyContext state prohibits async queries.");
      refused = true;
    } else {
      // Counted for accepted queries alone. A refused one returns before the decrement at the end,
      // so the counter stays balanced.
      ++data->async_in_flight;
    }
  }
  if (refused) return;
  try {
    // Runs without the lock, so a slow handler does not block others who need the context. An
    // exception must not leave a thread function, and the decrement below has to happen after a
    // throw too.
    owner->query.dispatch();
  } catch (...) {
  }
  std::lock_guard<RubyContextLock> hold(data->lock);
  --data->async_in_flight;
}

void FreeAsyncQuery(void* pointer) { delete static_cast<RbAsyncQuery*>(pointer); }
size_t AsyncQuerySize(const void*) { return sizeof(RbAsyncQuery); }

const rb_data_type_t kAsyncQueryType = {
    "SK::AsyncQuery", {nullptr, FreeAsyncQuery, AsyncQuerySize, nullptr, {nullptr}}, nullptr, nullptr, 0};

RbAsyncQuery& Fetch(VALUE self) {
  if (!rb_typeddata_is_kind_of(self, &kAsyncQueryType)) SkThrow(rb_eTypeError, "expected SK::AsyncQuery");
  RbAsyncQuery* query = static_cast<RbAsyncQuery*>(RTYPEDDATA_DATA(self));
  if (!query) SkThrowRuntime("fetch_raqy_or_raise: RbAsyncQuery wrapped extension data not initialized");
  return *query;
}

bool Finished(const RubyToCppQuery& query) {
  // Copied once, because the worker may change the state between the two comparisons.
  int32_t state = query.state;
  return state == RubyToCppQuery::kAnswered || state == RubyToCppQuery::kFailed;
}

VALUE Kickoff(VALUE self, VALUE context, VALUE params) {
  std::shared_ptr<RubyContextData> data = SkFetchContextData(context);
  RbAsyncQuery& owner = Fetch(self);
  {
    // Refusing here raises in the script at once; the worker's own refusal shows up later, as a
    // failed query.
    std::lock_guard<RubyContextLock> hold(data->lock);
    if (data->terminating) SkThrowRuntime("This RubyContext is in a termination state.");
    if (!data->async_allowed) SkThrowRuntime("RubyContext state prohibits async queries.");
  }
  // An answered query keeps its thread until Result collects it, so a second kickoff before that
  // is refused as well.
  if (owner.thread) SkThrowRuntime("RbAsyncQuery::kickoff_async_query: Async query thread already exists.");
  if (owner.query.state != RubyToCppQuery::kIdle)
    SkThrowRuntime("RbAsyncQuery::kickoff_async_query: Async query already in progress.");
  try {
    owner.context = data;
    // A later change of the context's handler does not reach a started query.
    owner.query.handler = data->query.handler;
    // The conversion reads Ruby objects, so it is done on the calling thread before the worker
    // exists.
    RubyQueryParam converted;
    construct_from_ruby_value(params, converted);
    owner.query.params = std::move(converted.getvec());
    owner.query.results.clear();
    // Has to come before the thread starts: set afterwards, it could overwrite an answer the
    // worker had already stored.
    owner.query.state = RubyToCppQuery::kPending;
    owner.thread = std::make_unique<std::thread>(AsyncQueryWorkerThread, &owner);
  } catch (...) {
    if (owner.thread && owner.thread->joinable()) owner.thread->join();
    owner.thread.reset();
    owner.query.clear();
    owner.context.reset();
    throw;
  }
  return self;
}

// Never waits. After Result has collected the answer the thread is gone, and asking again raises.
VALUE Completed(VALUE self) {
  RbAsyncQuery& owner = Fetch(self);
  if (!owner.thread) SkThrowRuntime("RbAsyncQuery::completed: No async query thread exists.");
  if (owner.query.state == RubyToCppQuery::kIdle) SkThrowRuntime("RbAsyncQuery::completed: No async query in progress.");
  return Finished(owner.query) ? Qtrue : Qfalse;
}

// Runs without the interpreter lock, so it must not touch Ruby. A failed join is swallowed here
// and leaves the thread joinable, which Result tests next.
void* JoinWithoutLock(void* arg) {
  try {
    static_cast<std::thread*>(arg)->join();
  } catch (...) {
  }
  return nullptr;
}

// Waits for the worker and hands out the answer once; a second call finds no thread and raises.
VALUE Result(VALUE self) {
  RbAsyncQuery& owner = Fetch(self);
  if (!owner.thread) SkThrowRuntime("RbAsyncQuery::result: No async query thread exists.");
  if (owner.query.state == RubyToCppQuery::kIdle) SkThrowRuntime("RbAsyncQuery::result: No async query is constructed.");
  // The join gives up the interpreter lock; when Ruby would not let go (a pending
  // interrupt), it joins holding it.
  rb_thread_call_without_gvl2(JoinWithoutLock, owner.thread.get(), RUBY_UBF_IO, nullptr);
  if (owner.thread->joinable()) owner.thread->join();
  bool failed = owner.query.state == RubyToCppQuery::kFailed;
  // Error text and answer are taken out before clear() empties the query. The raise comes last, so
  // a failed query leaves the object emptied too.
  std::string error = failed ? owner.query.error_text() : std::string();
  VALUE answer = failed ? Qnil : results_to_ruby_value(owner.query.results);
  owner.thread.reset();
  owner.query.clear();
  owner.context.reset();
  if (failed) SkThrowRuntime(error);
  return answer;
}

}  // namespace

SK_RUBY_ENTRY VALUE sk_raqy_alloc(VALUE klass) {
  // Wrapped around null first, so a raise while wrapping leaks nothing. If the allocation then
  // fails, the object stays without data, which Fetch reports.
  VALUE object = TypedData_Wrap_Struct(klass, &kAsyncQueryType, nullptr);
  RbAsyncQuery* query = new (std::nothrow) RbAsyncQuery();
  if (!query) rb_raise(rb_eRuntimeError, "exception newing RbAsyncQuery");
  RTYPEDDATA_DATA(object) = query;
  return object;
}

SK_RUBY_TRAMPOLINE(sk_raqy_initialize, (VALUE), (SkCheckSafeLevel(), Qnil))
SK_RUBY_TRAMPOLINE(sk_raqy_completed, (VALUE self), (SkCheckSafeLevel(), Completed(self)))
SK_RUBY_TRAMPOLINE(sk_raqy_result, (VALUE self), (SkCheckSafeLevel(), Result(self)))
SK_RUBY_TRAMPOLINE(sk_raqy_kickoff, (VALUE self, VALUE context, VALUE params),
                   (SkCheckSafeLevel(), Kickoff(self, context, params)))

void SkInitAsyncQueryClass(VALUE module) {
  VALUE klass = rb_define_class_under(module, "AsyncQuery", rb_cObject);
  rb_define_alloc_func(klass, sk_raqy_alloc);
  rb_define_method(klass, "initialize", sk_raqy_initialize, 0);
  rb_define_method(klass, "completed?", sk_raqy_completed, 0);
  rb_define_method(klass, "result", sk_raqy_result, 0);
  rb_define_method(klass, "kickoff_async_query", sk_raqy_kickoff, 2);
}
