// Local calendar times of the dialogs: CTime, six wall-clock fields with second
// arithmetic and comparisons in the system time zone, and CDateTimeValue, the same
// fields with a status word, as date-time controls exchange them. Plain values;
// any thread (they read the process's time zone, set through TZ).
#pragma once

#include <cstdint>
#include <ctime>

class CTime {
 public:
  // 1 January 1970, 00:00:00.
  CTime() = default;
  // The local wall-clock time of the instant.
  explicit CTime(int32_t secondsSince1970);
  CTime(int year, int month, int day, int hour, int minute, int second);
  // The current local date and time.
  static CTime GetCurrentTime();

  int GetYear() const { return m_year; }
  int GetMonth() const { return m_month; }
  int GetDay() const { return m_day; }
  int GetHour() const { return m_hour; }
  int GetMinute() const { return m_minute; }
  int GetSecond() const { return m_second; }

  // Calendar arithmetic on the wall clock: the fields become the local time that
  // many seconds later (or earlier). A value that names no time is left as it was.
  CTime& operator+=(int seconds);
  CTime& operator-=(int seconds);
  CTime operator-(int seconds) const;

  // Compare the instants the two values name in the system time zone; a value
  // that names no instant compares equal to any other.
  bool operator>=(const CTime& other) const;
  bool operator<=(const CTime& other) const;
  bool operator>(const CTime& other) const;

  // The instant of the fields in the system time zone (mktime's normalisation of
  // fields out of their range); false when there is none.
  bool ToInstant(time_t& out) const;

 private:
  void SetFromInstant(time_t instant);
  int32_t m_second = 0;
  int32_t m_minute = 0;
  int32_t m_hour = 0;
  int32_t m_day = 1;
  int32_t m_month = 1;
  int32_t m_year = 1970;
};

class CDateTimeValue {
 public:
  // All fields 0.
  CDateTimeValue() = default;
  // Status 0 (valid).
  CDateTimeValue(int year, int month, int day, int hour, int minute, int second)
      : m_second(second), m_minute(minute), m_hour(hour), m_day(day), m_month(month), m_year(year) {}

  int GetYear() const { return m_year; }
  int GetMonth() const { return m_month; }
  int GetDay() const { return m_day; }
  int GetHour() const { return m_hour; }
  int GetMinute() const { return m_minute; }
  int GetSecond() const { return m_second; }
  // Controls fill the fields and leave the status alone.
  void SetFields(int year, int month, int day, int hour, int minute, int second) {
    m_year = year;
    m_month = month;
    m_day = day;
    m_hour = hour;
    m_minute = minute;
    m_second = second;
  }

  int32_t m_status = 0;

 private:
  int32_t m_second = 0;
  int32_t m_minute = 0;
  int32_t m_hour = 0;
  int32_t m_day = 0;
  int32_t m_month = 0;
  int32_t m_year = 0;
};

// Local wall-clock fields to their instant in the system time zone, letting mktime
// carry fields out of their range; false when the fields name no instant. Any
// thread.
bool LocalFieldsToInstant(int year, int month, int day, int hour, int minute, int second, time_t& out);
// Whether the day exists in the Gregorian calendar (no 31 February); mktime would
// carry such a day into the next month.
bool IsCalendarDate(int year, int month, int day);
