// The program's diagnostic channel: plain text log files, one stamped line per
// message. All code logs through the free functions below (any thread); the
// main log "SK.log" lives in the disk-cache folder.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "Foundation/SKDebugSwitches.h"

// Size of the stack buffer of the logging idiom.
inline constexpr int kSKLogBufferSize = 4096;
// A log over this size is cut to its last this-many bytes before its first write
// of a run.
inline constexpr int64_t kSKLogMaxFileSize = 10485760;

// Always true; every log statement asks it before formatting.
bool SKLogIsEnabled();

// vsnprintf into `buffer`. Answers the length written, or -1 when the text did not
// fit (the buffer then holds "<data too large>", or "" when size <= 16).
int SKLogFormat(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int SKLogFormatV(char* buffer, int size, const char* format, va_list args);

// Writes "<base name of sourcePath>:<line> <message>" to the main log; the
// revision keyword is ignored.
void SKLogMessage(const char* sourcePath, int line, const char* revision, const char* message);

// Writes the message to the main log with no source location.
void SKLogRaw(const char* message);

// The logging idiom in one statement: SKLog("copied %d files", n);
#define SKLog(...)                                                          \
  do {                                                                      \
    if (SKLogIsEnabled()) {                                                 \
      char sk_log_buffer_[kSKLogBufferSize];                                \
      SKLogFormat(sk_log_buffer_, kSKLogBufferSize, __VA_ARGS__);           \
      SKLogMessage(__FILE__, __LINE__, "$Revision$", sk_log_buffer_);       \
    }                                                                       \
  } while (0)

// SKLog only when the debug switch is on: SKLogIf(SKDebug::STARTUP_LOGGING, "...").
#define SKLogIf(switchName, ...)                        \
  do {                                                  \
    if (SKLogIsActiveFor(switchName)) SKLog(__VA_ARGS__); \
  } while (0)

// One log file. Any thread may call any operation; each Write (with the one-time
// cut and the file append) is atomic under the logger's recursive lock.
class SKLogger {
 public:
  // An empty file name drops every line; no folder (null or "") means the
  // disk-cache folder, taken afresh for every write.
  explicit SKLogger(const std::string& fileName, const char* folder = nullptr);
  virtual ~SKLogger();

  SKLogger(const SKLogger&) = delete;
  SKLogger& operator=(const SKLogger&) = delete;

  void SetFileName(const std::string& fileName, const char* folder = nullptr);

  // Appends one line: prefix, space, message, "\n" unless already there. The first
  // call of the run puts the banner before it. Lines wait in memory while the
  // folder is unknown or the file cannot be opened; nothing is reported.
  void Write(const std::string& message);

  // "[<local time>.<ms>][<thread id hex>][<memory KiB>]" of the moment of the call.
  void FormatLinePrefix(std::string& out);

  // fopen under the logger's lock; null on failure.
  FILE* OpenFile(const std::string& path, const char* mode);

  // Cuts a log over kSKLogMaxFileSize bytes to its last kSKLogMaxFileSize bytes;
  // leaves it unchanged when any step fails.
  void TrimLogFile(const std::string& path);

  // The path the next write would go to; "" while the disk-cache folder is unknown.
  std::string GetFilePath();

 private:
  std::recursive_mutex m_lock;
  bool m_bannerWritten = false;
  bool m_trimmed = false;
  std::string m_fileName;
  std::string m_folder;
  std::string m_pending;
  uint32_t m_flushThreshold = 0;
};

// The main log "SK.log" (no folder): made before first use, never destroyed, so
// code running at exit can still log.
SKLogger& SKGetMainLogger();

// "build N (id)": the checkout's commit count and short id, as About shows them.
std::string SKGetBuildText();
// "Skarda version 5.0.0.0 build N (id)\n", the last line of the banner.
std::string SKGetVersionLine();
