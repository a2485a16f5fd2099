// Save As walked as a new user does it in the real browser window, mouse and keys
// through the X server (xdotool): photos selected with Ctrl+A, Photos > Save Photos
// As… from the menu bar, the destination chosen in the dialog, Save. What is
// checked is what the user sees: the files on disk (read back by exiftool), the
// messages, the window's status line.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/menubar.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppFolders.h"
#include "Output/CopyPhotosThread.h"
#include "Output/SaveAsThread.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesSaveAs.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Browser/ContactSheetWindowController.h"
#include "Source_GTK/Output/PhotoOutputInstall.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/MessageBoxTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

namespace fs = std::filesystem;
using sktest::WaitFor;
using Strings = std::vector<std::string>;

// A widget of the window's layout by its id.
template <typename T>
T* ById(Gtk::Widget* root, const std::string& id) {
  if (!root) return nullptr;
  const char* name = gtk_buildable_get_name(GTK_BUILDABLE(root->gobj()));
  if (name && id == name)
    if (auto* hit = dynamic_cast<T*>(root)) return hit;
  if (auto* container = dynamic_cast<Gtk::Container*>(root))
    for (Gtk::Widget* child : container->get_children())
      if (T* found = ById<T>(child, id)) return found;
  return nullptr;
}

Strings NamesIn(const std::string& folder) {
  Strings names;
  if (fs::is_directory(folder))
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class SaveAsUserWalkTest : public sktest::ShellBrowserFixture, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    InstallPhotoOutput();
    sktest::SetProgramService(&ProgramServices::navigatorCopySelection, &PhotoDropCopySeam());
    CPreferences::GetPreferences();  // its first use loads the settings groups over ours
    GetSaveAsSettings() = SaveAsSettings();
    GetSaveAsSettings().openDestination = false;
    sktest::SetProgramService(&ProgramServices::messageBox, &m_boxes);
    // As the program runs: the timer hands the image cache's work to the documents.
    StartApplicationTimer();
    // A window nobody answers would hang the run.
    m_watchdog = WatchModalWindows(150);
  }
  void TearDown() override {
    m_watchdog.disconnect();
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    SetOpenSaveAsDestinations(nullptr);
    SetOpenCopyDestinations(nullptr);
    ShellBrowserFixture::TearDown();
  }

  // Focuses the window and selects every photo of its front tab with Ctrl+A.
  static void SelectAllWithKeys(ContactSheetWindow& window, CContactSheetView& sheet) {
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(window)}, 100).exitCode, 0);
    sheet.SetFocus();
    sktest::PumpEvents(100);
    ASSERT_EQ(sktest::Xdotool({"key", "ctrl+a"}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return sheet.NumItemsSelected() == sheet.GetNumItems(); }, 10));
  }

  // Opens the menu bar's `menu` and clicks its item `title` with the real pointer.
  static void ClickMenuItem(ContactSheetWindow& window, const std::string& menu, const std::string& title) {
    Gtk::MenuBar* bar = sktest::FindMenuBar(&window);
    ASSERT_NE(bar, nullptr);
    Gtk::MenuItem* top = sktest::FindMenuItem(*bar, menu);
    ASSERT_TRUE(top && top->get_submenu()) << menu;
    Gtk::MenuItem* item = nullptr;
    // A sheet that turns busy for a moment greys the item out: the menu is opened
    // again until the item can be chosen.
    ASSERT_TRUE(WaitFor(
        [&] {
          if (!top->get_submenu()->get_mapped()) sktest::ClickWidget(*top);
          item = sktest::FindMenuItem(*top->get_submenu(), title);
          if (item && item->get_sensitive() && item->get_mapped()) return true;
          sktest::Xdotool({"key", "Escape"});
          return false;
        },
        30))
        << menu << " > " << title;
    sktest::ClickWidget(*item);
  }

  // Clicks the middle of the widget with the real pointer, without a fixed pause
  // after each step: every caller waits for what the click does.
  static void Click(Gtk::Widget& widget) {
    int x = 0, y = 0;
    ASSERT_TRUE(sktest::ScreenPointOf(widget, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y));
    sktest::Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}, 0);
    sktest::Xdotool({"click", "1"}, 0);
  }

  // Fills the Save As dialog for the destination "Folder:" with `folder` typed into
  // its field and `path` into the path field, then clicks Save. When the dialog
  // comes back (an error), it is cancelled.
  void SaveIntoFolder(Gtk::Window& dialog, const std::string& folder, const std::string& path) {
    auto* radio = ById<Gtk::ToggleButton>(&dialog, "dest_folder_radio");
    auto* root = ById<Gtk::Entry>(&dialog, "root_entry");
    auto* pathEntry = ById<Gtk::Entry>(&dialog, "path_entry");
    auto* save = ById<Gtk::Button>(&dialog, "tag_1");
    ASSERT_TRUE(radio && root && pathEntry && save);
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(dialog)}, 100).exitCode, 0);
    Click(*radio);
    ASSERT_TRUE(WaitFor([&] { return radio->get_active(); }, 5));
    for (auto [entry, text] : {std::pair{root, folder}, std::pair{pathEntry, path}}) {
      Click(*entry);
      ASSERT_TRUE(WaitFor([&] { return entry->has_focus(); }, 5));
      sktest::Xdotool({"key", "ctrl+a", "BackSpace"}, 0);
      ASSERT_TRUE(WaitFor([&, e = entry] { return e->get_text().empty(); }, 10)) << entry->get_text();
      if (!text.empty()) sktest::Xdotool({"type", "--delay", "10", text}, 0);
      ASSERT_TRUE(WaitFor([&, e = entry, t = text] { return e->get_text() == t; }, 10)) << entry->get_text();
    }
    ASSERT_TRUE(save->get_sensitive());
    const size_t asked = m_boxes.asked.size();
    Click(*save);
    // The job runs behind its progress window, the dialog hidden; afterwards the
    // dialog stays closed, or it comes back over a message.
    ASSERT_TRUE(WaitFor([&] { return !dialog.get_visible() || m_boxes.asked.size() > asked; }, 90));
    if (m_boxes.asked.size() > asked && dialog.get_visible()) sktest::ClickButton(dialog, "Cancel");
  }

  sktest::AnsweringBoxes m_boxes;
  sigc::connection m_watchdog;
};

