/*
 * Runs the embedded Ruby interpreter on a thread of its own and proves at launch that it answers.
 * The worker sets up Ruby, loads the module files and then stays in SK::RubyBridge.run, while the
 * starting thread sends test evaluations through a RubyContext and ends the program if one goes
 * wrong. New contexts reach the script side over a locked pending list. Atomic flags tell the
 * threads whether the bridge is up, whether loading is over and whether it is time to quit. At
 * quit the flag is set first, then the worker gets a limited time to report that it is done.
 */
#include "Scripting/RubyBridge.h"

#include <pthread.h>
#include <ruby.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "Foundation/AppFolders.h"
#include "Foundation/FindFiles.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Scripting/RubyContext.h"
#include "Scripting/RubyInternal.h"

namespace {

// The interpreter's machine stack: deep script recursion and the conservative
// collector's scan both need room.
constexpr size_t kWorkerStackBytes = 16u * 1024u * 1024u;
// The length of one wait, not of the whole self-test: WaitForCheck repeats it while the modules
// still load.
constexpr double kSelfTestWindowSeconds = 30.0;

// Set and cleared by the starting and stopping code; the worker does not change it when it ends by
// itself.
std::atomic<bool> s_threadExists{false};
pthread_t s_thread;
std::atomic<bool> s_quit{false};
// Loading is over, either because the run loop is about to start or because the worker has ended.
std::atomic<bool> s_settled{false};
// Guards s_threadDone, which goes with the condition variable.
std::mutex s_doneLock;
std::condition_variable s_doneCondition;
bool s_threadDone = false;

std::recursive_mutex s_pendingLock;
std::vector<std::shared_ptr<RubyContextData>> s_pending;

// The loader: SK.evx loads one module file; URI.decode is gone from Ruby 3.
const char kBootstrap[] =
    "require 'cgi'\n"
    "require 'uri'\n"
    "module URI\n"
    "  def self.decode(text)\n"
    "    DEFAULT_PARSER.unescape(text)\n"
    "  end\n"
    "end\n"
    "module SK\n"
    "  def self.evx(path)\n"
    "    Kernel.load(path)\n"
    "  end\n"
    "end\n";

RubyBridge::ScriptingStartupService* gStartupService = nullptr;

// The default service is built on first use and answers as long as none is installed.
RubyBridge::ScriptingStartupService& StartupService() {
  static RubyBridge::ScriptingStartupService fallback;
  return gStartupService ? *gStartupService : fallback;
}

double SelfTestWindow() { return StartupService().SelfTestWindowSeconds(); }

bool StartupLogging() { return SKLogIsActiveFor(SKDebug::SCRIPTING_STARTUP_LOGGING); }

// Wrapped for rb_protect, so that a Ruby error during set-up comes back as a state instead of
// jumping out of the thread with nobody to catch it.
VALUE InitExtension(VALUE) {
  init_rubybridge_extension();
  return Qnil;
}

// An exception class may define to_s itself and raise in it, so this and the next function are
// called through ProtectedText.
VALUE ErrorText(VALUE error) { return rb_funcall(error, rb_intern("to_s"), 0); }
VALUE BacktraceInspect(VALUE error) {
  return rb_funcall(rb_funcall(error, rb_intern("backtrace"), 0), rb_intern("inspect"), 0);
}

// A text fetched under protection; "" when fetching raised.
std::string ProtectedText(VALUE (*fetch)(VALUE), VALUE error) {
  // A result that is no String counts as a failure too. Failing clears the interpreter's current
  // error, so callers must have read what they need from it.
  int state = 0;
  VALUE text = rb_protect(fetch, error, &state);
  if (state || !RB_TYPE_P(text, T_STRING)) {
    rb_set_errinfo(Qnil);
    return std::string();
  }
  return std::string(RSTRING_PTR(text), static_cast<size_t>(RSTRING_LEN(text)));
}

// The interpreter takes over these; the program's own handling comes back.
constexpr int kRestoredSignals[] = {SIGINT, SIGTERM, SIGPIPE};

void run_ruby_bridge() {
  const bool log = StartupLogging();
  if (log) SKLog("run_ruby_bridge - before ruby_init");
  // Read before Ruby's start-up touches the handlers and put back once its options are processed.
  struct sigaction saved[sizeof kRestoredSignals / sizeof kRestoredSignals[0]];
  for (size_t i = 0; i < std::size(kRestoredSignals); ++i) sigaction(kRestoredSignals[i], nullptr, &saved[i]);

  // Static and writable, because Ruby takes non-const pointers and may go on using them after the
  // call.
  static char programName[] = "embedded";
  static char* programArgv[] = {programName, nullptr};
  int argc = 1;
  char** argv = programArgv;
  ruby_sysinit(&argc, &argv);
  // Marks the base of the stack the collector scans. It has to sit in this frame, which encloses
  // all later work with Ruby values.
  RUBY_INIT_STACK;
  ruby_init();
  // An empty script sets up the load path and the encodings.
  static char optDisableGems[] = "--disable-gems";
  static char optE[] = "-e";
  static char optEmpty[] = "";
  static char* options[] = {programName, optDisableGems, optE, optEmpty, nullptr};
  void* node = ruby_options(4, options);
  int status = 0;
  // The compiled node is only tested here, not run.
  if (!ruby_executable_node(node, &status)) {
    SKLog("run_ruby_bridge: the interpreter refused its options (%d)", status);
    return;
  }
  ruby_script("embedded");
  for (size_t i = 0; i < std::size(kRestoredSignals); ++i) sigaction(kRestoredSignals[i], &saved[i], nullptr);

  if (log) SKLog("run_ruby_bridge - before init_rubybridge_extension");
  int state = 0;
  rb_protect(InitExtension, Qnil, &state);
  // An early return like this one still ends in RubyWorkerThread, which marks the worker settled,
  // so the self-test stops waiting.
  if (state) {
    SKLog("RubyWorkerThread: bootstrap failed: %s - %s", ProtectedText(ErrorText, rb_errinfo()).c_str(), "nil");
    return;
  }
  if (log) SKLog("run_ruby_bridge - after init_rubybridge_extension");

  const std::string folder = RubyBridge::ScriptFolder();
  ruby_incpush(folder.c_str());

  if (log) SKLog("run_ruby_bridge - before ruby modules load");
  rb_eval_string_protect(kBootstrap, &state);
  if (state) rb_set_errinfo(Qnil);  // a broken loader shows as the first module failing

  bool failed = false;
  for (const std::string& entry : RubyBridge::ListScriptModules(folder)) {
    std::string path = PathUtils::AppendPathComponent(folder, entry);
    std::string encoded;
    // The path goes into Ruby source text, where a raw brace or an interpolation mark would be
    // read as code. It travels percent-encoded, and URI.decode from the bootstrap turns it back.
    PercentEncode(path, encoded);
    // Sets the program name to the module's, so it shows which file is being loaded; "embedded"
    // comes back before the run loop.
    ruby_script(entry.c_str());
    std::string code = "SK.evx(URI.decode( %{" + encoded + "} ))";
    rb_eval_string_protect(code.c_str(), &state);
    if (state) {
      SKLog("ruby modules load: failed loading %s", path.c_str());
      failed = true;
      // The first failure ends the loading, and the error stays in the interpreter for the report
      // below.
      break;
    }
  }
  if (failed) {
    if (log) SKLog("run_ruby_bridge - after ruby modules load - FAIL");
    // Kept in a local, because ProtectedText clears the current error when a fetch raises and the
    // backtrace is still to be read.
    VALUE error = rb_errinfo();
    std::string text = ProtectedText(ErrorText, error);
    std::string backtrace = ProtectedText(BacktraceInspect, error);
    if (backtrace.empty()) backtrace = "nil";
    SKLog("RubyWorkerThread: bootstrap failed: %s - %s", text.c_str(), backtrace.c_str());
    rb_set_errinfo(Qnil);
    return;
  }
  if (log) SKLog("run_ruby_bridge - after ruby modules load - entering ruby-side bridge run loop");
  ruby_script("embedded");
  // Has to come before the next call, which does not return until the run loop ends.
  s_settled = true;
  rb_eval_string_protect("SK::RubyBridge.run", &state);
  if (state) {
    SKLog("run_ruby_bridge: the run loop ended with: %s", ProtectedText(ErrorText, rb_errinfo()).c_str());
    rb_set_errinfo(Qnil);
  }
}

void* RubyWorkerThread(void*) {
  SetCurrentThreadName("ruby_worker");
  // The interpreter puts in a signal stack of its own; the one the thread came
  // with goes back before the thread ends, so that whoever made it (the C library,
  // a sanitizer) finds its own stack to free.
  stack_t ownSignalStack;
  bool haveSignalStack = sigaltstack(nullptr, &ownSignalStack) == 0;
  // A C++ exception must not leave a thread's start function, as that would end the process.
  try {
    run_ruby_bridge();
  } catch (const std::exception& e) {
    SKLog("RubyWorkerThread::operator(): caught exception: %s.", e.what());
  } catch (...) {
    SKLog("RubyWorkerThread::operator(): caught exception in highest scope.");
  }
  if (haveSignalStack) sigaltstack(&ownSignalStack, nullptr);
  // Needed for the paths that returned before the run loop. Without it WaitForCheck would go on
  // waiting for a worker that is gone.
  s_settled = true;
  {
    // Changed under the lock, so that terminate_ruby_bridge cannot miss the signal between its
    // test and its sleep.
    std::lock_guard<std::mutex> hold(s_doneLock);
    s_threadDone = true;
  }
  s_doneCondition.notify_all();
  return nullptr;
}

bool StartWorker() {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
  {
    std::lock_guard<std::mutex> hold(s_doneLock);
    // Reset before the thread exists; done later, it could wipe out the report of a worker that
    // ended at once.
    s_threadDone = false;
  }
  int result = pthread_create(&s_thread, &attributes, RubyWorkerThread, nullptr);
  pthread_attr_destroy(&attributes);
  return result == 0;
}

// A result of checks 1 and 2 as a 64-bit integer; false for the kinds that fail.
bool ResultAsInteger(const RubyQueryParam& result, int64_t& value) {
  switch (result.tag()) {
    case RubyQueryParam::DT_INT64:
    case RubyQueryParam::DT_BOOL:
    case RubyQueryParam::DT_DOUBLE:
      value = result.to_int64();
      return true;
    default:
      return false;
  }
}

// Waits in windows while the worker still loads; once it has settled, one window
// without an answer is a time-out.
bool WaitForCheck(RubyContext& context, double window) {
  for (;;) {
    // Read before the wait, so the window that decides has begun after the worker settled. With
    // 30-second windows and loading done at second 40, the window from 30 to 60 does not count
    // yet, and the time-out comes at second 90.
    bool settledBefore = s_settled;
    if (context.WaitEvalComplete(window)) return true;
    if (settledBefore) return false;
  }
}

// Returns an empty text when all checks pass, else the reason for the first failure. Exceptions,
// also from creating the context, are turned into a reason.
std::string RunSelfChecks() {
  const double window = SelfTestWindow();
  std::string reason;
  try {
    auto context = std::make_unique<RubyContext>();
    struct Check {
      const char* code;
      int kind;  // 1 integer, 2 string, 3 raises
      int64_t integer;
    };
    // The first two are the limits of a signed 64-bit integer. 10**20 is beyond them, so it needs
    // Ruby's big integers and is compared as text. The last has to raise.
    const Check checks[] = {{"0x7fffffffffffffff", 1, INT64_MAX},
                            {"-0x8000000000000000", 1, INT64_MIN},
                            {"(10**20).to_s", 2, 0},
                            {"raise 'exception-here-means-test-passed'", 3, 0}};
    int number = 0;
    for (const Check& check : checks) {
      ++number;
      context->EvalAsync(check.code);
      if (!WaitForCheck(*context, window)) {
        reason = StringPrintf("test %d: timeout awaiting result", number);
        break;
      }
      if (check.kind == 3) {
        try {
          // Only a RubyException counts as a pass; another kind of exception falls to the outer
          // handlers and becomes the reason.
          context->WaitResult();
          reason = "test 4: exception not raised";
        } catch (const RubyException&) {
        }
        break;
      }
      const RubyQueryParam& result = context->WaitResult();
      bool ok;
      if (check.kind == 1) {
        int64_t value = 0;
        ok = ResultAsInteger(result, value) && value == check.integer;
      } else {
        ok = result.getstr() == "100000000000000000000";
      }
      if (!ok) {
        reason = StringPrintf("test %d: result fail", number);
        break;
      }
    }
    context.reset();
  } catch (const std::exception& e) {
    reason = std::string("unexpected exception: ") + e.what();
  } catch (...) {
    reason = "unknown exception";
  }
  return reason;
}

}  // namespace

