/*
 * Formats coordinates as text, solves distance and bearing between two points on an ellipsoid, and
 * interpolates between two positions. Distance and bearing share one iterative solver that works
 * in radians, while the functions around it take degrees and convert. Interpolation is linear in
 * degrees and takes the short way across the 180 degree meridian. Nothing is kept between calls
 * except a "C" locale created on first use.
 */
#include "KIV/KIVGPS.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <locale.h>

#include "Foundation/SKLog.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVStatusText.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFlattening = 0.0033528106647474805;  // 1 / 298.257223563
// Polar radius divided by equatorial radius, that is 1 minus the flattening; it has to change
// together with it.
constexpr double kOneMinusF = 0.9966471893352525;
constexpr double kSecondEccentricitySquared = 0.006739496742276474;
// Equatorial radius in nautical miles: times 1.852 it gives 6378.137 km.
constexpr double kSemiMajorAxisNM = 3443.918463616011;
constexpr double kKilometresPerNM = 1.852;
// In radians of longitude; on the equator this is about 0.3 mm.
constexpr double kLambdaTolerance = 5e-11;
constexpr int kMaxPasses = 100;
constexpr double kAntipodalNudge = 1e-5;

constexpr const char* kDegreeSign = "\xC2\xB0";

double Radians(double degrees) { return degrees * kPi / 180; }

// The texts land in captions and exported files, so the decimal point must not
// follow the user's locale; uselocale keeps the switch to this thread.
locale_t CLocale() {
  // Created once, with thread-safe initialisation, and kept for the life of the process, so no
  // thread can be left using a freed locale.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Switches the calling thread to the "C" locale for the object's lifetime and restores the former
// one on each way out, exceptions included.
class CNumbers {
 public:
  // If the "C" locale could not be created, `mPrevious` is null, the thread's locale stays as it
  // is and the destructor does nothing.
  CNumbers() : mPrevious(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}
  ~CNumbers() {
    if (mPrevious) uselocale(mPrevious);
  }
  CNumbers(const CNumbers&) = delete;
  CNumbers& operator=(const CNumbers&) = delete;

 private:
  locale_t mPrevious;
};

}  // namespace

bool KIVHasGPSInfo(const KIVImageInfoRec* rec) { return rec && rec->gps && rec->gps->valid; }

int KIVGetGPSCoordAsString(double value, bool isLatitude, short style, std::string& out) {
  try {
    // NaN has to be refused here, since it would pass the range test below: comparisons with it
    // are false.
    if (style < 0 || style > 2 || !std::isfinite(value)) return kKIVBadArgument;
    // -0 counts as north or east.
    const char letter = value >= 0 ? (isLatitude ? 'N' : 'E') : (isLatitude ? 'S' : 'W');
    const double magnitude = std::fabs(value);
    if (magnitude > (isLatitude ? 90.0 : 180.0)) return kKIVBadArgument;

    CNumbers cLocale;
    // The cast truncates, which is right because the sign has gone into the letter. Latitude
    // -33.8568 gives S, 33 degrees and 51.408 minutes; style 2 splits these further into 51
    // minutes and 24.5 seconds.
    long degrees = static_cast<long>(magnitude);
    const double minutes = (magnitude - double(degrees)) * 60;
    char text[64];
    if (style == 0) {
      std::snprintf(text, sizeof text, "%c%.5f%s", letter, magnitude, kDegreeSign);
    } else if (style == 1) {
      // A fraction that rounds up to a whole minute carries into the degrees rather
      // than showing 60.000'.
      char minuteText[32];
      // Width 6 with a leading zero keeps two digits before the point: 5.25 becomes "05.250".
      std::snprintf(minuteText, sizeof minuteText, "%06.3f", minutes);
      // The printed text is compared, not the number, because the rounding happens in the
      // formatting: 59.9996 is below 60 yet prints as "60.000".
      if (std::strcmp(minuteText, "60.000") == 0) {
        ++degrees;
        std::snprintf(minuteText, sizeof minuteText, "%06.3f", 0.0);
      }
      std::snprintf(text, sizeof text, "%c%ld%s%s'", letter, degrees, kDegreeSign, minuteText);
    } else {
      long wholeMinutes = static_cast<long>(minutes);
      const double seconds = (minutes - double(wholeMinutes)) * 60;
      char secondText[32];
      std::snprintf(secondText, sizeof secondText, "%04.1f", seconds);
      if (std::strcmp(secondText, "60.0") == 0) {
        std::snprintf(secondText, sizeof secondText, "%04.1f", 0.0);
        // The carry can run through both units: 12.999999 degrees gives 59 minutes and 59.9964
        // seconds, which is shown as 13 degrees, 00 minutes and 00.0 seconds.
        if (++wholeMinutes == 60) {
          wholeMinutes = 0;
          ++degrees;
        }
      }
      std::snprintf(text, sizeof text, "%c%ld%s%02ld'%s\"", letter, degrees, kDegreeSign, wholeMinutes, secondText);
    }
    out = text;
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVGetGPSCoordAsString()");
    return kKIVException;
  }
}

