/*
 * Converts strings in place between UTF-8 and a few Mac encodings given as tables for the bytes
 * 0x80-0xFF; ASCII passes through unchanged. Both directions look the encoding up by name first
 * and leave the text untouched when it is not known. Decoding indexes the table directly, while
 * encoding uses reverse maps built from the same tables on first use and only read afterwards.
 * Characters without a counterpart become '?'.
 */
#include "Metadata/MacEncodings.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "Foundation/EightBitTables.h"
#include "Foundation/StringUtils.h"

namespace {

struct MacTable {
  const char* name;
  const uint16_t* high;
};

const MacTable kTables[] = {
    {"MACARABIC", kMacArabicHigh},   {"MACCROATIAN", kMacCroatianHigh}, {"MACGREEK", kMacGreekHigh},
    {"MACICELAND", kMacIcelandicHigh}, {"MACROMANIA", kMacRomanianHigh}, {"MACTHAI", kMacThaiHigh},
    {"MACTURKISH", kMacTurkishHigh},
};

const MacTable* FindTable(const std::string& name) {
  for (const MacTable& t : kTables)
    if (name == t.name) return &t;
  return nullptr;
}

// Code point to byte. Where two bytes give one character, the higher byte is the
// one written: that is the plain form (Thai letters, Arabic punctuation).
const std::unordered_map<uint32_t, uint8_t>& ReverseOf(const MacTable& table) {
  // Keyed by the address of each table and filled by the initialiser of `built`, which C++ runs
  // once even when threads arrive together. Later calls only read, so no lock is needed.
  static std::unordered_map<const uint16_t*, std::unordered_map<uint32_t, uint8_t>> cache;
  static const bool built = [] {
    for (const MacTable& t : kTables) {
      auto& map = cache[t.high];
      for (int b = 0xFF; b >= 0x80; --b) {
        uint16_t u = t.high[b - 0x80];
        // Leaves out empty entries (0). The loop runs downwards, so the test for an existing key
        // is what lets the higher byte win.
        if (u >= 0x80 && map.find(u) == map.end()) map[u] = static_cast<uint8_t>(b);
      }
    }
    return true;
  }();
  (void)built;
  return cache.at(table.high);
}

// Decodes one UTF-8 character at text[i]; answers its length (0 when the bytes there
// do not form a whole, shortest-form character).
size_t DecodeUTF8(const std::string& text, size_t i, uint32_t& cp) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t left = text.size() - i;
  unsigned char c = p[i];
  size_t n;
  uint32_t min;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (n > left) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((p[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i + k] & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past the end of Unicode: C0 80 decodes to 0,
  // below the two-byte minimum of 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

bool MacTableEncodingKnown(const std::string& name) { return FindTable(name) != nullptr; }

bool MacTableToUTF8(std::string& text, const std::string& name) {
  const MacTable* table = FindTable(name);
  if (!table) return false;
  std::string out;
  out.reserve(text.size() * 2);
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      uint16_t u = table->high[c - 0x80];
      AppendUTF8(out, u ? u : '?');
    }
  }
  text.swap(out);
  return true;
}

bool UTF8ToMacTable(std::string& text, const std::string& name) {
  const MacTable* table = FindTable(name);
  if (!table) return false;
  const auto& reverse = ReverseOf(*table);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    size_t n = DecodeUTF8(text, i, cp);
    // Each bad byte gives one '?' and decoding resumes at the next: a cut-off E2 82 at the end
    // gives two.
    if (n == 0) {
      out += '?';
      ++i;
      continue;
    }
    i += n;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    auto it = reverse.find(cp);
    out += it == reverse.end() ? '?' : static_cast<char>(it->second);
  }
  text.swap(out);
  return true;
}
