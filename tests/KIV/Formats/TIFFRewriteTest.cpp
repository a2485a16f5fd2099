// Metadata rewrites of TIFF and TIFF-based raw files, on copies of real files: what
// exiftool and exiv2 read back, image data left byte for byte, undo back to the exact
// former bytes, metadata removal, and failures that leave the file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/FILEUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVTIFFRewrite.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMetadataLoad.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/IPTCRec.h"
#include "tests/support/TestSupport.h"

// Names of its own: the folder's test files compile together (SK_TEST_BATCH).
namespace tiff_rewrite_test {

namespace {

std::string Copy(const std::string& relative) {
  const std::string source = sktest::TestDataPath(relative);
  if (source.empty()) return std::string();
  const std::string path = sktest::MakeTempDir("rw") + "/" + relative.substr(relative.rfind('/') + 1);
  sktest::WriteFile(path, sktest::ReadFile(source));
  chmod(path.c_str(), 0644);
  return path;
}

std::string Exiftool(const std::string& path, const std::string& tag) { return sktest::ExiftoolValue(path, tag); }

// Every value exiftool finds for the tag, in all groups (raw files may hold two IIM blocks).
std::string ExiftoolAll(const std::string& path, const std::string& tag) {
  return sktest::ExiftoolValues(path, {tag}, {"-a"});
}

bool Has(const std::string& all, const std::string& value) { return all.find(value + "\n") != std::string::npos; }

std::vector<uint64_t> Numbers(const std::string& text) {
  std::vector<uint64_t> v;
  std::istringstream in(text);
  uint64_t n;
  while (in >> n) v.push_back(n);
  return v;
}

// The image data as exiftool finds it through the file's IFD0: strips or tiles.
std::string ImageBytes(const std::string& path, const std::string& file) {
  std::string out;
  for (const char* kind : {"Strip", "Tile"}) {
    const std::vector<uint64_t> offsets = Numbers(Exiftool(path, std::string("IFD0:") + kind + "Offsets#"));
    const std::vector<uint64_t> counts = Numbers(Exiftool(path, std::string("IFD0:") + kind + "ByteCounts#"));
    for (size_t i = 0; i < offsets.size() && i < counts.size(); ++i)
      if (offsets[i] + counts[i] <= file.size()) out += file.substr(offsets[i], counts[i]);
  }
  return out;
}

using sktest::FailingWrite;

class TIFFRewrite : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    prefs.rawAddIPTC = prefs.rawAddXMP = true;
  }
  void TearDown() override {
    FILESetWriteFunctionForTesting(nullptr);
    KIVCloseImage(&rec);
    KIVTerminate();
  }
  int Read(const std::string& path) {
    KIVCloseImage(&rec);
    uint32_t type = 0;
    if (int status = KIVGetType(&prefs, path.c_str(), &type, false, true)) return status;
    if (int status = KIVGetDescription(&prefs, path.c_str(), type, &rec)) return status;
    return KIVGetImageInfo(&prefs, rec, 1);
  }
  KIVLocalImageInfoRec* L() { return KIVGetLocalImageInfo(rec); }
  int Update(const std::string& caption, const std::string& byline = "Jo Byline") {
    IPTCRec iptc;
    iptc.caption = caption;
    iptc.byline = byline;
    iptc.headline = "Rewrite headline";
    iptc.keywords = "alpha";
    return KIVBasicTIFFUpdateIPTC(&prefs, rec, &iptc, nullptr, 0, true);
  }
  KIVPrefs prefs;
  KIVImageInfoRec* rec = nullptr;
};

struct RewriteCase {
  const char* file;
  bool tiff;    // a plain TIFF that libtiff (identify) must still read
  bool camera;  // a camera raw that keeps all its bytes
};

