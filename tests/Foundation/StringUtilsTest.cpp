/*
 * Tables of literal inputs and expected results pin down the string helpers: modifiers, UTF-8
 * building and repair, case, splitting, escaping, ordering and tokenizing. Many helpers edit their
 * argument in place, so a test copies the table's text into a local string, calls the helper and
 * compares the copy. Bytes outside ASCII are written as hex escapes, and a literal is split in two
 * where the next letter would be read as one more hex digit. The filename-key test changes the
 * process-wide LC_COLLATE and puts it back afterwards.
 */
#include <gtest/gtest.h>
#include <glib.h>
#include <clocale>

#include <algorithm>
#include <utility>
#include <vector>

#include "Foundation/NumericSortKeyWriter.h"
#include "Foundation/StringUtils.h"

namespace {

TEST(StringUtils, TextModifierTable) {
  // A modifier is a start, an optional length and an optional case suffix, with the case applied
  // to the cut piece. A negative start counts from the end ("-5" gives "graph"), and a negative
  // length stops that far before the end: "2,-3" starts at "otograph" and drops "aph", leaving
  // "otogr". A start at or past the end gives nothing, while "-20" is clamped to the whole text.
  struct Case {
    const char* modifier;
    const char* expected;
  } cases[] = {
      {"3", "tograph"}, {"-5", "graph"},  {"0,5", "Photo"}, {"2,-3", "otogr"},       {"UC", "PHOTOGRAPH"},
      {"0,1UC", "P"},   {"20", ""},       {"0,0", ""},      {"-20", "Photograph"}, {"lc", "photograph"},
      {"", "Photograph"}, {"1,-20", ""},  {"0,3PC", "Pho"}, {"9", "h"},            {"10UC", ""},
  };
  for (const auto& c : cases) {
    std::string text = "Photograph";
    ApplyTextModifier(text, c.modifier);
    EXPECT_EQ(text, c.expected) << "modifier '" << c.modifier << "'";
  }
  // Counts are characters, not bytes; invalid text is left alone, case and all.
  std::string umlaut = "M\xC3\xBCller";
  // Start 1, length 2 must take the characters \xC3\xBC and "l". Counted in bytes, the same
  // modifier would end after the first of them.
  ApplyTextModifier(umlaut, "1,2UC");
  EXPECT_EQ(umlaut, "\xC3\x9CL");
  std::string invalid = "ab\x80" "cd";
  ApplyTextModifier(invalid, "1UC");
  EXPECT_EQ(invalid, "ab\x80" "cd");
}

TEST(StringUtils, AppendUTF8AtEachLengthBoundary) {
  // The pairs sit on both sides of each point where the encoding grows: 0x7F takes one byte and
  // 0x80 two, 0x7FF two and 0x800 three, 0xFFFF three and 0x10000 four. 0x10FFFF is the last code
  // point of Unicode.
  const std::pair<uint32_t, std::string> cases[] = {
      {0x41, "A"},           {0x7F, "\x7F"},         {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},   {0x800, "\xE0\xA0\x80"}, {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [cp, bytes] : cases) {
    // Starting from "x" proves that the bytes are added after the text already there.
    std::string out = "x";
    AppendUTF8(out, cp);
    EXPECT_EQ(out, "x" + bytes) << std::hex << cp;
    EXPECT_TRUE(IsValidUTF8(out)) << std::hex << cp;
  }
}

TEST(StringUtils, SanitizeCountTruncateTables) {
  // Each bad byte becomes its own "?", so the cut-off pair \xE2\x82 gives two, and in "a\xC3(" the
  // bracket survives. Text ends at an embedded NUL; that row needs the explicit length 5, as a
  // plain literal would stop at the NUL by itself.
  struct Sanitize {
    std::string in, out;
  } sanitize[] = {
      {"a\xC3(", "a?("},
      {"a\xF0\x9F\x98\x80" "b", "a\xF0\x9F\x98\x80" "b"},
      {"\x80\xBF", "??"},
      {"x\xFE\xFFy", "x??y"},
      {"ab\xE2\x82", "ab??"},  // cut off by the end
      {std::string("ab\0cd", 5), "ab"},
  };
  for (const auto& c : sanitize) {
    std::string t = c.in;
    SanitizeUTF8(t);
    EXPECT_EQ(t, c.out);
    // Validity and repair must agree: a text is valid exactly when sanitizing would leave it
    // unchanged. The row with the NUL therefore counts as invalid too.
    EXPECT_EQ(IsValidUTF8(c.in), c.in == c.out);
  }

  // Counting stops at the first bad byte and reports what came before it, so "a\x80b" counts 1 and
  // not 2.
  struct Count {
    std::string in;
    size_t count;
    bool valid;
  } counts[] = {
      {"a\x80" "b", 1, false}, {"M\xC3\xBCller", 6, true}, {"", 0, true}, {"\xFF", 0, false},
      {"a\xF0\x9F\x98\x80", 2, true},
  };
  for (const auto& c : counts) {
    // The flag starts as the opposite of the expected answer, so a call that never wrote it would
    // fail here.
    bool valid = !c.valid;
    EXPECT_EQ(UTF8CharCount(c.in, &valid), c.count) << c.in;
    EXPECT_EQ(valid, c.valid) << c.in;
  }

  const std::string mueller = "M\xC3\xBCller";
  EXPECT_EQ(TruncateUTF8(mueller, 2), "M\xC3\xBC");
  EXPECT_EQ(TruncateUTF8(mueller, 1), "M");
  EXPECT_EQ(TruncateUTF8(mueller, 0), "");
  EXPECT_EQ(TruncateUTF8(mueller, 10), mueller);
  // Invalid text gives an empty result even though its first character would fit the limit.
  EXPECT_EQ(TruncateUTF8("a\x80", 1), "");
  // A cut never splits a character, whatever the limit.
  const std::string mixed = "\xE2\x82\xAC" "a\xF0\x9F\x98\x80\xC3\xA9";
  // The text has four characters of 3, 1, 4 and 2 bytes, so the limits run from nothing to one
  // more than there is.
  for (size_t n = 0; n <= 5; ++n) EXPECT_TRUE(IsValidUTF8(TruncateUTF8(mixed, n))) << n;
}

TEST(StringUtils, AbbreviateMiddle) {
  std::string twenty = "abcdefghijklmnopqrst";
  // The ellipsis comes on top of five letters from each end, so limit 10 gives 11 characters,
  // whereas limit 7 gives exactly seven. Text no longer than the limit comes back unchanged.
  EXPECT_EQ(AbbreviateMiddle(twenty, 10), "abcde\xE2\x80\xA6pqrst");
  EXPECT_EQ(AbbreviateMiddle(twenty, 20), twenty);
  EXPECT_EQ(AbbreviateMiddle(twenty, 25), twenty);
  EXPECT_EQ(UTF8CharCount(AbbreviateMiddle(twenty, 7)), 7u);
}

TEST(StringUtils, CaseConversion) {
  // A letter is raised after a character that is not a letter, which is why the digit in "3rd"
  // gives "3Rd". The apostrophe is the exception: "O'NEIL" becomes "O'neil". Other letters are
  // lowered, beyond ASCII as well.
  struct Case {
    const char* in;
    const char* proper;
  } proper[] = {{"O'NEIL", "O'neil"}, {"mary-ann", "Mary-Ann"}, {"rock'n'roll", "Rock'n'roll"},
                {"3rd", "3Rd"},       {"hello world", "Hello World"}, {"\xC3\xA9T\xC3\xA9 ici", "\xC3\x89t\xC3\xA9 Ici"}};
  for (const auto& c : proper) {
    std::string t = c.in;
    ToProperCase(t);
    EXPECT_EQ(t, c.proper) << c.in;
  }
  std::string s = "Stra\xC3\x9F" "e \xC3\x89t\xC3\xA9";
  ToLowerCase(s);
  EXPECT_EQ(s, "stra\xC3\x9F" "e \xC3\xA9t\xC3\xA9");
  // Upper-casing can change the number of letters: the sharp s turns into "SS", so the result
  // can't be built by replacing characters one for one.
  ToUpperCase(s);
  EXPECT_EQ(s, "STRASSE \xC3\x89T\xC3\x89");
  std::string bad = "ab\xC3";
  // One incomplete character at the end keeps the whole string as it was, the plain "ab" included.
  ToUpperCase(bad);
  EXPECT_EQ(bad, "ab\xC3");
}

TEST(StringUtils, SplitTrimAndLines) {
  std::string t = "   ";
  TrimString(t);
  EXPECT_EQ(t, "");
  t = "\t a b \r\n";
  TrimString(t);
  EXPECT_EQ(t, "a b");

  std::vector<std::string> pieces;
  std::string commas = "a,,b";
  // The empty piece between the two commas is dropped and not counted, and the input string is
  // used up by the call.
  EXPECT_EQ(SplitCommas(commas, pieces), 2u);
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(commas.empty());
  pieces.clear();
  // CR LF is a single break, and a lone CR or LF is one as well, so three breaks make four lines.
  std::string lines = "a\r\nb\rc\nd";
  EXPECT_EQ(SplitLines(lines, pieces), 4u);
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "c", "d"}));

  EXPECT_EQ(CountLines("a\r\nb\rc"), 3u);
  EXPECT_EQ(CountLines(""), 0u);
  // A break at the end opens one more, empty line, while empty text has no line at all.
  EXPECT_EQ(CountLines("a\n"), 2u);
  std::string le = "a\r\nb\rc\nd";
  NormalizeLineEndings(le);
  EXPECT_EQ(le, "a\nb\nc\nd");
  le = "a\r\nb\r";
  LineEndingsToSpaces(le);
  EXPECT_EQ(le, "a b ");
  le = "x\ny";
  ReplaceLineEndings(le, "<br>");
  EXPECT_EQ(le, "x<br>y");
}

