// The JPEG module's header scan on hand-built files: where SOI may stand, TIFF files
// in disguise, repeated XMP and Photoshop segments, thumbnails that no longer fit
// the frame, ICC profiles in chunks, and headers cut short.
#include <gtest/gtest.h>

#include <cstdlib>

#include "KIV/Formats/KIVJPEG.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "Metadata/IPTCRec.h"
#include "KIV/KIV.h"
#include "KIV/KIVNoImageData.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "tests/KIV/Formats/JPEGTestUtil.h"
#include "tests/support/TestSupport.h"

using namespace jpegtest;

// fontconfig keeps its caches for the process's life; the card's text loads them.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

struct Scan {
  KIVLocalImageInfoRec rec;
  int status = -1;
};

// Writes the bytes to a file and scans it.
void ScanBytes(Scan& s, const std::string& bytes, bool readFirst = false) {
  static int n = 0;
  const std::string path = sktest::MakeTempDir() + "/f" + std::to_string(n++) + ".jpg";
  sktest::WriteFile(path, bytes);
  KIVPrefs prefs;
  prefs.readFirstIPTCRecordIfMultiple = readFirst;
  s.rec.SetPath(path);
  s.rec.typeCode = kKIVJPEGType;
  s.status = KIVJPEGGetImageInfo(&prefs, &s.rec, nullptr);
}

std::string XMPSegment(const std::string& packet) {
  return Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/") + '\0' + packet);
}

// A Photoshop segment with one resource of `id`.
std::string PhotoshopSegment(uint16_t id, const std::string& data) {
  std::string r = "8BIM" + BE16(id) + std::string(2, '\0') + BE32(uint32_t(data.size())) + data;
  if (data.size() % 2) r += '\0';
  return Segment(0xED, std::string("Photoshop 3.0") + '\0' + r);
}

// An Exif segment (big-endian) giving the pixel size and an IFD1 thumbnail.
std::string ExifSegment(uint32_t pixelW, uint32_t pixelH, const std::string& thumbnail) {
  auto entry = [](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    std::string e = BE16(tag) + BE16(type) + BE32(count);
    return e + BE32(value);
  };
  // TIFF header 8, IFD0 at 8 (1 entry: 18 bytes), Exif IFD at 26 (2 entries: 30), IFD1
  // at 56 (2 entries: 30), thumbnail at 86.
  std::string t = "MM" + BE16(42) + BE32(8);
  t += BE16(1) + entry(0x8769, 4, 1, 26) + BE32(56);
  t += BE16(2) + entry(0xA002, 4, 1, pixelW) + entry(0xA003, 4, 1, pixelH) + BE32(0);
  t += BE16(2) + entry(0x0201, 4, 1, 86) + entry(0x0202, 4, 1, uint32_t(thumbnail.size())) + BE32(0);
  t += thumbnail;
  return Segment(0xE1, std::string("Exif") + '\0' + '\0' + t);
}

// An ICC profile of `size` bytes that validates, split into `chunks` APP2 segments.
std::string ICCSegments(uint32_t size, int chunks, int leaveOut = 0) {
  std::string profile = BE32(size) + std::string(32, 'p') + "acsp";
  profile += std::string(size - profile.size(), 'q');
  std::string out;
  const size_t per = (size + chunks - 1) / chunks;
  for (int i = 0; i < chunks; ++i) {
    if (i + 1 == leaveOut) continue;
    std::string payload = std::string("ICC_PROFILE") + '\0' + char(i + 1) + char(chunks);
    out += Segment(0xE2, payload + profile.substr(i * per, per));
  }
  return out;
}

}  // namespace

