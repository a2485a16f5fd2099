// SK::RubyContext, the script side of an evaluation context, and the query
// handshake seen from the script.
#include <ruby.h>
#include <ruby/thread.h>

#include <chrono>
#include <new>

#include "Foundation/SKLog.h"
#include "Scripting/RubyContext.h"
#include "Scripting/RubyInternal.h"

namespace {

struct RbRubyContext {
  std::shared_ptr<RubyContextData> data;
};

void FreeContext(void* pointer) { delete static_cast<RbRubyContext*>(pointer); }
size_t ContextSize(const void*) { return sizeof(RbRubyContext); }

const rb_data_type_t kContextType = {
    "SK::RubyContext", {nullptr, FreeContext, ContextSize, nullptr, {nullptr}}, nullptr, nullptr,
    RUBY_TYPED_FREE_IMMEDIATELY};

VALUE s_contextClass = Qnil;

RbRubyContext* Holder(VALUE self) {
  if (!rb_typeddata_is_kind_of(self, &kContextType)) SkThrow(rb_eTypeError, "expected SK::RubyContext");
  return static_cast<RbRubyContext*>(RTYPEDDATA_DATA(self));
}

RubyContextData& Fetch(VALUE self, std::shared_ptr<RubyContextData>& keep) {
  keep = SkFetchContextData(self);
  return *keep;
}

// The query name for the refusal text of a second query.
std::string ExistingQueryName(const RubyToCppQuery& query) {
  if (query.params.empty()) return "(params_empty)";
  return query.params[0].tag() == RubyQueryParam::DT_STRING ? query.params[0].getstr() : std::string();
}

// The first wait for an answer, without the interpreter lock; the unblocking
// function wakes it when Ruby must interrupt the thread.
struct FirstWait {
  RubyContextData* data;
  std::atomic<bool> interrupted{false};
};

void* WaitForAnswer(void* arg) {
  FirstWait* wait = static_cast<FirstWait*>(arg);
  RubyContextData& data = *wait->data;
  std::unique_lock<RubyContextLock> hold(data.lock);
  auto answered = [&] {
    int32_t state = data.query.state;
    return wait->interrupted || state == RubyToCppQuery::kAnswered || state == RubyToCppQuery::kFailed;
  };
  data.condition.wait_for(hold, std::chrono::milliseconds(100), answered);
  return nullptr;
}

void WakeWait(void* arg) {
  FirstWait* wait = static_cast<FirstWait*>(arg);
  std::lock_guard<RubyContextLock> hold(wait->data->lock);
  wait->interrupted = true;
  wait->data->notify();
}

VALUE SleepTenth(VALUE) {
  rb_thread_wait_for(rb_time_interval(DBL2NUM(0.1)));
  return Qnil;
}

VALUE Query(VALUE self, VALUE params) {
  std::shared_ptr<RubyContextData> keep;
  RubyContextData& data = Fetch(self, keep);
  RubyToCppQuery& query = data.query;
  if (query.state != RubyToCppQuery::kIdle)
    SkThrowRuntime("rubycontext_query: recursive query not supported: existing=" + ExistingQueryName(query));
  // Converted before the lock: to_s of an argument may run other Ruby threads.
  RubyQueryParam converted;
  try {
    construct_from_ruby_value(params, converted);
  } catch (const std::runtime_error& e) {
    SkThrow(rb_eRangeError, e.what());
  }
  {
    std::lock_guard<RubyContextLock> hold(data.lock);
    if (query.state != RubyToCppQuery::kIdle)
      SkThrowRuntime("rubycontext_query: recursive query not supported: existing=" + ExistingQueryName(query));
    query.params = std::move(converted.getvec());
    query.results.clear();
    query.state = RubyToCppQuery::kPending;
  }
  try {
    {
      std::lock_guard<RubyContextLock> hold(data.lock);
      if (data.terminating) {
        int32_t expected = RubyToCppQuery::kPending;
        if (query.state.compare_exchange_strong(expected, RubyToCppQuery::kIdle))
          SkThrowRuntime("This RubyContext is in a termination state.");
      }
      data.notify();
    }
    FirstWait wait{&data};
    rb_thread_call_without_gvl2(WaitForAnswer, &wait, WakeWait, &wait);
    for (;;) {
      int32_t state;
      {
        std::lock_guard<RubyContextLock> hold(data.lock);
        state = query.state;
      }
      if (state == RubyToCppQuery::kAnswered || state == RubyToCppQuery::kFailed) break;
      // Other script threads run while this one sleeps.
      int jump = 0;
      rb_protect(SleepTenth, Qnil, &jump);
      if (jump) {
        // Killed or raised into while waiting: let the handler finish first, so
        // that the query is not cleared under it.
        while (query.state == RubyToCppQuery::kDispatching) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        SkRubyRaise raise;
        VALUE error = rb_errinfo();
        if (rb_obj_is_kind_of(error, rb_eException)) raise.exception = error; else raise.jumpState = jump;
        throw raise;
      }
    }
    if (query.state == RubyToCppQuery::kAnswered) {
      VALUE result = results_to_ruby_value(query.results);
      query.clear();
      return result;
    }
    std::string text = query.error_text();
    SkThrowRuntime(text);
  } catch (...) {
    std::lock_guard<RubyContextLock> hold(data.lock);
    if (query.state != RubyToCppQuery::kDispatching) query.clear();
    throw;
  }
}

VALUE PopAndNotify(VALUE self, VALUE value, VALUE raised) {
  std::shared_ptr<RubyContextData> keep;
  RubyContextData& data = Fetch(self, keep);
  // Everything that may run script code happens before the lock is taken.
  RubyQueryParam converted;
  std::string conversionFailure;
  bool conversionFailed = false;
  try {
    construct_from_ruby_value(value, converted);
  } catch (const std::exception& e) {
    conversionFailed = true;
    conversionFailure = std::string("construct_query_param_from_ruby_value: ") + e.what();
  }
  std::string valueText;
  SkToS(value, valueText);

  std::lock_guard<RubyContextLock> hold(data.lock);
  bool already = data.exception_raised;
  if (already) SKLogRaw("rubycontext_pop_and_notify_eval_complete: not expecting to get here with except raised\n");
  std::string failure;
  bool failed = false;
  if (data.terminating) {
    failed = true;
    failure = "This RubyContext is in a termination state.";
  } else if (!already) {
    data.exception_raised = RTEST(raised);
    if (conversionFailed) {
      data.eval_result.clear();
      failed = true;
      failure = conversionFailure;
    } else {
      data.eval_result = std::move(converted);
    }
  }
  if (failed) {
    if (data.exception_raised) {
      data.eval_result = RubyQueryParam(valueText);
    } else {
      data.exception_raised = true;
      data.eval_result = RubyQueryParam("rubycontext_pop_and_notify_eval_complete: exception: " + failure);
    }
  }
  if (!data.eval_queue.empty()) data.eval_queue.pop_front();
  data.notify();
  return value;
}

VALUE PeekEvalQueue(VALUE self) {
  std::shared_ptr<RubyContextData> keep;
  RubyContextData& data = Fetch(self, keep);
  std::string front;
  {
    std::lock_guard<RubyContextLock> hold(data.lock);
    if (data.eval_queue.empty()) return Qnil;
    front = data.eval_queue.front();
  }
  return SkUtf8String(front);
}

VALUE ExceptionRaised(VALUE self) {
  std::shared_ptr<RubyContextData> keep;
  RubyContextData& data = Fetch(self, keep);
  std::lock_guard<RubyContextLock> hold(data.lock);
  return data.exception_raised ? Qtrue : Qfalse;
}

VALUE Terminating(VALUE self) {
  std::shared_ptr<RubyContextData> keep;
  return Fetch(self, keep).terminating ? Qtrue : Qfalse;
}

VALUE Token(VALUE self) {
  std::shared_ptr<RubyContextData> keep;
  return LL2NUM(Fetch(self, keep).token());
}

VALUE Relinquish(VALUE self) {
  if (RbRubyContext* holder = Holder(self)) holder->data.reset();
  return Qnil;
}

VALUE Initialize(VALUE) { return Qnil; }

}  // namespace

