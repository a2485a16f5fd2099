// The TIFF structure layer on small TIFF files built here byte by byte, in both byte
// orders: the strip thumbnail, IPTC/XMP/ICC reads with their damaged forms (offsets
// past the end, counts larger than the file, IFD loops), masking by renaming tags,
// the in-memory IFD, the undo header and showing the camera's IFD0.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVTIFF.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/IPTCRec.h"
#include "tests/support/TestSupport.h"

// Names of its own: the folder's test files compile together (SK_TEST_BATCH).
namespace tiff_structure_test {

namespace {

// A TIFF file in the making: IFD0 at offset 8, IFD1 behind it, then the values.
struct Entry {
  uint16_t tag, type;
  uint32_t count;
  std::string data;   // value bytes; stored inline when 4 bytes or fewer
  uint32_t raw = 0;   // used when data is empty: the value field itself
};

class TIFFBuilder {
 public:
  explicit TIFFBuilder(bool be) : mBE(be) {}
  void Add(int ifd, uint16_t tag, uint16_t type, uint32_t count, uint32_t raw) {
    mIFD[ifd][tag] = Entry{tag, type, count, std::string(), raw};
  }
  void AddData(int ifd, uint16_t tag, uint16_t type, uint32_t count, const std::string& data) {
    mIFD[ifd][tag] = Entry{tag, type, count, data};
  }
  void Short(int ifd, uint16_t tag, uint16_t v) { Add(ifd, tag, kEXIFTypeShort, 1, v); }
  // Overrides: a next-IFD link of IFD1 (a loop), or a raw IFD0 offset in the header.
  uint32_t ifd1NextOverride = 0;
  bool linkIFD1 = true;
  std::string Build(uint32_t* ifd1Pos = nullptr, std::map<uint16_t, uint32_t>* dataPos = nullptr) const {
    const uint32_t n0 = mIFD[0].size(), n1 = mIFD[1].size();
    const uint32_t ifd0 = 8, ifd1 = ifd0 + 2 + 12 * n0 + 4;
    uint32_t data = ifd1 + (n1 ? 2 + 12 * n1 + 4 : 0);
    std::string out(data, '\0');
    auto put16 = [&](uint32_t at, uint16_t v) { EXIFPutUShort(&out[at], v, mBE); };
    auto put32 = [&](uint32_t at, uint32_t v) { EXIFPutULong(&out[at], v, mBE); };
    out[0] = out[1] = mBE ? 'M' : 'I';
    put16(2, 42);
    put32(4, ifd0);
    for (int i = 0; i < 2; ++i) {
      const uint32_t at = i == 0 ? ifd0 : ifd1;
      if (i == 1 && !n1) break;
      put16(at, uint16_t(mIFD[i].size()));
      uint32_t e = at + 2;
      for (const auto& [tag, entry] : mIFD[i]) {
        put16(e, tag);
        put16(e + 2, entry.type);
        put32(e + 4, entry.count);
        if (entry.data.empty()) {
          if (entry.type == kEXIFTypeShort && entry.count == 1) put16(e + 8, uint16_t(entry.raw));
          else put32(e + 8, entry.raw);
        } else if (entry.data.size() <= 4) {
          std::memcpy(&out[e + 8], entry.data.data(), entry.data.size());
        } else {
          put32(e + 8, data);
          if (dataPos) (*dataPos)[tag] = data;
          out += entry.data;
          if (out.size() & 1) out += '\0';
          data = uint32_t(out.size());
        }
        e += 12;
      }
      const uint32_t next = i == 0 ? (n1 && linkIFD1 ? ifd1 : 0) : ifd1NextOverride;
      put32(e, next);
    }
    if (ifd1Pos) *ifd1Pos = ifd1;
    // Files shorter than the header probe are refused; pad like a pixel strip.
    if (out.size() < 64) out.resize(64, '\0');
    return out;
  }

