/*
 * Text helpers that work mostly on UTF-8 held in std::string: splitting, trimming, cutting by
 * character, case, collation, UTF-16 conversion, line endings and escaping. Characters are found
 * from the length a lead byte announces, and the counting, cutting, checking and cleaning
 * functions share that one table. Case changes and sort keys handle ASCII themselves where they
 * can and turn to GLib for the rest. Sorting goes through a key made from folded text and one
 * comparison of keys; two caching key builders reproduce GLib's filename key so that their keys
 * mix with those GLib makes. The functions keep no state between calls except those builders,
 * which change their own caches.
 */
#include "Foundation/StringUtils.h"

#include <glib.h>

#include <boost/regex.hpp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "Foundation/NumericSortKeyWriter.h"
#include "Foundation/UTFTranscode.h"

namespace {

// Made once at start-up; boost.regex objects are safe to share for matching.
const boost::regex& LineSplitter() {
  // "\r\n" stands before the single characters, so a Windows line end is one separator and leaves
  // no empty line between its two bytes.
  static const boost::regex re("\r\n|\n|\r");
  return re;
}
const boost::regex& CommaSplitter() {
  // A run of commas is one separator: "a,,b" gives "a" and "b", with no empty piece between them.
  static const boost::regex re(",+");
  return re;
}

// Bytes a lead byte announces, 0 for a byte that cannot start a character.
size_t SequenceLength(unsigned char c) {
  // Each test masks the lead bits and compares them: 0xE2 & 0xF0 is 0xE0, so 3. Continuation bytes
  // (0x80 to 0xBF) fail every test and give 0. The 5 and 6 byte forms of the older UTF-8
  // definition are accepted, so validity built on this table is about structure alone.
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  if ((c & 0xFC) == 0xF8) return 5;
  if ((c & 0xFE) == 0xFC) return 6;
  return 0;
}

// True for empty text and for text with zero bytes, so callers that cannot take a zero byte must
// test for it themselves.
bool IsASCII(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// Byte offset of character `index` (counting lead bytes) in valid text.
size_t CharOffset(const std::string& text, size_t index) {
  // An index past the end gives text.size(), and so does a last character cut short, whose
  // announced length would step beyond the text. A byte that cannot start a character counts as
  // one, which keeps the loop moving.
  size_t pos = 0;
  while (index > 0 && pos < text.size()) {
    size_t n = SequenceLength(static_cast<unsigned char>(text[pos]));
    pos += n ? n : 1;
    --index;
  }
  return pos < text.size() ? pos : text.size();
}

// The second offset is measured in the tail that starts at `a`. In "aé日b" the characters start at
// bytes 0, 1, 3 and 6, so first 1 and count 2 give a = 1, b = 1 + 5 and the result "é日".
std::string CharSubstr(const std::string& text, size_t first, size_t count) {
  size_t a = CharOffset(text, first);
  size_t b = a + CharOffset(text.substr(a), count);
  return text.substr(a, b - a);
}

// GLib needs valid UTF-8; applies fn to the text when it is, else leaves it.
template <typename Fn>
void WithGLibString(std::string& text, Fn fn) {
  // With an explicit length GLib also rejects zero bytes, so assigning the result as a C string
  // below cannot cut the text short.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return;
  gchar* result = fn(text.data(), static_cast<gssize>(text.size()));
  if (result) {
    text = result;
    g_free(result);
  }
}

// An apostrophe does not end a word, so "o'NEIL" becomes "O'neil"; at the start of a word it takes
// the capital's place, and "'Tis" becomes "'tis". Digits end a word here: "3rd" becomes "3Rd".
void ProperCaseASCII(std::string& text) {
  bool wordStart = true;
  for (char& ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && c != '\'') {
      wordStart = true;
    } else if (wordStart) {
      if (letter) ch = static_cast<char>(c >= 'a' ? c - 32 : c);
      wordStart = false;
    } else if (letter) {
      ch = static_cast<char>(c <= 'Z' ? c + 32 : c);
    }
  }
}

void ProperCaseUnicode(std::string& text) {
  // Invalid text is left as it is. The check also excludes zero bytes, at which the loop below
  // would stop early.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return;
  std::string out;
  out.reserve(text.size());
  bool wordStart = true;
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    // Combining marks belong to the word, so a letter written as base plus accent does not start a
    // new word after it. Digits belong to it too: the "r" of "3rd" stays small.
    bool alnum = g_unichar_isalnum(c) || g_unichar_ismark(c);
    if (!alnum && c != '\'' && c != 0x2019) {
      wordStart = true;
    } else if (wordStart) {
      // Title case rather than upper case matters for the few characters that hold two letters,
      // where only the first is to be a capital.
      if (alnum) c = g_unichar_totitle(c);
      wordStart = false;
    } else {
      c = g_unichar_tolower(c);
    }
    char buf[8];
    out.append(buf, static_cast<size_t>(g_unichar_to_utf8(c, buf)));
  }
  text = out;
}

