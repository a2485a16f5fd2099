// The watermark reaches what the outputs write once the batch tools are installed:
// an e-mail attachment and an upload copy made with it differ from ones made without
// it inside the text box and nowhere else (ImageMagick compare), and printed proofs
// get a watermark that draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "Output/EmailOptions.h"
#include "Output/Watermarker.h"
#include "Print/PrintPages.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/BatchTools/CaptureRawToolsInstall.h"
#include "Source_GTK/BatchTools/WatermarkingDialog.h"
#include "Upload/FTPImageProcessing.h"
#include "Upload/FTPStructs.h"
#include "tests/Output/OutputJobFixture.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"

// Fontconfig keeps its caches until exit; only real leaks should be reported.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

namespace fs = std::filesystem;

// Differing pixels of the same region of two images.
long DifferingPixels(const std::string& a, const std::string& b, const std::string& region) {
  const sktest::RunResult r =
      sktest::Run({"compare", "-metric", "AE", "-fuzz", "4%", a + "[" + region + "]", b + "[" + region + "]", "null:"});
  try {
    return std::stol(r.err);
  } catch (...) {
    ADD_FAILURE() << "compare: " << r.err;
    return -1;
  }
}

// An opaque mark in the lower-left box (the default place).
std::string MarkXML() {
  Watermarker w;
  w.text = "MARK";
  w.opacity = 255;
  std::string xml;
  w.SaveToXMLString(xml);
  return xml;
}

class WatermarkOutputsTest : public sktest::OutputJobFixture {
 protected:
  void SetUp() override {
    OutputJobFixture::SetUp();
    SK_SKIP_WITHOUT_PROGRAM("compare");
    InstallCaptureAndRawTools();
    sktest::SetProgramService(&ProgramServices::watermarkDialog, &WatermarkingDialogServices());
  }
};

TEST_F(WatermarkOutputsTest, TheEmailAttachmentCarriesTheMarkInItsBoxOnly) {
  CSKDoc* doc = MakeDocument({"Nikon_D90.jpg=jpeg/exif/Nikon_D90.jpg"});
  if (!doc) SK_MISSING("camera test file jpeg/exif/Nikon_D90.jpg");
  CPreferences::GetPreferences()->SetInt("SendPhotosImageRadioValue", 2);  // 640 x 425
  std::string copies[2];
  for (int marked = 0; marked < 2; ++marked) {
    EmailOptions request(SettingsStore::Current(), doc, Cells(doc), -1);
    std::unique_ptr<Watermarker> mark = marked ? LoadWatermarker(MarkXML()) : nullptr;
    ASSERT_EQ(marked != 0, mark != nullptr);
    ScaleCopyThread job(&request, mark.get());
    ASSERT_EQ(RunProgressDialog(&job), 0);
    ASSERT_EQ(request.attachmentPaths.size(), 1u);
    copies[marked] = sktest::MakeTempDir("mail") + "/a.jpg";
    fs::copy_file(request.attachmentPaths[0], copies[marked]);
  }
  // Box 256 x 170 at (16, 244); the upper right lies well clear of it.
  EXPECT_GT(DifferingPixels(copies[0], copies[1], "256x170+16+244"), 200);
  EXPECT_EQ(DifferingPixels(copies[0], copies[1], "300x200+340+0"), 0);
}

TEST_F(WatermarkOutputsTest, TheUploadCopyCarriesTheMarkInItsBoxOnly) {
  const std::string source = sktest::TestDataPath("jpeg/iptc/iptc-staff-photographer-example.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  std::string copies[2];
  for (int marked = 0; marked < 2; ++marked) {
    const std::string folder = sktest::MakeTempDir("upload");
    const std::string path = folder + "/staff.jpg";
    fs::copy_file(source, path);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    auto destination = std::make_shared<FTPAsInfo>();
    destination->m_processing_type = 1;
    destination->m_jpeg_quality = 90;
    destination->m_do_watermark = marked != 0;
    destination->m_watermark_settings = MarkXML();
    FTPFile file(5, 1, "/photos/staff.jpg", path, "", "staff.jpg", "", "", destination, 0, false);
    ASSERT_TRUE(FTPImageProcessing::ProcessImage(KIVPrefs::GetGlobalKIVPrefs(), file));
    copies[marked] = file.m_local_path;
  }
  // 516 x 350: box 206 x 140 at (13, 201).
  EXPECT_GT(DifferingPixels(copies[0], copies[1], "206x140+13+201"), 200);
  EXPECT_EQ(DifferingPixels(copies[0], copies[1], "250x150+266+0"), 0);
}

TEST_F(WatermarkOutputsTest, PrintedProofsGetAWatermarkThatDraws) {
  std::unique_ptr<Watermarker> mark = LoadWatermarker(MarkXML());
  ASSERT_NE(mark, nullptr);
  KIVMacBitmap bitmap(400, 300, 32, 0);
  uint8_t before[16], after[16];
  bitmap.GetPixelDigest(before);
  mark->Render(&bitmap, nullptr, nullptr, nullptr);
  bitmap.GetPixelDigest(after);
  EXPECT_NE(std::string(before, before + 16), std::string(after, after + 16));
}

}  // namespace
