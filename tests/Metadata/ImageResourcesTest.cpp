#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/ImageResources.h"
#include "TIFFTestBuilder.h"

namespace {

using tifftest::OpenBytes;

std::string BE32(uint32_t v) {
  uint8_t b[4];
  EXIFPutULong(b, v, true);
  return std::string(reinterpret_cast<char*>(b), 4);
}
std::string BE16(uint16_t v) {
  uint8_t b[2];
  EXIFPutUShort(b, v, true);
  return std::string(reinterpret_cast<char*>(b), 2);
}

// One resource block with its name and pad bytes.
std::string Block(uint16_t id, const std::string& data, const std::string& name = "") {
  std::string b = "8BIM" + BE16(id) + char(name.size()) + name;
  if ((1 + name.size()) & 1) b += '\0';
  b += BE32(uint32_t(data.size())) + data;
  if (data.size() & 1) b += '\0';
  return b;
}

std::string ResolutionData(uint32_t dpi, uint16_t unit) {
  const std::string half = BE32(dpi << 16) + BE16(unit) + BE16(unit);
  return half + half;
}

std::string ThumbnailData(uint32_t w, uint32_t h, const std::string& jfif) {
  return BE32(1) + BE32(w) + BE32(h) + BE32(w * 3) + BE32(w * h * 3) +
         BE32(uint32_t(jfif.size())) + BE16(24) + BE16(1) + jfif;
}

struct Parsed {
  KIVLocalImageInfoRec rec;
};

void Parse(const std::string& bytes, uint32_t type, KIVLocalImageInfoRec& rec,
           KIVPrefs* prefs = nullptr) {
  auto f = OpenBytes(bytes);
  rec.typeCode = type;
  rec.dataForkSize = bytes.size();
  KIVPrefs defaults;
  EXIFParsePhotoshopResources(prefs ? prefs : &defaults, f.get(), 0, bytes.size(), &rec);
}

TEST(ImageResources, NamePaddingAndTheBlocksAfterIt) {
  // A 3-character name takes 4 bytes, a 4-character name 6; the walk must land on
  // the next block either way.
  EXPECT_EQ(Block(1005, "", "abc").size(), 4u + 2 + 4 + 4);
  EXPECT_EQ(Block(1005, "", "abcd").size(), 4u + 2 + 6 + 4);
  for (const char* name : {"", "a", "abc", "abcd"}) {
    SCOPED_TRACE(name);
    const std::string bytes = Block(1034, "\x01", name) + Block(1028, "IPTCDATA", name);
    KIVLocalImageInfoRec rec;
    Parse(bytes, KIVFourCC("JPEG"), rec);
    const size_t second = Block(1034, "\x01", name).size();
    EXPECT_EQ(rec.copyrightFlagOffset, 10 + ((std::strlen(name) + 2) & ~size_t(1)));
    EXPECT_EQ(rec.iptcResourceOffset, second);
    EXPECT_EQ(rec.iptcOffset, second + 10 + ((std::strlen(name) + 2) & ~size_t(1)));
    EXPECT_EQ(rec.iptcLength, 8u);
  }
}

TEST(ImageResources, ResolutionInfoValues) {
  uint8_t info[16];
  PSDSetResolutionInfo(info, 2, 100);
  EXPECT_EQ(EXIFGetULong(info, true), 16646144u);
  EXPECT_EQ(EXIFGetUShort(info + 4, true), 2);
  EXPECT_EQ(EXIFGetULong(info + 8, true), 16646144u);
  EXPECT_EQ(EXIFGetUShort(info + 14, true), 2);
  PSDSetResolutionInfo(info, 1, 300);
  EXPECT_EQ(EXIFGetULong(info, true), 19660800u);
  EXPECT_EQ(EXIFGetUShort(info + 6, true), 1);

  struct Case {
    uint16_t unit;
    int16_t resolution;
  } cases[] = {{1, 72}, {2, 28}};
  for (const auto& c : cases) {
    KIVLocalImageInfoRec rec;
    Parse(Block(1005, ResolutionData(72, c.unit)), KIVFourCC("JPEG"), rec);
    EXPECT_EQ(rec.resolutionUnit, c.unit);
    EXPECT_EQ(rec.resolution, c.resolution);
    EXPECT_EQ(rec.photoshopResolutionDataPos, 12u);
  }
}

TEST(ImageResources, ThumbnailBecomesThePreviewUnless64x64) {
  const std::string jfif = tifftest::TinyJPEG(160, 120);
  KIVLocalImageInfoRec small;
  Parse(Block(1036, ThumbnailData(64, 64, jfif)), KIVFourCC("APSD"), small);
  EXPECT_EQ(small.thumbJPEGOffset, 0u);
  KIVLocalImageInfoRec rec;
  Parse(Block(1036, ThumbnailData(160, 120, jfif)), KIVFourCC("APSD"), rec);
  EXPECT_EQ(rec.thumbJPEGOffset, 12u + 28);
  EXPECT_EQ(rec.thumbJPEGLength, jfif.size());
  EXPECT_EQ(rec.thumbWidth, 160);
  EXPECT_EQ(rec.thumbHeight, 120);
}

TEST(ImageResources, FirstOrLastIPTCBlock) {
  const std::string two = Block(1028, "FIRST") + Block(1028, "SECOND!");
  const uint32_t secondData = uint32_t(Block(1028, "FIRST").size() + 12);
  KIVLocalImageInfoRec jpeg;
  Parse(two, KIVFourCC("JPEG"), jpeg);
  EXPECT_EQ(jpeg.iptcOffset, secondData);
  EXPECT_EQ(jpeg.iptcLength, 7u);

  KIVPrefs first;
  first.readFirstIPTCRecordIfMultiple = true;
  KIVLocalImageInfoRec jpegFirst;
  Parse(two, KIVFourCC("JPEG"), jpegFirst, &first);
  EXPECT_EQ(jpegFirst.iptcOffset, 12u);

  // In a TIFF an IPTC tag met before the resources wins.
  KIVLocalImageInfoRec tiff;
  tiff.iptcOffset = 5000;
  tiff.iptcLength = 10;
  Parse(two, KIVFourCC("TIFF"), tiff);
  EXPECT_EQ(tiff.iptcOffset, 5000u);
}

TEST(ImageResources, PSDBlocksForEXIFICCAndXMP) {
  tifftest::TIFFBuilder tiff(true);
  const int exif = tiff.AddIFD();
  tiff.Ascii(0, 271, "Hasselblad");
  tiff.Pointer(0, 34665, exif);
  tiff.Rational(exif, 33437, {{8, 1}});
  const std::string blocks =
      Block(1058, tiff.Build()) + Block(1039, "ICCPROFILE") + Block(1060, "<x:xmpmeta/>");
  for (uint32_t type : {KIVFourCC("APSD"), KIVFourCC("JPEG")}) {
    SCOPED_TRACE(type == KIVFourCC("APSD") ? "PSD" : "JPEG");
    const bool psd = type == KIVFourCC("APSD");
    KIVLocalImageInfoRec rec;
    Parse(blocks, type, rec);
    EXPECT_EQ(rec.cameraMake.str(), psd ? "Hasselblad" : "");
    EXPECT_FLOAT_EQ(rec.camera.fNumber, psd ? 8.0f : 0.0f);
    EXPECT_EQ(rec.profileKind, psd ? 1 : 0);
    EXPECT_EQ(rec.iccLength, psd ? 10u : 0u);
    EXPECT_EQ(rec.xmpLength, psd ? 12u : 0u);
  }
}

TEST(ImageResources, DamagedBlocksEndTheWalk) {
  // A size that runs past the file, then a signature that is not 8BIM.
  const std::string bytes = Block(1034, "\x01") + "8BIM" + BE16(1028) + std::string(2, '\0') +
                            BE32(0x7FFFFFF0) + "xx";
  KIVLocalImageInfoRec rec;
  Parse(bytes, KIVFourCC("JPEG"), rec);
  EXPECT_EQ(rec.copyrightFlagOffset, 12u);
  EXPECT_EQ(rec.iptcOffset, 0u);
  KIVLocalImageInfoRec other;
  Parse("8BIX" + Block(1034, "\x01").substr(4), KIVFourCC("JPEG"), other);
  EXPECT_EQ(other.copyrightFlagOffset, 0u);
}

TEST(ImageResources, RemovalKeepsTheRestContiguous) {
  const std::string res = Block(1005, ResolutionData(72, 1));
  const std::string iptc = Block(1028, "ODD");  // odd length: one pad byte
  const std::string flag = Block(1034, "\x01");
  std::string buf = res + iptc + flag;
  const size_t n = RemovePSResources(buf.data(), buf.size(), false, true, false, false);
  EXPECT_EQ(n, buf.size() - iptc.size());
  EXPECT_EQ(buf.substr(0, n), res + flag);

  std::string exif = Block(1058, "EXIF") + Block(1059, "EXIF3") + flag;
  EXPECT_EQ(RemovePSResources(exif.data(), exif.size(), true, false, false, false), flag.size());
  std::string tiny = "8BIM";
  EXPECT_EQ(RemovePSResources(tiny.data(), tiny.size(), true, true, true, true), 4u);
  // A block that claims more than the buffer stops the walk; earlier removals stay.
  std::string damaged = iptc + "8BIM" + BE16(1060) + std::string(2, '\0') + BE32(1000) + "x";
  const size_t m = RemovePSResources(damaged.data(), damaged.size(), false, true, true, false);
  EXPECT_EQ(m, damaged.size() - iptc.size());
}

TEST(ImageResources, BuildingModesAndPadding) {
  const std::string iim(100, 'i');
  void* out = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(PSDCreateResourcesFromIIM(iim.data(), 100, true, 1, 300, nullptr, 0, nullptr, 0,
                                      kPSDCreateAPP13Segment, &out, &size),
            0);
  ASSERT_EQ(size, 172u);
  auto* b = static_cast<uint8_t*>(out);
  EXPECT_EQ(b[0], 0xFF);
  EXPECT_EQ(b[1], 0xED);
  EXPECT_EQ(EXIFGetUShort(b + 2, true), 170);
  EXPECT_EQ(std::memcmp(b + 4, "Photoshop 3.0\0", 14), 0);
  EXPECT_EQ(EXIFGetUShort(b + 18 + 4, true), 1028);
  EXPECT_EQ(EXIFGetUShort(b + 18 + 12 + 100 + 4, true), 1005);
  EXPECT_EQ(b[size - 2], 1) << "copyright flag";
  std::free(out);

  // Odd IPTC length: header says L, one zero pad byte follows, in every mode.
  const std::string odd(7, 'o');
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    uint8_t local[256] = {};
    void* buf = nullptr;
    uint32_t n = sizeof local;
    void** target = mode == 2 ? reinterpret_cast<void**>(local) : &buf;
    ASSERT_EQ(PSDCreateResourcesFromIIM(odd.data(), 7, false, 2, 100, "ICC", 3, nullptr, 0, mode,
                                        target, &n),
              0);
    const uint8_t* p = mode == 2 ? local : static_cast<uint8_t*>(buf);
    const uint8_t* block = p + (mode == 1 ? 18 : 0);
    EXPECT_EQ(EXIFGetULong(block + 8, true), 7u);
    EXPECT_EQ(block[12 + 7], 0);
    EXPECT_EQ(std::memcmp(block + 12 + 8, "8BIM", 4), 0);
    EXPECT_EQ(n, (mode == 1 ? 18u : 0u) + 8 + 54 + (mode == 3 ? 12 + 4 : 0));
    if (mode != 2) std::free(buf);
  }

