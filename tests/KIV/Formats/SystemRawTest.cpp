// The system raw decoder on LibRaw: version packing and the identifier rules as
// tables, the maker listing, the whole Canon D30 raw decoded at full and scaled sizes
// against exiftool's size and LibRaw's own rendering, the size cache and blacklist,
// the setting that turns decoding off, and cut or damaged raw files ending in a
// refusal, never a crash.
#include <gtest/gtest.h>
#include <libraw/libraw.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <cstdlib>
#include <string>
#include <vector>

#include "KIV/Formats/KIVCRW.h"
#include "KIV/Formats/KIVSystemRaw.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVScaling.h"
#include "Settings/PreferencesNative.h"
#include "tests/support/TestSupport.h"

extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

constexpr char kD30[] = "raw/canon/Canon_EOS_D30.crw";
constexpr char kCRW[] = "com.canon.crw-raw-image";

const sktest::ExpectedRow* Expected(const std::string& file) {
  static const std::vector<sktest::ExpectedRow> table = sktest::ExpectedTable();
  for (const sktest::ExpectedRow& r : table)
    if (r.file == file) return &r;
  return nullptr;
}

// Red, green and blue of pixel (x, y).
void Pixel(const KIVBitmapBase& b, int x, int y, int out[3]) {
  const uint8_t* p = b.firstChannel + y * b.rowBytes + x * b.pixelStride;
  out[0] = p[0];
  out[1] = p[b.channelStep];
  out[2] = p[2 * b.channelStep];
}

// LibRaw's own full rendering with the decoder's settings, as packed RGB rows.
struct Reference {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
Reference LibRawRendering(const std::string& path) {
  Reference ref;
  LibRaw raw;
  raw.imgdata.params.user_flip = 0;
  raw.imgdata.params.output_bps = 8;
  raw.imgdata.params.use_camera_wb = 1;
  raw.imgdata.params.output_color = 1;
  if (raw.open_file(path.c_str()) || raw.unpack() || raw.dcraw_process()) return ref;
  int err = 0;
  libraw_processed_image_t* img = raw.dcraw_make_mem_image(&err);
  if (!img) return ref;
  ref.width = img->width;
  ref.height = img->height;
  ref.rgb.assign(img->data, img->data + img->data_size);
  LibRaw::dcraw_clear_mem(img);
  return ref;
}

class SystemRaw : public ::testing::Test {
 protected:
  // The D30 described by its own module, as the library would.
  void DescribeD30() {
    path = sktest::TestDataPath(kD30);
    rec.SetPath(path);
    rec.typeCode = KIVFourCC("CCRW");
    ASSERT_EQ(KIVCRWGetImageInfo(&prefs, &rec, nullptr), 0);
  }
  std::string path;
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
};

TEST(SystemRawVersion, PacksAsTheFrameworkDid) {
  struct Case {
    uint32_t numeric;
    const char* text;
    uint16_t packed;
  };
  const Case cases[] = {
      {0x01550000, nullptr, 0x155}, {0, "10.6", 0xA63}, {0, "2", 0x253},
      {0, "1.5.5", 0x155},         {0, "0.20.2-Release", 0x042}, {0, "", 0x153},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "numeric");
    EXPECT_EQ(KIVMacRawVersionFromNumbers(c.numeric, c.text), c.packed);
  }
  EXPECT_TRUE(KIVMacRawCheckImageIOVersion());
  EXPECT_EQ(KIVMacRawImageIOVersion(),
            KIVMacRawPackVersion(LIBRAW_MAJOR_VERSION, LIBRAW_MINOR_VERSION, LIBRAW_PATCH_VERSION));
}

