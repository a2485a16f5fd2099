/*
 * Converts positions between signed decimal degrees and the text fields of three coordinate forms,
 * and turns date fields into time text or a count of seconds. SetCoordinateFields moves the sign
 * into the hemisphere values and passes the bare magnitude to WriteOne; GetCoordinateFields reads
 * the magnitude back through ReadOne and then applies the sign. Both directions must be given the
 * same format, because the fields do not record which one filled them.
 */
#include "GPS/GPSCoordinate.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Foundation/CNumericLocale.h"

// Example: 12.5625 gives 12 degrees, 0.5625 * 60 = 33.75 so 33 minutes, and 0.75 * 60 = 45
// seconds. Truncation goes toward zero, so a negative value yields parts that are all negative or
// zero.
void DegreesToDMS(double value, long* degrees, long* minutes, double* seconds) {
  const double d = std::trunc(value);
  const double x = (value - d) * 60.0;
  const double m = std::trunc(x);
  *degrees = long(d);
  *minutes = long(m);
  *seconds = (x - m) * 60.0;
}

void DegreesToDM(double value, long* degrees, double* minutes) {
  const double d = std::trunc(value);
  *degrees = long(d);
  *minutes = (value - d) * 60.0;
}

// The parts must share one sign, as they are simply added. Minutes of 60 or more carry over: 12
// degrees and 90 minutes make 13.5.
double DMSToDegrees(long degrees, long minutes, double seconds) {
  return ((seconds / 60.0 + double(minutes)) / 60.0) + double(degrees);
}

double DMToDegrees(long degrees, double minutes) { return minutes / 60.0 + double(degrees); }

// The format must consume exactly one double. Text beyond 511 characters is cut off.
std::string FormatGPSField(double value, const char* format) {
  CNumericLocale c;
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string FormatGPSField(long value) { return std::to_string(value); }

// In the C locale only a point separates decimals, so "12,5" reads as 12.
double ReadGPSFieldFloat(const std::string& text) {
  CNumericLocale c;
  double value = 0;
  if (std::sscanf(text.c_str(), "%lf", &value) != 1) return 0;
  return value;
}

long ReadGPSFieldInt(const std::string& text) {
  // strtol, not "%d": an overlong number must not be undefined behaviour.
  const char* p = text.c_str();
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(p, &end, 10);
  if (end == p) return 0;
  // Clamped to the int range whatever the width of long: "99999999999" reads as 2147483647.
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return v;
}

namespace {

// At least the form's usual decimals, more while the value holds them, so a
// position shown and read back stays within 1e-7 degrees (about a centimetre).
std::string Decimals(double value, int least, int most) {
  // Prints with the most decimals, then strips zeros down to the least. With 1 and 4, 45 goes from
  // "45.0000" to "45.0"; with 5 and 8, 12.5625 becomes "12.56250".
  std::string text = FormatGPSField(value, ("%." + std::to_string(most) + "f").c_str());
  const size_t point = text.find('.');
  // Infinity and NaN print without a point and have nothing to strip.
  if (point == std::string::npos) return text;
  size_t keep = text.size();
  while (keep > point + 1 + size_t(least) && text[keep - 1] == '0') --keep;
  return text.substr(0, keep);
}

// Expects a magnitude without sign. A format that is neither of the two named here is written as
// plain degrees, and ReadOne falls back the same way.
void WriteOne(int format, double magnitude, std::string& deg, std::string& min, std::string& sec) {
  if (format == kGPSDegreesMinutesSeconds) {
    long d = 0, m = 0;
    double s = 0;
    DegreesToDMS(magnitude, &d, &m, &s);
    deg = FormatGPSField(d);
    min = FormatGPSField(m);
    sec = Decimals(s, 1, 4);
  } else if (format == kGPSDegreesMinutes) {
    long d = 0;
    double m = 0;
    DegreesToDM(magnitude, &d, &m);
    deg = FormatGPSField(d);
    min = Decimals(m, 3, 6);
  } else {
    deg = Decimals(magnitude, 5, 8);
  }
}

double ReadOne(int format, const std::string& deg, const std::string& min, const std::string& sec) {
  if (format == kGPSDegreesMinutesSeconds)
    return DMSToDegrees(ReadGPSFieldInt(deg), ReadGPSFieldInt(min), ReadGPSFieldFloat(sec));
  if (format == kGPSDegreesMinutes) return DMToDegrees(ReadGPSFieldInt(deg), ReadGPSFieldFloat(min));
  return ReadGPSFieldFloat(deg);
}

}  // namespace

void SetCoordinateFields(GPSCoordinateFields& f, int format, double latitude, double longitude) {
  // The sign needs a place of its own: -0.5 in degrees and minutes is 0 and 30, and a degrees
  // field of 0 cannot show it. Zero counts as north or east.
  f.latitudeHemisphere = latitude < 0 ? 1 : 0;
  f.longitudeHemisphere = longitude < 0 ? 1 : 0;
  WriteOne(format, std::fabs(latitude), f.latDegrees, f.latMinutes, f.latSeconds);
  WriteOne(format, std::fabs(longitude), f.lonDegrees, f.lonMinutes, f.lonSeconds);
}

void GetCoordinateFields(const GPSCoordinateFields& f, int format, double* latitude, double* longitude) {
  double lat = ReadOne(format, f.latDegrees, f.latMinutes, f.latSeconds);
  double lon = ReadOne(format, f.lonDegrees, f.lonMinutes, f.lonSeconds);
  if (f.latitudeHemisphere == 1) lat = -lat;
  if (f.longitudeHemisphere == 1) lon = -lon;
  *latitude = lat;
  *longitude = lon;
}

// Zero padding keeps every part at a fixed width, so for four-digit years ltstr's plain text
// comparison is also time order. A time of 7:08:09 ends in 070809.
std::string GPSTimeText(const VTDateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", int(t.year), int(t.month), int(t.day), int(t.hour),
                int(t.minute), int(t.second));
  return text;
}

int64_t GPSSecondsUTC(const VTDateTime& t) {
  struct tm tm {};
  // struct tm counts years from 1900 and months from 0. timegm also normalises fields out of
  // range, so a second of 75 lands in the next minute.
  tm.tm_year = t.year - 1900;
  tm.tm_mon = int(t.month) - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  return int64_t(timegm(&tm));
}
