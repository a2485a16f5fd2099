// The TIFF module on the real files: sizes and orientation against exiftool's
// reading (expected.tsv), decoding against libtiff's own RGBA reader, reduced
// decoding, small variants written here with libtiff, and damaged files ending in a
// status, never a crash.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVTIFF.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/KIV.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "tests/support/TestSupport.h"

// Names of its own: the folder's test files compile together (SK_TEST_BATCH).
namespace tiff_module_test {

namespace {

// Only rows whose fileType is exactly "TIFF" are kept, in table order. Rows the table gives any
// other type are left out.
std::vector<sktest::ExpectedRow> TIFFRows() {
  std::vector<sktest::ExpectedRow> rows;
  for (const sktest::ExpectedRow& row : sktest::ExpectedTable())
    if (row.fileType == "TIFF") rows.push_back(row);
  return rows;
}

// Fills the record by hand with path, type code and file size, then calls the TIFF module
// directly, so the type detection of KIVGetType plays no part. Callers must pass a fresh record.
// The result is the module's own status, 0 for success.
int Describe(KIVLocalImageInfoRec& rec, const std::string& path) {
  rec.SetPath(path);
  rec.typeCode = kKIVTIFFType;
  int64_t size = 0;
  VTFileGetSize(path.c_str(), &size);
  rec.dataForkSize = uint64_t(size);
  KIVPrefs prefs;
  return KIVTIFFGetImageInfo(&prefs, &rec, nullptr);
}

// libtiff's own reading of the first image, as packed RGBA rows from the top.
std::vector<uint32_t> LibTIFFPixels(const std::string& path, uint32_t* w, uint32_t* h) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  // An empty vector stands for failure here and after a failed read below. In this early return w
  // and h are not written, so callers start them at 0.
  if (!t) return {};
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, h);
  // Widening before the multiplication keeps the pixel count from wrapping in 32 bits.
  std::vector<uint32_t> px(size_t(*w) * *h);
  // libtiff's plain RGBA reader puts the bottom row first. Asking for top-left makes row 0 the top
  // one, which MaxDifference relies on when it pairs rows. The final 0 lets libtiff carry on after
  // a read error.
  if (!TIFFReadRGBAImageOriented(t, *w, *h, px.data(), ORIENTATION_TOPLEFT, 0)) px.clear();
  TIFFClose(t);
  return px;
}

// Largest channel difference between our decode and libtiff's.
int MaxDifference(const KIVMacBitmap& b, const std::vector<uint32_t>& px, uint32_t w) {
  int worst = 0;
  for (int32_t y = 0; y < b.height; ++y)
    for (int32_t x = 0; x < b.width; ++x) {
      // The bitmap describes its own layout: rowBytes between rows, pixelStride between pixels,
      // channelStep between red, green and blue. The signed ptrdiff_t arithmetic also holds if a
      // stride is negative.
      const uint8_t* p = b.firstChannel + ptrdiff_t(y) * b.rowBytes + ptrdiff_t(x) * b.pixelStride;
      // px is indexed with the bitmap's coordinates and libtiff's width, so the caller must have
      // compared the two sizes first. A larger bitmap would read past the vector.
      const uint32_t q = px[size_t(y) * w + x];
      // TIFFGetR and its siblings give unsigned values. Without the int casts a small negative
      // difference would wrap to a huge one. Alpha is not compared.
      const int d[3] = {p[0] - int(TIFFGetR(q)), p[b.channelStep] - int(TIFFGetG(q)),
                        p[2 * b.channelStep] - int(TIFFGetB(q))};
      for (int v : d) worst = std::max(worst, std::abs(v));
    }
  return worst;
}

// Writes a one-strip uncompressed TIFF with libtiff.
std::string WriteTIFF(const std::string& name, uint32_t w, uint32_t h, uint16_t photometric, uint16_t bits,
                      uint16_t spp, const std::vector<uint8_t>& data, uint16_t subH = 0, uint16_t subV = 0) {
  const std::string path = sktest::MakeTempDir("tiffw") + "/" + name;
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // One strip spans the whole height, so strip 0 below takes all of the data.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
  // Zero, the default, leaves the subsampling tag out, as it has meaning only for YCbCr.
  if (subH) TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, subH, subV);
  // A raw strip is stored as given, with no encoding and no byte swapping. Samples wider than a
  // byte must therefore already be in the byte order of the file, which libtiff takes from the
  // machine by default.
  TIFFWriteRawStrip(t, 0, const_cast<uint8_t*>(data.data()), tmsize_t(data.size()));
  TIFFClose(t);
  return path;
}