const RewriteCase kCases[] = {
    {"tiff/ExifTool_BE.tif", true, false},
    {"tiff/Canon_5D3_iptc_icc_xmp.tif", true, false},
    {"tiff/Nikon_D1X_Reagan_BE.tiff", true, false},
    {"tiff/quad-lzw_BE.tiff", true, false},
    {"tiff/tiled_uncompressed_LE.tif", true, false},
    {"tiff/16bit_RGBa_BE_exif_xmp_icc.tiff", true, false},
    {"raw/nikon/Nikon_D70_stub.nef", false, true},
    {"raw/nikon/Nikon_D7100_truncated.nef", false, true},
    {"raw/sony/Sony_SLT-A55V_truncated.arw", false, true},
    {"raw/dng/Canon_EOS_350D_converted_stub.dng", false, false},
    {"raw/canon/Canon_EOS_350D_stub.cr2", false, true},
};

}  // namespace

// IPTC and XMP read back in exiftool and exiv2; image data, and for raw files every
// former byte, stay as they were; a second update does not grow the file.
TEST_F(TIFFRewrite, WrittenMetadataReadsBackAndImageDataStays) {
  for (const RewriteCase& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string path = Copy(c.file);
    if (path.empty()) SK_MISSING_TESTDATA();
    const std::string original = sktest::ReadFile(path);
    const std::string image = ImageBytes(path, original);
    ASSERT_EQ(Read(path), 0);
    ASSERT_EQ(Update("A caption written by the rewrite"), 0);
    const std::string after = sktest::ReadFile(path);
    EXPECT_TRUE(Has(ExiftoolAll(path, "Caption-Abstract"), "A caption written by the rewrite"));
    EXPECT_TRUE(Has(ExiftoolAll(path, "By-line"), "Jo Byline"));
    EXPECT_EQ(Exiftool(path, "XMP-photoshop:Headline"), "Rewrite headline");
    EXPECT_EQ(Exiftool(path, "IFD0:ImageDescription"), "A caption written by the rewrite");
    EXPECT_EQ(Exiftool(path, "IFD0:Artist"), "Jo Byline");
    const sktest::RunResult exiv2 = sktest::Run({"exiv2", "-pi", path});
    EXPECT_NE(exiv2.out.find("A caption written by the rewrite"), std::string::npos) << exiv2.out << exiv2.err;
    EXPECT_EQ(sktest::ExiftoolOutput({"-validate", "-warning", "-a", path}).find("IFD0 pointer"),
              std::string::npos);
    EXPECT_TRUE(ImageBytes(path, after) == image);
    if (c.tiff) {
      EXPECT_EQ(sktest::Run({"identify", path}).exitCode, 0);
    }
    if (c.camera) {
      // A camera file keeps every byte but the first-IFD link and Nikon Capture's
      // copy of the IIM, which follows the IIM where it stands.
      ASSERT_GE(after.size(), original.size());
      std::string kept = after.substr(0, original.size());
      if (const uint32_t at = L()->captureIIMOffset; at)
        kept.replace(at, L()->captureIIMCapacity, original, at, L()->captureIIMCapacity);
      EXPECT_TRUE(kept.compare(8, original.size() - 8, original, 8, original.size() - 8) == 0);
    }
    ASSERT_EQ(Read(path), 0);
    ASSERT_EQ(Update("A second, longer caption written by the rewrite"), 0);
    EXPECT_TRUE(Has(ExiftoolAll(path, "Caption-Abstract"), "A second, longer caption written by the rewrite"));
    EXPECT_LE(sktest::ReadFile(path).size(), after.size() + 64);
  }
}

