/*
 * Text is converted between UTF-8 and older encodings, and between UTF-8 and UTF-16, with the
 * results compared byte by byte. The Mac Roman table is checked against itself by a round trip,
 * against iconv, and by a few special characters. The whole-string converters put "?" for what
 * cannot be converted, whereas the low-level transcoders stop and report an error code, leaving
 * the source pointer at the unit that caused it.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <cstring>

#include "Foundation/StringUtils.h"
#include "Foundation/UTFTranscode.h"
#include "TestSupport.h"

namespace {

TEST(TextEncoding, MacRomanRoundTripsEveryHighByte) {
  // Every one of the 128 high bytes must come back as itself, so no two of them may share a
  // character.
  for (int b = 0x80; b <= 0xFF; ++b) {
    std::string text(1, static_cast<char>(b));
    ASSERT_TRUE(ConvertToUTF8(text, "MACROMAN"));
    ASSERT_TRUE(IsValidUTF8(text));
    ASSERT_TRUE(ConvertFromUTF8(text, "MACROMAN"));
    EXPECT_EQ(text, std::string(1, static_cast<char>(b))) << std::hex << b;
  }
}

// glibc's MACINTOSH is the older table: besides ohm and euro it has Greek delta at
// 0xC6 and a private-use code for the Apple logo at 0xF0.
TEST(TextEncoding, MacRomanTableAgreesWithIconvWhereTheTablesAgree) {
  // Naming the byte order keeps iconv from writing a byte order mark in front of the character.
  iconv_t cd = iconv_open("UTF-16LE", "MACINTOSH");
  if (cd == reinterpret_cast<iconv_t>(-1)) SK_MISSING("iconv's MACINTOSH converter (glibc's gconv modules)");
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (b == 0xBD || b == 0xDB || b == 0xC6 || b == 0xF0) continue;
    char in = static_cast<char>(b);
    // iconv moves the pointers and lowers the counts it is given, so it works on copies made anew
    // for each byte.
    char* pin = &in;
    size_t inLeft = 1;
    char out[4];
    char* pout = out;
    size_t outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &pin, &inLeft, &pout, &outLeft), static_cast<size_t>(-1));
    // The low byte comes first in this encoding; putting the unit together by shifts gives the
    // same value on a machine of either byte order.
    uint16_t unit = static_cast<uint16_t>(static_cast<uint8_t>(out[0]) | (static_cast<uint8_t>(out[1]) << 8));
    EXPECT_EQ(MacRomanToUnicode(static_cast<uint8_t>(b)), unit) << std::hex << b;
  }
  iconv_close(cd);
}

TEST(TextEncoding, MacRomanSpecialCharacters) {
  std::string ohm = "\xBD";
  ASSERT_TRUE(ConvertToUTF8(ohm, "MACROMAN"));
  EXPECT_EQ(ohm, "\xE2\x84\xA6");  // U+2126
  std::string euro = "\xDB";
  ASSERT_TRUE(ConvertToUTF8(euro, "MACROMAN"));
  EXPECT_EQ(euro, "\xE2\x82\xAC");
  // Two characters share one byte here, so this direction loses information: read back, the byte
  // gives the euro sign.
  std::string currency = "\xC2\xA4";  // U+00A4 shares the euro's byte
  ASSERT_TRUE(ConvertFromUTF8(currency, "MACROMAN"));
  EXPECT_EQ(currency, "\xDB");
  // U+03A9 looks like the ohm sign U+2126 but is a different character, and just the latter has a
  // byte.
  std::string omega = "a\xCE\xA9" "b";  // Greek capital omega is not in the table
  ASSERT_TRUE(ConvertFromUTF8(omega, "MACROMAN"));
  EXPECT_EQ(omega, "a?b");
  std::string emoji = "\xF0\x9F\x98\x80";  // both halves of the pair become "?"
  ASSERT_TRUE(ConvertFromUTF8(emoji, "MACROMAN"));
  EXPECT_EQ(emoji, "??");
}

TEST(TextEncoding, IconvConversions) {
  std::string s = "caf\xE9";
  ASSERT_TRUE(ConvertToUTF8(s, "CP1252"));
  EXPECT_EQ(s, "caf\xC3\xA9");
  ASSERT_TRUE(ConvertFromUTF8(s, "ISO-8859-1"));
  EXPECT_EQ(s, "caf\xE9");
  // Invalid input bytes become "?" and the rest is kept.
  s = "a\xC3(b";
  // \xC3 announces a second byte, but "(" cannot be one. Just the first byte is replaced, and the
  // bracket is read again as a character.
  ASSERT_TRUE(ConvertTextEncoding(s, "UTF-8", "ISO-8859-1"));
  EXPECT_EQ(s, "a?(b");
  // A character the target lacks is one "?".
  s = "x\xE2\x82\xACy";
  ASSERT_TRUE(ConvertTextEncoding(s, "UTF-8", "ISO-8859-1"));
  EXPECT_EQ(s, "x?y");
  s = "keep";
  // An unknown encoding is reported by the result, and the text is not touched.
  EXPECT_FALSE(ConvertTextEncoding(s, "UTF-8", "NO-SUCH-ENCODING"));
  EXPECT_EQ(s, "keep");
  EXPECT_TRUE(ConvertTextEncoding(s, "CP1252", "CP1252"));
}

TEST(TextEncoding, UTF16ToUTF8Table) {
  struct Case {
    std::vector<uint16_t> units;
    std::string utf8;
  } cases[] = {{{0x0041}, "A"}, {{0x00E9}, "\xC3\xA9"}, {{0x20AC}, "\xE2\x82\xAC"}, {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"}};
  for (const auto& c : cases) {
    std::string out;
    ASSERT_TRUE(UTF16ToUTF8(c.units.data(), c.units.size(), false, out));
    EXPECT_EQ(out, c.utf8);
    // UTF8ToUTF16 allocates the units and hands them to the caller, who releases them with free.
    // The count is in units, so the pair 0xD83D, 0xDE00 counts 2 for the one character U+1F600.
    uint16_t* units = nullptr;
    size_t count = 0;
    ASSERT_TRUE(UTF8ToUTF16(c.utf8, &units, &count));
    EXPECT_EQ(std::vector<uint16_t>(units, units + count), c.units);
    std::free(units);
  }
  const uint8_t be[] = {0x00, 0x41, 0x20, 0xAC};
  std::string out;
  // The length is in units, not bytes: the four bytes are two units.
  ASSERT_TRUE(UTF16ToUTF8(be, 2, true, out));
  EXPECT_EQ(out, "A\xE2\x82\xAC");
  EXPECT_FALSE(UTF16ToUTF8(nullptr, 1, false, out));
  // Zero units succeed and empty the output, while a null source with a count above zero is
  // refused.
  EXPECT_TRUE(UTF16ToUTF8(be, 0, false, out));
  EXPECT_EQ(out, "");
}

TEST(TextEncoding, TranscodeErrorsStopOnTheOffendingUnit) {
  // A high surrogate followed by an ordinary unit is illegal, but at the very end it is
  // "exhausted", as its other half might still arrive. In the first row one unit is consumed and
  // the pointer rests on 0xDC00.
  struct Case16 {
    std::vector<uint16_t> units;
    int32_t result;
    size_t stop;  // units consumed
  } cases16[] = {
      {{0x41, 0xDC00, 0x42}, kUTFSourceIllegal, 1},
      {{0xD800, 0x41}, kUTFSourceIllegal, 0},
      {{0x41, 0xD800}, kUTFSourceExhausted, 1},
  };
  for (const auto& c : cases16) {
    const uint16_t* s = c.units.data();
    uint8_t buf[16];
    uint8_t* t = buf;
    EXPECT_EQ(TranscodeUTF16ToUTF8(&s, s + c.units.size(), &t, buf + sizeof buf), c.result);
    EXPECT_EQ(static_cast<size_t>(s - c.units.data()), c.stop);
  }
  {
    // The euro sign needs three bytes and there is room for two. Neither pointer moves and no
    // partial character is written, so a caller can go on with a new buffer.
    const uint16_t euro[] = {0x20AC};
    const uint16_t* s = euro;
    uint8_t buf[2] = {0, 0};
    uint8_t* t = buf;
    EXPECT_EQ(TranscodeUTF16ToUTF8(&s, euro + 1, &t, buf + 2), kUTFTargetExhausted);
    EXPECT_EQ(t, buf);
    EXPECT_EQ(s, euro);
  }
  // \xC0\x80 is an overlong form of NUL, \xED\xA0\x80 spells the surrogate 0xD800, and
  // \xF4\x90\x80\x80 would be 0x110000, one past the last code point. \xE2\x82 is a correct
  // beginning cut short, hence a different result.
  struct Case8 {
    std::string bytes;
    int32_t result;
  } cases8[] = {
      {"\xC0\x80", kUTFSourceIllegal},     {"\xED\xA0\x80", kUTFSourceIllegal}, {"\xF5\x80\x80\x80", kUTFSourceIllegal},
      {"\xE2\x82", kUTFSourceExhausted},   {"\xF4\x90\x80\x80", kUTFSourceIllegal}, {"\xE2\x82\xAC", kUTFConversionOK},
  };
  for (const auto& c : cases8) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(c.bytes.data());
    uint16_t buf[8];
    uint16_t* t = buf;
    EXPECT_EQ(TranscodeUTF8ToUTF16(&s, s + c.bytes.size(), &t, buf + 8), c.result) << c.bytes;
  }
}

}  // namespace
