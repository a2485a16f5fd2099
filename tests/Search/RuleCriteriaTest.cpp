/*
 * Checks how the rules of a search become query text, how they are saved as XML and read back, and
 * how they join into one query. Most tests start from Rule(), which fills in defaults and applies
 * a few changes, and compare the text from RuleCriteriaFragment; a rule with no usable value
 * yields no fragment. Dates are handled as local days, so tests that depend on them fix the time
 * zone with Zone. The last tests cover the counting of used rule types and the saved-search file,
 * which is read both by xmllint and by the program's own readers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

#include "Foundation/XMLDocument.h"
#include "Search/RuleCriteria.h"
#include "Search/SKQueryParser.h"
#include "Search/SearchPanelModel.h"
#include "TestSupport.h"

namespace {

// Fixes the time zone for the lifetime of a named object. TZ belongs to the whole process, so the
// destructor removes it again, even when a failed ASSERT leaves the test early.
class Zone {
 public:
  explicit Zone(const char* zone) {
    setenv("TZ", zone, 1);
    // The C library takes up the new TZ value here for the local-time calls that follow.
    tzset();
  }
  ~Zone() {
    unsetenv("TZ");
    tzset();
  }
};

// Starts from defaults at a fixed moment, so no result depends on the clock, then lets the lambda
// change the fields the case is about.
RuleCriteriaValues Rule(int type, const std::function<void(RuleCriteriaValues&)>& set) {
  RuleCriteriaValues v = RuleCriteriaDefaults(1241870400);  // 9 May 2009 12:00 UTC
  v.type = type;
  set(v);
  return v;
}

struct FragmentCase {
  RuleCriteriaValues rule;
  const char* fragment;  // null: none
};

// Compares each rule with its exact query text. Match mode 0 takes the value whole; 1 and 2 split
// it at commas and semicolons and join the pieces with || or &&. A trailing separator adds no
// piece, but a blank between two separators does, so "a, ,b" has '**' in the middle.
TEST(RuleCriteria, FragmentsOfTheRules) {
  Zone zone("UTC");
  // Queries count seconds from 1 January 2001 UTC, which is 978307200 in Unix time, so this moment
  // appears as 263779200. "Exactly" ends before the next midnight, 86400 later, at 263865600.
  const int64_t t = 1242086400;  // 12 May 2009 00:00 UTC
  // File sizes use powers of 1024: 1.5 in unit 1 is 1.5 * 1048576 = 1572864, and 3 in unit 2 is
  // 3221225472, more than 32 bits can hold. A type code packs four characters into one number, so
  // "JPEG" is 0x4A504547 = 1246774599, and three characters give no fragment. "Within" multiplies
  // its value by its unit: 2 * 7 gives -14 days.
  const FragmentCase cases[] = {
      {Rule(12, [](auto& v) { v.naturalCompare = 4, v.naturalValue = "400"; }), "(kMDItemISOSpeed >= 400)"},
      {Rule(0, [](auto& v) { v.stringValue = "Smith"; }), "(kMDItemDescription == '*Smith*')"},
      {Rule(0, [](auto& v) { v.stringMatchMode = 1, v.stringValue = " Smith , Jones;"; }),
       "((kMDItemDescription == '*Smith*'cd) || (kMDItemDescription == '*Jones*'cd))"},
      {Rule(24, [](auto& v) { v.stringCompare = 3, v.stringMatchMode = 2, v.stringValue = "a;b"; }),
       "((kMDItemFSName == 'a'cd) && (kMDItemFSName == 'b'cd))"},
      {Rule(0, [](auto& v) { v.stringValue = ""; }), "(kMDItemDescription == '**')"},
      // Nothing but separators: no fragment, so the rest of the query still runs.
      {Rule(0, [](auto& v) { v.stringMatchMode = 1, v.stringValue = ""; }), nullptr},
      {Rule(5, [](auto& v) { v.stringMatchMode = 2, v.stringValue = ",;,"; }), nullptr},
      {Rule(5, [](auto& v) { v.stringMatchMode = 1, v.stringValue = "a, ,b"; }),
       "((kMDItemKeywords == '*a*'cd) || (kMDItemKeywords == '**'cd) || (kMDItemKeywords == '*b*'cd))"},
      {Rule(5, [](auto& v) { v.stringCompare = 3, v.stringMatchMode = 1, v.stringValue = "red; blue"; }),
       "((kMDItemKeywords == 'red'cd) || (kMDItemKeywords == 'blue'cd))"},
      // Quotes and backslashes are escaped, stars stay wildcards.
      {Rule(6, [](auto& v) { v.stringCompare = 1, v.stringValue = "O'Brien \\ \"x\" *"; }),
       "(kMDItemAuthors == 'O\\'Brien \\\\ \\\"x\\\" **')"},
      {Rule(26, [](auto& v) { v.fourCharCode = "JPEG"; }), "(kMDItemFSTypeCode == 1246774599)"},
      {Rule(26, [](auto& v) { v.fourCharCode = "JPG"; }), nullptr},
      {Rule(25, [](auto& v) { v.fileSizeCompare = 3, v.fileSize = 1.5, v.fileSizeUnits = 1; }),
       "(kMDItemFSSize > 1572864)"},
      {Rule(25, [](auto& v) { v.fileSizeCompare = 3, v.fileSize = 2, v.fileSizeUnits = 2; }),
       "(kMDItemFSSize > 2147483648)"},
      {Rule(25, [](auto& v) { v.fileSizeCompare = 0, v.fileSize = 0.5, v.fileSizeUnits = 0; }),
       "(kMDItemFSSize <= 512)"},
      {Rule(25, [](auto& v) { v.fileSizeCompare = 3, v.fileSize = 3, v.fileSizeUnits = 2; }),
       "(kMDItemFSSize > 3221225472)"},
      {Rule(19, [](auto& v) { v.orientation = 6; }), "(kMDItemOrientation == '6')"},
      {Rule(21, [](auto& v) { v.flash = 0; }), "(kMDItemFlashOnOff == '0')"},
      {Rule(14, [](auto& v) { v.floatCompare = 1, v.floatValue = "0.004"; }),
       "(kMDItemExposureTimeSeconds < 0.004)"},
      // Number editors hold numbers only: anything else makes no fragment.
      {Rule(12, [](auto& v) { v.naturalValue = "4OO"; }), nullptr},
      {Rule(12, [](auto& v) { v.naturalValue = ""; }), nullptr},
      {Rule(14, [](auto& v) { v.floatValue = "1/250"; }), nullptr},
      {Rule(22, [](auto& v) { v.dateCompare = 0; }), "(kMDItemContentCreationDate >= $time.today)"},
      {Rule(22, [](auto& v) { v.dateCompare = 1; }), "(kMDItemContentCreationDate >= $time.yesterday)"},
      {Rule(22, [](auto& v) { v.dateCompare = 5; }), "(kMDItemContentCreationDate >= $time.today(-61))"},
      {Rule(22, [](auto& v) { v.dateCompare = 6, v.withinValue = 2, v.withinUnits = 7; }),
       "(kMDItemContentCreationDate >= $time.today(-14))"},
      {Rule(22, [&](auto& v) { v.dateCompare = 7, v.specificDate = t; }),
       "((kMDItemContentCreationDate >= 263779200) && (kMDItemContentCreationDate < 263865600))"},
      {Rule(23, [&](auto& v) { v.dateCompare = 8, v.specificDate = t; }),
       "(kMDItemContentModificationDate < 263779200)"},
      {Rule(23, [&](auto& v) { v.dateCompare = 9, v.specificDate = t; }),
       "(kMDItemContentModificationDate >= 263779200)"},
      {Rule(22, [&](auto& v) { v.dateCompare = 10, v.betweenStart = t, v.betweenEnd = t + 86399; }),
       "((kMDItemContentCreationDate >= 263779200) && (kMDItemContentCreationDate <= 263865599))"},
      {Rule(22, [](auto& v) { v.dateCompare = 11; }), nullptr},
  };
  for (const FragmentCase& c : cases) {
    const std::optional<std::string> fragment = RuleCriteriaFragment(c.rule);
    if (!c.fragment) {
      // The streamed value is evaluated just when the check fails, which is when the optional
      // holds a text.
      EXPECT_FALSE(fragment.has_value()) << *fragment;
      continue;
    }
    // Stops the test before the lines below dereference an empty optional.
    ASSERT_TRUE(fragment.has_value()) << c.fragment;
    EXPECT_EQ(*fragment, c.fragment);
    // Matching text is not enough; the query parser has to accept the fragment too.
    EXPECT_NE(SKParseQuery(*fragment), nullptr) << *fragment;
  }
}

// Guards against adding a fixed 86400 seconds to find the end of a day. On 31 March the end must
// lie 82800 seconds after the start, and on 27 October 90000.
TEST(RuleCriteria, ExactlyEndsAtTheNextLocalMidnight) {
  Zone zone("Europe/Berlin");
  // 31 March 2024 has 23 hours in Berlin; 27 October has 25.
  struct Case {
    RuleLocalDate day;
    int64_t length;
  };
  for (const Case& c : {Case{{2024, 3, 31}, 82800}, Case{{2024, 10, 27}, 90000}, Case{{2024, 5, 5}, 86400}}) {
    // No time of day is given, so this is the local midnight that opens the day.
    const int64_t start = RuleUnixTimeOf(c.day);
    // Subtracting 978307200 turns Unix time into the query's count from 2001.
    const std::string a = std::to_string(start - 978307200), b = std::to_string(start + c.length - 978307200);
    const auto fragment = RuleCriteriaFragment(Rule(22, [&](auto& v) { v.dateCompare = 7, v.specificDate = start; }));
    ASSERT_TRUE(fragment);
    EXPECT_EQ(*fragment,
              "((kMDItemContentCreationDate >= " + a + ") && (kMDItemContentCreationDate < " + b + "))");
  }
}

// Writes one rule into a new document, under the same SearchSettings and SearchRule elements that
// the reading side looks for, and returns the XML text.
std::string Saved(const RuleCriteriaValues& rule) {
  XMLDocument document;
  document.NewDocument();
  xmlNodePtr element = document.AddChild(document.CreateRootElement("SearchSettings"), "SearchRule");
  RuleCriteriaWrite(rule, document, element);
  std::string text;
  document.SaveToString(text);
  return text;
}

// Wraps the given elements in a full document and reads the rule from it. False means either that
// the XML did not load or that the rule was rejected.
bool Restore(const std::string& ruleXML, RuleCriteriaValues& out) {
  XMLDocument document;
  if (!document.LoadFromString("<SearchSettings><SearchRule>" + ruleXML + "</SearchRule></SearchSettings>"))
    return false;
  // Set before reading, so a field the XML leaves out has a known default instead of the caller's
  // old value.
  out = RuleCriteriaDefaults(0);
  return RuleCriteriaRead(document, document.FindChild(document.GetRootElement(), "SearchRule"), out);
}

TEST(RuleCriteria, RestoringRuleElements) {
  const std::string city = "<SpotlightTag>kMDItemCity</SpotlightTag>";
  struct Case {
    std::string xml;
    int type;  // -1: rejected
  };
  // Rows marked -1 are refused whole rather than repaired. Among the causes are an editor type in
  // the wrong letter case, a missing tag, a missing or unknown size unit, an orientation that is
  // not a number, an empty type code, and a date with just a year.
  const Case cases[] = {
      {city + "<EditorType>kCriteriaFloatNumber</EditorType><CompareOperator>less</CompareOperator>"
              "<CompareValue>1</CompareValue>",
       -1},
      {city + "<EditorType>kCriteriaString</EditorType><CompareOperator>kCompareStringIs</CompareOperator>"
              "<CompareValue>Oslo</CompareValue>",
       1},
      {city + "<EditorType>kCriteriaString</EditorType><CompareOperator>kCompareStringIs</CompareOperator>"
              "<CompareLogicalOperator>kCompareStringOperatorSome</CompareLogicalOperator><CompareValue/>",
       -1},
      {city + "<EditorType>kCriteriaString</EditorType><CompareOperator>kCompareStringIs</CompareOperator>", -1},
      {city + "<EditorType>kcriteriastring</EditorType><CompareOperator>kCompareStringIs</CompareOperator>"
              "<CompareValue>x</CompareValue>",
       -1},
      {"<EditorType>kCriteriaString</EditorType>", -1},
      {"<SpotlightTag>kMDItemFSSize</SpotlightTag><EditorType>kCriteriaFileSize</EditorType>"
       "<CompareOperator>greater</CompareOperator><FileSize>2</FileSize>",
       -1},
      {"<SpotlightTag>kMDItemFSSize</SpotlightTag><EditorType>kCriteriaFileSize</EditorType>"
       "<CompareOperator>greater</CompareOperator><FileSizeUnits>TB</FileSizeUnits><FileSize>2</FileSize>",
       -1},
      {"<SpotlightTag>kMDItemOrientation</SpotlightTag><EditorType>kCriteriaOrientation</EditorType>"
       "<Orientation>x</Orientation>",
       -1},
      {"<SpotlightTag>kMDItemOrientation</SpotlightTag><EditorType>kCriteriaOrientation</EditorType>"
       "<Orientation>8</Orientation>",
       19},
      {"<SpotlightTag>kMDItemFSTypeCode</SpotlightTag><EditorType>kCriteriaFourCharCode</EditorType>"
       "<FourCharCode/>",
       -1},
      {"<SpotlightTag>kMDItemContentCreationDate</SpotlightTag><EditorType>kCriteriaDateCompare</EditorType>"
       "<SymbolicDateComparator>kCompareDateExactly</SymbolicDateComparator><SpecificDate Year=\"2009\"/>",
       -1},
      {"<SpotlightTag>kMDItemContentCreationDate</SpotlightTag><EditorType>kCriteriaDateCompare</EditorType>"
       "<SymbolicDateComparator>kCompareDateToday</SymbolicDateComparator>",
       22},
  };
  for (const Case& c : cases) {
    RuleCriteriaValues rule;
    const bool ok = Restore(c.xml, rule);
    EXPECT_EQ(ok, c.type >= 0) << c.xml;
    // The type is compared just for accepted rules, as a rejected one promises nothing about its
    // fields.
    if (ok) {
      EXPECT_EQ(rule.type, c.type) << c.xml;
    }
  }
  RuleCriteriaValues rule;
  ASSERT_TRUE(Restore(city + "<EditorType>kCriteriaString</EditorType><CompareOperator>kCompareStringIs"
                             "</CompareOperator><CompareValue>Oslo</CompareValue>",
                      rule));
  // The XML has no CompareLogicalOperator, so the match mode is 0 and the value is taken as one
  // text.
  EXPECT_EQ(rule.stringMatchMode, 0);
}

// Saves each rule, reads it back and compares the query texts. It runs in two zones because saving
// reduces a date to its local day, which depends on the zone.
TEST(RuleCriteria, WritingThenRestoringKeepsTheRule) {
  for (const char* zoneName : {"UTC", "Europe/Berlin"}) {
    Zone zone(zoneName);
    // A time in the middle of the day, so that losing the time of day on saving is visible in the
    // result.
    const int64_t noon = RuleUnixTimeOf({2009, 5, 12, 12, 30, 0});
    const RuleCriteriaValues rules[] = {
        Rule(22, [](auto& v) { v.dateCompare = 6, v.withinValue = 3, v.withinUnits = 30; }),
        Rule(22, [&](auto& v) { v.dateCompare = 9, v.specificDate = noon; }),
        Rule(23, [&](auto& v) { v.dateCompare = 7, v.specificDate = noon; }),
        Rule(22, [&](auto& v) { v.dateCompare = 10, v.betweenStart = noon, v.betweenEnd = noon + 86400 * 3; }),
        Rule(5, [](auto& v) { v.stringCompare = 2, v.stringMatchMode = 2, v.stringValue = "Zürich; O'Brien"; }),
        Rule(25, [](auto& v) { v.fileSizeCompare = 1, v.fileSize = 1.25, v.fileSizeUnits = 0; }),
        Rule(13, [](auto& v) { v.naturalCompare = 2, v.naturalValue = "50"; }),
        Rule(26, [](auto& v) { v.fourCharCode = "TIFF"; }),
        Rule(21, [](auto& v) { v.flash = 0; }),
    };
    for (const RuleCriteriaValues& written : rules) {
      const std::string xml = Saved(written);
      XMLDocument document;
      ASSERT_TRUE(document.LoadFromString(xml));
      // These defaults start from another moment than those in Rule(), so a value has to come from
      // the XML to match.
      RuleCriteriaValues back = RuleCriteriaDefaults(0);
      ASSERT_TRUE(RuleCriteriaRead(document, document.FindChild(document.GetRootElement(), "SearchRule"), back))
          << xml;
      RuleCriteriaValues expected = written;
      // Dates come back at the start of their day, "after" and the end of "between" at 23:59:59.
      const RuleLocalDate day = RuleLocalDateOf(noon);
      // The day is rebuilt from its parts in local time, so the expected moments are right in
      // either zone.
      if (written.dateCompare == 7) expected.specificDate = RuleUnixTimeOf({day.year, day.month, day.day, 0, 0, 0});
      if (written.dateCompare == 9) expected.specificDate = RuleUnixTimeOf({day.year, day.month, day.day, 23, 59, 59});
      if (written.dateCompare == 10) {
        expected.betweenStart = RuleUnixTimeOf({day.year, day.month, day.day, 0, 0, 0});
        // The range was written as three days after noon on the 12th, so it ends on the 15th at
        // 23:59:59.
        expected.betweenEnd = RuleUnixTimeOf({day.year, day.month, day.day + 3, 23, 59, 59});
      }
      // Comparing fragments checks what the search would do and ignores fields that the rule's
      // type does not use.
      EXPECT_EQ(RuleCriteriaFragment(back), RuleCriteriaFragment(expected)) << zoneName << "\n" << xml;
    }
    // The date is written as the local day.
    const std::string xml = Saved(rules[1]);
    // Month and day are written without leading zeros.
    EXPECT_NE(xml.find("<SpecificDate Year=\"2009\" Month=\"5\" Day=\"12\"/>"), std::string::npos) << xml;
  }
}

// Uses are counted rather than flagged: type 0, taken by two rows, becomes free when both have let
// it go.
TEST(SearchPanelModel, TypeUsesAreCounted) {
  SearchRuleTypes types;
  EXPECT_EQ(types.LowestFree(), 0);
  types.Use(0, true);
  types.Use(0, true);  // two restored rows of one type
  types.Use(5, true);
  EXPECT_FALSE(types.IsFree(0));
  // Type 5 stays free while in use, so several rows can have it.
  EXPECT_TRUE(types.IsFree(5));
  EXPECT_EQ(types.LowestFree(), 1);
  types.Use(0, false);
  EXPECT_FALSE(types.IsFree(0));
  types.Use(0, false);
  EXPECT_TRUE(types.IsFree(0));
  for (int type = 0; type < kRuleCriteriaTypeCount; ++type) types.Use(type, true);
  // With every type in use, 5 is still offered.
  EXPECT_EQ(types.LowestFree(), 5);
}

TEST(SearchPanelModel, QueryAndSavedSearchRoundTrip) {
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  SearchSettings settings;
  // The second rule has a type code of three characters and makes no fragment. It must drop out of
  // the query yet stay in the saved settings.
  settings.rules = {Rule(0, [](auto& v) { v.stringMatchMode = 1, v.stringValue = "Moore"; }),
                    Rule(26, [](auto& v) { v.fourCharCode = "JPG"; })};
  const std::string query = BuildSearchQuery(settings.rules);
  EXPECT_EQ(query, std::string("((kMDItemDescription == '*Moore*'cd)) && ") + kSearchBaseClause);
  EXPECT_NE(SKParseQuery(query), nullptr);
  // With no fragment at all, the base clause stands alone, without a leftover &&.
  EXPECT_EQ(BuildSearchQuery({settings.rules[1]}), kSearchBaseClause);

  settings.folders = {"/photos/a", "/photos/b"};
  // The folders are set in both passes, but they are saved just when the search is limited to
  // them.
  for (bool limited : {false, true}) {
    settings.limitToFolders = limited;
    const std::string path = sktest::MakeTempDir("saved") + "/Moores.savedSearch";
    ASSERT_TRUE(BuildSearchSettingsDocument(settings)->SaveToFile(path));
    // xmllint reads the file independently of the program's XML code, and string() returns the
    // text with its escapes resolved.
    const auto raw = sktest::Run({"xmllint", "--xpath", "string(/SearchSettings/RawQuery)", path});
    EXPECT_EQ(raw.exitCode, 0) << raw.err;
    // Removes the line end that xmllint prints after its answer.
    auto chomp = [](std::string text) {
      while (!text.empty() && text.back() == '\n') text.pop_back();
      return text;
    };
    EXPECT_EQ(chomp(raw.out), query);
    const auto paths = sktest::Run({"xmllint", "--xpath", "count(/SearchSettings/SearchPaths/*)", path});
    EXPECT_EQ(chomp(paths.out), limited ? "2" : "0");
    SearchSettings back;
    ASSERT_TRUE(ReadSearchSettings(path, back));
    // The rule without a fragment is still there, so reopening the search shows both rows.
    ASSERT_EQ(back.rules.size(), 2u);
    EXPECT_EQ(back.rules[0].stringValue, "Moore");
    EXPECT_EQ(back.limitToFolders, limited);
    EXPECT_EQ(back.folders, limited ? settings.folders : std::vector<std::string>());
    std::string runQuery;
    std::vector<std::string> runFolders;
    // This reader delivers the stored query and folders for running the search, without giving
    // back the rules.
    ASSERT_TRUE(ReadSavedSearchQuery(path, runQuery, runFolders));
    EXPECT_EQ(runQuery, query);
    EXPECT_EQ(runFolders, back.folders);
  }
  SearchSettings back;
  std::string q;
  std::vector<std::string> f;
  EXPECT_FALSE(ReadSearchSettings(sktest::FixturePath("search-settings/other-root.savedSearch"), back));
  EXPECT_FALSE(ReadSearchSettings(sktest::TempRoot() + "/missing.savedSearch", back));
  // Readable settings count as a success even when no rule survives, unlike a wrong root element
  // or a missing file. Running the same file as a saved search fails.
  EXPECT_TRUE(ReadSearchSettings(sktest::FixturePath("search-settings/rejected.savedSearch"), back));
  EXPECT_TRUE(back.rules.empty());
  EXPECT_FALSE(ReadSavedSearchQuery(sktest::FixturePath("search-settings/rejected.savedSearch"), q, f));
  ASSERT_TRUE(ReadSearchSettings(sktest::FixturePath("search-settings/moores.savedSearch"), back));
  EXPECT_EQ(back.rules.size(), 6u);
  EXPECT_EQ(back.folders, std::vector<std::string>{"/tmp/q"});
}

}  // namespace
