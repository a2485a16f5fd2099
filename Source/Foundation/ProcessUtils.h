// The smallest process services: wall clock, sleeping, thread ids and names, the
// process-wide counter, GUID text and the memory figure. None of them logs. Any
// thread.
#pragma once

#include <cstdint>
#include <string>

// Seconds since 1970 with microsecond resolution.
double GetTimeSeconds();

// Blocks the calling thread for `ms` milliseconds (signals do not shorten it).
void SleepMilliseconds(unsigned int ms);

// Ticks of 1/60 s since the system started.
uint32_t GetSystemTickCount();

// The calling thread's kernel id (gettid), unique among live threads; the full
// value, never truncated to 32 bits.
uint64_t GetCurrentThreadID();

// Names the calling thread for debuggers and crash reports. Linux keeps 15 bytes:
// a longer name is shortened to its first 7 bytes, "~" and its last 7 bytes.
void SetCurrentThreadName(const char* name);
// The name SetCurrentThreadName gives the thread for `name`.
std::string ShortenThreadName(const std::string& name);

// Adds 1 to the process-wide counter under its lock and answers the new value;
// the first call answers 1.
int32_t NextSequenceNumber();

// A new random GUID as "{XXXXXXXX-XXXX-xxxx-XXXX-XXXXXXXXXXXX}" (38 characters);
// "" when no random bytes can be had.
void CreateGUIDString(std::string& out);
// The GUID text of 16 given bytes (the first three groups read little-endian).
std::string FormatGUIDBytes(const uint8_t bytes[16]);

// What GetProcessMemoryKB answers when /proc cannot be read.
inline constexpr uint64_t kProcessMemoryUnknown = 4294967295u;

// Virtual plus resident size of the process in KiB (64-bit sum, from
// /proc/self/statm); kProcessMemoryUnknown on failure.
uint64_t GetProcessMemoryKB();

namespace AppUtils {
// A timing counter with no source on this platform: always 0.
uint64_t GetTimingCounter();
// NextSequenceNumber, for temporary file names.
int32_t GetUniqueNumber();
}  // namespace AppUtils
