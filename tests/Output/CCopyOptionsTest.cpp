/*
 * Drives the copy options dialog without a desktop: the tests write its control fields directly,
 * call its handlers, and read back control states, stored preferences and copied files. They share
 * a fixture that puts the copy preferences and the rename template into a known state, and a host
 * that records messages and closing and answers the folder chooser. OnInitDialog comes first
 * because it loads the stored choices into the controls. After that a test sets fields and calls
 * UpdateControls or the matching handler, which recomputes the dependent controls. The last test
 * uses no dialog and checks how the same settings load, save and transfer between separate
 * preference objects.
 */
#include "Output/CCopyOptions.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "Foundation/XMLDocument.h"
#include "Output/CopyOptionsSettings.h"
#include "Output/CopyPhotosThread.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTable.h"
#include "OutputJobFixture.h"

namespace {

// Records what the dialog asks of the desktop.
struct RecordingHost : OutputDialogHost {
  std::vector<std::string> messages;
  std::string chosenFolder;  // empty: the chooser is cancelled
  // Stays -1 until EndDialog is called, so a test can tell a dialog that is still open from one
  // that was cancelled.
  int ended = -1;            // 1 OK, 0 Cancel
  void MessageBox(const std::string& text) override { messages.push_back(text); }
  // On a cancel the path is left untouched and false is returned, as if the user had dismissed the
  // chooser. The prompt arguments are ignored.
  bool ChooseFolder(std::string& path, const std::string&, const std::string&) override {
    if (chosenFolder.empty()) return false;
    path = chosenFolder;
    return true;
  }
  void EndDialog(bool ok) override { ended = ok ? 1 : 0; }
};

class CCopyOptionsTest : public sktest::OutputJobFixture {
 protected:
  // The preferences and the rename string are shared objects that the tests themselves write to,
  // so the values they rely on are set again before each one. The base SetUp runs first. Both
  // clear settings start on, which makes a stored move or overwrite choice open unchecked.
  void SetUp() override {
    OutputJobFixture::SetUp();
    CPreferences* p = CPreferences::GetPreferences();
    p->SetInt("CopyDestinationType", 3);
    for (const char* key : {"CopyLastDestPath", "CopyCreateSubfolderPath", "CopyToParentFolderPath", "CopyToFolderPath"})
      p->SetString(key, "");
    for (const char* key : {"CopyApplyIPTC", "CopyRenameCopiedFiles", "CopyMoveFiles", "CopyOverwriteFiles",
                            "CopyOpenDestination"})
      p->SetBool(key, false);
    p->SetBool("CopyClearMoveSetting", true);
    p->SetBool("CopyClearOverwriteSetting", true);
    GetRenameString().clear();
  }
  RecordingHost hostWindow;
};

// Copies that end up with the same name would collide, so a template that gives the photos one
// common name is accepted only when their extensions keep them apart.
TEST_F(CCopyOptionsTest, RenameWithoutAPerPhotoVariableNeedsDistinctExtensions) {
  struct Case {
    std::vector<std::string> names;
    std::string renameTemplate;
    bool warning, ok;
  };
  // With "Trip", five .jpg photos would share one name, which brings the warning and disables OK.
  // A single photo, or a .jpg beside a .png, stays distinct, and {seqn} separates two .jpg photos.
  // An empty template with two photos is treated like a fixed name. ".hidden" disables OK without
  // the warning, so the two results have to be checked separately.
  const std::vector<Case> cases{
      {{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}, "Trip", true, false},
      {{"a.jpg"}, "Trip", false, true},
      {{"a.jpg", "b.png=png/PNG_stub.png"}, "Trip", false, true},
      {{"a.jpg", "b.jpg"}, "Trip_{seqn}", false, true},
      {{"a.jpg", "b.jpg"}, "", true, false},
      {{"a.jpg"}, ".hidden", false, false},
  };
  for (const Case& c : cases) {
    CSKDoc* doc = MakeDocument(c.names);
    ASSERT_NE(doc, nullptr);
    CCopyOptions dialog(SettingsStore::Current(), &hostWindow, doc, Cells(doc), -1);
    dialog.OnInitDialog();
    // Type 0 needs no folder text, so the state of OK depends on the rename template alone.
    dialog.m_destinationType.index = 0;
    dialog.m_renameCopiedPhotosCheck.checked = true;
    dialog.m_renameEdit.text = c.renameTemplate;
    dialog.UpdateControls();
    EXPECT_EQ(dialog.m_pleaseUseSequenceStatic.shown, c.warning) << c.renameTemplate << " " << c.names.size();
    EXPECT_EQ(dialog.m_okButton.enabled, c.ok) << c.renameTemplate << " " << c.names.size();
    // The first example row stays visible even when the template is refused.
    EXPECT_TRUE(dialog.m_examples[0].shown);
  }
}

TEST_F(CCopyOptionsTest, ControlStatesFollowTheDestinationAndMove) {
  CSKDoc* doc = MakeDocument({"a.jpg"});
  ASSERT_NE(doc, nullptr);
  CCopyOptions dialog(SettingsStore::Current(), &hostWindow, doc, Cells(doc), -1);
  dialog.OnInitDialog();
  // Renaming off hides its section.
  EXPECT_FALSE(dialog.m_renameEdit.shown);
  EXPECT_FALSE(dialog.m_setSequenceButton.shown);
  struct Case {
    int type;
    std::string subfolder, parent;
    bool subfolderEnabled, folderEnabled, openEnabled, ok;
  };
  // Type 1 needs a subfolder template and type 2 a parent folder before OK is enabled; types 0 and
  // 3 need neither. Type 0 is the one case where opening the destination is not offered.
  const Case cases[] = {
      {0, "", "", false, false, false, true},
      {1, "", "", true, false, true, false},
      {1, "{year}", "", true, false, true, true},
      {2, "", "", false, true, true, false},
      {2, "", "/tmp", false, true, true, true},
      {3, "", "", false, false, true, true},
  };
  for (const Case& c : cases) {
    dialog.m_destinationType.index = c.type;
    dialog.m_createSubfolderEdit.text = c.subfolder;
    dialog.m_copyToFolderPathEdit.text = c.parent;
    dialog.UpdateControls();
    EXPECT_EQ(dialog.m_createSubfolderEdit.enabled, c.subfolderEnabled) << c.type;
    EXPECT_EQ(dialog.m_copyToFolderEdit.enabled, c.folderEnabled) << c.type;
    EXPECT_EQ(dialog.m_copyToFolderButton.enabled, c.folderEnabled) << c.type;
    EXPECT_EQ(dialog.m_openDestinationCheck.enabled, c.openEnabled) << c.type;
    EXPECT_EQ(dialog.m_okButton.enabled, c.ok) << c.type << " " << c.subfolder << c.parent;
    // The path field stays disabled even for type 2, where the button beside it is enabled. The
    // test fills its text directly.
    EXPECT_FALSE(dialog.m_copyToFolderPathEdit.enabled);
  }
  // The loop leaves type 3 selected, which needs no text, so checking move changes just the
  // wording of the button and the window.
  dialog.m_movePhotosCheck.checked = true;
  dialog.UpdateControls();
  EXPECT_EQ(dialog.m_okButton.title, "Move");
  EXPECT_EQ(dialog.m_windowTitle, "Move Options");
  // A colon or a tab typed into a folder template becomes "-"; variables stay.
  dialog.m_createSubfolderEdit.text = "a:b\t{year}";
  dialog.UpdateControls();
  EXPECT_EQ(dialog.m_createSubfolderEdit.text, "a-b-{year}");
}

TEST_F(CCopyOptionsTest, TheSequenceBoxAndTheAltTitle) {
  CSKDoc* doc = MakeDocument({"a.jpg", "b.jpg"});
  ASSERT_NE(doc, nullptr);
  CCopyOptions dialog(SettingsStore::Current(), &hostWindow, doc, Cells(doc), -1);
  dialog.OnInitDialog();
  dialog.m_renameCopiedPhotosCheck.checked = true;
  dialog.m_renameEdit.text = "Trip_";
  // Position 5 is the end of "Trip_", where the variable is expected to be inserted.
  dialog.m_renameEdit.selStart = dialog.m_renameEdit.selEnd = 5;
  dialog.OnBnClickedRenameCopiedPhotosCheck();
  EXPECT_TRUE(dialog.m_renameEdit.focused);
  // The handler has just moved the focus to this field, so the caret is placed again and the
  // insertion point does not depend on what focusing did to the selection.
  dialog.m_renameEdit.selStart = dialog.m_renameEdit.selEnd = 5;
  dialog.m_sequenceCheck.checked = true;
  dialog.OnBnClickedSequenceCheck();
  EXPECT_EQ(dialog.m_renameEdit.text, "Trip_{seqn}");
  EXPECT_TRUE(dialog.m_sequenceCheck.checked);
  EXPECT_TRUE(dialog.m_setSequenceButton.shown);
  EXPECT_EQ(dialog.m_sequenceStatic.text, "seqn = 001");
  // {seqn} expands to the current value 001, and the example shows the extension in capitals
  // although the source is "a.jpg".
  EXPECT_EQ(dialog.m_examples[0].text, "1.  \"a.jpg\" will become \"Trip_001.JPG\"");
  // A second check inserts it again; unchecking removes every sequence variable.
  dialog.m_sequenceCheck.checked = true;
  dialog.OnBnClickedSequenceCheck();
  EXPECT_EQ(dialog.m_renameEdit.text, "Trip_{seqn}{seqn}");
  // {sequence} and {auto} count as sequence variables too, so unchecking must remove four
  // variables of three spellings and leave the plain text "Trip_".
  dialog.m_renameEdit.text += "{sequence}{auto}";
  dialog.m_sequenceCheck.checked = false;
  dialog.OnBnClickedSequenceCheck();
  EXPECT_EQ(dialog.m_renameEdit.text, "Trip_");
  EXPECT_FALSE(dialog.m_setSequenceButton.shown);
  // The flag switches the button title between reset and set. The click handler takes the same
  // kind of flag, and with true it resets the sequence instead of setting it.
  dialog.OnTimer(true);
  EXPECT_EQ(dialog.m_setSequenceButton.title, "Reset {seqn} variable");
  dialog.OnTimer(false);
  EXPECT_EQ(dialog.m_setSequenceButton.title, "Set {seqn} variable...");
  // Changes the global sequence first, so that reading 001 afterwards shows that the click
  // restored it.
  CSequence::SetSequence(nullptr, "", 7, 3);
  dialog.OnBnClickedSetSequenceVariableButton(true);
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "001");
}

