// The JPEG module's in-place writes on copies of real camera files: what exiftool and
// exiv2 read back, image data left byte for byte, djpeg still decoding, the rewrite
// taken when a block grows, and failures that leave the photo as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "Foundation/FILEUtils.h"
#include "KIV/Formats/KIVJPEG.h"
#include "KIV/Formats/KIVJPEGWrite.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "tests/support/TestSupport.h"

// Names of its own: the folder's test files compile together (SK_TEST_BATCH).
namespace jpeg_write_test {

namespace {

// Gives an empty path when the test data is absent, which callers hand to
// SK_SKIP_WITHOUT_TESTDATA. The copy keeps its file name and sits in a temporary directory, so the
// writes never touch the test data itself and the failure test can count what else appears beside
// the photo.
std::string Copy(const std::string& relative, const std::string& dirName = "w") {
  const std::string source = sktest::TestDataPath(relative);
  if (source.empty()) return std::string();
  const std::string dir = sktest::MakeTempDir(dirName);
  const std::string path = dir + "/" + relative.substr(relative.rfind('/') + 1);
  sktest::WriteFile(path, sktest::ReadFile(source));
  // A fixed mode, so that whether the writes succeed does not depend on the umask.
  chmod(path.c_str(), 0644);
  return path;
}

// The record is emptied first because the tests use one record for several scans, and offsets from
// before a write must not survive into the next. A write moves segments, so a test scans again
// before it hands the record to a further write that relies on them.
int Scan(KIVLocalImageInfoRec& rec, const std::string& path) {
  rec.Clear();
  rec.ResetModuleWorkData();
  rec.SetPath(path);
  rec.typeCode = kKIVJPEGType;
  KIVPrefs prefs;
  return KIVJPEGGetImageInfo(&prefs, &rec, nullptr);
}

// The bytes from the scan's end (SOS) to the end of the file.
std::string ImageData(const std::string& path) {
  // The offset comes from a fresh scan of the file as it is now. Segments ahead of the scan may
  // have grown or shrunk, yet the strings taken before and after a write can still be compared
  // directly.
  KIVLocalImageInfoRec rec;
  if (Scan(rec, path) != 0) return "scan failed";
  return sktest::ReadFile(path).substr(rec.imageDataOffset);
}

// With -f exiftool prints "-" for a tag it does not find, so an absent tag still has its line and
// "-\n" means a single tag is missing.
std::string Exiftool(const std::string& path, const std::vector<std::string>& tags) {
  return sktest::ExiftoolValues(path, tags, {"-f"});
}

// Call it with the ImageData taken before the first write. The comparison sits in EXPECT_TRUE so
// that a failure prints the path and not megabytes of binary data.
void ExpectSound(const std::string& path, const std::string& originalImageData) {
  EXPECT_TRUE(ImageData(path) == originalImageData) << path;
  const sktest::RunResult exiv2 = sktest::Run({"exiv2", "-pS", path});
  EXPECT_EQ(exiv2.exitCode, 0) << exiv2.err;
  EXPECT_NE(exiv2.out.find("SOS"), std::string::npos) << exiv2.out;
  // Matches both "Error" and "error".
  EXPECT_EQ(exiv2.err.find("rror"), std::string::npos) << exiv2.err;
  EXPECT_EQ(sktest::Run({"djpeg", "-outfile", "/dev/null", path}).exitCode, 0);
}

// Whether exiftool finds any tag of the group (-G1 family names: IFD0, XMP-exif, ICC-header...).
bool HasGroup(const std::string& path, const std::string& group) {
  // -G0:1 starts each line with both family names, as in "[XMP:XMP-exif]", and -a keeps duplicate
  // tags. As the search is for "[" plus a prefix, "XMP" finds the whole family while
  // "XMP:XMP-exif" finds just that namespace.
  const std::string out = sktest::Run({"exiftool", "-G0:1", "-a", "-s", path}).out;
  return out.find("[" + group) != std::string::npos;
}

// Tells a write in place from a replacement: writing into the file keeps its inode, while renaming
// a new file over it brings another. The struct starts zeroed, so a failed stat gives 0.
ino_t Inode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

// Counts everything but "." and "..", hidden files included, so a leftover work file shows
// whatever its name. A directory that cannot be opened counts as 0.
size_t EntriesIn(const std::string& dir) {
  size_t n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) ++n;
    closedir(d);
  }
  return n;
}

