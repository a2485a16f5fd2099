// The 1/8 decode from DC coefficients held against libjpeg-turbo's own 1/8 decode:
// pixel for pixel on made files of every sampling it takes (a 4:2:0 file's chroma
// through the library's 2x2 IDCT), in one to eight shares, on every camera JPEG;
// every file it does not take (progressive, RGB, damage) left to the
// library, whose result the program then gives. Restart markers, out of turn, missing
// or in place, too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVJPEGEighth.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVStatusText.h"
#include "tests/KIV/Formats/JPEGTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

// Compresses patterned pictures in memory with libjpeg, damages or edits the bytes of some, and
// has the DC decode and the library decode each one for comparison. A comparison returns a text of
// what differs and, apart from it, a flag telling whether the DC decode took the file, so a test
// can ask both that the pictures agree and who made them. The editing helpers work on the finished
// file and find their places by searching for marker bytes. The last test puts the JPEGs of the
// test data trees through the same comparison.
const uint8_t* EighthBytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The tests fill this by position, so a new field belongs at the end: one put in between would
// shift the values of the longer lists without an error. An empty list gives 640 x 480, 4:2:2,
// quality 90.
struct Made {
  int w = 640, h = 480;
  // Sampling factors of luma only; chroma stays at the library's default of 1x1. So 2,1 is 4:2:2,
  // 2,2 is 4:2:0 and 4,1 is 4:1:1.
  int lumaH = 2, lumaV = 1;
  bool grey = false;
  int quality = 90;
  bool optimise = false;
  bool progressive = false;
  unsigned restartRows = 0;
  bool rgb = false;
  bool arithmetic = false;
  unsigned restartMCUs = 0;
};

// Noise over gradients and edges: codes of every length, as a photo's.
std::string MakeJPEG(const Made& m) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The standard handler ends the process on an error, so a combination the library refuses stops
  // the whole test program.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  // With a null buffer the library allocates one itself and may replace it as it grows. The
  // pointer and size are valid only after jpeg_finish_compress, and the buffer is ours to free.
  jpeg_mem_dest(&c, &mem, &memSize);
  c.image_width = m.w;
  c.image_height = m.h;
  c.input_components = m.grey ? 1 : 3;
  c.in_color_space = m.grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  // Must follow jpeg_set_defaults, which chooses YCbCr for RGB input.
  if (m.rgb) jpeg_set_colorspace(&c, JCS_RGB);
  // TRUE holds the quantiser steps to 255, as baseline needs: at quality 10 a table entry of 99
  // would otherwise become 495.
  jpeg_set_quality(&c, m.quality, TRUE);
  if (!m.grey && !m.rgb) {
    c.comp_info[0].h_samp_factor = m.lumaH;
    c.comp_info[0].v_samp_factor = m.lumaV;
  }
  c.optimize_coding = m.optimise ? TRUE : FALSE;
  c.arith_code = m.arithmetic ? TRUE : FALSE;
  c.restart_in_rows = int(m.restartRows);
  // The interval counts MCUs. It holds only while restartRows is 0, since the library works out
  // the interval anew from a row count above 0.
  if (m.restartMCUs) c.restart_interval = m.restartMCUs;
  // The scan script is built from the components and colour space, so these must be settled
  // before.
  if (m.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(m.w) * 3);
  uint32_t seed = 12345;
  while (c.next_scanline < c.image_height) {
    const int y = int(c.next_scanline);
    for (int x = 0; x < m.w; ++x) {
      seed = seed * 1103515245u + 12345u;
      // Bits 16 to 21 of the generator give -32 to 31. The fixed seed and the wrapping unsigned
      // arithmetic make the same file on every run.
      const int noise = int((seed >> 16) & 63) - 32;
      // A checkerboard of 37 x 23 pixels: x = 40, y = 10 gives 1 + 0, so 90. Neither side is a
      // multiple of 8, so edges also fall inside blocks.
      const int edge = ((x / 37 + y / 23) & 1) ? 90 : 0;
      // The gradient gives 0 to 127, so the sum runs from -32 to 127 + 90 + 31 = 248. The clamp
      // matters at the low end, where -32 would wrap to 224.
      for (int k = 0; k < 3; ++k)
        row[size_t(x) * 3 + size_t(k)] = uint8_t(std::clamp((x * (k + 1) + y * (3 - k)) % 256 / 2 + edge + noise, 0, 255));
    }
    // Packs the green samples to one byte a pixel in place. The read position 3x + 1 is always
    // ahead of the write position x, so no sample is overwritten before it is read.
    if (m.grey)
      for (int x = 0; x < m.w; ++x) row[size_t(x)] = row[size_t(x) * 3 + 1];
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out(reinterpret_cast<char*>(mem), memSize);
  std::free(mem);
  return out;
}

