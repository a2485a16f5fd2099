/*
 * Lists the text encodings on offer, converts text between two of them and guesses the encoding of
 * unmarked texts. A conversion runs through UTF-8: ToUTF8 reads the source, FromUTF8 writes the
 * target, and both choose by name between no work, the Latin-1 code here, the Mac tables and the
 * general converter. The guess decodes the same bytes as Windows-1252 and as Mac Roman, lets Fit
 * rate each character beyond ASCII by its neighbours, and compares the two sums. Apart from
 * constant tables and a row count computed once, nothing is shared between calls.
 */
#include "Metadata/IPTCEncodings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Foundation/EightBitTables.h"
#include "Foundation/StringUtils.h"
#include "Metadata/MacEncodings.h"

namespace {

struct EncodingRow {
  const char* name;
  const char* displayName;
};

// The names as this desktop's text editors and browsers show them: the script,
// then the character set.
const EncodingRow kEncodings[] = {
    {"UTF-8", "Unicode (UTF-8)"},
    {"MACARABIC", "Arabic (Mac Arabic)"},
    {"MACCENTRALEUROPE", "Central European (Mac Central European)"},
    {"MACCROATIAN", "Croatian (Mac Croatian)"},
    {"MACCYRILLIC", "Cyrillic (Mac Cyrillic)"},
    {"MACGREEK", "Greek (Mac Greek)"},
    {"MACICELAND", "Icelandic (Mac Icelandic)"},
    {"MACROMAN", "Western (Mac Roman)"},
    {"MACROMANIA", "Romanian (Mac Romanian)"},
    {"MACTHAI", "Thai (Mac Thai)"},
    {"MACTURKISH", "Turkish (Mac Turkish)"},
    {"MACUKRAINE", "Cyrillic/Ukrainian (Mac Ukrainian)"},
    {"CP932", "Japanese (Windows-932)"},
    {"CP936", "Chinese Simplified (Windows-936)"},
    {"CP949", "Korean (Windows-949)"},
    {"CP950", "Chinese Traditional (Windows-950)"},
    {"CP1250", "Central European (Windows-1250)"},
    {"CP1251", "Cyrillic (Windows-1251)"},
    {"CP1252", "Western (Windows-1252)"},
    {"CP1253", "Greek (Windows-1253)"},
    {"CP1254", "Turkish (Windows-1254)"},
    {"CP1255", "Hebrew (Windows-1255)"},
    {"CP1256", "Arabic (Windows-1256)"},
    {"CP1257", "Baltic (Windows-1257)"},
    {"CP1258", "Vietnamese (Windows-1258)"},
    {"BIG-5", "Chinese Traditional (Big5)"},
    {"EUC-CN", "Chinese Simplified (EUC-CN)"},
    {"EUC-JP", "Japanese (EUC-JP)"},
    {"EUC-KR", "Korean (EUC-KR)"},
    {"EUC-TW", "Chinese Traditional (EUC-TW)"},
    {"SHIFT-JIS", "Japanese (Shift_JIS)"},
    {"ANSI_X3.4-1986", "English (US-ASCII)"},
    {"ISO-8859-1", "Western (ISO-8859-1)"},
    {"ISO-8859-2", "Central European (ISO-8859-2)"},
    {"ISO-8859-3", "South European (ISO-8859-3)"},
    {"ISO-8859-4", "Baltic (ISO-8859-4)"},
    {"ISO-8859-5", "Cyrillic (ISO-8859-5)"},
    {"ISO-8859-6", "Arabic (ISO-8859-6)"},
    {"ISO-8859-7", "Greek (ISO-8859-7)"},
    {"ISO-8859-8", "Hebrew (ISO-8859-8)"},
    {"ISO-8859-9", "Turkish (ISO-8859-9)"},
    {"ISO-8859-10", "Nordic (ISO-8859-10)"},
    {"ISO-8859-13", "Baltic (ISO-8859-13)"},
    {"", ""},
};

// The loop has no bound but the row that ends the table, so new rows go before that one.
int CountRows() {
  int n = 0;
  while (kEncodings[n].name[0] != '\0') ++n;
  return n;
}

// The table's names that glibc spells otherwise.
const char* IconvAlias(const std::string& name) {
  // A name without a row here yields null, and the callers then pass the name on as it is.
  static const struct {
    const char* ours;
    const char* iconv;
  } kAliases[] = {
      {"MACCENTRALEUROPE", "MAC-CENTRALEUROPE"},
      {"MACUKRAINE", "MAC-UK"},
  };
  for (const auto& a : kAliases)
    if (name == a.ours) return a.iconv;
  return nullptr;
}

bool IsUTF8Name(const std::string& name) { return name == "UTF-8"; }

// Latin-1 as photos carry it: ISO 8859-1 leaves 0x80..0x9F to control characters,
// which no caption holds, and the programs that write it put Windows-1252's
// punctuation and euro sign there; a byte Windows-1252 leaves undefined stays the
// control character.
bool IsLatin1Name(const std::string& name) { return name == "ISO-8859-1"; }

void Latin1ToUTF8(std::string& text) {
  std::string out;
  // The extra quarter is only an estimate that saves reallocations; text with more accents still
  // grows the string.
  out.reserve(text.size() + text.size() / 4);
  for (unsigned char c : text) {
    // A zero entry marks a byte Windows-1252 leaves undefined, and the next line then falls back
    // to the byte's own value.
    const uint16_t windows = c >= 0x80 && c < 0xA0 ? kCP1252High[c - 0x80] : 0;
    AppendUTF8(out, windows ? windows : c);
  }
  text.swap(out);
}

// Each character becomes exactly one byte: its own value below 0x100, else 0x80 plus its place
// among the 32 Windows-1252 entries, else "?". U+2019 stands at place 18 and so becomes 0x92.
bool UTF8ToLatin1(std::string& text) {
  std::u16string units;
  if (!UTF8ToUTF16(text, units)) return true;  // not UTF-8: left as it is
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    // Only units from 0x100 up enter the search below, so the table's zero entries for undefined
    // bytes can never match.
    int byte = u < 0x100 ? int(u) : -1;
    for (int k = 0; byte < 0 && k < 32; ++k)
      if (kCP1252High[k] == u) byte = 0x80 + k;
    // Skipping the second half here gives a character beyond U+FFFF a single "?" instead of two.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size()) ++i;  // a pair is one character
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  text.swap(out);
  return true;
}

// The Latin-1 test has to come before the general converter, which would not be bound to this
// program's reading of 0x80..0x9F.
bool FromUTF8(std::string& text, const std::string& to) {
  if (IsUTF8Name(to)) return true;
  if (IsLatin1Name(to)) return UTF8ToLatin1(text);
  if (MacTableEncodingKnown(to)) return UTF8ToMacTable(text, to);
  const char* alias = IconvAlias(to);
  return ConvertFromUTF8(text, alias ? alias : to);
}

// Tests the names in the same order as FromUTF8, so an encoding is read and written by the same
// kind of converter; a change to one belongs in the other too.
bool ToUTF8(std::string& text, const std::string& from) {
  if (IsUTF8Name(from)) return true;
  if (IsLatin1Name(from)) {
    Latin1ToUTF8(text);
    return true;
  }
  if (MacTableEncodingKnown(from)) return MacTableToUTF8(text, from);
  const char* alias = IconvAlias(from);
  return ConvertToUTF8(text, alias ? alias : from);
}

}  // namespace

