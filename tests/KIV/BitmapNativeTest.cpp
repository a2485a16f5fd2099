#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "BitmapTestUtil.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVStatusText.h"

using bitmaptest::GetRGB;
using bitmaptest::RGB;
using bitmaptest::SetRGB;

// Fontconfig keeps its caches until exit; only real leaks should be reported.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// Bounds of the pixels that differ from `background` by more than `threshold`.
struct InkBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

InkBox FindInk(KIVBitmapBase& b, RGB background, int threshold, bool darkerOnly = false) {
  InkBox box;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const RGB c = GetRGB(b, x, y);
      bool ink = false;
      for (int k = 0; k < 3; ++k) {
        const int d = int(c[k]) - int(background[k]);
        if (darkerOnly ? -d > threshold : std::abs(d) > threshold) ink = true;
      }
      if (!ink) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  return box;
}

// A 4 x 2 picture with a distinct colour per pixel.
std::unique_ptr<KIVMacBitmap> Picture4x2() {
  auto b = std::make_unique<KIVMacBitmap>(4, 2, 32, 0u);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) SetRGB(*b, x, y, {uint8_t(40 * x + 20), uint8_t(100 * y + 50), 9});
  return b;
}

}  // namespace

TEST(BitmapNative, DrawIntoContextsUprightAndFlipped) {
  auto picture = Picture4x2();
  KIVMacBitmap canvas(20, 10, 32, 0u);
  cairo_t* cr = cairo_create(canvas.GetSurface());
  picture->Draw(cr, 3, 2, false);
  picture->DrawInRect(cr, 10, 5, 8, 4, true);  // twice the size, mirrored
  cairo_destroy(cr);
  cairo_surface_flush(canvas.GetSurface());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetRGB(canvas, 3 + x, 2 + y), GetRGB(*picture, x, y)) << x << "," << y;
  // Mirrored top to bottom: the top rows of the rectangle show the bottom row.
  EXPECT_EQ(GetRGB(canvas, 10, 5)[1], GetRGB(*picture, 0, 1)[1]);
  EXPECT_EQ(GetRGB(canvas, 10, 8)[1], GetRGB(*picture, 0, 0)[1]);
  EXPECT_EQ(GetRGB(canvas, 0, 0), (RGB{0, 0, 0}));
}

TEST(BitmapNative, DrawRectsAndMasks) {
  auto picture = Picture4x2();
  KIVMacBitmap canvas(10, 10, 32, 0u);
  cairo_t* cr = cairo_create(canvas.GetSurface());
  // Column 1..2 of row 1 into (5, 5).
  picture->DrawRects(cr, KIVRect(1, 1, 3, 2), KIVRect(5, 5, 7, 6), false);
  // One column too wide: logged, nothing drawn.
  picture->DrawRects(cr, KIVRect(0, 0, 5, 2), KIVRect(0, 0, 5, 2), false);
  // Pixels with red in 55..70 (column 1) are masked: the fill shows through.
  picture->DrawRectsColorRemapped(cr, KIVRect(0, 0, 4, 1), KIVRect(0, 8, 4, 9), 0x37000000, 0x46ffffff, 0x00ff0000,
                                  false);
  cairo_destroy(cr);
  cairo_surface_flush(canvas.GetSurface());
  EXPECT_EQ(GetRGB(canvas, 5, 5), GetRGB(*picture, 1, 1));
  EXPECT_EQ(GetRGB(canvas, 6, 5), GetRGB(*picture, 2, 1));
  EXPECT_EQ(GetRGB(canvas, 0, 0), (RGB{0, 0, 0}));
  EXPECT_EQ(GetRGB(canvas, 0, 8), GetRGB(*picture, 0, 0));
  EXPECT_EQ(GetRGB(canvas, 1, 8), (RGB{0, 255, 0}));
  EXPECT_EQ(GetRGB(canvas, 2, 8), GetRGB(*picture, 2, 0));

  KIVMacBitmap masked(4, 2, 32, 0u);
  cairo_t* mcr = cairo_create(masked.GetSurface());
  picture->DrawMasked(mcr, 0, 0, 0x00000000, 0x3cffffff, 0xff000000, false);  // red <= 60: columns 0 and 1
  cairo_destroy(mcr);
  cairo_surface_flush(masked.GetSurface());
  EXPECT_EQ(GetRGB(masked, 0, 0), (RGB{255, 0, 0}));
  EXPECT_EQ(GetRGB(masked, 1, 1), (RGB{255, 0, 0}));
  EXPECT_EQ(GetRGB(masked, 3, 1), GetRGB(*picture, 3, 1));
}

TEST(BitmapNative, DrawIntoOtherBitmaps) {
  auto picture = Picture4x2();
  KIVMacBitmap big(8, 4, 32, 0u);
  EXPECT_EQ(picture->DrawInto(&big), 0);
  EXPECT_EQ(GetRGB(big, 0, 0), GetRGB(*picture, 0, 0));
  EXPECT_EQ(GetRGB(big, 7, 3), GetRGB(*picture, 3, 1));
  EXPECT_EQ(picture->DrawInto(nullptr), 1);

  // The rectangle is placed from the destination's top, whatever its height.
  KIVMacBitmap tall(6, 9, 32, 0u);
  picture->DrawRectInto(&tall, KIVRect(1, 2, 5, 4));
  EXPECT_EQ(GetRGB(tall, 1, 2), GetRGB(*picture, 0, 0));
  EXPECT_EQ(GetRGB(tall, 4, 3), GetRGB(*picture, 3, 1));
  EXPECT_EQ(GetRGB(tall, 1, 1), (RGB{0, 0, 0}));
  EXPECT_EQ(GetRGB(tall, 1, 4), (RGB{0, 0, 0}));
}