// The segment length counts its own two bytes but not the marker: with three components it is 12,
// and the data starts at p + 14. This is a byte search, not a walk over segments, so the headers
// must hold no earlier FF DA pair.
size_t EntropyStartOf(const std::string& j) {
  for (size_t p = 2; p + 3 < j.size(); ++p)
    if (uint8_t(j[p]) == 0xFF && uint8_t(j[p + 1]) == 0xDA)
      return p + 2 + ((size_t(uint8_t(j[p + 2])) << 8) | uint8_t(j[p + 3]));
  return std::string::npos;
}

// Sixteen one bits and more in the middle of the data: no code of the standard tables.
std::string WithBadCode(std::string j) {
  const size_t start = EntropyStartOf(j);
  const size_t at = start + (j.size() - start) / 2;
  // The zero after each FF marks it as data, so the decoder sees 24 one bits and no marker. The
  // length is given because the literal holds zero bytes.
  j.replace(at, 6, std::string("\xFF\x00\xFF\x00\xFF\x00", 6));
  return j;
}

// Relies on the file ending in the two-byte end of image marker.
std::string WithBeforeEnd(std::string j, const std::string& bytes) { return j.insert(j.size() - 2, bytes); }

std::string EighthInserted(std::string j, size_t at, const std::string& bytes) { return j.insert(at, bytes); }

// The n-th restart marker of the scan (0 the first).
size_t RestartAt(const std::string& j, int n) {
  // In entropy data a plain FF is followed by 00, so FF D0 to FF D7 can only be a marker. The
  // count n drops only on a match, as it stands last in the condition. Callers use the result
  // unchecked, so the marker must exist.
  for (size_t p = EntropyStartOf(j); p + 1 < j.size(); ++p)
    if (uint8_t(j[p]) == 0xFF && uint8_t(j[p + 1]) >= 0xD0 && uint8_t(j[p + 1]) <= 0xD7 && n-- == 0) return p;
  return std::string::npos;
}

// Only the numbers change places; the segments stay where they are. For n = 40 these are RST0 and
// RST1.
std::string WithRestartsSwapped(std::string j, int n) {
  std::swap(j[RestartAt(j, n) + 1], j[RestartAt(j, n + 1) + 1]);
  return j;
}

// Takes out a marker with the data after it, so the numbering jumps: without marker 50 (RST2),
// RST1 is followed by RST3.
std::string WithoutRestartSegment(std::string j, int n) {
  const size_t a = RestartAt(j, n), b = RestartAt(j, n + 1);
  return j.erase(a, b - a);
}

// Bytes cut from the start of the segment after the n-th marker.
std::string WithSegmentCut(std::string j, int n, size_t count) { return j.erase(RestartAt(j, n) + 2, count); }

std::string WithIntervalOf(std::string j, uint16_t interval) {
  for (size_t p = 2; p + 5 < j.size(); ++p)
    if (uint8_t(j[p]) == 0xFF && uint8_t(j[p + 1]) == 0xDD) {
      // After the marker and the two length bytes comes the interval, high byte first. The scan
      // itself stays as it was, so header and markers disagree.
      j[p + 4] = char(interval >> 8);
      j[p + 5] = char(interval & 0xFF);
      break;
    }
  return j;
}


// The library's decode against the DC decode in `shares` shares (whether it took the
// file in *took) and the program's choice; what differs, empty when all agree. A box
// of 1 asks the library for its bare 1/8 decode.
std::string AgainstLibrary(const std::string& j, int32_t target, int shares, bool* took) {
  return jpegtest::AgainstSingleDecode(j, target, &KIVJPEGDecodeEighth, "DC decode", shares, took);
}

}  // namespace

