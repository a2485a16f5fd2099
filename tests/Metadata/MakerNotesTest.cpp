// Maker notes built in the test, one per maker family, with the header and layout of
// that family, decoded by EXIFMakerParser.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFMakerNotes.h"
#include "TIFFTestBuilder.h"

namespace {

// KIVInit runs once, before the first test of the program, so the tests below can parse without
// calling it themselves.
class RegistryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { KIVInit(); }
};
// The initialiser runs before main, which registers the environment ahead of RUN_ALL_TESTS.
// GoogleTest takes ownership of the object and deletes it.
const auto* const kRegistry = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

// A maker-note IFD; values over four bytes and nested IFDs follow it.
class NoteIFD {
 public:
  explicit NoteIFD(bool be) : mBE(be) {}

  // Each value is cut to 16 bits, so -2 is stored as FFFE and a reader has to take it as signed to
  // get -2 back. The count is the number of values, not of bytes.
  NoteIFD& Shorts(uint16_t tag, const std::vector<int>& v, uint16_t type = kEXIFTypeShort) {
    std::string b;
    for (int x : v) b += P16(uint16_t(x));
    return Raw(tag, type, uint32_t(v.size()), b);
  }
  NoteIFD& Long(uint16_t tag, uint32_t v, uint16_t type = kEXIFTypeLong) {
    return Raw(tag, type, 1, P32(v));
  }
  NoteIFD& Longs(uint16_t tag, const std::vector<uint32_t>& v) {
    std::string b;
    for (uint32_t x : v) b += P32(x);
    return Raw(tag, kEXIFTypeLong, uint32_t(v.size()), b);
  }
  // The count includes the closing NUL, as TIFF asks: "mode2" counts 6 and so lies behind the IFD,
  // while "123" counts 4 and still fits in the entry.
  NoteIFD& Ascii(uint16_t tag, const std::string& text) {
    return Raw(tag, kEXIFTypeASCII, uint32_t(text.size() + 1), text + '\0');
  }
  // Signed pairs go through the same 32-bit cast: -2/3 becomes FFFFFFFE and 3, which reads as
  // negative only when the type is kEXIFTypeSRational.
  NoteIFD& Rationals(uint16_t tag, const std::vector<std::pair<int64_t, int64_t>>& v,
                     uint16_t type = kEXIFTypeRational) {
    std::string b;
    for (auto [n, d] : v) b += P32(uint32_t(n)) + P32(uint32_t(d));
    return Raw(tag, type, uint32_t(v.size()), b);
  }
  // The bytes go out as given, so multi-byte values must already be in the note's byte order.
  // Nothing compares `count` with the number of bytes.
  NoteIFD& Raw(uint16_t tag, uint16_t type, uint32_t count, const std::string& bytes) {
    mEntries.push_back({tag, type, count, bytes, nullptr, 0});
    return *this;
  }
  NoteIFD& Sub(uint16_t tag, const NoteIFD& sub) {
    // The nested IFD is copied here, so entries added to `sub` afterwards do not reach this one.
    // It keeps the byte order it was made with.
    mEntries.push_back({tag, kEXIFTypeLong, 1, "", std::make_shared<NoteIFD>(sub), 0});
    return *this;
  }
  // An entry whose value is an absolute position made relative to the reference.
  NoteIFD& At(uint16_t tag, uint16_t type, uint32_t count, uint64_t absolute) {
    // Zero in the last field means "no absolute position", so this cannot point an entry at
    // position 0; Build would write four zero bytes from the empty value instead.
    mEntries.push_back({tag, type, count, "", nullptr, absolute});
    return *this;
  }

