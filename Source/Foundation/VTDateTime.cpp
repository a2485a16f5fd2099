/*
 * Holds a date and time as calendar fields with an optional fraction and zone offset, and converts
 * them to and from system time and ISO 8601 text. The `time` member caches the seconds value and
 * counts only while hasTime is set; ToTime fills it on demand. SetFromTime and the functions built
 * on it use the C library's local zone, whereas FieldsOfSeconds computes its fields without any
 * zone. Parsing resets the object first, then fills in as much as the text supplies.
 */
#include "Foundation/VTDateTime.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Foundation/StringUtils.h"

namespace {

// Filled on first use and kept from then on, so a later change to or from summer time does not
// show in GetLocalZoneOffset.
bool gLocalOffsetKnown = false;
int16_t gLocalHours = 0;
int16_t gLocalMinutes = 0;

// Offsets outside -12 to +14 hours count as 0. The hours carry the sign unless they are 0, in
// which case the minutes do: -12600 gives -3 and 30, -1800 gives 0 and -30.
void SplitOffset(long seconds, int16_t* hours, int16_t* minutes) {
  if (seconds < -43200 || seconds > 50400) seconds = 0;
  if (hours) *hours = static_cast<int16_t>(seconds / 3600);
  long rest = std::labs(seconds % 3600);
  if (minutes) *minutes = static_cast<int16_t>((rest + 30) / 60);
  if (minutes && seconds < 0 && seconds > -3600) *minutes = static_cast<int16_t>(-*minutes);
}

void FieldsToTm(const VTDateTime& d, struct tm& tm) {
  std::memset(&tm, 0, sizeof tm);
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  tm.tm_hour = d.hour;
  tm.tm_min = d.minute;
  tm.tm_sec = d.second;
  // -1 lets mktime decide whether summer time applies on that date.
  tm.tm_isdst = -1;
}

// sscanf over exactly the first `width` characters of `text`; answers the count of
// conversions and leaves `text` unchanged.
template <typename... T>
int ScanFixed(const std::string& text, size_t width, const char* format, T*... out) {
  if (text.size() < width) return 0;
  std::string head = text.substr(0, width);
  return std::sscanf(head.c_str(), format, out...);
}

// "hh:mm" not followed by a digit or by ":" (the seconds of a longer form).
bool IsHourMinute(const std::string& t) {
  auto digit = [&](size_t i) { return i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); };
  // "12:30" and "12:30+02:00" pass. "12:305" and "12:30:4" do not, and FromISOString then keeps
  // the date alone.
  return digit(0) && digit(1) && t.size() >= 5 && t[2] == ':' && digit(3) && digit(4) &&
         (t.size() == 5 || (!digit(5) && t[5] != ':'));
}

}  // namespace

// A replaceable hook, whose default answers with the cached local offset.
VTDateTime::ZoneProvider VTDateTime::sZoneProvider = [](int16_t* h, int16_t* m) {
  VTDateTime::GetLocalZoneOffset(h, m);
};

void VTDateTime::GetLocalZoneOffset(int16_t* hours, int16_t* minutes) {
  if (!gLocalOffsetKnown) {
    time_t now = ::time(nullptr);
    struct tm tm;
    if (localtime_r(&now, &tm)) SplitOffset(tm.tm_gmtoff, &gLocalHours, &gLocalMinutes);
    gLocalOffsetKnown = true;
  }
  if (hours) *hours = gLocalHours;
  if (minutes) *minutes = gLocalMinutes;
}

void VTDateTime::CallAdjustHook(int16_t* hours, int16_t* minutes) {
  int16_t h = 0, m = 0;
  // With no provider set, the offset is 0:00.
  if (sZoneProvider) sZoneProvider(&h, &m);
  if (hours) *hours = h;
  if (minutes) *minutes = m;
}

void VTDateTime::ZoneOffsetAt(int64_t t, int16_t* hours, int16_t* minutes) {
  time_t tt = static_cast<time_t>(t);
  struct tm tm;
  if (!localtime_r(&tt, &tm)) {
    CallAdjustHook(hours, minutes);
    return;
  }
  SplitOffset(tm.tm_gmtoff, hours, minutes);
}

