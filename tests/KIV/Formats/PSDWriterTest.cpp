// The Photoshop bitmap writer: files that ImageMagick and our own module read back
// with the bitmap's size and pixels, the metadata exiftool finds in their resources,
// and a failed write that leaves no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Foundation/DiskUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVPSD.h"
#include "KIV/Formats/KIVPSDComposite.h"
#include "KIV/Formats/KIVPSDWriter.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapSeams.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/IPTCRec.h"
#include "tests/support/TestSupport.h"

namespace {

uint8_t R(int x, int y) { return uint8_t(x * 7 + y); }
uint8_t G(int x, int y) { return uint8_t(x + y * 5); }
uint8_t B(int x, int y) { return uint8_t(255 - x - y); }

void Fill(KIVMacBitmap& b, int w, int h) {
  ASSERT_EQ(b.CreateNoThrow(w, h, 24, 0), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.firstChannel + y * b.rowBytes + x * b.pixelStride;
      p[0] = R(x, y);
      p[b.channelStep] = G(x, y);
      p[2 * b.channelStep] = B(x, y);
    }
}

// Packed RGB of the bitmap, as ImageMagick gives it.
std::string PackedRGB(const KIVMacBitmap& b) {
  std::string s;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const uint8_t* p = b.firstChannel + y * b.rowBytes + x * b.pixelStride;
      s += char(p[0]);
      s += char(p[b.channelStep]);
      s += char(p[2 * b.channelStep]);
    }
  return s;
}

std::string Exiftool(const std::string& path, const std::string& tag) { return sktest::ExiftoolValue(path, tag, {"-n"}); }

// Whether the file's resource section holds a resource of this id.
bool HasResource(const std::string& file, uint16_t id) {
  const uint32_t length = EXIFGetULong(file.data() + 30, true);
  for (uint64_t at = 34; at + 12 <= 34 + uint64_t(length);) {
    const uint32_t size = EXIFGetULong(file.data() + at + 8, true);
    if (EXIFGetUShort(file.data() + at + 4, true) == id) return true;
    at += 12 + size + (size & 1);
  }
  return false;
}

class PSDWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    rec.SetPath(sktest::MakeTempDir("src") + "/source.jpg");
    rec.captureDate.FromISOString("2021-06-05T10:20:30");
    rec.captureDateFromExif = true;  // the photo states the date
    dir = sktest::MakeTempDir("out");
  }
  void TearDown() override { KIVTerminate(); }
  int Save(KIVMacBitmap& bitmap, const std::string& path, IPTCRec* iptc, int16_t profile = 2) {
    return KIVPSDSaveBitmapAsFile(&prefs, &rec, &bitmap, nullptr, path.c_str(), 90, 0, false, iptc, true, false,
                                  profile);
  }
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  std::string dir;
};

}  // namespace

