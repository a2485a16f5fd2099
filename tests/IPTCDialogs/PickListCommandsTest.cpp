// What the pick-list menu entries of the IPTC dialogs do, through the dialog's
// pop-ups as the window calls them: the text rules as a table, list commands,
// table cells, the index checks, the military routing, the keywords hooks and
// completion from the fields' own lists.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "IPTCDialogs/CIPTCHeadlessDialog.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCAutocomplete.h"
#include "IPTCDialogs/IPTCPickListCommands.h"
#include "IPTCDialogs/IPTCPickListMenus.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAutocomplete.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/SettingsStore.h"
#include "ProgramServiceOverride.h"
#include "TestSupport.h"
#include "PickListSupport.h"

namespace {

namespace C = IPTCPopupCommand;

std::vector<std::string> Values(const std::string& key) {
  const IPTCPickList* list = CIPTCStationeryLists::GetList(key);
  return list ? std::vector<std::string>(list->begin(), list->end()) : std::vector<std::string>{"<none>"};
}

// Counts the field-edited notifications.
class Dialog : public CIPTCHeadlessDialog {
 public:
  // OnInitDialog is called in this constructor's body, after the base and edited have been built,
  // so a notification raised there would already reach the override below.
  Dialog() : CIPTCHeadlessDialog(SettingsStore::Current(), false) { OnInitDialog(); }
  void OnFieldEdited(CIPTCEditField* control) override { edited.push_back(control); }
  // Points at the dialog's own controls in the order they were notified, so the entries are valid
  // as long as the dialog is. Repeated notifications stay visible as repeated entries.
  std::vector<CIPTCEditField*> edited;
};

// Makes a menu entry without building a menu, so a test can run a command that the current text or
// selection would not offer.
PopupMenuItem Entry(const std::string& value, int32_t command) {
  PopupMenuItem item;
  item.title = value;
  item.value = value;
  item.command = command;
  return item;
}

// Each case runs one command on a starting text. The item commands take pieces divided by commas
// and compare whole pieces, so removing "art" leaves "party" alone. The line commands accept CR,
// LF and CRLF, drop blank lines and write LF: "a\r\n\r\nb" with "x" appended becomes "a\nb\nx".
TEST(PickListCommands, TextRulesOfTheEntries) {
  sktest::StartPickLists();
  struct Case {
    const char* what;
    int32_t command;
    std::string text, value, expected;
  } cases[] = {
      {"append to a text", C::AppendItem, "A", "B", "A, B"},
      {"append to nothing", C::AppendItem, "", "B", "B"},
      {"append after a trailing separator", C::AppendItem, "A, ", "B", "A, B"},
      {"remove the middle item", C::RemoveItem, "A, B, C", "B", "A, C"},
      {"remove the first item", C::RemoveItem, "A, B", "A", "B"},
      {"remove an item that is not there: trimmed", C::RemoveItem, " A,B, ", "Z", "A,B"},
      {"remove both copies", C::RemoveItem, "A, B, A", "A", "B"},
      {"a value inside another item stays: party", C::RemoveItem, "party, art", "art", "party"},
      {"a value at another item's start stays: Apple", C::RemoveItem, "Apple, A", "A", "Apple"},
      {"append a line", C::AppendLine, "a\r\n\r\nb", "x", "a\nb\nx"},
      {"append a line with CR", C::AppendLine, "a\rb\r\n", "x\ry", "a\nb\nx\ny"},
      {"remove every equal line", C::RemoveLine, "a\nb\nb\nc", "b", "a\nc"},
      {"remove lines compared trimmed", C::RemoveLine, "a\n b \r\nc", "b", "a\nc"},
      {"replace the text", C::ReplaceText, "old", "new", "new"},
  };
  for (const Case& c : cases) {
    // A new dialog for each case, so that edited starts empty and must hold exactly one entry
    // afterwards.
    Dialog dialog;
    IPTCDialogPopups popups(dialog);
    int refreshed = 0;
    popups.valueChanged = [&](CIPTCControl&) { ++refreshed; };
    dialog.m_personsShownEdit.text = c.text;
    // The menu is a single entry and 0 is its index. The persons field stands in for any text
    // field here, since the command carried by the entry decides what happens to the text.
    popups.InsertPickListChoice({Entry(c.value, c.command)}, dialog.m_personsShownEdit, 0, "CAT_PERSONS_SHOWN");
    EXPECT_EQ(dialog.m_personsShownEdit.text, c.expected) << c.what;
    // Even the case that removes an absent item notifies once. There the text still changes,
    // because " A,B, " is trimmed to "A,B".
    EXPECT_EQ(dialog.edited, std::vector<CIPTCEditField*>{&dialog.m_personsShownEdit}) << c.what;
    EXPECT_EQ(refreshed, 1) << c.what;
  }
}

// Goes through the ids and indexes a window uses: fetch the menu for an id, then run the entry at
// an index. The steps share one dialog and build on each other, so the lists, the texts and the
// count of notifications carry over from step to step.
TEST(PickListCommands, ListCommandsChangeTheListAndTheField) {
  sktest::StartPickLists();
  Dialog dialog;
  IPTCDialogPopups popups(dialog);
  sktest::SetPickList("CAT_CITIES", {"Lyon", "Paris"});
  // The first number picks the field and the second one of its pop-ups. An id of 0 means there is
  // no such pop-up; the city has just the one numbered 0.
  const uint32_t city = IPTCPopupControlID(1, 0);
  ASSERT_NE(city, 0u);
  EXPECT_EQ(IPTCPopupControlID(1, 1), 0u);

  // Remove "Paris" from a single-value field: list and field lose it, no notification.
  dialog.m_cityEdit.text = "Paris";
  std::vector<PopupMenuItem>* items = popups.GetPopupMenuItems(city);
  ASSERT_NE(items, nullptr);
  // "Paris" is in the list, so the first entry offers to remove it. The same entry would add the
  // text if the list did not have it.
  ASSERT_EQ(items->front().command, C::RemoveFromList);
  popups.OnPopupMenuCommand(city, 0);
  EXPECT_EQ(Values("CAT_CITIES"), std::vector<std::string>{"Lyon"});
  EXPECT_EQ(dialog.m_cityEdit.text, "");
  EXPECT_TRUE(dialog.edited.empty());

  // Add leaves the field as it is; an entry replaces the text and notifies.
  dialog.m_cityEdit.text = "Nice";
  // The menu is fetched again because the text has changed. "Nice" is not listed, so index 0 is
  // now the Add entry.
  popups.GetPopupMenuItems(city);
  popups.OnPopupMenuCommand(city, 0);
  EXPECT_EQ(Values("CAT_CITIES"), (std::vector<std::string>{"Lyon", "Nice"}));
  EXPECT_EQ(dialog.m_cityEdit.text, "Nice");
  items = popups.GetPopupMenuItems(city);
  ASSERT_EQ(items->size(), 5u);  // Remove, Edit, separator, Lyon, Nice
  // Index 3 is the first value after the separator.
  popups.OnPopupMenuCommand(city, 3);
  EXPECT_EQ(dialog.m_cityEdit.text, "Lyon");
  // One notification for the whole sequence so far: Remove and Add through the list raised none,
  // and choosing "Lyon" raised one.
  EXPECT_EQ(dialog.edited.size(), 1u);

  // Nothing chosen, a bad index, an id that is no pop-up; the Edit item without an editor.
  const std::string before = dialog.m_cityEdit.text;
  // An index of -1 does nothing, while one past the end throws std::out_of_range. An unknown id is
  // ignored, and index 1, the Edit entry, leaves the field alone when there is no editor to open.
  popups.OnPopupMenuCommand(city, -1);
  EXPECT_THROW(popups.OnPopupMenuCommand(city, 99), std::out_of_range);
  popups.OnPopupMenuCommand(12345, 0);
  popups.OnPopupMenuCommand(city, 1);
  EXPECT_EQ(dialog.m_cityEdit.text, before);
  EXPECT_EQ(popups.GetPopupMenuItems(12345), nullptr);
  EXPECT_EQ(popups.GetPopupMenuItems(IPTCPopupControlID(42, 0)), nullptr);  // Model Ages: no list

  // A repeatable piece removed from the list and the field at once.
  sktest::SetPickList("CAT_PERSONS_SHOWN", {"Ann"});
  // Two pieces, of which just "Ann" is listed, so the first entry removes Ann. The command takes
  // her out of the list and out of the text, and "Bob" is left without a stray separator.
  dialog.m_personsShownEdit.text = "Ann, Bob";
  const uint32_t persons = IPTCPopupControlID(37, 0);
  items = popups.GetPopupMenuItems(persons);
  ASSERT_EQ(items->front().command, C::RemoveItemFromList);
  popups.OnPopupMenuCommand(persons, 0);
  EXPECT_EQ(dialog.m_personsShownEdit.text, "Bob");
  EXPECT_EQ(Values("CAT_PERSONS_SHOWN"), std::vector<std::string>{});

  // The caption's entry goes into the widget's selection when the window offers it.
  sktest::SetPickList("CAT_CAPTIONS", {" and more"});
  dialog.m_captionEdit.text = "Sunset";
  const uint32_t caption = IPTCPopupControlID(16, 0);
  items = popups.GetPopupMenuItems(caption);
  // The value is the last entry of the menu. Without a replaceSelection hook it is put at the end
  // of the text as it stands, with its leading blank: "Sunset" becomes "Sunset and more".
  popups.OnPopupMenuCommand(caption, static_cast<int>(items->size()) - 1);
  EXPECT_EQ(dialog.m_captionEdit.text, "Sunset and more");
  // Returning true tells the pop-ups that the window has placed the text. The usual append must
  // then not run too, or the value would appear twice.
  popups.replaceSelection = [](CIPTCEditField& field, const std::string& text) {
    field.text = text + "|" + field.text;
    return true;
  };
  popups.GetPopupMenuItems(caption);
  popups.OnPopupMenuCommand(caption, static_cast<int>(items->size()) - 1);
  EXPECT_EQ(dialog.m_captionEdit.text, " and more|Sunset and more");
}

// A cell can be set only while one row is selected. The rows are not reset between the cases, so
// the two cases that must change nothing come before the one that does.
TEST(PickListCommands, SetCellOnlyWithExactlyOneSelectedRow) {
  sktest::StartPickLists();
  Dialog dialog;
  IPTCDialogPopups popups(dialog);
  sktest::SetPickList("CAT_IMAGE_CREATORS_IDS", {"id9"});
  CIPTCTableField& table = dialog.m_imageCreatorsTable;
  table.rows = {{"Ann", "id1"}, {"Bob", "id2"}};
  // Pop-up 1 of this field belongs to the Identifier column.
  const uint32_t ids = IPTCPopupControlID(46, 1);
  struct Case {
    std::set<size_t> selected;
    std::vector<CIPTCTableField::Row> expected;
  } cases[] = {
      {{}, {{"Ann", "id1"}, {"Bob", "id2"}}},
      {{0, 1}, {{"Ann", "id1"}, {"Bob", "id2"}}},
      {{1}, {{"Ann", "id1"}, {"Bob", "id9"}}},
  };
  for (const Case& c : cases) {
    table.selectedRows = c.selected;
    std::vector<PopupMenuItem>* items = popups.GetPopupMenuItems(ids);
    ASSERT_NE(items, nullptr);
    // Picks the last entry of whatever menu the selection gives. With no row or two rows selected
    // this must leave the table alone. With row 1 selected it is "id9", which replaces "id2".
    popups.OnPopupMenuCommand(ids, static_cast<int>(items->size()) - 1);
    // An entry chosen straight, whatever menu the selection would give.
    popups.InsertTablePickListChoice({Entry("id9", C::SetCell + 1)}, table, 0, "CAT_IMAGE_CREATORS_IDS");
    // The command holds the column as an offset, so SetCell + 1 writes to column 1. Called
    // directly, it has to respect the selection by itself, since no menu stands in front of it.
    EXPECT_EQ(table.rows, c.expected);
  }
  // Changing a table cell does not go through the field-edited notification.
  EXPECT_TRUE(dialog.edited.empty());
  // A column past the row is refused and the row stays.
  table.selectedRows = {0};
  // Offset 5 points past a row of two cells. The throw has to come before anything is written,
  // which the check of the row confirms.
  EXPECT_THROW(popups.InsertTablePickListChoice({Entry("x", C::SetCell + 5)}, table, 0, "CAT_IMAGE_CREATORS_IDS"),
               std::out_of_range);
  EXPECT_EQ(table.rows[0], (CIPTCTableField::Row{"Ann", "id1"}));
  // Index 0 is already out of range in an empty menu.
  EXPECT_THROW(popups.InsertTablePickListChoice({}, table, 0, "CAT_IMAGE_CREATORS_IDS"), std::out_of_range);
}

// The city and the created city use different category names in their Edit entries but reach the
// same list. "Camp A" is added through the first menu, so the second must offer to remove it
// instead of adding it again.
TEST(PickListCommands, MilitaryCityAndLocationCreatedCityShareOneList) {
  sktest::StartPickLists(true);
  Dialog dialog;
  IPTCDialogPopups popups(dialog);
  sktest::SetPickList("CAT_CITIES_MIL", {});
  dialog.m_cityEdit.text = "Camp A";
  const uint32_t city = IPTCPopupControlID(1, 0), createdCity = IPTCPopupControlID(56, 1);
  std::vector<PopupMenuItem>* items = popups.GetPopupMenuItems(city);
  // With an empty list the menu ends after Add and Edit, without a separator.
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[1].title, "Edit Bases/Locales...");
  popups.OnPopupMenuCommand(city, 0);
  dialog.m_locationCityEdit.text = "Camp A";
  items = popups.GetPopupMenuItems(createdCity);
  EXPECT_EQ((*items)[0].title, "Remove \"Camp A\"");
  EXPECT_EQ((*items)[1].title, "Edit Cities...");
  // Compares the pointers, not the values: both keys give the same list object, so a change made
  // under one key is seen under the other.
  EXPECT_EQ(CIPTCStationeryLists::GetList("CAT_CITIES"), CIPTCStationeryLists::GetList("CAT_CITIES_MIL"));
  // Copyright has no pop-up in military mode.
  EXPECT_EQ(popups.GetPopupMenuItems(IPTCPopupControlID(22, 0)), nullptr);
  EXPECT_EQ(popups.FieldOf(createdCity), &dialog.m_locationCityEdit);
  // Routing Destinations: two menus on one field.
  EXPECT_EQ(popups.FieldOf(IPTCPopupControlID(64, 0)), popups.FieldOf(IPTCPopupControlID(64, 1)));
  // The ids must differ although both lead to one field, because the id alone decides which of the
  // two menus is built.
  EXPECT_NE(IPTCPopupControlID(64, 0), IPTCPopupControlID(64, 1));
}

