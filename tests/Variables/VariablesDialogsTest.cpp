// The logic of the Set Sequence, Code Replacement and User/Client Variables
// dialogs: loading the current values, validation, confirming and cancelling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/XMLDocument.h"
#include "PrefsTestSupport.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "ProgramServiceOverride.h"
#include "TestSupport.h"
#include "Variables/CCodeReplacementDialog.h"
#include "Variables/CSequence.h"
#include "Variables/CSetSequence.h"
#include "Variables/CUserClientVariablesDialog.h"
#include "Variables/CodeReplacement.h"

namespace {

// Answers every message box with a fixed button and records the texts.
class ScriptedAlerts : public AfxMessageBoxSeam {
 public:
  // An instance serves the whole program while it lives. The destructor sets the service to null
  // instead of restoring an earlier one, so two of these must not be alive at the same time.
  explicit ScriptedAlerts(int answer) : answer(answer) {
    sktest::SetProgramService(&ProgramServices::messageBox, this);
  }
  ~ScriptedAlerts() override { sktest::SetProgramService(&ProgramServices::messageBox, nullptr); }
  // Gives the same answer however often it is called. The texts pile up in call order, while the
  // flags of the last call alone are kept.
  int AfxMessageBox(const std::string& text, int flags, int) override {
    texts.push_back(text);
    lastFlags = flags;
    return answer;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  int answer;
  int lastFlags = -1;
  std::vector<std::string> texts;
};

// Answers the multiple-file chooser with fixed paths.
class FixedChooser : public DiskUtils::ChooserPanels {
 public:
  // Inside the initializer the inner name is the parameter, so the argument is moved into the
  // member of the same name.
  explicit FixedChooser(std::vector<std::string> paths) : paths(std::move(paths)) { DiskUtils::SetChooserPanels(this); }
  ~FixedChooser() override { DiskUtils::SetChooserPanels(nullptr); }
  bool ChooseDirectory(std::string&, const std::string&, const std::string&, bool) override { return false; }
  bool ChooseFile(std::string&, const std::string&, const std::string&, const std::vector<std::string>*,
                  bool) override {
    return false;
  }
  // Empty paths play a user who cancels: the answer is false and out stays as it was. Title and
  // types are recorded before that, and types may be null, hence the check. Otherwise the paths
  // are appended in order, duplicates included.
  bool ChooseFiles(std::vector<std::string>& out, const std::string&, const std::string& title,
                   const std::vector<std::string>* types, bool) override {
    lastTitle = title;
    if (types) lastTypes = *types;
    if (paths.empty()) return false;
    out.insert(out.end(), paths.begin(), paths.end());
    return true;
  }
  bool SaveFile(std::string&, const std::string&, const std::string&, const std::string&,
                const std::vector<std::string>*) override {
    return false;
  }
  std::vector<std::string> paths;
  std::string lastTitle;
  std::vector<std::string> lastTypes;
};

CPreferences* Prefs() { return CPreferences::GetPreferences(); }

// Both preferences are written before InitGlobalSequence, which builds the global sequence from
// what is stored; the other way round, a case would start with the sequence of the one before.
void SetGlobal(const std::string& text, const std::vector<std::string>& menu) {
  Prefs()->SetString("SequenceString", text);
  Prefs()->SetStringArray("SequenceMenu", menu);
  CSequence::InitGlobalSequence();
}

// ---- Set Sequence ----

TEST(SetSequenceDialogTest, OpeningShowsTheSequenceAndMatchesTheRecentEntry) {
  // The recent entry CD_0012 has the prefix of the current CD_0457 but another number. Entries
  // match by prefix, so its row shows the current text and is marked, and row 0 offers Remove.
  SetGlobal("CD_0457", {"CD_0012", "Q_1"});
  CSetSequence dialog;
  dialog.InitSequence();
  EXPECT_EQ(dialog.m_sequenceText, "CD_0457");
  EXPECT_TRUE(dialog.m_popupEnabled);
  dialog.FillPopupMenu();
  // One action row plus two entries.
  ASSERT_EQ(dialog.m_menuItems.size(), 3u);
  EXPECT_EQ(dialog.m_menuItems[0].title, "Remove \"CD_0457\"");
  EXPECT_EQ(dialog.m_menuItems[0].command, CSetSequence::kActionRemove);
  EXPECT_EQ(dialog.m_menuItems[1].title, "CD_0457");
  EXPECT_TRUE(dialog.m_menuItems[1].marked);
  EXPECT_EQ(dialog.m_menuItems[2].title, "Q_1");
  EXPECT_FALSE(dialog.m_menuItems[2].marked);
  EXPECT_FALSE(dialog.m_menuItems[2].separator);

  // A new prefix offers Add; picking an entry puts it into the field.
  dialog.m_sequenceText = "Roll_01";
  // Row 0 is worded from the field's text when the menu is filled, so each change of text needs a
  // new fill. Roll_ matches neither CD_ nor Q_, so the action becomes Add.
  dialog.FillPopupMenu();
  EXPECT_EQ(dialog.m_menuItems[0].title, "Add \"Roll_01\"");
  dialog.ChooseMenuItem(0);
  EXPECT_EQ(CSequence::GetSequenceMenuCount(), 3);
  EXPECT_EQ(CSequence::GetSequenceMenuItem(2), "Roll_01");
  dialog.FillPopupMenu();
  // Entries start below the action row, so row 2 is entry 1 of the list.
  dialog.ChooseMenuItem(2);  // "Q_1"
  EXPECT_EQ(dialog.m_sequenceText, "Q_1");
}

TEST(SetSequenceDialogTest, PopupIsDisabledWithoutPrefixAndEmptyList) {
  // Digits alone leave the prefix empty, and the list has no entries either, so there is neither
  // an action nor an entry to show and the menu gets no rows at all.
  SetGlobal("0457", {});
  CSetSequence dialog;
  dialog.InitSequence();
  EXPECT_FALSE(dialog.m_popupEnabled);
  dialog.FillPopupMenu();
  EXPECT_TRUE(dialog.m_menuItems.empty());

  // Remove empties the field and, with the list now empty, disables the button.
  dialog.m_sequenceText = "CD_07";
  dialog.FillPopupMenu();
  dialog.ChooseMenuItem(0);  // Add
  // The prefix CD_ is in the list now, so the refilled row 0 turns from Add to Remove.
  dialog.FillPopupMenu();
  ASSERT_EQ(dialog.m_menuItems[0].command, CSetSequence::kActionRemove);
  dialog.ChooseMenuItem(0);
  EXPECT_EQ(dialog.m_sequenceText, "");
  EXPECT_EQ(CSequence::GetSequenceMenuCount(), 0);
  EXPECT_FALSE(dialog.m_popupEnabled);
  dialog.ChooseMenuItem(99);  // out of range: nothing
}

TEST(SetSequenceDialogTest, ResetKeepsPrefixAndWidth) {
  const struct {
    const char* text;
    bool ok;
    const char* result;
  } cases[] = {{"CD_0457", true, "CD_0001"}, {"7", true, "1"},     {"CD_", false, "CD_"},
               {"", false, ""},              {"A12345678901", false, "A12345678901"}, {"x99", true, "x01"}};
  // The number goes back to 1 padded to its old width: CD_0457 has four digits and gives CD_0001,
  // x99 has two and gives x01. Texts without digits, and the one with eleven, are refused and stay
  // as typed.
  for (const auto& c : cases) {
    CSetSequence dialog;
    // No InitSequence is needed, as the reset works on the text in the field.
    dialog.m_sequenceText = c.text;
    EXPECT_EQ(dialog.ResetSequence(), c.ok) << c.text;
    EXPECT_EQ(dialog.m_sequenceText, c.result) << c.text;
  }
}

TEST(SetSequenceDialogTest, ConfirmStoresOnlyValidTexts) {
  SetGlobal("CD_0457", {});
  CSetSequence dialog;
  dialog.InitSequence();
  // Without digits at the end there is no number to count from, so the confirm fails and the
  // global sequence keeps its old text.
  dialog.m_sequenceText = "Roll";
  EXPECT_FALSE(dialog.ConfirmSequence());
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "CD_0457");