TEST(JPEGHeaderScan, FindsSOIWithinTheFirst511Bytes) {
  const std::string jpeg = EncodeGradient(40, 30);
  Scan a;
  ScanBytes(a, std::string(200, '\x11') + jpeg);
  ASSERT_EQ(a.status, 0);
  EXPECT_EQ(a.rec.soiOffset, 200u);
  EXPECT_EQ(a.rec.imageWidth, 40);
  EXPECT_EQ(a.rec.imageHeight, 30);
  EXPECT_EQ(a.rec.componentCount, 3);
  EXPECT_TRUE(a.rec.isColor);
  KIVMacBitmap b;
  EXPECT_EQ(KIVJPEGLoadImage(nullptr, &a.rec, &b, false), 0);
  EXPECT_EQ(b.width, 40);

  Scan at510, at511;
  ScanBytes(at510, std::string(510, '\x11') + jpeg);
  EXPECT_EQ(at510.status, 0);
  ScanBytes(at511, std::string(511, '\x11') + jpeg);
  EXPECT_EQ(at511.status, kKIVBadFormat);
}

TEST(JPEGHeaderScan, ShortFilesAndCutHeaders) {
  // A whole JPEG shorter than the 512 bytes the scan probes.
  const std::string tiny = StripJFIF(EncodeGradient(8, 8, 10));
  ASSERT_LT(tiny.size(), 512u);
  Scan s;
  ScanBytes(s, tiny);
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.rec.imageWidth, 8);
  // A header that ends without a scan.
  const std::string jpeg = EncodeGradient(64, 64);
  Scan cut;
  ScanBytes(cut, jpeg.substr(0, jpeg.find("\xFF\xDA")));
  EXPECT_EQ(cut.status, 4099);
  Scan tooShort;
  ScanBytes(tooShort, "\xFF\xD8");
  EXPECT_NE(tooShort.status, 0);
  Scan badLength;
  ScanBytes(badLength, std::string("\xFF\xD8\xFF\xE1\x00\x01", 6) + std::string(600, '\0'));
  EXPECT_EQ(badLength.status, kKIVBadFormat);
}

// Files that hold only their metadata (as EXIF libraries' test files do) end in an
// end-of-image marker, which has no length: they read, without a frame, marked as
// holding no picture; their card says so and is no photo.
TEST(JPEGHeaderScan, MetadataOnlyFilesEndingInEndOfImageRead) {
  const std::string exif = ExifSegment(640, 480, "");
  const std::string soi("\xFF\xD8", 2), eoi("\xFF\xD9", 2);
  const std::string jpeg = EncodeGradient(16, 16);
  const std::string frame = jpeg.substr(jpeg.find("\xFF\xC0"), jpeg.find("\xFF\xDA") - jpeg.find("\xFF\xC0"));
  const std::string cases[] = {soi + exif + eoi, soi + exif + soi + eoi, soi + exif + XMPSegment("<x/>") + eoi,
                               soi + exif + frame + eoi};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    Scan s;
    ScanBytes(s, bytes);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.rec.exifSegmentOffset, 2u);
    EXPECT_EQ(s.rec.imageDataOffset, bytes.size() - 2) << "the scan stops at the end of image";
    EXPECT_TRUE(KIVHasNoImageData(&s.rec));
    KIVMacBitmap card;
    EXPECT_EQ(KIVJPEGLoadImageScaled(nullptr, &s.rec, &card, 128, false), 0);
    EXPECT_TRUE(card.flags & kKIVBitmapIsPlaceholder) << "a card, not a picture";
    KIVMacBitmap thumb;
    EXPECT_EQ(KIVJPEGLoadThumbnail(nullptr, &s.rec, &thumb, 128), 0);
    EXPECT_TRUE(thumb.flags & kKIVBitmapIsPlaceholder);
  }
  // A marker cut after its first byte is no end of image.
  Scan cut;
  ScanBytes(cut, soi + exif + "\xFF");
  EXPECT_EQ(cut.status, 4099);
  // A whole photo has its picture.
  Scan whole;
  ScanBytes(whole, WithSegments(jpeg, exif));
  EXPECT_EQ(whole.status, 0);
  EXPECT_FALSE(KIVHasNoImageData(&whole.rec));
}

