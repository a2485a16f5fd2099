/*
 * Formats messages and appends them to a log file, each line stamped with time, thread and memory
 * use. The free functions build the text and pass it to the main logger's Write, which adds the
 * stamped line to the pending text and then tries to append all of it to the file. Pending text is
 * dropped only after the file could be opened, so lines logged before the folder is known come out
 * later, in order. Before its first append a logger also cuts an overlong file to its tail.
 */
#include "Foundation/SKLog.h"
#include "Foundation/ProcessStateForTesting.h"

#include <locale.h>
#include <sys/types.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "Foundation/AppFolders.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/StringUtils.h"

namespace {

// Log text is in the C locale whatever LANG says (the toolkit switches the
// process locale to the user's).
locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

constexpr size_t kTrimBlockSize = 1048576;
constexpr int kTrimBlockCount = 10;

}  // namespace

bool SKLogIsEnabled() { return true; }

int SKLogFormatV(char* buffer, int size, const char* format, va_list args) {
  if (!buffer || size <= 0) return -1;
  // uselocale changes the calling thread only, so other threads keep the user's locale, and the
  // previous one must be put back before returning.
  locale_t previous = uselocale(CLocale());
  int n = std::vsnprintf(buffer, size_t(size), format ? format : "", args);
  uselocale(previous);
  // vsnprintf answers the length the whole text needs, so n can exceed the buffer. With size 10,
  // nine characters fit beside the closing NUL; n = 10 counts as too long.
  if (n >= 0 && n <= size - 1) return n;
  // The notice is 16 characters plus its NUL, 17 bytes, so 17 is the smallest buffer that holds
  // it.
  if (size <= 16)
    buffer[0] = '\0';
  else
    std::memcpy(buffer, "<data too large>", 17);
  return -1;
}

int SKLogFormat(char* buffer, int size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = SKLogFormatV(buffer, size, format, args);
  va_end(args);
  return n;
}

void SKLogMessage(const char* sourcePath, int line, const char* /*revision*/, const char* message) {
  std::string text = PathUtils::GetLastPathComponent(sourcePath ? sourcePath : "");
  text += ':';
  text += std::to_string(line);
  text += ' ';
  text += message ? message : "";
  SKGetMainLogger().Write(text);
}

void SKLogRaw(const char* message) { SKGetMainLogger().Write(message ? message : ""); }

SKLogger& SKGetMainLogger() {
  // Never destroyed: threads and static destructors may log while the process exits.
  static SKLogger* logger = new SKLogger("SK.log");
  return *logger;
}

void SKResetMainLoggerForTesting() {
  // Made again in place: the logger is never destroyed and callers keep its address.
  SKLogger& logger = SKGetMainLogger();
  // No other thread may be logging here: the lock inside the object is destroyed and made again
  // too.
  logger.~SKLogger();
  new (&logger) SKLogger("SK.log");
}

namespace {
// The main log exists before main, as every module expects.
[[maybe_unused]] SKLogger& s_mainLogger = SKGetMainLogger();
}  // namespace

SKLogger::SKLogger(const std::string& fileName, const char* folder) { SetFileName(fileName, folder); }

SKLogger::~SKLogger() = default;

void SKLogger::SetFileName(const std::string& fileName, const char* folder) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_fileName = fileName;
  m_folder = folder ? folder : "";
}

std::string SKLogger::GetFilePath() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_fileName.empty()) return "";
  std::string folder = m_folder.empty() ? SKLibUtils::GetDiskCachePath() : m_folder;
  if (folder.empty()) return "";
  return PathUtils::AppendPathComponent(folder, m_fileName);
}

