// The ingest dialog's logic without a window: validation messages, tasks per
// volume and the suffix, row texts, auto ingest, the "{iseq}" variable, the two
// source modes, and the settings with their serialised state and snapshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>

#include "Foundation/PathUtils.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Ingest/IngestDialog.h"
#include "Ingest/IngestSourceGuard.h"
#include "KIV/KIV.h"
#include "Metadata/IPTCRec.h"
#include "PrefsTestSupport.h"
#include "ProgramServiceOverride.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/SettingsTable.h"
#include "Settings/SettingsTransferSteps.h"
#include "TestSupport.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"

namespace fs = std::filesystem;

namespace {

// Each card is a folder of its own and its own volume root.
class FakeVolumes : public IngestVolumeService {
 public:
  // Read afresh at each call, so a card pushed while a dialog is open turns up at the dialog's
  // next scan.
  std::vector<std::string> cards;
  std::vector<std::string> ejected;
  bool refuseEject = false;
  // Appends without clearing `out`, and leaves out a card that `Init` does not accept.
  void GetVolumes(std::vector<DiskUtils::VolInfo>& out) override {
    for (const std::string& card : cards) {
      DiskUtils::VolInfo info;
      if (info.Init(card)) out.push_back(info);
    }
  }
  // The first card that overlaps the path gives its root, with a trailing slash; a path outside
  // the cards belongs to "/". Folders such as card/A and card/B therefore share one root, which is
  // what puts them in one task.
  std::string VolumeRoot(const std::string& path) override {
    for (const std::string& card : cards)
      if (PathsOverlap(card, path)) return PathUtils::AddTrailingSlash(card);
    return "/";
  }
  // The path is recorded before the answer, so a refused eject still shows up in `ejected`.
  bool Eject(const std::string& path) override {
    ejected.push_back(path);
    return !refuseEject;
  }
};

// Stands in for the windows: what the dialog would show is recorded, and what a user would answer
// is taken from the fields, which a test sets before the call that asks.
class FakeHost : public IngestDialogHost {
 public:
  // Message boxes and yes/no questions share this list in the order they came up. A test that
  // counts them has to allow for earlier ones or clear the list first.
  std::vector<std::string> messages;
  bool yes = true;
  bool option = false;
  // What the folder chooser returns; left empty, it acts as a cancelled chooser and `path` stays
  // untouched.
  std::string chosen;
  // Stays -1 until the dialog ends, then holds 1 for OK and 0 for cancel, so "not ended" can be
  // told from "cancelled".
  int ended = -1;
  void MessageBox(const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string& text) override {
    messages.push_back(text);
    return yes;
  }
  bool ChooseFolder(std::string& path, const std::string&, const std::string&, bool) override {
    if (chosen.empty()) return false;
    path = chosen;
    return true;
  }
  bool IsOptionKeyDown() override { return option; }
  void RunStationeryPad(IPTCRec*) override {}
  void CloseContactSheetsUnder(const std::string&) override {}
  void EndDialog(bool ok) override { ended = ok; }
};

// Dialogs take raw pointers to `host` and `prefs` and their task starter captures the fixture, so
// a dialog must stay local to its test body. There it is destroyed before TearDown and before
// these members go.
class IngestDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    // Registers a pointer to a member of this fixture, so TearDown has to take it out again; left
    // in place it would dangle once the test object is destroyed.
    SetIngestVolumeService(&volumes);
    root = sktest::MakeTempDir("ingestdialog");
  }
  void TearDown() override { SetIngestVolumeService(nullptr); }

  // Creates missing parents too and accepts a folder that already exists. The path comes back
  // without a trailing slash, which is why comparisons with dialog paths add or strip one.
  std::string Folder(const std::string& name) {
    const std::string path = root + "/" + name;
    fs::create_directories(path);
    return path;
  }
  // A dialog opened on the store, with every task it starts recorded.
  std::unique_ptr<CIngestDialog> Open() {
    auto dialog = std::make_unique<CIngestDialog>(&host, prefs.get());
    // The starter keeps the task's setup instead of running it, so pressing Ingest copies nothing
    // here. It is set before OnInitDialog so that it is in place for whatever the dialog starts
    // from then on.
    dialog->SetTaskStarter([this](std::shared_ptr<StandaloneIngestSpec> setup) { started.push_back(setup); });
    dialog->OnInitDialog();
    return dialog;
  }
  // Fills the selection directly, which runs no click handler, so UpdateControls is called to
  // bring the other controls in line with it.
  void SelectAll(CIngestDialog& dialog) {
    for (size_t i = 0; i < dialog.m_sourceDisksListBox.rows.size(); ++i) dialog.m_sourceDisksListBox.selected.insert(i);
    dialog.UpdateControls();
  }
  // Trailing slashes are cut so the paths compare equal to those from Folder(); the size check
  // keeps a bare "/" from becoming empty. A task number that was not started throws from at() and
  // fails the test.
  std::vector<std::string> Sources(size_t task) {
    std::vector<std::string> out;
    started.at(task)->GetSourcePaths(out);
    for (std::string& path : out)
      while (path.size() > 1 && path.back() == '/') path.pop_back();
    return out;
  }

  FakeVolumes volumes;
  FakeHost host;
  // One store per test, shared by the dialogs opened in it: what one dialog saves, the next one
  // loads.
  sktest::PrefsPtr prefs = sktest::StorePrefs();
  // Grows over the whole test; a test that opens several dialogs clears it between rounds.
  std::vector<std::shared_ptr<StandaloneIngestSpec>> started;
  std::string root;
};

