// Where the framework's log lines go. Main thread only.
#pragma once

// Receives each finished log line with its source position.
using SKFrameworkLogSink = void (*)(const char* file, int line, const char* message);

// Replaces the destination of the framework's log lines (tests collect them);
// null restores the program's log.
void SKSetFrameworkLogSink(SKFrameworkLogSink sink);

// The program's log.
void SKFrameworkLogDefault(const char* file, int line, const char* message);
