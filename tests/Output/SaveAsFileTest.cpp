/*
 * Tests saving photos from the arithmetic up to the finished files. The first tests call the size
 * and name functions directly: SaveAsBoxSizeFor turns the settings into a box size, and
 * SaveAsScaledSize turns that into width and height. The fixture tests then set the shared Save As
 * group, build a document and run SaveAsThread's body on the test's own thread, so the files are
 * complete when Run returns. Results are read back with the program's own loader or with external
 * tools. A test that saves repeatedly empties `out` in between, because SaveOne expects to find
 * one file there.
 */
#include "Output/SaveAsFile.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Foundation/CProgressInfo.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Output/CopyPhotosThread.h"
#include "Output/SaveAsThread.h"
#include "OutputJobFixture.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/SettingsStore.h"

namespace fs = std::filesystem;

namespace {

// Goes through both steps for each mode: the settings and the photo's size give one box size,
// which then gives the output's two sides. Each lambda fills in just the fields its mode reads and
// leaves the rest at their defaults.
TEST(SaveAsScaling, TheBoxRulesOfEveryScaleMode) {
  struct Case {
    const char* what;
    int32_t w, h;
    SaveAsSettings s;
    int32_t outW, outH;  // 0 x 0: refused
  };
  auto box = [](int32_t size) {
    SaveAsSettings s;
    s.scaleType = 1;
    s.boxSize = size;
    return s;
  };
  // Five units at 200 per inch make a box of 1000 pixels, hence 1000 x 750 for a 4000 x 3000
  // photo.
  auto units = [] {
    SaveAsSettings s;
    s.scaleType = 1;
    s.boxUnits = 1;
    s.boxSizeInUnits = 5;
    s.resolution = 200;
    return s;
  };
  auto percent = [](int32_t p) {
    SaveAsSettings s;
    s.scaleType = 2;
    s.percentage = p;
    return s;
  };
  auto custom = [](int32_t cw, int32_t ch) {
    SaveAsSettings s;
    s.scaleType = 3;
    s.customWidth = cw;
    s.customHeight = ch;
    return s;
  };
  // The limits of 32 and 8000 apply to the long side: 300 percent of 4000 would be 12000 and
  // becomes 8000. A custom box is not turned for a portrait: 3000 x 4000 in 1280 x 1024 is bound
  // by the height, giving 1024 x 3 / 4 = 768. With the height alone, 600 x 4 / 3 = 800.
  const std::vector<Case> cases{
      {"box 1024", 4000, 3000, box(1024), 1024, 768},
      {"box above the limit", 4000, 3000, box(20000), 8000, 6000},
      {"box below the limit", 4000, 3000, box(10), 32, 24},
      {"5 in at 200 ppi", 4000, 3000, units(), 1000, 750},
      {"percent 50", 4000, 3000, percent(50), 2000, 1500},
      {"percent 300 meets the limit", 4000, 3000, percent(300), 8000, 6000},
      {"custom on a portrait", 3000, 4000, custom(1280, 1024), 768, 1024},
      {"custom height only", 4000, 3000, custom(0, 600), 800, 600},
      {"custom width too small", 4000, 3000, custom(31, 600), 0, 0},
      {"custom without a side", 4000, 3000, custom(0, 0), 0, 0},
  };
  for (const Case& c : cases) {
    int32_t size = -1;
    const bool valid = SaveAsBoxSizeFor(c.s, c.w, c.h, &size);
    EXPECT_EQ(valid, c.outW != 0) << c.what;
    // A refused size has no meaningful value to scale with, so the row ends here.
    if (!valid) continue;
    int32_t w = 0, h = 0;
    // The crop flag is off, so the ratio of 1 to 1 is ignored and the photo's own proportions
    // apply.
    SaveAsScaledSize(c.w, c.h, size, false, 1, 1, false, &w, &h);
    EXPECT_EQ(w, c.outW) << c.what;
    EXPECT_EQ(h, c.outH) << c.what;
  }
  // A fixed 3:2 crop gives exactly its ratio, not that of its whole-pixel size,
  // and the ratio turns with the photo.
  int32_t w = 0, h = 0;
  SaveAsScaledSize(2999, 2000, 1500, true, 3, 2, false, &w, &h);
  EXPECT_EQ(w, 1500);
  EXPECT_EQ(h, 1000);
  // With the last flag set, 3:2 is read as 2:3, so the 1500 becomes the height.
  SaveAsScaledSize(2000, 2999, 1500, true, 3, 2, true, &w, &h);
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 1500);
}

