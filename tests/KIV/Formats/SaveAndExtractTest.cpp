// Extracting embedded previews from real raw files (byte lengths against exiftool,
// decoded by djpeg), carrying prefs into the extracted JPEG, refusing to replace an
// existing file, and saving bitmaps as JPEG and TIFF files read back by exiftool and
// identify. Every failure leaves no file behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "KIV/Formats/KIVJPEGExif.h"
#include "KIV/Formats/KIVRawModules.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapSeams.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/Formats/KIVSaveAndExtract.h"
#include "KIV/KIVStatusText.h"
#include "tests/support/TestSupport.h"

// Names of its own: the folder's test files compile together (SK_TEST_BATCH).
namespace save_and_extract_test {

namespace {

class SaveAndExtract : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    in = sktest::MakeTempDir("in");
    out = sktest::MakeTempDir("out");
  }
  void TearDown() override {
    KIVCloseImage(&rec);
    KIVTerminate();
  }
  // Copies the camera file into the input folder and reads it; "" without test data.
  std::string Open(const std::string& relative) {
    const std::string source = sktest::TestDataPath(relative);
    if (source.empty()) return "";
    const std::string path = in + "/" + relative.substr(relative.rfind('/') + 1);
    sktest::WriteFile(path, sktest::ReadFile(source));
    KIVCloseImage(&rec);
    uint32_t type = 0;
    EXPECT_EQ(KIVGetType(&prefs, path.c_str(), &type, true, true), 0);
    EXPECT_EQ(KIVGetDescription(&prefs, path.c_str(), type, &rec), 0);
    EXPECT_EQ(KIVGetImageInfo(&prefs, rec, 1), 0);
    return path;
  }
  std::string Listing() { return sktest::Run({"ls", "-A", out}).out; }
  static std::string Exiftool(const std::string& path, const std::string& tag) { return sktest::ExiftoolValue(path, tag); }

  KIVPrefs prefs;
  KIVImageInfoRec* rec = nullptr;
  std::string in, out;
};

void Fill(KIVMacBitmap& b, int w, int h) {
  ASSERT_EQ(b.CreateNoThrow(w, h, 24, 0), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.firstChannel + y * b.rowBytes + x * b.pixelStride;
      p[0] = static_cast<uint8_t>(x * 3);
      p[b.channelStep] = static_cast<uint8_t>(y * 5);
      p[2 * b.channelStep] = 128;
    }
}

}  // namespace

// The plain extraction writes the embedded JPEG byte for byte; exiftool names the
// stream PreviewImage or JpgFromRaw.
TEST_F(SaveAndExtract, PreviewsOfRawFilesAreTheEmbeddedJPEGs) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("expected.tsv"));
  const std::vector<sktest::ExpectedRow> table = sktest::ExpectedTable();
  for (const char* file : {"raw/canon/Canon_EOS-1Ds_MkIII_truncated.cr2", "raw/nikon/Nikon_D7100_truncated.nef",
                           "raw/sony/Sony_SLT-A55V_truncated.arw", "raw/canon/Canon_EOS_D30.crw"}) {
    SCOPED_TRACE(file);
    const sktest::ExpectedRow* row = nullptr;
    for (const sktest::ExpectedRow& r : table)
      if (r.file == file) row = &r;
    ASSERT_NE(row, nullptr);
    const std::string path = Open(file);
    bool can = false;
    ASSERT_EQ(KIVCanExtractPreview(&prefs, rec, &can), 0);
    EXPECT_TRUE(can);
    const std::string dest = out + "/preview.jpg";
    ASSERT_EQ(KIVExtractPreview(&prefs, rec, dest.c_str(), false, false, false, false), 0);
    const std::string bytes = sktest::ReadFile(dest);
    const std::string length = std::to_string(bytes.size());
    EXPECT_TRUE(length == row->previewBytes || length == row->jpgFromRawBytes) << length;
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    EXPECT_EQ(bytes, sktest::ReadFile(path).substr(L->previewOffset, L->previewLength));
    EXPECT_EQ(sktest::Run({"djpeg", "-outfile", "/dev/null", dest}).exitCode, 0);
    EXPECT_EQ(Listing(), "preview.jpg\n");
    std::remove(dest.c_str());
  }
}

// With metadata and prefs the preview goes through the JPEG copy: the rating reaches
// its XMP, the work file is gone and the JPEG still decodes.
TEST_F(SaveAndExtract, ExtractionWithMetadataCarriesThePrefs) {
  const std::string path = Open("raw/nikon/Nikon_D7100_truncated.nef");
  SK_SKIP_WITHOUT_TESTDATA(path);
  rec->rating = 4;
  const std::string dest = out + "/with.jpg";
  ASSERT_EQ(KIVExtractPreview(&prefs, rec, dest.c_str(), true, true, true, false), 0);
  EXPECT_EQ(Exiftool(dest, "XMP:Rating"), "4");
  EXPECT_EQ(sktest::Run({"djpeg", "-outfile", "/dev/null", dest}).exitCode, 0);
  EXPECT_EQ(Listing(), "with.jpg\n");
}

