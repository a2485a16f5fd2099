/*
 * Tests the prefs trailer that stands behind the image data: a 2048-byte block of 9-byte records,
 * then a 12-byte link that identifies it, then optional trailing data. Link, Record and Block
 * build such files byte by byte, WriteTemp stores them, and the tests load, save or remove the
 * trailer through a Rec and compare the resulting record or the file's exact bytes. The link is
 * looked for just before the trailing data, so the trailing size passed in has to match the file.
 * KIVInit runs once before the first test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "Metadata/IPTCLabels.h"
#include "Metadata/IPTCRec.h"
#include "TestSupport.h"

namespace {

// Builds 12 bytes: the length in big-endian order, then id and marker. The default length 2048
// gives 00 00 08 00. Both strings must have at least four characters, since exactly four are
// copied from each.
std::string Link(uint32_t length = 2048, const char* id = "vtip", const char* marker = "vtbl") {
  std::string s;
  for (int i = 3; i >= 0; --i) s += char((length >> (8 * i)) & 0xFF);
  return s + std::string(id, 4) + std::string(marker, 4);
}

// Builds 9 bytes: 1C 02, the dataset, a 16-bit length and a 32-bit value, both big-endian.
// Record(0xDE, 5) is 1C 02 DE 00 04 00 00 00 05. The value takes four bytes whatever length says,
// which lets a test write a length field that does not match.
std::string Record(uint8_t dataset, int32_t value, uint16_t length = 4) {
  std::string s = {'\x1C', '\x02', char(dataset), char(length >> 8), char(length & 0xFF)};
  for (int i = 3; i >= 0; --i) s += char((uint32_t(value) >> (8 * i)) & 0xFF);
  return s;
}

// A prefs block from its records, zero-filled to 2048 bytes.
std::string Block(const std::string& records) {
  // resize would also cut longer input, so the records must fit: at most 227 of them, at 9 bytes
  // each.
  std::string b = records;
  b.resize(2048, '\0');
  return b;
}

// 102 bytes framed by JPEG start and end markers. It is not a decodable picture; the tests need a
// known size and content in front of the trailer.
const std::string kImage = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(96, '\xAB') + "\xFF\xD9";

// The directory is shared by the tests in this process, so a name used again replaces the earlier
// file.
std::string WriteTemp(const std::string& name, const std::string& bytes) {
  static std::string dir = sktest::MakeTempDir("trailer");
  std::string path = dir + "/" + name;
  sktest::WriteFile(path, bytes);
  return path;
}

// A record with path and type filled in by hand, without asking a module to describe the file.
// Sizes, flags and prefs are left for the test to set.
struct Rec {
  KIVLocalImageInfoRec rec;
  explicit Rec(const std::string& path, uint32_t type = kKIVJPEGType) {
    rec.SetPath(path);
    rec.typeCode = type;
  }
};

// Returns -1 if the file can't be opened, which keeps that apart from the load statuses the tests
// expect. The file is closed again before a test goes on to save or remove by path.
int Load(KIVImageInfoRec* rec, const std::string& path, bool adjust = false) {
  VTFILE* f = vtfopen(path.c_str(), "rb");
  if (!f) return -1;
  int s = KIVLoadEOFPrefs(rec, f, adjust);
  vtfclose(f);
  return s;
}

// Lists the dataset numbers in written order, stopping at the first 9-byte step that does not
// begin with 1C, normally the zero fill. The block must be 2048 bytes long.
std::vector<uint8_t> Datasets(const std::string& block) {
  std::vector<uint8_t> out;
  for (size_t p = 0; p + 9 <= 2048 && block[p] == '\x1C'; p += 9) out.push_back(uint8_t(block[p + 2]));
  return out;
}

class ImagePrefsTrailer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(KIVInit(), 0); }
};

}  // namespace

TEST_F(ImagePrefsTrailer, SaveWritesTheExactBlockAndLoadReadsItBack) {
  // The file already has an empty block because a save fills an existing block and leaves a file
  // without one as it is.
  const std::string path = WriteTemp("save.jpg", kImage + Block("") + Link());
  Rec r(path);
  KIVLocalImageInfoRec& rec = r.rec;
  // Set by hand, since no load has run on this record to find the block.
  rec.hasEOFPrefs = true;
  rec.prefsDirty = true;
  rec.tag = true;
  rec.colorClass = 3;
  rec.rating = 4;
  rec.rotation = 1;
  rec.imageWidth = 4000;
  rec.imageHeight = 3000;
  rec.imageNumber = 42;
  rec.hasImagePrefs = true;
  rec.crop = KIVNormalizedCrop::Identity();
  // With rotation 1 the stored x values are fractions of the 3000 side and the y values of the
  // 4000 side: 0.1 and 0.9 become 300 and 2700 for x, 400 and 3600 for y. The ratio 3:2 is stored
  // as 2:3.
  rec.crop.left = rec.crop.top = 0.1;
  rec.crop.right = rec.crop.bottom = 0.9;
  rec.crop.hasRatio = true;
  rec.crop.ratioWidth = 3;
  rec.crop.ratioHeight = 2;
  ASSERT_EQ(KIVSaveEOFPrefs(nullptr, &rec, nullptr, 0, nullptr), 0);
  EXPECT_FALSE(rec.prefsDirty);

  // Written order, pixel values in stored orientation, ratio swapped for rotation 1.
  const std::string expected = kImage +
                               Block(Record(0xD7, 42) + Record(0xDD, 1) + Record(0xDE, 3) + Record(0xDF, 4) +
                                     Record(0xD8, 1) + Record(0xD9, 300) + Record(0xDA, 400) + Record(0xDB, 2700) +
                                     Record(0xDC, 3600) + Record(0xD5, 2) + Record(0xD6, 3)) +
                               Link();
  // Comparing the whole file also proves that the image and the link were not touched.
  ASSERT_EQ(sktest::ReadFile(path), expected);

  Rec back(path);
  // The block holds pixels and the record holds fractions, so the image size must be known before
  // the load: 400 of 4000 gives 0.1.
  back.rec.imageWidth = 4000;
  back.rec.imageHeight = 3000;
  ASSERT_EQ(Load(&back.rec, path), 0);
  EXPECT_TRUE(back.rec.hasEOFPrefs);
  EXPECT_TRUE(back.rec.tag);
  EXPECT_EQ(back.rec.colorClass, 3);
  EXPECT_EQ(back.rec.rating, 4);
  EXPECT_EQ(back.rec.rotation, 1);
  EXPECT_EQ(back.rec.imageNumber, 42);
  EXPECT_TRUE(back.rec.hasImagePrefs);
  EXPECT_DOUBLE_EQ(back.rec.crop.left, 0.1);
  EXPECT_DOUBLE_EQ(back.rec.crop.top, 0.1);
  EXPECT_DOUBLE_EQ(back.rec.crop.right, 0.9);
  EXPECT_DOUBLE_EQ(back.rec.crop.bottom, 0.9);
  EXPECT_TRUE(back.rec.crop.hasRatio);
  EXPECT_EQ(back.rec.crop.ratioWidth, 3);
  EXPECT_EQ(back.rec.crop.ratioHeight, 2);
  EXPECT_EQ(back.rec.crop.angle, 0);
}

TEST_F(ImagePrefsTrailer, IPTCValuesWinAndCropRecordsOnlyForAPlainCrop) {
  // DD, DE, DF and D8 are written in each case. The pixel crop D9 to DC is added only if the crop
  // is smaller than the image and has no angle. No image number or ratio is set, so D7, D5 and D6
  // are absent.
  struct Case {
    const char* name;
    double left, right, angle;
    bool withIPTC;
    std::vector<uint8_t> datasets;
  } cases[] = {
      {"whole image", 0, 1, 0, false, {0xDD, 0xDE, 0xDF, 0xD8}},
      {"turned crop", 0.1, 0.9, 2.5, false, {0xDD, 0xDE, 0xDF, 0xD8}},
      {"plain crop", 0.1, 0.9, 0, false, {0xDD, 0xDE, 0xDF, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC}},
      {"iptc values", 0, 1, 0, true, {0xDD, 0xDE, 0xDF, 0xD8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old block holds color class 7; the save must replace it, not append to it.
    const std::string path = WriteTemp("rules.jpg", kImage + Block(Record(0xDE, 7)) + Link());
    Rec r(path);
    r.rec.hasEOFPrefs = true;
    r.rec.colorClass = 2;
    r.rec.rating = 1;
    r.rec.imageWidth = 100;
    r.rec.imageHeight = 100;
    r.rec.crop = KIVNormalizedCrop::Identity();
    r.rec.crop.left = c.left;
    r.rec.crop.right = c.right;
    r.rec.crop.angle = c.angle;
    IPTCRec* iptc = nullptr;
    if (c.withIPTC) {
      iptc = IPTCNewRecord();
      // These numbers differ from the record's color class 2, rating 1 and unset tag, so the block
      // shows which source was used.
      IPTCSetColorClassRatingTagNumbers(iptc, 6, 5, 1);
    }
    ASSERT_EQ(KIVSaveEOFPrefs(nullptr, &r.rec, nullptr, 0, iptc), 0);
    IPTCDisposeRecord(&iptc);
    const std::string block = sktest::ReadFile(path).substr(kImage.size(), 2048);
    EXPECT_EQ(Datasets(block), c.datasets);
    // Tag, color class and rating are the first three records, at offsets 0, 9 and 18.
    EXPECT_EQ(block.substr(0, 9), Record(0xDD, c.withIPTC ? 1 : 0));
    EXPECT_EQ(block.substr(9, 9), Record(0xDE, c.withIPTC ? 6 : 2));
    EXPECT_EQ(block.substr(18, 9), Record(0xDF, c.withIPTC ? 5 : 1));
  }
}

TEST_F(ImagePrefsTrailer, RecordValuesOutsideTheirRangeAreIgnored) {
  // An ignored value shows as the starting one: rotation 3, color class 4, rating 2, no tag.
  // Rotation 7 and class 9 are refused, but rating -1 is accepted. In the short length case the
  // next record is looked for at offset 5, inside the value of the first; the byte there is 0, so
  // reading ends and the rating stays 2.
  struct Case {
    const char* name;
    std::string records;
    int rotation, colorClass, rating;
    bool tag;
  } cases[] = {
      {"in range", Record(0xD8, 2) + Record(0xDE, 8) + Record(0xDF, 5) + Record(0xDD, 1), 2, 8, 5, true},
      {"rotation 7, class 9, rating -1", Record(0xD8, 7) + Record(0xDE, 9) + Record(0xDF, -1), 3, 4, -1, false},
      {"tag counts by its low byte", Record(0xDD, 0x100), 3, 4, 2, false},
      {"any low byte tags", Record(0xDD, 0x7F), 3, 4, 2, true},
      // A record whose length field says 0 still carries its value; the next one starts 5 bytes on.
      {"short length field", Record(0xDE, 6, 0) + std::string(4, '\0') + Record(0xDF, 1), 3, 6, 2, false},
      {"reading stops at the zero fill", Record(0xDE, 1) + std::string(9, '\0') + Record(0xDF, 5), 3, 1, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteTemp("ranges.jpg", kImage + Block(c.records) + Link());
    Rec r(path);
    r.rec.rotation = 3;
    r.rec.colorClass = 4;
    r.rec.rating = 2;
    ASSERT_EQ(Load(&r.rec, path), 0);
    EXPECT_EQ(r.rec.rotation, c.rotation);
    EXPECT_EQ(r.rec.colorClass, c.colorClass);
    EXPECT_EQ(r.rec.rating, c.rating);
    EXPECT_EQ(r.rec.tag, c.tag);
  }
}

TEST_F(ImagePrefsTrailer, CropsConvertByRotationAndBadOnesBecomeTheWholeImage) {
  // The stored order is left, top, right, bottom in the stored orientation. Rotation 2 mirrors
  // both axes: stored x 400 to 2000 of 4000 becomes left 1 - 0.5 = 0.5 and right 1 - 0.1 = 0.9.
  // Rotation 3 swaps the axes: stored x 300 to 1500 of 3000 becomes top 0.1 and bottom 0.5, while
  // stored y 400 to 2000 of 4000, mirrored, becomes left 0.5 and right 0.9.
  struct Case {
    const char* name;
    int rotation;
    int32_t c[4];
    bool accepted;
    double left, top, right, bottom;
  } cases[] = {
      {"rotation 0", 0, {400, 300, 3600, 2700}, true, 0.1, 0.1, 0.9, 0.9},
      {"rotation 1", 1, {300, 400, 2700, 3600}, true, 0.1, 0.1, 0.9, 0.9},
      {"rotation 2", 2, {400, 300, 2000, 1500}, true, 0.5, 0.5, 0.9, 0.9},
      {"rotation 3", 3, {300, 400, 1500, 2000}, true, 0.5, 0.1, 0.9, 0.5},
      {"left beyond right", 0, {3600, 300, 400, 2700}, false, 0, 0, 1, 1},
      {"outside the image", 0, {400, 300, 4400, 2700}, false, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string records = Record(0xD8, c.rotation);
    // D9 to DC are consecutive, so the index selects the edge.
    for (int i = 0; i < 4; ++i) records += Record(uint8_t(0xD9 + i), c.c[i]);
    const std::string path = WriteTemp("crop.jpg", kImage + Block(records) + Link());
    Rec r(path);
    r.rec.imageWidth = 4000;
    r.rec.imageHeight = 3000;
    ASSERT_EQ(Load(&r.rec, path), 0);
    EXPECT_NEAR(r.rec.crop.left, c.left, 1e-9);
    EXPECT_NEAR(r.rec.crop.top, c.top, 1e-9);
    EXPECT_NEAR(r.rec.crop.right, c.right, 1e-9);
    EXPECT_NEAR(r.rec.crop.bottom, c.bottom, 1e-9);
    EXPECT_FALSE(r.rec.crop.hasRatio);

    // What was accepted is written back as the same stored values.
    if (!c.accepted) continue;
    r.rec.hasEOFPrefs = true;
    ASSERT_EQ(KIVSaveEOFPrefs(nullptr, &r.rec, nullptr, 0, nullptr), 0);
    const std::string block = sktest::ReadFile(path).substr(kImage.size(), 2048);
    // The saved block starts with tag, color class, rating and rotation, 36 bytes in all, and the
    // four crop records follow. On the other side the rotation record, 9 bytes, is skipped.
    // Equality means pixels survive the way to fractions and back without a rounding error.
    EXPECT_EQ(block.substr(36, 36), records.substr(9));
  }
}

TEST_F(ImagePrefsTrailer, RawCropsUseSixteenBitUnitsAndTheDraftFallsBackToTheCrop) {
  const uint32_t kNEF = KIVFourCC("NNEF");
  // Raw crops are fractions in units of 1/65536, so no image size is needed: 6554 is about 0.1 and
  // 32768 is 0.5.
  const std::string crop = Record(0xD1, 6554) + Record(0xD2, 13107) + Record(0xD3, 58982) + Record(0xD4, 52429);
  const std::string draft = Record(0xEC, 0) + Record(0xED, 0) + Record(0xEE, 32768) + Record(0xEF, 32768);
  struct Case {
    const char* name;
    std::string records;
    // If set, the crop is not carried over to the draft, which then stays the whole image with its
    // right edge at 1.0.
    bool proportionsDiffer;
    double draftRight;
  } cases[] = {
      {"own draft", crop + draft, false, 0.5},
      {"draft follows crop", crop, false, 58982 / 65536.0},
      {"preview shaped otherwise", crop, true, 1.0},
      // Pixel values are not read for raw files.
      {"pixel crop ignored", Record(0xD9, 1) + Record(0xDA, 1) + Record(0xDB, 2) + Record(0xDC, 2), false, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteTemp("raw.nef", kImage + Block(c.records) + Link());
    Rec r(path, kNEF);
    r.rec.previewProportionsDiffer = c.proportionsDiffer;
    ASSERT_EQ(Load(&r.rec, path), 0);
    EXPECT_NEAR(r.rec.draftCrop.right, c.draftRight, 1e-9);
    // True for the two kinds of case that hold a raw crop. The pixel case is also 36 bytes long,
    // so the size alone would not tell it from a crop without a draft.
    if (c.records.size() > 9 * 4 || c.records == crop) {
      EXPECT_NEAR(r.rec.crop.left, 6554 / 65536.0, 1e-9);
    }
  }

  // Saving a raw crop writes D1-D4 and the draft EC-EF.
  const std::string path = WriteTemp("raw.nef", kImage + Block("") + Link());
  Rec r(path, kNEF);
  r.rec.hasEOFPrefs = true;
  r.rec.crop = KIVNormalizedCrop::Identity();
  r.rec.crop.left = 0.25;
  r.rec.draftCrop = KIVNormalizedCrop::Identity();
  r.rec.draftCrop.right = 0.5;
  ASSERT_EQ(KIVSaveEOFPrefs(nullptr, &r.rec, nullptr, 0, nullptr), 0);
  const std::string block = sktest::ReadFile(path).substr(kImage.size(), 2048);
  // The eight crop records follow the first four, at offset 36. The left edge 0.25 becomes 16384;
  // a full edge is 65536, which would not fit in 16 bits but does in the 32-bit value.
  EXPECT_EQ(block.substr(36, 72), Record(0xD1, 16384) + Record(0xD2, 0) + Record(0xD3, 65536) + Record(0xD4, 65536) +
                                      Record(0xEC, 0) + Record(0xED, 0) + Record(0xEE, 32768) + Record(0xEF, 65536));
}

TEST_F(ImagePrefsTrailer, DamagedOrMissingTrailersLeaveRecordAndPhotoAlone) {
  const std::string good = Block(Record(0xDE, 5)) + Link();
  // Status 9 means a valid link was found but the file is too short for the 2048 bytes it
  // announces. If there is no matching link at the expected place, the status is 0, as for a photo
  // without a trailer. With 64 trailing bytes claimed but absent, the search lands in the zero
  // fill of the block.
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t trailing;
    int status;  // of load, save and remove alike
  } cases[] = {
      {"no trailer", kImage, 0, 0},
      {"link without its block", kImage + Link(), 0, 9},
      {"block cut short", kImage + good.substr(1000), 0, 9},
      {"wrong block length", kImage + Block(Record(0xDE, 5)) + Link(1024), 0, 0},
      {"thumbnail block", kImage + Block(Record(0xDE, 5)) + Link(2048, "vttn"), 0, 0},
      {"wrong marker", kImage + Block(Record(0xDE, 5)) + Link(2048, "vtip", "vtbX"), 0, 0},
      {"trailer inside the image data", good + kImage, 0, 0},
      {"trailing data not there", kImage + good, 64, 0},
      {"shorter than a link", "abc", 0, 0},
      {"empty file", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteTemp("damaged.jpg", c.bytes);
    Rec r(path);
    r.rec.eofReservedSize = c.trailing;
    r.rec.colorClass = 1;
    EXPECT_EQ(Load(&r.rec, path), c.status);
    EXPECT_FALSE(r.rec.hasEOFPrefs);
    EXPECT_EQ(r.rec.colorClass, 1);
    // The record now claims a block that the load did not find; save and remove must still go by
    // what the file holds.
    r.rec.hasEOFPrefs = true;
    EXPECT_EQ(KIVSaveEOFPrefs(nullptr, &r.rec, nullptr, c.trailing, nullptr), c.status);
    EXPECT_EQ(KIVRemoveEOFPrefs(&r.rec, nullptr, c.trailing), c.status);
    EXPECT_EQ(sktest::ReadFile(path), c.bytes);
    std::vector<uint8_t> mem(c.bytes.begin(), c.bytes.end());
    // This function returns the new length and no status, so damaged input shows as an unchanged
    // length.
    EXPECT_EQ(KIVRemovePrefsFromMemory(mem.data(), uint32_t(mem.size()), c.trailing), mem.size());
  }
}

TEST_F(ImagePrefsTrailer, RemovalKeepsTheTrailingDataLast) {
  const std::string tail(64, '\x5A');
  const std::string original = kImage + Block(Record(0xDE, 5)) + Link() + tail;
  const std::string path = WriteTemp("remove.jpg", original);
  // Removal has to work on a read-only file and leave its mode as it was, which is checked below.
  chmod(path.c_str(), 0444);
  Rec r(path);
  r.rec.eofReservedSize = 64;

  uint8_t* block = nullptr;
  uint32_t length = 0;
  VTFILE* f = vtfopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  bool ends = true;
  EXPECT_EQ(KIVEndsWithPrefsBlock(f, &ends), 0);
  EXPECT_FALSE(ends);  // the trailing data stands behind the link
  // The result is block, link and trailing data in one piece, 2048 + 12 + 64 bytes. The caller
  // owns the buffer and releases it with free.
  ASSERT_EQ(KIVLoadEOFBlocks(f, 64, &block, &length), 0);
  vtfclose(f);
  ASSERT_EQ(length, 2060u + 64u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), length), original.substr(kImage.size()));
  std::free(block);

  std::vector<uint8_t> mem(original.begin(), original.end());
  // The trailing data moves down to follow the image, so the bytes in use shrink to 102 + 64 =
  // 166. The vector keeps its size; what lies past the returned length has no meaning.
  ASSERT_EQ(KIVRemovePrefsFromMemory(mem.data(), uint32_t(mem.size()), 64), kImage.size() + 64);
  EXPECT_EQ(std::string(mem.begin(), mem.begin() + kImage.size() + 64), kImage + tail);

  ASSERT_EQ(Load(&r.rec, path), 0);
  EXPECT_TRUE(r.rec.hasEOFPrefs);
  ASSERT_EQ(KIVRemoveEOFPrefs(&r.rec, nullptr, 64), 0);
  EXPECT_EQ(sktest::ReadFile(path), kImage + tail);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);

  // Nothing left: the bytes after the image are the trailing data alone.
  f = vtfopen(path.c_str(), "rb");
  ASSERT_EQ(KIVLoadEOFBlocks(f, 64, &block, &length), 0);
  EXPECT_EQ(length, 64u);
  std::free(block);
  EXPECT_EQ(KIVLoadEOFBlocks(f, 0, &block, &length), 0);
  EXPECT_EQ(block, nullptr);
  // More trailing data is claimed than the file's 166 bytes can hold, which gives status 5.
  EXPECT_EQ(KIVLoadEOFBlocks(f, 4096, &block, &length), 5);
  vtfclose(f);
  EXPECT_EQ(KIVLoadEOFBlocks(nullptr, 0, &block, &length), 1);
}

TEST_F(ImagePrefsTrailer, UnsetTagOfALockedFileBecomesTaggedAndDirty) {
  // Neither file sets a tag: one has no block, the other has a block with just a color class. The
  // lock then supplies the tag, and the record turns dirty because the value did not come from the
  // file.
  for (bool withBlock : {false, true}) {
    SCOPED_TRACE(withBlock);
    const std::string path = WriteTemp("locked.jpg", withBlock ? kImage + Block(Record(0xDE, 2)) + Link() : kImage);
    Rec r(path);
    r.rec.isLocked = true;
    ASSERT_EQ(Load(&r.rec, path), 0);
    EXPECT_TRUE(r.rec.tag);
    EXPECT_TRUE(r.rec.prefsDirty);
  }
  // A tag the block sets is taken as it is.
  const std::string path = WriteTemp("locked.jpg", kImage + Block(Record(0xDD, 0)) + Link());
  // A tag record with value 0 still counts as set, so the lock changes nothing here.
  Rec r(path);
  r.rec.isLocked = true;
  ASSERT_EQ(Load(&r.rec, path), 0);
  EXPECT_FALSE(r.rec.tag);
  EXPECT_FALSE(r.rec.prefsDirty);
}

TEST_F(ImagePrefsTrailer, AdjustCutsAnOpenEndedPreviewShortOfTheTrailer) {
  const std::string path = WriteTemp("adjust.jpg", kImage + Block("") + Link() + std::string(10, 'T'));
  for (bool exact : {false, true}) {
    Rec r(path);
    r.rec.eofReservedSize = 10;
    r.rec.previewOffset = 4;
    // The trailer and the 10 trailing bytes take 2048 + 12 + 10 = 2070, so an open-ended length of
    // 5000 drops to 2930. A length marked exact stays as it is.
    r.rec.previewLength = 5000;
    r.rec.previewFound = true;
    r.rec.previewLengthExact = exact;
    ASSERT_EQ(Load(&r.rec, path, true), 0);
    EXPECT_EQ(r.rec.previewLength, exact ? 5000u : 5000u - 2070u);
  }
}

TEST_F(ImagePrefsTrailer, LinkRecognition) {
  EXPECT_EQ(GetBackwardLinkID(reinterpret_cast<const uint8_t*>(Link().data())), kKIVPrefsBlockID);
  // The length is not part of recognition: 7 is accepted here. An unknown id or a marker that is
  // off by one letter gives 0.
  EXPECT_EQ(GetBackwardLinkID(reinterpret_cast<const uint8_t*>(Link(7, "vttn").data())), kKIVThumbBlockID);
  EXPECT_EQ(GetBackwardLinkID(reinterpret_cast<const uint8_t*>(Link(2048, "abcd").data())), 0u);
  EXPECT_EQ(GetBackwardLinkID(reinterpret_cast<const uint8_t*>(Link(2048, "vtip", "vtbk").data())), 0u);
  EXPECT_EQ(KIVLoadEOFPrefs(nullptr, nullptr, false), 1);
  bool ends = false;
  EXPECT_EQ(KIVEndsWithPrefsBlock(nullptr, &ends), 1);
}

TEST_F(ImagePrefsTrailer, RewrittenCameraJPEGStaysReadableByOtherTools) {
  const std::string source = sktest::TestDataPath("jpeg/exif/Canon_PowerShot_A85.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  // The program never adds a block, so the test gives the copy an empty one.
  const std::string original = sktest::ReadFile(source);
  const std::string path = WriteTemp("camera.jpg", original + Block("") + Link());
  Rec r(path);
  ASSERT_EQ(Load(&r.rec, path), 0);
  ASSERT_TRUE(r.rec.hasEOFPrefs);
  r.rec.tag = true;
  r.rec.colorClass = 5;
  r.rec.rating = 3;
  ASSERT_EQ(KIVSaveEOFPrefs(nullptr, &r.rec, nullptr, 0, nullptr), 0);
  const std::string written = sktest::ReadFile(path);
  // The size grows by the block and link alone, so the save reused the block and did not add a
  // second one.
  ASSERT_EQ(written.size(), original.size() + 2060);
  EXPECT_EQ(written.substr(0, original.size()), original);

  // The decoder must get through the whole file; its picture is thrown away and the exit code is
  // what counts.
  sktest::RunResult d = sktest::Run({"djpeg", "-outfile", "/dev/null", path});
  EXPECT_EQ(d.exitCode, 0) << d.err;
  // An Error entry would appear in the JSON if the tool objected to the file. Finding the camera
  // make shows that the metadata was really read.
  sktest::RunResult e = sktest::Run({"exiftool", "-j", "-Error", "-Make", path});
  EXPECT_EQ(e.exitCode, 0) << e.err;
  EXPECT_EQ(e.out.find("\"Error\""), std::string::npos) << e.out;
  EXPECT_NE(e.out.find("Canon"), std::string::npos) << e.out;

  Rec back(path);
  ASSERT_EQ(Load(&back.rec, path), 0);
  EXPECT_TRUE(back.rec.tag);
  EXPECT_EQ(back.rec.colorClass, 5);
  EXPECT_EQ(back.rec.rating, 3);
  VTFILE* f = vtfopen(path.c_str(), "rb");
  bool ends = false;
  EXPECT_EQ(KIVEndsWithPrefsBlock(f, &ends), 0);
  vtfclose(f);
  EXPECT_TRUE(ends);

  // Taking the trailer off must give back the camera's file byte for byte.
  ASSERT_EQ(KIVRemoveEOFPrefs(&back.rec, nullptr, 0), 0);
  EXPECT_EQ(sktest::ReadFile(path), original);
}
