/*
 * Feeds logo files to KIVAlphaBitmap and compares canvas pixels after drawing. WriteLogo makes PNG
 * logos with known pixels through Cairo, ImageMagick turns some of them into other formats, and a
 * few Photoshop files are assembled byte by byte. Each case then loads the logo, fills a canvas
 * with a plain background and draws, so a changed, clipped or blended pixel can be told from an
 * untouched one. Exact colours are demanded where the logo is opaque and unscaled from a PNG;
 * blended or converted ones get a small tolerance through Distance.
 */
#include "KIV/Formats/KIVAlphaBitmap.h"

#include <cairo.h>
#include <sys/resource.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BitmapTestUtil.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIV.h"
#include "KIV/KIVMacBitmap.h"
#include "TestSupport.h"

using bitmaptest::GetRGB;
using bitmaptest::RGB;
using bitmaptest::SetRGB;

namespace {

// One logo pixel: colour and alpha, not premultiplied.
struct Pixel {
  uint8_t r, g, b, a;
};

// Writes a PNG with alpha through Cairo; returns its path.
std::string WriteLogo(const std::string& name, int w, int h, const std::vector<Pixel>& pixels) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // Cairo requires a flush before its pixel memory is touched directly, and
  // cairo_surface_mark_dirty afterwards, so that it takes notice of the new contents.
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Pixels are listed row by row from the top left, so the vector must hold w * h entries.
      const Pixel& p = pixels[size_t(y) * w + x];
      // ARGB32 stores premultiplied colour, so each channel is scaled by alpha with rounding: 255
      // at alpha 128 becomes (32640 + 127) / 255 = 128. Storing the plain colour would give
      // invalid pixels wherever alpha is below 255.
      auto pre = [&](uint8_t c) { return uint32_t((c * p.a + 127) / 255); };
      // The stride is in bytes and may exceed w * 4, so the row is located in bytes before the
      // cast to 32-bit pixels.
      reinterpret_cast<uint32_t*>(data + y * stride)[x] =
          (uint32_t(p.a) << 24) | (pre(p.r) << 16) | (pre(p.g) << 8) | pre(p.b);
    }
  cairo_surface_mark_dirty(s);
  const std::string path = sktest::TempRoot() + "/" + name;
  // A fatal ASSERT cannot be used in a function that returns a value; with EXPECT the surface is
  // also destroyed after a failed write.
  EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_write_to_png(s, path.c_str()));
  cairo_surface_destroy(s);
  return path;
}

void Fill(KIVBitmapBase& b, RGB c) {
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) SetRGB(b, x, y, c);
}

// The largest difference in any one channel, not the sum: {128, 0, 100} against {127, 0, 102}
// gives 2, which still passes a limit of 2.
int Distance(RGB a, RGB b) {
  int d = 0;
  for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a[k]) - int(b[k])));
  return d;
}

const Pixel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kWhite{255, 255, 255, 255};

TEST(AlphaBitmapTest, UnreadableFilesGiveNoImageAndDrawNothing) {
  const std::string good = WriteLogo("good.png", 4, 4, std::vector<Pixel>(16, kRed));
  const std::string bytes = sktest::ReadFile(good);
  const std::string truncated = sktest::TempRoot() + "/truncated.png";
  sktest::WriteFile(truncated, bytes.substr(0, bytes.size() / 2));
  const std::string text = sktest::TempRoot() + "/logo.png";
  sktest::WriteFile(text, "not an image at all");
  // The file begins like a JPEG and goes on with junk, so recognising the start is not enough to
  // yield an image.
  const std::string badJpeg = sktest::TempRoot() + "/bad.jpg";
  sktest::WriteFile(badJpeg, std::string("\xFF\xD8\xFF\xE0garbage", 11));

  // Besides the damaged files, the list has an empty path, a missing file and a directory. Each
  // must leave a null image and zero sizes, and both drawing calls must then leave the canvas
  // alone.
  for (const std::string& path : {std::string(), sktest::TempRoot() + "/missing.png", truncated, text, badJpeg,
                                  sktest::TempRoot()}) {
    KIVAlphaBitmap logo(path.c_str());
    EXPECT_EQ(nullptr, logo.image) << path;
    EXPECT_EQ(0, logo.GetWidth()) << path;
    EXPECT_EQ(0, logo.GetHeight()) << path;
    KIVMacBitmap canvas(6, 6, 32, 0u);
    Fill(canvas, {10, 20, 30});
    logo.Draw(&canvas, 0, 0, 1.0);
    logo.DrawRect(&canvas, 0, 0, 6, 6, 1.0);
    EXPECT_EQ((RGB{10, 20, 30}), GetRGB(canvas, 0, 0)) << path;
  }
  KIVAlphaBitmap none(nullptr);
  EXPECT_EQ(0, none.GetWidth());
}