TEST(JPEGEighth, MadeFilesDecodeAsTheLibraryDoesInAnyShares) {
  const std::string s422 = MakeJPEG({});
  // 40 x 30 MCUs in sevens make 172 segments and 171 markers, enough for the marker numbers used
  // below.
  const std::string rst420 = MakeJPEG({640, 480, 2, 2, false, 90, false, false, 0, false, false, 7});
  struct Case {
    std::string name, jpeg;
    int takes;  // 1: the DC decode takes it, 0: it leaves it to the library, -1: either
  } cases[] = {
      {"4:2:2", s422, 1},
      {"4:4:4", MakeJPEG({640, 480, 1, 1}), 1},
      {"4:4:0", MakeJPEG({640, 480, 1, 2}), 1},
      {"4:1:1", MakeJPEG({640, 480, 4, 1}), 1},
      {"grey", MakeJPEG({640, 480, 1, 1, true}), 1},
      {"4:2:2, odd sizes", MakeJPEG({333, 211, 2, 1}), 1},
      {"4:4:4, one pixel", MakeJPEG({1, 1, 1, 1}), 1},
      {"4:2:2, 7 x 9", MakeJPEG({7, 9, 2, 1}), 1},
      {"grey, odd sizes", MakeJPEG({101, 67, 1, 1, true}), 1},
      {"4:2:2 at quality 100", MakeJPEG({640, 480, 2, 1, false, 100}), 1},
      {"4:2:2 at quality 10", MakeJPEG({640, 480, 2, 1, false, 10}), 1},
      {"4:2:2 with optimised tables", MakeJPEG({640, 480, 2, 1, false, 95, true}), 1},
      {"bytes left over before the end", WithBeforeEnd(s422, "\x12\x34\x56"), 1},
      {"fill bytes before the end", WithBeforeEnd(s422, "\xFF\xFF"), 1},
      {"the end of image cut off", s422.substr(0, s422.size() - 2), 1},
      {"a comment after the scan", WithBeforeEnd(s422, std::string("\xFF\xFE\x00\x04hi", 6)), 0},
      {"4:2:0, its chroma scaled by the IDCT at 2x2", MakeJPEG({640, 480, 2, 2}), 1},
      {"4:2:0, odd sizes", MakeJPEG({333, 211, 2, 2}), 1},
      {"4:2:0 at quality 100", MakeJPEG({640, 480, 2, 2, false, 100}), 1},
      {"4:2:0 at quality 20", MakeJPEG({640, 480, 2, 2, false, 20}), 1},
      {"luma 4x2, chroma scaled at 2x2 and repeated", MakeJPEG({640, 480, 4, 2}), 1},
      {"progressive", MakeJPEG({640, 480, 2, 1, false, 90, false, true}), 0},
      {"restart markers each MCU row", MakeJPEG({640, 480, 2, 1, false, 90, false, false, 1}), 1},
      {"restart markers every 7 MCUs, 4:2:0", rst420, 1},
      {"restart markers every 5 MCUs, grey, odd sizes", MakeJPEG({331, 97, 1, 1, true, 90, false, false, 0, false, false, 5}), 1},
      {"fill bytes before a restart marker", EighthInserted(rst420, RestartAt(rst420, 30), "\xFF\xFF"), 1},
      {"restart markers out of turn", WithRestartsSwapped(rst420, 40), 0},
      {"a restart segment missing", WithoutRestartSegment(rst420, 50), 0},
      {"a restart segment cut short", WithSegmentCut(rst420, 60, 30), -1},
      {"a restart segment cut to nothing", WithSegmentCut(rst420, 60, RestartAt(rst420, 61) - RestartAt(rst420, 60) - 2), 0},
      {"an interval the markers do not follow", WithIntervalOf(rst420, 8), 0},
      {"an interval of 0 with markers", WithIntervalOf(rst420, 0), 0},
      {"a restart marker after the last segment", WithBeforeEnd(rst420, "\xFF\xD3"), 0},
      {"RGB", MakeJPEG({640, 480, 1, 1, false, 90, false, false, 0, true}), 0},
      {"arithmetic", MakeJPEG({640, 480, 2, 1, false, 90, false, false, 0, false, true}), 0},
      {"cut short", s422.substr(0, s422.size() / 2), 0},
      {"a bad Huffman code", WithBadCode(s422), 0},
      {"cut inside the headers", s422.substr(0, EntropyStartOf(s422) - 10), 0},
  };
  for (const Case& c : cases) {
    for (int32_t target : {-1, 40, 256}) {
      // The one-pixel file has a single MCU, so this also asks for more shares than there is work.
      for (int shares = 1; shares <= 8; ++shares) {
        bool took = false;
        const std::string why = AgainstLibrary(c.jpeg, target, shares, &took);
        // Asked of refused and damaged files too: what the program gives must match the library
        // whoever decoded it.
        EXPECT_EQ(why, "") << c.name << " at " << target << " in " << shares << " shares";
        // Only the bare 1/8 decode is at 1/8 for every file here.
        if (c.takes >= 0 && target == -1) {
          EXPECT_EQ(took, c.takes == 1) << c.name << " at " << target << " in " << shares << " shares";
        }
      }
    }
  }
}