TEST_F(CCopyOptionsTest, OpeningAndStoringTheChoices) {
  CSKDoc* doc = MakeDocument({"a.jpg"});
  ASSERT_NE(doc, nullptr);
  CPreferences* p = CPreferences::GetPreferences();
  // A stored type outside the valid range falls back to 3 when the dialog opens.
  p->SetInt("CopyDestinationType", -4);
  p->SetBool("CopyMoveFiles", true);
  // The two pairs differ on purpose: move is stored on with its clear setting on, so it opens
  // unchecked, while overwrite is stored on with its clear setting off, so it opens checked.
  p->SetBool("CopyClearMoveSetting", true);
  p->SetBool("CopyOverwriteFiles", true);
  p->SetBool("CopyClearOverwriteSetting", false);
  p->SetString("CopyCreateSubfolderPath", "{year}");
  GetRenameString() = "Trip_{seqn}";
  p->SetBool("CopyRenameCopiedFiles", true);
  CCopyOptions dialog(SettingsStore::Current(), &hostWindow, doc, Cells(doc), -1);
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.m_destinationType.index, 3);
  EXPECT_FALSE(dialog.m_movePhotosCheck.checked);  // cleared for this time
  EXPECT_TRUE(dialog.m_clearMoveCheck.checked);
  EXPECT_TRUE(dialog.m_overwritePhotosCheck.checked);
  EXPECT_EQ(dialog.m_createSubfolderEdit.text, "{year}");
  EXPECT_EQ(dialog.m_renameEdit.text, "Trip_{seqn}");
  EXPECT_TRUE(dialog.m_renameEdit.focused);
  // The selection ends after the last character, ready for typing to continue the template.
  EXPECT_EQ(dialog.m_renameEdit.selEnd, dialog.m_renameEdit.text.size());

  dialog.m_destinationType.index = 1;
  dialog.m_renameEdit.text = "X_{seqn}";
  dialog.m_movePhotosCheck.checked = true;
  // Closing reports a cancel to the host but still stores the choices. Move is stored as true even
  // though its clear setting is on, because the clearing takes place when the dialog opens, not
  // when it saves.
  dialog.OnBnClickedCloseButton();
  EXPECT_EQ(hostWindow.ended, 0);
  EXPECT_EQ(p->GetInt("CopyDestinationType", 3), 1);
  EXPECT_TRUE(p->GetBool("CopyMoveFiles", false));
  EXPECT_EQ(GetRenameString(), "X_{seqn}");
  // The stationery pad with nothing to apply stores nothing.
  dialog.m_applyStationeryCheck.checked = true;
  dialog.m_destinationType.index = 0;
  // The stationery check must come before the first write: type 0 is selected here, yet the stored
  // type remains 1.
  EXPECT_FALSE(dialog.SaveChanges());
  ASSERT_EQ(hostWindow.messages.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the message and leaves the rest open.
  EXPECT_EQ(hostWindow.messages[0].rfind("The IPTC Stationery Pad has no fields set to apply.", 0), 0u);
  EXPECT_EQ(p->GetInt("CopyDestinationType", 3), 1);
}

