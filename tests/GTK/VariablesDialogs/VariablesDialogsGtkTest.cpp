// The variables dialogs on screen: each loads its window, shows the current
// values, OK stores and Cancel leaves everything as it was; the field tracker
// offers completions for the word before the cursor.
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

#include "Foundation/MessageBoxQueue.h"
#include "GtkTestSupport.h"
#include "tests/support/AutocompleteTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAutocomplete.h"
#include "Source_GTK/Framework/SKEditServices.h"
#include "Source_GTK/Framework/SKNative.h"
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>

#include "Source_GTK/VariablesDialogs/AutocompleteSettingsDialogController.h"
#include "Source_GTK/VariablesDialogs/CodeReplacementDialogController.h"
#include "Source_GTK/VariablesDialogs/EditServicesInstall.h"
#include "Source_GTK/VariablesDialogs/SetSequenceDialogController.h"
#include "Source_GTK/VariablesDialogs/TextFieldChangeTracker.h"
#include "Source_GTK/VariablesDialogs/TextViewChangeTracker.h"
#include "Source_GTK/VariablesDialogs/UserClientVariablesDialogController.h"
#include "TestSupport.h"
#include "Variables/Autocomplete.h"
#include "Variables/CSequence.h"
#include "Variables/CodeReplacement.h"

namespace {

// The cast gives null when the tagged widget is not an entry, so a test that asserts on the result
// catches a wrong tag as well as a wrong widget type.
Gtk::Entry* EntryWithTag(Gtk::Window& window, int tag) {
  return dynamic_cast<Gtk::Entry*>(SKFindWidgetWithTag(&window, tag));
}

class VariablesDialogsGtkTest : public sktest::GtkReady, public testing::Test {
 protected:
  // Completions from a word file only (Prague, prairie, Prater) after two typed characters.
  static AutocompleteSettings& CompleteFromWordFile() { return sktest::CompleteFromWords("Prague\nprairie\nPrater\n"); }

  // The fixture has no SetUp or TearDown of its own, so what a test stores here can still be there
  // for the next one. A test therefore sets the keys it depends on first.
  CPreferences* prefs = CPreferences::GetPreferences();
};

TEST_F(VariablesDialogsGtkTest, SetSequenceShowsConfirmsAndCancels) {
  prefs->SetString("SequenceString", "CD_0457");
  prefs->SetStringArray("SequenceMenu", {});
  // The global sequence is read from the preference, so this has to follow the SetString above;
  // otherwise the dialog would open with the text of an earlier test.
  CSequence::InitGlobalSequence();

  // Cancel after typing leaves the sequence alone.
  sktest::WhenModal([](Gtk::Window& w) {
    Gtk::Entry* entry = EntryWithTag(w, SetSequenceDialog::kSequenceEditID);
    // Inside the lambda a failed ASSERT leaves only the lambda, not the test. It keeps the lines
    // below from using a null entry.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->get_text(), "CD_0457");
    entry->set_text("Z_9");
    sktest::ClickButton(w, "Cancel");
  });
  RunSetSequenceDialog(nullptr);
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "CD_0457");

  // OK on a text without digits stays open; reset then OK stores number 1.
  sktest::WhenModal([](Gtk::Window& w) {
    Gtk::Entry* entry = EntryWithTag(w, SetSequenceDialog::kSequenceEditID);
    ASSERT_NE(entry, nullptr);
    entry->set_text("Roll");
    sktest::ClickButton(w, "OK");
    EXPECT_TRUE(w.get_visible());
    // The reset keeps the width of the number: the two digits 57 become 01, not 1, and the text
    // before them stays.
    entry->set_text("Roll_57");
    sktest::ClickButton(w, "Reset to 1");
    EXPECT_EQ(entry->get_text(), "Roll_01");
    sktest::ClickButton(w, "OK");
  });
  RunSetSequenceDialog(nullptr);
  // OK has to reach two places: the live global sequence and the stored preference, which
  // InitGlobalSequence reads.
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "Roll_01");
  EXPECT_EQ(prefs->GetString("SequenceString", ""), "Roll_01");
}

// The dialog is hidden before OnDestroy saves its corner; the corner it had on screen
// is the one kept.
TEST_F(VariablesDialogsGtkTest, SetSequenceReopensWhereItWasClosed) {
  prefs->SetString("SequenceString", "CD_0457");
  CSequence::InitGlobalSequence();
  sktest::WhenModal([](Gtk::Window& w) {
    w.move(330, 210);
    // A window manager carries out a move asynchronously. Running the event loop for a while lets
    // the new position arrive before OK closes the window and the corner is saved.
    sktest::PumpEvents(200);
    sktest::ClickButton(w, "OK");
  });
  RunSetSequenceDialog(nullptr);
  // The corner is stored as one text, x first, then a comma, a space and y.
  EXPECT_EQ(prefs->GetString("SequenceDialog_Position", ""), "330, 210");
}

