// The Photoshop module on the real files (sizes against exiftool's reading in
// expected.tsv, composite pixels against ImageMagick's), on small files built here
// for the header limits, PackBits edge cases, colour modes and masking, and on a
// damaged file that must end in a status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVPSD.h"
#include "KIV/Formats/KIVPSDComposite.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVMetadataLoad.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "tests/support/TestSupport.h"

// Names of its own: the folder's test files compile together (SK_TEST_BATCH).
namespace psd_test {

namespace {

// Fills in by hand the path, type and size that the module expects, then calls its describe step
// directly, so no type detection takes part. The loaders work from the offsets this leaves in the
// record, so a test calls it before any load. The result of the size call is ignored: for a
// missing file the status comes from the describe call.
int Describe(KIVLocalImageInfoRec& rec, const std::string& path) {
  rec.SetPath(path);
  rec.typeCode = kKIVPSDType;
  int64_t size = 0;
  VTFileGetSize(path.c_str(), &size);
  rec.dataForkSize = uint64_t(size);
  KIVPrefs prefs;
  return KIVPSDGetImageInfo(&prefs, &rec, nullptr);
}

// ---- building small Photoshop files ----

std::string U16(uint32_t v) { return {char(v >> 8), char(v)}; }
// Big-endian, like U16. The braces pick the string's character-list constructor, so zero bytes are
// kept: U32(1) is the four bytes 00 00 00 01.
std::string U32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// The two zero bytes are an empty name, its length byte and a pad. The length field gives the
// unpadded size while the block itself ends on an even offset: 7 bytes of data are stored with
// length 7 in a block of 12 + 7 + 1 = 20 bytes.
std::string Resource(uint16_t id, const std::string& data) {
  std::string r = "8BIM" + U16(id) + std::string(2, '\0') + U32(uint32_t(data.size())) + data;
  if (data.size() & 1) r += '\0';
  return r;
}

// The defaults give the header of a 2 x 2, 8-bit RGB file with empty sections and no pixels. The
// fields are not checked against each other, so a test can spoil one of them and keep the rest
// valid.
struct PSDFile {
  uint16_t version = 1, channels = 3;
  uint32_t width = 2, height = 2;
  uint16_t bits = 8, mode = 3;
  std::string colorData, resources, layers;
  uint16_t compression = 0;
  std::string data;