TEST_F(CCopyOptionsTest, OkCopiesIntoTheChosenFolderAndClosesOnlyOnSuccess) {
  std::string folder;
  CSKDoc* doc = MakeDocument({"a.jpg", "b.jpg"}, &folder);
  ASSERT_NE(doc, nullptr);
  const std::string target = sktest::MakeTempDir("target");
  CCopyOptions dialog(SettingsStore::Current(), &hostWindow, doc, Cells(doc), -1);
  dialog.OnInitDialog();
  dialog.m_destinationType.index = 3;
  // A cancelled chooser keeps the dialog open and copies nothing.
  dialog.OnBnClickedOk();
  EXPECT_EQ(hostWindow.ended, -1);
  // A job code of -1 means that no copy job has run yet; 0 means that it finished successfully.
  EXPECT_EQ(dialog.LastJobCode(), -1);
  hostWindow.chosenFolder = target;
  dialog.OnBnClickedOk();
  EXPECT_EQ(dialog.LastJobCode(), 0);
  EXPECT_EQ(hostWindow.ended, 1);
  EXPECT_EQ(Listing(target), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  // The fixture's folder already ends in a separator, while the target path needs one added.
  EXPECT_EQ(sktest::ReadFile(target + "/a.jpg"), sktest::ReadFile(folder + "a.jpg"));
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("CopyLastDestPath", ""), target);
  EXPECT_TRUE(CopyJobSucceeded());
  // The Alt shortcut now copies with the stored settings without a dialog.
  const std::vector<uint32_t> one{Cells(doc)[0]};
  // Without the final flag the call declines even though usable settings are stored, and the
  // caller has to show the dialog.
  EXPECT_FALSE(CCopyOptions::RunWithLastSettings(SettingsStore::Current(), nullptr, doc, one, -1, false));
  ASSERT_TRUE(CCopyOptions::RunWithLastSettings(SettingsStore::Current(), nullptr, doc, one, -1, true));
  // Overwriting is off and a.jpg is already in the target from the first copy, so the second copy
  // is given the free name aA.jpg.
  EXPECT_EQ(Listing(target), (std::vector<std::string>{"a.jpg", "aA.jpg", "b.jpg"}));
  // Once the folder is gone, the shortcut gives way to the dialog.
  std::filesystem::remove_all(target);
  EXPECT_FALSE(CCopyOptions::RunWithLastSettings(SettingsStore::Current(), nullptr, doc, one, -1, true));
}

