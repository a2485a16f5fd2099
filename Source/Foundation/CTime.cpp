#include "Foundation/CTime.h"

bool LocalFieldsToInstant(int year, int month, int day, int hour, int minute, int second, time_t& out) {
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  // -1 is also one second before 1970; mktime marks its success in tm_wday.
  tm.tm_wday = -1;
  const time_t t = mktime(&tm);
  if (t == static_cast<time_t>(-1) && tm.tm_wday == -1) return false;
  out = t;
  return true;
}

bool IsCalendarDate(int year, int month, int day) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

CTime::CTime(int32_t secondsSince1970) { SetFromInstant(static_cast<time_t>(secondsSince1970)); }

CTime::CTime(int year, int month, int day, int hour, int minute, int second)
    : m_second(second), m_minute(minute), m_hour(hour), m_day(day), m_month(month), m_year(year) {}

CTime CTime::GetCurrentTime() {
  CTime now;
  now.SetFromInstant(::time(nullptr));
  return now;
}

void CTime::SetFromInstant(time_t instant) {
  struct tm tm {};
  if (!localtime_r(&instant, &tm)) return;
  m_second = tm.tm_sec;
  m_minute = tm.tm_min;
  m_hour = tm.tm_hour;
  m_day = tm.tm_mday;
  m_month = tm.tm_mon + 1;
  m_year = tm.tm_year + 1900;
}

bool CTime::ToInstant(time_t& out) const {
  return LocalFieldsToInstant(m_year, m_month, m_day, m_hour, m_minute, m_second, out);
}

CTime& CTime::operator+=(int seconds) {
  time_t instant = 0;
  if (ToInstant(instant)) SetFromInstant(instant + static_cast<time_t>(seconds));
  return *this;
}

CTime& CTime::operator-=(int seconds) {
  time_t instant = 0;
  if (ToInstant(instant)) SetFromInstant(instant - static_cast<time_t>(seconds));
  return *this;
}

CTime CTime::operator-(int seconds) const {
  CTime copy = *this;
  copy -= seconds;
  return copy;
}

namespace {

// The interval from b to a in seconds; 0 when either names no instant.
double Interval(const CTime& a, const CTime& b) {
  time_t ta = 0, tb = 0;
  if (!a.ToInstant(ta) || !b.ToInstant(tb)) return 0.0;
  return difftime(ta, tb);
}

}  // namespace

bool CTime::operator>=(const CTime& other) const { return Interval(*this, other) >= 0.0; }
bool CTime::operator<=(const CTime& other) const { return Interval(*this, other) <= 0.0; }
bool CTime::operator>(const CTime& other) const { return Interval(*this, other) > 0.0; }