// One channel is enough where the expected result is grey, or where the test computes the expected
// red itself.
uint8_t Red(const KIVMacBitmap& b, int x, int y) {
  return b.firstChannel[ptrdiff_t(y) * b.rowBytes + ptrdiff_t(x) * b.pixelStride];
}

}  // namespace

TEST(TIFFModule, SizesAndOrientationAgreeWithExiftool) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("expected.tsv"));
  const std::vector<sktest::ExpectedRow> rows = TIFFRows();
  // Without a minimum, an empty or wrongly filtered table would let the loop below pass without
  // checking a single file.
  ASSERT_GE(rows.size(), 15u);
  for (const sktest::ExpectedRow& row : rows) {
    SCOPED_TRACE(row.file);
    KIVLocalImageInfoRec rec;
    const int status = Describe(rec, sktest::TestDataPath(row.file));
    // Damaged files and refused variants (YCbCr 2 x 2) end in 9, never a crash.
    if (row.width == "-") {
      EXPECT_NE(status, 0);
      continue;
    }
    // A refused variant may still carry a size that exiftool knows, so the dimensions are compared
    // for kKIVBadFormat as well as for success.
    EXPECT_TRUE(status == 0 || status == kKIVBadFormat) << status;
    EXPECT_EQ(std::to_string(rec.mainWidth), row.width);
    EXPECT_EQ(std::to_string(rec.mainHeight), row.height);
    if (row.orientation != "-") {
      // Indexed by the TIFF orientation value, 1 to 8, and giving clockwise quarter turns: 3 is a
      // half turn (2), 6 is one turn, 8 is three. The mirrored orientations 2, 4, 5 and 7 are
      // expected to give 0, like the upright 1.
      static const int kRotation[9] = {0, 0, 0, 2, 0, 0, 1, 0, 3};
      EXPECT_GE(rec.orientationEntryCount, 1);
      EXPECT_EQ(rec.rotation, kRotation[std::stoi(row.orientation)]);
    }
    // A thumbnail may be recorded as a JPEG stream or as a strip. The JPEG length wins when it is
    // not zero.
    const uint32_t thumb = rec.thumbJPEGLength ? rec.thumbJPEGLength : rec.thumbStripLength;
    if (row.thumbnailBytes != "-") {
      EXPECT_EQ(std::to_string(thumb), row.thumbnailBytes);
    }
  }
}

TEST(TIFFModule, DecodesLikeLibtiff) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("tiff"));
  KIVTIFFInitPlugin(nullptr, nullptr);
  // 16-bit samples: libtiff rounds to 8 bits where we take the high byte.
  const struct {
    const char* file;
    // The largest difference allowed in any channel. For the sample 0x12FF the high byte is 18
    // while rounding gives 19, hence 1 for the 16-bit files and an exact match for the others.
    int tolerance;
  } cases[] = {{"tiff/quad-lzw_BE.tiff", 0},          {"tiff/palette-1c-8b_BE.tiff", 0},
               {"tiff/Canon_5D3_iptc_icc_xmp.tif", 0}, {"tiff/GeoTiff.tif", 0},
               {"tiff/minisblack-1c-16b_BE.tiff", 1},  {"tiff/rgb-3c-16b_BE.tiff", 1},
               {"tiff/ExifTool_BE.tif", 0},            {"tiff/tiled_uncompressed_LE.tif", 0},
               {"tiff/tiled_planar_16bit_RGB_LE.tiff", 1}, {"tiff/quad-tile-jpeg_LE.tiff", 0},
               {"tiff/multipage.tiff", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = sktest::TestDataPath(c.file);
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Describe(rec, path), 0);
    KIVMacBitmap b;
    ASSERT_EQ(KIVTIFFLoadFullImage(nullptr, &rec, &b, false), 0);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> px = LibTIFFPixels(path, &w, &h);
    ASSERT_FALSE(px.empty());
    // Both sizes are asserted, not just expected, because MaxDifference would index px wrongly if
    // they differed.
    ASSERT_EQ(uint32_t(b.width), w);
    ASSERT_EQ(uint32_t(b.height), h);
    EXPECT_LE(MaxDifference(b, px, w), c.tolerance);
  }
}

