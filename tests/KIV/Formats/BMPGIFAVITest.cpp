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
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVMetadataLoad.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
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

// A photo's settings sidecar is its name without the extension plus ".XIP": a BMP
// beside another photo of the same name that would read the same sidecar writes
// none and deletes none, so neither takes the other's settings. A JPEG (which keeps
// its own settings) or a companion of that name is no such photo.
TEST_F(BMPGIFAVI, TwoPhotosOfOneNameShareNoSidecar) {
  const std::string source = sktest::TestDataPath("bmp/BMP_stub.bmp");
  SK_SKIP_WITHOUT_TESTDATA(source);
  const struct {
    const char* neighbour;  // beside a.bmp, "" none
    bool written;
  } cases[] = {{"", true},       {"a.gif", false}, {"a.TIF", false}, {"a.mov", false},
               {"a.jpg", true},  {"a.xmp", true},  {"A.gif", true},  {"a.b.gif", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.neighbour);
    const std::string dir = sktest::MakeTempDir("pair"), bmp = dir + "/a.bmp";
    sktest::WriteFile(bmp, sktest::ReadFile(source));
    if (*c.neighbour) sktest::WriteFile(dir + "/" + c.neighbour, "neighbour");
    KIVImageInfoRec* rec = nullptr;
    ASSERT_EQ(Read(bmp, &rec), 0);
    rec->rating = 3;
    EXPECT_EQ(Procs(rec->typeCode)->SaveImagePrefs(&prefs, rec) == 0, c.written);
    EXPECT_EQ(DiskUtils::PathExists(dir + "/a.XIP") || DiskUtils::PathExists(dir + "/a.xip"), c.written);
    KIVCloseImage(&rec);
  }
  // A movie's save deletes its sidecar, unless another photo of its name would own it.
  const std::string dir = sktest::MakeTempDir("pair");
  sktest::WriteFile(dir + "/m.avi", sktest::ReadFile(sktest::TestDataPath("video/flame.avi")));
  sktest::WriteFile(dir + "/m.bmp", sktest::ReadFile(source));
  sktest::WriteFile(dir + "/m.XIP", "<IMAGEPREFS><rating>4</rating></IMAGEPREFS>");
  KIVImageInfoRec* rec = nullptr;
  ASSERT_EQ(Read(dir + "/m.avi", &rec), 0);
  EXPECT_NE(Procs(rec->typeCode)->SaveImagePrefs(&prefs, rec), 0);
  EXPECT_EQ(sktest::ReadFile(dir + "/m.XIP"), "<IMAGEPREFS><rating>4</rating></IMAGEPREFS>");
  KIVCloseImage(&rec);
}

// A sidecar a BMP wrote while alone may be that BMP's or, once a GIF of the same name
// came beside it, the GIF's: it is read for neither, and for the BMP again once the
// GIF is gone. The sidecar stays as it was.
TEST_F(BMPGIFAVI, ASidecarTwoPhotosWouldShareIsReadForNeither) {
  const std::string bmpSource = sktest::TestDataPath("bmp/BMP_stub.bmp");
  const std::string gifSource = sktest::TestDataPath("gif/GIF_stub.gif");
  SK_SKIP_WITHOUT_TESTDATA(bmpSource);
  SK_SKIP_WITHOUT_TESTDATA(gifSource);
  const std::string dir = sktest::MakeTempDir("pairread"), bmp = dir + "/a.bmp", gif = dir + "/a.gif";
  sktest::WriteFile(bmp, sktest::ReadFile(bmpSource));
  KIVImageInfoRec* rec = nullptr;
  ASSERT_EQ(Read(bmp, &rec), 0);
  rec->rating = 4;
  rec->colorClass = 2;
  ASSERT_EQ(Procs(rec->typeCode)->SaveImagePrefs(&prefs, rec), 0);
  KIVCloseImage(&rec);
  const std::string sidecar = DiskUtils::PathExists(dir + "/a.XIP") ? dir + "/a.XIP" : dir + "/a.xip";
  const std::string written = sktest::ReadFile(sidecar);
  ASSERT_NE(written.find("<rating>4</rating>"), std::string::npos) << written;
  sktest::WriteFile(gif, sktest::ReadFile(gifSource));
  const struct {
    std::string path;
    bool gifThere;
    int rating, colorClass;
  } cases[] = {{bmp, true, 0, 0}, {gif, true, 0, 0}, {bmp, false, 4, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + (c.gifThere ? " beside a.gif" : " alone"));
    if (!c.gifThere) DiskUtils::DeleteFile(gif);
    ASSERT_EQ(Read(c.path, &rec), 0);
    EXPECT_EQ(rec->rating, c.rating);
    EXPECT_EQ(rec->colorClass, c.colorClass);
    KIVCloseImage(&rec);
    EXPECT_EQ(sktest::ReadFile(sidecar), written);
  }
}