// The two unnamed parameters play no part in the result, which is in kilometres along the surface
// of the ellipsoid.
float KIVGetGPSDistance(double lat1, double lon1, float, double lat2, double lon2, float) {
  double distance = 0;
  KIVGeodesicInverse(Radians(lat1), Radians(lon1), Radians(lat2), Radians(lon2), &distance, nullptr);
  return static_cast<float>(distance);
}

float KIVGetGPSBearing(double lat1, double lon1, double lat2, double lon2) {
  double bearing = 0;
  KIVGeodesicInverse(Radians(lat1), Radians(lon1), Radians(lat2), Radians(lon2), nullptr, &bearing);
  const float result = static_cast<float>(bearing);
  // A bearing a hair below 360 rounds to 360 in single precision; that is north.
  return result >= 360.0f ? 0.0f : result;
}

// Angles are in radians and either output may be null. The loop refines `lambda`, the longitude
// difference on an auxiliary sphere, until it settles; distance and bearing are then worked out
// from the values of the last pass.
void KIVGeodesicInverse(double lat1, double lon1, double lat2, double lon2, double* distanceKm,
                        double* bearingDegrees) {
  // Exactly antipodal points on the equator have no unique geodesic; the method
  // would not converge.
  if (lat1 + lat2 == 0 && std::fabs(lon1 - lon2) == kPi) lat1 += kAntipodalNudge;
  // The second longitude test catches one meridian written as both -180 and 180 degrees, a
  // difference of a full turn.
  if (lat1 == lat2 && (lon1 == lon2 || std::fabs(std::fabs(lon1 - lon2) - 2 * kPi) < kLambdaTolerance)) {
    if (distanceKm) *distanceKm = 0;
    if (bearingDegrees) *bearingDegrees = 0;
    return;
  }

  // Latitudes are reduced to the auxiliary sphere; sine and cosine follow from the tangent without
  // an arctangent.
  const double tanU1 = kOneMinusF * std::tan(lat1), tanU2 = kOneMinusF * std::tan(lat2);
  const double cosU1 = 1 / std::sqrt(1 + tanU1 * tanU1), cosU2 = 1 / std::sqrt(1 + tanU2 * tanU2);
  const double sinU1 = tanU1 * cosU1, sinU2 = tanU2 * cosU2;
  const double L = lon2 - lon1;
  double lambda = L;
  double sinSigma = 0, cosSigma = 0, sigma = 0, cos2Alpha = 0, cos2SigmaM = 0;

  for (int pass = 1;; ++pass) {
    const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
    const double a = cosU2 * sinLambda, b = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
    sinSigma = std::sqrt(a * a + b * b);
    cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
    sigma = std::atan2(sinSigma, cosSigma);
    // Points that coincide without passing the tests above (the poles) give 0 / 0.
    const double sinAlpha = sinSigma != 0 ? cosU1 * cosU2 * sinLambda / sinSigma : 0;
    cos2Alpha = 1 - sinAlpha * sinAlpha;
    // `cos2Alpha` is zero for a line along the equator, where the division would fail.
    cos2SigmaM = cos2Alpha > 0 ? cosSigma - 2 * sinU1 * sinU2 / cos2Alpha : 2 * sinU1 * sinU2;
    // Nearly antipodal points may not settle, so the last pass's values are used as they stand.
    if (pass >= kMaxPasses) break;
    const double C = kFlattening / 16 * cos2Alpha * (4 + kFlattening * (4 - 3 * cos2Alpha));
    const double next =
        L + (1 - C) * kFlattening * sinAlpha *
                (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (2 * cos2SigmaM * cos2SigmaM - 1)));
    // Written as a negation so that a NaN also ends the loop.
    if (!(std::fabs(lambda - next) > kLambdaTolerance)) break;
    lambda = next;
  }

  if (distanceKm) {
    const double u2 = cos2Alpha * kSecondEccentricitySquared;
    const double root = std::sqrt(1 + u2);
    const double k1 = (root - 1) / (root + 1);
    const double A = (1 + k1 * k1 / 4) / (1 - k1);
    const double B = k1 * (1 - 3.0 / 8 * k1 * k1);
    const double deltaSigma =
        B * sinSigma *
        (cos2SigmaM + B / 4 *
                          (cosSigma * (2 * cos2SigmaM * cos2SigmaM - 1) -
                           B / 6 * cos2SigmaM * (4 * sinSigma * sinSigma - 3) * (4 * cos2SigmaM * cos2SigmaM - 3)));
    *distanceKm = A * (sigma - deltaSigma) * kSemiMajorAxisNM * kOneMinusF * kKilometresPerNM;
  }
  if (bearingDegrees) {
    double alpha1 = std::atan2(cosU2 * std::sin(lambda), cosU1 * sinU2 - sinU1 * cosU2 * std::cos(lambda));
    // Moves the arctangent's range to one turn from 0: west, at minus a quarter turn, becomes 270
    // degrees.
    alpha1 -= 2 * kPi * std::floor(alpha1 / (2 * kPi));
    // A tiny negative angle plus a full turn can round to exactly the full turn, which must read
    // as north.
    if (alpha1 >= 2 * kPi) alpha1 = 0;
    *bearingDegrees = alpha1 * 180 / kPi;
  }
}

void KIVInterpolateGPSPosition(double lat1, double lon1, double lat2, double lon2, double t, double* latitude,
                               double* longitude) {
  if (latitude) *latitude = (lat2 - lat1) * t + lat1;
  if (!longitude) return;
  const double d = lon2 - lon1;
  double lon;
  // From 170 to -170 the difference is -340, so the path goes 20 degrees east; at t = 0.75 that
  // gives 185, brought back to -175. Points exactly 180 apart are also joined eastward.
  if (d <= -180) {
    lon = (d + 360) * t + lon1;
    if (lon > 180) lon -= 360;
  } else if (d > 180) {
    // The mirror case: from -170 to 170 the path goes 20 degrees west, and at t = 0.75 the sum
    // -185 becomes 175.
    lon = (d - 360) * t + lon1;
    if (lon <= -180) lon += 360;
  } else {
    lon = d * t + lon1;
  }
  *longitude = lon;
}

void KIVInterpolateGPSAltitude(float a, float b, float t, float* out) {
  // `t` is not clamped, so a value outside 0 to 1 extrapolates along the same line.
  if (out) *out = (b - a) * t + a;
}

void KIVInterpolateGPSSpeed(float a, float b, float t, float* out) {
  if (out) *out = (b - a) * t + a;
}
