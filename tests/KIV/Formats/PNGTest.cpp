// The PNG module on the real files and on variants written here with libpng: sizes,
// pixels against ImageMagick's reading (alpha composited over the 204/255
// checkerboard), scaled decoding, the metadata chunks (XMP iTXt plain and deflated,
// IPTC raw profiles, prefs chunks) and damaged files ending in a status.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVPNG.h"
#include "KIV/Formats/KIVPNGWrite.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "tests/support/PNGChunks.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::png::Deflate;

// Fills the record the way the module needs it, path, type and file size first, then lets
// KIVPNGGetImageInfo read the file into it. The status comes back unchecked, because the
// damaged-file test expects failures here.
int Describe(KIVLocalImageInfoRec& rec, const std::string& path) {
  rec.SetPath(path);
  rec.typeCode = KIVFourCC("PNGf");
  int64_t size = 0;
  VTFileGetSize(path.c_str(), &size);
  rec.dataForkSize = uint64_t(size);
  KIVPrefs prefs;
  return KIVPNGGetImageInfo(&prefs, &rec, nullptr);
}

// The file without its chunks of the type.
std::string WithoutChunk(const std::string& png, const char* type) {
  // The first 8 bytes are the PNG signature, which is no chunk and is kept as it is.
  std::string out = png.substr(0, 8);
  // A chunk takes at least 12 bytes: 4 of length, 4 of type and 4 of CRC. Fewer bytes than that at
  // the end stop the walk and are dropped.
  for (size_t at = 8; at + 12 <= png.size();) {
    const auto* p = reinterpret_cast<const uint8_t*>(png.data()) + at;
    // The length is stored big-endian and counts the data alone, so 12 is added to step over the
    // whole chunk: 00 00 00 0D for IHDR gives 13 + 12 = 25. Widening to size_t before the shift
    // keeps a top byte of 0x80 or more from overflowing an int.
    const size_t size = (size_t(p[0]) << 24 | size_t(p[1]) << 16 | size_t(p[2]) << 8 | p[3]) + 12;
    if (png.compare(at + 4, 4, type) != 0) out += png.substr(at, size);
    at += size;
  }
  return out;
}

// ImageMagick's 8-bit RGBA reading of the file. The decoder applies no gamma, so
// ImageMagick is shown the file without its gAMA chunk.
std::string MagickRGBA(const std::string& path) {
  // The stripped copy goes into a directory of its own, so the file under test is not touched.
  const std::string copy = sktest::MakeTempDir("magick") + "/nogamma.png";
  sktest::WriteFile(copy, WithoutChunk(sktest::ReadFile(path), "gAMA"));
  sktest::RunResult r = sktest::Run({"convert", copy, "-depth", "8", "rgba:-"});
  // A failed run gives an empty string, which the callers catch by comparing the size with width *
  // height * 4.
  return r.exitCode == 0 ? r.out : std::string();
}

// The largest channel difference between the bitmap and the RGBA pixels composited
// over the checkerboard of 8-pixel squares, 204 at the top left.
int MaxDifference(const KIVBitmapBase& b, const std::string& rgba) {
  // The RGBA string must hold width * height * 4 bytes, as it is indexed without a check; callers
  // assert its size first.
  int worst = 0;
  for (int32_t y = 0; y < b.height; ++y)
    for (int32_t x = 0; x < b.width; ++x) {
      const auto* q = reinterpret_cast<const uint8_t*>(rgba.data()) + (size_t(y) * b.width + x) * 4;
      // Squares whose row and column numbers are both even or both odd are 204, the others 255.
      // Pixel (3, 3) lies in square (0, 0) and gets 204; pixel (11, 3) lies in square (1, 0) and
      // gets 255.
      const float bg = ((y >> 3) & 1) == ((x >> 3) & 1) ? 204.0f : 255.0f;
      const float a = q[3] / 255.0f;
      // The bitmap's own row, pixel and channel steps are used, so the comparison does not depend
      // on its channel order or padding.
      const uint8_t* p = b.firstChannel + ptrdiff_t(y) * b.rowBytes + ptrdiff_t(x) * b.pixelStride;
      for (int c = 0; c < 3; ++c) {
        // Foreground and background are cut to integers separately, and a tolerance of 0 relies on
        // exactly that. Value 101 with alpha 128 over 204 gives int(50.698) + int(101.6) = 151,
        // where cutting the sum once would give 152. Opaque pixels skip the float arithmetic and
        // must match exactly.
        const int want = q[3] == 255 ? q[c] : int(q[c] * a) + int((1.0f - a) * bg);
        worst = std::max(worst, std::abs(int(p[c * b.channelStep]) - want));
      }
    }
  return worst;
}

