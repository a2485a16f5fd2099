// Positions in decimal degrees (north and east positive, double precision: a float
// is about half a metre off; never range-checked), their three text forms, the text-field reads and writes of the
// coordinate entry group, and one fix of a GPS log. Every number text is in the C
// locale, whatever the user's locale is.
#pragma once

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Foundation/VTDateTime.h"

// 0 decimal degrees, 1 degrees and decimal minutes, 2 degrees, minutes and seconds.
enum GPSCoordinateFormat : int { kGPSDegrees = 0, kGPSDegreesMinutes = 1, kGPSDegreesMinutesSeconds = 2 };

// Parts truncated, never carried: 33.99999 gives 33, 59, 60.0 when printed.
void DegreesToDMS(double value, long* degrees, long* minutes, double* seconds);
void DegreesToDM(double value, long* degrees, double* minutes);
double DMSToDegrees(long degrees, long minutes, double seconds);
double DMToDegrees(long degrees, double minutes);

// The fields show at least 5 decimals of degrees, 3 of minutes or 1 of seconds, and
// up to 8, 6 or 4 while the value holds them.
// printf of one double ("%3.5f") or "%ld", in the C locale.
std::string FormatGPSField(double value, const char* format);
std::string FormatGPSField(long value);
// "%f" and "%d" scanning: leading space skipped, the longest number at the start
// taken, the rest ignored; anything else reads as 0.
double ReadGPSFieldFloat(const std::string& text);
long ReadGPSFieldInt(const std::string& text);

// The texts of the entry group's fields and its two hemisphere pop-ups (item 1 is
// south, west). Fields a form does not use keep their text.
struct GPSCoordinateFields {
  int latitudeHemisphere = 0, longitudeHemisphere = 0;
  std::string latDegrees, latMinutes, latSeconds;
  std::string lonDegrees, lonMinutes, lonSeconds;
};
void SetCoordinateFields(GPSCoordinateFields& fields, int format, double latitude, double longitude);
void GetCoordinateFields(const GPSCoordinateFields& fields, int format, double* latitude, double* longitude);

// One fix of a GPS log.
struct GPSCoordinate {
  virtual ~GPSCoordinate() = default;
  std::string timeText;  // "%04d%02d%02d%02d%02d%02d", UTC
  VTDateTime time;
  double latitude = 0, longitude = 0;
  float altitude = 0;
  float speed = 0;  // knots
};

// The 14-digit time text of a date and time.
std::string GPSTimeText(const VTDateTime& time);
// Seconds since 1970 of the fields read as UTC (timegm), so differences never
// depend on the machine's zone or its daylight-saving changes.
int64_t GPSSecondsUTC(const VTDateTime& time);

struct ltstr {
  bool operator()(const GPSCoordinate& a, const GPSCoordinate& b) const {
    return std::strcmp(a.timeText.c_str(), b.timeText.c_str()) < 0;
  }
};

// Every fix in the order read, and one fix per second in time order (the first
// read of a second wins).
struct GPSTrack {
  std::vector<GPSCoordinate> points;
  std::set<GPSCoordinate, ltstr> ordered;
  void Clear() {
    points.clear();
    ordered.clear();
  }
  void Add(const GPSCoordinate& fix) {
    points.push_back(fix);
    ordered.insert(fix);
  }
};
