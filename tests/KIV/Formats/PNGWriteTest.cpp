// Writing metadata into PNG copies: exiftool and exiv2 read the IPTC and XMP back,
// ImageMagick takes the file without warnings, every chunk CRC holds, the image
// chunks stay byte for byte, same-size rewrites stay in place, and a failed write
// leaves the file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "Foundation/FILEUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVPNG.h"
#include "KIV/Formats/KIVPNGWrite.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "tests/support/PNGChunks.h"
#include "tests/support/TestSupport.h"

// Names of its own: the folder's test files compile together (SK_TEST_BATCH).
namespace png_write_test {

namespace {

using sktest::png::Chunk;
using sktest::png::Chunks;

// Type and keyword must both match: iTXt for XMP and prefs, zTXt or tEXt for IPTC. A text chunk
// with another keyword counts as the file's own and has to survive every write.
bool IsMetadata(const Chunk& c) {
  return (c.type == "iTXt" && (KIVPNGStartsWith(c.data, kKIVPNGXMPKeyword) ||
                               KIVPNGStartsWith(c.data, kKIVPNGPrefsKeyword))) ||
         ((c.type == "zTXt" || c.type == "tEXt") && KIVPNGStartsWith(c.data, kKIVPNGIPTCKeyword));
}

// Every chunk but the program's metadata chunks, whole (header, data, CRC).
std::string OtherChunks(const std::string& png) {
  // Joining whole chunks in file order makes one string comparison catch a changed byte, a lost
  // chunk or a changed order.
  std::string out;
  for (const Chunk& c : Chunks(png))
    if (!IsMetadata(c)) out += c.whole;
  return out;
}

// The record describes the file as it is at this moment, including the offsets of its metadata.
// Tests that want to see what a write did describe the file again into a new record.
int Describe(KIVLocalImageInfoRec& rec, const std::string& path) {
  rec.SetPath(path);
  rec.typeCode = KIVFourCC("PNGf");
  int64_t size = 0;
  VTFileGetSize(path.c_str(), &size);
  rec.dataForkSize = uint64_t(size);
  KIVPrefs prefs;
  return KIVPNGGetImageInfo(&prefs, &rec, nullptr);
}

// The tests write into their files, so they work on copies and leave the shared test data alone.
std::string CopyOf(const std::string& relative, const std::string& name) { return sktest::CopyTestData(relative, name); }

IPTCRec Sample() {
  IPTCRec rec;
  rec.headline = "Harbour at dawn";
  rec.byline = "Jane Doe";
  rec.caption = "Boats leave the harbour.";
  rec.city = "Valparaiso";
  return rec;
}

// Reading and writing use the same encoding, so text written by a test comes back unchanged
// through the module.
KIVPrefs UTF8Prefs() {
  KIVPrefs prefs;
  prefs.iptcReadEncoding = prefs.iptcWriteEncoding = "UTF-8";
  return prefs;
}

// Only the output is returned. A tool that cannot run is noticed because its output does not equal
// the expected text.
std::string Tool(const std::vector<std::string>& argv) { return sktest::Run(argv).out; }

using sktest::FailingWrite;

// Between them the files bring existing IPTC and XMP, an embedded profile and interlaced image
// data into the write.
const char* const kFiles[] = {"png/Reagan_small_iTXt_xmp.png", "png/PNG_stub.png",
                              "png/Canon_MG3500_scan_iCCP_xmp.png", "png/icc_profile_iCCP.png",
                              "png/pngsuite_ibasn3p08_interlaced.png"};

TEST(PNGWrite, IPTCAndXMPReadBackByExiftoolAndExiv2) {
  for (const char* name : kFiles) {
    SCOPED_TRACE(name);
    const std::string path = CopyOf(name, "photo.png");
    SK_SKIP_WITHOUT_TESTDATA(path);
    // Read before the update, as the file is changed under the same path.
    const std::string before = sktest::ReadFile(path);
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Describe(rec, path), 0);
    KIVPrefs prefs = UTF8Prefs();
    IPTCRec iptc = Sample();
    ASSERT_EQ(KIVPNGUpdateIPTC(&prefs, &rec, &iptc, nullptr, 0), 0);
    const std::string after = sktest::ReadFile(path);

    // Image and other chunks unchanged, byte for byte, in their order.
    EXPECT_EQ(OtherChunks(after), OtherChunks(before));
    // Writing new chunks or overwriting old ones requires new CRCs, and this checks them over the
    // whole file.
    for (const Chunk& c : Chunks(after)) EXPECT_TRUE(c.crcOK) << c.type;
    const std::vector<Chunk> list = Chunks(after);
    // Asserted before back(), which must not be called on an empty list.
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list.back().type, "IEND");
    // With this option ImageMagick turns a warning into a failing exit code, so even a tolerated
    // irregularity is noticed.
    EXPECT_EQ(sktest::Run({"identify", "-regard-warnings", path}).exitCode, 0);