// So is a movie's XMP sidecar, which a BMP of its name would share (a JPEG keeps its
// own metadata, so shares none): the movie then says what its own packet says, and
// the sidecar stays as it was.
TEST_F(BMPGIFAVI, AnXMPSidecarTwoPhotosWouldShareIsReadForNeither) {
  const std::string movieSource = sktest::TestDataPath("video/flame.avi");
  const std::string bmpSource = sktest::TestDataPath("bmp/BMP_stub.bmp");
  SK_SKIP_WITHOUT_TESTDATA(movieSource);
  SK_SKIP_WITHOUT_TESTDATA(bmpSource);
  const std::string xmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
      "photoshop:Headline=\"The movie's headline\"/></rdf:RDF></x:xmpmeta>";
  const struct {
    const char* neighbour;  // beside m.avi, "" none
    const char* headline;   // what the movie reads
  } cases[] = {{"m.bmp", ""}, {"", "The movie's headline"}, {"m.jpg", "The movie's headline"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.neighbour);
    const std::string dir = sktest::MakeTempDir("xmppair"), movie = dir + "/m.avi";
    sktest::WriteFile(movie, sktest::ReadFile(movieSource));
    sktest::WriteFile(dir + "/m.xmp", xmp);
    if (*c.neighbour) sktest::WriteFile(dir + "/" + c.neighbour, sktest::ReadFile(bmpSource));
    KIVImageInfoRec* rec = nullptr;
    ASSERT_EQ(Read(movie, &rec), 0);
    ASSERT_TRUE(rec->hasXMPSidecar);
    IPTCRec iptc;
    EXPECT_EQ(KIVLoadIPTC(&prefs, rec, &iptc, false, nullptr), kKIVOK);
    EXPECT_EQ(iptc.headline, c.headline);
    KIVCloseImage(&rec);
    EXPECT_EQ(sktest::ReadFile(dir + "/m.xmp"), xmp);
  }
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

// A GIF's XMP packet and colour profile, as the module reads them for a new file,
// are the bytes exiftool extracts from every GIF of the test files.
TEST_F(BMPGIFAVI, GIFXMPAndProfileAreTheOnesExiftoolReads) {
  const std::string folder = sktest::TestDataPath("gif");
  SK_SKIP_WITHOUT_TESTDATA(folder + "/xmp_in_gif.gif");
  int withXMP = 0, withProfile = 0;
  for (const char* name : {"GIF_stub.gif", "xmp_in_gif.gif", "hopper.gif", "rotating-squares_animated.gif"}) {
    SCOPED_TRACE(name);
    const std::string path = folder + "/" + name;
    KIVImageInfoRec* rec = nullptr;
    ASSERT_EQ(Read(path, &rec), 0);
    const KIVPluginProcs* procs = Procs(rec->typeCode);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    const std::string xmp = sktest::ExiftoolOutput({"-b", "-XMP", path});
    const int status = procs->LoadXMPPacket(&prefs, rec, &data, &length, nullptr);
    if (xmp.empty()) {
      EXPECT_NE(status, 0);
    } else {
      ASSERT_EQ(status, 0);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), xmp);
      ++withXMP;
    }
    std::free(data);
    data = nullptr;
    length = 0;
    const std::string icc = sktest::ExiftoolOutput({"-b", "-ICC_Profile", path});
    EXPECT_EQ(procs->LoadICCProfile(&prefs, rec, &data, &length, nullptr), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), icc);
    withProfile += !icc.empty();
    std::free(data);
    KIVCloseImage(&rec);
  }
  EXPECT_EQ(withXMP, 2);
  EXPECT_EQ(withProfile, 1);
}

