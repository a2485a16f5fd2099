// The TIFF bitmap writer: files that libtiff opens with the right size and pixels,
// the metadata exiftool reads back, the fixed layout of the header block, and a
// failed write that leaves no file.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "KIV/Formats/KIVTIFFWrite.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/IPTCRec.h"
#include "tests/support/TestSupport.h"

// Names of its own: the folder's test files compile together (SK_TEST_BATCH).
namespace tiff_write_test {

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

std::string Exiftool(const std::string& path, const std::string& tag) { return sktest::ExiftoolValue(path, tag); }

// IFD0's tags in order, read from the header block.
std::vector<uint16_t> IFD0Tags(const std::string& file) {
  std::vector<uint16_t> tags;
  const uint16_t n = EXIFGetUShort(file.data() + 8, true);
  for (uint16_t i = 0; i < n; ++i) tags.push_back(EXIFGetUShort(file.data() + 10 + 12 * i, true));
  return tags;
}

// The entry of the tag: {type, count, value}; count 0 when absent.
std::vector<uint32_t> Entry(const std::string& file, uint32_t ifd, uint16_t tag) {
  const uint16_t n = EXIFGetUShort(file.data() + ifd, true);
  for (uint16_t i = 0; i < n; ++i) {
    const char* e = file.data() + ifd + 2 + 12 * i;
    if (EXIFGetUShort(e, true) == tag) return {EXIFGetUShort(e + 2, true), EXIFGetULong(e + 4, true), EXIFGetULong(e + 8, true)};
  }
  return {0, 0, 0};
}

class TIFFWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    rec.SetPath(sktest::MakeTempDir("src") + "/source.jpg");
    rec.cameraMake = InternedString("Testmaker");
    rec.cameraModel = InternedString("Model Z");
    rec.captureDate.FromISOString("2021-06-05T10:20:30");
    rec.captureDateFromExif = true;  // the photo states the date
    dir = sktest::MakeTempDir("out");
  }
  void TearDown() override { KIVTerminate(); }
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  std::string dir;
};

}  // namespace

// The pixels, size and metadata as libtiff and exiftool read them; IFD1 holds the
// thumbnail fitted into 160 pixels.
TEST_F(TIFFWrite, FileOpensInLibtiffWithPixelsAndMetadata) {
  KIVMacBitmap bitmap, thumbnail;
  Fill(bitmap, 37, 23);
  Fill(thumbnail, 400, 300);
  IPTCRec iptc;
  iptc.caption = "Written caption";
  iptc.byline = "Writer";
  iptc.copyrightNotice = "(c) Writer";
  iptc.headline = "Headline";
  rec.exifExposure.exposureTime = 1.0f / 250;
  rec.exifExposure.fNumber = 5.6f;
  rec.exifExposure.exposureBias = -0.7f;
  const std::string path = dir + "/out.tif";
  ASSERT_EQ(KIVTIFFSaveBitmapAsFile(&prefs, &rec, &bitmap, &thumbnail, path.c_str(), 90, 0, false, &iptc, true, false, 2), 0);

  TIFF* t = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(t, nullptr);
  uint32_t w = 0, h = 0;
  uint16_t bits = 0, spp = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  EXPECT_EQ(w, 37u);
  EXPECT_EQ(h, 23u);
  EXPECT_EQ(bits, 8);  // option B asks for 16 bits, but the bitmap has 8
  EXPECT_EQ(spp, 3);
  std::vector<uint8_t> line(TIFFScanlineSize(t));
  bool same = true;
  for (uint32_t y = 0; y < h; ++y) {
    ASSERT_EQ(TIFFReadScanline(t, line.data(), y, 0), 1);
    for (uint32_t x = 0; x < w; ++x)
      same = same && line[3 * x] == R(x, y) && line[3 * x + 1] == G(x, y) && line[3 * x + 2] == B(x, y);
  }
  EXPECT_TRUE(same);
  ASSERT_EQ(TIFFReadDirectory(t), 1);
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  EXPECT_EQ(w, 160u);
  EXPECT_EQ(h, 120u);
  TIFFClose(t);

  EXPECT_EQ(Exiftool(path, "IPTC:Caption-Abstract"), "Written caption");
  EXPECT_EQ(Exiftool(path, "XMP-photoshop:Headline"), "Headline");
  EXPECT_EQ(Exiftool(path, "IFD0:Artist"), "Writer");
  EXPECT_EQ(Exiftool(path, "IFD0:Copyright"), "(c) Writer");
  EXPECT_EQ(Exiftool(path, "IFD0:Make"), "Testmaker");
  // The photo states no software: the new file names none (never this program).
  EXPECT_EQ(Exiftool(path, "IFD0:Software"), "");
  EXPECT_EQ(Exiftool(path, "ExifIFD:DateTimeOriginal"), "2021:06:05 10:20:30");
  EXPECT_EQ(Exiftool(path, "ICC_Profile:ProfileDescription").empty(), false);
  EXPECT_EQ(sktest::Run({"identify", path}).exitCode, 0);
  const sktest::RunResult exiv2 = sktest::Run({"exiv2", "-pi", path});
  EXPECT_NE(exiv2.out.find("Written caption"), std::string::npos) << exiv2.err;

  const std::string file = sktest::ReadFile(path);
  // The strip follows the padded thumbnail JPEG; the profile follows the strip (of an
  // odd length here) on the next word boundary, where readers expect a value.
  const std::vector<uint32_t> strip = Entry(file, 8, 273), icc = Entry(file, 8, 34675);
  EXPECT_GT(strip[2], kKIVTIFFWriteHeaderSize);
  EXPECT_EQ(strip[2] % 4, 0u);
  EXPECT_EQ(icc[2], strip[2] + 37u * 23 * 3 + 1);
  EXPECT_EQ(sktest::Run({"exiftool", "-validate", "-warning", "-a", path}).out.find("Odd offset"), std::string::npos);
  EXPECT_EQ(file.size(), icc[2] + icc[1]);
  EXPECT_EQ(EXIFGetULong(file.data() + 26340, true), 10u);  // 1/250 s as 10/2500
  EXPECT_EQ(EXIFGetULong(file.data() + 26344, true), 2500u);
  EXPECT_EQ(EXIFGetLong(file.data() + 26396, true), -4);  // -0.7 EV as -4/6
  EXPECT_EQ(EXIFGetULong(file.data() + 26400, true), 6u);
}