  // Mode 2 with one byte too few writes nothing.
  uint8_t small[200];
  std::memset(small, 0xAA, sizeof small);
  uint32_t capacity = 100 + 53;
  EXPECT_EQ(PSDCreateResourcesFromIIM(iim.data(), 100, false, 1, 72, nullptr, 0, nullptr, 0,
                                      kPSDCreateIntoBuffer, reinterpret_cast<void**>(small),
                                      &capacity),
            kPSDErrBadArgument);
  EXPECT_EQ(small[0], 0xAA);
  EXPECT_EQ(PSDCreateResourcesFromIIM(iim.data(), 100, false, 1, 72, nullptr, 0, nullptr, 0, 4,
                                      &out, &size),
            kPSDErrBadArgument);
  EXPECT_EQ(out, nullptr);
  // An APP13 segment cannot exceed its 16-bit length field.
  const std::string huge(70000, 'h');
  EXPECT_EQ(PSDCreateResourcesFromIIM(huge.data(), uint32_t(huge.size()), false, 1, 72, nullptr,
                                      0, nullptr, 0, kPSDCreateAPP13Segment, &out, &size),
            kPSDErrBadArgument);
}

TEST(ImageResources, BuildingFromARecord) {
  IPTCRec* rec = IPTCNewRecord();
  ASSERT_NE(rec, nullptr);
  void* out = reinterpret_cast<void*>(1);
  uint32_t size = 9;
  EXPECT_EQ(PSDCreateResources(nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 1, &out, &size),
            0);
  EXPECT_EQ(size, 9u) << "nothing to do without a record";
  EXPECT_NE(PSDCreateResources(nullptr, nullptr, nullptr, "ICC", 3, nullptr, 0, 3, &out, &size),
            0);
  EXPECT_EQ(out, nullptr);

  ASSERT_TRUE(IPTCSetDataSet(rec, kIPTCCopyrightNotice, 0, "(c) me"));
  KIVPrefs prefs;
  ASSERT_EQ(PSDCreateResources(&prefs, nullptr, rec, nullptr, 0, nullptr, 0, 1, &out, &size), 0);
  // The segment parses back: the IPTC data and the copyright flag set.
  const std::string seg(static_cast<char*>(out), size);
  std::free(out);
  KIVLocalImageInfoRec info;
  auto f = OpenBytes(seg);
  info.typeCode = KIVFourCC("JPEG");
  info.dataForkSize = seg.size();
  EXIFParsePhotoshopResources(&prefs, f.get(), 18, seg.size(), &info);
  EXPECT_EQ(info.iptcOffset, 18u + 12);
  EXPECT_GT(info.iptcLength, 0u);
  ASSERT_NE(info.copyrightFlagOffset, 0u);
  EXPECT_EQ(seg[info.copyrightFlagOffset], 1);
  IPTCDisposeRecord(&rec);
}