TEST_F(VariablesDialogsGtkTest, CodeReplacementEditsTheStoredList) {
  const std::string codes = sktest::TempRoot() + "/codes.txt";
  // Each line of a code file holds the code, a tab and its replacement, here jd for John Doe.
  sktest::WriteFile(codes, "jd\tJohn Doe\n");
  prefs->SetStringArray("CodeReplacementsPaths", {codes});
  // The defaults, whatever an earlier run of this case stored.
  prefs->DeleteValue("CodeReplacementsDelimiter");
  prefs->DeleteValue("CodeReplacementsDefault");
  // Loads from the paths just stored, so it must come after the preferences are set. The dialog
  // below then shows this one file and the default backslash delimiter.
  CodeReplacement::LoadCodeReplacements();

  CodeReplacementDialog* dialog = CreateCodeReplacementDialog();
  ASSERT_NE(dialog, nullptr);
  sktest::WhenModal([dialog](Gtk::Window& w) {
    EXPECT_EQ(dialog->ShownRows(), std::vector<std::string>{sktest::TempRoot() + "/codes.txt"});
    EXPECT_EQ(EntryWithTag(w, CodeReplacementDialog::kDelimiterEditID)->get_text(), "\\");
    dialog->SelectRow(0);
    // Remove takes the row out of the dialog's own list only. The stored array still has its one
    // path after Cancel, which the check on its size proves.
    sktest::ClickButton(w, "Remove");
    EXPECT_TRUE(dialog->ShownRows().empty());
    sktest::ClickButton(w, "Cancel");
  });
  EXPECT_EQ(dialog->DoModal(), IDCANCEL);
  // The handler above holds a copy of this pointer and uses it while DoModal runs, so the dialog
  // may be released only after DoModal has returned.
  ReleaseCodeReplacementDialog(dialog);
  std::vector<std::string> stored;
  ASSERT_TRUE(prefs->GetStringArray("CodeReplacementsPaths", stored));
  EXPECT_EQ(stored.size(), 1u);

  // A second dialog is created because the first was released. It starts again from the stored
  // values, not from the row removed before Cancel.
  dialog = CreateCodeReplacementDialog();
  sktest::WhenModal([](Gtk::Window& w) {
    EntryWithTag(w, CodeReplacementDialog::kDelimiterEditID)->set_text("|");
    EntryWithTag(w, CodeReplacementDialog::kDefaultEditID)->set_text("?");
    sktest::ClickButton(w, "OK");
  });
  EXPECT_EQ(dialog->DoModal(), IDOK);
  ReleaseCodeReplacementDialog(dialog);
  // The delimiter is stored as the integer value of its character, so '|' is read back as 124 and
  // not as a text.
  EXPECT_EQ(prefs->GetInt("CodeReplacementsDelimiter", 0), '|');
  // No load call stands between OK and this replacement, so OK itself must put the new settings
  // into effect. |jd| is found in the file and becomes John Doe; |zz| is unknown and becomes the
  // default, a question mark.
  std::string text = "by |jd| and |zz|";
  CodeReplacement::ReplaceCodesInText(text);
  EXPECT_EQ(text, "by John Doe and ?");
}

TEST_F(VariablesDialogsGtkTest, UserClientFieldsStoreOnOkAndTabCycles) {
  UserClientJobValues values;
  values.m_jobName = "Job";
  values.m_client3 = "C3";
  values.SaveToPreferences();
  // The values go both to the preferences and to the live global, so the dialog finds the same job
  // and client whichever of the two it reads.
  SetGlobalUserClientJobValues(values);

  UserClientVariablesDialogController* live = nullptr;
  sktest::WhenModal([](Gtk::Window& w) {
    EXPECT_EQ(EntryWithTag(w, 1000)->get_text(), "Job");
    EXPECT_EQ(EntryWithTag(w, 1030)->get_text(), "C3");
    EntryWithTag(w, 1005)->set_text("Brno");  // user city
    sktest::ClickButton(w, "OK");
  });
  RunUserClientVariablesDialog(nullptr);
  // Only the city was edited. The job name is checked as well, because OK writes back the
  // untouched fields too and must not lose them.
  EXPECT_EQ(GetGlobalUserClientJobValues().m_userCity, "Brno");
  EXPECT_EQ(GetGlobalUserClientJobValues().m_jobName, "Job");

  UserClientVariablesDialogController controller;
  // The lambda below captures this pointer by value, so it has to be set before the lambda is
  // made. The handler needs the controller itself to call MoveFocusFrom.
  live = &controller;
  sktest::WhenModal([live](Gtk::Window& w) {
    // The cycle wraps at both ends: forward from position 30 the focus lands on tag 1000, and
    // backward from position 0 on tag 1030.
    EXPECT_TRUE(live->MoveFocusFrom(30, false));
    EXPECT_EQ(w.get_focus(), EntryWithTag(w, 1000));
    EXPECT_TRUE(live->MoveFocusFrom(0, true));
    EXPECT_EQ(w.get_focus(), EntryWithTag(w, 1030));
    sktest::ClickButton(w, "Cancel");  // unchanged: no question
  });
  EXPECT_EQ(AppUtils::RunModalDialog(controller.Dialog()), IDCANCEL);
  controller.StopReorderingTimer();
}