  // Height goes before width, and the three section lengths are taken from the strings, so they
  // agree with what follows. The fixed header is 26 bytes; with everything empty the file is 26 +
  // 12 + 2 = 40 bytes and ends with the compression word.
  std::string Bytes() const {
    return "8BPS" + U16(version) + std::string(6, '\0') + U16(channels) + U32(height) + U32(width) + U16(bits) +
           U16(mode) + U32(uint32_t(colorData.size())) + colorData + U32(uint32_t(resources.size())) + resources +
           U32(uint32_t(layers.size())) + layers + U16(compression) + data;
  }
  std::string Write(const std::string& name = "t.psd") const {
    const std::string path = sktest::MakeTempDir("psd") + "/" + name;
    sktest::WriteFile(path, Bytes());
    return path;
  }
};

// RLE data: the count table, then the rows as given (one packed row per row and channel).
std::string RLEData(const std::vector<std::string>& rows) {
  // All counts come before the first packed row, and the rows run through one whole channel before
  // the next. Rows of 2, 4 and 2 bytes give 00 02 00 04 00 02, then 8 packed bytes.
  std::string counts, packed;
  for (const std::string& r : rows) {
    counts += U16(uint32_t(r.size()));
    packed += r;
  }
  return counts + packed;
}

struct RGB {
  int r, g, b;
};

// Goes through the bitmap's own strides, so the tests assume neither a pixel layout nor unpadded
// rows. The products are widened before they are formed, and the channels come back as int so that
// two of them can be subtracted without wrapping.
RGB PixelAt(const KIVMacBitmap& b, int x, int y) {
  const uint8_t* p = b.firstChannel + ptrdiff_t(y) * b.rowBytes + ptrdiff_t(x) * b.pixelStride;
  return {p[0], p[b.channelStep], p[2 * b.channelStep]};
}

// Decodes a built file at full size; the status, the bitmap left in `out`.
int DecodeBuilt(const PSDFile& f, KIVMacBitmap& out, int32_t target = 0) {
  // A describe failure comes back as 1000 plus its status, so a test that expects 5 or 10 from the
  // decoder cannot pass because the header was refused. A target of 0 asks for full size.
  KIVLocalImageInfoRec rec;
  if (int status = Describe(rec, f.Write())) return 1000 + status;
  KIVPrefs prefs;
  return KIVPSDLoadImageScaled(&prefs, &rec, &out, target, false);
}

// ---- the real files ----

// ImageMagick's reading of the composite as packed 8-bit RGB.
std::string MagickPixels(const std::string& path) {
  // The "[0]" selects the merged composite and leaves the separate layers out. If the tool fails
  // the result is empty, which the caller's size check turns into a test failure.
  const sktest::RunResult r = sktest::Run({"convert", path + "[0]", "-depth", "8", "rgb:-"});
  return r.exitCode == 0 ? r.out : std::string();
}

TEST(PSDModule, RealFilesDescribeAsExiftoolReadsThem) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("psd"));
  int seen = 0;
  for (const sktest::ExpectedRow& row : sktest::ExpectedTable()) {
    // A prefix test: rfind with start 0 can match only at the beginning of the name.
    if (row.file.rfind("psd/", 0) != 0) continue;
    SCOPED_TRACE(row.file);
    KIVLocalImageInfoRec rec;
    const int status = Describe(rec, sktest::TestDataPath(row.file));
    if (row.fileType == "PSB") {
      // The large document format (version 2) is refused at the header.
      EXPECT_EQ(status, 9);
      continue;
    }
    ++seen;
    ASSERT_EQ(status, 0);
    // The table holds text, so the numbers are converted for the comparison.
    EXPECT_EQ(std::to_string(rec.imageWidth), row.width);
    EXPECT_EQ(std::to_string(rec.imageHeight), row.height);
    EXPECT_EQ(rec.previewWidth, rec.imageWidth);
    EXPECT_NE(rec.psdCompositeOffset, 0u);
  }
  // Without this floor the test would pass on a table with no matching rows. Files in the large
  // format are skipped before the count, so they do not help to reach it.
  EXPECT_GE(seen, 7);
}

struct CompositeCase {
  const char* file;
  int status;  // of the full-size load
};

TEST(PSDModule, CompositeMatchesImageMagick) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("psd"));
  const CompositeCase cases[] = {
      {"psd/20110626_213900.psd", 0},   // RGB, raw
      {"psd/exiv2-photoshop.psd", 0},   // RGB, raw
      {"psd/Photoshop_stub.psd", 0},    // RGB, RLE
      {"psd/advanced-blending.psd", 0}, // RGB with alpha, RLE
      {"psd/8x4x8bit-Grayscale.psd", 0},
      {"psd/PhaseOne_IQ3_100MP.psd", 0},  // grey with alpha, RLE
      {"psd/10x12x16bit-CMYK.psd", 10},   // 16-bit RLE is not decoded
  };
  for (const CompositeCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = sktest::TestDataPath(c.file);
    KIVLocalImageInfoRec rec;
    // Describing must succeed even for the case whose load fails: the 16-bit RLE file has a valid
    // header and is turned down only when its pixels are asked for.
    ASSERT_EQ(Describe(rec, path), 0);
    KIVMacBitmap bitmap;
    KIVPrefs prefs;
    ASSERT_EQ(KIVPSDLoadImage(&prefs, &rec, &bitmap, false), c.status);
    if (c.status != 0) continue;
    const std::string magick = MagickPixels(path);
    // Must hold before the loop below, which indexes the tool's output by the bitmap's size. The
    // cast comes first so that the product is formed in size_t.
    ASSERT_EQ(magick.size(), size_t(bitmap.width) * bitmap.height * 3);
    int worst = 0;
    for (int y = 0; y < bitmap.height; ++y)
      for (int x = 0; x < bitmap.width; ++x) {
        const RGB p = PixelAt(bitmap, x, y);
        // The tool's output has three bytes per pixel and no row padding, so at width 150 pixel
        // (2, 1) starts at (150 + 2) * 3 = 456.
        const uint8_t* q = reinterpret_cast<const uint8_t*>(magick.data()) + (size_t(y) * bitmap.width + x) * 3;
        // Keeps only the largest difference, which leaves one check per file in place of three per
        // pixel.
        worst = std::max({worst, std::abs(p.r - q[0]), std::abs(p.g - q[1]), std::abs(p.b - q[2])});
      }
    // One step of difference is allowed for rounding in the colour conversion.
    EXPECT_LE(worst, 1);
  }
}

