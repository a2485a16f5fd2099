// Save As as a user reaches it: photos selected in a contact sheet, the sheet's
// Save As command, the dialog, Save.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/togglebutton.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "Browser/ContactSheetCommandServices.h"
#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Foundation/XMLDocument.h"
#include "Output/CopyPhotosThread.h"
#include "Output/SaveAsThread.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesSaveAs.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Source_GTK/Output/OutputDialogWindow.h"
#include "Source_GTK/Output/PhotoOutputInstall.h"
#include "Source_GTK/Output/SaveAsDialogController.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/ContactSheetFixture.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ProgramServicesSupport.h"
#include "SettingsStoreSupport.h"

namespace fs = std::filesystem;

namespace {

using sktest::ClickButton;
using sktest::PumpEvents;
using sktest::WhenModal;

// The first widget under `root` the test accepts, depth first.
Gtk::Widget* FindWidget(Gtk::Widget* root, const std::function<bool(Gtk::Widget*)>& match) {
  if (!root) return nullptr;
  if (match(root)) return root;
  // A widget that is no container ends its branch here. Children are tried in order and the first
  // hit stops the search, so a match near the top hides later ones.
  if (auto* container = dynamic_cast<Gtk::Container*>(root))
    for (Gtk::Widget* child : container->get_children())
      if (Gtk::Widget* found = FindWidget(child, match)) return found;
  return nullptr;
}

// A widget of the layout by its id.
template <typename T>
T* ById(Gtk::Window& window, const char* id) {
  // The id is compared before the type: when the first widget with this id is not a T, the cast
  // gives null and the search does not go on. Widgets without a builder name are skipped by the
  // null check.
  return dynamic_cast<T*>(FindWidget(&window, [id](Gtk::Widget* w) {
    const char* name = gtk_buildable_get_name(GTK_BUILDABLE(w->gobj()));
    return name && std::string(name) == id;
  }));
}

class SaveAsDialogWalkTest : public sktest::ContactSheetFixture<>, protected sktest::OwnSettings {
 protected:
  // The grid's commands as the start-up wires them.
  sktest::ProgramServicesScope programServices;

