// The watermark record: its XML, the text box, the size search and placement, the
// logo rectangles, and the pixels a render changes (checked with ImageMagick).
#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>

#include "Foundation/XMLDocument.h"
#include "KIV/KIV.h"
#include "KIV/KIVMacBitmap.h"
#include "Output/Watermarker.h"
#include "tests/support/TestSupport.h"

// Fontconfig keeps its caches until exit; only real leaks should be reported.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  // The sanitizer runtime looks this hook up by name, so nothing here calls it and "used" keeps it
  // from being dropped. "weak" lets another definition in the same program win instead of causing
  // a duplicate symbol.
  return "leak:libfontconfig.so\n";
}

namespace {

// The whole string is compared, so element order, indentation and the final newline are part of
// the format. The colour 4294902015 is 0xFFFF00FF, whose bits 8 to 15 are zero, as the colour test
// below requires of any stored value.
TEST(Watermarker, DefaultsWrittenExactly) {
  std::string xml;
  Watermarker().SaveToXMLString(xml);
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<WatermarkSettings>\n  <DrawText>1</DrawText>\n"
            "  <Text>Copyright {copyright}</Text>\n  <FontName>Arial</FontName>\n"
            "  <FontColor>4294902015</FontColor>\n  <FontBold>0</FontBold>\n  <FontItalic>0</FontItalic>\n"
            "  <FontDropshadow>0</FontDropshadow>\n  <Justification>0</Justification>\n"
            "  <Opacity>128</Opacity>\n  <Position>6</Position>\n  <DimensionType>0</DimensionType>\n"
            "  <PercentInset>5</PercentInset>\n  <PercentWidth>40</PercentWidth>\n"
            "  <PercentHeight>40</PercentHeight>\n  <DrawImageLogo>0</DrawImageLogo>\n</WatermarkSettings>\n");
}

// With drawText 0 a save and load carries none of the text settings. The reader ends with the
// default text, font, width and position, neither the writer's "Mine" and 70 nor its own stale
// values.
TEST(Watermarker, ReadingStartsFromDefaults) {
  Watermarker w;
  w.text = "Mine", w.fontName = "Serif", w.percentWidth = 70, w.drawText = 0;
  std::string xml;
  w.SaveToXMLString(xml);
  Watermarker back;
  back.text = "stale", back.position = 2;
  back.LoadFromXMLString(xml);
  EXPECT_EQ(back.drawText, 0);
  EXPECT_EQ(back.text, "Copyright {copyright}");
  EXPECT_EQ(back.fontName, "Arial");
  EXPECT_EQ(back.percentWidth, 40);
  EXPECT_EQ(back.position, 6);

  Watermarker partial;
  // The settings element is found although it sits inside another one. "-3" and "12x" are not
  // taken over: the comparison below expects position and opacity at their defaults, with the text
  // as the one difference.
  partial.LoadFromXMLString("<x><WatermarkSettings><DrawText>1</DrawText><Text>Only</Text>"
                            "<Position>-3</Position><Opacity>12x</Opacity></WatermarkSettings></x>");
  Watermarker expected;
  expected.text = "Only";
  EXPECT_TRUE(partial.SameSettings(expected));
  Watermarker junk;
  junk.position = 1;
  // Input that does not parse still resets the record: position 1, set just before, must be gone
  // afterwards.
  junk.LoadFromXMLString("<not xml");
  EXPECT_TRUE(junk.SameSettings(Watermarker()));
}

TEST(Watermarker, ColourKeepsBitsEightToFifteenZero) {
  Watermarker w;
  // Of the four bytes 12 34 56 78, the third covers bits 8 to 15, so it comes back as 00 while the
  // other three survive.
  w.fontColor = 0x12345678u;
  std::string xml;
  w.SaveToXMLString(xml);
  Watermarker back;
  back.LoadFromXMLString(xml);
  EXPECT_EQ(back.fontColor, 0x12340078u);
}

