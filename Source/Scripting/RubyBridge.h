// The scripting bridge: the embedded Ruby interpreter on its own thread
// "ruby_worker", started once at launch and stopped at quit. No script code runs
// on any other thread. initialize_ruby_bridge and terminate_ruby_bridge are for
// the main thread; the rest may be called from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct RubyContextData;

// Starts the interpreter and proves it with four evaluations. Returns only with a
// working bridge: on failure it logs and shows the reason and exits with 255.
void initialize_ruby_bridge();
// Sets the quit flag and waits at most kRubyBridgeQuitSeconds for the interpreter
// thread; past that it logs and leaves the process at once (quick_exit), so that
// live script threads never race the static destructors.
void terminate_ruby_bridge();

inline constexpr double kRubyBridgeQuitSeconds = 5.0;

namespace RubyBridge {
// Throws RubyBridgeNotInitialized when the interpreter thread does not run.
void chk_initialized();
bool IsRunning();
// The quit flag.
bool IsTerminating();
// A new context for the script side to pick up.
void AddPendingContext(const std::shared_ptr<RubyContextData>& data);
// The most recent pending context, taken off the list; null when none.
std::shared_ptr<RubyContextData> PopPendingContext();

// Starts the interpreter and runs the self-checks; "" on success, else the reason.
// initialize_ruby_bridge is this plus the message and the exit.
std::string StartAndVerify();
// Logs and shows "Error: Skarda Scripting Engine failed to initialize…" with the
// reason and leaves the process with status 255.
[[noreturn]] void ReportStartupFailure(const std::string& reason);

// Where the bridge reads its modules and how long its start-up self-test waits for
// an answer. The default: the installed script folder and 30 seconds. A program built
// for tests installs its own before the bridge starts.
class ScriptingStartupService {
 public:
  virtual ~ScriptingStartupService() = default;
  // Absolute, with a trailing "/"; "" when there is none.
  virtual std::string ScriptFolder();
  virtual double SelfTestWindowSeconds();
};
// Installs (not owned; null restores the default). Main thread, before the bridge starts.
void SetScriptingStartupService(ScriptingStartupService* service);

// The installed script folder: Resources/ruby/script beside the program (or in
// share/skarda), absolute, with a trailing "/".
std::string InstalledScriptFolder();
// The folder the bridge loads: the startup service's.
std::string ScriptFolder();
// The module files to load, main module first, then the others in byte order.
std::vector<std::string> ListScriptModules(const std::string& folder);
inline constexpr const char* kMainModule = "rubybridge.skr";
inline constexpr const char* kModuleExtension = ".skr";
}  // namespace RubyBridge