// What the user does: opens User/Client Variables, types a code into the city
// field, sees its text at once and keeps it with OK.
TEST_F(VariablesDialogsGtkTest, UserClientFieldReplacesATypedCode) {
  const std::string codes = sktest::TempRoot() + "/codes.txt";
  sktest::WriteFile(codes, "ny\tNew York\n");
  // Earlier codes are dropped so that ny is the only one known. The delimiter is set explicitly
  // because the code replacement test above leaves '|' in effect when both run in one process.
  CodeReplacement::Clear();
  CodeReplacement::LoadCodeFile(codes);
  CodeReplacement::SetDelimiter('\\');
  // Puts the edit services in place before the dialog opens, so that typing in its fields can
  // trigger the replacement.
  InstallEditServices();
  sktest::WhenModal([](Gtk::Window& w) {
    Gtk::Entry* city = EntryWithTag(w, 1005);
    city->set_text("");
    city->grab_focus();
    for (guint key : {GDK_KEY_backslash, GDK_KEY_n, GDK_KEY_y, GDK_KEY_backslash}) sktest::PressKey(w, key);
    sktest::PumpEvents();
    EXPECT_EQ(city->get_text(), "New York");
    // New York has 8 characters, so the cursor stands right behind the inserted text and typing
    // can go on from there.
    EXPECT_EQ(city->get_position(), 8);
    sktest::ClickButton(w, "OK");
  });
  RunUserClientVariablesDialog(nullptr);
  EXPECT_EQ(GetGlobalUserClientJobValues().m_userCity, "New York");
  // The services and the codes are global to the process. Both are put back to an empty state so
  // that later tests type into fields without replacement.
  GetEditServices() = SKEditServices();
  CodeReplacement::Clear();
}

TEST_F(VariablesDialogsGtkTest, FieldTrackerOffersAndAcceptsCompletions) {
  CompleteFromWordFile();

  Gtk::Window window;
  Gtk::Entry entry;
  window.add(entry);
  window.show_all();
  int changes = 0;
  // The tracker refers to the entry, which is declared before it and so outlives it. The callback
  // counts the changes it reports.
  TextFieldChangeTracker tracker(entry, nullptr, [&] { ++changes; });
  entry.set_text("in P");
  // A position of -1 means the end of the text. The word before the cursor is then P, one
  // character short of the two that completion needs.
  entry.set_position(-1);
  EXPECT_TRUE(tracker.OfferedCandidates().empty());  // one letter
  // The text is 4 characters long, so the letter goes in at position 4. insert_text moves the
  // variable on to 5, and the cursor is set there afterwards.
  int position = entry.get_text_length();
  entry.insert_text("r", 1, position);  // as typing does: the cursor moves after the change
  entry.set_position(position);
  EXPECT_EQ(entry.get_text(), "in Pr");
  EXPECT_EQ(AutocompleteSettingsDialog::GetWordList().size(), 3u);
  // Matching respects case: Pr brings up Prague and Prater but not prairie, although all three
  // words are in the list.
  EXPECT_EQ(tracker.OfferedCandidates(), (std::vector<std::string>{"Prague", "Prater"}));
  tracker.AcceptCandidate("Prater");
  // Only the word before the cursor is replaced. The leading "in " stays as typed.
  EXPECT_EQ(entry.get_text(), "in Prater");
  // Deleting never opens the list.
  entry.delete_text(entry.get_text_length() - 1, entry.get_text_length());
  EXPECT_TRUE(tracker.OfferedCandidates().empty());
  // A lower bound, since GTK may signal one edit of an entry more than once, for instance when
  // set_text deletes and then inserts.
  EXPECT_GE(changes, 3);
  tracker.StopTracking();
  entry.set_text("other");
  EXPECT_TRUE(tracker.OfferedCandidates().empty());
}