int IPTCGetEncodingCount() {
  static const int count = CountRows();
  return count;
}

std::string IPTCGetEncodingName(int index) {
  return index >= 0 && index < IPTCGetEncodingCount() ? kEncodings[index].name : "";
}

std::string IPTCGetEncodingDisplayName(int index) {
  return index >= 0 && index < IPTCGetEncodingCount() ? kEncodings[index].displayName : "";
}

int IPTCFindEncoding(const std::string& name) {
  for (int i = 0; i < IPTCGetEncodingCount(); ++i)
    if (name == kEncodings[i].name) return i;
  return -1;
}

// Equal names return before either is looked at, so even an unknown name succeeds when it is given
// twice.
bool IPTCConvertEncoding(std::string& text, const std::string& from, const std::string& to) {
  if (from == to) return true;
  // On failure the caller keeps its text as it was.
  std::string copy = text;
  if (!ToUTF8(copy, from) || !FromUTF8(copy, to)) return false;
  text.swap(copy);
  return true;
}

namespace {

// Stands for a byte without a character, which Fit then counts against the encoding.
constexpr uint32_t kUndefined = 0xFFFD;

// Unlike Latin1ToUTF8, which keeps an undefined byte as a control character, this reports it,
// because an undefined byte is evidence against Windows-1252.
uint32_t CP1252ToUnicode(uint8_t byte) {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  const uint16_t u = kCP1252High[byte - 0x80];
  return u ? u : kUndefined;
}

bool IsLetter(uint32_t u) {
  if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) return true;
  // The multiplication and division signs sit among the Latin-1 letters and are left out.
  if (u >= 0xC0 && u <= 0xFF) return u != 0xD7 && u != 0xF7;
  return u == 0x0131 || u == 0x0152 || u == 0x0153 || u == 0x0160 || u == 0x0161 || u == 0x0178 || u == 0x017D ||
         u == 0x017E;
}

