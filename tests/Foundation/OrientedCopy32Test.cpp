/*
 * Checks CopyPixelsOriented32 against a pixel-by-pixel reference for the four orientation codes
 * and for codes outside the table, which act like code 0. Each Bitmap owns its bytes and a layout
 * pointing into them, and starts out full of a pad byte so that stray writes at row ends show.
 * NaiveTarget gives the place where a source pixel must land, and SwapsSides tells when the
 * destination needs width and height exchanged; the PNG test leans on the same two helpers.
 * Further tests cover turns that cancel out, destinations that must be refused and the test for
 * packed 32-bit layouts.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Foundation/OrientedCopy32.h"
#include "TestSupport.h"

namespace {

constexpr uint8_t kPadByte = 0xA5;

// A bitmap in a buffer of its own, with `pad` extra bytes at the end of every row.
struct Bitmap {
  // With w = 17, h = 129 and pad = 12 a row takes 17 * 4 + 12 = 80 bytes and the buffer 10320. The
  // layout stores a raw pointer into bytes, so a copied Bitmap would still point at the first
  // one's buffer; tests that need a variant copy only the layout.
  Bitmap(int32_t w, int32_t h, int32_t pad = 0) : bytes(static_cast<size_t>(h) * (w * 4 + pad), kPadByte) {
    layout.width = w;
    layout.height = h;
    layout.depth = 32;
    layout.rowBytes = w * 4 + pad;
    layout.pixelStride = 4;
    layout.channelStep = 1;
    layout.pixels = bytes.data();
  }
  uint32_t Get(int32_t x, int32_t y) const {
    uint32_t v;
    // Going through memcpy avoids reading a byte buffer through a uint32_t pointer, which the
    // aliasing rules forbid. Coordinates are not range-checked.
    std::memcpy(&v, bytes.data() + static_cast<size_t>(y) * layout.rowBytes + x * 4, 4);
    return v;
  }
  void Set(int32_t x, int32_t y, uint32_t v) {
    std::memcpy(bytes.data() + static_cast<size_t>(y) * layout.rowBytes + x * 4, &v, 4);
  }
  // Every pixel different, every byte (the alpha byte too) varying.
  void FillDistinct() {
    // Pixel (2, 1) becomes 0x02000000 + 0x00010001 + 0x200 + 7 = 0x02010208. The remainder by 251
    // keeps the column's share within the top byte.
    for (int32_t y = 0; y < layout.height; ++y)
      for (int32_t x = 0; x < layout.width; ++x) Set(x, y, 0x01000000u * (x % 251) + 0x10001u * y + 0x100u * x + 7u);
  }
  bool PaddingUntouched() const {
    // Only the bytes after the last pixel of each row are looked at, so a bitmap without padding
    // passes trivially.
    for (int32_t y = 0; y < layout.height; ++y)
      for (int32_t i = layout.width * 4; i < layout.rowBytes; ++i)
        if (bytes[static_cast<size_t>(y) * layout.rowBytes + i] != kPadByte) return false;
    return true;
  }
  std::vector<uint8_t> bytes;
  KIVBitmapLayout layout;
};

// Codes 1 and 3 are the quarter turns. Any other code, 7 and -1 included, keeps width and height
// as they are.
bool SwapsSides(int code) { return code == 1 || code == 3; }

// Where the source pixel (x, y) of a w x h bitmap lands, straight from the table of
// orientation codes.
void NaiveTarget(int code, int32_t w, int32_t h, int32_t x, int32_t y, int32_t& tx, int32_t& ty) {
  // For a 3 x 2 source and code 1, pixel (0, 1) goes to tx = 2 - 1 - 1 = 0, ty = 0, so the bottom
  // of the first column starts the first row. With code 3 pixel (0, 0) goes to (0, 2) instead.
  switch (code) {
    case 1: tx = h - 1 - y; ty = x; break;
    case 2: tx = w - 1 - x; ty = h - 1 - y; break;
    case 3: tx = y; ty = w - 1 - x; break;
    default: tx = x; ty = y; break;
  }
}

TEST(OrientedCopy32, MatchesNaiveReferenceForEveryOrientationAndSize) {
  // The sizes run from a single pixel up to 200 x 131, with row padding on neither side, on both,
  // on the source alone and on the destination alone, so a copy that mixes up the two strides
  // fails.
  struct Size {
    int32_t w, h, sourcePad, destinationPad;
  } sizes[] = {{1, 1, 0, 0}, {3, 2, 0, 0}, {17, 129, 0, 0}, {17, 129, 12, 20}, {200, 131, 4, 0}, {5, 260, 0, 8}};
  for (const Size& s : sizes) {
    // 7 and -1 are not in the table; they must succeed and give a plain copy.
    for (int code : {0, 1, 2, 3, 7, -1}) {
      SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " pads " << s.sourcePad << "/" << s.destinationPad
                                      << " code " << code);
      Bitmap source(s.w, s.h, s.sourcePad);
      source.FillDistinct();
      // Taken after the fill, so the comparison at the end of the round proves that the copy
      // leaves the source and its padding alone.
      const std::vector<uint8_t> sourceBefore = source.bytes;
      Bitmap destination(SwapsSides(code) ? s.h : s.w, SwapsSides(code) ? s.w : s.h, s.destinationPad);
      // Marks every pixel so that one left unwritten shows.
      for (int32_t y = 0; y < destination.layout.height; ++y)
        for (int32_t x = 0; x < destination.layout.width; ++x) destination.Set(x, y, 0xDEADBEEF);

      ASSERT_TRUE(CopyPixelsOriented32(source.layout, destination.layout, code));

      // Counts how many source pixels the reference maps to each destination pixel, not how often
      // the copy wrote there. A count of 1 everywhere shows that the comparison has covered the
      // whole destination.
      std::vector<int> writes(static_cast<size_t>(s.w) * s.h, 0);
      for (int32_t y = 0; y < s.h; ++y)
        for (int32_t x = 0; x < s.w; ++x) {
          int32_t tx, ty;
          NaiveTarget(code, s.w, s.h, x, y, tx, ty);
          ASSERT_EQ(destination.Get(tx, ty), source.Get(x, y)) << "source pixel " << x << "," << y;
          ++writes[static_cast<size_t>(ty) * destination.layout.width + tx];
        }
      for (int n : writes) ASSERT_EQ(n, 1);
      EXPECT_TRUE(destination.PaddingUntouched());
      EXPECT_EQ(source.bytes, sourceBefore);
    }
  }
}

// Spells out two expected pixels by hand, so the direction of code 1 is pinned without relying on
// NaiveTarget.
TEST(OrientedCopy32, ThreeByTwoQuarterTurnPutsFirstColumnBottomUpInFirstRow) {
  Bitmap source(3, 2);
  source.FillDistinct();
  Bitmap destination(2, 3);
  ASSERT_TRUE(CopyPixelsOriented32(source.layout, destination.layout, 1));
  EXPECT_EQ(destination.Get(0, 0), source.Get(0, 1));
  EXPECT_EQ(destination.Get(1, 0), source.Get(0, 0));
}

TEST(OrientedCopy32, TurnsUndoEachOther) {
  Bitmap source(17, 129, 8);
  source.FillDistinct();
  struct Pair {
    int first, second;
  } pairs[] = {{1, 3}, {3, 1}, {2, 2}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(testing::Message() << p.first << " then " << p.second);
    // The middle bitmap has 4 bytes of padding against 8 in the source, so each step converts
    // between strides. The last bitmap has the source's own padding, which is what allows whole
    // buffers to be compared.
    Bitmap middle(SwapsSides(p.first) ? 129 : 17, SwapsSides(p.first) ? 17 : 129, 4);
    Bitmap back(17, 129, 8);
    ASSERT_TRUE(CopyPixelsOriented32(source.layout, middle.layout, p.first));
    ASSERT_TRUE(CopyPixelsOriented32(middle.layout, back.layout, p.second));
    EXPECT_EQ(back.bytes, source.bytes);  // pixels equal, padding still the pad byte
  }
}

TEST(OrientedCopy32, RefusesDestinationsItWouldOverrun) {
  Bitmap source(3, 2);
  source.FillDistinct();
  Bitmap sameSize(3, 2);  // the wrong size for a quarter turn
  const std::vector<uint8_t> before = sameSize.bytes;
  EXPECT_FALSE(CopyPixelsOriented32(source.layout, sameSize.layout, 1));
  EXPECT_FALSE(CopyPixelsOriented32(source.layout, sameSize.layout, 3));
  // A refusal has to come before the first write: the buffer must still hold nothing but pad
  // bytes.
  EXPECT_EQ(sameSize.bytes, before);

  Bitmap turned(2, 3);
  // The reverse mismatch: a 2 x 3 destination fits a quarter turn of the 3 x 2 source but not the
  // straight copy.
  EXPECT_FALSE(CopyPixelsOriented32(source.layout, turned.layout, 0));
  // Copies the layout only, so it still points at the pixels of turned. Two pixels need 8 bytes a
  // row, and the claimed 4 must be refused even though width and height are right.
  KIVBitmapLayout shortRows = turned.layout;
  shortRows.rowBytes = 4;
  EXPECT_FALSE(CopyPixelsOriented32(source.layout, shortRows, 1));
  KIVBitmapLayout noPixels = turned.layout;
  noPixels.pixels = nullptr;
  EXPECT_FALSE(CopyPixelsOriented32(source.layout, noPixels, 1));
}

TEST(OrientedCopy32, PackedTest) {
  // b is the accepted layout. Each case below spoils a single field and expects a refusal, so a
  // failure names the check that is missing.
  KIVBitmapLayout b;
  b.depth = 32;
  b.rowBytes = 4;
  b.pixelStride = 4;
  b.channelStep = 1;
  EXPECT_TRUE(IsPacked32BitBitmap(b));
  KIVBitmapLayout c = b;
  c.depth = 24;
  EXPECT_FALSE(IsPacked32BitBitmap(c));
  c = b;
  c.rowBytes = 0;
  EXPECT_FALSE(IsPacked32BitBitmap(c));
  c.rowBytes = -16;
  EXPECT_FALSE(IsPacked32BitBitmap(c));
  c = b;
  c.pixelStride = 3;
  EXPECT_FALSE(IsPacked32BitBitmap(c));
  c = b;
  c.channelStep = -1;
  EXPECT_FALSE(IsPacked32BitBitmap(c));
}

// sktool's rotate32 through Cairo's PNG files against the naive turn.
TEST(OrientedCopy32, SktoolRotatesPNGFiles) {
  const std::string dir = sktest::MakeTempDir("rotate");
  const int w = 5, h = 3;
  cairo_surface_t* in = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  // Cairo wants a flush before its pixels are touched directly and cairo_surface_mark_dirty
  // afterwards, so that it does not work from stale contents.
  cairo_surface_flush(in);
  Bitmap reference(w, h);
  reference.FillDistinct();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The top byte of an RGB24 pixel is unused, so it is set to 0xFF here and masked off again
      // when the results are compared.
      const uint32_t v = reference.Get(x, y) | 0xFF000000u;
      reference.Set(x, y, v);
      std::memcpy(cairo_image_surface_get_data(in) + y * cairo_image_surface_get_stride(in) + x * 4, &v, 4);
    }
  cairo_surface_mark_dirty(in);
  ASSERT_EQ(cairo_surface_write_to_png(in, (dir + "/in.png").c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(in);

  // Pairs the EXIF orientation given to the tool with the code NaiveTarget expects. The numbers
  // differ: EXIF 6, a clockwise quarter turn, is code 1, and EXIF 8 is code 3.
  struct Case {
    const char* exif;
    int code;
  } cases[] = {{"1", 0}, {"3", 2}, {"6", 1}, {"8", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exif);
    const std::string outPath = dir + "/out" + c.exif + ".png";
    auto r = sktest::Run({sktest::SktoolPath(), "rotate32", dir + "/in.png", outPath, c.exif});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    cairo_surface_t* out = cairo_image_surface_create_from_png(outPath.c_str());
    ASSERT_EQ(cairo_surface_status(out), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(out), SwapsSides(c.code) ? h : w);
    ASSERT_EQ(cairo_image_surface_get_height(out), SwapsSides(c.code) ? w : h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int32_t tx, ty;
        NaiveTarget(c.code, w, h, x, y, tx, ty);
        uint32_t v;
        std::memcpy(&v, cairo_image_surface_get_data(out) + ty * cairo_image_surface_get_stride(out) + tx * 4, 4);
        EXPECT_EQ(v & 0xFFFFFFu, reference.Get(x, y) & 0xFFFFFFu) << x << "," << y;
      }
    cairo_surface_destroy(out);
  }

  // EXIF orientation 2 is a mirror image, which no rotation can produce, so the tool must report
  // failure. So must an input file that does not exist.
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "rotate32", dir + "/in.png", dir + "/m.png", "2"}).exitCode, 0);
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "rotate32", dir + "/missing.png", dir + "/m.png", "6"}).exitCode, 0);
}

}  // namespace
