// Drawing one filmstrip cell headless: thumbnail placement at scale 2 and fitted,
// the red-name rule by the bitmap's flags, the pills and the rating mark by pixel,
// and a name with a colon drawn as it is.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>

#include "Foundation/ColorClasses.h"
#include "KIV/KIVMacBitmap.h"
#include "Preview/FilmstripDrawing.h"

// Fontconfig keeps its pattern caches until exit; the leak checker is told so
// that it reports only real leaks.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

struct Canvas {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 140, 172);
  cairo_t* cr = cairo_create(surface);
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  uint32_t At(int x, int y) {
    cairo_surface_flush(surface);
    uint32_t v;
    std::memcpy(&v, cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + x * 4, 4);
    return v & 0xFFFFFF;
  }
};

uint32_t Rgb(uint32_t packed) { return (packed >> 24 & 0xFF) << 16 | (packed >> 16 & 0xFF) << 8 | (packed & 0xFF); }

FilmstripCellInput Cell(KIVBitmapBase* bitmap) {
  FilmstripCellInput in;
  in.hasRecord = true;
  in.capabilities = 0x20 | 4;
  in.bitmap = bitmap;
  in.name = "A.JPG";
  return in;
}

}  // namespace

TEST(FilmstripDrawing, ThumbnailAtScaleTwoIsNotFitted) {
  KIVMacBitmap bitmap(256, 171, 32, 0);
  bitmap.flags = kKIVBitmapIsReduced;
  Canvas c;
  FilmstripCellInput in = Cell(&bitmap);
  in.scale = 2;
  const FilmstripCellResult r = DrawFilmstripCell(c.cr, in, {}, {}, nullptr);
  EXPECT_TRUE(r.thumbnailDrawn);
  EXPECT_FALSE(r.fitted);
  EXPECT_EQ(r.thumbWidth, 128);
  EXPECT_EQ(r.thumbHeight, 86);
  EXPECT_EQ(r.interpolation, PreviewInterpolation::kNone);
  EXPECT_EQ(r.thumbX, 70 - 64);
  EXPECT_EQ(r.thumbY, 70 - 43);
}

// A cell waits (asks for housekeeping) by its flags; only the tile of a file that
// could not be read shows its name in red.
TEST(FilmstripDrawing, OtherSizesAreFittedWithHighInterpolationAndOnlyAFailedFileIsNamedInRed) {
  struct Case {
    int32_t w, h;
    int16_t flags;
    bool waiting;
    bool red;
  };
  const Case cases[] = {
      {160, 120, 0, true, false},
      {160, 120, kKIVBitmapIsReduced, false, false},
      {128, 96, 0, false, false},
      {128, 96, kKIVBitmapIsSRGB, true, false},
      {128, 96, kKIVBitmapIsErrorTile, true, true},
      {128, 96, kKIVBitmapIsReduced | kKIVBitmapIsSRGB, false, false},
      {160, 120, kKIVBitmapIsErrorTile, true, true},
  };
  for (const Case& k : cases) {
    KIVMacBitmap bitmap(k.w, k.h, 32, 0);
    bitmap.flags = k.flags;
    Canvas c;
    const FilmstripCellResult r = DrawFilmstripCell(c.cr, Cell(&bitmap), {}, {}, nullptr);
    EXPECT_EQ(r.thumbWidth, 128);
    EXPECT_EQ(r.thumbHeight, 96);
    EXPECT_EQ(r.fitted, k.w != 128) << k.w;
    EXPECT_EQ(r.interpolation, k.w != 128 ? PreviewInterpolation::kHigh : PreviewInterpolation::kNone);
    EXPECT_EQ(r.labelRed, k.red) << k.w << " " << k.flags;
    EXPECT_EQ(r.wantsHousekeeping, k.waiting) << k.w << " " << k.flags;
  }
  // No thumbnail capability, or no bitmap yet: waiting, not red; no record: nothing drawn.
  Canvas c;
  FilmstripCellInput in = Cell(nullptr);
  const FilmstripCellResult loading = DrawFilmstripCell(c.cr, in, {}, {}, nullptr);
  EXPECT_FALSE(loading.labelRed);
  EXPECT_TRUE(loading.wantsHousekeeping);
  // A file whose read failed has no picture to wait for: its name is red.
  in.readFailed = true;
  EXPECT_TRUE(DrawFilmstripCell(c.cr, in, {}, {}, nullptr).labelRed);
  in.hasRecord = false;
  const FilmstripCellResult none = DrawFilmstripCell(c.cr, in, {}, {}, nullptr);
  EXPECT_FALSE(none.drawn);
  EXPECT_TRUE(none.wantsHousekeeping);
}

TEST(FilmstripDrawing, PillsAndTheRatingMark) {
  const FilmstripImages& images = FilmstripImages::Shared();
  ASSERT_NE(images.stars[0], nullptr) << "0StarIndicator";
  FilmstripCellStyle style;
  for (int cls : {0, 3}) {
    KIVMacBitmap bitmap(128, 96, 32, 0);
    Canvas c;
    FilmstripCellInput in = Cell(&bitmap);
    in.marksKnown = true;
    in.markCapabilities = 4;
    in.colorClass = int16_t(cls);
    in.rating = 0;
    DrawFilmstripCell(c.cr, in, style, images, nullptr);
    // The label strip starts at 140; the colour pill's middle is at (70 + 2 + 14, 146).
    EXPECT_EQ(c.At(86, 146), Rgb(cls == 0 ? style.colorClassBackground : GetColorClassColor(cls))) << cls;
    // The rating pill is grey 202 below the star picture (which ends at row 154).
    EXPECT_EQ(c.At(50, 154), 0xCACACAu);
    // The "0" of the indicator darkens the pill's left part.
    bool ink = false;
    for (int x = 36; x < 50; ++x)
      for (int y = 143; y < 155; ++y) ink = ink || (c.At(x, y) != 0xCACACAu && c.At(x, y) != 0x000000u);
    EXPECT_TRUE(ink);
  }
  // Without the preference no marks.
  KIVMacBitmap bitmap(128, 96, 32, 0);
  Canvas c;
  FilmstripCellInput in = Cell(&bitmap);
  in.marksKnown = true;
  in.markCapabilities = 4;
  style.showMarks = false;
  DrawFilmstripCell(c.cr, in, style, images, nullptr);
  EXPECT_EQ(c.At(86, 146), Rgb(style.labelBackground));
}

TEST(FilmstripDrawing, ANameWithAColonIsDrawnAsItIs) {
  // The same name with "/" in place of ":" must draw differently.
  auto draw = [](const char* name) {
    KIVMacBitmap bitmap(128, 96, 32, 0);
    Canvas c;
    FilmstripCellInput in = Cell(&bitmap);
    in.name = name;
    DrawFilmstripCell(c.cr, in, {}, {}, nullptr);
    std::vector<uint32_t> label;
    for (int y = 155; y < 172; ++y)
      for (int x = 0; x < 140; ++x) label.push_back(c.At(x, y));
    return label;
  };
  EXPECT_NE(draw("10:30.JPG"), draw("10/30.JPG"));
  // Markup is not interpreted: a name with a tag draws its characters.
  EXPECT_NE(draw("<b>x</b>"), draw("x"));
}
