// The JPEG module's new-file writers on copies of camera files: a copy with new IPTC,
// XMP and ICC read back by exiftool and exiv2 with the source's image data; a bitmap
// saved as JPEG with the source's EXIF; failures that leave source and destination.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "KIV/Formats/KIVJPEGCopy.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapSeams.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "tests/KIV/Formats/JPEGTestUtil.h"
#include "tests/support/TestSupport.h"

// Names of its own: the folder's test files compile together (SK_TEST_BATCH).
namespace jpeg_copy_test {

namespace {

std::string Copy(const std::string& relative, const std::string& dir) {
  const std::string source = sktest::TestDataPath(relative);
  if (source.empty()) return std::string();
  const std::string path = dir + "/" + relative.substr(relative.rfind('/') + 1);
  sktest::WriteFile(path, sktest::ReadFile(source));
  chmod(path.c_str(), 0644);
  return path;
}

struct Opened {
  KIVImageInfoRec* rec = nullptr;
  ~Opened() { KIVCloseImage(&rec); }
};

int Open(const std::string& path, Opened& o) {
  KIVPrefs prefs;
  if (int s = KIVGetDescription(&prefs, path.c_str(), kKIVJPEGType, &o.rec)) return s;
  return KIVGetImageInfo(&prefs, o.rec, 1);
}

std::string ImageData(const std::string& path) {
  Opened o;
  if (Open(path, o) != 0) return "unreadable";
  return sktest::ReadFile(path).substr(KIVGetLocalImageInfo(o.rec)->imageDataOffset);
}

std::string Exiftool(const std::string& path, const std::vector<std::string>& tags) {
  return sktest::ExiftoolValues(path, tags, {"-n", "-f"});
}

IPTCRec Record(const std::string& headline) {
  IPTCRec iptc;
  iptc.headline = headline;
  iptc.byline = "Ada Photographer";
  iptc.copyrightNotice = "(c) 2024 Ada";
  iptc.city = "Brno";
  return iptc;
}

class JPEGCopy : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(KIVInit(), 0); }
  void TearDown() override { KIVTerminate(); }
};

}  // namespace

TEST_F(JPEGCopy, CopyWithMetadataReadsBackInPeers) {
  const char* files[] = {
      "jpeg/exif/Canon_EOS_350D.jpg",     // no Photoshop, no XMP
      "jpeg/exif/Nikon_D40.jpg",          // both present
      "jpeg/exif/Nikon_E5700.jpg",        // an ICC chunk is the insertion point
      "jpeg/exif/Olympus_E-20.jpg",       // JFIF
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string dir = sktest::MakeTempDir("src"), out = sktest::MakeTempDir("out");
    const std::string path = Copy(file, dir);
    SK_SKIP_WITHOUT_TESTDATA(path);
    const std::string before = sktest::ReadFile(path);
    Opened o;
    ASSERT_EQ(Open(path, o), 0);
    KIVPrefs prefs;
    IPTCRec iptc = Record("Copied headline");
    const std::string dest = out + "/copy.jpg";
    ASSERT_EQ(KIVJPEGCopyFile(&prefs, o.rec, dest.c_str(), true, &iptc, false), 0);
    EXPECT_TRUE(sktest::ReadFile(path) == before);
    EXPECT_EQ(Exiftool(dest, {"IPTC:Headline", "XMP-photoshop:Headline", "IPTC:By-line", "XMP-dc:Creator"}),
              "Copied headline\nCopied headline\nAda Photographer\nAda Photographer\n");
    const sktest::RunResult exiv2 = sktest::Run({"exiv2", "-pi", dest});
    EXPECT_NE(exiv2.out.find("Copied headline"), std::string::npos) << exiv2.out << exiv2.err;
    EXPECT_TRUE(ImageData(dest) == before.substr(KIVGetLocalImageInfo(o.rec)->imageDataOffset));
    EXPECT_EQ(sktest::Run({"djpeg", "-outfile", "/dev/null", dest}).exitCode, 0);
  }
}

