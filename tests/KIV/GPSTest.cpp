// GPS arithmetic: coordinate texts (in the C locale whatever the user's locale),
// Vincenty distances and bearings, interpolation, and positions read from real
// camera files compared with exiftool's reading.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <charconv>
#include <cstdlib>
#include <sstream>
#include <string>

#include "KIV/KIV.h"
#include "KIV/KIVGPS.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFParser.h"
#include "TestSupport.h"

namespace {

// Switches the whole process to a German locale (decimal comma) for one test.
class GermanLocale {
 public:
  GermanLocale() {
    // setlocale with a null name only queries. The string it returns may be overwritten by the
    // next setlocale call, so it is copied into mOld before the switch.
    const char* old = std::setlocale(LC_ALL, nullptr);
    mOld = old ? old : "C";
    // Systems spell the locale's name differently, so the second spelling is tried when the first
    // is refused. A refused call leaves the locale as it was, and Active() then tells the test
    // that no switch took place.
    mActive = std::setlocale(LC_ALL, "de_DE.utf8") != nullptr || std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  // Running in the destructor restores the old locale even when a fatal assertion leaves the test
  // early, so later tests in the process do not inherit the decimal comma.
  ~GermanLocale() { std::setlocale(LC_ALL, mOld.c_str()); }
  bool Active() const { return mActive; }

 private:
  std::string mOld;
  bool mActive = false;
};

std::string Coord(float value, bool latitude, short style) {
  // The marker text shows up in the failure message if the call did not write its output. A fatal
  // ASSERT cannot be used here, because it needs a function returning void.
  std::string out = "untouched";
  EXPECT_EQ(KIVGetGPSCoordAsString(value, latitude, style, out), 0) << value << " style " << style;
  return out;
}

struct CoordCase {
  float value;
  bool latitude;
  short style;
  const char* text;
};

// Worked example for 51.4778775: the fraction 0.4778775 x 60 gives 28.673 minutes in style 1, and
// the remaining 0.67265 minute x 60 gives 40.4 seconds in style 2. Negative zero takes the
// positive letter, N or E, so a sign-bit test alone would fail these rows.
const CoordCase kCoordCases[] = {
    {-33.5f, true, 1, "S33°30.000'"},
    {-33.5f, true, 2, "S33°30'00.0\""},
    {51.4778775f, true, 0, "N51.47788°"},
    {51.4778775f, true, 1, "N51°28.673'"},
    {51.4778775f, true, 2, "N51°28'40.4\""},
    {-0.0014f, false, 2, "W0°00'05.0\""},
    {-0.0f, true, 0, "N0.00000°"},
    {-0.0f, false, 1, "E0°00.000'"},
    {180.0f, false, 1, "E180°00.000'"},
    {-90.0f, true, 2, "S90°00'00.0\""},
    {-122.25678f, false, 1, "W122°15.407'"},
    // Fractions that round up to a whole minute or second carry over.
    {10.999995f, true, 1, "N11°00.000'"},
    {10.999995f, true, 2, "N11°00'00.0\""},
    {7.9999905f, false, 2, "E8°00'00.0\""},
};

void ExpectCoordCases() {
  for (const CoordCase& c : kCoordCases) EXPECT_EQ(Coord(c.value, c.latitude, c.style), c.text) << c.value;
}

}  // namespace

TEST(KIVGPS, HasGPSInfoLooksOnlyAtTheValidFlag) {
  EXPECT_FALSE(KIVHasGPSInfo(nullptr));
  KIVImageInfoRec rec;
  EXPECT_FALSE(KIVHasGPSInfo(&rec));
  EXPECT_EQ(rec.gps, nullptr);  // asking does not create the sub-record
  KIVGPSInfo* gps = rec.GetGPSInfo();
  // Filling in coordinates is not enough: until valid is set, the record still counts as having no
  // position.
  gps->latitude = 10;
  gps->longitude = 20;
  EXPECT_FALSE(KIVHasGPSInfo(&rec));
  gps->valid = true;
  EXPECT_TRUE(KIVHasGPSInfo(&rec));
}

TEST(KIVGPS, CoordinateTextsInEachStyle) { ExpectCoordCases(); }

TEST(KIVGPS, CoordinateTextsKeepTheDecimalPointUnderAGermanLocale) {
  GermanLocale german;
  if (!german.Active()) SK_MISSING("the de_DE.UTF-8 locale");
  char probe[16];
  // snprintf follows the C locale, so a comma in its output shows the switch reached the
  // formatter. The same probe after the cases catches code that gets its decimal point by changing
  // the process locale and not putting it back.
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5");  // the locale really is in force
  ExpectCoordCases();
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5");  // and it is still in force afterwards
}

TEST(KIVGPS, RefusesValuesOutOfRangeAndUnknownStyles) {
  // Each row has one thing wrong with it. NAN needs its own row because it compares false with
  // both limits, so a check written as "value > limit" would let it pass.
  const struct {
    float value;
    bool latitude;
    short style;
  } cases[] = {{NAN, true, 0},      {INFINITY, false, 1}, {-INFINITY, true, 2}, {90.001f, true, 1},
               {-90.5f, true, 0},   {180.01f, false, 2},  {1e30f, false, 1},    {10.0f, true, 3},
               {10.0f, false, -1}};
  for (const auto& c : cases) {
    std::string out = "untouched";
    EXPECT_EQ(KIVGetGPSCoordAsString(c.value, c.latitude, c.style, out), 1) << c.value << " style " << c.style;
    // A refusal must leave the caller's string as it was, not empty it or write half a text.
    EXPECT_EQ(out, "untouched");
  }
  std::string out;
  EXPECT_EQ(KIVGetGPSCoordAsString(120.0f, false, 0, out), 0);  // a longitude may exceed 90
}

TEST(KIVGPS, DistancesAndBearings) {
  // The expected lengths follow from the ellipsoid: a degree along the equator is 6378.137 km x pi
  // / 180 = 111.319 km, while a degree north from the equator is shorter, 110.574 km, because of
  // the flattening. A western course reads 270, not -90.
  const struct {
    float lat1, lon1, lat2, lon2;
    double km, kmTolerance, bearing;
  } cases[] = {
      {48.1f, 11.5f, 48.1f, 11.5f, 0, 0, 0},         // the same point, no pass
      {10.0f, 180.0f, 10.0f, -180.0f, 0, 0, 0},      // the same point across the seam
      {0, 0, 0, 180.0f, 20003.87, 0.1, 0},           // antipodal: nudged, over the pole
      {0, 0, 1.0f, 0, 110.574, 0.001, 0},
      {0, 0, 0, 1.0f, 111.319, 0.001, 90},
      {0, 0, 0, -1.0f, 111.319, 0.001, 270},
      {0, 0, -1.0f, 0, 110.574, 0.001, 180},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat1 << "," << c.lon1 << " -> " << c.lat2 << "," << c.lon2);
    // The extra 1e-3 km gives the rows with tolerance 0 a metre of slack for float input.
    EXPECT_NEAR(KIVGetGPSDistance(c.lat1, c.lon1, 0, c.lat2, c.lon2, 0), c.km, c.kmTolerance + 1e-3);
    EXPECT_NEAR(KIVGetGPSBearing(c.lat1, c.lon1, c.lat2, c.lon2), c.bearing, 1e-3);
  }
  // The altitudes are not part of the distance.
  EXPECT_EQ(KIVGetGPSDistance(0, 0, 0, 0, 1, 0), KIVGetGPSDistance(0, 0, 5000, 0, 1, -100));
}