// The caption is derived from the headline, so "Third" is read back as "Caption of Third" and a
// caption left over from an earlier write would be noticed.
IPTCRec Record(const std::string& headline) {
  IPTCRec iptc;
  iptc.headline = headline;
  iptc.caption = "Caption of " + headline;
  iptc.byline = "Ada Photographer";
  iptc.copyrightNotice = "(c) 2024 Ada";
  iptc.city = "Brno";
  return iptc;
}

// A profile lcms would not read but whose shape the module checks: size and "acsp".
std::string FakeProfile(uint32_t size, char fill) {
  // The first four bytes hold the size in big-endian order, so 3000 becomes 00 00 0B B8, and the
  // signature goes at byte 36 of the ICC header. The size must therefore be at least 40. The fill
  // character makes one fake distinguishable from another.
  std::string p(size, fill);
  p[0] = char(size >> 24), p[1] = char(size >> 16), p[2] = char(size >> 8), p[3] = char(size);
  std::memcpy(&p[36], "acsp", 4);
  return p;
}

using sktest::FailingWrite;

}  // namespace

// Each file goes through three writes in a row, first, larger and smaller, so the later ones start
// from segments the module wrote itself. The image data is compared with the state before the
// first write throughout.
TEST(JPEGWrite, IPTCAndXMPReadBackByPeers) {
  struct Case {
    const char* file;
    const char* what;
  } cases[] = {
      {"jpeg/exif/Canon_EOS_350D.jpg", "no Photoshop, no XMP"},
      {"jpeg/exif/Nikon_D40.jpg", "XMP and Photoshop segments present"},
      {"jpeg/exif/SonyEricsson_U10i.jpg", "XMP only"},
      {"jpeg/exif/Nikon_E5700.jpg", "ICC chunk is the insertion point"},
      {"jpeg/iptc/IPTC.jpg", "IPTC present"},
      {"jpeg/iptc/two-APP13-segments-each-with-IPTC.jpg", "two Photoshop segments"},
      {"jpeg/exif/Olympus_E-20.jpg", "JFIF segment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.what);
    const std::string path = Copy(c.file);
    SK_SKIP_WITHOUT_TESTDATA(path);
    const std::string original = ImageData(path);
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Scan(rec, path), 0);
    KIVPrefs prefs;
    IPTCRec iptc = Record("First headline");
    ASSERT_EQ(KIVJPEGUpdateIPTC(&prefs, &rec, &iptc), 0);
    // One update has to reach both blocks: the same headline and author are read from the IPTC
    // record and from the XMP packet.
    EXPECT_EQ(Exiftool(path, {"IPTC:Headline", "XMP-photoshop:Headline", "IPTC:By-line", "XMP-dc:Creator"}),
              "First headline\nFirst headline\nAda Photographer\nAda Photographer\n");
    ExpectSound(path, original);

    // A second write grows both blocks well past any padding.
    ASSERT_EQ(Scan(rec, path), 0);
    IPTCRec bigger = Record("Second headline");
    bigger.caption = std::string(9000, 'c');
    ASSERT_EQ(KIVJPEGUpdateIPTC(&prefs, &rec, &bigger), 0);
    EXPECT_EQ(Exiftool(path, {"IPTC:Headline", "XMP-photoshop:Headline"}), "Second headline\nSecond headline\n");
    // The long caption is read back in full from the XMP packet; the IPTC side of this write is
    // checked by its headline.
    EXPECT_EQ(Exiftool(path, {"XMP-dc:Description"}), std::string(9000, 'c') + "\n");
    ExpectSound(path, original);

    // And shrinks again: the IIM shrinks, the XMP keeps its room.
    ASSERT_EQ(Scan(rec, path), 0);
    IPTCRec smaller = Record("Third");
    ASSERT_EQ(KIVJPEGUpdateIPTC(&prefs, &rec, &smaller), 0);
    EXPECT_EQ(Exiftool(path, {"IPTC:Headline", "XMP-photoshop:Headline", "IPTC:Caption-Abstract"}),
              "Third\nThird\nCaption of Third\n");
    ExpectSound(path, original);
  }
}

