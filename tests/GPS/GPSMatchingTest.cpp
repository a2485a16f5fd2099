// Matching capture times to a track: limits with gaps on and off, interpolation,
// derived speed, the photo's own position, the offset, and zone independence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "GPS/GPSMatching.h"
#include "KIV/KIVGPS.h"

namespace {

// A plain calendar time without a zone; the tests decide whether it is the camera's time or UTC.
VTDateTime At(int y, int mo, int d, int h, int mi, int s) {
  VTDateTime t;
  t.year = int16_t(y);
  t.month = uint16_t(mo);
  t.day = uint16_t(d);
  t.hour = uint16_t(h);
  t.minute = uint16_t(mi);
  t.second = uint16_t(s);
  return t;
}

// The text form is derived from the time so that the two agree: 10:00:00 on 1 March 2009 gives
// 20090301100000.
GPSCoordinate Fix(const VTDateTime& t, float lat, float lon, float alt = 0, float speed = 0) {
  GPSCoordinate c;
  c.time = t;
  c.timeText = GPSTimeText(t);
  c.latitude = lat;
  c.longitude = lon;
  c.altitude = alt;
  c.speed = speed;
  return c;
}

// The fixes are 20 minutes apart, well beyond the 5 minutes the tests allow. Every value differs
// between them, and the midpoint is 11, 22, 150 and 3.
GPSTrack TwoFixes() {
  GPSTrack track;
  track.Add(Fix(At(2009, 3, 1, 10, 0, 0), 10, 20, 100, 2));
  track.Add(Fix(At(2009, 3, 1, 10, 20, 0), 12, 24, 200, 4));
  return track;
}

// With gaps off, a photo takes the nearest fix within 5 minutes as it stands: 10:04 is 4 minutes
// from the first. At 10:10 both are 10 minutes away, so only gaps give a match. Outside the log
// the limit holds even with gaps on, so 9:56 matches and 9:54, 6 minutes early, does not.
TEST(GPSMatching, LimitsWithGapsOnAndOff) {
  struct Case {
    bool gaps;
    int h, m;
    bool matched;
    float lat, lon, alt, speed;
  } cases[] = {
      {false, 10, 4, true, 10, 20, 100, 2},  // second fix beyond 5 minutes: no interpolation
      {false, 10, 10, false, 0, 0, 0, 0},
      {false, 10, 16, true, 12, 24, 200, 4},
      {true, 10, 10, true, 11, 22, 150, 3},  // halfway through the gap
      {true, 9, 56, true, 10, 20, 100, 2},   // before the log, within 5 minutes
      {true, 9, 54, false, 0, 0, 0, 0},
      {true, 10, 24, true, 12, 24, 200, 4},  // after the log, within 5 minutes
      {true, 10, 26, false, 0, 0, 0, 0},
  };
  const GPSTrack track = TwoFixes();
  for (const Case& c : cases) {
    GPSMatchSettings s;
    s.maxDeltaMinutes = 5;
    s.allowGaps = c.gaps;
    GPSMatch m;
    SCOPED_TRACE(testing::Message() << "gaps " << c.gaps << " at " << c.h << ":" << c.m);
    // The empty braces mean a photo without a position of its own. A failed match must also leave
    // the four values at 0.
    ASSERT_EQ(MatchPhotoTime(track, At(2009, 3, 1, c.h, c.m, 0), s, {}, m), c.matched);
    EXPECT_EQ(m.noMatch, !c.matched);
    EXPECT_NEAR(m.latitude, c.lat, 1e-4);
    EXPECT_NEAR(m.longitude, c.lon, 1e-4);
    EXPECT_NEAR(m.altitude, c.alt, 1e-3);
    EXPECT_NEAR(m.speed, c.speed, 1e-3);
  }
}

TEST(GPSMatching, EqualDistancesInterpolateBackFromTheLaterFix) {
  GPSTrack track;
  track.Add(Fix(At(2009, 3, 1, 10, 0, 0), 0, 0));
  track.Add(Fix(At(2009, 3, 1, 10, 0, 10), 0, 1));
  // The step to this fix is 4 degrees, not 1, so using the wrong pair shows: going back 5 s along
  // it from longitude 1 would give -1 instead of 0.5.
  track.Add(Fix(At(2009, 3, 1, 10, 0, 20), 0, 5));
  GPSMatchSettings s;
  s.maxDeltaMinutes = 5;
  GPSMatch m;
  ASSERT_TRUE(MatchPhotoTime(track, At(2009, 3, 1, 10, 0, 5), s, {}, m));
  EXPECT_NEAR(m.longitude, 0.5, 1e-5);
  // On a fix, with both speeds 0: the speed is derived from the way to the next fix.
  ASSERT_TRUE(MatchPhotoTime(track, At(2009, 3, 1, 10, 0, 10), s, {}, m));
  EXPECT_FLOAT_EQ(m.longitude, 1);
  // The way from longitude 1 to 5 along the equator, covered in the 10 s between the last two
  // fixes.
  const float km = KIVGetGPSDistance(0, 1, 0, 0, 5, 0);
  EXPECT_NEAR(m.speed, km * 0.5399568f * 3600 / 10, 0.01);
  EXPECT_GT(m.speed, 10000);  // 445 km in 10 s
}

TEST(GPSMatching, OverwriteOffKeepsThePhotosOwnPosition) {
  GPSMatchSettings s;
  s.maxDeltaMinutes = 5;
  // Position, altitude and speed all differ from the fix at 10:00, so each result shows its
  // source.
  GPSOwnPosition own{true, -1, -2, 3, 4};
  GPSMatch m;
  ASSERT_TRUE(MatchPhotoTime(TwoFixes(), At(2009, 3, 1, 10, 0, 0), s, own, m));
  EXPECT_FALSE(m.noMatch);
  EXPECT_FLOAT_EQ(m.latitude, -1);
  EXPECT_FLOAT_EQ(m.speed, 4);
  s.overwrite = true;
  ASSERT_TRUE(MatchPhotoTime(TwoFixes(), At(2009, 3, 1, 10, 0, 0), s, own, m));
  EXPECT_FLOAT_EQ(m.latitude, 10);
  // Without any fixes there is no match, even though the photo has a position of its own.
  EXPECT_FALSE(MatchPhotoTime(GPSTrack(), At(2009, 3, 1, 10, 0, 0), s, own, m));
  EXPECT_TRUE(m.noMatch);
}

TEST(GPSMatching, OffsetTurnsCameraTimeIntoUTC) {
  GPSMatchSettings s;
  // The offset is camera time minus UTC, so it is subtracted: 18:30 less -8 hours is 02:30 on the
  // next day.
  s.hours = -8;
  const VTDateTime u = GPSPhotoUTCTime(At(2009, 3, 1, 18, 30, 0), s);
  EXPECT_EQ(GPSTimeText(u), "20090302023000");
  GPSTrack track;
  track.Add(Fix(At(2009, 3, 2, 2, 30, 0), 5, 6));
  GPSMatch m;
  ASSERT_TRUE(MatchPhotoTime(track, At(2009, 3, 1, 18, 30, 0), s, {}, m));
  // The match reports the photo's time in UTC, not as the camera wrote it.
  EXPECT_EQ(GPSTimeText(m.time), "20090302023000");
  EXPECT_FLOAT_EQ(m.latitude, 5);
}

// Fixes either side of Los Angeles' spring change (02:00 local), 62 minutes apart.
// Read as local time they would be two minutes apart and match a photo between them.
TEST(GPSMatching, SameResultsWhateverTheMachinesZone) {
  const char* old = std::getenv("TZ");
  // Copied because setenv may change the text the pointer refers to; afterwards the pointer only
  // tells whether TZ was set.
  const std::string previous = old ? old : "";
  for (const char* zone : {"UTC", "America/Los_Angeles"}) {
    setenv("TZ", zone, 1);
    // Makes the C library take up the new zone.
    tzset();
    GPSTrack track;
    track.Add(Fix(At(2009, 3, 8, 1, 59, 0), 1, 1));
    track.Add(Fix(At(2009, 3, 8, 3, 1, 0), 2, 2));
    GPSMatchSettings s;
    s.maxDeltaMinutes = 5;
    s.allowGaps = false;
    GPSMatch m;
    // 02:30 is 31 minutes from either fix, so it is out of reach without gaps and exactly halfway
    // with them.
    EXPECT_FALSE(MatchPhotoTime(track, At(2009, 3, 8, 2, 30, 0), s, {}, m)) << zone;
    s.allowGaps = true;
    ASSERT_TRUE(MatchPhotoTime(track, At(2009, 3, 8, 2, 30, 0), s, {}, m)) << zone;
    EXPECT_NEAR(m.latitude, 1.5, 1e-4) << zone;
    int days = 0, hours = 0;
    // The real difference is 62 minutes, or 3720 s, just over the hour needed for an offset of 1.
    // Local time would make it 2 minutes and give 0.
    AutoCalcGMTOffset(At(2009, 3, 8, 3, 1, 0), At(2009, 3, 8, 1, 59, 0), &days, &hours);
    EXPECT_EQ(hours, 1) << zone;
  }
  // An unset TZ is not the same as an empty one, so it is removed again rather than set to
  // nothing.
  if (old) setenv("TZ", previous.c_str(), 1); else unsetenv("TZ");
  tzset();
}

// The offset is photo minus fix, in whole days and hours. 14:35:10 less 22:05:00 is -7:29:50,
// which gives -7. A difference of up to 3600 s counts as none. In the last case -365 days is held
// at -30 while the -5 hours stay.
TEST(GPSMatching, AutoOffsetFromFirstPhotoAndFirstFix) {
  struct Case {
    VTDateTime photo, fix;
    int days, hours;
  } cases[] = {
      {At(2009, 3, 1, 14, 35, 10), At(2009, 3, 1, 22, 5, 0), 0, -7},
      {At(2009, 3, 1, 11, 0, 0), At(2009, 3, 1, 10, 0, 0), 0, 0},     // 3600 s
      {At(2009, 3, 1, 11, 0, 1), At(2009, 3, 1, 10, 0, 0), 0, 1},     // 3601 s
      {At(2009, 3, 1, 9, 0, 0), At(2009, 3, 1, 10, 0, 1), 0, -1},
      {At(2009, 3, 2, 10, 0, 0), At(2009, 3, 1, 10, 0, 0), 1, 0},     // a whole day, not 24 hours
      {At(2009, 1, 1, 0, 0, 0), At(2010, 1, 1, 5, 0, 0), -30, -5},    // held within the spinners
  };
  for (const Case& c : cases) {
    int days = 99, hours = 99;
    AutoCalcGMTOffset(c.photo, c.fix, &days, &hours);
    EXPECT_EQ(days, c.days) << GPSTimeText(c.photo);
    EXPECT_EQ(hours, c.hours) << GPSTimeText(c.photo);
  }
}

// A field that reaches 60 or -60 goes back to 0 and moves the next one by 1 in the same direction.
// Fields may differ in sign: 5 s less 10 is -5 s with no minute borrowed. The hour goes no further
// than 23.
TEST(GPSMatching, TimeStepsCarryTowardZero) {
  struct Case {
    int h, m, s, step, h2, m2, s2;
  } cases[] = {
      {0, 0, 59, 1, 0, 1, 0},   {0, 0, -59, -1, 0, -1, 0}, {23, 59, 59, 1, 23, 0, 0},
      {0, 0, 5, -10, 0, 0, -5}, {1, -5, 0, 10, 1, -5, 10}, {0, 59, 55, 10, 1, 0, 5},
  };
  for (const Case& c : cases) {
    int h = c.h, m = c.m, s = c.s;
    AdjustTimeBySeconds(&h, &m, &s, c.step);
    EXPECT_EQ(h, c.h2);
    EXPECT_EQ(m, c.m2);
    EXPECT_EQ(s, c.s2);
  }
}

}  // namespace