// Each case starts from a dialog with a primary destination and the first row selected, then
// changes just what its message is about. Cases with an empty message are the near misses that
// must pass.
TEST_F(IngestDialogTest, ValidationGivesEachMessageOfTheTable) {
  const std::string cardA = Folder("A"), cardB = Folder("B");
  const std::string dest = Folder("dest"), other = Folder("other");
  // A second path to the same folder: its text differs from `dest`, so the "same through a link"
  // case passes only if the folders are compared by what they resolve to.
  fs::create_directory_symlink(dest, root + "/link");
  const std::string multiple =
      "When ingesting more than one %s, you must either choose to merge the %s into the same destination, or choose "
      "to copy into folder with name and auto increment the destination folder suffix.";
  // Works on a copy of the template. The first replacement removes the first "%s", so the second
  // find lands on the next one: "more than one disk" and then "merge the disks".
  auto several = [&](const char* one, const char* many) {
    std::string text = multiple;
    text.replace(text.find("%s"), 2, one);
    text.replace(text.find("%s"), 2, many);
    return text;
  };
  struct Case {
    const char* name;
    // Runs after the common setup, so it can override the destination and the selection made
    // there.
    std::function<void(CIngestDialog&)> set;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no disk", [](CIngestDialog& d) { d.m_sourceDisksListBox.selected.clear(); },
       "No source disks selected.  Please select one or more source disks from which to copy photos."},
      {"no folder",
       [](CIngestDialog& d) {
         // The mode is switched first because the wording follows it, "folders" instead of
         // "disks". Clearing afterwards leaves no row selected, whatever the switch did to the
         // list.
         d.OnBnClickedIngestFoldersRadio();
         d.m_sourceDisksListBox.selected.clear();
       },
       "No source folders selected.  Please select one or more folders from which to copy photos."},
      {"no primary", [](CIngestDialog& d) { d.m_primaryDestFolderStatic.text = "(undefined)"; },
       "Primary Destination folder not set.  Please choose the Primary Destination folder into which to copy "
       "photos."},
      {"secondary unset", [](CIngestDialog& d) { d.m_secondaryFolderEnabledCheckbox.checked = true; },
       "Secondary Destination folder checked but not set. Please choose the Secondary Destination folder into which "
       "to copy photos, or uncheck the option if the Secondary Destination is not desired."},
      {"same", [&](CIngestDialog& d) {
         d.m_secondaryFolderEnabledCheckbox.checked = true;
         d.m_secondaryDestFolderStatic.text = dest;
       },
       "Primary and Secondary Destination folders are the same. This will result in duplicated files.  Please "
       "choose a different Secondary Destination folder, or uncheck the option if the Secondary Destination is not "
       "desired."},
      {"same with slash", [&](CIngestDialog& d) {
         d.m_secondaryFolderEnabledCheckbox.checked = true;
         d.m_secondaryDestFolderStatic.text = dest + "/";
       },
       "Primary and Secondary Destination folders are the same. This will result in duplicated files.  Please "
       "choose a different Secondary Destination folder, or uncheck the option if the Secondary Destination is not "
       "desired."},
      {"same through a link", [&](CIngestDialog& d) {
         d.m_secondaryFolderEnabledCheckbox.checked = true;
         d.m_secondaryDestFolderStatic.text = root + "/link";
       },
       "Primary and Secondary Destination folders are the same. This will result in duplicated files.  Please "
       "choose a different Secondary Destination folder, or uncheck the option if the Secondary Destination is not "
       "desired."},
      {"different", [&](CIngestDialog& d) {
         d.m_secondaryFolderEnabledCheckbox.checked = true;
         d.m_secondaryDestFolderStatic.text = other;
       },
       ""},
      {"two disks", [](CIngestDialog& d) {
         d.m_sourceDisksListBox.selected = {0, 1};
         // Merging is on by default, so it has to be turned off to get the message; the "two disks
         // merged" case relies on that default.
         d.m_mergeDisksCheckBox.checked = false;
       },
       several("disk", "disks")},
      {"two folders", [&](CIngestDialog& d) {
         // The folders go in before the switch to folder mode, so that the list has two rows to
         // select.
         d.UserFolders() = {cardA, cardB};
         d.OnBnClickedIngestFoldersRadio();
         d.m_sourceDisksListBox.selected = {0, 1};
         d.m_mergeDisksCheckBox.checked = false;
       },
       several("folder", "folders")},
      {"two disks merged", [](CIngestDialog& d) { d.m_sourceDisksListBox.selected = {0, 1}; }, ""},
      {"two disks named with suffix", [](CIngestDialog& d) {
         d.m_sourceDisksListBox.selected = {0, 1};
         d.m_mergeDisksCheckBox.checked = false;
         // The other way out that the message offers: a named folder whose suffix advances, so two
         // sources pass without being merged.
         d.m_copyPhotosCombo.index = 2;
         d.m_autoIncCheckBox.checked = true;
       },
       ""},
      // The pad loader never fails on a record, so "could not be loaded" needs a failed allocation.
      {"global stationery unflagged", [](CIngestDialog& d) { d.m_applyStationeryCheckbox.checked = true; },
       "Apply IPTC Stationery Pad is checked, but no fields in the stationery pad are checked to be applied.  Please "
       "check the checkboxes for fields in the stationery pad you wish to apply, or uncheck Apply IPTC Stationery "
       "Pad."},
      {"local stationery unflagged", [](CIngestDialog& d) {
         d.m_applyStationeryCheckbox.checked = true;
         d.OnBnClickedIPTCUseLocal();
       },
       "Apply IPTC Stationery Pad is checked, but no fields in the stationery pad are checked to be applied.  Please "
       "check the checkboxes for fields in the stationery pad you wish to apply, or uncheck Apply IPTC Stationery "
       "Pad."},
      {"local stationery flagged", [](CIngestDialog& d) {
         d.m_applyStationeryCheckbox.checked = true;
         d.OnBnClickedIPTCUseLocal();
         // A single flagged field is enough for the pad to count as having something to apply.
         d.LocalStationery()->applyFlags[0] = true;
       },
       ""},
      {"one name for all", [](CIngestDialog& d) {
         d.m_renameCheck.checked = true;
         d.m_renameEdit.text = "holiday";
       },
       "Rename ingested photos is checked, but the supplied rename string would cause all photos to be given the "
       "exact same name. Please use a sequence or other renaming variable so that photos can be given unique names "
       "when ingested."},
      {"renamed by sequence", [](CIngestDialog& d) {
         d.m_renameCheck.checked = true;
         // The same variable is accepted in a rename template but refused in a folder name, as the
         // last case shows.
         d.m_renameEdit.text = "holiday_{seqn}";
       },
       ""},
      {"folder-name variable", [](CIngestDialog& d) {
         d.m_copyPhotosCombo.index = 2;
         d.m_folderNameEdit.text = "shoot {seqn}";
       },
       "The Folder Name field contains a variable, {seqn}, which cannot be used when generating dynamic folder "
       "names.  Please edit the Folder Name field to remove this variable."},
  };
  // Set before a dialog is opened, since the list is filled on opening; cardA is expected as row 0
  // and cardB as row 1.
  volumes.cards = {cardA, cardB};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dialog = Open();
    dialog->m_primaryDestFolderStatic.text = dest;
    dialog->m_sourceDisksListBox.selected = {0};
    c.set(*dialog);
    EXPECT_EQ(dialog->ValidationMessage(), c.message);
    // Opening the dialog or the case's own clicks may have shown something; cleared so that just
    // the boxes of ValidateIngestSettings are compared.
    host.messages.clear();
    EXPECT_EQ(dialog->ValidateIngestSettings(), c.message.empty());
    // Comparing the whole list also checks the number of boxes: one for a refused setting, none
    // for an accepted one.
    EXPECT_EQ(host.messages, c.message.empty() ? std::vector<std::string>() : std::vector<std::string>{c.message});
  }
}

