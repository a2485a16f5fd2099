// The field list editor and the layout customization logic without a window:
// filling a column, moving rows, the row-count menu, drops from the same and the
// other table, the dragged-row text, and the two dialogs' OK, Restore Defaults and
// snapshots over the real preferences (the stored text read back by xmllint).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/XMLDocument.h"
#include "IPTCDialogs/CustomizedIPTCLayout.h"
#include "IPTCDialogs/FieldListEditor.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "IPTCDialogs/LayoutCustomization.h"
#include "ProgramServiceOverride.h"
#include "Settings/CPreferences.h"
#include "TestSupport.h"

namespace {

using Ids = std::vector<std::string>;

Ids IdsOf(const CIPTCFieldsListEditor& e) {
  Ids ids;
  for (const IPTCFieldListRow& r : e.rows) ids.push_back(r.identifier);
  return ids;
}

CIPTCFieldInfo Field(const std::string& id, int column, int rows = 0) {
  return CIPTCFieldInfo(id, "", rows, column, true, true);
}

// Builds rows r0, r1 and so on. The editor gets the same column as the entries, and gets it before
// they are added, so that no entry is passed over.
CIPTCFieldsListEditor Editor(int rows, int column = 0) {
  CIPTCFieldsListEditor e;
  e.SetEditingColumn(column);
  IPTCFieldLayout layout;
  for (int i = 0; i < rows; ++i) layout.push_back(Field("r" + std::to_string(i), column));
  e.AddFields(layout);
  return e;
}

// -1 appends, 2 inserts before row 2, and the inserted entries keep their order. The entry "skip"
// belongs to column 1 and is passed over by an editor of column 0.
TEST(FieldListEditor, InsertFieldsTakesTheEditorsColumnAtTheEndOrAtARow) {
  const IPTCFieldLayout layout = {Field("x", 0), Field("skip", 1), Field("y", 0)};
  CIPTCFieldsListEditor atEnd = Editor(4);
  atEnd.InsertFields(layout, -1);
  EXPECT_EQ(IdsOf(atEnd), (Ids{"r0", "r1", "r2", "r3", "x", "y"}));
  CIPTCFieldsListEditor atRow = Editor(4);
  atRow.InsertFields(layout, 2);
  EXPECT_EQ(IdsOf(atRow), (Ids{"r0", "r1", "x", "y", "r2", "r3"}));
  IPTCFieldLayout back;
  atRow.GetFields(back);
  ASSERT_EQ(back.size(), 6u);
  EXPECT_EQ(back[2], Field("x", 0));
}

// The target counts rows as they stand before the move. For rows 1 and 3 with target 5, two rows
// above the target are taken out, so they land at 5 - 2 = 3 and at 4. A target equal to the row
// count means the end. Moved rows keep their table order, not that of the list: {4, 2} gives r2,
// r4.
TEST(FieldListEditor, MovingRowsPutsThemBeforeTheTargetAndSelectsThem) {
  struct Case {
    const char* what;
    std::vector<int> rows;
    int target;
    Ids expected;
    std::vector<int> selected;
  } cases[] = {
      {"1 and 3 of 6 to 5", {1, 3}, 5, {"r0", "r2", "r4", "r1", "r3", "r5"}, {3, 4}},
      {"down to the top", {4, 2}, 0, {"r2", "r4", "r0", "r1", "r3", "r5"}, {0, 1}},
      {"to the end", {0}, 6, {"r1", "r2", "r3", "r4", "r5", "r0"}, {5}},
      {"onto itself", {2}, 2, {"r0", "r1", "r2", "r3", "r4", "r5"}, {2}},
  };
  for (const Case& c : cases) {
    CIPTCFieldsListEditor e = Editor(6);
    EXPECT_EQ(e.MoveRows(c.rows, c.target), c.selected) << c.what;
    EXPECT_EQ(IdsOf(e), c.expected) << c.what;
    EXPECT_EQ(e.selected, c.selected) << c.what;
  }
}

// Menu item 1 stands for 3 rows and item 2 for 5. A count of 0 marks a single-line row: it shows
// item 1 with the menu disabled and ignores a choice. A count of 4 matches no item and gives -1.
TEST(FieldListEditor, TheRowCountMenuFollowsTheRowsKind) {
  CIPTCFieldsListEditor e;
  e.AddFields({Field("single", 0, 0), Field("three", 0, 3), Field("odd", 0, 4)});
  bool enabled = true;
  EXPECT_EQ(e.RowsMenuIndex(0, enabled), 1);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(e.RowsMenuIndex(1, enabled), 1);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(e.RowsMenuIndex(2, enabled), -1);  // no item matches; the count stays
  e.SetRowsMenuIndex(1, 2);
  EXPECT_EQ(e.rows[1].numRows, 5);
  e.SetRowsMenuIndex(0, 3);  // a single-line row has no count
  EXPECT_EQ(e.rows[0].numRows, 0);
  EXPECT_EQ(e.rows[2].numRows, 4);
}

TEST(FieldListEditor, DropsMoveWithinATableAndCarryRowsFromTheOther) {
  CIPTCFieldsListEditor left = Editor(4, 0), right = Editor(2, 1);
  left.selected = {1, 2};
  std::string internal, external;
  // The first text carries the indexes of the selected rows, the second the rows themselves, which
  // another table needs.
  left.DragData(internal, external);
  // Inserted before row 1 of right, r1 and r2 from left land at 1 and 2. An accepted drop also
  // removes them from left, and they take on the column of right.
  ASSERT_TRUE(right.AcceptDrop(1, internal, &external, &left));
  EXPECT_EQ(IdsOf(right), (Ids{"r0", "r1", "r2", "r1"}));
  EXPECT_EQ(right.selected, (std::vector<int>{1, 2}));
  EXPECT_EQ(IdsOf(left), (Ids{"r0", "r3"}));
  IPTCFieldLayout back;
  right.GetFields(back);
  EXPECT_EQ(back[1].column, 1);
  // Within one table the indexes are enough.
  ASSERT_TRUE(left.AcceptDrop(-1, "1", nullptr, &left));
  EXPECT_EQ(IdsOf(left), (Ids{"r3", "r0"}));
  // From another table without its rows: refused, nothing changes.
  EXPECT_FALSE(right.AcceptDrop(0, "0", nullptr, &left));
  const std::string garbage = "no rows here";
  EXPECT_FALSE(right.AcceptDrop(0, "0", &garbage, &left));
  EXPECT_EQ(IdsOf(right).size(), 4u);
  EXPECT_EQ(IdsOf(left).size(), 2u);
  // Every table dragged empty reads back no entries.
  left.selected = {0, 1};
  left.DragData(internal, external);
  ASSERT_TRUE(right.AcceptDrop(0, internal, &external, &left));
  IPTCFieldLayout none;
  left.GetFields(none);
  EXPECT_TRUE(none.empty());
}

// One row is six cells separated by tabs and closed by a newline: identifier, label, rows and
// three flags. Tab, newline and backslash inside a label have to be escaped, or they would break
// up the row.
TEST(FieldListEditor, DraggedRowsSurviveTheirTextForm) {
  const std::vector<IPTCFieldListRow> rows = {{"Group Label 1", "Tab\there\\ and\nline", 0, false, true, false},
                                              {"Headline", "", 3, true, false, true}};
  std::vector<IPTCFieldListRow> back;
  ASSERT_TRUE(ParseIPTCFieldRows(SerializeIPTCFieldRows(rows), back));
  EXPECT_EQ(back, rows);
  // Refused in turn: an empty text, a missing final newline, an empty identifier, a count beyond
  // 32 bits, an unknown escape and a flag other than 0 or 1.
  for (const char* bad : {"", "x\t\t0\t0\t0\t0", "\t\t0\t0\t0\t0\n", "x\t\t9999999999\t0\t0\t0\n", "x\t\\q\t0\t0\t0\t0\n",
                          "x\t\t0\t2\t0\t0\n"})
    EXPECT_FALSE(ParseIPTCFieldRows(bad, back)) << bad;
  std::vector<int> indexes;
  EXPECT_TRUE(ParseRowIndexes("0,3,12", indexes));
  EXPECT_EQ(indexes, (std::vector<int>{0, 3, 12}));
  for (const char* bad : {"", "1,", "-1", "a"}) EXPECT_FALSE(ParseRowIndexes(bad, indexes)) << bad;
}

// The layouts live in the shared preferences, which outlast a single test, so each test first
// saves the layout it examines.
class LayoutCustomizationTest : public testing::Test {
 protected:
  void SetUp() override {
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    CPreferences::GetPreferences();
  }
  static std::string Stored(const char* key) {
    return CPreferences::GetPreferences()->GetString(key, "");
  }
};

TEST_F(LayoutCustomizationTest, OKStoresTheLeftColumnFirstAndXmllintReadsIt) {
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  IPTCFieldLayout layout = {Field("Headline", 1), Field("City", 0), Field("Description/Caption", 0)};
  SaveCustomizedIPTCLayout(layout, kCustomizedIPTCStationerySettings);
  // true picks the Stationery Pad layout, false the IPTC Info one. Open fills the two tables from
  // the stored layout by column.
  LayoutCustomizationState pad(true);
  pad.Open();
  EXPECT_EQ(IdsOf(pad.Editor(0)), (Ids{"City", "Description/Caption"}));
  EXPECT_EQ(IdsOf(pad.Editor(1)), (Ids{"Headline"}));
  pad.Editor(0).selected = {0};
  std::string internal, external;
  pad.Editor(0).DragData(internal, external);
  // City moves from the left table to the top of the right one, so the stored order becomes
  // Description/Caption, City, Headline: column 0 from top to bottom, then column 1.
  ASSERT_TRUE(pad.Editor(1).AcceptDrop(0, internal, &external, &pad.Editor(0)));
  pad.Store();
  IPTCFieldLayout stored;
  LoadCustomizedIPTCLayout(stored, kCustomizedIPTCStationerySettings);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].identifier, "Description/Caption");
  EXPECT_EQ(stored[1].identifier, "City");
  EXPECT_EQ(stored[1].column, 1);
  const std::string dir = sktest::MakeTempDir("layout");
  sktest::WriteFile(dir + "/stored.xml", Stored(kCustomizedIPTCStationerySettings));
  const sktest::RunResult r = sktest::Run({"xmllint", "--format", dir + "/stored.xml"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const size_t caption = r.out.find("Description/Caption"), city = r.out.find("\"City\"");
  EXPECT_NE(caption, std::string::npos) << r.out;
  EXPECT_LT(caption, city) << r.out;
}

TEST_F(LayoutCustomizationTest, RestoreDefaultsStoresNothingUntilOK) {
  IPTCFieldLayout layout = {Field("City", 0)};
  SaveCustomizedIPTCLayout(layout, kCustomizedIPTCInfoSettings);
  const std::string before = Stored(kCustomizedIPTCInfoSettings);
  LayoutCustomizationState info(false);
  info.Open();
  // Changes the tables only; the stored text stays the same until Store runs.
  info.RestoreDefaults();
  EXPECT_GT(info.Editor(0).rows.size(), 50u);
  EXPECT_EQ(Stored(kCustomizedIPTCInfoSettings), before);  // Cancel
  info.Store();
  IPTCFieldLayout stored;
  LoadCustomizedIPTCLayout(stored, kCustomizedIPTCInfoSettings);
  // Holds because the default Info layout has its entries in column 0, so the right table adds
  // none.
  EXPECT_EQ(stored.size(), info.Editor(0).rows.size());
}

TEST_F(LayoutCustomizationTest, SnapshotsRestoreBothColumnsAndOtherDocumentsLeaveTheTables) {
  IPTCFieldLayout layout = {Field("City", 0), Field("Headline", 0), Field("Credit", 1)};
  SaveCustomizedIPTCLayout(layout, kCustomizedIPTCStationerySettings);
  LayoutCustomizationState pad(true);
  pad.Open();
  // This change is made in the table and not stored. The second dialog's Open reads City,
  // Headline, so the order Headline, City can only come from the snapshot.
  pad.Editor(0).MoveRows({1}, 0);
  XMLDocument snapshot;
  pad.SaveSnapshot(snapshot);
  LayoutCustomizationState other(true);
  other.Open();
  ASSERT_TRUE(other.LoadSnapshot(snapshot));
  EXPECT_EQ(IdsOf(other.Editor(0)), (Ids{"Headline", "City"}));
  EXPECT_EQ(IdsOf(other.Editor(1)), (Ids{"Credit"}));
  XMLDocument info;
  LayoutCustomizationState infoDialog(false);
  infoDialog.Open();
  infoDialog.SaveSnapshot(info);  // another dialog's layout
  XMLDocument empty;
  empty.NewDocument();
  // Neither document holds a Stationery Pad layout: one has the Info layout, the other is new.
  // Both are refused, and the left table must stay as the first snapshot set it.
  for (XMLDocument* document : {&info, &empty}) {
    EXPECT_FALSE(other.LoadSnapshot(*document));
    EXPECT_EQ(IdsOf(other.Editor(0)), (Ids{"Headline", "City"}));
  }
}

}  // namespace
