// Burn to Disc as a user reaches it with the virtual burner: photos selected,
// Photos > Burn to Disc…, OK in the options, "Disc image" in the set-up, Burn; the
// image holds the photos under their folder and the run says it completed. The
// windows of the run reopen where the user left them. Alt held turns the sequence
// button into the reset button, and a click then starts the disc's sequence over.
#include <gtest/gtest.h>

#include <gtkmm/comboboxtext.h>

#include <cstdlib>
#include <filesystem>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Output/DiscBurnerStatus.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Output/BurnPhotosToDiscDialog.h"
#include "Source_GTK/Output/PhotoOutputInstall.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "SettingsStoreSupport.h"

namespace fs = std::filesystem;

namespace {

// Takes the place of the message boxes for the run: each text is kept in order and the call
// returns at once, so no box waits for a click.
class RecordingBoxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int, int) override {
    shown.push_back(text);
    return 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  // Answers from the real modal depth, so callers see a modal loop whenever one of the dialogs is
  // open.
  bool IsModalRunLoop() override { return SKModal::Depth() > 0; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> shown;
};

// Calls `action` once the innermost modal window has that title.
void WhenModalTitled(const std::string& title, std::function<void(Gtk::Window&)> action) {
  // The 60 seconds count from registration, not from the moment the window opens. A handler
  // registered inside another one starts its own clock.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The timeout slot copies its captures; the shared pointer lets the copies refer to one action.
  auto pending = std::make_shared<std::function<void(Gtk::Window&)>>(std::move(action));
  Glib::signal_timeout().connect(
      [=] {
        Gtk::Window* window = SKModal::InnermostWindow();
        // A window that is hidden or has another title just means another poll 10 ms later, so a
        // handler can be registered before its window exists.
        if (window && window->get_visible() && window->get_title() == title) {
          (*pending)(*window);
          // Ends the timer, so the action runs once. The action may itself open modal windows:
          // GLib does not dispatch a timeout again from within its own callback, so it is not
          // re-entered meanwhile.
          return false;
        }
        // On timeout the failure is recorded and the innermost modal window aborted, so that the
        // test blocked in its loop can go on instead of hanging.
        if (std::chrono::steady_clock::now() > deadline) {
          ADD_FAILURE() << "no window " << title;
          SKModal::AbortInnermost();
          return false;
        }
        return true;
      },
      10);
}

// Returns the first combo box in depth-first order, the root itself included, or nullptr when
// there is none.
Gtk::ComboBoxText* FindCombo(Gtk::Widget* root) {
  if (auto* combo = dynamic_cast<Gtk::ComboBoxText*>(root)) return combo;
  if (auto* container = dynamic_cast<Gtk::Container*>(root))
    for (Gtk::Widget* child : container->get_children())
      if (Gtk::ComboBoxText* found = FindCombo(child)) return found;
  return nullptr;
}

class BurnToDiscWalkTest : public sktest::ShellBrowserFixture, protected sktest::OwnSettings {
 protected:
  // The variables engine is started before it is registered as a service, and the menus are filled
  // before their address is handed over. `menus` and `boxes` are members, so they live until the
  // fixture is destroyed.
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    CPreferences::GetPreferences();
    sktest::UseVariablesEngine();  // start-up's: the disc name's {seqn}
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    CSequence::SetGlobalSequenceString("001");
    images = sktest::MakeTempDir("burnimages");
    setenv("SKARDA_BURN_IMAGE_DIR", images.c_str(), 1);
    DiscBurnerStatus::initializeDiscBurnerStatus();
    InstallPhotoOutput();
    sktest::SetProgramService(&ProgramServices::navigatorCopySelection, &PhotoDropCopySeam());
    AddDiscBurnerMenus(menus);
    sktest::SetProgramService(&ProgramServices::contactSheetMenus, &menus);
    // With the sequence at 001 this name expands to Walk001, which is where the image name
    // Walk001.iso in the first test comes from.
    GetBurnSettings().burnName = "Walk{seqn}";
    GetBurnSettings().burnParentFolders = 1;
    GetBurnSettings().burnVerifyDiscs = 0;
    // Kept before it is replaced, because `boxes` dies with the fixture and TearDown must put the
    // former service back.
    previous = GetProgramServices().messageBox;
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  }
  void TearDown() override {
    sktest::SetProgramService(&ProgramServices::messageBox, previous);
    DiscBurnerStatus::terminateDiscBurnerStatus();
    unsetenv("SKARDA_BURN_IMAGE_DIR");
    ShellBrowserFixture::TearDown();
  }
  std::string images;
  AfxMessageBoxSeam* previous = nullptr;
  RecordingBoxes boxes;
  ContactSheetContextMenuServices menus;
};

