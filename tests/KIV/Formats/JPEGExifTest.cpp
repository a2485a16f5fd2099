// The EXIF segment built for written JPEG files: read back by exiftool from a JPEG
// that carries it, and the exact number forms the fixed layout asks for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KIV/Formats/KIVJPEGExif.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFByteOrder.h"
#include "tests/KIV/Formats/JPEGTestUtil.h"
#include "tests/support/TestSupport.h"

// Names of its own: the folder's test files compile together (SK_TEST_BATCH).
namespace jpeg_exif_test {

namespace {

std::string Build(KIVLocalImageInfoRec& rec, KIVPrefs& prefs) {
  uint8_t* block = nullptr;
  size_t length = 0;
  if (KIVBasicJPEGBuildExif(&prefs, &rec, &block, &length) != 0) return std::string();
  std::string out(reinterpret_cast<char*>(block), length);
  std::free(block);
  return out;
}

// A small JPEG of ours with the segment right after SOI.
std::string WithSegment(const std::string& segment) {
  const std::string jpeg = jpegtest::EncodeGradient(40, 30);
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

std::string Exiftool(const std::string& path, const std::vector<std::string>& tags) {
  return sktest::ExiftoolValues(path, tags, {"-n", "-f"});
}

void FillRecord(KIVLocalImageInfoRec& rec) {
  rec.cameraMake = "Acme";
  rec.cameraModel = "D1";
  rec.software = "Skarda";
  rec.captureDate.year = 2012, rec.captureDate.month = 3, rec.captureDate.day = 5;
  rec.captureDate.hour = 14, rec.captureDate.minute = 7, rec.captureDate.second = 9;
  rec.captureDateFromExif = true;  // the photo states the date
  rec.exifExposure.exposureTime = 0.004f;
  rec.exifExposure.fNumber = 5.6f;
  rec.exifExposure.isoSpeed = 100000;
  rec.exifExposure.exposureBias = -0.33f;
  rec.exifExposure.focalLength = 35;
  rec.exifExposure.flash = 16;
  rec.userComment = "hello";
  rec.profileKind = 2;
  rec.previewJPEGWidth = 160, rec.previewJPEGHeight = 120;
  rec.rotation = 1;
  KIVGPSInfo* g = rec.GetGPSInfo();
  g->valid = true;
  g->latitude = -33.5f, g->longitude = 151.25f;
  g->hasAltitude = true, g->altitude = -12.5f;
  g->gpsTime[0] = 2012, g->gpsTime[1] = 3, g->gpsTime[2] = 5;
  g->satellites = "7";
}

}  // namespace

TEST(JPEGExif, BuiltSegmentReadsBackInExiftool) {
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "MM" : "II");
    KIVLocalImageInfoRec rec;
    rec.makerNoteBigEndian = bigEndian;
    FillRecord(rec);
    KIVPrefs prefs;
    prefs.saveAsResolution = 240;
    prefs.saveAsResolutionUnit = 1;
    const std::string seg = Build(rec, prefs);
    ASSERT_EQ(seg.size(), kKIVBuiltExifSize);
    EXPECT_EQ(seg.substr(10, 2), bigEndian ? "MM" : "II");
    const std::string path = sktest::MakeTempDir("exif") + "/built.jpg";
    sktest::WriteFile(path, WithSegment(seg));
    EXPECT_EQ(Exiftool(path, {"Make", "Model", "Orientation", "XResolution", "ResolutionUnit", "Software",
                              "DateTimeOriginal", "ExposureTime", "FNumber", "ISO", "ISOSpeed",
                              "ExposureCompensation", "FocalLength", "Flash", "UserComment", "ColorSpace",
                              "ExifImageWidth", "GPSVersionID", "GPSLatitude", "GPSLongitude", "GPSAltitude",
                              "GPSAltitudeRef", "GPSDateStamp", "GPSSatellites"}),
              "Acme\nD1\n6\n240\n2\nSkarda\n2012:03:05 14:07:09\n0.004\n5.6\n65535\n100000\n"
              "-0.3333333333\n35\n16\nhello\n1\n160\n2 2 0 0\n-33.5\n151.25\n-12.5\n1\n2012:03:05\n7\n");
    const sktest::RunResult v = sktest::Run({"exiftool", "-validate", "-warning", "-a", "-s3", path});
    EXPECT_EQ(v.out.find("rror"), std::string::npos) << v.out;
    EXPECT_EQ(sktest::Run({"djpeg", "-outfile", "/dev/null", path}).exitCode, 0);
  }
}

