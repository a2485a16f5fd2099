// The banded decode of JPEGs with restart markers: where the restart scan finds the
// cuts and where it refuses, that a banded decode gives the single decode's pixels
// (on made files and on every camera JPEG), that a damaged or doubtful file gets the
// single decode's result, and that the helpers never outnumber the free cores.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "Foundation/ProcessUtils.h"
#include "KIV/Formats/KIVJPEGBandThreads.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVJPEGRestarts.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVStatusText.h"
#include "tests/KIV/Formats/JPEGTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

const uint8_t* BytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct Encoding {
  int w = 320, h = 240;
  int lumaH = 2, lumaV = 2;    // sampling of the first component
  unsigned interval = 0;       // MCUs a segment, or
  int rows = 0;                // MCU rows a segment
  bool progressive = false;
};

// A picture with detail in every block, so that each segment's bits differ.
std::string EncodeRestarts(const Encoding& e) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  jpeg_mem_dest(&c, &mem, &memSize);
  c.image_width = e.w;
  c.image_height = e.h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  c.comp_info[0].h_samp_factor = e.lumaH;
  c.comp_info[0].v_samp_factor = e.lumaV;
  c.restart_interval = e.interval;
  c.restart_in_rows = e.rows;
  if (e.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(e.w) * 3);
  while (c.next_scanline < c.image_height) {
    const unsigned y = c.next_scanline;
    for (int x = 0; x < e.w; ++x) {
      row[size_t(x) * 3] = uint8_t(x * 3 + y);
      row[size_t(x) * 3 + 1] = uint8_t((x * y) >> 3);
      row[size_t(x) * 3 + 2] = uint8_t(((x ^ y) * 37) & 0xFF);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out(reinterpret_cast<char*>(mem), memSize);
  std::free(mem);
  return out;
}

size_t FindMarker(const std::string& j, uint8_t code, size_t from = 2) {
  for (size_t p = from; p + 1 < j.size(); ++p)
    if (uint8_t(j[p]) == 0xFF && uint8_t(j[p + 1]) == code) return p;
  return std::string::npos;
}

size_t ScanStart(const std::string& j) {
  const size_t sos = FindMarker(j, 0xDA);
  return sos + 2 + ((size_t(uint8_t(j[sos + 2])) << 8) | uint8_t(j[sos + 3]));
}

// The n-th restart marker of the scan (0 the first).
size_t NthRestart(const std::string& j, int n) {
  for (size_t p = ScanStart(j); p + 1 < j.size(); ++p)
    if (uint8_t(j[p]) == 0xFF && uint8_t(j[p + 1]) >= 0xD0 && uint8_t(j[p + 1]) <= 0xD7 && n-- == 0) return p;
  return std::string::npos;
}

// The file with its restart interval set to `interval`.
std::string WithInterval(std::string j, uint16_t interval) {
  const size_t dri = FindMarker(j, 0xDD);
  j[dri + 4] = char(interval >> 8);
  j[dri + 5] = char(interval & 0xFF);
  return j;
}

// Its DRI segment moved right after the SOI, before the tables and the frame.
std::string WithIntervalFirst(std::string j) {
  const size_t dri = FindMarker(j, 0xDD);
  const std::string segment = j.substr(dri, 6);
  j.erase(dri, 6);
  return j.substr(0, 2) + segment + j.substr(2);
}

// Bytes between restart markers left out: the marker after segment `n`'s start.
std::string WithoutSegmentBytes(std::string j, int n, size_t count) {
  const size_t at = NthRestart(j, n) + 2;
  j.erase(at, count);
  return j;
}

std::string WithSwappedRestarts(std::string j, int n) {
  const size_t a = NthRestart(j, n), b = NthRestart(j, n + 1);
  std::swap(j[a + 1], j[b + 1]);
  return j;
}

std::string WithoutSegment(std::string j, int n) {
  const size_t a = NthRestart(j, n), b = NthRestart(j, n + 1);
  j.erase(a, b - a);
  return j;
}

std::string Inserted(std::string j, size_t at, const std::string& bytes) { return j.insert(at, bytes); }

struct Decoded {
  int status = -1;
  KIVMacBitmap bitmap;
};


// The single decode, the banded one (its answer in *banded) and the program's choice
// held against each other; a message naming what differs, empty when all agree.
std::string CheckAgainstSingle(const std::string& j, int32_t target, int bands, bool* banded) {
  return jpegtest::AgainstSingleDecode(j, target, &KIVJPEGDecodeInBands, "banded decode", bands, banded);
}

}  // namespace

