// The IIM blocks of a new file made of a photo's pixels, in every output type: the
// photo's own blocks as it holds them (every dataset, its order, its bytes, values
// longer than the IIM allows, datasets the record does not model, text in an
// unmarked encoding), with only the datasets the record changes merged in; a photo
// without a block gets the record's, cut to the IIM's lengths where XMP holds the
// whole text; another program's IIM block at the photo's end goes at the file's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "KIV/Formats/KIVPSD.h"
#include "KIV/Formats/KIVSaveAsSource.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapSeams.h"
#include "KIV/KIVMetadataLoad.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IIMMerge.h"
#include "Metadata/IPTCRec.h"
#include "tests/KIV/Formats/JPEGTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using jpegtest::BE16;
using jpegtest::BE32;

std::string DataSet(uint8_t record, uint8_t number, const std::string& data) {
  return std::string{char(0x1C), char(record), char(number)} + BE16(uint16_t(data.size())) + data;
}

// A photo's block as other programs leave it: datasets out of number order, a
// By-line of 41 bytes (the IIM allows 32), a two-letter country code, a time
// created, a city with no 1:90 mark, and a record the program does not model.
const std::string kByline41 = "Eric Piasecki Photography LLC of New York";
std::string PhotosBlock(const std::string& city) {
  return DataSet(2, 0, std::string("\x00\x04", 2)) + DataSet(2, 101, "Czech Republic") + DataSet(2, 100, "CZ") +
         DataSet(2, 80, kByline41) + DataSet(2, 90, city) + DataSet(2, 60, "101010+0100") +
         DataSet(240, 10, "station data");
}

std::string PhotoshopSegment(const std::string& iim) {
  std::string resource = "8BIM" + BE16(0x0404) + std::string(2, '\0') + BE32(uint32_t(iim.size())) + iim;
  if (iim.size() & 1) resource += '\0';
  return jpegtest::Segment(0xED, std::string("Photoshop 3.0\0", 14) + resource);
}

struct Opened {
  KIVImageInfoRec* rec = nullptr;
  ~Opened() { KIVCloseImage(&rec); }
};

int Open(const std::string& path, uint32_t type, Opened& o) {
  KIVPrefs prefs;
  if (int s = KIVGetDescription(&prefs, path.c_str(), type, &o.rec)) return s;
  return KIVGetImageInfo(&prefs, o.rec, 1);
}

// A TIFF entry's block without its padding to whole longs.
std::string Unpadded(std::string block) {
  std::vector<IIMDataSetBytes> sets;
  while (!block.empty() && block.back() == '\0' && IIMSplitDataSets(block.substr(0, block.size() - 1), sets))
    block.pop_back();
  return block;
}

// The new file's block as its reader finds it.
std::string BlockOf(const std::string& path, uint32_t type) {
  Opened o;
  if (Open(path, type, o) != 0) return "unreadable";
  std::string block;
  if (KIVSourceIIMBlock(o.rec, block) != 0) return "unreadable block";
  return Unpadded(block);
}

// Every block of the new file, in its order.
std::vector<std::string> BlocksOf(const std::string& path, uint32_t type) {
  Opened o;
  if (Open(path, type, o) != 0) return {"unreadable"};
  KIVPrefs prefs;
  std::vector<std::string> blocks;
  size_t record = 0;
  if (KIVSourceIIMBlocks(&prefs, o.rec, blocks, &record) != 0) return {"unreadable blocks"};
  for (std::string& b : blocks) b = Unpadded(b);
  return blocks;
}

struct Output {
  const char* name;
  uint32_t type;
  const char* extension;
};
const Output kOutputs[] = {
    {"JPEG", kKIVJPEGType, ".jpg"}, {"TIFF", kKIVTIFFType, ".tif"}, {"Photoshop", kKIVPSDType, ".psd"}};

const Output& OutputNamed(const std::string& name) {
  for (const Output& o : kOutputs)
    if (name == o.name) return o;
  return kOutputs[0];
}
std::string ExtensionOf(const std::string& name) { return OutputNamed(name).extension; }
uint32_t TypeOf(const std::string& name) { return OutputNamed(name).type; }