// A camera's or program's name of up to 63 characters is stated whole, as the make
// and model are; a longer one, which the fixed layout has no room for, not at all.
TEST(JPEGExif, SoftwareOfUpTo63CharactersIsStatedWhole) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string dir = sktest::MakeTempDir("exifsoftware");
  for (const size_t length : {size_t(4), size_t(31), size_t(32), size_t(47), size_t(63), size_t(64)}) {
    SCOPED_TRACE(length);
    KIVLocalImageInfoRec rec;
    FillRecord(rec);
    std::string name;
    for (size_t i = 0; i < length; ++i) name += char('a' + i % 26);
    rec.software = name;
    KIVPrefs prefs;
    const std::string seg = Build(rec, prefs);
    ASSERT_EQ(seg.size(), kKIVBuiltExifSize);
    const std::string path = dir + "/built.jpg";
    sktest::WriteFile(path, WithSegment(seg));
    EXPECT_EQ(Exiftool(path, {"Software", "Make", "GPSMapDatum", "GPSSatellites"}),
              (length <= 63 ? name : std::string("-")) + "\nAcme\n-\n7\n");
  }
}

TEST(JPEGExif, NumberFormsOfTheFixedLayout) {
  KIVLocalImageInfoRec rec;
  rec.makerNoteBigEndian = false;
  FillRecord(rec);
  KIVPrefs prefs;
  std::string seg = Build(rec, prefs);
  ASSERT_EQ(seg.size(), kKIVBuiltExifSize);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(seg.data());
  struct Case {
    size_t at;
    uint32_t expected;
    const char* what;
  } cases[] = {
      {698, 10, "exposure 0.004 s: numerator"}, {702, 2500, "denominator"},
      {754, uint32_t(-2), "bias -0.33: -2"},    {758, 6, "over 6"},
      {1064, 12500, "altitude in millimetres"}, {1068, 1000, "over 1000"},
  };
  for (const Case& c : cases) EXPECT_EQ(EXIFGetULong(p + c.at, false), c.expected) << c.what;
  // The two-character model padded to four, count 5, at its offset.
  EXPECT_EQ(seg.substr(244, 5), std::string("D1  \0", 5));
  EXPECT_EQ(seg.substr(1104, 11), std::string("2012:03:05\0", 11));

  rec.exifExposure.exposureTime = 2.5f;
  rec.FreeGPSInfo();
  seg = Build(rec, prefs);
  p = reinterpret_cast<const uint8_t*>(seg.data());
  EXPECT_EQ(EXIFGetULong(p + 698, false), 25u);
  EXPECT_EQ(EXIFGetULong(p + 702, false), 10u);
  // No GPS data: no GPS directory, and IFD0 points to none.
  EXPECT_EQ(EXIFGetUShort(p + 858, false), 0);
  for (uint16_t i = 0; i < EXIFGetUShort(p + 18, false); ++i) EXPECT_NE(EXIFGetUShort(p + 20 + 12 * i, false), 34853);

  uint8_t* block = nullptr;
  EXPECT_EQ(KIVBasicJPEGBuildExif(&prefs, &rec, &block, nullptr), 1);
  EXPECT_EQ(block, nullptr);
}

// The segment states the photo's own values and no others: ISOSpeed only for a
// speed beyond ISO's SHORT, the photo's Exif version (2.30 at least with ISOSpeed),
// "uncalibrated" where the photo's colour space is unknown, no GPS directory for a
// photo without a position; and what a JPEG's EXIF must hold (exiftool's check).
TEST(JPEGExif, StatesThePhotosOwnVersionAndSpeedOnly) {
  struct Case {
    uint32_t iso;
    const char* stated;  // the photo's Exif version, "" for none
    int16_t profileKind;
    const char* expected;  // ISO, ISOSpeed, ExifVersion, ColorSpace
  } cases[] = {
      {100, "", 0, "100\n-\n0221\n65535\n"},
      {100, "0230", 0, "100\n-\n0230\n65535\n"},
      {3200, "0210", 2, "3200\n-\n0210\n1\n"},
      {100000, "0220", 3, "65535\n100000\n0230\n65535\n"},
      {100000, "0231", 0, "65535\n100000\n0231\n65535\n"},
  };
  const std::string dir = sktest::MakeTempDir("exif");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.iso) + " " + c.stated);
    KIVLocalImageInfoRec rec;
    FillRecord(rec);
    rec.exifExposure.isoSpeed = c.iso;
    rec.profileKind = c.profileKind;
    rec.FreeGPSInfo();
    const std::string v = c.stated;
    rec.exifVersion = v.empty() ? 0
                                : uint32_t(uint8_t(v[0])) << 24 | uint32_t(uint8_t(v[1])) << 16 |
                                      uint32_t(uint8_t(v[2])) << 8 | uint8_t(v[3]);
    KIVPrefs prefs;
    const std::string path = dir + "/iso" + std::to_string(&c - cases) + ".jpg";
    sktest::WriteFile(path, WithSegment(Build(rec, prefs)));
    EXPECT_EQ(Exiftool(path, {"ExifIFD:ISO", "ExifIFD:ISOSpeed", "ExifVersion", "ColorSpace", "GPSVersionID",
                              "YCbCrPositioning"}),
              std::string(c.expected) + "-\n1\n");
    const sktest::RunResult check = sktest::Run({"exiftool", "-validate", "-warning", "-a", "-s3", path});
    EXPECT_EQ(check.out.find("requires ExifVersion"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("Missing required"), std::string::npos) << check.out;
  }
}