// One kind of PNG for WriteVariant. The depth is in bits per sample, not per pixel, and trns asks
// for a tRNS chunk, which PNG allows only for colour types without an alpha channel.
struct Image {
  int colorType;
  int depth;
  bool interlaced;
  bool trns;
};

// A small PNG of the variant with a pattern of values and (where there is alpha)
// transparency running from 0 to 255.
void WriteVariant(const std::string& path, const Image& v, uint32_t w, uint32_t h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // The ASSERT macros return from the function they stand in, so this helper must be void, and a
  // failure here does not by itself stop the calling test.
  ASSERT_TRUE(f);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handlers given, libpng reports a write error by jumping back to this point with
  // a nonzero value, which fails the assertion and ends the helper.
  ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, v.depth, v.colorType, v.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette(256);
  std::vector<png_byte> alphas(256);
  for (int i = 0; i < 256; ++i) {
    // The product wraps at 256, so neighbouring entries stay distinct in blue as well: entry 40
    // gets 280 - 256 = 24.
    palette[i] = {png_byte(i), png_byte(255 - i), png_byte(i * 7)};
    alphas[i] = png_byte(i * 3);
  }
  // A palette may not have more entries than the depth can index, so a 4-bit image gets 16 of the
  // 256 prepared.
  if (v.colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), 1 << std::min(v.depth, 8));
  if (v.trns) {
    // Without a palette, tRNS names one sample value that is fully transparent: grey 1, or red 1
    // with green and blue 0. In the 37 by 29 grey variant pixel (16, 7) has it, since 16 * 13 + 7
    // * 7 = 257 wraps to 1.
    png_color_16 value{};
    value.gray = 1;
    value.red = 1;
    // Palette images take one alpha for each entry instead of a single transparent colour.
    if (v.colorType == PNG_COLOR_TYPE_PALETTE) png_set_tRNS(png, info, alphas.data(), 1 << v.depth, nullptr);
    else png_set_tRNS(png, info, nullptr, 0, &value);
  }
  png_write_info(png, info);
  // Types 2, 6 and 4 are RGB, RGB with alpha and grey with alpha; grey and palette images have one
  // sample per pixel.
  const int channels = v.colorType == 2 ? 3 : v.colorType == 6 ? 4 : v.colorType == 4 ? 2 : 1;
  // Rows end on a whole byte: 37 one-bit pixels need (37 + 7) / 8 = 5 bytes, with 3 bits of
  // padding.
  const size_t rowBytes = (size_t(w) * channels * v.depth + 7) / 8;
  // The rows must start as zeros, because samples under 8 bits are ORed into their bytes.
  std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(rowBytes));
  // For 16 bits the pattern is also made in the range 0 to 255 and widened below.
  const int maxValue = (1 << std::min(v.depth, 8)) - 1;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        int value = int((x * 13 + y * 7 + c * 50) % uint32_t(maxValue + 1));
        // The last channel of the alpha types gets a pattern of its own. The full 0 to 255 range
        // fits, since PNG allows alpha channels only at 8 and 16 bits.
        if ((v.colorType & PNG_COLOR_MASK_ALPHA) && c == channels - 1) value = int((x * 11 + y * 5) % 256);
        const size_t bit = (size_t(x) * channels + c) * v.depth;
        if (v.depth == 16) {
          // Multiplying by 257 repeats the byte in both halves, and adding x makes the low byte
          // differ: value 2 at x = 3 gives 517, stored as 02 05. Value 255 with x above 0 passes
          // 65535 and wraps to a small sample.
          const int wide = value * 257 + int(x);
          // PNG stores 16-bit samples with the high byte first.
          rows[y][bit / 8] = png_byte(wide >> 8);
          rows[y][bit / 8 + 1] = png_byte(wide);
        } else if (v.depth == 8) {
          rows[y][bit / 8] = png_byte(value);
        } else {
          // Samples are packed from the high bits down. At depth 2 the second pixel has bit = 2
          // and is shifted by 8 - 2 - 2 = 4, into bits 5 and 4.
          rows[y][bit / 8] |= png_byte(value << (8 - v.depth - bit % 8));
        }
      }
  for (uint32_t y = 0; y < h; ++y) rows[y].resize(rowBytes);
  std::vector<png_bytep> pointers;
  // These pointers hold only while the row vectors keep their size, so nothing may resize them
  // before the write.
  for (auto& r : rows) pointers.push_back(r.data());
  // png_write_image makes the seven Adam7 passes itself for an interlaced image, so whole rows can
  // be handed over in either case.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// The file with `chunks` put just before its IEND chunk.
