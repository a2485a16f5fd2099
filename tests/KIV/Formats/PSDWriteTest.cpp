// Writing metadata into Photoshop copies: exiftool and exiv2 read the IPTC and XMP
// back, ImageMagick still opens the file, everything behind the resource section
// stays byte for byte, same-size rewrites stay in place, and a failed write leaves
// the file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/FILEUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVPSD.h"
#include "KIV/Formats/KIVPSDWrite.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/ImageResources.h"
#include "tests/support/TestSupport.h"

// Names of its own: the folder's test files compile together (SK_TEST_BATCH).
namespace psd_write_test {

namespace {

// The offsets it stores hold for the file as it is at this moment. After a write the tests
// therefore describe the file again before they write or load once more.
int Describe(KIVLocalImageInfoRec& rec, const std::string& path) {
  rec.SetPath(path);
  rec.typeCode = kKIVPSDType;
  int64_t size = 0;
  VTFileGetSize(path.c_str(), &size);
  rec.dataForkSize = uint64_t(size);
  KIVPrefs prefs;
  return KIVPSDGetImageInfo(&prefs, &rec, nullptr);
}

// The writers change files in place, so the tests work on copies and the shared originals stay as
// they are.
std::string CopyOf(const std::string& relative, const std::string& name) { return sktest::CopyTestData(relative, name); }

IPTCRec Sample() {
  IPTCRec rec;
  rec.headline = "Harbour at dawn";
  rec.byline = "Jane Doe";
  rec.caption = "Boats leave the harbour.";
  rec.city = "Valparaiso";
  return rec;
}

// Reading and writing use the same encoding, so text read back can be compared with what was put
// in.
KIVPrefs UTF8Prefs() {
  KIVPrefs prefs;
  prefs.iptcReadEncoding = prefs.iptcWriteEncoding = "UTF-8";
  return prefs;
}

// Returns only what the tool printed. Where the exit code matters, the tests call sktest::Run
// themselves.
std::string Tool(const std::vector<std::string>& argv) { return sktest::Run(argv).out; }

using sktest::FailingWrite;

// The bytes are read as unsigned, since a plain char above 7F would spill into the higher bytes.
// The caller sees to it that four bytes exist at the offset.
uint32_t BE32(const std::string& s, size_t at) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data()) + at;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Where the resource section's length word sits, and the bytes in front of it and
// behind the section.
struct Layout {
  size_t lengthPos, sectionEnd;
};
Layout LayoutOf(const std::string& psd) {
  // The header takes 26 bytes and the colour data length the next 4, so the resource length word
  // follows at 30 plus that length. With no colour data and a 100-byte section, lengthPos is 30
  // and sectionEnd is 134, one past the last resource byte.
  const size_t pos = 30 + BE32(psd, 26);
  return {pos, pos + 4 + BE32(psd, pos)};
}

// Takes the section with its length word, as SectionOf and PSDWriteResourceList deliver it, and
// skips those 4 bytes before parsing. An empty section or a failed parse gives an empty list.
std::vector<uint16_t> ResourceIDs(const std::string& section) {
  PSDResourceList list;
  int iptc = -1, xmp = -1;
  std::vector<uint16_t> ids;
  if (section.size() > 4 &&
      PSDParseResourceList(uint32_t(section.size() - 4), reinterpret_cast<const uint8_t*>(section.data()) + 4, &list,
                           &iptc, &xmp) == 0)
    for (const PSDResource& r : list.entries) ids.push_back(r.id);
  return ids;
}

std::string SectionOf(const std::string& psd) {
  const Layout l = LayoutOf(psd);
  return psd.substr(l.lengthPos, l.sectionEnd - l.lengthPos);
}

// The 16-bit CMYK file belongs here although the decoder refuses its pixels: writing metadata does
// not need to decode the composite.
const char* const kFiles[] = {"psd/Photoshop_stub.psd", "psd/exiv2-photoshop.psd", "psd/20110626_213900.psd",
                              "psd/8x4x8bit-Grayscale.psd", "psd/10x12x16bit-CMYK.psd",
                              "psd/advanced-blending.psd"};

TEST(PSDWrite, IPTCAndXMPReadBackByExiftoolAndExiv2) {
  for (const char* name : kFiles) {
    SCOPED_TRACE(name);
    const std::string path = CopyOf(name, "photo.psd");
    SK_SKIP_WITHOUT_TESTDATA(path);
    const std::string before = sktest::ReadFile(path);
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Describe(rec, path), 0);
    KIVPrefs prefs = UTF8Prefs();
    IPTCRec iptc = Sample();
    ASSERT_EQ(KIVPSDUpdateIPTC(&prefs, &rec, &iptc, nullptr, 0), 0);
    const std::string after = sktest::ReadFile(path);
    // The writer must bring the record's size up to date with the new file.
    EXPECT_EQ(rec.dataForkSize, after.size());

    // Header, colour data, layers and composite unchanged, byte for byte.
    const Layout old = LayoutOf(before), now = LayoutOf(after);
    // The comparison stops before the length word, which changes with the section; the next one
    // resumes at the layer section.
    EXPECT_EQ(after.substr(0, now.lengthPos), before.substr(0, old.lengthPos));
    EXPECT_EQ(after.substr(now.sectionEnd), before.substr(old.sectionEnd));
    EXPECT_EQ(sktest::Run({"identify", path}).exitCode, 0);

    EXPECT_EQ(Tool({"exiftool", "-s3", "-IPTC:Headline", path}), "Harbour at dawn\n");
    EXPECT_EQ(Tool({"exiftool", "-s3", "-IPTC:By-line", path}), "Jane Doe\n");
    // Nothing but the IPTC record was passed in, so these XMP values show that the update writes
    // both forms from it.
    EXPECT_EQ(Tool({"exiftool", "-s3", "-XMP-photoshop:Headline", path}), "Harbour at dawn\n");
    EXPECT_EQ(Tool({"exiftool", "-s3", "-XMP-photoshop:City", path}), "Valparaiso\n");
    const std::string exiv2 = Tool({"exiv2", "-pi", path});
    EXPECT_NE(exiv2.find("Iptc.Application2.Headline"), std::string::npos) << exiv2;
    EXPECT_NE(exiv2.find("Harbour at dawn"), std::string::npos);
    EXPECT_NE(Tool({"exiv2", "-px", path}).find("Xmp.photoshop.Headline"), std::string::npos);

    // Every other resource survives, in its order, with its data.
    const std::vector<uint16_t> oldIDs = ResourceIDs(SectionOf(before)), newIDs = ResourceIDs(SectionOf(after));
    // IPTC and XMP are left out on both sides because the update may add them. Comparing the rest
    // as vectors checks order and duplicates along with presence.
    std::vector<uint16_t> oldOthers, newOthers;
    for (uint16_t id : oldIDs)
      if (id != kPSResIPTC && id != kPSResXMP) oldOthers.push_back(id);
    for (uint16_t id : newIDs)
      if (id != kPSResIPTC && id != kPSResXMP) newOthers.push_back(id);
    EXPECT_EQ(newOthers, oldOthers);

    // A fresh record, because the resources may have moved with the rewrite.
    KIVLocalImageInfoRec again;
    ASSERT_EQ(Describe(again, path), 0);
    IPTCRec* read = nullptr;
    ASSERT_EQ(KIVPSDLoadIPTCBlock(&prefs, &again, &read, nullptr), 0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->headline, "Harbour at dawn");
    EXPECT_EQ(read->city, "Valparaiso");
    IPTCDisposeRecord(&read);
  }
}