TEST(SystemRawRules, IdentifierRulesAsATable) {
  struct Case {
    const char* uti;
    const char* model;
    uint16_t version;
    bool fileBigEndian, makerNoteBigEndian;
    bool allowed, restore;
  };
  const Case cases[] = {
      {"com.olympus.raw-image", "E-3", 0x155, true, true, false, false},
      {"com.olympus.raw-image", "E-3", 0x156, true, true, true, false},
      {"com.olympus.raw-image", "e-1", 0x155, true, true, true, false},
      {"com.olympus.or-raw-image", "E-3", 0x155, true, true, true, false},
      {"com.nikon.raw-image", "D70", 0x155, false, true, false, false},
      {"com.nikon.raw-image", "D70", 0x155, true, true, true, false},
      {"com.canon.tif-raw-image", "EOS-1D", 0x153, true, true, true, true},
      {"com.canon.tif-raw-image", "EOS-1D", 0x154, true, true, true, false},
      {"com.olympus.raw-image", "E-3", kKIVMacRawRulesVersion, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.uti) + " " + c.model + " " + std::to_string(c.version));
    KIVLocalImageInfoRec rec;
    rec.cameraModel = c.model;
    rec.bigEndian = c.fileBigEndian;
    rec.makerNoteBigEndian = c.makerNoteBigEndian;
    bool restore = !c.restore;
    EXPECT_EQ(KIVMacRawIdentifierAllows(&rec, c.uti, c.version, &restore), c.allowed);
    EXPECT_EQ(restore, c.restore);
  }
}

TEST(SystemRawRules, MakersLibRawListsAreSupported) {
  for (const char* uti : {"com.canon.crw-raw-image", "com.nikon.raw-image", "com.sony.arw-raw-image",
                          "com.adobe.raw-image", "com.phaseone.raw-image", "com.olympus.or-raw-image"})
    EXPECT_TRUE(KIVMacRawIsUTISupported(uti)) << uti;
  for (const char* uti : {"com.example.raw-image", "public.jpeg", ""}) EXPECT_FALSE(KIVMacRawIsUTISupported(uti)) << uti;
  EXPECT_FALSE(KIVMacRawIsUTISupported(nullptr));
}

TEST_F(SystemRaw, D30DecodesAtExiftoolsSizeFullAndScaled) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(kD30));
  DescribeD30();
  const sktest::ExpectedRow* row = Expected(kD30);
  ASSERT_NE(row, nullptr);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(ImageIOCheckModelAndMaxDim(&rec, kCRW, &w, &h));
  EXPECT_EQ(std::to_string(w), row->width);
  EXPECT_EQ(std::to_string(h), row->height);
  rec.imageWidth = w;
  rec.imageHeight = h;
  ASSERT_TRUE(KIVMacRawCanDecode());

  KIVMacBitmap full;
  ASSERT_TRUE(KIVMacRawLoadImage(&rec, &full, 0));
  ASSERT_EQ(full.width, w);
  ASSERT_EQ(full.height, h);

  // The full picture is LibRaw's own rendering with its margin pixels cut, centred.
  const Reference ref = LibRawRendering(path);
  ASSERT_GT(ref.width, 0);
  const int left = (ref.width - w) / 2, top = (ref.height - h) / 2;
  double diff = 0, sum[3] = {};
  for (int y = 0; y < h; y += 3)
    for (int x = 0; x < w; x += 3) {
      int px[3];
      Pixel(full, x, y, px);
      const uint8_t* r = &ref.rgb[(size_t(y + top) * ref.width + (x + left)) * 3];
      for (int c = 0; c < 3; ++c) {
        diff += std::abs(px[c] - int(r[c]));
        sum[c] += px[c];
      }
    }
  const double samples = double((w + 2) / 3) * ((h + 2) / 3);
  EXPECT_LT(diff / (3 * samples), 3.0);
  // A daylight scene, neither black nor burnt out.
  for (double s : sum) {
    EXPECT_GT(s / samples, 20.0);
    EXPECT_LT(s / samples, 235.0);
  }

  // Scaled: half-size decoding where it serves, then the two-pass scaler; close to
  // the full picture brought to the same size.
  struct Case {
    int32_t target;
  };
  for (const Case& c : {Case{512}, Case{1500}, Case{3000}}) {
    SCOPED_TRACE(c.target);
    int32_t sw = w, sh = h;
    KIVFitSize(sw, sh, c.target);
    KIVMacBitmap scaled;
    ASSERT_TRUE(KIVMacRawLoadImage(&rec, &scaled, c.target));
    EXPECT_EQ(scaled.width, sw);
    EXPECT_EQ(scaled.height, sh);
    KIVMacBitmap expected(sw, sh, 32, 0);
    ASSERT_EQ(KIVScaleBitmap(&full, &expected), 0);
    double d = 0;
    for (int y = 0; y < sh; y += 2)
      for (int x = 0; x < sw; x += 2) {
        int a[3], b[3];
        Pixel(scaled, x, y, a);
        Pixel(expected, x, y, b);
        for (int k = 0; k < 3; ++k) d += std::abs(a[k] - b[k]);
      }
    EXPECT_LT(d / (3.0 * ((sw + 1) / 2) * ((sh + 1) / 2)), 12.0);
  }
}