std::string WithChunksBeforeIEND(const std::string& png, const std::string& chunks) {
  // IEND has no data and is therefore 12 bytes long. The input must end with it, with nothing
  // behind.
  return png.substr(0, png.size() - 12) + chunks + png.substr(png.size() - 12);
}

// An opaque base file for the metadata and damage tests, with no text chunks, so whatever metadata
// a test finds there is what it put in. It also stays in the directory as base.png.
std::string SmallPNG(const std::string& dir) {
  const std::string path = dir + "/base.png";
  WriteVariant(path, {PNG_COLOR_TYPE_RGB, 8, false, false}, 20, 10);
  return sktest::ReadFile(path);
}

TEST(PNGModule, RegistersItsRowAndProcedures) {
  KIVPluginInfo info{};
  KIVPluginProcs procs{};
  ASSERT_EQ(KIVPNGPluginInit(nullptr, &info, &procs), 0);
  EXPECT_EQ(info.typeCode, KIVFourCC("PNGf"));
  EXPECT_EQ(info.capabilities, 0x417Fu);
  EXPECT_STREQ(info.displayName, "Portable Network Graphic");
  EXPECT_EQ(procs.GetImageInfo, &KIVPNGGetImageInfo);
  // Undo is not supported here, and the answer 1 comes even without a record.
  EXPECT_EQ(procs.UndoSaveIPTC(nullptr, nullptr, false), 1);
  EXPECT_TRUE(procs.UpdateIPTC && procs.UpdateXMP && procs.CopyFile && procs.SaveImagePrefs);
  EXPECT_EQ(procs.EmbedICCProfile, nullptr);
  // A missing info structure is refused with 1.
  EXPECT_EQ(KIVPNGPluginInit(nullptr, nullptr, &procs), 1);
}

struct RealFile {
  const char* name;
  int32_t width, height;
  int tolerance;  // 16-bit samples: ImageMagick rounds, the decoder keeps the high byte
};

TEST(PNGModule, RealFilesDecodeLikeImageMagick) {
  const RealFile files[] = {
      {"16-bit-grey-alpha.png", 109, 96, 2},   {"Canon_MG3500_scan_iCCP_xmp.png", 393, 241, 0},
      {"PNG_stub.png", 16, 16, 0},             {"Reagan_small_iTXt_xmp.png", 200, 130, 0},
      {"icc_profile_iCCP.png", 57, 57, 0},     {"png_with_exif_and_gps.png", 1, 1, 0},
      {"pngsuite_basn2c16.png", 32, 32, 1},    {"pngsuite_ibasn3p08_interlaced.png", 32, 32, 0},
      {"xmp_tags_orientation.png", 326, 268, 0},
  };
  for (const RealFile& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = sktest::TestDataPath(std::string("png/") + f.name);
    SK_SKIP_WITHOUT_TESTDATA(path);
    KIVLocalImageInfoRec rec;
    // The decode depends on the record filled here, so a failure ends the test instead of going
    // on.
    ASSERT_EQ(Describe(rec, path), 0);
    EXPECT_EQ(rec.imageWidth, f.width);
    EXPECT_EQ(rec.imageHeight, f.height);
    EXPECT_EQ(rec.previewWidth, f.width);
    EXPECT_TRUE(rec.isColor);
    KIVMacBitmap bitmap;
    ASSERT_EQ(KIVPNGLoadImage(nullptr, &rec, &bitmap, false), 0);
    ASSERT_EQ(bitmap.width, f.width);
    ASSERT_EQ(bitmap.height, f.height);
    const std::string rgba = MagickRGBA(path);
    // This also catches a failed ImageMagick run, and keeps MaxDifference from reading past the
    // end of the string.
    ASSERT_EQ(rgba.size(), size_t(f.width) * f.height * 4);
    EXPECT_LE(MaxDifference(bitmap, rgba), f.tolerance);
  }
}