TEST(JPEGHeaderScan, ATIFFFileNamedJPGChangesType) {
  Scan s;
  ScanBytes(s, std::string("II*\0", 4) + std::string(600, '\0'));
  EXPECT_EQ(s.status, kKIVTypeChanged);
  EXPECT_EQ(s.rec.typeCode, kKIVTIFFType);
}

TEST(JPEGHeaderScan, RepeatedXMPAndPhotoshopSegments) {
  const std::string jpeg = EncodeGradient(16, 16);
  const std::string two = WithSegments(jpeg, XMPSegment("<first/>") + XMPSegment("<second-one/>"));
  for (bool readFirst : {false, true}) {
    Scan s;
    ScanBytes(s, two, readFirst);
    ASSERT_EQ(s.status, 0);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(KIVJPEGLoadXMPPacket(nullptr, &s.rec, &data, &length, nullptr), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), readFirst ? "<first/>" : "<second-one/>");
    std::free(data);
  }
  // Only the second Photoshop segment holds IPTC: it is the one recorded.
  const std::string iim = std::string("\x1C\x02\x00\x00\x02\x00\x04", 7) + std::string("\x1C\x02\x78\x00\x05", 5) +
                          "hello";
  const std::string first = PhotoshopSegment(0x040A, std::string(1, '\1'));
  const std::string second = PhotoshopSegment(0x0404, iim);
  Scan s;
  ScanBytes(s, WithSegments(jpeg, first + second));
  ASSERT_EQ(s.status, 0);
  EXPECT_EQ(s.rec.photoshopSegmentCount, 2);
  EXPECT_EQ(s.rec.photoshopSegmentOffset, 2u + first.size());
  EXPECT_EQ(s.rec.photoshopSegmentSize, second.size());
  EXPECT_EQ(s.rec.iptcDataLength, iim.size());
  EXPECT_NE(s.rec.copyrightFlagOffset, 0u);
  IPTCRec* iptc = nullptr;
  EXPECT_EQ(KIVJPEGLoadIPTCBlock(nullptr, &s.rec, &iptc, nullptr), 0);
  EXPECT_NE(iptc, nullptr);
  delete iptc;
  // New XMP and ICC segments go behind the last of Photoshop segments that follow one
  // another: their resources may run on from one into the next.
  EXPECT_EQ(s.rec.xmpSegmentOffset, 2u + first.size() + second.size());
  EXPECT_EQ(s.rec.iccInsertionOffset, 2u + first.size() + second.size());
}