TEST(PSDWrite, ASecondWriteOfTheSameSizeStaysInPlace) {
  const std::string path = CopyOf("psd/Photoshop_stub.psd", "stub.psd");
  SK_SKIP_WITHOUT_TESTDATA(path);
  KIVPrefs prefs = UTF8Prefs();
  IPTCRec iptc = Sample();
  KIVLocalImageInfoRec first;
  ASSERT_EQ(Describe(first, path), 0);
  // The first write brings the blocks to their new size and may replace the file; only the second
  // one is expected to stay in place.
  ASSERT_EQ(KIVPSDUpdateIPTC(&prefs, &first, &iptc, nullptr, 0), 0);
  const std::string once = sktest::ReadFile(path);
  struct stat st1 {};
  ASSERT_EQ(::stat(path.c_str(), &st1), 0);

  iptc.headline = "Harbour at dusk";  // same length
  // Described anew so that the second write starts from the offsets the first one produced.
  KIVLocalImageInfoRec second;
  ASSERT_EQ(Describe(second, path), 0);
  ASSERT_EQ(KIVPSDUpdateIPTC(&prefs, &second, &iptc, nullptr, 0), 0);
  const std::string twice = sktest::ReadFile(path);
  struct stat st2 {};
  ASSERT_EQ(::stat(path.c_str(), &st2), 0);
  EXPECT_EQ(twice.size(), once.size());
  EXPECT_EQ(st2.st_ino, st1.st_ino);  // written over itself, not replaced
  EXPECT_EQ(Tool({"exiftool", "-s3", "-IPTC:Headline", "-XMP-photoshop:Headline", path}),
            "Harbour at dusk\nHarbour at dusk\n");
}