TEST(JPEGWrite, NewPhotoshopSegmentLayout) {
  const std::string path = Copy("jpeg/exif/Canon_EOS_350D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Scan(rec, path), 0);
  // This photo has no Photoshop segment yet. The scan then still gives an offset here, the place
  // where a new segment goes, and the checks below measure from it.
  const uint32_t insertion = rec.photoshopSegmentOffset;
  KIVPrefs prefs;
  // Without XMP the write adds just the Photoshop segment, so the layout can be checked on its
  // own; the packet offset must stay 0.
  prefs.standardAddEmbeddedXMP = false;
  IPTCRec iptc = Record("Layout");
  ASSERT_EQ(KIVJPEGUpdateIPTC(&prefs, &rec, &iptc), 0);
  KIVLocalImageInfoRec after;
  ASSERT_EQ(Scan(after, path), 0);
  EXPECT_EQ(after.photoshopSegmentOffset, insertion);
  // The 30 bytes are the marker and length (4), "Photoshop 3.0" with its terminating zero (14),
  // and the resource header (12): "8BIM", a two-byte id, an empty name padded to two bytes and a
  // four-byte size.
  EXPECT_EQ(after.iptcDataOffset, insertion + 30);
  EXPECT_EQ(after.xmpPacketOffset, 0u);
  EXPECT_NE(after.copyrightFlagOffset, 0u);
  // IIM padded + 44, + 28 for the resolution resource, which takes the file's EXIF 72 dpi.
  EXPECT_EQ(after.photoshopSegmentSize, after.iptcDataLength + (after.iptcDataLength & 1) + 72);
  EXPECT_EQ(Exiftool(path, {"Photoshop:CopyrightFlag", "Photoshop:XResolution"}), "True\n72\n");
}

TEST(JPEGWrite, SameSizeWritesInPlaceGrowthRewritesTheFile) {
  const std::string path = Copy("jpeg/exif/Nikon_D40.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  KIVLocalImageInfoRec rec;
  KIVPrefs prefs;
  IPTCRec iptc = Record("Same");
  ASSERT_EQ(Scan(rec, path), 0);
  ASSERT_EQ(KIVJPEGUpdateIPTC(&prefs, &rec, &iptc), 0);
  // Taken after the first write, since that one may replace the file itself. The comparison is
  // between this state and the two writes that follow.
  const ino_t rewritten = Inode(path);
  const std::string bytes = sktest::ReadFile(path);
  // The same record again fits the same room: nothing moves, the file stays itself.
  ASSERT_EQ(Scan(rec, path), 0);
  ASSERT_EQ(KIVJPEGUpdateIPTC(&prefs, &rec, &iptc), 0);
  // Both checks are needed: equal bytes alone would also pass if the file had been replaced by an
  // identical one.
  EXPECT_EQ(Inode(path), rewritten);
  EXPECT_TRUE(sktest::ReadFile(path) == bytes);
  // Grown past the padding, the file is replaced whole.
  IPTCRec big = Record("Big");
  big.specialInstructions = std::string(5000, 's');
  ASSERT_EQ(Scan(rec, path), 0);
  ASSERT_EQ(KIVJPEGUpdateIPTC(&prefs, &rec, &big), 0);
  // The replacement exists beside the old file before it takes its place, so the two cannot share
  // an inode number.
  EXPECT_NE(Inode(path), rewritten);
  EXPECT_GT(sktest::ReadFile(path).size(), bytes.size());
}

// Three ways to fail are tried on one photo: writes that fail, a record that does not match the
// file, and a directory that takes no new files. The photo is compared with the same starting
// bytes after each.
TEST(JPEGWrite, FailuresLeaveThePhotoByteIdentical) {
  const std::string path = Copy("jpeg/exif/Canon_EOS_350D.jpg", "fail");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string dir = path.substr(0, path.rfind('/'));
  const std::string before = sktest::ReadFile(path);
  KIVPrefs prefs;
  IPTCRec iptc = Record("Never written");
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Scan(rec, path), 0);

  // The hook stays in force for the three calls below and must be cleared before the test goes on,
  // or later writes in this process would fail as well.
  FILESetWriteFunctionForTesting(FailingWrite);
  EXPECT_NE(KIVJPEGUpdateIPTC(&prefs, &rec, &iptc), 0);
  const std::string profile = FakeProfile(3000, 'p');
  EXPECT_NE(KIVJPEGEmbedICCProfile(&prefs, &rec, reinterpret_cast<const uint8_t*>(profile.data()), 3000, false), 0);
  EXPECT_NE(KIVJPEGDeleteMetadata(&prefs, &rec, true, false, false, false, false, false, false), 0);
  FILESetWriteFunctionForTesting(nullptr);
  EXPECT_TRUE(sktest::ReadFile(path) == before);
  // The one entry is the photo.
  EXPECT_EQ(EntriesIn(dir), 1u) << "a work file was left behind";

  // A record that no longer describes the file is refused before anything is written.
  KIVLocalImageInfoRec stale;
  ASSERT_EQ(Scan(stale, path), 0);
  // Three bytes on, the offset no longer points at the start of a segment. It is put back before
  // the next check, so that the image data offset alone is wrong there.
  stale.photoshopSegmentOffset += 3;
  EXPECT_EQ(KIVJPEGUpdateIPTC(&prefs, &stale, &iptc), 1);
  stale.photoshopSegmentOffset -= 3;
  stale.imageDataOffset -= 1;
  EXPECT_EQ(KIVJPEGUpdateIPTC(&prefs, &stale, &iptc), 1);
  EXPECT_TRUE(sktest::ReadFile(path) == before);

  // A folder where no work file can be made: nothing is written, the photo stays.
  if (geteuid() != 0) {
    // Mode 0555 allows listing and opening but no new entries. Root is not held back by it, hence
    // the check of the user id around this block.
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    ASSERT_EQ(Scan(rec, path), 0);
    // The two calls report this differently. The IPTC update returns 0 although the photo is
    // unchanged, so its status does not tell whether something was written; embedding a profile
    // returns an error.
    EXPECT_EQ(KIVJPEGUpdateIPTC(&prefs, &rec, &iptc), 0);
    EXPECT_NE(KIVJPEGEmbedICCProfile(&prefs, &rec, reinterpret_cast<const uint8_t*>(profile.data()), 3000, false),
              0);
    // Made writable again so that the temporary directory can be emptied and removed.
    chmod(dir.c_str(), 0755);
    EXPECT_TRUE(sktest::ReadFile(path) == before);
    EXPECT_EQ(EntriesIn(dir), 1u);
  }
}

TEST(JPEGWrite, ProfilesEmbedReplaceAndRefuse) {
  const std::string path = Copy("jpeg/exif/Canon_EOS_350D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string original = ImageData(path);
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Scan(rec, path), 0);
  // The sizes below are all measured from this one. Each embed replaces the previous profile, so
  // the differences do not add up.
  const size_t size0 = sktest::ReadFile(path).size();

  // The built-in profiles have to be decoded before one can be fetched.
  ASSERT_EQ(KIVDecodeBuiltInProfiles(), 0);
  const uint8_t* srgb = nullptr;
  uint32_t srgbLength = 0;
  ASSERT_EQ(KIVGetBuiltInProfile(kKIVProfileSRGB, &srgb, &srgbLength), 0);
  ASSERT_EQ(KIVJPEGEmbedICCProfile(&prefs, &rec, srgb, srgbLength, false), 0);
  // A chunk costs 18 bytes besides its data: marker (2), length (2), "ICC_PROFILE" with its zero
  // (12), chunk number and chunk count (1 each).
  EXPECT_EQ(sktest::ReadFile(path).size(), size0 + srgbLength + 18);
  EXPECT_NE(Exiftool(path, {"ICC_Profile:ProfileDescription"}), "-\n");
  ExpectSound(path, original);

  ASSERT_EQ(Scan(rec, path), 0);
  // Too large for one segment: the 16-bit length counts itself and the 14 bytes of chunk header,
  // which leaves 65535 - 16 = 65519 bytes of data. So 70000 bytes take two chunks and 2 x 18 = 36
  // bytes of overhead.
  const std::string big = FakeProfile(70000, 'b');
  // Without the replace argument a profile already in the file is kept and reported by a status of
  // its own; the same call with true then succeeds.
  EXPECT_EQ(KIVJPEGEmbedICCProfile(&prefs, &rec, reinterpret_cast<const uint8_t*>(big.data()), 70000, false),
            kKIVProfileAlreadyPresent);
  ASSERT_EQ(KIVJPEGEmbedICCProfile(&prefs, &rec, reinterpret_cast<const uint8_t*>(big.data()), 70000, true), 0);
  EXPECT_EQ(sktest::ReadFile(path).size(), size0 + 70036);
  ASSERT_EQ(Scan(rec, path), 0);
  EXPECT_EQ(rec.iccSegmentCount, 2);
  EXPECT_EQ(rec.iccSegmentBytes, 70036u);
  uint8_t* loaded = nullptr;
  uint32_t loadedLength = 0;
  // Loading joins the two chunks without their headers, so the result must equal the profile as it
  // was given. The buffer belongs to the caller and is released with free.
  ASSERT_EQ(KIVJPEGLoadICCProfile(&prefs, &rec, &loaded, &loadedLength, nullptr), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded), loadedLength), big);
  std::free(loaded);

  // Replaced by a small one: the file shrinks by 67,018 bytes.
  const std::string small = FakeProfile(3000, 's');
  ASSERT_EQ(KIVJPEGEmbedICCProfile(&prefs, &rec, reinterpret_cast<const uint8_t*>(small.data()), 3000, true), 0);
  EXPECT_EQ(sktest::ReadFile(path).size(), size0 + 3018);
  ExpectSound(path, original);

  // Masked chunks refuse a new profile.
  ASSERT_EQ(Scan(rec, path), 0);
  ASSERT_EQ(KIVJPEGMaskUnmask(&prefs, &rec, true, false, false, false, true), 0);
  ASSERT_EQ(Scan(rec, path), 0);
  // Refused even with replace set.
  EXPECT_EQ(KIVJPEGEmbedICCProfile(&prefs, &rec, reinterpret_cast<const uint8_t*>(small.data()), 3000, true),
            kKIVMaskedProfileChunks);
}