TEST(TIFFModule, ReducedDecodingUsesPowersOfTwo) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("tiff/quad-lzw_BE.tiff"));
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, sktest::TestDataPath("tiff/quad-lzw_BE.tiff")), 0);
  KIVMacBitmap full;
  ASSERT_EQ(KIVTIFFLoadFullImage(nullptr, &rec, &full, false), 0);
  // 512 x 384 at a quarter is exactly 128 x 96: each pixel the rounded 4 x 4 mean.
  KIVMacBitmap quarter;
  ASSERT_EQ(KIVTIFFLoadImageScaled(nullptr, &rec, &quarter, 128, false), 0);
  ASSERT_EQ(quarter.width, 128);
  ASSERT_EQ(quarter.height, 96);
  // First, inner and last positions. The last block covers x 508 to 511 and y 380 to 383, so it
  // reaches the final pixel of the full image.
  for (int y : {0, 37, 95})
    for (int x : {0, 64, 127}) {
      int sum = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) sum += Red(full, 4 * x + i, 4 * y + j);
      // Adding 8 before dividing by 16 rounds to nearest with halves going up: a sum of 40, mean
      // 2.5, gives 48 >> 4 = 3.
      EXPECT_EQ(Red(quarter, x, y), (sum + 8) >> 4) << x << "," << y;
    }
  // 100 x 75 decodes at a quarter, then resamples; 700 scales up from full size.
  for (const auto& [target, w, h] : {std::tuple{100, 100, 75}, std::tuple{700, 700, 525}}) {
    // The target bounds the longer side and the other follows in proportion: 384 * 700 / 512 =
    // 525.
    KIVMacBitmap b;
    ASSERT_EQ(KIVTIFFLoadImageScaled(nullptr, &rec, &b, target, false), 0);
    EXPECT_EQ(b.width, w);
    EXPECT_EQ(b.height, h);
  }
}