  // The IFD placed at absolute position `pos`, offsets counted from `ref`.
  std::string Build(uint64_t pos, uint64_t ref) const {
    // The values start after the entry count (2 bytes), the entries (12 each) and the link to the
    // next IFD (4). Three entries at position 16 put the first value at 16 + 2 + 36 + 4 = 58.
    const uint64_t dataStart = pos + 2 + 12 * mEntries.size() + 4;
    // Entries keep the order of the calls that added them; nothing sorts them by tag.
    std::string ifd = P16(uint16_t(mEntries.size())), data;
    for (const auto& e : mEntries) {
      ifd += P16(e.tag) + P16(e.type) + P32(e.count);
      if (e.sub) {
        const uint64_t subPos = dataStart + data.size();
        // The nested IFD gets its absolute position and the same `ref`, so its own offsets count
        // from the same place as those of the outer IFD.
        data += e.sub->Build(subPos, ref);
        ifd += P32(uint32_t(subPos - ref));
      } else if (e.absolute) {
        ifd += P32(uint32_t(e.absolute - ref));
      } else if (e.bytes.size() > 4) {
        // The offset must be taken before the bytes are appended, while data.size() is still where
        // this value begins. The subtraction may wrap, which lets a huge `ref` push offsets
        // forward.
        ifd += P32(uint32_t(dataStart + data.size() - ref));
        data += e.bytes;
      } else {
        std::string v = e.bytes;
        // Short values stand at the left of the four-byte field in both byte orders, so one
        // big-endian SHORT fills the first two bytes and zeros follow.
        v.resize(4, '\0');
        ifd += v;
      }
      // An odd-sized value is padded so that the next one keeps the even or odd alignment of
      // dataStart.
      if (data.size() & 1) data += '\0';
    }
    return ifd + P32(0) + data;
  }

  std::string P16(uint16_t v) const {
    uint8_t b[2];
    EXIFPutUShort(b, v, mBE);
    return std::string(reinterpret_cast<char*>(b), 2);
  }
  std::string P32(uint32_t v) const {
    uint8_t b[4];
    EXIFPutULong(b, v, mBE);
    return std::string(reinterpret_cast<char*>(b), 4);
  }

 private:
  // One entry, whose value comes from the first of these that is set: the nested IFD, the absolute
  // position, then the bytes.
  struct E {
    uint16_t tag, type;
    uint32_t count;
    std::string bytes;
    std::shared_ptr<NoteIFD> sub;
    uint64_t absolute;
  };
  bool mBE;
  std::vector<E> mEntries;
};

constexpr uint64_t kNote = 16;      // where the note starts (the TIFF header is at 0)
constexpr uint64_t kJPEGAt = 8192;  // an embedded preview, when the note has one

struct Parsed {
  std::unique_ptr<KIVLocalImageInfoRec> rec = std::make_unique<KIVLocalImageInfoRec>();
  // Starts at a value other than 0, so a 0 seen by a test was returned by the parser.
  int result = -1;
};

// The note is the header followed by the IFD at kNote + header size; `ref` is what
// the family counts offsets from. fileBE is the byte order the EXIF parser passes.
Parsed ParseNote(const std::string& make, const std::string& model, const std::string& header,
                 const NoteIFD& ifd, uint64_t ref, bool fileBE, bool withJPEG = false) {
  std::string bytes(kNote, '\0');
  bytes += header + ifd.Build(kNote + header.size(), ref);
  if (withJPEG) {
    // This pads the note up to kJPEGAt. A header and IFD reaching past 8192 would be cut here, so
    // notes with a JPEG must stay shorter than that.
    bytes.resize(kJPEGAt, '\0');
    bytes += tifftest::TinyJPEG(64, 48);
  }
  Parsed p;
  // The length runs to the end of the bytes, so it takes in the padding and the embedded JPEG too.
  p.rec->makerNoteLength = uint32_t(bytes.size() - kNote);
  p.rec->cameraMake = make;
  p.rec->cameraModel = model;
  p.rec->typeCode = KIVFourCC("TIFF");
  p.rec->dataForkSize = bytes.size();
  auto f = tifftest::OpenBytes(bytes);
  p.result = EXIFMakerParser(f.get(), 0, uint32_t(kNote), fileBE, p.rec.get());
  return p;
}

std::string Pack32(uint32_t v, bool be) {
  uint8_t b[4];
  EXIFPutULong(b, v, be);
  return std::string(reinterpret_cast<char*>(b), 4);
}

