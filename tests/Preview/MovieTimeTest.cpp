// Movie times: the time code, the exact change to and from nanoseconds, and which
// time a loaded movie, Go to Poster Frame and the small moves land on.
#include <gtest/gtest.h>

#include "Preview/MovieTime.h"

namespace {

KIVMovieTime T(int64_t value, int32_t scale) {
  KIVMovieTime t;
  t.value = value, t.scale = scale;
  return t;
}

TEST(MovieTime, TimeCode) {
  const struct {
    int64_t value;
    int32_t scale;
    const char* text;
  } cases[] = {
      {200, 600, "00:00:00.34"},                 // the half-hundredth is added
      {0, 600, "00:00:00.00"},
      {599, 600, "00:00:01.00"},
      {600 * 61 + 300, 600, "00:01:01.50"},
      {int64_t(25) * 3600 * 600, 600, "01:00:00.00"},  // hours wrap at 24
      {int64_t(3) * 3600 * 30000 + 1001, 30000, "03:00:00.04"},
      {5, 0, "00:00:00.00"},                     // unset scale, no division
      {-5, 600, "00:00:00.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(MovieTimeCode(T(c.value, c.scale)), c.text) << c.value << "/" << c.scale;
}

TEST(MovieTime, NanosecondsBothWays) {
  const struct {
    int64_t value;
    int32_t scale;
    uint64_t ns;
  } cases[] = {
      {200, 600, 333333333},  {600, 600, 1000000000},         {1001, 30000, 33366666},
      {30000, 30000, 1000000000}, {7, 1, 7000000000},          {int64_t(1) << 40, 600, 1832519379626666666ull},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MovieTimeToNanoseconds(T(c.value, c.scale)), c.ns) << c.value << "/" << c.scale;
    const KIVMovieTime back = MovieTimeFromNanoseconds(c.ns, c.scale);
    EXPECT_EQ(back.scale, c.scale);
    EXPECT_EQ(back.value, c.value) << c.ns;
  }
  EXPECT_EQ(MovieTimeToNanoseconds(T(5, 0)), 0u);
  EXPECT_EQ(MovieTimeToNanoseconds(T(-5, 600)), 0u);
  EXPECT_EQ(MovieTimeToNanoseconds(T(INT64_MAX, 1)), UINT64_MAX);
  EXPECT_EQ(MovieTimeFromNanoseconds(1000000000).scale, 600);  // new times at 600
  EXPECT_EQ(MovieTimeFromNanoseconds(UINT64_MAX, INT32_MAX).value, INT64_MAX);
}

TEST(MovieTime, StartPosterTargetAndMoves) {
  const KIVMovieTime unset, movie = T(300, 600), poster = T(900, 600);
  EXPECT_EQ(MovieStartTime(movie, poster).value, 300);
  EXPECT_EQ(MovieStartTime(unset, poster).value, 900);
  EXPECT_EQ(MovieStartTime(unset, unset).scale, 0);
  EXPECT_EQ(MoviePosterTarget(movie, poster).value, 900);
  EXPECT_EQ(MoviePosterTarget(movie, unset).value, 300);  // no seek to an unset time
  EXPECT_EQ(MovieTimeToNanoseconds(MoviePosterTarget(unset, unset)), 0u);

  const uint64_t s = 1000000000;
  EXPECT_EQ(MovieMovedPosition(s / 5, -kMovieSmallMoveNs, 3 * s), 0u);  // never below 0
  EXPECT_EQ(MovieMovedPosition(s, -kMovieSmallMoveNs, 3 * s), s - 333333333);
  EXPECT_EQ(MovieMovedPosition(s, kMovieSmallMoveNs, 0), s + 333333333);
  EXPECT_EQ(MovieMovedPosition(3 * s - 1, kMovieSmallMoveNs, 3 * s), 3 * s);
}

}  // namespace