TEST(Watermarker, BoxAndPlacement) {
  Watermarker w;
  int32_t ix, iy, bw, bh, x, y;
  // The defaults are 40 percent wide and high and 5 percent inset. The box is 3000 * 0.40 = 1200
  // by 2000 * 0.40 = 800. The inset percentage is split over both sides, giving 3000 * 0.05 / 2 =
  // 75 and 2000 * 0.05 / 2 = 50.
  w.TextBox(3000, 2000, ix, iy, bw, bh);
  EXPECT_EQ((std::vector<int32_t>{ix, iy, bw, bh}), (std::vector<int32_t>{75, 50, 1200, 800}));
  // Position 6 is the lower left, so the inset counts from the bottom edge to the block's lower
  // edge and y comes out as 1850.
  w.PlaceBlock(3000, 2000, ix, iy, 600, 100, x, y);
  EXPECT_EQ(x, 75);
  EXPECT_EQ(y, 2000 - 50 - 100);
  w.position = 9;
  // Position 9 is past the last of the nine places, 0 to 8. The block then goes to the origin and
  // the insets are ignored.
  w.PlaceBlock(3000, 2000, ix, iy, 600, 100, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  w.dimensionType = 1;
  // Dimension type 1 uses fixed pixels in place of percentages. On a photo 300 wide the box gets
  // what two insets of 20 leave, 260.
  w.TextBox(300, 2000, ix, iy, bw, bh);
  EXPECT_EQ(bw, 300 - 2 * 20);
  EXPECT_EQ(bh, 200);
  // Stored values are unbounded; the box stays defined.
  w.dimensionType = 0, w.percentWidth = int(0xFFFFFFFFu >> 1), w.percentInset = int(0xFFFFFFFFu >> 1);
  // The product 60000 * 2147483647 / 100 is far beyond 32 bits, so the width has to stop at
  // INT32_MAX instead of wrapping round.
  w.TextBox(60000, 60000, ix, iy, bw, bh);
  EXPECT_EQ(bw, INT32_MAX);
}

// Text measuring and rendering run between KIVInit and KIVTerminate. If the assertion in SetUp
// fails, the test body is skipped but TearDown still runs.
class WatermarkText : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(KIVInit(), 0); }
  void TearDown() override { KIVTerminate(); }
};

TEST_F(WatermarkText, SearchGrowsShrinksAndNeverWrapsALineBreak) {
  Watermarker w;
  int32_t size = 0, bw = 0, bh = 0;
  // A box a little larger than the text at 512 points: the search grows a few steps.
  int32_t mw = 0, mh = 0, lines = 0;
  // The boxes below are built from this measurement, so the expectations hold whatever font the
  // machine supplies for the name.
  KIVMacMeasureText("Hi", w.fontName, 512, 0, 5000, mw, mh, lines);
  ASSERT_GT(mw, 0);
  ASSERT_TRUE(w.FitText("Hi", mw + 30, mh + 30, size, bw, bh));
  EXPECT_GT(size, 512);
  EXPECT_LT(bw, mw + 30);
  EXPECT_LT(bh, mh + 30);
  int32_t nw = 0, nh = 0, nl = 0;
  // Proves the search did not stop early: two points more and the text reaches the box's width or
  // its height.
  KIVMacMeasureText("Hi", w.fontName, int16_t(size + 2), 0, mw + 30, nw, nh, nl);
  EXPECT_TRUE(nw >= mw + 30 || nh >= mh + 30);
  // A box a little narrower: a few steps down.
  ASSERT_TRUE(w.FitText("Hi", mw - 30, mh + 30, size, bw, bh));
  EXPECT_LT(size, 512);
  EXPECT_LE(bw, mw - 30);
  // Two lines stay two lines: at 512 points the first would wrap in this box, so
  // the search goes down until it does not.
  const std::string two = "Copyright one\nand two";
  KIVMacMeasureText(two, w.fontName, 512, 0, 20000, mw, mh, lines);
  ASSERT_EQ(lines, 2);
  ASSERT_TRUE(w.FitText(two, mw - 20, mh + 200, size, bw, bh));
  EXPECT_LT(size, 512);
  // Measured again at the size found and in the same width, because FitText returns the block's
  // extent but not its line count.
  KIVMacMeasureText(two, w.fontName, int16_t(size), 0, mw - 20, nw, nh, lines);
  EXPECT_EQ(lines, 2);
  EXPECT_FALSE(w.FitText("x", 0, 100, size, bw, bh));
}

