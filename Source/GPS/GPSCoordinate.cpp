#include "GPS/GPSCoordinate.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Foundation/CNumericLocale.h"

void DegreesToDMS(float value, long* degrees, long* minutes, float* seconds) {
  const float d = std::trunc(value);
  const float x = (value - d) * 60.0f;
  const float m = std::trunc(x);
  *degrees = long(d);
  *minutes = long(m);
  *seconds = (x - m) * 60.0f;
}

void DegreesToDM(float value, long* degrees, float* minutes) {
  const float d = std::trunc(value);
  *degrees = long(d);
  *minutes = (value - d) * 60.0f;
}

float DMSToDegrees(long degrees, long minutes, float seconds) {
  return ((seconds / 60.0f + float(minutes)) / 60.0f) + float(degrees);
}

float DMToDegrees(long degrees, float minutes) { return minutes / 60.0f + float(degrees); }

std::string FormatGPSField(double value, const char* format) {
  CNumericLocale c;
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string FormatGPSField(long value) { return std::to_string(value); }

float ReadGPSFieldFloat(const std::string& text) {
  CNumericLocale c;
  float value = 0;
  if (std::sscanf(text.c_str(), "%f", &value) != 1) return 0;
  return value;
}

long ReadGPSFieldInt(const std::string& text) {
  // strtol, not "%d": an overlong number must not be undefined behaviour.
  const char* p = text.c_str();
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(p, &end, 10);
  if (end == p) return 0;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return v;
}

namespace {

void WriteOne(int format, float magnitude, std::string& deg, std::string& min, std::string& sec) {
  if (format == kGPSDegreesMinutesSeconds) {
    long d = 0, m = 0;
    float s = 0;
    DegreesToDMS(magnitude, &d, &m, &s);
    deg = FormatGPSField(d);
    min = FormatGPSField(m);
    sec = FormatGPSField(double(s), "%2.1f");
  } else if (format == kGPSDegreesMinutes) {
    long d = 0;
    float m = 0;
    DegreesToDM(magnitude, &d, &m);
    deg = FormatGPSField(d);
    min = FormatGPSField(double(m), "%2.3f");
  } else {
    deg = FormatGPSField(double(magnitude), "%3.5f");
  }
}

float ReadOne(int format, const std::string& deg, const std::string& min, const std::string& sec) {
  if (format == kGPSDegreesMinutesSeconds)
    return DMSToDegrees(ReadGPSFieldInt(deg), ReadGPSFieldInt(min), ReadGPSFieldFloat(sec));
  if (format == kGPSDegreesMinutes) return DMToDegrees(ReadGPSFieldInt(deg), ReadGPSFieldFloat(min));
  return ReadGPSFieldFloat(deg);
}

}  // namespace

void SetCoordinateFields(GPSCoordinateFields& f, int format, float latitude, float longitude) {
  f.latitudeHemisphere = latitude < 0 ? 1 : 0;
  f.longitudeHemisphere = longitude < 0 ? 1 : 0;
  WriteOne(format, std::fabs(latitude), f.latDegrees, f.latMinutes, f.latSeconds);
  WriteOne(format, std::fabs(longitude), f.lonDegrees, f.lonMinutes, f.lonSeconds);
}

void GetCoordinateFields(const GPSCoordinateFields& f, int format, float* latitude, float* longitude) {
  float lat = ReadOne(format, f.latDegrees, f.latMinutes, f.latSeconds);
  float lon = ReadOne(format, f.lonDegrees, f.lonMinutes, f.lonSeconds);
  if (f.latitudeHemisphere == 1) lat = -lat;
  if (f.longitudeHemisphere == 1) lon = -lon;
  *latitude = lat;
  *longitude = lon;
}

std::string GPSTimeText(const VTDateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", int(t.year), int(t.month), int(t.day), int(t.hour),
                int(t.minute), int(t.second));
  return text;
}

int64_t GPSSecondsUTC(const VTDateTime& t) {
  struct tm tm {};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = int(t.month) - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  return int64_t(timegm(&tm));
}