// Each block is handed over to the caller: the IPTC record is released with delete, the XMP and
// ICC bytes with free.
TEST(PSDModule, MetadataBlocksOfARealFile) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("psd"));
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, sktest::TestDataPath("psd/Photoshop_stub.psd")), 0);
  KIVPrefs prefs;
  IPTCRec* iptc = nullptr;
  ASSERT_EQ(KIVPSDLoadIPTCBlock(&prefs, &rec, &iptc, nullptr), 0);
  ASSERT_NE(iptc, nullptr);
  EXPECT_EQ(iptc->caption, "This is a teeny weeny white square");
  EXPECT_EQ(iptc->byline, "Phil Harvey");
  delete iptc;

  uint8_t* data = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(KIVPSDLoadXMPPacket(&prefs, &rec, &data, &length, nullptr), 0);
  ASSERT_NE(data, nullptr);
  // The packet must start at its wrapper, with no resource header or padding in front.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length).rfind("<?xpacket begin", 0), 0u);
  std::free(data);

  // Cleared because it still holds the address just freed.
  data = nullptr;
  ASSERT_EQ(KIVPSDLoadICCProfile(&prefs, &rec, &data, &length, nullptr), 0);
  // An ICC profile has its signature at bytes 36 to 39, so at least 40 bytes must be there before
  // the comparison reads them.
  ASSERT_GE(length, 40u);
  EXPECT_EQ(std::memcmp(data + 36, "acsp", 4), 0);
  std::free(data);
  // An RGB file with its own profile gets kind 1; the Lab test further down gets 3 although its
  // file has a profile too.
  EXPECT_EQ(rec.profileKind, 1);
}

TEST(PSDModule, ResourceThumbnailDecodes) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("psd"));
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, sktest::TestDataPath("psd/PhaseOne_IQ3_100MP.psd")), 0);
  KIVPrefs prefs;
  bool have = false;
  ASSERT_EQ(KIVPluginHasJPEGThumbnail(&prefs, &rec, &have), 0);
  ASSERT_TRUE(have);
  KIVMacBitmap bitmap;
  // With target 0 the thumbnail keeps its stored size, which must agree with the size noted in the
  // record by the describe step.
  ASSERT_EQ(KIVPSDLoadThumbnail(&prefs, &rec, &bitmap, 0), 0);
  EXPECT_EQ(bitmap.width, rec.thumbWidth);
  EXPECT_EQ(bitmap.height, rec.thumbHeight);
}