// The parameter is true for big-endian notes. Each TEST_P of this suite runs once per order, and
// the test names end in MM or II.
class MakerNotes : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(ByteOrder, MakerNotes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MM" : "II"; });

TEST_P(MakerNotes, NewCanon) {
  const bool be = GetParam();
  // The Canon settings are one array of SHORTs addressed by index; what a test leaves at zero
  // counts as not set for its checks.
  std::vector<int> settings(25, 0);
  settings[20] = 1;   // Program AE
  settings[22] = 1;   // Canon EF 50mm f/1.8
  settings[3] = 5;    // Superfine
  settings[7] = 256;  // AF + MF
  settings[13] = -2;
  NoteIFD n(be);
  n.Shorts(1, settings)
      .Ascii(7, "Firmware Version 1.0.3")
      .Ascii(9, " Jane Doe ")
      .Long(12, 560180356)
      .Longs(53, {16, 120, 0, 0})
      .Raw(147, kEXIFTypeShort, 4, std::string(be ? "\0\0" : "\0\0", 2) + Pack32(13768964, be) + "\0\0")
      .Shorts(180, {2});
  Parsed p = ParseNote("Canon", "Canon EOS 350D DIGITAL", "", n, 0, be);
  ASSERT_EQ(p.result, 0);
  const auto& r = *p.rec;
  EXPECT_EQ(r.camera.exposureProgramName, "Program AE");
  EXPECT_EQ(r.camera.lensModel, "Canon EF 50mm f/1.8");
  EXPECT_EQ(r.camera.lensTypeNumber, 0);  // the new models keep no lens number
  EXPECT_EQ(r.camera.cameraQuality, "Superfine");
  EXPECT_EQ(r.camera.focusMode, "AF + MF");
  EXPECT_EQ(r.camera.toneCompensation, "-2");
  // The word "Firmware" before the version is dropped, and the owner's name below loses the blanks
  // around it.
  EXPECT_EQ(r.software.str(), "Version 1.0.3");
  EXPECT_EQ(r.ownerName.str(), "Jane Doe");
  EXPECT_EQ(r.serialNumber.str(), "560180356");
  EXPECT_TRUE(r.captureDate.hasZone);
  // From the 120 in entry 53, which is in minutes: 120 / 60 = 2 hours.
  EXPECT_EQ(r.captureDate.zoneHours, 2);
  EXPECT_TRUE(r.captureZoneFromCamera);
  // 13768964 is 0x00D21904. Bits 6 to 15 hold 100; bits 0 to 5 (4) stand above bits 16 to 23
  // (210), giving 4 * 256 + 210 = 1234. Together that is 100 * 10000 + 1234 = 1001234, and the
  // image number is the last four digits. The LONG starts two bytes into the entry's value.
  EXPECT_EQ(r.shutterCount, 1001234u);
  EXPECT_EQ(r.imageNumber, 1234);
  EXPECT_EQ(r.profileKind, 3);
  EXPECT_EQ(r.camera.colorMode, "AdobeRGB");
  EXPECT_EQ(r.makerNoteBigEndian, be);
}

TEST_P(MakerNotes, OldCanonAndPowerShot) {
  const bool be = GetParam();
  struct Case {
    int isoCode;
    uint32_t serial;
    uint32_t iso;
    bool isoAuto;
    const char* serialText;
  } cases[] = {{18, 0x00A11234, 200, false, "00a104660"}, {15, 0x00A112AB, 0, true, "10556075"}};
  // The two serials differ only in their low half but take different texts. 0x00A11234 becomes its
  // high half in hex, "00a1", and its low half in five decimal digits, "04660"; 0x00A112AB becomes
  // the whole number in decimal, 10556075.
  for (const auto& c : cases) {
    std::vector<int> settings(25, 0);
    // With element 20 at zero the program name comes from element 11; NewCanon above sets element
    // 20 to 1 and gets "Program AE".
    settings[20] = 0;
    settings[11] = 2;   // Landscape
    settings[22] = 26;  // Canon EF 100mm f/2.8 Macro
    settings[16] = c.isoCode;
    settings[15] = -1;
    NoteIFD n(be);
    n.Shorts(1, settings).Long(12, c.serial);
    Parsed p = ParseNote("Canon", "Canon EOS 10D", "", n, 0, be);
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.rec->camera.exposureProgramName, "Landscape");
    EXPECT_EQ(p.rec->camera.lensTypeNumber, 26);
    EXPECT_EQ(p.rec->camera.lensModel, "Canon EF 100mm f/2.8 Macro");
    EXPECT_EQ(p.rec->camera.sharpness, "Low");
    EXPECT_EQ(p.rec->camera.isoSpeed, c.iso);
    EXPECT_EQ(p.rec->camera.makerISOFlag, c.isoAuto);
    EXPECT_EQ(p.rec->serialNumber.str(), c.serialText);
  }
  // A lens number the table lacks leaves the lens model alone; PowerShot serials are signed.
  std::vector<int> settings(25, 0);
  settings[22] = 12;
  std::vector<int> shot(16, 0);
  shot[2] = 160;  // base ISO 100 in steps of 1/32 from ISO 3.125
  NoteIFD n(be);
  n.Shorts(1, settings).Shorts(4, shot).Long(12, 0xFFFFFFFF);
  Parsed old = ParseNote("Canon", "Canon EOS D60", "", n, 0, be);
  old.rec->camera.lensModel = "kept";
  EXPECT_EQ(old.rec->camera.lensTypeNumber, 12);
  Parsed ps = ParseNote("Canon", "Canon PowerShot A85", "", n, 0, be);
  EXPECT_EQ(ps.rec->camera.isoSpeed, 100u);
  EXPECT_EQ(ps.rec->serialNumber.str(), "-1");
  EXPECT_EQ(ps.rec->camera.lensModel, "");
  KIVLocalImageInfoRec rec;
  // Filled in before the calls, so a number missing from the table shows as the text left in
  // place, and a listed one (4147) as the text replaced.
  rec.camera.lensModel = "kept";
  CanonSetLensName(&rec, 12);
  EXPECT_EQ(rec.camera.lensModel, "kept");
  CanonSetLensName(&rec, 4147);
  EXPECT_EQ(rec.camera.lensModel, "Canon EF-M 11-22mm f/4-5.6 IS STM");
}