TEST_F(SystemRaw, SizeCacheBlacklistAndModelLength) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(kD30));
  DescribeD30();
  int32_t w = 0, h = 0;
  ASSERT_TRUE(ImageIOCheckModelAndMaxDim(&rec, kCRW, &w, &h));

  // The same model and size again: answered from the cache without the file.
  KIVLocalImageInfoRec twin;
  twin.SetPath(sktest::MakeTempDir("gone") + "/missing.crw");
  twin.cameraModel = rec.cameraModel;
  twin.imageWidth = 2160;
  twin.imageHeight = 1440;
  int32_t tw = 0, th = 0;
  ASSERT_TRUE(ImageIOCheckModelAndMaxDim(&twin, kCRW, &tw, &th));
  EXPECT_EQ(tw, w);
  EXPECT_EQ(th, h);

  // What a refused file says about its camera. One LibRaw has no decoder for (a text
  // long enough to hold a bit for each pixel of the size it is described with) puts
  // its key on the blacklist, so the real raw under that key is then refused without
  // being opened. A file too short for the image its header describes (refused
  // before LibRaw is asked) and a missing file are no verdict on their camera.
  const std::string dir = sktest::MakeTempDir("black");
  sktest::WriteFile(dir + "/text.crw", std::string(2160 * 1440 / 8, 'x'));
  sktest::WriteFile(dir + "/short.crw", std::string(4096, 'x'));
  const struct {
    const char* file;
    const char* model;
    bool realRawAfter;
  } kRefused[] = {
      {"text.crw", "Test Camera", false}, {"short.crw", "Cut Camera", true}, {"lost.crw", "Lost Camera", true}};
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.file);
    KIVLocalImageInfoRec refused;
    refused.SetPath(dir + "/" + c.file);
    refused.cameraModel = c.model;
    refused.imageWidth = 2160;
    refused.imageHeight = 1440;
    EXPECT_FALSE(ImageIOCheckModelAndMaxDim(&refused, kCRW, &tw, &th));
    refused.SetPath(path);
    EXPECT_EQ(ImageIOCheckModelAndMaxDim(&refused, kCRW, &tw, &th), c.realRawAfter);
  }

  KIVLocalImageInfoRec longName;
  longName.SetPath(path);
  longName.cameraModel = std::string(201, 'M');
  EXPECT_FALSE(ImageIOCheckModelAndMaxDim(&longName, kCRW, &tw, &th));
  longName.cameraModel = std::string(200, 'M');
  EXPECT_TRUE(ImageIOCheckModelAndMaxDim(&longName, kCRW, &tw, &th));

  EXPECT_FALSE(ImageIOCheckModelAndMaxDim(nullptr, kCRW, &tw, &th));
  EXPECT_FALSE(ImageIOCheckModelAndMaxDim(&rec, nullptr, &tw, &th));
  KIVImageInfoRec portable;
  EXPECT_FALSE(ImageIOCheckModelAndMaxDim(&portable, kCRW, &tw, &th));
}