// Takes the public route where the other tests call the module directly: the type that detection
// finds is passed on to get a description, and the image info is loaded into that record before
// IPTC is asked for. The record is given back through KIVCloseImage before the library is shut
// down.
TEST(PSDModule, ThroughTheLibrary) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("psd"));
  ASSERT_EQ(KIVInit(), 0);
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  const std::string path = sktest::TestDataPath("psd/exiv2-photoshop.psd");
  uint32_t type = 0;
  ASSERT_EQ(KIVGetType(&prefs, path.c_str(), &type, true, true), 0);
  EXPECT_EQ(type, kKIVPSDType);
  KIVImageInfoRec* rec = nullptr;
  ASSERT_EQ(KIVGetDescription(&prefs, path.c_str(), type, &rec), 0);
  ASSERT_EQ(KIVGetImageInfo(&prefs, rec, 1), 0);
  EXPECT_EQ(rec->imageWidth, 150);
  EXPECT_EQ(rec->imageHeight, 91);
  bool iptc = false;
  EXPECT_EQ(KIVHaveIPTC(&prefs, rec, false, &iptc), 0);
  EXPECT_TRUE(iptc);
  KIVCloseImage(&rec);
  KIVTerminate();
}

TEST(PSDModule, DamagedFileEndsInAStatus) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("damaged"));
  KIVLocalImageInfoRec rec;
  // Its layer section claims more bytes than the file holds: the compression word
  // cannot be read.
  EXPECT_EQ(Describe(rec, sktest::TestDataPath("damaged/exiv2_issue_855_poc.psd")), 4099);
  // The record from the failed describe is used again on purpose: a load from it has to end in a
  // status as well.
  KIVMacBitmap bitmap;
  KIVPrefs prefs;
  EXPECT_NE(KIVPSDLoadImage(&prefs, &rec, &bitmap, false), 0);
}

// ---- built files ----

TEST(PSDModule, HeaderLimits) {
  // Each row spoils one field and keeps the others valid. The pair of 65 and 64 channels pins the
  // limit from both sides. No row has pixel data, so the accepted one also shows that describing
  // does not need any.
  struct Case {
    const char* what;
    uint16_t version, channels;
    uint32_t width;
    uint16_t bits;
    int status;
  } cases[] = {
      {"version 2", 2, 3, 2, 8, 9},    {"65 channels", 1, 65, 2, 8, 9}, {"32 bits", 1, 3, 2, 32, 9},
      {"width 65536", 1, 3, 65536, 8, 9}, {"width 0", 1, 3, 0, 8, 9},  {"64 channels", 1, 64, 2, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PSDFile f;
    f.version = c.version;
    f.channels = c.channels;
    f.width = c.width;
    f.bits = c.bits;
    KIVLocalImageInfoRec rec;
    EXPECT_EQ(Describe(rec, f.Write()), c.status);
  }
  // The signature is right but the header stops after it. That gives 4099, which is kept apart
  // from the 9 of a refused header and the 5 of a file that does not exist.
  const std::string shortFile = sktest::MakeTempDir("short") + "/s.psd";
  sktest::WriteFile(shortFile, "8BPS");
  KIVLocalImageInfoRec rec;
  EXPECT_EQ(Describe(rec, shortFile), 4099);
  EXPECT_EQ(Describe(rec, sktest::TempRoot() + "/none.psd"), 5);
}

TEST(PSDModule, UndecodableVariantsAreDescribedButRefused) {
  // The built files hold no pixels, so the verdict can rest only on the header fields and the
  // compression word. Describing succeeds for every row.
  struct Case {
    const char* what;
    uint16_t mode, channels, bits, compression;
    bool decodable;
  } cases[] = {
      {"bitmap", 0, 1, 1, 0, false},       {"indexed, 2 channels", 2, 2, 8, 0, false},
      {"RGB, 2 channels", 3, 2, 8, 0, false}, {"CMYK, 3 channels", 4, 3, 8, 0, false},
      {"ZIP compression", 3, 3, 8, 2, false}, {"duotone", 8, 1, 8, 0, true},
      {"Lab", 9, 3, 16, 0, true},            {"multichannel", 7, 5, 8, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PSDFile f;
    f.mode = c.mode;
    f.channels = c.channels;
    f.bits = c.bits;
    f.compression = c.compression;
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Describe(rec, f.Write()), 0);
    EXPECT_EQ(KIVPSDIsDecodable(&rec), c.decodable);
    EXPECT_EQ(rec.psdCannotDecode, !c.decodable);
    // The decodable rows stop here, as they have no composite data to load.
    if (c.decodable) continue;
    KIVMacBitmap bitmap;
    KIVPrefs prefs;
    // Status 3 is the refusal of the variant as a whole; 16-bit RLE data gives 10 instead.
    EXPECT_EQ(KIVPSDLoadThumbnail(&prefs, &rec, &bitmap, 64), 3);
    EXPECT_EQ(KIVPSDLoadImage(&prefs, &rec, &bitmap, false), 3);
  }
}

TEST(PSDModule, LabIsAdobeRGBEvenWithAProfile) {
  PSDFile f;
  f.mode = 9;
  // An ICC header is 128 bytes long. This one is blank apart from the signature at offset 36.
  std::string profile(128, '\0');
  std::memcpy(&profile[36], "acsp", 4);
  f.resources = Resource(1039, profile);
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, f.Write()), 0);
  EXPECT_EQ(rec.profileKind, 3);
}