TEST(TIFFModule, SmallVariantsWrittenWithLibtiff) {
  KIVTIFFInitPlugin(nullptr, nullptr);
  // 1-bit: a set bit is white for BlackIsZero and black for WhiteIsZero.
  for (const uint16_t photometric : {PHOTOMETRIC_MINISBLACK, PHOTOMETRIC_MINISWHITE}) {
    // Ten pixels take two bytes. 0x80 sets pixel 0, and 0x40 sets the second bit of the second
    // byte, pixel 9; all others are clear.
    const std::string path = WriteTIFF("bits.tif", 10, 1, photometric, 1, 1, {0x80, 0x40});
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Describe(rec, path), 0);
    KIVMacBitmap b;
    ASSERT_EQ(KIVTIFFLoadFullImage(nullptr, &rec, &b, false), 0);
    const uint8_t set = photometric == PHOTOMETRIC_MINISBLACK ? 255 : 0;
    EXPECT_EQ(Red(b, 0, 0), set);
    EXPECT_EQ(Red(b, 1, 0), 255 - set);
    EXPECT_EQ(Red(b, 9, 0), set);  // the last, partly filled byte
  }
  // YCbCr 2 x 1: two pixels per four bytes, neutral chroma gives grey.
  {
    // Each unit is two luma bytes, then Cb and Cr. Three pixels need two units, so the second 90
    // is only padding. With chroma at 128, red equals luma.
    const std::string path = WriteTIFF("ycc21.tif", 3, 1, PHOTOMETRIC_YCBCR, 8, 3,
                                       {50, 200, 128, 128, 90, 90, 128, 128}, 2, 1);
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Describe(rec, path), 0);
    EXPECT_EQ(rec.ycbcrFactors[0], 58065);
    KIVMacBitmap b;
    ASSERT_EQ(KIVTIFFLoadFullImage(nullptr, &rec, &b, false), 0);
    EXPECT_EQ(Red(b, 0, 0), 50);
    EXPECT_EQ(Red(b, 1, 0), 200);
    EXPECT_EQ(Red(b, 2, 0), 90);
  }
  // YCbCr 2 x 2 is refused when the file is described.
  {
    // Four luma bytes and one chroma pair make a complete 2 x 2 unit, so the data length gives no
    // cause for refusal; the subsampling does.
    const std::string path =
        WriteTIFF("ycc22.tif", 2, 2, PHOTOMETRIC_YCBCR, 8, 3, {1, 2, 3, 4, 128, 128}, 2, 2);
    KIVLocalImageInfoRec rec;
    EXPECT_EQ(Describe(rec, path), kKIVBadFormat);
  }
  // CIELab, 8 and 16 bits: each pixel goes through the Lab conversion.
  {
    // L is unsigned while a and b are signed bytes, so 0xD8 in the second pixel means 216 - 256 =
    // -40.
    const std::string path8 = WriteTIFF("lab8.tif", 2, 1, PHOTOMETRIC_CIELAB, 8, 3, {255, 0, 0, 128, 40, 0xD8});
    uint8_t r = 0, g = 0, bl = 0;
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Describe(rec, path8), 0);
    KIVMacBitmap b;
    ASSERT_EQ(KIVTIFFLoadFullImage(nullptr, &rec, &b, false), 0);
    // The expected value comes from the program's own conversion. This checks how samples are
    // unpacked and signed, not the colour arithmetic.
    KIVLabToRGB8(255, 0, 0, &r, &g, &bl);
    EXPECT_EQ(Red(b, 0, 0), r);
    KIVLabToRGB8(128, 40, -40, &r, &g, &bl);
    EXPECT_EQ(Red(b, 1, 0), r);
    // Low byte first, the samples are 0x8000, 0x1000 and 0xF000. The last is signed and stands for
    // -4096.
    const std::string path16 = WriteTIFF("lab16.tif", 1, 1, PHOTOMETRIC_CIELAB, 16, 3, {0x00, 0x80, 0x00, 0x10, 0x00, 0xF0});
    KIVLocalImageInfoRec rec16;
    ASSERT_EQ(Describe(rec16, path16), 0);
    KIVMacBitmap b16;
    ASSERT_EQ(KIVTIFFLoadFullImage(nullptr, &rec16, &b16, false), 0);
    KIVLabToRGB16(0x8000, 0x1000, int16_t(0xF000), &r, &g, &bl);
    EXPECT_EQ(Red(b16, 0, 0), r);
  }
  // Palette indexes of every depth under eight bits, packed from the high bit, each
  // pixel its own colour (a width that ends inside a byte): as libtiff reads them.
  for (const uint16_t bits : {1, 2, 4}) {
    SCOPED_TRACE(bits);
    // Three extra pixels repeat the first colours and leave the last byte partly filled: widths 5,
    // 7 and 19 take 5, 14 and 76 bits.
    const uint32_t colours = 1u << bits, w = colours + 3;
    std::vector<uint8_t> row((w * bits + 7) / 8, 0);
    // With 2 bits, pixel 5 has index 1. Its bit position is 10, so it goes in byte 1 shifted left
    // by 8 - 2 - 2 = 4, giving 0x10.
    for (uint32_t x = 0; x < w; ++x) row[x * bits / 8] |= uint8_t((x % colours) << (8 - bits - x * bits % 8));
    const std::string path = sktest::MakeTempDir("tiffpal") + "/palette.tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1u);
    std::vector<uint16_t> r(colours), g(colours), bl(colours);
    for (uint32_t i = 0; i < colours; ++i) {
      // Colour map entries are 16-bit, with the 8-bit level in the high byte. Red wraps from entry
      // 7 on (295 becomes 39), but green falls steadily from 250 to 55, so no two entries are
      // alike.
      r[i] = uint16_t((i * 40 + 15) << 8);
      g[i] = uint16_t((250 - i * 13) << 8);
      bl[i] = uint16_t((i * 7 % 256) << 8);
    }
    // libtiff takes the length of the three arrays from the bits per sample, so that tag has to be
    // set before this one.
    TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), bl.data());
    TIFFWriteRawStrip(t, 0, row.data(), tmsize_t(row.size()));
    TIFFClose(t);
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Describe(rec, path), 0);
    KIVMacBitmap b;
    ASSERT_EQ(KIVTIFFLoadFullImage(nullptr, &rec, &b, false), 0);
    uint32_t lw = 0, lh = 0;
    const std::vector<uint32_t> px = LibTIFFPixels(path, &lw, &lh);
    // The image is one row high, so the pixel count equals the width. An empty result from a
    // failed libtiff read stops here too.
    ASSERT_EQ(px.size(), size_t(w));
    ASSERT_EQ(uint32_t(b.width), w);
    EXPECT_EQ(MaxDifference(b, px, w), 0);
    // The pixel just after the last colour starts the sequence again at index 0.
    EXPECT_EQ(Red(b, int(colours), 0), Red(b, 0, 0));
  }
  // An RGB file with a single sample is refused, not read past its scanline.
  {
    const std::string path = WriteTIFF("rgb1.tif", 4, 1, PHOTOMETRIC_RGB, 8, 1, {1, 2, 3, 4});
    KIVLocalImageInfoRec rec;
    // Describing succeeds here, unlike for YCbCr 2 x 2. The refusal comes only when the pixels are
    // loaded.
    ASSERT_EQ(Describe(rec, path), 0);
    KIVMacBitmap b;
    EXPECT_EQ(KIVTIFFLoadFullImage(nullptr, &rec, &b, false), kKIVUnsupportedVariant);
  }
}