 private:
  bool mBE;
  std::map<uint16_t, Entry> mIFD[2];
};

// A 4 x 2 RGB main image and, in IFD1, a 3 x 2 RGB strip thumbnail.
TIFFBuilder BasicFile(bool be, const std::string& thumbPixels) {
  TIFFBuilder b(be);
  b.Short(0, 256, 4);
  b.Short(0, 257, 2);
  b.Short(0, 262, 2);
  b.Short(0, 274, 6);
  b.Short(0, 277, 3);
  b.Short(1, 256, 3);
  b.Short(1, 257, 2);
  b.AddData(1, 258, kEXIFTypeShort, 3, std::string(be ? "\0\x08\0\x08\0\x08" : "\x08\0\x08\0\x08\0", 6));
  b.Short(1, 259, 1);
  b.Short(1, 262, 2);
  b.AddData(1, 273, kEXIFTypeUndefined, uint32_t(thumbPixels.size()), thumbPixels);
  return b;
}

std::string WriteFixture(const std::string& name, const std::string& bytes) {
  const std::string path = sktest::MakeTempDir("tiff") + "/" + name;
  sktest::WriteFile(path, bytes);
  return path;
}

int Describe(KIVLocalImageInfoRec& rec, const std::string& path) {
  rec.SetPath(path);
  rec.typeCode = kKIVTIFFType;
  int64_t size = 0;
  VTFileGetSize(path.c_str(), &size);
  rec.dataForkSize = uint64_t(size);
  KIVPrefs prefs;
  return KIVTIFFGetImageInfo(&prefs, &rec, nullptr);
}

std::string Pixels(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += char(10 + i);
  return s;
}

}  // namespace

// The thumbnail's strip is written as an UNDEFINED value so the builder places it;
// the parser takes a count-1 strip offset of any pointer type as the offset itself.
TEST(TIFFStructure, BothByteOrdersGiveTheSameRecordAndThumbnail) {
  for (const bool be : {false, true}) {
    SCOPED_TRACE(be ? "MM" : "II");
    const std::string pixels = Pixels(18);
    TIFFBuilder b = BasicFile(be, pixels);
    std::map<uint16_t, uint32_t> pos;
    std::string bytes = b.Build(nullptr, &pos);
    // Turn the placed strip into a LONG strip offset, as real files have it.
    uint32_t ifd1 = 0;
    b.Build(&ifd1);
    const uint32_t entry273 = ifd1 + 2 + 12 * 5;
    EXIFPutUShort(&bytes[entry273 + 2], kEXIFTypeLong, be);
    EXIFPutULong(&bytes[entry273 + 4], 1, be);
    const std::string path = WriteFixture(be ? "mm.tif" : "ii.tif", bytes);

    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Describe(rec, path), 0);
    EXPECT_EQ(rec.bigEndian, be);
    EXPECT_EQ(rec.imageWidth, 4);
    EXPECT_EQ(rec.imageHeight, 2);
    EXPECT_EQ(rec.rotation, 1);
    EXPECT_EQ(rec.orientationEntryCount, 1);
    ASSERT_EQ(rec.thumbStripOffset, pos[273]);
    EXPECT_EQ(rec.thumbStripLength, 18u);
    bool have = false;
    ASSERT_EQ(KIVPluginHavePreviewOrStripThumbnail(nullptr, &rec, &have), 0);
    EXPECT_TRUE(have);

    KIVMacBitmap bm;
    ASSERT_EQ(KIVPluginLoadPreviewOrTIFFThumbnail(nullptr, &rec, &bm, 0), 0);
    ASSERT_EQ(bm.width, 3);
    ASSERT_EQ(bm.height, 2);
    const uint8_t* last = bm.firstChannel + bm.rowBytes + 2 * bm.pixelStride;
    EXPECT_EQ(last[0], 10 + 15);
    EXPECT_EQ(last[bm.channelStep], 10 + 16);
    EXPECT_EQ(last[2 * bm.channelStep], 10 + 17);

    // A strip the record claims longer than it is stops at its end; pixels beyond
    // stay black and nothing past the strip is read.
    rec.thumbStripLength = 9;
    ASSERT_EQ(KIVBasicTIFFLoadThumbnail(nullptr, &rec, &bm), 0);
    EXPECT_EQ(bm.firstChannel[2 * bm.pixelStride], 10 + 6);
    EXPECT_EQ(bm.firstChannel[bm.rowBytes + 2 * bm.pixelStride], 0);
  }
}