// Checks both ways in: the scan of volumes in disk mode drops the card that lies inside the
// destination, and the Add button in folder mode refuses it with a message.
TEST_F(IngestDialogTest, ASourceOverlappingADestinationIsNeitherListedNorAdded) {
  const std::string dest = Folder("dest"), inside = Folder("dest/card"), card = Folder("card");
  volumes.cards = {inside, card};
  // Stored before Open(), because the dialog reads its destinations from the store when it is
  // initialised and filters the volumes against them.
  prefs->SetString("IngestPrimaryDestPath", dest);
  prefs->SetInt("IngestCopyPhotos", 0);
  auto dialog = Open();
  ASSERT_EQ(dialog->ListedSources().size(), 1u);
  EXPECT_EQ(PathUtils::AddTrailingSlash(dialog->ListedSources()[0].GetPath()), card + "/");
  dialog->OnBnClickedIngestFoldersRadio();
  host.chosen = inside;
  dialog->OnBnClickedRescanAdd();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("because path conflicts with one of the Ingest destination paths."),
            std::string::npos);
  EXPECT_TRUE(dialog->UserFolders().empty());
}

// The three folders lie under one card, so they make one task in either mode. Unmerged, the suffix
// moves on by one per source, 007 to 010; merged, they share one destination and it moves on by
// one, to 008. The three-digit width is kept.
TEST_F(IngestDialogTest, TasksPerVolumeAdvanceTheSuffix) {
  const std::string card = Folder("card"), other = Folder("other");
  const std::string a = Folder("card/A"), b = Folder("card/B"), c = Folder("card/C");
  volumes.cards = {card, other};
  prefs->SetString("IngestPrimaryDestPath", Folder("dest"));
  struct Case {
    bool merge;
    std::string after;
  } cases[] = {{false, "010"}, {true, "008"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.merge);
    started.clear();
    // The second round opens on what the first one stored, so every field the result depends on is
    // set again below.
    auto dialog = Open();
    dialog->UserFolders() = {a, b, c};
    dialog->OnBnClickedIngestFoldersRadio();
    SelectAll(*dialog);
    dialog->m_mergeDisksCheckBox.checked = k.merge;
    dialog->m_copyPhotosCombo.index = 2;
    dialog->m_folderNameEdit.text = "Shoot {iseq}";
    dialog->m_autoIncrSuffixEditBox.text = "007";
    // The test does not check the suffix box itself: the refresh derives it from "{iseq}" in the
    // folder name, which the assertion after it confirms.
    dialog->UpdateControls();
    ASSERT_TRUE(dialog->m_autoIncCheckBox.checked);
    dialog->OnBnClickedIngest();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(Sources(0), (std::vector<std::string>{a, b, c}));
    // The task carries the suffix from before the step; the advanced one goes to the edit box and
    // the store, ready for the next ingest.
    EXPECT_EQ(started[0]->GetSuffixString(), "007");
    EXPECT_EQ(dialog->m_autoIncrSuffixEditBox.text, k.after);
    EXPECT_EQ(prefs->GetString("IngestAutoIncSuffixName", ""), k.after);
    EXPECT_EQ(host.ended, 1);
  }

  // Two volumes: one task each, in the order of their roots.
  started.clear();
  auto dialog = Open();
  // Chosen outright, since the store may still hold the folder mode of the rounds above.
  dialog->OnBnClickedIngestDisksRadio();
  SelectAll(*dialog);
  ASSERT_EQ(dialog->m_sourceDisksListBox.selected.size(), 2u);
  dialog->OnBnClickedIngest();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(Sources(0), std::vector<std::string>{card});
  EXPECT_EQ(Sources(1), std::vector<std::string>{other});
}