// Folder: with the path field left empty saves into the folder itself; a path
// there makes a folder inside it. The path field carries a label that names it.
TEST_F(SaveAsUserWalkTest, SavingIntoAChosenFolderWithOrWithoutAPathInsideIt) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = OpenPhotoCopies({"Canon_EOS_1000D.jpg", "Apple_iPhone_6.jpg"}, "saveas", folder, doc,
                                             window);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  sheet->Grid().SelectNone();
  SelectAllWithKeys(*window, *sheet);
  if (HasFatalFailure()) return;

  const struct {
    std::string path;  // typed into the field right of Choose…
    std::string into;  // where the files land, inside the chosen folder
  } cases[] = {{"", ""}, {"day one", "day one"}};
  const std::string chosen = sktest::MakeTempDir("chosen");
  for (const auto& c : cases) {
    SCOPED_TRACE("path \"" + c.path + "\"");
    std::string label;
    bool labelNamesField = false;
    sktest::WhenModal([&](Gtk::Window& dialog) {
      if (auto* pathLabel = ById<Gtk::Label>(&dialog, "path_label")) {
        label = pathLabel->get_text();
        labelNamesField = pathLabel->get_mnemonic_widget() == ById<Gtk::Widget>(&dialog, "path_entry");
      }
      SaveIntoFolder(dialog, chosen, c.path);
    });
    m_boxes.asked.clear();
    ClickMenuItem(*window, "Photos", "Save Photos As…");
    EXPECT_EQ(label, "Path:");
    EXPECT_TRUE(labelNamesField);
    EXPECT_EQ(m_boxes.asked, Strings{});
    const std::string into = c.into.empty() ? chosen : chosen + "/" + c.into;
    ASSERT_EQ(NamesIn(into), (Strings{"Apple_iPhone_6.JPG", "Canon_EOS_1000D.JPG"}));
    EXPECT_EQ(sktest::Run({"exiftool", "-T", "-FileType", into + "/Apple_iPhone_6.JPG", into + "/Canon_EOS_1000D.JPG"})
                  .out,
              "JPEG\nJPEG\n");
    for (const std::string& name : NamesIn(into))
      if (!fs::is_directory(into + "/" + name)) fs::remove(into + "/" + name);
  }
  EXPECT_EQ(GetSaveAsSettings().saveToFolderRoot, chosen);
}

