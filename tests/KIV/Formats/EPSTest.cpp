// The EPS module on DOS binary EPS files built here: a TIFF preview written with
// libtiff (either byte order, RGB, grey, bilevel, separate planes) behind a
// PostScript section, decoded whole and scaled; metadata places that are absolute
// file offsets; and damaged headers ending in a status.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KIV/Formats/KIVEPS.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "tests/support/TestSupport.h"

// LeakSanitizer calls this hook at run time, and its result drops leak reports whose stack passes
// through fontconfig. Being weak, it gives way to a strong definition elsewhere in the link;
// "used" keeps it emitted although nothing here calls it.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// The defaults describe a 4x2 little-endian picture, 8-bit RGB with interleaved samples. An empty
// xmp leaves the packet's tag out of the TIFF.
struct Preview {
  bool bigEndian = false;
  uint16_t photometric = PHOTOMETRIC_RGB;
  uint16_t bits = 8;
  uint16_t samples = 3;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint32_t width = 4, height = 2;
  std::string xmp;
};

Preview Variant(bool bigEndian, uint16_t photometric = PHOTOMETRIC_RGB, uint16_t bits = 8, uint16_t samples = 3,
                uint16_t planar = PLANARCONFIG_CONTIG) {
  Preview p;
  p.bigEndian = bigEndian;
  p.photometric = photometric;
  p.bits = bits;
  p.samples = samples;
  p.planar = planar;
  return p;
}

// Pixel (x, y) of the test pattern: red grows with x, green with y, blue fixed.
uint8_t Sample(const Preview& p, uint32_t x, uint32_t y, int channel) {
  // One-sample pictures are a checkerboard of 0x00 and 0xFF, so the same values suit 1-bit and
  // 8-bit grey: (0, 0) is black, (1, 0) white.
  if (p.samples == 1) return (x + y) % 2 ? 0xFF : 0x00;
  // The casts wrap: red is 250 at x = 6 but 34 at x = 7 (290 - 256). Only the blue value is the
  // same at every place in a larger picture.
  const uint8_t rgb[3] = {uint8_t(40 * x + 10), uint8_t(100 * y + 20), 0x77};
  return rgb[channel];
}

std::string WriteTIFF(const Preview& p) {
  const std::string path = sktest::MakeTempDir("tiff") + "/preview.tif";
  // The mode letter fixes the file's byte order whatever the host's: "b" writes big-endian, "l"
  // little-endian.
  TIFF* tif = TIFFOpen(path.c_str(), p.bigEndian ? "wb" : "wl");
  EXPECT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, p.planar);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.height);
  // This tag takes a count and then a pointer. TIFFSetField is variadic and converts nothing, so
  // the cast must give the count the 32-bit type that libtiff reads.
  if (!p.xmp.empty()) TIFFSetField(tif, TIFFTAG_XMLPACKET, uint32_t(p.xmp.size()), p.xmp.data());
  // Bytes of one scanline. For width 4 that is 1 at one bit per pixel (rounded up), 12 for
  // interleaved RGB and 4 for a single plane of separate RGB.
  const size_t rowBytes = p.bits == 1 ? (p.width + 7) / 8 : size_t(p.width) * (p.planar == 2 ? 1 : p.samples);
  // Separate planes need one pass per sample. Interleaved data takes a single pass, where libtiff
  // ignores the plane number.
  for (uint16_t plane = 0; plane < (p.planar == 2 ? p.samples : 1); ++plane) {
    for (uint32_t y = 0; y < p.height; ++y) {
      std::vector<uint8_t> row(rowBytes, 0);
      for (uint32_t x = 0; x < p.width; ++x) {
        if (p.bits == 1) {
          // The leftmost pixel is the highest bit. Row 0 of the 4-pixel checkerboard has x = 1 and
          // x = 3 set, 0x40 | 0x10 = 0x50.
          if (Sample(p, x, y, 0)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
        } else if (p.planar == 2) {
          row[x] = Sample(p, x, y, plane);
        } else {
          for (uint16_t c = 0; c < p.samples; ++c) row[x * p.samples + c] = Sample(p, x, y, c);
        }
      }
      TIFFWriteScanline(tif, row.data(), y, plane);
    }
  }
  // Closing flushes the strips and writes the directory, so it must come before the file is read
  // back.
  TIFFClose(tif);
  return sktest::ReadFile(path);
}

