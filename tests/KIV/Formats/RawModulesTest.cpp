// The camera-raw modules on the real files: type, sizes, orientation and embedded
// image lengths against exiftool's reading (expected.tsv), the embedded JPEGs decoded
// to bitmaps of their recorded size, and truncated, stub and damaged files ending in
// a status, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVThumbnails.h"
#include "tests/support/TestSupport.h"

// Names of its own: the folder's test files compile together (SK_TEST_BATCH).
namespace raw_modules_test {

namespace {

class RawModules : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(KIVInit(), 0); }
  void TearDown() override {
    KIVCloseImage(&rec);
    KIVTerminate();
  }
  int Read(const std::string& path) {
    KIVCloseImage(&rec);
    uint32_t type = 0;
    if (int status = KIVGetType(&prefs, path.c_str(), &type, true, true)) return status;
    if (int status = KIVGetDescription(&prefs, path.c_str(), type, &rec)) return status;
    return KIVGetImageInfo(&prefs, rec, 1);
  }
  KIVPrefs prefs;
  KIVImageInfoRec* rec = nullptr;
};

// What our reading of each file should give, beside exiftool's values.
struct RawCase {
  const char* file;
  const char* type;
  int status;
  bool sizeAsExiftool;      // image size equals exiftool's
  const char* previewBytes;  // the preview's recorded length, "-" for none
  const char* thumbBytes;    // the JPEG thumbnail's, "-" for none
};

std::string Bytes(uint32_t offset, uint32_t length) { return offset && length ? std::to_string(length) : "-"; }

}  // namespace

const RawCase kCases[] = {
    {"raw/canon/Canon_EOS-1Ds_MkIII_truncated.cr2", "CCR2", 0, false, "296899", "5622"},
    {"raw/canon/Canon_EOS_350D_stub.cr2", "CCR2", 0, false, "-", "-"},
    {"raw/nikon/Nikon_D7100_truncated.nef", "NNEF", 0, true, "2287892", "98230"},
    // The stubs' 29-byte previews are text, no JPEG; the truncated DNG's preview
    // starts at the end of the file: none of them is offered.
    {"raw/nikon/Nikon_D70_stub.nef", "NNEF", 0, true, "-", "-"},
    {"raw/sony/Sony_SLT-A55V_truncated.arw", "SARW", 0, true, "1129868", "4193"},
    {"raw/phaseone/Leaf_Credo40_stub.iiq", "P1IQ", 0, true, "-", "-"},
    {"raw/dng/Canon_EOS_350D_converted_stub.dng", "ADNG", 0, true, "-", "-"},
    {"damaged/Apple_iPhone12Pro_truncated.dng", "ADNG", 0, false, "-", "-"},
};

TEST_F(RawModules, RealFilesAgreeWithExiftool) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("expected.tsv"));
  const std::vector<sktest::ExpectedRow> table = sktest::ExpectedTable();
  for (const RawCase& c : kCases) {
    SCOPED_TRACE(c.file);
    const sktest::ExpectedRow* row = nullptr;
    for (const sktest::ExpectedRow& r : table)
      if (r.file == c.file) row = &r;
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(Read(sktest::TestDataPath(c.file)), c.status);
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(KIVFourCCToString(rec->typeCode), c.type);
    EXPECT_EQ(rec->cameraModel.str(), row->model);
    if (c.sizeAsExiftool) {
      EXPECT_EQ(std::to_string(rec->imageWidth), row->width);
      EXPECT_EQ(std::to_string(rec->imageHeight), row->height);
    }
    if (row->orientation == "1") {
      EXPECT_EQ(rec->rotation, 0);
    }
    EXPECT_EQ(Bytes(L->previewOffset, L->previewLength), c.previewBytes);
    EXPECT_EQ(Bytes(L->thumbJPEGOffset, L->thumbJPEGLength), c.thumbBytes);
    // exiftool names the same streams by other tags; each length must be one it saw.
    if (std::string(c.previewBytes) != "-" && row->previewBytes + row->jpgFromRawBytes != "--") {
      EXPECT_TRUE(c.previewBytes == row->previewBytes || c.previewBytes == row->jpgFromRawBytes);
    }
  }
}