// A Photoshop logo whose header declares 32767 x 32767 pixels in a few dozen bytes is
// refused before its planes are made: it once took four gigabytes to say so.
TEST(AlphaBitmapTest, APhotoshopLogoShorterThanItsDeclaredPlanesIsRefusedUnmade) {
  // The two values are the Photoshop codes for raw and run-length encoded planes, so the refusal
  // is checked for both ways of reading the data.
  for (const int compression : {0, 1}) {
    std::string psd = "8BPS";
    // Photoshop files are big-endian, so the high byte goes first; u32 is built from two u16 calls
    // in the same order.
    auto u16 = [&](uint32_t v) { psd += char(v >> 8), psd += char(v & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v >> 16), u16(v & 0xFFFF); };
    // The header in file order: version, six reserved bytes, channel count, height, width, bits
    // per channel and colour mode, here RGB with a fourth channel.
    u16(1), psd.append(6, '\0'), u16(4), u32(32767), u32(32767), u16(8), u16(3);
    u32(0), u32(0);                  // no colour data, no resources
    // The section length 6 covers the 4-byte layer length and the 2-byte count. 0x8001 read as a
    // signed 16-bit number is -1.
    u32(6), u32(2), u16(0x8000 | 1);  // layers: a negative count, so the fourth channel is alpha
    u16(compression);
    // These 64 bytes stand against 4 x 32767 x 32767, about 4.29 billion, that four raw planes
    // would need.
    psd.append(64, '\0');
    const std::string path = sktest::TempRoot() + "/declares-" + std::to_string(compression) + ".psd";
    sktest::WriteFile(path, psd);
    rusage before{}, after{};
    // ru_maxrss is a high-water mark, so the difference also reveals a large buffer that was freed
    // again before the constructor returned.
    getrusage(RUSAGE_SELF, &before);
    KIVAlphaBitmap logo(path.c_str());
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(nullptr, logo.image) << compression;
    EXPECT_EQ(0, logo.GetWidth()) << compression;
    // ru_maxrss is in kilobytes: the process's peak may not grow by 256 MB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << compression;
  }
}

TEST(AlphaBitmapTest, DrawPlacesTheLogoTopLeftAtXY) {
  // 3 x 2: a red top row, a green bottom row with one white pixel.
  const std::string path = WriteLogo("rows.png", 3, 2, {kRed, kRed, kRed, kGreen, kGreen, kWhite});
  KIVAlphaBitmap logo(path.c_str());
  ASSERT_EQ(3, logo.GetWidth());
  ASSERT_EQ(2, logo.GetHeight());

  // The logo's own size covers it exactly.
  KIVMacBitmap exact(3, 2, 32, 0u);
  Fill(exact, {0, 0, 90});
  logo.Draw(&exact, 0, 0, 1.0);
  EXPECT_EQ((RGB{255, 0, 0}), GetRGB(exact, 0, 0));
  EXPECT_EQ((RGB{255, 0, 0}), GetRGB(exact, 2, 0));
  EXPECT_EQ((RGB{0, 255, 0}), GetRGB(exact, 0, 1));
  EXPECT_EQ((RGB{255, 255, 255}), GetRGB(exact, 2, 1));

  struct Case {
    int x, y;
  };
  // The first position fits entirely. At 6,5 only the two red pixels in columns 6 and 7 of the
  // bottom row remain. At -1,-1 the top row and left column are cut off, which leaves green at 0,0
  // and white at 1,0.
  for (const Case& c : {Case{4, 3}, Case{6, 5}, Case{-1, -1}}) {
    KIVMacBitmap canvas(8, 6, 32, 0u);
    Fill(canvas, {0, 0, 90});
    logo.Draw(&canvas, c.x, c.y, 1.0);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        // Canvas coordinates are turned into logo coordinates, so one rule gives the expected
        // colour for each position. Pixels outside the logo must keep the background, which also
        // catches clipped parts wrapping to the other side.
        const int lx = x - c.x, ly = y - c.y;
        RGB want{0, 0, 90};
        if (lx >= 0 && lx < 3 && ly == 0) want = {255, 0, 0};
        if (lx >= 0 && lx < 2 && ly == 1) want = {0, 255, 0};
        if (lx == 2 && ly == 1) want = {255, 255, 255};
        ASSERT_EQ(want, GetRGB(canvas, x, y)) << "logo at " << c.x << "," << c.y << " pixel " << x << "," << y;
      }
  }
}