TEST(JPEGWrite, ReplacingSplitProfileKeepsSegmentsBetweenChunks) {
  const std::string path = Copy("jpeg/cmyk/Multiple_ICC_segments.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string original = ImageData(path);
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Scan(rec, path), 0);
  // The test means nothing unless the profile really is split, so this is asserted and not just
  // expected.
  ASSERT_GT(rec.iccSegmentCount, 1);
  const std::string profile = FakeProfile(5000, 'q');
  ASSERT_EQ(KIVJPEGEmbedICCProfile(&prefs, &rec, reinterpret_cast<const uint8_t*>(profile.data()), 5000, true), 0);
  ASSERT_EQ(Scan(rec, path), 0);
  // 5000 bytes fit one segment, so the chunks of the old profile must have come down to a single
  // one.
  EXPECT_EQ(rec.iccSegmentCount, 1);
  EXPECT_EQ(rec.iccProfileSize, 5000u);
  ExpectSound(path, original);
}

// One APP2 ICC chunk: number `seq` of `count`, carrying `data`.
std::string ICCChunk(int seq, int count, const std::string& data) {
  // The length counts itself, the 14 bytes of name, number and count, and the data, but not the
  // marker: 100 bytes of data give 116, written 00 74. The literals carry explicit sizes because
  // the name's terminating zero belongs to the chunk. The data may be at most 65519 bytes.
  const size_t length = 2 + 14 + data.size();
  return std::string("\xFF\xE2", 2) + char(length >> 8) + char(length & 0xFF) + std::string("ICC_PROFILE\0", 12) +
         char(seq) + char(count) + data;
}

