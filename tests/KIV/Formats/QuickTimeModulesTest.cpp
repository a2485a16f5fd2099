// The movie (MOV, MPEG, MP4) and still (PICT, Targa) modules over FFmpeg: real and
// made movies against ffprobe's sizes and ffmpeg's frames, stills against
// ImageMagick, damaged input, prefs sidecars and copies, and the start-up check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/DiskUtils.h"
#include "KIV/Formats/KIVFFmpegStill.h"
#include "KIV/Formats/KIVMovieMetadata.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVThumbnails.h"
#include "Metadata/IPTCRec.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"

// Checks the movie and still modules from outside: helper functions run ffmpeg, ffprobe and
// ImageMagick to make inputs and to supply reference sizes and pixels. The fixture opens and
// closes the library around each of its tests, and its Read takes a file through type, description
// and image info. The resulting record's type code then picks the module whose procedures are
// called directly. The two start-up tests stand outside the fixture, because one needs the library
// check to fail before KIVInit runs and the other needs no library state. The function here only
// tells the leak checker to ignore what fontconfig keeps.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// ffprobe's width and height of the first video stream, "" when it reads none.
std::string ProbeSize(const std::string& path) {
  const auto r = sktest::Run({"ffprobe", "-v", "quiet", "-select_streams", "v:0", "-show_entries",
                              "stream=width,height", "-of", "csv=p=0:s=x", path});
  // ffprobe may end the line with an extra separator, so "640x360x\n" is cut back to "640x360".
  // Without that, the comparison with width + "x" + height would fail on a correct size.
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == 'x')) out.pop_back();
  return r.exitCode == 0 ? out : std::string();
}

// A 2-second 96 x 64 test pattern at 25 frames per second (MPEG-1 knows no slower
// rate) in the given codec; its frame counter makes every frame different.
std::string MakeMovie(const std::string& path, const char* codec) {
  // Two seconds at 25 frames per second give 50 frames, so the times 0.5 and 1.5 used by the tests
  // both lie well inside the clip. The low -q:v value keeps coding loss small, which the tight
  // pixel tolerances of the callers depend on.
  const auto r = sktest::Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25",
                              "-t", "2", "-pix_fmt", "yuv420p", "-c:v", codec, "-q:v", "2", path});
  // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value. After a failed run the path is still returned, and the caller's own read then fails as
  // well.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