// A Canon ISO from the note: the setting's code or its number under the 0x4000 flag,
// else the base ISO times the automatic factor (steps of 1/32); the EXIF's ISO read
// first stays. A note whose values were moved without their offsets is read where its
// values lie: right after its entries.
TEST_P(MakerNotes, CanonISOAndMovedNote) {
  const bool be = GetParam();
  struct Case {
    const char* name;
    int cameraISO, autoSteps, baseSteps;
    uint32_t exifISO;
    int64_t moved;  // how far every offset points past its value
    uint32_t iso;
  };
  // Base 160 is 160 / 32 = 5 doublings of 3.125, or ISO 100; 32 automatic steps double it once
  // more to 200. Base 128 is 4 doublings, or ISO 50.
  const std::vector<Case> cases{
      {"code for 50", 16, 0, 128, 0, 0, 50},
      {"code for 400", 19, 0, 0, 0, 0, 400},
      {"number under the flag", 0x4000 | 640, 0, 0, 0, 0, 640},
      {"auto: base times factor", 15, 32, 160, 0, 0, 200},
      {"auto, factor one", 15, 0, 128, 0, 0, 50},
      {"EXIF's ISO goes first", 17, 0, 128, 800, 0, 800},
      {"offsets 256 past their values", 16, 0, 128, 0, 256, 50},
      {"offsets 40 before their values", 15, 0, 160, 0, -40, 100},
  };
  for (const Case& c : cases) {
    std::vector<int> settings(46, 0), shot(34, 0);
    settings[16] = c.cameraISO;
    shot[1] = c.autoSteps;
    shot[2] = c.baseSteps;
    NoteIFD n(be);
    n.Shorts(1, settings).Shorts(4, shot);
    std::string bytes(kNote, '\0');
    // `ref` is the shift negated, because Build subtracts it: a shift of 256 adds 256 to every
    // offset, and -40 takes 40 away. The values themselves stay right after the entries.
    bytes += n.Build(kNote, uint64_t(-c.moved));
    // The first value lies at 46 and the note ends at 206. An offset moved by 256 points to 302,
    // still inside the file, so following it would read zeros instead of failing; only the right
    // ISO shows that the values were found.
    bytes += std::string(512, '\0');  // the file goes on past the note
    KIVLocalImageInfoRec rec;
    rec.makerNoteLength = uint32_t(bytes.size() - 512 - kNote);
    rec.cameraMake = "Canon";
    rec.cameraModel = "Canon PowerShot A85";
    rec.typeCode = KIVFourCC("JPEG");
    rec.dataForkSize = bytes.size();
    rec.camera.isoSpeed = c.exifISO;
    auto f = tifftest::OpenBytes(bytes);
    ASSERT_EQ(EXIFMakerParser(f.get(), 0, uint32_t(kNote), be, &rec), 0) << c.name;
    EXPECT_EQ(rec.camera.isoSpeed, c.iso) << c.name;
  }
}

