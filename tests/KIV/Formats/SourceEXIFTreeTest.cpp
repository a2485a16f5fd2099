// The EXIF a new file carries from a photo that is no TIFF or JPEG: a PNG's eXIf chunk
// or compressed text profile, a Photoshop file's EXIF resource, a Sigma raw file's
// JPEG rendering. Read through the photo's record and laid out again, exiftool reads
// every entry of the photo's IFD0, Exif, GPS and Interoperability directories as it
// read them in the photo, but the old image's structure; a resource that runs past
// its section gives no tree.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "KIV/KIV.h"
#include "KIV/Records/KIVImageInfo.h"
#include "KIV/Records/KIVPrefs.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFCarry.h"
#include "tests/support/TestSupport.h"

namespace {

const std::set<std::string> kGroups = {"IFD0", "ExifIFD", "GPS", "InteropIFD"};
// The old image's structure and the coding of its pixels: no new file's.
const std::set<std::string> kStructure = {
    "ImageWidth",   "ImageHeight",     "BitsPerSample",    "Compression",       "SamplesPerPixel",
    "StripOffsets", "StripByteCounts", "RowsPerStrip",     "PlanarConfiguration", "PhotometricInterpretation",
    "YCbCrPositioning", "YCbCrSubSampling", "YCbCrCoefficients", "ReferenceBlackWhite"};

std::map<std::string, std::string> Tags(const std::string& path) {
  const sktest::RunResult r = sktest::Run({"exiftool", "-a", "-G1", "-s", "-n", path});
  std::map<std::string, std::string> out;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    const size_t close = line.find(']'), colon = line.find(" : ");
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos) continue;
    const std::string group = line.substr(1, close - 1);
    std::string tag = line.substr(close + 1, colon - close - 1);
    tag.erase(0, tag.find_first_not_of(' '));
    tag.erase(tag.find_last_not_of(' ') + 1);
    if (kGroups.count(group) && !kStructure.count(tag)) out[group + ":" + tag] = line.substr(colon + 3);
  }
  return out;
}

// The tree EXIFReadSourceTree gives for the file's record; false when it gives none.
bool SourceTree(const std::string& path, EXIFCarriedTree& tree) {
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = 0;
  KIVImageInfoRec* rec = nullptr;
  EXPECT_EQ(KIVGetType(&prefs, path.c_str(), &type, true, true), 0);
  EXPECT_EQ(KIVGetDescription(&prefs, path.c_str(), type, &rec), 0);
  if (!rec) return false;
  EXPECT_EQ(KIVGetImageInfo(&prefs, rec, 1), 0);
  const bool read = EXIFReadSourceTree(rec, tree);
  KIVCloseImage(&rec);
  return read;
}

class SourceEXIFTree : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(KIVInit(), 0); }
  void TearDown() override { KIVTerminate(); }
};

TEST_F(SourceEXIFTree, EachFormatsEXIFIsCarriedWhole) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  static const struct {
    const char* file;
    const char* expected;  // one entry the photo states, to show the tree is not empty
  } kCases[] = {
      {"png/Reagan_small_iTXt_xmp.png", "ExifIFD:SubSecTimeOriginal"},  // zTXt "Raw profile type exif"
      {"png/png_with_exif_and_gps.png", "GPS:GPSLatitude"},             // eXIf chunk
      {"psd/Photoshop_stub.psd", "IFD0:Artist"},
      {"psd/PhaseOne_IQ3_100MP.psd", "ExifIFD:LensModel"},
      {"psd/8x4x8bit-Grayscale.psd", "IFD0:Software"},
      {"raw/sigma/Sigma_DP2_stub.x3f", "InteropIFD:InteropIndex"},
  };
  const std::string dir = sktest::MakeTempDir("sourcetree");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string source = sktest::TestDataPath(c.file);
    SK_SKIP_WITHOUT_TESTDATA(source);
    EXIFCarriedTree tree;
    ASSERT_TRUE(SourceTree(source, tree));
    const std::string block = dir + "/block.tif";
    sktest::WriteFile(block, EXIFBuildCarriedBlock(tree));
    const std::map<std::string, std::string> want = Tags(source);
    ASSERT_TRUE(want.count(c.expected));
    const std::map<std::string, std::string> got = Tags(block);
    for (const auto& [key, value] : want)
      EXPECT_EQ(got.count(key) ? got.at(key) : "(lost)", value) << key;
    for (const auto& [key, value] : got) EXPECT_TRUE(want.count(key)) << "new " << key << " " << value;
  }
}

// The EXIF resource's length, or that of a resource before it, made to run past the
// resource section: the walk stops there and no tree is read from the bytes beyond.
TEST_F(SourceEXIFTree, APhotoshopResourcePastItsSectionGivesNone) {
  const std::string source = sktest::TestDataPath("psd/Photoshop_stub.psd");
  SK_SKIP_WITHOUT_TESTDATA(source);
  const std::string bytes = sktest::ReadFile(source);
  const size_t start = 26 + 4 + EXIFGetULong(bytes.data() + 26, true) + 4;
  const size_t end = start + EXIFGetULong(bytes.data() + start - 4, true);
  std::map<std::string, size_t> lengthAt;  // "exif" and "first"
  for (size_t pos = start; pos + 12 <= end;) {
    ASSERT_EQ(bytes.compare(pos, 4, "8BIM"), 0);
    const uint16_t id = EXIFGetUShort(bytes.data() + pos + 4, true);
    const size_t name = (uint8_t(bytes[pos + 6]) + 2) & ~size_t(1);
    const uint32_t length = EXIFGetULong(bytes.data() + pos + 6 + name, true);
    if (pos == start) lengthAt["first"] = pos + 6 + name;
    if (id == 1058) lengthAt["exif"] = pos + 6 + name;
    pos += 10 + name + length + (length & 1);
  }
  ASSERT_TRUE(lengthAt.count("exif") && lengthAt["first"] < lengthAt["exif"]);
  const std::string dir = sktest::MakeTempDir("sourcetreepast");
  for (const auto& [which, at] : lengthAt) {
    SCOPED_TRACE(which);
    std::string damaged = bytes;
    EXIFPutULong(damaged.data() + at, uint32_t(end - at), true);  // (its data then ends 4 bytes past it)
    const std::string path = dir + "/" + which + ".psd";
    sktest::WriteFile(path, damaged);
    EXIFCarriedTree tree;
    EXPECT_FALSE(SourceTree(path, tree));
    EXPECT_TRUE(tree.Empty());
  }
}

}  // namespace