// The white point, primaries and gamma only as the photo's EXIF states them (a
// profile's colorants are told by the profile), and YCbCrPositioning, which a JPEG's
// IFD0 must hold, also when every other IFD0 entry is there.
TEST(JPEGExif, ColorantsOnlyAsStatedAndChromaPositionAlways) {
  KIVColorSpaceInfo stated;
  stated.gamma = 2.2f, stated.whiteX = 0.3127f, stated.whiteY = 0.329f;
  stated.redX = 0.64f, stated.redY = 0.33f, stated.greenX = 0.3f, stated.greenY = 0.6f;
  stated.blueX = 0.15f, stated.blueY = 0.06f;
  KIVColorSpaceInfo whiteOnly;
  whiteOnly.whiteX = 0.3457f, whiteOnly.whiteY = 0.3585f;
  struct Case {
    const char* what;
    KIVColorSpaceInfo exif;     // as the photo's EXIF states them
    KIVColorSpaceInfo profile;  // of the profile that applies
    bool located;
    const char* expected;  // WhitePoint, PrimaryChromaticities, Gamma, YCbCrPositioning, GPSVersionID
  } cases[] = {
      {"profile only", KIVColorSpaceInfo(), stated, true, "-\n-\n-\n1\n2 2 0 0\n"},
      {"stated, every IFD0 entry", stated, stated, true,
       "0.313 0.329\n0.64 0.33 0.3 0.6 0.15 0.06\n2.2\n1\n2 2 0 0\n"},
      {"stated, profile differs", whiteOnly, stated, false, "0.346 0.359\n-\n-\n1\n-\n"},
  };
  const std::string dir = sktest::MakeTempDir("exif");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KIVLocalImageInfoRec rec;
    FillRecord(rec);
    rec.exifColorants = c.exif;
    rec.colorSpaceInfo = c.profile;
    if (!c.located) rec.FreeGPSInfo();
    KIVPrefs prefs;
    const std::string path = dir + "/colorants" + std::to_string(&c - cases) + ".jpg";
    sktest::WriteFile(path, WithSegment(Build(rec, prefs)));
    EXPECT_EQ(Exiftool(path, {"WhitePoint", "PrimaryChromaticities", "Gamma", "YCbCrPositioning", "GPSVersionID"}),
              c.expected);
    // (Make and Model are still read whole: the values were not overrun.)
    EXPECT_EQ(Exiftool(path, {"Make", "Model", "DateTimeOriginal"}), "Acme\nD1\n2012:03:05 14:07:09\n");
    const sktest::RunResult check = sktest::Run({"exiftool", "-validate", "-warning", "-a", "-s3", path});
    EXPECT_EQ(check.out.find("Missing required"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("rror"), std::string::npos) << check.out;
  }
}

// The exposure values a maker note or a raw container gave (the camera settings hold
// them for display) are no EXIF of the photo: the segment states only the EXIF's.
TEST(JPEGExif, ExposureOnlyAsTheExifStatesIt) {
  KIVLocalImageInfoRec rec;
  FillRecord(rec);
  rec.camera.exposureTime = 5, rec.camera.fNumber = 5.7f, rec.camera.isoSpeed = 100;
  rec.camera.exposureBias = -0.67f, rec.camera.focalLength = 31, rec.camera.meteringMode = 5;
  rec.exifExposure = KIVExifExposure();
  rec.exifExposure.fNumber = 4;  // the one value the EXIF states
  KIVPrefs prefs;
  const std::string path = sktest::MakeTempDir("exif") + "/maker.jpg";
  sktest::WriteFile(path, WithSegment(Build(rec, prefs)));
  EXPECT_EQ(Exiftool(path, {"ExposureTime", "FNumber", "ISO", "ExposureCompensation", "FocalLength", "MeteringMode",
                            "Flash"}),
            "-\n4\n-\n-\n-\n-\n-\n");
}

}  // namespace jpeg_exif_test
