// The JPEG module on the real camera files: frame size and embedded thumbnail
// against exiftool's reading (expected.tsv), decoding at 1/4 against djpeg, and the
// damaged files ending in a status, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "KIV/Formats/KIVJPEG.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVNoImageData.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "tests/support/TestSupport.h"

// Fontconfig keeps its caches (the error tiles' text) until exit.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

std::vector<sktest::ExpectedRow> JPEGRows() {
  std::vector<sktest::ExpectedRow> rows;
  for (const sktest::ExpectedRow& row : sktest::ExpectedTable())
    if (row.fileType == "JPEG" && row.file.rfind("jpeg/", 0) == 0) rows.push_back(row);
  return rows;
}

int Scan(KIVLocalImageInfoRec& rec, const std::string& path, bool skipChecks) {
  rec.SetPath(path);
  rec.typeCode = kKIVJPEGType;
  rec.writtenByLibrary = skipChecks;
  KIVPrefs prefs;
  return KIVJPEGGetImageInfo(&prefs, &rec, nullptr);
}

}  // namespace

TEST(JPEGTestData, SizesAndThumbnailsAgreeWithExiftool) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("expected.tsv"));
  const std::vector<sktest::ExpectedRow> rows = JPEGRows();
  ASSERT_GT(rows.size(), 50u);
  int kept = 0;
  for (const sktest::ExpectedRow& row : rows) {
    SCOPED_TRACE(row.file);
    KIVLocalImageInfoRec raw, checked;
    const std::string path = sktest::TestDataPath(row.file);
    // Metadata stubs without a frame or scan are read to their end marker, as the peers
    // read them: their metadata, no size, and marked as holding no picture.
    if (row.width == "-") {
      EXPECT_EQ(Scan(raw, path, true), 0);
      EXPECT_EQ(raw.imageWidth, 0);
      EXPECT_EQ(raw.imageHeight, 0);
      EXPECT_TRUE(KIVHasNoImageData(&raw));
      EXPECT_NE(raw.exifSegmentOffset, 0u);
      continue;
    }
    ASSERT_EQ(Scan(raw, path, true), 0);
    EXPECT_FALSE(KIVHasNoImageData(&raw));
    ASSERT_EQ(Scan(checked, path, false), 0);
    if (row.width != "-") {
      EXPECT_EQ(std::to_string(checked.imageWidth), row.width);
      EXPECT_EQ(std::to_string(checked.imageHeight), row.height);
    }
    // Every thumbnail found is the one exiftool sees (its tiny placeholders aside).
    if (raw.thumbJPEGLength && row.thumbnailBytes != "-") {
      EXPECT_EQ(std::to_string(raw.thumbJPEGLength), row.thumbnailBytes);
    }
    if (row.file.rfind("jpeg/exif/", 0) == 0 && row.thumbnailBytes != "-") {
      EXPECT_NE(raw.thumbJPEGLength, 0u);
    }
    // The scan keeps it exactly when it still describes the frame: not turned against
    // it, and either of the frame's shape itself (to its whole pixels) or with an EXIF
    // pixel size that is the frame's or the frame's scaled.
    if (raw.thumbJPEGLength) {
      const bool sameOrientation =
          (raw.thumbHeight < raw.thumbWidth) == (checked.imageHeight < checked.imageWidth);
      const bool sameSize = checked.imageWidth == raw.mainWidth && checked.imageHeight == raw.mainHeight;
      auto shapeOf = [](double w, double h, double W, double H) {
        return w > 0 && h > 0 && W > 0 && H > 0 && (std::fabs(h - w * H / W) <= 1.5 || std::fabs(w - h * W / H) <= 1.5);
      };
      const bool scaled = shapeOf(checked.imageWidth, checked.imageHeight, raw.mainWidth, raw.mainHeight);
      const bool fits = shapeOf(raw.thumbWidth, raw.thumbHeight, checked.imageWidth, checked.imageHeight);
      EXPECT_EQ(checked.thumbJPEGLength != 0, sameOrientation && (sameSize || scaled || fits));
      if (checked.thumbJPEGLength) {
        ++kept;
        KIVMacBitmap b;
        EXPECT_EQ(KIVPluginGenericLoadJpegThumbnail(nullptr, &checked, &b, 0), 0);
        EXPECT_EQ(b.width, raw.thumbWidth);
        EXPECT_EQ(b.height, raw.thumbHeight);
      }
    }
    // The embedded image a cell comes from: a kept preview before the thumbnail.
    if (checked.previewOffset && checked.previewLength) {
      EXPECT_TRUE(checked.previewMayServeAsThumbnail);
      KIVMacBitmap b;
      EXPECT_EQ(KIVPluginLoadEmbeddedJPEG(nullptr, &checked, &b, 0), 0);
      EXPECT_EQ(b.width, checked.previewJPEGWidth);
      EXPECT_EQ(b.height, checked.previewJPEGHeight);
    }
  }
  EXPECT_GT(kept, 30);
}