  dialog.m_sequenceText = "Roll_01";
  ASSERT_TRUE(dialog.ConfirmSequence());
  {
    // The global sequence is shared, so its fields are read under its mutex. The inner block ends
    // the lock before the preferences are read.
    std::lock_guard<std::recursive_mutex> lock(CSequence::GetMutex());
    // Roll_01 splits into the prefix Roll_, the number 1 and the width 2; the width is what
    // preserves the leading zero.
    EXPECT_EQ(CSequence::GetGlobal()->prefix, "Roll_");
    EXPECT_EQ(CSequence::GetGlobal()->number, 1u);
    EXPECT_EQ(CSequence::GetGlobal()->width, 2u);
  }
  EXPECT_EQ(Prefs()->GetString("SequenceString", ""), "Roll_01");

  // A job's own sequence changes, the global one does not.
  CSequence job;
  // Given a sequence, the dialog edits that one in place of the global one. It holds a pointer to
  // a local object, so job is declared first and outlives it.
  CSetSequence jobDialog(&job);
  jobDialog.InitSequence();
  jobDialog.m_sequenceText = "J_9";
  ASSERT_TRUE(jobDialog.ConfirmSequence());
  EXPECT_EQ(job.prefix, "J_");
  EXPECT_EQ(job.number, 9u);
  EXPECT_EQ(Prefs()->GetString("SequenceString", ""), "Roll_01");
}

// ---- Code Replacement ----

std::string WriteCodes(const std::string& name, const std::string& bytes) {
  const std::string path = sktest::TempRoot() + "/" + name;
  sktest::WriteFile(path, bytes);
  return path;
}

std::string Lookup(const std::string& code) {
  std::string value;
  return CodeReplacement::LookupCode(code, value) ? value : "<none>";
}

// The dialog opens on the stored settings and the loaded codes, which outlive a
// case: each starts with none stored and none loaded.
class CodeReplacementDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sktest::StartWithoutPreferences();
    // Loading after the preferences are cleared drops the codes and the delimiter left by the case
    // before; the assertion confirms that the delimiter is back at its default.
    CodeReplacement::LoadCodeReplacements();
    ASSERT_EQ(CodeReplacement::GetDelimiter(), CodeReplacement::kDefaultDelimiter);
  }
};