// A plain function pointer cannot capture anything, so the test steers the fake hook through this
// variable.
bool gChanged = true;
// Returns true whether or not it touched the text. The caller therefore cannot take the return
// value as proof of a change.
bool FakeKeywords(CIPTCBaseDialog&, std::string& text) {
  if (gChanged) text += ", added";
  return true;
}

TEST(PickListCommands, KeywordsHooksNotifyOnlyOnAChange) {
  sktest::StartPickLists();
  Dialog dialog;
  IPTCDialogPopups popups(dialog);
  dialog.m_keywordsEdit.text = "sky";
  popups.RunKeywordsForField();  // no dialog installed: logged, nothing changes
  EXPECT_EQ(dialog.m_keywordsEdit.text, "sky");
  // Static, because the program service is given the address and not a copy. The first entry is
  // null, and the other two share one fake, so the field command and the menu command can be
  // tested alike.
  static const IPTCPickListDialogServices dialogs{nullptr, &FakeKeywords, &FakeKeywords};
  sktest::SetProgramService(&ProgramServices::iptcPickListDialogs, &dialogs);
  gChanged = false;
  // The hook reports success but hands back "sky" unchanged, and that must not count as an edit.
  popups.RunKeywordsForField();
  EXPECT_TRUE(dialog.edited.empty());
  gChanged = true;
  const uint32_t keywords = IPTCPopupControlID(11, 0);
  std::vector<PopupMenuItem>* items = popups.GetPopupMenuItems(keywords);
  ASSERT_EQ((*items)[0].command, C::AddToList);  // "sky" is in no list
  // The menu is Add, Edit Keywords, Structured Keywords, so index 2 runs the hook. The changed
  // text "sky, added" is written to the field and notified once.
  ASSERT_EQ((*items)[2].command, C::StructuredKeywords);
  popups.OnPopupMenuCommand(keywords, 2);
  EXPECT_EQ(dialog.m_keywordsEdit.text, "sky, added");
  EXPECT_EQ(dialog.edited, std::vector<CIPTCEditField*>{&dialog.m_keywordsEdit});
  // Takes the service out again so that tests run later do not find the fake.
  sktest::SetProgramService(&ProgramServices::iptcPickListDialogs, nullptr);
}