TEST(JPEGBands, TheRestartScanFindsTheMCURowsASegmentStarts) {
  struct Case {
    const char* name;
    Encoding e;
    uint32_t mcuRows, everyRows;  // cuts at every `everyRows`-th MCU row
  } cases[] = {
      {"4:2:0, a segment a row", {320, 240, 2, 2, 0, 1}, 15, 1},
      {"4:2:2, 8 MCUs of 20 a row", {320, 240, 2, 1, 8, 0}, 30, 2},
      {"4:4:4, 7 MCUs of 40 a row", {320, 64, 1, 1, 7, 0}, 8, 7},
      {"4:2:2, 3 rows, the last row short", {300, 250, 2, 1, 0, 3}, 32, 3},
  };
  for (const Case& c : cases) {
    const std::string j = EncodeRestarts(c.e);
    KIVJPEGRestartLayout L;
    ASSERT_TRUE(KIVJPEGFindRestarts(BytesOf(j), j.size(), &L)) << c.name;
    EXPECT_EQ(L.mcuRows, c.mcuRows) << c.name;
    EXPECT_EQ(L.verticallySubsampled, c.e.lumaV == 2) << c.name;
    EXPECT_EQ(L.width, uint32_t(c.e.w)) << c.name;
    EXPECT_EQ(L.height, uint32_t(c.e.h)) << c.name;
    EXPECT_EQ(L.entropyStart, ScanStart(j)) << c.name;
    EXPECT_EQ(L.entropyEnd, FindMarker(j, 0xD9, L.entropyStart)) << c.name;
    ASSERT_EQ(L.cuts.size(), (c.mcuRows - 1) / c.everyRows) << c.name;
    for (size_t i = 0; i < L.cuts.size(); ++i) {
      const KIVJPEGRestartLayout::Cut& cut = L.cuts[i];
      EXPECT_EQ(cut.mcuRow, (i + 1) * c.everyRows) << c.name;
      EXPECT_EQ(uint64_t(cut.segment) * L.interval, uint64_t(cut.mcuRow) * L.mcusPerRow) << c.name;
      // The marker before the cut is the one of its turn.
      EXPECT_EQ(uint8_t(j[cut.markerStart]), 0xFF) << c.name;
      EXPECT_EQ(uint8_t(j[cut.markerStart + 1]), 0xD0 + ((cut.segment - 1) & 7)) << c.name;
      EXPECT_EQ(cut.dataStart, cut.markerStart + 2) << c.name;
    }
  }
}