std::shared_ptr<RubyContextData> SkFetchContextData(VALUE context) {
  if (!rb_typeddata_is_kind_of(context, &kContextType)) SkThrow(rb_eTypeError, "expected SK::RubyContext");
  RbRubyContext* holder = static_cast<RbRubyContext*>(RTYPEDDATA_DATA(context));
  if (!holder || !holder->data)
    SkThrowRuntime("fetch_rcxt_or_raise: RubyContext wrapped extension data not initialized");
  return holder->data;
}

VALUE SkRubyContextClass() { return s_contextClass; }

// A new SK::RubyContext object that holds the data.
VALUE SkNewRubyContextObject(const std::shared_ptr<RubyContextData>& data);

namespace {
VALUE NewObject(const std::shared_ptr<RubyContextData>& data) {
  VALUE object = SkProtectedCall(s_contextClass, rb_intern("new"), 0, nullptr);
  static_cast<RbRubyContext*>(RTYPEDDATA_DATA(object))->data = data;
  return object;
}
}  // namespace

VALUE SkNewRubyContextObject(const std::shared_ptr<RubyContextData>& data) { return NewObject(data); }

SK_RUBY_ENTRY VALUE sk_rcxt_alloc(VALUE klass) {
  VALUE object = TypedData_Wrap_Struct(klass, &kContextType, nullptr);
  RbRubyContext* holder = new (std::nothrow) RbRubyContext();
  if (!holder) rb_raise(rb_eRuntimeError, "exception newing RbRubyContext");
  RTYPEDDATA_DATA(object) = holder;
  return object;
}

