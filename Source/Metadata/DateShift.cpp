/*
 * Moves wall-clock dates by a number of seconds, in a VTDateTime and in EXIF, XMP and IIM text,
 * leaving time zones alone. Each shift reads its input into Fields, checks them with Valid(), and
 * lets Move() turn them into seconds since 1970, add the shift and split the sum again. The result
 * is written back in the style it came in, and a failure returns false before the caller's output
 * is touched.
 */
#include "Metadata/DateShift.h"

#include <cctype>
#include <cstdio>

#include "Foundation/VTDateTime.h"

namespace {

constexpr int64_t kDay = 86400;

// Days since 1970-01-01 in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 is year 1969 here: era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 -
  // 719468 is 0.
  return era * 146097 + doe - 719468;
}

int DaysInMonth(int64_t y, int64_t m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

struct Fields {
  int64_t y = 0, mo = 1, d = 1, h = 0, mi = 0, s = 0;
};

bool Valid(const Fields& f) {
  // The month is checked before DaysInMonth() uses it as an index. A leap second, 60, is refused.
  return f.y >= 1 && f.y <= 9999 && f.mo >= 1 && f.mo <= 12 && f.d >= 1 && f.d <= DaysInMonth(f.y, f.mo) &&
         f.h >= 0 && f.h <= 23 && f.mi >= 0 && f.mi <= 59 && f.s >= 0 && f.s <= 59;
}

int64_t Seconds(const Fields& f) { return DaysFromCivil(f.y, f.mo, f.d) * kDay + f.h * 3600 + f.mi * 60 + f.s; }

// The fields `seconds` later; false when the year leaves 1 to 9999.
bool Move(Fields& f, int64_t seconds) {
  int64_t t = 0;
  if (__builtin_add_overflow(Seconds(f), seconds, &t)) return false;
  int64_t days = t / kDay, rest = t % kDay;
  // Division rounds toward zero, so times before 1970 need a borrow: t = -1 gives day 0 and rest
  // -1, corrected to day -1 and 86399, that is 23:59:59.
  if (rest < 0) rest += kDay, --days;
  Fields g;
  VTDateTime::CivilFromDays(days, g.y, g.mo, g.d);
  g.h = rest / 3600, g.mi = rest / 60 % 60, g.s = rest % 60;
  if (!Valid(g)) return false;
  f = g;
  return true;
}

// n digits at text[at]; false when any is not a digit.
bool Digits(const std::string& text, size_t at, size_t n, int64_t& out) {
  if (at + n > text.size()) return false;
  out = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

Fields FromValue(const VTDateTime& v) {
  Fields f;
  f.y = v.year, f.mo = v.month, f.d = v.day, f.h = v.hour, f.mi = v.minute, f.s = v.second;
  return f;
}

}  // namespace

int64_t WallClockSecondsBetween(const VTDateTime& from, const VTDateTime& to) {
  return Seconds(FromValue(to)) - Seconds(FromValue(from));
}

bool ShiftWallClock(VTDateTime& value, int64_t seconds) {
  Fields f = FromValue(value);
  if (!Valid(f) || !Move(f, seconds)) return false;
  value.year = int16_t(f.y), value.month = uint16_t(f.mo), value.day = uint16_t(f.d);
  value.hour = uint16_t(f.h), value.minute = uint16_t(f.mi), value.second = uint16_t(f.s);
  value.hasTime = false;
  return true;
}

// Reads and writes exactly 19 bytes without a terminator; the input is copied first, so both
// pointers may name the same buffer. "2022:08:02 23:59:30" moved by 45 becomes "2022:08:03
// 00:00:15".
bool ShiftExifDateText(const char* text19, int64_t seconds, char* out19) {
  const std::string text(text19, 19);
  Fields f;
  if (!Digits(text, 0, 4, f.y) || text[4] != ':' || !Digits(text, 5, 2, f.mo) || text[7] != ':' ||
      !Digits(text, 8, 2, f.d) || text[10] != ' ' || !Digits(text, 11, 2, f.h) || text[13] != ':' ||
      !Digits(text, 14, 2, f.mi) || text[16] != ':' || !Digits(text, 17, 2, f.s) || !Valid(f) || !Move(f, seconds))
    return false;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d:%02d:%02d %02d:%02d:%02d", int(f.y), int(f.mo), int(f.d), int(f.h),
                int(f.mi), int(f.s));
  for (int i = 0; i < 19; ++i) out19[i] = buffer[i];
  return true;
}

