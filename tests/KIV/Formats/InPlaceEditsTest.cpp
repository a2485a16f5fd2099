// In-place edits on copies of camera JPEGs: orientation and resolution as exiftool
// reads them back, the image data untouched, and refusals that leave the file alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/FILEUtils.h"
#include "KIV/KIV.h"
#include "KIV/Formats/KIVImagePrefsSave.h"
#include "KIV/Formats/KIVInPlaceEdits.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "tests/KIV/Formats/JPEGTestUtil.h"
#include "tests/support/CameraCardVolume.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Copy(const std::string& relative) {
  const std::string source = sktest::TestDataPath(relative);
  if (source.empty()) return std::string();
  const std::string path = sktest::MakeTempDir("edit") + "/" + relative.substr(relative.rfind('/') + 1);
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
  uint32_t type = 0;
  if (int s = KIVGetType(&prefs, path.c_str(), &type, false, false)) return s;
  if (int s = KIVGetDescription(&prefs, path.c_str(), type, &o.rec)) return s;
  return KIVGetImageInfo(&prefs, o.rec, 1);
}

std::string Exiftool(const std::string& path, const std::vector<std::string>& tags) {
  return sktest::ExiftoolValues(path, tags, {"-n", "-f"});
}

// Everything from the first scan marker on.
std::string ImageData(const std::string& path) {
  const std::string bytes = sktest::ReadFile(path);
  const size_t sos = bytes.find("\xFF\xDA");
  return sos == std::string::npos ? std::string() : bytes.substr(sos);
}

class InPlaceEdits : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(KIVInit(), 0); }
  void TearDown() override { KIVTerminate(); }
};

}  // namespace

