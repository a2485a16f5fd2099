/*
 * The table test runs each query text through SKParseQuery and compares SKQueryDescribe's
 * rendering of the resulting tree with an expected string, so one comparison covers operators,
 * grouping and values. The other two tests build their texts in code: one probes both sides of the
 * depth and length bounds, the other sends typed text through SKQueryEscapeValue and back through
 * the parser. A refused text gives a null tree, and where the table expects one it also expects a
 * reason in the error string.
 */
#include <gtest/gtest.h>

#include "Search/SKQueryParser.h"

namespace {

// The tree text is a normal form, not a copy of the query. A single = comes out as ==, double
// quotes as single ones, the flags wcd as cdw, and $time.yesterday as today(-1). && binds tighter
// than ||, so x && y || z is expected as ((x && y) || z).
struct ParseCase {
  const char* text;
  const char* tree;  // null: refused
};

// What the search rules, the panel's base clause and the quick search send, and
// what must be refused.
const ParseCase kParseCases[] = {
    {"(kMDItemISOSpeed >= 400)", "kMDItemISOSpeed >= 400"},
    {"(kMDItemDescription == '*Smith*')", "kMDItemDescription == '*Smith*'"},
    {"(kMDItemFSTypeCode == 1246774599)", "kMDItemFSTypeCode == 1246774599"},
    {"(kMDItemFSSize > 1572864)", "kMDItemFSSize > 1572864"},
    {"(kMDItemFSSize > 2147483648)", "kMDItemFSSize > 2147483648"},
    {"(kMDItemFSSize <= 512)", "kMDItemFSSize <= 512"},
    {"(kMDItemExposureTimeSeconds < 0.004)", "kMDItemExposureTimeSeconds < 0.004"},
    {"((kMDItemKeywords == 'red'cd) || (kMDItemKeywords == 'blue'cd))",
     "(kMDItemKeywords == 'red'cd || kMDItemKeywords == 'blue'cd)"},
    {"((kMDItemFSName == 'a'cd) && (kMDItemFSName == 'b'cd))", "(kMDItemFSName == 'a'cd && kMDItemFSName == 'b'cd)"},
    {"(kMDItemDescription == '**')", "kMDItemDescription == '**'"},
    {"((kMDItemKeywords == '*a*'cd) || (kMDItemKeywords == '**'cd) || (kMDItemKeywords == '*b*'cd))",
     "(kMDItemKeywords == '*a*'cd || kMDItemKeywords == '**'cd || kMDItemKeywords == '*b*'cd)"},
    {"(kMDItemOrientation == '6')", "kMDItemOrientation == '6'"},
    {"(kMDItemContentCreationDate >= $time.today)", "kMDItemContentCreationDate >= today(0)"},
    {"(kMDItemContentCreationDate >= $time.yesterday)", "kMDItemContentCreationDate >= today(-1)"},
    {"(kMDItemContentCreationDate >= $time.today(-14))", "kMDItemContentCreationDate >= today(-14)"},
    {"((kMDItemContentCreationDate >= 300000000) && (kMDItemContentCreationDate < 300086400))",
     "(kMDItemContentCreationDate >= 300000000 && kMDItemContentCreationDate < 300086400)"},
    {"((kMDItemContentModificationDate >= -5) && (kMDItemContentModificationDate <= 7))",
     "(kMDItemContentModificationDate >= -5 && kMDItemContentModificationDate <= 7)"},
    {"(kMDItemContentTypeTree = 'public.image' || kMDItemContentTypeTree = 'public.video' || kMDItemContentTypeTree "
     "= 'public.movie') && (kMDItemContentType != com.apple.mail.emlx) && (kMDItemContentType != public.vcard)",
     "((kMDItemContentTypeTree == 'public.image' || kMDItemContentTypeTree == 'public.video' || "
     "kMDItemContentTypeTree == 'public.movie') && kMDItemContentType != com.apple.mail.emlx && kMDItemContentType "
     "!= public.vcard)"},
    {"(* = \"beach*\"wcd || kMDItemTextContent = \"beach*\"cd) && (kMDItemContentTypeTree = 'public.image')",
     "((* == 'beach*'cdw || kMDItemTextContent == 'beach*'cd) && kMDItemContentTypeTree == 'public.image')"},
    // Escapes: quotes and backslashes lose theirs, an escaped star keeps its mark.
    {"(kMDItemAuthors == 'O\\'Brien')", "kMDItemAuthors == 'O'Brien'"},
    {"(kMDItemTitle == \"say \\\"hi\\\"\")", "kMDItemTitle == 'say \"hi\"'"},
    {"(kMDItemTitle == 'a\\\\b\\*')", "kMDItemTitle == 'a\\\\b\\*'"},
    {"kMDItemTitle=='x'&&kMDItemCity!='y'||kMDItemISOSpeed<3",
     "((kMDItemTitle == 'x' && kMDItemCity != 'y') || kMDItemISOSpeed < 3)"},
    // Refused.
    {"", nullptr},
    {"()", nullptr},
    {"(kMDItemDescription == 'O'Brien')", nullptr},
    {"(kMDItemDescription == 'open", nullptr},
    {"(kMDItemDescription == 'x'q)", nullptr},
    {"(kMDItemISOSpeed >= )", nullptr},
    {"(kMDItemISOSpeed >= abc", nullptr},
    {"(kMDItemISOSpeed >= 12abc)", nullptr},
    {"(kMDItemISOSpeed >= 0x10)", nullptr},
    {"(kMDItemISOSpeed 400)", nullptr},
    {"(kMDItemISOSpeed >= 400))", nullptr},
    {"(kMDItemISOSpeed >= 400) &&", nullptr},
    {"(kMDItemISOSpeed >= 400) & (kMDItemISOSpeed < 9)", nullptr},
    {"(kMDItemContentCreationDate >= $time.now)", nullptr},
    {"(kMDItemContentCreationDate >= $time.today(-))", nullptr},
    {"(kMDItemContentCreationDate >= $time.today(-3)", nullptr},
    {"(* > 3)", nullptr},
    {"(== 'x')", nullptr},
    {"(kMDItemTitle == 'trailing backslash\\", nullptr},
};

TEST(SKQueryParser, CasesParseToTheirTreesOrAreRefused) {
  for (const ParseCase& c : kParseCases) {
    // A fresh string for each row, so the reason left by a refused row cannot fail the emptiness
    // check of a later one.
    std::string error;
    std::unique_ptr<SKQueryNode> tree = SKParseQuery(c.text, &error);
    if (!c.tree) {
      EXPECT_EQ(tree, nullptr) << c.text;
      EXPECT_FALSE(error.empty()) << c.text;
      // The checks below dereference the tree and compare with c.tree, and both are null for a
      // refused row.
      continue;
    }
    // ASSERT ends the whole test here, because the next line dereferences the tree; rows after a
    // failing one are then not run.
    ASSERT_NE(tree, nullptr) << c.text << ": " << error;
    EXPECT_EQ(SKQueryDescribe(*tree), c.tree) << c.text;
    EXPECT_TRUE(error.empty()) << c.text;
  }
}

TEST(SKQueryParser, NestingAndLengthAreBounded) {
  // Depth counts pairs of parentheses: nested(2) gives ((kMDItemISOSpeed > 1)).
  auto nested = [](int depth) {
    return std::string(depth, '(') + "kMDItemISOSpeed > 1" + std::string(depth, ')');
  };
  // The bound itself is still accepted; one level more is the first refusal.
  EXPECT_NE(SKParseQuery(nested(kSKQueryMaxDepth)), nullptr);
  std::string error;
  EXPECT_EQ(SKParseQuery(nested(kSKQueryMaxDepth + 1), &error), nullptr);
  // The number is a literal here, apart from the constant used above, so the two have to be kept
  // in step.
  EXPECT_NE(error.find("64"), std::string::npos) << error;
  // Just the null result is checked, as this text breaks more than one rule: it is far too deep
  // and its parentheses are never closed.
  EXPECT_EQ(SKParseQuery(std::string(100000, '('), &error), nullptr);

  // Long flat chains are not nesting: a text just under the bound parses.
  const std::string clause = "kMDItemISOSpeed > 1 && ";
  std::string flat;
  while (flat.size() + clause.size() < kSKQueryMaxLength - 32) flat += clause;
  // The loop leaves flat shorter than the bound less 32, so these 19 characters still fit. They
  // also close the chain with a clause, since a text ending in && is refused.
  flat += "kMDItemISOSpeed > 1";
  EXPECT_NE(SKParseQuery(flat), nullptr);
  // The value alone is as long as the bound, so the whole text exceeds it. It is nested one level
  // deep, which leaves length as the cause.
  std::string tooLong = "(kMDItemTitle == '" + std::string(kSKQueryMaxLength, 'x') + "')";
  EXPECT_EQ(SKParseQuery(tooLong, &error), nullptr);
  EXPECT_NE(error.find("64 KiB"), std::string::npos) << error;
}

TEST(SKQueryParser, EscapedValuesParseBackToTheTypedText) {
  for (const char* typed : {"O'Brien", "say \"hi\"", "back\\slash", "\\'\"", ""}) {
    // Without the escape, the quote in O'Brien would end the value early, a case the table lists
    // as refused.
    const std::string text = "(kMDItemAuthors == '" + SKQueryEscapeValue(typed) + "'cd)";
    std::unique_ptr<SKQueryNode> tree = SKParseQuery(text);
    ASSERT_NE(tree, nullptr) << text;
    std::string expected;
    // Backslashes keep their mark for the pattern matcher; quotes do not.
    for (const char* p = typed; *p; ++p) expected += *p == '\\' ? std::string("\\\\") : std::string(1, *p);
    // Typed back\slash is expected as back\\slash, while say "hi" comes back unchanged. The empty
    // text must parse as well and give an empty value.
    EXPECT_EQ(tree->value.text, expected) << text;
  }
}

}  // namespace
