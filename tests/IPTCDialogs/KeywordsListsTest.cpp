// The keywords dialog's and the keywords panel's logic over the real pick lists:
// button states and default button per side, sorted rows, case-insensitive copies,
// OK and Cancel texts, import, snapshots by id and the panel's example text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/XMLDocument.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "IPTCDialogs/KeywordsLists.h"
#include "Metadata/IIMDataSets.h"
#include "ProgramServiceOverride.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesGeneral.h"
#include "TestSupport.h"
#include "PickListSupport.h"

namespace {

using Strings = std::vector<std::string>;
using D = KeywordsDialogState;

// Drives the dialog and panel states directly, without windows, over pick lists that are shared by
// the whole process. SetUp therefore brings mode, lists and separator to a known state, and
// TearDown puts the separator back, saves and releases the lists and leaves military mode. Tests
// fill the stored list through Master, build a state from it with Init or Load, act on it, and
// compare its rows or what OK and Save stored.
class KeywordsListsTest : public testing::Test {
 protected:
  void SetUp() override {
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    SetMilitary(false);
    CIPTCStationeryLists::InitializeIPTCStationeryLists();
    // The call hands back the separator used until now, which TearDown restores. The expected
    // texts below rely on the comma.
    m_separator = IPTCSetFieldSeparator(',');
  }
  void TearDown() override {
    IPTCSetFieldSeparator(m_separator);
    CIPTCStationeryLists::SaveAndRelease();
    SetMilitary(false);
  }
  static void SetMilitary(bool on) {
    CPreferences* prefs = CPreferences::GetPreferences();
    prefs->SetBool("MilitaryMode", on);
    LoadGeneralPreferences(prefs);
  }
  // Clears the list first, so values it already held cannot mix with those of the test. It fills
  // the key of the ordinary mode, not the military one.
  static void Master(const Strings& values) {
    CIPTCStationeryLists::ClearList("CAT_KEYWORDS");
    for (const std::string& v : values) CIPTCStationeryLists::AddToList(v, "CAT_KEYWORDS");
  }
  char m_separator = ',';
};

// In the table the first state is on when a side's text is new to it, and the second and fourth
// when a row is selected. The default button is 1654 if the current side can add, 1650 if the
// master side can, and otherwise 1. " Foo " is trimmed and equals the row, while "foo" counts as
// new.
TEST_F(KeywordsListsTest, EachSideHasItsButtonsAndTheAddableSideIsTheDefault) {
  Master({"Sea"});
  struct Case {
    const char* what;
    std::string currentEdit, masterEdit;
    std::vector<int> currentSel, masterSel;
    ListEditStates current, master;
    uint32_t defaultID;
  } cases[] = {
      {"nothing typed", "", "", {}, {}, {}, {}, 1},
      {"current side new text", "Boat", "", {}, {}, {true, false, false, false}, {}, 1654},
      {"master side new text", "", "Boat", {}, {}, {}, {true, false, false, false}, 1650},
      {"current trimmed-equal", " Foo ", "", {}, {}, {}, {}, 1},
      {"case-sensitive on the current side", "foo", "", {}, {}, {true, false, false, false}, {}, 1654},
      {"a master row selected, same text", "", "Sea", {}, {0}, {}, {false, true, false, true}, 1},
      {"a current row selected, emptied edit", "", "", {0}, {}, {false, true, false, true}, {}, 1},
  };
  for (const Case& c : cases) {
    D d;
    d.Init("Foo");
    // The fields are set directly because SelectionChanged would copy the row's text into the
    // edit, and the case of a selected row with an emptied edit could not be built.
    d.current.selected = c.currentSel;
    d.master.selected = c.masterSel;
    d.current.edit = c.currentEdit;
    d.master.edit = c.masterEdit;
    d.UpdateControlStates();
    EXPECT_EQ(d.current.states, c.current) << c.what;
    EXPECT_EQ(d.master.states, c.master) << c.what;
    EXPECT_EQ(d.defaultID, c.defaultID) << c.what;
  }
}

TEST_F(KeywordsListsTest, RowsStaySortedAndCopiesIgnoreCase) {
  Master({"foo", "Harbour", "Sea"});
  D d;
  d.Init("Foo, boat");
  // Sorting is by character code, so capitals come before small letters and "Foo" stands before
  // "boat".
  EXPECT_EQ(d.current.rows, (Strings{"Foo", "boat"}));
  EXPECT_EQ(d.master.rows, (Strings{"Harbour", "Sea", "foo"}));
  d.EditChanged(D::kCurrent, "foo");
  d.Add(D::kCurrent);  // the edit test is case-sensitive
  EXPECT_EQ(d.current.rows, (Strings{"Foo", "boat", "foo"}));
  // Indices refer to the sorted rows: 0 is Harbour and 2 is foo.
  d.SelectionChanged(D::kMaster, {0, 2});
  d.Move(D::kMaster);  // Harbour copied, foo present in another case
  EXPECT_EQ(d.current.rows, (Strings{"Foo", "Harbour", "boat", "foo"}));
  EXPECT_EQ(d.master.rows, (Strings{"Harbour", "Sea", "foo"}));
  d.SelectionChanged(D::kCurrent, {2});
  EXPECT_EQ(d.current.edit, "boat");
  d.DoubleClick(D::kCurrent);
  EXPECT_EQ(d.master.rows, (Strings{"Harbour", "Sea", "boat", "foo"}));
  d.SelectionChanged(D::kCurrent, {0});
  d.DoubleClick(D::kCurrent);  // Foo is there as foo
  EXPECT_EQ(d.master.rows.size(), 4u);
  // Row 1 is Sea. With a row selected and a different text typed, Change becomes available and
  // replaces that row, after which the list is still sorted.
  d.SelectionChanged(D::kMaster, {1});
  d.EditChanged(D::kMaster, "Ocean");
  EXPECT_TRUE(d.master.states.change);
  d.Change(D::kMaster);
  EXPECT_EQ(d.master.rows, (Strings{"Harbour", "Ocean", "boat", "foo"}));
  d.SelectionChanged(D::kMaster, {0, 1});
  d.Delete(D::kMaster);
  EXPECT_EQ(d.master.rows, (Strings{"boat", "foo"}));
}

TEST_F(KeywordsListsTest, OKAndCancelHandBackNormalisedText) {
  EXPECT_EQ(D::Normalised("a,b,A"), "a, b");  // what Cancel gives
  struct Case {
    const char* what;
    Strings current;
    std::string expected;
  } cases[] = {
      {"empty list", {}, ""},
      {"a row holding the separator splits", {"a,b", "c"}, "a, b, c"},
      {"Foo and foo come back as Foo", {"Foo", "foo"}, "Foo"},
  };
  for (const Case& c : cases) {
    D d;
    d.Init("");
    // Rows are added past the edit field, which lets a row hold the separator or differ from
    // another by case alone.
    for (const std::string& row : c.current) d.current.AddRow(row);
    d.OK();
    // Normalising splits at the separator, drops repeats regardless of case with the first
    // spelling kept, and joins with a comma and a blank. The rows "a,b" and "c" thus give "a, b,
    // c".
    EXPECT_EQ(D::Normalised(d.keywords), c.expected) << c.what;
  }
}

TEST_F(KeywordsListsTest, OKStoresTheMasterListUnderTheModesKey) {
  Master({"old"});
  D d;
  d.Init("");
  // Changes the dialog's rows; the stored list follows at OK, which replaces it, so "old" must be
  // gone.
  d.master.Clear();
  d.master.AddRow("new");
  d.OK();
  EXPECT_EQ(sktest::PickListValues("CAT_KEYWORDS"), (Strings{"new"}));
  // The lists are saved and released before the mode changes and initialised again after it. A
  // second state is then built, since d was filled in the other mode.
  CIPTCStationeryLists::SaveAndRelease();
  SetMilitary(true);
  CIPTCStationeryLists::InitializeIPTCStationeryLists();
  D m;
  m.Init("");
  m.master.AddRow("drill");
  m.OK();
  EXPECT_EQ(sktest::PickListValues("CAT_KEYWORDS_MIL"), (Strings{"drill"}));
  EXPECT_EQ(KeywordsPickListKey(), "CAT_KEYWORDS_MIL");
}

TEST_F(KeywordsListsTest, ImportReplacesOrWithAltAppendsAndExportWritesTheMasterList) {
  Master({"Lyon", "Zeta"});
  D d;
  d.Init("");
  std::string error;
  // With true the file's Lyon, Lyon and Paris join the existing Lyon and Zeta, and repeats are
  // kept: five rows. With false below, just the file's three remain.
  ASSERT_TRUE(d.Import(sktest::FixturePath("pick_list_files/crlf.txt"), true, error));
  EXPECT_EQ(d.master.rows, (Strings{"Lyon", "Lyon", "Lyon", "Paris", "Zeta"}));
  ASSERT_TRUE(d.Import(sktest::FixturePath("pick_list_files/crlf.txt"), false, error));
  EXPECT_EQ(d.master.rows, (Strings{"Lyon", "Lyon", "Paris"}));
  // A refused file must leave the rows alone even when replacing, so they may not be cleared
  // before the file has been read.
  EXPECT_FALSE(d.Import(sktest::FixturePath("pick_list_files/binary.txt"), false, error));
  EXPECT_EQ(d.master.rows.size(), 3u);
  const std::string dir = sktest::MakeTempDir("keywords");
  d.master.Clear();
  d.master.AddRow("banana");
  d.master.AddRow("Apple");
  ASSERT_TRUE(d.Export(dir + "/Keywords.txt"));
  EXPECT_EQ(sktest::ReadFile(dir + "/Keywords.txt"), sktest::ReadFile(sktest::FixturePath("pick_list_files/exported.txt")));
  // This device can be opened but fails writes as if the disk were full, so the function has to
  // notice a failed write and not just a failed open.
  EXPECT_FALSE(WriteListTextFile("/dev/full", d.master.rows));
}

TEST_F(KeywordsListsTest, SnapshotIdsPickTheListAndOtherDocumentsChangeNothing) {
  Master({"m1"});
  D d;
  d.Init("c1");
  XMLDocument master, current;
  // Id 0 is the master list and 1 the current one, both for saving and loading. The id passed to
  // LoadSnapshot decides the target, so a snapshot of one list can be loaded into the other, as
  // happens twice below.
  d.SaveSnapshot(master, 0);
  d.SaveSnapshot(current, 1);
  D e;
  e.Init("x");
  e.LoadSnapshot(current, 1, false);
  EXPECT_EQ(e.current.rows, (Strings{"c1"}));
  EXPECT_EQ(e.master.rows, (Strings{"m1"}));
  e.LoadSnapshot(master, 1, true);  // Alt: added to the rows
  EXPECT_EQ(e.current.rows, (Strings{"c1", "m1"}));
  e.LoadSnapshot(current, 0, false);
  EXPECT_EQ(e.master.rows, (Strings{"c1"}));
  XMLDocument other;
  other.NewDocument();
  other.CreateRootElement("SomethingElse");
  e.LoadSnapshot(other, 0, false);
  EXPECT_EQ(e.master.rows, (Strings{"c1"}));
  D empty;
  empty.Init("");
  XMLDocument rootOnly;
  empty.SaveSnapshot(rootOnly, 1);
  e.LoadSnapshot(rootOnly, 0, false);  // no array: nothing changes
  EXPECT_EQ(e.master.rows, (Strings{"c1"}));
}

TEST_F(KeywordsListsTest, PanelExampleTextSnapshotsAndSave) {
  Master({"b", "a", "c"});
  KeywordsPanelState panel;
  panel.Load(false);
  EXPECT_EQ(panel.list.rows, (Strings{"a", "b", "c"}));
  // The example follows the order of the rows, not of the selection: {2, 1} gives "b, c".
  panel.SelectionChanged({2, 1});
  EXPECT_EQ(panel.example, "b, c");
  panel.SelectionChanged({});
  EXPECT_EQ(panel.example, "");
  XMLDocument selection, none;
  panel.SelectionChanged({0, 2});
  // With 1 the selected rows a and c are stored. The document made with 0 changes nothing when
  // another panel loads it.
  panel.SaveSelectionSnapshot(selection, 1);
  panel.SaveSelectionSnapshot(none, 0);
  KeywordsPanelState other;
  other.Load(false);
  other.LoadSnapshot(none, false);
  EXPECT_EQ(other.list.rows.size(), 3u);
  other.LoadSnapshot(selection, false);
  EXPECT_EQ(other.list.rows, (Strings{"a", "c"}));
  // The rows that came from the snapshot are all selected afterwards, so the example text shows
  // them at once.
  EXPECT_EQ(other.list.selected, (std::vector<int>{0, 1}));
  EXPECT_EQ(other.example, "a, c");
  other.Load(true);  // Alt: added, repeats allowed
  EXPECT_EQ(other.list.rows, (Strings{"a", "a", "b", "c", "c"}));
  other.list.edit = "d";
  other.Add();
  // The rows are now a, a, b, c, c, d, and the stored list must hold each value once.
  other.Save();
  EXPECT_EQ(sktest::PickListValues("CAT_KEYWORDS"), (Strings{"a", "b", "c", "d"}));
}

}  // namespace
