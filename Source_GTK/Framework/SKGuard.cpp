/*
 * Formats framework log lines in a fixed stack buffer and hands each to the installed sink, or to
 * the default log when none is set.
 */
#include "Source_GTK/Framework/SKGuard.h"

#include <cstdarg>
#include <cstdio>

#include "Source_GTK/Framework/SKFrameworkLogSink.h"

namespace {
SKFrameworkLogSink g_sink = nullptr;
}

void SKSetFrameworkLogSink(SKFrameworkLogSink sink) { g_sink = sink; }

void SKFrameworkLog(const char* file, int line, const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf answers the length it wanted, so 4095 characters still fit, while 4096 or more are
  // replaced by the notice rather than logged cut short.
  if (static_cast<size_t>(n) >= sizeof buffer) snprintf(buffer, sizeof buffer, "<data too large>");
  if (g_sink) {
    g_sink(file, line, buffer);
    return;
  }
  SKFrameworkLogDefault(file, line, buffer);
}

void SKLogUnexpectedException(const char* file, int line, const char* operation, const std::string& description) {
  SKFrameworkLog(file, line, "Unexpected exception in %s()", operation);
  SKFrameworkLog(file, line, "Exception description: %s", description.c_str());
}