TEST(ImageResources, LeafCatalog) {
  const std::string jpeg = tifftest::TinyJPEG(640, 480);
  std::string catalog = std::string(30, 'x') + "JPEG_preview_data" + std::string(23, '\0');
  const size_t key = 30;
  catalog.replace(key + 40, 4, BE32(uint32_t(jpeg.size())));
  catalog += jpeg;
  const std::string file = std::string(8, '\0') + catalog;
  for (uint32_t size : {uint32_t(catalog.size()), 0xFFFFFFF0u}) {
    SCOPED_TRACE(size);
    auto f = OpenBytes(file);
    KIVLocalImageInfoRec rec;
    rec.bigEndian = true;
    rec.dataForkSize = file.size();
    // A count far beyond the file is bounded by it, not allocated.
    EXPECT_EQ(EXIFParseLeafCatalog(f.get(), 8, size, &rec), 0);
    EXPECT_EQ(rec.thumbJPEGOffset, 8 + key + 44);
    EXPECT_EQ(rec.thumbJPEGLength, jpeg.size());
    EXPECT_EQ(rec.thumbJPEGLengthPos, 8 + key + 40);
    EXPECT_EQ(rec.thumbWidth, 640);
  }
  auto f = OpenBytes(file);
  KIVLocalImageInfoRec shortOne;
  shortOne.dataForkSize = file.size();
  EXPECT_EQ(EXIFParseLeafCatalog(f.get(), 8, 16, &shortOne), 0);
  EXPECT_EQ(shortOne.thumbJPEGOffset, 0u);
  KIVImageInfoRec plain;
  EXPECT_EQ(EXIFParseLeafCatalog(f.get(), 8, 16, &plain), kPSDErrBadArgument);
}

}  // namespace
