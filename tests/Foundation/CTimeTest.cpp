// Local calendar arithmetic and comparisons of CTime, in two time zones, with GNU
// date as the peer for the arithmetic.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

#include "Foundation/CTime.h"
#include "TestSupport.h"

namespace {

// Zero-padded in the layout of GNU date's "+%F %T", so one string comparison covers all six fields
// against the table as well as against GnuDate.
std::string Text(const CTime& t) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(),
                t.GetHour(), t.GetMinute(), t.GetSecond());
  return buffer;
}

// Sets TZ for the test's life and puts the old one back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    // The value is copied into m_old before setenv runs, because setenv may invalidate the pointer
    // that getenv returned.
    if (const char* old = std::getenv("TZ")) {
      m_had = true;
      m_old = old;
    }
    setenv("TZ", zone, 1);
    // Changing TZ does not by itself reach the C library's zone data; tzset reads the variable
    // again. The destructor needs the same call after putting the old value back.
    tzset();
  }
  ~ZoneScope() {
    if (m_had)
      setenv("TZ", m_old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Tells a TZ that was unset from one that was set to an empty string: the first must be unset
  // again, the second restored as it was.
  bool m_had = false;
  std::string m_old;
};

struct Row {
  const char* name;
  // A function and not a ready CTime, because kRows is built during static initialisation, before
  // a ZoneScope has set the zone. Calling it inside the test makes the fields resolve in the zone
  // under test.
  std::function<CTime()> make;
  const char* utc;
  const char* berlin;
  // The start and the seconds GNU date is asked for; null when it has no say.
  const char* dateStart;
  int dateSeconds;
};

// Additions count elapsed seconds, not wall-clock fields. In Berlin, 2011-10-29 12:00:00 is 10:00
// UTC; 86400 seconds later it is 10:00 UTC again, but the clocks have gone back, so the text reads
// 11:00:00. The first two rows differ in the same zone: the default value reads midnight in both
// zones, while instant 0 reads 01:00 in Berlin, one hour ahead of UTC.
const Row kRows[] = {
    {"default", [] { return CTime(); }, "1970-01-01 00:00:00", "1970-01-01 00:00:00", nullptr, 0},
    {"instant 0", [] { return CTime(int32_t{0}); }, "1970-01-01 00:00:00", "1970-01-01 01:00:00", nullptr, 0},
    {"new year +45 s", [] { return CTime(2010, 12, 31, 23, 59, 30) += 45; }, "2011-01-01 00:00:15",
     "2011-01-01 00:00:15", "2010-12-31 23:59:30", 45},
    {"leap day -86400 s", [] { return CTime(2012, 3, 1, 12, 0, 0) - 86400; }, "2012-02-29 12:00:00",
     "2012-02-29 12:00:00", "2012-03-01 12:00:00", -86400},
    {"-= across a month", [] { return CTime(2011, 5, 1, 0, 0, 10) -= 20; }, "2011-04-30 23:59:50",
     "2011-04-30 23:59:50", "2011-05-01 00:00:10", -20},
    // The last Sunday of March: Berlin's clocks go from 02:00 to 03:00.
    {"spring forward +1 h", [] { return CTime(2011, 3, 27, 1, 30, 0) += 3600; }, "2011-03-27 02:30:00",
     "2011-03-27 03:30:00", "2011-03-27 01:30:00", 3600},
    // The last Sunday of October: from 03:00 back to 02:00.
    {"fall back +2 h", [] { return CTime(2011, 10, 30, 1, 30, 0) += 7200; }, "2011-10-30 03:30:00",
     "2011-10-30 02:30:00", "2011-10-30 01:30:00", 7200},
    {"day across fall back", [] { return CTime(2011, 10, 29, 12, 0, 0) += 86400; }, "2011-10-30 12:00:00",
     "2011-10-30 11:00:00", "2011-10-29 12:00:00", 86400},
};

// GNU date's answer for a start plus seconds in the zone; "" when it cannot run.
std::string GnuDate(const char* zone, const char* start, int seconds) {
  // A signed number after the time would read as a zone offset.
  const std::string expr =
      std::string(start) + " " + std::to_string(seconds < 0 ? -seconds : seconds) + (seconds < 0 ? " seconds ago" : " seconds");
  // The zone is set by env for the child alone, and expr travels as a single argument. For -86400
  // it reads "2012-03-01 12:00:00 86400 seconds ago".
  sktest::RunResult r = sktest::Run({"env", std::string("TZ=") + zone, "date", "-d", expr, "+%F %T"});
  if (r.exitCode != 0) return "";
  // The trailing newline goes, so that the answer can equal the output of Text.
  if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r.out;
}

// The parameter is the TZ name, so each TEST_P body runs once per zone listed at the instantiation
// below.
class CTimeZoneTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CTimeZoneTest, TableOfValues) {
  // Must stand before the first row.make(), which resolves its calendar fields in the current
  // zone.
  ZoneScope zone(GetParam());
  const bool berlin = std::string(GetParam()) == "Europe/Berlin";
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Text(row.make()), berlin ? row.berlin : row.utc);
  }
}