// The preview of the complete embedded JPEGs decodes at its recorded size.
TEST_F(RawModules, PreviewsDecodeAtTheirSize) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("expected.tsv"));
  for (const char* file : {"raw/canon/Canon_EOS-1Ds_MkIII_truncated.cr2", "raw/nikon/Nikon_D7100_truncated.nef",
                           "raw/sony/Sony_SLT-A55V_truncated.arw"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(Read(sktest::TestDataPath(file)), 0);
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    const int32_t w = L->previewJPEGWidth, h = L->previewJPEGHeight;
    KIVMacBitmap preview;
    ASSERT_EQ(KIVLoadFileHighQualityThumbnail(&prefs, rec, &preview, 0), 0);
    EXPECT_EQ(preview.width, w);
    EXPECT_EQ(preview.height, h);
    KIVMacBitmap thumb;
    EXPECT_EQ(KIVLoadFileThumbnail(&prefs, rec, &thumb, 160), 0);
    EXPECT_GT(thumb.width, 0);
    // No system decoder here: a full decode answers with the embedded preview.
    KIVMacBitmap full;
    EXPECT_EQ(KIVLoadFileScaled(&prefs, rec, &full, 400, false), 0);
    EXPECT_EQ(std::max(full.width, full.height), 400);
  }
}

// The start of the one full-size raw IFD's sensor data, which tells a file cut off
// before it without the system decoder; files with none (the CR2's sensor data has
// no sub-IFD of its own) note nothing.
TEST_F(RawModules, SensorDataStartIsNoted) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("expected.tsv"));
  const struct {
    const char* file;
    uint32_t offset;
  } cases[] = {
      {"raw/nikon/Nikon_D7100_truncated.nef", 3477504},
      {"raw/sony/Sony_SLT-A55V_truncated.arw", 1310720},
      {"raw/canon/Canon_EOS-1Ds_MkIII_truncated.cr2", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(Read(sktest::TestDataPath(c.file)), 0);
    const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    EXPECT_EQ(L->rawDataOffset, c.offset);
    EXPECT_FALSE(L->systemDecodable);  // cut off before it, as the decoder's own check finds
  }
}

std::string Digest(const KIVMacBitmap& b) {
  uint8_t d[16] = {};
  b.GetPixelDigest(d);
  return std::string(reinterpret_cast<const char*>(d), 16) + std::to_string(b.width) + "x" + std::to_string(b.height);
}

// A thumbnail of the cell's size and the preview's shape stands for the preview:
// the NEF's 570x375 JPEG for 256 px (not its 2.3 MB 6000-px preview); the 160x120
// thumbnails of 3:2 photos never do (letterboxed), nor any thumbnail below the size.
TEST_F(RawModules, ThumbnailOfTheCellSizeStandsForThePreview) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("expected.tsv"));
  struct Case {
    const char* file;
    int32_t size;
    bool thumbnail;
  };
  const Case cases[] = {
      {"raw/nikon/Nikon_D7100_truncated.nef", 256, true},
      {"raw/nikon/Nikon_D7100_truncated.nef", 570, true},
      {"raw/nikon/Nikon_D7100_truncated.nef", 571, false},
      {"raw/nikon/Nikon_D7100_truncated.nef", 0, false},
      {"raw/canon/Canon_EOS-1Ds_MkIII_truncated.cr2", 128, false},
      {"raw/sony/Sony_SLT-A55V_truncated.arw", 128, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.size));
    const std::string path = sktest::TestDataPath(c.file);
    ASSERT_EQ(Read(path), 0);
    EXPECT_EQ(KIVThumbnailCoversSize(rec, c.size), c.thumbnail);
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    KIVMacBitmap made, fromThumb, fromPreview;
    ASSERT_EQ(KIVLoadFileHighQualityThumbnail(&prefs, rec, &made, c.size), 0);
    ASSERT_EQ(KIVBasicJPEGLoadImage(path.c_str(), L->previewOffset, L->previewLength, &fromPreview, c.size), 0);
    if (c.thumbnail) {
      ASSERT_EQ(KIVBasicJPEGLoadImage(path.c_str(), L->thumbJPEGOffset, L->thumbJPEGLength, &fromThumb, c.size), 0);
      EXPECT_EQ(std::max(made.width, made.height), c.size);
      EXPECT_EQ(Digest(made), Digest(fromThumb));
    } else {
      EXPECT_EQ(Digest(made), Digest(fromPreview));
    }
  }
}

