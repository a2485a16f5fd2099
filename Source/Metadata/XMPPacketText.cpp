/*
 * Detects a packet's encoding from its first bytes and turns wide text into UTF-8. XMPPacketToUTF8
 * drops the padding, decodes unit by unit, removes the byte order mark and then corrects the XML
 * declaration, in that order. The text grows in a local string that is swapped into the result
 * last, so a failure leaves the result empty.
 */
#include "Metadata/XMPPacketText.h"

#include <cstdint>

#include "Foundation/StringUtils.h"

namespace IPTC_XMP_Utils {

namespace {

size_t UnitSize(XMPTextEncoding e) {
  switch (e) {
    case XMPTextEncoding::kUTF16BE:
    case XMPTextEncoding::kUTF16LE: return 2;
    case XMPTextEncoding::kUTF32BE:
    case XMPTextEncoding::kUTF32LE: return 4;
    default: return 1;
  }
}

bool BigEndian(XMPTextEncoding e) { return e == XMPTextEncoding::kUTF16BE || e == XMPTextEncoding::kUTF32BE; }

// A declaration written for the wide text would make a reader take the UTF-8 text
// for what it names.
void DeclareUTF8(std::string& text) {
  // The character after "<?xml" is tested so that another instruction, such as "<?xml-stylesheet",
  // is not taken for the declaration.
  if (text.compare(0, 5, "<?xml") != 0 || (text.size() > 5 && text[5] != ' ' && text[5] != '\t')) return;
  const size_t end = text.find("?>");
  if (end == std::string::npos) return;
  const size_t name = text.find("encoding", 5);
  // Each position found is held against the end of the declaration; a match further on belongs to
  // the packet's content and must not be rewritten.
  if (name == std::string::npos || name > end) return;
  size_t quote = text.find_first_of("'\"", name);
  if (quote == std::string::npos || quote > end) return;
  const size_t close = text.find(text[quote], quote + 1);
  if (close == std::string::npos || close > end) return;
  text.replace(quote + 1, close - quote - 1, "UTF-8");
}

}  // namespace

XMPTextEncoding XMPPacketEncoding(const char* bytes, size_t length) {
  if (!bytes || length < 2) return XMPTextEncoding::kUTF8;
  // Past the end this gives 0x100, which equals no byte value, so the tests for zero bytes fail
  // there instead of reading outside the packet.
  const auto b = [&](size_t i) { return i < length ? static_cast<unsigned char>(bytes[i]) : 0x100u; };
  // UTF-32 has to be tried first: its little-endian mark FF FE 00 00 begins with the UTF-16 mark
  // FF FE.
  if (length >= 4) {
    if (b(0) == 0 && b(1) == 0 && b(2) == 0xFE && b(3) == 0xFF) return XMPTextEncoding::kUTF32BE;
    if (b(0) == 0xFF && b(1) == 0xFE && b(2) == 0 && b(3) == 0) return XMPTextEncoding::kUTF32LE;
    if (b(0) == 0 && b(1) == 0 && b(2) == 0 && b(3) != 0) return XMPTextEncoding::kUTF32BE;
    if (b(0) != 0 && b(1) == 0 && b(2) == 0 && b(3) == 0) return XMPTextEncoding::kUTF32LE;
  }
  if (b(0) == 0xFE && b(1) == 0xFF) return XMPTextEncoding::kUTF16BE;
  if (b(0) == 0xFF && b(1) == 0xFE) return XMPTextEncoding::kUTF16LE;
  // Without a mark, two characters show the pattern: a zero byte before a packet's
  // text is no UTF-16 (the text then ends there).
  if (b(0) == 0 && b(1) != 0 && b(2) == 0) return XMPTextEncoding::kUTF16BE;
  if (b(0) != 0 && b(1) == 0 && b(2) != 0 && b(3) == 0) return XMPTextEncoding::kUTF16LE;
  return XMPTextEncoding::kUTF8;
}

bool XMPPacketToUTF8(const char* bytes, size_t length, std::string& out) {
  // Cleared before the input is read, so bytes must not point into out.
  out.clear();
  if (!bytes) return length == 0;
  const XMPTextEncoding encoding = XMPPacketEncoding(bytes, length);
  if (encoding == XMPTextEncoding::kUTF8) {
    out.assign(bytes, length);
    return true;
  }
  const size_t unit = UnitSize(encoding);
  const bool big = BigEndian(encoding);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  // Trailing zero bytes are padding, but the zero bytes of the last character stay.
  size_t n = length;
  while (n > 0 && p[n - 1] == 0) --n;
  // In UTF-16LE a final '>' is 3E 00 and the trimming takes its zero too; a length of 7 is rounded
  // up to 8 to restore it.
  n = (n + unit - 1) / unit * unit;
  if (n > length) return false;  // a character cut off at the end
  std::string text;
  text.reserve(n / unit);
  if (unit == 2) {
    std::u16string units(n / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
      const unsigned hi = p[2 * i + (big ? 0 : 1)], lo = p[2 * i + (big ? 1 : 0)];
      units[i] = char16_t((hi << 8) | lo);
    }
    if (!UTF16ToUTF8(units, text)) return false;
  } else {
    for (size_t i = 0; i < n; i += 4) {
      uint32_t c = 0;
      // Collects the most significant byte first: offsets 0 to 3 for big-endian, 3 to 0 for
      // little-endian.
      for (size_t k = 0; k < 4; ++k) c = (c << 8) | p[i + (big ? k : 3 - k)];
      if (c >= 0x110000 || (c >= 0xD800 && c <= 0xDFFF)) return false;
      AppendUTF8(text, c);
    }
  }
  // A wide mark has become these three bytes. It must go before DeclareUTF8, which expects "<?xml"
  // at the very start.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  DeclareUTF8(text);
  out.swap(text);
  return true;
}

}  // namespace IPTC_XMP_Utils
