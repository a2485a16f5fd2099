// The JPEG codec: frame size, DCT-scaled decoding, component layouts, damaged data,
// and the quality search of the size-limited writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatusText.h"
#include "tests/KIV/Formats/JPEGTestUtil.h"
#include "tests/support/TestSupport.h"

using namespace jpegtest;

namespace {

struct RGB {
  int r, g, b;
};

RGB PixelAt(const KIVBitmapBase& b, int x, int y) {
  const uint8_t* p = b.firstChannel + ptrdiff_t(y) * b.rowBytes + ptrdiff_t(x) * b.pixelStride;
  return {p[0], p[b.channelStep], p[2 * b.channelStep]};
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The scale factor a size-limited write picked, found by re-encoding at each factor.
int ScaleOfFile(KIVMacBitmap& b, const std::string& written, int maxScale) {
  for (int s = 1; s <= maxScale; ++s) {
    uint8_t* block = nullptr;
    size_t size = 0;
    if (KIVBasicJPEGCompressToMemory(&b, &block, &size, -s, false, true, true) != 0) return -1;
    const bool same = size == written.size() && std::memcmp(block, written.data(), size) == 0;
    std::free(block);
    if (same) return s;
  }
  return -1;
}

}  // namespace

TEST(JPEGCodec, ScalesA4000x3000ImageThroughTheDCTAndTheScaler) {
  const std::string jpeg = EncodeGradient(4000, 3000, 50);
  ASSERT_FALSE(jpeg.empty());
  struct Case {
    int32_t target, w, h;
  } cases[] = {{1000, 1000, 750}, {900, 900, 675}, {6000, 6000, 4500}, {0, 4000, 3000}, {500, 500, 375}};
  for (const Case& c : cases) {
    KIVMacBitmap b;
    ASSERT_EQ(DecompressJPEG(Bytes(jpeg), jpeg.size(), &b, c.target), kKIVOK) << c.target;
    EXPECT_EQ(b.width, c.w) << c.target;
    EXPECT_EQ(b.height, c.h) << c.target;
  }
  // The exact 1/4 reduction is the library's own output, not a resample: its
  // gradient keeps the blocks' average at every fourth column.
  KIVMacBitmap quarter;
  ASSERT_EQ(DecompressJPEG(Bytes(jpeg), jpeg.size(), &quarter, 1000), kKIVOK);
  const RGB p = PixelAt(quarter, 10, 10);
  EXPECT_NEAR(p.r, 41, 3);
  EXPECT_NEAR(p.g, 41, 3);
}

TEST(JPEGCodec, AScaledDecodeIsTheDCTSizeThroughTheScaler) {
  // The decoder's rows go straight to the scaler: the same pixels as decoding at
  // the DCT size and scaling that bitmap, whichever way each side goes.
  struct Case {
    int32_t w, h, target, dctTarget;  // dctTarget 0: the full size
  } cases[] = {{1000, 750, 300, 500}, {480, 640, 100, 160}, {200, 150, 500, 0}, {640, 48, 100, 160}};
  for (const Case& c : cases) {
    const std::string jpeg = EncodeGradient(c.w, c.h, 75);
    KIVMacBitmap scaled, decoded;
    ASSERT_EQ(DecompressJPEG(Bytes(jpeg), jpeg.size(), &scaled, c.target), kKIVOK) << c.w;
    ASSERT_EQ(DecompressJPEG(Bytes(jpeg), jpeg.size(), &decoded, c.dctTarget), kKIVOK) << c.w;
    KIVMacBitmap expected(scaled.width, scaled.height, 32, 0u);
    ASSERT_EQ(KIVScaleBitmap(&decoded, &expected), kKIVOK);
    int differing = 0;
    for (int y = 0; y < scaled.height; ++y)
      for (int x = 0; x < scaled.width; ++x) {
        const RGB a = PixelAt(scaled, x, y), b = PixelAt(expected, x, y);
        differing += a.r != b.r || a.g != b.g || a.b != b.b;
      }
    EXPECT_EQ(differing, 0) << c.w << "x" << c.h << " to " << c.target;
  }
}

TEST(JPEGCodec, ANegativeTargetStopsAtTheCoarsestDCTScaleThatCoversIt) {
  // The caller scales the rest itself: never below the size the box asks on either
  // side, never above the photo's own, and never resampled.
  struct Case {
    int32_t w, h, target, outW, outH;
  } cases[] = {
      {4000, 3000, -1000, 1000, 750},  // exactly a quarter
      {4000, 3000, -1001, 2000, 1500}, // a pixel more than a quarter: a half
      {4000, 3000, -999, 1000, 750},   {4000, 3000, -400, 500, 375},   // at most an eighth
      {4000, 3000, -100, 500, 375},    {4000, 3000, -2500, 4000, 3000}, // above a half: whole
      {4000, 3000, -6000, 4000, 3000},                                  // never enlarged
      {3000, 4000, -1000, 750, 1000},                                   // upright
      {1001, 751, -125, 126, 94},      // the library rounds an odd side up
  };
  for (const Case& c : cases) {
    const std::string jpeg = EncodeGradient(c.w, c.h, 60);
    KIVMacBitmap b;
    ASSERT_EQ(DecompressJPEG(Bytes(jpeg), jpeg.size(), &b, c.target), kKIVOK) << c.w << "x" << c.h << " " << c.target;
    EXPECT_EQ(b.width, c.outW) << c.w << "x" << c.h << " " << c.target;
    EXPECT_EQ(b.height, c.outH) << c.w << "x" << c.h << " " << c.target;
  }
  // The same pixels as a decode whose target is that DCT size exactly.
  const std::string jpeg = EncodeGradient(4000, 3000, 60);
  KIVMacBitmap dct, exact;
  ASSERT_EQ(DecompressJPEG(Bytes(jpeg), jpeg.size(), &dct, -700), kKIVOK);
  ASSERT_EQ(DecompressJPEG(Bytes(jpeg), jpeg.size(), &exact, 1000), kKIVOK);
  ASSERT_EQ(dct.width, exact.width);
  ASSERT_EQ(dct.height, exact.height);
  int differing = 0;
  for (int y = 0; y < dct.height; ++y)
    for (int x = 0; x < dct.width; ++x) {
      const RGB a = PixelAt(dct, x, y), b = PixelAt(exact, x, y);
      differing += a.r != b.r || a.g != b.g || a.b != b.b;
    }
  EXPECT_EQ(differing, 0);
}

TEST(JPEGCodec, GreyAndCMYKBecomeRGB) {
  const uint8_t grey[4] = {77, 0, 0, 0};
  const std::string g = EncodeFlat(16, 16, 1, grey);
  KIVMacBitmap gb;
  ASSERT_EQ(DecompressJPEG(Bytes(g), g.size(), &gb, 0), kKIVOK);
  RGB p = PixelAt(gb, 5, 5);
  EXPECT_EQ(p.r, p.g);
  EXPECT_EQ(p.g, p.b);
  EXPECT_NEAR(p.r, 77, 1);

  // Stored inverted: K = 255 means no black ink, so C, M, Y come through as R, G, B.
  const uint8_t cmyk[4] = {200, 100, 50, 255};
  const std::string c = EncodeFlat(16, 16, 4, cmyk);
  KIVMacBitmap cb;
  ASSERT_EQ(DecompressJPEG(Bytes(c), c.size(), &cb, 0), kKIVOK);
  p = PixelAt(cb, 3, 3);
  EXPECT_NEAR(p.r, 200, 2);
  EXPECT_NEAR(p.g, 100, 2);
  EXPECT_NEAR(p.b, 50, 2);
  // Half the black: every channel halves.
  const uint8_t half[4] = {200, 100, 50, 128};
  const std::string h = EncodeFlat(16, 16, 4, half);
  ASSERT_EQ(DecompressJPEG(Bytes(h), h.size(), &cb, 8), kKIVOK);
  p = PixelAt(cb, 3, 3);
  EXPECT_NEAR(p.r, 100, 2);
  EXPECT_NEAR(p.g, 50, 2);
  EXPECT_NEAR(p.b, 25, 2);
}

TEST(JPEGCodec, DamagedDataDecodesAsFarAsItGoesOrFailsCleanly) {
  const std::string jpeg = EncodeGradient(256, 192);
  KIVMacBitmap b;
  // Cut in the middle of the scan: the missing rows are filled, the size stays.
  for (size_t cut : {jpeg.size() / 2, jpeg.size() - 3, size_t(700)}) {
    EXPECT_EQ(DecompressJPEG(Bytes(jpeg), cut, &b, 0), kKIVOK) << cut;
    EXPECT_EQ(b.width, 256);
    EXPECT_EQ(b.height, 192);
  }
  // Cut inside the header, empty data, not JPEG at all.
  EXPECT_EQ(DecompressJPEG(Bytes(jpeg), 40, &b, 0), kKIVBadJPEGData);
  EXPECT_EQ(DecompressJPEG(Bytes(jpeg), 0, &b, 0), kKIVBadArgument);
  const std::string junk(300, 'x');
  EXPECT_EQ(DecompressJPEG(Bytes(junk), junk.size(), &b, 0), kKIVBadJPEGData);
  EXPECT_EQ(DecompressJPEG(nullptr, 10, &b, 0), kKIVBadArgument);
}

TEST(JPEGCodec, FrameSizeFromMarkers) {
  const std::string jpeg = EncodeGradient(123, 45);
  uint16_t w = 0, h = 0;
  ASSERT_EQ(KIVBasicJPEGGetSizeFromMemory(Bytes(jpeg), jpeg.size(), &w, &h), kKIVOK);
  EXPECT_EQ(w, 123);
  EXPECT_EQ(h, 45);
  // Restart interval and a Huffman table before the frame are stepped over.
  const std::string dri = WithSegments(jpeg, Segment(0xDD, BE16(4)) + Segment(0xC4, std::string(20, '\0')));
  ASSERT_EQ(KIVBasicJPEGGetSizeFromMemory(Bytes(dri), dri.size(), &w, &h), kKIVOK);
  EXPECT_EQ(w, 123);
  // A scan before any frame header.
  const std::string sos = WithSegments(jpeg, Segment(0xDA, std::string(10, '\0')));
  EXPECT_EQ(KIVBasicJPEGGetSizeFromMemory(Bytes(sos), sos.size(), &w, &h), kKIVBadJPEGData);
  // A damaged thumbnail whose segment lengths run off the end stops at its end.
  const std::string runaway = (jpeg.substr(0, 2) + Segment(0xE1, std::string(30, '\0'))).substr(0, 20);
  EXPECT_EQ(KIVBasicJPEGGetSizeFromMemory(Bytes(runaway), runaway.size(), &w, &h), kKIVBadJPEGData);
  for (size_t cut = 0; cut < 40; ++cut)
    EXPECT_NE(KIVBasicJPEGGetSizeFromMemory(Bytes(jpeg), cut, &w, &h), kKIVOK) << cut;

  const std::string dir = sktest::MakeTempDir();
  const std::string path = dir + "/f.jpg";
  sktest::WriteFile(path, std::string(100, 'j') + dri);
  VTFILE* file = vtfopen(path.c_str(), "rb", false, false);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(KIVBasicJPEGGetSize(file, 100, &w, &h), kKIVOK);
  EXPECT_EQ(h, 45);
  EXPECT_EQ(KIVBasicJPEGGetSize(file, 0, &w, &h), kKIVBadJPEGData);
  vtfclose(file);
  sktest::WriteFile(path, jpeg.substr(0, 30));
  file = vtfopen(path.c_str(), "rb", false, false);
  EXPECT_EQ(KIVBasicJPEGGetSize(file, 0, &w, &h), kKIVFileError);
  vtfclose(file);
}

// A start of image whose first byte is a zero (Minolta's maker-note previews) reads
// and decodes while a marker follows it; the file itself is left as it is. Any other
// first byte, or a zero not followed by a marker, is no JPEG.
TEST(JPEGCodec, StartWithAZeroFirstByte) {
  const std::string jpeg = EncodeGradient(64, 48);
  struct Case {
    const char* name;
    std::string bytes;
    bool reads;
  };
  const std::vector<Case> cases{{"0xFF 0xD8", jpeg, true},
                                {"0x00 0xD8", std::string(1, '\0') + jpeg.substr(1), true},
                                {"0x01 0xD8", std::string(1, '\1') + jpeg.substr(1), false},
                                {"0x00 0xD8, no marker after", std::string("\0\xD8\0", 3) + jpeg.substr(3), false}};
  const std::string dir = sktest::MakeTempDir();
  for (const Case& c : cases) {
    uint16_t w = 0, h = 0;
    EXPECT_EQ(KIVBasicJPEGGetSizeFromMemory(Bytes(c.bytes), c.bytes.size(), &w, &h) == kKIVOK, c.reads) << c.name;
    const std::string path = dir + "/z.jpg";
    sktest::WriteFile(path, "junk" + c.bytes);
    VTFILE* file = vtfopen(path.c_str(), "rb", false, false);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(KIVBasicJPEGGetSize(file, 4, &w, &h) == kKIVOK, c.reads) << c.name;
    vtfclose(file);
    if (!c.reads) continue;
    EXPECT_EQ(w, 64) << c.name;
    KIVMacBitmap b;
    EXPECT_EQ(KIVBasicJPEGLoadImage(path.c_str(), 4, c.bytes.size(), &b, 32), kKIVOK) << c.name;
    EXPECT_EQ(b.width, 32) << c.name;
    EXPECT_EQ(sktest::ReadFile(path), "junk" + c.bytes) << c.name;
  }
}

// The largest block asked of malloc while `gWatchMalloc` is set, where a sanitizer
// reports allocations (the tests' own builds).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));
namespace {
bool gWatchMalloc = false;
size_t gLargestMalloc = 0;
void OnMalloc(const volatile void*, size_t size) {
  if (gWatchMalloc && size > gLargestMalloc) gLargestMalloc = size;
}
void OnFree(const volatile void*) {}
}  // namespace

TEST(JPEGCodec, LoadsFromFilesAndTellsCompleteness) {
  const std::string jpeg = EncodeGradient(64, 48);
  const std::string dir = sktest::MakeTempDir();
  const std::string path = dir + "/a.jpg";
  sktest::WriteFile(path, "junk" + jpeg);
  KIVMacBitmap b;
  EXPECT_EQ(KIVBasicJPEGLoadImage(path.c_str(), 4, 0, &b, 32), kKIVOK);
  EXPECT_EQ(b.width, 32);
  EXPECT_EQ(b.height, 24);
  EXPECT_EQ(KIVBasicJPEGLoadImage(path.c_str(), 4, jpeg.size() + 10, &b, 0), kKIVFileError);
  // A length a damaged header claims is refused before a block of that size is made.
  const bool watched = __sanitizer_install_malloc_and_free_hooks &&
                       __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  gWatchMalloc = true;
  EXPECT_EQ(KIVBasicJPEGLoadImage(path.c_str(), 4, 0xFF000000u, &b, 0), kKIVFileError);
  gWatchMalloc = false;
  if (watched) EXPECT_LT(gLargestMalloc, size_t(1) << 20);
  EXPECT_EQ(KIVBasicJPEGLoadImage((dir + "/none.jpg").c_str(), 0, 0, &b, 0), kKIVFileError);
  bool complete = false;
  ASSERT_EQ(KIVBasicJPEGIsComplete(path.c_str(), &complete), kKIVOK);
  EXPECT_TRUE(complete);
  sktest::WriteFile(path, jpeg.substr(0, jpeg.size() - 1));
  ASSERT_EQ(KIVBasicJPEGIsComplete(path.c_str(), &complete), kKIVOK);
  EXPECT_FALSE(complete);
  EXPECT_EQ(KIVBasicJPEGIsComplete((dir + "/none.jpg").c_str(), &complete), kKIVFileError);
}

TEST(JPEGCodec, SizeLimitedWriterFindsTheFinestFittingScale) {
  KIVMacBitmap b = MakeGradient(200, 150);
  const std::string dir = sktest::MakeTempDir();
  const std::string path = dir + "/out.jpg";
  // Quality 50 is scale 10; a generous limit ends at scale 1.
  ASSERT_EQ(KIVBasicJPEGSaveBitmap(&b, path.c_str(), 50, 10000000, false, true, true, nullptr), kKIVOK);
  EXPECT_EQ(ScaleOfFile(b, sktest::ReadFile(path), 10), 1);
  // A limit below every output writes scale 10 whatever its size.
  ASSERT_EQ(KIVBasicJPEGSaveBitmap(&b, path.c_str(), 50, 10, false, true, true, nullptr), kKIVOK);
  EXPECT_EQ(ScaleOfFile(b, sktest::ReadFile(path), 10), 10);
  // A limit between: the file fits and the next finer scale would not.
  uint8_t* block = nullptr;
  size_t size5 = 0, size4 = 0;
  ASSERT_EQ(KIVBasicJPEGCompressToMemory(&b, &block, &size5, -5, false, true, true), kKIVOK);
  std::free(block);
  ASSERT_EQ(KIVBasicJPEGCompressToMemory(&b, &block, &size4, -4, false, true, true), kKIVOK);
  std::free(block);
  ASSERT_LT(size5, size4);
  ASSERT_EQ(KIVBasicJPEGSaveBitmap(&b, path.c_str(), 50, int32_t(size5), false, true, true, nullptr), kKIVOK);
  EXPECT_EQ(ScaleOfFile(b, sktest::ReadFile(path), 10), 5);
  // The bitmap's own writer goes the same way; bad arguments write nothing.
  EXPECT_EQ(b.SaveJPEG(path.c_str(), 100, 1000, false, true, true), kKIVOK);
  EXPECT_EQ(KIVBasicJPEGSaveBitmap(&b, path.c_str(), 101, 0, false, true, true, nullptr), kKIVBadArgument);
  EXPECT_EQ(KIVBasicJPEGSaveBitmap(&b, (dir + "/no/such/dir.jpg").c_str(), 80, 0, false, true, true, nullptr),
            kKIVFileError);
}

TEST(JPEGCodec, MarkerSegmentsAreWrittenInOrder) {
  KIVMacBitmap b = MakeGradient(16, 16);
  const std::string com = Segment(0xFE, "hello");
  const std::string app = Segment(0xEC, "Ducky");
  KIVJPEGMarkerSegment markers[4] = {{Bytes(com), uint32_t(com.size())}, {},
                                     {Bytes(app), uint32_t(app.size())}, {Bytes(app), 3}};
  uint8_t* block = nullptr;
  size_t size = 0;
  ASSERT_EQ(KIVBasicJPEGCompress(nullptr, &b, &block, &size, 80, false, false, false, markers), kKIVOK);
  const std::string out(reinterpret_cast<char*>(block), size);
  std::free(block);
  const size_t a = out.find(com), c = out.find(app);
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, c);
  EXPECT_EQ(out.find(app, c + 1), std::string::npos);
}