TEST_F(JPEGCopy, UntouchedCameraFileGetsTheProfileAndMoveRemovesSource) {
  const std::string dir = sktest::MakeTempDir("src"), out = sktest::MakeTempDir("out");
  const std::string path = Copy("jpeg/exif/Canon_EOS_350D.jpg", dir);
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string before = sktest::ReadFile(path);
  Opened o;
  ASSERT_EQ(Open(path, o), 0);
  ASSERT_TRUE(KIVGetLocalImageInfo(o.rec)->isUntouchedCameraFile);
  o.rec->profileKind = 3;  // Adobe RGB, as a camera's colour-space tag would say
  KIVPrefs prefs;
  prefs.embedICCProfilesDuringCopy = true;
  IPTCRec iptc = Record("Moved");
  const std::string dest = out + "/moved.jpg";
  ASSERT_EQ(KIVJPEGCopyFile(&prefs, o.rec, dest.c_str(), true, &iptc, true), 0);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  const std::string desc = Exiftool(dest, {"ICC_Profile:ProfileDescription", "IPTC:Headline"});
  EXPECT_NE(desc.find("Adobe RGB"), std::string::npos) << desc;
  EXPECT_NE(desc.find("Moved"), std::string::npos) << desc;
  EXPECT_TRUE(ImageData(dest) == before.substr(KIVGetLocalImageInfo(o.rec)->imageDataOffset));
}

TEST_F(JPEGCopy, FailuresLeaveSourceAndDestination) {
  const std::string dir = sktest::MakeTempDir("src"), out = sktest::MakeTempDir("out");
  const std::string path = Copy("jpeg/exif/Nikon_D40.jpg", dir);
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string before = sktest::ReadFile(path);
  const std::string dest = out + "/existing.jpg";
  sktest::WriteFile(dest, "an existing destination");
  Opened o;
  ASSERT_EQ(Open(path, o), 0);
  KIVPrefs prefs;
  IPTCRec iptc = Record("Never written");
  // Without an IPTC record; into a folder that does not exist.
  EXPECT_EQ(KIVJPEGCopyFile(&prefs, o.rec, dest.c_str(), true, nullptr, false), 1);
  EXPECT_NE(KIVJPEGCopyFile(&prefs, o.rec, (out + "/none/x.jpg").c_str(), true, &iptc, true), 0);
  // Block data that no longer matches the file: refused before anything is written.
  KIVGetLocalImageInfo(o.rec)->imageDataOffset += 3;
  EXPECT_NE(KIVJPEGCopyFile(&prefs, o.rec, dest.c_str(), true, &iptc, true), 0);
  EXPECT_TRUE(sktest::ReadFile(path) == before);
  EXPECT_EQ(sktest::ReadFile(dest), "an existing destination");
  EXPECT_EQ(sktest::Run({"ls", "-A", out}).out, "existing.jpg\n");
}

TEST_F(JPEGCopy, SavedBitmapCarriesTheSourcesExif) {
  const std::string dir = sktest::MakeTempDir("src"), out = sktest::MakeTempDir("out");
  const std::string path = Copy("jpeg/exif/Canon_EOS_1000D.jpg", dir);  // Orientation 6
  SK_SKIP_WITHOUT_TESTDATA(path);
  Opened o;
  ASSERT_EQ(Open(path, o), 0);
  KIVPrefs prefs;
  prefs.saveAsResolution = 300;
  IPTCRec iptc = Record("Saved bitmap");
  KIVMacBitmap bitmap = jpegtest::MakeGradient(320, 200);
  KIVMacBitmap thumb = jpegtest::MakeGradient(160, 100);
  KIVSaveBitmapArgs args;
  args.iptc = &iptc;
  args.profileKind = 3;
  const std::string dest = out + "/saved.jpg";
  ASSERT_EQ(KIVSaveBitmapAsFile(&prefs, o.rec, &bitmap, &thumb, dest.c_str(), kKIVJPEGType, args), 0);
  EXPECT_EQ(Exiftool(dest, {"Make", "Model", "Orientation", "ExifImageWidth", "ExifImageHeight", "XResolution",
                            "IPTC:Headline"}),
            "Canon\nCanon EOS 1000D\n1\n320\n200\n300\n" "Saved bitmap\n");
  const std::string thumbInfo = Exiftool(dest, {"ThumbnailLength", "ICC_Profile:ProfileDescription"});
  EXPECT_NE(thumbInfo.substr(0, thumbInfo.find('\n')), "-") << thumbInfo;
  EXPECT_NE(thumbInfo.find("Adobe RGB"), std::string::npos) << thumbInfo;
  EXPECT_EQ(sktest::Run({"djpeg", "-outfile", "/dev/null", dest}).exitCode, 0);
  EXPECT_EQ(sktest::Run({"exiftool", "-b", "-ThumbnailImage", dest}).out.substr(0, 2), "\xFF\xD8");

  // A source that is not a JPEG gets the built segment, orientation normal, and no
  // GPS directory for a photo without a position (a version alone it never had).
  KIVLocalImageInfoRec raw;
  raw.typeCode = kKIVTIFFType;
  raw.cameraMake = "Acme";
  raw.rotation = 1;
  const std::string built = out + "/built.jpg";
  ASSERT_EQ(KIVSaveBitmapAsFile(&prefs, &raw, &bitmap, nullptr, built.c_str(), kKIVJPEGType, args), 0);
  EXPECT_EQ(Exiftool(built, {"Make", "Orientation", "GPSVersionID", "YCbCrPositioning"}), "Acme\n1\n-\n1\n");
  EXPECT_EQ(raw.rotation, 1);
}

