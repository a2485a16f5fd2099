// sktool item-state's setters (rotation, crop, colour class, rating, tag): what one
// process stores a second process reads back, and the peers (exiftool, exiv2, the
// pixel digest) see no other change than the one asked for; a value the file has no
// place for, or a save an XMP packet that does not parse would leave behind, is
// refused in words and the file keeps every byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using Args = std::vector<std::string>;

struct Row {
  const char* source;    // in the shared test data
  const char* prepare;   // exiftool arguments for the copy first, or ""
  Args set;              // the item-state options
  const char* readBack;  // the line a new process prints, "" for a refusal
  const char* refusal;   // words of the refusal
  std::set<std::string> changes;  // existing exiftool / exiv2 keys the change may alter
  bool stub = false;              // a raw stub no reader decodes: no pixels to compare
};

const Row kRows[] = {
    {"jpeg/exif/Canon_EOS_1000D.jpg", "", {"--set-rotation", "2"}, "rotation: 2", "",
     {"IFD0:Orientation", "Exif.Image.Orientation"}},
    {"jpeg/exif/Canon_EOS_1000D.jpg", "", {"--set-crop", "0.1,0.2,0.8,0.9,5"}, "crop: 0.1,0.2,0.8,0.9,5", "", {}},
    {"jpeg/exif/Canon_EOS_1000D.jpg", "", {"--set-class", "3"}, "colorClass: 3", "", {}},
    {"jpeg/exif/Canon_EOS_1000D.jpg", "", {"--set-rating", "4"}, "rating: 4", "", {}},
    {"jpeg/exif/Canon_EOS_1000D.jpg", "", {"--set-tag", "1"}, "tag: 1", "", {}},
    // The IIM block of a TIFF is rewritten in place, padded, with its character set
    // named: its digest follows.
    {"tiff/ExifTool_BE.tif", "", {"--set-crop", "0.25,0,1,0.75,-10"}, "crop: 0.25,0,1,0.75,-10", "",
     {"Exif.Image.IPTCNAA", "File:CurrentIPTCDigest"}},
    {"tiff/ExifTool_BE.tif", "", {"--set-class", "5"}, "colorClass: 5", "", {"Exif.Image.IPTCNAA", "File:CurrentIPTCDigest"}},
    {"tiff/ExifTool_BE.tif", "", {"--set-rating", "2"}, "rating: 2", "", {"Exif.Image.IPTCNAA", "File:CurrentIPTCDigest"}},
    {"tiff/ExifTool_BE.tif", "", {"--set-tag", "1"}, "tag: 1", "", {"Exif.Image.IPTCNAA", "File:CurrentIPTCDigest"}},
    {"tiff/ExifTool_BE.tif", "-IFD0:Orientation=1", {"--set-rotation", "1"}, "rotation: 1", "",
     {"IFD0:Orientation", "Exif.Image.Orientation"}},
    {"tiff/ExifTool_BE.tif", "", {"--set-rotation", "1"}, "", "has no place for a rotation", {}},
    // A PNG's EXIF orientation is read before its settings chunk: the turn is stored there.
    {"png/png_with_exif_and_gps.png", "", {"--set-rotation", "1"}, "rotation: 1", "",
     {"IFD0:Orientation", "Exif.Image.Orientation", "PNG:XMLcomvantrellxip"}},
    // A raw file that shows its preview keeps the crop of the preview, in its own XMP.
    {"raw/dng/Canon_EOS_350D_converted_stub.dng", "", {"--set-crop", "0.1,0.1,0.9,0.9,0"},
     "crop: 0.1,0.1,0.9,0.9,0", "", {"Exif.Image.XMLPacket"}, true},
    // A kind shown through a stand-in is never written: the refusal says why.
    {"tiff/hopper_bigtiff.tif", "", {"--set-rating", "3"}, "",
     "rating 3 reads back as 0 (the program cannot store a rating or colour class in this kind of file)", {}},
    {"tiff/hopper_bigtiff.tif", "", {"--set-class", "2"}, "",
     "colour class 2 reads back as 0 (the program cannot store a rating or colour class in this kind of file)", {}},
    {"jpeg/progressive/Nikon_D300_progressive.jpg", "", {"--set-rating", "3"}, "",
     "\"Nikon_D300_progressive.jpg\" was left unchanged: its XMP packet does not parse", {}},
    {"jpeg/progressive/Nikon_D300_progressive.jpg", "", {"--set-crop", "0.1,0.1,0.9,0.9,0", "--set-rotation", "1"},
     "", "\"Nikon_D300_progressive.jpg\" was left unchanged: its XMP packet does not parse", {}},
};

