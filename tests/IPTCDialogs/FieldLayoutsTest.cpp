// The field layouts of IPTC Info and the Stationery Pad: the built-in layouts
// against the fixture typed from their tables, reading with the version upgrade and
// normalisation, writing (checked by xmllint), the C-locale numbers and the
// preferences round trip.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/XMLDocument.h"
#include "IPTCDialogs/CustomizedIPTCLayout.h"
#include "Settings/CPreferences.h"
#include "TestSupport.h"

namespace {

// Each key is also the name of the root element of its stored layout, which is why the helpers
// below use it for both.
const std::string kInfo = kCustomizedIPTCInfoSettings;
const std::string kPad = kCustomizedIPTCStationerySettings;

// Reads the rows of one key from a tab-separated table with the cells key, index, identifier,
// label, rows, column, enabled and visible. If the file can't be opened the result is empty, and
// the size check in the caller fails.
IPTCFieldLayout FixtureLayout(const std::string& key) {
  std::ifstream in(sktest::FixturePath("iptc-layouts/default-layouts.tsv"));
  IPTCFieldLayout layout;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream fields(line);
    for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
    EXPECT_EQ(cells.size(), 8u) << line;
    // The expectation above only reports a malformed line; this check keeps the code from reading
    // cells that aren't there.
    if (cells.size() != 8 || cells[0] != key) continue;
    // The index cell has to equal the number of entries read so far, so a gap, a repeat or a
    // swapped row in the fixture is reported.
    EXPECT_EQ(std::stoul(cells[1]), layout.size()) << line;
    layout.emplace_back(cells[2], cells[3], std::stoi(cells[4]), std::stoi(cells[5]), cells[6] == "true",
                        cells[7] == "true");
  }
  return layout;
}

IPTCFieldLayout ReadText(const std::string& text, const std::string& key) {
  XMLDocument document;
  // The outcome of the load isn't checked here, so a malformed text goes on to the reader, which
  // then has to leave the layout empty.
  document.LoadFromString(text);
  IPTCFieldLayout layout;
  ReadIPTCLayoutFromXML(document, layout, key);
  return layout;
}

// Takes the layout by value because writing normalises the list it is given; the caller's own list
// stays as it was.
std::string WriteText(IPTCFieldLayout layout, const std::string& key) {
  XMLDocument document;
  WriteIPTCLayoutToXML(document, layout, key);
  std::string text;
  EXPECT_TRUE(document.SaveToString(text));
  return text;
}

// A stored layout: the root, an optional version and count, and the given elements.
std::string Stored(const std::string& fields, const char* version = "1.100000", const char* count = "100",
                   const std::string& root = kInfo) {
  // A null version or count leaves its element out. The default count of 100 is larger than the
  // number of fields any test here passes, so it doesn't cut the list short, and the default
  // version 1.1 brings no upgrade entries.
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">";
  if (version) text += std::string("<Version>") + version + "</Version>";
  if (count) text += std::string("<NumFields>") + count + "</NumFields>";
  return text + fields + "</" + root + ">";
}

// The values go into the XML unescaped, so they must not contain double quotes, < or &. The column
// is fixed at 0.
std::string Field(int index, const std::string& identifier, const std::string& label, const std::string& rows = "0",
                  const std::string& enabled = "true", const std::string& visible = "true") {
  return "<Field_" + std::to_string(index) + " Identifier=\"" + identifier + "\" FieldName=\"" + label +
         "\" NumRows=\"" + rows + "\" Column=\"0\" Enabled=\"" + enabled + "\" Visible=\"" + visible + "\"/>";
}

std::vector<std::string> Identifiers(const IPTCFieldLayout& layout) {
  std::vector<std::string> ids;
  for (const CIPTCFieldInfo& f : layout) ids.push_back(f.identifier);
  return ids;
}

void ExpectSameLayout(const IPTCFieldLayout& actual, const IPTCFieldLayout& expected, const std::string& what) {
  // A fatal failure leaves only this helper, not the test that called it. It is needed because the
  // loop indexes both lists with the same i.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    const CIPTCFieldInfo& a = actual[i];
    const CIPTCFieldInfo& e = expected[i];
    EXPECT_TRUE(a == e) << what << " entry " << i << ": " << a.identifier << " / " << a.label << " / " << a.numRows
                        << " / " << a.column << " / " << a.enabled << a.visible << ", expected " << e.identifier
                        << " / " << e.label << " / " << e.numRows << " / " << e.column << " / " << e.enabled
                        << e.visible;
  }
}