TEST(PSDModule, PackBitsRows) {
  // A control byte n up to 127 copies the next n + 1 bytes, one above 128 repeats the next byte
  // 257 - n times, and 128 does nothing. FD is 253, so "z" comes out 4 times; in the third row 00
  // gives "a", 80 is skipped and FF gives "b" twice. A row passes only if it fills the width
  // exactly and uses up its packed bytes: a trailing no-op already fails.
  struct Case {
    const char* what;
    // The literals are split after each escape because a following letter such as "a" would be
    // read as another hex digit. The explicit lengths keep zero bytes in the string.
    std::string packed;
    size_t width;
    bool ok;
    std::string row;
  } cases[] = {
      {"literal", std::string("\x02" "abc", 4), 3, true, "abc"},
      {"repeat", std::string("\xFD" "z", 2), 4, true, "zzzz"},
      {"no-op in the middle", std::string("\x00" "a" "\x80" "\xFF" "b", 5), 3, true, "abb"},
      {"run overshoots by one", std::string("\xFC" "z", 2), 4, false, ""},
      {"literal overshoots", std::string("\x04" "abcde", 6), 4, false, ""},
      {"ends early", std::string("\x01" "a", 2), 2, false, ""},
      {"bytes left over", std::string("\x01" "ab" "\x80", 4), 2, false, ""},
      {"literal cut short", std::string("\x05" "ab", 3), 6, false, ""},
      {"run without its byte", std::string("\xFE", 1), 3, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string row(c.width, '\0');
    EXPECT_EQ(KIVPSDUnpackBitsRow(reinterpret_cast<const uint8_t*>(c.packed.data()), c.packed.size(),
                                  reinterpret_cast<uint8_t*>(row.data()), c.width),
              c.ok);
    // After a failure the contents of the row are not specified, so only good rows are compared.
    if (c.ok) {
      EXPECT_EQ(row, c.row);
    }
  }
}

TEST(PSDModule, RLECompositeDecodesAndBadRowsFail) {
  PSDFile f;
  f.width = 3;
  f.height = 1;
  f.compression = 1;
  // One row per channel: FE repeats 10 three times, 02 copies 20 21 22, and FE repeats 30 three
  // times. Pixel 2 therefore reads 10, 22, 30, and its green value shows that the literal is not
  // shifted.
  f.data = RLEData({std::string("\xFE\x10", 2), std::string("\x02\x20\x21\x22", 4), std::string("\xFE\x30", 2)});
  KIVMacBitmap bitmap;
  ASSERT_EQ(DecodeBuilt(f, bitmap), 0);
  const RGB p = PixelAt(bitmap, 2, 0);
  EXPECT_EQ(p.r, 0x10);
  EXPECT_EQ(p.g, 0x22);
  EXPECT_EQ(p.b, 0x30);

  // A run one byte too long for the row.
  f.data = RLEData({std::string("\xFD\x10", 2), std::string("\x02\x20\x21\x22", 4), std::string("\xFE\x30", 2)});
  KIVMacBitmap bad;
  // A row that does not unpack to the width gives 10; sizes that do not fit the file give 5, as in
  // the two cases below.
  EXPECT_EQ(DecodeBuilt(f, bad), 10);

  // Counts that claim more packed bytes than the file holds are not believed.
  f.data = U16(60000) + U16(4) + U16(2) + std::string("\xFE\x10\x02\x20\x21\x22\xFE\x30", 8);
  // The counts add up to 60006 bytes and only 8 follow.
  EXPECT_EQ(DecodeBuilt(f, bad), 5);
  // A count table cut short.
  f.data = U16(2);
  // One row in three channels needs three counts, 6 bytes; the file ends after 2.
  EXPECT_EQ(DecodeBuilt(f, bad), 5);
}

TEST(PSDModule, RawCompositeSizesAreChecked) {
  PSDFile f;  // 2 x 2 RGB needs 12 bytes
  f.data = std::string(11, '\x40');
  KIVMacBitmap bitmap;
  // One byte short is an error and not a partly filled picture.
  EXPECT_EQ(DecodeBuilt(f, bitmap), 5);
  f.data += '\x40';
  EXPECT_EQ(DecodeBuilt(f, bitmap), 0);
}

TEST(PSDModule, ColourModes) {
  // The data is planar and each picture is 2 x 1, so a channel's first sample sits at the start of
  // its plane: 01 02 03 04 05 06 07 08 with four channels gives 1, 3, 5 and an unused 7. CMYK is
  // stored inverted, FF meaning no ink: FF 80 00 with black 80 gives 255 * 128 / 255 = 128, then
  // 128 * 128 / 255 = 64, then 0. In Lab, 80 is the neutral point of the two colour channels.
  struct Case {
    const char* what;
    uint16_t mode, channels, bits;
    std::string colorData, data;
    RGB first;
  };
  // The palette is planar too: 256 reds, then the greens, then the blues. Entry 5 is therefore
  // spread over offsets 5, 261 and 517.
  std::string palette(768, '\0');
  palette[5] = char(200);
  palette[256 + 5] = char(100);
  palette[512 + 5] = char(50);
  const Case cases[] = {
      {"grey", 1, 1, 8, "", std::string("\x80\x00", 2), {0x80, 0x80, 0x80}},
      {"grey 16", 1, 1, 16, "", std::string("\xFF\xFF\x00\x00", 4), {255, 255, 255}},
      {"RGB 16", 3, 3, 16, "", std::string("\x80\x80\x00\x00\x40\x40\x00\x00\x01\x01\x00\x00", 12), {128, 64, 1}},
      {"RGB, alpha ignored", 3, 4, 8, "", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), {1, 3, 5}},
      {"CMYK no ink", 4, 4, 8, "", std::string(8, '\xFF'), {255, 255, 255}},
      {"CMYK full black", 4, 4, 8, "", std::string("\x20\x00\x40\x00\x60\x00\x00\x00", 8), {0, 0, 0}},
      {"CMYK half", 4, 4, 8, "", std::string("\xFF\x00\x80\x00\x00\x00\x80\x00", 8), {128, 64, 0}},
      {"CMYK 16", 4, 4, 16, "", std::string("\xFF\xFF\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF\x00\x00", 16),
       {255, 0, 0}},
      {"indexed", 2, 1, 8, palette, std::string("\x05\x00", 2), {200, 100, 50}},
      {"Lab white", 9, 3, 8, "", std::string("\xFF\x00\x80\x00\x80\x00", 6), {255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PSDFile f;
    f.width = 2;
    f.height = 1;
    f.mode = c.mode;
    f.channels = c.channels;
    f.bits = c.bits;
    f.colorData = c.colorData;
    f.data = c.data;
    KIVMacBitmap bitmap;
    ASSERT_EQ(DecodeBuilt(f, bitmap), 0);
    const RGB p = PixelAt(bitmap, 0, 0);
    EXPECT_NEAR(p.r, c.first.r, 1);
    EXPECT_NEAR(p.g, c.first.g, 1);
    EXPECT_NEAR(p.b, c.first.b, 1);
  }
}

TEST(PSDModule, PaletteOfTheWrongLengthFails) {
  PSDFile f;
  f.mode = 2;
  f.channels = 1;
  f.colorData = std::string(767, '\0');
  // A complete 2 x 2 plane, so the palette, one byte short of 768, is the only thing that can
  // fail. The plain 5 shows that the describe step had accepted the file.
  f.data = std::string(4, '\0');
  KIVMacBitmap bitmap;
  EXPECT_EQ(DecodeBuilt(f, bitmap), 5);
}

TEST(PSDModule, SixteenBitRLEIsNotDecoded) {
  PSDFile f;
  f.width = 1;
  f.height = 1;
  f.channels = 1;
  f.mode = 1;
  f.bits = 16;
  f.compression = 1;
  // The row is valid PackBits: 01 copies two bytes, exactly one 16-bit sample. The failure is
  // therefore due to the depth and not to damaged data.
  f.data = RLEData({std::string("\x01\x12\x34", 3)});
  KIVMacBitmap bitmap;
  EXPECT_EQ(DecodeBuilt(f, bitmap), 10);
}

TEST(PSDModule, TargetSizeScalesUpAndDown) {
  PSDFile f;
  f.width = 4;
  f.height = 2;
  f.channels = 1;
  f.mode = 1;
  // A flat grey, so resampling in either direction has to leave the value as it is, up to the last
  // corner of the enlarged picture.
  f.data = std::string(8, '\x99');
  KIVMacBitmap up;
  ASSERT_EQ(DecodeBuilt(f, up, 40), 0);
  // The longer side takes the target and the other follows in proportion: 4 x 2 becomes 40 x 20
  // here, and 2 x 1 for target 2 below.
  EXPECT_EQ(up.width, 40);
  EXPECT_EQ(up.height, 20);
  EXPECT_EQ(PixelAt(up, 39, 19).g, 0x99);
  KIVMacBitmap down;
  ASSERT_EQ(DecodeBuilt(f, down, 2), 0);
  EXPECT_EQ(down.width, 2);
  EXPECT_EQ(down.height, 1);
}

TEST(PSDModule, BrokenThumbnailIsForgotten) {
  PSDFile f;
  // A 28-byte thumbnail header that is consistent in itself: 16 x 16 pixels, 48 bytes per row, 48
  // * 16 = 768 bytes unpacked, 20 bytes packed. Only the 20 bytes behind it are not a JPEG.
  std::string thumb = U32(1) + U32(16) + U32(16) + U32(48) + U32(768) + U32(20) + U16(24) + U16(1) + "not a jpeg!!";
  thumb.resize(28 + 20, 'x');
  f.resources = Resource(1036, thumb);
  f.data = std::string(12, '\0');
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, f.Write()), 0);
  // Describing accepts the thumbnail by its header; the bad data shows only when it is decoded.
  ASSERT_NE(rec.thumbJPEGOffset, 0u);
  KIVMacBitmap bitmap;
  KIVPrefs prefs;
  EXPECT_EQ(KIVPSDLoadThumbnail(&prefs, &rec, &bitmap, 64), 13);
  // The failed decode clears the offset in the record. The second call then has no thumbnail to
  // try and must still give the same status.
  EXPECT_EQ(rec.thumbJPEGOffset, 0u);
  EXPECT_EQ(KIVPSDLoadThumbnail(&prefs, &rec, &bitmap, 64), 13);
}