// The key of one dump line: exiftool's "-Group:Tag" before "=", exiv2's first column.
std::string KeyOf(const std::string& line) {
  if (line.rfind("-", 0) == 0) return line.substr(1, line.find('=') - 1);
  return line.substr(0, line.find(' '));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// New keys the metadata step may add: the marks and the crop live in XMP and IIM.
bool MayBeAdded(const std::string& key) {
  for (const char* prefix : {"XMP-", "IPTC:", "Photoshop:", "Xmp.", "Iptc.", "Exif.Image.XMLPacket",
                             "File:CurrentIPTCDigest", "Exif.Image.IPTCNAA"})
    if (key.rfind(prefix, 0) == 0) return true;
  return false;
}

class ItemStateSktool : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("config").c_str(), 1);
    setenv("XDG_CACHE_HOME", sktest::MakeTempDir("cache").c_str(), 1);
  }
  sktest::RunResult Tool(Args args) {
    args.insert(args.begin(), sktest::SktoolPath());
    return sktest::Run(args);
  }
  std::string Dump(const std::string& path) {
    return sktest::ExiftoolOutput({"-args", "-a", "-G1", "-n", "-x", "System:all", path}) +
           sktest::Run({"exiv2", "-pa", path}).out;
  }
  std::string Pixels(const std::string& path) { return sktest::Run({"identify", "-format", "%#", path}).out; }
};

TEST_F(ItemStateSktool, ASetValueIsReadBackByANewProcessAndNothingElseChanges) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  SK_SKIP_WITHOUT_PROGRAM("identify");
  for (const Row& row : kRows) {
    std::string options;
    for (const std::string& a : row.set) options += " " + a;
    SCOPED_TRACE(std::string(row.source) + options);
    const std::string name = std::filesystem::path(row.source).filename().string();
    const std::string path = sktest::CopyTestData(row.source, name);
    SK_SKIP_WITHOUT_TESTDATA(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    if (*row.prepare)
      ASSERT_EQ(sktest::Run({"exiftool", "-q", "-n", "-overwrite_original", row.prepare, path}).exitCode, 0);
    const std::string bytes = sktest::ReadFile(path), dump = Dump(path), pixels = Pixels(path);
    if (!row.stub) ASSERT_FALSE(pixels.empty());

    Args args{"item-state", path};
    args.insert(args.end(), row.set.begin(), row.set.end());
    const sktest::RunResult set = Tool(args);
    const sktest::RunResult read = Tool({"item-state", path});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    if (!*row.readBack) {
      EXPECT_NE(set.exitCode, 0) << set.out;
      EXPECT_NE(set.err.find(row.refusal), std::string::npos) << set.err;
      EXPECT_NE(set.err.find(name), std::string::npos) << set.err;
      EXPECT_TRUE(sktest::ReadFile(path) == bytes) << "a refusal changed the file";
      continue;
    }
    ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
    EXPECT_NE(set.out.find(std::string(row.readBack) + "\n"), std::string::npos) << set.out;
    EXPECT_NE(read.out.find(std::string(row.readBack) + "\n"), std::string::npos) << read.out;
    if (!row.stub) EXPECT_EQ(Pixels(path), pixels);
    // Every line the peers read before is still there unless its key may change;
    // each new line is one the change may add.
    const std::vector<std::string> before = Lines(dump), after = Lines(Dump(path));
    const std::set<std::string> afterSet(after.begin(), after.end()), beforeSet(before.begin(), before.end());
    for (const std::string& line : before)
      if (!row.changes.count(KeyOf(line)) && !afterSet.count(line))
        ADD_FAILURE() << "changed or lost: " << line.substr(0, 200);
    for (const std::string& line : after)
      if (!beforeSet.count(line) && !row.changes.count(KeyOf(line)) && !MayBeAdded(KeyOf(line)))
        ADD_FAILURE() << "added: " << line.substr(0, 200);
  }
}

