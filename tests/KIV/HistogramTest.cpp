// The record's histogram: exact bar heights from known pixels, the drawn 256 x 128
// picture, compute-once and invalidation.
#include <gtest/gtest.h>

#include <memory>

#include "KIV/KIV.h"
#include "KIV/KIVHistogram.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImageInfoBytes.h"
#include "KIV/KIVMacBitmap.h"

namespace {

struct Pixel3 {
  uint8_t r, g, b;
  bool operator==(const Pixel3&) const = default;
};

void Put(KIVBitmapBase& b, int x, int y, Pixel3 c) {
  uint8_t* p = b.firstChannel + ptrdiff_t(y) * b.rowBytes + ptrdiff_t(x) * b.pixelStride;
  p[0] = c.r;
  p[b.channelStep] = c.g;
  p[2 * b.channelStep] = c.b;
}

Pixel3 Get(const KIVBitmapBase& b, int x, int y) {
  const uint8_t* p = b.firstChannel + ptrdiff_t(y) * b.rowBytes + ptrdiff_t(x) * b.pixelStride;
  return {p[0], p[b.channelStep], p[2 * b.channelStep]};
}

// 50 x 10 = 500 pixels, so one pixel in a bin is 128 / 10 = 12.8 of bar height.
// Red is 7 everywhere; green 200 on three pixels, 100 on one, 0 elsewhere; blue
// 10..14 on one pixel each, 255 elsewhere.
std::unique_ptr<KIVMacBitmap> KnownPixels() {
  auto b = std::make_unique<KIVMacBitmap>(50, 10, 32, 0u);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 50; ++x) {
      const int i = y * 50 + x;
      const uint8_t green = i < 3 ? 200 : i == 3 ? 100 : 0;
      const uint8_t blue = (y == 0 && x < 5) ? uint8_t(10 + x) : 255;
      Put(*b, x, y, {7, green, blue});
    }
  return b;
}

}  // namespace

TEST(Histogram, KnownPixelsGiveExactBarHeights) {
  KIVLocalImageInfoRec rec;
  auto b = KnownPixels();
  ASSERT_EQ(KIVComputeHistogram(&rec, b.get()), 0);
  ASSERT_TRUE(rec.histogramComputed);
  struct Case {
    int channel, bin, height;
  } cases[] = {
      {0, 7, 128},   {0, 8, 0},    {0, 0, 0},                    // 500 pixels clamp at 128
      {1, 200, 38},  {1, 100, 13}, {1, 0, 128}, {1, 255, 0},    // 3 x 12.8 + 0.5 truncates to 38
      {2, 10, 13},   {2, 14, 13},  {2, 15, 0},  {2, 255, 128},
  };
  for (const Case& c : cases) EXPECT_EQ(rec.histogram[c.channel][c.bin], c.height) << c.channel << "/" << c.bin;
  int nonZero = 0;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) nonZero += rec.histogram[c][i] != 0;
  EXPECT_EQ(nonZero, 1 + 3 + 6);
}

// Most records never show a histogram: the bars take memory only once counted.
TEST(Histogram, HeldOnlyOnceCounted) {
  KIVLocalImageInfoRec rec;
  const KIVLocalImageInfoRec& read = rec;
  EXPECT_EQ(read.histogram[2][255], 0);
  EXPECT_FALSE(rec.histogram.Held());
  const size_t before = KIVImageInfoHeapBytes(&rec);
  auto b = KnownPixels();
  ASSERT_EQ(KIVComputeHistogram(&rec, b.get()), 0);
  EXPECT_TRUE(rec.histogram.Held());
  EXPECT_GE(KIVImageInfoHeapBytes(&rec), before + 3 * 256);
}

