// sktool batch rotate over a folder of copies of every JPEG of the shared test data,
// each given a soft rotation first: exiftool's JSON dump and exiv2's dump before and
// after differ only in the rotation's own list (orientation, pixel sizes, the frame's
// sampling, the thumbnail, offsets), the pixels equal jpegtran's trimmed transform of
// the source that its orientation names (a mirrored one is also held against
// ImageMagick's upright picture), the thumbnail shows what the photo shows, and the
// outcome is true: "changed" means turned, a photo left is named
// with the reason in words and keeps every byte, exit 0 only when all were turned.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FidelitySupport.h"
#include "tests/support/HarnessSupport.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using skfidelity::Dump;

// Every JPEG of both sets.
std::vector<std::string> Jpegs() {
  std::vector<std::string> files;
  for (const std::string& f : skfidelity::CameraFiles())
    if (skfidelity::IsJPEG(f)) files.push_back(f);
  return files;
}

// The asked change: the orientation, now upright (held to 1 below).
bool RotationAsked(const skfidelity::Change& c) {
  for (const char* k : {"IFD0:Orientation", "IFD1:Orientation", "XMP-tiff:Orientation", "Exif.Image.Orientation",
                        "Exif.Thumbnail.Orientation", "Xmp.tiff.Orientation"})
    if (c.key == k) return true;
  return false;
}

// What a rotation may change beyond it, each with its reason.
const skfidelity::AllowList kRotationMayChange = {
    {"the file's own facts (name, size, dates, permissions)",
     {"System:*"}},
    {"the pixel sizes, which turn with the picture (trimmed to whole blocks)",
     {"ExifIFD:ExifImageWidth", "ExifIFD:ExifImageHeight", "IFD0:ImageWidth", "IFD0:ImageHeight", "File:ImageWidth",
      "File:ImageHeight", "Composite:ImageSize", "Composite:Megapixels", "Exif.Photo.PixelXDimension",
      "Exif.Photo.PixelYDimension", "Exif.Image.ImageWidth", "Exif.Image.ImageLength"}},
    {"the frame's sampling factors, which turn with it", {"File:YCbCrSubSampling"}},
    {"the thumbnail, made anew of the turned picture (held to the picture as shown below)",
     {"IFD1:ImageWidth", "IFD1:ImageHeight", "IFD1:ThumbnailLength", "IFD1:ThumbnailImage", "Exif.Thumbnail.ImageWidth",
      "Exif.Thumbnail.ImageLength", "Exif.Thumbnail.JPEGInterchangeFormatLength"}},
};

// The collateral of the rotation in one peer's dumps, and its new warnings: each a failure.
bool ExpectOnlyARotation(const Dump& before, const Dump& after, const std::string& peer) {
  bool any = false;
  for (const std::string& line : skfidelity::Collateral("rotate", kRotationMayChange, before, after, peer, RotationAsked)) {
    ADD_FAILURE() << line;
    any = true;
  }
  for (const std::string& w : after.warnings)
    if (w.rfind("-ExifTool:Validate=", 0) != 0 && !before.warnings.count(w)) {
      ADD_FAILURE() << peer << ": new warning: " << w;
      any = true;
    }
  return any;
}

// The decoded pixels; ImageMagick's digest where djpeg cannot write them (CMYK).
std::string Pixels(const std::string& path) {
  const sktest::RunResult r = sktest::Run({"djpeg", "-pnm", path});
  if (r.exitCode == 0 && !r.out.empty()) return r.out;
  return "magick:" + skfidelity::PixelHash(path);
}

std::string Size(const std::string& jpegBytes, const std::string& scratch) {
  if (jpegBytes.size() < 4) return "";
  sktest::WriteFile(scratch, jpegBytes);
  return sktest::Run({"identify", "-format", "%w %h", scratch}).out;
}