// A raw file's revertible update is undone to the exact former bytes.
TEST_F(TIFFRewrite, UndoRestoresTheExactBytes) {
  for (const char* file : {"raw/nikon/Nikon_D70_stub.nef", "raw/sony/Sony_SLT-A55V_truncated.arw",
                           "tiff/ExifTool_BE.tif"}) {
    SCOPED_TRACE(file);
    const std::string path = Copy(file);
    if (path.empty()) SK_MISSING_TESTDATA();
    const std::string original = sktest::ReadFile(path);
    ASSERT_EQ(Read(path), 0);
    // A new by-line entry makes even the plain TIFF's rewrite revertible.
    IPTCRec iptc;
    iptc.caption = "undo me";
    iptc.byline = "A new artist entry";
    ASSERT_EQ(KIVBasicTIFFUpdateIPTC(&prefs, rec, &iptc, nullptr, 0, true), 0);
    ASSERT_NE(sktest::ReadFile(path), original);
    ASSERT_EQ(Read(path), 0);
    ASSERT_EQ(KIVBasicTIFFUndoSaveIPTC(&prefs, rec, false), 0);
    if (std::string(file).find("tiff/") == 0) {
      // The plain TIFF's in-place blocks stay rewritten; its former IFD0 is in force again.
      EXPECT_EQ(sktest::ReadFile(path).size(), original.size());
      EXPECT_EQ(sktest::ReadFile(path).substr(0, 8), original.substr(0, 8));
    } else {
      EXPECT_TRUE(sktest::ReadFile(path) == original);
    }
    // Nothing more to undo.
    ASSERT_EQ(Read(path), 0);
    const std::string undone = sktest::ReadFile(path);
    EXPECT_EQ(KIVBasicTIFFUndoSaveIPTC(&prefs, rec, false), 0);
    EXPECT_TRUE(sktest::ReadFile(path) == undone);
  }
}

// Nikon Capture keeps a copy of the IIM in its edit data (exiftool's IPTC2): the copy
// follows each rewrite where it stands and goes back with the undo; a copy that no
// longer mirrors the IIM, or an IIM too long for it, stays as it is.
TEST_F(TIFFRewrite, NikonCaptureCopyOfTheIIMFollowsIt) {
  struct Case {
    const char* name;
    bool tamper;  // the copy no longer mirrors the IIM
    size_t captionLength;
    bool follows;
  };
  for (const Case& c : {Case{"mirror", false, 20, true}, Case{"tampered copy", true, 20, false},
                        Case{"too long for the copy", false, 200, false}}) {
    SCOPED_TRACE(c.name);
    const std::string path = Copy("raw/nikon/Nikon_D70_stub.nef");
    if (path.empty()) SK_MISSING_TESTDATA();
    ASSERT_EQ(Read(path), 0);
    const uint32_t at = L()->captureIIMOffset, capacity = L()->captureIIMCapacity;
    ASSERT_NE(at, 0u);
    ASSERT_EQ(capacity, 166u);
    std::string original = sktest::ReadFile(path);
    ASSERT_EQ(original.compare(at, 7, "\x1C\x02\0\0\x02\0\x04", 7), 0);
    if (c.tamper) {
      original[at + original.substr(at, capacity).find("Kingston")] = 'Q';
      sktest::WriteFile(path, original);
      ASSERT_EQ(Read(path), 0);
    }
    for (const char* round : {"first", "second"}) {
      SCOPED_TRACE(round);
      const std::string caption = std::string(round) + " " + std::string(c.captionLength, 'c');
      ASSERT_EQ(Update(caption), 0);
      const std::string now = sktest::ReadFile(path);
      EXPECT_TRUE(Has(ExiftoolAll(path, "IPTC:Caption-Abstract"), caption));
      const std::string copies = ExiftoolAll(path, "IPTC2:Caption-Abstract");
      if (c.follows) {
        EXPECT_TRUE(Has(copies, caption)) << copies;
        EXPECT_FALSE(Has(copies, "A caption")) << copies;
        // In its own record, zero-filled: what follows it stays where it was.
        EXPECT_EQ(now[at + capacity - 1], '\0');
        EXPECT_TRUE(now.compare(at + capacity, original.size() - at - capacity, original, at + capacity,
                                original.size() - at - capacity) == 0);
      } else {
        EXPECT_TRUE(now.compare(at, capacity, original, at, capacity) == 0) << "the copy changed";
      }
      ASSERT_EQ(Read(path), 0);
    }
    ASSERT_EQ(KIVBasicTIFFUndoSaveIPTC(&prefs, rec, false), 0);
    EXPECT_TRUE(sktest::ReadFile(path) == original) << "the undo gives the former bytes";
  }
}