// The visible completion pop-up of the entry's completion, else null.
Gtk::Window* OpenPopupList() {
  // GTK shows a pop-up in a toplevel window of its own, so the list is looked for among the
  // toplevels and not among the children of the entry's window.
  for (Gtk::Window* w : Gtk::Window::list_toplevels())
    if (w->get_visible() && w->get_window_type() == Gtk::WINDOW_POPUP) return w;
  return nullptr;
}

// Real keys through the X server (xdotool): the field's list opens as the user types,
// Down browses without changing the word, Right ends completion without inserting,
// Return inserts the chosen word.
TEST_F(VariablesDialogsGtkTest, FieldCompletionListBrowsesAndEndsOnRightArrow) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  // A reference to the shared settings, kept so that the last line of the test can set them back
  // to their defaults.
  AutocompleteSettings& s = CompleteFromWordFile();
  Gtk::Window window;
  Gtk::Entry entry;
  window.add(entry);
  window.show_all();
  window.present();
  TextFieldChangeTracker tracker(entry, nullptr, nullptr);
  // The window has an X id only once it is realized, and xdotool needs that id to address it.
  ASSERT_TRUE(sktest::WaitFor([&] { return !sktest::XidOf(window).empty(); }, 20));
  sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(window)}, 0);
  // Focus arrives from the X server asynchronously. Keys sent before the window is active could go
  // to another window, so nothing is typed until then.
  ASSERT_TRUE(sktest::WaitFor([&] { return window.is_active(); }, 20));
  entry.grab_focus();
  sktest::Xdotool({"type", "--delay", "40", "Pr"}, 0);
  ASSERT_TRUE(sktest::WaitFor([] { return OpenPopupList() != nullptr; }, 20));
  sktest::Xdotool({"key", "Down"});
  EXPECT_EQ(entry.get_text(), "Pr");
  sktest::Xdotool({"key", "Right"}, 0);
  EXPECT_TRUE(sktest::WaitFor([] { return OpenPopupList() == nullptr; }, 20));
  EXPECT_EQ(entry.get_text(), "Pr");
  // Right closed the list but did not switch completion off: with the next letter the word is Pra,
  // which still fits Prague and Prater, so the list opens again.
  sktest::Xdotool({"type", "--delay", "40", "a"}, 0);
  ASSERT_TRUE(sktest::WaitFor([] { return OpenPopupList() != nullptr; }, 20));
  // Down picks the first row, Prague, and Return inserts it. The wait below is needed because the
  // keys come back through the X server.
  sktest::Xdotool({"key", "Down", "Return"}, 0);
  EXPECT_TRUE(sktest::WaitFor([&] { return entry.get_text() == "Prague"; }, 20)) << entry.get_text();
  tracker.StopTracking();
  // Takes the entry out while both widgets still exist; the entry, declared later, is destroyed
  // before the window.
  window.remove();
  s = AutocompleteSettings();
}

}  // namespace