// What an EXIF orientation shows, turned: the quarter turns, whether the file is
// mirrored first, jpegtran's transform that makes it upright and ImageMagick's name.
struct Shown {
  int turns = 0;
  bool mirrored = false;
  std::vector<std::string> jpegtran;
  std::string magick;
};
Shown ShownBy(const std::string& orientation) {
  static const std::map<std::string, Shown> kShown = {
      {"2", {0, true, {"-flip", "horizontal"}, "TopRight"}},
      {"3", {2, false, {"-rotate", "180"}, "BottomRight"}},
      {"4", {2, true, {"-flip", "vertical"}, "BottomLeft"}},
      {"5", {3, true, {"-transpose"}, "LeftTop"}},
      {"6", {1, false, {"-rotate", "90"}, "RightTop"}},
      {"7", {1, true, {"-transverse"}, "RightBottom"}},
      {"8", {3, false, {"-rotate", "270"}, "LeftBottom"}}};
  const auto it = kShown.find(orientation);
  return it == kShown.end() ? Shown{} : it->second;
}

// Decoded with the float transform and no smoothing: a decode that turns with the
// coefficients to within two levels, so a lossless result can be held against
// ImageMagick's own reading of the orientation.
std::string FloatPixels(const std::string& path, const std::string& out) {
  return sktest::Run({"djpeg", "-dct", "float", "-nosmooth", "-pnm", "-outfile", out, path}).exitCode == 0 ? out
                                                                                                           : "";
}

// The largest difference of one sample, in levels, between two pictures of one size;
// -1 when they cannot be compared.
int LargestDifference(const std::string& a, const std::string& b) {
  const sktest::RunResult r = sktest::Run({"compare", "-metric", "PAE", a, b, "null:"});
  std::istringstream in(r.err);
  double levels = -1;
  in >> levels;
  return in ? int(levels / 257 + 0.5) : -1;
}

struct Before {
  std::string bytes;
  Dump exiftool, exiv2;
  Shown shown;  // the soft rotation, from the orientation
  std::string pixels;  // of jpegtran's trimmed transform of the source
  std::string floatSource;  // the source decoded by FloatPixels
  std::string thumbSize, thumb;  // the thumbnail's size and its file
};

// A failure not mended yet: the file and words of the failure.
struct OpenFault {
  const char* file;
  const char* words;
};
const OpenFault kOpenFaults[] = {
#include "RotateCommandOpenFaults.inc"
};

constexpr size_t kCases = 10;

class RotateCommand : public ::testing::TestWithParam<size_t> {};

// One photo of a case: its name in the test data (or of the fixture built), where
// its bytes come from, and the soft rotation it is given first.
struct Item {
  std::string rel, source;
  int turns = 1;
};

std::vector<Item> FromTestData(const std::vector<std::string>& rels, int turns) {
  std::vector<Item> items;
  for (const std::string& rel : rels) items.push_back({rel, sktest::TestDataPath(rel), turns});
  return items;
}