TEST(JPEGCodec, ThumbnailUnderALimitAndJFIFLength) {
  KIVMacBitmap b = MakeGradient(300, 200);
  uint8_t* block = nullptr;
  size_t size = 0;
  EXPECT_FALSE(KIVBasicJPEGMakeThumbnail(10, &b, &block, &size));
  EXPECT_EQ(block, nullptr);
  ASSERT_TRUE(KIVBasicJPEGMakeThumbnail(100000, &b, &block, &size));
  EXPECT_LE(size, 100000u);
  std::free(block);

  std::string jfif = "JFIF";
  jfif += '\0';
  jfif += std::string(9, '\1');
  const std::string withJFIF = WithSegments(EncodeGradient(8, 8), Segment(0xE0, jfif));
  EXPECT_EQ(KIVBasicJPEGGetJFIFLength(Bytes(withJFIF), withJFIF.size()), 2u + 2 + 2 + jfif.size());
  const std::string plain = StripJFIF(EncodeGradient(8, 8));
  EXPECT_EQ(KIVBasicJPEGGetJFIFLength(Bytes(plain), plain.size()), 2u);
  EXPECT_EQ(KIVBasicJPEGGetJFIFLength(Bytes(withJFIF), 12), 2u);
  EXPECT_EQ(KIVBasicJPEGGetJFIFLength(reinterpret_cast<const uint8_t*>("GIF89a"), 6), 0u);
}