TEST(TIFFStructure, DamagedStructuresEndInAStatus) {
  KIVPrefs prefs;
  struct Case {
    const char* name;
    std::string bytes;
    int status;
  };
  std::string good = BasicFile(false, Pixels(18)).Build();
  std::string ifdPastEnd = good;
  EXIFPutULong(&ifdPastEnd[4], 0x7FFFFFF0, false);
  std::string hugeCount = good;
  EXIFPutUShort(&hugeCount[8], 0xFFFF, false);
  std::string badMagic = good;
  badMagic[0] = 'X';
  const Case cases[] = {
      {"short", good.substr(0, 40), kKIVFileError},
      {"ifd-past-end", ifdPastEnd, kKIVBadFormat},
      {"count-larger-than-file", hugeCount, kKIVBadFormat},
      {"not-tiff", badMagic, kKIVBadFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KIVLocalImageInfoRec rec;
    EXPECT_EQ(Describe(rec, WriteFixture(std::string(c.name) + ".tif", c.bytes)), c.status);
  }

  // IFD1 linking back to IFD0 (a loop) and an XMP value past the end.
  TIFFBuilder b = BasicFile(true, Pixels(18));
  b.ifd1NextOverride = 8;
  b.Add(0, kTIFFTagXMP, kEXIFTypeUndefined, 100, 0x00FFFFFF);
  KIVLocalImageInfoRec rec;
  ASSERT_EQ(Describe(rec, WriteFixture("loop.tif", b.Build())), 0);
  EXPECT_EQ(rec.imageWidth, 4);
  EXPECT_EQ(rec.xmpOffset, 0u);
  EXPECT_NE(rec.xmpEntryPos, 0u);
  uint8_t* data = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(KIVBasicTIFFLoadXMP(&rec, &data, &length, nullptr), 0);
  EXPECT_EQ(data, nullptr);
  // The sktool walk names the loop instead of following it.
  const sktest::RunResult r =
      sktest::Run({sktest::SktoolPath(), "tiff-info", WriteFixture("loop2.tif", b.Build())});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("loops back"), std::string::npos) << r.out;
}

TEST(TIFFStructure, IPTCBlockReadsAndItsFailureIsRemembered) {
  const std::string iim = std::string("\x1C\x02\x00\x00\x02\x00\x04\x1C\x02\x78\x00\x05Hello", 17);
  for (const bool be : {false, true}) {
    SCOPED_TRACE(be ? "MM" : "II");
    // A LONG entry: the count in longs rounds 17 bytes up to 20, 3 more than present.
    TIFFBuilder b(be);
    b.Short(0, 256, 1);
    b.Short(0, 257, 1);
    std::map<uint16_t, uint32_t> pos;
    b.AddData(0, kTIFFTagIPTC, kEXIFTypeLong, 5, iim);
    std::string bytes = b.Build(nullptr, &pos);
    // The block ends the file (67 bytes, past the 64 of the header probe).
    bytes.resize(pos[kTIFFTagIPTC] + iim.size());
    ASSERT_GE(bytes.size(), 64u);
    KIVLocalImageInfoRec rec;
    const std::string path = WriteFixture("iptc.tif", bytes);
    ASSERT_EQ(Describe(rec, path), 0);
    ASSERT_NE(rec.iptcOffset, 0u);
    EXPECT_EQ(rec.iptcLength, 17u);  // clamped to the file by the parser
    rec.iptcLength = 20;             // as a LONG count reads
    bool iptc = false, xmp = true;
    ASSERT_EQ(KIVPluginTIFFHaveIPTC(nullptr, &rec, &iptc, &xmp), 0);
    EXPECT_TRUE(iptc);
    EXPECT_FALSE(xmp);
    IPTCRec* out = nullptr;
    ASSERT_EQ(KIVBasicTIFFLoadIPTC(nullptr, &rec, &out, nullptr), 0);
    ASSERT_NE(out, nullptr);
    delete out;
    out = nullptr;

    // Four missing bytes are too many; the record then stops trying.
    rec.iptcLength = 21;
    EXPECT_EQ(KIVBasicTIFFLoadIPTC(nullptr, &rec, &out, nullptr), kEXIFErrShortRead);
    EXPECT_TRUE(rec.iptcUnreadable);
    rec.iptcLength = 17;
    EXPECT_EQ(KIVBasicTIFFLoadIPTC(nullptr, &rec, &out, nullptr), 0);
    EXPECT_EQ(out, nullptr);
  }
}