// Embedding replaces every ICC chunk the file has, whatever their numbers and counts
// say, with one consistent sequence: chunks that make no profile (a first chunk
// whose others are missing, a lone later chunk) or a second profile would otherwise
// stay beside the new one, which readers then take for a broken sequence. Stray bytes
// between two chunks go with them; a segment between chunks stays.
TEST(JPEGWrite, EmbeddingReplacesEveryChunk) {
  const std::string whole = FakeProfile(600, 'w');
  struct Case {
    const char* name;
    std::string chunks;  // put after the SOI
    bool replace;
  };
  // The first three cases pass false and must succeed all the same: their chunks do not count as a
  // profile already present. The last holds complete profiles, so it has to ask for the
  // replacement.
  const Case cases[] = {
      {"a first chunk of three, the others missing", ICCChunk(1, 3, FakeProfile(600, 'a').substr(0, 100)), false},
      {"a lone second chunk", ICCChunk(2, 2, std::string(100, 'b')), false},
      {"chunks with stray bytes between them",
       ICCChunk(1, 2, whole.substr(0, 300)) + std::string(39, 'q') + ICCChunk(2, 2, whole.substr(300)), false},
      {"two whole profiles", ICCChunk(1, 1, whole) + std::string("\xFF\xFE\x00\x06kept", 8) + ICCChunk(1, 1, whole),
       true},
  };
  ASSERT_EQ(KIVDecodeBuiltInProfiles(), 0);
  const uint8_t* srgb = nullptr;
  uint32_t srgbLength = 0;
  ASSERT_EQ(KIVGetBuiltInProfile(kKIVProfileSRGB, &srgb, &srgbLength), 0);
  const std::string profile(reinterpret_cast<const char*>(srgb), srgbLength);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = sktest::ReadFile(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"));
    if (source.empty()) SK_MISSING_TESTDATA();
    const std::string path = sktest::MakeTempDir("icc") + "/stale.jpg";
    // The first two bytes are the SOI, so the chunks come ahead of all the photo's own segments.
    sktest::WriteFile(path, source.substr(0, 2) + c.chunks + source.substr(2));
    const std::string original = ImageData(path);
    KIVPrefs prefs;
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Scan(rec, path), 0);
    // Read first, as the program shows a photo's profile: chunks that make none are
    // then no profile.
    uint8_t* was = nullptr;
    uint32_t wasLength = 0;
    // The buffer is freed on success alone; here the status itself is not checked, as some cases
    // hold no loadable profile.
    if (KIVJPEGLoadICCProfile(&prefs, &rec, &was, &wasLength, nullptr) == 0) std::free(was);
    ASSERT_EQ(KIVJPEGEmbedICCProfile(&prefs, &rec, srgb, srgbLength, c.replace), 0);
    const std::string after = sktest::ReadFile(path);
    size_t chunks = 0;
    // Counts the name in the raw bytes of the file, not through the scan, so a chunk that the
    // module overlooks is counted too.
    for (size_t at = after.find("ICC_PROFILE"); at != std::string::npos; at = after.find("ICC_PROFILE", at + 1))
      ++chunks;
    EXPECT_EQ(chunks, 1u);
    // "-" stands for no warning, so exiftool must find nothing to complain of, a broken chunk
    // sequence included.
    EXPECT_EQ(Exiftool(path, {"ExifTool:Warning"}), "-\n");
    ASSERT_EQ(Scan(rec, path), 0);
    uint8_t* loaded = nullptr;
    uint32_t loadedLength = 0;
    ASSERT_EQ(KIVJPEGLoadICCProfile(&prefs, &rec, &loaded, &loadedLength, nullptr), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded), loadedLength), profile);
    std::free(loaded);
    // The comment segment's length of 6 is its own two bytes plus the four letters. It lay between
    // the two profiles, so removing everything from the first chunk to the last would have lost
    // it.
    if (c.replace) EXPECT_NE(after.find("\xFF\xFE\x00\x06kept"), std::string::npos) << "a segment between chunks went";
    ExpectSound(path, original);
  }
}