// With `mustTurn`, every photo can be turned losslessly: none may be left. `reasons`
// takes what the command said of each photo left, by its name.
void RunCase(const std::vector<Item>& items, bool mustTurn = false, std::map<std::string, std::string>* reasons = nullptr) {
  const std::string dir = sktest::MakeTempDir("rotate");
  const std::string scratch = sktest::MakeTempDir("rotscratch");
  std::map<std::string, std::string> relOf;  // path of the copy -> test-data name
  std::map<int, std::vector<std::string>> byTurns;
  std::vector<std::string> paths;
  for (const Item& item : items) {
    std::string flat = item.rel;
    std::replace(flat.begin(), flat.end(), '/', '_');
    const std::string path = dir + "/" + std::to_string(item.turns) + "_" + flat;
    sktest::WriteFile(path, sktest::ReadFile(item.source));
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    relOf[path] = item.rel;
    paths.push_back(path);
    byTurns[item.turns].push_back(path);
  }
  // The soft rotation, as the grid's rotate command stores it (not the command's change).
  for (const auto& [turns, some] : byTurns) {
    std::vector<std::string> set{sktest::SktoolPath(), "item-state"};
    set.insert(set.end(), some.begin(), some.end());
    set.insert(set.end(), {"--set-rotation", std::to_string(turns)});
    sktest::Run(set);
  }

  std::map<std::string, Before> before;
  int n = 0;
  for (const std::string& path : paths) {
    Before& b = before[path];
    const std::string tag = scratch + "/" + std::to_string(n++);
    b.bytes = sktest::ReadFile(path);
    b.exiftool = skfidelity::ExiftoolJSONDump(path);
    b.exiv2 = skfidelity::Exiv2Dump(path);
    b.shown = ShownBy(b.exiftool.Value("IFD0:Orientation"));
    if (b.shown.turns) {
      const std::string want = tag + "want.jpg";
      std::vector<std::string> jpegtran{"jpegtran"};
      jpegtran.insert(jpegtran.end(), b.shown.jpegtran.begin(), b.shown.jpegtran.end());
      jpegtran.insert(jpegtran.end(), {"-trim", "-copy", "none", "-outfile", want, path});
      if (sktest::Run(jpegtran).exitCode == 0) b.pixels = Pixels(want);
      if (b.shown.mirrored) b.floatSource = FloatPixels(path, tag + "source.pnm");
      const std::string thumb = sktest::Run({"exiftool", "-b", "-ThumbnailImage", path}).out;
      b.thumbSize = Size(thumb, scratch + "/t.jpg");
      if (!b.thumbSize.empty()) sktest::WriteFile(b.thumb = tag + "thumb.jpg", thumb);
    }
  }

  std::vector<std::string> argv{sktest::SktoolPath(), "batch", "rotate"};
  argv.insert(argv.end(), paths.begin(), paths.end());
  const sktest::RunResult run = sktest::Run(argv);
  std::map<std::string, std::string> said;  // path -> "changed" or the reason
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("changed: ", 0) == 0) said[line.substr(9)] = "changed";
    if (line.rfind("not changed: ", 0) == 0) {
      const std::string rest = line.substr(13);
      const size_t colon = rest.find(": ");
      said[rest.substr(0, colon)] = colon == std::string::npos ? "" : rest.substr(colon + 2);
    }
  }

  bool allTurned = true;
  n = 0;
  for (const std::string& path : paths) {
    const std::string& rel = relOf[path];
    SCOPED_TRACE("rotate on " + rel + "\n");
    const std::string tag = scratch + "/" + std::to_string(n++);
    const Before& b = before[path];
    skfidelity::Note("rotate", rel, skfidelity::Outcome::kRun);
    if (sktest::ReadFile(path) != b.bytes) skfidelity::Note("rotate", rel, skfidelity::Outcome::kWritten);
    if (!said.count(path)) skfidelity::Note("rotate", rel, skfidelity::Outcome::kFalseOutcome);
    ASSERT_TRUE(said.count(path)) << "the command said nothing of the photo\n" << run.out;
    const std::string& what = said[path];
    if (what != "changed") {
      if (reasons) (*reasons)[rel] = what;
      if (b.shown.turns) allTurned = false;
      // A photo left: its reason in words, and not a byte of it changed.
      if (skfidelity::CountedFailures([&] {
            EXPECT_FALSE(mustTurn) << "left, though a lossless transform shows it as it is shown: " << what;
            EXPECT_GT(std::count(what.begin(), what.end(), ' '), 2) << "no reason in words: '" << what << "'";
            EXPECT_TRUE(sktest::ReadFile(path) == b.bytes) << "left photo changed: " << what;
          }))
        skfidelity::Note("rotate", rel, skfidelity::Outcome::kFalseOutcome);
      continue;
    }
    if (skfidelity::CountedFailures([&] {
          EXPECT_NE(b.shown.turns, 0) << "changed a photo without a rotation to apply";
          EXPECT_TRUE(sktest::ReadFile(path) != b.bytes) << "said changed, but not a byte of it changed";
        }))
      skfidelity::Note("rotate", rel, skfidelity::Outcome::kFalseOutcome);
    const Dump exiftool = skfidelity::ExiftoolJSONDump(path), exiv2 = skfidelity::Exiv2Dump(path);
    bool collateral = ExpectOnlyARotation(b.exiftool, exiftool, "exiftool");
    collateral |= ExpectOnlyARotation(b.exiv2, exiv2, "exiv2");
    collateral |= skfidelity::CountedFailures([&] {
      EXPECT_TRUE(!b.pixels.empty() && Pixels(path) == b.pixels) << "pixels differ from jpegtran's trimmed transform";
    }) > 0;
    if (collateral) skfidelity::Note("rotate", rel, skfidelity::Outcome::kCollateral);
    const int askedWrong = skfidelity::CountedFailures([&] {
    EXPECT_EQ(exiftool.Value("IFD0:Orientation"), "1");
    if (!b.floatSource.empty()) {
      // ImageMagick's upright picture of the source, cut to the kept blocks (the
      // trim drops only right and bottom edges of the source).
      const std::string now = FloatPixels(path, tag + "now.pnm");
      std::istringstream size(sktest::Run({"identify", "-format", "%w %h", now}).out);
      int w = 0, h = 0;
      size >> w >> h;
      if (b.shown.turns % 2) std::swap(w, h);
      const std::string want = tag + "upright.pnm";
      sktest::Run({"convert", b.floatSource, "-crop", std::to_string(w) + "x" + std::to_string(h) + "+0+0",
                   "+repage", "-orient", b.shown.magick, "-auto-orient", want});
      const int off = LargestDifference(now, want);
      EXPECT_TRUE(off >= 0 && off <= 2) << "not the picture as shown upright: samples differ by " << off << " levels";
    }
    // The thumbnail turned with the picture, as it was shown.
    if (!b.thumb.empty()) {
      const std::string thumb = sktest::Run({"exiftool", "-b", "-ThumbnailImage", path}).out;
      std::istringstream was(b.thumbSize);
      int w = 0, h = 0;
      was >> w >> h;
      if (b.shown.turns % 2) std::swap(w, h);
      EXPECT_EQ(Size(thumb, tag + "newthumb.jpg"), std::to_string(w) + " " + std::to_string(h))
          << "thumbnail not turned";
      const std::string want = tag + "thumbwant.png";
      sktest::Run({"convert", b.thumb, "-orient", b.shown.magick, "-auto-orient", want});
      const sktest::RunResult rmse = sktest::Run({"compare", "-metric", "RMSE", tag + "newthumb.jpg", want, "null:"});
      const size_t open = rmse.err.find('(');
      const double off = open == std::string::npos ? 1 : std::atof(rmse.err.c_str() + open + 1);
      EXPECT_LT(off, 0.05) << "the thumbnail is not the picture as shown: " << rmse.err;
    }
    });
    if (askedWrong) skfidelity::Note("rotate", rel, skfidelity::Outcome::kAskedWrong);
  }
  if (skfidelity::CountedFailures([&] { EXPECT_EQ(run.exitCode == 0, allTurned) << run.out << run.err; }) && !items.empty())
    skfidelity::Note("rotate", items.front().rel + " (the group's exit)", skfidelity::Outcome::kFalseOutcome);
  // No work file of ours is left in the folder.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
}