TEST(TIFFStructure, ICCProfileSizeFieldIsRepairedOrTheProfileDropped) {
  struct Case {
    uint32_t sizeField;
    int status;
    uint32_t length;
  };
  // 0x1234'0080: garbage high bytes over the recorded 128; 100 shorter; 4096 more.
  const Case cases[] = {{0x12340080, 0, 128}, {100, 0, 100}, {128, 0, 128}, {4096, 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sizeField);
    std::string profile(128, 'p');
    EXIFPutULong(&profile[0], c.sizeField, true);
    TIFFBuilder b(false);
    b.Short(0, 256, 1);
    b.Short(0, 257, 1);
    b.AddData(0, kTIFFTagICCProfile, kEXIFTypeUndefined, 128, profile);
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Describe(rec, WriteFixture("icc.tif", b.Build())), 0);
    ASSERT_EQ(rec.profileKind, 1);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(KIVPluginTIFFLoadICCProfile(nullptr, &rec, &data, &length, nullptr), c.status);
    if (c.status == 0) {
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(length, c.length);
      EXPECT_EQ(EXIFGetULong(data, true), c.sizeField & (c.sizeField >= 65536 ? 0xFFFF : 0xFFFFFFFF));
      std::free(data);
    } else {
      EXPECT_EQ(data, nullptr);
      EXPECT_EQ(rec.profileKind, 0);
      EXPECT_EQ(rec.iccLength, 0u);
      EXPECT_EQ(KIVPluginTIFFLoadICCProfile(nullptr, &rec, &data, &length, nullptr), 1);
    }
  }
}

TEST(TIFFStructure, ClampIPTCLengthAtICCOrDate) {
  KIVLocalImageInfoRec rec;
  rec.iptcOffset = 100;
  rec.iptcLength = 100;
  rec.iccOffset = 150;
  KIVBasicTIFFClampIPTCLength(&rec);
  EXPECT_EQ(rec.iptcLength, 50u);
  rec.iccOffset = 100;  // not strictly inside
  rec.iptcLength = 100;
  rec.dateTimeValueCount = 2;
  rec.dateTimeValuePositions[0] = 300;
  rec.dateTimeValuePositions[1] = 180;
  KIVBasicTIFFClampIPTCLength(&rec);
  EXPECT_EQ(rec.iptcLength, 80u);
}

