// Matching a photo's capture time to a GPS track: the photo's UTC time is its camera
// time minus the offset, the match is the nearest fix within the limits, refined by
// interpolation towards the neighbour on the photo's side. Pure functions.
#pragma once

#include "GPS/GPSCoordinate.h"

struct GPSMatch {
  virtual ~GPSMatch() = default;
  bool noMatch = true;
  VTDateTime time;  // the photo's UTC time
  double latitude = 0, longitude = 0;
  float altitude = 0, speed = 0;
};

struct GPSMatchSettings {
  int days = 0, hours = 0, minutes = 0, seconds = 0;  // camera clock minus UTC
  int maxDeltaMinutes = 0;
  bool allowGaps = true;
  bool overwrite = false;
};

// A position the photo already holds.
struct GPSOwnPosition {
  bool has = false;
  double latitude = 0, longitude = 0;
  float altitude = 0, speed = 0;
};

// The capture time minus the offset.
VTDateTime GPSPhotoUTCTime(const VTDateTime& capture, const GPSMatchSettings& settings);

// Fills `out` (flag cleared) and answers true when a fix lies within reach.
bool MatchPhotoTime(const GPSTrack& track, const VTDateTime& capture, const GPSMatchSettings& settings,
                    const GPSOwnPosition& own, GPSMatch& out);

// Days and hours of the offset from the first photo's capture time and the first
// fix's time; whole days once the difference reaches a day, both kept within the
// spinners' ranges (days +-30, hours +-23).
void AutoCalcGMTOffset(const VTDateTime& firstCapture, const VTDateTime& firstFix, int* days, int* hours);

// Moves the offset by `step` seconds, carrying into minutes and hours (kept within
// +-23); days are not touched.
void AdjustTimeBySeconds(int* hours, int* minutes, int* seconds, int step);