TEST(SaveAsScaling, TheBitmapTakesTheComputedSize) {
  KIVMacBitmap bitmap(299, 200, 32, 0);
  ScaleBitmapToBox(&bitmap, 60, true, 3, 2, false);
  EXPECT_EQ(bitmap.width, 60);
  EXPECT_EQ(bitmap.height, 40);
  // Works on the bitmap as the first call left it, 60 x 40. The box of 90 enlarges it, and without
  // the crop flag the height follows from its own sides: 90 x 40 / 60 = 60.
  ScaleBitmapToBox(&bitmap, 90, false, 1, 1, false);
  EXPECT_EQ(bitmap.width, 90);
  EXPECT_EQ(bitmap.height, 60);
}

TEST(SaveAsNames, CutBetweenCharactersKeepingTheExtension) {
  EXPECT_EQ(SaveAsFitName("abc", ".JPG", 255), "abc.JPG");
  // The limit covers the whole name in bytes: 8 less the four of ".JPG" leaves four for the stem.
  EXPECT_EQ(SaveAsFitName("abcdef", ".JPG", 8), "abcd.JPG");
  // "é" is two bytes: a cut through it drops the whole character.
  EXPECT_EQ(SaveAsFitName("ab\xC3\xA9z", ".JPG", 7), "ab.JPG");
  EXPECT_EQ(SaveAsFitName(std::string(300, 'x'), ".TIF", 255).size(), 255u);
}

// Gives each test default settings and an empty output folder, and provides the steps from a
// document to the written file.
class SaveAsFileTest : public sktest::OutputJobFixture {
 protected:
  void SetUp() override {
    OutputJobFixture::SetUp();
    CPreferences::GetPreferences();  // its first use loads the settings groups over ours
    GetSaveAsSettings() = SaveAsSettings();
    out = sktest::MakeTempDir("saved") + "/";
    // Must come after the group's reset, which would wipe the path again. The folder ends in a
    // slash because file names are appended to it directly.
    Settings().lastDestPath = out;
    Settings().openDestination = false;
  }
  // Returned by reference, so a test's assignments land in the group that Run hands to the job
  // through the current store.
  static SaveAsSettings& Settings() { return GetSaveAsSettings(); }
  // The job's body on this thread; its error code.
  int Run(CSKDoc* doc, const std::vector<uint32_t>& cells, bool stopAsked = false) {
    CProgressState state;
    // A copy, so the Exif choice set on the next line reaches the job without changing the global
    // preferences.
    KIVPrefs prefs(KIVPrefs::GetGlobalKIVPrefs());
    prefs.preserveExif = Settings().preserveExif;
    SaveAsThread job(SettingsStore::Current(), &prefs, doc, GetRenameString(), -1, cells, nullptr, &destinations);
    // The job reports through this state, so it has to be attached before the call. A local object
    // is enough because the body runs here and has returned before the state goes away.
    job.m_dialog = &state;
    if (stopAsked) state.SetUserAborted(true);
    job();
    // Expected of failed and stopped runs too: whoever waits on the state needs the finish mark,
    // whatever the error code.
    EXPECT_TRUE(state.IsProgressFinished());
    return state.GetErrorCode();
  }
  // One photo saved into `out`; the written path, empty on failure.
  // One photo (test data, or the small fixture for "") saved into `out`; the
  // written path, empty on failure.
  std::string SaveOne(const std::string& testData) {
    // The part after "=" names the test data to use, while the document sees the photo as p.jpg;
    // without it the small fixture is taken.
    CSKDoc* doc = MakeDocument({testData.empty() ? "p.jpg" : "p.jpg=" + testData});
    if (!doc) return std::string();
    const int code = Run(doc, Cells(doc));
    const std::vector<std::string> files = Listing(out);
    EXPECT_EQ(code, 0) << testData;
    EXPECT_EQ(files.size(), 1u) << testData;
    // The checks above do not stop the function, so the path is returned only when they held;
    // callers assert that it is not empty.
    return code == 0 && files.size() == 1 ? out + files[0] : std::string();
  }
  static std::string Identify(const std::string& path, const std::string& format) {
    return sktest::Run({"identify", "-format", format, path}).out;
  }

  std::string out;
  // Passed to the job by pointer and kept in the fixture so that it outlives each job.
  CopyDestinations destinations;
};