    EXPECT_EQ(Tool({"exiftool", "-s3", "-IPTC:Headline", path}), "Harbour at dawn\n");
    EXPECT_EQ(Tool({"exiftool", "-s3", "-IPTC:By-line", path}), "Jane Doe\n");
    // One IPTC update also writes the matching XMP properties, so both forms must carry the new
    // text.
    EXPECT_EQ(Tool({"exiftool", "-s3", "-XMP-photoshop:Headline", path}), "Harbour at dawn\n");
    EXPECT_EQ(Tool({"exiftool", "-s3", "-XMP-photoshop:City", path}), "Valparaiso\n");
    const std::string exiv2 = Tool({"exiv2", "-pi", path});
    EXPECT_NE(exiv2.find("Iptc.Application2.Headline"), std::string::npos) << exiv2;
    EXPECT_NE(exiv2.find("Harbour at dawn"), std::string::npos);
    EXPECT_NE(Tool({"exiv2", "-px", path}).find("Xmp.photoshop.Headline"), std::string::npos);

    // Our own reading of the new chunks.
    KIVLocalImageInfoRec again;
    ASSERT_EQ(Describe(again, path), 0);
    IPTCRec* read = nullptr;
    ASSERT_EQ(KIVPNGLoadIPTCBlock(&prefs, &again, &read, nullptr), 0);
    EXPECT_EQ(read->headline, "Harbour at dawn");
    EXPECT_EQ(read->city, "Valparaiso");
    // The loaded record belongs to the caller, and the dispose call takes the address of the
    // pointer.
    IPTCDisposeRecord(&read);
  }
}

TEST(PNGWrite, ASecondWriteOfTheSameSizeStaysInPlace) {
  const std::string path = CopyOf("png/PNG_stub.png", "stub.png");
  SK_SKIP_WITHOUT_TESTDATA(path);
  KIVPrefs prefs = UTF8Prefs();
  IPTCRec iptc = Sample();
  KIVLocalImageInfoRec first;
  ASSERT_EQ(Describe(first, path), 0);
  // The first write may add chunks and change the file's size; only from here on is there
  // something to overwrite in place.
  ASSERT_EQ(KIVPNGUpdateIPTC(&prefs, &first, &iptc, nullptr, 0), 0);
  const std::string once = sktest::ReadFile(path);
  // Same length, and the same size deflated: only the changed text differs.
  iptc.headline = "Harbour at Dawn";
  KIVLocalImageInfoRec second;
  ASSERT_EQ(Describe(second, path), 0);
  // Kept from before the second write, to be compared with what a fresh reading finds afterwards.
  const uint32_t iptcAt = second.iptcDataOffset, xmpAt = second.xmpPacketOffset;
  ASSERT_EQ(KIVPNGUpdateIPTC(&prefs, &second, &iptc, nullptr, 0), 0);
  const std::string twice = sktest::ReadFile(path);
  EXPECT_EQ(twice.size(), once.size());
  KIVLocalImageInfoRec third;
  ASSERT_EQ(Describe(third, path), 0);
  // An equal file size alone would also fit chunks that were removed and added elsewhere;
  // unchanged offsets show that neither block moved.
  EXPECT_EQ(third.iptcDataOffset, iptcAt);
  EXPECT_EQ(third.xmpPacketOffset, xmpAt);
  // Checks that the second text really arrived, since a write that did nothing would pass the size
  // and offset checks too.
  EXPECT_EQ(Tool({"exiftool", "-s3", "-IPTC:Headline", "-XMP-photoshop:Headline", path}),
            "Harbour at Dawn\nHarbour at Dawn\n");
}

TEST(PNGWrite, NothingIsAddedWithBothAddFlagsOff) {
  const std::string path = CopyOf("png/icc_profile_iCCP.png", "plain.png");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string before = sktest::ReadFile(path);
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, path), 0);
  KIVPrefs prefs;
  // Both switches are needed: an IPTC update can add an IPTC chunk as well as an XMP chunk.
  prefs.standardAddIPTC = prefs.standardAddEmbeddedXMP = false;
  IPTCRec iptc = Sample();
  // Having nothing to add counts as success, not as an error.
  ASSERT_EQ(KIVPNGUpdateIPTC(&prefs, &rec, &iptc, nullptr, 0), 0);
  EXPECT_EQ(sktest::ReadFile(path), before);
}