TEST_F(CodeReplacementDialogTest, OpensOnTheOlderSinglePathAndConfirmsItAsAList) {
  const std::string single = WriteCodes("single.txt", "solo\tSingle\n");
  Prefs()->SetString("CodeReplacementsPath", single);
  // The delimiter is stored as the character's code, not as a string.
  Prefs()->SetInt("CodeReplacementsDelimiter", '|');
  Prefs()->SetString("CodeReplacementsDefault", "?");
  CodeReplacement::LoadCodeReplacements();

  CCodeReplacementDialog dialog;
  dialog.InitCodeReplacements();
  EXPECT_EQ(dialog.m_files, std::vector<std::string>{single});
  EXPECT_EQ(dialog.m_delimiterText, "|");
  EXPECT_EQ(dialog.m_defaultText, "?");
  // A row of -1 means that nothing is selected.
  EXPECT_EQ(dialog.m_selectedRow, -1);
  ASSERT_TRUE(dialog.ConfirmCodeReplacements());
  std::vector<std::string> stored;
  ASSERT_TRUE(Prefs()->GetStringArray("CodeReplacementsPaths", stored));
  EXPECT_EQ(stored, std::vector<std::string>{single});

  // An empty list is stored as such and the older key is no longer read.
  dialog.m_files.clear();
  // An empty delimiter field falls back to the backslash, whose code is 92.
  dialog.m_delimiterText = "";
  ASSERT_TRUE(dialog.ConfirmCodeReplacements());
  EXPECT_EQ(Prefs()->GetInt("CodeReplacementsDelimiter", 0), 92);
  EXPECT_EQ(CodeReplacement::GetDelimiter(), '\\');
  // The file is no longer in the list, so its code is unknown and the default text answers.
  EXPECT_EQ(Lookup("solo"), "?");
  CCodeReplacementDialog reopened;
  reopened.InitCodeReplacements();
  EXPECT_TRUE(reopened.m_files.empty());
}