TEST(TIFFModule, TiledAndDamagedFilesEndInAStatus) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("damaged"));
  KIVTIFFInitPlugin(nullptr, nullptr);
  for (const char* name : {"tiff/tiled_uncompressed_LE.tif", "tiff/tiled_planar_16bit_RGB_LE.tiff",
                           "tiff/16bit_RGBa_BE_exif_xmp_icc.tiff", "tiff/Nikon_D1X_Reagan_BE.tiff",
                           "damaged/exiv2_crash-001.tiff", "damaged/pillow_crash-0e16d3bf.tif",
                           "damaged/mex_fuzz_tiff_15e5cd04.bin"}) {
    SCOPED_TRACE(name);
    KIVLocalImageInfoRec rec;
    // A refusal at this stage is already an acceptable end, and leaves nothing to decode.
    if (Describe(rec, sktest::TestDataPath(name)) != 0) continue;
    KIVMacBitmap b;
    const int status = KIVTIFFLoadImageScaled(nullptr, &rec, &b, 64, false);
    // Tiles are read a band at a time; the damaged file's stay damage.
    if (std::string(name).find("tiled") != std::string::npos) {
      EXPECT_EQ(status, 0);
    }
    if (std::string(name).find("pillow") != std::string::npos) {
      EXPECT_EQ(status, kKIVBadFormat);
    }
    if (status == 0) {
      EXPECT_LE(std::max(b.width, b.height), 64);
    }
    bool have = true;
    // Asked whatever the decode above returned: the query itself must succeed even for a file
    // whose main image failed.
    ASSERT_EQ(KIVPluginHavePreviewOrStripThumbnail(nullptr, &rec, &have), 0);
    // The status is ignored on purpose, since a damaged thumbnail may fail; the call only has to
    // return.
    if (have) KIVPluginLoadPreviewOrTIFFThumbnail(nullptr, &rec, &b, 64);
  }
}

TEST(TIFFModule, RegisteredAndReachedThroughTheLibrary) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("tiff/ExifTool_BE.tif"));
  ASSERT_EQ(KIVInit(), 0);
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = 0;
  ASSERT_EQ(KIVGetType(&prefs, sktest::TestDataPath("tiff/ExifTool_BE.tif").c_str(), &type, false, true), 0);
  EXPECT_EQ(type, kKIVTIFFType);
  // Cleared because the first call left the TIFF type here. If the next call fails without writing
  // it, the old value would make the check below fail.
  type = 0;
  KIVGetType(&prefs, sktest::TestDataPath("tiff/hopper_bigtiff.tif").c_str(), &type, false, true);
  EXPECT_NE(type, kKIVTIFFType);
  // The same file again through the command-line tool, run as a separate process, so its exit code
  // and printed text are checked as well.
  const sktest::RunResult r =
      sktest::Run({sktest::SktoolPath(), "tiff-info", sktest::TestDataPath("tiff/ExifTool_BE.tif")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("width: 160\nheight: 120\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("iptc: 388 284"), std::string::npos) << r.out;
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "tiff-info", sktest::TestDataPath("tiff/hopper_bigtiff.tif")}).exitCode,
            0);
}

}  // namespace tiff_module_test
