// Protected calls and the conversions between Ruby values and RubyQueryParam.
#include <ruby.h>

#include <stdexcept>

#include "Scripting/RubyInternal.h"

namespace {

struct CallArgs {
  VALUE receiver;
  ID method;
  int argc;
  const VALUE* argv;
};

VALUE DoCall(VALUE arg) {
  CallArgs* call = reinterpret_cast<CallArgs*>(arg);
  return rb_funcallv(call->receiver, call->method, call->argc, call->argv);
}

VALUE DoCheckString(VALUE value) { return rb_check_string_type(value); }

// Deep enough for any real data; a self-containing Array would recurse for ever.
constexpr int kMaxNesting = 256;

std::string Bytes(VALUE string) { return std::string(RSTRING_PTR(string), static_cast<size_t>(RSTRING_LEN(string))); }

enum class KeyText { kText, kRaised, kNotString };

KeyText HashKeyText(VALUE key, std::string& out) {
  out.clear();
  int state = 0;
  CallArgs call{key, rb_intern("to_s"), 0, nullptr};
  VALUE text = rb_protect(DoCall, reinterpret_cast<VALUE>(&call), &state);
  if (state) {
    SkClearRubyError();
    return KeyText::kRaised;
  }
  if (!RB_TYPE_P(text, T_STRING)) return KeyText::kNotString;
  out = Bytes(text);
  return KeyText::kText;
}

void Construct(VALUE value, RubyQueryParam& out, int depth) {
  if (depth > kMaxNesting) throw std::runtime_error("nesting too deep");
  switch (rb_type(value)) {
    case T_NIL:
      out.clear();
      return;
    case T_TRUE:
      out = RubyQueryParam(true);
      return;
    case T_FALSE:
      out = RubyQueryParam(false);
      return;
    case T_FIXNUM:
      out = RubyQueryParam(static_cast<int64_t>(FIX2LONG(value)));
      return;
    case T_BIGNUM: {
      uint64_t magnitude = 0;
      int sign = rb_integer_pack(value, &magnitude, 1, sizeof magnitude, 0,
                                 INTEGER_PACK_LSWORD_FIRST | INTEGER_PACK_NATIVE_BYTE_ORDER);
      bool fits = sign == 1 ? magnitude <= uint64_t{INT64_MAX} : sign == -1 && magnitude <= uint64_t{1} << 63;
      // The interpreter's own words for a Bignum past 64 bits.
      if (!fits) throw std::runtime_error("bignum too big to convert into `long long'");
      out = RubyQueryParam(sign == 1 ? static_cast<int64_t>(magnitude) : static_cast<int64_t>(0 - magnitude));
      return;
    }
    case T_FLOAT:
      out = RubyQueryParam(RFLOAT_VALUE(value));
      return;
    case T_ARRAY: {
      RubyQueryParam array;
      array.set_empty_vector();
      // The length is read each round: an element's to_s may change the Array.
      for (long i = 0; i < RARRAY_LEN(value); ++i) {
        RubyQueryParam element;
        Construct(rb_ary_entry(value, i), element, depth + 1);
        array.getvec().push_back(std::move(element));
      }
      out = std::move(array);
      return;
    }
    case T_HASH: {
      RubyQueryParam hash;
      hash.set_empty_hash();
      VALUE pairs = SkProtectedCall(value, rb_intern("to_a"), 0, nullptr);
      for (long i = 0; RB_TYPE_P(pairs, T_ARRAY) && i < RARRAY_LEN(pairs); ++i) {
        VALUE pair = rb_ary_entry(pairs, i);
        if (!RB_TYPE_P(pair, T_ARRAY) || RARRAY_LEN(pair) < 2) continue;
        std::string key;
        if (HashKeyText(rb_ary_entry(pair, 0), key) == KeyText::kNotString) continue;
        RubyQueryParam element;
        Construct(rb_ary_entry(pair, 1), element, depth + 1);
        (*hash.gethash())[key] = std::move(element);
      }
      out = std::move(hash);
      return;
    }
    case T_STRING:
      out = RubyQueryParam(Bytes(value));
      return;
    default: {
      // A to_s that raises gives ""; one that answers no String gives the fixed text.
      int state = 0;
      CallArgs call{value, rb_intern("to_s"), 0, nullptr};
      VALUE answer = rb_protect(DoCall, reinterpret_cast<VALUE>(&call), &state);
      std::string text;
      if (state) {
        SkClearRubyError();
      } else if (!SkStringArg(answer, text) && text.empty()) {
        text = "Unexpected string conversion error. (RubyQueryParam::construct_from_ruby_value)";
      }
      out = RubyQueryParam(text);
      return;
    }
  }
}

}  // namespace