TEST_P(CTimeZoneTest, GnuDateAgrees) {
  ZoneScope zone(GetParam());
  int checked = 0;
  for (const Row& row : kRows) {
    // The default and instant 0 rows have no start for date to work from and rest on the table
    // alone.
    if (!row.dateStart) continue;
    SCOPED_TRACE(row.name);
    const std::string peer = GnuDate(GetParam(), row.dateStart, row.dateSeconds);
    // An empty answer is a failure and not a skip, and it ends the test at the first such row.
    ASSERT_FALSE(peer.empty()) << "GNU date did not run";
    EXPECT_EQ(Text(row.make()), peer);
    ++checked;
  }
  // Guards against a pass in which nearly every row was skipped; six rows of the table name a
  // start.
  EXPECT_GE(checked, 4);
}

TEST_P(CTimeZoneTest, ComparisonsFollowTheInstants) {
  ZoneScope zone(GetParam());
  const CTime a(2011, 6, 1, 10, 0, 0), same(2011, 6, 1, 10, 0, 0), later(2011, 6, 1, 10, 0, 1);
  EXPECT_TRUE(a >= same);
  EXPECT_FALSE(a > same);
  EXPECT_TRUE(a <= same);
  EXPECT_TRUE(later > a);
  EXPECT_FALSE(a > later);
  EXPECT_TRUE(a <= later);
  EXPECT_FALSE(a >= later);
  // Fields out of their range name the instant they carry into.
  EXPECT_FALSE(CTime(2011, 5, 32, 0, 0, 0) > CTime(2011, 6, 1, 0, 0, 0));
  // May 32 carries into June 1. Together with the false ">" above, a true ">=" pins the two down
  // as equal.
  EXPECT_TRUE(CTime(2011, 5, 32, 0, 0, 0) >= CTime(2011, 6, 1, 0, 0, 0));
}

// Test names may hold only letters, digits and underscores, so the zone name with its slash cannot
// serve as the suffix.
INSTANTIATE_TEST_SUITE_P(Zones, CTimeZoneTest, ::testing::Values("UTC", "Europe/Berlin"),
                         [](const auto& info) { return std::string(info.param) == "UTC" ? "UTC" : "Berlin"; });

// The February rows cover the whole Gregorian leap rule: 2020 divides by 4, 1900 by 100 but not by
// 400, and 2000 by 400. A negative year is accepted as long as month and day exist.
TEST(CTimeTest, CalendarDatesAreTheDaysThatExist) {
  const struct {
    int year, month, day;
    bool exists;
  } cases[] = {{2021, 2, 28, true},  {2021, 2, 29, false}, {2020, 2, 29, true}, {1900, 2, 29, false},
               {2000, 2, 29, true},  {2021, 4, 31, false}, {2021, 12, 31, true}, {2021, 13, 1, false},
               {2021, 0, 1, false},  {2021, 1, 0, false},  {-999, 1, 31, true}, {9999, 12, 31, true}};
  for (const auto& c : cases)
    EXPECT_EQ(IsCalendarDate(c.year, c.month, c.day), c.exists) << c.year << "-" << c.month << "-" << c.day;
}

TEST(CTimeTest, DefaultAndFieldValues) {
  const CTime none;
  EXPECT_EQ(none.GetMonth(), 1);
  EXPECT_EQ(none.GetYear(), 1970);
  const CDateTimeValue zero;
  EXPECT_EQ(zero.m_status, 0);
  EXPECT_EQ(zero.GetYear() + zero.GetMonth() + zero.GetDay() + zero.GetHour() + zero.GetMinute() + zero.GetSecond(), 0);
  const CDateTimeValue value(2011, 2, 3, 4, 5, 6);
  EXPECT_EQ(value.m_status, 0);
  EXPECT_EQ(value.GetYear(), 2011);
  EXPECT_EQ(value.GetSecond(), 6);
}

TEST(CTimeTest, CurrentTimeIsNow) {
  ZoneScope zone("Europe/Berlin");
  // Clock readings before and after enclose the call, so a second that ticks over in between
  // cannot fail the test.
  const time_t before = ::time(nullptr);
  time_t now = 0;
  ASSERT_TRUE(CTime::GetCurrentTime().ToInstant(now));
  EXPECT_GE(now, before);
  EXPECT_LE(now, ::time(nullptr));
}

TEST(CTimeTest, SktoolCTimeMatchesDate) {
  // The tool runs in its own process and takes its zone from env, so no ZoneScope is needed here.
  sktest::RunResult r = sktest::Run({"env", "TZ=Europe/Berlin", sktest::SktoolPath(), "ctime", "2010-12-31 23:59:30", "+45"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "2011-01-01 00:00:15\n");
  EXPECT_EQ(r.out, GnuDate("Europe/Berlin", "2010-12-31 23:59:30", 45) + "\n");
  // Exit status 2 answers a month of 13, text that is no date, and a valid time with one character
  // left over.
  for (const char* bad : {"2010-13-01 00:00:00", "yesterday", "2010-12-31 23:59:30x"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(sktest::Run({sktest::SktoolPath(), "ctime", bad}).exitCode, 2);
  }
  // The offset is well above 2147483647, the largest 32-bit int, and must be refused, not cut down
  // to a wrong number of seconds.
  EXPECT_EQ(sktest::Run({sktest::SktoolPath(), "ctime", "2010-12-31 23:59:30", "+99999999999"}).exitCode, 2);
}

}  // namespace