TEST(JPEGTestData, QuarterDecodeEqualsDjpeg) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"));
  const std::string path = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
  SK_SKIP_WITHOUT_PROGRAM("djpeg");
  const sktest::RunResult djpeg = sktest::Run({"djpeg", "-scale", "1/4", "-ppm", path});
  ASSERT_EQ(djpeg.exitCode, 0) << djpeg.err;
  // 2496 x 1664 at 1/4 is exactly 624 x 416: the library's own output, no resample.
  KIVMacBitmap b;
  ASSERT_EQ(KIVBasicJPEGLoadImage(path.c_str(), 0, 0, &b, 624), 0);
  ASSERT_EQ(b.width, 624);
  ASSERT_EQ(b.height, 416);
  const std::string header = "P6\n624 416\n255\n";
  ASSERT_EQ(djpeg.out.compare(0, header.size(), header), 0);
  const std::string rgb = djpeg.out.substr(header.size());
  ASSERT_EQ(rgb.size(), 624u * 416 * 3);
  size_t differing = 0;
  for (int y = 0; y < 416; ++y)
    for (int x = 0; x < 624; ++x) {
      const uint8_t* p = b.firstChannel + ptrdiff_t(y) * b.rowBytes + x * b.pixelStride;
      const auto* q = reinterpret_cast<const uint8_t*>(rgb.data()) + (size_t(y) * 624 + x) * 3;
      if (p[0] != q[0] || p[b.channelStep] != q[1] || p[2 * b.channelStep] != q[2]) ++differing;
    }
  EXPECT_EQ(differing, 0u);
}

TEST(JPEGTestData, DamagedFilesEndInAStatus) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("damaged"));
  for (const char* name : {"Samsung_broken.jpg", "broken1.jpg", "corrupted.jpg", "endless_loop.jpg",
                           "exiv2_issue_1833_poc.jpg", "image00971.jpg", "image01088.jpg"}) {
    SCOPED_TRACE(name);
    const std::string path = sktest::TestDataPath(std::string("damaged/") + name);
    KIVLocalImageInfoRec rec;
    const int status = Scan(rec, path, false);
    KIVMacBitmap b;
    if (status == 0) {
      const int decoded = KIVJPEGLoadImageScaled(nullptr, &rec, &b, 256, false);
      if (decoded == 0) {
        EXPECT_LE(std::max(b.width, b.height), 256);
      }
    }
    // The loader the cache uses always hands back something to show.
    int loadStatus = -1;
    KIVMacBitmap* tile = KIVMacLoadJPEGFile(path.c_str(), 256, 0, &loadStatus);
    ASSERT_NE(tile, nullptr);
    if (loadStatus != 0) {
      EXPECT_TRUE(tile->flags & kKIVBitmapIsErrorTile);
    }
    delete tile;
  }
}

TEST(JPEGTestData, SktoolThumbAndBlocks) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg"));
  SK_SKIP_WITHOUT_PROGRAM("identify");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  const std::string dir = sktest::MakeTempDir("thumbs");
  const std::string a = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
  const std::string b = sktest::TestDataPath("jpeg/exif/Canon_PowerShot_A85.jpg");
  sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "thumb", a, b, "--size", "256", "--out", dir});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* name : {"Nikon_D90.jpg", "Canon_PowerShot_A85.jpg"}) {
    const sktest::RunResult id = sktest::Run({"identify", "-format", "%w %h", dir + "/" + name});
    ASSERT_EQ(id.exitCode, 0) << id.err;
    int w = 0, h = 0;
    std::istringstream(id.out) >> w >> h;
    EXPECT_EQ(std::max(w, h), 256) << name;
  }
  // The segment offsets are those exiv2 lists.
  r = sktest::Run({sktest::SktoolPath(), "blocks", a});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const sktest::RunResult ex = sktest::Run({"exiv2", "-pS", a});
  ASSERT_FALSE(ex.out.empty()) << ex.err;
  std::vector<std::string> ours, theirs;
  std::istringstream o(r.out), t(ex.out);
  std::string line;
  while (std::getline(o, line)) {
    std::istringstream ls(line);
    std::string offset;
    ls >> offset;
    ours.push_back(offset);
  }
  while (std::getline(t, line)) {
    std::istringstream ls(line);
    std::string offset, bar, marker;
    if (!(ls >> offset >> bar >> marker) || bar != "|" || marker.rfind("0xff", 0) != 0) continue;
    theirs.push_back(offset);
    if (marker == "0xffda") break;
  }
  EXPECT_EQ(ours, theirs);
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "blocks", dir}).exitCode, 0);
}