// Ten bytes of maker header, then a small TIFF header: byte order, 42 and the IFD offset 8.
// Offsets count from that inner header, hence kNote + 10 as `ref`, and the IFD follows at kNote +
// 18. The explicit lengths keep the embedded NULs.
std::string NikonHeader(const char* order) {
  return std::string("Nikon\0\x02\x10\0\0", 10) + order +
         (order[0] == 'M' ? std::string("\0*\0\0\0\x08", 6) : std::string("*\0\x08\0\0\0", 6));
}

TEST_P(MakerNotes, NikonWithHeader) {
  const bool be = GetParam();
  struct Case {
    uint8_t isoByte;
    uint32_t iso;
  } cases[] = {{60, 100}, {132, 6400}};
  // The ISO byte counts twelve steps to a doubling: 132 is 72 steps above 60, so six doublings
  // take 100 to 6400.
  for (const auto& c : cases) {
    NoteIFD n(be);
    n.Ascii(4, "FINE   ")
        .Raw(18, kEXIFTypeUndefined, 4, std::string("\xFF\x01\x03\x00", 4))
        .Ascii(29, "2188172")
        .Raw(36, kEXIFTypeUndefined, 4, n.P16(uint16_t(-300)) + std::string("\x01\x00", 2))
        .Raw(37, kEXIFTypeUndefined, 12,
             std::string(1, char(c.isoByte)) + std::string("\0\0\0\x01\x04\0\0\0\0\0\0", 11))
        .Raw(131, kEXIFTypeByte, 1, std::string("\x06", 1))
        .Rationals(132, {{18, 1}, {55, 1}, {35, 10}, {56, 10}})
        .Ascii(141, "mode2");
    // The note keeps its own order whatever the file's.
    Parsed p = ParseNote("NIKON CORPORATION", "NIKON D90", NikonHeader(be ? "MM" : "II"), n,
                         kNote + 10, !be);
    ASSERT_EQ(p.result, 0);
    const auto& r = *p.rec;
    EXPECT_EQ(r.camera.cameraQuality, "FINE");
    // The first three bytes of entry 18 are FF 01 03, read as -1 * 1 / 3.
    EXPECT_NEAR(r.camera.flashCompensation, -1.0f / 3, 1e-5);
    EXPECT_EQ(r.serialNumber.str(), "2188172");
    // -300 minutes is -5 hours, and the daylight saving byte after it (1) adds one hour, giving
    // -4.
    EXPECT_EQ(r.captureDate.zoneHours, -4);
    EXPECT_EQ(r.captureDate.zoneMinutes, 0);
    EXPECT_EQ(r.camera.isoSpeed, c.iso);
    EXPECT_EQ(r.camera.isoExpansion, "Hi 1.0");
    // Put together from the type byte in entry 131 and the four rationals in entry 132: 18, 55,
    // 35/10 and 56/10.
    EXPECT_EQ(r.camera.lensModel, "AF Zoom 18-55mm f/3.5-5.6G");
    EXPECT_EQ(r.camera.colorMode, "mode2");
    EXPECT_EQ(r.profileKind, 3);
    EXPECT_EQ(r.makerNoteBigEndian, be);
  }
  // Bytes 10-11 neither "II" nor "MM": the note is not read.
  NoteIFD n(be);
  n.Ascii(29, "2188172");
  std::string header = NikonHeader("MM");
  // Only the order mark is spoiled. The serial entry is one the loop above reads, so an empty
  // serial shows that the note was skipped, and the result 0 that this is no error.
  header[10] = header[11] = 'X';
  Parsed p = ParseNote("NIKON CORPORATION", "NIKON D90", header, n, kNote + 10, be);
  EXPECT_EQ(p.result, 0);
  EXPECT_TRUE(p.rec->serialNumber.empty());
}