TEST(PNGModule, VariantsDecodeLikeImageMagick) {
  // Between them the variants use all the PNG sample depths, 1, 2, 4, 8 and 16, with and without
  // interlacing, and get transparency from alpha channels as well as from tRNS.
  const Image variants[] = {
      {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},  {PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
      {PNG_COLOR_TYPE_GRAY_ALPHA, 8, true, false},  {PNG_COLOR_TYPE_GRAY, 2, false, false},
      {PNG_COLOR_TYPE_GRAY, 1, true, false},        {PNG_COLOR_TYPE_GRAY, 8, false, true},
      {PNG_COLOR_TYPE_PALETTE, 8, false, true},     {PNG_COLOR_TYPE_PALETTE, 4, true, true},
      {PNG_COLOR_TYPE_RGB, 16, true, false},        {PNG_COLOR_TYPE_RGB, 8, false, true},
  };
  const std::string dir = sktest::MakeTempDir("variants");
  int n = 0;
  for (const Image& v : variants) {
    const std::string path = dir + "/v" + std::to_string(n++) + ".png";
    SCOPED_TRACE(path + " type " + std::to_string(v.colorType) + " depth " + std::to_string(v.depth));
    // Neither side is a multiple of 8, so rows of small samples end inside a byte, and the last
    // checkerboard squares and Adam7 blocks are cut off.
    WriteVariant(path, v, 37, 29);
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Describe(rec, path), 0);
    KIVMacBitmap bitmap;
    ASSERT_EQ(KIVPNGLoadImage(nullptr, &rec, &bitmap, false), 0);
    const std::string rgba = MagickRGBA(path);
    ASSERT_EQ(rgba.size(), size_t(37 * 29 * 4));
    // Taking the high byte of a 16-bit sample can differ by one from rounding: 61716 is 0xF114,
    // whose high byte is 241, while 61716 / 257 rounds to 240.
    EXPECT_LE(MaxDifference(bitmap, rgba), v.depth == 16 ? 1 : 0);
  }
}

TEST(PNGModule, ScaledDecodeKeepsTheCheckerboardAboutEightPixelsWide) {
  const std::string dir = sktest::MakeTempDir("scaled");
  const std::string path = dir + "/clear.png";
  // Fully transparent: the output is the checkerboard alone.
  FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, 128, 64, 8, PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, 0);
  png_write_info(png, info);
  // All bytes are zero, so each pixel is black with alpha 0 and only the background can show.
  std::vector<png_byte> row(128 * 4, 0);
  for (int y = 0; y < 64; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);

  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, path), 0);
  KIVMacBitmap bitmap;
  // The limit of 64 halves the 128 by 64 image to 64 by 32.
  ASSERT_EQ(KIVPNGLoadImageScaled(nullptr, &rec, &bitmap, 64, false), 0);
  ASSERT_EQ(bitmap.width, 64);
  ASSERT_EQ(bitmap.height, 32);
  // Reads the first channel only, with pixels 4 bytes apart; both checkerboard colours are grey,
  // so one channel is enough.
  auto grey = [&](int x, int y) { return bitmap.firstChannel[ptrdiff_t(y) * bitmap.rowBytes + x * 4]; };
  EXPECT_EQ(grey(3, 3), 204);
  // This point tells the two ways of scaling apart. With squares 8 pixels wide in the output, x =
  // 11 is in the second one; had the board been halved with the image, it would be in the third
  // 4-pixel square and read 204.
  EXPECT_EQ(grey(11, 3), 255);
  EXPECT_EQ(grey(11, 11), 204);
  EXPECT_EQ(grey(19, 3), 204);
}

