/*
 * Runs plain text functions for edit fields over tables of rows: copying into a fixed buffer,
 * converting between UTF-16, character and byte positions, number formats, code replacement and
 * word completion. Most expectations in the loops stream the row's input or label, so a failure
 * names its row. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "Foundation/EditRules.h"

namespace {

TEST(EditRulesTest, BufferCopyCutsAtWholeCharacters) {
  // The size includes the terminating zero, so 4 leaves room for three bytes. A character that
  // does not fit whole is dropped: é after "ab" needs 2 + 2 + 1 = 5 bytes, so size 4 keeps just
  // "ab".
  struct Row {
    std::string text;
    size_t size;
    std::string copied;
  } rows[] = {
      {"abcdef", 4, "abc"}, {"ab", 4, "ab"}, {"ab\xC3\xA9", 4, "ab"}, {"ab\xC3\xA9", 5, "ab\xC3\xA9"},
      {"\xF0\x9F\x93\xB7x", 4, ""}, {"abc", 1, ""},
  };
  for (const Row& row : rows) {
    // The largest row size is 5, so buffer[row.size] stays inside these eight bytes and shows
    // whether its Z survived.
    char buffer[8];
    std::memset(buffer, 'Z', sizeof buffer);
    CopyTextToBuffer(row.text, buffer, row.size);
    EXPECT_EQ(std::string(buffer), row.copied) << row.text << " into " << row.size;
    EXPECT_EQ(buffer[row.size], 'Z') << "nothing written past the buffer";
  }
  char untouched = 'Z';
  CopyTextToBuffer("abc", &untouched, 0);
  EXPECT_EQ(untouched, 'Z') << "a size of 0 writes nothing";
}

TEST(EditRulesTest, PositionsCountUTF16Units) {
  const std::string text = "a\xF0\x9F\x93\xB7" "b\xC3\xA9";  // a, camera (two units), b, é
  EXPECT_EQ(UTF16Length(text), 5u);
  // Three units end after the camera: character 2, byte 1 + 4 = 5. Nine units lie past the end and
  // stop at 4 characters and 8 bytes, which convert back to 5, hence the limit on the reverse
  // checks.
  struct Row {
    size_t units, chars, bytes;
  } rows[] = {{0, 0, 0}, {1, 1, 1}, {3, 2, 5}, {4, 3, 6}, {5, 4, 8}, {9, 4, 8}};
  for (const Row& row : rows) {
    EXPECT_EQ(UTF16ToCharOffset(text, row.units), row.chars) << row.units;
    EXPECT_EQ(UTF16ToByteOffset(text, row.units), row.bytes) << row.units;
    if (row.units <= 5) {
      EXPECT_EQ(CharToUTF16Offset(text, row.chars), row.units) << row.units;
      EXPECT_EQ(ByteToUTF16Offset(text, row.bytes), row.units) << row.units;
    }
  }
}

TEST(EditRulesTest, NumberFormats) {
  EXPECT_STREQ(NumberFormatPattern(NumberFormatForKind("unsigned")), "0");
  EXPECT_STREQ(NumberFormatPattern(NumberFormatForKind("signed")), "0;0;-0");
  EXPECT_EQ(NumberFormatForKind("float"), SKNumberFormat::kNone);
  // An empty text and a lone minus pass although neither is a number yet, because typing -12 goes
  // through both.
  struct Row {
    SKNumberFormat format;
    const char* text;
    bool allowed;
  } rows[] = {
      {SKNumberFormat::kUnsigned, "", true},   {SKNumberFormat::kUnsigned, "042", true},
      {SKNumberFormat::kUnsigned, "-1", false}, {SKNumberFormat::kUnsigned, "1a", false},
      {SKNumberFormat::kSigned, "-", true},     {SKNumberFormat::kSigned, "-12", true},
      {SKNumberFormat::kSigned, "1-2", false},  {SKNumberFormat::kSigned, "1.5", false},
      {SKNumberFormat::kNone, "anything", true},
  };
  for (const Row& row : rows) EXPECT_EQ(NumberFormatAllows(row.format, row.text), row.allowed) << row.text;
}

TEST(EditRulesTest, CodeReplacementScan) {
  std::map<std::string, std::string> table = {{"ny", "New York"}, {"abc", "Alpha"}, {"la", "Los Angeles"}};
  SKCodeLookup lookup = [&](const std::string& code, std::string& out) {
    auto it = table.find(code);
    if (it == table.end()) return false;
    out = it->second;
    return true;
  };
  // Start and length count bytes and include both delimiters: é, t, é and a space put the code at
  // 2 + 1 + 2 + 1 = 6.
  struct Row {
    const char* what;
    std::string text;
    bool found;
    size_t start, length;
    const char* replacement;
  } rows[] = {
      {"three-letter code", "x \\abc\\", true, 2, 5, "Alpha"},
      {"adjacent delimiters skipped", "\\\\ny\\", true, 1, 4, "New York"},
      {"unknown code: its closing delimiter opens the next token", "\\zz\\ny\\", true, 3, 4, "New York"},
      {"two codes: the first", "\\la\\ \\ny\\", true, 0, 4, "Los Angeles"},
      {"multibyte text before the code", "\xC3\xA9t\xC3\xA9 \\ny\\", true, 6, 4, "New York"},
      {"one delimiter only", "\\ny", false, 0, 0, ""},
      {"nothing known", "\\zz\\ and \\qq\\", false, 0, 0, ""},
  };
  for (const Row& row : rows) {
    SKCodeReplacement found;
    ASSERT_EQ(FindCodeReplacement(row.text, '\\', lookup, found), row.found) << row.what;
    if (!row.found) continue;
    EXPECT_EQ(found.start, row.start) << row.what;
    EXPECT_EQ(found.length, row.length) << row.what;
    EXPECT_EQ(found.replacement, row.replacement) << row.what;
  }
}

TEST(EditRulesTest, CompletionPartialWord) {
  // A letter right after the caret means no word, and neither does a single letter give one. In
  // {city}Lond the brace stops the backward search, so the word runs from 6 to the caret at 10.
  struct Row {
    const char* what;
    std::string text;
    size_t caret;
    const char* word;
  } rows[] = {
      {"word at the end", "a Lond", 6, "Lond"},
      {"caret inside a word", "London", 3, ""},
      {"before a separator", "Lond, x", 4, "Lond"},
      {"one letter", "a L", 3, ""},
      {"right after the delimiter", "\\Lond", 5, "Lond"},
      {"after a closing brace", "{city}Lond", 10, "Lond"},
      {"at the start", "Lond", 0, ""},
  };
  for (const Row& row : rows) EXPECT_EQ(CompletionPartialWord(row.text, row.caret, '\\'), row.word) << row.what;
}

}  // namespace