// Masking hides blocks from readers without taking them out: the size stays the same, the groups
// vanish for exiftool, and unmasking gives back the same bytes in the same file.
TEST(JPEGWrite, MaskThenUnmaskRestoresTheFile) {
  const char* files[] = {"jpeg/exif/Nikon_D40.jpg", "jpeg/exif/Nikon_E5700.jpg", "jpeg/iptc/IPTC.jpg"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string path = Copy(file);
    SK_SKIP_WITHOUT_TESTDATA(path);
    const std::string before = sktest::ReadFile(path);
    const ino_t inode = Inode(path);
    KIVPrefs prefs;
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Scan(rec, path), 0);
    ASSERT_EQ(KIVJPEGMaskUnmask(&prefs, &rec, true, true, true, true, true), 0);
    for (const char* group : {"EXIF", "IPTC", "XMP", "ICC_Profile"}) EXPECT_FALSE(HasGroup(path, group)) << group;
    EXPECT_EQ(sktest::ReadFile(path).size(), before.size());
    EXPECT_EQ(sktest::Run({"djpeg", "-outfile", "/dev/null", path}).exitCode, 0);
    // Needed between the two calls: masked segments are recorded in fields of their own, which the
    // scan from before the masking could not have filled.
    ASSERT_EQ(Scan(rec, path), 0);
    ASSERT_EQ(KIVJPEGMaskUnmask(&prefs, &rec, false, true, true, true, true), 0);
    EXPECT_TRUE(sktest::ReadFile(path) == before);
    // An unchanged inode shows that both steps wrote into the file and did not replace it.
    EXPECT_EQ(Inode(path), inode);
  }
}