TEST(StringUtils, ReplaceQuoteAndEncode) {
  std::string s = "say \"hi\" it's a\\b";
  // The text's own backslash is doubled, but the backslashes added before quotes are not escaped
  // again.
  EscapeQuotes(s);
  EXPECT_EQ(s, "say \\\"hi\\\" it\\'s a\\\\b");

  s = "aaa";
  // The replacement contains the searched text. What was inserted must not be searched again, or
  // the string would grow without end.
  ReplaceAll(s, "a", "aa");
  EXPECT_EQ(s, "aaaaaa");
  s = "abc";
  // An empty search text matches nothing and leaves the string alone.
  ReplaceAll(s, "", "x");
  EXPECT_EQ(s, "abc");

  s = "a:b\tc/d";
  // The tab is replaced too, although the set names just the colon and the slash.
  ReplaceCharacters(s, ":/", '_');
  EXPECT_EQ(s, "a_b_c_d");

  std::string out;
  // The hex digits are lower case and "~" is encoded, while the second text shows that "/", "@",
  // "_", "." and "-" stay. Characters beyond ASCII are encoded byte by byte.
  PercentEncode("a b~c", out);
  EXPECT_EQ(out, "a%20b%7ec");
  s = "x/y@z_1.-\xC3\xA9";
  PercentEncodeInPlace(s);
  EXPECT_EQ(s, "x/y@z_1.-%c3%a9");

  EXPECT_EQ(EscapeForShell("a b$(c)"), "a\\ b\\$\\(c\\)");
  EXPECT_TRUE(StartsWith("abc", ""));
  EXPECT_FALSE(StartsWith("ab", "abc"));
  EXPECT_TRUE(EndsWith("photo.jpg", ".jpg"));
  EXPECT_FALSE(EndsWith("g", "jpg"));
}