// ImageMagick and our own reader see the bitmap's size and pixels; exiftool reads
// the IPTC, the copyright flag, the profile and the EXIF values.
TEST_F(PSDWriter, FileOpensInImageMagickAndReadsBack) {
  KIVMacBitmap bitmap;
  Fill(bitmap, 37, 23);
  IPTCRec iptc;
  iptc.caption = "Written caption";
  iptc.byline = "Writer";
  iptc.copyrightNotice = "(c) Writer";
  rec.exifExposure.exposureTime = 1.0f / 250;
  rec.exifExposure.fNumber = 5.6f;
  rec.exifExposure.isoSpeed = 100;
  rec.exifExposure.exposureBias = -0.7f;
  const std::string path = dir + "/out.psd";
  ASSERT_EQ(Save(bitmap, path, &iptc), 0);

  const sktest::RunResult identify = sktest::Run({"identify", "-format", "%w %h %z\n", path + "[0]"});
  EXPECT_EQ(identify.exitCode, 0) << identify.err;
  EXPECT_EQ(identify.out, "37 23 8\n");
  const sktest::RunResult magick = sktest::Run({"convert", path + "[0]", "-depth", "8", "rgb:-"});
  ASSERT_EQ(magick.exitCode, 0) << magick.err;
  EXPECT_TRUE(magick.out == PackedRGB(bitmap));

  const std::string file = sktest::ReadFile(path);
  EXPECT_EQ(file.substr(0, 26), std::string("8BPS\0\1\0\0\0\0\0\0\0\3\0\0\0\x17\0\0\0\x25\0\x08\0\3", 26));
  const uint32_t resources = EXIFGetULong(file.data() + 30, true);
  // Layer section of 8 zero bytes, compression 0, then 3 x width x height samples.
  EXPECT_EQ(file.size(), 34u + resources + 12 + 2 + 3 * 37 * 23);
  for (uint16_t id : {1028, 1005, 1034, 1039, 1058}) EXPECT_TRUE(HasResource(file, id)) << id;

  KIVLocalImageInfoRec back;
  back.SetPath(path);
  back.typeCode = kKIVPSDType;
  back.dataForkSize = file.size();
  ASSERT_EQ(KIVPSDGetImageInfo(&prefs, &back, nullptr), 0);
  EXPECT_EQ(back.imageWidth, 37);
  EXPECT_EQ(back.imageHeight, 23);
  KIVMacBitmap decoded;
  ASSERT_EQ(KIVPSDLoadImage(&prefs, &back, &decoded, false), 0);
  ASSERT_EQ(decoded.width, 37);
  EXPECT_TRUE(PackedRGB(decoded) == PackedRGB(bitmap));
  IPTCRec* readIPTC = nullptr;
  ASSERT_EQ(KIVPSDLoadIPTCBlock(&prefs, &back, &readIPTC, nullptr), 0);
  ASSERT_NE(readIPTC, nullptr);
  EXPECT_EQ(readIPTC->caption, "Written caption");
  delete readIPTC;

  EXPECT_EQ(Exiftool(path, "IPTC:Caption-Abstract"), "Written caption");
  EXPECT_EQ(Exiftool(path, "IPTC:By-line"), "Writer");
  EXPECT_EQ(Exiftool(path, "IPTC:CopyrightNotice"), "(c) Writer");
  EXPECT_EQ(Exiftool(path, "Photoshop:CopyrightFlag"), "1");
  EXPECT_FALSE(Exiftool(path, "ICC_Profile:ProfileDescription").empty());
  // The camera's values in the EXIF IFD, where the peers look for them, with no
  // warning of a misplaced tag.
  EXPECT_EQ(Exiftool(path, "ExifIFD:ExposureTime"), "0.004");
  EXPECT_EQ(Exiftool(path, "ExifIFD:ISO"), "100");
  EXPECT_EQ(Exiftool(path, "ExifIFD:ExifVersion"), "0221");
  EXPECT_EQ(Exiftool(path, "ExifIFD:DateTimeOriginal"), "2021:06:05 10:20:30");
  EXPECT_EQ(sktest::ExiftoolOutput({"-q", "-validate", "-warning", "-a", "-s3", path}), "OK\n");
  const sktest::RunResult exiv2 = sktest::Run({"exiv2", "-q", "-K", "Exif.Photo.ExposureTime", "-Pv", path});
  EXPECT_EQ(exiv2.out, "10/2500\n");
}