// For each key the chain is built-in text, read, write, read, and both readings must equal the
// fixture. So the place of NumFields, last in the built-in text and first in a written one, must
// not matter to the reader.
TEST(FieldLayouts, TheDefaultsReadBackAsTheirTablesInBothChildOrders) {
  for (const std::string& key : {kInfo, kPad}) {
    const IPTCFieldLayout expected = FixtureLayout(key);
    ASSERT_EQ(expected.size(), key == kInfo ? 86u : 89u);
    std::string text;
    BuildDefaultIPTCLayout(key, text);
    // The built-in text puts "Version" first and "NumFields" last.
    EXPECT_LT(text.find("<Version>1.100000</Version>"), text.find("<Field_0 "));
    EXPECT_GT(text.find("<NumFields>" + std::to_string(expected.size()) + "</NumFields>"), text.rfind("<Field_"));
    const IPTCFieldLayout defaults = ReadText(text, key);
    ExpectSameLayout(defaults, expected, key + " default");
    // Written back, "NumFields" comes first and the same entries follow.
    const std::string written = WriteText(defaults, key);
    EXPECT_LT(written.find("<NumFields>"), written.find("<Version>"));
    ExpectSameLayout(ReadText(written, key), expected, key + " written");
  }
  std::string other;
  // An unknown key gives the Stationery Pad layout, not an empty text or an error.
  BuildDefaultIPTCLayout("SomethingElse", other);
  std::string pad;
  BuildDefaultIPTCStationeryLayout(pad);
  EXPECT_EQ(other, pad);
}