std::vector<skfidelity::OpenEntry> OpenFor(const std::vector<std::string>& group) {
  std::vector<skfidelity::OpenEntry> open;
  for (const OpenFault& o : kOpenFaults)
    if (std::find(group.begin(), group.end(), o.file) != group.end())
      open.push_back({std::string("rotate on ") + o.file + "\n", o.words, std::string(o.file) + ": " + o.words});
  return open;
}

TEST_P(RotateCommand, ChangesOnlyWhatARotationChanges) {
  const std::vector<std::string> files = Jpegs();
  SK_REQUIRE_SAMPLES();
  if (files.empty()) SK_MISSING("the camera test files");
  for (const char* tool : {"exiftool", "exiv2", "identify", "jpegtran", "djpeg"}) SK_SKIP_WITHOUT_PROGRAM(tool);
  std::vector<std::string> group;
  for (size_t i = GetParam(); i < files.size(); i += kCases) group.push_back(files[i]);
  skfidelity::HoldOpenFaults(OpenFor(group), [&] { RunCase(FromTestData(group, int(GetParam() % 3) + 1)); });
}

INSTANTIATE_TEST_SUITE_P(Groups, RotateCommand, ::testing::Range<size_t>(0, kCases));

// Every mirrored orientation under every turn is written as it is shown: upright,
// unmirrored, its thumbnail with it (one fixture is given a thumbnail of its own
// picture, which the mirrored camera files lack).
TEST(RotateMirrored, WritesThePictureAsShownForEveryTurn) {
  for (const char* tool : {"exiftool", "exiv2", "identify", "jpegtran", "djpeg", "convert", "compare"})
    SK_SKIP_WITHOUT_PROGRAM(tool);
  // Every camera JPEG's orientation in one reading: "folder<TAB>name<TAB>orientation"
  // a line, the folder as given (a file path would have its links resolved).
  std::vector<std::string> args{"-T", "-n", "-Directory", "-FileName", "-Orientation"};
  for (const std::string& rel : Jpegs()) args.push_back(sktest::TestDataPath(rel));
  std::map<std::string, std::string> orientation;
  std::istringstream lines(sktest::ExiftoolOutput(args));
  for (std::string line; std::getline(lines, line);) {
    const size_t first = line.find('\t'), second = line.find('\t', first + 1);
    if (second != std::string::npos)
      orientation[line.substr(0, first) + "/" + line.substr(first + 1, second - first - 1)] = line.substr(second + 1);
  }
  std::vector<std::string> mirrored;
  for (const std::string& rel : Jpegs())
    if (ShownBy(orientation[sktest::TestDataPath(rel)].substr(0, 1)).mirrored) mirrored.push_back(rel);
  if (mirrored.empty()) SK_MISSING("the camera test files");
  const std::string built = sktest::MakeTempDir("rotfixture") + "/mirrored_with_thumbnail.jpg";
  const std::string thumb = built + ".thumb.jpg";
  sktest::WriteFile(built, sktest::ReadFile(sktest::TestDataPath(mirrored.front())));
  ASSERT_EQ(sktest::Run({"convert", built, "-strip", "-resize", "160x160", "-quality", "90", thumb}).exitCode, 0);
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=" + thumb, built}).exitCode, 0);
  std::vector<Item> items;
  for (int turns = 1; turns <= 3; ++turns) {
    for (const Item& item : FromTestData(mirrored, turns)) items.push_back(item);
    items.push_back({"mirrored_with_thumbnail.jpg", built, turns});
  }
  skfidelity::HoldOpenFaults(OpenFor(mirrored), [&] { RunCase(items, true); });
}