// Must stay a subset of IsLetter, since Fit asks for the case of letters only. From 0xDF up the
// Latin-1 letters are small ones.
bool IsUpper(uint32_t u) {
  return (u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7) || u == 0x0152 || u == 0x0160 ||
         u == 0x0178 || u == 0x017D;
}

bool IsDigit(uint32_t u) { return u >= '0' && u <= '9'; }
bool IsWordChar(uint32_t u) { return IsLetter(u) || IsDigit(u); }
bool IsBlank(uint32_t u) { return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == 0xA0; }

// How well the character at `i` (from a byte beyond ASCII) fits where it stands: a
// letter inside a word in a plausible case scores most, a letter at a word's edge or
// punctuation where punctuation goes less, a byte the encoding leaves undefined (or
// makes a control character) counts against it.
int Fit(const std::vector<uint32_t>& cp, size_t i) {
  const uint32_t u = cp[i];
  // Beyond either end of the text a space is assumed, so a first or last letter counts as standing
  // at a word's edge.
  const uint32_t prev = i > 0 ? cp[i - 1] : ' ', next = i + 1 < cp.size() ? cp[i + 1] : ' ';
  // The penalty outweighs three well-placed letters (3 x 3 = 9), so one impossible byte can undo a
  // short run of good ones.
  if (u == kUndefined || (u >= 0x80 && u < 0xA0)) return -10;
  if (IsLetter(u)) {
    // A capital inside a word stands only among capitals ("le\xC3\x81on" and
    // "Z\xC5\xB8rich" are no spellings).
    const bool caseFits = !IsUpper(u) || (IsUpper(prev) && !(IsLetter(next) && !IsUpper(next)));
    // The byte 0xFC in "Z\xFCrich" is a small u with diaeresis in Windows-1252 and scores 3; Mac
    // Roman reads a cedilla there, which ends in the default case with 0.
    if (IsLetter(prev) && IsLetter(next)) return caseFits ? 3 : 0;
    if (IsLetter(prev)) return caseFits ? 1 : 0;
    return IsLetter(next) ? 1 : 0;
  }
  // Looks past one blank on either side, so that "5 €" counts as near a digit just as "5€" does.
  const bool nearDigit = IsDigit(prev) || IsDigit(next) || (IsBlank(prev) && i >= 2 && IsDigit(cp[i - 2])) ||
                         (IsBlank(next) && i + 2 < cp.size() && IsDigit(cp[i + 2]));
  switch (u) {
    case 0x201C: case 0x2018: case 0x201E: case 0x201A: case 0x2039: case 0x00BF: case 0x00A1:
      return !IsLetter(prev) && IsWordChar(next) ? 2 : 0;
    // The two guillemets are tested more loosely than the other quotes, because French sets a
    // space inside them.
    case 0x00AB:
      return !IsLetter(prev) ? 2 : 0;
    case 0x201D: case 0x203A:
      return !IsBlank(prev) && !IsWordChar(next) ? 2 : 0;
    case 0x00BB:
      return !IsLetter(next) ? 2 : 0;
    // In "don\xD5t" Mac Roman reads this apostrophe and gets 3, while Windows-1252 reads a capital
    // O with tilde after a small n and gets 0.
    case 0x2019:  // an apostrophe inside a word weighs as a letter there; else a closing quote
      if (IsLetter(prev) && IsLetter(next)) return 3;
      return !IsBlank(prev) && !IsWordChar(next) ? 2 : 0;
    // A dash fits between blanks or between digits, as in "1990–1995"; a dash joined to a word on
    // one side gets nothing.
    case 0x2013: case 0x2014:
      return (IsBlank(prev) && IsBlank(next)) || (IsDigit(prev) && IsDigit(next)) ? 2 : 0;
    case 0x2026:
      return !IsBlank(prev) ? 2 : 0;
    case 0x20AC: case 0x00B0:
      return nearDigit ? 2 : 0;
    default:
      return 0;
  }
}