TEST(BitmapNative, TextIsPlacedByItsInkBox) {
  int32_t tw = 0, th = 0, lines = 0;
  KIVMacMeasureText("Skarda", "DejaVu Sans", 24, 1, 400, tw, th, lines);
  ASSERT_GT(tw, 20);
  ASSERT_GT(th, 10);
  EXPECT_EQ(lines, 1);

  // x = 0: centred across the width; the top edge of the text box 30 below the top.
  KIVMacBitmap centred(400, 100, 32, 0u);
  centred.DrawText("DejaVu Sans", 24, 0xffff00ff, "Skarda", 0, 30, 400);
  const InkBox ink = FindInk(centred, {0, 0, 0}, 64);
  ASSERT_FALSE(ink.Empty());
  const int boxLeft = 200 - tw / 2;
  EXPECT_GE(ink.left, boxLeft - 1);
  EXPECT_LE(ink.right, boxLeft + tw + 1);
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 200, 4);
  EXPECT_GE(ink.top, 30);
  EXPECT_LE(ink.bottom, 30 + th + 1);

  // x = 5: starts there.
  KIVMacBitmap left(400, 100, 32, 0u);
  left.DrawText("DejaVu Sans", 24, 0xffff00ff, "Skarda", 5, 30, 400);
  const InkBox leftInk = FindInk(left, {0, 0, 0}, 64);
  EXPECT_GE(leftInk.left, 5);
  EXPECT_LE(leftInk.left, 5 + 24 / 2);

  // A drop shadow falls below and to the right of the letters.
  KIVMacBitmap shadowed(400, 100, 32, 0u);
  shadowed.FillRect(KIVRect(0, 0, 400, 100), 0x80800080);
  KIVMacDrawTextInBitmap(&shadowed, "Skarda", "DejaVu Sans", 24, 1 | 2, 0xffff00ff, 255, 0, 30, 400);
  const InkBox letters = FindInk(shadowed, {128, 128, 128}, 64);
  const InkBox shadow = FindInk(shadowed, {128, 128, 128}, 8, true);
  ASSERT_FALSE(shadow.Empty());
  EXPECT_GT(shadow.right, letters.right);
  EXPECT_GT(shadow.bottom, letters.bottom);

  // No style can be made at a size below 3.
  KIVMacMeasureText("Skarda", "DejaVu Sans", 2, 0, 400, tw, th, lines);
  EXPECT_EQ(tw, -1);
  EXPECT_EQ(th, -1);
  KIVMacBitmap nothing(50, 20, 32, 0u);
  KIVMacDrawTextInBitmap(&nothing, "Skarda", "DejaVu Sans", 2, 0, 0xffff00ff, 255, 0, 0, 50);
  EXPECT_TRUE(FindInk(nothing, {0, 0, 0}, 0).Empty());
}

TEST(BitmapNative, PlaceholderCard) {
  KIVMacBitmap card;
  ASSERT_EQ(card.CreateNoThrow(512, 341, 32, 0), kKIVOK);
  card.DrawProxyImage("NIKON D3 NEF");
  // Black frame, dark grey at the top, lighter grey towards the bottom.
  EXPECT_EQ(GetRGB(card, 0, 0), (RGB{0, 0, 0}));
  EXPECT_EQ(GetRGB(card, 511, 340), (RGB{0, 0, 0}));
  const RGB top = GetRGB(card, 256, 1), bottom = GetRGB(card, 5, 339);
  EXPECT_NEAR(top[0], 25, 3);
  EXPECT_NEAR(bottom[0], 94, 3);
  EXPECT_EQ(top[0], top[2]);
  // The label: light text in the lower part, about the middle.
  const InkBox label = FindInk(card, {0, 0, 0}, 200);
  ASSERT_FALSE(label.Empty());
  EXPECT_GT(label.top, 341 / 2);
  EXPECT_NEAR((label.left + label.right) / 2.0, 256, 8);
}

// Freed pixels are handed to the next bitmaps of about their size: each must still
// start all zero, whatever the last one held.
TEST(BitmapNative, PixelsOfAFreedBitmapComeBackZeroed) {
  const int32_t sizes[][2] = {{256, 171}, {250, 170}, {404, 270}, {1200, 800}};
  for (const auto& s : sizes) {
    for (int round = 0; round < 3; ++round) {
      auto used = std::make_unique<KIVMacBitmap>(s[0], s[1], 32, 0);
      std::fill(used->pixels, used->pixels + size_t(used->rowBytes) * used->height, uint8_t(0xA5));
      used.reset();
      KIVMacBitmap fresh(s[0], s[1], 32, 0);
      const uint8_t* p = fresh.pixels;
      const size_t bytes = size_t(fresh.rowBytes) * fresh.height;
      EXPECT_TRUE(std::all_of(p, p + bytes, [](uint8_t b) { return b == 0; })) << s[0] << "x" << s[1];
    }
  }
}