TEST_F(SystemRaw, SettingOffStopsDecodingButNotTheCheck) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(kD30));
  DescribeD30();
  GetRawPreviewSettings().previewRawRenderingEnabled = false;
  EXPECT_FALSE(KIVMacRawCanDecode());
  int32_t w = 0, h = 0;
  EXPECT_TRUE(ImageIOCheckModelAndMaxDim(&rec, kCRW, &w, &h));
  KIVMacBitmap bitmap;
  EXPECT_FALSE(KIVMacRawLoadImage(&rec, &bitmap, 256));
  EXPECT_EQ(bitmap.pixels, nullptr);
  GetRawPreviewSettings().previewRawRenderingEnabled = true;
  EXPECT_FALSE(KIVMacRawLoadImage(nullptr, &bitmap, 256));
  EXPECT_FALSE(KIVMacRawLoadImage(&rec, nullptr, 256));
}

// Raw files whose sensor data is cut off, replaced by placeholders or damaged: each
// is refused by the check and by the decoder, and nothing crashes.
TEST_F(SystemRaw, CutAndDamagedRawFilesAreRefused) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(kD30));
  const std::string dir = sktest::MakeTempDir("cut");
  const std::string whole = sktest::ReadFile(sktest::TestDataPath(kD30));
  std::vector<std::string> files;
  for (size_t keep : {whole.size() / 2, whole.size() / 10, size_t(4096), size_t(100)}) {
    const std::string cut = dir + "/D30_" + std::to_string(keep) + ".crw";
    sktest::WriteFile(cut, whole.substr(0, keep));
    files.push_back(cut);
  }
  for (const char* f : {"raw/canon/Canon_EOS-1Ds_MkIII_truncated.cr2", "raw/nikon/Nikon_D7100_truncated.nef",
                        "raw/sony/Sony_SLT-A55V_truncated.arw", "damaged/Apple_iPhone12Pro_truncated.dng",
                        "raw/nikon/Nikon_D70_stub.nef", "raw/dng/Canon_EOS_350D_converted_stub.dng",
                        "raw/canon/Canon_EOS_M50_stub.cr3", "raw/panasonic/Panasonic_DMC-LX3_stub.rw2",
                        "damaged/exiv2_issue_1097_poc.crw", "damaged/exiv2_issue_857_poc.raf",
                        // Headers that sent LibRaw's Phase One parser round for billions of reads.
                        "regress/raw_decode_hang_1.pef", "regress/raw_decode_hang_2.mos"}) {
    const std::string p = sktest::TestDataPath(f);
    if (!p.empty()) files.push_back(p);
  }
  int n = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    KIVLocalImageInfoRec r;
    r.SetPath(file);
    r.cameraModel = "case " + std::to_string(n++);  // a key of its own
    r.imageWidth = 2160;
    r.imageHeight = 1440;
    int32_t w = 0, h = 0;
    EXPECT_FALSE(ImageIOCheckModelAndMaxDim(&r, kCRW, &w, &h));
    KIVMacBitmap bitmap;
    EXPECT_FALSE(KIVMacRawLoadImage(&r, &bitmap, 0));
    EXPECT_FALSE(KIVMacRawLoadImage(&r, &bitmap, 300));
    EXPECT_EQ(bitmap.pixels, nullptr);
  }
}

// Headers on which LibRaw's own parse aborts the process it runs in (found by
// fuzzing; the second passes every check of the texts that the modules read): the
// file is refused, and the program goes on to read the next one.
TEST_F(SystemRaw, AHeaderThatAbortsLibRawIsRefusedAlone) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(kD30));
  int n = 0;
  for (const char* f : {"raw/hasselblad_model_without_end.iiq", "raw/hasselblad_model_past_its_buffer.iiq"}) {
    SCOPED_TRACE(f);
    KIVLocalImageInfoRec r;
    r.SetPath(sktest::FixturePath(f));
    r.cameraModel = "abort case " + std::to_string(n++);  // a key of its own
    r.imageWidth = 2160;
    r.imageHeight = 1440;
    int32_t w = 0, h = 0;
    EXPECT_FALSE(ImageIOCheckModelAndMaxDim(&r, kCRW, &w, &h));
    KIVMacBitmap bitmap;
    EXPECT_FALSE(KIVMacRawLoadImage(&r, &bitmap, 300));
    EXPECT_EQ(bitmap.pixels, nullptr);
  }
  DescribeD30();
  rec.cameraModel = "after the abort cases";
  int32_t w = 0, h = 0;
  EXPECT_TRUE(ImageIOCheckModelAndMaxDim(&rec, kCRW, &w, &h));
  KIVMacBitmap bitmap;
  EXPECT_TRUE(KIVMacRawLoadImage(&rec, &bitmap, 256));
}