// The EXIF block's values and sizes; without PreserveExif there is no 1058.
TEST_F(PSDWriter, ExifBlockAndPreserveExif) {
  rec.exifExposure.exposureTime = 1.0f / 250;
  rec.exifExposure.isoSpeed = 100;
  rec.exifExposure.exposureBias = -0.7f;
  const std::string block = KIVPSDBuildExifBlock(&rec);
  // IFD0 holds the photo's date and the pointer to the EXIF IFD, which follows it
  // and the date's value.
  ASSERT_EQ(EXIFGetUShort(block.data() + 8, true), 2);
  EXPECT_EQ(EXIFGetUShort(block.data() + 10, true), 306);
  EXPECT_EQ(block.substr(EXIFGetULong(block.data() + 18, true), 20), std::string("2021:06:05 10:20:30\0", 20));
  EXPECT_EQ(EXIFGetUShort(block.data() + 22, true), 34665);
  const uint32_t ifd = EXIFGetULong(block.data() + 30, true);
  ASSERT_EQ(ifd, 8u + 2 + 12 * 2 + 4 + 20);
  EXPECT_EQ(EXIFGetULong(block.data() + 34, true), 0u);
  // ExposureTime, ISO (a speed that fits its SHORT has no ISOSpeed), version, two dates, bias.
  ASSERT_EQ(EXIFGetUShort(block.data() + ifd, true), 6);
  EXPECT_EQ(block.size(), ifd + 6 + 12 * 6 + 8 + 20 + 20 + 8);
  EXPECT_EQ(EXIFGetUShort(block.data() + ifd + 2 + 12, true), 34855);
  EXPECT_EQ(EXIFGetUShort(block.data() + ifd + 2 + 12 + 8, true), 100);
  const uint32_t exposure = EXIFGetULong(block.data() + ifd + 2 + 8, true);
  EXPECT_EQ(EXIFGetULong(block.data() + exposure, true), 10u);
  EXPECT_EQ(EXIFGetULong(block.data() + exposure + 4, true), 2500u);
  const uint32_t bias = EXIFGetULong(block.data() + ifd + 2 + 12 * 5 + 8, true);
  EXPECT_EQ(EXIFGetLong(block.data() + bias, true), -4);
  EXPECT_EQ(EXIFGetULong(block.data() + bias + 4, true), 6u);
  // The version the photo stated, else 2.21.
  EXPECT_EQ(EXIFGetUShort(block.data() + ifd + 2 + 12 * 2, true), 36864);
  EXPECT_EQ(block.substr(ifd + 2 + 12 * 2 + 8, 4), "0221");
  rec.exifVersion = 0x30323330;  // "0230"
  EXPECT_EQ(KIVPSDBuildExifBlock(&rec).substr(ifd + 2 + 12 * 2 + 8, 4), "0230");
  // A speed beyond the SHORT: ISO 65535 and ISOSpeed, in an Exif 2.30 directory at least.
  rec.exifVersion = 0x30323230;  // "0220"
  rec.exifExposure.isoSpeed = 102400;
  const std::string high = KIVPSDBuildExifBlock(&rec);
  ASSERT_EQ(EXIFGetUShort(high.data() + ifd, true), 7);
  EXPECT_EQ(EXIFGetUShort(high.data() + ifd + 2 + 12 + 8, true), 65535);
  EXPECT_EQ(EXIFGetUShort(high.data() + ifd + 2 + 24, true), 34867);
  EXPECT_EQ(EXIFGetULong(high.data() + ifd + 2 + 24 + 8, true), 102400u);
  EXPECT_EQ(high.substr(ifd + 2 + 12 * 3 + 8, 4), "0230");
  rec.exifExposure.isoSpeed = 100;
  rec.exifVersion = 0x30323330;
  rec.exifExposure.exposureTime = 2;
  const std::string slow = KIVPSDBuildExifBlock(&rec);
  const uint32_t at = EXIFGetULong(slow.data() + ifd + 2 + 8, true);
  EXPECT_EQ(EXIFGetULong(slow.data() + at, true), 20u);
  EXPECT_EQ(EXIFGetULong(slow.data() + at + 4, true), 10u);

  // Nothing known of the camera: no block, rather than a version alone.
  KIVLocalImageInfoRec unknown;
  unknown.SetPath(dir + "/unknown.bmp");
  EXPECT_EQ(KIVPSDBuildExifBlock(&unknown), "");
  // Values only a maker note or a raw container gave are no EXIF of the photo: still none.
  unknown.camera.exposureTime = 5, unknown.camera.fNumber = 5.7f, unknown.camera.isoSpeed = 100;
  EXPECT_EQ(KIVPSDBuildExifBlock(&unknown), "");

  KIVMacBitmap bitmap;
  Fill(bitmap, 5, 3);
  prefs.preserveExif = false;
  const std::string path = dir + "/noexif.psd";
  ASSERT_EQ(Save(bitmap, path, nullptr, 0), 0);
  const std::string file = sktest::ReadFile(path);
  EXPECT_FALSE(HasResource(file, 1058));
  EXPECT_EQ(sktest::Run({"identify", path + "[0]"}).exitCode, 0);
}