namespace RubyBridge {

void chk_initialized() {
  if (!s_threadExists) throw RubyBridgeNotInitialized();
}

bool IsRunning() { return s_threadExists; }
bool IsTerminating() { return s_quit; }

void AddPendingContext(const std::shared_ptr<RubyContextData>& data) {
  std::lock_guard<std::recursive_mutex> hold(s_pendingLock);
  s_pending.push_back(data);
}

std::shared_ptr<RubyContextData> PopPendingContext() {
  std::lock_guard<std::recursive_mutex> hold(s_pendingLock);
  if (s_pending.empty()) return nullptr;
  // Taken from the end: after adding A and then B, the calls return B, A and then null.
  std::shared_ptr<RubyContextData> data = std::move(s_pending.back());
  s_pending.pop_back();
  return data;
}

std::string ScriptingStartupService::ScriptFolder() { return InstalledScriptFolder(); }

double ScriptingStartupService::SelfTestWindowSeconds() { return kSelfTestWindowSeconds; }

void SetScriptingStartupService(ScriptingStartupService* service) { gStartupService = service; }

std::string ScriptFolder() { return StartupService().ScriptFolder(); }

std::string InstalledScriptFolder() {
  // The folder must end in "/", since the rest is simply appended.
  std::string resources = GetResourcesFolder();
  if (resources.empty()) return std::string();
  return resources + "ruby/script/";
}

std::vector<std::string> ListScriptModules(const std::string& folder) {
  // Listed without looking whether the file is there, so a missing main module shows as a failed
  // load. The loop skips its name to keep it from being loaded twice.
  std::vector<std::string> modules{kMainModule};
  std::vector<std::string> others;
  FindFiles listing(folder, FindFiles::kTopLevelOnly | FindFiles::kNoFolderRecords | FindFiles::kNamesOnly,
                    FindFiles::AcceptAll());
  const std::string extension = kModuleExtension;
  for (const DiskUtils::FileInfo& entry : listing.GetEntries()) {
    const std::string& name = entry.name;
    if (name.empty() || name.back() == '/' || name == kMainModule) continue;
    // The name must be longer than the extension, so a file called just ".skr" is left out. The
    // comparison is case-sensitive: "tools.SKR" does not match.
    if (name.size() <= extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
      continue;
    others.push_back(name);
  }
  // Makes the load order independent of the folder listing. Upper case sorts first, so "B.skr"
  // loads before "a.skr".
  std::sort(others.begin(), others.end());
  modules.insert(modules.end(), others.begin(), others.end());
  return modules;
}

std::string StartAndVerify() {
  // A repeated call reports success without running the checks again.
  if (s_threadExists) return std::string();
  const bool log = StartupLogging();
  if (log) SKLog("RubyBridge::initialize - main thread - before worker thread start");
  // Both flags are reset before the worker starts, because it sets s_settled itself and a later
  // reset could undo that.
  s_quit = false;
  s_settled = false;
  if (!StartWorker()) return "unable to start the interpreter thread";
  // Set before the self-checks, so that chk_initialized lets their context through.
  s_threadExists = true;
  if (log) {
    SKLog("RubyBridge::initialize - main thread - after worker thread start");
    SKLog("verify_ruby_bridge_startup_ok - main thread");
  }
  std::string reason = RunSelfChecks();
  if (log) SKLog(reason.empty() ? "verify_ruby_bridge_startup_ok - main thread - success"
                                : "verify_ruby_bridge_startup_ok - main thread - FAIL");
  return reason;
}

}  // namespace RubyBridge

void initialize_ruby_bridge() {
  std::string reason = RubyBridge::StartAndVerify();
  if (!reason.empty()) RubyBridge::ReportStartupFailure(reason);
}

void RubyBridge::ReportStartupFailure(const std::string& reason) {
  std::string message = StringPrintf(
      "Error: Skarda Scripting Engine failed to initialize. (Reason: %s.)\nIf problem persists, try reinstalling "
      "Skarda.\nApplication will now exit.",
      reason.c_str());
  // Logged before the box is shown, so the reason is on record while the user has yet to answer.
  SKLogRaw(message.c_str());
  AppUtils::MessageBoxFromAnyThread(message, MB_ICONEXCLAMATION, 0);
  // The interpreter thread may still run: no static destructors.
  std::quick_exit(255);
}

void terminate_ruby_bridge() {
  // Set even when no worker exists, so IsTerminating is true from here on.
  s_quit = true;
  if (!s_threadExists) return;
  bool done;
  {
    std::unique_lock<std::mutex> hold(s_doneLock);
    // The predicate covers a worker that ended before this wait, which then returns at once, and
    // wake-ups without a cause.
    done = s_doneCondition.wait_for(hold, std::chrono::duration<double>(kRubyBridgeQuitSeconds),
                                    [] { return s_threadDone; });
  }
  s_threadExists = false;
  if (done) {
    // Short, since reporting done is nearly the last thing the worker does.
    pthread_join(s_thread, nullptr);
    return;
  }
  SKLog("terminate_ruby_bridge: ruby_worker did not stop within %.0f s; the process ends without its destructors",
        kRubyBridgeQuitSeconds);
  // Nobody will join this thread any more. Exit handlers run in reverse order of registration, so
  // the one below comes ahead of the destructors of statics built before it, and the process ends
  // with status 0.
  pthread_detach(s_thread);
  // The rest of the quit (documents, settings) still runs; at exit the process
  // leaves before any static destructor can race the live script threads.
  std::atexit([] { std::_Exit(0); });
}