// --embedded hands back the file's own thumbnail or preview; whatever its size, the
// written thumbnail's longer side is the size asked for.
TEST(JPEGTestData, SktoolEmbeddedThumbHasTheSizeAsked) {
  struct Case {
    const char* file;
    const char* size;
  };
  const Case cases[] = {
      {"raw/nikon/Nikon_D7100_truncated.nef", "256"},  // a 570x375 preview
      {"raw/nikon/Nikon_D7100_truncated.nef", "1000"},
      {"jpeg/exif/Nikon_D90.jpg", "256"},
  };
  for (const Case& c : cases) {
    const std::string path = sktest::TestDataPath(c.file);
    SK_SKIP_WITHOUT_TESTDATA(path);
    const std::string dir = sktest::MakeTempDir("embedded");
    const sktest::RunResult r =
        sktest::Run({sktest::SktoolPath(), "thumb", path, "--size", c.size, "--out", dir, "--embedded"});
    ASSERT_EQ(r.exitCode, 0) << c.file << ": " << r.err;
    std::string name = c.file;
    name = name.substr(name.rfind('/') + 1);
    name = name.substr(0, name.rfind('.')) + ".jpg";
    SK_SKIP_WITHOUT_PROGRAM("identify");
    const sktest::RunResult id = sktest::Run({"identify", "-format", "%w %h", dir + "/" + name});
    ASSERT_EQ(id.exitCode, 0) << id.err;
    int w = 0, h = 0;
    std::istringstream(id.out) >> w >> h;
    EXPECT_EQ(std::max(w, h), std::atoi(c.size)) << c.file << " at " << c.size;
  }
}

// With --jobs the files are made side by side, and everything comes out as one at a
// time: the same lines in the order given (a failure in its place) and the same bytes.
TEST(JPEGTestData, SktoolThumbJobsGiveWhatOneAtATimeGives) {
  const std::string a = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
  SK_SKIP_WITHOUT_TESTDATA(a);
  const std::string b = sktest::TestDataPath("jpeg/exif/Canon_PowerShot_A85.jpg");
  const std::string c = sktest::TestDataPath("jpeg/progressive/Canon_EOS_6D_progressive.jpg");
  const std::string dir = sktest::MakeTempDir("thumbjobs");
  sktest::RunResult runs[2];
  for (int i = 0; i < 2; ++i) {
    const std::string out = dir + "/" + std::to_string(i);
    std::filesystem::create_directory(out);
    runs[i] = sktest::Run({sktest::SktoolPath(), "thumb", a, dir + "/missing.jpg", b, c, "--size", "256", "--out", out,
                           "--jobs", i ? "3" : "1"});
    EXPECT_EQ(runs[i].exitCode, 1) << runs[i].err;
  }
  const std::string lines = runs[0].out;
  std::string joined = runs[1].out;
  for (size_t at = joined.find(dir + "/1/"); at != std::string::npos; at = joined.find(dir + "/1/", at))
    joined.replace(at, dir.size() + 3, dir + "/0/");
  EXPECT_EQ(joined, lines);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << lines;
  EXPECT_EQ(runs[1].err, runs[0].err);
  EXPECT_NE(runs[0].err.find("missing.jpg"), std::string::npos) << runs[0].err;
  for (const char* name : {"Nikon_D90.jpg", "Canon_PowerShot_A85.jpg", "Canon_EOS_6D_progressive.jpg"})
    EXPECT_EQ(sktest::ReadFile(dir + "/1/" + name), sktest::ReadFile(dir + "/0/" + name)) << name;
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "thumb", a, "--size", "256", "--out", dir, "--jobs", "0"}).exitCode, 0);
}