// Adding EXIF puts the built segment after the preview's head; bad places end in a
// status with nothing written.
TEST_F(SaveAndExtract, PreviewUtilAddsExifAndFailsCleanly) {
  const std::string path = Open("raw/sony/Sony_SLT-A55V_truncated.arw");
  SK_SKIP_WITHOUT_TESTDATA(path);
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  const std::string dest = out + "/exif.jpg";
  ASSERT_EQ(KIVExtractPreviewUtil(&prefs, rec, dest.c_str(), true), 0);
  EXPECT_EQ(sktest::ReadFile(dest).size(), L->previewLength + kKIVBuiltExifSize);
  EXPECT_EQ(Exiftool(dest, "Make"), "SONY");
  EXPECT_EQ(sktest::Run({"djpeg", "-outfile", "/dev/null", dest}).exitCode, 0);

  // An existing file is never replaced.
  const std::string before = sktest::ReadFile(dest);
  EXPECT_EQ(KIVExtractPreviewUtil(&prefs, rec, dest.c_str(), false), kKIVFileError);
  EXPECT_EQ(KIVExtractPreview(&prefs, rec, dest.c_str(), true, false, false, false), kKIVFileError);
  EXPECT_TRUE(sktest::ReadFile(dest) == before);
  std::remove(dest.c_str());

  struct Case {
    uint32_t offset, length;
    bool addExif;
    int status;
  };
  const uint32_t size = static_cast<uint32_t>(sktest::ReadFile(path).size());
  const Case cases[] = {
      {0, 200, true, kKIVBadJPEGData},                   // the TIFF header is no JPEG
      {size - 10, 100, false, kKIVFileError},             // runs past the end of the file
      {L->previewOffset, 0, false, kKIVBadArgument},      // no preview
  };
  const std::string missing = out + "/nofolder/x.jpg";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    L->previewOffset = c.offset;
    L->previewLength = c.length;
    EXPECT_EQ(KIVExtractPreviewUtil(&prefs, rec, dest.c_str(), c.addExif), c.status);
  }
  EXPECT_EQ(Listing(), "");
  KIVCloseImage(&rec);
  Open("raw/sony/Sony_SLT-A55V_truncated.arw");
  EXPECT_EQ(KIVExtractPreviewUtil(&prefs, rec, missing.c_str(), false), kKIVFileError);
  EXPECT_EQ(Listing(), "");
}

TEST_F(SaveAndExtract, JPEGFilesHaveNoExtractablePreview) {
  const std::string path = Open("jpeg/exif/Canon_EOS_1000D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  bool can = true;
  EXPECT_EQ(KIVCanExtractPreview(&prefs, rec, &can), kKIVBadArgument);
  EXPECT_EQ(KIVCanExtractPreview(&prefs, nullptr, &can), kKIVBadArgument);
}

// Both bitmap writers through the library: the file reads back at the bitmap's size;
// a type that cannot save bitmaps and an unwritable folder leave nothing.
TEST_F(SaveAndExtract, SavedBitmapsReadBackAtTheirSize) {
  KIVMacBitmap bitmap;
  Fill(bitmap, 61, 37);
  KIVLocalImageInfoRec source;
  source.typeCode = kKIVTIFFType;
  source.cameraMake = "Acme";
  struct Case {
    uint32_t type;
    const char* name;
    const char* fileType;
  };
  for (const Case& c : {Case{kKIVJPEGType, "saved.jpg", "JPEG"}, Case{kKIVTIFFType, "saved.tif", "TIFF"}}) {
    SCOPED_TRACE(c.name);
    const std::string dest = out + "/" + c.name;
    ASSERT_EQ(KIVSaveBitmapAsFile(&prefs, &source, &bitmap, nullptr, dest.c_str(), c.type, KIVSaveBitmapArgs()), 0);
    EXPECT_EQ(Exiftool(dest, "FileType"), c.fileType);
    EXPECT_EQ(Exiftool(dest, "ImageSize"), "61x37");
    EXPECT_EQ(sktest::Run({"identify", "-format", "%w %h", dest}).out, "61 37");
    std::remove(dest.c_str());
  }
  EXPECT_EQ(KIVSaveBitmapAsFile(&prefs, &source, &bitmap, nullptr, (out + "/x.nef").c_str(), KIVFourCC("NNEF"),
                                KIVSaveBitmapArgs()),
            kKIVBadArgument);
  EXPECT_EQ(KIVSaveBitmapAsFile(&prefs, &source, nullptr, nullptr, (out + "/x.jpg").c_str(), kKIVJPEGType,
                                KIVSaveBitmapArgs()),
            kKIVBadArgument);
  EXPECT_EQ(Listing(), "");
  const std::string missing = out + "/nofolder/x.jpg";
  EXPECT_NE(KIVSaveBitmapAsFile(&prefs, &source, &bitmap, nullptr, missing.c_str(), kKIVJPEGType,
                                KIVSaveBitmapArgs()),
            0);
  EXPECT_FALSE(DiskUtils::PathExists(missing));
  EXPECT_EQ(Listing(), "");
}

}  // namespace save_and_extract_test