// Opacity multiplies the logo's own alpha and is clamped to 0 through 1, so -3.0 draws nothing and
// 7.0 draws like 1.0. Red at half strength over blue 200 gives 128 and 100. Alpha 128 at opacity
// 0.5 covers about a quarter: 255 / 4 is 64 red, and 200 * 3 / 4 is 150 blue.
TEST(AlphaBitmapTest, OpacityAndTheLogosAlphaBlend) {
  const std::string opaque = WriteLogo("opaque.png", 2, 2, std::vector<Pixel>(4, kRed));
  const std::string seeThrough =
      WriteLogo("alpha.png", 2, 2, {Pixel{255, 0, 0, 0}, Pixel{255, 0, 0, 128}, kRed, Pixel{0, 0, 0, 0}});
  struct Case {
    const std::string* path;
    double opacity;
    RGB topLeft, topRight, bottomLeft, bottomRight;
  };
  const RGB blue{0, 0, 200};
  const Case cases[] = {
      {&opaque, 0.0, blue, blue, blue, blue},
      {&opaque, 1.0, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}},
      {&opaque, 0.5, {128, 0, 100}, {128, 0, 100}, {128, 0, 100}, {128, 0, 100}},
      {&opaque, -3.0, blue, blue, blue, blue},
      {&opaque, 7.0, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}},
      {&seeThrough, 1.0, blue, {128, 0, 100}, {255, 0, 0}, blue},
      {&seeThrough, 0.5, blue, {64, 0, 150}, {128, 0, 100}, blue},
  };
  for (const Case& c : cases) {
    KIVAlphaBitmap logo(c.path->c_str());
    ASSERT_EQ(2, logo.GetWidth());
    KIVMacBitmap canvas(2, 2, 32, 0u);
    Fill(canvas, blue);
    logo.Draw(&canvas, 0, 0, c.opacity);
    // The tolerance of 2 leaves room for rounding in the premultiplied file and again in the
    // blend.
    EXPECT_LE(Distance(c.topLeft, GetRGB(canvas, 0, 0)), 2) << *c.path << " " << c.opacity;
    EXPECT_LE(Distance(c.topRight, GetRGB(canvas, 1, 0)), 2) << *c.path << " " << c.opacity;
    EXPECT_LE(Distance(c.bottomLeft, GetRGB(canvas, 0, 1)), 2) << *c.path << " " << c.opacity;
    EXPECT_LE(Distance(c.bottomRight, GetRGB(canvas, 1, 1)), 2) << *c.path << " " << c.opacity;
  }
}

TEST(AlphaBitmapTest, DrawRectScalesIntoTheRectangleOnly) {
  const std::string path = WriteLogo("halves.png", 2, 1, {kRed, kGreen});
  KIVAlphaBitmap logo(path.c_str());
  KIVMacBitmap canvas(12, 6, 32, 0u);
  Fill(canvas, {0, 0, 0});
  // The rectangle covers columns 2 to 9 and rows 1 to 4, so the two logo pixels stretch to four
  // columns each, red up to column 5 and green from column 6.
  logo.DrawRect(&canvas, 2, 1, 8, 4, 1.0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= 2 && x < 10 && y >= 1 && y < 5;
      if (!inside) {
        ASSERT_EQ((RGB{0, 0, 0}), GetRGB(canvas, x, y)) << x << "," << y;
      }
    }
  for (int y = 1; y < 5; ++y) {
    // The outer columns must keep the pure colours: the scaling may not mix in the background at
    // the rectangle's edge. Nearer the middle just the trend is checked, so both a hard and a
    // smoothed transition pass.
    EXPECT_EQ((RGB{255, 0, 0}), GetRGB(canvas, 2, y));
    EXPECT_EQ((RGB{0, 255, 0}), GetRGB(canvas, 9, y));
    EXPECT_GT(GetRGB(canvas, 4, y)[0], GetRGB(canvas, 7, y)[0]);
  }
  // Empty rectangles and destinations that cannot be drawn into are left alone.
  logo.DrawRect(&canvas, 0, 0, 0, 6, 1.0);
  // Zero width and negative height both count as empty. Were either drawn, the black pixel at 0,0
  // could turn red.
  logo.DrawRect(&canvas, 0, 0, 6, -1, 1.0);
  EXPECT_EQ((RGB{0, 0, 0}), GetRGB(canvas, 0, 0));
  KIVMacBitmap empty;
  logo.Draw(&empty, 0, 0, 1.0);
  logo.Draw(nullptr, 0, 0, 1.0);
}

