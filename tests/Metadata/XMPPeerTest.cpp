// Packets written by exiftool, read by our reader (directly and through sktool
// read-xmp), compared with what exiftool itself reads.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Records/KIVImageInfo.h"
#include "Metadata/IPTCUtils.h"
#include "Metadata/XMPRead.h"
#include "TestSupport.h"

namespace {

// "key: value" lines of sktool's output.
std::map<std::string, std::vector<std::string>> ParseLines(const std::string& out) {
  // A key maps to a list, so a line printed twice shows up as two values instead of one hiding the
  // other.
  std::map<std::string, std::vector<std::string>> m;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(": ");
    // Cuts at the first ": ", so a later one stays in the value: "city: Paris" gives city and
    // Paris. A line without the separator is dropped.
    if (colon != std::string::npos) m[line.substr(0, colon)].push_back(line.substr(colon + 2));
  }
  return m;
}

// exiftool's value of one tag ("" when absent), lists joined with ", ".
std::string ExiftoolValue(const std::string& file, const std::string& tag) {
  // The joined form matches how sktool prints keywords on one line, so the two outputs can be
  // compared as plain text.
  return sktest::ExiftoolValue(file, tag, {"-sep", ", "});
}

// Goes straight to the reader, without sktool. EXPECT_TRUE is needed here because the ASSERT
// macros work only in functions that return void. After a failed load the record is still
// returned, and the caller's own checks run on it. GPS data goes to info, not to the record, so a
// caller who wants it must pass one.
IPTCRec ReadFile(const std::string& path, KIVImageInfoRec* info = nullptr) {
  const std::string bytes = sktest::ReadFile(path);
  IPTCRec rec;
  EXPECT_TRUE(IPTC_XMP_Utils::LoadXMPMetadata(bytes.data(), bytes.size(), info, false, false, &rec));
  return rec;
}

TEST(XMPPeer, AcceptancePacketThroughSktool) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  // With -o, exiftool creates a new file and does not overwrite one that exists, so the packet
  // goes into a temporary directory.
  const std::string xmp = sktest::MakeTempDir("accept") + "/t.xmp";
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-o", xmp, "-XMP-dc:Description=Cap", "-XMP-photoshop:City=Paris",
                         "-XMP-dc:Subject=a", "-XMP-lr:HierarchicalSubject=b|c", "-XMP-xmp:Rating=4"})
                .exitCode,
            0);
  sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "read-xmp", xmp});
  // Prints sktool's error text when it fails, since the lines parsed below would then say little.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto m = ParseLines(r.out);
  EXPECT_EQ(m["caption"], std::vector<std::string>{"Cap"});
  EXPECT_EQ(m["city"], std::vector<std::string>{"Paris"});
  // The flat keyword "a" and the hierarchical "b|c" end up in one list, and the bar of the
  // hierarchy is printed with blanks around it.
  EXPECT_EQ(m["keywords"], std::vector<std::string>{"a, b | c"});
  EXPECT_EQ(m["rating"], std::vector<std::string>{"4"});
}

TEST(XMPPeer, ExiftoolPacketsIntoTheRecord) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string xmp = sktest::MakeTempDir("peer") + "/p.xmp";
  // Most values are written in exiftool's own form. The "#" after GPSAltitudeRef turns off its
  // conversion, so 1 goes in as the raw number, which in EXIF means below sea level.
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-o", xmp, "-XMP-dc:Title=Ti", "-XMP-dc:Creator=Ann",
                         "-XMP-dc:Rights=(c) Ann", "-XMP-photoshop:Headline=Head", "-XMP-photoshop:Urgency=9",
                         "-XMP-photoshop:DateCreated=2019:05:06 07:08:09+02:00",
                         "-XMP-photoshop:SupplementalCategories=s1", "-XMP-photoshop:SupplementalCategories=s2",
                         "-XMP-iptcCore:CountryCode=FR", "-XMP-iptcCore:CreatorCity=Lyon",
                         "-XMP-iptcCore:Scene=010100", "-XMP-iptcExt:PersonInImage=Bo",
                         "-XMP-iptcExt:PersonInImage=Cy", "-XMP-iptcExt:LocationCreatedCity=Nice",
                         "-XMP-iptcExt:MaxAvailWidth=4000", "-XMP-plus:ImageCreatorName=Ann",
                         "-XMP-xmp:Label=" + IPTCColorClassName(2), "-XMP-exif:GPSLatitude=48.8583",
                         "-XMP-exif:GPSLongitude=-2.5", "-XMP-exif:GPSAltitude=12.5", "-XMP-exif:GPSAltitudeRef#=1"})
                .exitCode,
            0);
  KIVLocalImageInfoRec info;
  // One load fills both: the text fields land in rec and the position in info.
  IPTCRec rec = ReadFile(xmp, &info);
  EXPECT_EQ(rec.objectName, "Ti");
  EXPECT_EQ(rec.byline, "Ann");
  EXPECT_EQ(rec.copyrightNotice, "(c) Ann");
  EXPECT_EQ(rec.headline, "Head");
  EXPECT_EQ(rec.urgency, "9");
  EXPECT_EQ(rec.dateCreated.year, 2019);
  EXPECT_EQ(rec.dateCreated.hour, 7);
  // The zone is kept beside the local time: the hour stays 7 and is not moved to 5, the hour in
  // UTC.
  EXPECT_EQ(rec.dateCreated.zoneHours, 2);
  // The list's items fill the numbered fields in order.
  EXPECT_EQ(rec.supplementalCategory1, "s1");
  EXPECT_EQ(rec.supplementalCategory2, "s2");
  EXPECT_EQ(rec.countryCode, "FR");
  EXPECT_EQ(rec.contactCity, "Lyon");
  EXPECT_EQ(rec.scene, "010100");
  // A list read into a single text field is joined with ", ".
  EXPECT_EQ(rec.personInImage, "Bo, Cy");
  EXPECT_EQ(rec.locationCreated.city, "Nice");
  EXPECT_EQ(rec.maxAvailDimensions.width, "4000");
  ASSERT_EQ(rec.imageCreators.size(), 1u);
  EXPECT_EQ(rec.imageCreators[0].name, "Ann");
  // The packet holds the name of class 2 as its label, and the reader turns the name back into the
  // number.
  EXPECT_EQ(rec.colorClassText, "2");
  // Must stop the test when no position was read, as the lines below go through the pointer.
  ASSERT_NE(info.gps, nullptr);
  // XMP keeps coordinates as text in degrees and minutes with a letter for the direction, so the
  // value is converted twice and compared with a tolerance.
  EXPECT_NEAR(info.gps->latitude, 48.8583, 1e-4);
  EXPECT_NEAR(info.gps->longitude, -2.5, 1e-4);
  EXPECT_TRUE(info.gps->hasAltitude);
  // The altitude 12.5 and the reference 1 are stored apart. The reader joins them into one signed
  // number, here -12.5.
  EXPECT_NEAR(info.gps->altitude, -12.5, 1e-4);
}

