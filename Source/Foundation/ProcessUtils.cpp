#include "Foundation/ProcessUtils.h"
#include "Foundation/RunTimeZone.h"

#include <pthread.h>
#include <sys/random.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "Foundation/StringUtils.h"

double GetTimeSeconds() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return double(tv.tv_sec) + double(tv.tv_usec) / 1000000.0;
}

void SleepMilliseconds(unsigned int ms) {
  struct timespec left;
  left.tv_sec = ms / 1000;
  left.tv_nsec = long(ms % 1000) * 1000000L;
  // A signal must not cut a wait short: callers poll on fixed periods.
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

uint32_t GetSystemTickCount() {
  struct timespec ts;
  clock_gettime(CLOCK_BOOTTIME, &ts);
  uint64_t ticks = uint64_t(ts.tv_sec) * 60u + uint64_t(ts.tv_nsec) * 60u / 1000000000u;
  return uint32_t(ticks);
}

// Asked once per thread: locks ask for it on every acquisition, and a system call
// each time showed in the image cache's profile.
uint64_t GetCurrentThreadID() {
  thread_local const uint64_t id = uint64_t(gettid());
  return id;
}

std::string ShortenThreadName(const std::string& name) {
  constexpr size_t kMax = 15;
  if (name.size() <= kMax) return name;
  return name.substr(0, 7) + "~" + name.substr(name.size() - 7);
}

void SetCurrentThreadName(const char* name) {
  if (!name) return;
  pthread_setname_np(pthread_self(), ShortenThreadName(name).c_str());
}

namespace {
std::recursive_mutex& SequenceLock() {
  static std::recursive_mutex lock;
  return lock;
}
int32_t s_sequence = 0;
}  // namespace

int32_t NextSequenceNumber() {
  std::lock_guard<std::recursive_mutex> lock(SequenceLock());
  return ++s_sequence;
}

std::string FormatGUIDBytes(const uint8_t b[16]) {
  uint32_t first = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  unsigned second = unsigned(b[4]) | unsigned(b[5]) << 8;
  unsigned third = unsigned(b[6]) | unsigned(b[7]) << 8;
  return StringPrintf("{%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X}", first, second, third, b[8], b[9],
                      b[10], b[11], b[12], b[13], b[14], b[15]);
}

void CreateGUIDString(std::string& out) {
  uint8_t bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.clear();
      return;
    }
    got += size_t(n);
  }
  // A random (version 4) UUID, as the platform's UUID service makes them.
  bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);
  bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);
  out = FormatGUIDBytes(bytes);
}

uint64_t GetProcessMemoryKB() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return kProcessMemoryUnknown;
  unsigned long long size = 0, resident = 0;
  int n = std::fscanf(f, "%llu %llu", &size, &resident);
  std::fclose(f);
  long page = sysconf(_SC_PAGESIZE);
  if (n != 2 || page <= 0) return kProcessMemoryUnknown;
  // 64-bit sum: a 64-bit process easily has more than 4 GiB of address space.
  return (uint64_t(size) + uint64_t(resident)) * uint64_t(page) >> 10;
}

namespace AppUtils {
uint64_t GetTimingCounter() { return 0; }
int32_t GetUniqueNumber() { return NextSequenceNumber(); }
}  // namespace AppUtils

void SettleTimeZoneForRun() {
  if (std::getenv("TZ")) return;
  // The same file the library reads when TZ is unset; without it the zone stays UTC as before.
  constexpr const char* kZoneFile = "/etc/localtime";
  if (::access(kZoneFile, R_OK) != 0) return;
  ::setenv("TZ", kZoneFile, 0);
  ::tzset();
}