// The Resolution typed into the dialog is the one the new files state, for camera
// photos whose EXIF states another (72) as well as for photos that state none.
TEST_F(SaveAsUserWalkTest, TheResolutionTypedIsTheOneTheNewFilesState) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = OpenPhotoCopies({"Canon_EOS_1000D.jpg", "Apple_iPhone_6.jpg"}, "resolution", folder, doc,
                                             window);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  // The camera photos state 72 pixels per inch.
  EXPECT_EQ(sktest::Run({"exiftool", "-s3", "-IFD0:XResolution", folder + "/Canon_EOS_1000D.jpg"}).out, "72\n");
  sheet->Grid().SelectNone();
  SelectAllWithKeys(*window, *sheet);
  if (HasFatalFailure()) return;
  const std::string chosen = sktest::MakeTempDir("chosen");
  sktest::WhenModal([&](Gtk::Window& dialog) {
    auto* resolution = ById<Gtk::Entry>(&dialog, "resolution_entry");
    ASSERT_NE(resolution, nullptr);
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(dialog)}, 100).exitCode, 0);
    Click(*resolution);
    ASSERT_TRUE(WaitFor([&] { return resolution->has_focus(); }, 5));
    sktest::Xdotool({"key", "ctrl+a", "BackSpace"}, 0);
    ASSERT_TRUE(WaitFor([&] { return resolution->get_text().empty(); }, 10));
    sktest::Xdotool({"type", "--delay", "10", "240"}, 0);
    ASSERT_TRUE(WaitFor([&] { return resolution->get_text() == "240"; }, 10)) << resolution->get_text();
    SaveIntoFolder(dialog, chosen, "");
  });
  m_boxes.asked.clear();
  ClickMenuItem(*window, "Photos", "Save Photos As…");
  EXPECT_EQ(m_boxes.asked, Strings{});
  ASSERT_EQ(NamesIn(chosen), (Strings{"Apple_iPhone_6.JPG", "Canon_EOS_1000D.JPG"}));
  for (const std::string& name : NamesIn(chosen)) {
    SCOPED_TRACE(name);
    EXPECT_EQ(sktest::Run({"exiftool", "-s3", "-IFD0:XResolution", "-IFD0:YResolution", "-IFD0:ResolutionUnit",
                           "-JFIF:XResolution", "-JFIF:YResolution", chosen + "/" + name})
                  .out,
              "240\n240\ninches\n240\n240\n");
  }
  EXPECT_EQ(GetSaveAsSettings().resolution, 240);
}

// After a Save As the status line speaks of the tab in front: the tab the photos
// were saved from, or the tab of the folder they were saved into when that opens,
// never a tab behind them.
TEST_F(SaveAsUserWalkTest, TheStatusLineFollowsTheTabInFrontAfterASaveAs) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  for (const bool openDestination : {false, true}) {
    SCOPED_TRACE(openDestination ? "the destination opens" : "the destination stays closed");
    std::string behindFolder, folder;
    CSKDoc* doc = nullptr;
    ContactSheetWindow* window = nullptr;
    ContactSheetWindow* frontWindow = nullptr;
    CContactSheetView* behind = OpenPhotoCopies({"Canon_EOS_1000D.jpg", "Apple_iPhone_6.jpg"}, "behind",
                                                behindFolder, doc, window);
    if (!behind && !sktest::LastMissingTestData().empty())
      SK_MISSING("camera test file " << sktest::LastMissingTestData());
    ASSERT_NE(behind, nullptr);
    behind->Grid().SelectNone();
    SelectAllWithKeys(*window, *behind);
    if (HasFatalFailure()) return;
    CContactSheetView* source = OpenPhotoCopies({"Canon_EOS_1000D.jpg"}, "front", folder, doc, frontWindow);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(frontWindow, window) << "the second folder opens as a tab of the same window";
    source->Grid().SelectNone();
    SelectAllWithKeys(*window, *source);
    if (HasFatalFailure()) return;
    ASSERT_EQ(window->statusText().get_text().substr(0, 22), "1 of 1 items selected,");

    GetSaveAsSettings().destinationType = 1;
    GetSaveAsSettings().createSubfolderPath = "saved";
    GetSaveAsSettings().openDestination = openDestination;
    sktest::WhenModal([&](Gtk::Window& dialog) {
      auto* save = ById<Gtk::Button>(&dialog, "tag_1");
      ASSERT_NE(save, nullptr);
      ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(dialog)}, 100).exitCode, 0);
      sktest::ClickWidget(*save);
      ASSERT_TRUE(WaitFor([&] { return !dialog.get_visible() || !m_boxes.asked.empty(); }, 90));
    });
    ClickMenuItem(*window, "Photos", "Save Photos As…");
    EXPECT_EQ(m_boxes.asked, Strings{});
    ASSERT_TRUE(fs::exists(folder + "/saved/Canon_EOS_1000D.JPG"));

    // The tab in front settles (the destination's, filled, when it opens).
    CContactSheetView* front = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
          front = window->selectedContactSheetView();
          return front && (front != source) == openDestination && front->Document() && !front->IsBusy() &&
                 front->GetNumItems() == 1 && !source->IsBusy() && !behind->IsBusy();
        },
        60));
    sktest::PumpEvents(100);
    const std::string shown = window->statusText().get_text();
    EXPECT_EQ(shown.substr(0, 22), openDestination ? "0 of 1 items selected," : "1 of 1 items selected,") << shown;
    EXPECT_EQ(shown, front->StatusText());
    // A tab behind keeps its own text for when it comes back to the front.
    EXPECT_EQ(behind->StatusText().substr(0, 22), "2 of 2 items selected,");
    CloseAllWindows();
  }
}

}  // namespace