TEST(StringUtils, ComparisonIsAStrictWeakOrderWithInvalidNames) {
  // std::sort has undefined behaviour with a comparison that contradicts itself, so the list mixes
  // names equal but for case, names with invalid bytes and an empty one.
  std::vector<std::string> names = {"IMG_10.jpg", "img_9.jpg", "IMG_9.JPG", "bad\xFFname.jpg", "\xC3\xA9t\xC3\xA9.jpg",
                                    "Zeta", "alpha", "bad\xFEname.jpg", "", "\x80", "IMG_100.jpg"};
  for (auto cmp : {&CompareCaseInsensitive, &CompareNumeric}) {
    for (const auto& a : names) {
      EXPECT_EQ(cmp(a, a), 0);
      for (const auto& b : names) {
        // Swapping the arguments must flip the sign and keep the size of the result, which is
        // stricter than sorting needs.
        EXPECT_EQ(cmp(a, b), -cmp(b, a)) << a << " / " << b;
        for (const auto& c : names) {
          // Both "less" and "equal" have to carry over from a to c. Equality is the easier one to
          // break, when valid and invalid names are compared by different rules.
          if (cmp(a, b) < 0 && cmp(b, c) < 0) {
            EXPECT_LT(cmp(a, c), 0) << a << " " << b << " " << c;
          }
          if (cmp(a, b) == 0 && cmp(b, c) == 0) {
            EXPECT_EQ(cmp(a, c), 0);
          }
        }
      }
    }
    auto sorted = names;
    std::sort(sorted.begin(), sorted.end(), [cmp](const std::string& a, const std::string& b) { return cmp(a, b) < 0; });
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                               [cmp](const std::string& a, const std::string& b) { return cmp(a, b) < 0; }));
  }
  EXPECT_EQ(CompareCaseInsensitive("IMG_9.JPG", "img_9.jpg"), 0);
  EXPECT_LT(CompareNumeric("IMG_9.jpg", "IMG_10.jpg"), 0);
  // Without reading numbers, "9" is compared with "1", so IMG_9 comes after IMG_10, the reverse of
  // the numeric order above.
  EXPECT_GT(CompareCaseInsensitive("IMG_9.jpg", "IMG_10.jpg"), 0);
}