// A photo whose EXIF is not carried: the new file's EXIF states, from its record,
// IFD0's camera, software, date, upright orientation and resolution, and the Exif
// directory's colour space and the new image's size, where exiftool and exiv2 read
// them with no warning. Each of them is stated only where the record has it.
TEST_F(PSDWriter, ExifFromTheRecordStatesIFD0AndTheNewSize) {
  struct Case {
    const char* name;
    bool camera;       // the record knows the photo's camera and program
    bool turned;       // the photo's EXIF stated an orientation
    uint16_t space;    // its Exif colour space, 0 for none
  } cases[] = {
      {"everything", true, true, 1},
      {"no camera", false, false, 0},
      {"no orientation", true, false, 65535},
  };
  KIVMacBitmap bitmap;
  Fill(bitmap, 9, 5);
  prefs.saveAsResolution = 240;
  prefs.saveAsResolutionUnit = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KIVLocalImageInfoRec photo;
    photo.SetPath(dir + "/source.crw");
    photo.captureDate.FromISOString("2019-03-04T05:06:07");
    photo.captureDateFromExif = true;
    photo.exifExposure.fNumber = 4;
    if (c.camera) {
      photo.cameraMake = InternedString("Maker");
      photo.cameraModel = InternedString("Model Nine");
      photo.software = InternedString("Firmware 1.2");
    }
    photo.orientationFromEXIF = c.turned;
    photo.camera.exifColorSpace = c.space;
    const std::string path = dir + "/" + std::string(1, char('a' + (&c - cases))) + ".psd";
    IPTCRec iptc;
    iptc.caption = "A caption";
    ASSERT_EQ(KIVPSDSaveBitmapAsFile(&prefs, &photo, &bitmap, nullptr, path.c_str(), 90, 0, false, &iptc, true,
                                     false, 2),
              0);
    auto tag = [&](const char* t) { return Exiftool(path, t); };
    EXPECT_EQ(tag("IFD0:Make"), c.camera ? "Maker" : "");
    EXPECT_EQ(tag("IFD0:Model"), c.camera ? "Model Nine" : "");
    EXPECT_EQ(tag("IFD0:Software"), c.camera ? "Firmware 1.2" : "");
    EXPECT_EQ(tag("IFD0:Orientation"), c.turned ? "1" : "");
    EXPECT_EQ(tag("IFD0:ModifyDate"), "2019:03:04 05:06:07");
    EXPECT_EQ(tag("IFD0:XResolution"), "240");
    EXPECT_EQ(tag("IFD0:YResolution"), "240");
    EXPECT_EQ(tag("IFD0:ResolutionUnit"), "2");
    EXPECT_EQ(tag("ExifIFD:FNumber"), "4");
    EXPECT_EQ(tag("ExifIFD:ColorSpace"), c.space ? std::to_string(c.space) : "");
    EXPECT_EQ(tag("ExifIFD:ExifImageWidth"), "9");
    EXPECT_EQ(tag("ExifIFD:ExifImageHeight"), "5");
    EXPECT_EQ(sktest::ExiftoolOutput({"-q", "-validate", "-warning", "-a", "-s3", path}), "OK\n");
    const sktest::RunResult exiv2 = sktest::Run({"exiv2", "-q", "-K", "Exif.Photo.PixelXDimension", "-Pv", path});
    EXPECT_EQ(exiv2.out, "9\n");
  }
}

// A photo saved without an IPTC record still gets its resolution, profile and EXIF;
// only the IIM resource is left out, and no empty one stands in its place.
TEST_F(PSDWriter, WithoutARecordTheOtherResourcesStillGo) {
  KIVMacBitmap bitmap;
  Fill(bitmap, 9, 5);
  prefs.saveAsResolution = 240;
  prefs.saveAsResolutionUnit = 1;
  rec.cameraMake = InternedString("Maker");
  rec.exifExposure.fNumber = 4;
  IPTCRec iptc;
  iptc.caption = "A caption";
  for (IPTCRec* record : {static_cast<IPTCRec*>(nullptr), &iptc}) {
    SCOPED_TRACE(record ? "with a record" : "without a record");
    const std::string path = dir + (record ? "/with.psd" : "/without.psd");
    ASSERT_EQ(Save(bitmap, path, record), 0);
    const std::string file = sktest::ReadFile(path);
    EXPECT_EQ(HasResource(file, 1028), record != nullptr);  // IIM
    EXPECT_TRUE(HasResource(file, 1005));                   // resolution
    EXPECT_TRUE(HasResource(file, 1039));                   // ICC profile
    EXPECT_TRUE(HasResource(file, 1058));                   // EXIF
    EXPECT_EQ(Exiftool(path, "Photoshop:XResolution"), "240");
    EXPECT_EQ(Exiftool(path, "IFD0:Make"), "Maker");
    EXPECT_EQ(Exiftool(path, "ExifIFD:FNumber"), "4");
    EXPECT_NE(Exiftool(path, "ICC_Profile:ProfileDescription"), "");
    EXPECT_EQ(Exiftool(path, "IPTC:Caption-Abstract"), record ? "A caption" : "");
  }
}

