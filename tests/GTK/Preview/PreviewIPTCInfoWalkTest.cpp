// IPTC Info opened from the preview, as a user opens it (the I key, the toolbar's
// IPTC Info button, the right-click menu's "Edit photo caption..."): its Next and
// Previous move the preview with it, and with "PreviewPerformWrap" on they go round
// from the last photo to the first and back.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/toolitem.h>

#include <string>
#include <vector>

#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "PreviewGuiFixture.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindows.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Variables/CSequence.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/SettingsStoreSupport.h"

namespace {

using sktest::WaitFor;

const std::vector<std::string> kNames = {"Casio_EX-Z3.jpg", "Olympus_E-P3.jpg", "Ricoh_RDC-5300.jpg"};

enum class OpenBy { kKey, kToolbar, kContextMenu };

struct Walk {
  const char* name;
  OpenBy open;
  bool wrap;
  // Buttons pressed in IPTC Info, and the photo (index into kNames) the preview
  // shows after each.
  std::vector<std::pair<std::string, size_t>> steps;
};

std::string PrintWalk(const ::testing::TestParamInfo<Walk>& info) { return info.param.name; }

}  // namespace

// Each case starts without stored preferences, in a settings store of its own.
class PreviewIPTCInfoWalkTest : public PreviewGuiFixture,
                                public ::testing::WithParamInterface<Walk>,
                                protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    sktest::StartWithoutPreferences();
    PreviewGuiFixture::SetUp();
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    IPTCDialogsWindowsInstall();
    sktest::SetProgramService(&ProgramServices::iptcDialogWindows, &IPTCDialogGtkWindows());
    CIPTCStationeryLists::InitializeIPTCStationeryLists();
    CSequence::InitGlobalSequence();
  }
  void TearDown() override {
    CIPTCStationeryLists::SaveAndRelease();
    PreviewGuiFixture::TearDown();
  }
};

TEST_P(PreviewIPTCInfoWalkTest, StepsInIPTCInfoMoveThePreviewWithThem) {
  if (sktest::FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  const Walk& walk = GetParam();
  CPreferences::GetPreferences()->SetBool("PreviewPerformWrap", walk.wrap);
  std::string folder;
  SamplePhotos("PreviewInfo", kNames, folder);
  OpenPreviewOn(folder, kNames.size(), kNames[0]);
  if (HasFatalFailure()) return;
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  COneUpPreview& view = preview.Container().OneUpViewA();

  bool shown = false;
  std::vector<std::string> titles, infoTitles;
  sktest::WhenModal([&](Gtk::Window& info) {
    shown = true;
    EXPECT_TRUE(WaitFor([&] { return info.get_title() == "IPTC Info for " + kNames[0]; }, 30)) << info.get_title();
    for (const auto& [label, expected] : walk.steps) {
      Gtk::Button* button = sktest::FindButton(&info, label);
      ASSERT_NE(button, nullptr) << label;
      ASSERT_TRUE(WaitFor([&] { return button->get_sensitive() && button->get_mapped(); }, 30)) << label;
      sktest::ClickWidget(*button);
      const std::string want = "IPTC Info for " + kNames[expected];
      EXPECT_TRUE(WaitFor([&] { return info.get_title() == want; }, 30)) << label << ": " << info.get_title();
      // The preview behind the dialog shows the same photo, title and all.
      std::string title;
      EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find("Preview for " + kNames[expected] + " (") == 0; },
                          30))
          << label << ": " << title;
      EXPECT_EQ(view.PreviewItem(), preview.Model().Container().PreviewItem());
    }
    // Without wrapping the last photo has no Next.
    if (!walk.wrap && walk.steps.back().second + 1 == kNames.size())
      EXPECT_FALSE(sktest::FindButton(&info, "Next")->get_sensitive());
    sktest::ClickButton(info, "Cancel");
  });
  switch (walk.open) {
    case OpenBy::kKey:
      ASSERT_EQ(sktest::Xdotool({"key", "i"}, 100).exitCode, 0);
      break;
    case OpenBy::kToolbar: {
      Gtk::ToolItem* item = preview.ToolbarItem("IPTCInfoButton");
      ASSERT_NE(item, nullptr);
      sktest::ClickWidget(*item);
      break;
    }
    case OpenBy::kContextMenu: {
      ClickIn(view, view.get_allocated_width() / 2, view.get_allocated_height() / 2, 3);
      ASSERT_TRUE(WaitFor([&] { return view.ShownContextMenu() && view.ShownContextMenu()->get_mapped(); }, 30));
      Gtk::MenuItem* caption = nullptr;
      for (Gtk::Widget* child : view.ShownContextMenu()->get_children())
        if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_label() == "Edit photo caption...")
          caption = item;
      ASSERT_NE(caption, nullptr);
      sktest::ClickWidget(*caption);
      break;
    }
  }
  EXPECT_TRUE(WaitFor([&] { return shown; }, 60));
  // Once the dialog is gone the preview stays on the photo it was left on.
  std::string title;
  EXPECT_TRUE(WaitFor(
      [&] { return (title = PreviewTitle(100)).find("Preview for " + kNames[walk.steps.back().second] + " (") == 0; },
      30))
      << title;
}

INSTANTIATE_TEST_SUITE_P(
    Openings, PreviewIPTCInfoWalkTest,
    ::testing::Values(Walk{"KeyI", OpenBy::kKey, false, {{"Next", 1}, {"Next", 2}, {"Previous", 1}}},
                      Walk{"ToolbarWraps", OpenBy::kToolbar, true, {{"Previous", 2}, {"Next", 0}}},
                      Walk{"ContextMenu", OpenBy::kContextMenu, false, {{"Next", 1}, {"Next", 2}}}),
    PrintWalk);