// A thumbnail that does not decode is forgotten and the preview serves.
TEST_F(RawModules, BrokenThumbnailFallsBackToThePreview) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("expected.tsv"));
  const std::string dir = sktest::MakeTempDir("rawthumb");
  std::string bytes = sktest::ReadFile(sktest::TestDataPath("raw/nikon/Nikon_D7100_truncated.nef"));
  ASSERT_EQ(Read(sktest::TestDataPath("raw/nikon/Nikon_D7100_truncated.nef")), 0);
  const uint32_t thumb = KIVGetLocalImageInfo(rec)->thumbJPEGOffset;
  ASSERT_GT(thumb, 0u);
  // A scan header with no components: the frame still reads, the decode fails.
  const size_t scan = bytes.find("\xFF\xDA", thumb);
  ASSERT_NE(scan, std::string::npos);
  bytes[scan + 4] = '\0';
  const std::string path = dir + "/broken.nef";
  sktest::WriteFile(path, bytes);
  ASSERT_EQ(Read(path), 0);
  ASSERT_TRUE(KIVThumbnailCoversSize(rec, 256));
  KIVMacBitmap made, fromPreview;
  ASSERT_EQ(KIVLoadFileHighQualityThumbnail(&prefs, rec, &made, 256), 0);
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  EXPECT_EQ(L->thumbJPEGOffset, 0u);
  ASSERT_EQ(KIVBasicJPEGLoadImage(path.c_str(), L->previewOffset, L->previewLength, &fromPreview, 256), 0);
  EXPECT_EQ(Digest(made), Digest(fromPreview));
}

// Every raw, stub and damaged file ends in a status, and the loads after it too.
TEST_F(RawModules, EveryFileEndsInAStatus) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("expected.tsv"));
  for (const sktest::ExpectedRow& row : sktest::ExpectedTable()) {
    if (row.file.rfind("raw/", 0) != 0 && row.file.rfind("damaged/", 0) != 0) continue;
    SCOPED_TRACE(row.file);
    // Placeholder cards are the proxy module's, not tested here.
    if (Read(sktest::TestDataPath(row.file)) != 0 || !rec || rec->typeCode == kKIVProxyType) continue;
    KIVMacBitmap a, b;
    KIVLoadFileThumbnail(&prefs, rec, &a, 128);
    KIVLoadFileHighQualityThumbnail(&prefs, rec, &b, 256);
  }
}

// A raw name over JPEG bytes is read again as a JPEG; a plain TIFF header is no ORF.
TEST_F(RawModules, JPEGUnderARawNameAndForeignHeaders) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"));
  const std::string dir = sktest::MakeTempDir("raw");
  const std::string jpeg = sktest::ReadFile(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"));
  for (const char* name : {"/a.nef", "/a.arw", "/a.dng", "/a.orf"}) {
    sktest::WriteFile(dir + name, jpeg);
    ASSERT_EQ(Read(dir + name), 0) << name;
    EXPECT_EQ(rec->typeCode, kKIVJPEGType) << name;
  }
  sktest::WriteFile(dir + "/b.cr2", jpeg);
  EXPECT_EQ(Read(dir + "/b.cr2"), 9);
  sktest::WriteFile(dir + "/c.orf", std::string("II*\0\x08\0\0\0\0\0", 10));
  EXPECT_EQ(Read(dir + "/c.orf"), 9);
}

}  // namespace raw_modules_test
