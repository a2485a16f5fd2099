// The GPS commands over real photos and logs, through sktool, checked with exiftool
// and against exiftool's own geotagging of another copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// Puts the program's path in front, so a test lists only the command and its arguments. The vector
// is taken by value because it is changed here.
sktest::RunResult Sktool(std::vector<std::string> args) {
  args.insert(args.begin(), sktest::SktoolPath());
  return sktest::Run(args);
}

// std::stod throws on empty text, so a tag that exiftool does not print fails the test instead of
// passing as 0.
double Number(const std::string& text) { return std::stod(text); }

// A copy of a camera file in `dir`; empty when the file is missing.
std::string CopyInto(const std::string& dir, const std::string& relative) {
  // The empty result is what the callers hand to SK_SKIP_WITHOUT_TESTDATA, so they check it before
  // using the path.
  const std::string source = sktest::TestDataPath(relative);
  if (source.empty()) return "";
  // Only the last part of the name is kept: "jpeg/gps/FurnaceCreekInn.jpg" becomes dir +
  // "/FurnaceCreekInn.jpg". Without a slash, npos + 1 wraps to 0 and the whole name is used. Two
  // files with the same last part would overwrite each other in one folder.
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
  // The whole line is compared, so the count, both times, the UTC label and the wording are all
  // fixed here.
  EXPECT_EQ(r.out, "42 fixes, first 2008-04-18 18:45:24 UTC, last 2008-05-08 18:07:29 UTC\n");
  const std::string dir = sktest::MakeTempDir("gpsbad");
  sktest::WriteFile(dir + "/notes.txt", "not a log\n");
  // The readable log comes first, to show that one bad log among several still fails the command
  // and is the one named.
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
  // The peer copy is taken before the import touches the photo, so both tools start from the same
  // bytes. It lives in its own folder because gps-import works on the whole of dir, and a second
  // photo there would break the "1 of 1" count.
  sktest::WriteFile(peer, sktest::ReadFile(photo));

  // The -8 says that the camera clock ran at UTC-8. It has to agree with the -08:00 that the
  // exiftool call below appends to DateTimeOriginal, or the two tools would look for different
  // moments in the track.
  const sktest::RunResult r = Sktool({"gps-import", dir, gpx, "--hours", "-8", "--overwrite"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("1 of 1 photos matched"), std::string::npos) << r.out;

  const sktest::RunResult geotag = sktest::Run(
      {"exiftool", "-q", "-overwrite_original", "-geotag", gpx, "-geotime<${DateTimeOriginal}-08:00", peer});
  ASSERT_EQ(geotag.exitCode, 0) << geotag.err;
  for (const char* tag : {"GPSLatitude", "GPSLongitude"}) {
    const double ours = Number(sktest::ExiftoolValue(photo, tag, {"-n"}));
    const double theirs = Number(sktest::ExiftoolValue(peer, tag, {"-n"}));
    // 0.00005 degrees is about 5.5 metres of latitude, which leaves room for the two tools to
    // differ slightly in how they place a photo between fixes.
    EXPECT_NEAR(ours, theirs, 0.00005) << tag;
  }
  // Fixed numbers as well as the comparison, so that both tools going wrong in the same way would
  // still show.
  EXPECT_NEAR(Number(sktest::ExiftoolValue(photo, "GPSLatitude", {"-n"})), 36.4486, 0.00005);
  // Asked for without a group, the tag comes back signed, west being negative. With the GPS:
  // group, as in later tests, it has no sign and the Ref tag is needed.
  EXPECT_NEAR(Number(sktest::ExiftoolValue(photo, "GPSLongitude", {"-n"})), -116.8552, 0.00005);
  EXPECT_EQ(sktest::ExiftoolValue(photo, "GPSTimeStamp", {"-n"}), "17:54:28");
  EXPECT_EQ(sktest::ExiftoolValue(photo, "GPSDateStamp"), "2008:05:08");
  // Altitude and speed are only checked for being there; their values are not compared.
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
  // An offset of 3 puts the photo 11 hours away from where the -8 of the test above puts it, so no
  // fix is close enough in time.
  const sktest::RunResult r = Sktool({"gps-import", dir, gpx, "--hours", "3", "--overwrite"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.out.find("No matches.  Set the GMT Offset Hour"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("No GPS matches."), std::string::npos) << r.out;
  // Comparing the whole file also catches a rewrite that changed no tag but moved bytes.
  EXPECT_EQ(sktest::ReadFile(photo), before);
}

// A matched photo with no place for GPS (a JPEG without EXIF) is not written: the
// import names it and why and fails, where it once said "matched" with exit 0.
TEST(GPSImportTool, MatchedPhotoWithoutAPlaceForGPSIsNamedAndFails) {
  SK_SKIP_WITHOUT_PROGRAM("gpsbabel");
  const std::string dir = sktest::MakeTempDir("gpsnoplace");
  const std::string photo = CopyInto(dir, "jpeg/iptc/IPTC.jpg");
  SK_SKIP_WITHOUT_TESTDATA(photo);
  // One fix on the photo's camera time (its IIM date, at midnight).
  const std::string gpx = sktest::MakeTempDir("gpsnoplacelog") + "/one.gpx";
  // A log of a single fix, written by hand so that its time can equal the photo's. It sits outside
  // dir, which holds only the photo.
  sktest::WriteFile(gpx,
                    "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" "
                    "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg><trkpt lat=\"47.5\" lon=\"-8.25\">"
                    "<time>2004-02-26T00:00:00Z</time></trkpt></trkseg></trk></gpx>\n");
  const std::string before = sktest::ReadFile(photo);
  // With offset 0 the camera time is taken as UTC and falls exactly on the fix. The match
  // therefore succeeds, and the failure can only come from the writing.
  const sktest::RunResult r = Sktool({"gps-import", dir, gpx, "--hours", "0", "--overwrite"});
  // Matching and writing are counted separately: this line says 1 of 1 matched, and the later one
  // 0 of 1 written.
  EXPECT_NE(r.out.find("1 of 1 photos matched"), std::string::npos) << r.out;
  EXPECT_NE(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("not written: IPTC.jpg: it has no EXIF data to hold GPS data"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0 of 1 matched photos written"), std::string::npos) << r.out;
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
    // One value per line in the order asked, signed because no group is given.
    EXPECT_EQ(sktest::ExiftoolValues(photo, {"GPSLatitude", "GPSLongitude"}, {"-n"}), "12.5\n-45.25\n") << photo;
    // A typed position has no moment that belongs to it, so no time stamp may appear beside it.
    EXPECT_EQ(sktest::ExiftoolValue(photo, "GPSTimeStamp"), "") << photo;
  }
  // A decimal comma is refused. Reading "12,5" as 12 would put the photos half a degree away
  // without a word.
  EXPECT_NE(Sktool({"gps-apply", dir, "--lat", "12,5", "--lon", "0"}).exitCode, 0);
}

// Positions with seven and more decimals, typed for Apply and matched from a GPX log,
// read back by exiftool within 1e-7 degrees (about a centimetre); single precision
// put them up to 2e-6 off, the converter's NMEA 2e-5.
TEST(GPSImportTool, PositionsKeepTheirDecimals) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  // One file for each kind of container: a JPEG, a TIFF, and a PNG, whose position is kept in XMP.
  const char* const files[] = {"jpeg/exif/Nikon_D90.jpg", "tiff/GeoTiff.tif", "png/PNG_stub.png"};
  const struct {
    // Kept as text so that the command gets exactly these digits, and the expected number is
    // parsed from the same text. The pairs include a latitude almost at 0 and a longitude almost
    // at -180.
    const char *lat, *lon;
  } typed[] = {{"51.4778775", "-0.0014752"}, {"-33.86881234", "151.20931234"}, {"0.00000012", "-179.99999995"}};
  for (const auto& p : typed) {
    SCOPED_TRACE(std::string(p.lat) + " " + p.lon);
    const std::string dir = sktest::MakeTempDir("gpsdecimals");
    std::vector<std::string> photos;
    for (const char* file : files) photos.push_back(CopyInto(dir, file));
    for (const std::string& photo : photos) SK_SKIP_WITHOUT_TESTDATA(photo);
    const sktest::RunResult r = Sktool({"gps-apply", dir, "--lat", p.lat, "--lon", p.lon});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const std::string& photo : photos) {
      std::istringstream back(sktest::ExiftoolValues(photo, {"GPSLatitude", "GPSLongitude"}, {"-n"}));
      std::string lat, lon;
      std::getline(back, lat);
      std::getline(back, lon);
      // Number would throw on an empty line, so a missing tag is reported here with the photo's
      // name. The ASSERT also stops the test before the comparisons.
      ASSERT_FALSE(lat.empty() || lon.empty()) << photo;
      EXPECT_NEAR(Number(lat), Number(p.lat), 1e-7) << photo;
      EXPECT_NEAR(Number(lon), Number(p.lon), 1e-7) << photo;
    }
  }

  // Only the second half needs the converter, so this check comes after the typed positions, which
  // are tested without it.
  SK_SKIP_WITHOUT_PROGRAM("gpsbabel");
  const std::string dir = sktest::MakeTempDir("gpsdecimalslog");
  const std::string gpx = sktest::MakeTempDir("gpsdecimalsgpx") + "/track.gpx";
  // Two fixes ten seconds apart, at 03:04:05 and 03:04:15, each with eight decimals.
  sktest::WriteFile(gpx,
                    "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                    "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n"
                    "<trkpt lat=\"51.47787754\" lon=\"-0.00147521\"><time>2020-01-02T03:04:05Z</time></trkpt>\n"
                    "<trkpt lat=\"51.47797758\" lon=\"-0.00157527\"><time>2020-01-02T03:04:15Z</time></trkpt>\n"
                    "</trkseg></trk></gpx>\n");
  // One photo at the first fix, one halfway to the second.
  const struct {
    const char* file;
    const char* taken;
    // The second row is the midpoint, since 03:04:10 is five of the ten seconds along:
    // (51.47787754 + 51.47797758) / 2 = 51.47792756, and (-0.00147521 - 0.00157527) / 2 =
    // -0.00152524. It checks that the position between fixes is worked out in double precision
    // too.
    double lat, lon;
  } matched[] = {{"jpeg/exif/Nikon_D90.jpg", "2020:01:02 03:04:05", 51.47787754, -0.00147521},
                 {"jpeg/exif/Sony_DSC-H9.jpg", "2020:01:02 03:04:10", 51.47792756, -0.00152524}};
  for (const auto& m : matched) {
    const std::string photo = CopyInto(dir, m.file);
    SK_SKIP_WITHOUT_TESTDATA(photo);
    // The camera time is set before the import so that the photo falls where its row says. The
    // -overwrite_original option keeps exiftool from leaving a backup in the folder that the
    // import reads.
    sktest::ExiftoolOutput({"-q", "-overwrite_original", std::string("-DateTimeOriginal=") + m.taken, photo});
  }
  const sktest::RunResult r = Sktool({"gps-import", dir, gpx, "--hours", "0", "--overwrite"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("2 of 2 photos matched"), std::string::npos) << r.out;
  for (const auto& m : matched) {
    // Rebuilds the path that CopyInto returned in the loop above, from the same last part of the
    // name.
    const std::string photo = dir + "/" + std::string(m.file).substr(std::string(m.file).rfind('/') + 1);
    SCOPED_TRACE(photo);
    EXPECT_NEAR(Number(sktest::ExiftoolValue(photo, "GPSLatitude", {"-n"})), m.lat, 1e-7);
    EXPECT_NEAR(Number(sktest::ExiftoolValue(photo, "GPSLongitude", {"-n"})), m.lon, 1e-7);
  }
}

// ---- What a GPS write may change ----

// One entry per line of a peer's full dump: exiftool's "-Group:Tag=value" (a value of
// several lines stays one entry) or exiv2's "key type count value".
std::multiset<std::string> ExiftoolDump(const std::string& path) {
  // A multiset, because -a makes exiftool print duplicate tags and losing one of two equal entries
  // has to count as a change.
  std::multiset<std::string> entries;
  // The -G1 option puts the specific group before each tag, which the allowed patterns match on,
  // and -n gives plain numbers instead of formatted text.
  std::istringstream in(sktest::ExiftoolOutput({"-a", "-G1", "-n", "-args", "-all", path}));
  std::string line, entry;
  while (std::getline(in, line)) {
    // A line such as "-GPS:GPSLatitude=47.5" opens a new entry and stores the one before it. Any
    // other line is taken as a further line of the current value.
    if (!line.empty() && line[0] == '-' && line.find(':') != std::string::npos) {
      if (!entry.empty()) entries.insert(entry);
      entry = line;
    } else {
      entry += "\n" + line;
    }
  }
  // The last entry has no line after it to store it, so it is added here.
  if (!entry.empty()) entries.insert(entry);
  return entries;
}

std::multiset<std::string> Exiv2Dump(const std::string& path) {
  std::multiset<std::string> entries;
  // Only the output is used, not the exit status, so a file for which exiv2 prints nothing gives
  // an empty set.
  std::istringstream in(sktest::Run({"exiv2", "-q", "-pa", path}).out);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) entries.insert(line);
  return entries;
}

std::string KeyOf(const std::string& entry, bool exiftool) {
  // The length find('=') - 1 allows for the skipped dash: "-GPS:GPSLatitude=47.5" gives
  // "GPS:GPSLatitude".
  if (exiftool) return entry.substr(1, entry.find('=') - 1);
  // The exiv2 key ends at the first blank of its padded columns, as in "Exif.Image.Make" followed
  // by type, count and value.
  return entry.substr(0, entry.find(' '));
}

// Entries that came, went or changed and whose key no pattern allows.
std::vector<std::string> Unasked(const std::multiset<std::string>& was, const std::multiset<std::string>& now,
                                 bool exiftool, const std::vector<std::string>& allowed) {
  std::vector<std::string> changed, out;
  // This algorithm needs sorted ranges, which a multiset gives. A changed value turns up twice,
  // once as the old entry and once as the new, while an entry that only came or went turns up
  // once.
  std::set_symmetric_difference(was.begin(), was.end(), now.begin(), now.end(), std::back_inserter(changed));
  for (const std::string& e : changed) {
    const std::string key = KeyOf(e, exiftool);
    // fnmatch returns 0 on a match. With no flags, * also runs across dots and colons, so
    // "Exif.GPSInfo.*" covers every key below that group. Entries are cut to 160 characters to
    // keep a failure message readable.
    if (std::none_of(allowed.begin(), allowed.end(),
                     [&](const std::string& p) { return fnmatch(p.c_str(), key.c_str(), 0) == 0; }))
      out.push_back(e.substr(0, 160));
  }
  return out;
}

std::string PixelDigest(const std::string& path) {
  // %# is ImageMagick's digest of the decoded pixels, so changed metadata does not alter it. The
  // "tiff:" prefix makes it read the file as a TIFF, whatever the extension; where that fails, as
  // for a JPEG or PNG, the second call lets it find the format itself.
  const sktest::RunResult r = sktest::Run({"identify", "-quiet", "-format", "%#", "tiff:" + path});
  return r.exitCode == 0 ? r.out : sktest::Run({"identify", "-quiet", "-format", "%#", path}).out;
}

// Besides the GPS tags, this allows what follows from any write: System holds the file's size and
// times, and Composite values are worked out by exiftool from the others. The byte order entry may
// change as well.
const std::vector<std::string> kGPSFieldsExiftool = {"System:*", "GPS:*", "Composite:GPS*", "XMP-exif:GPS*",
                                                     "File:ExifByteOrder"};
// Exif.Image.GPSTag is the pointer to the GPS directory, so it appears when the directory is made
// and changes when the directory moves.
const std::vector<std::string> kGPSFieldsExiv2 = {"Exif.GPSInfo.*", "Exif.Image.GPSTag", "Xmp.exif.GPS*"};

// Each file's case: why it is here. Every one takes the position and keeps the rest
// of its metadata, IIM and XMP included, byte for byte as the peers read it.
struct WriteCase {
  const char* file;
  // Used only in the failure trace, to tell what a case covers.
  const char* why;
};
const WriteCase kWriteCases[] = {
    {"tiff/ExifTool_BE.tif", "a TIFF with IIM and no GPS directory: the IIM kept its bytes"},
    {"tiff/GeoTiff.tif", "a TIFF without IIM: none made"},
    {"tiff/Canon_5D3_iptc_icc_xmp.tif", "a TIFF with camera-raw settings in its XMP: they stay"},
    {"raw/dng/Canon_EOS_350D_converted_stub.dng", "a DNG without IIM: none made"},
    {"jpeg/exif/Nikon_D90.jpg", "an EXIF segment at full size, padded with zeros"},
    {"jpeg/iptc/two-APP13-segments-each-with-IPTC.jpg", "two Photoshop segments with IIM each"},
};

TEST(GPSImportTool, ApplyChangesOnlyTheGPSFields) {
  for (const char* program : {"exiftool", "exiv2", "identify"}) SK_SKIP_WITHOUT_PROGRAM(program);
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.why);
    const std::string dir = sktest::MakeTempDir("gpsonly");
    const std::string photo = CopyInto(dir, c.file);
    SK_SKIP_WITHOUT_TESTDATA(photo);
    // Both dumps and the pixel digest have to be taken before the command runs, as it changes the
    // photo in place.
    const auto exiftoolBefore = ExiftoolDump(photo);
    const auto exiv2Before = Exiv2Dump(photo);
    const std::string pixels = PixelDigest(photo);
    const sktest::RunResult r = Sktool({"gps-apply", dir, "--lat", "47.5", "--lon", "-8.25"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("1 of 1 photos written"), std::string::npos) << r.out;
    // With the GPS: group the number has no sign, as EXIF stores it: -8.25 comes back as 8.25 with
    // the reference W.
    EXPECT_EQ(sktest::ExiftoolValues(photo, {"GPS:GPSLatitude", "GPS:GPSLongitude", "GPS:GPSLongitudeRef"}, {"-n"}),
              "47.5\n8.25\nW\n");
    // Comparing with an empty list, instead of checking for emptiness, makes a failure print the
    // entries that changed.
    EXPECT_EQ(Unasked(exiftoolBefore, ExiftoolDump(photo), true, kGPSFieldsExiftool), std::vector<std::string>());
    EXPECT_EQ(Unasked(exiv2Before, Exiv2Dump(photo), false, kGPSFieldsExiv2), std::vector<std::string>());
    EXPECT_EQ(PixelDigest(photo), pixels);
    // Counts the folder's entries. One means only the photo, so a temporary or backup file left
    // behind would show.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
        << "a file beside the photo";
  }
}

// Files with no EXIF place the program writes: a refusal in words, exit not 0, not a
// byte changed and nothing beside them.
TEST(GPSImportTool, ApplyRefusesWhatHasNoPlaceForGPS) {
  const struct {
    const char* file;
    // The words expected after the file's name. They separate a kind of file that is not written
    // at all from a JPEG that could take a position but has no EXIF.
    const char* reason;
  } cases[] = {
      {"psd/Photoshop_stub.psd", "does not write GPS data into this kind of file"},
      {"bmp/hopper.bmp", "does not write GPS data into this kind of file"},
      {"video/small_video.mp4", "does not write GPS data into this kind of file"},
      {"jpeg/iptc/app13-multiple-progressive.jpg", "it has no EXIF data to hold GPS data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string dir = sktest::MakeTempDir("gpsrefuse");
    const std::string photo = CopyInto(dir, c.file);
    SK_SKIP_WITHOUT_TESTDATA(photo);
    const std::string bytes = sktest::ReadFile(photo);
    const sktest::RunResult r = Sktool({"gps-apply", dir, "--lat", "47.5", "--lon", "-8.25"});
    EXPECT_NE(r.exitCode, 0) << r.out;
    const std::string name = photo.substr(photo.rfind('/') + 1);
    // The photo is named by its last part alone, not by its path.
    EXPECT_NE(r.out.find("not written: " + name + ": "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0 of 1 photos written"), std::string::npos) << r.out;
    // Compared inside EXPECT_TRUE, so that a failure prints the message and not two binary files.
    EXPECT_TRUE(sktest::ReadFile(photo) == bytes) << "a refusal changed the file";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  }
}

// A folder where some photos take the position and one does not: those are written,
// the other is named, and the command fails.
TEST(GPSImportTool, ApplyNamesThePhotoLeftOutAndFails) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string dir = sktest::MakeTempDir("gpsmixed");
  const std::string jpeg = CopyInto(dir, "jpeg/exif/Sony_DSC-H9.jpg");
  const std::string bmp = CopyInto(dir, "bmp/hopper.bmp");
  SK_SKIP_WITHOUT_TESTDATA(jpeg);
  SK_SKIP_WITHOUT_TESTDATA(bmp);
  // Only the BMP's bytes are kept, since the JPEG is meant to change.
  const std::string bmpBytes = sktest::ReadFile(bmp);
  const sktest::RunResult r = Sktool({"gps-apply", dir, "--lat", "-33.5", "--lon", "151.25"});
  EXPECT_NE(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("not written: hopper.bmp: "), std::string::npos) << r.out;
  // Here the text must be absent: the photo that was written may not be listed among those left
  // out.
  EXPECT_EQ(r.out.find("not written: Sony_DSC-H9.jpg"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 of 2 photos written"), std::string::npos) << r.out;
  // The southern latitude -33.5 is stored as 33.5 with the reference S.
  EXPECT_EQ(sktest::ExiftoolValues(jpeg, {"GPS:GPSLatitude", "GPS:GPSLatitudeRef"}, {"-n"}), "33.5\nS\n");
  EXPECT_TRUE(sktest::ReadFile(bmp) == bmpBytes) << "the photo left out changed";
}

// A PNG keeps its position in its XMP packet: only the GPS properties change.
TEST(GPSImportTool, ApplyPutsAPNGsPositionInItsXMP) {
  for (const char* program : {"exiftool", "exiv2", "identify"}) SK_SKIP_WITHOUT_PROGRAM(program);
  for (const char* file : {"png/PNG_stub.png", "png/16-bit-grey-alpha.png"}) {
    SCOPED_TRACE(file);
    const std::string dir = sktest::MakeTempDir("gpspng");
    const std::string photo = CopyInto(dir, file);
    SK_SKIP_WITHOUT_TESTDATA(photo);
    const auto exiftoolBefore = ExiftoolDump(photo);
    const auto exiv2Before = Exiv2Dump(photo);
    const std::string pixels = PixelDigest(photo);
    const sktest::RunResult r = Sktool({"gps-apply", dir, "--lat", "47.5", "--lon", "-8.25"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("1 of 1 photos written"), std::string::npos) << r.out;
    // XMP keeps the hemisphere in the value itself, so exiftool gives a signed -8.25 here, where
    // the EXIF tag would give 8.25 and W.
    EXPECT_EQ(sktest::ExiftoolValues(photo, {"XMP-exif:GPSLatitude", "XMP-exif:GPSLongitude"}, {"-n"}), "47.5\n-8.25\n");
    // The packet carries the program's own properties too.
    std::vector<std::string> exiftoolFields = kGPSFieldsExiftool, exiv2Fields = kGPSFieldsExiv2;
    // The lists are copied and widened for this test only, so the TIFF and JPEG cases above still
    // fail if such properties appear.
    exiftoolFields.push_back("XMP-skarda:*");
    exiv2Fields.push_back("Xmp.skarda.*");
    EXPECT_EQ(Unasked(exiftoolBefore, ExiftoolDump(photo), true, exiftoolFields), std::vector<std::string>());
    EXPECT_EQ(Unasked(exiv2Before, Exiv2Dump(photo), false, exiv2Fields), std::vector<std::string>());
    EXPECT_EQ(PixelDigest(photo), pixels);
  }
}

// A PNG whose eXIf chunk holds a position: readers take the EXIF one before the
// XMP's, so the chunk gets the new position too, and nothing else of it changes.
TEST(GPSImportTool, ApplyPutsTheNewPositionIntoAPNGsEXIFChunk) {
  for (const char* program : {"exiftool", "exiv2", "identify"}) SK_SKIP_WITHOUT_PROGRAM(program);
  struct Case {
    const char* file;
    std::vector<std::string> exif;  // exiftool's write of the EXIF first, where given
  };
  // The first file brings its own position. The second is given one in the south and east, so both
  // references must turn to N and W along with the numbers. The third gets EXIF without a
  // position, so the GPS fields have to be added beside Make and ExposureTime.
  const Case cases[] = {
      {"png/png_with_exif_and_gps.png", {}},
      {"png/PNG_stub.png", {"-GPSLatitude=10.5", "-GPSLatitudeRef=S", "-GPSLongitude=20.25", "-GPSLongitudeRef=E",
                            "-GPSAltitude=12", "-Make=Maker", "-ExifIFD:ExposureTime=1/50"}},
      {"png/PNG_stub.png", {"-Make=Maker", "-ExifIFD:ExposureTime=1/50"}},
  };
  for (const Case& c : cases) {
    // Two cases use the same file, so the first exiftool argument is added to tell them apart in a
    // failure.
    SCOPED_TRACE(c.file + (c.exif.empty() ? std::string() : " with " + c.exif.front()));
    const std::string dir = sktest::MakeTempDir("gpspngexif");
    const std::string photo = CopyInto(dir, c.file);
    SK_SKIP_WITHOUT_TESTDATA(photo);
    if (!c.exif.empty()) {
      std::vector<std::string> args = c.exif;
      // The path goes last, after the tags to set. No backup is kept beside the photo.
      args.insert(args.end(), {"-overwrite_original", photo});
      sktest::ExiftoolOutput(args);
    }
    // Makes sure the case tests what it claims: without the chunk, the photo would only repeat the
    // XMP test above.
    ASSERT_NE(sktest::ReadFile(photo).find("eXIf"), std::string::npos) << "no eXIf chunk to write";
    // The starting dumps are taken after exiftool's preparation, so only the command's own changes
    // are compared.
    const auto exiftoolBefore = ExiftoolDump(photo);
    const auto exiv2Before = Exiv2Dump(photo);
    const std::string pixels = PixelDigest(photo);
    const sktest::RunResult r = Sktool({"gps-apply", dir, "--lat", "47.5", "--lon", "-8.25"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("1 of 1 photos written"), std::string::npos) << r.out;
    // The same position is read in three ways: unsigned with references from the EXIF, signed from
    // the XMP, and as the single position that exiftool derives. An old EXIF position left in
    // place would show in the first and could win in the last.
    EXPECT_EQ(sktest::ExiftoolValues(photo,
                                     {"GPS:GPSLatitude", "GPS:GPSLatitudeRef", "GPS:GPSLongitude", "GPS:GPSLongitudeRef",
                                      "XMP-exif:GPSLatitude", "XMP-exif:GPSLongitude", "Composite:GPSPosition"},
                                     {"-n"}),
              "47.5\nN\n8.25\nW\n47.5\n-8.25\n47.5 -8.25\n");
    std::vector<std::string> exiftoolFields = kGPSFieldsExiftool, exiv2Fields = kGPSFieldsExiv2;
    exiftoolFields.push_back("XMP-skarda:*");
    exiv2Fields.push_back("Xmp.skarda.*");
    EXPECT_EQ(Unasked(exiftoolBefore, ExiftoolDump(photo), true, exiftoolFields), std::vector<std::string>());
    EXPECT_EQ(Unasked(exiv2Before, Exiv2Dump(photo), false, exiv2Fields), std::vector<std::string>());
    EXPECT_EQ(PixelDigest(photo), pixels);
  }
}

}  // namespace