TEST(PNGModule, ReadsXMPAndIPTCOfRealFiles) {
  const std::string reagan = sktest::TestDataPath("png/Reagan_small_iTXt_xmp.png");
  SK_SKIP_WITHOUT_TESTDATA(reagan);
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, reagan), 0);
  // The offsets point at chunk data, past length and type. The IPTC data ends at 8693 + 632 =
  // 9325, and the XMP data starts 12 bytes on, after one CRC and the next chunk's length and type.
  EXPECT_EQ(rec.iptcDataOffset, 8693u);
  EXPECT_EQ(rec.iptcDataLength, 632u);
  EXPECT_EQ(rec.xmpPacketOffset, 9337u);
  bool iptc = false, xmp = false;
  KIVPluginProcs procs{};
  KIVPluginInfo info{};
  // The table has to be filled before HaveIPTC can be called through it.
  KIVPNGPluginInit(nullptr, &info, &procs);
  ASSERT_EQ(procs.HaveIPTC(nullptr, &rec, &iptc, &xmp), 0);
  EXPECT_TRUE(iptc && xmp);

  // Its IPTC is a hex raw profile around Photoshop resources, as other programs write.
  IPTCRec* record = nullptr;
  KIVPrefs prefs;
  prefs.iptcReadEncoding = "UTF-8";
  ASSERT_EQ(KIVPNGLoadIPTCBlock(&prefs, &rec, &record, nullptr), 0);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->keywords, "ronald reagan");
  EXPECT_EQ(record->objectName, "040621-N-6536T-062");
  EXPECT_EQ(record->bylineTitle, "U.S Navy Photographer");
  IPTCDisposeRecord(&record);

  for (const char* name : {"png/Reagan_small_iTXt_xmp.png", "png/PNG_stub.png", "png/Canon_MG3500_scan_iCCP_xmp.png",
                           "png/xmp_tags_orientation.png", "png/16-bit-grey-alpha.png"}) {
    SCOPED_TRACE(name);
    KIVLocalImageInfoRec r;
    ASSERT_EQ(Describe(r, sktest::TestDataPath(name)), 0);
    uint8_t* packet = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(KIVPNGLoadXMPPacket(nullptr, &r, &packet, &length, nullptr), 0);
    ASSERT_TRUE(packet);
    // The text is built from the returned length, so the test does not count on a closing zero
    // byte.
    const std::string text(reinterpret_cast<char*>(packet), length);
    EXPECT_NE(text.find("x:xmpmeta"), std::string::npos);
    // The caller owns the packet and releases it with free.
    std::free(packet);
  }
}

TEST(PNGModule, ReadsTheEmbeddedProfile) {
  const std::string path = sktest::TestDataPath("png/icc_profile_iCCP.png");
  SK_SKIP_WITHOUT_TESTDATA(path);
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, path), 0);
  uint8_t* data = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(KIVPNGLoadICCProfile(nullptr, &rec, &data, &length, nullptr), 0);
  // An ICC profile starts with a 128-byte header, so this check has to come before the signature
  // at byte 36 is compared.
  ASSERT_GT(length, 128u);
  EXPECT_EQ(std::memcmp(data + 36, "acsp", 4), 0);
  std::free(data);
  KIVLocalImageInfoRec plain;
  ASSERT_EQ(Describe(plain, sktest::TestDataPath("png/PNG_stub.png")), 0);
  // A file without a profile answers 1, which a caller can tell from a successful read.
  EXPECT_EQ(KIVPNGLoadICCProfile(nullptr, &plain, &data, &length, nullptr), 1);
}

// A hand-built text chunk and what reading it gives.
struct TextCase {
  const char* what;
  std::string chunk;
  int xmpStatus;          // of KIVPNGLoadXMPPacket
  const char* xmpText;    // expected packet, or null
  int iptcStatus;         // of KIVPNGLoadIPTCBlock
};

