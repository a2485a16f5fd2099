// GPS arithmetic of the image library: whether a record holds a position, the text
// forms of a coordinate, distance and initial bearing between two positions on the
// WGS-84 ellipsoid (Vincenty's inverse method), and linear interpolation between two
// logged fixes. Positions are degrees, latitude positive north, longitude positive
// east. Pure functions (except the record query); any thread.
#pragma once

#include <string>

class KIVImageInfoRec;

// Whether the record's GPS sub-record exists and holds a position; false for null.
// Never creates the sub-record.
bool KIVHasGPSInfo(const KIVImageInfoRec* rec);

// Text forms of a coordinate, the hemisphere letter first, numbers always in the C
// locale: style 0 "N51.47788°", style 1 "N51°28.673'", style 2 "N51°28'40.4\"".
// Replaces `out` and answers 0; answers 1, leaving `out` as it was, for another
// style, a value that is not finite, or one beyond 90 (latitude) or 180 (longitude).
int KIVGetGPSCoordAsString(double value, bool isLatitude, short style, std::string& out);

// Geodesic distance in kilometres between two positions; the altitudes are not used.
float KIVGetGPSDistance(double lat1, double lon1, float alt1, double lat2, double lon2, float alt2);
// Initial bearing from the first position to the second, 0 <= bearing < 360 degrees.
float KIVGetGPSBearing(double lat1, double lon1, double lat2, double lon2);
// Vincenty's inverse formula on radians; either output may be null. A pair that does
// not converge within 100 passes yields the values of the last pass.
void KIVGeodesicInverse(double lat1, double lon1, double lat2, double lon2, double* distanceKm,
                        double* bearingDegrees);

// Positions in double precision: a float is about half a metre off.
// The position a fraction t (0..1) of the way from the first fix to the second, the
// shorter way round the globe (across the 180° meridian when that is shorter).
void KIVInterpolateGPSPosition(double lat1, double lon1, double lat2, double lon2, double t, double* latitude,
                               double* longitude);
// (b - a) * t + a, in single precision.
void KIVInterpolateGPSAltitude(float a, float b, float t, float* out);
void KIVInterpolateGPSSpeed(float a, float b, float t, float* out);
