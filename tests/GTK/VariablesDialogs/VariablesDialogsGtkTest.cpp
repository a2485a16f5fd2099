// The variables dialogs on screen: each loads its window, shows the current
// values, OK stores and Cancel leaves everything as it was; the field tracker
// offers completions for the word before the cursor.
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

#include "Foundation/MessageBoxQueue.h"
#include "GtkTestSupport.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAutocomplete.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/VariablesDialogs/CodeReplacementDialogController.h"
#include "Source_GTK/VariablesDialogs/SetSequenceDialogController.h"
#include "Source_GTK/VariablesDialogs/TextFieldChangeTracker.h"
#include "Source_GTK/VariablesDialogs/UserClientVariablesDialogController.h"
#include "TestSupport.h"
#include "Variables/Autocomplete.h"
#include "Variables/CSequence.h"
#include "Variables/CodeReplacement.h"

namespace {

Gtk::Entry* EntryWithTag(Gtk::Window& window, int tag) {
  return dynamic_cast<Gtk::Entry*>(SKFindWidgetWithTag(&window, tag));
}

class VariablesDialogsGtkTest : public sktest::GtkReady, public testing::Test {
 protected:
  CPreferences* prefs = CPreferences::GetPreferences();
};

TEST_F(VariablesDialogsGtkTest, SetSequenceShowsConfirmsAndCancels) {
  prefs->SetString("SequenceString", "CD_0457");
  prefs->SetStringArray("SequenceMenu", {});
  CSequence::InitGlobalSequence();

  // Cancel after typing leaves the sequence alone.
  sktest::WhenModal([](Gtk::Window& w) {
    Gtk::Entry* entry = EntryWithTag(w, SetSequenceDialog::kSequenceEditID);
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
    entry->set_text("Roll_57");
    sktest::ClickButton(w, "Reset to 1");
    EXPECT_EQ(entry->get_text(), "Roll_01");
    sktest::ClickButton(w, "OK");
  });
  RunSetSequenceDialog(nullptr);
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "Roll_01");
  EXPECT_EQ(prefs->GetString("SequenceString", ""), "Roll_01");
}

TEST_F(VariablesDialogsGtkTest, CodeReplacementEditsTheStoredList) {
  const std::string codes = sktest::TempRoot() + "/codes.txt";
  sktest::WriteFile(codes, "jd\tJohn Doe\n");
  prefs->SetStringArray("CodeReplacementsPaths", {codes});
  CodeReplacement::LoadCodeReplacements();

  CodeReplacementDialog* dialog = CreateCodeReplacementDialog();
  ASSERT_NE(dialog, nullptr);
  sktest::WhenModal([dialog](Gtk::Window& w) {
    EXPECT_EQ(dialog->ShownRows(), std::vector<std::string>{sktest::TempRoot() + "/codes.txt"});
    EXPECT_EQ(EntryWithTag(w, CodeReplacementDialog::kDelimiterEditID)->get_text(), "\\");
    dialog->SelectRow(0);
    sktest::ClickButton(w, "Remove");
    EXPECT_TRUE(dialog->ShownRows().empty());
    sktest::ClickButton(w, "Cancel");
  });
  EXPECT_EQ(dialog->DoModal(), IDCANCEL);
  ReleaseCodeReplacementDialog(dialog);
  std::vector<std::string> stored;
  ASSERT_TRUE(prefs->GetStringArray("CodeReplacementsPaths", stored));
  EXPECT_EQ(stored.size(), 1u);

  dialog = CreateCodeReplacementDialog();
  sktest::WhenModal([](Gtk::Window& w) {
    EntryWithTag(w, CodeReplacementDialog::kDelimiterEditID)->set_text("|");
    EntryWithTag(w, CodeReplacementDialog::kDefaultEditID)->set_text("?");
    sktest::ClickButton(w, "OK");
  });
  EXPECT_EQ(dialog->DoModal(), IDOK);
  ReleaseCodeReplacementDialog(dialog);
  EXPECT_EQ(prefs->GetInt("CodeReplacementsDelimiter", 0), '|');
  std::string text = "by |jd| and |zz|";
  CodeReplacement::ReplaceCodesInText(text);
  EXPECT_EQ(text, "by John Doe and ?");
}