namespace {

// A GIF of one 1x1 frame with the given extensions before it.
std::string OnePixelGIF(const std::string& extensions) {
  std::string g("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
  g += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);  // the global colour table of two
  g += extensions;
  g += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B", 16);
  return g;
}

// An application extension: its identifier, then `data` as it stands (already in
// sub-blocks, or raw, as the XMP extension is, followed by its trailer).
std::string Application(const char* id, const std::string& data) {
  return std::string("\x21\xFF\x0B", 3) + std::string(id, 11) + data;
}

std::string SubBlocks(const std::string& bytes, size_t piece) {
  std::string out;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    const std::string part = bytes.substr(at, piece);
    out += char(part.size());
    out += part;
  }
  return out + '\0';
}

// The trailer that lets a decoder step over a raw XMP packet: 1, then 255 down to 0, then the end.
std::string XMPTrailer() {
  std::string t(1, '\x01');
  for (int b = 255; b >= 0; --b) t += char(b);
  return t + '\0';
}

}  // namespace

TEST(GIFMetadata, TheWalkFindsThePacketAndProfileAndStopsOnDamage) {
  const std::string packet = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta/><?xpacket end='w'?>";
  const std::string profile = std::string("\x00\x00\x01\x2C", 4) + std::string(296, 'p');
  const std::string xmpExt = Application("XMP DataXMP", packet + XMPTrailer());
  const std::string iccExt = Application("ICCRGBG1012", SubBlocks(profile, 255));
  const std::string loop = Application("NETSCAPE2.0", std::string("\x03\x01\x00\x00\x00", 5));
  const std::string comment = std::string("\x21\xFE\x03" "abc\x00", 7);
  const struct {
    const char* what;
    std::string bytes;
    bool gif;
    std::string xmp, icc;
  } cases[] = {
      {"both, behind a loop and a comment", OnePixelGIF(loop + comment + xmpExt + iccExt), true, packet, profile},
      {"the profile in small pieces", OnePixelGIF(Application("ICCRGBG1012", SubBlocks(profile, 7))), true, "", profile},
      {"after the frame", OnePixelGIF("").insert(13 + 6 + 16 - 1, xmpExt), true, packet, ""},
      {"the first of two packets", OnePixelGIF(xmpExt + Application("XMP DataXMP", "<b/>" + XMPTrailer())), true,
       packet, ""},
      {"none", OnePixelGIF(loop), true, "", ""},
      {"a packet without its trailer", OnePixelGIF("").substr(0, 19) + Application("XMP DataXMP", packet), true, "", ""},
      {"cut inside the profile", OnePixelGIF(iccExt).substr(0, 19 + 14 + 100), true, "", ""},
      {"a profile shorter than it says", OnePixelGIF(Application("ICCRGBG1012", SubBlocks(profile.substr(0, 200), 255))),
       true, "", ""},
      {"a bad profile, then a good one", OnePixelGIF(Application("ICCRGBG1012", SubBlocks("\x00\x00", 255)) + iccExt),
       true, "", profile},
      {"a wrong block", OnePixelGIF(std::string("\x99") + xmpExt), true, "", ""},
      {"no GIF", "\x89PNG\r\n\x1A\n" + std::string(20, '\0'), false, "", ""},
      {"too short", "GIF89a", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KIVGIFMetadata found;
    ASSERT_EQ(KIVGIFFindMetadata(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &found), c.gif);
    if (!c.gif) continue;
    EXPECT_EQ(found.xmpLength ? c.bytes.substr(found.xmpOffset, found.xmpLength) : std::string(), c.xmp);
    EXPECT_EQ(found.icc, c.icc);
  }
}
