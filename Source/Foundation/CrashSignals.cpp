#include "Foundation/CrashSignals.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

constexpr int kFatalSignals[] = {SIGILL, SIGTRAP, SIGFPE, SIGBUS, SIGSEGV, SIGSYS, SIGXCPU, SIGXFSZ};
constexpr size_t kPathMax = 4096;

// Built once at install time; the handler only reads them.
char gReporter[kPathMax];
char gProgram[kPathMax];
char gLog[kPathMax];
char gReports[kPathMax];
char gPid[24];
char gSignal[16];
char* gArgv[12];

// Writes the decimal number into `out` (16 bytes or more) without locale or malloc.
void FormatNumber(long value, char* out) {
  char digits[24];
  int n = 0;
  const bool negative = value < 0;
  unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v && n < 23);
  int at = 0;
  if (negative) out[at++] = '-';
  while (n) out[at++] = digits[--n];
  out[at] = '\0';
}

void WriteText(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
  (void)ignored;
}

void CrashHandler(int signalNumber) {
  // Our pid now: the handler may run in a child that forked after the install.
  FormatNumber(static_cast<long>(getpid()), gPid);
  FormatNumber(signalNumber, gSignal);
  WriteText("Skarda: fatal signal ");
  WriteText(gSignal);
  WriteText("; starting the crash reporter\n");
  void* frames[64];
  const int count = backtrace(frames, 64);
  backtrace_symbols_fd(frames, count, STDERR_FILENO);
  const pid_t child = _Fork();
  if (child == 0) {
    execve(gReporter, gArgv, environ);
    _exit(127);
  }
  _exit(255);
}

bool Copy(char* out, const std::string& text) {
  if (text.size() >= kPathMax || text.find('\0') != std::string::npos) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

void SetSignalHandler(int signalNumber, void (*handler)(int)) {
  struct sigaction action;
  if (sigaction(signalNumber, nullptr, &action) != 0) return;
  action.sa_handler = handler;
  action.sa_flags &= ~SA_SIGINFO;
  sigaction(signalNumber, &action, nullptr);
}

bool InstallCrashSignalHandlers(const std::string& reporter, const std::string& logFile,
                                const std::string& reportFolder) {
  char exe[kPathMax];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  const std::string program = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string("Skarda");
  if (!Copy(gReporter, reporter) || !Copy(gProgram, program) || !Copy(gLog, logFile) || !Copy(gReports, reportFolder))
    return false;
  static char signalSwitch[] = "--signal", pidSwitch[] = "--pid", programSwitch[] = "--program",
              logSwitch[] = "--log", reportsSwitch[] = "--reports";
  char* argv[] = {gReporter, signalSwitch, gSignal, pidSwitch, gPid, programSwitch, gProgram,
                  logSwitch, gLog,       reportsSwitch, gReports, nullptr};
  static_assert(sizeof argv == sizeof gArgv);
  std::memcpy(gArgv, argv, sizeof argv);
  // backtrace() loads its unwinder on first use; that must not happen in the handler.
  void* frame[1];
  backtrace(frame, 1);
  for (int signalNumber : kFatalSignals) SetSignalHandler(signalNumber, CrashHandler);
  return true;
}