TEST_F(InPlaceEdits, RotationReadsBackInExiftool) {
  struct Case {
    const char* file;
    unsigned short rotation;
    const char* orientation;
  } cases[] = {
      {"jpeg/exif/Canon_EOS_350D.jpg", 1, "6"},   // little-endian
      {"jpeg/exif/Nikon_D40.jpg", 0, "1"},        // big-endian, was 6
      {"jpeg/exif/Canon_PowerShot_A85.jpg", 2, "3"},
      {"jpeg/exif/Apple_iPhone_6.jpg", 3, "8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Copy(c.file);
    SK_SKIP_WITHOUT_TESTDATA(path);
    const std::string image = ImageData(path);
    const size_t size = sktest::ReadFile(path).size();
    Opened o;
    ASSERT_EQ(Open(path, o), 0);
    KIVPrefs prefs;
    ASSERT_EQ(KIVSetRotation(&prefs, o.rec, c.rotation), 0);
    EXPECT_EQ(o.rec->rotation, c.rotation);
    EXPECT_EQ(Exiftool(path, {"IFD0:Orientation"}), std::string(c.orientation) + "\n");
    EXPECT_EQ(sktest::ReadFile(path).size(), size);
    EXPECT_TRUE(ImageData(path) == image);
  }
}

TEST_F(InPlaceEdits, RotationOutOfRangeChangesNothing) {
  const std::string path = Copy("jpeg/exif/Canon_EOS_1000D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string before = sktest::ReadFile(path);
  Opened o;
  ASSERT_EQ(Open(path, o), 0);
  KIVPrefs prefs;
  EXPECT_EQ(KIVSetRotation(&prefs, o.rec, 4), 1);
  EXPECT_EQ(o.rec->rotation, 1);
  EXPECT_TRUE(sktest::ReadFile(path) == before);
}

TEST_F(InPlaceEdits, ResolutionReadsBackInExiftool) {
  struct Case {
    const char* file;
    unsigned short unit, resolution;
    const char* expected;  // XResolution, YResolution, ResolutionUnit of IFD0 and JFIF
  } cases[] = {
      {"jpeg/exif/Canon_EOS_350D.jpg", 2, 118, "118\n118\n3\n-\n-\n"},
      {"jpeg/exif/Nikon_D90.jpg", 1, 300, "300\n300\n2\n-\n-\n"},
      {"jpeg/exif/Olympus_E-20.jpg", 2, 118, "118\n118\n3\n118\n2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Copy(c.file);
    SK_SKIP_WITHOUT_TESTDATA(path);
    const std::string image = ImageData(path);
    Opened o;
    ASSERT_EQ(Open(path, o), 0);
    ASSERT_EQ(KIVSetResolution(o.rec, c.unit, c.resolution), 0);
    EXPECT_EQ(Exiftool(path, {"IFD0:XResolution", "IFD0:YResolution", "IFD0:ResolutionUnit", "JFIF:XResolution",
                              "JFIF:ResolutionUnit"}),
              c.expected);
    EXPECT_TRUE(ImageData(path) == image);
    EXPECT_EQ(o.rec->resolution, c.resolution);
  }
}

TEST_F(InPlaceEdits, StalePlacesAndJFIFOnlyLeaveTheFileAlone) {
  const std::string path = Copy("jpeg/exif/Canon_EOS_350D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string before = sktest::ReadFile(path);
  {
    // A place that no longer holds its entry: refused, nothing written.
    Opened o;
    ASSERT_EQ(Open(path, o), 0);
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(o.rec);
    ASSERT_GT(L->resolutionSlotCount, 0);
    L->resolutionValuePositions[0][1] += 12;
    EXPECT_EQ(KIVSetResolution(o.rec, 1, 300), 5);
    EXPECT_TRUE(sktest::ReadFile(path) == before);
    // An orientation place pointing elsewhere is skipped.
    L->orientationValuePositions[0] += 12;
    EXPECT_EQ(KIVSetRotation(nullptr, o.rec, 1), 0);
  }
  EXPECT_TRUE(sktest::ReadFile(path) == before);

  // A JPEG with only a JFIF header is not opened.
  const std::string plain = sktest::MakeTempDir("plain") + "/plain.jpg";
  sktest::WriteFile(plain, jpegtest::EncodeGradient(64, 48));
  const std::string plainBefore = sktest::ReadFile(plain);
  Opened o;
  ASSERT_EQ(Open(plain, o), 0);
  EXPECT_EQ(KIVSetResolution(o.rec, 2, 118), 0);
  EXPECT_TRUE(sktest::ReadFile(plain) == plainBefore);
}

// The header's segments up to the scan (offset, marker, length) and where the scan
// begins.
std::pair<std::vector<std::string>, size_t> Segments(const std::string& b) {
  std::vector<std::string> out;
  size_t p = 2;
  while (p + 4 <= b.size() && uint8_t(b[p]) == 0xFF && uint8_t(b[p + 1]) != 0xDA) {
    const size_t length = (size_t(uint8_t(b[p + 2])) << 8) | uint8_t(b[p + 3]);
    out.push_back(std::to_string(p) + " " + std::to_string(uint8_t(b[p + 1])) + " " + std::to_string(length));
    p += 2 + length;
  }
  return {out, p};
}

// An APP13 segment of Photoshop resources.
std::string PhotoshopSegment(const std::string& resources) {
  const size_t length = 2 + 14 + resources.size();
  return std::string("\xFF\xED", 2) + char(length >> 8) + char(length & 0xFF) + std::string("Photoshop 3.0\0", 14) +
         resources;
}

// A resource block without a name.
std::string Resource(uint16_t id, const std::string& data) {
  const size_t n = data.size();
  std::string b = std::string("8BIM", 4) + char(id >> 8) + char(id & 0xFF) + std::string(2, '\0');
  b += char(n >> 24), b += char(n >> 16), b += char(n >> 8), b += char(n);
  return b + data + (n & 1 ? std::string(1, '\0') : std::string());
}

// Set DPI sets the resolution wherever the file keeps it: in the Photoshop resources
// of every APP13 segment (some files hold a whole block in each), and where one block
// runs on from one segment into the next, across the two, their segment headers kept.
TEST_F(InPlaceEdits, ResolutionInEveryPhotoshopSegment) {
  const std::string basePath = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
  const std::string twoPath = sktest::TestDataPath("jpeg/iptc/two-APP13-segments-each-with-IPTC.jpg");
  SK_SKIP_WITHOUT_TESTDATA(basePath);
  SK_SKIP_WITHOUT_TESTDATA(twoPath);
  const std::string base = sktest::ReadFile(basePath);
  // 72 per inch, shown in inches.
  const std::string info("\x00\x48\x00\x00\x00\x01\x00\x01\x00\x48\x00\x00\x00\x01\x00\x01", 16);
  const std::string stream = Resource(1005, info) + Resource(1034, std::string(1, '\0'));
  struct Case {
    const char* name;
    std::string file;
    size_t resources;  // ResolutionInfo resources exiftool reads
  };
  const Case cases[] = {
      {"a whole block in each of two segments",
       sktest::ReadFile(twoPath), 2},
      {"one block split inside the resolution",
       base.substr(0, 2) + PhotoshopSegment(stream.substr(0, 12 + 6)) + PhotoshopSegment(stream.substr(18)) +
           base.substr(2),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.empty());
    const std::string path = sktest::MakeTempDir("dpi") + "/photo.jpg";
    sktest::WriteFile(path, c.file);
    const auto [segments, scan] = Segments(c.file);
    Opened o;
    ASSERT_EQ(Open(path, o), 0);
    ASSERT_EQ(KIVSetResolution(o.rec, 1, 300), 0);
    for (const auto& [tag, value] : {std::pair{"Photoshop:XResolution", "300\n"}, {"Photoshop:YResolution", "300\n"},
                                     {"Photoshop:DisplayedUnitsX", "1\n"}}) {
      std::string each;
      for (size_t i = 0; i < c.resources; ++i) each += value;
      EXPECT_EQ(sktest::ExiftoolValues(path, {tag}, {"-n", "-a"}), each) << tag;
    }
    EXPECT_EQ(Exiftool(path, {"IFD0:XResolution"}), "300\n");
    // The segments stand as they stood, the image data too.
    const std::string after = sktest::ReadFile(path);
    EXPECT_EQ(Segments(after).first, segments);
    EXPECT_TRUE(after.substr(scan) == c.file.substr(scan));
    EXPECT_EQ(sktest::Run({"exiv2", "-pS", path}).exitCode, 0);
  }
}

// A Photoshop document's ResolutionInfo resource that is no longer where the record
// says (another program rewrote the resources): refused, every byte stays.
TEST_F(InPlaceEdits, AResolutionInfoResourceThatMovedIsNotWrittenInto) {
  const std::string path = Copy("psd/Photoshop_stub.psd");
  SK_SKIP_WITHOUT_TESTDATA(path);
  Opened o;
  ASSERT_EQ(Open(path, o), 0);
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(o.rec);
  ASSERT_NE(L->photoshopResolutionBlockPos, 0u);
  std::string bytes = sktest::ReadFile(path);
  ASSERT_EQ(bytes.compare(L->photoshopResolutionBlockPos, 4, "8BIM"), 0);
  bytes[L->photoshopResolutionBlockPos + 4] = 0x1B;  // id 1005 becomes 7149
  sktest::WriteFile(path, bytes);
  EXPECT_EQ(KIVSetResolution(o.rec, 1, 300), 5);
  EXPECT_TRUE(sktest::ReadFile(path) == bytes);
}

// An edit the file cannot take (a protected camera card, a full disk) is answered as
// a failure and leaves every byte of the photo as it was.
TEST_F(InPlaceEdits, AnEditTheFileCannotTakeSaysSoAndLeavesThePhoto) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  using Edit = int (*)(KIVImageInfoRec*);
  const struct {
    const char* name;
    Edit edit;
  } edits[] = {
      {"rotation", [](KIVImageInfoRec* r) {
         KIVPrefs prefs;
         return KIVSetRotation(&prefs, r, 1);
       }},
      {"resolution", [](KIVImageInfoRec* r) { return KIVSetResolution(r, 2, 118); }},
      {"marks", [](KIVImageInfoRec* r) {
         r->rating = 4;
         r->tag = true;
         KIVPrefs prefs;
         return KIVSaveImagePrefs(&prefs, r, true);
       }},
  };
  const std::vector<std::string> tags = {"IFD0:Orientation", "IFD0:XResolution", "IFD0:ResolutionUnit", "XMP:Rating",
                                         "IPTC:Urgency"};
  for (const bool card : {true, false}) {
    for (const auto& e : edits) {
      SCOPED_TRACE(std::string(e.name) + (card ? " on a protected card" : " on a full disk"));
      const std::string path = Copy("jpeg/exif/Canon_EOS_350D.jpg");
      SK_SKIP_WITHOUT_TESTDATA(path);
      const std::string folder = path.substr(0, path.rfind('/'));
      ASSERT_EQ(mkdir((folder + "/DCIM").c_str(), 0755), 0);
      const std::string before = sktest::ReadFile(path);
      const std::string read = Exiftool(path, tags);
      Opened o;
      ASSERT_EQ(Open(path, o), 0);
      const int16_t resolution = o.rec->resolution;
      int status = 0;
      {
        sktest::CameraCard protectedCard(folder + "/");
        std::unique_ptr<sktest::CameraCardInstalled> installed;
        if (card)
          installed = std::make_unique<sktest::CameraCardInstalled>(protectedCard);
        else
          FILESetWriteFunctionForTesting(sktest::FailingWrite);
        status = e.edit(o.rec);
        FILESetWriteFunctionForTesting(nullptr);
      }
      if (card)
        EXPECT_EQ(status, kKIVFolderNotModifiable);
      else
        EXPECT_NE(status, kKIVOK);
      EXPECT_TRUE(sktest::ReadFile(path) == before);
      EXPECT_EQ(Exiftool(path, tags), read);
      if (card) EXPECT_EQ(o.rec->resolution, resolution);  // only the file's value is shown
    }
  }
}