TEST_F(BurnToDiscWalkTest, BurnFromTheMenuWritesTheImageWithThePhotos) {
  for (const char* program : {"xorriso", "isoinfo", "7z"}) SK_SKIP_WITHOUT_PROGRAM(program);
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet =
      OpenPhotoCopies({"Canon_EOS_1000D.jpg", "Apple_iPhone_6.jpg", "Canon_EOS_350D.jpg"}, "burnwalk", folder, doc,
                      window);
  if (!sheet) SK_MISSING("camera test files " << sktest::LastMissingTestData());
  bool optionsShown = false, busyRefused = false;
  std::string drive;
  // Handlers are nested in the order the windows open, each registered just before the click that
  // brings up its window. The results go into locals outside, since the windows are gone when they
  // are checked.
  WhenModalTitled("Burn Photos to Disc", [&](Gtk::Window& options) {
    optionsShown = true;
    // Read while only the options are open: the busy state already holds before any burning, and
    // must be off again once the run has ended.
    busyRefused = BurnPhotosToDiscDialog::isDiscBurning();
    // This position and the one for the additional files below are distinct values that the second
    // run looks for.
    EXPECT_TRUE(sktest::MoveWindowTo(options, 140, 90));
    WhenModalTitled("Additional Files to Burn", [&](Gtk::Window& files) {
      EXPECT_TRUE(sktest::MoveWindowTo(files, 210, 160));
      // Cancelling discards the choice of files, yet the window's position must still be saved.
      sktest::ClickButton(files, "Cancel");
    });
    sktest::ClickButton(options, "Additional Files...");
    WhenModalTitled("Burn Setup", [&](Gtk::Window& setup) {
      if (Gtk::ComboBoxText* drives = FindCombo(&setup)) drive = drives->get_active_text();
      sktest::ClickButton(setup, "Burn");
    });
    sktest::ClickButton(options, "OK");
  });
  ChooseMenuItem(window, "Photos", "Burn to Disc…");
  EXPECT_TRUE(optionsShown);
  EXPECT_TRUE(busyRefused);
  EXPECT_FALSE(BurnPhotosToDiscDialog::isDiscBurning());
  EXPECT_EQ(drive, "Disc image");
  // Compares the whole list, so an extra box, such as an error before the completion text, fails
  // the test too.
  EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Burn Photos to Disc operation completed."}));
  const std::string iso = images + "/Walk001.iso";
  std::string written;
  // Collects the names that are in the folder, so a missing image fails with a list of what was
  // written instead.
  for (const auto& entry : fs::directory_iterator(images)) written += entry.path().filename().string() + " ";
  ASSERT_TRUE(fs::exists(iso)) << written;
  const std::string joliet = sktest::Run({"isoinfo", "-J", "-l", "-i", iso}).out;
  EXPECT_NE(joliet.find("Directory listing of /photos/"), std::string::npos) << joliet;
  const std::string listing = sktest::Run({"7z", "l", iso}).out;
  for (const char* name : {"photos/Canon_EOS_1000D.jpg", "photos/Apple_iPhone_6.jpg", "photos/Canon_EOS_350D.jpg"})
    EXPECT_NE(listing.find(name), std::string::npos) << listing;
  // The totals line shows that nothing besides the three photos and their folder went into the
  // image.
  EXPECT_NE(listing.find("3 files, 1 folders"), std::string::npos) << listing;

  // Every window of the run kept its frame; the next run opens where this one was left.
  for (const char* frame : {"BurnPhotosToDiscDialog", "BurnAdditionalFilesDialog", "BurnSetupPanel",
                            "BurnPhotosProgressDialog"})
    EXPECT_NE(sktest::SavedWindowFrame(frame), "") << frame;
  // Only the start of the saved frame is compared, so the size after it may vary. The space after
  // 90 keeps a frame such as "140 905" from matching.
  EXPECT_EQ(sktest::SavedWindowFrame("BurnPhotosToDiscDialog").rfind("140 90 ", 0), 0u);
  // This position is also kept in the preferences, as "x, y" text.
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("BurnAdditionalFiles_Position", ""), "210, 160");
  int x = 0, y = 0, filesX = 0, filesY = 0;
  // The second run only reads where the two windows open and then cancels, so nothing more is
  // burned.
  WhenModalTitled("Burn Photos to Disc", [&](Gtk::Window& options) {
    options.get_position(x, y);
    WhenModalTitled("Additional Files to Burn", [&](Gtk::Window& files) {
      files.get_position(filesX, filesY);
      sktest::ClickButton(files, "Cancel");
    });
    sktest::ClickButton(options, "Additional Files...");
    sktest::ClickButton(options, "Cancel");
  });
  ChooseMenuItem(window, "Photos", "Burn to Disc…");
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(140, 90));
  EXPECT_EQ(std::make_pair(filesX, filesY), std::make_pair(210, 160));
}

