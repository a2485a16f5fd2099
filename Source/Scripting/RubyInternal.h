// What the extension's files share: value conversion, protected calls and the
// guard that turns program exceptions into script exceptions. Interpreter thread
// only (a thread that holds the interpreter lock).
//
// Ruby raises by longjmp, which would skip C++ destructors. So every C++ body
// runs inside SkRubyGuard, calls into Ruby only through the protected helpers
// here (which turn a Ruby error into a C++ exception), and the extern "C"
// trampoline raises only after the body's locals are gone.
#pragma once

#include <ruby.h>

#include <stdexcept>
#include <string>

#include "Scripting/RubyQueryParam.h"

// A script exception to raise: a class with a message, or an exception object
// caught from Ruby (kept alive by the thread's error slot until raised).
struct SkRubyRaise {
  VALUE klass = Qnil;
  std::string message;
  VALUE exception = Qnil;
  int jumpState = 0;  // a non-exception jump (throw, thread kill) to continue
};

// Builds the exception object for anything the body threw.
VALUE SkRubyExceptionFor(const SkRubyRaise& raise);

template <typename Body>
VALUE SkRubyGuard(Body&& body, VALUE* error, int* jumpState) noexcept {
  try {
    return body();
  } catch (const SkRubyRaise& raise) {
    if (raise.jumpState != 0 && NIL_P(raise.exception) && NIL_P(raise.klass)) {
      *jumpState = raise.jumpState;
      return Qnil;
    }
    *error = SkRubyExceptionFor(raise);
  } catch (const std::exception& e) {
    *error = rb_exc_new_cstr(rb_eRuntimeError, e.what());
  } catch (...) {
    *error = rb_exc_new_cstr(rb_eRuntimeError, "SK bridge extension: unknown program exception");
  }
  return Qnil;
}

// Every function that Ruby may leave by longjmp: built without sanitizer redzones,
// which a skipped frame would leave poisoned on the stack.
#define SK_RUBY_ENTRY extern "C" __attribute__((no_sanitize_address))

// Defines the extern "C" trampoline `name` with the given parameter list around
// the C++ expression `call`.
#define SK_RUBY_TRAMPOLINE(name, params, call)                                                \
  SK_RUBY_ENTRY VALUE name params {                                                           \
    VALUE sk_error_ = Qnil;                                                                   \
    int sk_jump_ = 0;                                                                         \
    VALUE sk_result_ = SkRubyGuard([&]() -> VALUE { return call; }, &sk_error_, &sk_jump_); \
    if (sk_jump_ != 0) rb_jump_tag(sk_jump_);                                                 \
    if (!NIL_P(sk_error_)) rb_exc_raise(sk_error_);                                           \
    return sk_result_;                                                                        \
  }

[[noreturn]] void SkThrowRuntime(const std::string& message);
[[noreturn]] void SkThrow(VALUE klass, const std::string& message);

// $SAFE 2 or above: SecurityError. (A plain global in Ruby 3; kept for scripts
// that set it.)
void SkCheckSafeLevel();

// The implicit string conversion (a String, or an object answering to_str; a
// Symbol is refused); false on failure. Never raises.
bool SkStringArg(VALUE value, std::string& out);
// value.to_s as bytes; false (text empty) when to_s raised or gave no String.
bool SkToS(VALUE value, std::string& out);
// rb_funcall under protection; a Ruby error becomes SkRubyRaise.
VALUE SkProtectedCall(VALUE receiver, ID method, int argc, const VALUE* argv);
// Drops the thread's current Ruby error after a protected call failed.
void SkClearRubyError();

// Ruby value -> tagged value. Throws std::runtime_error with the interpreter's
// text (RangeError of a Bignum past 64 bits, nesting too deep).
void construct_from_ruby_value(VALUE value, RubyQueryParam& out);
// Tagged value -> Ruby value (nil and hash -> nil).
VALUE to_ruby_value(const RubyQueryParam& value);
// No value -> nil, one -> that value, more -> an Array.
VALUE results_to_ruby_value(const std::vector<RubyQueryParam>& results);

// UTF-8 and binary Strings from bytes.
VALUE SkUtf8String(const std::string& bytes);

// The registration of each part of the extension, in the order of the table.
void SkInitLoggingAndProxy(VALUE module);
void SkInitRubyContextClass(VALUE module);
void SkInitRubyBridgeClass(VALUE module);
void SkInitAsyncQueryClass(VALUE module);
void SkInitServices(VALUE module);
void SkInitBitmapClass(VALUE module);
// SK::RubyContext (for pop_new_context and AsyncQuery's argument check).
VALUE SkRubyContextClass();
struct RubyContextData;
#include <memory>
// The data of an SK::RubyContext object; throws when it carries none.
std::shared_ptr<RubyContextData> SkFetchContextData(VALUE context);

// Defined once by init_rubybridge_extension.
void init_rubybridge_extension();
