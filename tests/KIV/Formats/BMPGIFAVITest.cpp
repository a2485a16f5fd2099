// The BMP, GIF and AVI modules over FFmpeg: the real files' sizes against exiftool's
// reading (expected.tsv), their pixels against ImageMagick's, the two scaling paths,
// movie frames from the renderer child, prefs sidecars, and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Foundation/DiskUtils.h"
#include "KIV/Formats/KIVBMPGIFAVI.h"
#include "KIV/Formats/KIVFFmpegStill.h"
#include "KIV/KIV.h"
#include "KIV/Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/Records/KIVPlugin.h"
#include "KIV/Records/KIVPrefs.h"
#include "KIV/KIVThumbnails.h"
#include "tests/support/TestSupport.h"

extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// ImageMagick's reading of the first frame as R, G, B, A bytes (the alpha only tells
// which pixels a transparent GIF leaves open).
std::string PeerPixels(const std::string& path, const char* resize = nullptr) {
  std::vector<std::string> argv = {"convert", path + "[0]"};
  if (resize) argv.insert(argv.end(), {"-filter", "box", "-resize", resize});
  argv.push_back("rgba:-");
  const auto r = sktest::Run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// Largest and mean channel difference between the bitmap and R, G, B, A bytes, over
// the pixels that are not fully transparent.
void Compare(const KIVBitmapBase& b, const std::string& rgba, int* worst, double* mean) {
  *worst = 0;
  *mean = 0;
  double sum = 0;
  size_t counted = 0;
  ASSERT_EQ(rgba.size(), size_t(b.width) * b.height * 4);
  for (int32_t y = 0; y < b.height; ++y)
    for (int32_t x = 0; x < b.width; ++x) {
      const uint8_t* p = b.firstChannel + ptrdiff_t(y) * b.rowBytes + ptrdiff_t(x) * b.pixelStride;
      const uint8_t* q = reinterpret_cast<const uint8_t*>(rgba.data()) + (size_t(y) * b.width + x) * 4;
      if (q[3] == 0) continue;
      ++counted;
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int(p[c * b.channelStep]) - int(q[c]));
        *worst = std::max(*worst, d);
        sum += d;
      }
    }
  if (counted) *mean = sum / (double(counted) * 3);
}

class BMPGIFAVI : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(KIVInit(), 0); }
  void TearDown() override { KIVTerminate(); }
  int Read(const std::string& path, KIVImageInfoRec** rec) {
    uint32_t type = 0;
    if (int status = KIVGetType(&prefs, path.c_str(), &type, false, true)) return status;
    if (int status = KIVGetDescription(&prefs, path.c_str(), type, rec)) return status;
    return KIVGetImageInfo(&prefs, *rec, 1);
  }
  const KIVPluginProcs* Procs(uint32_t type) { return KIVGetPluginProcs(KIVGetPluginIndex(type)); }
  KIVPrefs prefs;
};

}  // namespace

TEST_F(BMPGIFAVI, StillFilesMatchExiftoolAndImageMagick) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("expected.tsv"));
  int seen = 0;
  for (const sktest::ExpectedRow& row : sktest::ExpectedTable()) {
    if (row.fileType != "BMP" && row.fileType != "GIF") continue;
    SCOPED_TRACE(row.file);
    ++seen;
    const std::string path = sktest::TestDataPath(row.file);
    KIVImageInfoRec* rec = nullptr;
    ASSERT_EQ(Read(path, &rec), 0);
    EXPECT_EQ(rec->typeCode, KIVFourCC(row.fileType == "BMP" ? "WBMP" : "GIFf"));
    EXPECT_EQ(std::to_string(rec->imageWidth), row.width);
    EXPECT_EQ(std::to_string(rec->imageHeight), row.height);
    KIVMacBitmap full;
    ASSERT_EQ(KIVLoadFileAsBitmap(&prefs, rec, &full, false), 0);
    ASSERT_EQ(full.width, rec->imageWidth);
    ASSERT_EQ(full.height, rec->imageHeight);
    int worst = 0;
    double mean = 0;
    Compare(full, PeerPixels(path), &worst, &mean);
    EXPECT_LE(worst, 8);
    EXPECT_LT(mean, 0.5);
    KIVCloseImage(&rec);
  }
  EXPECT_EQ(seen, 11);
}

