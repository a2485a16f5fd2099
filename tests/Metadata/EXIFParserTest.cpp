/*
 * Builds small TIFF files in memory, parses them and compares the fields left in the image record
 * with values worked out by hand. Most tests fill a TIFFBuilder and hand it to ParseBuilt, which
 * runs EXIFParseExifIFD over IFD 0, then the Exif IFD and one chained IFD, gathering everything in
 * one record. Tests that need a cut file, a SubIFD or other flags call the parser themselves. The
 * parameterized tests run once per byte order, so an expected value may not depend on it. Builder,
 * reader and record must all describe the same bytes, above all their size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFParser.h"
#include "TIFFTestBuilder.h"

namespace {

// The type queries (camera raw or not) need the module registry.
class RegistryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { KIVInit(); }
};
// Registered during static initialization, before the test run starts, so KIVInit has run by the
// time a test body executes. GoogleTest owns the environment and deletes it, so nothing here may
// free the pointer.
const auto* const kRegistry = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

using tifftest::OpenBytes;
using tifftest::TIFFBuilder;

constexpr uint32_t kJPEG = KIVFourCC("JPEG");
constexpr uint32_t kTIFF = KIVFourCC("TIFF");
constexpr uint32_t kCR2 = KIVFourCC("CCR2");

// What one parse leaves behind. The two offsets start at 0, which stands for no such IFD, and
// result starts at -1 so that a parse that never ran cannot pass for success. The unique_ptr makes
// the struct move-only.
struct Parsed {
  std::unique_ptr<KIVLocalImageInfoRec> rec = std::make_unique<KIVLocalImageInfoRec>();
  int result = -1;
  uint32_t exifIFD = 0, next = 0;
};

// Parses IFD 0 of the built bytes as a main image, then its Exif IFD, as the
// format modules do. `segmentSize` sets a JPEG's APP1 extent (offset 0).
Parsed ParseBuilt(TIFFBuilder& b, uint32_t type, uint32_t segmentSize = 0,
                  const std::string& tail = "") {
  Parsed p;
  // The tail goes after the finished TIFF bytes, so offsets inside the TIFF stay as built, while
  // the file size given to the parser below includes it.
  const std::string bytes = b.Build() + tail;
  auto f = OpenBytes(bytes);
  p.rec->typeCode = type;
  p.rec->dataForkSize = bytes.size();
  p.rec->exifSegmentSize = segmentSize;
  KIVPrefs prefs;
  // Only this call asks for the Exif and next offsets. The two calls below pass null for both, so
  // the walk ends after one chained IFD and a chain that loops cannot hang a test.
  p.result = EXIFParseExifIFD(&prefs, f.get(), 0, b.IFDOffset(0), b.bigEndian(), p.rec.get(),
                              &p.exifIFD, &p.next, true, false);
  // All calls write into the same record, so what the Exif IFD holds is weighed against what IFD 0
  // already left there, such as the two dates.
  if (p.result == 0 && p.exifIFD)
    EXIFParseExifIFD(&prefs, f.get(), 0, p.exifIFD, b.bigEndian(), p.rec.get(), nullptr, nullptr,
                     false, false);
  // The last two flags change with the role of the IFD: true and false for IFD 0, both false for
  // the Exif IFD, false and true for a chained one.
  if (p.result == 0 && p.next)
    EXIFParseExifIFD(&prefs, f.get(), 0, p.next, b.bigEndian(), p.rec.get(), nullptr, nullptr,
                     false, true);
  return p;
}

// The parameter is the builder's big-endian flag; the suite names it MM when true and II when
// false, as the TIFF header does.
class EXIFParserBothOrders : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(ByteOrder, EXIFParserBothOrders, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MM" : "II"; });

TEST_P(EXIFParserBothOrders, EntryCountLimitAndEmptyIFD) {
  TIFFBuilder big(GetParam());
  // Each of the 1001 entries is a valid orientation, so a rotation or entry count other than 0
  // would show that the parser read entries before refusing the table.
  for (int i = 0; i < 1001; ++i) big.Short(0, 274, {6});
  Parsed p = ParseBuilt(big, kTIFF);
  EXPECT_EQ(p.result, kEXIFErrBadEntryCount);
  EXPECT_EQ(p.rec->rotation, 0);
  EXPECT_EQ(p.rec->orientationEntryCount, 0);

  TIFFBuilder empty(GetParam());
  // IFD 0 has no entries here, yet its next pointer must still be read, right after the entry
  // count.
  const int ifd1 = empty.AddIFD();
  empty.Chain(0, ifd1);
  Parsed q = ParseBuilt(empty, kTIFF);
  EXPECT_EQ(q.result, 0);
  EXPECT_EQ(q.next, empty.IFDOffset(ifd1));
}

// A file that ends inside the entry table keeps the entries before the cut and
// answers a short read, also past the first block of 340 entries.
TEST_P(EXIFParserBothOrders, AnEntryTableCutShortKeepsTheEntriesBeforeTheCut) {
  // Entries count from 0, and cutInside is the index of the entry that the end of the file falls
  // in. Orientation is the one entry that leaves a trace, so its place against the cut shows how
  // far the parser got.
  struct Case {
    int entries, orientationAt, cutInside;  // cutInside == entries: the table whole, no next pointer
    int result;
    bool turned;
  } cases[] = {
      {3, 0, 0, kEXIFErrShortRead, false}, {3, 0, 1, kEXIFErrShortRead, true}, {3, 0, 3, 0, true},
      {400, 345, 344, kEXIFErrShortRead, false}, {400, 345, 346, kEXIFErrShortRead, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entries << " entries, cut inside " << c.cutInside);
    TIFFBuilder b(GetParam());
    for (int i = 0; i < c.entries; ++i)
      if (i == c.orientationAt)
        b.Short(0, 274, {6});
      else
        b.Short(0, 0x9999, {1});
    const std::string whole = b.Build();
    // Two bytes of entry count, twelve for each whole entry, then five bytes into the next one.
    // With cutInside 1 that is 2 + 12 + 5 = 19 bytes, so entry 0 is whole and entry 1 is not. With
    // 3 of 3 it is 38 bytes, the exact end of the table, and the missing next pointer is no error.
    const size_t cut = b.IFDOffset(0) + 2 + 12 * size_t(c.cutInside) + (c.cutInside < c.entries ? 5 : 0);
    auto f = OpenBytes(whole.substr(0, cut));
    KIVLocalImageInfoRec rec;
    rec.typeCode = kTIFF;
    rec.dataForkSize = cut;
    KIVPrefs prefs;
    uint32_t exif = 0, next = 7;
    EXPECT_EQ(EXIFParseExifIFD(&prefs, f.get(), 0, b.IFDOffset(0), b.bigEndian(), &rec, &exif, &next, true, false),
              c.result);
    EXPECT_EQ(rec.orientationEntryCount, c.turned ? 1 : 0);
    // Orientation 6 is stored as rotation 1; orientation 8 gives 3 in a later test.
    EXPECT_EQ(rec.rotation, c.turned ? 1 : 0);
  }
}

TEST_P(EXIFParserBothOrders, DateValidation) {
  // The fields are checked one by one and not against the calendar: February 30 passes, while
  // month 13, hour 24, year 2100, dashes for colons and a one-digit second are refused.
  struct Case {
    const char* text;
    bool accepted;
  } cases[] = {
      {"2009:03:07 04:05:06", true},  {"2009:13:07 04:05:06", false},
      {"2009:02:30 04:05:06", true},  {"2009:02:30 24:00:00", false},
      {"2100:01:01 00:00:00", false}, {"0000:00:00 00:00:00", false},
      {"2009-03-07 04:05:06", false}, {"2009:03:07 04:05:6 ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TIFFBuilder b(GetParam());
    b.Ascii(0, 306, c.text);
    Parsed p = ParseBuilt(b, kTIFF);
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.rec->captureDateFromExif, c.accepted);
    // The counter goes up for a refused date too, so it tells how many date entries were met, not
    // how many were usable.
    EXPECT_EQ(p.rec->dateTimeValueCount, 1);
    if (c.accepted) {
      // Nineteen characters of date and time plus the closing NUL.
      char text[20];
      EXIFFormatDateTime(p.rec->captureDate, text);
      EXPECT_STREQ(text, c.text);
    }
  }
}

TEST_P(EXIFParserBothOrders, DateTimeOriginalWinsAndSubSecondsScale) {
  // The fraction is in ten-thousandths of a second, so the number of digits sets the scale: "5" is
  // 5000 and "123" is 1230. Longer texts are rounded: "12345" is 1234.5 and gives 1235. Spaces
  // around the digits are ignored, but nine digits or a letter void the whole text.
  struct Case {
    const char* subsec;
    bool set;
    uint16_t fraction;
  } cases[] = {{"5", true, 5000},        {"12", true, 1200},       {"123", true, 1230},
               {"1234", true, 1234},     {"12345", true, 1235},    {"123456", true, 1235},
               {"1234567", true, 1235},  {"12345678", true, 1235}, {"123456789", false, 0},
               {"12a", false, 0},        {" 7 ", true, 7000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subsec);
    TIFFBuilder b(GetParam());
    const int exif = b.AddIFD();
    b.Ascii(0, 306, "2001:01:01 01:01:01");
    b.Pointer(0, 34665, exif);
    b.Ascii(exif, 36867, "2009:03:07 04:05:06");
    b.Ascii(exif, 36868, "2009:03:07 04:05:07");
    b.Ascii(exif, 37521, c.subsec);
    Parsed p = ParseBuilt(b, kTIFF);
    ASSERT_EQ(p.result, 0);
    ASSERT_EQ(p.exifIFD, b.IFDOffset(exif));
    const VTDateTime& d = p.rec->captureDate;
    EXPECT_EQ(d.year, 2009);
    // The three dates differ in their seconds or year: 6 can only come from DateTimeOriginal, as
    // the digitized date ends in 07 and the one in IFD 0 in 01.
    EXPECT_EQ(d.second, 6);
    EXPECT_EQ(d.hasFraction, c.set);
    if (c.set) {
      EXPECT_EQ(d.fraction, c.fraction);
    }
    EXPECT_EQ(p.rec->dateTimeValueCount, 3);
  }
}

// Each date takes its own sub-seconds and zone (SubSecTime and OffsetTime go with
// IFD0 DateTime, the ...Original ones with DateTimeOriginal) wherever they stand in
// the IFD, and the last edit's date never replaces the shot's.
TEST_P(EXIFParserBothOrders, EachDateTakesItsOwnSubSecondsAndZoneInAnyOrder) {
  // One text entry to write, with the flag choosing between the Exif IFD and IFD 0.
  struct Entry {
    bool exifIFD;
    uint16_t tag;
    const char* text;
  };
  struct Case {
    const char* name;
    std::vector<Entry> entries;  // in the order the IFDs list them
    const char* capture;
    bool editDate;
  } cases[] = {
      {"sub-seconds and zone before the date",
       {{true, 37521, "046"}, {true, 36881, "+08:00"}, {true, 36867, "2024:05:07 09:33:04"}},
       "2024-05-07T09:33:04.046+08:00", false},
      {"the edit's parts stay off the shot's date",
       {{false, 306, "2024:05:08 10:00:00"}, {true, 36867, "2024:05:07 09:33:04"}, {true, 36880, "+01:00"},
        {true, 37520, "99"}},
       "2024-05-07T09:33:04", false},
      {"the edit date with its own parts",
       {{false, 306, "2010:07:14 03:38:26"}, {true, 36880, "-05:00"}, {true, 36881, "+08:00"},
        {true, 37520, "5"}, {true, 37521, "046"}},
       "2010-07-14T03:38:26.50-05:00", true},
      {"a later edit date does not replace the shot's",
       {{true, 36867, "2009:03:07 04:05:06"}, {true, 306, "2011:01:01 01:01:01"}, {true, 36881, "-03:30"}},
       "2009-03-07T04:05:06-03:30", false},
      {"the digitized date and a blank or bad zone give nothing",
       {{true, 36868, "2009:03:07 04:05:07"}, {true, 36882, "+02:00"}, {true, 36867, "2009:03:07 04:05:06"},
        {true, 36881, "   :  "}, {true, 37522, "77"}},
       "2009-03-07T04:05:06", false},
      {"zones out of range are no zones",
       {{true, 36867, "2009:03:07 04:05:06"}, {true, 36881, "+15:00"}, {true, 36881, "+05:60"},
        {true, 36881, "05:00"}},
       "2009-03-07T04:05:06", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIFFBuilder b(GetParam());
    const int exif = b.AddIFD();
    b.Pointer(0, 34665, exif);
    // Entries are added in the listed order, which is what the cases vary: a zone or sub-second
    // text may come before the date it belongs to, so the parser cannot apply it at once and has
    // to keep it until the date is settled.
    for (const Entry& e : c.entries) b.Ascii(e.exifIFD ? exif : 0, e.tag, e.text);
    Parsed p = ParseBuilt(b, kTIFF);
    ASSERT_EQ(p.result, 0);
    // One string checks date, fraction and zone together, and a part that was not accepted must be
    // absent from it. The text "046" shows as .046 and "5" as .50.
    EXPECT_EQ(p.rec->captureDate.ToISOString(), c.capture);
    EXPECT_TRUE(p.rec->captureDateFromExif);
    EXPECT_EQ(p.rec->captureDateIsEditDate, c.editDate);
  }
}

TEST_P(EXIFParserBothOrders, TextsExposureAndMendedLengths) {
  TIFFBuilder b(GetParam());
  const int exif = b.AddIFD();
  b.Ascii(0, 271, "OLYMPUS OPTICAL CO.,LTD  ");
  b.Ascii(0, 272, "E-20N");
  b.Ascii(0, 42033, "  SN123 ");
  b.Short(0, 274, {8});
  b.Pointer(0, 34665, exif);
  b.Rational(exif, 33434, {{1, 250}});
  b.Rational(exif, 33437, {{56, 10}});
  b.Rational(exif, 37397, {{200, 1}});
  b.Rational(exif, 37386, {{18, 1}});
  b.Short(exif, 41989, {27});
  b.Bytes(exif, 36864, kEXIFTypeUndefined, "0230");
  // The explicit length 8 keeps the NUL bytes of the character code, which a plain literal would
  // lose at the first one. The text after those eight bytes loses its trailing spaces.
  b.Bytes(exif, 37510, kEXIFTypeUndefined, std::string("ASCII\0\0\0", 8) + "hello  ");
  // A UserComment whose count runs far past the file, and an IPTC block whose LONG
  // count times 4 would wrap in 32 bits: neither may read or record outside the file.
  b.Raw(exif, 37510, kEXIFTypeUndefined, 0xFFFFFFF8u, 8);
  // 0x40000001 times 4 is 0x100000004, which 32 bits would cut down to 4. The entry is still
  // recorded at offset 8, with a length that must end within the file.
  b.Raw(0, 33723, kEXIFTypeLong, 0x40000001u, 8);
  Parsed p = ParseBuilt(b, kTIFF);
  ASSERT_EQ(p.result, 0);
  const auto& r = *p.rec;
  EXPECT_EQ(r.cameraMake.str(), "OLYMPUS OPTICAL CO.,LTD");
  // The model is written as "E-20N" and expected without its last letter, so this text is changed
  // by more than trimming.
  EXPECT_EQ(r.cameraModel.str(), "E-20");
  EXPECT_EQ(r.serialNumber.str(), "SN123");
  EXPECT_EQ(r.rotation, 3);
  EXPECT_FLOAT_EQ(r.camera.exposureTime, 0.004f);
  EXPECT_FLOAT_EQ(r.camera.fNumber, 5.6f);
  EXPECT_EQ(r.camera.isoSpeed, 200u);
  EXPECT_FLOAT_EQ(r.camera.focalLength, 18.0f);
  EXPECT_FLOAT_EQ(r.camera.focalLength35mm, 27.0f);
  // The four characters "0230" packed with the first in the highest byte, whatever the byte order
  // of the file.
  EXPECT_EQ(r.exifVersion, 0x30323330u);
  EXPECT_EQ(r.userComment.str(), "hello");
  EXPECT_TRUE(r.hasIPTCEntry);
  EXPECT_EQ(r.iptcOffset, 8u);
  // The sum is taken in 64 bits so that the check itself cannot wrap.
  EXPECT_LE(uint64_t(r.iptcOffset) + r.iptcLength, r.dataForkSize);
}

TEST_P(EXIFParserBothOrders, GPSSignsReferencesAndAltitude) {
  // Degrees, minutes and seconds are three rationals: 40 + 26/60 + 46.08/3600 = 40.44613, and S
  // turns it negative. A latitude without a reference is refused, since its sign would be unknown.
  struct Case {
    const char* name;
    const char* latRef;
    std::vector<std::pair<int64_t, int64_t>> lat;
    const char* lonRef;
    uint8_t altRef;
    bool valid;
    float latitude;
  } cases[] = {
      {"south", "S", {{40, 1}, {26, 1}, {4608, 100}}, "W", 1, true, -40.44613f},
      {"north", "N", {{40, 1}, {26, 1}, {4608, 100}}, "E", 0, true, 40.44613f},
      // Decimal degrees in the first rational keep their fraction.
      {"decimal degrees", "N", {{40446130, 1000000}, {0, 1}, {0, 1}}, "E", 0, true, 40.44613f},
      {"no reference", nullptr, {{40, 1}, {26, 1}, {4608, 100}}, "E", 0, false, 0},
      {"zero denominator", "N", {{40, 0}, {26, 1}, {0, 1}}, "E", 0, false, 0},
      // A damaged file's latitude off the globe is no position.
      {"latitude 200", "N", {{200, 1}, {0, 1}, {0, 1}}, "E", 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIFFBuilder b(GetParam());
    const int gps = b.AddIFD();
    b.Pointer(0, 34853, gps);
    if (c.latRef) b.Ascii(gps, 1, c.latRef);
    b.Rational(gps, 2, c.lat);
    b.Ascii(gps, 3, c.lonRef);
    b.Rational(gps, 4, {{116, 1}, {51, 1}, {18, 1}});
    b.Bytes(gps, 5, kEXIFTypeByte, std::string(1, char(c.altRef)));
    b.Rational(gps, 6, {{1428, 100}});
    b.Rational(gps, 7, {{24, 1}, {0, 1}, {0, 1}});
    Parsed p = ParseBuilt(b, kJPEG);
    ASSERT_EQ(p.result, 0);
    // ParseBuilt never visits the GPS IFD itself, so the parser has to follow the pointer while it
    // reads IFD 0.
    ASSERT_NE(p.rec->gps, nullptr);
    const KIVGPSInfo& g = *p.rec->gps;
    EXPECT_EQ(g.valid, c.valid);
    if (c.valid) {
      EXPECT_NEAR(g.latitude, c.latitude, 1e-4);
      // 116 + 51/60 + 18/3600 = 116.855 degrees; the sign is checked on its own below.
      EXPECT_NEAR(std::fabs(g.longitude), 116.855f, 1e-4);
      EXPECT_EQ(g.longitude < 0, c.lonRef[0] == 'W');
    }
    // Altitude stands apart from the position and is kept even where latitude is refused.
    // Reference 1 means below sea level, so 1428/100 becomes -14.28.
    EXPECT_TRUE(g.hasAltitude);
    EXPECT_FLOAT_EQ(g.altitude, c.altRef ? -14.28f : 14.28f);
    EXPECT_FALSE(g.hasTime) << "an hour of 24 is no time";
    EXPECT_EQ(p.rec->gpsIFDOffset, b.IFDOffset(gps));
  }
}

// The IIM block of a TIFF is found whether its entry is typed BYTE, UNDEFINED or
// LONG; a few bytes held in the entry itself are no block.
TEST_P(EXIFParserBothOrders, IPTCBlockInEveryEntryType) {
  // 12 + 3 + 1 = 16 bytes. The padding makes the length a multiple of four, so the same block can
  // be declared as 16 bytes or as 4 LONGs. The explicit lengths keep the NUL bytes.
  const std::string iim = std::string("\x1c\x02\x00\x00\x02\x00\x04\x1c\x02\x05\x00\x03", 12) + "abc" + std::string(1, '\0');
  struct Case {
    uint16_t type;
    uint32_t count;
    bool found;
  } cases[] = {{kEXIFTypeByte, 16, true}, {kEXIFTypeUndefined, 16, true}, {kEXIFTypeLong, 4, true},
               {kEXIFTypeUndefined, 4, false}, {kEXIFTypeASCII, 16, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TIFFBuilder b(GetParam());
    b.AddIFD();
    // A TIFF entry holds up to four bytes of value in itself. Four LONGs are 16 bytes, so they go
    // through an offset although their count is no more than 4.
    if (c.count > 4 || c.type == kEXIFTypeLong) {
      b.BlobOffset(0, 33723, b.AddBlob(iim), c.type, c.count);
    } else {
      b.Bytes(0, 33723, c.type, iim.substr(0, c.count));
    }
    Parsed p = ParseBuilt(b, kTIFF);
    ASSERT_EQ(p.result, 0);
    // The entry is noted in every case, even when no block can be taken from it; a non-zero offset
    // is what tells that there is one.
    EXPECT_TRUE(p.rec->hasIPTCEntry);
    EXPECT_EQ(p.rec->iptcOffset != 0, c.found);
    if (c.found) {
      EXPECT_EQ(p.rec->iptcLength, 16u);
    }
  }
}

// The DNG default crop size comes as two shorts, two longs or two rationals.
TEST_P(EXIFParserBothOrders, DefaultCropSizeInEveryForm) {
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form);
    TIFFBuilder b(GetParam());
    b.AddIFD();
    if (form == 0) b.Short(0, 50720, {3000, 2000});
    if (form == 1) b.Long(0, 50720, {3000, 2000});
    // 6001/2 is 3000.5 and must come out as 3000, so the half is not rounded up.
    if (form == 2) b.Rational(0, 50720, {{6001, 2}, {4000, 2}});
    Parsed p = ParseBuilt(b, kTIFF);
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.rec->dngDefaultCropWidth, 3000);
    EXPECT_EQ(p.rec->dngDefaultCropHeight, 2000);
  }
}

TEST_P(EXIFParserBothOrders, ColorSpaceAndInteroperability) {
  // The same uncalibrated color space gives 3 for a raw file of a listed model but 0 for a JPEG,
  // unless the JPEG carries R03. Color space 1 needs Exif version 0221 to give 2, while R98 gives
  // 2 even with 0220.
  struct Case {
    const char* name;
    uint32_t type;
    const char* model;
    const char* version;
    uint16_t colorSpace;
    const char* interop;
    int16_t kind;
  } cases[] = {
      {"srgb", kJPEG, "X", "0221", 1, nullptr, 2},
      {"uncalibrated raw of a listed model", kCR2, "Canon EOS 5D", "0221", 65535, nullptr, 3},
      {"uncalibrated JPEG", kJPEG, "Canon EOS 5D", "0221", 65535, nullptr, 0},
      {"JPEG with R03", kJPEG, "Canon EOS 5D", "0221", 65535, "R03", 3},
      {"old exif version", kJPEG, "X", "0220", 1, nullptr, 0},
      {"R98", kJPEG, "X", "0220", 1, "R98", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIFFBuilder b(GetParam());
    const int exif = b.AddIFD();
    b.Ascii(0, 272, c.model);
    b.Pointer(0, 34665, exif);
    b.Bytes(exif, 36864, kEXIFTypeUndefined, c.version);
    b.Short(exif, 40961, {c.colorSpace});
    if (c.interop) {
      const int interop = b.AddIFD();
      // The interoperability IFD hangs off the Exif IFD, so it is reached during ParseBuilt's
      // second call.
      b.Pointer(exif, 40965, interop);
      b.Ascii(interop, 1, c.interop);
    }
    Parsed p = ParseBuilt(b, c.type);
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.rec->camera.exifColorSpace, c.colorSpace);
    EXPECT_EQ(p.rec->profileKind, c.kind);
  }
}

TEST_P(EXIFParserBothOrders, JPEGThumbnailMustLieInsideTheSegment) {
  const std::string thumb = tifftest::TinyJPEG(160, 120);
  // Built twice, because the thumbnail's offset equals the size of the TIFF, known only after a
  // build. The offset sits inside its entry, so changing it from 0 to the real value does not
  // change that size.
  auto make = [&](uint32_t offset) {
    TIFFBuilder b(GetParam());
    const int ifd1 = b.AddIFD();
    b.Chain(0, ifd1);
    b.Short(ifd1, 259, {6});
    b.Raw(ifd1, 513, kEXIFTypeLong, 1, offset);
    b.Raw(ifd1, 514, kEXIFTypeLong, 1, uint32_t(thumb.size()));
    return b;
  };
  const uint32_t tiffSize = uint32_t(make(0).Build().size());
  // The thumbnail follows the TIFF bytes; only the segment's extent differs.
  for (bool inside : {true, false}) {
    SCOPED_TRACE(inside ? "inside" : "beyond");
    TIFFBuilder b = make(tiffSize);
    // The file holds the whole thumbnail in both cases. In the second the segment ends where the
    // thumbnail starts, so a check against the file size alone would wrongly take it.
    const uint32_t segment = inside ? tiffSize + uint32_t(thumb.size()) : tiffSize;
    Parsed p = ParseBuilt(b, kJPEG, segment, thumb);
    ASSERT_EQ(p.result, 0);
    if (inside) {
      EXPECT_EQ(p.rec->thumbJPEGOffset, tiffSize);
      EXPECT_EQ(p.rec->thumbJPEGLength, thumb.size());
      // IFD 1 has no width or height entry, so these numbers must come from the JPEG data itself.
      EXPECT_EQ(p.rec->thumbWidth, 160);
      EXPECT_EQ(p.rec->thumbHeight, 120);
    } else {
      EXPECT_EQ(p.rec->thumbJPEGOffset, 0u);
      EXPECT_EQ(p.rec->thumbJPEGLength, 0u);
    }
  }
}

TEST_P(EXIFParserBothOrders, ReducedImagesThatCannotServeStopTheWalk) {
  TIFFBuilder b(GetParam());
  const int ifd1 = b.AddIFD();
  const int ifd2 = b.AddIFD();
  b.Chain(0, ifd1);
  b.Chain(ifd1, ifd2);
  b.Short(ifd1, 259, {5});  // LZW: no preview of ours
  b.Short(ifd1, 274, {6});
  std::string bytes = b.Build();
  auto f = OpenBytes(bytes);
  KIVLocalImageInfoRec rec;
  rec.typeCode = kTIFF;
  rec.dataForkSize = bytes.size();
  // Starts at a value the parser must overwrite: the chain goes on to a third IFD, and 0 shows
  // that the walk was ended on purpose.
  uint32_t next = 99;
  EXPECT_EQ(EXIFParseExifIFD(nullptr, f.get(), 0, b.IFDOffset(ifd1), b.bigEndian(), &rec,
                             nullptr, &next, false, true),
            0);
  EXPECT_EQ(next, 0u);
  EXPECT_EQ(rec.orientationEntryCount, 0) << "entries after the stop are not read";
}

TEST_P(EXIFParserBothOrders, StripPreviewBoundedByTheFile) {
  for (uint16_t height : {uint16_t(4), uint16_t(40000)}) {
    SCOPED_TRACE(height);
    TIFFBuilder b(GetParam());
    const int ifd1 = b.AddIFD();
    b.Chain(0, ifd1);
    b.Short(ifd1, 256, {4});
    b.Short(ifd1, 257, {height});
    b.Short(ifd1, 258, {8, 8, 8});
    b.Short(ifd1, 259, {1});
    b.Short(ifd1, 262, {2});
    b.Short(ifd1, 284, {1});
    const int blob = b.AddBlob(std::string(4 * 4 * 3, 'p'));
    // No strip byte count is written, so the length has to follow from the dimensions: 4 x 4 x 3 =
    // 48 bytes, exactly the blob. Height 40000 would need 480000.
    b.BlobOffset(ifd1, 273, blob);
    Parsed p = ParseBuilt(b, kTIFF);
    ASSERT_EQ(p.result, 0);
    if (height == 4) {
      EXPECT_EQ(p.rec->thumbStripOffset, b.BlobPosition(blob));
      EXPECT_EQ(p.rec->thumbStripLength, 48u);
    } else {
      // 4 x 40000 x 3 bytes cannot be in this file.
      EXPECT_EQ(p.rec->thumbStripOffset, 0u);
      EXPECT_EQ(p.rec->thumbStripLength, 0u);
    }
  }
}

TEST_P(EXIFParserBothOrders, ResolutionAndSubfileType) {
  TIFFBuilder b(GetParam());
  b.Raw(0, 254, kEXIFTypeLong, 1, 1);
  b.Rational(0, 282, {{300, 1}});
  b.Rational(0, 283, {{240, 1}});
  b.Short(0, 296, {3});
  Parsed p = ParseBuilt(b, kTIFF);
  ASSERT_EQ(p.result, 0);
  // Unit 3 in the file is stored as 2, and the value kept is the 300 of tag 282, not the 240 of
  // tag 283.
  EXPECT_EQ(p.rec->resolutionUnit, 2);
  EXPECT_EQ(p.rec->resolution, 300);
  EXPECT_EQ(p.rec->resolutionSlotCount, 1);

  auto f = OpenBytes(b.Build());
  bool sub = false;
  uint32_t type = 0;
  EXPECT_EQ(EXIFGetSubfileTypeForIFD(f.get(), 0, b.IFDOffset(0), b.bigEndian(), &sub, &type), 0);
  EXPECT_TRUE(sub);
  EXPECT_EQ(type, 1u);
  // With a null output pointer the query answers 1 instead of writing through it.
  EXPECT_EQ(EXIFGetSubfileTypeForIFD(f.get(), 0, b.IFDOffset(0), b.bigEndian(), nullptr, &type), 1);
}

TEST_P(EXIFParserBothOrders, DNGSubfileTypesPickThumbnailAndPreview) {
  // IFD0: an RGB strip thumbnail marked as reduced; its SubIFD: a JPEG preview.
  TIFFBuilder b(GetParam());
  const int sub = b.AddIFD();
  b.Long(0, 254, {1});
  b.Short(0, 256, {4});
  b.Short(0, 257, {2});
  b.Short(0, 258, {8, 8, 8});
  b.Short(0, 259, {1});
  b.Short(0, 262, {2});
  const int strip = b.AddBlob(std::string(24, 's'));
  // Again without a byte count: 4 x 2 x 3 = 24 bytes, the size of the blob.
  b.BlobOffset(0, 273, strip);
  b.Pointer(0, 330, sub);
  b.Long(sub, 254, {1});
  b.Long(sub, 256, {1024});
  b.Long(sub, 257, {768});
  b.Short(sub, 259, {7});
  b.Short(sub, 262, {6});
  const int jpeg = b.AddBlob(tifftest::TinyJPEG(1024, 768));
  b.BlobOffset(sub, 273, jpeg);
  // The preview's length is taken from this entry, so the check below compares with the same
  // expression and not with the picture's dimensions.
  b.Long(sub, 279, {uint32_t(tifftest::TinyJPEG(1, 1).size())});
  Parsed p = ParseBuilt(b, kKIVDNGType);
  ASSERT_EQ(p.result, 0);
  auto f = OpenBytes(b.Build());
  // ParseBuilt does not go into SubIFDs, so the test parses this one into the same record, with
  // the flags used for IFD 0. The thumbnail found there must survive this second call.
  ASSERT_EQ(EXIFParseExifIFD(nullptr, f.get(), 0, b.IFDOffset(sub), b.bigEndian(), p.rec.get(),
                             nullptr, nullptr, true, false),
            0);
  const auto& r = *p.rec;
  EXPECT_EQ(r.thumbWidth, 4);
  EXPECT_EQ(r.thumbHeight, 2);
  EXPECT_EQ(r.thumbStripOffset, b.BlobPosition(strip));
  EXPECT_EQ(r.thumbStripLength, 24u);
  EXPECT_EQ(r.subIFDCount, 1);
  EXPECT_EQ(r.previewJPEGWidth, 1024);
  EXPECT_EQ(r.previewJPEGHeight, 768);
  EXPECT_EQ(r.previewOffset, b.BlobPosition(jpeg));
  EXPECT_EQ(r.previewLength, tifftest::TinyJPEG(1, 1).size());
  EXPECT_EQ(r.mainWidth, 0) << "no IFD here is the main image";
}

TEST(EXIFParser, NeedsALocalRecordAndSurvivesTruncation) {
  TIFFBuilder b(false);
  const int exif = b.AddIFD();
  b.Ascii(0, 271, "Canon");
  b.Pointer(0, 34665, exif);
  b.Rational(exif, 33434, {{1, 60}});
  const std::string bytes = b.Build();
  auto f = OpenBytes(bytes);
  KIVImageInfoRec plain;
  // The parser writes fields that only the local record has, so a plain record is refused up
  // front. Offset 8 is where IFD 0 starts, right behind the TIFF header.
  EXPECT_EQ(EXIFParseExifIFD(nullptr, f.get(), 0, 8, false, &plain, nullptr, nullptr, true, false),
            kEXIFErrNoLocalInfo);
  // Every truncation either reads what is there or reports a read error.
  for (size_t n = 0; n < bytes.size(); ++n) {
    // Starts with an empty file and cuts at every byte, so header, entry table and out-of-line
    // values are all hit. The recorded size shrinks along with the bytes.
    auto t = OpenBytes(bytes.substr(0, n));
    KIVLocalImageInfoRec rec;
    rec.dataForkSize = n;
    uint32_t e = 0, next = 0;
    const int r = EXIFParseExifIFD(nullptr, t.get(), 0, 8, false, &rec, &e, &next, true, false);
    EXPECT_TRUE(r == 0 || r == kEXIFErrShortRead || r == kEXIFErrSeek) << n << ": " << r;
  }
}

}  // namespace

// A table whose first entry has a type TIFF does not define is bytes an offset
// happens to point at: none of its values is read and its chain is not followed, as
// exiftool passes it over; a bad type further on costs only that entry.
TEST_P(EXIFParserBothOrders, AnIFDWhoseFirstEntryHasNoTIFFTypeIsNotRead) {
  struct Case {
    const char* name;
    uint16_t firstType;
    bool read;
  };
  for (const Case& c : std::vector<Case>{{"type 0", 0, false},
                                         {"type 14", 14, false},
                                         {"type 0xFFFF", 0xFFFF, false},
                                         {"BYTE", kEXIFTypeByte, true},
                                         {"IFD", 13, true}}) {
    SCOPED_TRACE(c.name);
    TIFFBuilder b(GetParam());
    // Has to be the first entry in the table, so it is added first although its tag 0x7100 is
    // higher than the tags after it.
    b.Raw(0, 0x0100 + 0x7000, c.firstType, 1, 0);  // a tag the parser does not read
    b.Ascii(0, 272, "D70");
    b.Rational(0, 33437, {{28, 10}});
    const int ifd1 = b.AddIFD();
    b.Ascii(ifd1, 271, "NIKON");
    b.Chain(0, ifd1);
    Parsed p = ParseBuilt(b, kTIFF);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.rec->cameraModel.str(), c.read ? "D70" : "");
    EXPECT_EQ(p.rec->camera.fNumber, c.read ? 2.8f : 0.0f);
    // A refused table still answers 0, so the zero next offset is what keeps a caller from
    // following a chain read out of stray bytes.
    EXPECT_EQ(p.next, c.read ? b.IFDOffset(ifd1) : 0u);
  }
  TIFFBuilder later(GetParam());
  later.Ascii(0, 272, "D70");
  // Type 0 again, but on the second entry: the model before it is kept and the f-number stays 0.
  later.Raw(0, 33437, 0, 1, 0);
  Parsed q = ParseBuilt(later, kTIFF);
  EXPECT_EQ(q.result, 0);
  EXPECT_EQ(q.rec->cameraModel.str(), "D70");
  EXPECT_EQ(q.rec->camera.fNumber, 0.0f);
}

// Only a SubIFD of subfile type 0 is the photo: a transparency mask, a depth map or a
// semantic mask after it (an iPhone's DNG has one at half size) keeps the photo's size.
TEST_P(EXIFParserBothOrders, DNGMasksAreNotThePhoto) {
  struct Case {
    const char* name;
    uint32_t subfileType;
  };
  // 0x10000 has none of its low 16 bits set, so a test of those bits alone would take it for type
  // 0; the whole value must be compared.
  for (const Case& c : std::vector<Case>{{"transparency mask", 4}, {"depth map", 8}, {"semantic mask", 0x10004},
                                         {"enhanced plane", 0x10000}}) {
    SCOPED_TRACE(c.name);
    TIFFBuilder b(GetParam());
    const int main = b.AddIFD(), mask = b.AddIFD();
    b.Long(0, 254, {1});
    b.Short(0, 256, {4});
    b.Short(0, 257, {3});
    b.Long(main, 254, {0});
    b.Long(main, 256, {4032});
    b.Long(main, 257, {3024});
    b.Long(mask, 254, {c.subfileType});
    b.Long(mask, 256, {2016});
    b.Long(mask, 257, {1512});
    Parsed p = ParseBuilt(b, kKIVDNGType);
    ASSERT_EQ(p.result, 0);
    const std::string bytes = b.Build();
    auto f = OpenBytes(bytes);
    // The photo comes first and the mask second, so a mask taken for the photo would overwrite
    // 4032 x 3024 with 2016 x 1512.
    for (int sub : {main, mask})
      ASSERT_EQ(EXIFParseExifIFD(nullptr, f.get(), 0, b.IFDOffset(sub), b.bigEndian(), p.rec.get(), nullptr,
                                 nullptr, true, false),
                0);
    EXPECT_EQ(p.rec->mainWidth, 4032);
    EXPECT_EQ(p.rec->mainHeight, 3024);
    // A mask is no preview either.
    EXPECT_EQ(p.rec->previewJPEGWidth, 0);
  }
}