// A photo's own EXIF carried into the new file states the new image's size where it
// stated one, in the type it had.
TEST_F(PSDWriter, CarriedExifStatesTheNewSize) {
  SK_SKIP_WITHOUT_PROGRAM("convert");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string source = dir + "/source.tif";
  ASSERT_EQ(sktest::Run({"convert", "-size", "40x30", "xc:red", "-compress", "none", source}).exitCode, 0);
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-Make=Maker", "-ISO=100",
                         "-ExifImageWidth=40", "-ExifImageHeight=30", source})
                .exitCode, 0);
  KIVLocalImageInfoRec photo;
  photo.SetPath(source);
  KIVMacBitmap bitmap;
  Fill(bitmap, 12, 7);  // the photo, scaled
  const std::string path = dir + "/scaled.psd";
  IPTCRec iptc;
  iptc.caption = "A caption";
  ASSERT_EQ(KIVPSDSaveBitmapAsFile(&prefs, &photo, &bitmap, nullptr, path.c_str(), 90, 0, false, &iptc, true, false,
                                   2),
            0);
  EXPECT_EQ(Exiftool(path, "IFD0:Make"), "Maker");
  EXPECT_EQ(Exiftool(path, "ExifIFD:ISO"), "100");
  EXPECT_EQ(Exiftool(path, "ExifIFD:ExifImageWidth"), "12");
  EXPECT_EQ(Exiftool(path, "ExifIFD:ExifImageHeight"), "7");
  const std::string types = sktest::Run({"exiv2", "-q", "-pa", "-K", "Exif.Photo.PixelXDimension", source}).out;
  const std::string written = sktest::Run({"exiv2", "-q", "-pa", "-K", "Exif.Photo.PixelXDimension", path}).out;
  ASSERT_NE(types, "");
  EXPECT_EQ(written.substr(0, written.find("1 ")), types.substr(0, types.find("1 ")));
}

// A missing folder answers 5 and leaves nothing, not even the work file; missing
// arguments answer 1.
TEST_F(PSDWriter, FailuresLeaveNoFile) {
  KIVMacBitmap bitmap;
  Fill(bitmap, 4, 4);
  const std::string path = dir + "/missing/out.psd";
  EXPECT_EQ(Save(bitmap, path, nullptr), 5);
  EXPECT_FALSE(DiskUtils::PathExists(path));
  EXPECT_EQ(KIVPSDSaveBitmapAsFile(&prefs, nullptr, &bitmap, nullptr, path.c_str(), 0, 0, false, nullptr, false,
                                   false, 0), 1);
  EXPECT_EQ(KIVPSDSaveBitmapAsFile(&prefs, &rec, nullptr, nullptr, path.c_str(), 0, 0, false, nullptr, false,
                                   false, 0), 1);
  // A destination that cannot take the finished work file: the work file goes too.
  const std::string folder = sktest::MakeTempDir("busy");
  sktest::WriteFile(folder + "/keep", "x");
  EXPECT_EQ(Save(bitmap, folder, nullptr), 5);
  EXPECT_EQ(sktest::Run({"ls", "-A", folder}).out, "keep\n");
  EXPECT_EQ(sktest::Run({"ls", "-A", dir}).out, "");
}

// Through the library's save-as, which adds its prefs block behind the composite.
TEST_F(PSDWriter, ThroughTheLibrary) {
  KIVMacBitmap bitmap;
  Fill(bitmap, 61, 37);
  const std::string path = dir + "/saved.psd";
  ASSERT_EQ(KIVSaveBitmapAsFile(&prefs, &rec, &bitmap, nullptr, path.c_str(), kKIVPSDType, KIVSaveBitmapArgs()), 0);
  EXPECT_EQ(sktest::Run({"identify", "-format", "%w %h", path + "[0]"}).out, "61 37");
  EXPECT_EQ(Exiftool(path, "FileType"), "PSD");
}