// The upgrade appends 17 entries, 7 named fields and Group Label 11 to 20, and of two entries with
// the same identifier one is dropped. A stored Headline gives 1 + 17 = 18. A stored Personality
// and City give 2 + 17 - 1 = 18; the stored Personality survives if it is enabled, otherwise the
// appended one does.
TEST(FieldLayouts, ReadingUpgradesAndNormalises) {
  struct Case {
    const char* what;
    std::string text;
    std::string key;
    // The order is compared too. Where a later duplicate wins, the entry takes the later place:
    // Headline, City, Headline with the edited label last becomes City, Headline.
    std::vector<std::string> identifiers;
  } cases[] = {
      {"no version: the 17 entries of 1.1 are appended",
       Stored(Field(0, "Headline", "Headline:"), nullptr),
       kInfo,
       {"Headline", "Personality", "Composition", "Image Rank", "Call for Image", "Exclusive Coverage",
        "Routing Destinations", "Routing Exclusions", "Group Label 11", "Group Label 12", "Group Label 13",
        "Group Label 14", "Group Label 15", "Group Label 16", "Group Label 17", "Group Label 18", "Group Label 19",
        "Group Label 20"}},
      {"1.0: an enabled Personality stays where it was",
       Stored(Field(0, "Personality", "Personality:", "0", "true", "false") + Field(1, "City", "City:"), "1.000000"),
       kInfo,
       {"Personality", "City", "Composition", "Image Rank", "Call for Image", "Exclusive Coverage",
        "Routing Destinations", "Routing Exclusions", "Group Label 11", "Group Label 12", "Group Label 13",
        "Group Label 14", "Group Label 15", "Group Label 16", "Group Label 17", "Group Label 18", "Group Label 19",
        "Group Label 20"}},
      {"1.0: a disabled Personality gives way to the appended one, behind the stored entries",
       Stored(Field(0, "Personality", "Personality:", "0", "false", "false") + Field(1, "City", "City:"), "1.0"),
       kInfo,
       {"City", "Personality", "Composition", "Image Rank", "Call for Image", "Exclusive Coverage",
        "Routing Destinations", "Routing Exclusions", "Group Label 11", "Group Label 12", "Group Label 13",
        "Group Label 14", "Group Label 15", "Group Label 16", "Group Label 17", "Group Label 18", "Group Label 19",
        "Group Label 20"}},
      {"an edited label beats a default one and moves to the end",
       Stored(Field(0, "Headline", "Headline:") + Field(1, "City", "City:") + Field(2, "Headline", "Title")),
       kInfo,
       {"City", "Headline"}},
      {"equal kinds: the first stays",
       Stored(Field(0, "Headline", "Headline:") + Field(1, "City", "City:") + Field(2, "Headline", "Headline: 2")),
       kInfo,
       {"Headline", "City"}},
      {"a missing element is skipped, later ones are read",
       Stored(Field(0, "Headline", "Headline:") + Field(2, "City", "City:"), "1.1", "3"),
       kInfo,
       {"Headline", "City"}},
      {"elements at or past NumFields are not read",
       Stored(Field(0, "Headline", "Headline:") + Field(1, "City", "City:"), "1.1", "1"),
       kInfo,
       {"Headline"}},
      {"no NumFields: every element that is there, by index",
       Stored(Field(1, "City", "City:") + Field(0, "Headline", "Headline:") + Field(7, "Odd", "Odd:"), "1.1", nullptr),
       kInfo,
       {"Headline", "City", "Odd"}},
      {"a huge NumFields costs nothing",
       Stored(Field(0, "Headline", "Headline:"), "1.1", "2147483647"),
       kInfo,
       {"Headline"}},
      {"names that \"Field_%d\" never makes are no entries",
       Stored("<Field_01 Identifier=\"A\"/><Field_-1 Identifier=\"B\"/><Field_x Identifier=\"C\"/>" +
              Field(0, "Headline", "Headline:")),
       kInfo,
       {"Headline"}},
      {"an unknown identifier stays", Stored(Field(0, "Frobnicate", "Frob:")), kInfo, {"Frobnicate"}},
      {"a layout under the other key reads as nothing", Stored(Field(0, "Headline", "Headline:")), kPad, {}},
      {"not well-formed reads as nothing", "<CustomizedIPTCInfoSettings><Field_0", kInfo, {}},
      {"no root reads as nothing", "", kInfo, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Identifiers(ReadText(c.text, c.key)), c.identifiers) << c.what;

  const IPTCFieldLayout edited =
      ReadText(Stored(Field(0, "Headline", "Headline:") + Field(1, "Headline", "Title", "2", "false", "false")), kInfo);
  ASSERT_EQ(edited.size(), 1u);
  EXPECT_EQ(edited[0].label, "Title");
  // The winner is kept with its own row count; the dropped entry had 0.
  EXPECT_EQ(edited[0].numRows, 2);
}

// Rows come from the leading number: "3 rows" is 3, "x" and an empty text are 0, -4 becomes 0 and
// 99999999999 is held at INT32_MAX. A 0 for Rights Usage Terms or Additional Model Info reads as
// 1, while Headline keeps its 0. A flag is true for the exact text "true"; "TRUE", "1" and an
// empty text are false.
TEST(FieldLayouts, NumbersAndFlagsReadAsTheirTextsSay) {
  struct Case {
    const char* identifier;
    const char* rows;
    const char* enabled;
    int expectedRows;
    bool expectedEnabled;
  } cases[] = {
      {"Rights Usage Terms", "0", "true", 1, true},
      {"Additional Model Info", "0", "true", 1, true},
      {"Headline", "0", "true", 0, true},
      {"Keywords", "3 rows", "TRUE", 3, false},
      {"City", "x", "1", 0, false},
      {"Location", "", "", 0, false},
      {"Source", "-4", "true", 0, true},
      {"Credit", "99999999999", "true", INT32_MAX, true},
      {"Event", "51", "true", 51, true},
      {"Copyright", "400", "true", 400, true},
  };
  std::string fields;
  int index = 0;
  // All cases go into one layout and are matched by position afterwards. That works only because
  // the identifiers differ; two alike would be reduced to one and shift the rest.
  for (const Case& c : cases) fields += Field(index++, c.identifier, "x", c.rows, c.enabled);
  const IPTCFieldLayout layout = ReadText(Stored(fields), kInfo);
  ASSERT_EQ(layout.size(), std::size(cases));
  for (size_t i = 0; i < layout.size(); ++i) {
    EXPECT_EQ(layout[i].numRows, cases[i].expectedRows) << cases[i].identifier;
    EXPECT_EQ(layout[i].enabled, cases[i].expectedEnabled) << cases[i].identifier;
    EXPECT_TRUE(layout[i].visible);
  }
}

TEST(FieldLayouts, WritingNormalisesAndXmllintFindsTheAttributesInOrder) {
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  // The first Headline has its default label and loses to the later one labelled Titel. So City
  // becomes Field_0 and Headline becomes Field_1, which the queries below rely on.
  IPTCFieldLayout layout = {{"Headline", "Headline:", 3, 0, true, true},
                            {"City", "Ort", 0, 1, true, false},
                            {"Headline", "Titel", 2, 0, false, true}};
  XMLDocument document;
  WriteIPTCLayoutToXML(document, layout, kPad);
  std::string text;
  ASSERT_TRUE(document.SaveToString(text));
  ASSERT_EQ(layout.size(), 2u);  // the caller's list is normalised too
  EXPECT_EQ(layout[1].label, "Titel");
  const std::string path = sktest::MakeTempDir("layout") + "/layout.xml";
  sktest::WriteFile(path, text);
  // xmllint numbers attributes in the order they have in the file, so @*[1] to @*[6] show the
  // written order.
  struct Query {
    const char* xpath;
    const char* expected;
  } queries[] = {
      {"string(/CustomizedIPTCStationerySettings/NumFields)", "2"},
      {"string(/CustomizedIPTCStationerySettings/Version)", "1.100000"},
      {"count(/*/*[starts-with(name(),\"Field_\")])", "2"},
      {"concat(name(/*/Field_1/@*[1]),\",\",name(/*/Field_1/@*[2]),\",\",name(/*/Field_1/@*[3]),\",\","
       "name(/*/Field_1/@*[4]),\",\",name(/*/Field_1/@*[5]),\",\",name(/*/Field_1/@*[6]))",
       "Identifier,FieldName,NumRows,Column,Enabled,Visible"},
      {"concat(/*/Field_0/@Identifier,\"|\",/*/Field_0/@FieldName,\"|\",/*/Field_0/@NumRows,\"|\","
       "/*/Field_0/@Column,\"|\",/*/Field_0/@Enabled,\"|\",/*/Field_0/@Visible)",
       "City|Ort|0|1|true|false"},
      {"string(/*/Field_1/@FieldName)", "Titel"},
  };
  for (const Query& q : queries) {
    const sktest::RunResult r = sktest::Run({"xmllint", "--xpath", q.xpath, path});
    EXPECT_EQ(r.exitCode, 0) << q.xpath << ": " << r.err;
    std::string out = r.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    EXPECT_EQ(out, q.expected) << q.xpath;
  }
  // The built-in layout passes the same peer check.
  std::string defaults;
  BuildDefaultIPTCInfoLayout(defaults);
  sktest::WriteFile(path, defaults);
  // The Info layout has 86 entries, so Field_85 is its last. The query joins the names of its
  // first and sixth attributes and the value of Visible into one string.
  const sktest::RunResult r = sktest::Run(
      {"xmllint", "--xpath", "concat(name(/*/Field_85/@*[1]),name(/*/Field_85/@*[6]),/*/Field_85/@Visible)", path});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "IdentifierVisiblefalse");
}