// Every made file, sound or not: the program's decode is the single decode's, and the
// banded decode runs where it should and agrees with it where it does.
TEST(JPEGBands, MadeFilesDecodeAsTheSingleDecodeOrNotInBands) {
  const std::string rows420 = EncodeRestarts({320, 240, 2, 2, 0, 1});
  const std::string mcus422 = EncodeRestarts({640, 480, 2, 1, 4, 0});
  const std::string rows444 = EncodeRestarts({200, 120, 1, 1, 0, 2});
  const std::string none = EncodeRestarts({320, 240, 2, 1, 0, 0});
  struct Case {
    std::string name, jpeg;
    bool scanFinds;  // the restart scan accepts it
    // Whether the banded decode runs at full size, at 1/8: 1 yes, 0 no, -1 either
    // (damaged data may pass as bytes left over, which the two decodes pass alike).
    int bandsAt0, bandsAtThumb;
  } cases[] = {
      {"4:2:0, a segment a row", rows420, true, false, true},
      {"4:2:2, 4 MCUs a segment", mcus422, true, true, true},
      {"4:4:4, two rows a segment", rows444, true, true, true},
      {"the interval before the frame", WithIntervalFirst(mcus422), true, true, true},
      {"bytes left over before the end", Inserted(mcus422, FindMarker(mcus422, 0xD9, ScanStart(mcus422)), "\x12\x34"),
       true, true, true},
      {"fill bytes before a marker", Inserted(mcus422, NthRestart(mcus422, 40), "\xFF\xFF"), true, true, true},
      {"no restart markers", none, false, false, false},
      {"an interval of 0", WithInterval(mcus422, 0), false, false, false},
      {"an interval the markers do not follow", WithInterval(mcus422, 8), false, false, false},
      {"markers out of order", WithSwappedRestarts(mcus422, 200), false, false, false},
      {"a segment missing", WithoutSegment(mcus422, 300), false, false, false},
      {"a band cut short", WithoutSegmentBytes(mcus422, 300, 40), true, -1, -1},
      {"a segment cut short in a 4:2:0 file", WithoutSegmentBytes(rows420, 5, 200), true, false, -1},
      {"the end cut off", mcus422.substr(0, mcus422.size() / 2), false, false, false},
      {"an interval set inside the scan",
       Inserted(mcus422, NthRestart(mcus422, 100), std::string("\xFF\xDD\x00\x04\x00\x04", 6)), false, false, false},
      {"a marker after the last segment", Inserted(mcus422, FindMarker(mcus422, 0xD9, ScanStart(mcus422)), "\xFF\xD7"),
       false, false, false},
      {"progressive with restart markers", EncodeRestarts({320, 240, 2, 1, 0, 1, true}), false, false, false},
  };
  for (const Case& c : cases) {
    KIVJPEGRestartLayout L;
    EXPECT_EQ(KIVJPEGFindRestarts(BytesOf(c.jpeg), c.jpeg.size(), &L), c.scanFinds) << c.name;
    for (int32_t target : {0, 40, -40, 200}) {
      for (int bands : {2, 3, 8}) {
        bool banded = false;
        const std::string why = CheckAgainstSingle(c.jpeg, target, bands, &banded);
        EXPECT_EQ(why, "") << c.name << " at " << target << " in " << bands << " bands";
        // 40 and -40 are at 1/8 for every file here but the 4:4:4 one, 200 at 1/1 or 1/2.
        const int expected = target == 0 || target == 200 ? c.bandsAt0 : c.bandsAtThumb;
        if (expected >= 0) {
          EXPECT_EQ(banded, expected == 1) << c.name << " at " << target << " in " << bands << " bands";
        }
      }
    }
  }
}

TEST(JPEGBands, EveryCameraJPEGDecodesInBandsAsWhole) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Fujifilm_FinePix_F40fd.jpg"));
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(std::string(sktest::kSecondSet) + "jpeg/Apple_iPhone_6s_gps.jpg"));
  std::vector<std::string> files;
  for (const std::string& root : {sktest::TestdataTree(), sktest::Testdata2Tree()})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      std::string ext = entry.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
      if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg")) files.push_back(entry.path().string());
    }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 200u);
  int withRestarts = 0, bandedAtThumb = 0, bandedWhole = 0;
  for (const std::string& path : files) {
    const std::string j = sktest::ReadFile(path);
    ASSERT_FALSE(j.empty()) << path;
    KIVJPEGRestartLayout L;
    const bool found = KIVJPEGFindRestarts(BytesOf(j), j.size(), &L);
    withRestarts += found && !L.cuts.empty();
    // A thumbnail's size, the viewer's whole picture, a DCT size for Save As.
    for (int32_t target : {256, 0, -1024}) {
      if (!found && target != 256) continue;  // the single decode alone: once is enough
      bool banded = false;
      const std::string why = CheckAgainstSingle(j, target, 4, &banded);
      EXPECT_EQ(why, "") << path << " at " << target;
      if (target == 256) bandedAtThumb += banded;
      if (target == 0) bandedWhole += banded;
      // Where the scan finds cuts in a colour picture, a thumbnail's 1/8 decode bands.
      if (target == 256 && found && !L.cuts.empty() && L.components == 3 && L.width >= 2048) {
        EXPECT_TRUE(banded) << path;
      }
    }
  }
  std::printf("%zu JPEGs, %d with restart markers at MCU rows; banded at 256 px %d, at full size %d\n",
              files.size(), withRestarts, bandedAtThumb, bandedWhole);
  EXPECT_GE(withRestarts, 20);
  EXPECT_GE(bandedAtThumb, 20);
  EXPECT_GE(bandedWhole, 5);
}