VALUE SkRubyExceptionFor(const SkRubyRaise& raise) {
  if (!NIL_P(raise.exception)) return raise.exception;
  VALUE klass = NIL_P(raise.klass) ? rb_eRuntimeError : raise.klass;
  return rb_exc_new(klass, raise.message.data(), static_cast<long>(raise.message.size()));
}

void SkThrowRuntime(const std::string& message) { SkThrow(rb_eRuntimeError, message); }

void SkThrow(VALUE klass, const std::string& message) {
  SkRubyRaise raise;
  raise.klass = klass;
  raise.message = message;
  throw raise;
}

void SkCheckSafeLevel() {
  VALUE level = rb_gv_get("$SAFE");
  if (FIXNUM_P(level) && FIX2LONG(level) >= 2) SkThrow(rb_eSecurityError, "Insecure: SK bridge call at $SAFE>1");
}

void SkClearRubyError() { rb_set_errinfo(Qnil); }

VALUE SkProtectedCall(VALUE receiver, ID method, int argc, const VALUE* argv) {
  CallArgs call{receiver, method, argc, argv};
  int state = 0;
  VALUE result = rb_protect(DoCall, reinterpret_cast<VALUE>(&call), &state);
  if (state) {
    SkRubyRaise raise;
    VALUE error = rb_errinfo();
    if (rb_obj_is_kind_of(error, rb_eException)) {
      raise.exception = error;
    } else {
      raise.jumpState = state;
    }
    throw raise;
  }
  return result;
}

bool SkStringArg(VALUE value, std::string& out) {
  out.clear();
  if (RB_TYPE_P(value, T_STRING)) {
    out = Bytes(value);
    return true;
  }
  if (SYMBOL_P(value)) return false;
  int state = 0;
  VALUE string = rb_protect(DoCheckString, value, &state);
  if (state) {
    SkClearRubyError();
    return false;
  }
  if (!RB_TYPE_P(string, T_STRING)) return false;
  out = Bytes(string);
  return true;
}

bool SkToS(VALUE value, std::string& out) {
  out.clear();
  int state = 0;
  CallArgs call{value, rb_intern("to_s"), 0, nullptr};
  VALUE text = rb_protect(DoCall, reinterpret_cast<VALUE>(&call), &state);
  if (state) {
    SkClearRubyError();
    return false;
  }
  return SkStringArg(text, out);
}

void construct_from_ruby_value(VALUE value, RubyQueryParam& out) { Construct(value, out, 0); }

VALUE SkUtf8String(const std::string& bytes) { return rb_utf8_str_new(bytes.data(), static_cast<long>(bytes.size())); }

VALUE to_ruby_value(const RubyQueryParam& value) {
  switch (value.tag()) {
    case RubyQueryParam::DT_INT64:
      return LL2NUM(value.int_value());
    case RubyQueryParam::DT_DOUBLE:
      return DBL2NUM(value.double_value());
    case RubyQueryParam::DT_BOOL:
      return value.bool_value() ? Qtrue : Qfalse;
    case RubyQueryParam::DT_STRING:
      return SkUtf8String(value.getstr());
    case RubyQueryParam::DT_VECTOR: {
      const RubyQueryParam::Vector& items = value.getvec();
      VALUE array = rb_ary_new_capa(static_cast<long>(items.size()));
      for (const RubyQueryParam& item : items) rb_ary_push(array, to_ruby_value(item));
      return array;
    }
    default:
      return Qnil;  // a hash never reaches a script
  }
}

VALUE results_to_ruby_value(const std::vector<RubyQueryParam>& results) {
  if (results.empty()) return Qnil;
  if (results.size() == 1) return to_ruby_value(results[0]);
  VALUE array = rb_ary_new_capa(static_cast<long>(results.size()));
  for (const RubyQueryParam& item : results) rb_ary_push(array, to_ruby_value(item));
  return array;
}
