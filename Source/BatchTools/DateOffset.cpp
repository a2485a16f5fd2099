/*
 * Does the calendar arithmetic for shifting capture times and converts between dates and their
 * fixed text form. ShiftCaptureDate is the core path: it brings the captured date into the
 * permitted range, adds the offsets through AddOffset, and brings the result into range again.
 * GetAdjustedCaptureTime feeds it from a document's item. The OffsetsFromPicked functions go the
 * other way and derive offsets from a date or time the user picked.
 */
#include "BatchTools/DateOffset.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Document/SKDocAccess.h"

namespace {

// Floor division: the remainder is never negative.
void Carry(int64_t& value, int64_t base, int64_t& carry) {
  int64_t q = value / base;
  int64_t r = value % base;
  // C++ division rounds towards zero, so a negative remainder is moved up by one base: -5 seconds
  // with base 60 becomes 55 with a carry of -1.
  if (r < 0) {
    r += base;
    --q;
  }
  value = r;
  carry += q;
}

bool IsLeap(int64_t year) { return (year % 400 == 0) || (year % 4 == 0 && year % 100 != 0); }

// The month must be 1 to 12, as it indexes the array directly.
int64_t MonthLength(int64_t year, int64_t month) {
  static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kLengths[month - 1];
}

VTDateTime Make(int year, int month, int day, int hour, int minute, int second) {
  VTDateTime v;
  v.year = int16_t(year);
  v.month = uint16_t(month);
  v.day = uint16_t(day);
  v.hour = uint16_t(hour);
  v.minute = uint16_t(minute);
  v.second = uint16_t(second);
  return v;
}

}  // namespace

// Works from seconds up to days, then settles year and month before the days, because month
// lengths depend on both. A day too large for its month runs over into the next: 2024-01-31 plus
// one month is day 31 of February, which has 29 days, and ends as 2024-03-02.
void AddOffset(VTDateTime& value, int years, int months, int days, int hours, int minutes, int seconds) {
  int64_t carryMinutes = minutes, carryHours = hours, carryDays = days;
  int64_t s = int64_t(value.second) + seconds;
  Carry(s, 60, carryMinutes);
  int64_t mi = int64_t(value.minute) + carryMinutes;
  Carry(mi, 60, carryHours);
  int64_t h = int64_t(value.hour) + carryHours;
  Carry(h, 24, carryDays);
  int64_t y = int64_t(value.year) + years;
  // The month is counted from 0 during the carry, so December plus one month gives 12, which
  // becomes 0 with a year carried, then January.
  int64_t mo = int64_t(value.month) + months - 1;
  Carry(mo, 12, y);
  ++mo;
  int64_t d = int64_t(value.day) + carryDays;
  // Whole 400-year cycles first (146097 days each), so a huge offset stays cheap.
  constexpr int64_t kCycle = 146097;
  if (d > kCycle || d < -kCycle) {
    int64_t cycles = d / kCycle;
    d -= cycles * kCycle;
    y += cycles * 400;
  }
  while (d > MonthLength(y, mo)) {
    d -= MonthLength(y, mo);
    if (++mo > 12) mo = 1, ++y;
  }
  // Day 0 is the last day of the month before: 2023-03-01 minus one day steps back to February and
  // adds its 28 days.
  while (d < 1) {
    if (--mo < 1) mo = 12, --y;
    d += MonthLength(y, mo);
  }
  // The year is limited before the narrowing cast, so an extreme offset stops at the int16 limits
  // and does not wrap.
  value.year = int16_t(std::clamp<int64_t>(y, INT16_MIN, INT16_MAX));
  value.month = uint16_t(mo);
  value.day = uint16_t(d);
  value.hour = uint16_t(h);
  value.minute = uint16_t(mi);
  value.second = uint16_t(s);
  value.hasTime = false;
}

VTDateTime CaptureDateLowerBound() { return Make(1753, 1, 1, 0, 0, 0); }
VTDateTime CaptureDateUpperBound() { return Make(2050, 12, 31, 23, 59, 59); }