TEST(Histogram, DrawnAsBarsOverTheBackground) {
  KIVSetHistogramBackgroundColor(1, 2, 3);
  KIVLocalImageInfoRec rec;
  rec.histogramComputed = true;
  rec.histogram[0][5] = 128;
  rec.histogram[1][5] = 38;
  rec.histogram[2][5] = 13;
  rec.histogram[1][9] = 1;
  std::unique_ptr<KIVMacBitmap> b(KIVMacNewHistogramBitmap(&rec));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->width, 256);
  EXPECT_EQ(b->height, 128);
  EXPECT_EQ(b->profileID, 0u);
  // Column 5 from the bottom row (127) up: white, red + green, red alone.
  EXPECT_EQ(Get(*b, 5, 127), (Pixel3{255, 255, 255}));
  EXPECT_EQ(Get(*b, 5, 127 - 12), (Pixel3{255, 255, 255}));
  EXPECT_EQ(Get(*b, 5, 127 - 13), (Pixel3{255, 255, 0}));
  EXPECT_EQ(Get(*b, 5, 127 - 37), (Pixel3{255, 255, 0}));
  EXPECT_EQ(Get(*b, 5, 127 - 38), (Pixel3{255, 0, 0}));
  EXPECT_EQ(Get(*b, 5, 0), (Pixel3{255, 0, 0}));
  // One green pixel at the bottom of column 9, background above it and in empty columns.
  EXPECT_EQ(Get(*b, 9, 127), (Pixel3{0, 255, 0}));
  EXPECT_EQ(Get(*b, 9, 126), (Pixel3{1, 2, 3}));
  EXPECT_EQ(Get(*b, 0, 127), (Pixel3{1, 2, 3}));
  EXPECT_EQ(Get(*b, 255, 0), (Pixel3{1, 2, 3}));
}

TEST(Histogram, ComputedOnceUntilInvalidated) {
  KIVLocalImageInfoRec rec;
  auto first = KnownPixels();
  ASSERT_EQ(KIVComputeHistogram(&rec, first.get()), 0);
  KIVMacBitmap black(20, 20, 32, 0u);
  // A later decode keeps the stored histogram.
  EXPECT_TRUE(KIVStoreHistogram(&black, &rec));
  EXPECT_EQ(rec.histogram[0][7], 128);
  EXPECT_EQ(rec.histogram[0][0], 0);

  ASSERT_EQ(KIVInvalidateHistogram(&rec), 0);
  EXPECT_FALSE(rec.histogramComputed);
  KIVMacBitmap drawn;
  EXPECT_EQ(KIVGetHistogramAsBitmap(&rec, &drawn), 1);
  EXPECT_EQ(KIVMacNewHistogramBitmap(&rec), nullptr);

  ASSERT_EQ(KIVComputeHistogram(&rec, &black), 0);
  EXPECT_EQ(rec.histogram[0][0], 128);
  EXPECT_EQ(rec.histogram[0][7], 0);
}

TEST(Histogram, BadArgumentsAnswerOne) {
  KIVLocalImageInfoRec rec;
  KIVImageInfoRec portable;  // no local part
  KIVMacBitmap pixels(4, 4, 32, 0u), empty;
  EXPECT_EQ(KIVComputeHistogram(nullptr, &pixels), 1);
  EXPECT_EQ(KIVComputeHistogram(&rec, nullptr), 1);
  EXPECT_EQ(KIVComputeHistogram(&portable, &pixels), 1);
  EXPECT_EQ(KIVComputeHistogram(&rec, &empty), 1);  // no pixels: no division by an empty size
  EXPECT_FALSE(rec.histogramComputed);
  EXPECT_FALSE(KIVStoreHistogram(nullptr, &rec));
  EXPECT_EQ(KIVGetHistogramAsBitmap(&portable, &empty), 1);
  EXPECT_EQ(KIVGetHistogramAsBitmap(&rec, nullptr), 1);
  EXPECT_EQ(KIVInvalidateHistogram(nullptr), 1);
  EXPECT_EQ(KIVInvalidateHistogram(&portable), 1);
  EXPECT_EQ(KIVMacNewHistogramBitmap(nullptr), nullptr);
}
