// The bitmap loaders' error tiles and the frame renderer's pipe protocol, with a
// stub renderer standing in for the movie tool.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "KIV/KIVBitmapLoaders.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "tests/support/TestSupport.h"

// Fontconfig keeps its caches (the tiles' text) until exit.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// A renderer that prints the marker, a width and height (octal bytes for printf)
// and `pixels` zero bytes, and records its first argument.
std::string StubRenderer(const std::string& dir, const char* sides, int pixels) {
  const std::string path = dir + "/stub-renderer";
  sktest::WriteFile(path, std::string("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/arg\"\n"
                                      "printf '[Stillcaster]:'\nprintf '\\000\\000\\000\\000") +
                              sides + "'\nhead -c " + std::to_string(pixels) + " /dev/zero\n");
  chmod(path.c_str(), 0755);
  return path;
}

}  // namespace

TEST(BitmapLoaders, ErrorTilesAreSizedAndFlagged) {
  struct Case {
    int status;
    int32_t size, w, h;
  } cases[] = {{5, 100, 128, 85}, {7, 256, 256, 170}, {3, 2000, 512, 341}, {13, 300, 300, 200}};
  for (const Case& c : cases) {
    std::unique_ptr<KIVMacBitmap> tile(KIVMacCreateErrorBitmap(c.status, c.size));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->width, c.w);
    EXPECT_EQ(tile->height, c.h);
    EXPECT_EQ(tile->profileID, 0u);
    EXPECT_TRUE(tile->flags & kKIVBitmapIsErrorTile);
    // Red text on black: some pixel has red and no green.
    bool red = false;
    for (int32_t y = 0; y < tile->height && !red; ++y)
      for (int32_t x = 0; x < tile->width && !red; ++x) {
        const uint8_t* p = tile->firstChannel + ptrdiff_t(y) * tile->rowBytes + x * tile->pixelStride;
        red = p[0] > 100 && p[tile->channelStep] == 0;
      }
    EXPECT_TRUE(red) << c.status;
  }
  int status = 0;
  std::unique_ptr<KIVMacBitmap> missing(KIVMacLoadJPEGFile("/nonexistent/x.jpg", 200, 0, &status));
  EXPECT_EQ(status, 5);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->width, 200);
}

// Every row of both tiles' pixels, compared byte for byte.
bool SamePixels(const KIVMacBitmap& a, const KIVMacBitmap& b) {
  if (a.width != b.width || a.height != b.height || a.pixelStride != b.pixelStride) return false;
  for (int32_t y = 0; y < a.height; ++y)
    if (std::memcmp(a.firstChannel + ptrdiff_t(y) * a.rowBytes, b.firstChannel + ptrdiff_t(y) * b.rowBytes,
                    size_t(a.width) * a.pixelStride) != 0)
      return false;
  return true;
}

TEST(BitmapLoaders, EachErrorTileIsTheCallersOwnCopyOfTheSameDrawing) {
  std::unique_ptr<KIVMacBitmap> first(KIVMacCreateErrorBitmap(5, 256));
  ASSERT_NE(first, nullptr);
  std::unique_ptr<KIVMacBitmap> reference(new KIVMacBitmap(*first));
  // A caller that draws on its tile (a label, a badge) must not change the next one.
  for (int32_t y = 0; y < first->height; ++y)
    std::memset(first->firstChannel + ptrdiff_t(y) * first->rowBytes, 0x7f, size_t(first->width) * first->pixelStride);
  std::unique_ptr<KIVMacBitmap> second(KIVMacCreateErrorBitmap(5, 256));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second.get(), first.get());
  EXPECT_TRUE(second->flags & kKIVBitmapIsErrorTile);
  EXPECT_TRUE(SamePixels(*second, *reference));
  EXPECT_FALSE(SamePixels(*second, *first));
  // Other words, and the same words at another width, are other drawings.
  std::unique_ptr<KIVMacBitmap> unsupported(KIVMacCreateErrorBitmap(kKIVUnsupportedVariant, 256));
  EXPECT_FALSE(SamePixels(*unsupported, *reference));
  std::unique_ptr<KIVMacBitmap> wider(KIVMacCreateErrorBitmap(5, 300));
  EXPECT_EQ(wider->width, 300);
  // More kinds and widths than are kept, asked by several threads at once, still give
  // each its own drawing; the first kind comes back as it was.
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&wrong, t] {
      for (int32_t size = 128; size < 128 + 20 * 8; size += 8) {
        std::unique_ptr<KIVMacBitmap> tile(KIVMacCreateErrorBitmap(t % 2 ? 3 : kKIVOutOfMemory, size));
        if (!tile || tile->width != size || !(tile->flags & kKIVBitmapIsErrorTile)) ++wrong;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  std::unique_ptr<KIVMacBitmap> again(KIVMacCreateErrorBitmap(5, 256));
  EXPECT_TRUE(SamePixels(*again, *reference));
}

TEST(BitmapLoaders, RendererFramesAndTheirFailures) {
  const std::string dir = sktest::MakeTempDir();
  KIVLocalImageInfoRec rec;
  const std::string movie = dir + "/a b'c;\"d\ne.mov";
  rec.SetPath(movie);
  struct Case {
    const char* sides;
    int pixels;
    int status;
    int32_t width;
  } cases[] = {{"\\041\\000\\000\\000\\041\\000\\000\\000", 33 * 33 * 4, 0, 33},
               {"\\040\\000\\000\\000\\041\\000\\000\\000", 32 * 33 * 4, 5, 256},
               {"\\041\\000\\000\\000\\041\\000\\000\\000", 33 * 33 * 4 - 1, 5, 256},
               // 2^31-1 x 2^31-1: far past every cap, refused before any allocation.
               {"\\377\\377\\377\\177\\377\\377\\377\\177", 10, 5, 256}};
  for (const Case& c : cases) {
    KIVSetVideoFrameRenderer(StubRenderer(dir, c.sides, c.pixels));
    int status = -1;
    std::unique_ptr<KIVMacBitmap> frame(KIVMacRenderVideoFrame(nullptr, &rec, 1001, &status));
    EXPECT_EQ(status, c.status) << c.sides;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, c.width);
    EXPECT_EQ(frame->profileID, 0u);
  }
  // The path reached the tool as one argument, unchanged.
  EXPECT_EQ(sktest::ReadFile(dir + "/arg"), movie);
  KIVSetVideoFrameRenderer(dir + "/no-such-tool");
  int status = -1;
  std::unique_ptr<KIVMacBitmap> none(KIVMacRenderVideoFrame(nullptr, &rec, 0, &status));
  EXPECT_EQ(status, 5);
  KIVSetVideoFrameRenderer("");
}