TEST(KIVGPS, GeodesicMatchesVincentysOwnExample) {
  // Flinders Peak to Buninyong, the worked example of Vincenty's 1975 paper.
  auto dms = [](double d, double m, double s) { return (d + m / 60 + s / 3600) * M_PI / 180; };
  // The minus stands outside dms so that it covers minutes and seconds too; negating the degrees
  // alone would give -37 + 0.95. KIVGeodesicInverse takes radians, unlike the degree-based calls
  // above, but returns the bearing in degrees.
  const double lat1 = -dms(37, 57, 3.72030), lon1 = dms(144, 25, 29.52440);
  const double lat2 = -dms(37, 39, 10.15610), lon2 = dms(143, 55, 35.38390);
  double km = 0, bearing = 0;
  KIVGeodesicInverse(lat1, lon1, lat2, lon2, &km, &bearing);
  // 1e-6 km is one millimetre. The bearing below is 306 degrees 52' 5.37", or 306.86816 in
  // decimals.
  EXPECT_NEAR(km, 54.972271, 1e-6);
  EXPECT_NEAR(bearing, 306 + 52.0 / 60 + 5.37 / 3600, 1e-5);
  // Either output alone gives the same value.
  double kmOnly = 0, bearingOnly = 0;
  KIVGeodesicInverse(lat1, lon1, lat2, lon2, &kmOnly, nullptr);
  KIVGeodesicInverse(lat1, lon1, lat2, lon2, nullptr, &bearingOnly);
  EXPECT_EQ(kmOnly, km);
  EXPECT_EQ(bearingOnly, bearing);
}

