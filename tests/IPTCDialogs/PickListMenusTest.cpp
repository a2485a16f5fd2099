// The pick-list menus of the IPTC dialogs' fields as tables of entries: single
// values, repeatable and line-list fields, table columns and their notes, the
// keywords menus in both modes, shortened titles and the custom-field menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogControls.h"
#include "IPTCDialogs/IPTCPickListMenus.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesGeneral.h"
#include "TestSupport.h"
#include "PickListSupport.h"

namespace {

namespace C = IPTCPopupCommand;

// One entry as "title|value|command" with "*" for a check mark and "~" for a greyed
// entry; "-" a separator.
std::vector<std::string> Shown(const std::vector<PopupMenuItem>& items) {
  // Writes each entry as one line of text, so a failed comparison shows the whole menu at once.
  // The command appears as its number, which is why the tables below hold numbers.
  std::vector<std::string> out;
  for (const PopupMenuItem& item : items) {
    if (item.separator) {
      // A separator must carry no title or value and have the Separator command. One that does not
      // shows up as "bad separator" and fails the comparison instead of passing as "-".
      out.push_back(item.command == C::Separator && item.title.empty() && item.value.empty() ? "-" : "bad separator");
      continue;
    }
    out.push_back(item.title + "|" + item.value + "|" + std::to_string(item.command) + (item.marked ? "*" : "") +
                  (item.disabled ? "~" : ""));
  }
  return out;
}

using Lines = std::vector<std::string>;

// The text is compared with the list exactly: "paris" and " Paris" do not match "Paris", so both
// are offered for adding. A match turns Add into Remove and checks the entry, except in a column
// menu, whose entries are never checked.
TEST(PickListMenus, SingleValueAndColumnMenus) {
  sktest::StartPickLists();
  // Longer than a title may be. The title is cut to 48 characters and "...", while the value keeps
  // all 60, so the command still works on the full text.
  const std::string sixty(60, 'x');
  struct Case {
    const char* what;
    Lines list;
    std::string text;
    bool column;
    Lines expected;
  } cases[] = {
      {"empty text and list: only Edit", {}, "", false, {"Edit Cities...||2"}},
      {"text in the list: Remove, entry checked", {"Lyon", "Paris"}, "Paris", false,
       {"Remove \"Paris\"|Paris|3", "Edit Cities...||2", "-", "Lyon|Lyon|5", "Paris|Paris|5*"}},
      {"case differs: Add, nothing checked", {"Lyon", "Paris"}, "paris", false,
       {"Add \"paris\"|paris|1", "Edit Cities...||2", "-", "Lyon|Lyon|5", "Paris|Paris|5"}},
      {"text not trimmed", {"Paris"}, " Paris", false, {"Add \" Paris\"| Paris|1", "Edit Cities...||2", "-", "Paris|Paris|5"}},
      {"60 characters: 48 and ...", {}, sixty, false, {"Add \"" + std::string(48, 'x') + "...\"|" + sixty + "|1", "Edit Cities...||2"}},
      {"column entries never checked", {"Lyon", "Paris"}, "Paris", true,
       {"Remove \"Paris\"|Paris|3", "Edit Cities...||2", "-", "Lyon|Lyon|17", "Paris|Paris|17"}},
  };
  for (const Case& c : cases) {
    sktest::SetPickList("CAT_CITIES", c.list);
    // Starts with three blank items. A builder that appended without clearing would leave them in
    // front and fail the comparison.
    std::vector<PopupMenuItem> items(3);
    // The caller chooses the command the list entries carry: SetCell + 2 shows as 17 and
    // ReplaceText as 5. The Add, Remove and Edit entries keep their own commands.
    if (c.column)
      EXPECT_TRUE(BuildTableColumnPickListMenu(items, c.text, "CAT_CITIES", C::SetCell + 2));
    else
      EXPECT_TRUE(BuildSingleValuePickListMenu(items, c.text, "CAT_CITIES", C::ReplaceText));
    EXPECT_EQ(Shown(items), c.expected) << c.what;
  }
  // The caption's entries carry the caller's command; a cut never splits a character.
  sktest::SetPickList("CAT_CAPTIONS", {"Good"});
  std::vector<PopupMenuItem> items;
  BuildSingleValuePickListMenu(items, "", "CAT_CAPTIONS", C::InsertAtCursor);
  EXPECT_EQ(Shown(items).back(), "Good|Good|11");
  std::string umlauts;
  // Fifty characters of two bytes each make 100 bytes. The title keeps 48 characters, which is 96
  // bytes, so the limit counts characters and not bytes.
  for (int i = 0; i < 50; ++i) umlauts += "\xC3\xBC";
  EXPECT_EQ(IPTCMenuTitleText(umlauts), umlauts.substr(0, 96) + "...");
  // Exactly 48 characters still fit and get no dots.
  EXPECT_EQ(IPTCMenuTitleText(std::string(48, 'y')), std::string(48, 'y'));
}

// The menu looks at the text piece by piece. Remove is offered when exactly one piece is listed
// and Add when exactly one is not, since otherwise it would be unclear which piece is meant. For "
// a ,b" with a and c listed, a can be removed and b added. "a, a" counts as two listed pieces, so
// there is no Remove, but the entry a is still checked.
TEST(PickListMenus, RepeatableAndLineListMenus) {
  sktest::StartPickLists();
  struct Case {
    const char* what;
    const char* key;
    Lines list;
    std::string text;
    Lines expected;
  } cases[] = {
      {"two pieces not listed: no Add", "CAT_PERSONS_SHOWN", {}, "a, b", {"Edit Persons Shown...||2"}},
      {"one piece not listed: Add", "CAT_PERSONS_SHOWN", {}, "a", {"Add \"a\"|a|1", "Edit Persons Shown...||2"}},
      {"the same piece twice counts twice", "CAT_PERSONS_SHOWN", {"a"}, "a, a",
       {"Edit Persons Shown...||2", "-", "a|a|7*"}},
      {"one listed and one not: Remove and Add", "CAT_PERSONS_SHOWN", {"a", "c"}, " a ,b",
       {"Remove \"a\"|a|8", "Add \"b\"|b|1", "Edit Persons Shown...||2", "-", "a|a|7*", "c|c|6"}},
      {"keywords: Edit Keywords and Structured Keywords", "CAT_KEYWORDS", {"sky"}, "",
       {"Edit Keywords...||9", "Structured Keywords...||10", "-", "sky|sky|6"}},
      {"line list: Remove line and Add", "CAT_CONTACT_EMAILS", {"a@x", "b@x"}, "a@x\r\nc@x\n",
       {"Remove \"a@x\"|a@x|13", "Add \"c@x\"|c@x|1", "Edit Contact Emails...||2", "-", "a@x|a@x|13*", "b@x|b@x|12"}},
      {"line list: a separator line is skipped, lines trimmed", "CAT_CONTACT_EMAILS", {"a@x"}, " a@x ,\n,\n",
       {"Remove \"a@x\"|a@x|13", "Edit Contact Emails...||2", "-", "a@x|a@x|13*"}},
  };
  for (const Case& c : cases) {
    sktest::SetPickList(c.key, c.list);
    std::vector<PopupMenuItem> items(2);
    // The key decides which builder runs. The contact emails are divided by lines, the other
    // fields in this table by the separator. Their entries also differ: 6 and 7 for pieces, 12 and
    // 13 for lines, with the higher number on the checked entry.
    if (std::string(c.key) == "CAT_CONTACT_EMAILS")
      EXPECT_TRUE(BuildLineListPickListMenu(items, c.text, c.key));
    else
      EXPECT_TRUE(BuildRepeatablePickListMenu(items, c.text, c.key));
    EXPECT_EQ(Shown(items), c.expected) << c.what;
  }
}

// In military mode the keywords have their own list and their own name in the Edit entry, but the
// two keywords commands, 9 and 10, are the same as in normal mode.
TEST(PickListMenus, MilitaryKeywordsMenuNamesItsTwin) {
  sktest::StartPickLists(true);
  sktest::SetPickList("CAT_KEYWORDS_MIL", {"ops"});
  std::vector<PopupMenuItem> items;
  BuildRepeatablePickListMenu(items, "ops", "CAT_KEYWORDS_MIL");
  // Takes the name from the category itself, so the test follows the display name instead of
  // repeating it.
  const std::string edit = "Edit " + CIPTCStationeryLists::GetCategoryDisplayName("CAT_KEYWORDS_MIL") + "...";
  EXPECT_EQ(Shown(items), (Lines{"Remove \"ops\"|ops|8", edit + "||9", "Structured Keywords...||10", "-", "ops|ops|7*"}));
  // Uses the vector that still holds the keywords menu; the new menu has to replace it, since its
  // first entry is checked.
  BuildSingleValuePickListMenu(items, "", "CAT_CITIES_MIL", C::ReplaceText);
  EXPECT_EQ(Shown(items).front(), "Edit Bases/Locales...||2");
}

// Without exactly one selected row there is no cell to work on, so the menu is a single greyed
// note that says what to do first. A table without rows gets a different note from one whose
// selection does not fit.
TEST(PickListMenus, TableColumnMenuNeedsExactlyOneSelectedRow) {
  sktest::StartPickLists();
  sktest::SetPickList("CAT_IMAGE_CREATORS_IDS", {"id1"});
  CIPTCTableField table;
  table.SetColumns({"Name", "Identifier"});
  std::vector<PopupMenuItem> items;
  BuildTableColumnMenu(items, table, 1, "CAT_IMAGE_CREATORS_IDS");
  EXPECT_EQ(Shown(items), (Lines{std::string(kIPTCNoteAddRowFirst) + "||9998~"}));
  table.rows = {{"Ann", "id1"}, {"Bob", "id2"}};
  BuildTableColumnMenu(items, table, 1, "CAT_IMAGE_CREATORS_IDS");
  EXPECT_EQ(Shown(items), (Lines{std::string(kIPTCNoteSelectSingleRow) + "||9998~"}));
  table.selectedRows = {0, 1};
  BuildTableColumnMenu(items, table, 1, "CAT_IMAGE_CREATORS_IDS");
  EXPECT_EQ(Shown(items), (Lines{std::string(kIPTCNoteSelectSingleRow) + "||9998~"}));
  // Row 0 has "id1" in column 1, and the list has it too, so Remove is offered. The list entry
  // carries 16, which is SetCell plus column 1, and has no check mark although the values are
  // equal.
  table.selectedRows = {0};
  BuildTableColumnMenu(items, table, 1, "CAT_IMAGE_CREATORS_IDS");
  EXPECT_EQ(Shown(items), (Lines{"Remove \"id1\"|id1|3", "Edit Image Creator Identifiers...||2", "-", "id1|id1|16"}));
}

TEST(PickListMenus, CustomFieldMenuListsRecentLookups) {
  // One blank item to begin with, so an empty result proves that the builder cleared the vector.
  std::vector<PopupMenuItem> items(1);
  GetApplicationSettings().qwCustomRecentLookups.clear();
  // Having no lookups is not a failure: the builder returns true with an empty menu.
  EXPECT_TRUE(BuildQWCustomFieldMenu(GetApplicationSettings(), items));
  EXPECT_TRUE(items.empty());
  // The title is made of the first two parts joined by a colon, while the value keeps the whole
  // lookup with its third part. The bars inside the value are why the expected line has more than
  // two.
  GetApplicationSettings().qwCustomRecentLookups = {"Team|Reds|T1"};
  BuildQWCustomFieldMenu(GetApplicationSettings(), items);
  EXPECT_EQ(Shown(items), (Lines{"Team:Reds|Team|Reds|T1|14"}));
  // Another group's lookups, whatever the current store's are.
  ApplicationSettings own;
  own.qwCustomRecentLookups = {"Club|Blues|C2"};
  // The builder must read the settings it is given. If it used the shared ones, "Team:Reds" would
  // show up here again.
  BuildQWCustomFieldMenu(own, items);
  EXPECT_EQ(Shown(items), (Lines{"Club:Blues|Club|Blues|C2|14"}));
}

}  // namespace