TEST(JPEGHeaderScan, ThumbnailThatNoLongerFitsTheFrameIsDropped) {
  const std::string thumb = StripJFIF(EncodeGradient(32, 24));  // landscape
  const std::string portrait = EncodeGradient(30, 40);
  const std::string landscape = EncodeGradient(40, 30);
  Scan keep, turned, resized, edited;
  ScanBytes(keep, WithSegments(landscape, ExifSegment(40, 30, thumb)));
  ASSERT_EQ(keep.status, 0);
  EXPECT_TRUE(keep.rec.isUntouchedCameraFile);
  EXPECT_EQ(keep.rec.thumbJPEGLength, thumb.size());
  EXPECT_EQ(keep.rec.thumbWidth, 32);
  KIVMacBitmap b;
  EXPECT_EQ(KIVPluginLoadEmbeddedJPEG(nullptr, &keep.rec, &b, 0), 0);
  EXPECT_EQ(b.width, 32);
  // A portrait frame with a landscape thumbnail: turned by a program that left it.
  ScanBytes(turned, WithSegments(portrait, ExifSegment(30, 40, thumb)));
  ASSERT_EQ(turned.status, 0);
  EXPECT_EQ(turned.rec.thumbJPEGOffset, 0u);
  // A pixel size of another shape than the frame's (a crop) with a thumbnail of that
  // old shape: the thumbnail shows what the crop took away.
  Scan cropped;
  const std::string wide = StripJFIF(EncodeGradient(32, 16));
  ScanBytes(cropped, WithSegments(landscape, ExifSegment(400, 200, wide)));
  ASSERT_EQ(cropped.status, 0);
  EXPECT_EQ(cropped.rec.thumbJPEGOffset, 0u);
  // A pixel size that disagrees with the frame but has its shape (a resize), or whose
  // thumbnail has the frame's shape (made anew), keeps the thumbnail.
  ScanBytes(resized, WithSegments(landscape, ExifSegment(400, 300, thumb)));
  EXPECT_EQ(resized.rec.thumbJPEGLength, thumb.size());
  Scan remade;
  ScanBytes(remade, WithSegments(landscape, ExifSegment(400, 200, thumb)));
  EXPECT_EQ(remade.rec.thumbJPEGLength, thumb.size());
  // A JFIF or AppleMark segment makes the file no untouched camera file.
  std::string jfif = "JFIF";
  jfif += '\0';
  jfif += std::string("\1\1\1\0\x48\0\x48\0\0", 9);
  ScanBytes(edited, WithSegments(landscape, Segment(0xE0, jfif) + ExifSegment(40, 30, thumb)));
  EXPECT_FALSE(edited.rec.isUntouchedCameraFile);
  EXPECT_EQ(edited.rec.resolution, 72);
  EXPECT_EQ(edited.rec.thumbJPEGLength, thumb.size());
  Scan apple;
  ScanBytes(apple, WithSegments(landscape, ExifSegment(40, 30, thumb) + Segment(0xFE, "AppleMark xx")));
  EXPECT_FALSE(apple.rec.isUntouchedCameraFile);
}

// The chunks' places take memory only in a record of a file that has chunks; a copy
// of the module's data (as the image-prefs save keeps one) carries them.
TEST(JPEGHeaderScan, ICCPlacesAreHeldOnlyForAFileWithChunks) {
  const std::string jpeg = EncodeGradient(16, 16);
  Scan plain;
  ScanBytes(plain, jpeg);
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(plain.rec.iccSegmentCount, 0);
  EXPECT_FALSE(plain.rec.iccSegmentOffsets.Held());
  EXPECT_FALSE(plain.rec.maskedICCSegmentOffsets.Held());

  Scan whole;
  ScanBytes(whole, WithSegments(jpeg, ICCSegments(3000, 3)));
  ASSERT_EQ(whole.status, 0);
  ASSERT_EQ(whole.rec.iccSegmentCount, 3);
  EXPECT_TRUE(whole.rec.iccSegmentOffsets.Held());
  const KIVLocalImageInfoRec& read = whole.rec;
  EXPECT_LT(read.iccSegmentOffsets[0], read.iccSegmentOffsets[1]);
  EXPECT_LT(read.iccSegmentOffsets[1], read.iccSegmentOffsets[2]);
  EXPECT_EQ(read.iccSegmentOffsets[3], 0u);

  const KIVModuleWorkData saved = whole.rec;
  whole.rec.ResetModuleWorkData();
  EXPECT_FALSE(whole.rec.iccSegmentOffsets.Held());
  static_cast<KIVModuleWorkData&>(whole.rec) = saved;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read.iccSegmentOffsets[i], saved.iccSegmentOffsets[i]);
  uint8_t* data = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(KIVJPEGLoadICCProfile(nullptr, &whole.rec, &data, &length, nullptr), 0);
  EXPECT_EQ(length, 3000u);
  std::free(data);
}