TEST(JPEGWrite, MaskRefusedWhenBothFormsExist) {
  const std::string path = Copy("jpeg/exif/Nikon_D40.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Scan(rec, path), 0);
  // Makes the record claim a masked XMP segment beside the plain one. The file itself is not
  // altered, and the refusal with status 1 must come before a byte is written.
  rec.maskedXMPSegmentOffset = rec.xmpSegmentOffset;
  const std::string before = sktest::ReadFile(path);
  EXPECT_EQ(KIVJPEGMaskUnmask(&prefs, &rec, true, true, false, true, false), 1);
  EXPECT_TRUE(sktest::ReadFile(path) == before);
}

TEST(JPEGWrite, DeleteMetadataBlocks) {
  struct Case {
    const char* file;
    bool exif, iptc, xmp, icc;
  } cases[] = {
      {"jpeg/exif/Nikon_D40.jpg", true, true, true, false},
      {"jpeg/exif/Nikon_D40.jpg", false, true, false, false},
      {"jpeg/exif/Nikon_E5700.jpg", false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Copy(c.file);
    SK_SKIP_WITHOUT_TESTDATA(path);
    const std::string original = ImageData(path);
    KIVPrefs prefs;
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Scan(rec, path), 0);
    // What the photo held before the deletion. A group must remain exactly if it was there and was
    // not asked to go, so blocks that were not chosen are checked as well, and a group the photo
    // never had does not fail the test.
    const bool had[4] = {HasGroup(path, "EXIF"), HasGroup(path, "IPTC"), HasGroup(path, "XMP"),
                         HasGroup(path, "ICC_Profile")};
    ASSERT_EQ(KIVJPEGDeleteMetadata(&prefs, &rec, c.exif, c.iptc, c.xmp, false, false, c.icc, false), 0);
    EXPECT_EQ(HasGroup(path, "EXIF"), had[0] && !c.exif);
    EXPECT_EQ(HasGroup(path, "IPTC"), had[1] && !c.iptc);
    EXPECT_EQ(HasGroup(path, "XMP"), had[2] && !c.xmp);
    EXPECT_EQ(HasGroup(path, "ICC_Profile"), had[3] && !c.icc);
    ExpectSound(path, original);
  }
}

TEST(JPEGWrite, DeletingExifKeepsXMPSizeWithoutExifProperties) {
  const std::string original = sktest::TestDataPath("jpeg/iptc/iptc-staff-photographer-example.jpg");
  const std::string path = Copy("jpeg/iptc/iptc-staff-photographer-example.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  // Our own write leaves the packet padded, so the packet without EXIF fits its room.
  ASSERT_EQ(Scan(rec, path), 0);
  IPTCRec iptc = Record("Padded");
  ASSERT_EQ(KIVJPEGUpdateIPTC(&prefs, &rec, &iptc), 0);
  ASSERT_EQ(Scan(rec, path), 0);
  const uint32_t xmpSize = rec.xmpSegmentSize;
  ASSERT_NE(xmpSize, 0u);
  ASSERT_EQ(KIVJPEGDeleteMetadata(&prefs, &rec, true, false, false, false, false, false, false), 0);
  ASSERT_EQ(Scan(rec, path), 0);
  EXPECT_EQ(rec.exifSegmentOffset, 0u);
  // The packet got shorter, but its segment keeps its size, the room set free staying in it.
  EXPECT_EQ(rec.xmpSegmentSize, xmpSize);
  // Makes sure that the untouched source has EXIF properties in its XMP; otherwise their absence
  // from the copy would prove nothing.
  ASSERT_TRUE(HasGroup(original, "XMP:XMP-exif"));
  EXPECT_FALSE(HasGroup(path, "XMP:XMP-exif"));
  EXPECT_TRUE(HasGroup(path, "XMP"));
}

TEST(JPEGWrite, DeletingOnlyAbsentPrefsLeavesTheFile) {
  const std::string path = Copy("jpeg/exif/Canon_EOS_350D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string before = sktest::ReadFile(path);
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Scan(rec, path), 0);
  // The byte comparison below rests on this: the photo starts without stray bytes.
  ASSERT_EQ(rec.strayByteCount, 0u);
  ASSERT_EQ(KIVJPEGDeleteMetadata(&prefs, &rec, false, false, false, true, true, false, true), 0);
  EXPECT_TRUE(sktest::ReadFile(path) == before);
  // The same request with the last argument off also ends in status 0; having nothing to delete is
  // no error.
  EXPECT_EQ(KIVJPEGDeleteMetadata(&prefs, &rec, false, false, false, true, true, false, false), 0);
}

TEST(JPEGWrite, SktoolWritesIPTC) {
  const std::string path = Copy("jpeg/exif/Canon_EOS_350D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(path);
  const std::string original = ImageData(path);
  // A field can be given by name or by record and dataset number: 2:120 is the IPTC caption, which
  // is read back below as the XMP description.
  sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "jpeg-write-iptc", path, "headline=From sktool",
                                     "city=Praha", "2:120=Long caption"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Exiftool(path, {"IPTC:Headline", "IPTC:City", "XMP-dc:Description"}),
            "From sktool\nPraha\nLong caption\n");
  ExpectSound(path, original);
  // An argument with no "=" in it must make the tool exit with an error.
  r = sktest::Run({sktest::SktoolPath(), "jpeg-write-iptc", path, "nonsense"});
  EXPECT_NE(r.exitCode, 0);
}

}  // namespace jpeg_write_test