TEST_F(IngestDialogTest, RowTextsPadTheNameAndElideAt40) {
  // 1610612736 bytes are 1.5 times 2^30, hence "1.5 GB". Three spaces separate the name from the
  // size.
  EXPECT_EQ(IngestSourceRowText("CARD", true, 1610612736), "CARD   (1.5 GB used)");
  EXPECT_EQ(IngestSourceRowText("A", true, 0), "  A   (empty)");
  // For a folder the size is not shown, though 5 is passed, and the three separating spaces
  // remain.
  EXPECT_EQ(IngestSourceRowText("/photos/x", false, 5), "/photos/x   ");
  // Uncut, this row would have 49 characters: 33 of name, 3 spaces and 13 of size text. It has to
  // come down to 40 while keeping its start and the size at its end, so the cut falls between
  // them.
  const std::string longRow = IngestSourceRowText(std::string(30, 'N') + "END", true, 1024);
  // Counts characters, not bytes: the ellipsis is one character but three bytes in UTF-8, so
  // size() would give 42.
  EXPECT_EQ(UTF8CharCount(longRow), 40u);
  EXPECT_EQ(longRow.substr(0, 20), std::string(20, 'N'));
  EXPECT_NE(longRow.find("\xE2\x80\xA6"), std::string::npos);
  EXPECT_TRUE(EndsWith(longRow, "(1.0 KB used)"));
}

TEST_F(IngestDialogTest, AutoIngestFiresOnceAndAltAtOpeningSuppressesIt) {
  const std::string card = Folder("card");
  volumes.cards = {card};
  prefs->SetString("IngestPrimaryDestPath", Folder("dest"));
  prefs->SetInt("IngestAutoIngestCheck", 1);
  for (bool alt : {false, true}) {
    SCOPED_TRACE(alt);
    started.clear();
    // The key is held only while the dialog opens; it is released before the timer runs, so the
    // suppression must come from what opening did, not from the key's state at the tick.
    host.option = alt;
    auto dialog = std::make_unique<CIngestDialog>(&host, prefs.get());
    dialog->SetTaskStarter([this](std::shared_ptr<StandaloneIngestSpec> setup) { started.push_back(setup); });
    // Has to precede OnInitDialog, which preselects the card's row, so this dialog is built by
    // hand instead of with Open().
    dialog->SetInitialPath(card);
    dialog->OnInitDialog();
    EXPECT_EQ(dialog->m_sourceDisksListBox.selected, std::set<size_t>{0});
    EXPECT_EQ(dialog->m_autoIngestCheck.checked, !alt);
    host.option = false;
    dialog->OnTimer(800);
    // A second tick must not start a second task; one start in total is expected without Alt.
    dialog->OnTimer(800);
    EXPECT_EQ(started.size(), alt ? 0u : 1u);
  }
  // Without a preset card nothing fires.
  started.clear();
  // Set again so that the empty result below comes from the absent initial path and not from a
  // setting an earlier dialog may have stored.
  prefs->SetInt("IngestAutoIngestCheck", 1);
  auto dialog = Open();
  dialog->OnTimer(800);
  EXPECT_TRUE(started.empty());
}