// ffmpeg's own frame at `seconds` as R, G, B bytes.
std::string PeerFrame(const std::string& movie, const char* seconds) {
  // With -ss before -i ffmpeg seeks in the input and drops decoded frames up to the asked time.
  // The output is bare samples with no header or row padding: 96 x 64 gives 18432 bytes, the exact
  // length MeanDifference asks for.
  const auto r = sktest::Run({"ffmpeg", "-v", "error", "-ss", seconds, "-i", movie, "-frames:v", "1", "-f",
                              "rawvideo", "-pix_fmt", "rgb24", "-sws_flags", "bicubic", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// ImageMagick's reading of a still as R, G, B bytes.
std::string PeerPixels(const std::string& path) {
  // The output has no header. An 8-bit image gives three bytes a pixel; any other depth changes
  // the length, and MeanDifference then answers 1e9 instead of comparing misaligned samples.
  const auto r = sktest::Run({"convert", path, "rgb:-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// An uncompressed 24-bit Targa file of 3 x 2 pixels: red, green, blue on the top
// row and black, white, grey below, stored bottom-up unless `topDown`.
std::string HandMadeTarga(bool topDown) {
  // The 18-byte header stays zero except where set below: no ID text and no colour map, so the
  // pixels start right at byte 18. Width and height are little-endian 16-bit fields, and for 3 and
  // 2 the low bytes are enough. Bit 0x20 of byte 17 marks the top row as stored first.
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = 3;
  t[14] = 2;
  t[16] = 24;
  t[17] = topDown ? 0x20 : 0;
  // The explicit length is needed because the bytes contain zeros; built from the bare literal,
  // the string would end at the first one and be empty here.
  const std::string top = std::string("\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00", 9);  // B, G, R
  const std::string bottom = std::string("\x00\x00\x00\xFF\xFF\xFF\x80\x80\x80", 9);
  // Both orders describe the same picture, so a reader that honours the flag gives identical
  // pixels for the two files.
  return t + (topDown ? top + bottom : bottom + top);
}

// Mean absolute difference of the bitmap's colour bytes and R, G, B bytes.
double MeanDifference(const KIVBitmapBase& b, const std::string& rgb) {
  // A length mismatch returns a value far above the tolerances, so a wrong size fails the "less
  // than" checks, and the loop below cannot run past the end of the reference bytes.
  if (rgb.size() != size_t(b.width) * b.height * 3) return 1e9;
  double sum = 0;
  const auto* s = reinterpret_cast<const uint8_t*>(rgb.data());
  for (int32_t y = 0; y < b.height; ++y)
    for (int32_t x = 0; x < b.width; ++x, s += 3) {
      // The bitmap is walked by its own row, pixel and channel steps, so padded rows or a fourth
      // byte per pixel do no harm, while the reference pointer moves on by exactly three bytes a
      // pixel.
      const uint8_t* p = b.firstChannel + ptrdiff_t(y) * b.rowBytes + x * b.pixelStride;
      for (int c = 0; c < 3; ++c) sum += std::abs(int(p[c * b.channelStep]) - int(s[c]));
    }
  // The mean is per colour byte, not per pixel: in a 3 x 2 picture a single byte that is off by 18
  // gives 18 / 18 = 1.0.
  return sum / (double(b.width) * b.height * 3);
}

// The arguments are taken by value so the program name can go in front and the output path at the
// end; {"rose:", "-compress", "RLE"} becomes convert rose: -compress RLE <dir>/rle.tga.
// ImageMagick picks the format from the extension. Returning the path lets the case tables call
// this in their initialisers.
std::string Convert(const std::string& dir, const std::string& name, std::vector<std::string> args) {
  const std::string out = dir + "/" + name;
  args.insert(args.begin(), "convert");
  args.push_back(out);
  const auto r = sktest::Run(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return out;
}

class QuickTimeModules : public ::testing::Test {
 protected:
  // If KIVInit fails, the fatal assertion skips the test body, but gtest still calls TearDown.
  void SetUp() override { ASSERT_EQ(KIVInit(), 0); }
  void TearDown() override { KIVTerminate(); }
  // The three steps must run in this order, as each uses the result of the one before, and the
  // first non-zero status ends the read. When the type step fails, *rec is left as the caller set
  // it, hence the nullptr initialisers. On success the caller owns the record and passes it to
  // KIVCloseImage.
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

TEST_F(QuickTimeModules, RealMoviesGiveFfprobesSizeAndAFrame) {
  // Looks for one file only and takes it as the sign that the whole test data folder is there.
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("video/sample_640x360.mov"));
  struct Case {
    const char* file;
    uint32_t type;
  } cases[] = {
      {"video/sample_640x360.mov", KIVFourCC("MooV")},      {"video/Apple_iPhoneX_meta.mov", KIVFourCC("MooV")},
      {"video/small_video.mp4", KIVFourCC("MPG4")},         {"video/uuid540_xmp_thumbnail.mp4", KIVFourCC("MPG4")},
      {"video/with-gps.mp4", KIVFourCC("MPG4")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = sktest::TestDataPath(c.file);
    KIVImageInfoRec* rec = nullptr;
    ASSERT_EQ(Read(path, &rec), 0);
    EXPECT_EQ(rec->typeCode, c.type);
    EXPECT_EQ(std::to_string(rec->imageWidth) + "x" + std::to_string(rec->imageHeight), ProbeSize(path));
    EXPECT_EQ(rec->previewWidth, rec->imageWidth);
    EXPECT_EQ(rec->previewHeight, rec->imageHeight);
    KIVMacBitmap frame;
    // 128 limits the longer side and the shape is kept, so a 640 x 360 movie should come out 128
    // wide. Only the longer side is checked, which leaves the rounding of the shorter one open.
    ASSERT_EQ(Procs(rec->typeCode)->LoadImageScaled(&prefs, rec, &frame, 128, false), 0);
    EXPECT_EQ(std::max(frame.width, frame.height), 128);
    KIVCloseImage(&rec);
  }
}

// The record's frame size is read from the boxes where they state it plainly, without
// the decoder's probe: wherever they do, it is the size the decoder gives, on every
// movie of the camera files and on movies made with wide pixels and turns.
TEST_F(QuickTimeModules, TheBoxesFrameIsTheDecodersWhereverTheyStateIt) {
  const std::string dir = sktest::MakeTempDir("frames");
  std::vector<std::string> movies;
  for (const auto& entry : std::filesystem::directory_iterator(sktest::TestDataPath("video"))) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".mov" || ext == ".mp4" || ext == ".avi") movies.push_back(entry.path().string());
  }
  // Directory iteration has no defined order; sorting makes runs and their traces comparable.
  std::sort(movies.begin(), movies.end());
  ASSERT_GE(movies.size(), 6u);
  for (const char* damaged : {"damaged/exiv2_ghsa_crmj_poc.mov", "damaged/exiv2_issue_2393_poc.mp4"})
    movies.push_back(sktest::TestDataPath(damaged));
  struct Made {
    const char* name;
    std::vector<std::string> args;
  } made[] = {
      {"wide.mp4", {"-vf", "setsar=4/3"}},
      {"wide.mov", {"-vf", "setsar=3/2"}},
      {"turned.mp4", {"-metadata:s:v", "rotate=90"}},
      {"plain.mov", {}},
      {"plain.avi", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"}},
      {"wide.avi", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-vf", "setsar=4/3"}},
  };
  for (const Made& m : made) {
    // The case's own arguments are appended after these defaults because ffmpeg lets the last of a
    // repeated output option win: "-c:v mjpeg" for the AVI files replaces "-c:v mpeg4".
    std::vector<std::string> argv{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25",
                                  "-t", "1", "-pix_fmt", "yuv420p", "-c:v", "mpeg4"};
    argv.insert(argv.end(), m.args.begin(), m.args.end());
    argv.push_back(dir + "/" + m.name);
    const auto r = sktest::Run(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    movies.push_back(dir + "/" + m.name);
  }
  // Counts the movies really compared. Those whose boxes state no frame are skipped, so without
  // the minimum at the end a reader that never stated a size would pass. At least 6 found, 2
  // damaged and 6 made movies make 14 or more candidates, of which 11 must count.
  int stated = 0;
  for (const std::string& path : movies) {
    SCOPED_TRACE(path);
    KIVMovieFacts facts;
    ASSERT_EQ(KIVMovieLoadFacts(path, &facts), 0);
    // A zero width means the boxes did not state the size plainly. That is a valid answer, for the
    // damaged files too, as long as loading itself returned 0.
    if (!facts.frameWidth) continue;
    ++stated;
    int32_t w = 0, h = 0;
    const std::string ext = path.substr(path.size() - 4);
    ASSERT_EQ(KIVFFmpegMovieGetSize(path, ext == ".mp4" ? kKIVFFmpegMP4 : ext == ".avi" ? kKIVFFmpegAVI : kKIVFFmpegMOV, &w, &h),
              0);
    EXPECT_EQ(std::to_string(facts.frameWidth) + "x" + std::to_string(facts.frameHeight),
              std::to_string(w) + "x" + std::to_string(h));
  }
  // The plain movies of the camera files and the plain made ones are read from the boxes.
  EXPECT_GE(stated, 11);
}

TEST_F(QuickTimeModules, MadeMoviesGiveTheFrameAtTheRecordsTime) {
  const std::string dir = sktest::MakeTempDir("movies");
  struct Case {
    const char* name;
    const char* codec;
    uint32_t type;
    int64_t tenths;  // the record's frame time in tenths of a second
    const char* at;
    const char* other;
  } cases[] = {
      {"clip.mov", "mpeg4", KIVFourCC("MooV"), 15, "1.5", "0.5"},
      {"clip.mp4", "mpeg4", KIVFourCC("MPG4"), 15, "1.5", "0.5"},
      // The renderer cannot yet seek to a time in program streams, whose frames
      // mostly carry no timestamp: the first frame is checked there.
      {"clip.mpg", "mpeg1video", KIVFourCC("MPEG"), 0, "0", "1.0"},
      {"CLIP2.MPEG", "mpeg2video", KIVFourCC("MPEG"), 0, "0", "1.0"},  // four-letter extension, any case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir + "/" + c.name;
    if (std::string(c.name) == "CLIP2.MPEG") {
      // ffmpeg picks its muxer by name; make it as .mpg and rename.
      MakeMovie(dir + "/clip2.mpg", c.codec);
      ASSERT_EQ(std::rename((dir + "/clip2.mpg").c_str(), path.c_str()), 0);
    } else {
      MakeMovie(path, c.codec);
    }
    KIVImageInfoRec* rec = nullptr;
    ASSERT_EQ(Read(path, &rec), 0);
    EXPECT_EQ(rec->typeCode, c.type);
    EXPECT_EQ(rec->imageWidth, 96);
    EXPECT_EQ(rec->imageHeight, 64);
    // The time is a fraction, value over scale: 15 / 10 is 1.5 seconds. It has to be set between
    // Read, which makes the record, and LoadImage, which takes its frame time from it.
    rec->movieFrameTime.value = c.tenths;
    rec->movieFrameTime.scale = 10;
    KIVMacBitmap frame;
    ASSERT_EQ(Procs(rec->typeCode)->LoadImage(&prefs, rec, &frame, false), 0);
    ASSERT_EQ(frame.width, 96);
    ASSERT_EQ(frame.height, 64);
    const double same = MeanDifference(frame, PeerFrame(path, c.at));
    EXPECT_LT(same, 2.0);
    // Much of the test pattern is the same in all frames, so a wrong frame can still be fairly
    // close. The frame at the other time must therefore differ by at least 1.0 more than the right
    // one: with 0.8 for the right frame, the other needs more than 1.8.
    EXPECT_GT(MeanDifference(frame, PeerFrame(path, c.other)), same + 1.0);
    KIVCloseImage(&rec);
  }
}

// A phone records an upright movie on its side and states the turn in the track's
// matrix: the record's size and the frame (the cell's thumbnail and the poster
// frame) are the picture as ffmpeg shows it, turned.
TEST_F(QuickTimeModules, TurnedMoviesGiveTheShownSizeAndAnUprightFrame) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string dir = sktest::MakeTempDir("turned");
  struct Case {
    const char* name;
    const char* rotation;  // clockwise, as exiftool writes the matrix
    int32_t width, height;
  } cases[] = {
      {"r90.mov", "90", 64, 96},
      {"r180.mp4", "180", 96, 64},
      {"r270.mp4", "270", 64, 96},
      {"r0.mov", "0", 96, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeMovie(dir + "/" + c.name, "mpeg4");
    // Only the track's matrix changes; the coded frames stay 96 x 64. A quarter turn either way
    // must therefore swap the reported sides to 64 x 96, while 0 and 180 degrees keep them.
    const auto turned = sktest::Run({"exiftool", "-q", "-overwrite_original", std::string("-Rotation=") + c.rotation, path});
    ASSERT_EQ(turned.exitCode, 0) << turned.err;
    KIVImageInfoRec* rec = nullptr;
    ASSERT_EQ(Read(path, &rec), 0);
    EXPECT_EQ(rec->imageWidth, c.width);
    EXPECT_EQ(rec->imageHeight, c.height);
    rec->movieFrameTime.value = 15;
    rec->movieFrameTime.scale = 10;
    KIVMacBitmap frame;
    ASSERT_EQ(Procs(rec->typeCode)->LoadImage(&prefs, rec, &frame, false), 0);
    ASSERT_EQ(frame.width, c.width);
    ASSERT_EQ(frame.height, c.height);
    // ffmpeg turns the picture as the matrix asks.
    const double same = MeanDifference(frame, PeerFrame(path, "1.5"));
    EXPECT_LT(same, 2.0);
    KIVCloseImage(&rec);
  }
}

TEST_F(QuickTimeModules, DamagedFilesEndInAStatus) {
  const std::string poc = sktest::TestDataPath("damaged/exiv2_ghsa_crmj_poc.mov");
  SK_SKIP_WITHOUT_TESTDATA(poc);
  const std::string dir = sktest::MakeTempDir("bad");
  // The truncated case keeps only the first 2000 bytes of this clip. ffmpeg by default writes the
  // index box of an MP4 after the media data, so the cut removes the index as well as most frames.
  const std::string clip = MakeMovie(dir + "/good.mp4", "mpeg4");
  const std::string pict = Convert(dir, "tiny.pict", {"-size", "37x23", "gradient:red-blue"});
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"ghsa.mov", sktest::ReadFile(poc)},
      {"issue2393.mp4", sktest::ReadFile(sktest::TestDataPath("damaged/exiv2_issue_2393_poc.mp4"))},
      {"fuzz.mp4", sktest::ReadFile(sktest::TestDataPath("damaged/mex_fuzz_mp4_3d56d04b.bin"))},
      {"stub.mov", sktest::ReadFile(sktest::TestDataPath("video/Pentax_QuickTime_stub.mov"))},
      {"text.mov", "not a movie at all\n"},
      {"empty.mp4", ""},
      {"truncated.mp4", sktest::ReadFile(clip).substr(0, 2000)},
      {"text.mpg", std::string("\x00\x00\x01\xBA", 4) + "garbage"},
      {"jpeg.tga", sktest::ReadFile(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg")).substr(0, 4096)},
      {"tiny.pct", sktest::ReadFile(pict)},  // a PICT variant FFmpeg cannot decode
      {"text.pict", "PICT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    sktest::WriteFile(path, c.bytes);
    KIVImageInfoRec* rec = nullptr;
    const int status = Read(path, &rec);
    // No exact status is expected, and some cases may even read with 0; the one answer ruled out
    // is 8. When the read succeeds, the scaled load and the profile call are held to the same
    // rule.
    EXPECT_NE(status, 8);
    if (status == 0) {
      KIVMacBitmap b;
      const int load = Procs(rec->typeCode)->LoadImageScaled(&prefs, rec, &b, 64, false);
      EXPECT_NE(load, 8);
      uint8_t* icc = nullptr;
      uint32_t length = 0;
      EXPECT_NE(Procs(rec->typeCode)->LoadICCProfile(&prefs, rec, &icc, &length, nullptr), 8);
      std::free(icc);
    }
    // Closed after failed reads too, since KIVGetDescription may already have made a record when
    // KIVGetImageInfo fails.
    KIVCloseImage(&rec);
  }
}

TEST_F(QuickTimeModules, StillsDecodeToTheirSizes) {
  const std::string dir = sktest::MakeTempDir("stills");
  struct Case {
    std::string path;
    uint32_t type;
    int32_t width, height;
    bool color;
    bool peerReadsIt;
  } cases[] = {
      // ImageMagick's Targa rows disagree with the file's origin flag, so its
      // reading is no reference for them; the hand-made files check orientation.
      {Convert(dir, "plain.tga", {"rose:"}), KIVFourCC("TPIC"), 70, 46, true, false},
      {Convert(dir, "rle.tga", {"rose:", "-compress", "RLE"}), KIVFourCC("TPIC"), 70, 46, true, false},
      {Convert(dir, "grey.tga", {"rose:", "-colorspace", "gray", "-type", "grayscale"}), KIVFourCC("TPIC"), 70, 46,
       false, false},
      {Convert(dir, "rose.pict", {"rose:"}), KIVFourCC("PICT"), 70, 46, true, true},
      {Convert(dir, "wide.pct", {"-size", "200x120", "gradient:red-blue"}), KIVFourCC("PICT"), 200, 120, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    KIVImageInfoRec* rec = nullptr;
    ASSERT_EQ(Read(c.path, &rec), 0);
    EXPECT_EQ(rec->typeCode, c.type);
    EXPECT_EQ(rec->imageWidth, c.width);
    EXPECT_EQ(rec->imageHeight, c.height);
    EXPECT_EQ(rec->isColor, c.color);
    KIVMacBitmap full;
    ASSERT_EQ(KIVLoadFileAsBitmap(&prefs, rec, &full, false), 0);
    ASSERT_EQ(full.width, c.width);
    ASSERT_EQ(full.height, c.height);
    if (c.peerReadsIt) {
      EXPECT_LT(MeanDifference(full, PeerPixels(c.path)), 1.0);
    }
    KIVMacBitmap small;
    // Half of 70 for the rose pictures, so 70 x 46 should give 35 x 23; the 200 x 120 one is
    // scaled by a less even factor.
    ASSERT_EQ(Procs(rec->typeCode)->LoadImageScaled(&prefs, rec, &small, 35, false), 0);
    EXPECT_EQ(std::max(small.width, small.height), 35);
    // Both outputs start with values that are wrong on purpose, so the checks prove that the call
    // itself writes null and 0 for a file without a profile.
    uint8_t* icc = reinterpret_cast<uint8_t*>(1);
    uint32_t length = 1;
    EXPECT_EQ(Procs(rec->typeCode)->LoadICCProfile(&prefs, rec, &icc, &length, nullptr), 0);
    EXPECT_EQ(icc, nullptr);
    EXPECT_EQ(length, 0u);
    KIVCloseImage(&rec);
  }
}

TEST_F(QuickTimeModules, TargaRowsFollowTheOriginFlag) {
  const std::string dir = sktest::MakeTempDir("targa");
  // Rows from the top in R, G, B order, while the file stores B, G, R: red is 00 00 FF there and
  // FF 00 00 here.
  const std::string expected = std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 9) +
                               std::string("\x00\x00\x00\xFF\xFF\xFF\x80\x80\x80", 9);
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown);
    const std::string path = dir + (topDown ? "/top.tga" : "/bottom.tga");
    sktest::WriteFile(path, HandMadeTarga(topDown));
    KIVImageInfoRec* rec = nullptr;
    ASSERT_EQ(Read(path, &rec), 0);
    KIVMacBitmap full;
    ASSERT_EQ(KIVLoadFileAsBitmap(&prefs, rec, &full, false), 0);
    ASSERT_EQ(full.width, 3);
    ASSERT_EQ(full.height, 2);
    // The file is uncompressed, so the match must be exact. Swapped rows would give a mean of 2296
    // / 18, about 127.6.
    EXPECT_EQ(MeanDifference(full, expected), 0.0);
    KIVCloseImage(&rec);
  }
}

TEST_F(QuickTimeModules, PrefsSidecarsCopiesAndMetadata) {
  const std::string dir = sktest::MakeTempDir("prefs");
  const std::string pict = Convert(dir, "a.pict", {"rose:"});
  const std::string tga = Convert(dir, "t.tga", {"rose:"});
  const std::string movie = MakeMovie(dir + "/m.mov", "mpeg4");
  const std::string out = sktest::MakeTempDir("copies");

  KIVImageInfoRec* rec = nullptr;
  ASSERT_EQ(Read(pict, &rec), 0);
  rec->rating = 3;
  EXPECT_EQ(Procs(rec->typeCode)->SaveImagePrefs(&prefs, rec), 0);
  // Either case of the extension is accepted, because on a case-sensitive file system they are two
  // different names.
  EXPECT_TRUE(DiskUtils::PathExists(dir + "/a.XIP") || DiskUtils::PathExists(dir + "/a.xip"));
  IPTCRec iptc;
  EXPECT_EQ(Procs(rec->typeCode)->CopyFile(&prefs, rec, (out + "/b.pict").c_str(), true, &iptc, false), 0);
  EXPECT_EQ(sktest::ReadFile(out + "/b.pict"), sktest::ReadFile(pict));
  KIVCloseImage(&rec);

  // A Targa record never holds block positions: no IPTC, no XMP.
  ASSERT_EQ(Read(tga, &rec), 0);
  // Both start as true, so the call has to clear them for the checks below to hold.
  bool iptcPresent = true, xmpPresent = true;
  EXPECT_EQ(Procs(rec->typeCode)->HaveIPTC(&prefs, rec, &iptcPresent, &xmpPresent), 0);
  EXPECT_FALSE(iptcPresent);
  EXPECT_FALSE(xmpPresent);
  KIVCloseImage(&rec);

  sktest::WriteFile(dir + "/m.XIP", "<IMAGEPREFS/>");
  ASSERT_EQ(Read(movie, &rec), 0);
  // Nothing was set on this record, so saving it removes the existing sidecar instead of writing a
  // new one.
  EXPECT_EQ(Procs(rec->typeCode)->SaveImagePrefs(&prefs, rec), 0);
  EXPECT_FALSE(DiskUtils::PathExists(dir + "/m.XIP"));
  // The last argument turns the copy into a move: the source is gone afterwards, whereas the PICT
  // copied with false above could still be read for the comparison.
  EXPECT_EQ(Procs(rec->typeCode)->CopyFile(&prefs, rec, (out + "/n.mov").c_str(), false, nullptr, true), 0);
  EXPECT_FALSE(DiskUtils::PathExists(movie));
  EXPECT_TRUE(DiskUtils::PathExists(out + "/n.mov"));
  EXPECT_FALSE(DiskUtils::PathExists(out + "/n.XIP") || DiskUtils::PathExists(out + "/n.xip"));
  KIVCloseImage(&rec);
}

namespace {

// Takes the place of the real message boxes, so the start-up check runs without a window; it
// counts the alerts and keeps the last text for the wording checks.
class CountingAlerts : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int, int) override {
    ++shown;
    last = text;
    return 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  int shown = 0;
  std::string last;
};

}  // namespace

TEST(QuickTimeStartup, TooOldLibrariesDisableTheMovieAndPICTModules) {
  CountingAlerts alerts;
  // The override points at a local object, so it is set back to null at the end, before that
  // object goes away.
  sktest::SetProgramService(&ProgramServices::messageBox, &alerts);
  EXPECT_EQ(QTStartup(), 0);
  EXPECT_EQ(QTStartup(), 0);  // already entered: nothing more is checked
  EXPECT_TRUE(QTIsAvailable());
  EXPECT_EQ(QTShutdown(), 0);
  EXPECT_FALSE(QTIsAvailable());

  // The version is packed as major, minor and micro in 16, 8 and 8 bits, so 1 << 16 is 1.0.0. It
  // is set after QTShutdown because a start-up that is already entered checks nothing again.
  QTSetLibraryVersionForTests(1u << 16);  // libavformat 1.0.0
  EXPECT_EQ(QTStartup(), 4);
  EXPECT_EQ(alerts.shown, 1);
  // The words name this desktop's movie libraries, the version found and where to get more.
  EXPECT_EQ(alerts.last.rfind("The FFmpeg libraries on this computer are too old to read movies (libavformat 1.0.0, "
                              "libavcodec ",
                              0),
            0u)
      << alerts.last;
  EXPECT_NE(alerts.last.find(" or newer are needed).\nInstall a newer FFmpeg"), std::string::npos) << alerts.last;
  EXPECT_NE(alerts.last.find("https://ffmpeg.org/download.html"), std::string::npos) << alerts.last;
  EXPECT_EQ(alerts.last.find("QuickTime"), std::string::npos) << alerts.last;
  // A repeated start-up fails with the same status, but the alert count stays at 1: the user is
  // told once.
  EXPECT_EQ(QTStartup(), 4);
  EXPECT_EQ(alerts.shown, 1);

  // KIVInit comes after the failed check, so the modules are set up while the movie libraries
  // count as unavailable.
  ASSERT_EQ(KIVInit(), 0);
  KIVPrefs prefs;
  const std::string dir = sktest::MakeTempDir("names");
  for (const char* name : {"a.mov", "a.mp4", "a.mpg", "a.pict"}) {
    sktest::WriteFile(dir + "/" + name, "x");
    uint32_t type = 0;
    // The status is ignored, since only the type matters: whatever the call returns, it must not
    // name one of the four disabled modules. Targa, checked below, stays available.
    KIVGetType(&prefs, (dir + "/" + name).c_str(), &type, false, true);
    for (uint32_t code : {KIVFourCC("MooV"), KIVFourCC("MPG4"), KIVFourCC("MPEG"), KIVFourCC("PICT")})
      EXPECT_NE(type, code) << name;
  }
  sktest::WriteFile(dir + "/a.tga", "x");
  uint32_t type = 0;
  EXPECT_EQ(KIVGetType(&prefs, (dir + "/a.tga").c_str(), &type, false, true), 0);
  EXPECT_EQ(type, KIVFourCC("TPIC"));
  KIVTerminate();

  // Zero takes the pretended version away again, and the next start-up succeeds without a further
  // alert.
  QTSetLibraryVersionForTests(0);
  EXPECT_EQ(QTStartup(), 0);
  EXPECT_EQ(alerts.shown, 1);
  sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
}

TEST(QuickTimeStartup, ProfileCopiesAreCheckedAgainstTheirOwnSize) {
  struct Case {
    // The first four bytes state the profile's size, big-endian. A stated 8 copies 8 bytes and
    // drops trailing "EXTRA"; 256 with only 8 present, a size of 2 that does not cover its own
    // field, and data shorter than the field are refused with 10. The literals are split because
    // "\x08abcd" would be read as one long hex escape.
    std::string bytes;
    int status;
    uint32_t length;
  } cases[] = {
      {std::string("\x00\x00\x00\x08" "abcd", 8), 0, 8},
      {std::string("\x00\x00\x00\x08" "abcdEXTRA", 13), 0, 8},
      {std::string("\x00\x00\x01\x00" "abcd", 8), 10, 0},
      {std::string("\x00\x00", 2), 10, 0},
      {std::string("\x00\x00\x00\x02" "ab", 6), 10, 0},
  };
  for (const Case& c : cases) {
    uint8_t* data = nullptr;
    // Starts at 99 to show that a refused profile also resets the length to 0.
    uint32_t length = 99;
    EXPECT_EQ(KIVFFmpegCopyICCProfile(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &data,
                                      &length),
              c.status);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(data != nullptr, c.status == 0);
    if (data) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), c.bytes.substr(0, length));
    }
    // The copy belongs to the caller and is released with free; after a refusal the pointer is
    // null, and free then does nothing.
    std::free(data);
  }
}