struct LayoutCase {
  const char* caption;
  bool withIPTC;
  uint32_t descriptionCount;  // 0: no ImageDescription entry
  bool inEntry;
};

// IFD0's entries and texts at their fixed places.
TEST_F(TIFFWrite, HeaderLayoutTable) {
  const LayoutCase cases[] = {
      {"", false, 0, false},
      {"abc", true, 4, true},
      {"a caption", true, 10, false},
      {nullptr, true, 5001, false},  // 5000 characters, whole behind the pixels
  };
  KIVMacBitmap bitmap;
  Fill(bitmap, 8, 4);
  prefs.preserveExif = false;
  int n = 0;
  for (const LayoutCase& c : cases) {
    const std::string caption = c.caption ? c.caption : std::string(5000, 'x');
    SCOPED_TRACE(caption.substr(0, 20));
    IPTCRec iptc;
    iptc.caption = caption;
    const std::string path = dir + "/layout" + std::to_string(n++) + ".tif";
    ASSERT_EQ(KIVTIFFSaveBitmapAsFile(&prefs, &rec, &bitmap, nullptr, path.c_str(), 0, 0, false,
                                      c.withIPTC ? &iptc : nullptr, false, false, 0), 0);
    const std::string file = sktest::ReadFile(path);
    EXPECT_EQ(file.substr(0, 8), std::string("MM\0*\0\0\0\x08", 8));
    EXPECT_EQ(Entry(file, 8, 273)[2], kKIVTIFFWriteHeaderSize);
    EXPECT_EQ(Entry(file, 8, 34665)[1], 0u);
    EXPECT_EQ(Entry(file, 8, 270)[1], c.descriptionCount);
    if (c.descriptionCount && c.inEntry) {
      EXPECT_EQ(file.substr(10 + 12 * 6 + 8, 4), std::string("abc\0", 4));
    }
    if (c.descriptionCount > 4096) {
      EXPECT_GE(Entry(file, 8, 270)[2], kKIVTIFFWriteHeaderSize + 8u * 4 * 3);
      EXPECT_EQ(file.substr(Entry(file, 8, 270)[2], caption.size() + 1), caption + '\0');
    }
    if (!c.withIPTC) {
      const std::vector<uint16_t> expected = {254, 256, 257, 258, 259, 262, 271, 272, 273, 277,
                                              278, 279, 282, 283, 284, 296, 306};
      EXPECT_EQ(IFD0Tags(file), expected);
    }
    EXPECT_EQ(sktest::Run({"identify", path}).exitCode, 0);
  }
}

