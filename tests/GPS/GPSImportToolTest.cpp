// The GPS commands over real photos and logs, through sktool, checked with exiftool
// and against exiftool's own geotagging of another copy.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

namespace {

sktest::RunResult Sktool(std::vector<std::string> args) {
  args.insert(args.begin(), sktest::SktoolPath());
  return sktest::Run(args);
}

double Number(const std::string& text) { return std::stod(text); }

// A copy of a camera file in `dir`; empty when the file is missing.
std::string CopyInto(const std::string& dir, const std::string& relative) {
  const std::string source = sktest::TestDataPath(relative);
  if (source.empty()) return "";
  const std::string path = dir + "/" + relative.substr(relative.rfind('/') + 1);
  sktest::WriteFile(path, sktest::ReadFile(source));
  return path;
}

TEST(GPSImportTool, TrackPrintsCountAndFirstAndLastTimes) {
  SK_SKIP_WITHOUT_PROGRAM("gpsbabel");
  const std::string gpx = sktest::TestDataPath("gps/FurnaceCreekInn.gpx");
  SK_SKIP_WITHOUT_TESTDATA(gpx);
  const sktest::RunResult r = Sktool({"gps-track", gpx});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "42 fixes, first 2008-04-18 18:45:24 UTC, last 2008-05-08 18:07:29 UTC\n");
  const std::string dir = sktest::MakeTempDir("gpsbad");
  sktest::WriteFile(dir + "/notes.txt", "not a log\n");
  const sktest::RunResult bad = Sktool({"gps-track", gpx, dir + "/notes.txt"});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.out.find("Error processing '" + dir + "/notes.txt'"), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find("Log status: parse error."), std::string::npos);
}

TEST(GPSImportTool, ImportWritesWhatExiftoolGeotaggingWrites) {
  SK_SKIP_WITHOUT_PROGRAM("gpsbabel");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string gpx = sktest::TestDataPath("gps/FurnaceCreekInn.gpx");
  SK_SKIP_WITHOUT_TESTDATA(gpx);
  const std::string dir = sktest::MakeTempDir("gpsimport");
  const std::string photo = CopyInto(dir, "jpeg/gps/FurnaceCreekInn.jpg");
  SK_SKIP_WITHOUT_TESTDATA(photo);
  const std::string peerDir = sktest::MakeTempDir("gpspeer");
  const std::string peer = peerDir + "/peer.jpg";
  sktest::WriteFile(peer, sktest::ReadFile(photo));

  const sktest::RunResult r = Sktool({"gps-import", dir, gpx, "--hours", "-8", "--overwrite"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("1 of 1 photos matched"), std::string::npos) << r.out;

  const sktest::RunResult geotag = sktest::Run(
      {"exiftool", "-q", "-overwrite_original", "-geotag", gpx, "-geotime<${DateTimeOriginal}-08:00", peer});
  ASSERT_EQ(geotag.exitCode, 0) << geotag.err;
  for (const char* tag : {"GPSLatitude", "GPSLongitude"}) {
    const double ours = Number(sktest::ExiftoolValue(photo, tag, {"-n"}));
    const double theirs = Number(sktest::ExiftoolValue(peer, tag, {"-n"}));
    EXPECT_NEAR(ours, theirs, 0.00005) << tag;
  }
  EXPECT_NEAR(Number(sktest::ExiftoolValue(photo, "GPSLatitude", {"-n"})), 36.4486, 0.00005);
  EXPECT_NEAR(Number(sktest::ExiftoolValue(photo, "GPSLongitude", {"-n"})), -116.8552, 0.00005);
  EXPECT_EQ(sktest::ExiftoolValue(photo, "GPSTimeStamp", {"-n"}), "17:54:28");
  EXPECT_EQ(sktest::ExiftoolValue(photo, "GPSDateStamp"), "2008:05:08");
  EXPECT_FALSE(sktest::ExiftoolValue(photo, "GPSAltitude", {"-n"}).empty());
  EXPECT_FALSE(sktest::ExiftoolValue(photo, "GPSSpeed", {"-n"}).empty());
}

TEST(GPSImportTool, NoMatchWritesNothing) {
  SK_SKIP_WITHOUT_PROGRAM("gpsbabel");
  const std::string gpx = sktest::TestDataPath("gps/FurnaceCreekInn.gpx");
  SK_SKIP_WITHOUT_TESTDATA(gpx);
  const std::string dir = sktest::MakeTempDir("gpsnomatch");
  const std::string photo = CopyInto(dir, "jpeg/gps/FurnaceCreekInn.jpg");
  SK_SKIP_WITHOUT_TESTDATA(photo);
  const std::string before = sktest::ReadFile(photo);
  const sktest::RunResult r = Sktool({"gps-import", dir, gpx, "--hours", "3", "--overwrite"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.out.find("No matches.  Set the GMT Offset Hour"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("No GPS matches."), std::string::npos) << r.out;
  EXPECT_EQ(sktest::ReadFile(photo), before);
}

TEST(GPSImportTool, ApplyWritesOnePositionIntoEveryPhoto) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string dir = sktest::MakeTempDir("gpsapply");
  const std::string a = CopyInto(dir, "jpeg/exif/Nikon_D90.jpg");
  const std::string b = CopyInto(dir, "jpeg/exif/Sony_DSC-H9.jpg");
  SK_SKIP_WITHOUT_TESTDATA(a);
  SK_SKIP_WITHOUT_TESTDATA(b);
  const sktest::RunResult r = Sktool({"gps-apply", dir, "--lat", "12.5", "--lon", "-45.25"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const std::string& photo : {a, b}) {
    EXPECT_EQ(sktest::ExiftoolValues(photo, {"GPSLatitude", "GPSLongitude"}, {"-n"}), "12.5\n-45.25\n") << photo;
    EXPECT_EQ(sktest::ExiftoolValue(photo, "GPSTimeStamp"), "") << photo;
  }
  EXPECT_NE(Sktool({"gps-apply", dir, "--lat", "12,5", "--lon", "0"}).exitCode, 0);
}

}  // namespace