TEST_F(BMPGIFAVI, TheTwoScalingPaths) {
  const std::string bmp = sktest::TestDataPath("bmp/hopper.bmp");
  SK_SKIP_WITHOUT_TESTDATA(bmp);
  const std::string gif = sktest::TestDataPath("gif/hopper.gif");
  for (const std::string& path : {bmp, gif}) {
    SCOPED_TRACE(path);
    KIVImageInfoRec* rec = nullptr;
    ASSERT_EQ(Read(path, &rec), 0);
    const KIVPluginProcs* procs = Procs(rec->typeCode);
    KIVMacBitmap small;
    ASSERT_EQ(procs->LoadImageScaled(&prefs, rec, &small, 48, false), 0);
    EXPECT_EQ(small.width, 48);
    EXPECT_EQ(small.height, 48);
    int worst = 0;
    double mean = 0;
    Compare(small, PeerPixels(path, "48x48"), &worst, &mean);
    EXPECT_LT(mean, 12.0);
    // No thumbnail of their own: the library scales the image instead.
    bool have = true;
    EXPECT_EQ(procs->HaveThumbnail(&prefs, rec, &have), 0);
    EXPECT_FALSE(have);
    EXPECT_EQ(procs->LoadThumbnail(&prefs, rec, &small, 48), 13);
    KIVMacBitmap thumb;
    EXPECT_EQ(KIVLoadFileHighQualityThumbnail(&prefs, rec, &thumb, 64), 0);
    EXPECT_EQ(std::max(thumb.width, thumb.height), 64);
    KIVCloseImage(&rec);
  }
}

TEST_F(BMPGIFAVI, AnimatedGIFGivesItsFirstFrame) {
  const std::string path = sktest::TestDataPath("gif/rotating-squares_animated.gif");
  SK_SKIP_WITHOUT_TESTDATA(path);
  KIVImageInfoRec* rec = nullptr;
  ASSERT_EQ(Read(path, &rec), 0);
  KIVMacBitmap frame;
  ASSERT_EQ(KIVLoadFileAsBitmap(&prefs, rec, &frame, false), 0);
  int first = 0, second = 0;
  double mean = 0;
  Compare(frame, PeerPixels(path), &first, &mean);
  EXPECT_LE(first, 8);
  const auto r = sktest::Run({"convert", path, "-coalesce", "rgba:-"});
  ASSERT_EQ(r.exitCode, 0);
  const size_t frameBytes = size_t(frame.width) * frame.height * 4;
  const size_t frames = r.out.size() / frameBytes;
  ASSERT_GE(frames, 3u);
  Compare(frame, r.out.substr(frames / 2 * frameBytes, frameBytes), &second, &mean);
  EXPECT_GT(second, first);
  KIVCloseImage(&rec);
}

TEST_F(BMPGIFAVI, MoviesGiveSizesAndFrames) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("expected.tsv"));
  for (const sktest::ExpectedRow& row : sktest::ExpectedTable()) {
    if (row.fileType != "AVI" || row.file.rfind("video/", 0) != 0) continue;
    SCOPED_TRACE(row.file);
    const std::string path = sktest::TestDataPath(row.file);
    KIVImageInfoRec* rec = nullptr;
    ASSERT_EQ(Read(path, &rec), 0);
    EXPECT_EQ(rec->typeCode, KIVFourCC("WAVI"));
    EXPECT_EQ(std::to_string(rec->imageWidth), row.width);
    EXPECT_EQ(std::to_string(rec->imageHeight), row.height);
    const KIVPluginProcs* procs = Procs(rec->typeCode);
    KIVMacBitmap frame;
    const int status = procs->LoadImageScaled(&prefs, rec, &frame, 128, false);
    // The stubs hold no frames; the renderer's failure is a status.
    if (row.file.find("_stub") != std::string::npos) {
      EXPECT_EQ(status, 5);
    } else {
      ASSERT_EQ(status, 0);
      EXPECT_EQ(std::max(frame.width, frame.height), 128);
    }
    KIVCloseImage(&rec);
  }
}

