// The encoding of an XMP packet's bytes and its UTF-8 text: UTF-8, UTF-16 and UTF-32
// in both byte orders, with a byte order mark or without; a wide text that is no
// whole characters is refused, never guessed at.
#include <gtest/gtest.h>

#include <string>

#include "Metadata/XMPPacketText.h"
#include "TestSupport.h"

namespace {

using IPTC_XMP_Utils::XMPPacketEncoding;
using IPTC_XMP_Utils::XMPPacketToUTF8;
using IPTC_XMP_Utils::XMPTextEncoding;

// Takes the bytes as ints, so values above 0x7F need no casts at the call. Zeros are kept too,
// while a string literal turned into a std::string would end at its first zero.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += char(b);
  return s;
}

// Both functions get the same bytes. The encoding is checked for refused rows as well, so naming
// an encoding does not promise that the text converts: the cut unit is still found to be UTF-16BE,
// then refused because its fifth byte is half a unit.
TEST(XMPPacketText, EveryEncodingReadsAsItsUTF8Text) {
  struct Case {
    const char* what;
    std::string bytes;
    XMPTextEncoding encoding;
    bool ok;
    // Empty for the refused rows. The surrogate pair shows how a value arises: D834 DD1E gives
    // 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E, which in UTF-8 is F0 9D 84 9E.
    std::string utf8;
  } cases[] = {
      {"UTF-8 as it is", "<x>\xC3\xBC</x>", XMPTextEncoding::kUTF8, true, "<x>\xC3\xBC</x>"},
      {"UTF-16BE", B({0, '<', 0, 'x', 0, '>', 0, 0xFC}), XMPTextEncoding::kUTF16BE, true, "<x>\xC3\xBC"},
      {"UTF-16LE", B({'<', 0, 'x', 0, '>', 0, 0xFC, 0}), XMPTextEncoding::kUTF16LE, true, "<x>\xC3\xBC"},
      {"UTF-16BE marked", B({0xFE, 0xFF, 0, '<', 0, 'x'}), XMPTextEncoding::kUTF16BE, true, "<x"},
      {"UTF-16LE marked", B({0xFF, 0xFE, '<', 0, 'x', 0}), XMPTextEncoding::kUTF16LE, true, "<x"},
      {"UTF-16 pair", B({0, '<', 0, '?', 0xD8, 0x34, 0xDD, 0x1E}), XMPTextEncoding::kUTF16BE, true,
       "<?\xF0\x9D\x84\x9E"},
      {"UTF-32BE", B({0, 0, 0, '<', 0, 0, 0x67, 0x71}), XMPTextEncoding::kUTF32BE, true, "<\xE6\x9D\xB1"},
      {"UTF-32LE", B({'<', 0, 0, 0, 0x71, 0x67, 0, 0}), XMPTextEncoding::kUTF32LE, true, "<\xE6\x9D\xB1"},
      {"UTF-32BE marked", B({0, 0, 0xFE, 0xFF, 0, 0, 0, '<'}), XMPTextEncoding::kUTF32BE, true, "<"},
      {"UTF-32LE marked", B({0xFF, 0xFE, 0, 0, '<', 0, 0, 0}), XMPTextEncoding::kUTF32LE, true, "<"},
      {"zero padding after the last character", B({'<', 0, '>', 0, 0, 0, 0}), XMPTextEncoding::kUTF16LE, true, "<>"},
      {"a blank first", B({0, ' ', 0, '<'}), XMPTextEncoding::kUTF16BE, true, " <"},
      {"a declaration names UTF-8", [] {
         std::string s;
         // Puts a zero before each ASCII character, which makes it big-endian UTF-16: '<' becomes
         // 00 3C. The expected text then says encoding='UTF-8', since the old name would no longer
         // fit the converted bytes.
         for (char c : std::string("<?xml version='1.0' encoding='UTF-16'?><x/>")) s += std::string{'\0', c};
         return s;
       }(), XMPTextEncoding::kUTF16BE, true, "<?xml version='1.0' encoding='UTF-8'?><x/>"},
      {"a cut unit", B({0, '<', 0, 'x', 0x20}), XMPTextEncoding::kUTF16BE, false, ""},
      {"a lone high surrogate", B({0, '<', 0, '?', 0xD8, 0x34, 0, 'x'}), XMPTextEncoding::kUTF16BE, false, ""},
      {"a lone low surrogate", B({'<', 0, '?', 0, 0x1E, 0xDD}), XMPTextEncoding::kUTF16LE, false, ""},
      {"a zero byte first is no UTF-16", std::string("\0<x:", 4), XMPTextEncoding::kUTF8, true,
       std::string("\0<x:", 4)},
      {"past U+10FFFF", B({0, 0, 0, '<', 0, 0x11, 0, 0}), XMPTextEncoding::kUTF32BE, false, ""},
      {"a surrogate in UTF-32", B({0, 0, 0, '<', 0, 0, 0xD8, 0}), XMPTextEncoding::kUTF32BE, false, ""},
      {"nothing", "", XMPTextEncoding::kUTF8, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(XMPPacketEncoding(c.bytes.data(), c.bytes.size()), c.encoding);
    // Text left over from before shows that out is overwritten, on refusal and for an empty packet
    // too.
    std::string out = "stale";
    EXPECT_EQ(XMPPacketToUTF8(c.bytes.data(), c.bytes.size(), out), c.ok);
    EXPECT_EQ(out, c.utf8);
  }
}

TEST(XMPPacketText, AWideFixtureReadsAsTheUTF8One) {
  const std::string utf8 = sktest::ReadFile(sktest::FixturePath("xmp/languages-and-attributes.xmp"));
  // An empty packet converts with success to empty text, so without this check empty fixtures
  // would compare equal and the test would pass on nothing.
  ASSERT_FALSE(utf8.empty());
  for (const char* wide : {"xmp/utf16le-no-mark.xmp", "xmp/utf32be-no-mark.xmp"}) {
    SCOPED_TRACE(wide);
    const std::string bytes = sktest::ReadFile(sktest::FixturePath(wide));
    std::string out;
    ASSERT_TRUE(XMPPacketToUTF8(bytes.data(), bytes.size(), out));
    EXPECT_EQ(out, utf8);
  }
}

}  // namespace
