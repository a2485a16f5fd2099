// sktool batch rotate over a folder of copies of every JPEG of the shared test data,
// each given a soft rotation first: exiftool's JSON dump and exiv2's dump before and
// after differ only in the rotation's own list (orientation, pixel sizes, the frame's
// sampling, the thumbnail, offsets), the pixels equal jpegtran's trimmed rotation of
// the source, and the outcome is true: "changed" means turned, a photo left is named
// with the reason in words and keeps every byte, exit 0 only when all were turned.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

std::vector<std::string> Jpegs() {
  std::vector<std::string> files;
  const std::string root = sktest::TestDataPath("");
  if (root.empty() || !fs::is_directory(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".jpg" || ext == ".jpeg") files.push_back(fs::relative(e.path(), root).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// What a rotation may change: the orientation, the pixel sizes (the frame's, EXIF's
// and the thumbnail's), the frame's sampling factors (they turn with it), the
// thumbnail's bytes and length, and the places of embedded images.
bool RotationMayChange(const std::string& key) {
  static const std::set<std::string> kExiftool = {
      "IFD0:Orientation",       "IFD1:Orientation",      "XMP-tiff:Orientation", "ExifIFD:ExifImageWidth",
      "ExifIFD:ExifImageHeight", "IFD0:ImageWidth",       "IFD0:ImageHeight",     "IFD1:ImageWidth",
      "IFD1:ImageHeight",       "File:ImageWidth",       "File:ImageHeight",     "File:YCbCrSubSampling",
      "Composite:ImageSize",    "Composite:Megapixels",  "IFD1:ThumbnailLength", "IFD1:ThumbnailImage",
      "IFD1:ThumbnailOffset",   "SourceFile"};
  static const std::set<std::string> kExiv2 = {
      "Exif.Image.Orientation",     "Exif.Thumbnail.Orientation", "Xmp.tiff.Orientation",
      "Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension", "Exif.Image.ImageWidth",
      "Exif.Image.ImageLength",     "Exif.Thumbnail.ImageWidth",  "Exif.Thumbnail.ImageLength",
      "Exif.Thumbnail.JPEGInterchangeFormat", "Exif.Thumbnail.JPEGInterchangeFormatLength"};
  return kExiftool.count(key) || kExiv2.count(key) || skfidelity::AlwaysCompanion(key);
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

struct Before {
  std::string bytes;
  Dump exiftool, exiv2;
  int turns = 0;  // the soft rotation in quarter turns, from the orientation
  std::string pixels;  // of jpegtran's trimmed rotation of the source
  std::string thumbSize;
};

// A failure not mended yet: the file and words of the failure.
struct OpenFault {
  const char* file;
  const char* words;
};
const OpenFault kOpenFaults[] = {
#include "RotateCommandOpenFaults.inc"
};

constexpr size_t kCases = 6;

class RotateCommand : public ::testing::TestWithParam<size_t> {};

void RunCase(const std::vector<std::string>& group, int quarterTurns) {
  const std::string dir = sktest::MakeTempDir("rotate");
  const std::string scratch = sktest::MakeTempDir("rotscratch");
  std::map<std::string, std::string> relOf;  // path of the copy -> test-data name
  std::vector<std::string> paths;
  for (const std::string& rel : group) {
    std::string flat = rel;
    std::replace(flat.begin(), flat.end(), '/', '_');
    const std::string path = dir + "/" + flat;
    sktest::WriteFile(path, sktest::ReadFile(sktest::TestDataPath(rel)));
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    relOf[path] = rel;
    paths.push_back(path);
  }
  // The soft rotation, as the grid's rotate command stores it (not the command's change).
  std::vector<std::string> set{sktest::SktoolPath(), "item-state"};
  set.insert(set.end(), paths.begin(), paths.end());
  set.insert(set.end(), {"--set-rotation", std::to_string(quarterTurns)});
  sktest::Run(set);

  std::map<std::string, Before> before;
  for (const std::string& path : paths) {
    Before& b = before[path];
    b.bytes = sktest::ReadFile(path);
    b.exiftool = skfidelity::ExiftoolJSONDump(path);
    b.exiv2 = skfidelity::Exiv2Dump(path);
    const std::string o = b.exiftool.Value("IFD0:Orientation");
    b.turns = o == "6" ? 1 : o == "3" ? 2 : o == "8" ? 3 : 0;
    if (b.turns) {
      const std::string want = scratch + "/want.jpg";
      const char* angle = b.turns == 1 ? "90" : b.turns == 2 ? "180" : "270";
      if (sktest::Run({"jpegtran", "-rotate", angle, "-trim", "-copy", "none", "-outfile", want, path}).exitCode == 0)
        b.pixels = Pixels(want);
      b.thumbSize = Size(sktest::Run({"exiftool", "-b", "-ThumbnailImage", path}).out, scratch + "/t.jpg");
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
  for (const std::string& path : paths) {
    const std::string& rel = relOf[path];
    SCOPED_TRACE("rotate on " + rel + "\n");
    const Before& b = before[path];
    ASSERT_TRUE(said.count(path)) << "the command said nothing of the photo\n" << run.out;
    const std::string& what = said[path];
    if (what != "changed") {
      if (b.turns) allTurned = false;
      // A photo left: its reason in words, and not a byte of it changed.
      EXPECT_GT(std::count(what.begin(), what.end(), ' '), 2) << "no reason in words: '" << what << "'";
      EXPECT_TRUE(sktest::ReadFile(path) == b.bytes) << "left photo changed: " << what;
      continue;
    }
    EXPECT_NE(b.turns, 0) << "changed a photo without a rotation to apply";
    const Dump exiftool = skfidelity::ExiftoolJSONDump(path), exiv2 = skfidelity::Exiv2Dump(path);
    skfidelity::ExpectOnlyAllowedChanges(b.exiftool, exiftool, RotationMayChange);
    skfidelity::ExpectOnlyAllowedChanges(b.exiv2, exiv2, RotationMayChange);
    EXPECT_EQ(exiftool.Value("IFD0:Orientation"), "1");
    EXPECT_TRUE(!b.pixels.empty() && Pixels(path) == b.pixels) << "pixels differ from jpegtran's trimmed rotation";
    // The thumbnail turned with the picture.
    if (!b.thumbSize.empty() && b.turns != 2) {
      const std::string now = Size(sktest::Run({"exiftool", "-b", "-ThumbnailImage", path}).out, scratch + "/t.jpg");
      std::istringstream was(b.thumbSize);
      int w = 0, h = 0;
      was >> w >> h;
      EXPECT_EQ(now, std::to_string(h) + " " + std::to_string(w)) << "thumbnail not turned";
    }
  }
  EXPECT_EQ(run.exitCode == 0, allTurned) << run.out << run.err;
  // No work file of ours is left in the folder.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
}

TEST_P(RotateCommand, ChangesOnlyWhatARotationChanges) {
  const std::vector<std::string> files = Jpegs();
  if (files.empty()) SK_MISSING("the camera test files");
  for (const char* tool : {"exiftool", "exiv2", "identify", "jpegtran", "djpeg"}) SK_SKIP_WITHOUT_PROGRAM(tool);
  std::vector<std::string> group;
  for (size_t i = GetParam(); i < files.size(); i += kCases) group.push_back(files[i]);
  std::vector<skfidelity::OpenEntry> open;
  for (const OpenFault& o : kOpenFaults)
    if (std::find(group.begin(), group.end(), o.file) != group.end())
      open.push_back({std::string("rotate on ") + o.file + "\n", o.words, std::string(o.file) + ": " + o.words});
  skfidelity::HoldOpenFaults(open, [&] { RunCase(group, int(GetParam() % 3) + 1); });
}

INSTANTIATE_TEST_SUITE_P(Groups, RotateCommand, ::testing::Range<size_t>(0, kCases));

}  // namespace
