// Reading GPS logs: the input format from the first 100 lines, the converter's
// argument vector (seen by a stand-in converter), the NMEA sentences it writes, and
// the real gpsbabel on a GPX log.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "GPS/GPSLogReader.h"
#include "tests/support/GermanLocale.h"
#include "TestSupport.h"

namespace {

std::string Repeat(const std::string& line, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line + "\n";
  return out;
}

TEST(GPSLogFormat, ComesFromTheFirstHundredLines) {
  struct Case {
    const char* name;
    std::string text;
    // An empty string means that no format was recognised.
    const char* format;
  } cases[] = {
      {"gpx", "<?xml version=\"1.0\"?>\n  <gpx version=\"1.1\">\n", "gpx"},
      {"gpx on line 100", Repeat("junk", 99) + "<gpx>\n", "gpx"},
      {"gpx beyond line 100", Repeat("junk", 100) + "<gpx>\n", ""},
      {"nmea", "$GPGGA,1\r\n$GPRMC,2\r\n", "nmea"},
      {"nmea then gpx", "  $GPRMC,1\n<gpx>\n", "gpx"},
      {"foreign talkers", Repeat("$GNRMC,1", 5) + Repeat("$PMGNTRK,1", 5), ""},
      {"gisteq header", "$GPRMC,1\rTag,$GPGGA,UTC(hhmmss.sss),Latitude,N/S,Longitude,E/W,Alt\r", "nmea,gisteq"},
      {"short lines", "$GP\n\n<gp\n", ""},
      {"empty", "", ""},
  };
  // The rows also settle which format wins: a gpx tag beats an NMEA sentence before it, and
  // sentences such as $GNRMC or $PMGNTRK do not count as NMEA even when repeated.
  for (const Case& c : cases) EXPECT_EQ(DetectGPSLogFormat(c.text), c.format) << c.name;
}

using GPSSentences = GermanLocaleTest;

TEST_F(GPSSentences, RMCAndFollowingGGAMakeOneFix) {
  struct Case {
    const char* name;
    std::string output;
    size_t fixes;
    // Year to second in 14 digits, from the sentence's ddmmyy date and hhmmss time; a fraction of
    // a second is dropped. The two-digit year turns over between 84, read as 2084, and 85, read as
    // 1985.
    const char* timeText;
    // NMEA writes degrees and minutes together: 4916.45,S is 49 degrees and 16.45 minutes south,
    // so -(49 + 16.45 / 60), about -49.27417.
    double lat, lon;
    // Speed stays in knots as the RMC sentence gives it. Altitude comes from a GGA sentence after
    // it and is 0 when there is none or it is too short.
    float speed, altitude;
  } cases[] = {
      {"south west", "$GPRMC,123519,A,4916.45,S,12311.12,W,022.4,084.4,230394,003.1,W*6A\n", 1, "19940323123519",
       -(49 + 16.45 / 60), -(123 + 11.12 / 60), 22.4f, 0},
      {"seven decimals of a minute", "$GPRMC,030405,A,5128.6726524,N,00000.0885126,W,0,0,020120,,*00\n", 1,
       "20200102030405", 51 + 28.6726524 / 60, -0.0885126 / 60, 0, 0},
      {"status V, year 84", "$GPRMC,010203.5,V,0100.00,N,00200.00,E,0,0,311284,,*00\n", 1, "20841231010203", 1.0f,
       2.0f, 0, 0},
      {"year 85", "$GPRMC,010203,A,0100.00,N,00200.00,E,0,0,010185,,*00\n", 1, "19850101010203", 1, 2, 0, 0},
      {"midnight of 1970 is no time", "$GPRMC,000000,A,0100.00,N,00200.00,E,0,0,010170,,*00\n", 0, "", 0, 0, 0, 0},
      {"midnight of 2071", "$GPRMC,000000,A,0100.00,N,00200.00,E,0,0,010171,,*00\n", 1, "20710101000000", 1, 2, 0,
       0},
      // An empty course keeps the date in its place.
      {"empty field before the date", "$GPRMC,120000,A,0100.00,N,00200.00,E,1.5,,150609,0.5,W*00\n", 1,
       "20090615120000", 1, 2, 1.5f, 0},
      {"too few fields", "$GPRMC,120000,A,0100.00,N,00200.00,E,1.5\n", 0, "", 0, 0, 0, 0},
      {"GGA with altitude",
       "$GPRMC,120000,A,0100.00,N,00200.00,E,0,0,150609,,*00\n$GPGGA,120000,0100.00,N,00200.00,E,1,08,0.9,545.4,M,"
       "46.9,M,,*47\n",
       1, "20090615120000", 1, 2, 0, 545.4f},
      {"short GGA is consumed",
       "$GPRMC,120000,A,0100.00,N,00200.00,E,0,0,150609,,*00\n$GPGGA,120000,0100.00,N,00200.00,E,1,08,0.9\n", 1,
       "20090615120000", 1, 2, 0, 0},
      {"lone GGA", "$GPGGA,120000,0100.00,N,00200.00,E,1,08,0.9,545.4,M,46.9,M,,*47\n", 0, "", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    GPSTrack track;
    ParseGPSConverterOutput(c.output, track);
    // An ASSERT, because the lines below read points[0], which must exist.
    ASSERT_EQ(track.points.size(), c.fixes) << c.name;
    if (!c.fixes) continue;
    const GPSCoordinate& f = track.points[0];
    EXPECT_EQ(f.timeText, c.timeText) << c.name;
    // So tight a tolerance holds only for double precision: near 49 degrees, neighbouring floats
    // are about 4e-6 apart.
    EXPECT_NEAR(f.latitude, c.lat, 1e-12) << c.name;
    EXPECT_NEAR(f.longitude, c.lon, 1e-12) << c.name;
    EXPECT_FLOAT_EQ(f.speed, c.speed) << c.name;
    EXPECT_FLOAT_EQ(f.altitude, c.altitude) << c.name;
  }
}

// The converter's GPX: track points with a time in UTC, every decimal kept.
TEST_F(GPSSentences, GPXTrackPointsKeepEveryDecimal) {
  // Wraps one track point in the least GPX around it. The attributes go in exactly as given, so a
  // case can vary their quotes, blanks and order.
  auto point = [](const std::string& attributes, const std::string& body) {
    return "<gpx version=\"1.0\"><trk><trkseg><trkpt " + attributes + ">" + body + "</trkpt></trkseg></trk></gpx>\n";
  };
  const std::string t = "<time>2020-01-02T03:04:05Z</time>";
  struct Case {
    const char* name;
    std::string output;
    size_t fixes;
    const char* timeText;
    double lat, lon;
    // GPX gives speed in metres per second and the track holds knots: 10.288889 * 3600 / 1852 is
    // 20.0. A speed or elevation too large for a float leaves its field at 0 but does not cost the
    // fix.
    float speed, altitude;
  } cases[] = {
      {"nine decimals", point("lat=\"51.477877540\" lon=\"-0.001475210\"", "<ele>12.346</ele>" + t), 1,
       "20200102030405", 51.47787754, -0.00147521, 0, 12.346f},
      {"single quotes, blanks", point("lon = '151.209312345'  lat='-33.868812345'", t), 1, "20200102030405",
       -33.868812345, 151.209312345, 0, 0},
      {"speed in metres per second is knots", point("lat=\"1\" lon=\"2\"", t + "<speed>10.288889</speed>"), 1,
       "20200102030405", 1, 2, 20.0f, 0},
      {"a fraction of a second is dropped", point("lat=\"1\" lon=\"2\"", "<time>2020-01-02T03:04:05.750Z</time>"),
       1, "20200102030405", 1, 2, 0, 0},
      {"an elevation or speed beyond a float is left out",
       point("lat=\"1\" lon=\"2\"", "<ele>-4e60</ele>" + t + "<speed>1e300</speed>"), 1, "20200102030405", 1, 2, 0, 0},
      {"no time", point("lat=\"1\" lon=\"2\"", "<ele>3</ele>"), 0, "", 0, 0, 0, 0},
      {"a zone that is not UTC", point("lat=\"1\" lon=\"2\"", "<time>2020-01-02T05:04:05+02:00</time>"), 0, "", 0,
       0, 0, 0},
      {"month 13", point("lat=\"1\" lon=\"2\"", "<time>2020-13-02T03:04:05Z</time>"), 0, "", 0, 0, 0, 0},
      {"latitude beyond 90", point("lat=\"90.000001\" lon=\"2\"", t), 0, "", 0, 0, 0, 0},
      {"longitude not a number", point("lat=\"1\" lon=\"nan\"", t), 0, "", 0, 0, 0, 0},
      {"longitude missing", point("lat=\"1\" xlon=\"2\"", t), 0, "", 0, 0, 0, 0},
      {"decimal comma", point("lat=\"1,5\" lon=\"2\"", t), 0, "", 0, 0, 0, 0},
      {"a waypoint is no fix", "<gpx><wpt lat=\"1\" lon=\"2\">" + t + "</wpt></gpx>", 0, "", 0, 0, 0, 0},
      {"unclosed point", "<gpx><trkpt lat=\"1\" lon=\"2\">" + t, 0, "", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    GPSTrack track;
    ParseGPSConverterGPX(c.output, track);
    ASSERT_EQ(track.points.size(), c.fixes) << c.name;
    // Rows that expect no fix have no point to look at.
    if (!c.fixes) continue;
    const GPSCoordinate& f = track.points[0];
    EXPECT_EQ(f.timeText, c.timeText) << c.name;
    EXPECT_NEAR(f.latitude, c.lat, 1e-12) << c.name;
    EXPECT_NEAR(f.longitude, c.lon, 1e-12) << c.name;
    // Wider than for the position, because the knots come from a rounded metric value.
    EXPECT_NEAR(f.speed, c.speed, 1e-4) << c.name;
    EXPECT_FLOAT_EQ(f.altitude, c.altitude) << c.name;
  }
}

// A stand-in converter that records its arguments (NUL-separated) and answers
// canned output with a chosen exit status.
struct FakeConverter {
  // Members are initialised in the order they are declared, so dir has to stay ahead of the two
  // paths built from it.
  std::string dir = sktest::MakeTempDir("gpsconv");
  std::string path = dir + "/gpsbabel";
  std::string record = dir + "/args";
  // Can be called again to change the answer, as the failure test does between reads.
  void Write(const std::string& output, int status) {
    sktest::WriteFile(dir + "/out", output);
    // The quoted "$@" keeps each argument whole, and printf repeats its format for each one,
    // ending it with a NUL, a byte no argument can contain. The greeting goes to stderr, apart
    // from the output on stdout that is to be parsed.
    sktest::WriteFile(path, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + record + "'\ncat '" + dir +
                                "/out'\necho 'converter says hello' >&2\nexit " + std::to_string(status) + "\n");
    // Without the execute bit the script could not be started as a program.
    chmod(path.c_str(), 0755);
  }
  std::vector<std::string> Arguments() const {
    std::vector<std::string> out;
    const std::string bytes = sktest::ReadFile(record);
    size_t start = 0;
    // Each argument ends with a NUL, so the last one is added inside the loop too, and nothing is
    // left over after it.
    for (size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] == '\0') {
        out.push_back(bytes.substr(start, i - start));
        start = i + 1;
      }
    return out;
  }
};

// One valid RMC sentence: 15 June 2009, 12:00:00, at 1 degree north and 2 degrees east.
const char kOneFix[] = "$GPRMC,120000,A,0100.00,N,00200.00,E,0,0,150609,,*00\n";

TEST(GPSLogRead, PassesAPathUnchangedAsOneArgument) {
  FakeConverter conv;
  conv.Write(kOneFix, 0);
  // The name holds blanks, both kinds of quotes, a semicolon, a newline, a command substitution
  // and a backslash. A shell on the way would split or run parts of it, and the recorded argument
  // would then differ from log.
  const std::string log = sktest::MakeTempDir("gpslog") + "/a b \"q\" 'x';rm -rf ~\n$(id)\\.log";
  sktest::WriteFile(log, "$GPRMC,1\n");
  GPSTrack track;
  ASSERT_TRUE(ReadGPSLog(log, conv.path, track));
  // Only RMC and GGA sentences are switched on, the two kinds the NMEA tests above make fixes
  // from. The final "-" sends the result to stdout.
  const std::vector<std::string> expected = {"-i", "nmea", "-f", log, "-o", "nmea,gprmc=1,gpgga=1,gpvtg=0,gpgsa=0",
                                             "-F", "-"};
  EXPECT_EQ(conv.Arguments(), expected);
  EXPECT_EQ(track.points.size(), 1u);
}

// A GPX log comes back as GPX: the converter's NMEA keeps three decimals of a minute.
TEST(GPSLogRead, AGPXLogComesBackAsGPX) {
  FakeConverter conv;
  conv.Write("<gpx><trk><trkseg><trkpt lat=\"51.47787754\" lon=\"-0.00147521\"><time>2020-01-02T03:04:05Z</time>"
             "</trkpt></trkseg></trk></gpx>\n",
             0);
  const std::string log = sktest::MakeTempDir("gpslog") + "/track.gpx";
  sktest::WriteFile(log, "<gpx>\n");
  GPSTrack track;
  ASSERT_TRUE(ReadGPSLog(log, conv.path, track));
  // Version 1.0 is asked for by name; its track points have a speed element, which GPX 1.1 does
  // not define.
  const std::vector<std::string> expected = {"-i", "gpx", "-f", log, "-o", "gpx,gpxver=1.0", "-F", "-"};
  EXPECT_EQ(conv.Arguments(), expected);
  ASSERT_EQ(track.points.size(), 1u);
  EXPECT_NEAR(track.points[0].latitude, 51.47787754, 1e-12);
  EXPECT_NEAR(track.points[0].longitude, -0.00147521, 1e-12);
}

TEST(GPSLogRead, FailuresAppendNothing) {
  FakeConverter conv;
  const std::string dir = sktest::MakeTempDir("gpslogs");
  const std::string good = dir + "/good.gpx", bad = dir + "/bad.txt";
  sktest::WriteFile(good, "<gpx>\n");
  sktest::WriteFile(bad, "hello\n");
  // One track serves all the calls, so a point left by any failed read would still be there at the
  // checks below.
  GPSTrack track;
  // The converter would answer with a good fix, so the next three failures come from the missing
  // log, the unknown format and the missing converter.
  conv.Write(kOneFix, 0);
  EXPECT_FALSE(ReadGPSLog(dir + "/missing.gpx", conv.path, track));
  EXPECT_FALSE(ReadGPSLog(bad, conv.path, track));
  EXPECT_FALSE(ReadGPSLog(good, dir + "/no-such-converter", track));
  conv.Write(kOneFix, 1);  // partial output before a failure does not count
  EXPECT_FALSE(ReadGPSLog(good, conv.path, track));
  // Exit status 0 with no output at all is a failure too.
  conv.Write("", 0);
  EXPECT_FALSE(ReadGPSLog(good, conv.path, track));
  EXPECT_TRUE(track.points.empty());
  conv.Write("no sentences\n", 0);
  EXPECT_TRUE(ReadGPSLog(good, conv.path, track));  // output, even without a fix
  EXPECT_TRUE(track.points.empty());
}

TEST(GPSLogRead, AFailingLaterLogEmptiesTheTrack) {
  FakeConverter conv;
  conv.Write(kOneFix, 0);
  const std::string dir = sktest::MakeTempDir("gpslogs2");
  sktest::WriteFile(dir + "/1.gpx", "<gpx>\n");
  sktest::WriteFile(dir + "/2.txt", "not a log\n");
  GPSTrack track;
  std::string failed;
  ASSERT_TRUE(LoadGPSLogs({dir + "/1.gpx", dir + "/1.gpx"}, conv.path, track, &failed));
  // The same log read twice gives two points, but ordered holds one, as both have the same time.
  // The answer is an NMEA sentence although the log is GPX, and its points count all the same.
  EXPECT_EQ(track.points.size(), 2u);
  EXPECT_EQ(track.ordered.size(), 1u);
  // The track still holds the first load's points, and the bad log stands between two good ones.
  // Neither the old points nor those of the first log may remain.
  EXPECT_FALSE(LoadGPSLogs({dir + "/1.gpx", dir + "/2.txt", dir + "/1.gpx"}, conv.path, track, &failed));
  EXPECT_EQ(failed, dir + "/2.txt");
  EXPECT_TRUE(track.points.empty());
  EXPECT_TRUE(track.ordered.empty());
}

TEST(GPSLogRead, RealConverterReadsAGPXTrack) {
  SK_SKIP_WITHOUT_PROGRAM("gpsbabel");
  const std::string gpx = sktest::TestDataPath("gps/FurnaceCreekInn.gpx");
  SK_SKIP_WITHOUT_TESTDATA(gpx);
  GPSTrack track;
  ASSERT_TRUE(ReadGPSLog(gpx, "/usr/bin/gpsbabel", track));
  // Checked first, because front() and back() need a track that is not empty.
  ASSERT_EQ(track.points.size(), 42u);
  EXPECT_EQ(track.points.front().timeText, "20080418184524");
  EXPECT_EQ(track.points.back().timeText, "20080508180729");
  EXPECT_NEAR(track.points.front().latitude, 37.0146098, 1e-4);
  EXPECT_NEAR(track.points.front().longitude, -121.9052433, 1e-4);
  // The log's own first point, as written in the file.
  const std::string text = sktest::ReadFile(gpx);
  EXPECT_NE(text.find("2008-04-18T18:45:24"), std::string::npos);
}

TEST(GPSLogRead, RealConverterKeepsEveryDecimalOfAGPXTrack) {
  SK_SKIP_WITHOUT_PROGRAM("gpsbabel");
  const std::string gpx = sktest::MakeTempDir("gpsdecimals") + "/track.gpx";
  // The first time has an offset: 05:04:05+02:00 is 03:04:05 in UTC, ten seconds before the second
  // point. The test relies on the converter for this, as the GPX parser itself refuses a time that
  // is not UTC.
  sktest::WriteFile(gpx,
                    "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                    "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n"
                    "<trkpt lat=\"51.47787754\" lon=\"-0.00147521\"><ele>12.5</ele>"
                    "<time>2020-01-02T05:04:05+02:00</time></trkpt>\n"
                    "<trkpt lat=\"-33.86881234\" lon=\"151.20931234\"><time>2020-01-02T03:04:15Z</time></trkpt>\n"
                    "</trkseg></trk></gpx>\n");
  GPSTrack track;
  ASSERT_TRUE(ReadGPSLog(gpx, "/usr/bin/gpsbabel", track));
  ASSERT_EQ(track.points.size(), 2u);
  EXPECT_EQ(track.points[0].timeText, "20200102030405");  // the converter gives UTC
  // Both coordinates have eight decimals, so 1e-9 fails if even the last one is lost.
  EXPECT_NEAR(track.points[0].latitude, 51.47787754, 1e-9);
  EXPECT_NEAR(track.points[0].longitude, -0.00147521, 1e-9);
  EXPECT_FLOAT_EQ(track.points[0].altitude, 12.5f);
  EXPECT_NEAR(track.points[1].latitude, -33.86881234, 1e-9);
  EXPECT_NEAR(track.points[1].longitude, 151.20931234, 1e-9);
}

}  // namespace