TEST_F(IngestDialogTest, TheSetSequenceTitleFollowsAltAndAltResetsTheSequence) {
  auto dialog = Open();
  host.option = true;
  // The title is refreshed by the timer, so a change of the key shows at the next tick.
  dialog->OnTimer(800);
  EXPECT_EQ(dialog->m_setSeqnButton.title, "Reset {seqn} var");
  host.option = false;
  dialog->OnTimer(800);
  EXPECT_EQ(dialog->m_setSeqnButton.title, "Set {seqn} var...");
  CSequence::SetGlobalSequenceString("IMG_0042");
  bool ran = false;
  // The callback stands for the sequence window. Here it changes nothing, so the number must still
  // be 0042 afterwards: without Alt the button itself leaves the sequence alone.
  dialog->OnBnClickedSetSeqnButton(false, [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "IMG_0042");
  // With Alt the callback must not run. The reset puts the number back to 1 and keeps the prefix
  // and the width: IMG_0042 becomes IMG_0001.
  dialog->OnBnClickedSetSeqnButton(true, [&] { FAIL() << "no window with Alt"; });
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "IMG_0001");
  EXPECT_EQ(dialog->m_seqDisplayStatic.text, "IMG_0001");
}

TEST_F(IngestDialogTest, TheSuffixVariableGoesInAtTheCaretAndOutEverywhere) {
  auto dialog = Open();
  dialog->m_copyPhotosCombo.index = 2;
  dialog->m_folderNameEdit.text = "Shoot_";
  // A caret after the fifth character, between "Shoot" and "_", with no text selected.
  dialog->m_folderNameEdit.selStart = dialog->m_folderNameEdit.selEnd = 5;
  // A real click toggles the box before its handler runs, so the tests set `checked` first and
  // then call the handler.
  dialog->m_autoIncCheckBox.checked = true;
  dialog->OnBnClickedAutoIncCheck();
  EXPECT_EQ(dialog->m_folderNameEdit.text, "Shoot{iseq}_");
  EXPECT_TRUE(dialog->m_autoIncCheckBox.checked);
  EXPECT_TRUE(dialog->m_autoIncrSuffixEditBox.enabled);
  // Both spellings of the variable and repeated uses must go, leaving "ab"; one left behind would
  // make the next refresh check the box again.
  dialog->m_folderNameEdit.text = "{ingestseq}a{iseq}b{iseq}";
  dialog->m_autoIncCheckBox.checked = false;
  dialog->OnBnClickedAutoIncCheck();
  EXPECT_EQ(dialog->m_folderNameEdit.text, "ab");
  EXPECT_FALSE(dialog->m_autoIncCheckBox.checked);
  // A caret beyond the text appends.
  dialog->m_folderNameEdit.selStart = dialog->m_folderNameEdit.selEnd = 99;
  dialog->m_autoIncCheckBox.checked = true;
  dialog->OnBnClickedAutoIncCheck();
  EXPECT_EQ(dialog->m_folderNameEdit.text, "ab{iseq}");
}

TEST_F(IngestDialogTest, RefreshCleansTheRenameTemplateOutsideVariables) {
  auto dialog = Open();
  dialog->m_renameCheck.checked = true;
  // The leading dot, the slash and the colon outside braces each become "-". The colon inside
  // "{date:1,2}" introduces the variable's arguments and must stay.
  dialog->m_renameEdit.text = ".a/b:c{date:1,2}";
  dialog->UpdateControls();
  EXPECT_EQ(dialog->m_renameEdit.text, "-a-b-c{date:1,2}");
  EXPECT_FALSE(dialog->m_useSeqnCheck.checked);
  dialog->m_useSeqnCheck.checked = true;
  // Checking the box adds "{seqn}" to the template; the box then stays checked because the
  // variable is there.
  dialog->OnBnClickedSeqnCheck();
  EXPECT_EQ(dialog->m_renameEdit.text, "-a-b-c{date:1,2}{seqn}");
  EXPECT_TRUE(dialog->m_useSeqnCheck.checked);
}