// A JPEG that holds metadata and no picture, turned in its EXIF, is left in words that
// say so and keeps every byte; the photo beside it is turned.
TEST(RotateWithoutAPicture, LeavesTheFileInWordsAndTurnsTheRest) {
  for (const char* tool : {"exiftool", "exiv2", "identify", "jpegtran", "djpeg"}) SK_SKIP_WITHOUT_PROGRAM(tool);
  const std::string source = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  const std::string dir = sktest::MakeTempDir("rotframeless");
  const std::string turned = dir + "/turned.jpg", frameless = dir + "/frameless.jpg";
  sktest::WriteFile(turned, sktest::ReadFile(source));
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-n", "-IFD0:Orientation=6", turned}).exitCode, 0);
  sktest::WriteFile(frameless, skfidelity::MetadataOnlyJPEG(sktest::ReadFile(turned)));
  std::map<std::string, std::string> reasons;
  RunCase({{"frameless.jpg", frameless, 1}, {"turned.jpg", turned, 1}}, false, &reasons);
  EXPECT_EQ(reasons.count("turned.jpg"), 0u) << "the photo beside it was left: " << reasons["turned.jpg"];
  ASSERT_EQ(reasons.count("frameless.jpg"), 1u);
  EXPECT_NE(reasons["frameless.jpg"].find("no image data"), std::string::npos) << reasons["frameless.jpg"];
}

}  // namespace

SK_HARNESS_RUN_SUMMARY()
