// Conversion between character encodings: Mac OS Roman by our own table (glibc's
// MACINTOSH differs at 0xBD and 0xDB), everything else through iconv.
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "Foundation/StringUtils.h"

namespace {

// Unicode of the bytes 0x80-0xFF of Mac OS Roman, with 0xBD = OHM SIGN and
// 0xDB = EURO SIGN.
const uint16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x2126, 0x00E6, 0x00F8,  // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8
};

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