TEST(KIVGPS, NearlyAntipodalPairsStopAfterTheLastPass) {
  // Vincenty's iteration does not converge here; the values of the last pass stand.
  for (float lon : {179.5f, 179.7f, 179.9f}) {
    // With no converged value to compare, the checks are for plausibility: finite, close to half
    // the way round the earth, and a bearing normalised into 0 up to but not including 360.
    const float km = KIVGetGPSDistance(0, 0, 0, 0.5f, lon, 0);
    const float bearing = KIVGetGPSBearing(0, 0, 0.5f, lon);
    EXPECT_TRUE(std::isfinite(km)) << lon;
    EXPECT_GT(km, 19000) << lon;
    EXPECT_GE(bearing, 0) << lon;
    EXPECT_LT(bearing, 360) << lon;
  }
}

TEST(KIVGPS, InterpolationTakesTheShorterWayRound) {
  // From 170 to -170 the short way is +20 degrees, so t = 0.75 gives 170 + 15 = 185, wrapped to
  // -175. A plain blend of the two numbers would give -85. Landing exactly on the seam reads +180
  // from either side.
  const struct {
    float lon1, lon2, t, expected;
  } cases[] = {{170, -170, 0.5f, 180},  {170, -170, 0.75f, -175}, {-170, 170, 0.5f, 180},
               {-170, 170, 0.25f, -175}, {10, 20, 0.5f, 15},       {-10, 10, 1.0f, 10},
               {170, -170, 0, 170}};
  for (const auto& c : cases) {
    double lat = 0, lon = 0;
    KIVInterpolateGPSPosition(40, c.lon1, 50, c.lon2, c.t, &lat, &lon);
    EXPECT_DOUBLE_EQ(lon, c.expected) << c.lon1 << " -> " << c.lon2 << " at " << c.t;
    EXPECT_DOUBLE_EQ(lat, 40 + 10 * double(c.t));
  }
  float v = 0;
  // -14.5 + 0.25 x 114.5 = 14.125, so an altitude below sea level blends through zero like any
  // other number.
  KIVInterpolateGPSAltitude(-14.5f, 100, 0.25f, &v);
  EXPECT_FLOAT_EQ(v, 14.125f);
  KIVInterpolateGPSSpeed(30, 10, 0.5f, &v);
  EXPECT_FLOAT_EQ(v, 20);
}