// Overwrites four bytes in place, low byte first on any host; the string must already reach at +
// 4.
void Put32LE(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Header, PostScript section, then the TIFF section.
std::string EPS(const std::string& tiff) {
  // These 56 bytes follow the 30-byte header, so the TIFF section starts at file offset 86.
  const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 4 2\nshowpage\n";
  std::string eps(30, '\0');
  std::memcpy(eps.data(), kKIVEPSMagic, 4);
  Put32LE(eps, 4, 30);
  Put32LE(eps, 8, uint32_t(ps.size()));
  Put32LE(eps, 20, uint32_t(30 + ps.size()));
  Put32LE(eps, 24, uint32_t(tiff.size()));
  // A checksum field of 0xFFFF says that the header carries no checksum.
  eps[28] = eps[29] = char(0xFF);
  return eps + ps + tiff;
}

std::string WriteEPS(const std::string& bytes) {
  const std::string path = sktest::MakeTempDir("eps") + "/picture.eps";
  sktest::WriteFile(path, bytes);
  return path;
}

// Each test gets a fresh prefs and rec, but the loops within a test describe one file after
// another into the same rec, so values left from the previous file would show up as failures.
class EPSModule : public ::testing::Test {
 protected:
  // Sets the type code by hand, so no type detection is involved, and returns the module's status.
  // The load calls that follow depend on what this leaves in rec.
  int Describe(const std::string& path) {
    rec.SetPath(path);
    rec.typeCode = KIVFourCC("EPSF");
    return KIVEPSGetImageInfo(&prefs, &rec, nullptr);
  }
  // Red, green and blue of pixel (x, y).
  static std::vector<int> Pixel(const KIVBitmapBase& b, int x, int y) {
    // Going through pixelStride and channelStep lets the same code read interleaved and planar
    // bitmaps.
    const uint8_t* p = b.firstChannel + y * b.rowBytes + x * b.pixelStride;
    return {p[0], p[b.channelStep], p[2 * b.channelStep]};
  }
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
};

TEST_F(EPSModule, PreviewsDecodeInBothByteOrdersAndEveryColourKind) {
  struct Case {
    const char* name;
    Preview preview;
    bool colour;
  };
  const Case cases[] = {
      {"RGB II", Preview{}, true},
      {"RGB MM", Variant(true), true},
      {"grey 8-bit", Variant(false, PHOTOMETRIC_MINISBLACK, 8, 1), false},
      {"bilevel BlackIsZero", Variant(false, PHOTOMETRIC_MINISBLACK, 1, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Describe(WriteEPS(EPS(WriteTIFF(c.preview)))), 0);
    EXPECT_EQ(rec.imageWidth, 4);
    EXPECT_EQ(rec.imageHeight, 2);
    EXPECT_EQ(rec.previewWidth, 4);
    EXPECT_EQ(rec.bigEndian, c.preview.bigEndian);
    EXPECT_EQ(rec.isColor, c.colour);
    EXPECT_FALSE(rec.isUntouchedCameraFile);
    KIVMacBitmap bitmap;
    // Fatal checks here, because Pixel reads the bitmap's memory without any bounds test.
    ASSERT_EQ(KIVEPSLoadImage(&prefs, &rec, &bitmap, false), 0);
    ASSERT_EQ(bitmap.width, 4);
    ASSERT_EQ(bitmap.height, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        // A grey or bilevel picture is expected as three equal channels.
        const std::vector<int> want = c.colour ? std::vector<int>{Sample(c.preview, x, y, 0), Sample(c.preview, x, y, 1),
                                                                  Sample(c.preview, x, y, 2)}
                                               : std::vector<int>(3, Sample(c.preview, x, y, 0));
        EXPECT_EQ(Pixel(bitmap, x, y), want) << x << "," << y;
      }
  }
}

TEST_F(EPSModule, ScaledLoadsFitTheTarget) {
  Preview p;
  p.width = 64;
  p.height = 32;
  ASSERT_EQ(Describe(WriteEPS(EPS(WriteTIFF(p)))), 0);
  struct Case {
    int32_t target, width, height;
  };
  // The target bounds the longer side and the proportions stay: 64x32 at 16 gives 16x8. Zero means
  // full size, and 128 enlarges to 128x64.
  for (const Case& c : {Case{16, 16, 8}, Case{48, 48, 24}, Case{0, 64, 32}, Case{128, 128, 64}}) {
    SCOPED_TRACE(c.target);
    KIVMacBitmap bitmap;
    ASSERT_EQ(KIVEPSLoadImageScaled(&prefs, &rec, &bitmap, c.target, false), 0);
    EXPECT_EQ(bitmap.width, c.width);
    EXPECT_EQ(bitmap.height, c.height);
    // Blue is constant over the whole pattern, so scaling may blend neighbours without changing
    // it.
    EXPECT_EQ(Pixel(bitmap, 0, 0)[2], 0x77);
  }
}

// The XMP packet's place is recorded as an absolute file offset, so the TIFF
// structure layer reads it from the EPS file itself.
TEST_F(EPSModule, MetadataPlacesAreFileOffsets) {
  const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>eps preview</x:xmpmeta>";
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian);
    Preview p = Variant(bigEndian);
    p.xmp = xmp;
    const std::string file = EPS(WriteTIFF(p));
    ASSERT_EQ(Describe(WriteEPS(file)), 0);
    ASSERT_GT(rec.xmpOffset, 30u);
    // An offset counted from the TIFF section would fall 86 bytes short of the packet in the whole
    // file.
    EXPECT_EQ(file.substr(rec.xmpOffset, xmp.size()), xmp);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(KIVPluginTIFFLoadXMPPacket(&prefs, &rec, &data, &length, nullptr), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), xmp);
    // The packet's buffer belongs to the caller, who releases it with free.
    std::free(data);
  }
}

