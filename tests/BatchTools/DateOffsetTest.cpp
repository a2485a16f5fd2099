// The capture-time tool's calendar arithmetic and the offsets worked out from the
// dialog's pickers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "BatchTools/DateOffset.h"

namespace {

// Exercises date shifting on wall-clock fields, using dates written as text so that each table row
// can be read directly. At parses a row's text and Text formats the result back for comparison.
// The tables drive ShiftCaptureDate with given offsets, or first derive the offsets from picked
// dates and times and then shift by them to confirm that the picked moment comes back. Other tests
// cover the fields a shift keeps, a daylight saving change, the offset limits and the parser's
// refusals.
VTDateTime At(const char* text) {
  VTDateTime v;
  EXPECT_TRUE(ParseDateTimeText(text, v)) << text;
  return v;
}

std::string Text(const VTDateTime& v) {
  char out[48];
  FormatDateTimeText(v, out);
  return out;
}

struct OffsetCase {
  const char* from;
  DateOffsets offsets;
  const char* to;
};

// Shift then clamp, as the run does; dates inside the range are not clamped.
TEST(DateOffset, AddOffsetTable) {
  // A day that the target month lacks runs over into the next month instead of stopping at the
  // month's end: 2012-01-31 plus one month is 31 February, which becomes 2 March in a leap year
  // and 3 March in 2010.
  const OffsetCase cases[] = {
      {"2010-12-31 23:59:59", {0, 0, 0, 0, 0, 1}, "2011-01-01 00:00:00"},
      {"2011-01-01 00:00:00", {0, 0, 0, 0, 0, -1}, "2010-12-31 23:59:59"},
      {"2010-05-01 02:00:00", {0, 0, 0, -3, 0, 0}, "2010-04-30 23:00:00"},
      {"2010-01-01 02:00:00", {0, 0, 0, -3, 0, 0}, "2009-12-31 23:00:00"},
      {"2010-02-28 23:00:00", {0, 0, 0, 3, 0, 0}, "2010-03-01 02:00:00"},
      {"2012-02-28 23:00:00", {0, 0, 0, 3, 0, 0}, "2012-02-29 02:00:00"},
      {"2012-02-29 00:00:00", {1, 0, 0, 0, 0, 0}, "2013-03-01 00:00:00"},
      {"2012-01-31 00:00:00", {0, 1, 0, 0, 0, 0}, "2012-03-02 00:00:00"},
      {"2010-01-31 00:00:00", {0, 1, 0, 0, 0, 0}, "2010-03-03 00:00:00"},
      {"2010-11-15 00:00:00", {0, 3, 0, 0, 0, 0}, "2011-02-15 00:00:00"},
      {"2010-02-15 00:00:00", {0, -3, 0, 0, 0, 0}, "2009-11-15 00:00:00"},
      {"2010-01-31 00:00:00", {0, 0, 30, 0, 0, 0}, "2010-03-02 00:00:00"},
      {"2010-03-01 00:00:00", {0, 0, -30, 0, 0, 0}, "2010-01-30 00:00:00"},
      {"2010-03-05 00:00:00", {0, 0, -30, 0, 0, 0}, "2010-02-03 00:00:00"},
      {"2010-06-10 10:30:30", {0, 0, 0, 0, -90, -90}, "2010-06-10 08:59:00"},
      {"2010-06-10 10:30:30", {0, 0, 0, 0, 200, 200}, "2010-06-10 13:53:50"},
      {"2010-06-10 00:00:30", {0, 0, 0, 0, 0, -61}, "2010-06-09 23:59:29"},
      {"2000-02-28 12:00:00", {0, 0, 1, 0, 0, 0}, "2000-02-29 12:00:00"},
      {"1900-02-28 12:00:00", {0, 0, 1, 0, 0, 0}, "1900-03-01 12:00:00"},
      {"1600-06-01 12:00:00", {0, 0, 0, 0, 0, 0}, "1753-01-01 00:00:00"},
      {"1600-06-01 12:00:00", {297, 0, 0, 0, 0, 0}, "2050-01-01 00:00:00"},
      {"2050-12-31 23:00:00", {0, 0, 0, 2, 0, 0}, "2050-12-31 23:59:59"},
      {"1753-01-01 00:30:00", {0, 0, 0, -1, 0, 0}, "1753-01-01 00:00:00"},
  };
  for (const OffsetCase& c : cases) {
    VTDateTime out;
    const bool clamped = ShiftCaptureDate(At(c.from), c.offsets, &out);
    EXPECT_EQ(Text(out), c.to) << c.from;
    // The flag reports a starting date outside the range, not a clamped result: the rows that run
    // past the end of 2050 or before 1753 expect false. The start is also clamped before the
    // shift, since 1600 plus 297 years gives 2050 (1753 + 297) and not 1897.
    EXPECT_EQ(clamped, std::string(c.from).starts_with("1600")) << c.from;
    EXPECT_FALSE(out.hasTime);
  }
}

TEST(DateOffset, AddOffsetKeepsFractionAndZone) {
  VTDateTime v = At("2010-06-10 10:00:00");
  v.hasFraction = true, v.fraction = 1234, v.hasZone = true, v.zoneHours = 2, v.hasTime = true;
  AddOffset(v, 0, 0, 0, 5, 0, 0);
  EXPECT_EQ(Text(v), "2010-06-10 15:00:00");
  EXPECT_EQ(v.fraction, 1234);
  EXPECT_TRUE(v.hasZone);
  EXPECT_EQ(v.zoneHours, 2);
  // It was set to true above, so this shows that AddOffset itself resets it.
  EXPECT_FALSE(v.hasTime);
}

// A day's shift keeps the wall clock; the time value then counts 23 hours.
TEST(DateOffset, DaylightSavingChangeKeepsWallClock) {
  const char* old = std::getenv("TZ");
  // Copied because a later setenv may invalidate the text that getenv pointed to; afterwards old
  // serves only as a null check.
  const std::string saved = old ? old : "";
  setenv("TZ", "Europe/Berlin", 1);
  // Makes the C library take up the new TZ before any time is converted.
  tzset();
  VTDateTime v = At("2010-03-27 12:00:00");
  int64_t before = 0, after = 0;
  v.ToTime(before);
  AddOffset(v, 0, 0, 0, 24, 0, 0);
  EXPECT_EQ(Text(v), "2010-03-28 12:00:00");
  v.ToTime(after);
  // Clocks went from 02:00 to 03:00 on that night, so noon to noon is 82800 seconds.
  EXPECT_EQ(after - before, 23 * 3600);
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  // Later tests in this process need the former zone back. The checks above are all EXPECTs, which
  // do not return early, so a failure still reaches this restore.
  tzset();
}

struct PickerCase {
  const char* captured;
  DateOffsets start;
  const char* pickedDate;  // the date picker as shown, or null
  const char* pickedTime;  // the time picker after the user's edit
  DateOffsets expected;
  const char* preview;
};

// The pickers work the offsets out field by field (date part, then time part);
// the carries turn them back into the picked moment.
TEST(DateOffset, OffsetsFromPickers) {
  // First row: 11:10 minus 10:50 by field is +1 hour and -40 minutes. Last row: 31 January to 1
  // March is +2 months and -30 days, by way of 31 March.
  const PickerCase cases[] = {
      {"2010-05-15 10:50:00", {}, nullptr, "11:10:00", {0, 0, 0, 1, -40, 0}, "2010-05-15 11:10:00"},
      {"2010-05-15 22:00:00", {0, 0, 0, 5, 0, 0}, "2010-05-16", "04:00:00", {0, 0, 1, -18, 0, 0},
       "2010-05-16 04:00:00"},
      {"2010-01-31 00:00:00", {}, "2010-03-01", nullptr, {0, 2, -30, 0, 0, 0}, "2010-03-01 00:00:00"},
  };
  for (const PickerCase& c : cases) {
    const VTDateTime captured = At(c.captured);
    DateOffsets o = c.start;
    VTDateTime shown;
    ShiftCaptureDate(captured, o, &shown);
    // The date picker starts from the shifted date, not the captured one. In the second row 22:00
    // plus 5 hours already shows 16 May.
    int y = shown.year, mo = shown.month, d = shown.day;
    if (c.pickedDate) std::sscanf(c.pickedDate, "%d-%d-%d", &y, &mo, &d);
    // Runs even when only the time was edited, because the hour offset about to be replaced may
    // have carried the date over midnight. That carry has to move into the day offset first: 22:00
    // with +1 day and -18 hours is 04:00 on the 16th.
    OffsetsFromPickedDate(captured, y, mo, d, o);
    if (c.pickedTime) {
      int h = 0, mi = 0, s = 0;
      std::sscanf(c.pickedTime, "%d:%d:%d", &h, &mi, &s);
      OffsetsFromPickedTime(captured, h, mi, s, o);
    }
    EXPECT_EQ(o, c.expected) << c.captured;
    VTDateTime preview;
    ShiftCaptureDate(captured, o, &preview);
    EXPECT_EQ(Text(preview), c.preview) << c.captured;
  }
}

TEST(DateOffset, PickerOffsetsClampToSpinRanges) {
  DateOffsets o;
  OffsetsFromPickedDate(At("1753-01-01 00:00:00"), 2050, 12, 31, o);
  // The widest distance inside the date range, 2050 - 1753 = 297 years, just fits the year limit.
  EXPECT_EQ(o, (DateOffsets{297, 11, 30, 0, 0, 0}));
  EXPECT_EQ(ClampOffsets({-400, 20, -40, 30, -70, 70}), (DateOffsets{-297, 11, -30, 23, -59, 59}));
}

TEST(DateOffset, ParseRefusesOutOfRangeFields) {
  VTDateTime v;
  // Besides ranges and leap years, the layout must match exactly: a one-digit month, a T
  // separator, an empty text and a surplus digit are all refused.
  for (const char* bad : {"2010-02-29 00:00:00", "2010-13-01 00:00:00", "2010-01-01 24:00:00", "2010-01-01 00:60:00",
                          "2010-1-01 00:00:00", "2010-01-01T00:00:00", "", "2010-01-01 00:00:000"})
    EXPECT_FALSE(ParseDateTimeText(bad, v)) << bad;
  EXPECT_TRUE(ParseDateTimeText("2012-02-29 23:59:59", v));
}

}  // namespace