TEST_P(MakerNotes, Olympus) {
  const bool be = GetParam();
  NoteIFD settings(be), equipment(be);
  settings.Shorts(1024, {5}).Shorts(1280, {18}).Shorts(1539, {3, 0}).Shorts(1287, {1});
  // The apertures are stored as powers of two in steps of 1/512: 925 gives 2^(925/512), about 3.5,
  // and 1273 gives 2^(1273/512), about 5.6. With the focal lengths 14 and 42 they make the lens
  // text checked below.
  equipment.Ascii(257, "B9U505495").Shorts(517, {925}).Shorts(518, {1273}).Shorts(519, {14}).Shorts(520, {42});
  NoteIFD n(be);
  n.Sub(8208, equipment).Sub(8224, settings).At(256, kEXIFTypeUndefined, 700, kJPEGAt);
  const std::string header = std::string("OLYMPUS\0", 8) + (be ? "MM" : "II") + std::string("\x03\0", 2);
  Parsed p = ParseNote("OLYMPUS IMAGING CORP.", "E-P3", header, n, kNote, !be, true);
  ASSERT_EQ(p.result, 0);
  const auto& r = *p.rec;
  EXPECT_EQ(r.camera.flashSetting, "On, Red-eye");
  EXPECT_EQ(r.camera.whiteBalance, "5300K (Fine weather)");
  EXPECT_EQ(r.camera.cameraQuality, "SHQ");
  EXPECT_EQ(r.profileKind, 3);
  EXPECT_EQ(r.serialNumber.str(), "B9U505495");
  EXPECT_EQ(r.camera.lensModel, "Zoom 14-42mm f/3.5-5.6");
  // In a TIFF the note's small image (at most 160 a side) is the file's thumbnail, as
  // it is named; it is no preview.
  EXPECT_FALSE(r.previewFound);
  EXPECT_EQ(r.previewOffset, 0u);
  // The record holds the position in the file. The note itself stores 8192 - 16 = 8176, since its
  // offsets count from the start of the note.
  EXPECT_EQ(r.thumbJPEGOffset, kJPEGAt);
  EXPECT_EQ(r.thumbJPEGLength, 700u);
  // The size stands nowhere in the note, so it has to come from the JPEG's own header.
  EXPECT_EQ(r.thumbWidth, 64);
  EXPECT_EQ(r.thumbHeight, 48);
}

