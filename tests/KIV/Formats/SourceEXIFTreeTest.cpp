// The EXIF a new file carries from a photo that is no TIFF or JPEG: a PNG's eXIf chunk
// or compressed text profile, a Photoshop file's EXIF resource, a Sigma raw file's
// JPEG rendering, a Canon CIFF raw file's records. Read through the photo's record and laid out again, exiftool reads
// every entry of the photo's IFD0, Exif, GPS and Interoperability directories as it
// read them in the photo, but the old image's structure; a resource that runs past
// its section gives no tree.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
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

// exiftool's reading of every group of the file, "Group:Tag" to value.
std::map<std::string, std::string> AllTags(const std::string& path) {
  const sktest::RunResult r = sktest::Run({"exiftool", "-a", "-G1", "-s", "-n", path});
  std::map<std::string, std::string> out;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    const size_t close = line.find(']'), colon = line.find(" : ");
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos) continue;
    std::string tag = line.substr(close + 1, colon - close - 1);
    tag.erase(0, tag.find_first_not_of(' '));
    tag.erase(tag.find_last_not_of(' ') + 1);
    out[line.substr(1, close - 1) + ":" + tag] = line.substr(colon + 3);
  }
  return out;
}

// Every CIFF raw file of the camera files: the tree of its heap's records, laid out as
// a TIFF block, reads in exiftool as the raw file does: each value of the Canon maker
// note's groups, the note's entries that exiftool names by the heap's record, the
// make, model and date, and the exposure of the shot's record in the Exif directory.
TEST_F(SourceEXIFTree, ACanonHeapsRecordsReadAsInTheRawFile) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string root = sktest::TestDataPath("raw");
  SK_SKIP_WITHOUT_TESTDATA(root);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    std::string ext = e.path().extension().string();
    for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (e.is_regular_file() && ext == ".crw") files.push_back(e.path().string());
  }
  ASSERT_FALSE(files.empty());
  const std::string dir = sktest::MakeTempDir("sourcetreeciff");
  for (const std::string& source : files) {
    SCOPED_TRACE(source);
    EXIFCarriedTree tree;
    ASSERT_TRUE(SourceTree(source, tree));
    EXPECT_NE(tree.makerNoteSource, 0u);
    EXPECT_TRUE(tree.makerNoteRelative);
    const std::string block = dir + "/block.tif";
    // (Laid out far from the place it was read at: the note's values move with it.)
    sktest::WriteFile(block, EXIFBuildCarriedBlock(tree));
    const std::map<std::string, std::string> want = AllTags(source), got = AllTags(block);
    auto at = [](const std::map<std::string, std::string>& m, const std::string& k) {
      return m.count(k) ? m.at(k) : std::string("(none)");
    };
    size_t noteValues = 0;
    for (const auto& [key, value] : want)
      if (key.rfind("Canon:", 0) == 0 || key.rfind("CanonCustom:", 0) == 0) {
        EXPECT_EQ(at(got, key), value) << key;
        ++noteValues;
      }
    EXPECT_GT(noteValues, 20u);
    for (const auto& [key, value] : got)
      if (key.rfind("Canon:", 0) == 0 && !want.count(key)) {
        EXPECT_EQ(at(want, "CanonRaw:" + key.substr(6)), value) << "new " << key;
      }
    for (const auto& [mine, theirs] : std::vector<std::pair<std::string, std::string>>{
             {"IFD0:Make", "CanonRaw:Make"},
             {"IFD0:Model", "CanonRaw:Model"},
             {"ExifIFD:DateTimeOriginal", "CanonRaw:DateTimeOriginal"},
             {"IFD0:ModifyDate", "CanonRaw:DateTimeOriginal"},
             {"ExifIFD:ExifImageWidth", "CanonRaw:ImageWidth"},
             {"ExifIFD:ExifImageHeight", "CanonRaw:ImageHeight"}})
      EXPECT_EQ(at(got, mine), at(want, theirs)) << mine;
    for (const char* tag : {"ExposureTime", "FNumber"}) {
      ASSERT_TRUE(want.count(std::string("Canon:") + tag)) << tag;
      const double stated = std::atof(want.at(std::string("Canon:") + tag).c_str());
      const double carried = std::atof(at(got, std::string("ExifIFD:") + tag).c_str());
      EXPECT_NEAR(carried, stated, 0.02 * stated) << tag;  // a rational of tenths
    }
    // The turn, as the orientation a camera states for it.
    const std::map<std::string, std::string> kTurns = {{"0", "1"}, {"90", "6"}, {"180", "3"}, {"270", "8"}};
    ASSERT_TRUE(kTurns.count(at(want, "CanonRaw:Rotation")));
    EXPECT_EQ(at(got, "IFD0:Orientation"), kTurns.at(at(want, "CanonRaw:Rotation")));
  }
}

// A heap damaged where its walk must stop: no block, and no read outside the file.
TEST_F(SourceEXIFTree, ADamagedCanonHeapGivesNoBlock) {
  const std::string source = sktest::TestDataPath("raw/canon/Canon_EOS_D30.crw");
  SK_SKIP_WITHOUT_TESTDATA(source);
  const std::string bytes = sktest::ReadFile(source);
  std::string whole;
  ASSERT_TRUE(EXIFCIFFBlockBytes(bytes, whole));
  const size_t n = bytes.size();
  static const struct {
    const char* what;
    size_t at;       // where four bytes are set (from the end where `fromEnd`)
    bool fromEnd;
    uint32_t value;  // (counted back from the heap's length where `inHeap`)
    bool inHeap;
    size_t keep;     // the bytes kept (0: all)
    bool block;      // whether a block is still made
  } kCases[] = {
      {"root directory past the heap", 4, true, 0xFFFFFFF0u, false, 0, false},
      {"root directory in the heap's last bytes", 4, true, 5, true, 0, false},
      {"heap start past the file", 2, false, 0x7FFFFFFFu, false, 0, false},
      {"heap start inside the header", 2, false, 4, false, 0, false},
      {"file cut in half", 0, false, 0, false, 0, false},
      {"file cut to its header", 0, false, 0, false, 26, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string damaged = bytes;
    const uint32_t value = c.inHeap ? uint32_t(n - 26 - c.value) : c.value;
    if (c.value || c.at) EXIFPutULong(damaged.data() + (c.fromEnd ? n - c.at : c.at), value, false);
    if (c.keep) damaged.resize(c.keep);
    if (std::string(c.what) == "file cut in half") damaged.resize(n / 2);
    std::string block;
    EXPECT_EQ(EXIFCIFFBlockBytes(damaged, block), c.block);
    if (!c.block) {
      EXPECT_TRUE(block.empty());
    }
  }
  // A file of no heap at all.
  std::string block;
  EXPECT_FALSE(EXIFCIFFBlockBytes(std::string("II*\0\x08\0\0\0", 8), block));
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
