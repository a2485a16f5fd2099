// Term matching, replacing in one text and the file-name guard of the find panels.
#include <gtest/gtest.h>

#include <string>

#include "FindReplace/FindMatching.h"

namespace {

// Prepares the terms as a panel would and matches them against one candidate. The case rule and
// the type go into the preparation, so MatchText needs nothing but the terms, the candidate and
// which kind of candidate it is.
TEST(FindMatchingTest, TermsMatchAsTheFindTypeAsks) {
  struct Case {
    const char* find;
    int type;
    bool caseSensitive;
    const char* candidate;
    bool fileName;
    bool matches;
  };
  // Type 1 needs every term, in whatever order: "red car" matches "CAR IS RED" but not "red bike",
  // which is enough for type 0. A tab separates terms just as a blank does.
  const Case cases[] = {
      {"", 0, false, "", false, true},              // an empty text matches only empty candidates
      {"", 0, false, "x", false, false},
      {" \t\r\n", 0, false, "anything", false, true},  // blanks only: no term missed
      {" \n", 1, false, "", false, true},
      {"red car", 1, false, "CAR IS RED", false, true},
      {"red car", 1, false, "red bike", false, false},
      {"red car", 0, false, "red bike", false, true},
      {"red car", 0, false, "blue bike", false, false},
      {"e", 0, false, "TREE", false, true},         // ASCII folds
      {"E", 0, false, "tree", false, true},
      {"e", 0, true, "TREE", false, false},
      {"\xC3\xA9", 0, false, "CAF\xC3\x89", false, false},  // é and É stay apart
      {"\xC3\xA9", 0, false, "caf\xC3\xA9", false, true},
      {"img", 0, false, "IMG_0001.JPG", true, true},
      {"img\tcr2", 1, false, "IMG_0001.CR2", true, true},
  };
  for (const Case& c : cases) {
    const FindSearchTerms terms = PrepareSearchTerms(c.find, c.caseSensitive, c.type);
    EXPECT_EQ(MatchText(terms, c.candidate, c.fileName), c.matches)
        << "\"" << c.find << "\" type " << c.type << " in \"" << c.candidate << "\"";
  }
}

TEST(FindMatchingTest, FileNameTermsAreKeptApartFromFieldTerms) {
  FindSearchTerms terms = PrepareSearchTerms("beach", false, 0);
  // Changes the field terms alone, while the file-name terms still hold "beach". The capitals must
  // still match "a sunset", because these terms were prepared without case sensitivity.
  terms.fieldTerms = {"SUNSET"};
  EXPECT_TRUE(MatchText(terms, "beach_01.jpg", true));
  EXPECT_FALSE(MatchText(terms, "beach_01.jpg", false));
  EXPECT_TRUE(MatchText(terms, "a sunset", false));
  EXPECT_FALSE(MatchText(terms, "a sunset", true));
}

// After each hit the search goes on behind the inserted text. In "Aa" with "a" to "ab" the first
// letter gives "ab", then the second does, so the result is "abab" with a count of 2. Searching
// the insertion again would find its "a" without end.
TEST(FindMatchingTest, ReplacingNeverSearchesTheInsertedText) {
  struct Case {
    const char* text;
    const char* find;
    const char* replace;
    bool caseSensitive;
    const char* result;
    int count;
  };
  // The needle is taken whole and not split into words, so "line\no" matches across the line
  // break. Folding covers ASCII letters, so É does not replace é.
  const Case cases[] = {
      {"Aa", "a", "ab", false, "abab", 2},
      {"banana", "a", "b", false, "bbnbnb", 3},
      {"a", "a", "aa", false, "aa", 1},
      {"Ed ED ed", "ed", "x", false, "x x x", 3},
      {"Ed ED ed", "ed", "x", true, "Ed ED x", 1},
      {"", "", "filled", false, "filled", 1},     // an empty needle fills empty texts only
      {"kept", "", "filled", false, "kept", 0},
      {"leeks and more leeks", "leeks", "", false, " and more ", 2},  // an empty replacement deletes
      {"IMG_0001.JPG", "img", "pic", false, "pic_0001.JPG", 1},
      {"line\none", "line\no", "L", false, "Lne", 1},
      {"caf\xC3\xA9", "\xC3\x89", "e", false, "caf\xC3\xA9", 0},
  };
  for (const Case& c : cases) {
    // The text is changed in place, so each row works on a copy of its own.
    std::string text = c.text;
    EXPECT_EQ(ReplaceAllInText(text, c.find, c.replace, c.caseSensitive), c.count) << c.text << " / " << c.find;
    EXPECT_EQ(text, c.result) << c.text << " / " << c.find;
  }
}

TEST(FindMatchingTest, NamesThatLeaveTheFolderOrNameNothingAreRefused) {
  // Dots are refused when they are the whole name, as in "." and "..", while "..x" and ".hidden"
  // pass. A slash is refused anywhere. The explicit length 3 keeps the zero byte in the last name;
  // without it the string would end at "a" and be an ordinary name.
  const std::pair<std::string, bool> cases[] = {
      {"PIC_0001.jpg", true}, {"..x", true},          {".hidden", true}, {"", false},
      {".", false},           {"..", false},          {"../x", false},  {"a/b", false},
      {"/abs", false},        {std::string("a\0b", 3), false},
  };
  // An empty answer means the name is allowed; otherwise the function returns a text.
  for (const auto& [name, allowed] : cases) EXPECT_EQ(FileNameRefusal(name).empty(), allowed) << name;
}

TEST(FindMatchingTest, TheFieldTableHoldsFiftySixIdentifiers) {
  // The table ends with an empty string, so the loop stops when the first character of an entry is
  // zero. The last field is therefore at index 55.
  int count = 0;
  while (*SearchableIPTCFields[count]) ++count;
  EXPECT_EQ(count, kSearchableIPTCFieldCount);
  EXPECT_STREQ(SearchableIPTCFields[0], "Description/Caption");
  EXPECT_STREQ(SearchableIPTCFields[55], "Routing Exclusions");
}

}  // namespace