// A failed write leaves the file byte for byte as it was, also when an earlier
// revertible rewrite had to be undone first.
TEST_F(TIFFRewrite, FailedWriteLeavesTheFileAsItWas) {
  const std::string path = Copy("raw/nikon/Nikon_D70_stub.nef");
  if (path.empty()) SK_MISSING_TESTDATA();
  const std::string original = sktest::ReadFile(path);
  ASSERT_EQ(Read(path), 0);
  FILESetWriteFunctionForTesting(FailingWrite);
  EXPECT_EQ(Update("never written"), 5);
  EXPECT_TRUE(sktest::ReadFile(path) == original);
  FILESetWriteFunctionForTesting(nullptr);
  ASSERT_EQ(Update("first caption"), 0);
  const std::string first = sktest::ReadFile(path);
  ASSERT_EQ(Read(path), 0);
  FILESetWriteFunctionForTesting(FailingWrite);
  EXPECT_EQ(Update("second caption"), 5);
  FILESetWriteFunctionForTesting(nullptr);
  EXPECT_TRUE(sktest::ReadFile(path) == first);
  EXPECT_TRUE(Has(ExiftoolAll(path, "Caption-Abstract"), "first caption"));
}

// Without leave to grow, a rewrite that needs new IFD0 entries changes nothing.
TEST_F(TIFFRewrite, GrowingRefusedLeavesTheFile) {
  const std::string path = Copy("tiff/quad-lzw_BE.tiff");
  if (path.empty()) SK_MISSING_TESTDATA();
  const std::string original = sktest::ReadFile(path);
  ASSERT_EQ(Read(path), 0);
  IPTCRec iptc;
  iptc.caption = "needs an entry";
  EXPECT_EQ(KIVBasicTIFFUpdateIPTC(&prefs, rec, &iptc, nullptr, 0, false), kTIFFErrGrowNotAllowed);
  EXPECT_TRUE(sktest::ReadFile(path) == original);
}

// Saving the same record again first undoes the earlier rewrite, so the file never
// grows.
TEST_F(TIFFRewrite, RepeatedUpdateGivesTheSameBytes) {
  for (const char* file : {"tiff/ExifTool_BE.tif", "raw/sony/Sony_SLT-A55V_truncated.arw"}) {
    SCOPED_TRACE(file);
    const std::string path = Copy(file);
    if (path.empty()) SK_MISSING_TESTDATA();
    ASSERT_EQ(Read(path), 0);
    ASSERT_EQ(Update("The same caption twice"), 0);
    const std::string before = sktest::ReadFile(path);
    ASSERT_EQ(Read(path), 0);
    ASSERT_EQ(Update("The same caption twice"), 0);
    const std::string after = sktest::ReadFile(path);
    // Same length and structure; the XMP packet may carry a fresh metadata date.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, 8), before.substr(0, 8));
  }
}

// A packet of control and stray bytes from end to end, which does not parse: the
// update writes the IIM and leaves the packet's bytes as they were.
TEST_F(TIFFRewrite, UnreadablePacketOfControlBytesIsLeft) {
  const std::string original =
      sktest::ReadFile(sktest::FixturePath("slow-xmp-parse/tiff-packet-split-by-control-bytes.tif"));
  ASSERT_FALSE(original.empty());
  const std::string path = sktest::MakeTempDir("rw") + "/control.tif";
  sktest::WriteFile(path, original);
  ASSERT_EQ(Read(path), 0);
  const uint32_t xmpOffset = L()->xmpOffset, xmpLength = L()->xmpLength;
  ASSERT_GT(xmpLength, 90000u);
  EXPECT_EQ(Update("Caption over a bad packet"), 0);
  const std::string after = sktest::ReadFile(path);
  EXPECT_EQ(after.size(), 96886u);
  EXPECT_EQ(after.substr(xmpOffset, xmpLength), original.substr(xmpOffset, xmpLength));
  ASSERT_EQ(Read(path), 0);
  IPTCRec read;
  ASSERT_EQ(KIVLoadIPTC(&prefs, rec, &read, false, nullptr), 0);
  EXPECT_EQ(read.caption, "Caption over a bad packet");
}

