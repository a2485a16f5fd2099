/*
 * Finds the track fix nearest to a photo's UTC time and fills a GPSMatch from it, then slides the
 * position towards the next fix on the photo's side. The camera offset comes off the capture time
 * first; the last two functions work out and step that offset. Nothing is kept between calls.
 */
#include "GPS/GPSMatching.h"

#include <algorithm>
#include <iterator>

#include "BatchTools/DateOffset.h"
#include "KIV/KIVGPS.h"

namespace {

using Set = std::set<GPSCoordinate, ltstr>;

int64_t Seconds(const GPSCoordinate& fix) { return GPSSecondsUTC(fix.time); }

// Goes from c towards o by the fraction f; d is the seconds between them and must not be 0. When
// neither fix has a speed, distance over time gives one in knots: 1 km in 60 s is about 32.4.
void Interpolate(const GPSCoordinate& c, const GPSCoordinate& o, double f, double d, GPSMatch& out) {
  if (f > 1) f = 1;
  KIVInterpolateGPSPosition(c.latitude, c.longitude, o.latitude, o.longitude, f, &out.latitude, &out.longitude);
  out.altitude = float(c.altitude + f * (o.altitude - c.altitude));
  if (c.speed != 0 || o.speed != 0) {
    out.speed = float(c.speed + f * (o.speed - c.speed));
  } else {
    const float km = KIVGetGPSDistance(c.latitude, c.longitude, 0, o.latitude, o.longitude, 0);
    out.speed = float(km * 0.5399568 * 3600.0 / d);
  }
}

}  // namespace

VTDateTime GPSPhotoUTCTime(const VTDateTime& capture, const GPSMatchSettings& s) {
  VTDateTime u = capture;
  AddOffset(u, 0, 0, -s.days, -s.hours, -s.minutes, -s.seconds);
  return u;
}

bool MatchPhotoTime(const GPSTrack& track, const VTDateTime& capture, const GPSMatchSettings& s,
                    const GPSOwnPosition& own, GPSMatch& out) {
  out = GPSMatch();
  const Set& set = track.ordered;
  const VTDateTime u = GPSPhotoUTCTime(capture, s);
  const int64_t t = GPSSecondsUTC(u);
  const int64_t maxDelta = int64_t(s.maxDeltaMinutes) * 60;
  // With gaps allowed, a fix up to a day away may be chosen, but the first fix, and the last one
  // for a photo after it, must lie within maxDelta.
  const int64_t gapLimit = s.allowGaps ? 86400 : maxDelta;
  GPSCoordinate key;
  key.timeText = GPSTimeText(u);
  const Set::const_iterator n = set.lower_bound(key);
  Set::const_iterator c = set.end();
  if (n == set.end()) {
    if (!set.empty()) {
      const Set::const_iterator last = std::prev(set.end());
      if (Seconds(*last) >= t - maxDelta) c = last;
    }
  } else {
    int64_t distance = 0;
    const int64_t limitN = n == set.begin() ? maxDelta : gapLimit;
    if (Seconds(*n) <= t + limitN) {
      c = n;
      distance = Seconds(*n) - t;
    }
    if (n != set.begin()) {
      const Set::const_iterator p = std::prev(n);
      const int64_t limitP = p == set.begin() ? maxDelta : gapLimit;
      // The earlier fix wins when it is strictly nearer or the later one was out of reach; a tie
      // keeps the later.
      if (Seconds(*p) >= t - limitP && (c == set.end() || t - Seconds(*p) < distance)) c = p;
    }
  }
  if (c == set.end()) return false;
  out.noMatch = false;
  out.time = u;
  out.latitude = c->latitude;
  out.longitude = c->longitude;
  out.altitude = c->altitude;
  out.speed = c->speed;
  const int64_t lc = Seconds(*c);
  if (lc > t) {
    if (c != set.begin()) {
      const Set::const_iterator o = std::prev(c);
      const double d = double(lc - Seconds(*o));
      if (Seconds(*o) >= t - gapLimit && d != 0) Interpolate(*c, *o, (d - double(t - Seconds(*o))) / d, d, out);
    }
  } else {
    const Set::const_iterator o = std::next(c);
    if (o != set.end()) {
      const double d = double(Seconds(*o) - lc);
      // Fixes at 100 s and 160 s with a photo at 120 s: c is the first, d is 60, and f is 20/60, a
      // third of the way.
      if (Seconds(*o) <= t + gapLimit && d != 0) Interpolate(*c, *o, double(t - lc) / d, d, out);
    }
  }
  if (!s.overwrite && own.has) {
    out.latitude = own.latitude;
    out.longitude = own.longitude;
    out.altitude = own.altitude;
    out.speed = own.speed;
  }
  return true;
}

// Minutes and seconds are dropped: a difference of -95400 s gives days -1 and hours -2.
void AutoCalcGMTOffset(const VTDateTime& firstCapture, const VTDateTime& firstFix, int* days, int* hours) {
  const int64_t diff = GPSSecondsUTC(firstCapture) - GPSSecondsUTC(firstFix);
  const int sign = diff > 0 ? 1 : -1;
  int64_t a = diff < 0 ? -diff : diff;
  int64_t d = 0, h = 0;
  if (a >= 86400) {
    d = a / 86400;
    a %= 86400;
  }
  if (a >= 3601) h = a / 3600;
  *days = sign * int(std::min<int64_t>(d, 30));
  *hours = sign * int(std::min<int64_t>(h, 23));
}

void AdjustTimeBySeconds(int* hours, int* minutes, int* seconds, int step) {
  const int s = *seconds + step;
  *seconds = s % 60;
  const int m = *minutes + s / 60;
  *minutes = m % 60;
  *hours = std::clamp(*hours + m / 60, -23, 23);
}