// A big picture in many shares: every share meets the one before it, so the split
// decode takes it whole.
TEST(JPEGEighth, BigPicturesDecodeInEveryShareCount) {
  struct Case {
    const char* name;
    Made m;
  } cases[] = {
      {"4:2:2", {2400, 1600, 2, 1}},
      {"4:2:0", {2400, 1600, 2, 2}},
      {"4:4:4 at quality 98", {2000, 1500, 1, 1, false, 98}},
      {"grey at quality 75", {2000, 1500, 1, 1, true, 75}},
      {"4:2:2 with optimised tables", {2400, 1600, 2, 1, false, 92, true}},
      {"4:2:2 with restart markers every 16 MCUs", {2400, 1600, 2, 1, false, 92, false, false, 0, false, false, 16}},
  };
  for (const Case& c : cases) {
    const std::string j = MakeJPEG(c.m);
    for (int shares : {1, 2, 3, 5, 8, 12}) {
      bool took = false;
      EXPECT_EQ(AgainstLibrary(j, -1, shares, &took), "") << c.name << " in " << shares << " shares";
      // A file left to the library shows no difference either, so only this flag proves that the
      // split decode did the work.
      EXPECT_TRUE(took) << c.name << " in " << shares << " shares";
    }
  }
}

TEST(JPEGEighth, TheHeadersGiveTheSizes) {
  const std::string j = MakeJPEG({333, 211, 2, 1});
  KIVJPEGEighth e;
  ASSERT_TRUE(e.Parse(EighthBytes(j), j.size()));
  EXPECT_EQ(e.ImageWidth(), 333u);
  EXPECT_EQ(e.ImageHeight(), 211u);
  // Sizes round up: 333 / 8 = 41.6 gives 42, and 211 / 8 = 26.4 gives 27.
  EXPECT_EQ(e.Width(), 42u);
  EXPECT_EQ(e.Height(), 27u);
  // Counted to the end of the file, the end of image marker included.
  EXPECT_EQ(e.EntropyBytes(), j.size() - EntropyStartOf(j));
  KIVJPEGEighth none;
  EXPECT_FALSE(none.Parse(EighthBytes(j), 3));
  // Large enough for the real picture at four bytes a pixel, so Decode has to fail for want of
  // parsed headers and not of room.
  std::vector<uint8_t> rows(4 * 42 * 27);
  EXPECT_FALSE(none.Decode(rows.data(), 4 * 42, 1));
}

TEST(JPEGEighth, EveryCameraJPEGDecodesAsTheLibraryDoes) {
  // These checks come first because the directory iterator below throws when a root does not
  // exist.
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Fujifilm_FinePix_F40fd.jpg"));
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(std::string(sktest::kSecondSet) + "jpeg/Apple_iPhone_6s_gps.jpg"));
  std::vector<std::string> files;
  for (const std::string& root : {sktest::TestdataTree(), sktest::Testdata2Tree()})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      std::string ext = entry.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
      if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg")) files.push_back(entry.path().string());
    }
  // Directory order is unspecified; sorting gives the same order on every run.
  std::sort(files.begin(), files.end());
  // Guards against a nearly empty tree, with which the loop would prove little.
  ASSERT_GE(files.size(), 200u);
  int taken = 0;
  for (const std::string& path : files) {
    const std::string j = sktest::ReadFile(path);
    ASSERT_FALSE(j.empty()) << path;
    // A file counts as taken only if the DC decode took it in all three share counts; the run at
    // 256 is compared but not counted.
    bool tookAll = true;
    for (int shares : {1, 3, 8}) {
      bool took = false;
      EXPECT_EQ(AgainstLibrary(j, -1, shares, &took), "") << path << " in " << shares << " shares";
      tookAll = tookAll && took;
    }
    bool took = false;
    EXPECT_EQ(AgainstLibrary(j, 256, 1, &took), "") << path << " at 256";
    taken += tookAll;
  }
  std::printf("%zu JPEGs, %d taken by the DC decode at 1/8\n", files.size(), taken);
  // Files left to the library pass the comparisons above, so this floor is what notices the DC
  // decode refusing too many.
  EXPECT_GE(taken, 155);
}