TEST_F(SaveAsFileTest, RotatedPhotosComeOutUpright) {
  SK_SKIP_WITHOUT_PROGRAM("identify");
  // Exif orientations 6 and 8 are the two quarter turns, in which the stored width and height are
  // swapped against the upright picture.
  for (const char* orientation : {"6", "8"}) {
    fs::remove_all(out);
    const std::string source = sktest::TestDataPath(std::string("jpeg/orientation/landscape_") + orientation + ".jpg");
    SK_SKIP_WITHOUT_TESTDATA(source);
    const std::string path = SaveOne(std::string("jpeg/orientation/landscape_") + orientation + ".jpg");
    ASSERT_FALSE(path.empty()) << orientation;
    // The upright file of the same series is the reference: a save that skipped the turn would
    // come out with its sides exchanged.
    EXPECT_EQ(Identify(path, "%wx%h"), Identify(sktest::TestDataPath("jpeg/orientation/landscape_1.jpg"), "%wx%h"))
        << orientation;
    const std::string tag = sktest::ExiftoolValue(path, "Orientation", {"-n"});
    // With the pixels already turned, a leftover 6 or 8 would make a viewer turn the picture
    // again.
    EXPECT_TRUE(tag.empty() || tag == "1") << orientation << ": " << tag;
  }
}

TEST_F(SaveAsFileTest, OnlyAProfileNamedSRGBWithABlankIsLeftUnconverted) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string asIs = sktest::TestDataPath("icc/sRGB_v4_ICC_preference.icc");
  const std::string plain = sktest::TestDataPath("icc/sRGB_icc-profiles-free.icc");
  SK_SKIP_WITHOUT_TESTDATA(asIs);
  SK_SKIP_WITHOUT_TESTDATA(plain);
  Settings().convertSRGB = true;
  struct Case {
    std::string profile;
    bool kept;
  };
  // Both profiles go through the same conversion setting. The description of the written file
  // tells them apart: equal to the source's means the profile was left alone.
  for (const Case& c : {Case{asIs, true}, Case{plain, false}}) {
    fs::remove_all(out);
    const std::string folder = sktest::MakeTempDir("profiled") + "/";
    fs::copy_file(sktest::FixturePath("jpeg/small.jpg"), folder + "p.jpg");
    // Embeds the profile's bytes into a copy of the fixture. This has to happen before the
    // document opens the folder, so the document is built by hand here.
    ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-ICC_Profile<=" + c.profile, folder + "p.jpg"})
                  .exitCode,
              0);
    const std::string sourceName = sktest::ExiftoolValue(folder + "p.jpg", "ProfileDescription");
    auto doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    ASSERT_TRUE(doc->SetDocumentPath(folder));
    ASSERT_EQ(Run(doc.get(), Cells(doc.get())), 0);
    const std::string written = sktest::ExiftoolValue(out + "p.JPG", "ProfileDescription");
    // Checked separately because a file without a profile would also differ from the source's name
    // and pass as converted.
    EXPECT_FALSE(written.empty()) << c.profile;
    EXPECT_EQ(written == sourceName, c.kept) << c.profile << ": " << written;
  }
}

TEST_F(SaveAsFileTest, ExifFollowsTheCheckAndIPTCIsKept) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Nikon_D40.jpg"));
  Settings().scaleType = 1;
  Settings().boxSize = 256;
  for (bool exif : {true, false}) {
    fs::remove_all(out);
    Settings().preserveExif = exif;
    const std::string path = SaveOne("jpeg/exif/Nikon_D40.jpg");
    ASSERT_FALSE(path.empty());
    // The model must be missing exactly when Exif is switched off, so one comparison serves both
    // passes.
    EXPECT_EQ(sktest::ExiftoolValue(path, "EXIF:Model").empty(), !exif) << exif;
    // The same value is expected in both passes: dropping Exif must not take the IPTC data along.
    EXPECT_EQ(sktest::ExiftoolValue(path, "IPTC:Urgency", {"-n"}), "5") << exif;
  }
}