TEST(JPEGBands, HelpersNeverOutnumberTheFreeCores) {
  using namespace std::chrono_literals;
  const int cores = kiv_jpeg_bands::UsableCores();
  ASSERT_GE(cores, 1);
  int reserved = 0;
  {
    kiv_jpeg_bands::DecodeSlot slot;  // this thread, as a decode's
    // Helpers a decode left running may still hold theirs for a moment.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while ((reserved = kiv_jpeg_bands::ReserveHelpers(1000)) < cores - 1 &&
           std::chrono::steady_clock::now() < deadline) {
      std::atomic<int> ran{0};
      for (int i = 0; i < reserved; ++i) kiv_jpeg_bands::RunOnHelper([&ran] { ++ran; });
      while (ran.load() < reserved) std::this_thread::sleep_for(1ms);
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(reserved, cores - 1);
    // Every core is held: none is left for another decode.
    EXPECT_EQ(kiv_jpeg_bands::ReserveHelpers(1), 0);
    std::atomic<int> ran{0};
    for (int i = 0; i < reserved; ++i) kiv_jpeg_bands::RunOnHelper([&ran] { ++ran; });
    while (ran.load() < reserved) std::this_thread::sleep_for(1ms);
  }
  // A big picture decoded while every core is held takes no helpers and decodes whole.
  const std::string j = EncodeRestarts({1600, 1200, 2, 1, 0, 1});
  std::unique_ptr<kiv_jpeg_bands::DecodeSlot[]> others(new kiv_jpeg_bands::DecodeSlot[size_t(cores)]);
  KIVMacBitmap chosen, whole;
  ASSERT_EQ(DecompressJPEG(BytesOf(j), j.size(), &chosen, 256), kKIVOK);
  ASSERT_EQ(KIVJPEGDecodeWhole(BytesOf(j), j.size(), &whole, 256), kKIVOK);
  EXPECT_EQ(jpegtest::DifferingPixels(chosen, whole), 0);
  EXPECT_EQ(kiv_jpeg_bands::ReserveHelpers(1), 0);
}

// The helpers carry names of their own: a thread otherwise takes the name of the one
// that started it, and the pool is often started from an image-cache worker, whose
// threads are then miscounted (by the cache's own checks, and by anyone profiling).
TEST(JPEGBands, TheHelpersAreNamedAsTheirs) {
  using namespace std::chrono_literals;
  const int cores = kiv_jpeg_bands::UsableCores();
  std::thread starter([] {
    SetCurrentThreadName("band_starter");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    int reserved = 0;
    while ((reserved = kiv_jpeg_bands::ReserveHelpers(1)) == 0 && kiv_jpeg_bands::UsableCores() > 1 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    std::atomic<bool> ran{false};
    if (reserved) {
      kiv_jpeg_bands::RunOnHelper([&ran] { ran = true; });
      while (!ran.load()) std::this_thread::sleep_for(1ms);
    }
  });
  starter.join();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    names.push_back(sktest::ReadFile((entry.path() / "comm").string()));
    while (!names.back().empty() && names.back().back() == '\n') names.back().pop_back();
  }
  const auto named = [&](const std::string& prefix) {
    return std::count_if(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(named("jpeg_band_"), cores - 1);
  EXPECT_EQ(named("band_starter"), 0);
}
