// The code catalogue's shape and the dispatch frame of ExpandVariableCode.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Metadata/IPTCRec.h"
#include "TestSupport.h"
#include "Variables/CSequence.h"
#include "Variables/CodeReplacement.h"
#include "Variables/ExpandVariableCode.h"
#include "Variables/VariableCodeTable.h"
#include "VariablesTestHandlers.h"

namespace {

// Counts the variables under each heading. A heading row opens a new pair at zero and each plain
// row adds one to the last pair, so the table has to start with a heading: with nothing in the
// list yet, out.back() has no element to refer to.
std::vector<std::pair<std::string, int>> Categories(const VariableCodeTable* table) {
  std::vector<std::pair<std::string, int>> out;
  const int rows = GetVariableCodeRowCount(table);
  for (int i = 0; i < rows; ++i) {
    if (IsVariableCodeHeading(table[i]))
      out.emplace_back(GetVariableCodeHeadingName(table[i]), 0);
    else
      ++out.back().second;
  }
  return out;
}

// The row totals include the headings. The eight categories hold 80+11+77+54+10+11+20+31 = 294
// variables, and their eight headings bring that to 302. The military table has 60 IPTC variables
// instead of 77, which gives 285.
TEST(VariableCodeTableTest, RowCountsAndCategories) {
  EXPECT_EQ(GetVariableCodeRowCount(kVariableCodeTable), 302);
  EXPECT_EQ(GetVariableCodeRowCount(kMilitaryVariableCodeTable), 285);
  EXPECT_TRUE(IsVariableCodeHeading(kVariableCodeTable[0]));
  const std::vector<std::pair<std::string, int>> normal = {
      {"Camera", 80}, {"Nikon Picture Control", 11}, {"IPTC Fields", 77}, {"Time", 54},
      {"ICC", 10},    {"Special", 11},               {"GPS", 20},         {"User/Client", 31}};
  EXPECT_EQ(Categories(kVariableCodeTable), normal);
  auto military = normal;
  // Index 2 is "IPTC Fields", the one category whose size depends on the mode.
  military[2].second = 60;
  EXPECT_EQ(Categories(GetVariableCodeTable(true)), military);

  // Outside "IPTC Fields" the two tables are row for row the same.
  int n = 0, m = 0;
  const int rowsN = GetVariableCodeRowCount(kVariableCodeTable);
  const int rowsM = GetVariableCodeRowCount(kMilitaryVariableCodeTable);
  // Does nothing unless row i is the IPTC heading. Otherwise it moves i past the heading and its
  // variables to the next heading. The comparison below reads a row straight after this, so it
  // relies on another category following, as "Time" does here.
  auto skipIPTC = [](const VariableCodeTable* t, int& i, int rows) {
    if (GetVariableCodeHeadingName(t[i]) != "IPTC Fields") return;
    for (++i; i < rows && !IsVariableCodeHeading(t[i]); ++i) {
    }
  };
  while (n < rowsN && m < rowsM) {
    skipIPTC(kVariableCodeTable, n, rowsN);
    skipIPTC(kMilitaryVariableCodeTable, m, rowsM);
    EXPECT_STREQ(kVariableCodeTable[n].names, kMilitaryVariableCodeTable[m].names);
    EXPECT_STREQ(kVariableCodeTable[n].description, kMilitaryVariableCodeTable[m].description);
    ++n;
    ++m;
  }
  // The loop ends as soon as one table runs out. Both indexes must be at their ends, or one table
  // has extra rows that were not compared.
  EXPECT_EQ(n, rowsN);
  EXPECT_EQ(m, rowsM);
}

// Goes over both tables, because a row that exists in one mode has to keep the same rules. The
// names are stored in lower case to match the lowered code that the handlers receive.
TEST(VariableCodeTableTest, NamesAreLowerCaseAndDescriptionsSet) {
  std::map<std::string, std::string> descriptions;
  for (const VariableCodeTable* table : {kVariableCodeTable, kMilitaryVariableCodeTable}) {
    const int rows = GetVariableCodeRowCount(table);
    for (int i = 0; i < rows; ++i) {
      EXPECT_NE(table[i].description[0], '\0') << table[i].names;
      std::vector<std::string> names;
      GetVariableCodeNames(table[i], names);
      // A row gives no names exactly when it is a heading. A variable without names could not be
      // reached by any code, and a heading with names would turn up as a variable.
      EXPECT_EQ(names.empty(), IsVariableCodeHeading(table[i])) << table[i].names;
      for (const std::string& name : names) {
        for (char c : name) EXPECT_FALSE(c >= 'A' && c <= 'Z') << name;
        // Filed under the first name of the row, so aliases are not keys here. The military table
        // comes second and replaces the text of a first name that both tables share.
        descriptions[names.front()] = table[i].description;
      }
    }
  }
  std::vector<std::string> names;
  // The names are split at the commas, and the blank after a comma is not part of the name.
  GetVariableCodeNames({"colorclass, color, colr", "x"}, names);
  EXPECT_EQ(names, (std::vector<std::string>{"colorclass", "color", "colr"}));
  EXPECT_EQ(descriptions["sequence"],
            "Current value of sequence variable.  This will automatically be incremented for the next photo.");
  EXPECT_EQ(descriptions["wiredate"], "IPTC Date field formatted as {idow}, {imqw} {iday}, {iyr4}.");
  // The raw names field of a heading keeps its closing bracket. GetVariableCodeHeadingName gives
  // the same heading as plain "Camera", which is what Categories collects.
  EXPECT_EQ(std::string(kVariableCodeTable[0].names), "Camera]");
  EXPECT_EQ(std::string(kVariableCodeTable[0].description), "The variables below are camera or image-specific.");
}

class DispatchTest : public ::testing::Test {
 protected:
  // The handlers and the code replacements live for the process: each case starts
  // with only the stand-in handlers and no codes.
  void SetUp() override {
    // This has to come before InstallTestHandlers, or it would remove the handlers just installed.
    for (int group = 0; group < static_cast<int>(VariableGroup::Count); ++group)
      SetVariableGroupHandler(static_cast<VariableGroup>(group), nullptr);
    vartest::InstallTestHandlers();
    CodeReplacement::Clear();
    CodeReplacement::SetDelimiter(CodeReplacement::kDefaultDelimiter);
    CodeReplacement::SetDefaultReplacement("");
  }
  // Expands one bare code, without braces, in its non-sortable form. The result tells whether the
  // code was handled. Some cases below reuse one string for the value, so it can still hold the
  // text of an earlier call.
  bool Code(const std::string& code, std::string& value, IPTCRec* record, bool iptcValues) {
    return ExpandVariableCode(&seq, nullptr, nullptr, record, code, value, iptcValues, false);
  }
  CSequence seq;
};

// Follows one code through the dispatch: IPTC names match in any case, loaded replacements match
// only in their own case, and the IPTC flag holds back the first kind but not the second.
TEST_F(DispatchTest, CaseWithheldIPTCAndCodeReplacementFallback) {
  const std::string path = sktest::MakeTempDir("codes") + "/c.txt";
  // The keys in the file carry braces while the codes passed to Code do not, so "Foo" has to find
  // the entry "{Foo}".
  sktest::WriteFile(path, "{Foo}\tbar\n{hc}\tcrop\n");
  CodeReplacement::LoadCodeFile(path);
  // A default replacement is set on purpose. The unknown code "foo" below must still be reported
  // as not handled instead of turning into "DEF".
  CodeReplacement::SetDefaultReplacement("DEF");

  IPTCRec rec;
  rec.city = "Oslo";
  rec.imageSupplierImageID = "ID-9";
  std::string value = "keep";
  // An empty code is refused and the caller's value stays as it was.
  EXPECT_FALSE(Code("", value, &rec, true));
  EXPECT_EQ(value, "keep");

  EXPECT_TRUE(Code("City", value, &rec, true));
  EXPECT_EQ(value, "Oslo");
  // Two separate reasons to refuse an IPTC code: the values are withheld although there is a
  // record, or they are allowed but there is no record.
  EXPECT_FALSE(Code("city", value, &rec, false));
  EXPECT_FALSE(Code("city", value, nullptr, true));
  EXPECT_TRUE(Code("Foo", value, &rec, true));
  EXPECT_EQ(value, "bar");
  EXPECT_FALSE(Code("foo", value, &rec, true));
  // A replacement needs neither a record nor permission for IPTC values.
  EXPECT_TRUE(Code("hc", value, nullptr, false));
  EXPECT_EQ(value, "crop");
  EXPECT_TRUE(Code("ImageSupplierImageID", value, &rec, true));
  EXPECT_EQ(value, "ID-9");
  // The long code is held back by the same flag, although its 20 letters put it above the sixteen
  // byte limit tested below.
  EXPECT_FALSE(Code("imagesupplierimageid", value, &rec, false));

  // Without a handler for a group, its codes are not handled.
  SetVariableGroupHandler(VariableGroup::Special, nullptr);
  EXPECT_FALSE(Code("seqn", value, nullptr, false));
  // Setting a null handler does not leave a null behind. The group gets some handler that leaves
  // its codes unhandled, so a caller can use the result of the getter without a check.
  EXPECT_NE(GetVariableGroupHandler(VariableGroup::Special), nullptr);
}

TEST_F(DispatchTest, SwitchGroupsSeeOnlyCodesUpToSixteenBytes) {
  // Static, so that the lambda below can reach it without a capture.
  static std::vector<std::string> seen;
  SetVariableGroupHandler(VariableGroup::Camera, [](const VariableCodeRequest& r, std::string&) {
    seen.push_back(r.lowerCode);
    return false;
  });
  SetVariableGroupHandler(VariableGroup::UserClientJob, [](const VariableCodeRequest& r, std::string& v) {
    v = "user";
    return r.lowerCode.size() > 16;
  });
  std::string value;
  // The user handler writes "user" here too, but it returns false for sixteen bytes, and the
  // result is what counts.
  EXPECT_FALSE(Code("ABCDEFGHIJKLMNOP", value, nullptr, false));
  EXPECT_TRUE(Code("abcdefghijklmnopq", value, nullptr, false));
  EXPECT_EQ(value, "user");
  // One entry proves both halves: the sixteen letter code arrived in lower case, and the seventeen
  // letter code was not offered to the camera group.
  EXPECT_EQ(seen, std::vector<std::string>{"abcdefghijklmnop"});
}

}  // namespace