TEST(KIVGPS, DecimalToRationalsAndBackAcrossHemispheres) {
  // What the EXIF writer stores (degrees and decimal minutes) reads back, with the
  // reference letter giving the sign, to the writer's 1e-5 minute.
  const struct {
    float value;
    bool latitude;
  } cases[] = {{36.4483333f, true}, {-116.855f, false}, {-33.5f, true}, {0.0f, false}, {179.99999f, false},
               {-89.999f, true}};
  for (const auto& c : cases) {
    for (bool be : {true, false}) {
      // Three rationals of 8 bytes each: a 4-byte numerator, then a 4-byte denominator, for
      // degrees, minutes and seconds.
      uint8_t bytes[24];
      // The rationals are unsigned, so the magnitude is stored and the sign travels in the
      // reference letter chosen below.
      EXIFWriteGPSCoordinate(bytes, std::fabs(c.value), be);
      uint32_t r[3][2];
      for (int i = 0; i < 3; ++i) {
        r[i][0] = EXIFGetULong(bytes + 8 * i, be);
        r[i][1] = EXIFGetULong(bytes + 8 * i + 4, be);
      }
      const char ref = c.value < 0 ? (c.latitude ? 'S' : 'W') : (c.latitude ? 'N' : 'E');
      double back = 0;
      ASSERT_TRUE(EXIFConvertGPSCoordinate(ref, r, &back));
      // The writer's step of 1e-5 minute is just 1.7e-7 degree; neighbouring floats near 180 lie
      // about 1.5e-5 apart, which the bound also covers.
      EXPECT_NEAR(back, c.value, 2e-5) << c.value;
    }
  }
}

