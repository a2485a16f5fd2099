#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "BitmapTestUtil.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatus.h"

using bitmaptest::GetRGB;
using bitmaptest::MeanAbsoluteDifferenceToBoxReference;
using bitmaptest::RGB;
using bitmaptest::SetRGB;

namespace {

std::unique_ptr<KIVMacBitmap> Row(const std::vector<uint8_t>& values) {
  auto b = std::make_unique<KIVMacBitmap>(int32_t(values.size()), 1, 32, 0u);
  for (size_t i = 0; i < values.size(); ++i) SetRGB(*b, int(i), 0, {values[i], values[i], values[i]});
  return b;
}

std::vector<uint8_t> RedRow(KIVBitmapBase& b) {
  std::vector<uint8_t> out;
  for (int x = 0; x < b.width; ++x) out.push_back(GetRGB(b, x, 0)[0]);
  return out;
}


}  // namespace

TEST(Scaling, FitSizeCases) {
  struct Case { int32_t w, h, side, ew, eh; double factor; };
  const Case cases[] = {{4000, 3000, 512, 512, 384, 0.128},
                        {3000, 4000, 512, 384, 512, 0.128},
                        {100, 50, 512, 512, 256, 5.12},
                        {0, 50, 512, 512, 512, 1.0},
                        {50, 0, 256, 256, 256, 1.0},
                        {500, 500, 100, 100, 100, 0.2}};
  for (const Case& c : cases) {
    int32_t w = c.w, h = c.h;
    EXPECT_DOUBLE_EQ(KIVFitSize(w, h, c.side), c.factor) << c.w << "x" << c.h;
    EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
  }
}

TEST(Scaling, BoxHalvesAndDoubles) {
  auto row = Row({10, 20, 30, 40});
  KIVMacBitmap half(2, 1, 32, 0u);
  ASSERT_EQ(KIVScaleBitmap(row.get(), &half), kKIVOK);
  EXPECT_EQ(RedRow(half), (std::vector<uint8_t>{15, 35}));

  auto three = Row({10, 200, 90});
  KIVMacBitmap doubled(6, 1, 32, 0u);
  ASSERT_EQ(KIVScaleBitmap(three.get(), &doubled), kKIVOK);
  EXPECT_EQ(RedRow(doubled), (std::vector<uint8_t>{10, 10, 200, 200, 90, 90}));

  // The same along columns.
  KIVMacBitmap column(1, 4, 32, 0u);
  for (int y = 0; y < 4; ++y) SetRGB(column, 0, y, {uint8_t(10 * (y + 1)), 0, 0});
  KIVMacBitmap shortColumn(1, 2, 32, 0u);
  ASSERT_EQ(KIVScaleBitmap(&column, &shortColumn), kKIVOK);
  EXPECT_EQ(GetRGB(shortColumn, 0, 0)[0], 15);
  EXPECT_EQ(GetRGB(shortColumn, 0, 1)[0], 35);
}

TEST(Scaling, LanczosKernelAndClamping) {
  CLanczosFilter lanczos;
  EXPECT_DOUBLE_EQ(lanczos.Filter(0), 1.0);
  EXPECT_NEAR(lanczos.Filter(1), 0.0, 1e-12);
  EXPECT_EQ(lanczos.Filter(2.01), 0.0);
  EXPECT_EQ(lanczos.Filter(-3), 0.0);
  EXPECT_LT(lanczos.Filter(1.5), 0.0);  // the negative lobe
  CBoxFilter box;
  EXPECT_EQ(box.Filter(0.5), 1.0);
  EXPECT_EQ(box.Filter(-0.51), 0.0);

  // A hard edge rings below 0 and above 255; the clamp keeps each side whole.
  auto edge = Row({0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255});
  KIVMacBitmap up(48, 1, 32, 0u);
  ASSERT_EQ(KIVScaleBitmapHighQuality(edge.get(), &up), kKIVOK);
  const std::vector<uint8_t> out = RedRow(up);
  for (int x = 0; x < 18; ++x) EXPECT_LE(out[x], 4) << x;
  for (int x = 30; x < 48; ++x) EXPECT_GE(out[x], 251) << x;
}

TEST(Scaling, SpareByteOfDestinationKept) {
  KIVMacBitmap source(8, 8, 32, 0u);
  source.FillRect(KIVRect(0, 0, 8, 8), 0x80808080);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) bitmaptest::SpareByte(source, x, y) = 0x11;
  KIVMacBitmap destination(3, 5, 32, 0u);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x) bitmaptest::SpareByte(destination, x, y) = 0x5A;
  ASSERT_EQ(KIVScaleBitmapHighQuality(&source, &destination), kKIVOK);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(bitmaptest::SpareByte(destination, x, y), 0x5A);
      EXPECT_EQ(GetRGB(destination, x, y), (RGB{0x80, 0x80, 0x80}));
    }
}

TEST(Scaling, ZeroSizedDestinationIsReportedAndFails) {
  KIVMacBitmap source(10, 10, 32, 0u);
  KIVMacBitmap flat;
  ASSERT_EQ(flat.CreateNoThrow(0, 5, 32, 0), kKIVOutOfMemory);
  testing::internal::CaptureStderr();
  EXPECT_EQ(KIVScaleBitmap(&source, &flat), kKIVOutOfMemory);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "*** SK4 ZERO-SIZE BITMAP ERROR: C2PassScale::Scale: called with width=0 height=5"),
            std::string::npos);
  // Through the bitmap, the failure is an exception and the flags stay.
  flat.flags = 0;
  source.flags = kKIVBitmapIsErrorTile;
  testing::internal::CaptureStderr();
  EXPECT_THROW(source.ScaleInto(&flat, true), KIVException);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(flat.flags, 0);
  EXPECT_THROW(std::unique_ptr<KIVBitmapBase>(source.NewScaled(0, 3, false)), KIVException);
}

TEST(Scaling, BoxDownscaleIsCloseToTheAreaAverage) {
  std::mt19937 random(42);
  KIVMacBitmap source(333, 217, 32, 0u);
  // Smooth shapes with noise, like a photo.
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x) {
      const int noise = int(random() % 31) - 15;
      auto v = [&](double f) { return uint8_t(std::clamp(int(127 + 100 * std::sin(f) + noise), 0, 255)); };
      SetRGB(source, x, y, {v(x * 0.05), v(y * 0.07), v((x + y) * 0.03)});
    }
  for (int target : {100, 64, 17}) {
    std::unique_ptr<KIVBitmapBase> fast(source.NewScaledToFit(target, false));
    EXPECT_EQ(fast->width, target);
    EXPECT_LT(MeanAbsoluteDifferenceToBoxReference(source, *fast), 1.5) << target;
    std::unique_ptr<KIVBitmapBase> fine(source.NewScaledToFit(target, true));
    EXPECT_LT(MeanAbsoluteDifferenceToBoxReference(source, *fine), 4.0) << target;
  }
  source.flags = kKIVBitmapIsReduced;
  source.ScaleToFit(50, true);
  EXPECT_EQ(source.width, 50);
  EXPECT_EQ(source.height, 33);
  EXPECT_EQ(source.flags, kKIVBitmapIsReduced);
}