TEST(PNGWrite, AFailedWriteLeavesTheFileByteIdentical) {
  const std::string path = CopyOf("png/Reagan_small_iTXt_xmp.png", "reagan.png");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string before = sktest::ReadFile(path);
  KIVPrefs prefs = UTF8Prefs();
  IPTCRec iptc = Sample();
  // The replacement is global to the file layer, not tied to this file. It has to be set back to
  // null below, or later tests in the process would fail to write.
  FILESetWriteFunctionForTesting(FailingWrite);
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, path), 0);
  EXPECT_NE(KIVPNGUpdateIPTC(&prefs, &rec, &iptc, nullptr, 0), 0);
  EXPECT_EQ(sktest::ReadFile(path), before);
  // The same must hold for the prefs chunk, which is written through a separate entry point.
  rec.rating = 4;
  EXPECT_NE(KIVPNGSaveImagePrefs(&prefs, &rec), 0);
  EXPECT_EQ(sktest::ReadFile(path), before);
  FILESetWriteFunctionForTesting(nullptr);
  const std::string dir = path.substr(0, path.rfind('/'));
  // The option -A lists hidden files too, so a temporary file left by either failed write would
  // show up here.
  EXPECT_EQ(sktest::Run({"ls", "-A", dir}).out, "reagan.png\n");
}

TEST(PNGWrite, PrefsChunkIsWrittenOnceThenOverwrittenKeepingTheDates) {
  const std::string path = CopyOf("png/Canon_MG3500_scan_iCCP_xmp.png", "scan.png");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string original = sktest::ReadFile(path);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The file is dated 1000 seconds back. Without that, a write within the same second would leave
  // an equal time and hide a date that was not kept.
  const time_t mtime = st.st_mtime - 1000;
  const std::string touch = "@" + std::to_string(mtime);
  ASSERT_EQ(sktest::Run({"touch", "-d", touch, path}).exitCode, 0);

  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, path), 0);
  rec.rating = 3;
  rec.colorClass = 2;
  ASSERT_EQ(KIVPNGSaveImagePrefs(nullptr, &rec), 0);
  const std::string once = sktest::ReadFile(path);
  // The first save adds a chunk, and everything that is not the program's metadata must be as
  // before.
  EXPECT_EQ(OtherChunks(once), OtherChunks(original));
  rec.rating = 5;
  // The same record is used again, so it must lead the second save to the chunk that the first one
  // added.
  ASSERT_EQ(KIVPNGSaveImagePrefs(nullptr, &rec), 0);
  const std::string twice = sktest::ReadFile(path);
  EXPECT_EQ(twice.size(), once.size());

  int prefsChunks = 0;
  for (const Chunk& c : Chunks(twice))
    if (c.type == "iTXt" && KIVPNGStartsWith(c.data, kKIVPNGPrefsKeyword)) {
      ++prefsChunks;
      // The data is the keyword, 5 bytes (its closing zero, the compression flag, the method and
      // two empty strings) and a body of 1024 bytes. With the body at a fixed size, a text of
      // another length can overwrite the old one without moving any chunk.
      EXPECT_EQ(c.data.size(), std::string(kKIVPNGPrefsKeyword).size() + 5 + 1024);
    }
  EXPECT_EQ(prefsChunks, 1);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Neither save may change the modification time set above.
  EXPECT_EQ(st.st_mtime, mtime);
  EXPECT_EQ(sktest::Run({"identify", "-regard-warnings", path}).exitCode, 0);

  KIVLocalImageInfoRec back;
  ASSERT_EQ(Describe(back, path), 0);
  EXPECT_EQ(back.rating, 5);
  EXPECT_EQ(back.colorClass, 2);
}

TEST(PNGWrite, UpdateXMPRefreshesThePacketFromTheRecord) {
  const std::string path = CopyOf("png/Reagan_small_iTXt_xmp.png", "reagan.png");
  SK_SKIP_WITHOUT_TESTDATA(path);
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, path), 0);
  // Only the record changes here; no new IPTC is passed, so the rating in the packet must come
  // from the record.
  rec.rating = 4;
  KIVPrefs prefs = UTF8Prefs();
  ASSERT_EQ(KIVPNGUpdateXMP(&prefs, &rec, nullptr, 0), 0);
  EXPECT_EQ(Tool({"exiftool", "-s3", "-XMP:Rating", path}), "4\n");
  // The file's IPTC went back in with it.
  EXPECT_EQ(Tool({"exiftool", "-s3", "-IPTC:Keywords", path}), "ronald reagan\n");
}