// Keys made once answer as CompareNumeric does, invalid names and ties included.
TEST(StringUtils, NumericSortKeysAnswerAsCompareNumeric) {
  // The names are handed over along with their keys because two keys can be equal; the text then
  // has to settle the order.
  const std::vector<std::string> names = {"IMG_10.jpg", "img_9.jpg", "IMG_9.JPG", "bad\xFFname.jpg",
                                          "bad\xFEname.jpg", "\xC3\xA9t\xC3\xA9.jpg", "", "\x80", "IMG_100.jpg"};
  for (const auto& a : names)
    for (const auto& b : names)
      EXPECT_EQ(CompareNumericKeys(MakeNumericSortKey(a), a, MakeNumericSortKey(b), b), CompareNumeric(a, b))
          << a << " / " << b;
}

// The keys a sort makes with the kept collations of text runs are glib's own keys of
// the folded names, byte for byte, under the C locale and a real one.
TEST(StringUtils, KeyMakerMakesGlibsFilenameKeys) {
  // The names stress the places where a key changes course: zeros before a number, runs of 256 and
  // 300 zeros, dots at either end, colons, control characters, and accents both composed and
  // decomposed.
  const std::vector<std::string> names = {
      "RAW_00001.cr3", "raw_00001.CR3", "RAW_1.cr3", "RAW_10.nef", "RAW_9.nef", "IMG_0009.JPG", "IMG_9.jpg",
      "img_09.jpg", "a.b.c", "a..b", ".hidden", "trailing.", "...", "", "x", "0", "00", "000", "a0", "a00",
      "a000b", "a0b0c", "007", "0.0.0", "10.2.3", "1:2", "file:foo", "file\x01x", "two  spaces.jpg",
      " lead.jpg", "tab\tname", "Zebra", "apple", "Apple", "\xC3\x89t\xC3\xA9 \xC3\xA0 Paris 2.JPG",
      "e\xCC\x81te\xCC\x81.jpg", "Stra\xC3\x9F" "e 12.tif", "\xCE\xA3\xCE\xB9\xCF\x82.png",
      "\xE6\x97\xA5\xE6\x9C\xAC 3.jpg", "IMG_123456789012345678901234567890.jpg",
      "x" + std::string(300, '0') + "y", std::string(256, '0') + "1", "a-b_c+d(1).jpg", "~$tmp#1.jpg"};
  const char* const locales[] = {"C", "C.UTF-8", "de_DE.UTF-8"};
  // Copied into a string because a later setlocale call may overwrite the storage that the
  // returned pointer refers to.
  const std::string before = setlocale(LC_COLLATE, nullptr);
  int tried = 0;
  for (const char* locale : locales) {
    // setlocale returns null for a locale the system doesn't have; such a locale is skipped. The
    // check on the count after the loop demands that at least one besides "C" was there.
    if (!setlocale(LC_COLLATE, locale)) continue;
    ++tried;
    SCOPED_TRACE(locale);
    // Maker and writer are created after the locale is set and live for that locale alone, since
    // collations kept from another one would give different bytes.
    NumericSortKeyMaker maker;  // one maker for all the names, as a sort uses it
    NumericSortKeyWriter writer;
    std::string buffer = "start";  // every key after the one before
    // The second round asks for the same names again, so a kept collation has to give the same key
    // as a fresh one.
    for (int round = 0; round < 2; ++round)
      for (const std::string& name : names) {
        // glib's key does not ignore case, so the name is folded first. Both returned strings
        // belong to the caller and are released with g_free.
        gchar* folded = g_utf8_casefold(name.c_str(), -1);
        gchar* glib = g_utf8_collate_key_for_filename(folded, -1);
        const NumericSortKey key = maker.Make(name);
        EXPECT_EQ(key.collation, std::string(glib)) << "\"" << name << "\"";
        EXPECT_TRUE(key.valid);
        const size_t at = buffer.size();
        EXPECT_TRUE(writer.Append(name, buffer));
        EXPECT_EQ(buffer.substr(at), std::string(glib)) << "\"" << name << "\"";
        g_free(glib);
        g_free(folded);
      }
    EXPECT_EQ(buffer.substr(0, 5), "start");
  }
  setlocale(LC_COLLATE, before.c_str());
  EXPECT_GE(tried, 2);
  // Invalid text keeps its own key, ties broken by the bytes.
  NumericSortKeyMaker maker;
  const std::string bad = "bad\xFFname.jpg";
  EXPECT_FALSE(maker.Make(bad).valid);
  EXPECT_EQ(maker.Make(bad).collation, MakeNumericSortKey(bad).collation);
  NumericSortKeyWriter writer;
  // The writer must return the same validity that the key records, and append the same collation
  // even when that is false.
  for (const std::string& text : {bad, std::string("nul\0inside.jpg", 15)}) {
    std::string buffer = "x";
    const NumericSortKey key = MakeNumericSortKey(text);
    EXPECT_EQ(writer.Append(text, buffer), key.valid);
    EXPECT_EQ(buffer, "x" + key.collation);
  }
}

