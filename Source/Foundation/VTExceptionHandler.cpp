/*
 * Turns a caught or uncaught exception into a numbered stack trace. An SKException records its
 * return addresses when it is built; DescribeCurrentException later recovers type, reason and
 * addresses from the exception being handled, and stringFromStackTrace makes text of them through
 * SymbolLines, which asks dladdr first and addr2line for what is left. HandleCurrentException and
 * the terminate handler both end in LogTrace, where the name tables can drop the trace. The state
 * kept between calls is the previous terminate handler and two flags, one for a single
 * installation and one for a single terminate trace.
 */
#include "Foundation/VTExceptionHandler.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <typeinfo>

#include "Foundation/SKLog.h"

extern char** environ;

namespace {

// The constructor's own frame takes one of these places, so an SKException keeps at most 63
// addresses; frames further out are cut off.
constexpr int kMaxFrames = 64;
constexpr char kSymboliser[] = "/usr/bin/addr2line";

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExecutablePath() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// Runs the symboliser over one module and answers its output (two lines per
// address: function, then file:line); "" when it cannot run.
std::string RunSymboliser(const std::string& module, const std::vector<uintptr_t>& offsets) {
  if (access(kSymboliser, X_OK) != 0 || offsets.empty()) return "";
  std::vector<std::string> args = {kSymboliser, "-f", "-C", "-e", module};
  char hex[32];
  for (uintptr_t offset : offsets) {
    std::snprintf(hex, sizeof hex, "0x%" PRIxPTR, offset);
    args.emplace_back(hex);
  }
  // These pointers lead into the strings of args, so args must not grow or change between here and
  // the spawn. The closing null ends the list.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, kSymboliser, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end before reading: while that is open, read never reports the
  // end of the output and the loop below would hang.
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    char chunk[2048];
    for (;;) {
      const ssize_t n = read(fds[0], chunk, sizeof chunk);
      if (n > 0) {
        out.append(chunk, size_t(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    // Reaped only after the pipe is drained, since a child blocked on a full pipe would not exit.
    // The status goes unused; SymbolLines judges the output by its line count.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  close(fds[0]);
  return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void LogTrace(const std::string& name, const std::string& reason, const std::vector<void*>& stack) {
  if (!VTExceptionHandler::shouldAbortForException(name, reason)) return;
  SKLogRaw(VTExceptionHandler::stringFromStackTrace(name, reason, stack).c_str());
}

std::terminate_handler s_previousTerminate = nullptr;
std::atomic<bool> s_installed{false};
std::atomic<bool> s_terminating{false};

// The flag lets one entry write a trace; a second one, such as another thread failing meanwhile,
// goes straight to the previous handler. terminate can also be called with no exception in flight,
// hence the null check. abort covers a previous handler that is missing or returns.
[[noreturn]] void OnTerminate() {
  if (!s_terminating.exchange(true) && std::current_exception()) {
    std::string name, reason;
    std::vector<void*> stack;
    if (VTExceptionHandler::DescribeCurrentException(name, reason, stack)) LogTrace(name, reason, stack);
  }
  if (s_previousTerminate) s_previousTerminate();
  std::abort();
}

}  // namespace

SKException::SKException(std::string reason) : m_reason(std::move(reason)) {
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  // The first frame is this constructor.
  if (count > 1) m_stack.assign(frames + 1, frames + count);
}

namespace VTExceptionHandler {

namespace {

// Names must match in full. The last one is ignored only when its reason also begins with the nine
// characters lockFocus; a shorter or empty reason compares unequal.
bool IsIgnored(const std::string& name, const std::string& reason) {
  static const char* const kIgnored[] = {"VTStackTrace", "NSImageCacheException", "GIFReadingException",
                                         "NSRTFException"};
  for (const char* ignored : kIgnored)
    if (name == ignored) return true;
  return name == "NSInternalInconsistencyException" && reason.compare(0, 9, "lockFocus") == 0;
}

}  // namespace

bool shouldLogException(const std::string& name, const std::string& reason) { return !IsIgnored(name, reason); }

bool shouldAbortForException(const std::string& name, const std::string& reason) {
  if (IsIgnored(name, reason)) return false;
  static const char* const kWithoutTrace[] = {
      "NSPortTimeoutException", "NSInvalidSendPortException",    "NSInvalidReceivePortException",
      "NSPortSendException",    "NSPortReceiveException",        "NSObjectInaccessibleException",
      "NSAccessibilityException"};
  for (const char* quiet : kWithoutTrace)
    if (name == quiet) return false;
  return true;
}

std::string Demangle(const char* mangled) {
  if (!mangled) return "";
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string result = (status == 0 && demangled) ? demangled : mangled;
  std::free(demangled);
  return result;
}

// Works in two passes. The first gives each index a line, if only the bare address; the second
// replaces those of unnamed frames where addr2line knows more. A symboliser that fails therefore
// costs detail, not lines.
std::vector<std::string> SymbolLines(const std::vector<void*>& addresses) {
  std::vector<std::string> lines(addresses.size());
  // Frames without a dynamic symbol, by module: (index, offset in the module).
  std::map<std::string, std::vector<std::pair<size_t, uintptr_t>>> unnamed;
  const std::string exe = ExecutablePath();
  char text[64];
  for (size_t i = 0; i < addresses.size(); ++i) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(addresses[i]);
    // A return address points behind its call; the call itself names the function.
    const uintptr_t call = address > 0 ? address - 1 : address;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(call), &info) || !info.dli_fname) {
      std::snprintf(text, sizeof text, "0x%" PRIxPTR, address);
      lines[i] = text;
      continue;
    }
    std::string module = info.dli_fname;
    if (module.empty() || module.find('/') == std::string::npos) module = exe;
    if (info.dli_sname) {
      // The lookup uses the call, but the offset shown belongs to the return address: with a
      // symbol at 0x1000 and a return address of 0x1024, 0x1023 is looked up and 0x24 printed.
      std::snprintf(text, sizeof text, " + 0x%" PRIxPTR,
                    address - reinterpret_cast<uintptr_t>(info.dli_saddr));
      lines[i] = Demangle(info.dli_sname) + text + " (" + BaseName(module) + ")";
      continue;
    }
    std::snprintf(text, sizeof text, "0x%" PRIxPTR, address);
    lines[i] = std::string(text) + " (" + BaseName(module) + ")";
    // The load base is subtracted because addr2line is asked for offsets in the module: a call at
    // 0x7f0000001023 under base 0x7f0000000000 becomes 0x1023. Grouping by module starts one child
    // per module instead of one per frame.
    unnamed[module].emplace_back(i, call - reinterpret_cast<uintptr_t>(info.dli_fbase));
  }
  for (const auto& [module, frames] : unnamed) {
    std::vector<uintptr_t> offsets;
    for (const auto& frame : frames) offsets.push_back(frame.second);
    const std::vector<std::string> out = SplitLines(RunSymboliser(module, offsets));
    if (out.size() < 2 * frames.size()) continue;
    for (size_t k = 0; k < frames.size(); ++k) {
      const std::string& function = out[2 * k];
      if (function.empty() || function == "??") continue;
      std::string where = out[2 * k + 1];
      const size_t discriminator = where.find(" (discriminator");
      if (discriminator != std::string::npos) where.erase(discriminator);
      std::string line = function;
      if (where.compare(0, 2, "??") != 0) line += " at " + BaseName(where);
      lines[frames[k].first] = line + " (" + BaseName(module) + ")";
    }
  }
  return lines;
}

std::string stringFromStackTrace(const std::string& name, const std::string& reason,
                                 const std::vector<void*>& addresses) {
  std::string text;
  text.reserve(256);
  text += "An exception of type " + name + " occurred.\n" + reason + "\n";
  if (addresses.empty()) return text;
  const std::vector<std::string> lines = SymbolLines(addresses);
  char number[32];
  for (size_t i = 0; i < lines.size(); ++i) {
    std::snprintf(number, sizeof number, "%6zu\t", i + 1);
    text += number + lines[i] + "\n";
  }
  text += "\n";
  return text;
}

// The exception is thrown again inside this function so that the catch clauses can sort it by
// type. SKException has to come before its base std::exception, or its stack would be lost; other
// types leave the stack empty. Clearing reason and stack first keeps a caller's old values from
// showing through.
bool DescribeCurrentException(std::string& name, std::string& reason, std::vector<void*>& stack,
                              const char* fallbackReason) {
  std::exception_ptr current = std::current_exception();
  if (!current) return false;
  const std::type_info* type = abi::__cxa_current_exception_type();
  name = type ? Demangle(type->name()) : "unknown";
  reason.clear();
  stack.clear();
  try {
    std::rethrow_exception(current);
  } catch (const SKException& e) {
    reason = e.what();
    stack = e.StackAddresses();
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
    if (fallbackReason) reason = fallbackReason;
  }
  return true;
}

void HandleCurrentException(const char* fallbackReason) {
  try {
    std::string name, reason;
    std::vector<void*> stack;
    if (DescribeCurrentException(name, reason, stack, fallbackReason)) LogTrace(name, reason, stack);
  } catch (...) {
  }
}

void PrintCurrentStackTrace() {
  std::string name, reason;
  std::vector<void*> stack;
  if (!DescribeCurrentException(name, reason, stack)) return;
  const std::string text = stringFromStackTrace(name, reason, stack);
  std::fputs(text.c_str(), stderr);
}

// Only the first call may swap handlers. A second swap would get OnTerminate back as the previous
// handler, and OnTerminate would then call itself without end.
void Install() {
  if (s_installed.exchange(true)) return;
  s_previousTerminate = std::set_terminate(OnTerminate);
}

}  // namespace VTExceptionHandler
