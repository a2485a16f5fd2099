/*
 * Converts positions between UTF-8 bytes, UTF-16 units and characters, and applies the edit
 * fields' rules on ranges, number input, code replacement and completion. The position functions
 * walk the text from its start, sizing each character by its lead byte alone, so their cost grows
 * with the offset. Character offsets go by way of a byte offset in both directions. Nothing here
 * keeps state between calls; results depend on the arguments and, for code replacement, on the
 * caller's lookup.
 */
#include "Foundation/EditRules.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

namespace {

// Bytes of the UTF-8 sequence led by `lead`; 1 for a stray byte.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// A lead byte of 0xF0 or more starts a character beyond U+FFFF, which UTF-16 stores as a surrogate
// pair.
size_t UnitsOf(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }

// The separators are all ASCII, so a byte test cannot match inside a multi-byte character.
bool IsCompletionSeparator(char c, bool backwards) {
  switch (c) {
    case '\t': case '\n': case '\r': case ' ': case ',': case '.': case ':': case ';':
      return true;
    case '}':
      return backwards;
    default:
      return false;
  }
}

}  // namespace

size_t UTF16ToByteOffset(const std::string& utf8, size_t units) {
  size_t byte = 0, unit = 0;
  while (byte < utf8.size() && unit < units) {
    unsigned char lead = static_cast<unsigned char>(utf8[byte]);
    unit += UnitsOf(lead);
    // The clamp keeps a sequence cut off at the end of the text from pushing the offset past it.
    byte = std::min(utf8.size(), byte + SequenceLength(lead));
  }
  return byte;
}

size_t ByteToUTF16Offset(const std::string& utf8, size_t bytes) {
  size_t byte = 0, unit = 0;
  bytes = std::min(bytes, utf8.size());
  while (byte < bytes) {
    unsigned char lead = static_cast<unsigned char>(utf8[byte]);
    unit += UnitsOf(lead);
    byte += SequenceLength(lead);
  }
  return unit;
}

size_t UTF16ToCharOffset(const std::string& utf8, size_t units) {
  size_t byte = UTF16ToByteOffset(utf8, units);
  return static_cast<size_t>(g_utf8_pointer_to_offset(utf8.c_str(), utf8.c_str() + byte));
}

size_t CharToUTF16Offset(const std::string& utf8, size_t chars) {
  size_t byte = 0;
  for (size_t i = 0; i < chars && byte < utf8.size(); ++i)
    byte = std::min(utf8.size(), byte + SequenceLength(static_cast<unsigned char>(utf8[byte])));
  return ByteToUTF16Offset(utf8, byte);
}

SKEditRange SelectionForSetSel(size_t length, int32_t start, int32_t end) {
  size_t from = start < 0 ? 0 : std::min<size_t>(static_cast<size_t>(start), length);
  size_t to = end < 0 ? length : std::min<size_t>(static_cast<size_t>(end), length);
  // Reversed ends collapse to a caret at the start: 7 and 3 in a text of 10 give {7, 7}.
  if (to < from) to = from;
  return {from, to};
}

SKEditRange RangeForGetTextRange(size_t length, int32_t start, int32_t end) {
  if (start < 0 || static_cast<size_t>(start) >= length) return {};
  size_t to = end < 0 ? length : std::min<size_t>(static_cast<size_t>(end), length);
  if (to <= static_cast<size_t>(start)) return {};
  return {static_cast<size_t>(start), to};
}

void CopyTextToBuffer(const std::string& text, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  // One byte is held back for the zero: "aé" (3 bytes) into a buffer of 3 first fits 2, then backs
  // off to "a".
  size_t fits = std::min(text.size(), size - 1);
  // Back off continuation bytes so that no character is cut in half.
  if (fits < text.size())
    while (fits > 0 && (static_cast<unsigned char>(text[fits]) & 0xC0) == 0x80) --fits;
  std::memcpy(buffer, text.data(), fits);
  buffer[fits] = '\0';
}

SKNumberFormat NumberFormatForKind(const std::string& kind) {
  if (kind == "unsigned") return SKNumberFormat::kUnsigned;
  if (kind == "signed") return SKNumberFormat::kSigned;
  return SKNumberFormat::kNone;
}

const char* NumberFormatPattern(SKNumberFormat format) {
  switch (format) {
    case SKNumberFormat::kUnsigned: return "0";
    case SKNumberFormat::kSigned: return "0;0;-0";
    default: return "";
  }
}

bool NumberFormatAllows(SKNumberFormat format, const std::string& text) {
  if (format == SKNumberFormat::kNone) return true;
  size_t i = 0;
  // A minus is skipped only in first place, so "-12" passes and "1-2" does not.
  if (format == SKNumberFormat::kSigned && !text.empty() && text[0] == '-') i = 1;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

bool FindCodeReplacement(const std::string& utf8, char delimiter, const SKCodeLookup& lookup,
                         SKCodeReplacement& found) {
  size_t scan = 0;
  while (scan < utf8.size()) {
    size_t open = utf8.find(delimiter, scan);
    if (open == std::string::npos) return false;
    size_t close = utf8.find(delimiter, open + 1);
    if (close == std::string::npos) return false;
    // Moving on by one byte lets the closing delimiter open the next token: in "#a#b#" with only
    // "b" known, "#a#" fails and "#b#" is found at byte 2.
    scan = open + 1;
    std::string token = utf8.substr(open, close - open + 1);
    if (token.size() < 3) continue;
    std::string replacement;
    if (!lookup || !lookup(token.substr(1, token.size() - 2), replacement)) continue;
    if (!g_utf8_validate(token.data(), static_cast<gssize>(token.size()), nullptr) ||
        !g_utf8_validate(replacement.data(), static_cast<gssize>(replacement.size()), nullptr))
      continue;
    size_t at = utf8.find(token);
    if (at == std::string::npos) continue;
    found = {at, token.size(), replacement};
    return true;
  }
  return false;
}

std::string CompletionPartialWord(const std::string& utf8, size_t caret, char delimiter) {
  if (utf8.empty() || caret == 0 || caret > utf8.size()) return "";
  // A closing brace or the delimiter right after the caret does not count as a word's end here,
  // though both stop the walk backwards.
  if (caret < utf8.size() && !IsCompletionSeparator(utf8[caret], false)) return "";
  size_t start = caret;
  while (start > 0 && !IsCompletionSeparator(utf8[start - 1], true) && utf8[start - 1] != delimiter) --start;
  std::string word = utf8.substr(start, caret - start);
  // Counted in characters, so a lone "é" is too short despite its two bytes.
  if (g_utf8_strlen(word.c_str(), static_cast<gssize>(word.size())) < 2) return "";
  return word;
}
