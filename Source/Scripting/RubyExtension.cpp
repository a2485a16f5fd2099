// The extension module SK: registration, the bridge class, logging switches and
// the proxy.
#include <ruby.h>

#include <mutex>

#include "Foundation/AppUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Scripting/RubyBridge.h"
#include "Scripting/RubyContext.h"
#include "Scripting/RubyInternal.h"

VALUE SkNewRubyContextObject(const std::shared_ptr<RubyContextData>& data);

namespace {

// Guards s_proxyPassword, which HttpProxySettings writes and DbgPrint reads. Both hold it just
// long enough to copy the string.
std::mutex s_passwordLock;
std::string s_proxyPassword;  // the one http_proxy_settings last handed out

const char* const kLoggingSwitches[] = {
    "IMAGE_DRAWING_LOGGING",    "COLOR_MANAGEMENT_LOGGING",           "SCROLL_WHEEL_LOGGING",
    "PICKERS_LOGGING",          "FTPIMAGEPROCESSING_LOGGING",         "FTP_COMMANDS_AND_RESPONSES_LOGGING",
    "INGEST_LOGGING",           "SHUTDOWN_LOGGING",                   "SCRIPTING_STARTUP_LOGGING",
    "UPLOAD_STARTUP_LOGGING"};

// The length of the array tells the script what is known: nil without a proxy, [host, port],
// [host, port, user] or [host, port, user, password]. A password without a user name is left out
// of the answer, since the script reads the entries by position.
VALUE HttpProxySettings() {
  std::string host, user, password;
  int port = 0;
  // An empty host or port 0 counts as no proxy. This return comes before the store below, so the
  // password remembered from an earlier call stays masked in the log.
  if (!AppUtils::GetSystemHTTPProxy(host, port, user, password) || host.empty() || port == 0) return Qnil;
  {
    std::lock_guard<std::mutex> hold(s_passwordLock);
    // Stored even when it is empty or not handed out; an empty one replaces the older password,
    // and DbgPrint then has nothing to mask.
    s_proxyPassword = password;
  }
  VALUE answer = rb_ary_new();
  rb_ary_push(answer, SkUtf8String(host));
  rb_ary_push(answer, INT2NUM(port));
  if (!user.empty()) {
    rb_ary_push(answer, SkUtf8String(user));
    if (!password.empty()) rb_ary_push(answer, SkUtf8String(password));
  }
  return answer;
}

VALUE LoggingActiveFor(VALUE name) {
  std::string text;
  if (!SkStringArg(name, text)) SkThrowRuntime("sk_logging_active_for: rbstr_to_vtstr failed");
  return SKLogIsActiveFor(string_key(text)) ? Qtrue : Qfalse;
}

VALUE BridgeTerminating() { return RubyBridge::IsTerminating() ? Qtrue : Qfalse; }

// Each call takes one pending context off the bridge's queue and wraps it in a Ruby object; nil
// tells the script that none was waiting.
VALUE PopNewContext() {
  std::shared_ptr<RubyContextData> data = RubyBridge::PopPendingContext();
  if (!data) return Qnil;
  return SkNewRubyContextObject(data);
}

// Answers nil in both outcomes, so a text that cannot be converted costs the script its log line
// but raises nothing.
VALUE DbgPrint(VALUE text) {
  std::string bytes;
  if (!SkStringArg(text, bytes)) {
    SKLogRaw("rubybridge_dbgprint: failed to convert rbstr to VTString\n");
    return Qnil;
  }
  // Works on a copy, so that the replacing and the logging below run without the lock.
  std::string password;
  {
    std::lock_guard<std::mutex> hold(s_passwordLock);
    password = s_proxyPassword;
  }
  // A proxy password never reaches the log, not even through a script.
  if (!password.empty()) ReplaceAll(bytes, password, "********");
  SKLogRaw(bytes.c_str());
  return Qnil;
}

}  // namespace

// Where SkCheckSafeLevel stands before a comma, it runs first, and its exception keeps the body
// from starting: at $SAFE 2 pop_new_context leaves the queue as it was.
SK_RUBY_TRAMPOLINE(sk_http_proxy_settings, (VALUE), HttpProxySettings())
SK_RUBY_TRAMPOLINE(sk_logging_active_for, (VALUE, VALUE name), LoggingActiveFor(name))
SK_RUBY_TRAMPOLINE(sk_bridge_terminating, (VALUE), (SkCheckSafeLevel(), BridgeTerminating()))
SK_RUBY_TRAMPOLINE(sk_bridge_pop_new_context, (VALUE), (SkCheckSafeLevel(), PopNewContext()))
SK_RUBY_TRAMPOLINE(sk_bridge_dbgprint, (VALUE, VALUE text), DbgPrint(text))

void SkInitLoggingAndProxy(VALUE module) {
  rb_define_module_function(module, "http_proxy_settings", sk_http_proxy_settings, 0);
  VALUE logging = rb_define_module_under(module, "Logging");
  rb_define_module_function(logging, "query_logging_active_for?", sk_logging_active_for, 1);
  // Each constant holds the symbol of its own name, so Logging::INGEST_LOGGING is :INGEST_LOGGING.
  // A new switch needs just an entry in the table.
  for (const char* name : kLoggingSwitches) rb_define_const(logging, name, ID2SYM(rb_intern(name)));
}

void SkInitRubyBridgeClass(VALUE module) {
  VALUE bridge = rb_define_class_under(module, "RubyBridge", rb_cObject);
  rb_define_singleton_method(bridge, "terminating?", sk_bridge_terminating, 0);
  rb_define_singleton_method(bridge, "pop_new_context", sk_bridge_pop_new_context, 0);
  rb_define_singleton_method(bridge, "dbgprint", sk_bridge_dbgprint, 1);
}

namespace {
VALUE s_emptyString = Qnil;
}

void init_rubybridge_extension() {
  // Made once; the extension stands the empty string in for a failed conversion.
  rb_intern("backtrace");
  rb_intern("inspect");
  rb_intern("to_s");
  s_emptyString = rb_str_new_cstr("");
  rb_gc_register_mark_object(s_emptyString);

  VALUE module = rb_define_module("SK");
  SkInitLoggingAndProxy(module);
  SkInitRubyContextClass(module);
  SkInitRubyBridgeClass(module);
  SkInitAsyncQueryClass(module);
  SkInitServices(module);
  SkInitBitmapClass(module);
}
