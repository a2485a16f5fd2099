// The snapshot button and its name dialog, and the pull-down pop-up button: the
// menu entries, what each command does, the name dialog's cleaning and OK button,
// and the pop-up's entry indices.
#include <gtest/gtest.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/box.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/separatormenuitem.h>

#include <filesystem>
#include <map>

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/XMLDocument.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CPopupMenuButton.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/SKFrameworkLogSink.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SnapshotNameDialog.h"
#include "TestSupport.h"
#include "Foundation/ScopedProgramService.h"

namespace {

// Keeps one value, saved as <Settings><Value>…</Value></Settings>.
class TestHandler : public SnapshotMenuHandler {
 public:
  // The counter goes up as soon as the handler is reached, so a test can tell a document that was
  // rejected earlier from one that was handed over.
  bool LoadSnapshot(XMLDocument& document, int) override {
    ++loads;
    value = XMLDocument::GetContent(document.FindChild(document.GetRootElement(), "Value"));
    return true;
  }
  bool SaveSnapshot(XMLDocument& document, int) override {
    // Returns false before a root element is made, which stands for a handler that cannot produce
    // its data.
    if (!canCreate) return false;
    document.AddTextChild(document.CreateRootElement("Settings"), "Value", value);
    return true;
  }
  std::string GetSnapshotTitle() override { return title; }
  void SetSnapshotTitle(const std::string& t) override { title = t; }
  bool CanSaveSnapshots() override { return canSave; }
  bool HasBuiltInSnapshots(int) override { return !builtInNames.empty(); }
  void GetBuiltInSnapshotNames(int, std::vector<std::string>& names) override { names = builtInNames; }
  void GetBuiltInSnapshot(int, const std::string& name, std::string& xml) override { xml = builtIns[name]; }

  // A loaded or saved snapshot replaces what follows " : ", so "Rename : old" becomes "Rename :
  // new" after loading new.
  std::string value, title = "Rename : old";
  bool canSave = true, canCreate = true;
  int loads = 0;
  std::vector<std::string> builtInNames;
  std::map<std::string, std::string> builtIns;
};

// Stands in for the dialogs, the Alt key, the file manager and the beep. It answers from preset
// fields and records what it was asked, so no window opens while it is installed.
class FakeServices : public SnapshotMenuServices {
 public:
  // Takes its answers from the front of names, one for each call. An empty queue answers "", which
  // is also what the real dialog returns on Cancel.
  std::string RunNameDialog(const std::string&, const std::string& initialName, CWnd*) override {
    asked.push_back(initialName);
    if (names.empty()) return "";
    std::string name = names.front();
    names.erase(names.begin());
    return name;
  }
  bool IsOptionKeyDown() override { return option; }
  void RevealPath(const std::string& path) override { revealed.push_back(path); }
  void Beep() override { ++beeps; }
  int MessageBox(const std::string& text, int) override {
    messages.push_back(text);
    return answer;
  }
  std::vector<std::string> names, asked, revealed, messages;
  bool option = false;
  // 6 is the Yes answer and 7 is No, as the saving test uses them; Yes is the default here.
  int beeps = 0, answer = 6;
};

class SnapshotMenuButtonTest : public sktest::GtkReady, public testing::Test {
 protected:
  // The button is put in a shown window first, then attached, and only then is the handler set,
  // because building the menu asks the handler what it offers.
  void SetUp() override {
    window.add(box);
    box.add(button);
    window.show_all();
    snapshot.Attach(SKNativeObject(&button));
    snapshot.SetSnapshotHandler(&handler, nullptr);
  }
  // A folder of its own under the preferences folder.
  std::string UseFolder() {
    // The counter is static, so it runs on across tests: the first call uses SnapTest1, the next
    // SnapTest2. Within one run no test therefore sees the files of another.
    static int n = 0;
    const std::string name = "SnapTest" + std::to_string(++n);
    snapshot.SetSnapshotFolder(name);
    // The trailing slash is part of the result, as it is in m_folder, so file names can be
    // appended directly.
    return AppUtils::GetPreferencesFolderPath() + name + "/";
  }
  // Finds an entry by its exact title, brackets included for built-ins. The pointer leads into
  // m_items, so look the entry up again after the menu has been rebuilt instead of keeping it.
  const SnapshotMenuItem* Item(const std::string& title) {
    for (const SnapshotMenuItem& item : snapshot.m_items)
      if (item.title == title) return &item;
    return nullptr;
  }