void SKLogger::FormatLinePrefix(std::string& out) {
  double t = GetTimeSeconds();
  double whole = std::floor(t);
  // The fraction is cut, not rounded: 12.3456 s gives 345 ms. The cap keeps the field at three
  // digits.
  int ms = int((t - whole) * 1000.0);
  if (ms > 999) ms = 999;
  time_t seconds = time_t(whole);
  struct tm local;
  char when[128] = "";
  if (localtime_r(&seconds, &local)) strftime_l(when, sizeof when, "%a %b-%d-%Y %H:%M:%S", &local, CLocale());
  char prefix[256];
  std::snprintf(prefix, sizeof prefix, "[%s.%03d][%08" PRIx64 "][%07" PRIu64 "]", when, ms, GetCurrentThreadID(),
                GetProcessMemoryKB());
  out = prefix;
}

void SKLogger::Write(const std::string& message) {
  // The lock must be recursive, because the GetFilePath, TrimLogFile and OpenFile calls below take
  // it again on this thread.
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // A dropped line costs no stamp (the memory figure reads /proc).
  if (m_fileName.empty()) return;
  std::string line;
  FormatLinePrefix(line);
  line += ' ';
  line += message;
  if (line.back() != '\n') line += '\n';

  // The banner goes into the pending text ahead of the first line, so it still comes first when
  // the file can only be opened later.
  if (!m_bannerWritten) {
    for (int i = 0; i < 5; ++i) m_pending += std::string(80, '*') + "\n";
    m_pending += SKGetVersionLine();
    m_bannerWritten = true;
  }
  m_pending += line;

  // With the threshold at 0 this holds for every line, so each Write tries the file at once.
  bool writeNow = m_pending.size() >= m_flushThreshold;
  std::string path = GetFilePath();
  if (path.empty()) writeNow = false;
  if (!writeNow) return;

  if (!m_trimmed) {
    TrimLogFile(path);
    // Set whatever the cut achieved, so it is tried once per logger and not at every line.
    m_trimmed = true;
  }
  FILE* f = OpenFile(path, "a");
  if (!f) return;  // the pending text goes out with a later line
  std::fwrite(m_pending.data(), 1, m_pending.size(), f);
  std::fclose(f);
  m_pending.clear();
}

FILE* SKLogger::OpenFile(const std::string& path, const char* mode) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return std::fopen(path.c_str(), mode);
}

void SKLogger::TrimLogFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  FILE* log = OpenFile(path, "rb");
  if (!log) return;
  // Leaves the read position exactly 10485760 bytes before the end: in a log of 12000000 bytes,
  // copying starts at byte 1514240. Shorter logs are left alone.
  if (fseeko(log, 0, SEEK_END) != 0 || ftello(log) <= kSKLogMaxFileSize ||
      fseeko(log, -off_t(kSKLogMaxFileSize), SEEK_END) != 0) {
    std::fclose(log);
    return;
  }
  std::string guid;
  CreateGUIDString(guid);
  TrimString(guid, "{}");
  // The copy is made in the log's own folder, because rename cannot move a file across file
  // systems.
  std::string tempPath = PathUtils::AppendPathComponent(PathUtils::GetParentPath(path), "log_" + guid + ".txt");
  FILE* temp = OpenFile(tempPath, "wb");
  if (!temp) {
    std::fclose(log);
    return;
  }
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kTrimBlockSize]);
  int copied = 0;
  if (buffer) {
    // Ten blocks of 1048576 bytes are exactly the 10485760 bytes kept. A short read or write stops
    // the loop early, and the count below then rejects the copy.
    while (copied < kTrimBlockCount) {
      if (std::fread(buffer.get(), 1, kTrimBlockSize, log) != kTrimBlockSize) break;
      if (std::fwrite(buffer.get(), 1, kTrimBlockSize, temp) != kTrimBlockSize) break;
      ++copied;
    }
  }
  std::fclose(log);
  // fclose writes out what is still buffered, so a full disk may show only here.
  bool closed = std::fclose(temp) == 0;
  // rename replaces the log in one step, so no moment is left without it.
  if (copied == kTrimBlockCount && closed && std::rename(tempPath.c_str(), path.c_str()) == 0) return;
  std::remove(tempPath.c_str());
}
