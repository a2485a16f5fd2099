// Walks the lists behind the IPTC fields as a user does, from an IPTC Info window:
// City's pop-up, "Edit Cities...", a value typed, Add, OK, and the pick list holds
// it; Keywords' pop-up, "Edit Keywords...", a master keyword moved across, OK, and
// the field and the master list hold what the dialog showed.
#include <gtest/gtest.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/menu.h>
#include <gtkmm/treeview.h>

#include <string>
#include <vector>

#include "GtkTestSupport.h"
#include "IPTCDialogs/CIPTCHeadlessDialog.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "IPTCDialogs/IPTCPickListCommands.h"
#include "Metadata/IIMDataSets.h"
#include "ProgramServiceOverride.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/PickListEditorInstall.h"
#include "TestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// Copies the list, so the result does not depend on it afterwards. A missing list gives "<no
// list>", which keeps it apart from one that exists and is empty.
Strings Values(const std::string& key) {
  const IPTCPickList* list = CIPTCStationeryLists::GetList(key);
  return list ? Strings(list->begin(), list->end()) : Strings{"<no list>"};
}

// Searches depth first, the root included, and returns the first widget of type W that `match`
// accepts, or null. A derived class counts as a W because the test is a dynamic_cast. A `match`
// that refuses a widget makes the search go on into its children and then its siblings.
template <class W>
W* Find(Gtk::Widget* root, const std::function<bool(W&)>& match = [](W&) { return true; }) {
  if (!root) return nullptr;
  if (auto* w = dynamic_cast<W*>(root); w && match(*w)) return w;
  auto* container = dynamic_cast<Gtk::Container*>(root);
  if (!container) return nullptr;
  for (Gtk::Widget* child : container->get_children())
    if (W* found = Find<W>(child, match)) return found;
  return nullptr;
}

// The tree views of a window in their order in the layout.
std::vector<Gtk::TreeView*> Tables(Gtk::Widget* root) {
  std::vector<Gtk::TreeView*> out;
  // The callback refuses each tree view after noting it, so Find does not stop at the first one
  // and walks the whole layout. Its null result is of no use here.
  Find<Gtk::TreeView>(root, [&](Gtk::TreeView& t) {
    out.push_back(&t);
    return false;
  });
  return out;
}

void SelectRow(Gtk::TreeView& table, int row) {
  Gtk::TreeModel::Path path;
  path.push_back(row);
  // In a list that allows several selected rows, select() adds to the selection, so the old one is
  // cleared first.
  table.get_selection()->unselect_all();
  table.get_selection()->select(path);
}

class PickListEditorWalkTest : public sktest::GtkReady, public testing::Test {
 protected:
  void SetUp() override {
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    sktest::SetProgramService(&ProgramServices::iptcPickListDialogs, &IPTCListEditorDialogs());
    CPreferences::GetPreferences();
    CIPTCStationeryLists::InitializeIPTCStationeryLists();
    m_separator = IPTCSetFieldSeparator(',');
  }
  void TearDown() override {
    IPTCSetFieldSeparator(m_separator);
    sktest::SetProgramService(&ProgramServices::iptcPickListDialogs, nullptr);
    CIPTCStationeryLists::SaveAndRelease();
  }

  // Opens the window's pop-up of the row and activates its entry `title`, with
  // `inner` run on the modal window that entry opens.
  void ChooseInPopup(IPTCDialogWindow& window, int row, const std::string& title,
                     std::function<void(Gtk::Window&)> inner) {
    // Call this while the window's modal loop runs, as from the action given to Run. `title` must
    // equal the entry's whole label, dots included.
    PopupMenuButton* popup = window.PopupButton(IPTCPopupControlID(row, 0));
    ASSERT_NE(popup, nullptr);
    popup->Button().set_active(true);
    sktest::PumpEvents(50);
    Gtk::MenuItem* item = nullptr;
    for (Gtk::Widget* child : popup->Menu().get_children())
      if (auto* i = dynamic_cast<Gtk::MenuItem*>(child); i && i->get_label() == title) item = i;
    // The menu is closed before the assertion and before the entry opens its window, so its grab
    // does not outlive this step.
    popup->Menu().popdown();
    ASSERT_NE(item, nullptr) << title;
    bool shown = false;
    sktest::WhenModal(
        [&](Gtk::Window& w) {
          shown = true;
          sktest::PumpEvents(20);
          inner(w);
        },
        60000, 2);
    // Returns after the opened window has closed. That is why `shown` can be tested on the next
    // line, and why the callback may hold references to locals.
    item->activate();
    EXPECT_TRUE(shown);
  }

  // RunModal blocks, so the action is registered first and runs from inside the modal loop. It
  // must have closed any window it opened by the time it returns.
  void Run(IPTCDialogWindow& window, std::function<void(Gtk::Window&)> action) {
    ASSERT_TRUE(window.Loaded());
    sktest::WhenModal([&](Gtk::Window& shown) {
      sktest::PumpEvents(50);
      action(shown);
      // A failed ASSERT inside `action` returns from `action` alone, so the window is still ended
      // here and RunModal does not hang.
      window.EndDialog(1);
    });
    EXPECT_EQ(window.RunModal(), 1);
  }
  char m_separator = ',';
};