TEST_F(BurnToDiscWalkTest, AltTurnsTheSequenceButtonIntoReset) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = OpenPhotoCopies({"Canon_EOS_1000D.jpg"}, "burnalt", folder, doc, window);
  if (!sheet) SK_MISSING("camera test files " << sktest::LastMissingTestData());
  // Differs from the 001 set in SetUp, so that a reset shows as a change.
  CSequence::SetGlobalSequenceString("005");
  std::vector<std::string> titles;
  std::string before, after;
  WhenModalTitled("Burn Photos to Disc", [&](Gtk::Window& options) {
    Gtk::Button* sequence = sktest::FindButton(&options, "Set {seqn} variable...");
    ASSERT_NE(sequence, nullptr);
    // Finds the label that starts with "seqn = " and returns a copy of its text, or an empty
    // string when there is none. It collects the labels anew on each call, so it can be polled.
    auto shownSequence = [&] {
      std::vector<Gtk::Label*> labels;
      sktest::CollectWidgets(&options, labels);
      for (Gtk::Label* label : labels)
        if (label->get_text().find("seqn = ") == 0) return std::string(label->get_text());
      return std::string();
    };
    before = shownSequence();
    ASSERT_EQ(sktest::Xdotool({"keydown", "alt"}).exitCode, 0);
    // The key press reaches the window through the X server, so the new label has to be waited
    // for. If it never comes, nothing is pushed and the comparison of `titles` fails.
    if (sktest::WaitFor([&] { return sequence->get_label() == "Reset {seqn} variable"; }, 10)) {
      titles.push_back(sequence->get_label());
      sktest::ClickWidget(*sequence);
      sktest::WaitFor([&] { return shownSequence() != before; }, 10);
      after = shownSequence();
    }
    // Stands outside the block above so that Alt is released even when the label never changed;
    // the X server would otherwise keep the key down after the test.
    ASSERT_EQ(sktest::Xdotool({"keyup", "alt"}).exitCode, 0);
    if (sktest::WaitFor([&] { return sequence->get_label() == "Set {seqn} variable..."; }, 10))
      titles.push_back(sequence->get_label());
    sktest::ClickButton(options, "Cancel");
  });
  ChooseMenuItem(window, "Photos", "Burn to Disc…");
  // Both entries in this order show that the button changed with Alt down and changed back on
  // release.
  EXPECT_EQ(titles, (std::vector<std::string>{"Reset {seqn} variable", "Set {seqn} variable..."}));
  EXPECT_EQ(before, "seqn = 005");
  EXPECT_EQ(after, "seqn = 001");
  // The dialog works on its own copy: the program's sequence stays where it was.
  EXPECT_EQ(CSequence::GetSequenceString(nullptr), "005");
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