// exiftool writes into a copy of a camera file; sktool reads the copy's packet and
// must agree with exiftool's own reading.
TEST(XMPPeer, CameraFileCopiesReadTheSame) {
  const std::string source = sktest::TestDataPath("jpeg/iptc/iptc-agency-photographer-example.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string copy = sktest::MakeTempDir("copy") + "/photo.jpg";
  // The test data stays as it is: exiftool changes just this copy, and -overwrite_original keeps
  // it from leaving a backup beside it.
  sktest::WriteFile(copy, sktest::ReadFile(source));
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-XMP-photoshop:City=Z\xC3\xBCrich",
                         "-XMP-dc:Subject=one", "-XMP-dc:Subject=two", "-XMP-dc:Description=line1", copy})
                .exitCode,
            0);
  sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "read-xmp", copy});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto m = ParseLines(r.out);
  // sktool's key beside exiftool's tag for the same value. City, keywords and caption were written
  // above. The others have to be in the picture already, or the check for an empty value in the
  // loop fails.
  const std::pair<const char*, const char*> fields[] = {
      {"city", "XMP-photoshop:City"},
      {"keywords", "XMP-dc:Subject"},
      {"caption", "XMP-dc:Description"},
      {"provinceState", "XMP-photoshop:State"},
      {"countryName", "XMP-photoshop:Country"},
      {"bylineTitle", "XMP-photoshop:AuthorsPosition"},
      {"writerEditor", "XMP-photoshop:CaptionWriter"},
      {"transmissionReference", "XMP-photoshop:TransmissionReference"},
      {"specialInstructions", "XMP-photoshop:Instructions"},
      {"countryCode", "XMP-iptcCore:CountryCode"},
      {"sublocation", "XMP-iptcCore:Location"},
      {"intellectualGenre", "XMP-iptcCore:IntellectualGenre"},
      {"contactCity", "XMP-iptcCore:CreatorCity"},
      {"contactEmail", "XMP-iptcCore:CreatorWorkEmail"},
      {"scene", "XMP-iptcCore:Scene"},
      {"subjectCode", "XMP-iptcCore:SubjectCode"},
      {"webStatement", "XMP-xmpRights:WebStatement"},
      {"rating", "XMP-xmp:Rating"},
      {"imageSupplierImageID", "XMP-plus:ImageSupplierImageID"},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.first);
    const std::string expected = ExiftoolValue(copy, f.second);
    // An absent tag comes back as "", so this catches a field that the picture does not hold and
    // that would prove nothing.
    ASSERT_FALSE(expected.empty());
    // Asking the map for an unknown key creates an empty list. The size has to be checked before
    // item 0 is read, and it also shows that the key was printed once.
    ASSERT_EQ(m[f.first].size(), 1u);
    EXPECT_EQ(m[f.first][0], expected);
  }
  // The same file read with --flags lists flagged fields and prints no rating, though the plain
  // run above did print one.
  sktest::RunResult flags = sktest::Run({sktest::SktoolPath(), "read-xmp", copy, "--flags"});
  ASSERT_EQ(flags.exitCode, 0);
  auto fm = ParseLines(flags.out);
  EXPECT_FALSE(fm["flagged"].empty());
  EXPECT_TRUE(fm["rating"].empty());
}

// Three failures end in a non-zero exit code: a packet that does not parse, a file that does not
// exist and a call without a path. The message is checked for the first.
TEST(XMPPeer, SktoolRefusesWhatItCannotRead) {
  const std::string dir = sktest::MakeTempDir("bad");
  sktest::WriteFile(dir + "/bad.xmp", "<x:xmpmeta><oops");
  sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "read-xmp", dir + "/bad.xmp"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("could not be read"), std::string::npos);
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "read-xmp", dir + "/missing.xmp"}).exitCode, 0);
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "read-xmp"}).exitCode, 0);
}

}  // namespace