void VTDateTime::SetFromTime(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  struct tm tm;
  // A time the library cannot convert leaves the object as it was.
  if (!localtime_r(&tt, &tm)) return;
  year = static_cast<int16_t>(tm.tm_year + 1900);
  month = static_cast<uint16_t>(tm.tm_mon + 1);
  day = static_cast<uint16_t>(tm.tm_mday);
  hour = static_cast<uint16_t>(tm.tm_hour);
  minute = static_cast<uint16_t>(tm.tm_min);
  second = static_cast<uint16_t>(tm.tm_sec);
  hasFraction = false;
  fraction = 0;
  // The offset in force on that date, not today's: a winter date stays in winter time.
  SplitOffset(tm.tm_gmtoff, &zoneHours, &zoneMinutes);
  hasZone = true;
  time = t;
  hasTime = true;
  dateOnly = false;
}

void VTDateTime::SetToNow() { SetFromTime(static_cast<int64_t>(::time(nullptr))); }

void VTDateTime::SetToToday() {
  SetToNow();
  hour = minute = second = 0;
  // `time` still holds the present moment, so it is marked stale and ToTime will work out midnight
  // from the fields.
  hasTime = false;
}

void VTDateTime::SetToNowPlusSeconds(int64_t s) {
  VTDateTime now;
  now.SetToNow();
  time_t tt = static_cast<time_t>(now.time);
  struct tm tm;
  if (!localtime_r(&tt, &tm)) return;
  int64_t a = s < 0 ? -s : s;
  int64_t days = 0, hours = 0, minutes = 0;
  // Splits the amount into calendar units: 90061 becomes 1 day, 1 hour, 1 minute and 1 second. For
  // a negative s each part is subtracted.
  int64_t seconds = a % 60;
  if (a < 3600) {
    minutes = a / 60;
  } else {
    int64_t rest = a;
    if (a >= 86400) {
      days = a / 86400;
      rest = a % 86400;
    }
    hours = rest / 3600;
    minutes = (rest % 3600) / 60;
  }
  int sign = s < 0 ? -1 : 1;
  tm.tm_mday += static_cast<int>(sign * days);
  tm.tm_hour += static_cast<int>(sign * hours);
  tm.tm_min += static_cast<int>(sign * minutes);
  tm.tm_sec += static_cast<int>(sign * seconds);
  tm.tm_isdst = -1;
  // mktime brings fields that ran over back into range, such as day 32 or minute -5. If it fails,
  // the object stays unchanged.
  time_t result = mktime(&tm);
  if (result == static_cast<time_t>(-1)) return;
  SetFromTime(static_cast<int64_t>(result));
}

bool VTDateTime::ToTime(int64_t& t) {
  // The cached value wins, so code that changes the fields must clear hasTime. Otherwise the
  // fields are read as local time, and zoneHours and zoneMinutes play no part.
  if (hasTime) {
    t = time;
    return true;
  }
  struct tm tm;
  FieldsToTm(*this, tm);
  time_t result = mktime(&tm);
  time = static_cast<int64_t>(result);
  hasTime = true;
  t = time;
  return true;
}

void VTDateTime::ToTm(struct tm& out) const {
  FieldsToTm(*this, out);
  // Called for its side effect: it normalises the fields and fills in the weekday, the day of the
  // year and the summer time flag.
  mktime(&out);
}

// Compares the fields from the year down to the fraction. Zones are ignored, so the result is an
// order in time only when both values share one offset.
bool VTDateTime::IsEarlier(const VTDateTime& a, const VTDateTime& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  if (a.day != b.day) return a.day < b.day;
  if (a.hour != b.hour) return a.hour < b.hour;
  if (a.minute != b.minute) return a.minute < b.minute;
  if (a.second != b.second) return a.second < b.second;
  return a.fraction < b.fraction;
}