// A sort key that orders valid text by the locale's collation and keeps a strict
// weak order for invalid text: its bad bytes are shown as "?" for the collation,
// ties between such texts then broken by the raw bytes.
NumericSortKey CollationKey(const std::string& s, bool numeric) {
  NumericSortKey key;
  // Validity is kept in the key because the collation of cleaned text no longer shows it, and the
  // comparison needs it to settle ties.
  key.valid = IsValidUTF8(s);
  std::string sanitized;
  if (!key.valid) {
    sanitized = s;
    SanitizeUTF8(sanitized);
  }
  // Folding comes before collation, so texts that differ only in case get the same key. The
  // collation follows the current locale; only keys made under the same locale can be compared.
  gchar* folded = g_utf8_casefold((key.valid ? s : sanitized).c_str(), -1);
  gchar* k = numeric ? g_utf8_collate_key_for_filename(folded, -1) : g_utf8_collate_key(folded, -1);
  key.collation = k ? k : "";
  g_free(k);
  g_free(folded);
  return key;
}

int CompareKeys(const NumericSortKey& ka, const std::string& a, const NumericSortKey& kb, const std::string& b) {
  int c = ka.collation.compare(kb.collation);
  if (c != 0) return c < 0 ? -1 : 1;
  // Two valid texts with the same collation are equal here even when their bytes differ, as "A"
  // and "a" do. If one is invalid it goes last: "a\xFF" collates as "a?" but sorts after the valid
  // text "a?". Returning 0 for that pair would let unlike texts pass as equal.
  if (ka.valid && kb.valid) return 0;
  if (ka.valid != kb.valid) return ka.valid ? -1 : 1;
  c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int CompareCollated(const std::string& a, const std::string& b, bool numeric) {
  return CompareKeys(CollationKey(a, numeric), a, CollationKey(b, numeric), b);
}

}  // namespace

void TrimString(std::string& text, const char* set) {
  if (!set) return;
  size_t first = text.find_first_not_of(set);
  // Nothing outside the set was found, which also covers empty text. Past this point the search
  // from the end must succeed, so `last` is not npos.
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  size_t last = text.find_last_not_of(set);
  text = text.substr(first, last - first + 1);
}

// regex_split removes what it has processed from `text`, so the caller's string is used up. The
// pieces are added after what `out` already holds, and the result counts only the new ones.
size_t SplitLines(std::string& text, std::vector<std::string>& out) {
  std::list<std::string> pieces;
  size_t n = boost::regex_split(std::back_inserter(pieces), text, LineSplitter());
  out.insert(out.end(), pieces.begin(), pieces.end());
  return n;
}

size_t SplitCommas(std::string& text, std::vector<std::string>& out) {
  std::list<std::string> pieces;
  size_t n = boost::regex_split(std::back_inserter(pieces), text, CommaSplitter());
  out.insert(out.end(), pieces.begin(), pieces.end());
  return n;
}