// Sums Fit over the bytes beyond ASCII; ASCII bytes read the same in both encodings and could not
// tell them apart.
int Score(const std::vector<std::string>& texts, uint32_t (*decode)(uint8_t)) {
  int score = 0;
  std::vector<uint32_t> cp;
  for (const std::string& text : texts) {
    cp.clear();
    // The whole text is decoded before any rating, as Fit looks up to two places ahead. One byte
    // gives one entry, so `i` indexes both `cp` and `text`.
    for (unsigned char c : text) cp.push_back(decode(c));
    for (size_t i = 0; i < text.size(); ++i)
      if (static_cast<unsigned char>(text[i]) >= 0x80) score += Fit(cp, i);
  }
  return score;
}

uint32_t MacRomanByte(uint8_t byte) { return MacRomanToUnicode(byte); }

}  // namespace

std::string IPTCGuessTextEncoding(const std::vector<std::string>& texts, const std::string& setting) {
  bool high = false, utf8 = true;
  for (const std::string& text : texts) {
    for (unsigned char c : text) high = high || c >= 0x80;
    std::string bare = text;
    // Zero bytes are taken out of a copy so that they have no say in the UTF-8 test.
    bare.erase(std::remove(bare.begin(), bare.end(), '\0'), bare.end());
    utf8 = utf8 && IsValidUTF8(bare);
  }
  // Has to come before the UTF-8 test: plain ASCII is valid UTF-8 too, and would otherwise
  // override the setting.
  if (!high) return setting;
  // One text that is not valid UTF-8 is enough to rule it out for the whole block.
  if (utf8) return "UTF-8";
  const bool cannotHold = setting == "UTF-8" || setting == "ANSI_X3.4-1986";
  if (!cannotHold && setting != "MACROMAN" && setting != "CP1252" && setting != "ISO-8859-1") return setting;
  // For "Z\x9Frich" Windows-1252 reads a capital Y with diaeresis before a small letter and gets
  // 0, Mac Roman a small u with diaeresis and gets 3, so the answer is MACROMAN.
  const int windows = Score(texts, &CP1252ToUnicode), mac = Score(texts, &MacRomanByte);
  if (windows > mac) return "CP1252";
  if (mac > windows) return "MACROMAN";
  // Reached on a tie, 0 to 0 included. This is the one way ISO-8859-1 survives the scoring, as a
  // win for Windows returns CP1252.
  return cannotHold ? "CP1252" : setting;
}