TEST_F(IngestDialogTest, FolderModeClearsAndDisablesTheAfterBoxesAndRestoresThem) {
  const std::string card = Folder("card"), folder = Folder("folder"), inner = Folder("folder/inner");
  volumes.cards = {card};
  host.yes = true;
  auto dialog = Open();
  dialog->m_unmountDisksAfterCheckbox.checked = true;
  dialog->OnBnClickedIngestUnmountSrcDisksCheck();
  dialog->m_reformatDisksAfterCheckbox.checked = true;
  dialog->OnBnClickedIngestReformatSrcDisksCheck();
  // One message after both clicks: unmounting asks nothing, reformatting asks for confirmation,
  // and `host.yes` confirms it.
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].find("WARNING: This is a dangerous option"), 0u);
  EXPECT_NE(host.messages[0].find("ingest later on.\n\nAre you sure"), std::string::npos);

  dialog->OnBnClickedIngestFoldersRadio();
  // False for the whole "or" means the box is both unchecked and disabled.
  EXPECT_FALSE(dialog->m_unmountDisksAfterCheckbox.checked || dialog->m_unmountDisksAfterCheckbox.enabled);
  EXPECT_FALSE(dialog->m_reformatDisksAfterCheckbox.checked || dialog->m_reformatDisksAfterCheckbox.enabled);
  EXPECT_EQ(dialog->m_rescanAddButton.title, "Add");
  EXPECT_EQ(dialog->m_mergeDisksCheckBox.title, "Merge Folders into Same Destination");
  EXPECT_TRUE(dialog->ListedSources().empty());
  // A volume event in folder mode changes nothing.
  volumes.cards.push_back(Folder("card2"));
  dialog->OnVolumeStatusChanged(true);
  EXPECT_TRUE(dialog->ListedSources().empty());
  // Adding a folder inside one already listed replaces it; so does its parent.
  host.chosen = inner;
  dialog->OnBnClickedRescanAdd();
  host.chosen = folder;
  dialog->OnBnClickedRescanAdd();
  ASSERT_EQ(dialog->UserFolders().size(), 1u);
  EXPECT_EQ(PathUtils::AddTrailingSlash(dialog->UserFolders()[0]), folder + "/");
  EXPECT_EQ(dialog->m_sourceDisksListBox.rows.size(), 1u);
  dialog->m_sourceDisksListBox.selected = {0};
  // The same button unmounts in disk mode and removes rows in folder mode, so the folder leaves
  // the list and nothing is ejected.
  dialog->OnBnClickedUnmountRemove();
  EXPECT_TRUE(dialog->UserFolders().empty());
  EXPECT_TRUE(volumes.ejected.empty());

  dialog->OnBnClickedIngestDisksRadio();
  // The state from before folder mode is remembered: both boxes come back checked without the user
  // being asked again.
  EXPECT_TRUE(dialog->m_unmountDisksAfterCheckbox.checked && dialog->m_unmountDisksAfterCheckbox.enabled);
  EXPECT_TRUE(dialog->m_reformatDisksAfterCheckbox.checked && dialog->m_reformatDisksAfterCheckbox.enabled);
  EXPECT_EQ(dialog->m_unmountRemoveButton.title, "Unmount");
  // The card that was added during folder mode appears now, because going back to disk mode lists
  // the volumes again.
  EXPECT_EQ(dialog->ListedSources().size(), 2u);
  // A refused unmount says so.
  volumes.refuseEject = true;
  host.messages.clear();
  dialog->m_sourceDisksListBox.selected = {0};
  dialog->OnBnClickedUnmountRemove();
  EXPECT_EQ(host.messages, std::vector<std::string>{"Unable to unmount selected volume(s)."});
}

TEST_F(IngestDialogTest, AnEmptyStoreGivesTheDefaults) {
  auto dialog = Open();
  EXPECT_TRUE(dialog->m_ingestDisksRadio.checked);
  EXPECT_FALSE(dialog->m_ingestFoldersRadio.checked);
  EXPECT_EQ(dialog->m_copyPhotosCombo.index, 1);
  EXPECT_TRUE(dialog->UseDatedFolder());
  EXPECT_TRUE(dialog->m_mergeDisksCheckBox.checked);
  EXPECT_TRUE(dialog->m_stationeryUseGlobalRadio.checked);
  EXPECT_FALSE(dialog->m_stationeryUseLocalRadio.checked);
  // A destination that was not chosen holds this text instead of being empty, and validation
  // treats it as not set.
  EXPECT_EQ(dialog->GetPrimaryDestPath(), "(undefined)");
  EXPECT_EQ(dialog->GetSecondaryDestPath(), "(undefined)");
  EXPECT_EQ(dialog->m_primaryDestPathStatic.text, "(undefined)");
  EXPECT_EQ(dialog->m_totalTransferAmtStatic.text, "no disk(s) selected");
  // Closing saves; the defaults come back.
  dialog->OnBnClickedClose();
  // The fallback -1 differs from the expected value, so a key that was not stored fails the check.
  EXPECT_EQ(prefs->GetInt("IngestCopyPhotos", -1), 1);
  EXPECT_EQ(prefs->GetString("IngestPrimaryDestPath", ""), "(undefined)");
  EXPECT_EQ(prefs->GetInt("IngestIPTCUseGlobal", -1), 1);
}

TEST_F(IngestDialogTest, TheSerialisedStateRoundTripsEscapedValues) {
  // The state separates keys and values with tabs, so a tab in a folder name would split the value
  // if it were written as it stands.
  const std::string dest = Folder("dest\tday");
  auto dialog = Open();
  dialog->m_copyPhotosCombo.index = 3;
  dialog->m_folderNameEdit.text = "Shoot one{iseq}";
  dialog->m_autoIncrSuffixEditBox.text = "004";
  dialog->UpdateControls();
  dialog->m_primaryDestFolderStatic.text = dest;
  dialog->m_renameCheck.checked = true;
  dialog->m_renameEdit.text = "";
  dialog->m_filterRawCombo.index = 2;
  const std::string state = dialog->SerializeState();
  // An empty value is still written, as two tabs in a row; dropping it would shift the keys and
  // values after it.
  EXPECT_NE(state.find("IngestRenameEdit\t\tIngestUseSeqnCheck\t0"), std::string::npos);
  // In the state the folder's tab is a backslash and a "t"; the real tab after "day" ends the
  // value.
  EXPECT_NE(state.find("IngestPrimaryDestPath\t" + root + "/dest\\tday\t"), std::string::npos);
  EXPECT_EQ(state.find("IngestSecondaryDestPath\t"), std::string::npos);

  auto other = Open();
  // Old text to overwrite: the empty rename template in the state must replace it, not be taken as
  // absent.
  other->m_renameEdit.text = "old";
  other->RestoreState(state);
  EXPECT_EQ(other->m_folderNameEdit.text, "Shoot one{iseq}");
  EXPECT_EQ(other->m_autoIncrSuffixEditBox.text, "004");
  EXPECT_EQ(other->GetPrimaryDestPath(), dest);
  EXPECT_TRUE(other->m_renameCheck.checked);
  EXPECT_EQ(other->m_renameEdit.text, "");
  EXPECT_EQ(other->m_filterRawCombo.index, 2);
  EXPECT_EQ(other->m_copyPhotosCombo.index, 3);

  // Older states wrote backslashes as they stand.
  EXPECT_EQ(UnescapeIngestStateItem("C:\\photos\\x"), "C:\\photos\\x");
  // The text holds a real tab, a real newline and a literal backslash followed by "t". The last
  // must not come back as a tab, so the backslash has to be escaped as well.
  EXPECT_EQ(UnescapeIngestStateItem(EscapeIngestStateItem("a\tb\nc\\t")), "a\tb\nc\\t");
}

