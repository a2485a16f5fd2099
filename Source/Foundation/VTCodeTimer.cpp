/*
 * Measures a scope as the difference of two GetTimeSeconds readings and logs it on destruction; a
 * separate function logs a time the caller has measured if it reaches a limit.
 */
#include "Foundation/VTCodeTimer.h"

#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"

VTCodeTimer::VTCodeTimer(const std::string& label) : m_label(label), m_start(GetTimeSeconds()) {}

VTCodeTimer::~VTCodeTimer() {
  char buffer[kSKLogBufferSize];
  SKLogFormat(buffer, sizeof buffer, "[TIMING] %s %f", m_label.c_str(), Elapsed());
  SKLogRaw(buffer);
}

double VTCodeTimer::Elapsed() const { return GetTimeSeconds() - m_start; }

void SKLogStopwatchIfSlow(double elapsed, double limit, const char* sourcePath, int line, const char* label) {
  if (elapsed < limit) return;
  // Only the last path component is logged, and a null path or label becomes empty text.
  std::string file = PathUtils::GetLastPathComponent(sourcePath ? sourcePath : "");
  char buffer[kSKLogBufferSize];
  SKLogFormat(buffer, sizeof buffer, "STOPWATCH: TIME %5.3f EXCEEDS LIMIT %5.3f BY %5.3f IN %s:%d: %s", elapsed, limit,
              elapsed - limit, file.c_str(), line, label ? label : "");
  SKLogRaw(buffer);
}