TEST_F(JPEGCopy, SaveFailureKeepsAnExistingDestination) {
  const std::string out = sktest::MakeTempDir("out");
  const std::string dest = out + "/keep.jpg";
  sktest::WriteFile(dest, "old bytes");
  KIVLocalImageInfoRec source;
  KIVMacBitmap bitmap = jpegtest::MakeGradient(32, 32);
  KIVSaveBitmapArgs args;
  args.quality = 101;  // the encoder refuses it
  KIVPrefs prefs;
  EXPECT_NE(KIVSaveBitmapAsFile(&prefs, &source, &bitmap, nullptr, dest.c_str(), kKIVJPEGType, args), 0);
  EXPECT_NE(KIVSaveBitmapAsFile(&prefs, &source, nullptr, nullptr, dest.c_str(), kKIVJPEGType, args), 0);
  EXPECT_EQ(sktest::ReadFile(dest), "old bytes");
  EXPECT_EQ(sktest::Run({"ls", "-A", out}).out, "keep.jpg\n");
}

// A JPEG saved from a JPEG carries its Exif segment as it was, which now stands at
// another place of a file that holds other image data: the place Canon's maker note
// states counted from the file's start (its original decision data) still finds that
// data, and a preview Minolta's note places behind the photo's image data, which the
// new file does not hold, is no longer pointed at; exiftool's checks find no fault,
// and the notes' other values read as they did.
TEST_F(JPEGCopy, SavedBitmapKeepsTheMakerNotesPlacesTrue) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const struct {
    const char* file;
    const char* fault;  // in words of exiftool's warning
    std::vector<std::string> tags;
  } cases[] = {
      {"jpeg/makernote-stubs/Canon1DmkIII.jpg", "decision data",
       {"Canon:SerialNumber", "Canon:CanonModelID", "Canon:FileNumber"}},
      {"jpeg/exif/Minolta_DiMAGE_7Hi.jpg", "past end of file",
       {"Minolta:MakerNoteVersion", "Minolta:MinoltaQuality", "Minolta:ExposureMode", "Minolta:PreviewImageStart"}},
  };
  auto checks = [](const std::string& file) {
    return sktest::Run({"exiftool", "-a", "-s", "-s", "-s", "-validate", "-warning", file}).out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string dir = sktest::MakeTempDir("src"), out = sktest::MakeTempDir("out");
    const std::string path = Copy(c.file, dir);
    SK_SKIP_WITHOUT_TESTDATA(path);
    ASSERT_EQ(checks(path).find(c.fault), std::string::npos) << checks(path);
    Opened o;
    ASSERT_EQ(Open(path, o), 0);
    KIVPrefs prefs;
    KIVMacBitmap bitmap = jpegtest::MakeGradient(64, 48);
    KIVSaveBitmapArgs args;
    const std::string dest = out + "/saved.jpg";
    ASSERT_EQ(KIVSaveBitmapAsFile(&prefs, o.rec, &bitmap, nullptr, dest.c_str(), kKIVJPEGType, args), 0);
    EXPECT_EQ(checks(dest).find(c.fault), std::string::npos) << checks(dest);
    std::string want = Exiftool(path, c.tags);
    // (The preview behind the image data is gone with its place.)
    if (std::string(c.file).find("Minolta") != std::string::npos) {
      ASSERT_NE(want.find("\n"), std::string::npos);
      want = want.substr(0, want.rfind('\n', want.size() - 2) + 1) + "-\n";
    }
    EXPECT_EQ(Exiftool(dest, c.tags), want);
  }
}