  Gtk::Window window;
  Gtk::Box box;
  Gtk::Button button{"Snapshots"};
  // Declared after button, so it is destroyed first, while the button it is attached to still
  // exists.
  CSnapshotMenuButton snapshot;
  TestHandler handler;
  FakeServices services;
};

TEST_F(SnapshotMenuButtonTest, FolderIsMadeOnceAndTheButtonFollowsIt) {
  ScopedProgramService fake(&ProgramServices::snapshotMenus, &services);
  const std::string folder = UseFolder();
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(snapshot.m_folder, folder);
  EXPECT_TRUE(button.is_sensitive());
  const int builds = snapshot.BuildCount();
  // The folder path ends in a slash, so parent_path() only strips that slash and filename() gives
  // back the bare name, such as SnapTest1. Setting the same folder again must not rebuild the
  // menu.
  snapshot.SetSnapshotFolder(std::filesystem::path(folder).parent_path().filename().string());
  EXPECT_EQ(snapshot.BuildCount(), builds);

  // A file where the folder should be: logged, disabled, the old folder kept.
  sktest::WriteFile(AppUtils::GetPreferencesFolderPath() + "Blocked", "x");
  // The captured lines are shared by all tests, so older ones are dropped to keep them from
  // satisfying the check below.
  sktest::LogCapture::Lines().clear();
  SKSetFrameworkLogSink(&sktest::LogCapture::Sink);
  snapshot.SetSnapshotFolder("Blocked");
  SKSetFrameworkLogSink(nullptr);
  EXPECT_TRUE(sktest::LogCapture::Contains("Unable to build directory path \"" + AppUtils::GetPreferencesFolderPath() +
                                           "Blocked/\" for snapshot button"));
  EXPECT_FALSE(button.is_sensitive());
  EXPECT_EQ(snapshot.m_folder, folder);
}

TEST_F(SnapshotMenuButtonTest, ChoosingEntries) {
  ScopedProgramService fake(&ProgramServices::snapshotMenus, &services);
  const std::string folder = UseFolder();
  sktest::WriteFile(folder + "new.snap", "<Settings><Value>from file</Value></Settings>");
  sktest::WriteFile(folder + "broken.snap", "not xml at all");
  handler.builtInNames = {"Good", "Bad"};
  handler.builtIns = {{"Good", "<Settings><Value>built in</Value></Settings>"}, {"Bad", "<oops"}};
  // Setting the folder has already built the menu, before these files and built-ins existed, so it
  // has to be built again for Item to find them.
  snapshot.BuildMenu();

  // Alt on a file shows it in the file manager and loads nothing.
  services.option = true;
  snapshot.OnMenuItemChosen(*Item("new"));
  // The entry's title is the file name without .snap; the full path is put together again from the
  // folder.
  EXPECT_EQ(services.revealed, std::vector<std::string>{folder + "new.snap"});
  // Alt on a built-in only beeps.
  snapshot.OnMenuItemChosen(*Item("[Good]"));
  EXPECT_EQ(services.beeps, 1);
  EXPECT_EQ(handler.loads, 0);
  EXPECT_EQ(handler.title, "Rename : old");

  services.option = false;
  snapshot.OnMenuItemChosen(*Item("new"));
  EXPECT_EQ(handler.value, "from file");
  EXPECT_EQ(handler.title, "Rename : new");
  snapshot.OnMenuItemChosen(*Item("[Good]"));
  EXPECT_EQ(handler.value, "built in");
  // The brackets belong to the menu title only. The handler is asked for "Good", and that plain
  // name goes into the title.
  EXPECT_EQ(handler.title, "Rename : Good");
  EXPECT_TRUE(services.messages.empty());

  snapshot.OnMenuItemChosen(*Item("broken"));
  snapshot.OnMenuItemChosen(*Item("[Bad]"));
  EXPECT_EQ(services.messages, (std::vector<std::string>{"Error loading snapshot.", "Error loading built-in snapshot."}));
  // Two loads for four choices: the malformed file and the malformed built-in fail as XML before
  // LoadSnapshot is called, so the handler's value and title stay as the last good load left them.
  EXPECT_EQ(handler.loads, 2);
  EXPECT_EQ(handler.title, "Rename : Good");
}

TEST_F(SnapshotMenuButtonTest, NoSettingsFoundDoesNothing) {
  ScopedProgramService fake(&ProgramServices::snapshotMenus, &services);
  // Has to be set before UseFolder, which builds the menu. With nothing to save, no files and no
  // built-ins, just the placeholder entry is left.
  handler.canSave = false;
  UseFolder();
  ASSERT_EQ(snapshot.m_items.size(), 1u);
  EXPECT_EQ(snapshot.m_items[0].title, "No settings found");
  // The placeholder is an ordinary item in the list, so choosing it must neither open the name
  // dialog nor try to load a file called "No settings found".
  snapshot.OnMenuItemChosen(snapshot.m_items[0]);
  EXPECT_TRUE(services.asked.empty());
  EXPECT_TRUE(services.messages.empty());
  EXPECT_EQ(handler.loads, 0);
}

TEST_F(SnapshotMenuButtonTest, SavingAsksBeforeReplacing) {
  ScopedProgramService fake(&ProgramServices::snapshotMenus, &services);
  const std::string folder = UseFolder();
  handler.value = "first";
  // The fake dialog returns the slash untouched, so this shows that saving cleans the name itself
  // and does not rely on the dialog having done so. Both the file and the title get "my-set".
  services.names = {"my/set"};
  snapshot.OnMenuItemChosen(*Item("Save..."));
  EXPECT_EQ(sktest::ReadFile(folder + "my-set.snap").find("first") != std::string::npos, true);
  EXPECT_EQ(handler.title, "Rename : my-set");
  // The entry was not there before, so finding it shows that saving rebuilt the menu.
  ASSERT_NE(Item("my-set"), nullptr);

  // No: the dialog comes back with the refused name; then a new name is written.
  handler.value = "second";
  services.names = {"my-set", "other"};
  services.answer = 7;
  snapshot.SaveSnapshot();
  // The first "" comes from the Save... entry above, the second opens this save, and "my-set" is
  // the refused name offered again after No.
  EXPECT_EQ(services.asked, (std::vector<std::string>{"", "", "my-set"}));
  EXPECT_EQ(services.messages, std::vector<std::string>{"A snapshot with that name already exists, replace it?"});
  // Answering No must leave the old contents alone, and the second value goes to the other name.
  EXPECT_NE(sktest::ReadFile(folder + "my-set.snap").find("first"), std::string::npos);
  EXPECT_NE(sktest::ReadFile(folder + "other.snap").find("second"), std::string::npos);

  // Yes overwrites.
  services.names = {"my-set"};
  services.answer = 6;
  snapshot.SaveSnapshot();
  EXPECT_NE(sktest::ReadFile(folder + "my-set.snap").find("second"), std::string::npos);

  // Cancel writes nothing; a refusing handler writes nothing and says so.
  services.names = {};
  // An empty queue makes the dialog answer "", so the save ends before anything is written.
  snapshot.SaveSnapshot();
  handler.canCreate = false;
  services.names = {"refused"};
  // The replace question has been asked twice by now, so the list is emptied to leave just the
  // handler's refusal to compare.
  services.messages.clear();
  snapshot.SaveSnapshot();
  EXPECT_EQ(services.messages, std::vector<std::string>{"The snapshot data was unable to be created."});
  EXPECT_FALSE(std::filesystem::exists(folder + "refused.snap"));
  // my-set and other are the two files; neither the cancelled nor the refused save left one
  // behind.
  EXPECT_EQ(ListSnapshotFiles(folder).size(), 2u);
}

// Installs no fake services, so the real name dialog opens here and the whole path is covered:
// click, menu, dialog, file, and loading back.
TEST_F(SnapshotMenuButtonTest, ClickShowsTheMenuAndSavesThroughTheNameDialog) {
  const std::string folder = UseFolder();
  handler.value = "kept";
  button.clicked();
  // The menu is mapped by the event loop, so events have to run before its state is checked.
  sktest::PumpEvents(50);
  Gtk::Menu& menu = snapshot.Native()->Menu();
  ASSERT_TRUE(menu.get_mapped());
  std::vector<Gtk::Widget*> entries = menu.get_children();
  // The folder is still empty, so there is just Save... and no separator below it.
  ASSERT_EQ(entries.size(), 1u);
  auto* save = dynamic_cast<Gtk::MenuItem*>(entries[0]);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->get_label(), "Save...");
  menu.deactivate();