bool ClampCaptureDate(VTDateTime& value) {
  const VTDateTime low = CaptureDateLowerBound(), high = CaptureDateUpperBound();
  if (VTDateTime::IsEarlier(value, low)) {
    value = low;
    return true;
  }
  if (VTDateTime::IsLater(value, high)) {
    value = high;
    return true;
  }
  return false;
}

// The answer tells whether the captured date itself was out of range; limiting the shifted result
// is not reported. A date in 1700 first becomes 1753-01-01, and with two years added yields
// 1755-01-01 and true.
bool ShiftCaptureDate(const VTDateTime& captured, const DateOffsets& offsets, VTDateTime* out) {
  *out = captured;
  const bool clamped = ClampCaptureDate(*out);
  AddOffset(*out, offsets);
  ClampCaptureDate(*out);
  return clamped;
}

// Writes out only if the item's image info can be had.
bool GetAdjustedCaptureTime(KIVPrefs* prefs, CSKDoc* document, uint32_t cell, const DateOffsets& offsets,
                            VTDateTime* out) {
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(prefs, document, cell, info);
  if (!info) return false;
  VTDateTime captured;
  SKDoc_ItemCaptureTime(prefs, document, cell, &captured);
  return ShiftCaptureDate(captured, offsets, out);
}

// 297 is the distance between the bounding years 1753 and 2050. The other limits are the largest
// gap between two values of the same field, such as 11 between months 1 and 12.
DateOffsets ClampOffsets(const DateOffsets& o) {
  DateOffsets c;
  c.years = std::clamp(o.years, -297, 297);
  c.months = std::clamp(o.months, -11, 11);
  c.days = std::clamp(o.days, -30, 30);
  c.hours = std::clamp(o.hours, -23, 23);
  c.minutes = std::clamp(o.minutes, -59, 59);
  c.seconds = std::clamp(o.seconds, -59, 59);
  return c;
}

// Takes the difference field by field, without borrowing. From 2020-12-31 to 2021-01-01 that is +1
// year, -11 months and -30 days, which AddOffset adds back to the picked date, as it sums each
// field before normalising.
void OffsetsFromPickedDate(const VTDateTime& captured, int year, int month, int day, DateOffsets& offsets) {
  offsets.years = std::clamp(year - int(captured.year), -297, 297);
  offsets.months = std::clamp(month - int(captured.month), -11, 11);
  offsets.days = std::clamp(day - int(captured.day), -30, 30);
}

void OffsetsFromPickedTime(const VTDateTime& captured, int hour, int minute, int second, DateOffsets& offsets) {
  offsets.hours = std::clamp(hour - int(captured.hour), -23, 23);
  offsets.minutes = std::clamp(minute - int(captured.minute), -59, 59);
  offsets.seconds = std::clamp(second - int(captured.second), -59, 59);
}

// Accepts exactly 19 characters in the layout below and leaves out untouched on failure.
bool ParseDateTimeText(const char* text, VTDateTime& out) {
  if (!text || std::strlen(text) != 19) return false;
  static const char kLayout[] = "dddd-dd-dd dd:dd:dd";
  for (int i = 0; i < 19; ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kLayout[i] == 'd' ? !digit : text[i] != kLayout[i]) return false;
  }
  auto num = [&](int at, int len) {
    int v = 0;
    for (int i = 0; i < len; ++i) v = v * 10 + (text[at + i] - '0');
    return v;
  };
  const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
  // The month test must come before MonthLength, which would otherwise index outside its table.
  if (mo < 1 || mo > 12 || d < 1 || d > MonthLength(y, mo) || h > 23 || mi > 59 || s > 59) return false;
  out = Make(y, mo, d, h, mi, s);
  return true;
}

// Years 0 to 9999 come out in the layout that ParseDateTimeText reads. Even the widest field
// values need fewer than 48 characters.
void FormatDateTimeText(const VTDateTime& v, char out[48]) {
  std::snprintf(out, 48, "%04d-%02d-%02d %02d:%02d:%02d", int(v.year), int(v.month), int(v.day), int(v.hour),
                int(v.minute), int(v.second));
}
