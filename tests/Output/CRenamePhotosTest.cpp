/*
 * Checks renaming from the dialog's helper functions up to a full run of the dialog object on real
 * files. The helper tests pin what the preview, the control states and the sequence box yield for
 * a given template, and the last test goes through the same behaviour by setting the dialog's
 * fields, calling its handlers and listing the folder afterwards. The global sequence, the stored
 * template and the flag behind RenameJobSucceeded are shared state that outlives a single call.
 * The tests that raise the flag therefore lower it again at their end.
 */
#include "Output/CRenamePhotos.h"

#include "Foundation/XMLDocument.h"
#include "OutputJobFixture.h"
#include "ProgramServiceOverride.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/SettingsStore.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"

namespace {

class CRenamePhotosTest : public sktest::OutputJobFixture {};

TEST_F(CRenamePhotosTest, PreviewListsOneFourAndFivePhotos) {
  struct Case {
    std::vector<std::string> names;
    std::string count;
    std::vector<std::string> lines;
  };
  // The preview has four lines. Up to four photos get one line each and the rest stay empty; with
  // five, the third line turns into " ..." and the fourth shows the last photo, number 41 + 4 =
  // 0045.
  const std::vector<Case> cases{
      {{"a.jpg"}, "1 photo to rename:", {"1.  \"a.jpg\" will become \"0041.JPG\"", "", "", ""}},
      {{"a.jpg", "b.jpg", "c.jpg", "d.jpg"},
       "4 photos to rename:",
       {"1.  \"a.jpg\" will become \"0041.JPG\"", "2.  \"b.jpg\" will become \"0042.JPG\"",
        "3.  \"c.jpg\" will become \"0043.JPG\"", "4.  \"d.jpg\" will become \"0044.JPG\""}},
      {{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"},
       "5 photos to rename:",
       {"1.  \"a.jpg\" will become \"0041.JPG\"", "2.  \"b.jpg\" will become \"0042.JPG\"", " ...",
        "5.  \"e.jpg\" will become \"0045.JPG\""}},
  };
  for (const Case& c : cases) {
    // Restarts the sequence at 41 with four digits in each round, so every case can expect its
    // numbers from 0041.
    CSequence::SetSequence(nullptr, "", 41, 4);
    CSKDoc* doc = MakeDocument(c.names);
    ASSERT_NE(doc, nullptr);
    const std::vector<uint32_t> cells = Cells(doc);
    RenamePreview preview;
    FillRenamePreview(SettingsStore::Current(), doc, {cells.begin(), cells.end()}, "{seqn}", preview);
    EXPECT_EQ(preview.countLine, c.count);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(preview.examples[i], c.lines[i]) << c.count << " line " << i + 1;
    // A preview may not use up numbers: after showing 0041 to 0045 the next number is still 0041.
    // Otherwise looking at the examples would shift the names the rename gives.
    EXPECT_EQ(CSequence::GetGlobalSequenceString(), "0041");
  }
}

TEST_F(CRenamePhotosTest, APeriodFirstIsRefused) {
  CSKDoc* doc = MakeDocument({"a.jpg"});
  ASSERT_NE(doc, nullptr);
  RenamePreview preview;
  // A marker text, to show that a refused template writes its message to the first example and
  // leaves the count line as it was.
  preview.countLine = "kept";
  FillRenamePreview(SettingsStore::Current(), doc, {Cells(doc)[0]}, ".x", preview);
  EXPECT_EQ(preview.countLine, "kept");
  EXPECT_EQ(preview.examples[0], "Filenames cannot begin with a period ( . )");
  EXPECT_FALSE(ComputeRenameControlState(".x", 1, false).okEnabled);
}

TEST(RenameControls, StatesFollowTheTemplate) {
  sktest::UseVariablesEngine();
  sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
  // The second argument is the number of photos. A fixed name such as "Trip" cannot serve two
  // photos but is fine for one, and with the third argument true it is accepted for two as well.
  EXPECT_FALSE(ComputeRenameControlState("Trip", 2, false).okEnabled);
  EXPECT_EQ(ComputeRenameControlState("Trip", 2, false).sequenceText,
            "Please sequence or use another renaming variable.");
  EXPECT_TRUE(ComputeRenameControlState("Trip", 2, true).okEnabled);
  EXPECT_TRUE(ComputeRenameControlState("Trip", 1, false).okEnabled);
  EXPECT_FALSE(ComputeRenameControlState("", 1, false).okEnabled);
  const RenameControlState seq = ComputeRenameControlState("Trip_{seqn}", 5, false);
  EXPECT_TRUE(seq.okEnabled);
  EXPECT_TRUE(seq.sequenceChecked);
  EXPECT_TRUE(seq.setSequenceEnabled);
  // Finding the text at position 0 means it starts that way. The number behind it is not compared,
  // because this test does not set the sequence.
  EXPECT_EQ(seq.sequenceText.rfind("seqn = ", 0), 0u);
}

TEST(RenameControls, TheSequenceBoxInsertsAndRemoves) {
  std::string text = "Trip_";
  // The two numbers are the start and end of the selection. With 5, 5 the variable goes behind
  // "Trip_", and with 0, 0 a second one goes in front, although the text already holds one.
  SetSeqnVariableInEdit(true, text, 5, 5);
  SetSeqnVariableInEdit(true, text, 0, 0);
  EXPECT_EQ(text, "{seqn}Trip_{seqn}");
  text = "a{seqn}b{sequence}c{auto}d";
  // Clearing the box removes all three spellings wherever they stand, not just the {seqn} that
  // ticking it inserts.
  SetSeqnVariableInEdit(false, text, 0, 0);
  EXPECT_EQ(text, "abcd");
  text = "xyz";
  // The selection from 1 to 2 covers the "y", so the variable replaces it.
  SetSeqnVariableInEdit(true, text, 1, 2);
  EXPECT_EQ(text, "x{seqn}z");
}

TEST(RenameSnapshots, RoundTripAndIgnoreOtherRoots) {
  XMLDocument document;
  ASSERT_TRUE(WriteRenameSnapshot(document, "Trip_{seqn}"));
  std::string text;
  ASSERT_TRUE(ReadRenameSnapshot(document, text));
  EXPECT_EQ(text, "Trip_{seqn}");
  XMLDocument other;
  ASSERT_TRUE(other.NewDocument());
  // A snapshot with another root element must be turned down without touching the caller's string,
  // which is why the string gets a known value first.
  other.CreateRootElement("CopyOptionsSettings");
  text = "unchanged";
  EXPECT_FALSE(ReadRenameSnapshot(other, text));
  EXPECT_EQ(text, "unchanged");
}

TEST(RenameShortcut, OnlyAfterASuccessfulDialogRename) {
  sktest::UseVariablesEngine();
  sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
  RenameJobSucceeded() = false;
  EXPECT_FALSE(CanRenameWithLastSettings({1}, "Trip"));
  RenameJobSucceeded() = true;
  EXPECT_TRUE(CanRenameWithLastSettings({1}, "Trip"));
  // A past success is not enough: the template must also suit the number of photos, and "Trip"
  // cannot name two.
  EXPECT_FALSE(CanRenameWithLastSettings({1, 2}, "Trip"));
  RenameJobSucceeded() = false;
}

struct EndRecorder : OutputDialogHost {
  // -1 means that EndDialog was not called, which tells a dialog that is still open from a
  // cancelled one.
  int ended = -1;  // 1 OK, 0 Cancel
  void EndDialog(bool ok) override { ended = ok ? 1 : 0; }
};

// The dialog object: OK renames and closes, a refused rename keeps it open with
// the names as they were, and only a dialog rename opens the Alt shortcut.
TEST_F(CRenamePhotosTest, TheDialogRenamesOnOkAndStaysOpenWhenRefused) {
  RenameJobSucceeded() = false;
  GetRenameString() = "";
  std::string folder;
  CSKDoc* doc = MakeDocument({"a.jpg", "b.jpg"}, &folder);
  ASSERT_NE(doc, nullptr);
  const std::vector<uint32_t> ids = Cells(doc);
  const std::vector<unsigned long> cells(ids.begin(), ids.end());
  // No dialog rename has succeeded yet, so the shortcut declines even with its last argument true.
  EXPECT_FALSE(CRenamePhotos::RunWithLastSettings(SettingsStore::Current(), nullptr, doc, cells, true));
  EndRecorder host;
  CRenamePhotos dialog(SettingsStore::Current(), &host, doc, cells, -1);
  dialog.OnInitDialog();
  EXPECT_FALSE(dialog.m_okButton.enabled);  // empty template
  EXPECT_TRUE(dialog.m_renameEdit.focused);
  dialog.m_renameEdit.text = "Trip";
  // The test writes the field directly, so it has to ask for the update of the controls itself.
  dialog.UpdateControls();
  EXPECT_FALSE(dialog.m_okButton.enabled);
  EXPECT_EQ(dialog.m_sequenceStatic.text, "Please sequence or use another renaming variable.");
  dialog.m_renameEdit.text = "Trip_";
  // Puts the caret behind the five characters of "Trip_", where the handler is to insert the
  // variable.
  dialog.m_renameEdit.selStart = dialog.m_renameEdit.selEnd = 5;
  dialog.m_sequenceCheck.checked = true;
  dialog.OnBnClickedSequenceCheck();
  EXPECT_EQ(dialog.m_renameEdit.text, "Trip_{seqn}");
  EXPECT_TRUE(dialog.m_okButton.enabled);
  EXPECT_TRUE(dialog.m_setSequenceButton.enabled);
  EXPECT_EQ(dialog.m_numPhotosToRename.text, "2 photos to rename:");
  EXPECT_EQ(dialog.m_examples[1].text, "2.  \"b.jpg\" will become \"Trip_002.JPG\"");
  dialog.OnBnClickedOk();
  EXPECT_EQ(dialog.LastJobCode(), 0);
  EXPECT_EQ(host.ended, 1);
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"Trip_001.JPG", "Trip_002.JPG"}));
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("RenameString", ""), "Trip_{seqn}");
  EXPECT_TRUE(RenameJobSucceeded());
  // Alt now renames at once with the stored template.
  EXPECT_FALSE(CRenamePhotos::RunWithLastSettings(SettingsStore::Current(), nullptr, doc, cells, false));
  EXPECT_TRUE(CRenamePhotos::RunWithLastSettings(SettingsStore::Current(), nullptr, doc, cells, true));
  // The sequence went on from the first job, which used 001 and 002.
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"Trip_003.JPG", "Trip_004.JPG"}));

  std::string nineFolder;
  CSKDoc* nine = MakeDocument({"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "6.jpg", "7.jpg", "8.jpg", "9.jpg"},
                              &nineFolder);
  ASSERT_NE(nine, nullptr);
  const std::vector<uint32_t> nineIds = Cells(nine);
  EndRecorder refused;
  CRenamePhotos same(SettingsStore::Current(), &refused, nine, {nineIds.begin(), nineIds.end()}, -1);
  same.OnInitDialog();
  same.m_renameEdit.text = "Paris";
  same.OnBnClickedOk();
  // All nine photos would be called "Paris". The job ends with code 5, the host is not told to
  // close, and the nine files are still there.
  EXPECT_EQ(same.LastJobCode(), 5);
  EXPECT_EQ(refused.ended, -1);
  EXPECT_EQ(Listing(nineFolder).front(), "1.jpg");
  EXPECT_EQ(Listing(nineFolder).size(), 9u);
  // Cancel closes without storing the template.
  same.m_renameEdit.text = "Other_{seqn}";
  same.OnCancel();
  EXPECT_EQ(refused.ended, 0);
  // The refused OK had already stored "Paris", so that is what remains after Cancel, not the
  // earlier "Trip_{seqn}".
  EXPECT_EQ(GetRenameString(), "Paris");
  RenameJobSucceeded() = false;
}

}  // namespace