TEST(AlphaBitmapTest, ReadsJpegLogosAsOpaqueAndLoadReplacesTheImage) {
  KIVMacBitmap picture(5, 3, 32, 0u);
  Fill(picture, {200, 200, 200});
  const std::string jpeg = sktest::TempRoot() + "/logo.jpg";
  // A uniform grey picture keeps compression losses small, so the colour can be checked within 2.
  ASSERT_EQ(0, KIVBasicJPEGCompress(jpeg.c_str(), &picture, nullptr, nullptr, 100, false, false, false, nullptr));

  KIVAlphaBitmap logo(jpeg.c_str());
  ASSERT_EQ(5, logo.GetWidth());
  ASSERT_EQ(3, logo.GetHeight());
  KIVMacBitmap canvas(5, 3, 32, 0u);
  logo.Draw(&canvas, 0, 0, 1.0);
  EXPECT_LE(Distance({200, 200, 200}, GetRGB(canvas, 4, 2)), 2);

  // Load works on an object that already holds an image, and the width changes from 5 to 7. A
  // failed Load afterwards does not keep the previous logo: image and sizes go back to empty.
  EXPECT_TRUE(logo.Load(WriteLogo("other.png", 7, 2, std::vector<Pixel>(14, kRed)).c_str()));
  EXPECT_EQ(7, logo.GetWidth());
  EXPECT_FALSE(logo.Load((sktest::TempRoot() + "/missing.png").c_str()));
  EXPECT_EQ(nullptr, logo.image);
  EXPECT_EQ(0, logo.GetWidth());
  EXPECT_EQ(0, logo.GetHeight());
}

// TIFF, GIF and Photoshop logos (made by ImageMagick from a PNG) come through their
// format modules: the logo's sizes and colours, drawn opaque.
TEST(AlphaBitmapTest, ReadsTiffGifAndPhotoshopLogosThroughTheirModules) {
  SK_SKIP_WITHOUT_PROGRAM("convert");
  ASSERT_EQ(0, KIVInit());
  std::vector<Pixel> pixels;
  // The three left columns are red and the three right ones green. The pixels read later, in
  // columns 1 and 4, are not next to the boundary.
  for (int i = 0; i < 6 * 4; ++i) pixels.push_back(i % 6 < 3 ? kRed : kGreen);
  const std::string png = WriteLogo("two.png", 6, 4, pixels);
  for (const char* extension : {"tif", "gif", "psd"}) {
    SCOPED_TRACE(extension);
    const std::string logoPath = sktest::TempRoot() + "/logo." + extension;
    const sktest::RunResult made = sktest::Run({"convert", png, "-alpha", "off", "-compress", "none", logoPath});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    KIVAlphaBitmap logo(logoPath.c_str());
    ASSERT_EQ(6, logo.GetWidth());
    ASSERT_EQ(4, logo.GetHeight());
    KIVMacBitmap canvas(6, 4, 32, 0u);
    // Blue occurs nowhere in this logo, so a spot left undrawn cannot pass for red or green.
    Fill(canvas, {0, 0, 255});
    logo.Draw(&canvas, 0, 0, 1.0);
    EXPECT_LE(Distance({255, 0, 0}, GetRGB(canvas, 1, 1)), 2);
    EXPECT_LE(Distance({0, 255, 0}, GetRGB(canvas, 4, 2)), 2);
  }
  // Another kind of file the library reads (a BMP) is no logo.
  const std::string bmp = sktest::TempRoot() + "/logo.bmp";
  ASSERT_EQ(sktest::Run({"convert", png, bmp}).exitCode, 0);
  EXPECT_FALSE(KIVAlphaBitmap(bmp.c_str()).image);
}