namespace {

// Numbers read back without the locale: the German test must not parse "54.98" as 54.
double Number(const std::string& text) {
  // from_chars leaves v alone when it finds no number, so unreadable text yields NAN, and NAN
  // fails a later EXPECT_NEAR instead of passing as 0. It does not skip leading blanks, hence the
  // loop.
  double v = NAN;
  const char* begin = text.c_str();
  while (*begin == ' ') ++begin;
  // Parsing stops at the first character that cannot belong to the number, so a trailing degree or
  // minute sign does no harm.
  std::from_chars(begin, text.c_str() + text.size(), v);
  return v;
}

struct PeerReading {
  bool has = false;
  double latitude = 0, longitude = 0;
  bool hasAltitude = false;
  double altitude = 0;
};

// exiftool's signed reading of the EXIF GPS position (altitude negative below sea level).
PeerReading Exiftool(const std::string& path) {
  // -n asks for plain numbers, -s3 for values without tag names, and -f prints "-" for a missing
  // tag. Without -f a missing tag would drop its line and shift the later values into the wrong
  // variables.
  sktest::RunResult r = sktest::Run({"exiftool", "-n", "-s3", "-f", "-EXIF:GPSLatitude", "-EXIF:GPSLatitudeRef",
                                     "-EXIF:GPSLongitude", "-EXIF:GPSLongitudeRef", "-EXIF:GPSAltitude",
                                     "-EXIF:GPSAltitudeRef", path});
  std::istringstream in(r.out);
  std::string lat, latRef, lon, lonRef, alt, altRef;
  std::getline(in, lat);
  std::getline(in, latRef);
  std::getline(in, lon);
  std::getline(in, lonRef);
  std::getline(in, alt);
  std::getline(in, altRef);
  PeerReading p;
  // The empty check also covers a run that printed nothing. Both cases return has = false, which
  // the caller compares with the library's answer.
  if (lat == "-" || lon == "-" || lat.empty() || lon.empty()) return p;
  p.has = true;
  p.latitude = Number(lat) * (latRef == "S" ? -1 : 1);
  p.longitude = Number(lon) * (lonRef == "W" ? -1 : 1);
  if (alt != "-" && !alt.empty()) {
    p.hasAltitude = true;
    // With -n the altitude reference is a digit, and 1 means below sea level.
    p.altitude = Number(alt) * (altRef == "1" ? -1 : 1);
  }
  return p;
}

// Degrees and decimal minutes back out of a style-1 text, signed by its letter.
double ParseStyle1(const std::string& text) {
  // The degree sign is two bytes in UTF-8, hence the + 2 below. In "S33°30.000'" it is found at 3,
  // so the degrees are the 2 characters from 1 and the minutes start at 5, giving -33.5.
  const size_t sign = text.find("\xC2\xB0");
  if (text.size() < 2 || sign == std::string::npos) return NAN;
  const double degrees = Number(text.substr(1, sign - 1));
  const double minutes = Number(text.substr(sign + 2));
  const double v = degrees + minutes / 60;
  return (text[0] == 'S' || text[0] == 'W') ? -v : v;
}

void CompareWithExiftool() {
  const char* files[] = {"jpeg/gps/FurnaceCreekInn.jpg",
                         "jpeg/gps/Nikon_Coolpix_P6000_DSCN0010.jpg",
                         "jpeg/gps/Nikon_Coolpix_P6000_DSCN0012.jpg",
                         "jpeg/exif/Apple_iPhone_6.jpg",
                         "jpeg/exif/Google_Pixel_IMG_20180725_163423.jpg",
                         "jpeg/makernote-stubs/GPS.jpg",
                         "jpeg/iptc/iptc-agency-photographer-example.jpg",
                         "jpeg/exif/Nikon_D90.jpg"};
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  // These counts keep the test from passing vacuously: if the library and exiftool both reported
  // no position, the comparisons inside the loop would not run.
  int positions = 0, belowSeaLevel = 0;
  for (const char* name : files) {
    SCOPED_TRACE(name);
    const std::string path = sktest::TestDataPath(name);
    uint32_t type = 0;
    ASSERT_EQ(KIVGetType(&prefs, path.c_str(), &type, true, true), 0);
    KIVImageInfoRec* rec = nullptr;
    ASSERT_EQ(KIVGetDescription(&prefs, path.c_str(), type, &rec), 0);
    ASSERT_EQ(KIVGetImageInfo(&prefs, rec, 1), 0);
    const PeerReading peer = Exiftool(path);
    EXPECT_EQ(KIVHasGPSInfo(rec), peer.has);
    if (peer.has && KIVHasGPSInfo(rec)) {
      ++positions;
      const KIVGPSInfo& g = *rec->gps;
      EXPECT_NEAR(g.latitude, peer.latitude, 1e-5);
      EXPECT_NEAR(g.longitude, peer.longitude, 1e-5);
      // The texts say the same position to their printed precision.
      EXPECT_NEAR(ParseStyle1(Coord(g.latitude, true, 1)), peer.latitude, 0.0005 / 60 + 1e-5);
      // Three decimals of a minute round by at most 0.0005 minute, which is 0.0005 / 60 degree;
      // the 1e-5 on top is the tolerance of the stored value itself.
      EXPECT_NEAR(ParseStyle1(Coord(g.longitude, false, 1)), peer.longitude, 0.0005 / 60 + 1e-5);
      std::string style0 = Coord(g.latitude, true, 0);
      EXPECT_NEAR(Number(style0.substr(1)) * (style0[0] == 'S' ? -1 : 1), peer.latitude, 1e-5);
      EXPECT_EQ(g.hasAltitude, peer.hasAltitude);
      if (peer.hasAltitude && g.hasAltitude) {
        EXPECT_NEAR(g.altitude, peer.altitude, 1e-3);
        if (peer.altitude < 0) ++belowSeaLevel;
      }
    }
    KIVCloseImage(&rec);
  }
  EXPECT_GE(positions, 6);
  EXPECT_GE(belowSeaLevel, 1);  // Furnace Creek lies below sea level
}

}  // namespace

TEST(KIVGPS, PositionsOfCameraFilesMatchExiftool) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(""));
  ASSERT_EQ(KIVInit(), 0);
  CompareWithExiftool();
}

TEST(KIVGPS, PositionsOfCameraFilesMatchExiftoolUnderAGermanLocale) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(""));
  ASSERT_EQ(KIVInit(), 0);
  // The switch comes after KIVInit, so the library starts in the usual locale, and reading,
  // formatting and the parsing of exiftool's output then run under the decimal comma.
  GermanLocale german;
  if (!german.Active()) SK_MISSING("the de_DE.UTF-8 locale");
  CompareWithExiftool();
}