TEST_F(CodeReplacementDialogTest, DelimiterRules) {
  ScriptedAlerts alerts(1);
  CCodeReplacementDialog dialog;
  dialog.InitCodeReplacements();
  // Only the first character counts, so "#!x" stores '#'.
  dialog.m_delimiterText = "#!x";
  ASSERT_TRUE(dialog.ConfirmCodeReplacements());
  EXPECT_EQ(Prefs()->GetInt("CodeReplacementsDelimiter", 0), '#');
  EXPECT_EQ(CodeReplacement::GetDelimiter(), '#');

  // A brace in first place is refused whatever follows it. The default text is changed as well, to
  // show that a refused confirm stores none of the fields, not just no delimiter.
  for (const char* brace : {"{", "}x"}) {
    dialog.m_delimiterText = brace;
    dialog.m_defaultText = "changed";
    EXPECT_FALSE(dialog.ConfirmCodeReplacements()) << brace;
  }
  ASSERT_EQ(alerts.texts.size(), 2u);
  EXPECT_EQ(alerts.texts[0], CCodeReplacementDialog::BraceDelimiterMessage());
  EXPECT_EQ(Prefs()->GetInt("CodeReplacementsDelimiter", 0), '#');
  // The fallback "<unset>" would show up if the key were absent; the empty string shows that the
  // first confirm stored it.
  EXPECT_EQ(Prefs()->GetString("CodeReplacementsDefault", "<unset>"), "");
}

TEST_F(CodeReplacementDialogTest, AddRemoveAndEditedFileReadsBack) {
  const std::string first = WriteCodes("first.txt", "jd\tJohn Doe\n");
  const std::string second = WriteCodes("second.txt", "ak\tAnn Kay\n");
  CCodeReplacementDialog dialog;
  dialog.InitCodeReplacements();
  {
    // Each chooser has its own block, because its destructor clears the installed panels and would
    // otherwise remove the next one.
    FixedChooser chooser({first, second, first});
    ASSERT_TRUE(dialog.AddFiles());
    EXPECT_EQ(chooser.lastTitle, "Choose one or more files to load:");
    EXPECT_EQ(chooser.lastTypes, std::vector<std::string>{"TXT"});
  }
  {
    FixedChooser cancelled({});
    EXPECT_FALSE(dialog.AddFiles());
  }
  EXPECT_EQ(dialog.m_files, (std::vector<std::string>{first, second, first}));
  dialog.RemoveSelected();  // nothing selected
  EXPECT_EQ(dialog.m_files.size(), 3u);
  EXPECT_EQ(dialog.SelectedPath(), "");
  // Row 2 is the second copy of the first path. Removal goes by row and not by path, so the copy
  // in row 0 stays.
  dialog.m_selectedRow = 2;
  EXPECT_EQ(dialog.SelectedPath(), first);
  dialog.RemoveSelected();
  EXPECT_EQ(dialog.m_selectedRow, -1);
  EXPECT_EQ(dialog.m_files, (std::vector<std::string>{first, second}));
  ASSERT_TRUE(dialog.ConfirmCodeReplacements());
  EXPECT_EQ(Lookup("jd"), "John Doe");
  EXPECT_EQ(Lookup("ak"), "Ann Kay");

  // The user edits the file; Reload reads the stored list again.
  sktest::WriteFile(second, "ak\tAnnie K.\nnew\tNew code\n");
  // Works without a dialog: it goes by the list stored at the last confirm, so the path is the
  // same and only the file's content is new.
  CCodeReplacementDialog::ReloadStoredFiles();
  EXPECT_EQ(Lookup("ak"), "Annie K.");
  EXPECT_EQ(Lookup("new"), "New code");
  // A code stands between two delimiters, here the default backslash, which the literal has to
  // double.
  std::string text = "by \\jd\\ and \\new\\";
  CodeReplacement::ReplaceCodesInText(text);
  EXPECT_EQ(text, "by John Doe and New code");
}

