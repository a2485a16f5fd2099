// sktool movie-time: the preview's time code of a movie time.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Preview/MovieTime.h"
#include "Sktool.h"

namespace {

// Accepts the text only when strtoll consumes all of it and the number lies within min and max, so
// "12x" and an empty text both fail. On failure *out keeps its old value.
bool ParseInt(const std::string& text, long long min, long long max, long long* out) {
  if (text.empty()) return false;
  char* stop = nullptr;
  // strtoll sets errno on overflow but never clears it, so a stale value would reject a good
  // number.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &stop, 10);
  if (errno != 0 || *stop != '\0' || v < min || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

SKTOOL_COMMAND(cmd_movie_time, "movie-time",
               "movie-time VALUE SCALE  -- the time code the movie preview shows for VALUE units of 1/SCALE s "
               "(SCALE 0 is unset)") {
  const sktool::Args values = sktool::Positional(args);
  long long value = 0, scale = 0;
  if (values.size() != 2 || !ParseInt(values[0], INT64_MIN, INT64_MAX, &value) ||
      !ParseInt(values[1], 0, INT32_MAX, &scale))
    return sktool::Fail("movie-time needs VALUE (a 64-bit integer) and SCALE (0 to 2147483647)");
  KIVMovieTime t;
  t.value = value;
  // ParseInt has already bounded scale by INT32_MAX, so the narrowing loses nothing.
  t.scale = int32_t(scale);
  std::printf("%s\n", MovieTimeCode(t).c_str());
  return 0;
}
