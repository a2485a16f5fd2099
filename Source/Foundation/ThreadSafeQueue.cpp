#include "Foundation/ThreadSafeQueue.h"

void AddMillisecondsToTimespec(const struct timespec& start, int ms, struct timespec& out) {
  int64_t sec = int64_t(start.tv_sec) + ms / 1000;
  int64_t nsec = int64_t(start.tv_nsec) + int64_t(ms % 1000) * 1000000;
  if (nsec >= 1000000000) {
    nsec -= 1000000000;
    sec += 1;
  } else if (nsec < 0) {  // negative time-outs: a deadline already past
    nsec += 1000000000;
    sec -= 1;
  }
  out.tv_sec = time_t(sec);
  out.tv_nsec = long(nsec);
}

void MakeAbsoluteTimeout(int ms, struct timespec& out) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  AddMillisecondsToTimespec(now, ms, out);
}