TEST(PNGModule, MetadataChunksReadAsStoredOrFailCleanly) {
  const std::string packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  // The keyword ends with a zero byte. It is added as a counted string, since a plain "\0" literal
  // would convert to an empty one.
  const std::string itxt = std::string(kKIVPNGXMPKeyword) + std::string(1, '\0');
  // Equal bytes deflate to a tiny fraction of their size, far past the ratio of ten that the case
  // needs.
  std::string bomb(200000, 'A');
  // In the deflated iTXt cases the four bytes after the keyword are the compression flag, the
  // method, and the zero bytes ending an empty language tag and an empty translated keyword. They
  // contain zeros, hence the explicit length 4. Status 5 is the answer when no block of that kind
  // is found.
  const TextCase cases[] = {
      {"plain iTXt", KIVPNGBuildXMPChunk(reinterpret_cast<const uint8_t*>(packet.data()), uint32_t(packet.size())), 0,
       packet.c_str(), 5},
      {"deflated iTXt", KIVPNGBuildChunk("iTXt", itxt + std::string("\x01\x00\x00\x00", 4) + Deflate(packet)), 0,
       packet.c_str(), 5},
      {"iTXt method 1", KIVPNGBuildChunk("iTXt", itxt + std::string("\x01\x01\x00\x00", 4) + Deflate(packet)), 10,
       nullptr, 5},
      {"inflates past ten times", KIVPNGBuildChunk("iTXt", itxt + std::string("\x01\x00\x00\x00", 4) + Deflate(bomb)),
       7, nullptr, 5},
      {"IPTC in tEXt", KIVPNGBuildChunk("tEXt", std::string(kKIVPNGIPTCKeyword) + std::string(1, '\0') + "1c0250"), 5,
       nullptr, 5},
      {"IPTC zTXt of another method",
       KIVPNGBuildChunk("zTXt", std::string(kKIVPNGIPTCKeyword) + std::string("\0\x01", 2) + Deflate("x")), 5, nullptr,
       5},
  };
  const std::string dir = sktest::MakeTempDir("text");
  const std::string base = SmallPNG(dir);
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir + "/case.png";
    sktest::WriteFile(path, WithChunksBeforeIEND(base, c.chunk));
    KIVLocalImageInfoRec rec;
    // Each case gets a fresh record, because a failed read changes what the record says about its
    // metadata.
    ASSERT_EQ(Describe(rec, path), 0);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(KIVPNGLoadXMPPacket(nullptr, &rec, &data, &length, nullptr), c.xmpStatus);
    if (c.xmpText) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), c.xmpText);
    }
    std::free(data);
    IPTCRec* iptc = nullptr;
    EXPECT_EQ(KIVPNGLoadIPTCBlock(nullptr, &rec, &iptc, nullptr), c.iptcStatus);
    delete iptc;
    // A failed read keeps the block out of use for the record.
    if (c.xmpStatus == 7 || c.xmpStatus == 10) {
      // Both flags start as true, so a false result must have been written by the call.
      bool hasIPTC = true, hasXMP = true;
      KIVPluginHaveIPTCFromRecord(nullptr, &rec, &hasIPTC, &hasXMP);
      EXPECT_FALSE(hasXMP);
      // The second read no longer repeats the error 7 or 10: the record has stopped offering the
      // block, so the call ends with 0.
      EXPECT_EQ(KIVPNGLoadXMPPacket(nullptr, &rec, &data, &length, nullptr), 0);
    }
  }
}

TEST(PNGModule, LaterPrefsChunksOverrideEarlierOnes) {
  const std::string dir = sktest::MakeTempDir("prefs");
  const std::string base = SmallPNG(dir);
  const std::string path = dir + "/prefs.png";
  const std::string first = KIVPNGBuildXIPChunk("<IMAGEPREFS><rating>2</rating><tag>1</tag></IMAGEPREFS>");
  const std::string second = KIVPNGBuildXIPChunk("<IMAGEPREFS><rating>5</rating></IMAGEPREFS>");
  sktest::WriteFile(path, WithChunksBeforeIEND(base, first + second));
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, path), 0);
  EXPECT_EQ(rec.rating, 5);
  // The second chunk has no tag element, so the value of the first one survives: chunks are merged
  // element by element, not replaced as a whole.
  EXPECT_TRUE(rec.tag);
}