// New chunks stand before the image data: readers may pass over text chunks after it.
TEST(PNGWrite, CopyWithIPTCPutsTheNewChunksBeforeTheImageDataAndIsOwnerWritable) {
  const std::string source = CopyOf("png/PNG_stub.png", "source.png");
  SK_SKIP_WITHOUT_TESTDATA(source);
  // The source is made read-only to show that the copy does not simply take over its mode.
  ASSERT_EQ(::chmod(source.c_str(), 0444), 0);
  const std::string before = sktest::ReadFile(source);
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, source), 0);
  rec.rating = 2;
  KIVPrefs prefs = UTF8Prefs();
  IPTCRec iptc = Sample();
  const std::string dir = sktest::MakeTempDir("copies");
  const std::string copy = dir + "/copy.png";
  // The last argument chooses between copy and move; false keeps the source.
  ASSERT_EQ(KIVPNGCopyFile(&prefs, &rec, copy.c_str(), true, &iptc, false), 0);
  EXPECT_EQ(sktest::ReadFile(source), before);

  const std::vector<Chunk> list = Chunks(sktest::ReadFile(copy));
  ASSERT_GE(list.size(), 4u);
  size_t n = 0;
  while (n < list.size() && list[n].type != "IDAT") ++n;
  // Checked before the indexing below, because n is unsigned and n - 3 would wrap to a huge index.
  ASSERT_GE(n, 3u);
  // If no IDAT were found, n would equal the list's size.
  ASSERT_LT(n, list.size());
  // The three new chunks stand directly before the first IDAT in a fixed order: IPTC, XMP, prefs.
  EXPECT_EQ(list[n - 3].type, "zTXt");
  EXPECT_TRUE(KIVPNGStartsWith(list[n - 2].data, kKIVPNGXMPKeyword));
  EXPECT_TRUE(KIVPNGStartsWith(list[n - 1].data, kKIVPNGPrefsKeyword));
  EXPECT_EQ(list.back().type, "IEND");
  EXPECT_EQ(OtherChunks(sktest::ReadFile(copy)), OtherChunks(before));
  // The file's own comment after the image data is its own; the copy adds no warning.
  EXPECT_EQ(Tool({"exiftool", "-s3", "-Warning", copy}), Tool({"exiftool", "-s3", "-Warning", source}));
  EXPECT_EQ(Tool({"exiftool", "-s3", "-IPTC:Headline", copy}), "Harbour at dawn\n");
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  // Owner read and write must both be set, though the source was 0444, since later metadata saves
  // have to open the copy for writing.
  EXPECT_EQ(st.st_mode & 0600, 0600u);
  KIVLocalImageInfoRec back;
  ASSERT_EQ(Describe(back, copy), 0);
  EXPECT_EQ(back.rating, 2);

  // A move whose copy cannot be written keeps the source and leaves nothing behind.
  const std::string nowhere = dir + "/missing/moved.png";
  EXPECT_NE(KIVPNGCopyFile(&prefs, &rec, nowhere.c_str(), true, &iptc, true), 0);
  EXPECT_EQ(sktest::ReadFile(source), before);
  // Neither a partial file nor a temporary one may remain next to the earlier copy.
  EXPECT_EQ(sktest::Run({"ls", "-A", dir}).out, "copy.png\n");
}

TEST(PNGWrite, ChunkBuildersMakeValidChunks) {
  const std::string iend = KIVPNGBuildChunk("IEND", "");
  // The length 12 is given because the chunk begins with zero bytes, at which a plain C string
  // would end.
  EXPECT_EQ(iend, std::string(reinterpret_cast<const char*>(kKIVPNGIENDChunk), 12));
  // One IIM dataset: the marker 0x1C, record 2, dataset 0x69 (105, the headline), a two-byte
  // length of 3 and the text.
  const uint8_t iim[] = {0x1C, 0x02, 0x69, 0x00, 0x03, 'a', 'b', 'c'};
  std::string chunk;
  ASSERT_TRUE(KIVPNGBuildIPTCChunk(iim, sizeof iim, chunk));
  // The eight zero bytes take the place of the signature, so that the chunk starts at offset 8,
  // where a file's first chunk would be.
  const std::vector<Chunk> list = Chunks(std::string(8, '\0') + chunk);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].crcOK);
  EXPECT_EQ(list[0].type, "zTXt");
  EXPECT_EQ(KIVPNGUndoSaveIPTC(nullptr, nullptr, true), 1);
}

}  // namespace

}  // namespace png_write_test