// Swapping the arguments instead of negating keeps equal values neither earlier nor later.
bool VTDateTime::IsLater(const VTDateTime& a, const VTDateTime& b) { return IsEarlier(b, a); }

bool VTDateTime::IsLaterDate(int y1, int m1, int d1, int y2, int m2, int d2) {
  if (y1 != y2) return y1 > y2;
  if (m1 != m2) return m1 > m2;
  return d1 > d2;
}

void VTDateTime::ToISOString(std::string& out, bool dateOnly) const {
  if (dateOnly) {
    out = StringPrintf("%04d-%02d-%02d", year, month, day);
    return;
  }
  out = StringPrintf("%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
  // The fraction counts ten-thousandths, and trailing zeros are dropped down to two digits: 1234
  // gives .1234, 1230 gives .123 and 5000 gives .50.
  if (hasFraction) {
    if (fraction % 10 != 0)
      out += StringPrintf(".%04d", fraction);
    else if ((fraction / 10) % 10 != 0)
      out += StringPrintf(".%03d", fraction / 10);
    else
      out += StringPrintf(".%02d", fraction / 100);
  }
  // One sign stands for both parts, so 0 hours and -30 minutes print as -00:30.
  if (hasZone)
    out += StringPrintf("%c%02d:%02d", zoneHours < 0 || zoneMinutes < 0 ? '-' : '+', std::abs(zoneHours),
                        std::abs(zoneMinutes));
}

// Returns false only when no date can be read, and the fields then keep the defaults set below. A
// missing or unreadable time still returns true, with dateOnly set and gotTime false.
bool VTDateTime::FromISOString(const std::string& text, bool* gotTime) {
  year = 0;
  month = 1;
  day = 1;
  hour = minute = second = 0;
  hasFraction = false;
  fraction = 0;
  hasZone = false;
  zoneHours = zoneMinutes = 0;
  time = 0;
  hasTime = false;
  dateOnly = true;
  if (gotTime) *gotTime = false;

  int y = 0, mo = 0, d = 0;
  size_t used = 0;
  // The dashed form is tried first; a compact date fails it at the first dash and falls through to
  // the eight-digit form.
  if (ScanFixed(text, 10, "%04d-%02d-%02d", &y, &mo, &d) == 3)
    used = 10;
  else if (ScanFixed(text, 8, "%04d%02d%02d", &y, &mo, &d) == 3)
    used = 8;
  else
    return false;
  year = static_cast<int16_t>(y);
  month = static_cast<uint16_t>(mo);
  day = static_cast<uint16_t>(d);

  std::string rest = text.size() > used ? text.substr(used) : std::string();
  if (rest.empty()) return true;
  if (rest[0] == 'T') rest.erase(0, 1);
  TrimString(rest, kWhiteSpace);

  int h = 0, mi = 0, s = 0;
  size_t pos;
  if (ScanFixed(rest, 8, "%02d:%02d:%02d", &h, &mi, &s) == 3)
    pos = 8;
  else if (ScanFixed(rest, 6, "%02d%02d%02d", &h, &mi, &s) == 3)
    pos = 6;
  else if (IsHourMinute(rest) && ScanFixed(rest, 5, "%02d:%02d", &h, &mi) == 2)
    pos = 5;  // XMP's hh:mm form, seconds left out
  else
    return true;
  hour = static_cast<uint16_t>(h);
  minute = static_cast<uint16_t>(mi);
  second = static_cast<uint16_t>(s);
  dateOnly = false;
  if (gotTime) *gotTime = true;

  if (pos < rest.size() && (rest[pos] == '.' || rest[pos] == ',')) {
    ++pos;
    int digits = 0, value = 0;
    while (pos < rest.size() && std::isdigit(static_cast<unsigned char>(rest[pos]))) {
      // Digits after the fourth are dropped without rounding but still skipped, so the zone behind
      // them is found.
      if (digits < 4) value = value * 10 + (rest[pos] - '0');
      ++digits;
      ++pos;
    }
    if (digits > 0) {
      static const int kScale[5] = {0, 1000, 100, 10, 1};
      // Scales short fractions up to ten-thousandths: ".5" gives 5 * 1000 = 5000.
      fraction = static_cast<uint16_t>(value * kScale[digits < 4 ? digits : 4]);
      hasFraction = true;
    }
  }

  if (pos < rest.size() && (rest[pos] == 'Z' || rest[pos] == 'z')) {
    // UTC: a zone of its own, not the absence of one.
    hasZone = true;
    zoneHours = zoneMinutes = 0;
    return true;
  }
  if (pos < rest.size() && (rest[pos] == '+' || rest[pos] == '-')) {
    bool negative = rest[pos] == '-';
    std::string zone = rest.substr(pos + 1);
    int zh = 0, zm = 0;
    // Tries hh:mm, then hhmm, then hh alone, each over no more characters than the text has.
    int got = ScanFixed(zone, zone.size() < 5 ? zone.size() : 5, "%02d:%02d", &zh, &zm);
    if (got != 2) {
      zm = 0;
      got = ScanFixed(zone, zone.size() < 4 ? zone.size() : 4, "%02d%02d", &zh, &zm);
    }
    if (got != 2) {
      zm = 0;
      got = ScanFixed(zone, zone.size() < 2 ? zone.size() : 2, "%02d", &zh);
    }
    if (got >= 1) {
      zoneHours = static_cast<int16_t>(negative ? -zh : zh);
      // The same sign rule as SplitOffset: "-03:30" gives -3 and 30, "-00:30" gives 0 and -30.
      zoneMinutes = static_cast<int16_t>(negative && zh == 0 ? -zm : zm);
      hasZone = true;
    }
  }
  return true;
}

void VTDateTime::GetFractionString(std::string& out) const {
  out.clear();
  if (!hasFraction) return;
  // Rounds ten-thousandths to milliseconds: 1235 gives "124". When the last digit is 0 two digits
  // are enough, so 5000 gives "50".
  int ms = (fraction + 5) / 10;
  if (ms % 10 != 0)
    out = StringPrintf("%03d", ms);
  else
    out = StringPrintf("%02d", (fraction + 5) / 100);
}

void VTDateTime::GetHundredthsString(std::string& out) const {
  out.clear();
  // Rounds to the nearest hundredth: 1250 gives "13".
  if (hasFraction) out = StringPrintf("%02d", (fraction + 50) / 100);
}

void VTDateTime::CivilFromDays(int64_t days, int64_t& y, int64_t& m, int64_t& d) {
  // Moves day 0 from 1970-01-01 to 0000-03-01. With years starting in March the leap day falls at
  // the end, and the calendar repeats every 146097 days (400 years).
  days += 719468;
  // Rounds towards minus infinity, so that doe stays within 0 to 146096 for earlier dates too.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March year before, hence the added 1. Day 0 ends with yoe
  // 369, era 4 and m 1, so 369 + 1600 + 1 = 1970.
  y = yoe + era * 400 + (m <= 2);
}

bool VTDateTime::FieldsOfSeconds(int64_t t, VTDateTime* out) {
  // Outside these the year would not fit its field (and no camera's clock reads so).
  constexpr int64_t kFirst = -62135596800LL, kLast = 253402300799LL;  // 0001-01-01, 9999-12-31
  if (!out || t < kFirst || t > kLast) return false;
  int64_t days = t / 86400, secs = t % 86400;
  // Division truncates towards zero, so a time before 1970 borrows a day: -1 becomes day -1 with
  // 86399 seconds, which is 1969-12-31 23:59:59.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  int64_t y = 0, m = 0, d = 0;
  CivilFromDays(days, y, m, d);
  *out = VTDateTime();
  out->year = int16_t(y);
  out->month = uint16_t(m);
  out->day = uint16_t(d);
  out->hour = uint16_t(secs / 3600);
  out->minute = uint16_t(secs / 60 % 60);
  out->second = uint16_t(secs % 60);
  return true;
}