// The Autocomplete Settings dialog: the controls follow the two switches, OK stores
// every control and rebuilds the word list, Cancel changes nothing.
TEST_F(VariablesDialogsGtkTest, AutocompleteSettingsEnableStoreAndCancel) {
  const std::string words = sktest::TempRoot() + "/autocomplete-words.txt";
  // The words are written out of order on purpose: the rebuilt list is expected sorted, Olomouc
  // before Ostrava.
  sktest::WriteFile(words, "Ostrava\nOlomouc\n");
  AutocompleteSettings& s = GetAutocompleteSettings();
  s = AutocompleteSettings();
  // With variables and IPTC fields turned off, the text file is the only source left, so the word
  // list after OK can be compared exactly.
  s.variables = false;
  s.iptcFields = false;
  AutocompleteSettingsDialog::RebuildWordList();
  using W = AutocompleteSettingsWindow;
  // Finds a check box by its tag, or gives null if the tagged widget is of another type.
  auto check = [](Gtk::Window& w, int tag) { return dynamic_cast<Gtk::CheckButton*>(SKFindWidgetWithTag(&w, tag)); };

  sktest::WhenModal([&](Gtk::Window& w) {
    Gtk::CheckButton* enable = check(w, W::kEnableCheckID);
    ASSERT_NE(enable, nullptr);
    EXPECT_FALSE(enable->get_active());
    // The switches work in two steps. Enable makes the When I Type pop-up usable, but the file
    // path and its button stay grey until the text file box is ticked as well.
    EXPECT_FALSE(SKFindWidgetWithTag(&w, W::kWhenITypePopupID)->get_sensitive());
    enable->set_active(true);
    EXPECT_TRUE(SKFindWidgetWithTag(&w, W::kWhenITypePopupID)->get_sensitive());
    EXPECT_FALSE(SKFindWidgetWithTag(&w, W::kTextFilePathEditID)->get_sensitive());
    check(w, W::kFromTextFileCheckID)->set_active(true);
    EXPECT_TRUE(SKFindWidgetWithTag(&w, W::kTextFilePathEditID)->get_sensitive());
    EXPECT_TRUE(SKFindWidgetWithTag(&w, W::kChooseTextFileButtonID)->get_sensitive());
    EntryWithTag(w, W::kTextFilePathEditID)->set_text(words);
    dynamic_cast<Gtk::ComboBoxText*>(SKFindWidgetWithTag(&w, W::kWhenITypePopupID))->set_active(0);
    sktest::ClickButton(w, "Cancel");
  });
  RunAutocompleteSettingsDialog();
  // s refers to the live settings, so it shows at once whether the dialog wrote anything. The path
  // typed before Cancel must not appear in it.
  EXPECT_FALSE(s.enabled);
  EXPECT_TRUE(s.textPath.empty());

  sktest::WhenModal([&](Gtk::Window& w) {
    check(w, W::kEnableCheckID)->set_active(true);
    check(w, W::kFromTextFileCheckID)->set_active(true);
    check(w, W::kOnlyIPTCFieldsCheckID)->set_active(true);
    EntryWithTag(w, W::kTextFilePathEditID)->set_text(words);
    dynamic_cast<Gtk::ComboBoxText*>(SKFindWidgetWithTag(&w, W::kWhenITypePopupID))->set_active(0);
    sktest::ClickButton(w, "OK");
  });
  RunAutocompleteSettingsDialog();
  EXPECT_TRUE(s.enabled);
  EXPECT_TRUE(s.text);
  EXPECT_TRUE(s.iptcFieldsOnly);
  // The pop-up's first row, index 0, is stored as keys 0.
  EXPECT_EQ(s.keys, 0);
  EXPECT_EQ(s.textPath, words);
  EXPECT_EQ(AutocompleteSettingsDialog::GetWordList(), (std::vector<std::string>{"Olomouc", "Ostrava"}));

  // Escape is Cancel.
  sktest::WhenModal([&](Gtk::Window& w) {
    check(w, W::kEnableCheckID)->set_active(false);
    sktest::PressKey(w, GDK_KEY_Escape);
  });
  RunAutocompleteSettingsDialog();
  // The handler unticked Enable before Escape. The value stored by the earlier OK is still true,
  // so Escape discarded the edit.
  EXPECT_TRUE(s.enabled);
  s = AutocompleteSettings();
}

// The multi-line tracker: typing offers the words for the word before the cursor
// (not after a deletion), accepting replaces only that word on its line.
TEST_F(VariablesDialogsGtkTest, TextViewTrackerOffersAndAcceptsCompletions) {
  AutocompleteSettings& s = CompleteFromWordFile();

  Gtk::Window window;
  Gtk::TextView view;
  window.add(view);
  window.show_all();
  sktest::PumpEvents(20);
  int changes = 0;
  TextViewChangeTracker tracker(view, nullptr, [&] { ++changes; });
  Glib::RefPtr<Gtk::TextBuffer> buffer = view.get_buffer();
  // After set_text the cursor is at the end of the buffer, on the second line, so the r inserted
  // below turns P into Pr.
  buffer->set_text("first line\nin P");
  EXPECT_TRUE(tracker.OfferedCandidates().empty());  // one letter
  buffer->insert_at_cursor("r");
  EXPECT_EQ(tracker.OfferedCandidates(), (std::vector<std::string>{"Prague", "Prater"}));
  EXPECT_TRUE(tracker.IsCompletionListOpen());
  tracker.AcceptCandidate("Prater");
  // The first line and the "in " before the word are unchanged, so the replacement began at the
  // start of the word and not of the line or the buffer.
  EXPECT_EQ(buffer->get_text(), "first line\nin Prater");
  // Deleting never opens the list.
  Gtk::TextBuffer::iterator end = buffer->end(), last = end;
  last.backward_char();
  buffer->erase(last, end);
  EXPECT_TRUE(tracker.OfferedCandidates().empty());
  EXPECT_GE(changes, 3);
  tracker.StopTracking();
  buffer->insert_at_cursor("xx");
  EXPECT_TRUE(tracker.OfferedCandidates().empty());
  window.remove();
  s = AutocompleteSettings();
}
