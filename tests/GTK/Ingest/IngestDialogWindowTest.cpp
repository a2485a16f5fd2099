// The Ingest dialog on screen, opened through the shell as File > Ingest opens it:
// cards mounted while it is open are listed and selected in disk mode and change
// nothing in folder mode, the close box cancels and saves nothing, Alt on Set
// Sequence resets the sequence without a window, and Return starts the tasks.
#include <gtest/gtest.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/togglebutton.h>

#include <filesystem>

#include "Document/VolumeNotifications.h"
#include "Foundation/PathUtils.h"
#include "Ingest/IngestDialog.h"
#include "Ingest/IngestSourceGuard.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Settings/SKNotificationCenter.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Ingest/IngestDialogController.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Runs the Ingest dialog against temporary folders that stand for mounted cards. The fixture
// installs the fake volume service and writes the preferences the dialog starts from. A test
// queues its steps with WhenModal first and calls RunIngest or RunIngestWithSelectedPath after
// that, because those calls return only when the dialog has closed. The queued steps reach the
// open dialog through GetRunningIngestDialog and pump events after a change, so that its effect is
// in before it is checked. Preferences are shared between tests, so switches that SetUp does not
// write go back to 0 at the end.
class FakeVolumes : public IngestVolumeService {
 public:
  std::vector<std::string> cards;
  void GetVolumes(std::vector<DiskUtils::VolInfo>& out) override {
    for (const std::string& card : cards) {
      DiskUtils::VolInfo info;
      if (info.Init(card)) out.push_back(info);
    }
  }
  // The first card in list order that overlaps the path wins; a path on no card belongs to the
  // root volume.
  std::string VolumeRoot(const std::string& path) override {
    for (const std::string& card : cards)
      if (PathsOverlap(card, path)) return PathUtils::AddTrailingSlash(card);
    return "/";
  }
};

class IngestDialogWindowTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, but gtest still calls TearDown.
    ASSERT_EQ(KIVInit(), 0);
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    SetIngestVolumeService(&volumes);
    root = sktest::MakeTempDir("ingestwindow");
    prefs = CPreferences::GetPreferences();
    prefs->SetString("IngestPrimaryDestPath", Folder("dest"));
    prefs->SetInt("IngestDisks", 1);
    prefs->SetInt("IngestFolders", 0);
    // The 1 is the value that the close-box test expects to find again after it has set the combo
    // to row 0.
    prefs->SetInt("IngestCopyPhotos", 1);
  }
  void TearDown() override {
    // OptionKeyForTests hands out a reference to a static setting, so a function left there would
    // hold Alt down for the next test.
    IngestDialogWindow::OptionKeyForTests() = nullptr;
    // The service is a member of this fixture, which is destroyed after TearDown; the registered
    // pointer must not outlive it.
    SetIngestVolumeService(nullptr);
  }
  std::string Folder(const std::string& name) {
    const std::string path = root + "/" + name;
    fs::create_directories(path);
    return path;
  }
  // Valid only while the dialog is open, since the running dialog is dereferenced unchecked.
  static IngestDialogWindow& Dialog() { return *GetRunningIngestDialog()->Dialog(); }
  template <class T>
  static T* Widget(const char* id) {
    return dynamic_cast<T*>(GetRunningIngestDialog()->GetOutlet(id));
  }

  FakeVolumes volumes;
  CPreferences* prefs = nullptr;
  std::string root;
};

TEST_F(IngestDialogWindowTest, AMountedCardIsListedAndSelectedOnlyInDiskMode) {
  const std::string a = Folder("A"), b = Folder("B"), c = Folder("C");
  volumes.cards = {a};
  // Without this flag the test would also pass if the queued steps never ran.
  bool ran = false;
  sktest::WhenModal([&](Gtk::Window& w) {
    ran = true;
    EXPECT_EQ(w.get_title(), "Ingest");
    IngestDialogWindow& dialog = Dialog();
    ASSERT_EQ(dialog.m_sourceList.GetCount(), 1);
    EXPECT_TRUE(dialog.m_sourceList.GetSel(0));
    // The card joins the service before the notification goes out, because the notification itself
    // does not name it.
    volumes.cards.push_back(b);
    SKNotificationCenter::PostNotification(VT_VolumeMounted, &volumes);
    sktest::PumpEvents();
    ASSERT_EQ(dialog.m_sourceList.GetCount(), 2);
    EXPECT_TRUE(dialog.m_sourceList.GetSel(1));
    std::string text;
    dialog.m_sourceList.GetText(1, text);
    EXPECT_EQ(text.substr(0, 4), "  B ");
    EXPECT_TRUE(sktest::FindButton(&w, "Unmount") != nullptr);

    Widget<Gtk::ToggleButton>("m_ingestFoldersRadio")->set_active(true);
    sktest::PumpEvents();
    EXPECT_EQ(dialog.m_sourceList.GetCount(), 0);
    EXPECT_TRUE(sktest::FindButton(&w, "Add") != nullptr);
    EXPECT_FALSE(Widget<Gtk::ToggleButton>("m_unmountDisksAfterCheckbox")->get_sensitive());
    // C arrives while the list shows folders, so nothing is added; the switch back to disk mode
    // then lists A, B and C, which makes 3.
    volumes.cards.push_back(c);
    SKNotificationCenter::PostNotification(VT_VolumeMounted, &volumes);
    sktest::PumpEvents();
    EXPECT_EQ(dialog.m_sourceList.GetCount(), 0);
    Widget<Gtk::ToggleButton>("m_ingestDisksRadio")->set_active(true);
    sktest::PumpEvents();
    EXPECT_EQ(dialog.m_sourceList.GetCount(), 3);
    sktest::ClickButton(w, "Cancel");
  });
  GetShellServices().RunIngest();
  EXPECT_TRUE(ran);
  EXPECT_EQ(GetRunningIngestDialog(), nullptr);
  // A notification after the window has gone does nothing.
  SKNotificationCenter::PostNotification(VT_VolumeUnmounted, &volumes);
}