namespace {

// The length of the whole sequence at `i` (before `end`), or 0 where a "?" replaces
// its first byte.
size_t WholeSequenceAt(const std::string& text, size_t i, size_t end) {
  // `i` must be below `end`. A sequence that would run past `end` is refused before its
  // continuation bytes are read.
  const size_t n = SequenceLength(static_cast<unsigned char>(text[i]));
  if (n == 1) return 1;
  if (n < 2 || i + n > end) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

void SanitizeUTF8(std::string& text) {
  size_t end = text.find('\0');
  if (end == std::string::npos) end = text.size();
  // Runs of good bytes go over whole; a text with nothing to replace is only cut.
  std::string out;
  size_t run = 0, i = 0;
  while (i < end) {
    if (const size_t n = WholeSequenceAt(text, i, end)) {
      i += n;
      continue;
    }
    if (out.empty()) out.reserve(end);
    out.append(text, run, i - run);
    out.push_back('?');
    run = ++i;
  }
  // Each replacement moves `run` to at least 1, so 0 means that none was made and `out` is still
  // empty.
  if (run == 0) {
    text.resize(end);
    return;
  }
  out.append(text, run, end - run);
  text.swap(out);
}

// Each byte after the first carries six bits of `cp`. 0x20AC takes the three byte branch: 0xE0 |
// 2, 0x80 | 2, 0x80 | 0x2C, that is E2 82 AC. The caller must pass a real code point, at most
// 0x10FFFF and no surrogate, as neither is checked.
void AppendUTF8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsValidUTF8(const std::string& text) {
  // A zero byte is legal UTF-8 but is refused here, because texts that pass go to C string
  // functions which would stop at it. Empty text is valid.
  if (text.find('\0') != std::string::npos) return false;
  for (size_t i = 0; i < text.size();) {
    const size_t n = WholeSequenceAt(text, i, text.size());
    if (!n) return false;
    i += n;
  }
  return true;
}

// Steps from lead byte to lead byte without looking at the bytes between. At a byte that cannot
// start a character it stops and returns the count so far, so a caller that must know the count is
// complete passes `valid`.
size_t UTF8CharCount(const std::string& text, bool* valid) {
  if (valid) *valid = true;
  size_t count = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t n = SequenceLength(static_cast<unsigned char>(text[i]));
    if (n == 0) {
      if (valid) *valid = false;
      break;
    }
    ++count;
    i += n;
  }
  return count;
}

std::string TruncateUTF8(const std::string& text, size_t maxChars) {
  bool valid = true;
  size_t count = UTF8CharCount(text, &valid);
  // A bad lead byte gives an empty result rather than a cut at an unsure place.
  if (!valid || maxChars == 0) return "";
  if (maxChars >= count) return text;
  return text.substr(0, CharOffset(text, maxChars));
}

// The modifier is up to two numbers and a case suffix. The first skips characters from the front,
// or if negative keeps that many at the end; the second keeps that many of what is left, or if
// negative drops that many from its end. "abcdef" with "2,3UC" goes to "cdef", "cde", "CDE"; with
// "-4,-1" to "cdef", "cde".
void ApplyTextModifier(std::string& text, const std::string& modifier) {
  if (modifier.empty()) return;
  bool valid = true;
  size_t count = UTF8CharCount(text, &valid);
  if (!valid) return;
  int n = 0, m = 0;
  int got = std::sscanf(modifier.c_str(), "%d,%d", &n, &m);
  if (got >= 1) {
    if (n < 0) {
      // Widening to long long first keeps the negation defined for the smallest int. Asking for
      // more characters than there are keeps the whole text.
      size_t keep = static_cast<size_t>(-static_cast<long long>(n));
      if (keep < count) text = CharSubstr(text, count - keep, keep);
    } else if (static_cast<size_t>(n) >= count) {
      text.clear();
      return;
    } else {
      text = CharSubstr(text, static_cast<size_t>(n), count - static_cast<size_t>(n));
    }
    if (got == 2) {
      // The second number applies to what the first left, so the characters are counted again.
      count = UTF8CharCount(text);
      if (m == 0) {
        text.clear();
        return;
      }
      if (m > 0) {
        text = CharSubstr(text, 0, static_cast<size_t>(m));
      } else {
        size_t drop = static_cast<size_t>(-static_cast<long long>(m));
        text = drop >= count ? std::string() : CharSubstr(text, 0, count - drop);
      }
    }
  }
  // At most one suffix applies, and its own case counts. A modifier such as "lc" has no number, so
  // the cuts above are skipped.
  if (EndsWith(modifier, "lc"))
    ToLowerCase(text);
  else if (EndsWith(modifier, "UC"))
    ToUpperCase(text);
  else if (EndsWith(modifier, "PC"))
    ToProperCase(text);
}

std::string AbbreviateMiddle(const std::string& text, size_t maxChars) {
  if (UTF8CharCount(text) <= maxChars) return text;
  // The result has k characters on either side of the ellipsis: with maxChars 7, k is 3 and
  // "abcdefghij" becomes "abc…hij".
  size_t k = maxChars / 2;
  std::string head = text, tail = text;
  ApplyTextModifier(head, StringPrintf("0,%zu", k));
  // The second number matters when k is 0: "-0" alone would keep the whole text, while "-0,0"
  // empties it.
  ApplyTextModifier(tail, StringPrintf("-%zu,%zu", k, k));
  return head + "\xE2\x80\xA6" + tail;
}

void TokenizeString(std::vector<std::string>& out, const std::string& text, const char* delimiters) {
  out.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = text.find_first_not_of(delimiters, pos);
    if (start == std::string::npos) break;
    size_t end = text.find_first_of(delimiters, start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    // Stepping over the delimiter may put `pos` one past the size, which ends the loop. Runs of
    // delimiters yield no empty tokens.
    pos = end + 1;
  }
}

std::string& TrimLeadingChars(std::string& text, const char* set) {
  const size_t first = text.find_first_not_of(set);
  text.erase(0, first == std::string::npos ? text.size() : first);
  return text;
}

// Changes ASCII letters only and leaves the bytes of other characters alone, unlike ToUpperCase,
// which maps those as well.
void UppercaseString(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  // The size test must come first, since the subtraction would wrap around for a suffix longer
  // than the text. An empty suffix matches any text.
  return suffix.size() <= text.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void ToLowerCase(std::string& text) {
  // Besides being quicker, this keeps ASCII text independent of the locale, which GLib's case
  // functions follow. Other text goes to GLib and stays unchanged when invalid.
  if (IsASCII(text)) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return;
  }
  WithGLibString(text, g_utf8_strdown);
}

void ToUpperCase(std::string& text) {
  if (IsASCII(text)) {
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return;
  }
  WithGLibString(text, g_utf8_strup);
}

void ToProperCase(std::string& text) {
  if (IsASCII(text))
    ProperCaseASCII(text);
  else
    ProperCaseUnicode(text);
}

int CompareCaseInsensitive(const std::string& a, const std::string& b) {
  return CompareCollated(a, b, false);
}

// Makes both keys on each call. For sorting many texts, make one key per text and use
// CompareNumericKeys, which gives the same order.
int CompareNumeric(const std::string& a, const std::string& b) {
  return CompareCollated(a, b, true);
}

NumericSortKey MakeNumericSortKey(const std::string& text) { return CollationKey(text, true); }

namespace {

// Appends the key g_utf8_collate_key_for_filename makes of `s` (folded text, no zero
// byte), built by its rules: each run of characters other than dots and digits
// collated by g_utf8_collate_key (through `collate`, which keeps the runs made), a dot
// as "\1\1\1\1", a digit run as "\1\1\1\2", one ':' per digit beyond the first and
// the digits without their leading zeros, whose counts end the key.
template <typename CollateRun>
void AppendFilenameCollationKey(const char* s, size_t n, std::string& key, CollateRun&& collate) {
  // `key` may already hold other data, so the search for a zero byte at the end must start at this
  // call's own part.
  const size_t keyStart = key.size();
  // Leading zero counts wait until the end so that they decide only between otherwise equal keys:
  // "a1" and "a01" both hold the digit "1", and the count \1 then puts "a01" second.
  std::string zeros;
  size_t runStart = 0;
  auto collateRun = [&](size_t end) {
    if (end != runStart) key += collate(std::string_view(s + runStart, end - runStart));
  };
  size_t i = 0;
  while (i < n) {
    const char c = s[i];
    if (c == '.') {
      collateRun(i);
      key.append("\1\1\1\1", 4);
      runStart = ++i;
    } else if (c >= '0' && c <= '9') {
      collateRun(i);
      key.append("\1\1\1\2", 4);
      size_t start = i;
      // Zeros count as leading until the first other digit. "007" has 2 leading zeros and 1 digit;
      // "1007" has none and 4 digits.
      int leading = c == '0' ? 1 : 0;
      int digits = c == '0' ? 0 : 1;
      size_t p = i + 1;
      for (; p < n; ++p) {
        if (s[p] == '0' && digits == 0) {
          ++leading;
        } else if (s[p] >= '0' && s[p] <= '9') {
          ++digits;
        } else {
          // A run of zeros alone is one digit and leading zeros.
          if (digits == 0) {
            ++digits;
            --leading;
          }
          break;
        }
      }
      // ':' follows '9' in byte order, so a number with more digits sorts later: 9 is written "9"
      // and 10 is ":10". Without it "10" would come before "9".
      for (; digits > 1; --digits) key.push_back(':');
      if (leading > 0) {
        zeros.push_back(static_cast<char>(leading));
        start += static_cast<size_t>(leading);
      }
      key.append(s + start, p - start);
      i = runStart = p;
    } else {
      ++i;
    }
  }
  collateRun(n);
  key += zeros;
  // glib's key is a C string: a count of 256 zeros ends it there.
  const size_t zero = key.find('\0', keyStart);
  if (zero != std::string::npos) key.resize(zero);
}

// g_utf8_collate_key of one run, kept in `runs` once made.
const std::string& CollatedRun(std::unordered_map<std::string, std::string>& runs, std::string_view run) {
  std::string key(run);
  auto found = runs.find(key);
  // The map is emptied before the new run goes in, so the returned reference holds until a later
  // call empties it again.
  if (found == runs.end()) {
    if (runs.size() >= 65536) runs.clear();  // a bound for folders of unlike names
    gchar* collated = g_utf8_collate_key(key.data(), static_cast<gssize>(key.size()));
    found = runs.emplace(std::move(key), collated ? collated : "").first;
    g_free(collated);
  }
  return found->second;
}

// Case-folds valid UTF-8 text without a zero byte into `folded`.
void FoldForSortKey(const std::string& text, std::string& folded) {
  folded = text;
  if (IsASCII(folded)) {
    // ASCII folds by its letters alone.
    for (char& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  } else {
    // Full folding can change the length, as "ß" becomes "ss", so it cannot be done in place like
    // the ASCII letters.
    gchar* f = g_utf8_casefold(folded.c_str(), -1);
    folded = f ? f : "";
    g_free(f);
  }
}

}  // namespace

NumericSortKey NumericSortKeyMaker::Make(const std::string& text) {
  // Text that GLib's rules cannot take directly gets the general key. Such keys are compared with
  // those built below, so both ways must produce the same bytes for the same folded text.
  if (text.find('\0') != std::string::npos || !IsValidUTF8(text)) return MakeNumericSortKey(text);
  std::string folded;
  FoldForSortKey(text, folded);
  NumericSortKey key;
  key.collation.reserve(folded.size() * 2);
  AppendFilenameCollationKey(folded.data(), folded.size(), key.collation,
                             [this](std::string_view run) -> const std::string& { return CollatedRun(m_runs, run); });
  return key;
}

// Adds the key after what `out` holds and returns whether the text is valid. The caller must keep
// that answer for the comparison, since the collation alone cannot tell a cleaned text from a
// valid one.
bool NumericSortKeyWriter::Append(const std::string& text, std::string& out) {
  // Most names are ASCII without a zero byte: valid text that folds by its letters
  // alone, read in one pass.
  m_folded.resize(text.size());
  bool plain = true;
  for (size_t i = 0; i < text.size() && plain; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    plain = c != 0 && c < 0x80;
    m_folded[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  // The loop above stopped at the first byte that is zero or not ASCII, so m_folded is only partly
  // filled; it is either unused or filled afresh here.
  if (!plain) {
    if (text.find('\0') != std::string::npos || !IsValidUTF8(text)) {
      NumericSortKey key = MakeNumericSortKey(text);
      out += key.collation;
      return key.valid;
    }
    FoldForSortKey(text, m_folded);
  }
  AppendFilenameCollationKey(m_folded.data(), m_folded.size(), out,
                             [this](std::string_view run) -> const std::string& { return CollatedRun(run); });
  return true;
}

const std::string& NumericSortKeyWriter::CollatedRun(std::string_view run) {
  // A folder's names repeat the same few runs, one after another.
  for (const RecentRun& recent : m_recent)
    if (recent.collated && recent.text == run) return *recent.collated;
  auto found = m_runs.find(run);
  if (found == m_runs.end()) {
    if (m_runs.size() >= 65536) {  // a bound for folders of unlike names
      // The recent entries point at values inside m_runs, so they must be reset together with it
      // or they would refer to destroyed strings.
      m_runs.clear();
      for (RecentRun& recent : m_recent) recent = RecentRun();
    }
    gchar* collated = g_utf8_collate_key(run.data(), static_cast<gssize>(run.size()));
    found = m_runs.emplace(std::string(run), collated ? collated : "").first;
    g_free(collated);
  }
  // The recent entries form a ring in which the newest replaces the one stored longest ago. A hit
  // does not move an entry.
  m_recent[m_nextRecent] = {found->first, &found->second};
  m_nextRecent = (m_nextRecent + 1) % std::size(m_recent);
  return found->second;
}

int CompareNumericKeys(const NumericSortKey& a, const std::string& textA, const NumericSortKey& b,
                       const std::string& textB) {
  return CompareKeys(a, textA, b, textB);
}

std::optional<PlatformString> UTF8ToMutableCFString(const std::string& text) {
  PlatformString units;
  if (!UTF8ToUTF16(text, units)) return std::nullopt;
  return units;
}

void CFStringToUTF8(const PlatformString& string, std::string& out) {
  out.clear();
  out.reserve(string.size() * 6 + 1);
  const uint16_t* s = reinterpret_cast<const uint16_t*>(string.data());
  const uint16_t* end = s + string.size();
  while (s < end) {
    // One character at a time, so an unpaired surrogate becomes "?" and the rest goes on.
    const uint16_t* charEnd = (*s >= 0xD800 && *s <= 0xDBFF && s + 1 < end) ? s + 2 : s + 1;
    uint8_t buf[4];
    uint8_t* t = buf;
    const uint16_t* cursor = s;
    if (TranscodeUTF16ToUTF8(&cursor, charEnd, &t, buf + sizeof buf) == kUTFConversionOK) {
      out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(t - buf));
      s = charEnd;
    } else {
      // Only one unit is passed over, so the unit after a lone high surrogate gets its own turn:
      // D800 0041 gives "?A".
      out.push_back('?');
      ++s;
    }
  }
}

// One bad unit fails the whole conversion and leaves `out` empty, while CFStringToUTF8 replaces it
// and goes on. Null bytes fail even with a count of 0.
bool UTF16ToUTF8(const void* bytes, size_t count, bool bigEndian, std::string& out) {
  out.clear();
  if (!bytes) return false;
  if (count == 0) return true;
  std::vector<uint16_t> units(count);
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < count; ++i) {
    // Big-endian units are put together by hand: bytes 20 AC give 0x20AC. Others are taken in the
    // machine's own byte order, with memcpy because the source need not be aligned for 16-bit
    // reads.
    if (bigEndian)
      units[i] = static_cast<uint16_t>((b[2 * i] << 8) | b[2 * i + 1]);
    else
      std::memcpy(&units[i], b + 2 * i, 2);
  }
  // Three bytes per unit is the most needed: a single unit takes up to 3, and a surrogate pair
  // takes 4 for its two units.
  std::string buffer(count * 3, '\0');
  const uint16_t* s = units.data();
  uint8_t* t = reinterpret_cast<uint8_t*>(buffer.data());
  if (TranscodeUTF16ToUTF8(&s, s + count, &t, t + buffer.size()) != kUTFConversionOK) return false;
  buffer.resize(static_cast<size_t>(t - reinterpret_cast<uint8_t*>(buffer.data())));
  out.swap(buffer);
  return true;
}

bool UTF16ToUTF8(const std::u16string& units, std::string& out) {
  if (units.empty()) {
    out.clear();
    return true;
  }
  return UTF16ToUTF8(units.data(), units.size(), false, out);
}

bool UTF8ToUTF16(const std::string& text, std::u16string& out) {
  // UTF-16 needs no more units than UTF-8 has bytes (a 4 byte character becomes 2 units), so this
  // size suffices and is cut to the real length at the end.
  out.assign(text.size(), u'\0');
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text.data());
  uint16_t* t = reinterpret_cast<uint16_t*>(out.data());
  uint16_t* start = t;
  if (TranscodeUTF8ToUTF16(&s, s + text.size(), &t, t + out.size()) != kUTFConversionOK) {
    out.clear();
    return false;
  }
  out.resize(static_cast<size_t>(t - start));
  return true;
}

// On success the caller owns the malloc'ed array and releases it with free. It ends with a zero
// unit that `count` leaves out. On failure neither output is written.
bool UTF8ToUTF16(const std::string& text, uint16_t** units, size_t* count) {
  if (!units || !count) return false;
  std::u16string converted;
  if (!UTF8ToUTF16(text, converted)) return false;
  uint16_t* mem = static_cast<uint16_t*>(std::malloc((converted.size() + 1) * sizeof(uint16_t)));
  if (!mem) return false;
  std::memcpy(mem, converted.data(), converted.size() * sizeof(uint16_t));
  mem[converted.size()] = 0;
  *units = mem;
  *count = converted.size();
  return true;
}

void ReplaceLineEndings(std::string& text, const std::string& replacement) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      // Skipping the "\n" of a "\r\n" pair makes it one line end: "a\r\nb\rc" with "\n" becomes
      // "a\nb\nc".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += replacement;
    } else if (c == '\n') {
      out += replacement;
    } else {
      out.push_back(c);
    }
  }
  text.swap(out);
}

