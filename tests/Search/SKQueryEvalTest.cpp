/*
 * Checks query matching in memory, with no files read: a query string is parsed into a tree, and
 * the tree is matched against hand-made attributes and a given current time. A table covers the
 * operators and flags over one photo; the other tests pin down local day starts, text folding and
 * the wildcard matcher, where the edges are easiest to break.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Search/SKQueryEval.h"

namespace {

// The values are chosen for the table below, so changing one can flip a case. "beach" occurs only
// in the path, which shows that * leaves the path out; the title holds a real asterisk; the size
// exceeds 2^31; and a second keyword shows that later values are searched too.
SKItemAttributes Photo() {
  SKItemAttributes item;
  item["kMDItemPath"] = {SKAttributeValue::Text("/photos/beach/IMG_0001.JPG")};
  item["kMDItemFSName"] = {SKAttributeValue::Text("IMG_0001.JPG")};
  item["kMDItemDescription"] = {SKAttributeValue::Text("Jim Moore at the Café Zürich, sunset")};
  item["kMDItemKeywords"] = {SKAttributeValue::Text("Red"), SKAttributeValue::Text("blue sky")};
  item["kMDItemAuthors"] = {SKAttributeValue::Text("O'Brien")};
  item["kMDItemTitle"] = {SKAttributeValue::Text("a*b")};
  item["kMDItemISOSpeed"] = {SKAttributeValue::Number(400)};
  item["kMDItemExposureTimeSeconds"] = {SKAttributeValue::Number(0.004)};
  item["kMDItemFSSize"] = {SKAttributeValue::Number(3221225472.0)};  // 3 GiB
  item["kMDItemOrientation"] = {SKAttributeValue::Number(6)};
  item["kMDItemContentTypeTree"] = {SKAttributeValue::Text("public.image"), SKAttributeValue::Text("public.data")};
  item["kMDItemContentType"] = {SKAttributeValue::Text("public.jpeg")};
  return item;
}

struct EvalCase {
  const char* query;
  bool matches;
};

// Some results need a second look. '*cafe zurich*'c fails because c leaves the accents alone. With
// w, 'sun' must equal a whole word and so misses "sunset", while 'zur*' may match just the start
// of "Zürich". != is the opposite of ==, not a search for a differing value: keywords != 'Red' is
// false although "blue sky" differs. A quoted '6' still matches the number 6.
const EvalCase kCases[] = {
    // Bare == is exact; c folds case, d diacritics, cd both.
    {"kMDItemDescription == '*Café Zürich*'", true},
    {"kMDItemDescription == '*cafe zurich*'", false},
    {"kMDItemDescription == '*café zürich*'c", true},
    {"kMDItemDescription == '*Cafe Zurich*'d", true},
    {"kMDItemDescription == '*cafe zurich*'c", false},
    {"kMDItemDescription == '*CAFE ZURICH*'cd", true},
    {"kMDItemDescription == '*moore*'cd", true},
    {"kMDItemDescription == 'moore'cd", false},
    // Wildcards anchor the rest.
    {"kMDItemDescription == 'Jim*'", true},
    {"kMDItemDescription == '*sunset'", true},
    {"kMDItemDescription == 'sunset*'", false},
    {"kMDItemDescription == 'J*M*e*t'", true},
    {"kMDItemTitle == 'a\\*b'", true},
    {"kMDItemTitle == 'axb'", false},
    {"kMDItemTitle == 'a*b'", true},
    // w: a word begins with the pattern.
    {"kMDItemDescription == 'zur*'wcd", true},
    {"kMDItemDescription == 'oore*'wcd", false},
    {"kMDItemDescription == 'sunset'wcd", true},
    {"kMDItemDescription == 'sun'wcd", false},
    // Keywords: any of the values.
    {"kMDItemKeywords == 'red'cd", true},
    {"kMDItemKeywords == 'red'", false},
    {"kMDItemKeywords == 'blue*'", true},
    {"kMDItemKeywords != 'green'", true},
    {"kMDItemKeywords != 'Red'", false},
    {"kMDItemAuthors == 'O\\'Brien'", true},
    // * looks at every text attribute but the path.
    {"* == 'sky*'wcd", true},
    {"* == 'beach*'wcd", false},
    {"* == 'img_0001*'cd", true},
    // Numbers, past 2^31 too.
    {"kMDItemISOSpeed >= 400", true},
    {"kMDItemISOSpeed > 400", false},
    {"kMDItemISOSpeed == 400", true},
    {"kMDItemISOSpeed != 400", false},
    {"kMDItemISOSpeed < 1e3", true},
    {"kMDItemExposureTimeSeconds <= 0.004", true},
    {"kMDItemFSSize > 2147483648", true},
    {"kMDItemFSSize > 3221225472", false},
    {"kMDItemFSSize >= 3221225472", true},
    {"kMDItemOrientation == '6'", true},
    {"kMDItemOrientation == '1'", false},
    // Missing attributes match only !=.
    {"kMDItemCity == '*'", false},
    {"kMDItemCity != 'x'", true},
    {"kMDItemPixelWidth > 0", false},
    // Identifiers compare exactly; the whole base clause.
    {"(kMDItemContentTypeTree = 'public.image' || kMDItemContentTypeTree = 'public.movie') && "
     "(kMDItemContentType != com.apple.mail.emlx) && (kMDItemContentType != public.vcard)",
     true},
    {"kMDItemContentType == public.jpeg", true},
    {"kMDItemContentType != public.jpeg", false},
    {"kMDItemContentTypeTree = 'public.movie'", false},
    // And / or.
    {"kMDItemISOSpeed > 100 && kMDItemKeywords == 'red'cd", true},
    {"kMDItemISOSpeed > 1000 && kMDItemKeywords == 'red'cd", false},
    {"kMDItemISOSpeed > 1000 || kMDItemKeywords == 'red'cd", true},
};

TEST(SKQueryEval, CasesOverOnePhoto) {
  const SKItemAttributes item = Photo();
  for (const EvalCase& c : kCases) {
    std::string error;
    auto tree = SKParseQuery(c.query, &error);
    ASSERT_NE(tree, nullptr) << c.query << ": " << error;
    EXPECT_EQ(SKQueryMatches(*tree, item, 0), c.matches) << c.query;
  }
}

// Switches the process's time zone for one scope and restores it on exit. The old value is copied,
// because setenv may invalidate what getenv returned, and m_had tells an unset TZ from an empty
// one. tzset makes the C library take up each change.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    const char* old = std::getenv("TZ");
    m_had = old != nullptr;
    if (old) m_old = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (m_had) setenv("TZ", m_old.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool m_had = false;
  std::string m_old;
};

TEST(SKQueryEval, DaysCountLocalMidnightsAcrossDaylightSaving) {
  // 2 April 2024 12:00 in Berlin (summer time since 31 March).
  const int64_t now = 1712052000;
  struct Case {
    const char* zone;
    int offset;
    int64_t unixMidnight;
  };
  const Case cases[] = {
      {"Europe/Berlin", 0, 1712008800},   // 2 April 00:00 CEST
      {"Europe/Berlin", -1, 1711922400},  // 1 April 00:00 CEST
      {"Europe/Berlin", -7, 1711407600},  // 26 March 00:00 CET: 7 days are 167 hours here
      {"UTC", -7, 1711411200},
      {"UTC", 0, 1712016000},
  };
  // Day starts must come from the calendar, not from subtracting 86400 per day. For Berlin and -7,
  // 1712008800 - 604800 would be 1711404000, which is 25 March 23:00, an hour before the expected
  // midnight.
  for (const Case& c : cases) {
    ZoneScope zone(c.zone);
    EXPECT_EQ(SKQueryDayStart(now, c.offset), c.unixMidnight - kSKAbsoluteTimeOffset) << c.zone << " " << c.offset;
  }
  ZoneScope zone("Europe/Berlin");
  auto within = SKParseQuery("kMDItemContentCreationDate >= $time.today(-7)");
  auto yesterday = SKParseQuery("kMDItemContentCreationDate >= $time.yesterday");
  ASSERT_TRUE(within && yesterday);
  auto at = [](int64_t unixTime) {
    SKItemAttributes item;
    item["kMDItemContentCreationDate"] = {SKAttributeValue::Number(static_cast<double>(unixTime - 978307200))};
    return item;
  };
  // Both bounds include their own midnight: that second matches, the one before it does not.
  EXPECT_TRUE(SKQueryMatches(*within, at(1711407600), now));
  EXPECT_FALSE(SKQueryMatches(*within, at(1711407599), now));
  EXPECT_TRUE(SKQueryMatches(*yesterday, at(1711922400), now));
  EXPECT_FALSE(SKQueryMatches(*yesterday, at(1711922399), now));
}

TEST(SKQueryEval, FoldingAndGlobEdges) {
  // The two flags fold case and diacritics separately: with case folding off, "Ångström" loses its
  // marks but keeps the capital. Case folding also turns ß into ss, so the text can grow.
  EXPECT_EQ(SKQueryFold("ÉCOLE Straße", true, true), "ecole strasse");
  EXPECT_EQ(SKQueryFold("Ångström", false, true), "Angstrom");
  // Bytes that are not UTF-8 are compared as they are.
  EXPECT_EQ(SKQueryFold("\xff\xfe", true, true), "\xff\xfe");
  EXPECT_TRUE(SKQueryGlobMatch("*", ""));
  EXPECT_TRUE(SKQueryGlobMatch("**", "x"));
  EXPECT_FALSE(SKQueryGlobMatch("", "x"));
  EXPECT_TRUE(SKQueryGlobMatch("a*a*a*a*b", std::string(2000, 'a') + "b"));
  // The costly case: there is no b to find, and a matcher that tried each way of placing the three
  // later a's among 1999 letters would face over a billion of them.
  EXPECT_FALSE(SKQueryGlobMatch("a*a*a*a*b", std::string(2000, 'a')));
}

}  // namespace