// A text longer than its place in the header is written whole, as the photo states it.
TEST_F(TIFFWrite, LongTextsAreWrittenWhole) {
  KIVMacBitmap bitmap;
  Fill(bitmap, 8, 4);
  prefs.preserveExif = false;
  rec.software = InternedString("Adobe Photoshop Lightroom Classic 13.1 (Windows)");
  rec.cameraModel = InternedString(std::string(80, 'm'));
  IPTCRec iptc;
  iptc.byline = std::string(70, 'b');
  iptc.copyrightNotice = std::string(200, 'c');
  const std::string path = dir + "/long.tif";
  ASSERT_EQ(KIVTIFFSaveBitmapAsFile(&prefs, &rec, &bitmap, nullptr, path.c_str(), 0, 0, false, &iptc, false, false, 0), 0);
  EXPECT_EQ(Exiftool(path, "IFD0:Software"), "Adobe Photoshop Lightroom Classic 13.1 (Windows)");
  EXPECT_EQ(Exiftool(path, "IFD0:Model"), std::string(80, 'm'));
  EXPECT_EQ(Exiftool(path, "IFD0:Artist"), std::string(70, 'b'));
  EXPECT_EQ(Exiftool(path, "IFD0:Copyright"), std::string(200, 'c'));
  EXPECT_EQ(Exiftool(path, "IFD0:Make"), "Testmaker");
  EXPECT_EQ(sktest::Run({"identify", path}).exitCode, 0);
}

// The resolution of a TIFF made from a photo: the one the settings ask for, in their
// unit, whatever the photo states (a fraction, another unit, none).
TEST_F(TIFFWrite, TheAskedResolutionIsWrittenOverThePhotosOwn) {
  SK_SKIP_WITHOUT_PROGRAM("convert");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  struct Case {
    const char* name;
    const char* stated;  // exiftool's assignment of the photo's resolution, "" for none
    const char* unit;
    const char* x;       // the new file's, as exiftool reads it
    const char* writtenUnit;
  } cases[] = {
      {"fraction in cm", "28.34", "cm", "150", "inches"},
      {"whole in inches", "300", "inches", "150", "inches"},
      {"none stated", "", "", "150", "inches"},
  };
  KIVMacBitmap bitmap;
  Fill(bitmap, 6, 4);
  prefs.saveAsResolution = 150;
  prefs.saveAsResolutionUnit = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = dir + "/" + std::string(c.name).replace(std::string(c.name).find(' '), 1, "_") + ".tif";
    ASSERT_EQ(sktest::Run({"convert", "-size", "6x4", "xc:red", "-compress", "none", source}).exitCode, 0);
    std::vector<std::string> edit{"exiftool", "-q", "-overwrite_original", "-Make=Maker", "-ISO=100"};
    if (*c.stated)
      for (const char* tag : {"-XResolution=", "-YResolution="}) edit.push_back(tag + std::string(c.stated));
    else
      edit.insert(edit.end(), {"-XResolution=", "-YResolution="});
    if (*c.unit) edit.push_back(std::string("-ResolutionUnit=") + c.unit);
    edit.push_back(source);
    ASSERT_EQ(sktest::Run(edit).exitCode, 0);
    KIVLocalImageInfoRec photo;
    photo.SetPath(source);
    const std::string path = source + ".out.tif";
    ASSERT_EQ(KIVTIFFSaveBitmapAsFile(&prefs, &photo, &bitmap, nullptr, path.c_str(), 0, 0, false, nullptr, false,
                                      false, 0),
              0);
    EXPECT_EQ(sktest::ExiftoolValue(path, "IFD0:XResolution", {"-n"}), c.x);
    EXPECT_EQ(sktest::ExiftoolValue(path, "IFD0:YResolution", {"-n"}), c.x);
    EXPECT_EQ(Exiftool(path, "IFD0:ResolutionUnit"), c.writtenUnit);
    EXPECT_EQ(Exiftool(path, "IFD0:Make"), "Maker");
    EXPECT_EQ(sktest::Run({"identify", path}).exitCode, 0);
  }
}