  // Has to be set up before activate(), which opens a modal dialog and does not return until that
  // closes. The function runs inside the dialog's own event loop.
  sktest::WhenModal([](Gtk::Window& w) {
    auto* entry = dynamic_cast<Gtk::Entry*>(SKFindWidgetWithTag(&w, CSnapshotNameDialog::kNameEditID));
    ASSERT_NE(entry, nullptr);
    // Key presses go to the focused widget, so the entry has to have the focus first.
    entry->grab_focus();
    for (guint key : {GDK_KEY_a, GDK_KEY_slash, GDK_KEY_b}) sktest::PressKey(w, key);
    EXPECT_EQ(entry->get_text(), "a-b");
    sktest::ClickButton(w, "OK");
  });
  save->activate();
  ASSERT_TRUE(std::filesystem::exists(folder + "a-b.snap"));

  // Changes the value in memory, so that "kept" can only come back from the file.
  handler.value = "changed";
  button.clicked();
  sktest::PumpEvents(50);
  // The entries are fetched anew because the second click rebuilt the menu. It now holds Save...,
  // a separator and the saved name.
  entries = menu.get_children();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_NE(dynamic_cast<Gtk::SeparatorMenuItem*>(entries[1]), nullptr);
  auto* load = dynamic_cast<Gtk::MenuItem*>(entries[2]);
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->get_label(), "a-b");
  menu.deactivate();
  load->activate();
  EXPECT_EQ(handler.value, "kept");
  EXPECT_EQ(handler.title, "Rename : a-b");
}

