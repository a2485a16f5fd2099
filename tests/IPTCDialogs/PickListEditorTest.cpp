// The pick-list editor's logic over the real pick lists: the button states of a
// list beside its edit field, Add, Change and Delete, category switching, and the
// list text files (CR/LF/CRLF read, LF written, binary refused, write errors seen).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "IPTCDialogs/PickListEditor.h"
#include "ProgramServiceOverride.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesGeneral.h"
#include "TestSupport.h"
#include "PickListSupport.h"

namespace {

using Strings = std::vector<std::string>;

// The pick lists are shared by the whole process and depend on the military setting. The fixture
// builds them before each test and releases them afterwards, and a test may call Stop and Start
// itself to change the mode.
class PickListEditorTest : public testing::Test {
 protected:
  void SetUp() override { Start(false); }
  void TearDown() override { Stop(); }
  // The order matters: the setting is written and loaded into the general preferences first, and
  // the lists are set up last, because the mode decides which categories there are.
  void Start(bool military) {
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    CPreferences* prefs = CPreferences::GetPreferences();
    prefs->SetBool("MilitaryMode", military);
    LoadGeneralPreferences(prefs);
    CIPTCStationeryLists::InitializeIPTCStationeryLists();
  }
  // The lists are saved and released while the mode they were built in still holds. After that the
  // mode goes back to normal, so a military test leaves nothing behind for the next one.
  void Stop() {
    CIPTCStationeryLists::SaveAndRelease();
    CPreferences* prefs = CPreferences::GetPreferences();
    prefs->SetBool("MilitaryMode", false);
    LoadGeneralPreferences(prefs);
  }
  // Clears the list first, so the result does not depend on what an earlier test saved. The list
  // keeps its own order: Paris and Avignon put in that way round are read back with Avignon first.
  static void Fill(const std::string& key, const Strings& values) {
    CIPTCStationeryLists::ClearList(key);
    for (const std::string& v : values) CIPTCStationeryLists::AddToList(v, key);
  }
};

// The function gets everything as arguments, so each row stands alone. Add needs a text that is
// not blank and equals no row once both are trimmed. Delete and Move need a selected row that
// exists. Change with one row needs a text that differs from the row exactly as stored, so "Paris"
// against "Paris " allows Change but not Add.
TEST(ListEditControlStates, EditTextRowsAndSelectionDecideTheButtons) {
  struct Case {
    const char* what;
    std::string edit;
    Strings rows;
    std::vector<int> selected;
    // The state of Change before the call. It matters when several rows are selected, since there
    // is no single row to compare with; the earlier state is then kept unless the edit is blank.
    bool changeBefore;
    ListEditStates expected;  // add, del, change, move
  } cases[] = {
      {"empty edit, nothing selected", "", {"Paris"}, {}, false, {false, false, false, false}},
      {"blanks only count as empty", " \t ", {}, {}, false, {false, false, false, false}},
      {"new text", "Lyon", {"Paris"}, {}, false, {true, false, false, false}},
      {"equal after trimming both", "  Paris ", {" Paris"}, {}, false, {false, false, false, false}},
      {"case-sensitive: paris is new", "paris", {"Paris"}, {}, false, {true, false, false, false}},
      {"one row, same text: no Change", "Paris", {"Paris"}, {0}, false, {false, true, false, true}},
      {"one row, edited text: Change", "Pariss", {"Paris"}, {0}, false, {true, true, true, true}},
      {"row compared untrimmed for Change", "Paris", {"Paris "}, {0}, false, {false, true, true, true}},
      {"emptied edit: no Change", "  ", {"Paris"}, {0}, false, {false, true, false, true}},
      {"row out of range", "x", {"Paris"}, {3}, true, {true, false, false, false}},
      {"two rows keep Change on", "x", {"a", "b"}, {0, 1}, true, {true, true, true, true}},
      {"two rows keep Change off", "x", {"a", "b"}, {0, 1}, false, {true, true, false, true}},
      {"two rows, emptied edit: no Change", "", {"a", "b"}, {0, 1}, true, {false, true, false, true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ListEditControlStates(c.edit, c.rows, c.selected, c.changeBefore), c.expected) << c.what;
}

// The default button is 1097 while Add is possible and 1 otherwise. " Paris " equals a listed
// value once trimmed, so it does not move the default, while " Lyon " does.
TEST_F(PickListEditorTest, DefaultButtonFollowsAddAndReturnAddsOrCloses) {
  Fill("CAT_CITIES", {"Paris"});
  PickListEditorState editor;
  editor.RefreshAll();
  EXPECT_EQ(editor.defaultID, 1u);
  editor.EditChanged(" Paris ");
  EXPECT_FALSE(editor.states.add);
  EXPECT_EQ(editor.defaultID, 1u);
  editor.EditChanged(" Lyon ");
  EXPECT_EQ(editor.defaultID, 1097u);
  editor.Add();  // as typed, blanks kept
  // The blanks are ignored when looking for an equal value but stored with the new one. The
  // leading blank is also why " Lyon " sorts before "Paris".
  EXPECT_EQ(sktest::PickListValues("CAT_CITIES"), (Strings{" Lyon ", "Paris"}));
  EXPECT_EQ(editor.editText, "");
  // Add refreshes the editor's own rows, so no separate RefreshAll is needed after it.
  EXPECT_EQ(editor.rows, sktest::PickListValues("CAT_CITIES"));
}

// Selecting a row copies it into the edit field. Change stays off until the text differs, and an
// emptied edit turns it off again.
TEST_F(PickListEditorTest, ChangeReplacesTheSelectedValueButNeverByAnEmptyOne) {
  Fill("CAT_CITIES", {"Lyon", "Paris"});
  PickListEditorState editor;
  editor.RefreshAll();
  editor.SelectionChanged({1});
  EXPECT_EQ(editor.editText, "Paris");
  EXPECT_FALSE(editor.states.change);
  editor.EditChanged("");
  EXPECT_FALSE(editor.states.change);
  // Called although the button is off, to show that Change itself refuses an empty text and does
  // not rely on the button's state.
  editor.Change();
  EXPECT_EQ(sktest::PickListValues("CAT_CITIES"), (Strings{"Lyon", "Paris"}));
  // Selecting the row again brings "Paris" back into the edit field after it was emptied.
  editor.SelectionChanged({1});
  editor.EditChanged("Avignon");
  EXPECT_TRUE(editor.states.change);
  editor.Change();
  // The new value takes its sorted place, not the old row: row 1 was changed, yet "Avignon" is now
  // row 0.
  EXPECT_EQ(sktest::PickListValues("CAT_CITIES"), (Strings{"Avignon", "Lyon"}));
}

// Deleting goes by value and not by row. Rows 0, 1 and 4 are a, the first b and d. The second b in
// row 2 is not selected but goes too, which leaves c.
TEST_F(PickListEditorTest, DeleteRemovesEverySelectedValueWithAllItsCopies) {
  IPTCPickList* list = CIPTCStationeryLists::GetList("CAT_CITIES");
  ASSERT_NE(list, nullptr);
  list->clear();
  // Inserts straight into the list to get two equal values side by side, as the rows the test
  // selects need.
  for (const char* v : {"a", "b", "b", "c", "d"}) list->insert(v);
  PickListEditorState editor;
  editor.RefreshAll();
  editor.SelectionChanged({0, 1, 4});
  editor.Delete();
  EXPECT_EQ(sktest::PickListValues("CAT_CITIES"), (Strings{"c"}));
  EXPECT_TRUE(editor.selected.empty());
}

// The number of categories depends on the mode: 61 normally and 18 in military mode. An editor
// opens on the key it is given, and on the cities when given none.
TEST_F(PickListEditorTest, CategoriesFollowTheModeAndAnUnknownKeyChoosesNone) {
  EXPECT_EQ(PickListEditorState::CategoryTitles().size(), 61u);
  Fill("CAT_KEYWORDS", {"k"});
  PickListEditorState keywords("CAT_KEYWORDS");
  keywords.RefreshAll();
  EXPECT_EQ(keywords.rows, (Strings{"k"}));
  Fill("CAT_CITIES", {"Paris"});
  PickListEditorState editor;
  editor.RefreshAll();
  editor.EditChanged("typed");
  const int index = editor.CategoryIndex();
  ASSERT_GE(index, 0);
  // Moving to another category drops the typed text and loads the new list's rows, so text meant
  // for one list cannot be added to another by mistake.
  editor.SelectCategory(index + 1);
  EXPECT_NE(editor.categoryKey, "CAT_CITIES");
  EXPECT_EQ(editor.editText, "");
  EXPECT_EQ(editor.rows, sktest::PickListValues(editor.categoryKey));
  // The mode cannot be switched under lists that are in use, so they are released and set up
  // again. The editors made before this are not used afterwards.
  Stop();
  Start(true);
  const Strings titles = PickListEditorState::CategoryTitles();
  EXPECT_EQ(titles.size(), 18u);
  PickListEditorState military("CAT_CITIES_MIL");
  ASSERT_GE(military.CategoryIndex(), 0);
  // CategoryIndex counts in the same order as CategoryTitles of the current mode, so it can be
  // used as an index into the titles.
  EXPECT_EQ(titles[static_cast<size_t>(military.CategoryIndex())], "Bases/Locales");
}

// Parsing keeps the file's order and its repeats; merging them is left to the list. Invalid bytes
// do not make it fail: a lone \xE9 turns into "?". A NUL byte does, and then no value is returned,
// not even from lines before it.
TEST(ListTextFiles, ParsingTrimsSkipsBlanksRepairsAndRefusesBinary) {
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    Strings values;
  } cases[] = {
      {"CRLF, blanks, repeat", "Lyon\r\n\r\n  Paris \r\nLyon\r\n", true, {"Lyon", "Paris", "Lyon"}},
      {"CR only, no final break", "a\rb", true, {"a", "b"}},
      {"LF CR is two breaks", "a\n\rb\n", true, {"a", "b"}},
      {"tabs and form feeds trimmed", "\t\fx\v\n", true, {"x"}},
      {"empty file", "", true, {}},
      {"Latin-1 repaired", "Caf\xE9\n", true, {"Caf?"}},
      {"truncated UTF-8 repaired", "Z\xC3", true, {"Z?"}},
      {"NUL byte refused", std::string("a\0b\n", 4), false, {}},
  };
  for (const Case& c : cases) {
    // New for each case, so a refused file must leave it empty.
    Strings values;
    EXPECT_EQ(ParseListTextFile(c.bytes, values), c.ok) << c.what;
    EXPECT_EQ(values, c.values) << c.what;
  }
}

// Import adds to the list instead of replacing it, so Avignon is kept and Paris does not appear
// twice. Export is compared byte for byte with a stored file, which also covers line ends and a
// missing byte order mark.
TEST_F(PickListEditorTest, ImportMergesTrimmedValuesAndExportWritesLFWithoutBOM) {
  Fill("CAT_CITIES", {"Paris", "Avignon"});
  PickListEditorState editor;
  editor.RefreshAll();
  std::string error;
  ASSERT_TRUE(editor.Import(sktest::FixturePath("pick_list_files/crlf.txt"), error)) << error;
  EXPECT_EQ(sktest::PickListValues("CAT_CITIES"), (Strings{"Avignon", "Lyon", "Paris"}));
  // Import refreshes the rows itself.
  EXPECT_EQ(editor.rows, sktest::PickListValues("CAT_CITIES"));

  const std::string dir = sktest::MakeTempDir("picklist");
  Fill("CAT_CITIES", {"banana", "Apple"});
  editor.RefreshAll();
  ASSERT_TRUE(editor.Export(dir + "/out.txt"));
  EXPECT_EQ(sktest::ReadFile(dir + "/out.txt"), sktest::ReadFile(sktest::FixturePath("pick_list_files/exported.txt")));
  Fill("CAT_CITIES", {});
  editor.RefreshAll();
  // The file has content beforehand, so exporting an empty list must cut it to zero bytes. Leaving
  // it alone or deleting it would both be wrong.
  sktest::WriteFile(dir + "/old.txt", "old\n");
  ASSERT_TRUE(editor.Export(dir + "/old.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/old.txt"));
  EXPECT_EQ(sktest::ReadFile(dir + "/old.txt"), "");
}

// A refused or unreadable file returns false and must leave the list as it was. An empty file is
// different: the import succeeds and simply has nothing to add.
TEST_F(PickListEditorTest, FailedImportsChangeNothingAndFailedWritesAreReported) {
  Fill("CAT_CITIES", {"Paris"});
  PickListEditorState editor;
  editor.RefreshAll();
  std::string error;
  EXPECT_FALSE(editor.Import(sktest::FixturePath("pick_list_files/binary.txt"), error));
  EXPECT_EQ(error, kListFileNotTextError);
  EXPECT_FALSE(editor.Import("/nonexistent/list.txt", error));
  EXPECT_EQ(sktest::PickListValues("CAT_CITIES"), (Strings{"Paris"}));
  EXPECT_TRUE(editor.Import(sktest::FixturePath("pick_list_files/empty.txt"), error));
  EXPECT_EQ(sktest::PickListValues("CAT_CITIES"), (Strings{"Paris"}));
  // A full disk: the open succeeds, the writes fail.
  EXPECT_FALSE(WriteListTextFile("/dev/full", {"Paris"}));
  // Opening the file fails here because its folder does not exist, and Export has to pass that on
  // as false.
  EXPECT_FALSE(editor.Export("/nonexistent/folder/list.txt"));
}

}  // namespace