// ---- User/Client Variables ----

// The preferences load first: loading them later would replace the stored texts.
void StoreValues(const UserClientJobValues& values) {
  Prefs();
  values.SaveToPreferences();
}

UserClientJobValues SampleValues() {
  UserClientJobValues v;
  // Each field gets a text of its own, so a mix-up of two fields breaks the comparison. Member 0
  // is the job name and member 30 the third client custom field.
  for (int i = 0; i < kUserClientJobValueCount; ++i) *v.Member(i) = "value " + std::to_string(i);
  return v;
}

TEST(UserClientVariablesDialogTest, OkStoresAndMakesTheValuesGlobal) {
  StoreValues(SampleValues());
  // The global copy is emptied first, so the later match can only come from ConfirmValues.
  SetGlobalUserClientJobValues(UserClientJobValues());
  CUserClientVariablesDialog dialog;
  dialog.InitValues();
  EXPECT_EQ(dialog.m_fields, SampleValues());
  EXPECT_EQ(CUserClientVariablesDialog::OpeningValues(), SampleValues());
  // Unchanged fields still replace the global copy.
  dialog.ConfirmValues();
  EXPECT_EQ(GetGlobalUserClientJobValues(), SampleValues());

  dialog.m_fields.m_userCity = "Brno";
  dialog.ConfirmValues();
  // Reading into a fresh record checks what was stored, not what the dialog still holds.
  UserClientJobValues reread;
  reread.LoadFromPreferences();
  EXPECT_EQ(reread.m_userCity, "Brno");
  EXPECT_EQ(GetGlobalUserClientJobValues().m_userCity, "Brno");
}

TEST(UserClientVariablesDialogTest, CancelAsksOnlyAboutChanges) {
  StoreValues(SampleValues());
  SetGlobalUserClientJobValues(SampleValues());
  using Outcome = CUserClientVariablesDialog::CancelOutcome;
  {
    // Answer 6 would save, so a box shown by mistake would give Confirmed and not Cancelled.
    ScriptedAlerts alerts(6);
    CUserClientVariablesDialog dialog;
    dialog.InitValues();
    EXPECT_EQ(dialog.CancelValues(), Outcome::Cancelled);
    EXPECT_TRUE(alerts.texts.empty());
  }
  const struct {
    int answer;
    Outcome outcome;
    bool stored;
  } cases[] = {{7, Outcome::Cancelled, false}, {2, Outcome::StayOpen, false}, {6, Outcome::Confirmed, true}};
  // The saving case has to come last. It stores "Value 0", and a dialog opened after that would
  // find no difference from the same edit and would not ask.
  for (const auto& c : cases) {
    ScriptedAlerts alerts(c.answer);
    CUserClientVariablesDialog dialog;
    dialog.InitValues();
    dialog.m_fields.m_jobName = "VALUE 0";  // only the letter case differs
    ASSERT_NE(dialog.m_fields.m_jobName, SampleValues().m_jobName);
    // Differs from the stored "value 0" in one capital, which still counts as a change.
    dialog.m_fields.m_jobName = "Value 0";
    EXPECT_EQ(dialog.CancelValues(), c.outcome) << c.answer;
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], "Changes have been made.  Do you want to save your changes?");
    EXPECT_EQ(alerts.lastFlags, 3);
    UserClientJobValues reread;
    reread.LoadFromPreferences();
    EXPECT_EQ(reread.m_jobName, c.stored ? "Value 0" : "value 0") << c.answer;
    EXPECT_EQ(GetGlobalUserClientJobValues().m_jobName, c.stored ? "Value 0" : "value 0") << c.answer;
  }
}