TEST_F(BMPGIFAVI, PrefsSidecarsAndCopies) {
  const std::string source = sktest::TestDataPath("bmp/BMP_stub.bmp");
  SK_SKIP_WITHOUT_TESTDATA(source);
  const std::string dir = sktest::MakeTempDir("prefs");
  const std::string bmp = dir + "/a.bmp", avi = dir + "/m.avi";
  sktest::WriteFile(bmp, sktest::ReadFile(source));
  sktest::WriteFile(avi, sktest::ReadFile(sktest::TestDataPath("video/flame.avi")));

  KIVImageInfoRec* rec = nullptr;
  ASSERT_EQ(Read(bmp, &rec), 0);
  rec->rating = 3;
  EXPECT_EQ(Procs(rec->typeCode)->SaveImagePrefs(&prefs, rec), 0);
  EXPECT_TRUE(DiskUtils::PathExists(dir + "/a.XIP") || DiskUtils::PathExists(dir + "/a.xip"));
  const std::string out = sktest::MakeTempDir("copies");
  EXPECT_EQ(Procs(rec->typeCode)->CopyFile(&prefs, rec, (out + "/b.bmp").c_str(), false, nullptr, false), 0);
  EXPECT_EQ(sktest::ReadFile(out + "/b.bmp"), sktest::ReadFile(bmp));
  EXPECT_FALSE(DiskUtils::PathExists(out + "/b.XIP") || DiskUtils::PathExists(out + "/b.xip"));
  KIVCloseImage(&rec);

  sktest::WriteFile(dir + "/m.XIP", "<IMAGEPREFS/>");
  ASSERT_EQ(Read(avi, &rec), 0);
  EXPECT_EQ(Procs(rec->typeCode)->SaveImagePrefs(&prefs, rec), 0);
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/m.XIP"));
  EXPECT_EQ(Procs(rec->typeCode)->CopyFile(&prefs, rec, (out + "/n.avi").c_str(), false, nullptr, true), 0);
  EXPECT_FALSE(DiskUtils::PathExists(avi));
  EXPECT_TRUE(DiskUtils::PathExists(out + "/n.avi"));
  KIVCloseImage(&rec);
}

TEST_F(BMPGIFAVI, DamagedAndMisnamedFilesEndInAStatus) {
  const std::string fuzz = sktest::TestDataPath("damaged/mex_fuzz_avi_2ad10001.bin");
  SK_SKIP_WITHOUT_TESTDATA(fuzz);
  const std::string dir = sktest::MakeTempDir("bad");
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"fuzz.avi", sktest::ReadFile(fuzz)},
      {"text.bmp", "BM this is not a bitmap"},
      {"text.gif", "GIF89a\x01"},
      {"jpeg.gif", sktest::ReadFile(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg")).substr(0, 4096)},
      {"empty.avi", ""},
      {"truncated.bmp", sktest::ReadFile(sktest::TestDataPath("bmp/hopper.bmp")).substr(0, 3000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    sktest::WriteFile(path, c.bytes);
    KIVImageInfoRec* rec = nullptr;
    const int status = Read(path, &rec);
    if (status == 0) {
      KIVMacBitmap b;
      const int load = KIVLoadFileScaled(&prefs, rec, &b, 64, false);
      EXPECT_NE(load, 8);
    } else {
      EXPECT_NE(status, 8);
    }
    KIVCloseImage(&rec);
  }
}

TEST(FFmpegStill, OnlyTheNamedFileIsRead) {
  // A GIF reached through a relative path still opens; a URL-looking name does not
  // leave the file system.
  const std::string source = sktest::TestDataPath("gif/GIF_stub.gif");
  SK_SKIP_WITHOUT_TESTDATA(source);
  // FFmpeg starts at its first use, as after the library's start; an earlier case's
  // ended library would leave it shut.
  QTDeferStartup();
  const std::string dir = sktest::MakeTempDir("urls");
  sktest::WriteFile(dir + "/http:x.gif", sktest::ReadFile(source));
  int32_t w = 0, h = 0;
  EXPECT_EQ(KIVFFmpegStillGetSize(dir + "/http:x.gif", kKIVFFmpegGIF, &w, &h), 0);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(KIVFFmpegStillGetSize("http://127.0.0.1:9/x.gif", kKIVFFmpegGIF, &w, &h), 5);
  EXPECT_TRUE(QTIsAvailable());
}