TEST_F(IngestDialogTest, SnapshotsApplyOnlyWhatTheyHold) {
  auto dialog = Open();
  // Kind 0 holds no folder-name keys: the template stays.
  XMLDocument plain;
  ASSERT_TRUE(plain.NewDocument());
  dialog->m_copyPhotosCombo.index = 0;
  ASSERT_TRUE(dialog->CreateSnapshot(plain));
  // Both fields are moved away from the snapshot: the copy kind must return to 0, while the folder
  // name, which the snapshot does not hold, must survive.
  dialog->m_copyPhotosCombo.index = 2;
  dialog->m_folderNameEdit.text = "keep me";
  ASSERT_TRUE(dialog->ApplySnapshot(plain));
  EXPECT_EQ(dialog->m_copyPhotosCombo.index, 0);
  EXPECT_EQ(dialog->m_folderNameEdit.text, "keep me");

  // Apply Stationery on without pad data keeps the local stationery.
  dialog->LocalStationery()->headline = "local";
  dialog->m_applyStationeryCheckbox.checked = true;
  XMLDocument withPad;
  ASSERT_TRUE(withPad.NewDocument());
  ASSERT_TRUE(dialog->CreateSnapshot(withPad));
  ASSERT_NE(withPad.FindChild(withPad.GetRootElement(), "IPTCStationeryPadData"), nullptr);
  // Leaves a snapshot that says stationery is on but carries no pad. Applying it must not empty
  // the local pad or bring back "local".
  withPad.RemoveChildren(withPad.GetRootElement(), "IPTCStationeryPadData");
  dialog->LocalStationery()->headline = "changed";
  ASSERT_TRUE(dialog->ApplySnapshot(withPad));
  EXPECT_EQ(dialog->LocalStationery()->headline, "changed");

  // A snapshot of another dialog changes nothing.
  XMLDocument foreign;
  // The state inside would set the copy kind to 3; the root element's name alone has to keep it
  // from being applied.
  ASSERT_TRUE(foreign.LoadFromString("<Other><SerializedState>IngestCopyPhotos\t3</SerializedState></Other>"));
  // Ignoring a foreign snapshot counts as success, not as an error.
  ASSERT_TRUE(dialog->ApplySnapshot(foreign));
  EXPECT_EQ(dialog->m_copyPhotosCombo.index, 0);
}

TEST_F(IngestDialogTest, TheTransferLeavesOutAutoCatalogAndUserFolders) {
  prefs->SetInt("IngestCopyPhotos", 3);
  prefs->SetString("IngestRenameEdit", "r{seqn}");
  prefs->SetInt("IngestAutoCatalogCheck", 1);
  prefs->SetStringArray("IngestUserFolders", {"/a", "/b"});
  sktest::PrefsPtr to(CPreferences::CreateXMLPreferences());
  // Registers the transfer under its name; the lookup below finds it only after this.
  InstallIngestDialogPreferencesTransfer();
  PreferencesTransferFn transfer = FindSettingsTransfer("IngestDialogSettings");
  ASSERT_NE(transfer, nullptr);
  transfer(prefs.get(), to.get());
  EXPECT_EQ(to->GetInt("IngestCopyPhotos", -1), 3);
  EXPECT_EQ(to->GetString("IngestRenameEdit", ""), "r{seqn}");
  // Not set in the source store, so the transfer writes the default and does not skip the key.
  EXPECT_EQ(to->GetInt("IngestIPTCUseGlobal", -1), 1);
  EXPECT_EQ(to->GetString("IngestPrimaryDestPath", ""), "(undefined)");
  EXPECT_EQ(to->GetInt("IngestAutoCatalogCheck", -1), -1);
  std::vector<std::string> folders;
  // Passes when the key is absent and also when it holds an empty list; what matters is that no
  // folder came across.
  EXPECT_FALSE(to->GetStringArray("IngestUserFolders", folders) && !folders.empty());
}

