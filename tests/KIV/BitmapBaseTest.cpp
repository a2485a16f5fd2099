#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>

#include "BitmapTestUtil.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVStatusText.h"
#include "Kernels/KIVSharpen.h"

using bitmaptest::GetRGB;
using bitmaptest::RGB;
using bitmaptest::SetRGB;

namespace {

// A 3 x 2 bitmap whose pixel (x, y) is (x, y, 7).
std::unique_ptr<KIVMacBitmap> Numbered3x2() {
  auto b = std::make_unique<KIVMacBitmap>(3, 2, 32, 0u);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) SetRGB(*b, x, y, {uint8_t(x), uint8_t(y), 7});
  return b;
}

// Rearranges a native bitmap's fields into the byte order X, R, G, B with step 1,
// so that the colour-byte path (not the whole-pixel copy) is taken.
void UseXRGBLayout(KIVBitmapBase& b) {
  b.firstChannel = b.pixels + 1;
  b.channelStep = 1;
}

}  // namespace

TEST(BitmapBase, RowStrideTableAndSizes) {
  KIVMacBitmap b;
  const struct { int32_t width; int32_t stride; } table[] = {
      {0, 48}, {1, 48}, {12, 48}, {16, 80}, {64, 272}, {100, 400}, {101, 416}, {512, 2064}, {1024, 4112}, {1536, 6144}};
  for (const auto& row : table) EXPECT_EQ(b.GetRowBytesFor(row.width, 32), row.stride) << row.width;

  KIVMacBitmap small(100, 10, 32, 0u);
  EXPECT_EQ(small.GetMemorySize(), 4048u);
  // Sizes past 2 GiB stay exact.
  EXPECT_EQ(b.GetDataSize(30000, 30000, 32), size_t(120000) * 30000);
}

TEST(BitmapBase, CreateMakesThirtyTwoBitsInCairoLayout) {
  KIVMacBitmap b;
  b.Create(10, 10, 24, 1001);
  EXPECT_EQ(b.depth, 32);
  EXPECT_EQ(b.rowBytes, 48);
  EXPECT_EQ(b.pixelStride, 4);
  EXPECT_EQ(b.profileID, 1001u);
  ASSERT_NE(b.pixels, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.pixels) % 4096, 0u);
  // Red is the third byte of a native-endian 0xXXRRGGBB word.
  if (std::endian::native == std::endian::little) {
    EXPECT_EQ(b.firstChannel, b.pixels + 2);
    EXPECT_EQ(b.channelStep, -1);
  }
  SetRGB(b, 0, 0, {0x11, 0x22, 0x33});
  uint32_t word;
  std::memcpy(&word, b.pixels, 4);
  EXPECT_EQ(word & 0xFFFFFF, 0x112233u);
  for (int i = 4; i < 48 * 10; ++i) ASSERT_EQ(b.pixels[i], 0) << i;
}

TEST(BitmapBase, ZeroAndOversizedRequestsAreRefused) {
  KIVMacBitmap empty;
  EXPECT_EQ(empty.CreateNoThrow(0, 5, 32, 0), kKIVOutOfMemory);
  // The buffer is kept until Dispose.
  EXPECT_NE(empty.pixels, nullptr);
  EXPECT_EQ(empty.rowBytes, 48);
  EXPECT_EQ(empty.Dispose(), 0);
  EXPECT_EQ(empty.pixels, nullptr);

  KIVMacBitmap huge;
  EXPECT_EQ(huge.CreateNoThrow(40000, 10, 32, 0), kKIVOutOfMemory);
  EXPECT_EQ(huge.pixels, nullptr);
  EXPECT_THROW(huge.Create(10, 70000, 32, 0), KIVException);
  EXPECT_THROW(KIVMacBitmap(0, 0, 32, 0u), KIVException);
}

TEST(BitmapBase, RotateIntoEveryTurnOfThreeByTwo) {
  // Destination pixel (x, y) takes the source pixel the turn names.
  struct Case { int turn; int w, h; };
  const Case cases[] = {{0, 3, 2}, {1, 2, 3}, {2, 3, 2}, {3, 2, 3}, {5, 3, 2}};
  for (bool colourPath : {false, true}) {
    for (const Case& c : cases) {
      auto source = Numbered3x2();
      KIVMacBitmap destination(c.w, c.h, 32, 0u);
      if (colourPath) UseXRGBLayout(destination);
      source->flags = kKIVBitmapIsErrorTile;
      source->RotateInto(&destination, c.turn);
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          int sx = x, sy = y;
          if (c.turn == 1) { sx = y; sy = 2 - 1 - x; }
          if (c.turn == 2) { sx = 3 - 1 - x; sy = 2 - 1 - y; }
          if (c.turn == 3) { sx = 3 - 1 - y; sy = x; }
          EXPECT_EQ(GetRGB(destination, x, y), (RGB{uint8_t(sx), uint8_t(sy), 7}))
              << "turn " << c.turn << " at " << x << "," << y << (colourPath ? " colour path" : "");
        }
      EXPECT_EQ(destination.flags, kKIVBitmapIsErrorTile);
    }
  }

  // Turn 1: the top row is the source's left column read from the bottom up.
  auto source = Numbered3x2();
  KIVMacBitmap turned(2, 3, 32, 0u);
  source->RotateInto(&turned, 1);
  EXPECT_EQ(GetRGB(turned, 0, 0), (RGB{0, 1, 7}));
  EXPECT_EQ(GetRGB(turned, 1, 0), (RGB{0, 0, 7}));

  // A destination of the unturned size stays as it was.
  KIVMacBitmap wrong(3, 2, 32, 0u);
  source->RotateInto(&wrong, 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(GetRGB(wrong, x, y), (RGB{0, 0, 0}));
}