TEST(FieldLayouts, TheVersionIsWrittenAndReadInTheCLocaleUnderAGermanLocale) {
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
    SK_MISSING("the de_DE.UTF-8 locale");
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  // Proves that the decimal comma is in force. Without it the expectations below would show
  // nothing about the locale.
  ASSERT_STREQ(probe, "1,5");
  IPTCFieldLayout layout = {{"Headline", "Headline:", 0, 0, true, true}};
  const std::string text = WriteText(layout, kInfo);
  EXPECT_NE(text.find("<Version>1.100000</Version>"), std::string::npos) << text;
  // Read back as 1.1: no upgrade entries.
  EXPECT_EQ(ReadText(text, kInfo).size(), 1u);
  std::string defaults;
  BuildDefaultIPTCInfoLayout(defaults);
  EXPECT_EQ(ReadText(defaults, kInfo).size(), 86u);
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_NUMERIC, "C");
}

TEST(FieldLayouts, PreferencesGiveTheDefaultsUntilALayoutIsStored) {
  CPreferences* prefs = CPreferences::GetPreferences();
  IPTCFieldLayout info, pad;
  // Both loads need preferences in which neither key has been stored, so they have to come before
  // the save and the SetString below.
  LoadCustomizedIPTCLayout(info, kInfo);
  LoadCustomizedIPTCLayout(pad, kPad);
  EXPECT_EQ(info.size(), 86u);
  EXPECT_EQ(pad.size(), 89u);
  EXPECT_EQ(info.back().identifier, "Group Label 20");

  info.erase(info.begin() + 1, info.end());
  info[0].label = "Bild";
  SaveCustomizedIPTCLayout(info, kInfo);
  IPTCFieldLayout again;
  LoadCustomizedIPTCLayout(again, kInfo);
  ExpectSameLayout(again, info, "stored");

  // A copy into an archive takes the stored layout, or the default where there is none.
  CPreferences* archive = CPreferences::CreateXMLPreferences();
  CopyCustomizedIPTCLayout(prefs, archive, kInfo);
  // Nothing is stored under this key yet, so the archive receives the 89 default entries.
  CopyCustomizedIPTCLayout(prefs, archive, kPad);
  IPTCFieldLayout copied;
  LoadCustomizedIPTCLayoutFromPreferences(archive, copied, kInfo);
  ExpectSameLayout(copied, info, "copied");
  copied.clear();
  LoadCustomizedIPTCLayoutFromPreferences(archive, copied, kPad);
  EXPECT_EQ(copied.size(), 89u);
  // The archive is separate from the shared preferences and has to be deleted here.
  CPreferences::DeletePreferences(archive);

  // A stored text that is no layout of the key is an empty layout, not the default.
  prefs->SetString(kPad, "<CustomizedIPTCInfoSettings/>");
  IPTCFieldLayout foreign;
  LoadCustomizedIPTCLayout(foreign, kPad);
  EXPECT_TRUE(foreign.empty());
}

}  // namespace