TEST_F(SaveAsFileTest, AScaledJPEGHasTheSizeAndPixelsOfItsFullDecodeScaled) {
  // Each scale mode's size comes from the photo's own, whatever scale the decoder
  // stopped at; the pixels stay those of the full decode scaled by the same scaler.
  struct Case {
    const char* file;
    int32_t type, value, width, height;
    bool compare;  // upright as stored, so the reference needs no turn
  } cases[] = {
      {"jpeg/exif/Nikon_D90.jpg", 1, 1024, 1024, 680, true},     // a quarter decoded
      {"jpeg/exif/Nikon_D90.jpg", 2, 10, 429, 285, true},        // an eighth
      {"jpeg/exif/Nikon_D90.jpg", 3, 800, 800, 531, true},       // custom width
      {"jpeg/exif/Nikon_D90.jpg", 1, 3000, 3000, 1993, true},    // no DCT scale fits
      {"jpeg/exif/Panasonic_DMC-FZ18.jpg", 1, 1000, 750, 1000, false},  // turned upright
  };
  for (const Case& c : cases) {
    const std::string source = sktest::TestDataPath(c.file);
    SK_SKIP_WITHOUT_TESTDATA(source);
    fs::remove_all(out);
    // Starts each case from the defaults so that no earlier mode's values remain; the reset also
    // clears the destination, which is why it is set again.
    Settings() = SaveAsSettings();
    Settings().lastDestPath = out;
    Settings().openDestination = false;
    Settings().scaleType = c.type;
    // The one value goes into the fields of all three modes, and scaleType decides which of them
    // is read.
    Settings().boxSize = c.value;
    Settings().percentage = c.value;
    Settings().customWidth = c.value;
    Settings().customHeight = 0;
    const std::string label = std::string(c.file) + " mode " + std::to_string(c.type) + " " + std::to_string(c.value);
    const std::string path = SaveOne(c.file);
    ASSERT_FALSE(path.empty()) << label;
    int status = 0;
    std::unique_ptr<KIVMacBitmap> saved(KIVMacLoadImageFromPath(path.c_str(), 0, &status));
    ASSERT_TRUE(saved) << label;
    EXPECT_EQ(saved->width, c.width) << label;
    EXPECT_EQ(saved->height, c.height) << label;
    // EXPECT does not end the test, and comparing pixels of bitmaps with different sizes would run
    // past the smaller one.
    if (!c.compare || saved->width != c.width || saved->height != c.height) continue;
    std::unique_ptr<KIVMacBitmap> reference(KIVMacLoadImageFromPath(source.c_str(), 0, &status));
    ASSERT_TRUE(reference) << label;
    // The reference is decoded from the source at full size and then brought to the output's size,
    // with no JPEG saving in between.
    reference->Scale(c.width, c.height, true);
    double sum = 0;
    int worst = 0;
    for (int y = 0; y < c.height; ++y) {
      // Rows are reached by rowBytes, as a row may be longer than its pixels, and the product is
      // formed in ptrdiff_t so that it cannot overflow an int. The strides and channel steps come
      // from each bitmap, so their layouts may differ.
      const uint8_t* a = saved->firstChannel + ptrdiff_t(y) * saved->rowBytes;
      const uint8_t* b = reference->firstChannel + ptrdiff_t(y) * reference->rowBytes;
      for (int x = 0; x < c.width; ++x, a += saved->pixelStride, b += reference->pixelStride)
        for (int k = 0; k < 3; ++k) {
          const int d = std::abs(int(a[k * saved->channelStep]) - int(b[k * reference->channelStep]));
          sum += d;
          worst = std::max(worst, d);
        }
    }
    // Averages over three channels per pixel. JPEG saving is lossy, so a small mean difference is
    // allowed; the worst single difference is just printed for diagnosis.
    const double mean = sum / (3.0 * c.width * c.height);
    EXPECT_LT(mean, 1.5) << label << " (worst " << worst << ")";
  }
}

TEST_F(SaveAsFileTest, ASizeLimitKeepsTheFileUnderIt) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg"));
  Settings().scaleType = 1;
  Settings().boxSize = 1024;
  Settings().limitJPEGSize = 0.2;
  // A low minimum gives the search for a fitting quality room to go down.
  Settings().jpegMinQuality = 5;
  for (bool limited : {false, true}) {
    fs::remove_all(out);
    Settings().limitJPEG = limited;
    const std::string path = SaveOne("jpeg/exif/Nikon_D90.jpg");
    ASSERT_FALSE(path.empty());
    // 0.2 MB are 209715 whole bytes. The pass without a limit must exceed that, or the limited
    // pass would prove nothing.
    EXPECT_EQ(fs::file_size(path) <= static_cast<uintmax_t>(0.2 * 1024 * 1024), limited) << fs::file_size(path);
  }
}