TEST(BitmapBase, RotateInPlaceAndNewRotated) {
  auto b = Numbered3x2();
  uint8_t* before = b->pixels;
  b->Rotate(0);
  EXPECT_EQ(b->pixels, before);

  b->Rotate(2);
  EXPECT_EQ(b->width, 3);
  EXPECT_EQ(b->height, 2);
  EXPECT_EQ(GetRGB(*b, 0, 0), (RGB{2, 1, 7}));
  EXPECT_EQ(GetRGB(*b, 2, 1), (RGB{0, 0, 7}));

  b->Rotate(1);
  EXPECT_EQ(b->width, 2);
  EXPECT_EQ(b->height, 3);

  auto source = Numbered3x2();
  std::unique_ptr<KIVBitmapBase> copy(source->NewRotated(5));
  EXPECT_EQ(copy->width, 3);
  EXPECT_EQ(copy->height, 2);
  EXPECT_EQ(GetRGB(*copy, 2, 1), (RGB{2, 1, 7}));
}

TEST(BitmapBase, FillRectWritesColourBytesOnly) {
  KIVMacBitmap b(4, 3, 32, 0u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) bitmaptest::SpareByte(b, x, y) = 0x77;

  // Right and bottom at the edges fill to the last column and row.
  b.FillRect(KIVRect(1, 1, 4, 3), 0xe6e600e6);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && y >= 1;
      EXPECT_EQ(GetRGB(b, x, y), inside ? (RGB{230, 230, 230}) : (RGB{0, 0, 0})) << x << "," << y;
      EXPECT_EQ(bitmaptest::SpareByte(b, x, y), 0x77);
    }

  // Blue comes from bits 0-7, never from bits 8-15.
  b.FillRect(KIVRect(0, 0, 1, 1), 0x1020ff30);
  EXPECT_EQ(GetRGB(b, 0, 0), (RGB{0x10, 0x20, 0x30}));

  KIVMacBitmap untouched(4, 3, 32, 0u);
  for (const KIVRect& r : {KIVRect(0, 1, 4, 1), KIVRect(-1, 0, 2, 2), KIVRect(0, 0, 5, 1), KIVRect(0, 0, 1, 4)})
    untouched.FillRect(r, 0xff000000);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetRGB(untouched, x, y), (RGB{0, 0, 0}));
}

TEST(BitmapBase, CropSizesAndContent) {
  // 100 x 100 in four quadrants.
  KIVMacBitmap b(100, 100, 32, 0u);
  b.FillRect(KIVRect(0, 0, 50, 50), 0xff000000);
  b.FillRect(KIVRect(50, 0, 100, 50), 0x00ff0000);
  b.FillRect(KIVRect(0, 50, 50, 100), 0x000000ff);
  b.FillRect(KIVRect(50, 50, 100, 100), 0xffff00ff);
  b.flags = kKIVBitmapIsSRGB;

  KIVNormalizedCrop ratio = KIVNormalizedCrop::Identity();
  ratio.hasRatio = true;
  ratio.ratioWidth = 3;
  ratio.ratioHeight = 2;
  std::unique_ptr<KIVBitmapBase> wide(b.NewCropped(ratio, 0));
  EXPECT_EQ(wide->width, 151);  // 150.5, rounded once more
  EXPECT_EQ(wide->height, 100);

  KIVNormalizedCrop centre = KIVNormalizedCrop::Identity();
  centre.left = 0.25;
  centre.top = 0.25;
  centre.right = 0.75;
  centre.bottom = 0.75;
  std::unique_ptr<KIVBitmapBase> middle(b.NewCropped(centre, 0));
  ASSERT_EQ(middle->width, 50);
  ASSERT_EQ(middle->height, 50);
  EXPECT_EQ(GetRGB(*middle, 5, 5), (RGB{255, 0, 0}));
  EXPECT_EQ(GetRGB(*middle, 44, 5), (RGB{0, 255, 0}));
  EXPECT_EQ(GetRGB(*middle, 5, 44), (RGB{0, 0, 255}));
  EXPECT_EQ(GetRGB(*middle, 44, 44), (RGB{255, 255, 255}));
  EXPECT_EQ(middle->flags, kKIVBitmapIsSRGB);

  // Read under a quarter turn, the crop's width runs along the image's height.
  KIVNormalizedCrop strip = KIVNormalizedCrop::Identity();
  strip.right = 0.5;
  KIVMacBitmap tall(100, 40, 32, 0u);
  std::unique_ptr<KIVBitmapBase> turned(tall.NewCropped(strip, 1));
  EXPECT_EQ(turned->width, 20);
  EXPECT_EQ(turned->height, 100);

  // In place: the bitmap takes the cropped size.
  b.Crop(centre, 0);
  EXPECT_EQ(b.width, 50);
  EXPECT_EQ(GetRGB(b, 44, 44), (RGB{255, 255, 255}));
}

