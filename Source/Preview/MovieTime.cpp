/*
 * Converts stored times to text and to and from nanoseconds, and picks or moves a start position;
 * results too large for 64 bits stop at the limit instead of wrapping.
 */
#include "Preview/MovieTime.h"

#include <cstdio>

std::string MovieTimeCode(const KIVMovieTime& time) {
  int64_t s = 0, f = 0;
  if (time.scale > 0 && time.value > 0) {
    s = time.value / time.scale;
    f = time.value % time.scale;
  }
  const int hours = int((s / 3600) % 24);
  const int minutes = int((s / 60) % 60);
  // Single precision like the time code always had; 200/600 shows as .34.
  const float seconds =
      (time.scale > 0 ? float(f) / float(time.scale) : 0.0f) + 0.005f + float(s % 60);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%05.02f", hours, minutes, double(seconds));
  return text;
}

uint64_t MovieTimeToNanoseconds(const KIVMovieTime& time) {
  if (time.scale <= 0 || time.value <= 0) return 0;
  // The product can need over 90 bits, hence the wide type. The division truncates: 200 at scale
  // 600 gives 333333333.
  const unsigned __int128 ns = (unsigned __int128)uint64_t(time.value) * 1000000000u / uint32_t(time.scale);
  return ns > UINT64_MAX ? UINT64_MAX : uint64_t(ns);
}

KIVMovieTime MovieTimeFromNanoseconds(uint64_t ns, int32_t scale) {
  KIVMovieTime t;
  if (scale <= 0) scale = kMovieTimeScale;
  t.scale = scale;
  // Half the divisor is added to round to nearest, so 333333333 ns at scale 600 comes back as 200.
  const unsigned __int128 v = ((unsigned __int128)ns * uint32_t(scale) + 500000000u) / 1000000000u;
  t.value = v > (unsigned __int128)INT64_MAX ? INT64_MAX : int64_t(v);
  return t;
}

KIVMovieTime MovieStartTime(const KIVMovieTime& movieTime, const KIVMovieTime& posterTime) {
  // A positive scale alone marks a time as set, so value 0 at scale 600 still wins.
  if (movieTime.scale > 0) return movieTime;
  if (posterTime.scale > 0) return posterTime;
  return KIVMovieTime();
}

KIVMovieTime MoviePosterTarget(const KIVMovieTime& movieTime, const KIVMovieTime& posterTime) {
  if (posterTime.scale > 0) return posterTime;
  if (movieTime.scale > 0) return movieTime;
  return KIVMovieTime();
}

uint64_t MovieMovedPosition(uint64_t position, int64_t delta, uint64_t duration) {
  uint64_t p = position;
  if (delta < 0) {
    // Negating the smallest int64 would overflow, so 1 is added before and again after: -5 becomes
    // 4, then 5.
    const uint64_t back = uint64_t(-(delta + 1)) + 1;
    p = back > position ? 0 : position - back;
  } else {
    p = position + uint64_t(delta) < position ? UINT64_MAX : position + uint64_t(delta);
  }
  if (duration > 0 && p > duration) p = duration;
  return p;
}