void NormalizeLineEndings(std::string& text) { ReplaceLineEndings(text, "\n"); }

void LineEndingsToSpaces(std::string& text) { ReplaceLineEndings(text, " "); }

// Counts line ends plus one, so "a\n" has 2 lines, the second empty. Empty text has none.
size_t CountLines(const std::string& text) {
  if (text.empty()) return 0;
  size_t lines = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++lines;
    } else if (text[i] == '\n') {
      ++lines;
    }
  }
  return lines;
}

void EscapeQuotes(std::string& text) {
  // Cleaning also cuts the text at its first zero byte, so nothing after one reaches the escaped
  // result.
  SanitizeUTF8(text);
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    if (c == '\\' || c == '"' || c == '\'') out.push_back('\\');
    out.push_back(c);
  }
  text.swap(out);
}

// Control characters, tab and newline among them, are replaced even when `set` is null. The set is
// matched byte by byte, so it should hold ASCII characters only.
void ReplaceCharacters(std::string& text, const char* set, char replacement) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || (set && c != '\0' && std::strchr(set, c)))
      c = replacement;
}

void ReplaceAll(std::string& text, const std::string& search, const std::string& replacement) {
  // An empty search string is found at every position, so the loop would have no end.
  if (search.empty()) return;
  size_t pos = 0;
  while ((pos = text.find(search, pos)) != std::string::npos) {
    text.replace(pos, search.size(), replacement);
    // Continuing after the inserted text keeps a replacement that contains the search string, such
    // as "a" by "aa", from being replaced again without end.
    pos += replacement.size();
  }
}