TEST(UserClientVariablesDialogTest, SnapshotsCarryTheirSideOnly) {
  CUserClientVariablesDialog dialog;
  dialog.m_fields = SampleValues();
  // In element text the characters < & > are escaped and the quotes are left alone; loading the
  // snapshot later must give the original text back.
  dialog.m_fields.m_jobName = "Job <&> \"1\"";
  XMLDocument client;
  ASSERT_TRUE(client.NewDocument());
  EXPECT_TRUE(dialog.SaveSnapshot(client, CUserClientVariablesDialog::kClientSnapshotButtonID));
  std::string clientText;
  ASSERT_TRUE(client.SaveToString(clientText));
  EXPECT_NE(clientText.find("<ClientSettings>"), std::string::npos);
  EXPECT_NE(clientText.find("<JobName>Job &lt;&amp;&gt; \"1\"</JobName>"), std::string::npos);
  EXPECT_NE(clientText.find("<Client3>value 30</Client3>"), std::string::npos);
  EXPECT_EQ(clientText.find("UserName"), std::string::npos);
  EXPECT_LT(clientText.find("<JobName>"), clientText.find("<ClientName>"));

  XMLDocument user;
  ASSERT_TRUE(user.NewDocument());
  dialog.SaveSnapshot(user, CUserClientVariablesDialog::kUserSnapshotButtonID);
  std::string userText;
  ASSERT_TRUE(user.SaveToString(userText));
  EXPECT_NE(userText.find("<UserSettings>"), std::string::npos);
  // The job name belongs to the client snapshot, so the user one must lack it.
  EXPECT_EQ(userText.find("JobName"), std::string::npos);

  // Loading a client snapshot fills job and client fields, never the user side.
  CUserClientVariablesDialog other;
  other.m_fields.m_userName = "mine";
  other.LoadSnapshot(client, CUserClientVariablesDialog::kClientSnapshotButtonID);
  EXPECT_EQ(other.m_fields.m_jobName, "Job <&> \"1\"");
  EXPECT_EQ(other.m_fields.m_client3, "value 30");
  EXPECT_EQ(other.m_fields.m_userName, "mine");

  // The wrong root or an unknown id changes nothing.
  const UserClientJobValues before = other.m_fields;
  // The result is true even though nothing is taken over, so it does not tell whether fields were
  // filled.
  EXPECT_TRUE(other.LoadSnapshot(user, CUserClientVariablesDialog::kClientSnapshotButtonID));
  EXPECT_TRUE(other.LoadSnapshot(client, 7));
  EXPECT_EQ(other.m_fields, before);

  // Missing elements empty their fields.
  XMLDocument sparse;
  ASSERT_TRUE(sparse.LoadFromString("<UserSettings><UserCity>Praha</UserCity></UserSettings>"));
  // Only the user side is emptied: the name "mine" goes, as the snapshot lacks it, while the job
  // name stays.
  other.LoadSnapshot(sparse, CUserClientVariablesDialog::kUserSnapshotButtonID);
  EXPECT_EQ(other.m_fields.m_userCity, "Praha");
  EXPECT_EQ(other.m_fields.m_userName, "");
  EXPECT_EQ(other.m_fields.m_jobName, "Job <&> \"1\"");
}

TEST(UserClientVariablesDialogTest, TabCycleRunsInRecordOrder) {
  // Positions 0 to 30 form a ring, and true walks it backwards. A start outside the ring, such as
  // 31 or -1, answers -1 and is not wrapped.
  EXPECT_EQ(CUserClientVariablesDialog::NextFieldInCycle(30, false), 0);  // client custom 3 -> job
  EXPECT_EQ(CUserClientVariablesDialog::NextFieldInCycle(0, true), 30);   // job -> client custom 3
  EXPECT_EQ(CUserClientVariablesDialog::NextFieldInCycle(1, true), 0);    // user name -> job
  EXPECT_EQ(CUserClientVariablesDialog::NextFieldInCycle(15, false), 16);
  EXPECT_EQ(CUserClientVariablesDialog::NextFieldInCycle(31, false), -1);
  EXPECT_EQ(CUserClientVariablesDialog::NextFieldInCycle(-1, true), -1);
}

}  // namespace