// Pasting without a target must do nothing, both when no focusedField hook is set and when the
// hook returns null.
TEST(PickListCommands, PasteGoesToTheFocusedField) {
  sktest::StartPickLists();
  Dialog dialog;
  IPTCDialogPopups popups(dialog);
  popups.PasteText("x");  // no focused field
  CIPTCEditField* focused = nullptr;
  // Captures by reference, so assigning focused later changes what the hook returns.
  popups.focusedField = [&] { return focused; };
  popups.PasteText("x");
  focused = &dialog.m_headlineEdit;
  dialog.m_headlineEdit.text = "Head";
  popups.PasteText("line");
  EXPECT_EQ(dialog.m_headlineEdit.text, "Headline");
}

// A completion is the part still missing, not the whole value: "Be" finds "Berlin" first and gives
// "rlin". "Bern" is already complete, so it counts as found with nothing to add. An empty prefix
// matches nothing.
TEST(IPTCAutocomplete, CompletesFromTheFieldsOwnListWhenAsked) {
  sktest::StartPickLists();
  sktest::SetPickList("CAT_CITIES", {"Berlin", "Bern", "Zurich"});
  struct Case {
    bool fieldsOnly;
    std::string prefix;
    bool found;
    std::string completion;
  } cases[] = {
      {true, "Be", true, "rlin"}, {true, "Bern", true, ""}, {true, "", false, ""},
      {true, "Q", false, ""},     {false, "Be", false, ""},
  };
  for (const Case& c : cases) {
    GetAutocompleteSettings().iptcFieldsOnly = c.fieldsOnly;
    // The starting text shows whether a found match writes its completion, even when that
    // completion is empty.
    std::string completion = "unchanged";
    EXPECT_EQ(IPTCGetAutocompleteMatch("CAT_CITIES", c.prefix, completion), c.found) << c.prefix;
    if (c.found) {
      EXPECT_EQ(completion, c.completion) << c.prefix;
    }
    // The two sources exclude each other: general completion is on exactly when the fields' own
    // lists are not asked for.
    EXPECT_EQ(IPTCUseGeneralAutocomplete(), !c.fieldsOnly);
  }
  GetAutocompleteSettings().iptcFieldsOnly = true;
  // Matches are added behind what the vector already holds, in list order, so a caller who wants
  // just the new ones has to clear it first.
  std::vector<std::string> matches = {"kept"};
  EXPECT_TRUE(IPTCGetAutocompleteMatches("CAT_CITIES", "Be", matches));
  EXPECT_EQ(matches, (std::vector<std::string>{"kept", "Berlin", "Bern"}));
  EXPECT_FALSE(IPTCGetAutocompleteMatches("CAT_CITIES", "Q", matches));
  std::string completion;
  EXPECT_FALSE(IPTCGetAutocompleteMatch("CAT_NOTHING", "Be", completion));
  IPTCFieldAutocompleteHelper helper("CAT_CITIES");
  // The helper keeps the key and works without the first argument. "Ber" fits "Berlin" first,
  // which leaves "lin".
  EXPECT_TRUE(helper.CompletePartialWord(nullptr, "Ber", completion));
  EXPECT_EQ(completion, "lin");
  GetAutocompleteSettings().iptcFieldsOnly = false;
  // The helper was built while the setting was on, so this shows that it reads the setting at each
  // call and not when it is constructed.
  EXPECT_FALSE(helper.GetCompletions("Be", matches));
  EXPECT_TRUE(helper.UseGlobalAutocomplete());
}

}  // namespace