// Everything the default text draws on a 3000 x 2000 photo lies in its box 75 from
// the left and 50 from the bottom: blacking out the box leaves ImageMagick nothing.
TEST_F(WatermarkText, PixelsChangeOnlyInsideTheBox) {
  SK_SKIP_WITHOUT_PROGRAM("compare");
  SK_SKIP_WITHOUT_PROGRAM("convert");
  KIVMacBitmap bitmap(3000, 2000, 32, 0);
  // The surface shares the bitmap's pixels. Cairo blacks them out and is flushed before Render
  // writes to them directly; cairo_surface_mark_dirty then tells cairo that they changed behind
  // its back.
  cairo_surface_t* s = KIVWrapBitmapInSurface(&bitmap);
  ASSERT_TRUE(s);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  const std::string dir = sktest::MakeTempDir("wm");
  ASSERT_EQ(cairo_surface_write_to_png(s, (dir + "/black.png").c_str()), CAIRO_STATUS_SUCCESS);
  Watermarker w;
  w.text = "Copyright Jane Doe";
  w.opacity = 255;
  w.Render(&bitmap, nullptr, nullptr, nullptr);
  cairo_surface_mark_dirty(s);
  ASSERT_EQ(cairo_surface_write_to_png(s, (dir + "/w.png").c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);

  // compare prints its metric to standard error, hence .err. AE is the number of differing pixels,
  // so "0" means identical images, and "null:" discards the difference picture.
  auto differing = [&](const std::string& a) {
    return sktest::Run({"compare", "-metric", "AE", a, dir + "/black.png", "null:"}).err;
  };
  // Without this check a render that drew nothing would pass the masked comparison below.
  EXPECT_NE(differing(dir + "/w.png"), "0");
  // The corners are inclusive: x runs from 75 to 75 + 1200 - 1 = 1274, and y from 2000 - 50 - 800
  // = 1150 to 1150 + 800 - 1 = 1949.
  ASSERT_EQ(sktest::Run({"convert", dir + "/w.png", "-fill", "black", "-draw", "rectangle 75,1150 1274,1949",
                         dir + "/masked.png"})
                .exitCode,
            0);
  EXPECT_EQ(differing(dir + "/masked.png"), "0");
}

// w and h are the photo's size, lw and lh the logo's. The anchors number the cells of a 3 x 3 grid
// from 0 at the upper left to 8 at the lower right.
struct LogoCase {
  const char* what;
  int w, h, lw, lh;
  std::vector<int> anchors;
  int scale, nearEdges;
  std::vector<WatermarkRect> rects;
};

TEST(WatermarkLogo, Rectangles) {
  // In the first row the 400 x 100 logo shrinks by 300 / 400 to 300 x 75, flush with the bottom at
  // 200 - 75 = 125. With several anchors the limit is one cell: 600 x 300 goes into 300 x 200 as
  // 300 x 150, centred 25 below the cell's top, at y 225.
  const LogoCase cases[] = {
      {"type 1 fits the photo, flush lower right", 300, 200, 400, 100, {8}, 1, 0, {{0, 125, 300, 75}}},
      {"cell centres, unscaled", 900, 600, 100, 100, {0, 8}, 0, 0, {{100, 50, 100, 100}, {700, 450, 100, 100}}},
      {"near edges", 900, 600, 100, 100, {0, 8}, 0, 1, {{0, 0, 100, 100}, {800, 500, 100, 100}}},
      {"several anchors fit a cell", 900, 600, 600, 300, {4, 5}, 1, 0, {{300, 225, 300, 150}, {600, 225, 300, 150}}},
      {"type 3 stretches", 900, 600, 10, 50, {2}, 3, 0, {{0, 0, 900, 600}}},
      {"type 2 centre covers the longer side", 900, 600, 100, 50, {4}, 2, 0, {{0, 75, 900, 450}}},
      {"type 2 elsewhere is flush, unscaled", 900, 600, 100, 50, {6}, 2, 0, {{0, 550, 100, 50}}},
      {"no anchor", 900, 600, 100, 50, {}, 0, 0, {}},
  };
  for (const LogoCase& c : cases) {
    Watermarker w;
    for (int a : c.anchors) w.anchors[a] = 1;
    w.scaleLogoType = c.scale;
    w.drawNearEdges = c.nearEdges;
    // One slot for each possible anchor. LogoRects returns how many it filled, and entries from n
    // on are not read.
    WatermarkRect out[9];
    const int n = w.LogoRects(c.w, c.h, c.lw, c.lh, out);
    EXPECT_EQ(std::vector<WatermarkRect>(out, out + n), c.rects) << c.what;
  }
}

TEST(WatermarkLogo, Validation) {
  Watermarker w;
  EXPECT_TRUE(w.ValidateImageLogo());
  w.drawImageLogo = 1;
  EXPECT_TRUE(w.ValidateImageLogo());  // empty path
  EXPECT_EQ(Watermarker::MissingLogoText("/x.png"),
            "Watermark error:\n\nImage set for Watermarking logo does not exist:\n\n'/x.png'\n\nPlease choose a "
            "valid image, or turn off 'Draw image logo.'");
}

}  // namespace
