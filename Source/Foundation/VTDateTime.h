// Calendar date and time with an optional fraction of a second (ten-thousandths),
// an optional zone offset and, once known, the matching seconds since 1970. Reads
// and writes the ISO 8601 text of XMP. Plain data; the holder owns it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class VTDateTime {
 public:
  // Fills the offset east of UTC in hours (with its sign) and minutes.
  using ZoneProvider = void (*)(int16_t* hours, int16_t* minutes);

  VTDateTime() = default;
  virtual ~VTDateTime() = default;

  void SetFromTime(int64_t t);
  // The calendar fields of `t` seconds counted from 1970-01-01 00:00 with no zone
  // applied (a camera's count of its own clock, or UTC); zone and stored time unset.
  // False, and `out` untouched, when the date falls outside the years 1 to 9999.
  static bool FieldsOfSeconds(int64_t t, VTDateTime* out);
  // The proleptic Gregorian date of `days` counted from 1970-01-01.
  static void CivilFromDays(int64_t days, int64_t& y, int64_t& m, int64_t& d);
  void SetToNow();
  void SetToToday();
  void SetToNowPlusSeconds(int64_t seconds);

  // The stored time, or the fields read as local time, converted and stored.
  bool ToTime(int64_t& t);
  void ToTm(struct tm& out) const;

  static bool IsEarlier(const VTDateTime& a, const VTDateTime& b);
  static bool IsLater(const VTDateTime& a, const VTDateTime& b);
  static bool IsLaterDate(int y1, int m1, int d1, int y2, int m2, int d2);

  void ToISOString(std::string& out, bool dateOnly = false) const;
  std::string ToISOString(bool dateOnly = false) const {
    std::string s;
    ToISOString(s, dateOnly);
    return s;
  }
  bool FromISOString(const std::string& text, bool* gotTime = nullptr);

  void GetFractionString(std::string& out) const;
  void GetHundredthsString(std::string& out) const;

  // The process's current local offset (taken once per process).
  static void GetLocalZoneOffset(int16_t* hours = nullptr, int16_t* minutes = nullptr);
  static void CallAdjustHook(int16_t* hours = nullptr, int16_t* minutes = nullptr);
  // The offset in force at time t, for dates on the other side of a DST change.
  static void ZoneOffsetAt(int64_t t, int16_t* hours, int16_t* minutes);

  int16_t year = 0;
  uint16_t month = 1;
  uint16_t day = 1;
  uint16_t hour = 0, minute = 0, second = 0;
  bool hasFraction = false;
  uint16_t fraction = 0;
  bool hasZone = false;
  // The zone's sign is its hours', or its minutes' when the hours are 0 ("-00:40").
  int16_t zoneHours = 0;
  int16_t zoneMinutes = 0;
  int64_t time = 0;
  bool hasTime = false;
  // Only the calendar date is known: hour, minute, second, fraction and zone mean
  // nothing (an IIM date without its time, an XMP date without a time).
  bool dateOnly = false;

 private:
  static ZoneProvider sZoneProvider;
};