TEST_F(PickListEditorWalkTest, EditCitiesAddsTheTypedCityAndOKKeepsIt) {
  // Starting from a known list makes the row numbers and the final comparison below exact.
  CIPTCStationeryLists::ClearList("CAT_CITIES");
  CIPTCStationeryLists::AddToList("Paris", "CAT_CITIES");
  CIPTCHeadlessDialog dialog(SettingsStore::Current(), false);
  dialog.OnInitDialog();
  IPTCDialogWindow window(dialog, false);
  Run(window, [&](Gtk::Window&) {
    ChooseInPopup(window, 1, "Edit Cities...", [&](Gtk::Window& editor) {
      auto* combo = Find<Gtk::ComboBoxText>(&editor);
      auto* edit = Find<Gtk::Entry>(&editor);
      Gtk::Button* add = sktest::FindButton(&editor, "Add");
      Gtk::Button* change = sktest::FindButton(&editor, "Change");
      ASSERT_TRUE(combo && edit && add && change);
      EXPECT_EQ(combo->get_active_text(), "Cities");
      EXPECT_EQ(edit, editor.get_focus());
      EXPECT_FALSE(add->get_sensitive());
      // The blanks around the text are ignored, so this counts as the "Paris" already in the list
      // and Add stays off.
      edit->set_text(" Paris ");
      EXPECT_FALSE(add->get_sensitive());
      edit->set_text("Lyon");
      EXPECT_TRUE(add->get_sensitive());
      add->clicked();
      EXPECT_EQ(edit->get_text(), "");
      // A selected row fills the edit; emptying it keeps Change off.
      std::vector<Gtk::TreeView*> tables = Tables(&editor);
      ASSERT_EQ(tables.size(), 1u);
      EXPECT_EQ(tables[0]->get_model()->children().size(), 2u);
      // The list is kept sorted: "Lyon" went in before "Paris", which moved from row 0 to row 1.
      SelectRow(*tables[0], 1);
      EXPECT_EQ(edit->get_text(), "Paris");
      edit->set_text("");
      EXPECT_FALSE(change->get_sensitive());
      // Return with nothing to add presses OK.
      edit->activate();
      sktest::PumpEvents(20);
    });
  });
  // Read after both windows have closed, so it shows what OK stored and not what the editor
  // displayed.
  EXPECT_EQ(Values("CAT_CITIES"), (Strings{"Lyon", "Paris"}));
}

TEST_F(PickListEditorWalkTest, EditKeywordsMovesAMasterKeywordIntoTheField) {
  CIPTCStationeryLists::ClearList("CAT_KEYWORDS");
  CIPTCStationeryLists::AddToList("harbour", "CAT_KEYWORDS");
  CIPTCStationeryLists::AddToList("sea", "CAT_KEYWORDS");
  CIPTCHeadlessDialog dialog(SettingsStore::Current(), false);
  dialog.OnInitDialog();
  // Two spellings that differ in case alone. The dialog shows them as the single row expected
  // below, and the first spelling, "boat", survives into the field.
  dialog.m_keywordsEdit.text = "boat,Boat";
  IPTCDialogWindow window(dialog, false);
  Run(window, [&](Gtk::Window&) {
    ChooseInPopup(window, 11, "Edit Keywords...", [&](Gtk::Window& keywords) {
      std::vector<Gtk::TreeView*> tables = Tables(&keywords);
      ASSERT_EQ(tables.size(), 2u);
      Gtk::TreeView& current = *tables[0];
      Gtk::TreeView& master = *tables[1];
      EXPECT_EQ(current.get_model()->children().size(), 1u);
      Gtk::Button* toCurrent = sktest::FindButton(&keywords, "<<");
      ASSERT_NE(toCurrent, nullptr);
      // Nothing is selected in the master list yet, so there is nothing to copy across.
      EXPECT_FALSE(toCurrent->get_sensitive());
      // Row 0 is "harbour" and row 1 is "sea". SelectRow raises the selection's change signal
      // directly, so the button's state can be checked without pumping events.
      SelectRow(master, 1);
      EXPECT_TRUE(toCurrent->get_sensitive());
      toCurrent->clicked();
      EXPECT_EQ(current.get_model()->children().size(), 2u);
      // A keyword added on the master side reaches the pick list on OK.
      std::vector<Gtk::Entry*> edits;
      // Refusing each entry collects them all in layout order, as Tables does for the lists.
      Find<Gtk::Entry>(&keywords, [&](Gtk::Entry& e) {
        edits.push_back(&e);
        return false;
      });
      ASSERT_EQ(edits.size(), 2u);
      edits[1]->set_text("gull");
      edits[1]->activate();  // Return: Add is the default button
      sktest::PumpEvents(20);
      EXPECT_EQ(master.get_model()->children().size(), 3u);
      sktest::ClickButton(keywords, "OK");
      sktest::PumpEvents(20);
    });
    // Checked while the IPTC Info window is still open: the field is updated when the Keywords
    // window closes, not when the outer dialog ends.
    EXPECT_EQ(dialog.m_keywordsEdit.text, "boat, sea");
  });
  // "gull" was sorted to the front, and "sea" is still here because moving it across left the
  // master list as it was.
  EXPECT_EQ(Values("CAT_KEYWORDS"), (Strings{"gull", "harbour", "sea"}));
}

// Opening the Keywords dialog splits the field and drops duplicates regardless of case, and Cancel
// writes that form back: "a,b,A" becomes a and b, since A repeats a, joined as "a, b".
TEST_F(PickListEditorWalkTest, CancelInTheKeywordsDialogStillNormalisesTheField) {
  CIPTCHeadlessDialog dialog(SettingsStore::Current(), false);
  dialog.OnInitDialog();
  dialog.m_keywordsEdit.text = "a,b,A";
  IPTCDialogWindow window(dialog, false);
  Run(window, [&](Gtk::Window&) {
    ChooseInPopup(window, 11, "Edit Keywords...", [&](Gtk::Window& keywords) {
      sktest::ClickButton(keywords, "Cancel");
      sktest::PumpEvents(20);
    });
    EXPECT_EQ(dialog.m_keywordsEdit.text, "a, b");
  });
}

}  // namespace