TEST(PNGModule, BrokenFilesEndInAStatus) {
  const std::string dir = sktest::MakeTempDir("broken");
  const std::string base = SmallPNG(dir);
  struct Case {
    const char* what;
    std::string bytes;
    int infoStatus;
    int decodeStatus;
  };
  // Byte 8 is the top byte of the first chunk's length, which becomes 0x8000000D.
  std::string badLength = base;
  badLength[8] = char(0x80);  // IHDR length over 2^31 - 1
  // The decode names damage as damage (9); only a file it cannot read at all gives 5.
  const Case cases[] = {
      {"no IEND", base.substr(0, base.size() - 12), 5, 9},
      {"not PNG", "GIF89a" + base.substr(6), 5, 9},
      {"truncated image data", base.substr(0, 60), 5, 9},
      {"chunk length over the limit", badLength, 5, 9},
      {"empty", "", 5, 5},
  };
  // The truncated case keeps 60 bytes: 8 of signature, 25 of IHDR, 8 of IDAT length and type, and
  // 19 of image data.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir + "/broken.png";
    sktest::WriteFile(path, c.bytes);
    KIVLocalImageInfoRec rec;
    // An expectation rather than an assertion, since the decode is tried even when the description
    // failed; the path is already in the record.
    EXPECT_EQ(Describe(rec, path), c.infoStatus);
    KIVMacBitmap bitmap;
    EXPECT_EQ(KIVPNGLoadImage(nullptr, &rec, &bitmap, false), c.decodeStatus);
    VTFILE* file = vtfopen(path.c_str(), "rb");
    if (file) {
      bool accepts = true;
      const int probe = KIVPNGProbeFile(nullptr, file, path.c_str(), &accepts);
      if (probe == 0) {
        // Whether the probe accepts a file depends on the 8 signature bytes alone, so the files
        // with a missing IEND or a bad chunk length are still accepted.
        EXPECT_EQ(accepts, c.bytes.compare(0, 8, base, 0, 8) == 0);
      }
      // The probe leaves the file open, and closing it is up to the caller.
      vtfclose(file);
    }
  }
  // The exiv2 case broke a metadata parser; libpng reads its pixels. The vivo files
  // have every CRC zero, which libpng refuses for the critical chunks (as ImageMagick,
  // GdkPixbuf and libvips do), and their image data ends after the row's filter byte,
  // before its one pixel: damaged.
  const struct {
    const char* name;
    int decodeStatus;
  } files[] = {{"damaged/exiv2_issue_828_poc.png", 0},
               {"damaged/pillow_broken_data_stream.png", 9},
               {"png/vivo_eXIf.png", 9},
               {"png/vivo_legacy_raw_profile_exif.png", 9}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = sktest::TestDataPath(f.name);
    SK_SKIP_WITHOUT_TESTDATA(path);
    KIVLocalImageInfoRec rec;
    // The status is left out on purpose of the comparison: only the decode result is fixed for
    // these files.
    Describe(rec, path);
    KIVMacBitmap bitmap;
    EXPECT_EQ(KIVPNGLoadImageScaled(nullptr, &rec, &bitmap, 100, false), f.decodeStatus);
  }
}

TEST(PNGModule, InflateLimitsAndErrors) {
  const std::string small = Deflate(std::string(50, 'x'));
  uint8_t* out = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(KIVPNGInflate(reinterpret_cast<const uint8_t*>(small.data()), uint32_t(small.size()), &out, &length), 0);
  EXPECT_EQ(length, 50u);
  std::free(out);
  out = nullptr;
  const std::string big = Deflate(std::string(100000, 'x'));
  // The output would be far more than ten times the input, which ends with 7.
  EXPECT_EQ(KIVPNGInflate(reinterpret_cast<const uint8_t*>(big.data()), uint32_t(big.size()), &out, &length), 7);
  const std::string cut = small.substr(0, small.size() / 2);
  // A stream that stops early is not reported as an error: the status is 0 and the pointer null.
  // Callers must therefore test the pointer as well as the status.
  EXPECT_EQ(KIVPNGInflate(reinterpret_cast<const uint8_t*>(cut.data()), uint32_t(cut.size()), &out, &length), 0);
  EXPECT_EQ(out, nullptr);
  // The first byte, 'g' or 0x67, names compression method 7 in its low half, and zlib knows only
  // 8, so the header is rejected.
  EXPECT_EQ(KIVPNGInflate(reinterpret_cast<const uint8_t*>("garbage!"), 8, &out, &length), 7);
  EXPECT_EQ(KIVPNGInflate(nullptr, 8, &out, &length), 1);
}

}  // namespace