bool ShiftXMPDateText(const std::string& text, int64_t seconds, std::string& out) {
  Fields f;
  // Some programs write the EXIF style ("2022:08:02 17:25:17"): it moves as written.
  const char dash = text.size() > 4 && text[4] == ':' ? ':' : '-';
  // The length test stands before the later positions are read; a year, or a year and month, alone
  // is refused.
  if (!Digits(text, 0, 4, f.y) || text.size() < 10 || text[4] != dash || !Digits(text, 5, 2, f.mo) ||
      text[7] != dash || !Digits(text, 8, 2, f.d))
    return false;
  size_t at = 10;
  bool hasTime = false, hasSeconds = false;
  const char mark = at < text.size() ? text[at] : 'T';
  if (at < text.size() && (mark == 'T' || (dash == ':' && mark == ' '))) {
    if (!Digits(text, at + 1, 2, f.h) || text.size() < at + 6 || text[at + 3] != ':' ||
        !Digits(text, at + 4, 2, f.mi))
      return false;
    hasTime = true;
    at += 6;
    if (at < text.size() && text[at] == ':') {
      if (!Digits(text, at + 1, 2, f.s)) return false;
      hasSeconds = true;
      at += 3;
    }
  }
  // What follows (fraction, zone) is kept as written, but must look like them.
  const std::string tail = text.substr(at);
  if (!hasTime && !tail.empty()) return false;
  for (char c : tail)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != ',' && c != '+' && c != '-' && c != ':' &&
        c != 'Z')
      return false;
  if (!Valid(f)) return false;
  // A date without a time moves by whole days, cut toward zero: 90000 seconds count as 86400, and
  // 3600 as 0, which returns false.
  const int64_t by = hasTime ? seconds : seconds / kDay * kDay;
  if (by == 0 || !Move(f, by)) return false;
  // A text without seconds gains them if the shift needs them: 17:25 plus 30 becomes 17:25:30,
  // while plus 3600 it stays short as 18:25.
  if (!hasSeconds && f.s != 0) hasSeconds = true;
  char buffer[40];
  if (!hasTime)
    std::snprintf(buffer, sizeof buffer, "%04d%c%02d%c%02d", int(f.y), dash, int(f.mo), dash, int(f.d));
  else if (hasSeconds)
    std::snprintf(buffer, sizeof buffer, "%04d%c%02d%c%02d%c%02d:%02d:%02d", int(f.y), dash, int(f.mo), dash, int(f.d),
                  mark, int(f.h), int(f.mi), int(f.s));
  else
    std::snprintf(buffer, sizeof buffer, "%04d%c%02d%c%02d%c%02d:%02d", int(f.y), dash, int(f.mo), dash, int(f.d), mark,
                  int(f.h), int(f.mi));
  out = buffer + tail;
  return true;
}

// `date` and `time` are written after all checks, so they change together or not at all. A shift
// past midnight carries into the date: "20220802" and "233000+0200" plus 3600 become "20220803"
// and "003000+0200". With `time` null the date moves by whole days.
bool ShiftIIMDateText(std::string& date, std::string* time, int64_t seconds) {
  Fields f;
  if (date.size() != 8 || !Digits(date, 0, 4, f.y) || !Digits(date, 4, 2, f.mo) || !Digits(date, 6, 2, f.d))
    return false;
  std::string tail;
  if (time) {
    const std::string& t = *time;
    if (t.size() < 6 || !Digits(t, 0, 2, f.h) || !Digits(t, 2, 2, f.mi) || !Digits(t, 4, 2, f.s)) return false;
    tail = t.substr(6);
    int64_t zone = 0;
    // The zone is absent or a sign with four digits; its form is checked but its value goes
    // unused, since the shift moves the clock alone.
    if (!tail.empty() && ((tail[0] != '+' && tail[0] != '-') || tail.size() != 5 || !Digits(tail, 1, 4, zone)))
      return false;
  }
  if (!Valid(f)) return false;
  const int64_t by = time ? seconds : seconds / kDay * kDay;
  if (by == 0 || !Move(f, by)) return false;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", int(f.y), int(f.mo), int(f.d));
  date = buffer;
  if (time) {
    std::snprintf(buffer, sizeof buffer, "%02d%02d%02d", int(f.h), int(f.mi), int(f.s));
    *time = buffer + tail;
  }
  return true;
}