namespace {

// Builds the list for both modes and looks for names that belong to one of them. The list holds
// names in braces, ready to be put into a text.
TEST(VariableCodeTableTest, VariableNameListFollowsTheModeInTableOrder) {
  struct Case {
    bool military;
    const char* present;
    const char* absent;
  };
  const Case cases[] = {{false, "{headline}", "{virin}"}, {true, "{virin}", "{headline}"}};
  for (const Case& c : cases) {
    std::vector<std::string> list = {"kept"};
    BuildVariableNameList(list, c.military);
    ASSERT_GT(list.size(), 100u);
    EXPECT_EQ(list.front(), "kept");  // entries already there stay first
    auto count = [&](const std::string& entry) { return std::count(list.begin(), list.end(), entry); };
    EXPECT_EQ(count(c.present), 1) << c.military;
    EXPECT_EQ(count(c.absent), 0) << c.military;
    // The short alias changes with the mode just as the long name does.
    EXPECT_EQ(count(c.military ? "{virn}" : "{head}"), 1);
    // The list is not freed of duplicates. Code that searches it for a name finds the first of the
    // two entries.
    EXPECT_EQ(count("{clrv}"), 2);  // shared by two variables, kept twice
    EXPECT_EQ(count("{}"), 0);
    EXPECT_EQ(count("{Camera]}"), 0);  // headings add nothing
    // A name comes right before its aliases.
    auto at = std::find(list.begin(), list.end(), "{colorclasscolor}");
    // Has to stop the test when the name is missing, because the next lines read the entries after
    // it.
    ASSERT_NE(at, list.end());
    EXPECT_EQ(*(at + 1), "{clrc}");
    EXPECT_EQ(*(at + 2), "{clrv}");
  }
}

// A blank piece between two commas and one after the last comma are both dropped. Otherwise the
// name list above would get an entry "{}".
TEST(VariableCodeTableTest, EmptyPiecesOfANameListGiveNoName) {
  const VariableCodeTable row = {"aperture, , f, ", "Aperture."};
  std::vector<std::string> names;
  GetVariableCodeNames(row, names);
  EXPECT_EQ(names, (std::vector<std::string>{"aperture", "f"}));
}

}  // namespace