// A little-endian TIFF of 2x2 grey pixels with a Software text of 40 bytes at
// `textAt`; the strip claims `stripLength` bytes. The file is 178 bytes long.
std::string SmallTIFF(uint32_t textAt, uint32_t stripLength) {
  std::string f("II*\0\x08\0\0\0", 8);
  const uint16_t entries[][3] = {{256, 3, 2}, {257, 3, 2}, {258, 3, 8},  {259, 3, 1},          {262, 3, 1},
                                 {273, 4, 134}, {277, 3, 1}, {278, 3, 2}, {279, 4, 0 /* stripLength */}, {305, 2, 0}};
  std::string ifd(2 + 12 * 10 + 4, '\0');
  auto* p = reinterpret_cast<uint8_t*>(ifd.data());
  EXIFPutUShort(p, 10, false);
  for (int i = 0; i < 10; ++i) {
    uint8_t* e = p + 2 + 12 * i;
    const bool text = entries[i][0] == 305;
    EXIFPutUShort(e, entries[i][0], false);
    EXIFPutUShort(e + 2, entries[i][1], false);
    EXIFPutULong(e + 4, text ? 40 : 1, false);
    const uint32_t value = text ? textAt : entries[i][0] == 279 ? stripLength : entries[i][2];
    if (entries[i][1] == 3)
      EXIFPutUShort(e + 8, uint16_t(value), false);
    else
      EXIFPutULong(e + 8, value, false);
  }
  std::string software = "A program that wrote this small file";
  software.resize(40, '\0');
  return f + ifd + std::string("\x10\x40\x80\xC0", 4) + software;  // the text at 138
}