// An allocation along a call path of its own for each number, as a program's many
// callers make them: the sanitizer's runtime stores each new path under a lock.
void AllocateAlong(uint32_t path, int depth, std::unique_ptr<char[]>& into);
[[gnu::noinline]] void AllocateLeft(uint32_t path, int depth, std::unique_ptr<char[]>& into) {
  AllocateAlong(path, depth, into);
  asm volatile("");
}
[[gnu::noinline]] void AllocateRight(uint32_t path, int depth, std::unique_ptr<char[]>& into) {
  AllocateAlong(path, depth, into);
  asm volatile("");
}
[[gnu::noinline]] void AllocateAlong(uint32_t path, int depth, std::unique_ptr<char[]>& into) {
  if (depth == 0) {
    into.reset(new char[16 + path % 4096]);
    return;
  }
  ((path & 1) ? AllocateLeft : AllocateRight)(path >> 1, depth - 1, into);
  asm volatile("");
}

// A header's parse apart from the program answers while the program's other threads
// allocate, as the cache's workers do: a child forked from a busy process could wait
// for ever on a lock one of them held, and the good file was then taken as damaged.
TEST_F(SystemRaw, HeadersParsedApartAnswerBesideBusyThreads) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(kD30));
  DescribeD30();
  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (int t = 0; t < 4; ++t)
    busy.emplace_back([&stop, t] {
      std::vector<std::unique_ptr<char[]>> blocks(64);
      for (uint32_t i = 0; !stop.load(std::memory_order_relaxed); ++i)
        AllocateAlong(i * 4 + uint32_t(t), 18, blocks[i % blocks.size()]);
    });
  // Each probe of its own key, so no answer comes from the size cache.
  int answered = 0;
  const int probes = 40;
  for (int i = 0; i < probes; ++i) {
    rec.cameraModel = "busy threads " + std::to_string(i);
    int32_t w = 0, h = 0;
    if (ImageIOCheckModelAndMaxDim(&rec, kCRW, &w, &h) && w > 0 && h > 0) ++answered;
  }
  stop = true;
  for (std::thread& t : busy) t.join();
  EXPECT_EQ(answered, probes);
}

// A decode whose budget is spent ends as a failure of that file, not of its camera;
// a cancel stops only the decodes already under way.
TEST_F(SystemRaw, ASpentBudgetEndsTheDecodeAndBlamesNoCamera) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath(kD30));
  DescribeD30();
  rec.cameraModel = "budget case";  // a key of its own, not yet sized
  int32_t w = 0, h = 0;
  KIVMacBitmap bitmap;
  KIVMacRawSetDecodeBudget(std::chrono::milliseconds(0));
  EXPECT_FALSE(ImageIOCheckModelAndMaxDim(&rec, kCRW, &w, &h));
  EXPECT_FALSE(KIVMacRawLoadImage(&rec, &bitmap, 256));
  EXPECT_EQ(bitmap.pixels, nullptr);
  KIVMacRawSetDecodeBudget(std::chrono::seconds(kKIVMacRawDecodeSeconds));
  KIVMacRawCancelDecodes();
  EXPECT_TRUE(ImageIOCheckModelAndMaxDim(&rec, kCRW, &w, &h));
  EXPECT_TRUE(KIVMacRawLoadImage(&rec, &bitmap, 256));
}

}  // namespace