// The id of the resource whose "8BIM" is at `pos`.
uint16_t IDAt(const std::string& path, uint32_t pos) {
  // Reads the file again, so it sees what was written and not what the record says. The casts to
  // uint8_t stop a byte such as ED, the low half of 1261, from being sign-extended into the high
  // byte.
  const std::string bytes = sktest::ReadFile(path);
  return uint16_t((uint8_t(bytes[pos + 4]) << 8) | uint8_t(bytes[pos + 5]));
}

TEST(PSDModule, MaskAndUnmaskRewriteIdsInPlace) {
  PSDFile f;
  std::string profile(128, '\0');
  std::memcpy(&profile[36], "acsp", 4);
  // The IPTC data is one caption entry: marker 1C, record 2, dataset 78 hex = 120, length 2, "hi".
  // Its 7 bytes also put a padded block in front of the other two.
  f.resources = Resource(1028, std::string("\x1C\x02\x78\x00\x02hi", 7)) + Resource(1060, "<x:xmpmeta/>") +
                Resource(1039, profile);
  f.data = std::string(12, '\0');
  const std::string path = f.Write();
  const std::string before = sktest::ReadFile(path);
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, path), 0);
  // Kept aside because describing the file again overwrites the record.
  const uint32_t iptcPos = rec.iptcResourceOffset, xmpPos = rec.xmpResourceOffset, iccPos = rec.iccResourceOffset;
  ASSERT_TRUE(iptcPos && xmpPos && iccPos);

  KIVPrefs prefs;
  // The first flag selects masking or unmasking, the last three select IPTC, XMP and ICC. Masking
  // changes only the ids, 1028 to 1261, 1060 to 5156 and 1039 to 5135, so positions and file size
  // stay.
  ASSERT_EQ(KIVPSDMaskUnmask(&prefs, &rec, true, false, true, true, true), 0);
  EXPECT_EQ(IDAt(path, iptcPos), 1261);
  EXPECT_EQ(IDAt(path, xmpPos), 5156);
  EXPECT_EQ(IDAt(path, iccPos), 5135);
  EXPECT_EQ(sktest::ReadFile(path).size(), before.size());

  // The record has to be refreshed before unmasking: the same positions must now turn up in the
  // masked fields, with the plain IPTC offset at zero.
  ASSERT_EQ(Describe(rec, path), 0);
  EXPECT_EQ(rec.iptcDataOffset, 0u);
  EXPECT_EQ(rec.maskedIPTCResourceOffset, iptcPos);
  EXPECT_EQ(rec.maskedXMPResourceOffset, xmpPos);
  EXPECT_EQ(rec.maskedICCResourceOffset, iccPos);
  ASSERT_EQ(KIVPSDMaskUnmask(&prefs, &rec, false, false, true, true, true), 0);
  // Unmasking is an exact inverse, down to the last byte.
  EXPECT_EQ(sktest::ReadFile(path), before);
}