TEST(StringUtils, PlatformStringsReplaceWhatCannotConvert) {
  auto s = UTF8ToMutableCFString("a\xE2\x82\xAC");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(*s, u"a\u20AC");
  EXPECT_FALSE(UTF8ToMutableCFString("a\xC3").has_value());
  std::string out = "old";
  std::u16string lone = u"x";
  lone.push_back(static_cast<char16_t>(0xD800));
  lone.push_back(u'y');
  CFStringToUTF8(lone, out);
  EXPECT_EQ(out, "x?y");
}

TEST(StringUtils, StringPrintfUsesTheCLocaleForNumbers) {
  EXPECT_EQ(StringPrintf("%d-%s-%.2f", 7, "x", 1.5), "7-x-1.50");
  // A result of 5000 characters has to come back whole, however large the first formatting buffer
  // is.
  std::string big(5000, 'a');
  EXPECT_EQ(StringPrintf("%s", big.c_str()).size(), 5000u);
}

}  // namespace

TEST(StringUtils, TokenizeTrimLeadingAndUppercaseTable) {
  // Every character of the delimiter string separates by itself, and runs of them make no empty
  // pieces. With no delimiters the text is one piece. The output starts with an old entry to prove
  // that the call clears it.
  struct Tokenize {
    std::string text;
    const char* delimiters;
    std::vector<std::string> pieces;
  } tokenize[] = {
      {"a,,b,", ",", {"a", "b"}},
      {" a b ", ",", {" a b "}},
      {"x\r\n\r\ny", "\r\n", {"x", "y"}},
      {"", ",", {}},
      {",,,", ",", {}},
      {"a;b,c", ",;", {"a", "b", "c"}},
      {"abc", "", {"abc"}},
      {"K\xC3\xB6ln|M\xC3\xBCnchen", "|", {"K\xC3\xB6ln", "M\xC3\xBCnchen"}},
  };
  for (const Tokenize& c : tokenize) {
    std::vector<std::string> out = {"left over"};
    TokenizeString(out, c.text, c.delimiters);
    EXPECT_EQ(out, c.pieces) << "'" << c.text << "'";
  }
  struct Trim {
    std::string text;
    const char* set;
    std::string expected;
  } trim[] = {
      {" \t,abc, ", " \t\r\n,", "abc, "},
      {",,,", ",", ""},
      {"  x", "", "  x"},
      {"", " ", ""},
  };
  for (const Trim& c : trim) {
    std::string text = c.text;
    // The call returns its own argument by reference, so it can be used inside a larger
    // expression.
    EXPECT_EQ(&TrimLeadingChars(text, c.set), &text);
    EXPECT_EQ(text, c.expected) << "'" << c.text << "'";
  }
  // Unlike ToUpperCase, this one changes ASCII letters alone: the accented letter in the third row
  // stays small, and invalid bytes pass through.
  struct Upper {
    std::string text, expected;
  } upper[] = {
      {"ipt", "IPT"},
      {"xmp", "XMP"},
      {"caf\xC3\xA9", "CAF\xC3\xA9"},
      {"\xC3\xA4\xE2\x82\xAC z", "\xC3\xA4\xE2\x82\xAC Z"},
      {"\x80\xFF", "\x80\xFF"},
  };
  for (const Upper& c : upper) {
    std::string text = c.text;
    UppercaseString(text);
    EXPECT_EQ(text, c.expected);
  }
}