TEST_P(MakerNotes, PanasonicFujifilmSigma) {
  const bool be = GetParam();
  NoteIFD pana(be);
  pana.Shorts(1, {2}).Shorts(3, {8}).Shorts(7, {5}).Ascii(81, "LEICA DC VARIO-ELMARIT ");
  Parsed p = ParseNote("Panasonic", "DMC-FZ18", std::string("Panasonic\0\0\0", 12), pana, 0, be);
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.rec->camera.cameraQuality, "High");
  EXPECT_EQ(p.rec->camera.whiteBalance, "Flash");
  EXPECT_EQ(p.rec->camera.focusMode, "Auto, Continuous");
  EXPECT_EQ(p.rec->camera.lensModel, "LEICA DC VARIO-ELMARIT");

  NoteIFD fuji(be);
  fuji.Ascii(16, "FC A3115393")
      .Shorts(4097, {3})
      .Shorts(4098, {256})
      .Shorts(4100, {512})
      .Rationals(4113, {{-2, 3}}, kEXIFTypeSRational)
      .Long(5176, 42);
  // The header has no byte order mark, so the entries are read in the order passed in fileBE. Its
  // 0C is the IFD's offset from the start of the note, equal to the header's 12 bytes.
  Parsed f = ParseNote("FUJIFILM", "FinePix F40fd", std::string("FUJIFILM\x0c\0\0\0", 12), fuji,
                       kNote, be);
  ASSERT_EQ(f.result, 0);
  EXPECT_EQ(f.rec->serialNumber.str(), "FC A3115393");
  EXPECT_EQ(f.rec->camera.sharpness, "Normal");
  EXPECT_EQ(f.rec->camera.whiteBalance, "Daylight");
  EXPECT_EQ(f.rec->camera.toneCompensation, "Low");
  EXPECT_NEAR(f.rec->camera.flashCompensation, -2.0f / 3, 1e-5);
  EXPECT_EQ(f.rec->imageNumber, 42);

  struct SigmaCase {
    const char* id;
    int64_t f1, f2, a1, a2;  // apertures in tenths
    const char* lens;
  } sigma[] = {{"145", 17, 50, 28, 28, "Sigma 18-50mm f/2.8 EX DG"},
               {"A1004", 30, 30, 28, 28, "Sigma 30mm f/2.8"},
               {"9999", 24, 24, 14, 14, "Sigma 24mm f/1.4"},
               {"9998", 18, 200, 35, 63, "Sigma 18-200mm f/3.5-6.3"}};
  // A listed id beats the note's numbers: "145" gives 18-50mm although the note says 17. The ids
  // 9999 and 9998 have no listed name, so the text is built from the numbers, and equal ends
  // shrink to one: 24 and 24 with 14 and 14 give "24mm f/1.4".
  for (const auto& c : sigma) {
    SCOPED_TRACE(c.id);
    NoteIFD s(be);
    s.Ascii(2, "1001403").Ascii(39, c.id).Rationals(42, {{c.f1, 1}, {c.f2, 1}})
        .Rationals(43, {{c.a1, 10}, {c.a2, 10}}).Ascii(58, "-0.7");
    Parsed q = ParseNote("SIGMA", "SIGMA DP1", std::string("SIGMA\0\0\0\x01\0", 10), s, 0, be);
    ASSERT_EQ(q.result, 0);
    EXPECT_EQ(q.rec->camera.lensModel, c.lens);
    EXPECT_EQ(q.rec->serialNumber.str(), "1001403");
    EXPECT_NEAR(q.rec->camera.flashCompensation, -0.7f, 1e-5);
  }
}

TEST_P(MakerNotes, SamsungLeicaPhaseOne) {
  const bool be = GetParam();
  NoteIFD sub(be);
  sub.At(513, kEXIFTypeLong, 1, kJPEGAt).Long(514, 26);
  NoteIFD sam(be);
  sam.Sub(53, sub);
  Parsed s = ParseNote("SAMSUNG", "NX10", "", sam, kNote, be, true);
  ASSERT_EQ(s.result, 0);
  EXPECT_EQ(s.rec->previewOffset, kJPEGAt);
  // This is the length the note states; reading the width and height needs no more than these 26
  // bytes of the JPEG.
  EXPECT_EQ(s.rec->previewLength, 26u);
  EXPECT_EQ(s.rec->previewJPEGWidth, 64);

  NoteIFD leica(be);
  leica.At(768, kEXIFTypeUndefined, 26, kJPEGAt).Ascii(771, "Summilux-M 1:1.4/50 ASPH.");
  Parsed l = ParseNote("Leica Camera AG", "LEICA M (Typ 240)", std::string("LEICA\0\0\0", 8),
                       leica, 0, be, true);
  ASSERT_EQ(l.result, 0);
  EXPECT_EQ(l.rec->camera.lensModel, "Summilux-M 1:1.4/50 ASPH.");
  EXPECT_EQ(l.rec->thumbJPEGOffset, kJPEGAt);
  EXPECT_EQ(l.rec->thumbJPEGLength, 26u);
  EXPECT_EQ(l.rec->thumbHeight, 48);

  // Phase One: "IIIICwaR", directory offset, then 16-byte entries (little-endian files).
  if (be) return;
  // The directory offset 16 counts from the start of the block: 8 bytes of signature, 4 of offset
  // and 4 of filler come before it.
  std::string block = std::string("IIIICwaR", 8) + Pack32(16, false) + std::string(4, '\0');
  block += Pack32(2, false) + Pack32(0, false);
  block += Pack32(275, false) + Pack32(4, false) + Pack32(4, false) + Pack32(77, false);
  // An entry is tag, type, size in bytes and value. Eight bytes do not fit in the value field, so
  // it holds the offset 64, again from the start of the block, which is 80 in the file. The resize
  // below pads the block so that the text lands there.
  block += Pack32(258, false) + Pack32(1, false) + Pack32(8, false) + Pack32(64, false);
  block.resize(64, '\0');
  block += "AB12345 ";
  std::string bytes = std::string(kNote, '\0') + block;
  KIVLocalImageInfoRec rec;
  rec.cameraMake = "Phase One";
  rec.cameraModel = "IQ180";
  rec.dataForkSize = bytes.size();
  auto file = tifftest::OpenBytes(bytes);
  EXPECT_EQ(EXIFMakerParser(file.get(), 0, uint32_t(kNote), false, &rec), 0);
  EXPECT_EQ(rec.imageNumber, 77);
  EXPECT_EQ(rec.serialNumber.str(), "AB12345");
}

