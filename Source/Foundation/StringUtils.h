// Text utilities of the whole program. Text is kept as UTF-8 byte strings; these
// work in place or return new text, never throw and never log. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The white space set used nearly everywhere.
inline constexpr const char* kWhiteSpace = " \t\r\n";

void TrimString(std::string& text, const char* set = kWhiteSpace);

// Byte-wise routines that many callers rely on exactly. TokenizeString empties
// `out`, then appends the maximal runs of bytes not in `delimiters`, in order (no
// empty pieces). TrimLeadingChars removes the leading bytes that are in `set` and
// answers the same text. UppercaseString changes a-z only; every other byte stays,
// so UTF-8 characters are never touched (ToUpperCase folds Unicode).
void TokenizeString(std::vector<std::string>& out, const std::string& text, const char* delimiters);
std::string& TrimLeadingChars(std::string& text, const char* set);
void UppercaseString(std::string& text);

// Split on "\r\n|\n|\r" or ",+"; the text is consumed. Answer the number of pieces.
size_t SplitLines(std::string& text, std::vector<std::string>& out);
size_t SplitCommas(std::string& text, std::vector<std::string>& out);

// Appends one code point (below 0x110000) as UTF-8.
void AppendUTF8(std::string& out, uint32_t codePoint);
bool IsValidUTF8(const std::string& text);
// Replaces every byte that does not belong to a whole character by "?"; the text
// ends at its first zero byte.
void SanitizeUTF8(std::string& text);
size_t UTF8CharCount(const std::string& text, bool* valid = nullptr);
// The first `maxChars` characters; never splits a character; invalid text gives "".
std::string TruncateUTF8(const std::string& text, size_t maxChars);
// Cut and re-case by a modifier "n", "n,m" with an optional "lc"/"UC"/"PC" suffix.
void ApplyTextModifier(std::string& text, const std::string& modifier);
std::string AbbreviateMiddle(const std::string& text, size_t maxChars);

bool StartsWith(const std::string& text, const std::string& prefix);
bool EndsWith(const std::string& text, const std::string& suffix);

void ToLowerCase(std::string& text);
void ToUpperCase(std::string& text);
void ToProperCase(std::string& text);

// Localised, case-insensitive comparison (−1, 0, 1). Numeric orders digit runs by
// value. Text that is not valid UTF-8 is compared with its bad bytes shown as "?",
// ties broken by the raw bytes, so the order stays a strict weak order.
int CompareCaseInsensitive(const std::string& a, const std::string& b);
int CompareNumeric(const std::string& a, const std::string& b);
// CompareNumeric's collation of one text, made once for a sort that compares it
// many times: CompareNumericKeys(MakeNumericSortKey(a), a, MakeNumericSortKey(b), b)
// answers CompareNumeric(a, b).
struct NumericSortKey {
  std::string collation;
  bool valid = true;
};
NumericSortKey MakeNumericSortKey(const std::string& text);
int CompareNumericKeys(const NumericSortKey& a, const std::string& textA, const NumericSortKey& b,
                       const std::string& textB);
// MakeNumericSortKey for the many texts of one sort, key for key the same: it keeps
// the locale's collation of each run of text between digits and dots (names share
// runs such as "img_" and "cr"), which is what costs. One thread at a time; made
// afresh when the locale changes.
class NumericSortKeyMaker {
 public:
  NumericSortKey Make(const std::string& text);

 private:
  std::unordered_map<std::string, std::string> m_runs;
};

// The platform Unicode string is UTF-16.
using PlatformString = std::u16string;
std::optional<PlatformString> UTF8ToMutableCFString(const std::string& text);
void CFStringToUTF8(const PlatformString& string, std::string& out);

// Encoding names are iconv names ("UTF-8", "ISO-8859-1", "CP1252"); "MACROMAN" is
// converted by our own table. Invalid input sequences become "?".
bool ConvertTextEncoding(std::string& text, const std::string& from, const std::string& to);
bool ConvertToUTF8(std::string& text, const std::string& from);
bool ConvertFromUTF8(std::string& text, const std::string& to);
bool UTF8ToMacRoman(std::string& text);
bool MacRomanToUTF8(std::string& text);
// The Unicode code point of a Mac OS Roman byte.
uint16_t MacRomanToUnicode(uint8_t byte);

// Strict UTF-16 <-> UTF-8. `bytes` holds `count` units; with bigEndian each unit is
// two bytes high first, otherwise machine order.
bool UTF16ToUTF8(const void* bytes, size_t count, bool bigEndian, std::string& out);
bool UTF16ToUTF8(const std::u16string& units, std::string& out);
// Hands out a malloc'ed array the caller frees with free().
bool UTF8ToUTF16(const std::string& text, uint16_t** units, size_t* count);
bool UTF8ToUTF16(const std::string& text, std::u16string& out);

void NormalizeLineEndings(std::string& text);
void ReplaceLineEndings(std::string& text, const std::string& replacement);
void LineEndingsToSpaces(std::string& text);
size_t CountLines(const std::string& text);

void EscapeQuotes(std::string& text);
void ReplaceCharacters(std::string& text, const char* set, char replacement);
void ReplaceAll(std::string& text, const std::string& search, const std::string& replacement);
// Backslash before shell metacharacters. Never use it to build a command line:
// commands are started with an argument vector.
std::string EscapeForShell(const std::string& text);
void PercentEncode(const std::string& text, std::string& out);
void PercentEncodeInPlace(std::string& text);

// printf-style formatting into a std::string, always in the C locale's number form
// as long as the process keeps LC_NUMERIC at "C".
std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