// Photos given together, as a selection: each that has a place for the value keeps
// it, each that has none is named with the reason and keeps every byte, and one new
// process reads them all back, each under its own "photo:" line.
TEST_F(ItemStateSktool, ASelectionSetsEachPhotoAndNamesTheOnesItRefuses) {
  const std::string dir = sktest::MakeTempDir("selection");
  const std::string jpeg = dir + "/a.jpg", tiff = dir + "/b.tif", other = dir + "/c.jpg";
  const std::pair<const char*, std::string> kCopies[] = {
      {"jpeg/exif/Canon_EOS_1000D.jpg", jpeg}, {"tiff/ExifTool_BE.tif", tiff}, {"jpeg/exif/Nikon_D90.jpg", other}};
  for (const auto& [source, path] : kCopies) {
    const std::string from = sktest::TestDataPath(source);
    SK_SKIP_WITHOUT_TESTDATA(from);
    std::filesystem::copy_file(from, path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  }
  const std::string tiffBytes = sktest::ReadFile(tiff);

  const sktest::RunResult set = Tool({"item-state", jpeg, tiff, other, "--set-rotation", "1"});
  EXPECT_EQ(set.exitCode, 2) << set.out << set.err;
  EXPECT_NE(set.err.find("b.tif' has no place for a rotation"), std::string::npos) << set.err;
  EXPECT_EQ(set.err.find("a.jpg"), std::string::npos) << set.err;
  EXPECT_EQ(set.err.find("c.jpg"), std::string::npos) << set.err;
  EXPECT_TRUE(sktest::ReadFile(tiff) == tiffBytes) << "a refusal changed the file";

  const sktest::RunResult read = Tool({"item-state", jpeg, tiff, other});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  const struct {
    std::string path, rotation;
  } kExpected[] = {{jpeg, "rotation: 1\n"}, {tiff, "rotation: 0\n"}, {other, "rotation: 1\n"}};
  for (const auto& e : kExpected) {
    const size_t at = read.out.find("photo: " + e.path + "\n");
    ASSERT_NE(at, std::string::npos) << read.out;
    const size_t end = read.out.find("photo: ", at + 1);
    EXPECT_NE(read.out.substr(at, end == std::string::npos ? std::string::npos : end - at).find(e.rotation),
              std::string::npos)
        << read.out;
  }
}

// A BMP and a GIF of one name would keep their settings in one sidecar: a rating, a
// crop or a turn of either is refused in words that name both photos and the
// sidecar, and nothing is written; a BMP of a name of its own takes its rating.
TEST_F(ItemStateSktool, TwoPhotosOfOneNameAreRefusedTheirSharedSidecar) {
  SK_SKIP_WITHOUT_PROGRAM("convert");
  const std::string dir = sktest::MakeTempDir("pair");
  for (const char* name : {"a.bmp", "a.gif", "b.bmp"})
    ASSERT_EQ(sktest::Run({"convert", "-size", "16x8", "xc:red", dir + "/" + name}).exitCode, 0) << name;
  const struct {
    const char* photo;
    const char* other;
    Args set;
  } cases[] = {{"a.bmp", "a.gif", {"--set-rating", "3"}},
               {"a.gif", "a.bmp", {"--set-rotation", "1"}},
               {"a.bmp", "a.gif", {"--set-crop", "0.1,0.1,0.9,0.9,0"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.photo) + " " + c.set[0]);
    Args args{"item-state", dir + "/" + c.photo};
    args.insert(args.end(), c.set.begin(), c.set.end());
    const sktest::RunResult r = Tool(args);
    EXPECT_NE(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.err.find(std::string("\"") + c.photo + "\" was left unchanged: it and \"" + c.other +
                         "\" in the same folder would share one settings file, \"a.XIP\""),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/a.XIP") || std::filesystem::exists(dir + "/a.xip"));
  }
  const sktest::RunResult alone = Tool({"item-state", dir + "/b.bmp", "--set-rating", "4"});
  EXPECT_EQ(alone.exitCode, 0) << alone.out << alone.err;
  EXPECT_NE(alone.out.find("rating: 4"), std::string::npos) << alone.out;
  EXPECT_TRUE(std::filesystem::exists(dir + "/b.XIP"));
}

// A sidecar a BMP was rated in before a GIF of its name came beside it is read for
// neither photo, and reading either says so in words naming both and the sidecar;
// the BMP reads its rating again once it is alone.
TEST_F(ItemStateSktool, ASidecarTwoPhotosWouldShareIsReadForNeitherInWords) {
  SK_SKIP_WITHOUT_PROGRAM("convert");
  const std::string dir = sktest::MakeTempDir("pairread");
  ASSERT_EQ(sktest::Run({"convert", "-size", "16x8", "xc:red", dir + "/a.bmp"}).exitCode, 0);
  const sktest::RunResult rated = Tool({"item-state", dir + "/a.bmp", "--set-rating", "4"});
  ASSERT_EQ(rated.exitCode, 0) << rated.out << rated.err;
  ASSERT_EQ(sktest::Run({"convert", "-size", "16x8", "xc:blue", dir + "/a.gif"}).exitCode, 0);
  const struct {
    const char* photo;
    const char* other;  // "" once the photo is alone
    const char* rating;
  } cases[] = {{"a.bmp", "a.gif", "rating: 0"}, {"a.gif", "a.bmp", "rating: 0"}, {"a.bmp", "", "rating: 4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.photo) + (*c.other ? " beside " + std::string(c.other) : " alone"));
    if (!*c.other) std::filesystem::remove(dir + "/a.gif");
    const sktest::RunResult r = Tool({"item-state", dir + "/" + c.photo});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(c.rating), std::string::npos) << r.out;
    const std::string words = std::string("warning: \"") + c.photo + "\": its settings file \"a.XIP\" was not read: it and \"" +
                              c.other + "\" in the same folder would share it";
    EXPECT_EQ(r.err.find(words) != std::string::npos, *c.other != 0) << r.err;
  }
}

// A movie's XMP sidecar that a BMP of its name would share is read for neither, and
// reading the movie says so in words naming the BMP and the sidecar; alone, the movie
// reads it without a word.
TEST_F(ItemStateSktool, AnXMPSidecarTwoPhotosWouldShareIsUnreadInWords) {
  SK_SKIP_WITHOUT_PROGRAM("convert");
  const std::string movie = sktest::CopyTestData("video/flame.avi", "m.avi");
  SK_SKIP_WITHOUT_TESTDATA(movie);
  const std::string dir = movie.substr(0, movie.rfind('/'));
  sktest::WriteFile(dir + "/m.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
  for (const bool bmpThere : {true, false}) {
    SCOPED_TRACE(bmpThere ? "beside m.bmp" : "alone");
    if (bmpThere) ASSERT_EQ(sktest::Run({"convert", "-size", "16x8", "xc:red", dir + "/m.bmp"}).exitCode, 0);
    else std::filesystem::remove(dir + "/m.bmp");
    const sktest::RunResult r = Tool({"item-state", movie});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("rating: "), std::string::npos) << r.out;
    const std::string words = "warning: \"m.avi\": its XMP sidecar \"m.xmp\" was not read: it and \"m.bmp\" in the same folder would share it";
    EXPECT_EQ(r.err.find(words) != std::string::npos, bmpThere) << r.err;
    EXPECT_EQ(r.err.find("warning:") != std::string::npos, bmpThere) << r.err;
  }
}

TEST_F(ItemStateSktool, BadValuesAreRefusedBeforeTheFileIsOpened) {
  const std::string path = sktest::CopyTestData("jpeg/exif/Canon_EOS_1000D.jpg", "Canon.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string bytes = sktest::ReadFile(path);
  for (const Args& bad : {Args{"--set-rating", "6"}, Args{"--set-class", "9"}, Args{"--set-tag", "2"},
                          Args{"--set-rotation", "4"}, Args{"--set-rating", "x"}, Args{"--set-tag"}}) {
    Args args{"item-state", path};
    args.insert(args.end(), bad.begin(), bad.end());
    const sktest::RunResult r = Tool(args);
    EXPECT_EQ(r.exitCode, 2) << bad[0] << " " << r.err;
    EXPECT_NE(r.err.find(bad[0]), std::string::npos) << r.err;
  }
  EXPECT_TRUE(sktest::ReadFile(path) == bytes);
  const sktest::RunResult help = Tool({"--help"});
  for (const char* option : {"--set-rotation", "--set-crop", "--set-class", "--set-rating", "--set-tag"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace
