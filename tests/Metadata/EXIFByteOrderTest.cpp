/*
 * Checks the EXIF byte-order helpers against small byte strings with known contents. Literal bytes
 * pin the unpacking of directory entries first, then values are packed and read back in both byte
 * orders. The file readers run on a 30-byte input from OpenBytes, where offsets and counts near
 * the end decide between a value and an error code. The last test covers date text, blank trimming
 * and GPS rationals. The tests share no state, only the Bytes builder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Foundation/VTDateTime.h"
#include "Metadata/EXIFByteOrder.h"
#include "TIFFTestBuilder.h"

namespace {

using tifftest::OpenBytes;

// One row per entry. For the ASCII rows `value` is a placeholder, because the loop compares their
// raw bytes instead.
struct UnpackCase {
  const char* name;
  bool bigEndian;
  std::string entry;  // 12 bytes
  uint32_t value;
  // False means the call must leave the caller's signed output untouched.
  bool hasSigned;
  int32_t signedValue;
};

// Takes ints so that 0xFF can be listed without a narrowing error, and appends one char at a time
// so that zero bytes are kept.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += char(v);
  return s;
}

TEST(EXIFByteOrder, UnpackIFDEntryTable) {
  // A SHORT of count 1 uses only the first two bytes of the value field, giving 6. With count 2
  // the big-endian field 00 06 00 00 is read as one 32-bit number, 6 * 65536 = 393216. An SSHORT
  // of -1 is sign-extended to 0xFFFFFFFF.
  const UnpackCase cases[] = {
      // An inline ASCII text keeps its bytes in file order, in both byte orders.
      {"ascii R98 MM", true, Bytes({0, 1, 0, 2, 0, 0, 0, 4, 'R', '9', '8', 0}), 0, false, 0},
      {"ascii R98 II", false, Bytes({1, 0, 2, 0, 4, 0, 0, 0, 'R', '9', '8', 0}), 0, false, 0},
      {"short count 1 MM", true, Bytes({1, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0}), 6, false, 0},
      {"short count 1 II", false, Bytes({0x12, 1, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0}), 6, false, 0},
      {"short count 2 MM", true, Bytes({1, 0x12, 0, 3, 0, 0, 0, 2, 0, 6, 0, 0}), 393216, true,
       393216},
      {"sshort -1 MM", true, Bytes({0, 1, 0, 8, 0, 0, 0, 1, 0xFF, 0xFF, 0, 0}), 0xFFFFFFFFu, true,
       -1},
      {"sshort -1 II", false, Bytes({1, 0, 8, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0, 0}), 0xFFFFFFFFu, true,
       -1},
      {"long II", false, Bytes({0x69, 0x87, 4, 0, 1, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}),
       0x12345678u, true, 0x12345678},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t tag = 0, type = 0;
    uint32_t count = 0, value = 0;
    int32_t sv = 12345;
    EXIFUnpackIFDEntry(c.entry.data(), &tag, &type, &count, &value, &sv, c.bigEndian);
    // The row's name selects the check, so an ASCII row must keep the "ascii" prefix.
    if (std::string(c.name).rfind("ascii", 0) == 0) {
      EXPECT_EQ(type, kEXIFTypeASCII);
      EXPECT_EQ(count, 4u);
      // Four bytes take in the terminating zero, and comparing memory keeps the check independent
      // of the host's byte order.
      EXPECT_EQ(std::memcmp(&value, "R98", 4), 0);
    } else {
      EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(sv, c.hasSigned ? c.signedValue : 12345);
  }
}

TEST(EXIFByteOrder, PackAndGetRoundTripInBothOrders) {
  for (bool be : {false, true}) {
    uint8_t b[12];
    EXPECT_EQ(EXIFPutLong(b, -2, be), 4);
    EXPECT_EQ(EXIFGetLong(b, be), -2);
    EXPECT_EQ(EXIFPutUShort(b, 0xBEEF, be), 2);
    EXPECT_EQ(EXIFGetUShort(b, be), 0xBEEF);
    // A round trip would also pass if both directions ignored the flag; the first stored byte
    // shows the order really used.
    EXPECT_EQ(b[0], be ? 0xBE : 0xEF);
    EXPECT_EQ(EXIFPutShort(b, -3, be), 2);
    EXPECT_EQ(EXIFGetShort(b, be), -3);
    const uint32_t r[2] = {7, 9};
    EXPECT_EQ(EXIFPutRational(b, r, be), 8);
    EXPECT_EQ(EXIFGetULong(b + 4, be), 9u);

    // A SHORT with count 1 goes as 16 bits and two zero bytes.
    EXPECT_EQ(EXIFPackIFDEntry(b, 274, kEXIFTypeShort, 1, 6, be), 12);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 8), 4),
              be ? Bytes({0, 6, 0, 0}) : Bytes({6, 0, 0, 0}));
    uint16_t tag, type;
    uint32_t count, value;
    EXIFUnpackIFDEntry(b, &tag, &type, &count, &value, nullptr, be);
    EXPECT_EQ(tag, 274);
    EXPECT_EQ(value, 6u);
    EXPECT_EQ(EXIFPackIFDEntry(b, 34665, kEXIFTypeLong, 1, 0x01020304, be), 12);
    EXIFUnpackIFDEntry(b, &tag, &type, &count, &value, nullptr, be);
    EXPECT_EQ(value, 0x01020304u);
  }
}

TEST(EXIFByteOrder, FileReadsAndErrors) {
  // 0: rational 1/0, 8: rational -3/2 (signed), 16: "Hello\0world", 28: short 0xFFFF
  std::string data = Bytes({0, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFD, 0, 0, 0, 2});
  // The explicit length keeps the text past its inner zero byte; offsets 28 and up depend on these
  // 12 bytes.
  data += std::string("Hello\0world\0", 12);
  data += Bytes({0xFF, 0xFF});
  auto f = OpenBytes(data);
  ASSERT_TRUE(f);

  // Starts at 5 so that the 0 expected for the 1/0 rational must have been written by the call.
  float fl = 5;
  EXPECT_EQ(EXIFReadRationalAsFloatAt(f.get(), 0, true, &fl), 0);
  EXPECT_EQ(fl, 0.0f);
  // 0xFFFFFFFD over 2 is -1.5 only when read as signed; unsigned it would be about 2147483646.5.
  EXPECT_EQ(EXIFReadRationalAsFloatAt(f.get(), 8, true, &fl), 0);
  EXPECT_FLOAT_EQ(fl, -1.5f);
  int32_t sn, sd;
  EXPECT_EQ(EXIFReadSRationalAt(f.get(), 8, true, &sn, &sd), 0);
  EXPECT_EQ(sn, -3);
  uint32_t un;
  EXPECT_EQ(EXIFReadRationalAt(f.get(), 0, true, &un, nullptr), kEXIFErrNullOrTooLong);
  int16_t s16;
  EXPECT_EQ(EXIFReadShortAt(f.get(), 28, true, &s16), 0);
  EXPECT_EQ(s16, -1);

  // The text ends at its first zero byte, however large the count.
  std::string text = "old";
  EXPECT_EQ(EXIFReadTextAt(f.get(), 16, 12, text), 0);
  EXPECT_EQ(text, "Hello");
  EXPECT_EQ(EXIFReadTextAt(f.get(), 16, 0, text), 0);
  EXPECT_EQ(text, "");
  // A writer may leave the terminator out: every byte of the count is text.
  EXPECT_EQ(EXIFReadTextAt(f.get(), 16, 5, text), 0);
  EXPECT_EQ(text, "Hello");
  EXPECT_EQ(EXIFReadTextAt(f.get(), 16, 1, text), 0);
  EXPECT_EQ(text, "H");
  // This count is 2^20 + 1. It is refused as too long, not reported as a failed read, though the
  // file holds far fewer bytes.
  EXPECT_EQ(EXIFReadTextAt(f.get(), 16, 1048577, text), kEXIFErrNullOrTooLong);
  // Bytes 16 to 115 are asked for and the file ends at 30, so the read fails even though a zero
  // byte at 21 would end the text.
  EXPECT_EQ(EXIFReadTextAt(f.get(), 16, 100, text), kEXIFErrTextRead);

  // Text limits of the fixed-size reader: cut to the maximum, always terminated.
  char buf[4];
  // The maximum leaves out the terminator, so a limit of 3 needs a buffer of 4.
  EXPECT_EQ(EXIFReadStringAt(f.get(), 16, 6, buf, 3), 0);
  EXPECT_STREQ(buf, "Hel");
  char buf2[8];
  EXPECT_EQ(EXIFReadStringAt(f.get(), 16, 2, buf2, 7), 0);
  EXPECT_STREQ(buf2, "He");

  // Reads past the end fail as short reads, never read outside the file.
  uint32_t u32;
  // Only two of the four bytes exist at offset 28.
  EXPECT_EQ(EXIFReadULongAt(f.get(), 28, true, &u32), kEXIFErrShortRead);
  const int far = EXIFReadULongAt(f.get(), 1ull << 40, true, &u32);
  EXPECT_TRUE(far == kEXIFErrSeek || far == kEXIFErrShortRead) << far;
  uint16_t tag;
  // An entry needs 12 bytes, and 20 + 12 is two past the end.
  EXPECT_EQ(EXIFReadIFDEntryAt(f.get(), 20, &tag, nullptr, nullptr, nullptr, nullptr, true),
            kEXIFErrShortRead);
}

TEST(EXIFByteOrder, DateTrimAndGPSCoordinate) {
  VTDateTime d;
  d.year = 2009, d.month = 3, d.day = 7, d.hour = 4, d.minute = 5, d.second = 6;
  // 19 characters and the terminator.
  char buf[20];
  EXPECT_EQ(EXIFFormatDateTime(d, buf), 19);
  EXPECT_STREQ(buf, "2009:03:07 04:05:06");
  EXPECT_EQ(EXIFFormatDateTime(d, nullptr), 0);

  char canon[] = "Canon   ";
  EXPECT_EQ(EXIFTrimTrailingBlanks(canon), 5u);
  EXPECT_STREQ(canon, "Canon");
  char blanks[] = "   ";
  EXPECT_EQ(EXIFTrimTrailingBlanks(blanks), 0u);
  // Only spaces count as blanks, so the tab stays.
  char tab[] = "a\t";
  EXPECT_EQ(EXIFTrimTrailingBlanks(tab), 2u);
  // Lengths beyond 16 bits are kept whole.
  std::string longText(40000, 'x');
  longText += "  ";
  EXPECT_EQ(EXIFTrimTrailingBlanks(longText.data()), 40000u);

  for (bool be : {false, true}) {
    // Three rationals of 8 bytes: degrees, minutes, seconds. 12.5 gives 1200000/100000 and
    // 3000000/100000, then zero seconds.
    uint8_t g[24];
    EXIFWriteGPSCoordinate(g, 12.5f, be);
    EXPECT_EQ(EXIFGetULong(g, be), 1200000u);
    EXPECT_EQ(EXIFGetULong(g + 4, be), 100000u);
    EXPECT_EQ(EXIFGetULong(g + 8, be), 3000000u);
    EXPECT_EQ(EXIFGetULong(g + 16, be), 0u);
    EXPECT_EQ(EXIFGetULong(g + 20, be), 100000u);
    // Degrees are written from the double the record holds: a float would write
    // 5130020, a third of a metre off.
    EXIFWriteGPSCoordinate(g, 116.85500011, be);
    EXPECT_EQ(EXIFGetULong(g, be), 11600000u);
    // 0.85500011 * 60 = 51.3000066 minutes, which scales to 5130000.66 and rounds up.
    EXPECT_EQ(EXIFGetULong(g + 8, be), 5130001u);
    // A southern or western value writes its size; a value that is no angle writes 0.
    EXIFWriteGPSCoordinate(g, -12.5f, be);
    EXPECT_EQ(EXIFGetULong(g, be), 1200000u);
    // 1e30 is finite but far beyond any angle, so a check for NaN and infinity alone would not
    // catch it.
    for (float bad : {NAN, INFINITY, 1e30f}) {
      EXIFWriteGPSCoordinate(g, bad, be);
      EXPECT_EQ(EXIFGetULong(g, be), 0u);
      EXPECT_EQ(EXIFGetULong(g + 8, be), 0u);
    }
  }
}

}  // namespace