// The dialog reads and writes the copy group of the store it is given and copies
// with that store's image-library snapshot: an untouched camera JPEG is copied byte
// for byte where that snapshot embeds no profile, though the current one would.
// The current store keeps its values.
TEST_F(CCopyOptionsTest, TheDialogCopiesWithTheStoreItIsGiven) {
  std::string folder;
  CSKDoc* doc = MakeDocument({"a.jpg=jpeg/exif/Canon_EOS_350D.jpg"}, &folder);
  SK_SKIP_WITHOUT_TESTDATA(std::string(doc ? "x" : ""));
  SettingsStore own;
  KIVPrefs& current = KIVPrefs::GetGlobalKIVPrefs();
  // The two stores hold opposite values for both settings, so reading from or writing to the wrong
  // one would change the copied bytes or fail a check below.
  KIVPrefs::Of(own).embedICCProfilesDuringCopy = false;
  current.embedICCProfilesDuringCopy = true;
  own.copy.copyWaveFiles = 1;
  GetCopySettings().copyWaveFiles = 0;
  const std::string target = sktest::MakeTempDir("target");
  CCopyOptions dialog(own, &hostWindow, doc, Cells(doc), -1);
  dialog.OnInitDialog();
  EXPECT_TRUE(dialog.m_copyWAVFilesCheck.checked);
  dialog.m_copyWAVFilesCheck.checked = false;
  dialog.m_destinationType.index = 3;
  hostWindow.chosenFolder = target;
  dialog.OnBnClickedOk();
  EXPECT_EQ(dialog.LastJobCode(), 0);
  EXPECT_EQ(sktest::ReadFile(target + "/a.jpg"), sktest::ReadFile(folder + "a.jpg"));
  EXPECT_EQ(own.copy.copyWaveFiles, 0);
  EXPECT_TRUE(current.embedICCProfilesDuringCopy);
  EXPECT_EQ(GetCopySettings().copyWaveFiles, 0);
  // The global preferences outlive this test, so the flag it turned on is turned off again for the
  // tests that follow.
  current.embedICCProfilesDuringCopy = false;
}