// A JPEG saved from a JPEG carries the photo's segments that hold its metadata (the
// FlashPix extension, Print Image Matching, Photoshop's Ducky and Adobe_CM segments,
// a Canon heap, Kodak's Meta segment and the directories it points to, the camera makers' own segments): exiftool reads the
// same values in both.
TEST_F(JPEGCopy, SavedBitmapCarriesTheSourcesOtherAPPSegments) {
  const struct {
    const char* file;
    std::vector<std::string> tags;
  } cases[] = {
      {"jpeg/iptc/Photoshop_3.jpg", {"Ducky:Quality"}},
      {"jpeg/iptc/app13-small.jpg", {"AdobeCM:AdobeCMType"}},
      {"jpeg/makernote-stubs/ExifTool.jpg",
       {"PrintIM:PrintIMVersion", "Ducky:Copyright", "AdobeCM:AdobeCMType", "FlashPix:CodePage", "CIFF:Model",
        "CIFF:Rotation", "CIFF:ImageWidth", "MetaIFD:FilmProductCode", "RMETA:Location", "Qualcomm:AFPosition",
        "MediaJukebox:People", "PictureInfo:SerialNumber"}},
      {"jpeg/makernote-stubs/Kodak.jpg", {"FlashPix:CreatingApplication", "FlashPix:ExtensionName"}},
      {"jpeg/makernote-stubs/GoPro.jpg", {"GoPro:CameraSerialNumber", "GoPro:ProTune"}},
      {"jpeg/exif/SonyEricsson_U10i.jpg", {"Scalado:PreviewQuality"}},
      {"jpeg/exif/Kodak_DC240_exif-org.jpg",
       {"MetaIFD:CameraOwner", "MetaIFD:MetadataNumber", "KodakEffectsIFD:DigitalEffectsName",
        "KodakBordersIFD:BorderName", "KodakBordersIFD:WatermarkType"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string dir = sktest::MakeTempDir("src"), out = sktest::MakeTempDir("out");
    const std::string path = Copy(c.file, dir);
    SK_SKIP_WITHOUT_TESTDATA(path);
    Opened o;
    ASSERT_EQ(Open(path, o), 0);
    KIVPrefs prefs;
    KIVMacBitmap bitmap = jpegtest::MakeGradient(64, 48);
    KIVSaveBitmapArgs args;
    const std::string dest = out + "/saved.jpg";
    ASSERT_EQ(KIVSaveBitmapAsFile(&prefs, o.rec, &bitmap, nullptr, dest.c_str(), kKIVJPEGType, args), 0);
    const std::string want = Exiftool(path, c.tags);
    EXPECT_EQ(want.find("-\n"), std::string::npos) << want;
    EXPECT_EQ(Exiftool(dest, c.tags), want);
    EXPECT_EQ(sktest::Run({"djpeg", "-outfile", "/dev/null", dest}).exitCode, 0);
  }
  // A header that is no JPEG's, or ends inside a segment, gives none.
  EXPECT_EQ(KIVJPEGCarriedAPPSegments(nullptr, 0), "");
  const std::string cut = std::string("\xFF\xD8\xFF\xEC\x00\x20", 6) + "Ducky";
  EXPECT_EQ(KIVJPEGCarriedAPPSegments(reinterpret_cast<const uint8_t*>(cut.data()), cut.size()), "");
  EXPECT_EQ(KIVJPEGCarriedAPPSegments(reinterpret_cast<const uint8_t*>("GIF89a"), 6), "");
}

namespace {

std::string Segment(uint8_t code, const std::string& body) {
  const size_t n = body.size() + 2;
  return std::string{'\xFF', char(code), char(n >> 8), char(n & 0xFF)} + body;
}

// A JUMBF piece: instance, sequence, then a box whose description is labelled `label`.
std::string JUMBF(uint16_t instance, uint32_t sequence, const std::string& label) {
  std::string b = "JP";
  b += {char(instance >> 8), char(instance), char(sequence >> 24), char(sequence >> 16), char(sequence >> 8),
        char(sequence)};
  const std::string type(16, 't');
  const std::string jumd = type + '\x03' + label + '\0';
  const uint32_t descLength = uint32_t(8 + jumd.size()), boxLength = 8 + descLength;
  auto be = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  return b + be(boxLength) + "jumb" + be(descLength) + "jumd" + jumd;
}

}  // namespace

// What a new file leaves out of the photo's header: the segments it builds anew and
// those that tell of the photo's own pixels or JPEG stream; every other APP segment
// goes, whole and in its order, and nothing that is no APP segment.
TEST(JPEGCarriedSegments, OnlyTheOldStreamsAndRebuiltSegmentsStay) {
  const struct {
    const char* what;
    std::string segment;
    bool carried;
    bool alone = true;  // false for a piece that follows the one before it
  } cases[] = {
      {"JFIF header", Segment(0xE0, std::string("JFIF\0\x01\x02\x00\x00\x01\x00\x01\x00\x00", 14)), false},
      {"JFIF thumbnail", Segment(0xE0, std::string("JFXX\0\x10", 6)), false},
      {"motion-JPEG field", Segment(0xE0, std::string("AVI1\0\0", 6)), false},
      {"Canon heap", Segment(0xE0, std::string("II\x1A\0\0\0HEAPJPGM", 14)), true},
      {"EXIF", Segment(0xE1, std::string("Exif\0\0MM\0*", 10)), false},
      {"XMP", Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 33)), false},
      {"extended XMP", Segment(0xE1, std::string("http://ns.adobe.com/xmp/extension/\0", 35)), false},
      {"another APP1", Segment(0xE1, "QVCI some camera's own"), true},
      {"ICC", Segment(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14)), false},
      {"multi-picture index", Segment(0xE2, std::string("MPF\0II*\0", 8)), false},
      {"FlashPix", Segment(0xE2, std::string("FPXR\0\0", 6)), true},
      {"Kodak Meta", Segment(0xE3, std::string("Meta\0\0II*\0", 10)), true},
      {"Scalado", Segment(0xE4, std::string("SCALADO\0", 8)), true},
      {"Ricoh", Segment(0xE5, std::string("RMETA\0", 6)), true},
      {"GoPro", Segment(0xE6, std::string("GoPro\0DEVC", 10)), true},
      {"NITF header", Segment(0xE6, std::string("NITF\0\x02\x00", 7)), false},
      {"SPIFF header", Segment(0xE8, std::string("SPIFF\0\x01\x02", 8)), false},
      {"Media Jukebox", Segment(0xE9, "Media Jukebox\0<MJMD/>"), true},
      {"JPEG-HDR ratio image", Segment(0xEB, "HDR_RI ver=11\n"), false},
      {"C2PA manifest", Segment(0xEB, JUMBF(1, 1, "c2pa")), false},
      {"its next piece", Segment(0xEB, JUMBF(1, 2, "")), false, false},
      {"an early C2PA manifest", Segment(0xEB, JUMBF(7, 1, "cai")), false},
      {"another JUMBF box", Segment(0xEB, JUMBF(2, 1, "jp360")), true},
      {"its next piece", Segment(0xEB, JUMBF(2, 2, "")), true, false},
      {"Ducky", Segment(0xEC, "Ducky\0\x01"), true},
      {"Photoshop block", Segment(0xED, std::string("Photoshop 3.0\08BIM", 18)), false},
      {"Adobe_CM", Segment(0xED, std::string("Adobe_CM\0\x03", 10)), true},
      {"Adobe colour transform", Segment(0xEE, std::string("Adobe\0d\0\0\0\0\x01", 12)), false},
      {"coding quality", Segment(0xEF, "Q 70"), false},
      {"an unknown APP15", Segment(0xEF, "some tool's notes"), true},
      {"comment", Segment(0xFE, "a comment"), false},
      {"quantisation table", Segment(0xDB, std::string(65, '\x01')), false},
  };
  std::string header = "\xFF\xD8", want;
  for (const auto& c : cases) {
    header += c.segment;
    if (c.carried) want += c.segment;
    // Each on its own too, so that a failure names the segment.
    if (!c.alone) continue;
    const std::string alone = "\xFF\xD8" + c.segment + "\xFF\xDA";
    EXPECT_EQ(KIVJPEGCarriedAPPSegments(reinterpret_cast<const uint8_t*>(alone.data()), alone.size()),
              c.carried ? c.segment : std::string())
        << c.what;
  }
  header += "\xFF\xDA\x00\x08" + Segment(0xE9, "after the scan");
  EXPECT_EQ(KIVJPEGCarriedAPPSegments(reinterpret_cast<const uint8_t*>(header.data()), header.size()), want);
}

}  // namespace jpeg_copy_test