TEST(PSDWrite, CopyrightFlagFollowsTheNotice) {
  const std::string path = CopyOf("psd/Photoshop_stub.psd", "flag.psd");
  SK_SKIP_WITHOUT_TESTDATA(path);
  KIVPrefs prefs = UTF8Prefs();
  // The stub's flag says False beside its notice "Free for all": a save that leaves
  // the notice as it is leaves the flag too, one that changes it sets the flag by it.
  struct Case {
    const char* notice;
    const char* expected;
  } cases[] = {{"Free for all", "False\n"}, {"(c) Jane Doe", "True\n"}, {"(c) Jane Doe", "True\n"}, {"", "False\n"},
               {"", "False\n"}};
  // The rows share one file, so each starts from the notice the row before it left. The second
  // sets a new notice and turns the flag to True, the third repeats it and changes nothing, the
  // fourth clears it and gives False, and the fifth repeats that. Reordering the rows changes what
  // they test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    IPTCRec iptc = Sample();
    iptc.copyrightNotice = c.notice;
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Describe(rec, path), 0);
    ASSERT_EQ(KIVPSDUpdateIPTC(&prefs, &rec, &iptc, nullptr, 0), 0);
    EXPECT_EQ(Tool({"exiftool", "-s3", "-Photoshop:CopyrightFlag", path}), c.expected);
  }
  // A file without the resource gets none.
  const std::string plain = CopyOf("psd/exiv2-photoshop.psd", "plain.psd");
  IPTCRec iptc = Sample();
  iptc.copyrightNotice = "(c) Jane Doe";
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, plain), 0);
  ASSERT_EQ(KIVPSDUpdateIPTC(&prefs, &rec, &iptc, nullptr, 0), 0);
  EXPECT_EQ(Tool({"exiftool", "-s3", "-Photoshop:CopyrightFlag", plain}), "");
}

TEST(PSDWrite, AFailedWriteLeavesTheFileByteIdentical) {
  const std::string path = CopyOf("psd/exiv2-photoshop.psd", "fail.psd");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string before = sktest::ReadFile(path);
  KIVPrefs prefs = UTF8Prefs();
  IPTCRec iptc = Sample();
  // The hook stays in force for the whole process until it is reset, hence the call with nullptr
  // at the end. Describing still works under it because it only reads.
  FILESetWriteFunctionForTesting(FailingWrite);
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, path), 0);
  EXPECT_NE(KIVPSDUpdateIPTC(&prefs, &rec, &iptc, nullptr, 0), 0);
  EXPECT_EQ(sktest::ReadFile(path), before);
  // The same record can be used again, as the failed update left the file and its offsets
  // unchanged.
  EXPECT_EQ(KIVPSDDeleteMetadata(&prefs, &rec, true, true, true, false, false, true, false), kFILEWriteErr);
  EXPECT_EQ(sktest::ReadFile(path), before);
  FILESetWriteFunctionForTesting(nullptr);
}