std::string EscapeForShell(const std::string& text) {
  static const char kQuoted[] = "\"'\\ *!~`$()[]{}?:&;|%^<>#";
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    // strchr also finds the terminator of kQuoted, so a zero byte must be excluded or it would get
    // a backslash. Bytes from 0x80 up pass unchanged, which keeps UTF-8 characters whole.
    if (static_cast<unsigned char>(c) < 0x80 && c != '\0' && std::strchr(kQuoted, c)) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

void PercentEncode(const std::string& text, std::string& out) {
  static const char kHex[] = "0123456789abcdef";
  // `out` is emptied before `text` is read, so they must be different strings;
  // PercentEncodeInPlace uses a temporary for this reason.
  out.clear();
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    // '/' stays, so a path keeps its parts. '%' is encoded, so text encoded twice changes twice:
    // "a b" gives "a%20b", then "a%2520b".
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '/' || c == '@' || c == '_';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
}

void PercentEncodeInPlace(std::string& text) {
  std::string out;
  PercentEncode(text, out);
  text.swap(out);
}

std::string StringPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list ap2;
  // The first vsnprintf, which only measures, uses up `ap`; the second needs its own copy of the
  // arguments.
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  std::string out;
  if (n > 0) {
    // vsnprintf writes a terminating zero that `n` does not count, so there is room for one more
    // byte, cut off again afterwards. A failed or empty format gives an empty string.
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, ap2);
    out.resize(static_cast<size_t>(n));
  }
  va_end(ap2);
  return out;
}