TEST_F(IngestDialogWindowTest, TheCloseBoxCancelsAndSavesNothing) {
  volumes.cards = {Folder("card")};
  sktest::WhenModal([&](Gtk::Window& w) {
    // Both values differ from the stored ones (0 against 1, on against 0), so saving either would
    // show below.
    Widget<Gtk::ComboBoxText>("m_copyPhotosCombo")->set_active(0);
    Widget<Gtk::ToggleButton>("m_incrementalCheckbox")->set_active(true);
    sktest::PumpEvents();
    w.close();
  });
  GetShellServices().RunIngestWithSelectedPath(volumes.cards[0]);
  // The fallback of -1 keeps a missing key from passing as the expected 1.
  EXPECT_EQ(prefs->GetInt("IngestCopyPhotos", -1), 1);
  EXPECT_EQ(prefs->GetInt("IngestIncremental", 0), 0);

  // Close saves.
  sktest::WhenModal([&](Gtk::Window& w) {
    Widget<Gtk::ToggleButton>("m_incrementalCheckbox")->set_active(true);
    sktest::ClickButton(w, "Close");
  });
  GetShellServices().RunIngest();
  EXPECT_EQ(prefs->GetInt("IngestIncremental", 0), 1);
  prefs->SetInt("IngestIncremental", 0);
}

TEST_F(IngestDialogWindowTest, AltOnSetSequenceResetsTheSequenceWithoutAWindow) {
  CSequence::SetGlobalSequenceString("ROLL_0042");
  prefs->SetInt("IngestRenameCheck", 1);
  prefs->SetString("IngestRenameEdit", "shot_{seqn}");
  sktest::WhenModal([&](Gtk::Window& w) {
    IngestDialogWindow::OptionKeyForTests() = [] { return true; };
    // Swapping the key function sends no event, so the dialog gets a longer pump to notice it and
    // relabel the button.
    sktest::PumpEvents(250);
    Gtk::Button* reset = sktest::FindButton(&w, "Reset {seqn} var");
    ASSERT_NE(reset, nullptr);
    reset->clicked();
    // Depth 1 is the Ingest dialog alone; a window opened by the click would make it 2. The reset
    // keeps the prefix and the four digits: ROLL_0042 becomes ROLL_0001.
    EXPECT_EQ(SKModal::Depth(), 1);
    EXPECT_EQ(CSequence::GetGlobalSequenceString(), "ROLL_0001");
    IngestDialogWindow::OptionKeyForTests() = [] { return false; };
    sktest::PumpEvents(250);
    EXPECT_NE(sktest::FindButton(&w, "Set {seqn} var..."), nullptr);
    sktest::ClickButton(w, "Cancel");
  });
  GetShellServices().RunIngest();
  prefs->SetInt("IngestRenameCheck", 0);
}

TEST_F(IngestDialogWindowTest, ReturnStartsOneTaskForTheSelectedCard) {
  const std::string card = Folder("card");
  volumes.cards = {card};
  std::vector<std::shared_ptr<StandaloneIngestSpec>> started;
  sktest::WhenModal([&](Gtk::Window& w) {
    // The starter only records the setup, so no copy runs, and the shared pointer keeps the setup
    // alive after the dialog has closed.
    Dialog().m_logic.SetTaskStarter([&](std::shared_ptr<StandaloneIngestSpec> setup) { started.push_back(setup); });
    sktest::PressKey(w, GDK_KEY_Return);
    sktest::PumpEvents();
    // If Return did not close the dialog, Cancel lets RunIngest return, and the count below fails
    // instead of the test hanging.
    if (SKModal::Depth() > 0) sktest::ClickButton(w, "Cancel");
  });
  GetShellServices().RunIngest();
  ASSERT_EQ(started.size(), 1u);
  std::vector<std::string> sources;
  started[0]->GetSourcePaths(sources);
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(PathUtils::AddTrailingSlash(sources[0]), card + "/");
}

}  // namespace