TEST_F(CCopyOptionsTest, SnapshotsRoundTripAndKeepTheirShape) {
  CSKDoc* doc = MakeDocument({"a.jpg"});
  ASSERT_NE(doc, nullptr);
  CCopyOptions dialog(SettingsStore::Current(), &hostWindow, doc, Cells(doc), -1);
  dialog.OnInitDialog();
  dialog.m_destinationType.index = 1;
  // A backslash is a folder break, written as "/".
  dialog.m_createSubfolderEdit.text = "{year}\\{month}";
  dialog.m_renameCopiedPhotosCheck.checked = true;
  dialog.m_renameEdit.text = "Trip_{seqn}";
  dialog.m_clearMoveCheck.checked = false;
  dialog.UpdateControls();
  XMLDocument snapshot;
  ASSERT_TRUE(dialog.WriteSnapshot(snapshot));
  std::string xml;
  ASSERT_TRUE(snapshot.SaveToString(xml));
  // The snapshot goes through a file because xmllint runs as a separate process and is given a
  // path.
  const std::string path = sktest::MakeTempDir("snap") + "/s.snap";
  sktest::WriteFile(path, xml);
  // The query joins the root name, the number of its child elements and four values into one line,
  // so a single comparison covers both the shape and the content.
  const sktest::RunResult order =
      sktest::Run({"xmllint", "--xpath", "concat(name(/*), ' ', count(/*/*), ' ', /*/DestinationType, ' ', "
                                          "/*/CreateSubfolderPath, ' ', /*/RenameString, ' ', /*/ClearMoveSetting)",
                   path});
  ASSERT_EQ(order.exitCode, 0) << order.err;
  // Cuts the trailing newline that xmllint prints. Output made of newlines alone gives npos, which
  // wraps to 0 after the addition and leaves an empty string.
  EXPECT_EQ(order.out.substr(0, order.out.find_last_not_of('\n') + 1),
            "CopyOptionsSettings 13 1 {year}/{month} Trip_{seqn} 0")
      << xml;

  // Read back into a fresh dialog; type 0 leaves the folder templates alone.
  CCopyOptions other(SettingsStore::Current(), &hostWindow, doc, Cells(doc), -1);
  other.OnInitDialog();
  ASSERT_TRUE(other.ReadSnapshot(snapshot));
  EXPECT_EQ(other.m_destinationType.index, 1);
  EXPECT_EQ(other.m_createSubfolderEdit.text, "{year}/{month}");
  EXPECT_EQ(other.m_renameEdit.text, "Trip_{seqn}");
  EXPECT_FALSE(other.m_clearMoveCheck.checked);
  XMLDocument typeZero;
  // The subfolder "x" is there to be ignored: with type 0 the template read earlier must survive.
  // The clear move element is left out, and its box, unchecked until now, must come back checked.
  ASSERT_TRUE(typeZero.LoadFromString(
      "<CopyOptionsSettings><DestinationType>0</DestinationType><CreateSubfolderPath>x</CreateSubfolderPath>"
      "</CopyOptionsSettings>"));
  ASSERT_TRUE(other.ReadSnapshot(typeZero));
  EXPECT_EQ(other.m_destinationType.index, 0);
  EXPECT_EQ(other.m_createSubfolderEdit.text, "{year}/{month}");
  EXPECT_TRUE(other.m_clearMoveCheck.checked);  // missing: on
  XMLDocument foreign;
  ASSERT_TRUE(foreign.LoadFromString("<RenamePhotosSettings><DestinationType>2</DestinationType></RenamePhotosSettings>"));
  // A different root element is refused before anything is applied, so the type stays 0 although
  // this document says 2.
  EXPECT_FALSE(other.ReadSnapshot(foreign));
  EXPECT_EQ(other.m_destinationType.index, 0);
}