// The order of a rebuilt section, from hand-made sections.
TEST(PSDWrite, SectionOrderAfterSettingIPTCAndXMP) {
  // The name is a length byte plus text, padded to an even size: "res" takes 4 bytes as it is,
  // while an empty name takes 1 plus a pad. The data length is written high byte first and leaves
  // out the data's own pad.
  auto block = [](uint16_t id, const std::string& name, const std::string& data) {
    std::string b = "8BIM";
    b += char(id >> 8);
    b += char(id & 0xFF);
    std::string pascal(1, char(name.size()));
    pascal += name;
    if (pascal.size() % 2) pascal += '\0';
    b += pascal;
    for (int s = 24; s >= 0; s -= 8) b += char(data.size() >> s);
    b += data;
    if (data.size() % 2) b += '\0';
    return b;
  };
  // A resource that exists keeps its place. A missing IPTC goes to the front and a missing XMP
  // directly behind the IPTC. In the last row the second block is cut to 14 bytes, 12 of header
  // and 2 of its 6 data bytes; it is dropped, and parsing still succeeds.
  struct Case {
    std::string section;
    std::vector<uint16_t> expected;
  } cases[] = {
      {"", {kPSResIPTC, kPSResXMP}},
      {block(1005, "res", std::string(16, 'r')) + block(1034, "", "\1"),
       {kPSResIPTC, kPSResXMP, 1005, 1034}},
      {block(1005, "", std::string(16, 'r')) + block(kPSResXMP, "", "<x/>"), {kPSResIPTC, 1005, kPSResXMP}},
      {block(1005, "", "x") + block(kPSResIPTC, "", "old"), {1005, kPSResIPTC, kPSResXMP}},
      // A block running past the end ends the walk.
      {block(1005, "", "abc") + block(1036, "", "abcdef").substr(0, 14), {kPSResIPTC, kPSResXMP, 1005}},
  };
  for (const Case& c : cases) {
    PSDResourceList list;
    int iptc = -1, xmp = -1;
    if (!c.section.empty()) {
      ASSERT_EQ(PSDParseResourceList(uint32_t(c.section.size()), reinterpret_cast<const uint8_t*>(c.section.data()),
                                     &list, &iptc, &xmp),
                0);
    }
    // A missing IPTC will be inserted at the front and push the rest back by one, so the XMP index
    // has to move along. With 1005 at 0 and XMP at 1, the insert puts XMP at 2; the old index
    // would overwrite 1005.
    if (iptc == -1 && xmp != -1) ++xmp;
    const uint8_t iim[] = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04};
    // Index -1 means the resource is not there yet, and the -1 after the list puts it at the
    // front. The call stores the new index in iptc, which the next call needs to place XMP behind
    // it, so the order of the two is fixed.
    PSDSetResource(&iptc, &list, -1, kPSResIPTC, iim, sizeof iim);
    PSDSetResource(&xmp, &list, iptc, kPSResXMP, reinterpret_cast<const uint8_t*>("<x:xmpmeta/>"), 12);
    const std::string written = PSDWriteResourceList(list);
    // The length word counts the bytes behind it and not itself.
    EXPECT_EQ(BE32(written, 0), written.size() - 4);
    EXPECT_EQ(ResourceIDs(written), c.expected);
    PSDFreeResourceList(&list);
  }
}