TEST(JPEGHeaderScan, ICCProfileInThreeChunks) {
  const std::string jpeg = EncodeGradient(16, 16);
  Scan whole;
  ScanBytes(whole, WithSegments(jpeg, ICCSegments(3000, 3)));
  ASSERT_EQ(whole.status, 0);
  EXPECT_EQ(whole.rec.profileKind, 1);
  EXPECT_EQ(whole.rec.iccSegmentCount, 3);
  EXPECT_EQ(whole.rec.iccProfileSize, 3000u);
  uint8_t* data = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(KIVJPEGLoadICCProfile(nullptr, &whole.rec, &data, &length, nullptr), 0);
  EXPECT_EQ(length, 3000u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data) + 36, 4), "acsp");
  EXPECT_EQ(data[2999], 'q');
  std::free(data);

  Scan missing;
  ScanBytes(missing, WithSegments(jpeg, ICCSegments(3000, 3, 3)));
  ASSERT_EQ(missing.status, 0);
  EXPECT_EQ(missing.rec.profileKind, 1);
  EXPECT_EQ(KIVJPEGLoadICCProfile(nullptr, &missing.rec, &data, &length, nullptr), kKIVBadArgument);
  EXPECT_EQ(missing.rec.profileKind, 0);
  EXPECT_EQ(missing.rec.iccSegmentCount, 0);
  bool can = false;
  EXPECT_EQ(KIVJPEGCanMaskUnmask(nullptr, &whole.rec, true, true, true, &can), 0);
  EXPECT_TRUE(can);
}

// Chunk sets whose fields disagree with each other or with the bytes present give no
// profile, and nothing is allocated for what a field claims.
TEST(JPEGHeaderScan, ICCChunksThatDisagreeGiveNoProfile) {
  const std::string jpeg = EncodeGradient(16, 16);
  // One APP2 chunk: sequence, count, and the profile bytes it carries (the first
  // chunk's first four bytes are the profile's declared size).
  auto chunk = [](int seq, int count, const std::string& bytes) {
    return Segment(0xE2, std::string("ICC_PROFILE") + '\0' + char(seq) + char(count) + bytes);
  };
  auto profile = [](uint32_t declared, size_t size) {
    std::string p = BE32(declared) + std::string(32, 'p') + "acsp";
    return p + std::string(size - p.size(), 'q');
  };
  const std::string a = profile(2000, 1000), b(1000, 'r');
  struct Case {
    const char* name;
    std::string segments;
  } cases[] = {
      {"claims 3.9 GB in 235 chunks", chunk(1, 235, profile(3958107115u, 100))},
      {"claims 2.4 GB in 3 chunks", chunk(1, 3, profile(2415919105u, 100)) + chunk(2, 3, b)},
      {"claims more than its count can carry", chunk(1, 2, profile(200000, 1000)) + chunk(2, 2, b)},
      {"counts disagree", chunk(1, 2, a) + chunk(2, 3, b)},
      {"sequence repeats", chunk(1, 2, a) + chunk(1, 2, b)},
      {"sequence skips", chunk(1, 3, a) + chunk(3, 3, b)},
      {"chunks hold more than declared", chunk(1, 2, a) + chunk(2, 2, b + b)},
      {"chunks hold less than declared", chunk(1, 2, a) + chunk(2, 2, b.substr(0, 10))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scan scan;
    ScanBytes(scan, WithSegments(jpeg, c.segments));
    ASSERT_EQ(scan.status, 0);
    ASSERT_EQ(scan.rec.profileKind, 1);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    EXPECT_NE(KIVJPEGLoadICCProfile(nullptr, &scan.rec, &data, &length, nullptr), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(scan.rec.profileKind, 0);
  }
  // The same two chunks that agree give the profile.
  Scan good;
  ScanBytes(good, WithSegments(jpeg, chunk(1, 2, a) + chunk(2, 2, b)));
  uint8_t* data = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(KIVJPEGLoadICCProfile(nullptr, &good.rec, &data, &length, nullptr), 0);
  EXPECT_EQ(length, 2000u);
  EXPECT_EQ(data[1999], 'r');
  std::free(data);
}
