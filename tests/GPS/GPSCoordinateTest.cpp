// The entry group's three text forms and field reads, under a decimal-comma locale.
#include <gtest/gtest.h>

#include <iomanip>

#include "GPS/GPSCoordinate.h"
#include "tests/support/GermanLocale.h"

namespace {

using GPSCoordinateTest = GermanLocaleTest;

// Format 0 is decimal degrees, 1 is degrees and decimal minutes, 2 is degrees, minutes and
// seconds. For 33.8688 the fraction 0.8688 times 60 gives 52.128 minutes, and 0.128 times 60 gives
// 7.68 seconds. The fields hold no sign; it goes into the hemisphere.
TEST_F(GPSCoordinateTest, WritesTheThreeFormsOfAPosition) {
  struct Case {
    int format;
    double lat, lon;
    const char *latD, *latM, *latS, *lonD, *lonM, *lonS;
    // 1 stands for south or west, 0 for north or east.
    int latHemi, lonHemi;
  } cases[] = {
      // Seconds show the decimals the value holds, up to four.
      {2, -33.8688, 151.2093, "33", "52", "7.68", "151", "12", "33.48", 1, 0},
      {2, -33.87, 151.25, "33", "52", "12.0", "151", "15", "0.0", 1, 0},
      {1, -33.8688, 151.2093, "33", "52.128", "x", "151", "12.558", "x", 1, 0},
      {0, -33.8688, 151.2093, "33.86880", "x", "x", "151.20930", "x", "x", 1, 0},
      // Seven and eight decimals of a degree are shown, not rounded to five.
      {0, 51.4778775, -0.00147521, "51.4778775", "x", "x", "0.00147521", "x", "x", 0, 1},
      {1, 51.4778775, -0.00147521, "51", "28.67265", "x", "0", "0.088513", "x", 0, 1},
      {2, 51.4778775, -0.00147521, "51", "28", "40.359", "0", "0", "5.3108", 0, 1},
      // Truncated, never carried.
      {2, 33.99999999999, -0.5, "33", "59", "60.0", "0", "30", "0.0", 0, 1},
      // A negative zero is not below zero.
      {0, -0.0, -0.0, "0.00000", "x", "x", "0.00000", "x", "x", 0, 0},
  };
  for (const Case& c : cases) {
    GPSCoordinateFields f;
    // The x is a marker: a form that does not use a field must leave its text untouched, so the
    // table expects x there.
    f.latMinutes = f.latSeconds = f.lonMinutes = f.lonSeconds = "x";
    SetCoordinateFields(f, c.format, c.lat, c.lon);
    SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.lat << "/" << c.lon);
    EXPECT_EQ(f.latitudeHemisphere, c.latHemi);
    EXPECT_EQ(f.longitudeHemisphere, c.lonHemi);
    EXPECT_EQ(f.latDegrees, c.latD);
    EXPECT_EQ(f.latMinutes, c.latM);
    EXPECT_EQ(f.latSeconds, c.latS);
    EXPECT_EQ(f.lonDegrees, c.lonD);
    EXPECT_EQ(f.lonMinutes, c.lonM);
    EXPECT_EQ(f.lonSeconds, c.lonS);
  }
}

// Reading takes the longest numeric start and ignores the rest, with 0 when there is none. Only a
// point is a decimal sign, so 45,5 reads as 45 even under this locale. The integer read stops at
// the point and is held at 2147483647 when the number is too large.
TEST_F(GPSCoordinateTest, ReadsFieldsAsScanningDoes) {
  struct Case {
    const char* text;
    double asFloat;
    long asInt;
  } cases[] = {
      {"45.7", 45.7, 45}, {"12abc", 12, 12}, {"", 0, 0},          {"abc", 0, 0},
      {"  -3.25", -3.25, -3}, {"45,5", 45, 45}, {"99999999999999", 99999999999999.0, 2147483647},
      {"51.47787754", 51.47787754, 51},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ReadGPSFieldFloat(c.text), c.asFloat) << c.text;
    EXPECT_EQ(ReadGPSFieldInt(c.text), c.asInt) << c.text;
  }
}