// A logo with a see-through part, written by ImageMagick in each format: what is
// transparent leaves the photo as it was, the opaque part covers it, a half
// transparent part (where the format has one) mixes the two.
TEST(AlphaBitmapTest, TiffGifAndPhotoshopLogosKeepTheirTransparency) {
  SK_SKIP_WITHOUT_PROGRAM("convert");
  ASSERT_EQ(0, KIVInit());
  // Columns: opaque red, transparent, half-transparent white.
  std::vector<Pixel> pixels;
  for (int i = 0; i < 6 * 4; ++i) {
    const int column = i % 6;
    // Each area is two columns wide: 0 and 1 opaque, 2 and 3 transparent, 4 and 5 half
    // transparent.
    pixels.push_back(column < 2 ? kRed : column < 4 ? Pixel{0, 0, 0, 0} : Pixel{255, 255, 255, 128});
  }
  const std::string png = WriteLogo("seethrough.png", 6, 4, pixels);
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool halfAlpha;  // GIF knows only transparent or not
  };
  // The variants reach different ways of storing the same pixels: associated alpha, compressed and
  // raw data, and 16 bits per channel.
  const std::vector<Case> cases = {
      {"logo.tif", {}, true},
      {"logo-assoc.tif", {"-define", "tiff:alpha=associated"}, true},
      {"logo-lzw.tif", {"-compress", "lzw"}, true},
      {"logo.gif", {}, false},
      {"logo.psd", {}, true},
      {"logo-raw.psd", {"-compress", "none"}, true},
      {"logo16.psd", {"-depth", "16"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = sktest::TempRoot() + "/" + c.name;
    std::vector<std::string> argv{"convert", png};
    // The options go between input and output, where ImageMagick applies them to the file it
    // writes.
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(path);
    const sktest::RunResult made = sktest::Run(argv);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    KIVAlphaBitmap logo(path.c_str());
    ASSERT_EQ(6, logo.GetWidth());
    ASSERT_EQ(4, logo.GetHeight());
    KIVMacBitmap canvas(6, 4, 32, 0u);
    Fill(canvas, {0, 0, 255});
    logo.Draw(&canvas, 0, 0, 1.0);
    EXPECT_LE(Distance({255, 0, 0}, GetRGB(canvas, 1, 1)), 2);
    EXPECT_LE(Distance({0, 0, 255}, GetRGB(canvas, 2, 2)), 2);
    EXPECT_LE(Distance({0, 0, 255}, GetRGB(canvas, 3, 1)), 2);
    // Half-transparent white over blue gives 128 red and green, while blue stays at 255 because
    // both layers have it in full. GIF cannot store that alpha, so its column is not checked.
    if (c.halfAlpha) {
      EXPECT_LE(Distance({128, 128, 255}, GetRGB(canvas, 5, 2)), 3);
    }
  }
  // A Photoshop file without layers whose fourth channel is a saved selection (all 0)
  // draws opaque: only a negative layer count makes that channel the transparency.
  std::string psd = "8BPS";
  auto u16 = [&](uint32_t v) { psd += char(v >> 8), psd += char(v & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v >> 16), u16(v & 0xFFFF); };
  // Height comes before width, so this is 6 wide and 4 high, again with four channels.
  u16(1), psd.append(6, '\0'), u16(4), u32(4), u32(6), u16(8), u16(3);
  u32(0), u32(0), u32(0), u16(0);  // no colour data, resources or layers; raw planes
  // Planes follow one another whole, 24 bytes each: red, green and blue at 255, then the selection
  // at 0. Taken as alpha, the last would hide the logo and leave the canvas blue, so white at 2,2
  // proves it was ignored.
  for (uint8_t plane : {255, 255, 255, 0}) psd.append(6 * 4, char(plane));
  const std::string selection = sktest::TempRoot() + "/selection.psd";
  sktest::WriteFile(selection, psd);
  KIVAlphaBitmap opaque(selection.c_str());
  ASSERT_EQ(6, opaque.GetWidth());
  KIVMacBitmap canvas(6, 4, 32, 0u);
  Fill(canvas, {0, 0, 255});
  opaque.Draw(&canvas, 0, 0, 1.0);
  EXPECT_LE(Distance({255, 255, 255}, GetRGB(canvas, 2, 2)), 2);
}

}  // namespace