TEST(TIFFStructure, MaskingRenamesTagsAndRefusesDuplicates) {
  for (const bool be : {false, true}) {
    SCOPED_TRACE(be ? "MM" : "II");
    TIFFBuilder b(be);
    b.Short(0, 256, 1);
    b.Short(0, 257, 1);
    b.AddData(0, kTIFFTagXMP, kEXIFTypeByte, 8, "<x:xmp/>");
    b.AddData(0, kTIFFTagIPTC, kEXIFTypeByte, 8, std::string("\x1C\x02\x00\x00\x02\x00\x04\0", 8));
    const std::string path = WriteFixture("mask.tif", b.Build());
    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Describe(rec, path), 0);
    const uint32_t iptcEntry = rec.iptcEntryPos;
    ASSERT_NE(iptcEntry, 0u);
    ASSERT_EQ(KIVPluginTIFFMaskUnmask(nullptr, &rec, true, false, true, true, false), 0);
    std::string bytes = sktest::ReadFile(path);
    EXPECT_EQ(EXIFGetUShort(&bytes[iptcEntry], be), kTIFFTagMaskedIPTC);
    // A fresh read sees the masked twins and no blocks.
    KIVLocalImageInfoRec masked;
    ASSERT_EQ(Describe(masked, path), 0);
    EXPECT_EQ(masked.iptcOffset, 0u);
    EXPECT_EQ(masked.xmpOffset, 0u);
    EXPECT_EQ(masked.maskedIPTCEntryPos, iptcEntry);
    EXPECT_NE(masked.maskedXMPEntryPos, 0u);
    // Masking again changes nothing.
    EXPECT_EQ(KIVBasicTIFFMaskUnmask(&masked, true, false, true, true, false), 0);
    EXPECT_EQ(sktest::ReadFile(path), bytes);
    ASSERT_EQ(KIVBasicTIFFMaskUnmask(&masked, false, false, true, true, false), 0);
    KIVLocalImageInfoRec back;
    ASSERT_EQ(Describe(back, path), 0);
    EXPECT_EQ(back.iptcOffset, rec.iptcOffset);
    EXPECT_EQ(back.xmpOffset, rec.xmpOffset);

    // Both the real and the masked IPTC entry in IFD0: renaming would duplicate one.
    bytes = sktest::ReadFile(path);
    EXIFPutUShort(&bytes[back.xmpEntryPos], kTIFFTagMaskedIPTC, be);
    const std::string dup = WriteFixture("dup.tif", bytes);
    KIVLocalImageInfoRec both;
    ASSERT_EQ(Describe(both, dup), 0);
    bool can = true;
    ASSERT_EQ(KIVBasicTIFFCanMaskUnmask(&both, true, false, false, &can), 0);
    EXPECT_FALSE(can);
    EXPECT_EQ(KIVBasicTIFFMaskUnmask(&both, true, false, true, false, false), 1);
    EXPECT_EQ(sktest::ReadFile(dup), bytes);
  }
}

TEST(TIFFStructure, InMemoryIFDKeepsTagOrder) {
  for (const bool be : {false, true}) {
    std::vector<uint8_t> ifd(2 + 4, 0);
    EXPECT_TRUE(KIVBasicTIFFSetIFDEntry(ifd, 700, kEXIFTypeByte, 10, 1234, be));
    EXPECT_TRUE(KIVBasicTIFFSetIFDEntry(ifd, 274, kEXIFTypeShort, 1, 6, be));
    EXPECT_TRUE(KIVBasicTIFFSetIFDEntry(ifd, 34853, kEXIFTypeLong, 1, 99, be));
    EXPECT_FALSE(KIVBasicTIFFSetIFDEntry(ifd, 700, kEXIFTypeByte, 20, 4321, be));
    ASSERT_EQ(ifd.size(), 2u + 36 + 4);
    ASSERT_EQ(EXIFGetUShort(ifd.data(), be), 3);
    uint16_t tags[3];
    for (int i = 0; i < 3; ++i) tags[i] = EXIFGetUShort(ifd.data() + 2 + 12 * i, be);
    EXPECT_EQ(tags[0], 274);
    EXPECT_EQ(tags[1], 700);
    EXPECT_EQ(tags[2], 34853);
    EXPECT_EQ(EXIFGetUShort(ifd.data() + 2 + 8, be), 6);
    EXPECT_EQ(EXIFGetULong(ifd.data() + 2 + 12 + 4, be), 20u);
    EXPECT_EQ(EXIFGetULong(ifd.data() + 2 + 12 + 8, be), 4321u);
    EXPECT_FALSE(KIVBasicTIFFRemoveIFDEntry(ifd, 500, be));
    EXPECT_TRUE(KIVBasicTIFFRemoveIFDEntry(ifd, 274, be));
    EXPECT_EQ(EXIFGetUShort(ifd.data(), be), 2);
    EXPECT_EQ(EXIFGetUShort(ifd.data() + 2, be), 700);
    // A count the buffer cannot hold is left alone.
    std::vector<uint8_t> bad(6, 0xFF);
    EXPECT_FALSE(KIVBasicTIFFSetIFDEntry(bad, 1, 3, 1, 1, be));
    EXPECT_FALSE(KIVBasicTIFFRemoveIFDEntry(bad, 1, be));
  }
}