class SaveAsIIM : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(KIVInit(), 0); }
  void TearDown() override { KIVTerminate(); }

  // Saves the photo (its bytes at `photo`) as each output type with the record
  // `edit` makes of the one read from it; the new files' blocks by type name.
  std::vector<std::pair<std::string, std::string>> SaveEach(const std::string& photo, void (*edit)(IPTCRec&),
                                                            std::string dir = std::string()) {
    if (dir.empty()) dir = sktest::MakeTempDir("saveasiim");
    const std::string source = dir + "/photo.jpg";
    sktest::WriteFile(source, photo);
    Opened o;
    EXPECT_EQ(Open(source, kKIVJPEGType, o), 0);
    KIVPrefs prefs;
    IPTCRec iptc;
    EXPECT_EQ(KIVLoadIPTC(&prefs, o.rec, &iptc, false, nullptr), 0);
    if (edit) edit(iptc);
    KIVMacBitmap bitmap = jpegtest::MakeGradient(64, 48);
    KIVSaveBitmapArgs args;
    args.iptc = &iptc;
    std::vector<std::pair<std::string, std::string>> blocks;
    for (const Output& out : kOutputs) {
      const std::string path = dir + "/new" + out.extension;
      EXPECT_EQ(KIVSaveBitmapAsFile(&prefs, o.rec, &bitmap, nullptr, path.c_str(), out.type, args), 0) << out.name;
      blocks.emplace_back(out.name, BlockOf(path, out.type));
    }
    EXPECT_EQ(sktest::ReadFile(source), photo) << "the photo itself changed";
    return blocks;
  }
};

// Saved unchanged, the block is the photo's byte for byte: a Latin-1 city without a
// mark is not recoded, the long By-line not cut, nothing reordered or dropped, and a
// block larger than a new TIFF's header keeps for it is not left out.
TEST_F(SaveAsIIM, AnUnchangedRecordKeepsThePhotosBlockByteForByte) {
  const std::string blocks[] = {PhotosBlock("Z\xFCrich"), PhotosBlock("Zurich"),
                                PhotosBlock("Zurich") + DataSet(2, 120, std::string(6000, 'c'))};
  for (const std::string& block : blocks) {
    const std::string photo = jpegtest::WithSegments(jpegtest::EncodeGradient(64, 48), PhotoshopSegment(block));
    for (const auto& [type, got] : SaveEach(photo, nullptr))
      EXPECT_EQ(got, block) << type << ", a block of " << block.size() << " bytes";
  }
}

// With a change, only the changed datasets come from the record: a changed one where
// it stood, a new one at its number's place, the UTF-8 mark of the new text first;
// every other dataset keeps its bytes (the long By-line too) and its order.
TEST_F(SaveAsIIM, AChangeIsMergedIntoThePhotosBlock) {
  const std::string photo =
      jpegtest::WithSegments(jpegtest::EncodeGradient(64, 48), PhotoshopSegment(PhotosBlock("Zurich")));
  struct Edit {
    const char* what;
    void (*edit)(IPTCRec&);
    std::vector<std::pair<int, std::string>> expected;  // record * 256 + number, data
  };
  const std::string mark("\x1B%G");
  const std::string version("\x00\x04", 2);
  const Edit edits[] = {
      {"a headline added",
       [](IPTCRec& r) { r.headline = "New headline"; },
       {{256 + 90, mark}, {512 + 0, version}, {512 + 101, "Czech Republic"}, {512 + 100, "CZ"},
        {512 + 80, kByline41}, {512 + 90, "Zurich"}, {512 + 60, "101010+0100"}, {512 + 105, "New headline"},
        {240 * 256 + 10, "station data"}}},
      {"the country code changed",
       [](IPTCRec& r) { r.countryCode = "SVK"; },
       {{256 + 90, mark}, {512 + 0, version}, {512 + 101, "Czech Republic"}, {512 + 100, "SVK"},
        {512 + 80, kByline41}, {512 + 90, "Zurich"}, {512 + 60, "101010+0100"}, {240 * 256 + 10, "station data"}}},
  };
  for (const Edit& e : edits)
    for (const auto& [type, got] : SaveEach(photo, e.edit)) {
      std::vector<IIMDataSetBytes> sets;
      ASSERT_TRUE(IIMSplitDataSets(got, sets)) << type << ", " << e.what;
      std::vector<std::pair<int, std::string>> read;
      for (const IIMDataSetBytes& d : sets) read.emplace_back(d.record * 256 + d.number, d.bytes.substr(5));
      EXPECT_EQ(read, e.expected) << type << ", " << e.what;
    }
}