// Every key but the folders list and the stationery packet, with the value a first
// start stores for it; `text` null for a number.
struct IngestDefault {
  const char* key;
  int32_t number;
  const char* text;
  // False for a key the archive copy must leave out; in the table that is the auto catalog setting
  // alone.
  bool transferred;
};
const IngestDefault kIngestDefaults[] = {
    {"IngestSourceDirStructure", 0, nullptr, true},
    {"IngestCopyPhotos", 1, nullptr, true},
    {"IngestDestFolderNameString", 0, "", true},
    {"IngestMergeDisksCheck", 1, nullptr, true},
    {"IngestAutoIncSuffix", 0, nullptr, true},
    {"IngestAutoIncSuffixName", 0, "", true},
    {"IngestPrimaryDestPath", 0, "(undefined)", true},
    {"IngestSecondaryDestPathEnabled", 0, nullptr, true},
    {"IngestSecondaryDestPath", 0, "(undefined)", true},
    {"IngestApplyIPTCStationeryPad", 0, nullptr, true},
    {"IngestUnmountDisks", 0, nullptr, true},
    {"IngestReformatDisks", 0, nullptr, true},
    {"IngestOpenContactSheetsCombo", 0, nullptr, true},
    {"IngestDisks", 1, nullptr, true},
    {"IngestFolders", 0, nullptr, true},
    {"IngestIncremental", 0, nullptr, true},
    {"IngestFilterLocked", 0, nullptr, true},
    {"IngestFilterRaw", 0, nullptr, true},
    {"IngestRenameCheck", 0, nullptr, true},
    {"IngestRenameEdit", 0, "", true},
    {"IngestUseSeqnCheck", 0, nullptr, true},
    {"IngestAutoIngestCheck", 0, nullptr, true},
    {"IngestAutoCatalogCheck", 0, nullptr, false},
    {"IngestIPTCUseLocal", 0, nullptr, true},
    {"IngestIPTCUseGlobal", 1, nullptr, true},
};

// Each key's value in `p` against the table (the fallbacks are values no key holds).
void ExpectIngestDefaults(CPreferences* p, bool transferredOnly) {
  for (const IngestDefault& d : kIngestDefaults) {
    SCOPED_TRACE(d.key);
    if (transferredOnly && !d.transferred) {
      // The key must be absent, so the fallback comes back. A stored 0 would fail here, although 0
      // is this key's default.
      EXPECT_EQ(p->GetInt(d.key, -12345), -12345);
    } else if (d.text) {
      EXPECT_EQ(p->GetString(d.key, "unwritten"), d.text);
    } else {
      EXPECT_EQ(p->GetInt(d.key, -12345), d.number);
    }
  }
}

// Counts opening tags, since the keys are the element names in the saved XML; a closing tag starts
// with "</" and does not match. This catches extra keys that the table does not list.
size_t IngestKeysIn(CPreferences* p) {
  std::string xml;
  EXPECT_TRUE(p->SaveToXMLString(xml));
  size_t count = 0;
  for (size_t at = xml.find("<Ingest"); at != std::string::npos; at = xml.find("<Ingest", at + 1)) ++count;
  return count;
}

TEST_F(IngestDialogTest, AFirstStartStoresEveryKeysDefault) {
  // The dialog opened on an empty store and closed stores every key's default.
  Open()->OnBnClickedClose();
  ExpectIngestDefaults(prefs.get(), false);
  // Filled beforehand so that an empty result shows the stored empty list was really read into it.
  std::vector<std::string> folders = {"unread"};
  EXPECT_TRUE(prefs->GetStringArray("IngestUserFolders", folders));
  EXPECT_TRUE(folders.empty());

  // The same through the settings alone, with the packet only when asked for.
  for (bool withStationery : {false, true}) {
    SCOPED_TRACE(withStationery);
    sktest::PrefsPtr empty = sktest::StorePrefs();
    IngestDialogSettings settings = LoadIngestDialogSettings(empty.get());
    // A recognisable packet, so that the store shows whether the flag let it through.
    settings.stationeryPacket = "<packet/>";
    sktest::PrefsPtr saved(CPreferences::CreateXMLPreferences());
    SaveIngestDialogSettings(saved.get(), settings, withStationery);
    ExpectIngestDefaults(saved.get(), false);
    EXPECT_EQ(saved->GetString("IngestIPTCStationeryPadData", "unwritten"), withStationery ? "<packet/>" : "unwritten");
    // The table's 25 keys plus the folders list make 26, and the packet makes 27 when it is asked
    // for.
    EXPECT_EQ(IngestKeysIn(saved.get()), std::size(kIngestDefaults) + (withStationery ? 2 : 1));

    // The archive copy of an empty store: the transferred keys and the empty packet.
    sktest::PrefsPtr copied(CPreferences::CreateXMLPreferences());
    IngestDialogSettingsTable().transfer(empty.get(), copied.get());
    ExpectIngestDefaults(copied.get(), true);
    // The packet key must be there with an empty value; a missing key would give "unwritten".
    EXPECT_EQ(copied->GetString("IngestIPTCStationeryPadData", "unwritten"), "");
    // The sum equals the table's size by balance: 25 keys less the auto catalog setting, plus the
    // packet. The folders list is not copied.
    EXPECT_EQ(IngestKeysIn(copied.get()), std::size(kIngestDefaults));
  }
}

}  // namespace
