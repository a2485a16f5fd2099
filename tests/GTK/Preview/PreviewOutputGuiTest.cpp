// Save As and Send Photos from the preview, as a user reaches them: the preview
// shows a photo, its window's Photos menu opens the two dialogs for that photo.
// (A file of its own: the preview window outlives a test, and its menu bar must
// be built by this process's first shell.)
#include <gtest/gtest.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>

#include <filesystem>
#include <string>

#include "PreviewGuiFixture.h"
#include "Settings/PreferencesSaveAs.h"
#include "Source_GTK/Output/EmailSendPhotosDialog.h"
#include "Source_GTK/Output/PhotoOutputInstall.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

using sktest::FindProgram;
using sktest::WaitFor;

class PreviewOutputGuiTest : public PreviewGuiFixture, protected sktest::OwnSettings {};

TEST_F(PreviewOutputGuiTest, SaveAsAndSendPhotosFromThePreviewsMenusWorkOnItsPhoto) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  InstallPhotoOutput();
  sktest::SetProgramService(&ProgramServices::navigatorCopySelection, &PhotoDropCopySeam());
  OpenPreview();
  if (HasFatalFailure()) return;
  // After the preferences were read: their first use loads the settings groups.
  GetSaveAsSettings() = SaveAsSettings();
  GetSaveAsSettings().destinationType = 1;
  GetSaveAsSettings().createSubfolderPath = "saved";
  GetSaveAsSettings().openDestination = false;
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  Gtk::MenuBar* bar = sktest::FindMenuBar(preview.GetWindow());
  ASSERT_NE(bar, nullptr) << "the preview carries the application's menu bar";
  auto choose = [&](const std::string& title) {
    Gtk::Menu* photos = sktest::OpenMenu(*bar, "Photos");
    Gtk::MenuItem* item = photos ? sktest::FindMenuItem(*photos, title) : nullptr;
    EXPECT_NE(item, nullptr) << title;
    EXPECT_TRUE(item && item->get_sensitive()) << title;
    if (photos) photos->popdown();
    bar->deselect();
    if (item && item->get_sensitive()) item->activate();
  };

  std::string saveTitle;
  sktest::WhenModal([&](Gtk::Window& window) {
    saveTitle = window.get_title();
    sktest::ClickButton(window, "Save");
  });
  choose("Save Photos As…");
  EXPECT_EQ(saveTitle, "Save As");
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(m_folder + "/saved/Casio_EX-Z3.JPG"); }, 60));

  bool sendOpened = false;
  sktest::WhenModal([&](Gtk::Window& window) {
    sendOpened = SendPhotosDialog::Running() != nullptr;
    sktest::ClickButton(window, "Cancel");
  });
  choose("Send Photos via Email…");
  EXPECT_TRUE(sendOpened);
}

}  // namespace