// ---- the name dialog

Gtk::Entry* NameEntry(Gtk::Window& w) {
  // Gives null both when no widget has the tag and when the one found is not an entry, so callers
  // check it once.
  return dynamic_cast<Gtk::Entry*>(SKFindWidgetWithTag(&w, CSnapshotNameDialog::kNameEditID));
}

TEST_F(SnapshotMenuButtonTest, NameDialogCleansAsTypedAndGuardsOK) {
  const std::string folder = sktest::MakeTempDir("names") + "/";
  sktest::WriteFile(folder + "Agency.snap", "<r/>");
  sktest::WriteFile(folder + "Staff.snap", "<r/>");
  // A name that starts with a dot is not offered in the list, although it ends in .snap.
  sktest::WriteFile(folder + ".hidden.snap", "<r/>");
  sktest::WhenModal([](Gtk::Window& w) {
    Gtk::Entry* entry = NameEntry(w);
    ASSERT_NE(entry, nullptr);
    Gtk::Button* ok = sktest::FindButton(&w, "OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(entry->get_text(), "start");
    EXPECT_FALSE(ok->is_sensitive());  // even with a name given
    auto* combo = dynamic_cast<Gtk::ComboBoxText*>(SKFindWidgetWithTag(&w, CSnapshotNameDialog::kNamesComboID));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->get_active_row_number(), 0);
    std::vector<std::string> listed;
    // Row 0 is already active when the dialog opens, and choosing it again would change nothing
    // and send no signal. Going to row 1 first makes both steps real changes that fill the entry.
    for (int i : {1, 0}) {
      combo->set_active(i);
      listed.push_back(entry->get_text());
    }
    // Sorted because the test does not depend on the order in which the folder's files are listed.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Agency", "Staff"}));
    EXPECT_TRUE(ok->is_sensitive());

    // Typed, pasted and leading characters that cannot stand in a file name.
    struct Case {
      const char* before;
      int at;
      const char* inserted;
      const char* after;
      int caret;
    };
    // Each refused character becomes one "-", so the length stays the same: "x\ny" inserted at 1
    // in "ab" gives "ax-yb" with the caret at 1 + 3 = 4. Positions count characters and not bytes,
    // which the accented row shows: three characters take five bytes, and the caret ends at 4. A
    // dot is replaced only at the start, so "a.b" stays.
    for (const Case& c : {Case{"abcd", 2, "/", "ab-cd", 3}, Case{"abc", 0, ".", "-abc", 1},
                          Case{"ab", 1, "x\ny", "ax-yb", 4}, Case{"ab", 2, "\t", "ab-", 3},
                          Case{"kůň", 3, ":", "kůň-", 4}, Case{"a.b", 0, "", "a.b", 0}}) {
      entry->set_text(c.before);
      entry->set_position(c.at);
      if (*c.inserted) {
        // As typing and pasting do: insert at the caret, then move past the text.
        int position = c.at;
        // The position is passed by reference and GTK moves it past the inserted text, so it can
        // be given straight to set_position.
        entry->insert_text(c.inserted, -1, position);
        entry->set_position(position);
      }
      EXPECT_EQ(entry->get_text(), c.after) << c.before;
      EXPECT_EQ(entry->get_position(), c.caret) << c.before;
    }
    // Removing the first character of "a.b" leaves a leading dot, which goes too.
    entry->delete_text(0, 1);
    EXPECT_EQ(entry->get_text(), "-b");
    entry->set_text("");
    EXPECT_FALSE(ok->is_sensitive());
    entry->set_text("x");
    EXPECT_TRUE(ok->is_sensitive());
    sktest::ClickButton(w, "Cancel");
  });
  // Cancel returns an empty name even though the entry still holds "x" and OK was enabled.
  EXPECT_EQ(RunSnapshotNameDialog(folder, "start", nullptr), "");

  sktest::WhenModal([](Gtk::Window& w) {
    EXPECT_EQ(SKFindWidgetWithTag(&w, CSnapshotNameDialog::kNamesComboID) != nullptr, true);
    auto* combo = dynamic_cast<Gtk::ComboBoxText*>(SKFindWidgetWithTag(&w, CSnapshotNameDialog::kNamesComboID));
    // -1 is GTK's value for no active row.
    EXPECT_EQ(combo->get_active_row_number(), -1);  // nothing to list
    NameEntry(w)->set_text("../up");
    sktest::ClickButton(w, "OK");
  });
  // Traced through "../up": the leading dot becomes "-", the second dot is no longer first and
  // stays, and the slash becomes "-", giving "-.-up".
  EXPECT_EQ(RunSnapshotNameDialog(sktest::MakeTempDir("empty") + "/", "", nullptr), "-.-up");
}

