// Date texts moved by a fixed number of seconds: the EXIF, XMP and IIM forms keep
// their own precision, fraction and zone, calendar carries are right, and texts that are
// no date are refused rather than rewritten.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "Foundation/VTDateTime.h"
#include "Metadata/DateShift.h"

namespace {

// Shifts are signed seconds, so the tables below build theirs from these two, and a negative
// multiple moves a text back.
constexpr int64_t kHour = 3600, kDay = 86400;
// Shifts no calendar holds: the sum with a date's own seconds would not fit.
constexpr int64_t kMost = std::numeric_limits<int64_t>::max(), kLeast = std::numeric_limits<int64_t>::min();

// One row of the EXIF table. A row whose `want` is null also demands that the output buffer stays
// as it was.
struct ExifCase {
  const char* text;
  int64_t seconds;
  const char* want;  // null: refused
};

// The rows around the end of February pin the century rule: 2000 has a 29 February, so an hour
// back from 1 March 00:30 lands on it, while 1900 has none and lands on the 28th. The row of 30
// days and 7 seconds borrows across a month: 12 September becomes 13 August, and 17:20:30 becomes
// 17:20:23. A shift of zero succeeds here, unlike in the XMP and IIM tables. Results before year 1
// or after year 9999 are refused.
TEST(DateShift, ExifTexts) {
  const ExifCase cases[] = {
      {"2014:09:12 17:20:30", kHour, "2014:09:12 18:20:30"},
      {"2010:12:31 23:59:59", 1, "2011:01:01 00:00:00"},
      {"2011:01:01 00:00:00", -1, "2010:12:31 23:59:59"},
      {"2012:02:28 23:00:00", 3 * kHour, "2012:02:29 02:00:00"},
      {"2010:02:28 23:00:00", 3 * kHour, "2010:03:01 02:00:00"},
      {"2000:03:01 00:30:00", -kHour, "2000:02:29 23:30:00"},
      {"1900:03:01 00:30:00", -kHour, "1900:02:28 23:30:00"},
      {"2014:09:12 17:20:30", -(30 * kDay + 7), "2014:08:13 17:20:23"},
      {"2014:09:12 17:20:30", 0, "2014:09:12 17:20:30"},
      {"    :  :     :  :  ", kHour, nullptr},
      {"0000:00:00 00:00:00", kHour, nullptr},
      {"2014:02:30 10:00:00", kHour, nullptr},
      {"2014:09:12 24:00:00", kHour, nullptr},
      {"2014-09-12 17:20:30", kHour, nullptr},
      {"0001:01:01 00:10:00", -kHour, nullptr},
      {"9999:12:31 23:30:00", kHour, nullptr},
      {"2014:09:12 17:20:30", kMost, nullptr},
      {"2014:09:12 17:20:30", kLeast, nullptr},
  };
  for (const ExifCase& c : cases) {
    // Twenty chars hold the 19 of an EXIF date and a terminator. The buffer is filled anew for
    // each row, so a result left from the row before cannot pass for this one's.
    char out[20] = "unchanged-sentinel";
    const bool ok = ShiftExifDateText(c.text, c.seconds, out);
    if (!c.want) {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_EQ(std::string(out), "unchanged-sentinel") << c.text;
    } else {
      EXPECT_TRUE(ok) << c.text;
      // Taking 19 characters by count keeps the comparison independent of a terminator written by
      // the call.
      EXPECT_EQ(std::string(out, 19), c.want) << c.text << " by " << c.seconds;
    }
  }
}

struct XMPCase {
  const char* text;
  int64_t seconds;
  const char* want;  // null: refused
};

// For a date alone the shift is cut toward zero to whole days: 2 days and 5 hours move the 12th to
// the 14th, and minus 1 day and 1 hour moves it to the 11th, not the 10th. An hour either way
// leaves no whole day and is refused, as is a shift of zero even on a well-formed text.
TEST(DateShift, XMPTextsKeepTheirForm) {
  const XMPCase cases[] = {
      {"2014-09-12T17:20:30.25+02:00", kHour, "2014-09-12T18:20:30.25+02:00"},
      {"2014-09-12T17:20:34+02:00", kHour, "2014-09-12T18:20:34+02:00"},
      {"2014-09-12T17:20:30Z", -18 * kHour, "2014-09-11T23:20:30Z"},
      {"2014-09-12T17:20:30", 7, "2014-09-12T17:20:37"},
      {"2014-09-12T17:20:30.123456-05:30", 40, "2014-09-12T17:21:10.123456-05:30"},
      // Minutes only: seconds appear only where the move needs them.
      {"2014-09-12T17:20+02:00", 30 * 60, "2014-09-12T17:50+02:00"},
      {"2014-09-12T17:20+02:00", 7, "2014-09-12T17:20:07+02:00"},
      {"2012-02-28T23:00:00", 3 * kHour, "2012-02-29T02:00:00"},
      // A date without a time of day moves by whole days only.
      {"2014-09-12", 2 * kDay + 5 * kHour, "2014-09-14"},
      {"2014-09-12", -(kDay + kHour), "2014-09-11"},
      {"2014-09-12", kHour, nullptr},
      {"2014-09-12", -kHour, nullptr},
      {"2014-09-12T17:20:30", 0, nullptr},
      {"2014", kDay, nullptr},
      {"2014-09", kDay, nullptr},
      {"yesterday", kDay, nullptr},
      {"2014-13-12T17:20:30", kHour, nullptr},
      {"2014-09-12T17:20:30 and more", kHour, nullptr},
      {"2200-03-01T01:10:05.25+01:00", kMost - 86400, nullptr},
      {"2014-09-12", kLeast, nullptr},
      // The EXIF style some programs write into the packet moves as written.
      {"2022:08:02 17:25:17", kHour, "2022:08:02 18:25:17"},
      {"2022:08:02 23:25:17.5", kHour, "2022:08:03 00:25:17.5"},
      {"2022:08:02", kDay, "2022:08:03"},
      {"2022:08-02 17:25:17", kHour, nullptr},
      {"2022-08-02 17:25:17", kHour, nullptr},
  };
  for (const XMPCase& c : cases) {
    // The string is both the sentinel and the result, so a refusal that had already written part
    // of a date would show.
    std::string out = "unchanged";
    const bool ok = ShiftXMPDateText(c.text, c.seconds, out);
    if (!c.want) {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_EQ(out, "unchanged") << c.text;
    } else {
      EXPECT_TRUE(ok) << c.text;
      EXPECT_EQ(out, c.want) << c.text << " by " << c.seconds;
    }
  }
}

// A null `wantDate` alone marks a refusal. A null `wantTime` beside a set `wantDate` belongs to a
// row that has no time to move.
struct IIMCase {
  const char* date;
  const char* time;  // null: the block has no time
  int64_t seconds;
  const char* wantDate;  // null: refused
  const char* wantTime;
};

// A carry out of the time has to reach the date: 232030 plus an hour gives 002030 on the 13th.
// Going back 6 days and 15 hours from 1 January 1992, 02:11:11, passes 31 December 11:11:11 and
// ends on 25 December 1991. The zone may be absent, but a shortened one such as +02 is refused.
TEST(DateShift, IIMTextsMoveTogether) {
  const IIMCase cases[] = {
      {"20140912", "172030+0200", kHour, "20140912", "182030+0200"},
      {"20140912", "232030", kHour, "20140913", "002030"},
      {"20120301", "003000-0500", -kHour, "20120229", "233000-0500"},
      {"19920101", "021111+0100", -(6 * kDay + 15 * kHour), "19911225", "111111+0100"},
      // A date without its time moves by whole days only.
      {"20140912", nullptr, 2 * kDay + 5 * kHour, "20140914", nullptr},
      {"20140912", nullptr, kHour, nullptr, nullptr},
      {"20140912", "172030", 0, nullptr, nullptr},
      {"00000000", "000000", kHour, nullptr, nullptr},
      {"20140931", "172030", kHour, nullptr, nullptr},
      {"2014-09-12", "172030", kHour, nullptr, nullptr},
      {"20140912", "17:20:30", kHour, nullptr, nullptr},
      {"20140912", "172030+02", kHour, nullptr, nullptr},
      {"99991231", "233000", kHour, nullptr, nullptr},
      {"20140912", "172030", kMost, nullptr, nullptr},
      {"20140912", nullptr, kLeast, nullptr, nullptr},
  };
  for (const IIMCase& c : cases) {
    // The call edits its arguments in place, so each row works on copies and the table keeps the
    // originals to compare with.
    std::string date = c.date, time = c.time ? c.time : "";
    const bool ok = ShiftIIMDateText(date, c.time ? &time : nullptr, c.seconds);
    // The trace is built from the row, not from `date` and `time`, which the call may have changed
    // by now. It names the row for the checks below, which carry no message.
    SCOPED_TRACE(std::string(c.date) + " " + (c.time ? c.time : "-") + " by " + std::to_string(c.seconds));
    if (!c.wantDate) {
      EXPECT_FALSE(ok);
      // Both strings must survive a refusal, or a date could be stored beside a time that no
      // longer belongs to it.
      EXPECT_EQ(date, c.date);
      EXPECT_EQ(time, c.time ? c.time : "");
    } else {
      EXPECT_TRUE(ok);
      EXPECT_EQ(date, c.wantDate);
      EXPECT_EQ(time, c.wantTime ? c.wantTime : "");
    }
  }
}

// From 31 January to 3 March 2010 is 28 days of February plus 3, so 31 days, and from 10:50 to
// 11:10 is 20 minutes more. Were the five-hour zone of `to` counted, the difference would be off
// by those hours.
TEST(DateShift, WallClockValues) {
  VTDateTime from, to;
  from.year = 2010, from.month = 1, from.day = 31, from.hour = 10, from.minute = 50, from.second = 0;
  to.year = 2010, to.month = 3, to.day = 3, to.hour = 11, to.minute = 10, to.second = 0;
  to.hasZone = true, to.zoneHours = 5;
  // The zone is no part of the wall clock.
  EXPECT_EQ(WallClockSecondsBetween(from, to), 31 * kDay + 20 * 60);
  EXPECT_EQ(WallClockSecondsBetween(to, from), -(31 * kDay + 20 * 60));

  // The measured difference is applied back to the start and must land on the fields of `to`,
  // while the fraction and zone, set here to values neither end has, come through unchanged.
  VTDateTime v = from;
  v.hasFraction = true, v.fraction = 2500, v.hasZone = true, v.zoneHours = -3, v.zoneMinutes = 30;
  // An assertion, because the field checks that follow mean nothing if the shift was refused.
  ASSERT_TRUE(ShiftWallClock(v, WallClockSecondsBetween(from, to)));
  EXPECT_EQ(v.year, 2010);
  EXPECT_EQ(v.month, 3);
  EXPECT_EQ(v.day, 3);
  EXPECT_EQ(v.hour, 11);
  EXPECT_EQ(v.minute, 10);
  EXPECT_EQ(v.second, 0);
  EXPECT_EQ(v.fraction, 2500);
  EXPECT_EQ(v.zoneHours, -3);
  EXPECT_EQ(v.zoneMinutes, 30);

  // One second back from the start of year 1 leaves the calendar, so the value must be refused and
  // its date left alone.
  VTDateTime early;
  early.year = 1, early.month = 1, early.day = 1;
  EXPECT_FALSE(ShiftWallClock(early, -1));
  EXPECT_EQ(early.year, 1);
  EXPECT_EQ(early.day, 1);
}

}  // namespace