TEST(TIFFStructure, ExposingTheCameraIFDFollowsUndoHeadersAndKeepsTheDate) {
  for (const bool be : {false, true}) {
    SCOPED_TRACE(be ? "MM" : "II");
    // The camera's IFD0 at 8; a rewritten IFD0 behind a scrambled undo header.
    TIFFBuilder b(be);
    b.Short(0, 256, 1);
    b.Short(0, 257, 1);
    std::string bytes = b.Build();
    bytes.resize(128, '\0');
    const uint32_t headerPos = uint32_t(bytes.size());
    KIVTIFFUndoHeader h;
    h.formerIFD0Offset = 8;
    h.formerImageEnd = headerPos;
    uint8_t stored[16];
    KIVBasicTIFFPackUndoHeader(h, headerPos, be, stored);
    KIVTIFFUndoHeader round;
    ASSERT_TRUE(KIVBasicTIFFUnpackUndoHeader(stored, headerPos, be, &round));
    EXPECT_EQ(round.formerIFD0Offset, 8u);
    EXPECT_FALSE(KIVBasicTIFFUnpackUndoHeader(stored, headerPos + 1, be, &round));
    bytes.append(reinterpret_cast<const char*>(stored), 16);
    const uint32_t newIFD0 = uint32_t(bytes.size());
    bytes += bytes.substr(8, 2 + 24 + 4);
    EXIFPutULong(&bytes[4], newIFD0, be);
    const std::string path = WriteFixture("undo.tif", bytes);
    ASSERT_TRUE(DiskUtils::SetModificationDate(path, 1000000000));

    KIVLocalImageInfoRec rec;
    ASSERT_EQ(Describe(rec, path), 0);
    bool changed = false;
    uint32_t replaced = 0;
    ASSERT_EQ(KIVBasicTIFFExposeCameraIFD(&rec, &changed, &replaced), 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(replaced, newIFD0);
    EXPECT_EQ(EXIFGetULong(sktest::ReadFile(path).data() + 4, be), 8u);
    ASSERT_EQ(KIVBasicTIFFSetFirstIFDOffset(&rec, replaced), 0);
    EXPECT_EQ(sktest::ReadFile(path), bytes);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000000);
    EXPECT_EQ(KIVBasicTIFFSetFirstIFDOffset(&rec, 4), 1);
    EXPECT_EQ(KIVBasicTIFFSetFirstIFDOffset(&rec, uint32_t(bytes.size())), 1);

    // Without a header nothing changes.
    ASSERT_EQ(KIVBasicTIFFSetFirstIFDOffset(&rec, 8), 0);
    ASSERT_EQ(KIVBasicTIFFExposeCameraIFD(&rec, &changed, &replaced), 0);
    EXPECT_FALSE(changed);
  }
}

TEST(TIFFStructure, ProbeAcceptsOnlyTheTwoHeaders) {
  const struct {
    const char* bytes;
    bool accepted;
  } cases[] = {{"II*\0", true}, {"MM\0*", true}, {"IIMM", false}, {"II\0*", false}, {"MM*\0", false}};
  for (const auto& c : cases) {
    const std::string path = WriteFixture("probe.tif", std::string(c.bytes, 4) + std::string(60, '\0'));
    VTFILE* f = vtfopen(path.c_str(), "rb", false, false);
    ASSERT_NE(f, nullptr);
    bool accepts = !c.accepted;
    EXPECT_EQ(KIVTIFFProbeFile(nullptr, f, path.c_str(), &accepts), 0);
    EXPECT_EQ(accepts, c.accepted) << c.bytes;
    vtfclose(f);
  }
  const std::string tiny = WriteFixture("tiny.tif", "II");
  VTFILE* f = vtfopen(tiny.c_str(), "rb", false, false);
  bool accepts = false;
  EXPECT_NE(KIVTIFFProbeFile(nullptr, f, tiny.c_str(), &accepts), 0);
  vtfclose(f);
}

}  // namespace tiff_structure_test