TEST_F(EPSModule, DamagedFilesEndInAStatus) {
  const std::string good = EPS(WriteTIFF(Preview{}));
  // Each call patches a fresh copy of the good file, so one header field is wrong at a time.
  auto with = [&](size_t at, uint32_t v) {
    std::string s = good;
    Put32LE(s, at, v);
    return s;
  };
  struct Case {
    const char* name;
    std::string bytes;
    int status;
  };
  // Offset 4 points back into the header, where the bytes 30, 0, 0, 0 are no TIFF byte-order mark.
  // The IFD0 case patches file offset 90: the section's start at 86 plus 4, where a TIFF keeps the
  // offset of its first directory. The cut at 22 falls inside the TIFF offset field at 20 to 23.
  const Case cases[] = {
      {"plain-text EPS", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 4 2\n", 9},
      {"three bytes", good.substr(0, 3), 5},
      {"TIFF length 0", with(24, 0), 9},
      {"TIFF offset 0", with(20, 0), 9},
      {"TIFF offset past the end", with(20, 0x7FFFFFF0), 9},
      {"section that is not TIFF", with(20, 4), 9},
      {"IFD0 outside the file", with(good.size() - std::string(WriteTIFF(Preview{})).size() + 4, 0x7FFFFFF0), 9},
      {"header cut inside", good.substr(0, 22), 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(WriteEPS(c.bytes)), c.status);
  }

  // A section length past the end of the file: what is there is read, not the length.
  ASSERT_EQ(Describe(WriteEPS(with(24, 0xFFFFFF00))), 0);
  // Shared by the loads below: the first fills it, so null pixels after the failed one show that
  // the earlier picture was dropped too.
  KIVMacBitmap bitmap;
  EXPECT_EQ(KIVEPSLoadImage(&prefs, &rec, &bitmap, false), 0);
  // The preview cut short: the decoder's status, the bitmap gone.
  ASSERT_EQ(Describe(WriteEPS(good.substr(0, good.size() - 10))), 0);
  // Describing the shortened file still succeeds; the loss only shows once the pixels are decoded.
  EXPECT_NE(KIVEPSLoadImage(&prefs, &rec, &bitmap, false), 0);
  EXPECT_EQ(bitmap.pixels, nullptr);
  // Separate planes: an unsupported variant.
  ASSERT_EQ(Describe(WriteEPS(EPS(WriteTIFF(Variant(false, PHOTOMETRIC_RGB, 8, 3, PLANARCONFIG_SEPARATE))))), 0);
  EXPECT_EQ(KIVEPSLoadImage(&prefs, &rec, &bitmap, false), 3);
}

TEST_F(EPSModule, RegistrationAndThumbnailSlots) {
  KIVPluginInfo info{};
  KIVPluginProcs procs{};
  EXPECT_EQ(KIVEPSPluginInit(&prefs, nullptr, &procs), 1);
  EXPECT_EQ(KIVEPSPluginInit(&prefs, &info, nullptr), 1);
  ASSERT_EQ(KIVEPSPluginInit(&prefs, &info, &procs), 0);
  EXPECT_EQ(info.typeCode, KIVFourCC("EPSF"));
  EXPECT_EQ(procs.GetImageInfo, &KIVEPSGetImageInfo);
  EXPECT_EQ(procs.UpdateIPTC, nullptr);
  EXPECT_EQ(procs.SaveBitmapAsFile, nullptr);

  ASSERT_EQ(Describe(WriteEPS(EPS(WriteTIFF(Preview{})))), 0);
  // Starts as the opposite of the expected answer, so the call must really write it. The later
  // CanPreview check works likewise, since answer is false by then.
  bool answer = true;
  ASSERT_EQ(procs.HaveThumbnail(&prefs, &rec, &answer), 0);
  EXPECT_FALSE(answer);
  KIVMacBitmap bitmap;
  EXPECT_EQ(procs.LoadThumbnail(&prefs, &rec, &bitmap, 128), 13);
  ASSERT_EQ(procs.CanUpdateIPTC(&prefs, &rec, &answer), 0);
  EXPECT_FALSE(answer);
  ASSERT_EQ(procs.CanPreview(&prefs, &rec, &answer), 0);
  EXPECT_TRUE(answer);
}

}  // namespace