TEST_F(SaveAsFileTest, TIFFAndPSDIgnoreQualityAndLimitAndHoldEightBitSamples) {
  SK_SKIP_WITHOUT_PROGRAM("tiffinfo");
  SK_SKIP_WITHOUT_PROGRAM("identify");
  Settings().scaleType = 1;
  Settings().boxSize = 200;
  for (int type : {1, 2}) {
    std::vector<uintmax_t> sizes;
    std::string path;
    // The second pass sets everything that would shrink a JPEG: quality 5 and a limit of 0.01 MB.
    // Equal file sizes then show that neither setting reached the TIFF or PSD writer.
    for (bool squeezed : {false, true}) {
      fs::remove_all(out);
      Settings().imageType = type;
      Settings().jpegQuality100 = squeezed ? 5 : 100;
      Settings().jpegMinQuality = squeezed ? 5 : 20;
      Settings().limitJPEG = squeezed;
      Settings().limitJPEGSize = 0.01;
      path = SaveOne("");
      // Puts in a name that does not exist, so the assertion below fails and prints the type
      // instead of going on with an empty path.
      if (path.empty()) path = out + "missing";
      ASSERT_TRUE(fs::exists(path)) << type;
      sizes.push_back(fs::file_size(path));
    }
    EXPECT_EQ(sizes[0], sizes[1]) << type;
    EXPECT_EQ(fs::path(path).extension(), type == 1 ? ".TIF" : ".PSD");
    if (type == 1) {
      const std::string info = sktest::Run({"tiffinfo", path}).out;
      EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
    }
    // "[0]" selects the first image of the file; without it identify prints a depth for each image
    // it finds.
    EXPECT_EQ(Identify(path + "[0]", "%z"), "8") << type;
  }
}

TEST_F(SaveAsFileTest, RenamingWithThePadAppliesItOncePerPhoto) {
  IPTCRec pad;
  // The pad and the file name both use {seqn}. They must share one number per photo: 001 in the
  // name goes with "Game 001", and after two photos the counter stands at 003, not further.
  pad.headline = "Game {seqn}";
  pad.applyFlags[19] = true;  // 2:105 Headline in the field table
  // Done before Run, which copies the global preferences for its job.
  ASSERT_TRUE(IPTC_XMP_Utils::SaveStationeryPad(&KIVPrefs::GetGlobalKIVPrefs(), &pad));
  Settings().applyStationeryPad = true;
  Settings().rename = true;
  GetRenameString() = "{seqn}_x";
  CSKDoc* doc = MakeDocument({"a.jpg", "b.jpg"});
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(Run(doc, Cells(doc)), 0);
  EXPECT_EQ(Listing(out), (std::vector<std::string>{"001_x.JPG", "002_x.JPG"}));
  EXPECT_EQ(sktest::ExiftoolValue(out + "001_x.JPG", "IPTC:Headline"), "Game 001");
  EXPECT_EQ(sktest::ExiftoolValue(out + "002_x.JPG", "IPTC:Headline"), "Game 002");
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "003");
}

TEST_F(SaveAsFileTest, RenamedNamesAreLegalAndFitTheFileSystem) {
  Settings().rename = true;
  CSKDoc* doc = MakeDocument({"a.jpg"});
  ASSERT_NE(doc, nullptr);
  // With ".JPG" the name would take 257 bytes. Dropping one two-byte character gives 249 + 2 + 4 =
  // 255, exactly the limit.
  const std::string longName = std::string(249, 'a') + "\xC3\xA9\xC3\xA9";  // 253 bytes before ".JPG"
  const struct {
    std::string tmpl, expected;
  } cases[] = {{"x/y:z", "x-y-z.JPG"}, {longName, std::string(249, 'a') + "\xC3\xA9.JPG"}};
  for (const auto& c : cases) {
    fs::remove_all(out);
    GetRenameString() = c.tmpl;
    ASSERT_EQ(Run(doc, Cells(doc)), 0);
    EXPECT_EQ(Listing(out), std::vector<std::string>{c.expected});
  }
}

TEST_F(SaveAsFileTest, TheSoundTakesTheFinalNameAndTheTypeIsRecorded) {
  std::string folder;
  CSKDoc* doc = MakeDocument({"a.jpg", "a.WAV:RIFF"}, &folder);
  ASSERT_NE(doc, nullptr);
  // Occupies the first choice of name, so the photo becomes aA.JPG. The sound must take that name
  // as well, because a plain a.WAV would no longer belong to its photo.
  sktest::WriteFile(out + "a.JPG", "taken");
  Settings().copyWavFiles = true;
  ASSERT_EQ(Run(doc, Cells(doc)), 0);
  EXPECT_EQ(Listing(out), (std::vector<std::string>{"a.JPG", "aA.JPG", "aA.WAV"}));
  EXPECT_EQ(sktest::ReadFile(out + "aA.WAV"), "RIFF");
  // Zeroed and longer than the value, because getxattr adds no terminator and the comparison below
  // needs one.
  char type[8] = {};
  const ssize_t n = ::getxattr((out + "aA.JPG").c_str(), "user.skarda.type", type, sizeof type);
  if (n >= 0) {  // absent where the file system keeps no attributes
    EXPECT_STREQ(type, "JPEG");
  }
}

}  // namespace
