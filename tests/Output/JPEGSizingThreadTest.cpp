#include "Output/JPEGSizingThread.h"

#include <chrono>
#include <thread>

#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIVBitmapLoaders.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVStatusText.h"
#include "Document/SKDocAccess.h"
#include "OutputJobFixture.h"

namespace {

class JPEGSizingThreadTest : public sktest::OutputJobFixture {
 protected:
  // The next answer other than "not known yet", within 30 s.
  static int32_t Answer(JPEGSizingThread& sizing) {
    int32_t size = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      sizing.GetComputedSize(size);
      if (size != 0) return size;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
  // Waits until the worker took the request and answered again.
  static int32_t NextAnswer(JPEGSizingThread& sizing, unsigned encodesBefore, unsigned wantEncodes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (sizing.Encodes() < encodesBefore + wantEncodes && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a pass without encoding answers too
    return Answer(sizing);
  }
};

TEST_F(JPEGSizingThreadTest, TheEstimateIsTheEncodedPictureAndOnlyChangedSettingsAreRedone) {
  std::string folder;
  CSKDoc* doc = MakeDocument({"p.jpg=jpeg/exif/Nikon_D90.jpg"}, &folder);
  ASSERT_NE(doc, nullptr);
  const uint32_t cell = Cells(doc)[0];

  // The estimate is what the JPEG writer gives the photo fitted into 640 pixels.
  KIVPrefs prefs(KIVPrefs::GetGlobalKIVPrefs());
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(&prefs, doc, cell, info);
  ASSERT_TRUE(info);
  int status = 0;
  std::unique_ptr<KIVMacBitmap> bitmap(KIVMacLoadImage(&prefs, info.get(), false, 0, &status));
  ASSERT_TRUE(bitmap && status == kKIVOK);
  bitmap->ScaleToFit(640, false);
  uint8_t* block = nullptr;
  size_t expected = 0;
  ASSERT_EQ(KIVBasicJPEGCompressToMemory(bitmap.get(), &block, &expected, 80, false, false, true), kKIVOK);
  std::free(block);

  JPEGSizingThread sizing(doc, KIVPrefs::GetGlobalKIVPrefs());
  sizing.RequestSize(cell, false, 1, 640, 640, 80, false, 1, 0);
  EXPECT_EQ(Answer(sizing), int32_t(expected));
  EXPECT_EQ(sizing.Loads(), 1u);
  EXPECT_EQ(sizing.Encodes(), 1u);

  // A lower quality encodes the kept bitmap again without loading the photo.
  sizing.RequestSize(cell, false, 1, 640, 640, 30, false, 1, 0);
  const int32_t lower = NextAnswer(sizing, 1, 1);
  EXPECT_GT(lower, 0);
  EXPECT_LT(lower, int32_t(expected));
  EXPECT_EQ(sizing.Loads(), 1u);
  EXPECT_EQ(sizing.Encodes(), 2u);

  // The same settings again: the kept size, no encoding.
  sizing.RequestSize(cell, false, 1, 640, 640, 30, false, 1, 0);
  EXPECT_EQ(NextAnswer(sizing, 2, 0), lower);
  EXPECT_EQ(sizing.Encodes(), 2u);

  // Apply crop on a photo without a crop gives the size without it.
  sizing.RequestSize(cell, true, 1, 640, 640, 30, false, 1, 0);
  EXPECT_EQ(NextAnswer(sizing, 2, 0), lower);

  sizing.StopThread();
  sizing.StopThread();

  // sktool gives the same estimate (with caches of its own: this process holds ours).
  const std::string home = sktest::MakeTempDir("home");
  const sktest::RunResult tool =
      sktest::Run({"env", "XDG_CACHE_HOME=" + home + "/cache", "XDG_CONFIG_HOME=" + home + "/config",
                   sktest::SktoolPath(), "jpeg-size", folder + "p.jpg", "--quality", "80", "--scale", "640"});
  EXPECT_EQ(tool.exitCode, 0) << tool.err;
  EXPECT_EQ(tool.out, std::to_string(expected) + "\n");
}

TEST_F(JPEGSizingThreadTest, ACellTheDocumentDoesNotHoldFailsThatRequestOnly) {
  CSKDoc* doc = MakeDocument({"a.jpg", "b.txt:not a photo"});
  ASSERT_NE(doc, nullptr);
  JPEGSizingThread sizing(doc, KIVPrefs::GetGlobalKIVPrefs());
  sizing.RequestSize(0xFFFFFFF0u, false, 0, 0, 0, 80, false, 1, 0);
  EXPECT_EQ(Answer(sizing), -1);
  // The worker goes on: the next request is served.
  uint32_t photo = 0xFFFFFFFFu;
  for (uint32_t cell : Cells(doc))
    if (doc->ItemName(cell) == "a.jpg") photo = cell;
  ASSERT_NE(photo, 0xFFFFFFFFu);
  sizing.RequestSize(photo, false, 0, 0, 0, 80, false, 1, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int32_t size = -1;
  while ((size <= 0) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sizing.GetComputedSize(size);
  }
  EXPECT_GT(size, 0);
}

}  // namespace