TEST(BitmapBase, SwapAndCopyExchangeEverything) {
  KIVMacBitmap a(5, 4, 32, 1000);
  KIVMacBitmap b(7, 2, 32, 1001);
  a.flags = 2;
  SetRGB(a, 1, 1, {9, 8, 7});
  uint8_t* aPixels = a.pixels;
  a.Swap(b);
  EXPECT_EQ(b.width, 5);
  EXPECT_EQ(b.height, 4);
  EXPECT_EQ(b.pixels, aPixels);
  EXPECT_EQ(b.profileID, 1000u);
  EXPECT_EQ(b.flags, 2);
  EXPECT_EQ(a.width, 7);
  EXPECT_EQ(a.profileID, 1001u);
  EXPECT_NE(a.GetSurface(), nullptr);

  KIVMacBitmap copy(b);
  EXPECT_EQ(GetRGB(copy, 1, 1), (RGB{9, 8, 7}));
  EXPECT_NE(copy.pixels, b.pixels);
  EXPECT_FALSE(copy.CopyPixelsFrom(a));  // other size
}

TEST(BitmapBase, PixelDigestIgnoresRowPadding) {
  KIVMacBitmap a(10, 3, 32, 0u), b(10, 3, 32, 0u);
  a.FillRect(KIVRect(2, 0, 8, 3), 0x80402000);
  b.FillRect(KIVRect(2, 0, 8, 3), 0x80402000);
  for (int y = 0; y < 3; ++y) b.pixels[y * b.rowBytes + 45] = 0x99;  // padding
  uint8_t da[16], db[16];
  a.GetPixelDigest(da);
  b.GetPixelDigest(db);
  EXPECT_EQ(std::memcmp(da, db, 16), 0);
  b.FillRect(KIVRect(0, 0, 1, 1), 0x01000000);
  b.GetPixelDigest(db);
  EXPECT_NE(std::memcmp(da, db, 16), 0);
}

TEST(BitmapBase, WritersAnswerWithoutThrowing) {
  KIVMacBitmap b(8, 8, 32, 0u);
  // No JPEG writer yet: a status, never an exception, also under the gate.
  EXPECT_NE(b.SaveJPEG("/nonexistent/x.jpg", 80, 0, false, false, false), kKIVOK);
  EXPECT_NE(b.SaveJPEGExclusive("/nonexistent/x.jpg", 80, 0, false, false), kKIVOK);
  EXPECT_FALSE(b.UploadTexture(1));
}

// Sharpening a bitmap runs the kernel over its own channel layout: the two pixels
// beside a grey step move apart, the rest stays, and a sharpened copy leaves the
// original alone.
TEST(BitmapBase, SharpenRunsTheFilterOnTheBitmap) {
  KIVMacBitmap b(8, 8, 32, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t v = x < 4 ? 100 : 150;
      bitmaptest::SetRGB(b, x, y, {v, v, v});
    }
  NORMUserParams params;
  params.SetSharpenParams(1, 200, 2);
  std::unique_ptr<KIVBitmapBase> copy(b.NewSharpened(params));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(bitmaptest::GetRGB(b, 3, 4), (bitmaptest::RGB{100, 100, 100}));
  b.Sharpen(params);
  const int expected[8] = {100, 100, 100, 88, 162, 150, 150, 150};
  for (int x = 0; x < 8; ++x) {
    const uint8_t v = static_cast<uint8_t>(expected[x]);
    EXPECT_EQ(bitmaptest::GetRGB(b, x, 4), (bitmaptest::RGB{v, v, v})) << x;
    EXPECT_EQ(bitmaptest::GetRGB(*copy, x, 4), (bitmaptest::RGB{v, v, v})) << x;
  }
}