// With nothing stored, the copy job, the dialog and the settings archive's copy all
// take the dialog's first choices; what is stored comes back as it was.
TEST(CopyOptionsSettings, AnEmptyInstanceGivesTheFirstChoicesAndTheArchiveCopyKeepsEveryKey) {
  struct Key {
    const char* key;
    bool isText;
    int32_t number;  // a switch's 0 or 1, or the destination type
    // Every stored value differs from the first choice of its key, so a key left out of the
    // transfer or the load would show up as its default.
    const char* stored;
  } keys[] = {
      {"CopyDestinationType", false, 3, "1"},  {"CopyLastDestPath", true, 0, "/last"},
      {"CopyCreateSubfolderPath", true, 0, "sub"}, {"CopyToParentFolderPath", true, 0, "/parent"},
      {"CopyToFolderPath", true, 0, "folder"}, {"CopyApplyIPTC", false, 0, "1"},
      {"CopyRenameCopiedFiles", false, 0, "1"}, {"CopyMoveFiles", false, 0, "1"},
      {"CopyClearMoveSetting", false, 1, "0"},  {"CopyOverwriteFiles", false, 0, "1"},
      {"CopyClearOverwriteSetting", false, 1, "0"}, {"CopyOpenDestination", false, 0, "1"},
  };
  std::unique_ptr<CPreferences> empty(CPreferences::CreateXMLPreferences());
  std::unique_ptr<CPreferences> copied(CPreferences::CreateXMLPreferences());
  ASSERT_TRUE(empty && copied);
  // Transferring from an empty instance writes the defaults out explicitly instead of skipping
  // absent keys.
  CopyOptionsSettingsTable().transfer(empty.get(), copied.get());
  for (const Key& k : keys) {
    SCOPED_TRACE(k.key);
    // Each read passes a fallback that differs from the expected value, so a key that was not
    // written fails. For CopyClearMoveSetting the expected value is true and the fallback false.
    if (k.isText)
      EXPECT_EQ(copied->GetString(k.key, "missing"), "");
    else if (std::string(k.key) == "CopyDestinationType")
      EXPECT_EQ(copied->GetInt(k.key, -1), k.number);
    else
      EXPECT_EQ(copied->GetBool(k.key, k.number == 0), k.number != 0);
  }
  // Loading straight from the empty instance must give the same first choices as the transferred
  // copy.
  const CopyOptionsSettings first = LoadCopyOptionsSettings(empty.get());
  EXPECT_EQ(first.destinationType, 3);
  EXPECT_TRUE(first.lastDestination.empty() && first.subfolderTemplate.empty() && first.parentFolder.empty() &&
              first.folderTemplate.empty());
  EXPECT_FALSE(first.applyIPTC || first.rename || first.move || first.overwrite || first.openDestination);
  EXPECT_TRUE(first.clearMove && first.clearOverwrite);

  // Every key stored comes back through the copy and the load.
  std::unique_ptr<CPreferences> from(CPreferences::CreateXMLPreferences());
  std::unique_ptr<CPreferences> to(CPreferences::CreateXMLPreferences());
  for (const Key& k : keys) {
    if (k.isText)
      from->SetString(k.key, k.stored);
    else if (std::string(k.key) == "CopyDestinationType")
      from->SetInt(k.key, std::atoi(k.stored));
    else
      from->SetBool(k.key, std::string(k.stored) == "1");
  }
  CopyOptionsSettingsTable().transfer(from.get(), to.get());
  const CopyOptionsSettings back = LoadCopyOptionsSettings(to.get());
  EXPECT_EQ(back.destinationType, 1);
  EXPECT_EQ(back.lastDestination, "/last");
  EXPECT_EQ(back.subfolderTemplate, "sub");
  EXPECT_EQ(back.parentFolder, "/parent");
  EXPECT_EQ(back.folderTemplate, "folder");
  EXPECT_TRUE(back.applyIPTC && back.rename && back.move && back.overwrite && back.openDestination);
  EXPECT_FALSE(back.clearMove || back.clearOverwrite);

  // The dialog's save leaves the chosen folder to the confirmed choice of folder.
  std::unique_ptr<CPreferences> saved(CPreferences::CreateXMLPreferences());
  // The settings saved here hold "/last" as their last destination, yet the key stays absent and
  // the fallback "none" is returned. StoreCopyLastDestination writes that key separately, so
  // saving the dialog cannot replace a folder the user confirmed.
  SaveCopyOptionsSettings(saved.get(), back);
  EXPECT_EQ(saved->GetString("CopyLastDestPath", "none"), "none");
  EXPECT_EQ(saved->GetString("CopyToFolderPath", ""), "folder");
  StoreCopyLastDestination(saved.get(), "/chosen");
  EXPECT_EQ(LoadCopyOptionsSettings(saved.get()).lastDestination, "/chosen");
}

}  // namespace