TEST_F(GPSCoordinateTest, ReadsThePositionTheFieldsShow) {
  GPSCoordinateFields f;
  f.latDegrees = "33";
  f.latMinutes = "52";
  f.latSeconds = "7.7";
  // South makes the result negative: 33 + 52/60 + 7.7/3600 is about 33.868806, read as -33.868806.
  f.latitudeHemisphere = 1;
  f.lonDegrees = "45.5";
  f.lonMinutes = "0";
  f.lonSeconds = "0";
  double lat = 0, lon = 0;
  GetCoordinateFields(f, 2, &lat, &lon);
  EXPECT_NEAR(lat, -(33 + 52 / 60.0 + 7.7 / 3600), 1e-12);
  EXPECT_DOUBLE_EQ(lon, 45);  // an integer field reads 45.5 as 45
  // Format 0 reads the degree field alone, now with its fraction, and ignores minutes and seconds.
  GetCoordinateFields(f, 0, &lat, &lon);
  EXPECT_DOUBLE_EQ(lon, 45.5);
  // A typed minus together with south flips back to north.
  f.latDegrees = "-12";
  GetCoordinateFields(f, 0, &lat, &lon);
  EXPECT_DOUBLE_EQ(lat, 12);
}

// A typed position with many decimals, and one shown from a photo and read back in
// each form, stay within 1e-7 degrees (about a centimetre).
TEST_F(GPSCoordinateTest, PositionsKeepTheirDecimalsThroughTheFields) {
  // Includes values just below 90 and 180 and values almost zero, where rounding in the last
  // decimal shows most.
  const struct {
    double lat, lon;
  } positions[] = {{51.4778775, -0.00147521}, {-33.86881234, 151.20931234}, {89.99999995, -179.99999995},
                   {0.00000012, 0.00000007}};
  for (const auto& p : positions) {
    for (int format : {0, 1, 2}) {
      // With the default six digits 89.99999995 would be printed as 90 in a failure message.
      SCOPED_TRACE(testing::Message() << std::setprecision(12) << p.lat << "/" << p.lon << " format " << format);
      GPSCoordinateFields f;
      SetCoordinateFields(f, format, p.lat, p.lon);
      double lat = 0, lon = 0;
      GetCoordinateFields(f, format, &lat, &lon);
      // Seconds are shown to four decimals, so rounding moves them by at most 0.00005, or about
      // 0.000000014 degrees, well inside the limit.
      EXPECT_NEAR(lat, p.lat, 1e-7);
      EXPECT_NEAR(lon, p.lon, 1e-7);
    }
  }
  // Typed text is read without being formatted first, so the limit below can be far tighter. The
  // latitude hemisphere keeps its default, which has to mean north.
  GPSCoordinateFields typed;
  typed.latDegrees = "51.47787754";
  typed.lonDegrees = "0.00147521";
  typed.longitudeHemisphere = 1;
  double lat = 0, lon = 0;
  GetCoordinateFields(typed, 0, &lat, &lon);
  EXPECT_NEAR(lat, 51.47787754, 1e-12);
  EXPECT_NEAR(lon, -0.00147521, 1e-12);
}

TEST_F(GPSCoordinateTest, FormatChangeRewritesFromTheValueRead) {
  GPSCoordinateFields f;
  SetCoordinateFields(f, 2, -33.8688, 151.2093);
  double lat = 0, lon = 0;
  // The fields must be read in the form they were written in before the new form replaces them.
  // Read as format 0, these would give only 33 and 151 degrees.
  GetCoordinateFields(f, 2, &lat, &lon);
  SetCoordinateFields(f, 0, lat, lon);
  EXPECT_EQ(f.latDegrees, "33.86880");
  EXPECT_EQ(f.lonDegrees, "151.20930");
  // Back again from five decimals of a degree: the seconds must come out as they would from the
  // original position.
  GetCoordinateFields(f, 0, &lat, &lon);
  SetCoordinateFields(f, 2, lat, lon);
  EXPECT_EQ(f.latSeconds, "7.68");
  EXPECT_EQ(f.lonSeconds, "33.48");
}

TEST_F(GPSCoordinateTest, TrackKeepsEveryFixButOnePerSecondInTimeOrder) {
  GPSTrack track;
  auto fix = [](const char* text, double lat) {
    // The latitude doubles as a tag that tells which of the added fixes was kept.
    GPSCoordinate c;
    c.timeText = text;
    c.latitude = lat;
    return c;
  };
  // The fixes arrive out of order, and the third repeats the second of the first. points keeps all
  // three, while ordered sorts by time and drops the third, so latitude 1 stays and not 3.
  track.Add(fix("20090301100010", 1));
  track.Add(fix("20090301100000", 2));
  track.Add(fix("20090301100010", 3));
  ASSERT_EQ(track.points.size(), 3u);
  ASSERT_EQ(track.ordered.size(), 2u);
  EXPECT_EQ(track.ordered.begin()->timeText, "20090301100000");
  EXPECT_DOUBLE_EQ(std::next(track.ordered.begin())->latitude, 1);  // the first read of that second
}

}  // namespace