TEST_P(MakerNotes, UnknownMakerIsLeftUntouched) {
  const bool be = GetParam();
  NoteIFD n(be);
  // These tags carry data for other makers: 29 is a serial number for Nikon, 1 the settings and 9
  // the owner for Canon. Reading this note with either maker's rules would leave traces in the
  // record.
  n.Ascii(29, "123").Shorts(1, std::vector<int>(30, 3)).Ascii(9, "owner");
  Parsed p = ParseNote("PENTAX Corporation", "PENTAX *ist D", "", n, 0, be);
  EXPECT_EQ(p.result, 0);
  // A new record supplies the defaults to compare with, so the test holds whatever those defaults
  // are.
  KIVLocalImageInfoRec fresh;
  EXPECT_TRUE(p.rec->serialNumber.empty());
  EXPECT_TRUE(p.rec->ownerName.empty());
  EXPECT_EQ(p.rec->camera.cameraQuality, fresh.camera.cameraQuality);
  EXPECT_EQ(p.rec->camera.flashCompensation, fresh.camera.flashCompensation);
  EXPECT_EQ(p.rec->makerNoteBigEndian, fresh.makerNoteBigEndian);
  EXPECT_EQ(p.rec->profileKind, 0);
}

TEST(MakerNotesFormat, NumberTexts) {
  const std::pair<float, const char*> cases[] = {
      {3.5f, "3.5"}, {18.0f, "18"}, {5.6f, "5.6"}, {2.0f, "2"}, {0.0f, "0"}, {-0.7f, "-0.7"}};
  // Values such as 5.6f are not exact in binary, so the text must be rounded, and whole numbers
  // must come out without a decimal point.
  for (const auto& [v, text] : cases) {
    std::string out;
    EXIFFormatNumber(out, v);
    EXPECT_EQ(out, text) << v;
  }
}

TEST(MakerNotesBounds, TruncatedAndHostileNotesFailCleanly) {
  // Entry counts beyond the bytes, offsets past the end, and a note cut mid-header.
  NoteIFD n(false);
  n.Shorts(1, std::vector<int>(40, 7)).Raw(37, kEXIFTypeUndefined, 12, std::string(12, '\x50'));
  const std::string full = std::string(kNote, '\0') + n.Build(kNote, 0);
  // The whole is 138 bytes. The cuts fall at 17, in the middle of the entry count; at 20, after
  // the first entry's tag; and at 135, three bytes short of the end of the last value.
  for (size_t cut : {size_t(kNote + 1), size_t(kNote + 20), full.size() - 3}) {
    for (const char* make : {"Canon", "NIKON CORPORATION"}) {
      const std::string bytes = full.substr(0, cut);
      KIVLocalImageInfoRec rec;
      rec.cameraMake = make;
      rec.cameraModel = make[0] == 'C' ? "Canon EOS 5D" : "NIKON D90";
      rec.dataForkSize = bytes.size();
      auto f = tifftest::OpenBytes(bytes);
      const int result = EXIFMakerParser(f.get(), 0, uint32_t(kNote), false, &rec);
      // A cut note may still give 0, since part of it can be readable; otherwise only a short read
      // or a failed seek is accepted.
      EXPECT_TRUE(result == 0 || result == kEXIFErrShortRead || result == kEXIFErrSeek) << result;
    }
  }
  // The note passed with the null record is whole, so the error code cannot come from its bytes.
  KIVImageInfoRec* none = nullptr;
  auto f = tifftest::OpenBytes(full);
  EXPECT_EQ(EXIFMakerParser(f.get(), 0, 16, false, none), 8193);
}

}  // namespace