// The position the record holds goes into the EXIF built from it, as in the JPEG and
// TIFF outputs: south and west as their references, a height below the sea, the fix's
// time and day; a position alone still gets a block.
TEST_F(PSDWriter, ExifFromTheRecordStatesItsPosition) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  struct Case {
    const char* name;
    double latitude, longitude;
    bool withAltitude;
    float altitude;
    bool withTime;  // a time of day and a day
    const char* satellites;
    const char* datum;
    char speedUnit;
    bool otherExif;  // the record knows more than the position
    const char* latRef;
    const char* lonRef;
  } cases[] = {
      {"north east, above the sea", 48.5, 16.25, true, 312.5f, false, "", "", 0, true, "N", "E"},
      {"south west, below the sea", -33.75, -70.5, true, -12.5f, true, "07", "WGS-84", 'K', true, "S", "W"},
      {"a position alone", 1.5, -0.5, false, 0, false, "", "", 0, false, "N", "W"},
  };
  KIVMacBitmap bitmap;
  Fill(bitmap, 9, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KIVLocalImageInfoRec photo;
    photo.SetPath(dir + "/source.crw");
    if (c.otherExif) {
      photo.cameraMake = InternedString("Maker");
      photo.exifExposure.fNumber = 4;
    }
    KIVGPSInfo* g = photo.GetGPSInfo();
    ASSERT_NE(g, nullptr);
    g->valid = true;
    g->latitude = c.latitude;
    g->longitude = c.longitude;
    g->hasAltitude = c.withAltitude;
    g->altitude = c.altitude;
    g->hasTime = c.withTime;
    if (c.withTime) {
      const int16_t at[6] = {2020, 7, 9, 13, 14, 15};
      std::copy(at, at + 6, g->gpsTime);
    }
    g->satellites = c.satellites;
    g->mapDatum = c.datum;
    g->speedUnit = c.speedUnit;
    g->speed = 42.5f;
    const std::string path = dir + "/gps" + std::to_string(&c - cases) + ".psd";
    ASSERT_EQ(KIVPSDSaveBitmapAsFile(&prefs, &photo, &bitmap, nullptr, path.c_str(), 90, 0, false, nullptr, true,
                                     false, 2),
              0);
    auto tag = [&](const char* t) { return Exiftool(path, t); };
    EXPECT_EQ(tag("GPS:GPSVersionID"), "2 2 0 0");
    EXPECT_EQ(tag("GPS:GPSLatitudeRef"), c.latRef);
    EXPECT_EQ(tag("GPS:GPSLongitudeRef"), c.lonRef);
    EXPECT_NEAR(std::atof(tag("GPS:GPSLatitude").c_str()), std::fabs(c.latitude), 1e-6);
    EXPECT_NEAR(std::atof(tag("GPS:GPSLongitude").c_str()), std::fabs(c.longitude), 1e-6);
    EXPECT_EQ(tag("GPS:GPSAltitudeRef"), c.withAltitude ? (c.altitude < 0 ? "1" : "0") : "");
    EXPECT_EQ(tag("GPS:GPSAltitude"), c.withAltitude ? (c.altitude < 0 ? "12.5" : "312.5") : "");
    EXPECT_EQ(tag("GPS:GPSTimeStamp"), c.withTime ? "13:14:15" : "");
    EXPECT_EQ(tag("GPS:GPSDateStamp"), c.withTime ? "2020:07:09" : "");
    EXPECT_EQ(tag("GPS:GPSSatellites"), c.satellites);
    EXPECT_EQ(tag("GPS:GPSMapDatum"), c.datum);
    EXPECT_EQ(tag("GPS:GPSSpeedRef"), c.speedUnit ? std::string(1, c.speedUnit) : "");
    EXPECT_EQ(tag("GPS:GPSSpeed"), c.speedUnit ? "42.5" : "");
    EXPECT_EQ(tag("IFD0:Make"), c.otherExif ? "Maker" : "");
    EXPECT_EQ(sktest::ExiftoolOutput({"-q", "-validate", "-warning", "-a", "-s3", path}), "OK\n");
    const sktest::RunResult exiv2 = sktest::Run({"exiv2", "-q", "-K", "Exif.GPSInfo.GPSLatitudeRef", "-Pv", path});
    EXPECT_EQ(exiv2.out, std::string(c.latRef) + "\n");
  }
}