  void SetUp() override {
    ContactSheetFixture::SetUp();
    sktest::UseVariablesEngine();  // the program's start-up installs the variables engine
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    CPreferences::GetPreferences();  // its first use loads the settings groups over ours
    // Defaults first, so nothing an earlier case chose leaks in. The values set after it send the
    // files to "saved" inside the photo folder, where the tests look for them, and keep that
    // folder from opening afterwards.
    GetSaveAsSettings() = SaveAsSettings();
    GetSaveAsSettings().destinationType = 1;
    GetSaveAsSettings().createSubfolderPath = "saved";
    GetSaveAsSettings().openDestination = false;
    GetSaveAsSettings().scaleType = 1;
    GetSaveAsSettings().boxSize = 256;
    InstallPhotoOutput();
    sktest::SetProgramService(&ProgramServices::navigatorCopySelection, &PhotoDropCopySeam());
  }
  void TearDown() override {
    SetOpenSaveAsDestinations(nullptr);
    SetOpenCopyDestinations(nullptr);
    // The function set here by a test refers to a local variable of that test's body, which is
    // gone by now, so it has to be dropped before another window could ask it.
    OutputDialogWindow::OptionKeyForTests() = nullptr;
    sktest::SetProgramService(&ProgramServices::navigatorCopySelection, nullptr);
    ContactSheetFixture::TearDown();
  }
};

TEST_F(SaveAsDialogWalkTest, SelectSaveAsAndSaveWritesTheFiles) {
  if (!CopyPhotos({"Canon_EOS_1000D.jpg", "Apple_iPhone_6.jpg"}))
    SK_MISSING("camera test file " << sktest::LastMissingTestData());
  Bind(2);
  sheet->SelectAll();
  bool shown = false;
  // The handler is armed first because RunSavePhotosAs does not return until the dialog is done;
  // what it learns goes out through captured variables and is checked after that.
  WhenModal(
      [&](Gtk::Window& window) {
        shown = window.get_title() == "Save As";
        ClickButton(window, "Save");
      },
      60000);
  sheet->RunSavePhotosAs();
  EXPECT_TRUE(shown);
  std::vector<std::string> names;
  if (fs::is_directory(folder + "saved"))
    for (const auto& entry : fs::directory_iterator(folder + "saved")) names.push_back(entry.path().filename());
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared. The expected names also show the default settings turning ".jpg" into ".JPG".
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Apple_iPhone_6.JPG", "Canon_EOS_1000D.JPG"}));
}

TEST_F(SaveAsDialogWalkTest, MovingTheQualitySliderUpdatesTheReadout) {
  if (!CopyPhotos({"Canon_EOS_1000D.jpg"})) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  Bind(1);
  sheet->SelectAll();
  std::string readout;
  WhenModal(
      [&](Gtk::Window& window) {
        auto* scale = dynamic_cast<Gtk::Scale*>(FindWidget(&window, [](Gtk::Widget* w) {
          return dynamic_cast<Gtk::Scale*>(w) != nullptr;
        }));
        ASSERT_NE(scale, nullptr);
        scale->set_value(37);
        // The estimate arrives from the worker; wait for it with a generous guard.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        Gtk::Label* label = nullptr;
        while (std::chrono::steady_clock::now() < deadline) {
          // The label is looked up afresh on each pass, since its text is what identifies it: it
          // must start with the slider's value, "37: ", and contain "KB", which tells the finished
          // estimate from other labels.
          label = dynamic_cast<Gtk::Label*>(FindWidget(&window, [](Gtk::Widget* w) {
            auto* l = dynamic_cast<Gtk::Label*>(w);
            return l && l->get_text().find("37: ") == 0 && l->get_text().find("KB") != Glib::ustring::npos;
          }));
          if (label) break;
          // Handling events here lets the worker's result reach the label; a plain sleep would
          // leave the window unchanged until the deadline.
          PumpEvents(20);
        }
        // The text is copied while the window still exists. If the deadline passed, the readout
        // stays empty, and the check after the dialog fails instead of hanging.
        if (label) readout = label->get_text();
        ClickButton(window, "Cancel");
      },
      60000);
  sheet->RunSavePhotosAs();
  EXPECT_EQ(readout.substr(0, 4), "37: ") << readout;
  // Cancel must leave the disk alone, down to the destination folder not being made.
  EXPECT_FALSE(fs::exists(folder + "saved"));
}

TEST_F(SaveAsDialogWalkTest, TheWindowsSnapshotHoldsItsControlsAndPassesXmllint) {
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  SaveAsDialogController controller(nullptr, {}, -1);
  ASSERT_NE(controller.GetWindow(), nullptr);
  auto* tiff = dynamic_cast<Gtk::ToggleButton*>(controller.GetOutlet("tiff_radio"));
  ASSERT_NE(tiff, nullptr);
  tiff->set_active(true);
  XMLDocument snapshot;
  ASSERT_TRUE(controller.MakeSnapshot(snapshot));
  const std::string file = sktest::MakeTempDir("snap") + "/Tiff.snap";
  ASSERT_TRUE(snapshot.SaveToFile(file));
  // xmllint ends its output with a newline, which is therefore part of the expected text. The root
  // element is checked first, then the TIFF choice, stored as 1.
  EXPECT_EQ(sktest::Run({"xmllint", "--xpath", "name(/*)", file}).out, "SaveAsSettings\n");
  EXPECT_EQ(sktest::Run({"xmllint", "--xpath", "string(/SaveAsSettings/SaveAsType)", file}).out, "1\n");

  auto* jpeg = dynamic_cast<Gtk::ToggleButton*>(controller.GetOutlet("jpeg_radio"));
  // Choosing JPEG turns TIFF off, so TIFF being on at the end can come only from applying the
  // snapshot.
  jpeg->set_active(true);
  ASSERT_TRUE(controller.ApplySnapshot(snapshot));
  EXPECT_TRUE(tiff->get_active());
}

TEST_F(SaveAsDialogWalkTest, TheSequenceBoxTheSequenceButtonAndReturnInTheRenameField) {
  if (!CopyPhotos({"Canon_EOS_1000D.jpg", "Apple_iPhone_6.jpg"}))
    SK_MISSING("camera test file " << sktest::LastMissingTestData());
  Bind(2);
  sheet->SelectAll();
  bool alt = false;
  // This replaces the real keyboard state: the window asks the function, and the test presses or
  // releases Alt by changing the variable.
  OutputDialogWindow::OptionKeyForTests() = [&alt] { return alt; };
  std::string withSequence, without, resetTitle;
  bool okWithoutVariable = true, buttonShown = false, paletteShown = false, renamePastes = false,
       boxPastes = true;
  WhenModal(
      [&](Gtk::Window& window) {
        auto* rename = ById<Gtk::CheckButton>(window, "rename_check");
        auto* entry = ById<Gtk::Entry>(window, "rename_entry");
        auto* sequence = ById<Gtk::CheckButton>(window, "sequence_check");
        auto* setSequence = ById<Gtk::Button>(window, "set_sequence_button");
        auto* save = ById<Gtk::Button>(window, "tag_1");
        ASSERT_TRUE(rename && entry && sequence && setSequence && save);
        rename->set_active(true);
        entry->set_text("Trip");
        // The cursor goes to the end of the text, where the box is expected to put its variable:
        // "Trip" becomes "Trip{seqn}".
        entry->set_position(-1);
        // "Trip" alone would give both photos the same name, so Save is expected to be greyed at
        // this point.
        okWithoutVariable = save->get_sensitive();
        sequence->set_active(true);
        withSequence = entry->get_text();
        buttonShown = setSequence->get_visible();
        // Alt turns the button into the reset; clicked then it starts the sequence again.
        alt = true;
        // The title follows the key with a delay, so the test waits for it. Clicking too early
        // would press the button in its other role, "Set {seqn} variable...".
        sktest::PumpUntil([&] { return setSequence->get_label() == "Reset {seqn} variable"; });
        resetTitle = setSequence->get_label();
        setSequence->clicked();
        alt = false;
        sktest::PumpUntil([&] { return setSequence->get_label() == "Set {seqn} variable..."; });
        // Clearing the box has to take out just the variable and leave the typed "Trip"; it is
        // ticked again right after, because the saved names depend on it.
        sequence->set_active(false);
        without = entry->get_text();
        sequence->set_active(true);
        // The palette pastes into text fields, never into number fields.
        if (auto* variables = ById<Gtk::Button>(window, "variables_button")) variables->clicked();
        paletteShown = VariablesPaletteController::IsShown();
        entry->grab_focus();
        renamePastes = VariablesPaletteController::canPasteIntoFirstResponderForWindow(&window);
        if (auto* box = ById<Gtk::Entry>(window, "box_entry")) box->grab_focus();
        boxPastes = VariablesPaletteController::canPasteIntoFirstResponderForWindow(&window);
        entry->grab_focus();
        // A position unlike a default one, so that the stored "41, 57" can come only from this
        // move.
        EXPECT_TRUE(sktest::MoveWindowTo(window, 41, 57));
        entry->activate();  // Return saves
      },
      60000);
  sheet->RunSavePhotosAs();
  EXPECT_FALSE(okWithoutVariable);
  EXPECT_EQ(withSequence, "Trip{seqn}");
  EXPECT_TRUE(buttonShown);
  EXPECT_EQ(resetTitle, "Reset {seqn} variable");
  EXPECT_EQ(without, "Trip");
  EXPECT_TRUE(paletteShown);
  EXPECT_TRUE(renamePastes);
  EXPECT_FALSE(boxPastes);
  std::vector<std::string> names;
  if (fs::is_directory(folder + "saved"))
    for (const auto& entry : fs::directory_iterator(folder + "saved")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // The reset started the sequence at 1.
  EXPECT_EQ(names, (std::vector<std::string>{"Trip1.JPG", "Trip2.JPG"}));
  // The window's frame was kept for the next opening.
  // The window's corner was kept for the next opening, in its frame and its position key.
  EXPECT_EQ(sktest::SavedWindowFrame("SaveAsDialog").rfind("41 57 ", 0), 0u) << sktest::SavedWindowFrame("SaveAsDialog");
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("SaveAs_Position", ""), "41, 57");
  // The palette is a shared window that outlives the dialog, so it is closed here and not left for
  // the next case.
  if (VariablesPaletteController* palette = VariablesPaletteController::Shared()) palette->WindowShouldClose();
}

}  // namespace