// ---- the pop-up menu button

class TestPopupHandler : public PopupMenuHandler {
 public:
  // The vector stays owned by the handler and the caller gets a pointer to it, so it has to
  // outlive the call. The request is recorded even when the answer is null.
  std::vector<PopupMenuItem>* GetPopupMenuItems(uint32_t commandID) override {
    asked.push_back(commandID);
    return answerNull ? nullptr : &items;
  }
  void OnPopupMenuCommand(uint32_t commandID, int index) override { chosen.emplace_back(commandID, index); }
  std::vector<PopupMenuItem> items;
  bool answerNull = false;
  std::vector<uint32_t> asked;
  std::vector<std::pair<uint32_t, int>> chosen;
};

PopupMenuItem Entry(const std::string& title, bool marked = false) {
  PopupMenuItem item;
  item.title = title;
  item.marked = marked;
  return item;
}

PopupMenuItem Line() {
  PopupMenuItem item;
  item.separator = true;
  return item;
}

TEST_F(SnapshotMenuButtonTest, PopupFillsItsMenuAsItOpens) {
  Gtk::MenuButton pull;
  box.add(pull);
  pull.show();
  CPopupMenuButton popup;
  TestPopupHandler popupHandler;
  // Native() is checked after this call because the menu belongs to the attached side of the
  // button.
  popup.Attach(SKNativeObject(&pull));
  popup.m_handler = &popupHandler;
  popup.m_commandID = 1056;
  ASSERT_NE(popup.Native(), nullptr);
  Gtk::Menu& menu = popup.Native()->Menu();

  // The items are asked for when the menu opens, so they are set before the click. The byte \xff
  // is never valid in UTF-8, which GTK requires for labels, and it must come out as "?".
  popupHandler.items = {Line(), Line(), Entry("c"), Entry("m", true), Entry("bad \xff title")};
  pull.clicked();
  sktest::PumpEvents(50);
  EXPECT_TRUE(menu.get_mapped());
  EXPECT_EQ(popupHandler.asked, std::vector<uint32_t>{1056});
  std::vector<Gtk::Widget*> entries = menu.get_children();
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_NE(dynamic_cast<Gtk::SeparatorMenuItem*>(entries[0]), nullptr);
  EXPECT_NE(dynamic_cast<Gtk::SeparatorMenuItem*>(entries[1]), nullptr);
  auto* marked = dynamic_cast<Gtk::CheckMenuItem*>(entries[3]);
  ASSERT_NE(marked, nullptr);
  EXPECT_TRUE(marked->get_active());
  // CheckMenuItem derives from MenuItem, so the failed cast is what shows that an unmarked entry
  // is a plain item.
  EXPECT_EQ(dynamic_cast<Gtk::CheckMenuItem*>(entries[2]), nullptr);
  EXPECT_EQ(dynamic_cast<Gtk::MenuItem*>(entries[4])->get_label(), "bad ? title");
  // The third entry, behind two separators, is index 2; the marked one keeps 3.
  dynamic_cast<Gtk::MenuItem*>(entries[2])->activate();
  dynamic_cast<Gtk::MenuItem*>(entries[3])->activate();
  dynamic_cast<Gtk::MenuItem*>(entries[4])->activate();
  EXPECT_EQ(popupHandler.chosen, (std::vector<std::pair<uint32_t, int>>{{1056, 2}, {1056, 3}, {1056, 4}}));
  menu.deactivate();
  // A MenuButton is a toggle button, so it has to come back up when its menu closes; otherwise the
  // next click would close instead of open.
  EXPECT_FALSE(pull.get_active());

  // Null keeps the last menu; an empty answer shows no entries.
  popupHandler.answerNull = true;
  pull.clicked();
  sktest::PumpEvents(20);
  EXPECT_EQ(menu.get_children().size(), 5u);
  menu.deactivate();
  popupHandler.answerNull = false;
  popupHandler.items.clear();
  pull.clicked();
  sktest::PumpEvents(20);
  EXPECT_TRUE(menu.get_children().empty());
  menu.deactivate();
  // One request for each of the three openings, the one answered with null included.
  EXPECT_EQ(popupHandler.asked.size(), 3u);
}

}  // namespace