TEST_F(VariablesDialogsGtkTest, UserClientFieldsStoreOnOkAndTabCycles) {
  UserClientJobValues values;
  values.m_jobName = "Job";
  values.m_client3 = "C3";
  values.SaveToPreferences();
  SetGlobalUserClientJobValues(values);

  UserClientVariablesDialogController* live = nullptr;
  sktest::WhenModal([](Gtk::Window& w) {
    EXPECT_EQ(EntryWithTag(w, 1000)->get_text(), "Job");
    EXPECT_EQ(EntryWithTag(w, 1030)->get_text(), "C3");
    EntryWithTag(w, 1005)->set_text("Brno");  // user city
    sktest::ClickButton(w, "OK");
  });
  RunUserClientVariablesDialog(nullptr);
  EXPECT_EQ(GetGlobalUserClientJobValues().m_userCity, "Brno");
  EXPECT_EQ(GetGlobalUserClientJobValues().m_jobName, "Job");

  UserClientVariablesDialogController controller;
  live = &controller;
  sktest::WhenModal([live](Gtk::Window& w) {
    EXPECT_TRUE(live->MoveFocusFrom(30, false));
    EXPECT_EQ(w.get_focus(), EntryWithTag(w, 1000));
    EXPECT_TRUE(live->MoveFocusFrom(0, true));
    EXPECT_EQ(w.get_focus(), EntryWithTag(w, 1030));
    sktest::ClickButton(w, "Cancel");  // unchanged: no question
  });
  EXPECT_EQ(AppUtils::RunModalDialog(controller.Dialog()), IDCANCEL);
  controller.StopReorderingTimer();
}

TEST_F(VariablesDialogsGtkTest, FieldTrackerOffersAndAcceptsCompletions) {
  const std::string words = sktest::TempRoot() + "/words.txt";
  sktest::WriteFile(words, "Prague\nprairie\nPrater\n");
  AutocompleteSettings& s = GetAutocompleteSettings();
  s = AutocompleteSettings();
  s.enabled = true;
  s.keys = 0;  // two typed characters
  s.text = true;
  s.textPath = words;
  s.variables = false;
  s.iptcFields = false;
  AutocompleteSettingsDialog::RebuildWordList();

  Gtk::Window window;
  Gtk::Entry entry;
  window.add(entry);
  window.show_all();
  int changes = 0;
  TextFieldChangeTracker tracker(entry, nullptr, [&] { ++changes; });
  entry.set_text("in P");
  entry.set_position(-1);
  EXPECT_TRUE(tracker.OfferedCandidates().empty());  // one letter
  int position = entry.get_text_length();
  entry.insert_text("r", 1, position);  // as typing does: the cursor moves after the change
  entry.set_position(position);
  EXPECT_EQ(entry.get_text(), "in Pr");
  EXPECT_EQ(AutocompleteSettingsDialog::GetWordList().size(), 3u);
  EXPECT_EQ(tracker.OfferedCandidates(), (std::vector<std::string>{"Prague", "Prater"}));
  tracker.AcceptCandidate("Prater");
  EXPECT_EQ(entry.get_text(), "in Prater");
  // Deleting never opens the list.
  entry.delete_text(entry.get_text_length() - 1, entry.get_text_length());
  EXPECT_TRUE(tracker.OfferedCandidates().empty());
  EXPECT_GE(changes, 3);
  tracker.StopTracking();
  entry.set_text("other");
  EXPECT_TRUE(tracker.OfferedCandidates().empty());
}

}  // namespace
