/*
 * Checks how VTDateTime reads, writes, compares and converts dates, mostly with tables of inputs
 * and expected fields. A text goes in through FromISOString and comes back through ToISOString, so
 * one row covers both directions. Conversions between seconds and local fields depend on the time
 * zone of the process. SetZone changes that zone and it stays changed, so the cases that rely on
 * it set it first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Foundation/VTDateTime.h"

namespace {

void SetZone(const char* tz) {
  setenv("TZ", tz, 1);
  // setenv alone only changes the environment; tzset makes the C library take over the new zone.
  tzset();
}

TEST(VTDateTime, ReadsAndWritesISO8601) {
  struct Case {
    const char* in;
    bool time;
    const char* out;  // written back (date only when no time was read)
    // Counted in ten-thousandths of a second: ".5" gives 5000, and ".1234567" is cut to 1234.
    uint16_t fraction;
    bool zone;
    // The hours carry the sign when they are not zero, so -05:30 is -5 and 30. An hour of zero
    // cannot carry it, so -00:40 is 0 and -40.
    int zh, zm;
  } cases[] = {
      {"2012-05-07T10:20:30.5+02:00", true, "2012-05-07T10:20:30.50+02:00", 5000, true, 2, 0},
      {"20120507", false, "2012-05-07", 0, false, 0, 0},
      // XMP's hh:mm form has a time; "Z" is the zone of UTC, not the absence of one.
      {"2012-05-07 10:20", true, "2012-05-07T10:20:00", 0, false, 0, 0},
      {"2012-05-07T10:20Z", true, "2012-05-07T10:20:00+00:00", 0, true, 0, 0},
      {"2012-05-07T10:20-07:00", true, "2012-05-07T10:20:00-07:00", 0, true, -7, 0},
      {"2012-05-07T10:2", false, "2012-05-07", 0, false, 0, 0},
      {"2012-05-07T10:20:3", false, "2012-05-07", 0, false, 0, 0},
      {"2012-05-07T10:20:30Z", true, "2012-05-07T10:20:30+00:00", 0, true, 0, 0},
      {"2012-05-07T10:20:30.25Z", true, "2012-05-07T10:20:30.25+00:00", 2500, true, 0, 0},
      {"2012-05-07T10:20:30,1234567-0530", true, "2012-05-07T10:20:30.1234-05:30", 1234, true, -5, 30},
      {"2012-05-07T10:20:30.12-08", true, "2012-05-07T10:20:30.12-08:00", 1200, true, -8, 0},
      // A zone of minutes west keeps its sign in the minutes.
      {"2012-05-07T10:20:30-00:40", true, "2012-05-07T10:20:30-00:40", 0, true, 0, -40},
      {"2012-05-07T10:20:30+00:40", true, "2012-05-07T10:20:30+00:40", 0, true, 0, 40},
      {"20120507T102030.123", true, "2012-05-07T10:20:30.123", 1230, false, 0, 0},
      {"2012-05-07T10:20:30.+01:00", true, "2012-05-07T10:20:30+01:00", 0, true, 1, 0},
      {"2012-05-07  T10:20:30", false, "2012-05-07", 0, false, 0, 0},
      {"2012-05-07T 10:20:30 ", true, "2012-05-07T10:20:30", 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    VTDateTime d;
    // Starts as the opposite of the expected answer, so a call that leaves the flag alone fails
    // the check.
    bool gotTime = !c.time;
    ASSERT_TRUE(d.FromISOString(c.in, &gotTime)) << c.in;
    EXPECT_EQ(gotTime, c.time) << c.in;
    // The argument asks for the date alone, which is why a row without a time is written back
    // without one.
    EXPECT_EQ(d.ToISOString(!gotTime), c.out) << c.in;
    EXPECT_EQ(d.fraction, c.fraction) << c.in;
    // A point with no digits after it, as in "30.+01:00", does not count as a fraction.
    EXPECT_EQ(d.hasFraction, c.fraction != 0) << c.in;
    EXPECT_EQ(d.hasZone, c.zone) << c.in;
    EXPECT_EQ(d.zoneHours, c.zh) << c.in;
    EXPECT_EQ(d.zoneMinutes, c.zm) << c.in;
    // hasTime stays false even when a time was read; the caller learns of it only through the flag
    // passed in.
    EXPECT_FALSE(d.hasTime);
  }
  VTDateTime bad;
  // A leftover year shows that a failed read resets the date to year 0, month 1, day 1 and does
  // not keep the old values.
  bad.year = 1999;
  EXPECT_FALSE(bad.FromISOString("May 7, 2012"));
  EXPECT_EQ(bad.year, 0);
  EXPECT_EQ(bad.month, 1);
  EXPECT_EQ(bad.day, 1);
}

TEST(VTDateTime, FractionTexts) {
  // These texts are rounded, unlike the four digits written in the ISO form. A fraction of 5 is
  // half a thousandth and gives "001", but only a twentieth of a hundredth and gives "00". 9996
  // rounds up to a whole second and shows as "100" in both.
  struct Case {
    uint16_t fraction;
    const char* text;
    const char* hundredths;
  } cases[] = {{1230, "123", "12"}, {1200, "12", "12"}, {9996, "100", "100"}, {5, "001", "00"}, {0, "00", "00"}};
  for (const auto& c : cases) {
    VTDateTime d;
    d.hasFraction = true;
    d.fraction = c.fraction;
    std::string s;
    d.GetFractionString(s);
    EXPECT_EQ(s, c.text) << c.fraction;
    d.GetHundredthsString(s);
    EXPECT_EQ(s, c.hundredths) << c.fraction;
  }
  VTDateTime none;
  // Starts filled to show that the text is emptied when there is no fraction.
  std::string s = "x";
  none.GetFractionString(s);
  EXPECT_EQ(s, "");
}

TEST(VTDateTime, ZoneWestOfUTCWithHalfHours) {
  SetZone("XXX+3:30");  // POSIX: three and a half hours west of UTC
  VTDateTime d;
  d.SetToNow();
  EXPECT_TRUE(d.hasZone);
  EXPECT_EQ(d.zoneHours, -3);
  // The minutes stay positive because the hours already carry the sign.
  EXPECT_EQ(d.zoneMinutes, 30);
  EXPECT_NE(d.ToISOString().find("-03:30"), std::string::npos);
}

TEST(VTDateTime, EachDateKeepsTheOffsetOfItsOwnSeason) {
  SetZone("Europe/Berlin");
  // 2021-01-15 12:00 UTC and 2021-07-15 12:00 UTC.
  VTDateTime winter, summer;
  // The offset has to come from the date being converted and not from today's, or one of the two
  // would be an hour out whenever the test runs.
  winter.SetFromTime(1610712000);
  summer.SetFromTime(1626350400);
  EXPECT_EQ(winter.zoneHours, 1);
  EXPECT_EQ(summer.zoneHours, 2);
  EXPECT_EQ(winter.ToISOString(), "2021-01-15T13:00:00+01:00");
  EXPECT_EQ(summer.ToISOString(), "2021-07-15T14:00:00+02:00");
  // The fields read back as local time give the same instant.
  int64_t t = 0;
  // With hasTime off, ToTime has to work from the calendar fields: 13:00 in Berlin's winter is
  // 12:00 UTC.
  winter.hasTime = false;
  ASSERT_TRUE(winter.ToTime(t));
  EXPECT_EQ(t, 1610712000);
}

TEST(VTDateTime, TimesBeyond2038) {
  SetZone("UTC");
  VTDateTime d;
  ASSERT_TRUE(d.FromISOString("2100-03-01T00:00:00"));
  int64_t t = 0;
  ASSERT_TRUE(d.ToTime(t));
  // This is beyond 2147483647, the largest signed 32-bit value, so a narrower type on the way
  // would lose it.
  EXPECT_EQ(t, 4107542400LL);
  VTDateTime back;
  back.SetFromTime(t);
  EXPECT_EQ(back.ToISOString(), "2100-03-01T00:00:00+00:00");
}

TEST(VTDateTime, Comparisons) {
  VTDateTime a, b;
  a.FromISOString("2012-05-07T10:20:30+02:00");
  b.FromISOString("2012-05-07T10:20:30-05:00");
  // The zones are not taken into account: as instants a is seven hours before b, yet with equal
  // fields neither is earlier.
  EXPECT_FALSE(VTDateTime::IsEarlier(a, b));
  EXPECT_FALSE(VTDateTime::IsEarlier(b, a));
  b.fraction = 1;  // compared even without hasFraction
  EXPECT_TRUE(VTDateTime::IsEarlier(a, b));
  EXPECT_TRUE(VTDateTime::IsLater(b, a));
  EXPECT_TRUE(VTDateTime::IsLaterDate(2012, 5, 8, 2012, 5, 7));
  // The year decides before month and day do, so the last day of 2011 is not later than the first
  // of 2012.
  EXPECT_FALSE(VTDateTime::IsLaterDate(2011, 12, 31, 2012, 1, 1));
}

TEST(VTDateTime, NowPlusSeconds) {
  SetZone("UTC");
  // 3725 is 1 h 2 min 5 s and 90061 is a day, an hour, a minute and a second, so the sum moves
  // several fields at once.
  for (int64_t delta : {int64_t{-90}, int64_t{3725}, int64_t{90061}}) {
    int64_t before = static_cast<int64_t>(::time(nullptr));
    VTDateTime d;
    d.SetToNowPlusSeconds(delta);
    // The clock is read before and after the call, so the test also holds when a second ticks over
    // in between.
    int64_t after = static_cast<int64_t>(::time(nullptr));
    EXPECT_GE(d.time, before + delta) << delta;
    EXPECT_LE(d.time, after + delta) << delta;
  }
  VTDateTime today;
  today.SetToToday();
  EXPECT_FALSE(today.hasTime);
  EXPECT_EQ(today.hour + today.minute + today.second, 0);
}

}  // namespace

// A count of seconds from 1970 as calendar fields, the same in every zone the process
// runs in, before 1970, on leap days and to the last day of the calendar's range.
TEST(VTDateTime, FieldsOfSecondsFromTheEpoch) {
  // -1 has to give the last second of 1969, which needs rounding down and not towards zero. 2000
  // is a leap year and has a 29 February; 2100 is not.
  struct Case {
    int64_t seconds;
    int year, month, day, hour, minute, second;
  } cases[] = {
      {0, 1970, 1, 1, 0, 0, 0},
      {-1, 1969, 12, 31, 23, 59, 59},
      {951782400, 2000, 2, 29, 0, 0, 0},
      {4107542400, 2100, 3, 1, 0, 0, 0},
      {1529054733, 2018, 6, 15, 9, 25, 33},
      {253402300799, 9999, 12, 31, 23, 59, 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    VTDateTime d;
    ASSERT_TRUE(VTDateTime::FieldsOfSeconds(c.seconds, &d));
    EXPECT_EQ(d.year, c.year);
    EXPECT_EQ(d.month, c.month);
    EXPECT_EQ(d.day, c.day);
    EXPECT_EQ(d.hour, c.hour);
    EXPECT_EQ(d.minute, c.minute);
    EXPECT_EQ(d.second, c.second);
    EXPECT_FALSE(d.hasZone);
    EXPECT_FALSE(d.hasTime);
  }
  // Past the calendar's ends the year would not fit: nothing is given.
  for (int64_t t : {int64_t(253402300800), int64_t(-62135596801), INT64_MAX, INT64_MIN}) {
    VTDateTime d;
    // The first two values lie one second outside the years 1 to 9999. The marker year shows that
    // a refusal leaves the object untouched, where a failed FromISOString resets it.
    d.year = 1234;
    EXPECT_FALSE(VTDateTime::FieldsOfSeconds(t, &d)) << t;
    EXPECT_EQ(d.year, 1234);
  }
}