// The artist, copyright and description a photo's EXIF states stay as it states
// them; the record's (from its IIM or XMP, which may say otherwise) fill only the
// ones its EXIF lacks.
TEST_F(TIFFWrite, ThePhotosOwnEXIFTextsStay) {
  SK_SKIP_WITHOUT_PROGRAM("convert");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  struct Case {
    const char* name;
    bool own;  // the photo's EXIF states the three texts
  } cases[] = {{"own", true}, {"none", false}};
  KIVMacBitmap bitmap;
  Fill(bitmap, 6, 4);
  IPTCRec iptc;
  iptc.byline = "IIM Artist";
  iptc.copyrightNotice = "IIM Copyright";
  iptc.caption = "IIM caption";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = dir + "/" + c.name + ".tif";
    ASSERT_EQ(sktest::Run({"convert", "-size", "6x4", "xc:red", "-compress", "none", source}).exitCode, 0);
    std::vector<std::string> edit{"exiftool", "-q", "-overwrite_original", "-Make=Maker"};
    if (c.own) edit.insert(edit.end(), {"-Artist=EXIF Artist", "-Copyright=EXIF Copyright", "-ImageDescription=EXIF text"});
    edit.push_back(source);
    ASSERT_EQ(sktest::Run(edit).exitCode, 0);
    KIVLocalImageInfoRec photo;
    photo.SetPath(source);
    const std::string path = source + ".out.tif";
    ASSERT_EQ(KIVTIFFSaveBitmapAsFile(&prefs, &photo, &bitmap, nullptr, path.c_str(), 0, 0, false, &iptc, false,
                                      false, 0),
              0);
    EXPECT_EQ(Exiftool(path, "IFD0:Artist"), c.own ? "EXIF Artist" : "IIM Artist");
    EXPECT_EQ(Exiftool(path, "IFD0:Copyright"), c.own ? "EXIF Copyright" : "IIM Copyright");
    EXPECT_EQ(Exiftool(path, "IFD0:ImageDescription"), c.own ? "EXIF text" : "IIM caption");
    EXPECT_EQ(Exiftool(path, "IFD0:Make"), "Maker");
  }
}

// A photo's entries of no value: an empty text is carried (libtiff reads it), any
// other is left out, since libtiff refuses one and then opens no image of the file.
TEST_F(TIFFWrite, EntriesOfNoValueKeepTheFileReadable) {
  SK_SKIP_WITHOUT_PROGRAM("convert");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("identify");
  const std::string made = dir + "/made.tif";
  ASSERT_EQ(sktest::Run({"convert", "-size", "6x4", "xc:red", "-compress", "none", made}).exitCode, 0);
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-Make=Maker", "-Artist=someone",
                         "-XPTitle=a title", "-ISO=100", made})
                .exitCode, 0);
  std::string bytes = sktest::ReadFile(made);
  const bool be = bytes.compare(0, 2, "MM") == 0;
  const uint32_t ifd0 = EXIFGetULong(bytes.data() + 4, be);
  const uint16_t count = EXIFGetUShort(bytes.data() + ifd0, be);
  int emptied = 0;
  for (uint32_t i = 0; i < count; ++i) {
    char* e = bytes.data() + ifd0 + 2 + 12 * i;
    const uint16_t tag = EXIFGetUShort(e, be);
    if (tag != 315 && tag != 0x9c9b) continue;
    if (tag == 0x9c9b) EXIFPutUShort(e + 2, 7, be);  // undefined bytes
    EXIFPutULong(e + 4, 0, be);
    ++emptied;
  }
  ASSERT_EQ(emptied, 2);
  const std::string source = dir + "/empty.tif";
  sktest::WriteFile(source, bytes);
  KIVLocalImageInfoRec photo;
  photo.SetPath(source);
  KIVMacBitmap bitmap;
  Fill(bitmap, 6, 4);
  const std::string path = dir + "/empty-out.tif";
  ASSERT_EQ(KIVTIFFSaveBitmapAsFile(&prefs, &photo, &bitmap, nullptr, path.c_str(), 0, 0, false, nullptr, false, false,
                                    0),
            0);
  const sktest::RunResult digest = sktest::Run({"identify", "-quiet", "-format", "%w %h", path});
  EXPECT_EQ(digest.out, "6 4") << digest.err;
  EXPECT_EQ(sktest::ExiftoolOutput({"-q", "-s3", "-IFD0:Artist", "-IFD0:Make", path}), "\nMaker\n");
  EXPECT_EQ(Exiftool(path, "ExifIFD:ISO"), "100");
}

// A file that cannot be created answers 5 and leaves nothing.
TEST_F(TIFFWrite, FailuresLeaveNoFile) {
  KIVMacBitmap bitmap;
  Fill(bitmap, 4, 4);
  const std::string path = dir + "/missing/out.tif";
  EXPECT_EQ(KIVTIFFSaveBitmapAsFile(&prefs, &rec, &bitmap, nullptr, path.c_str(), 0, 0, false, nullptr, false, false, 0), 5);
  EXPECT_FALSE(DiskUtils::PathExists(path));
  EXPECT_EQ(KIVTIFFSaveBitmapAsFile(&prefs, nullptr, &bitmap, nullptr, path.c_str(), 0, 0, false, nullptr, false, false, 0), 1);
}

}  // namespace tiff_write_test