SK_RUBY_TRAMPOLINE(sk_rcxt_initialize, (VALUE self), (SkCheckSafeLevel(), Initialize(self)))
SK_RUBY_TRAMPOLINE(sk_rcxt_terminating, (VALUE self), (SkCheckSafeLevel(), Terminating(self)))
SK_RUBY_TRAMPOLINE(sk_rcxt_token, (VALUE self), (SkCheckSafeLevel(), Token(self)))
SK_RUBY_TRAMPOLINE(sk_rcxt_peek, (VALUE self), (SkCheckSafeLevel(), PeekEvalQueue(self)))
SK_RUBY_TRAMPOLINE(sk_rcxt_raised, (VALUE self), (SkCheckSafeLevel(), ExceptionRaised(self)))
SK_RUBY_TRAMPOLINE(sk_rcxt_relinquish, (VALUE self), (SkCheckSafeLevel(), Relinquish(self)))
SK_RUBY_TRAMPOLINE(sk_rcxt_pop_and_notify, (VALUE self, VALUE value, VALUE raised),
                   (SkCheckSafeLevel(), PopAndNotify(self, value, raised)))

SK_RUBY_ENTRY VALUE sk_rcxt_query(VALUE self, VALUE params) {
  VALUE error = Qnil;
  int jump = 0;
  VALUE result = SkRubyGuard([&]() -> VALUE { SkCheckSafeLevel(); SkFetchContextData(self); return Qnil; }, &error, &jump);
  if (!NIL_P(error)) rb_exc_raise(error);
  // A non-Array is refused with the interpreter's own TypeError before anything changes.
  Check_Type(params, T_ARRAY);
  result = SkRubyGuard([&]() -> VALUE { return Query(self, params); }, &error, &jump);
  if (jump) rb_jump_tag(jump);
  if (!NIL_P(error)) rb_exc_raise(error);
  return result;
}

void SkInitRubyContextClass(VALUE module) {
  s_contextClass = rb_define_class_under(module, "RubyContext", rb_cObject);
  rb_define_alloc_func(s_contextClass, sk_rcxt_alloc);
  rb_define_method(s_contextClass, "initialize", sk_rcxt_initialize, 0);
  rb_define_method(s_contextClass, "terminating?", sk_rcxt_terminating, 0);
  rb_define_method(s_contextClass, "context_data_token", sk_rcxt_token, 0);
  rb_define_method(s_contextClass, "peek_eval_queue", sk_rcxt_peek, 0);
  rb_define_method(s_contextClass, "exception_raised?", sk_rcxt_raised, 0);
  rb_define_method(s_contextClass, "relinquish_shared_context_data", sk_rcxt_relinquish, 0);
  rb_define_method(s_contextClass, "pop_and_notify_eval_complete", sk_rcxt_pop_and_notify, 2);
  rb_define_method(s_contextClass, "query", sk_rcxt_query, 1);
}
