// Conversion between character encodings: Mac OS Roman by our own table (glibc's
// MACINTOSH differs at 0xBD and 0xDB), everything else through iconv.
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "Foundation/EightBitTables.h"
#include "Foundation/StringUtils.h"

namespace {

int MacRomanFromUnicode(uint16_t unit) {
  if (unit == 0x00A4) return 0xDB;  // the old currency sign maps to the euro's byte
  for (int i = 0; i < 128; ++i)
    if (kMacRomanHigh[i] == unit) return 0x80 + i;
  return -1;
}

// Length of the whole, valid UTF-8 character at `p`, 0 when there is none.
size_t WholeUTF8Char(const char* p, size_t left) {
  unsigned char c = static_cast<unsigned char>(*p);
  size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || n > left) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(p[k]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

uint16_t MacRomanToUnicode(uint8_t byte) {
  return byte < 0x80 ? byte : kMacRomanHigh[byte - 0x80];
}

bool MacRomanToUTF8(std::string& text) {
  std::u16string units;
  units.reserve(text.size());
  for (unsigned char c : text) units.push_back(static_cast<char16_t>(MacRomanToUnicode(c)));
  std::string out;
  if (!UTF16ToUTF8(units, out)) return false;
  text.swap(out);
  return true;
}

bool UTF8ToMacRoman(std::string& text) {
  std::u16string units;
  if (!UTF8ToUTF16(text, units)) return true;  // not UTF-8: left as it is
  std::string out;
  out.reserve(units.size());
  for (char16_t u : units) {
    if (u == 0) {
      out.push_back('?');
    } else if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else {
      int b = MacRomanFromUnicode(static_cast<uint16_t>(u));
      out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
  }
  text.swap(out);
  return true;
}

bool ConvertTextEncoding(std::string& text, const std::string& from, const std::string& to) {
  if (from == to) return true;
  if (from == "UTF-8" && to == "MACROMAN") return UTF8ToMacRoman(text);
  if (from == "MACROMAN" && to == "UTF-8") return MacRomanToUTF8(text);

  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string out(text.size() * 6 + 8, '\0');
  char* in = text.data();
  size_t inLeft = text.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  bool ok = true;
  const bool fromUTF8 = from == "UTF-8" || from == "UTF8";
  while (inLeft > 0) {
    size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    if (r != static_cast<size_t>(-1)) break;
    if ((errno == EILSEQ || errno == EINVAL) && outLeft > 0) {
      *dst++ = '?';
      --outLeft;
      // A whole UTF-8 character the target lacks is one "?", not one per byte.
      size_t skip = fromUTF8 ? WholeUTF8Char(in, inLeft) : 0;
      skip = skip ? skip : 1;
      in += skip;
      inLeft -= skip;
      continue;
    }
    ok = false;
    break;
  }
  if (ok) {
    size_t r = iconv(cd, nullptr, nullptr, &dst, &outLeft);  // flush shift state
    if (r == static_cast<size_t>(-1)) ok = false;
  }
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  text.swap(out);
  return ok;
}

bool ConvertToUTF8(std::string& text, const std::string& from) {
  if (from == "MACROMAN") return MacRomanToUTF8(text);
  return ConvertTextEncoding(text, from, "UTF-8");
}

bool ConvertFromUTF8(std::string& text, const std::string& to) {
  if (to == "MACROMAN") return UTF8ToMacRoman(text);
  return ConvertTextEncoding(text, "UTF-8", to);
}