// A photo with a block in each of two Photoshop segments (the record read from the
// last): each block is carried, the record's where the reader finds it again, and a
// change goes into both.
TEST_F(SaveAsIIM, EveryBlockOfThePhotoIsCarried) {
  const std::string version = DataSet(2, 0, std::string("\x00\x04", 2));
  const std::string credit1 = DataSet(2, 110, "This is credit number one");
  const std::string credit2 = DataSet(2, 110, "This is credit number two");
  const std::string first = version + credit1, second = version + credit2;
  const std::string photo = jpegtest::WithSegments(jpegtest::EncodeGradient(64, 48),
                                                   PhotoshopSegment(first) + PhotoshopSegment(second));
  const std::string mark = DataSet(1, 90, "\x1B%G");
  const std::string headline = DataSet(2, 105, "New headline");
  struct Expected {
    const char* what;
    void (*edit)(IPTCRec&);
    std::vector<std::string> blocks;  // the record's where the reader finds it, then the others
  };
  const Expected cases[] = {
      {"nothing changed", nullptr, {second, first}},
      {"a headline added",
       [](IPTCRec& r) { r.headline = "New headline"; },
       {mark + version + headline + credit2, mark + version + headline + credit1}},
  };
  for (const Expected& c : cases) {
    // (The headline goes in at its number's place, before the credit.)
    const std::string dir = sktest::MakeTempDir("saveasiimblocks");
    for (const auto& [type, got] : SaveEach(photo, c.edit, dir)) {
      EXPECT_EQ(got, c.blocks.front()) << type << ", " << c.what << ": the record's block";
      std::vector<std::string> all = BlocksOf(dir + "/new" + ExtensionOf(type), TypeOf(type));
      std::sort(all.begin(), all.end());
      std::vector<std::string> expected = c.blocks;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(all, expected) << type << ", " << c.what;
    }
  }
}

// The per-photo settings trailer at the end of the photo (its form closed by
// "cbipcbbl") goes at the end of the new file: whole where the new image is the
// photo's own pixels, without the rotation and crops of the old pixels where it has
// another size.
TEST_F(SaveAsIIM, ThePerPhotoSettingsTrailerAtThePhotosEndIsCarried) {
  auto value = [](uint32_t v) { return BE32(v); };
  const std::string geometry = DataSet(2, 216, value(2)) + DataSet(2, 217, value(4)) + DataSet(2, 218, value(6)) +
                               DataSet(2, 219, value(40)) + DataSet(2, 220, value(30));
  const std::string marks = DataSet(2, 221, value(1)) + DataSet(2, 222, value(6));
  auto trailer = [](const std::string& sets) { return sets + BE32(uint32_t(sets.size())) + "cbipcbbl"; };
  const std::string photo = jpegtest::EncodeGradient(64, 48) + trailer(geometry + marks);
  struct Size {
    int32_t width, height;
    std::string expected;
  };
  const Size sizes[] = {{64, 48, trailer(geometry + marks)}, {32, 24, trailer(marks)}};
  const std::string dir = sktest::MakeTempDir("saveastrailer");
  const std::string source = dir + "/photo.jpg";
  sktest::WriteFile(source, photo);
  Opened o;
  ASSERT_EQ(Open(source, kKIVJPEGType, o), 0);
  KIVPrefs prefs;
  IPTCRec iptc;
  ASSERT_EQ(KIVLoadIPTC(&prefs, o.rec, &iptc, false, nullptr), 0);
  for (const Size& size : sizes) {
    KIVMacBitmap bitmap = jpegtest::MakeGradient(size.width, size.height);
    KIVSaveBitmapArgs args;
    args.iptc = &iptc;
    for (const Output& out : kOutputs) {
      const std::string path = dir + "/new" + std::to_string(size.width) + out.extension;
      ASSERT_EQ(KIVSaveBitmapAsFile(&prefs, o.rec, &bitmap, nullptr, path.c_str(), out.type, args), 0) << out.name;
      const std::string written = sktest::ReadFile(path);
      EXPECT_EQ(written.substr(written.size() - std::min(written.size(), size.expected.size())), size.expected)
          << out.name << " at " << size.width << "x" << size.height;
    }
  }
  EXPECT_EQ(sktest::ReadFile(source), photo) << "the photo itself changed";
}

// A photo without a block: the record's fields are packed anew, each within the
// IIM's length where the new file holds the whole text in XMP.
TEST_F(SaveAsIIM, APhotoWithoutABlockGetsTheRecordWithinTheIIMLengths) {
  const std::string photo = jpegtest::EncodeGradient(64, 48);
  for (const auto& [type, got] : SaveEach(photo, [](IPTCRec& r) {
         r.byline = kByline41;
         r.category = "Monument";
       })) {
    std::vector<IIMDataSetBytes> sets;
    ASSERT_TRUE(IIMSplitDataSets(got, sets)) << type;
    std::map<int, std::string> read;
    for (const IIMDataSetBytes& d : sets) read[d.record * 256 + d.number] = d.bytes.substr(5);
    EXPECT_EQ(read[512 + 80], kByline41.substr(0, 32)) << type;
    EXPECT_EQ(read[512 + 15], "Mon") << type;
  }
}

}  // namespace