// A save appends its blocks at the end of the file's data. Where a value of the
// file's directories (a text, the strip) reaches a little past that end, the appended
// bytes would become it: where no reader could read it before, every reader would
// read the save's bytes as that value. The save refuses in words and changes no byte.
// A value far past the end stays unreadable after the save, as it was: it is written.
TEST_F(TIFFRewrite, ValueThatAppendedBlocksWouldBecomeIsRefused) {
  struct Case {
    const char* name;
    uint32_t textAt, stripLength;
    int status;
    const char* software;  // what exiftool reads as IFD0:Software afterwards
  };
  const Case cases[] = {
      {"sound", 138, 4, 0, "A program that wrote this small file"},
      {"a text a little past the end", 160, 4, kTIFFErrValuePastEnd, ""},
      {"a strip a little past the end", 138, 60, kTIFFErrValuePastEnd, "A program that wrote this small file"},
      {"a text far past the end", 1u << 24, 4, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = sktest::MakeTempDir("past") + "/small.tif";
    const std::string original = SmallTIFF(c.textAt, c.stripLength);
    ASSERT_EQ(original.size(), 178u);
    sktest::WriteFile(path, original);
    chmod(path.c_str(), 0644);
    ASSERT_EQ(Read(path), 0);
    EXPECT_EQ(Update("A caption for the small file"), c.status);
    EXPECT_EQ(Exiftool(path, "IFD0:Software"), c.software);
    if (c.status) {
      EXPECT_TRUE(sktest::ReadFile(path) == original) << "a refusal changed the file";
      const std::string words = KIVStatusText(c.status);
      EXPECT_NE(words.find("points past the end of the file"), std::string::npos) << words;
    } else {
      // (exiftool stops reading IFD0 at a value it cannot read: the program reads it back.)
      ASSERT_EQ(Read(path), 0);
      IPTCRec read;
      ASSERT_EQ(KIVLoadIPTC(&prefs, rec, &read, false, nullptr), 0);
      EXPECT_EQ(read.caption, "A caption for the small file");
      // Only the link to IFD0 changes of the former bytes: the rest is appended.
      EXPECT_TRUE(sktest::ReadFile(path).substr(8, 170) == original.substr(8));
    }
  }
}

struct DeleteCase {
  bool exif, iptc, xmp, description, artist, icc;
  const char* gone;  // exiftool tag that must be absent afterwards
  const char* kept;  // one that must stay
};

// Each kind of metadata removed from a written file, IFD0 in place, length kept.
TEST_F(TIFFRewrite, DeleteMetadataTable) {
  const DeleteCase cases[] = {
      {false, true, false, false, false, false, "IPTC:Caption-Abstract", "XMP-photoshop:Headline"},
      {false, false, true, false, false, false, "XMP-photoshop:Headline", "IPTC:Caption-Abstract"},
      {false, false, false, true, false, false, "IFD0:ImageDescription", "IFD0:Artist"},
      {false, false, false, false, true, false, "IFD0:Artist", "IFD0:ImageDescription"},
      {true, false, false, false, false, false, "ExifIFD:ExposureTime", "IPTC:Caption-Abstract"},
      {false, true, true, true, true, false, "IFD0:Artist", "IFD0:ImageWidth"},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.gone);
    const std::string path = Copy("tiff/Nikon_D1X_Reagan_BE.tiff");
    if (path.empty()) SK_MISSING_TESTDATA();
    const std::string original = sktest::ReadFile(path);
    const std::string image = ImageBytes(path, original);
    ASSERT_EQ(Read(path), 0);
    ASSERT_EQ(Update("A caption to delete later"), 0);
    ASSERT_FALSE(Exiftool(path, c.gone).empty());
    ASSERT_EQ(Read(path), 0);
    const std::string before = sktest::ReadFile(path);
    ASSERT_EQ(KIVBasicTIFFDeleteMetadata(&prefs, rec, c.exif, c.iptc, c.xmp, c.description, c.artist, c.icc, false), 0);
    const std::string after = sktest::ReadFile(path);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(4, 4), before.substr(4, 4));
    EXPECT_EQ(Exiftool(path, c.gone), "");
    EXPECT_NE(Exiftool(path, c.kept), "");
    EXPECT_TRUE(ImageBytes(path, after) == image);
    EXPECT_EQ(sktest::Run({"identify", path}).exitCode, 0);
  }
}

// The IFD walk refuses IFDs outside the bytes, empty ones and endless counts.
TEST(TIFFRewriteIFD, ReadIFDChecksItsBounds) {
  std::string file(64, '\0');
  file[0] = file[1] = 'M';
  EXIFPutUShort(&file[8], 2, true);
  EXIFPutUShort(&file[10], 256, true);
  EXIFPutUShort(&file[22], 0, true);  // an empty entry at the end is dropped
  const std::string path = sktest::MakeTempDir("ifd") + "/f.tif";
  sktest::WriteFile(path, file);
  VTFILE* f = vtfopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> ifd;
  EXPECT_EQ(KIVBasicTIFFReadIFD(f, 8, 64, true, true, ifd), 0);
  EXPECT_EQ(EXIFGetUShort(ifd.data(), true), 1);
  EXPECT_EQ(ifd.size(), 2u + 12 + 4);
  EXPECT_EQ(KIVBasicTIFFReadIFD(f, 8, 20, true, false, ifd), 10);   // runs past the end
  EXPECT_EQ(KIVBasicTIFFReadIFD(f, 30, 64, true, false, ifd), 10);  // count 0
  EXPECT_EQ(KIVBasicTIFFReadIFD(f, 4, 64, true, false, ifd), 10);   // inside the header
  EXPECT_EQ(KIVBasicTIFFReadIFD(f, 0xFFFFFFF0u, 64, true, false, ifd), 10);
  vtfclose(f);
}

}  // namespace tiff_rewrite_test
