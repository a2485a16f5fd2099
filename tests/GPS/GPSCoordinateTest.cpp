// The entry group's three text forms and field reads, under a decimal-comma locale.
#include <gtest/gtest.h>

#include "GPS/GPSCoordinate.h"
#include "tests/support/GermanLocale.h"

namespace {

using GPSCoordinateTest = GermanLocaleTest;

TEST_F(GPSCoordinateTest, WritesTheThreeFormsOfAPosition) {
  struct Case {
    int format;
    float lat, lon;
    const char *latD, *latM, *latS, *lonD, *lonM, *lonS;
    int latHemi, lonHemi;
  } cases[] = {
      {2, -33.8688f, 151.2093f, "33", "52", "7.7", "151", "12", "33.5", 1, 0},
      {1, -33.8688f, 151.2093f, "33", "52.128", "x", "151", "12.558", "x", 1, 0},
      {0, -33.8688f, 151.2093f, "33.86880", "x", "x", "151.20930", "x", "x", 1, 0},
      // Truncated, never carried.
      {2, 33.99999f, -0.5f, "33", "59", "60.0", "0", "30", "0.0", 0, 1},
      // A negative zero is not below zero.
      {0, -0.0f, -0.0f, "0.00000", "x", "x", "0.00000", "x", "x", 0, 0},
  };
  for (const Case& c : cases) {
    GPSCoordinateFields f;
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

TEST_F(GPSCoordinateTest, ReadsFieldsAsScanningDoes) {
  struct Case {
    const char* text;
    float asFloat;
    long asInt;
  } cases[] = {
      {"45.7", 45.7f, 45}, {"12abc", 12, 12}, {"", 0, 0},          {"abc", 0, 0},
      {"  -3.25", -3.25f, -3}, {"45,5", 45, 45}, {"99999999999999", 1e14f, 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ReadGPSFieldFloat(c.text), c.asFloat) << c.text;
    EXPECT_EQ(ReadGPSFieldInt(c.text), c.asInt) << c.text;
  }
}

TEST_F(GPSCoordinateTest, ReadsThePositionTheFieldsShow) {
  GPSCoordinateFields f;
  f.latDegrees = "33";
  f.latMinutes = "52";
  f.latSeconds = "7.7";
  f.latitudeHemisphere = 1;
  f.lonDegrees = "45.5";
  f.lonMinutes = "0";
  f.lonSeconds = "0";
  float lat = 0, lon = 0;
  GetCoordinateFields(f, 2, &lat, &lon);
  EXPECT_NEAR(lat, -33.868805f, 1e-5);
  EXPECT_FLOAT_EQ(lon, 45);  // an integer field reads 45.5 as 45
  GetCoordinateFields(f, 0, &lat, &lon);
  EXPECT_FLOAT_EQ(lon, 45.5f);
  // A typed minus together with south flips back to north.
  f.latDegrees = "-12";
  GetCoordinateFields(f, 0, &lat, &lon);
  EXPECT_FLOAT_EQ(lat, 12);
}

TEST_F(GPSCoordinateTest, FormatChangeRewritesFromTheValueRead) {
  GPSCoordinateFields f;
  SetCoordinateFields(f, 2, -33.8688f, 151.2093f);
  float lat = 0, lon = 0;
  GetCoordinateFields(f, 2, &lat, &lon);
  SetCoordinateFields(f, 0, lat, lon);
  EXPECT_EQ(f.latDegrees, "33.86880");
  EXPECT_EQ(f.lonDegrees, "151.20930");
  GetCoordinateFields(f, 0, &lat, &lon);
  SetCoordinateFields(f, 2, lat, lon);
  EXPECT_EQ(f.latSeconds, "7.7");
  EXPECT_EQ(f.lonSeconds, "33.5");
}

TEST_F(GPSCoordinateTest, TrackKeepsEveryFixButOnePerSecondInTimeOrder) {
  GPSTrack track;
  auto fix = [](const char* text, float lat) {
    GPSCoordinate c;
    c.timeText = text;
    c.latitude = lat;
    return c;
  };
  track.Add(fix("20090301100010", 1));
  track.Add(fix("20090301100000", 2));
  track.Add(fix("20090301100010", 3));
  ASSERT_EQ(track.points.size(), 3u);
  ASSERT_EQ(track.ordered.size(), 2u);
  EXPECT_EQ(track.ordered.begin()->timeText, "20090301100000");
  EXPECT_FLOAT_EQ(std::next(track.ordered.begin())->latitude, 1);  // the first read of that second
}

}  // namespace