TEST(PSDWrite, DeleteMetadataRemovesOnlyTheAskedResources) {
  const std::string path = CopyOf("psd/Photoshop_stub.psd", "delete.psd");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string before = sktest::ReadFile(path);
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, path), 0);
  // This combination of flags removes the ICC profile and keeps IPTC. The call is also made
  // without prefs, which it has to accept.
  ASSERT_EQ(KIVPSDDeleteMetadata(nullptr, &rec, false, false, false, true, true, true, true), 0);
  const std::string after = sktest::ReadFile(path);
  EXPECT_EQ(Tool({"exiftool", "-s3", "-ICC_Profile:ProfileDescription", path}), "");
  EXPECT_NE(Tool({"exiftool", "-s3", "-IPTC:All", path}), "");
  // The expected list comes from the file before the delete, so order and duplicates of the
  // remaining resources are checked too.
  std::vector<uint16_t> expected;
  for (uint16_t id : ResourceIDs(SectionOf(before)))
    if (id != kPSResICCProfile) expected.push_back(id);
  EXPECT_EQ(ResourceIDs(SectionOf(after)), expected);
  EXPECT_EQ(after.substr(LayoutOf(after).sectionEnd), before.substr(LayoutOf(before).sectionEnd));
  EXPECT_EQ(sktest::Run({"identify", path}).exitCode, 0);

  // A section the record places beyond the first 4 MB is refused untouched.
  KIVLocalImageInfoRec far;
  ASSERT_EQ(Describe(far, path), 0);
  // One more than 4 * 1024 * 1024. Only the record is changed, the file stays small, so the 9 must
  // come from checking the recorded position.
  far.psdResourceLengthPos = 4194305;
  EXPECT_EQ(KIVPSDDeleteMetadata(nullptr, &far, true, true, true, false, false, true, false), 9);
  EXPECT_EQ(sktest::ReadFile(path), after);
}

TEST(PSDWrite, CopyCarriesTheMetadataAndLeavesTheSource) {
  const std::string path = CopyOf("psd/exiv2-photoshop.psd", "source.psd");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string before = sktest::ReadFile(path);
  const std::string folder = path.substr(0, path.rfind('/'));
  KIVPrefs prefs = UTF8Prefs();
  IPTCRec iptc = Sample();
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, path), 0);

  const std::string plain = folder + "/plain.psd";
  // With no metadata asked for, the copy must be identical to the source.
  ASSERT_EQ(KIVPSDCopyFile(&prefs, &rec, plain.c_str(), false, nullptr, false), 0);
  EXPECT_EQ(sktest::ReadFile(plain), before);

  const std::string copy = folder + "/copy.psd";
  // The new metadata goes into the copy alone; everything behind its resource section still
  // matches the source.
  ASSERT_EQ(KIVPSDCopyFile(&prefs, &rec, copy.c_str(), true, &iptc, false), 0);
  EXPECT_EQ(sktest::ReadFile(path), before);
  const std::string made = sktest::ReadFile(copy);
  EXPECT_EQ(made.substr(LayoutOf(made).sectionEnd), before.substr(LayoutOf(before).sectionEnd));
  EXPECT_EQ(Tool({"exiftool", "-s3", "-IPTC:Headline", "-XMP-photoshop:Headline", copy}),
            "Harbour at dawn\nHarbour at dawn\n");
  EXPECT_EQ(sktest::Run({"identify", copy}).exitCode, 0);

  const std::string moved = folder + "/moved.psd";
  // The last flag turns the copy into a move: same result, but the source is gone afterwards. This
  // step therefore has to come last.
  ASSERT_EQ(KIVPSDCopyFile(&prefs, &rec, moved.c_str(), true, &iptc, true), 0);
  EXPECT_EQ(sktest::ReadFile(moved), made);
  struct stat st {};
  EXPECT_NE(::stat(path.c_str(), &st), 0);
}

TEST(PSDWrite, ModuleTableOffersTheWriters) {
  KIVPluginInfo info{};
  // Zeroed first, so an entry the init call does not fill stays null and fails the checks below.
  KIVPluginProcs procs{};
  ASSERT_EQ(KIVPSDPluginInit(nullptr, &info, &procs), 0);
  EXPECT_EQ(procs.UpdateIPTC, &KIVPSDUpdateIPTC);
  EXPECT_EQ(procs.CopyFile, &KIVPSDCopyFile);
  EXPECT_EQ(procs.DeleteMetadata, &KIVPSDDeleteMetadata);
  ASSERT_NE(procs.CanUpdateIPTC, nullptr);
  ASSERT_NE(procs.CanSaveXMP, nullptr);
}

}  // namespace

}  // namespace psd_write_test
