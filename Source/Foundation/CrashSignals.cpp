#include "Foundation/CrashSignals.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include <glib.h>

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
char gCrashFolder[kPathMax];  // empty: no crash log of our own
char gVersionLine[512];
long gUTCOffset = 0;  // seconds east of UTC at install time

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

void WriteTo(int fd, const char* text) {
  ssize_t ignored = write(fd, text, strlen(text));
  (void)ignored;
}

// "yyyy-mm-dd-HHMMSS" of the local time, by arithmetic alone (localtime is not
// async-signal-safe).
void FormatStamp(long long seconds, char* out) {
  long long days = seconds / 86400, rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const long long z = days + 719468, era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097, yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yoe + era * 400 + (month <= 2);
  const long long parts[] = {year, month, day, rest / 3600, rest / 60 % 60, rest % 60};
  const int widths[] = {4, 2, 2, 2, 2, 2};
  int at = 0;
  for (int i = 0; i < 6; ++i) {
    if (i == 1 || i == 2 || i == 3) out[at++] = '-';
    long long v = parts[i] < 0 ? 0 : parts[i];
    for (int k = widths[i] - 1; k >= 0; --k) {
      out[at + k] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    at += widths[i];
  }
  out[at] = '\0';
}

void Append(char* out, size_t size, const char* text) {
  const size_t used = strlen(out), add = strlen(text);
  if (used + add + 1 > size) return;
  std::memcpy(out + used, text, add + 1);
}

void WriteCrashLog(int signalNumber, void* const* frames, int count) {
  if (!gCrashFolder[0]) return;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  char stamp[32];
  FormatStamp(static_cast<long long>(now.tv_sec) + gUTCOffset, stamp);
  mkdir(gCrashFolder, 0700);
  char path[kPathMax + 64];
  path[0] = '\0';
  Append(path, sizeof path, gCrashFolder);
  Append(path, sizeof path, "/Skarda_");
  Append(path, sizeof path, stamp);
  char name[kPathMax + 96];
  std::memcpy(name, path, strlen(path) + 1);
  Append(name, sizeof name, ".crash");
  int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A second crash within the second: the process id keeps the names apart.
    Append(path, sizeof path, "-");
    Append(path, sizeof path, gPid);
    Append(path, sizeof path, ".crash");
    fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  if (fd < 0) return;
  WriteTo(fd, "Skarda crashed on signal ");
  WriteTo(fd, gSignal);
  const char* name2 = sigabbrev_np(signalNumber);
  if (name2) {
    WriteTo(fd, " (SIG");
    WriteTo(fd, name2);
    WriteTo(fd, ")");
  }
  WriteTo(fd, "\n");
  WriteTo(fd, gVersionLine);
  WriteTo(fd, "\nProcess: ");
  WriteTo(fd, gPid);
  WriteTo(fd, "\n\nStack:\n");
  backtrace_symbols_fd(frames, count, fd);
  fsync(fd);
  close(fd);
}

// Ends the process from the handler. Not _exit: a sanitizer build calls its own hook
// before any call that does not return, and that hook allocates, which a signal
// handler must not (a crash report once hung waiting on the allocator's lock). So
// this is no such call: the system call, and a wait that is never reached.
void ExitFromHandler(int code) {
  syscall(SYS_exit_group, code);
  for (;;) pause();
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
  WriteCrashLog(signalNumber, frames, count);
  const pid_t child = _Fork();
  if (child == 0) {
    execve(gReporter, gArgv, environ);
    ExitFromHandler(127);
  }
  ExitFromHandler(255);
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

bool SetCrashLogFolder(const std::string& folder, const std::string& versionLine) {
  gCrashFolder[0] = '\0';
  if (folder.empty() || folder.size() >= kPathMax || folder.find('\0') != std::string::npos ||
      versionLine.size() >= sizeof gVersionLine)
    return false;
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return false;
  const time_t now = time(nullptr);
  struct tm local;
  gUTCOffset = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
  std::memcpy(gVersionLine, versionLine.c_str(), versionLine.size() + 1);
  std::memcpy(gCrashFolder, folder.c_str(), folder.size() + 1);
  return true;
}