TEST(PSDModule, MaskingIsRefusedWhenBothFormsExist) {
  PSDFile f;
  // Renaming 1028 here would leave two resources with id 1261, and a later unmask could not tell
  // them apart.
  f.resources = Resource(1028, std::string("\x1C\x02\x78\x00\x02hi", 7)) +
                Resource(1261, std::string("\x1C\x02\x78\x00\x02ho", 7));
  f.data = std::string(12, '\0');
  const std::string path = f.Write();
  const std::string before = sktest::ReadFile(path);
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, path), 0);
  KIVPrefs prefs;
  // Starts as true so that the false checked below must have been written by the call.
  bool can = true;
  ASSERT_EQ(KIVPSDCanMaskUnmask(&prefs, &rec, true, false, false, &can), 0);
  EXPECT_FALSE(can);
  EXPECT_EQ(KIVPSDMaskUnmask(&prefs, &rec, true, false, true, false, false), 1);
  EXPECT_EQ(sktest::ReadFile(path), before);
  // ICC exists in neither form: nothing to change, and no error.
  ASSERT_EQ(KIVPSDCanMaskUnmask(&prefs, &rec, false, false, true, &can), 0);
  EXPECT_TRUE(can);
  EXPECT_EQ(KIVPSDMaskUnmask(&prefs, &rec, true, false, false, false, true), 0);
  EXPECT_EQ(sktest::ReadFile(path), before);
}

}  // namespace

}  // namespace psd_test
