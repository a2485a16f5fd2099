// Skarda > Preferences… (its key) > Export… and Import…, walked with the real
// pointer: the Copy Photos and Select Date Range settings and the editors for file
// types (with the Launching pane) are offered, written into the archive and taken
// back from it.
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Preferences/SettingsTransferModules.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Answers Yes to a question and records every message.
struct Boxes : AfxMessageBoxSeam {
  int AfxMessageBox(const std::string& text, int, int) override {
    asked.push_back(text);
    return 6;
  }
  // Real dialogs still run their own modal loop here; only plain message boxes are answered at
  // once, so the pointer can work in the transfer windows.
  int DoModal(WindowHandle& dialog) override { return RunDialogModal(dialog); }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> asked;
};

// The save and open choosers answer the archive's path.
struct ArchiveChooser : DiskUtils::ChooserPanels {
  // Must be set before the first transfer. Saving and opening both answer it, so the import reads
  // the very archive the export wrote.
  std::string path;
  bool ChooseDirectory(std::string&, const std::string&, const std::string&, bool) override { return false; }
  bool ChooseFile(std::string& out, const std::string&, const std::string&, const std::vector<std::string>*,
                  bool) override {
    out = path;
    return true;
  }
  bool ChooseFiles(std::vector<std::string>&, const std::string&, const std::string&,
                   const std::vector<std::string>*, bool) override {
    return false;
  }
  bool SaveFile(std::string& out, const std::string&, const std::string&, const std::string&,
                const std::vector<std::string>*) override {
    out = path;
    return true;
  }
};

// Searches depth first and tests the widget itself before its children, so the first match in
// child order wins. Null means no such widget below it.
template <typename T>
T* FindFirst(Gtk::Widget* widget) {
  if (auto* hit = dynamic_cast<T*>(widget)) return hit;
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children())
      if (T* found = FindFirst<T>(child)) return found;
  return nullptr;
}

// Reads column 0 of the top-level rows in model order. A selection therefore comes back in list
// order, whatever order its rows were clicked in.
std::vector<std::string> Titles(Gtk::TreeView& list, bool selectedOnly) {
  std::vector<std::string> titles;
  for (const auto& row : list.get_model()->children()) {
    if (selectedOnly && !list.get_selection()->is_selected(row)) continue;
    Glib::ustring title;
    row.get_value(0, title);
    titles.push_back(title);
  }
  return titles;
}

// The order matters: selections and the import window's rows are compared with this list as whole
// vectors, so it must follow the order in which the window lists them.
const std::vector<std::string> kCarried = {"Preferences:Launching", "Copy Photos:Settings",
                                           "Select Date Range:Settings"};

// In the category window: Check None, then a click on the first carried row and
// Ctrl+clicks on the others, then OK; all with the real pointer. Answers the rows
// the window offered.
std::vector<std::string> ChooseCarriedRows(Gtk::Window& window) {
  Gtk::TreeView* list = FindFirst<Gtk::TreeView>(&window);
  if (!list) return {};
  // Copied before any click, because a title's index in this list serves as its row number below,
  // and the caller gets the list after OK.
  const std::vector<std::string> offered = Titles(*list, false);
  sktest::ClickWidget(*sktest::FindButton(&window, "Check None"), 1, 0);
  // Clicks travel through the X server and arrive later, so the cleared selection has to be waited
  // for. The wait's own result is dropped; the check after it reports the count.
  sktest::WaitFor([&] { return list->get_selection()->count_selected_rows() == 0; }, 10);
  EXPECT_EQ(list->get_selection()->count_selected_rows(), 0);
  for (size_t n = 0; n < kCarried.size(); ++n) {
    const auto at = std::find(offered.begin(), offered.end(), kCarried[n]);
    // A row that is not offered is skipped here and shows up as a failed selection check after the
    // loop.
    if (at == offered.end()) continue;
    // The X server keeps the order of the keys and clicks: no pause between them.
    if (n > 0) sktest::Xdotool({"keydown", "ctrl"}, 0);
    EXPECT_TRUE(sktest::ClickTreeRow(*list, static_cast<int>(at - offered.begin()), 1, 0));
    // Ctrl is released after each row, so the later click on OK is a plain one.
    if (n > 0) sktest::Xdotool({"keyup", "ctrl"}, 0);
  }
  sktest::WaitFor([&] { return Titles(*list, true) == kCarried; }, 10);
  EXPECT_EQ(Titles(*list, true), kCarried);
  sktest::ClickWidget(*sktest::FindButton(&window, "OK"), 1, 0);
  return offered;
}

// Runs `action` once the innermost modal window is shown with that title; fails and
// closes it when none comes within a minute.
void WhenShown(const std::string& title, std::function<void(Gtk::Window&)> action) {
  // The minute counts from this call, not from the moment the window could first appear.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // A timeout also fires inside a modal window's nested main loop, which is how `action` reaches a
  // window whose opener is still blocked. GLib does not dispatch a timeout again while its
  // callback runs, so waits inside `action` cannot start it twice. The captures are copies because
  // the callback outlives this function.
  Glib::signal_timeout().connect(
      [title, action, deadline] {
        // This can be null or another window, such as Preferences while the transfer window is
        // still awaited; the title check keeps the action off it.
        Gtk::Window* shown = SKModal::InnermostWindow();
        if (shown && shown->get_visible() && shown->get_title() == title) {
          action(*shown);
          return false;
        }
        if (std::chrono::steady_clock::now() < deadline) return true;
        ADD_FAILURE() << "no window " << title << " showed up";
        // Ends whichever modal window is innermost, so its loop does not go on waiting for input.
        // The depth is checked because there may be none.
        if (SKModal::Depth() > 0) SKModal::AbortInnermost();
        return false;
      },
      50);
}

bool Offers(const std::vector<std::string>& offered, const std::string& title) {
  return std::find(offered.begin(), offered.end(), title) != offered.end();
}

class SettingsTransferWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    // Comes before the base set-up and the first GetPreferences(), so the case does not begin with
    // stored settings.
    sktest::StartWithoutPreferences();
    ShellBrowserFixture::SetUp();
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    sktest::SetProgramService(&ProgramServices::settingsTransfer, &SettingsTransferModules());
    CPreferences::GetPreferences();
    CIPTCStationeryLists::InitializeIPTCStationeryLists();
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
    DiskUtils::SetChooserPanels(&chooser);
    ASSERT_NE(controller.NewDocumentFromPath(sktest::MakeTempDir("photos"), nullptr), nullptr);
    window = GetShellBrowserSeam().KeyContactSheetWindow();
    ASSERT_NE(window, nullptr);
    // The X window id used for focusing exists only once the widget is realized, hence the test of
    // get_window() as well as visibility.
    ASSERT_TRUE(sktest::WaitFor([&] { return window->get_window() && window->is_visible(); }, 30));
  }
  void TearDown() override {
    // The services hold plain pointers to members of this fixture, so both are taken back before
    // the fixture is destroyed.
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    DiskUtils::SetChooserPanels(nullptr);
    CIPTCStationeryLists::SaveAndRelease();
    ShellBrowserFixture::TearDown();
  }

  // Ctrl+comma opens Preferences; the real pointer clicks `button` in it, which closes
  // it and opens the window `title`, where `inWindow` works.
  void ThroughPreferences(const std::string& button, const std::string& title,
                          const std::function<void(Gtk::Window&)>& inWindow) {
    // The modal depth is also 0 before Preferences opens, so depth alone cannot tell that the walk
    // is over; this flag can.
    bool reached = false;
    WhenShown("Preferences", [&](Gtk::Window& prefs) {
      Gtk::Button* open = sktest::FindButton(&prefs, button);
      ASSERT_NE(open, nullptr) << button;
      sktest::ClickWidget(*open, 1, 0);
    });
    // Both watchers are armed before the key is sent. This one keeps polling while Preferences is
    // up and acts once the second window replaces it.
    WhenShown(title, [&](Gtk::Window& transfer) {
      reached = true;
      inWindow(transfer);
    });
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}, 0).exitCode, 0);
    sktest::Xdotool({"key", "ctrl+comma"}, 0);
    // Both watchers give up after 60 seconds, so 120 leaves time for the transfer itself. Waiting
    // for depth 0 also keeps the locals captured by reference alive while they are used.
    ASSERT_TRUE(sktest::WaitFor([&] { return reached && SKModal::Depth() == 0; }, 120));
  }

  ContactSheetWindow* window = nullptr;
  Boxes boxes;
  ArchiveChooser chooser;
};

TEST_F(SettingsTransferWalkTest, ExportOffersAndImportRestoresTheCopyDateRangeAndEditorSettings) {
  CPreferences* prefs = CPreferences::GetPreferences();
  const std::string editor = sktest::MakeTempDir("editor") + "/retouch";
  sktest::WriteFile(editor, "#!/bin/sh\n");
  constexpr uint32_t kJPEG = 0x4A504547;
  // Values that differ from every default, each of a different type.
  auto setOwn = [&] {
    prefs->SetApplicationForType(kJPEG, editor);
    prefs->SetInt("SelectDateRangeStyle", 4);
    prefs->SetBool("SelectDateRangeByIPTCTime", true);
    prefs->SetInt("CopyDestinationType", 1);
    prefs->SetString("CopyCreateSubfolderPath", "{year4}");
    prefs->SetBool("CopyClearMoveSetting", false);
  };
  setOwn();
  chooser.path = sktest::MakeTempDir("archive") + "/settings.skx";

  std::vector<std::string> offered;
  ThroughPreferences("Export…", "Export Settings", [&](Gtk::Window& exportWindow) {
    offered = ChooseCarriedRows(exportWindow);
  });
  // The export window may offer further rows, so only membership is checked here; the archive
  // should hold just the three chosen, and the import compares exactly.
  for (const std::string& title : kCarried) EXPECT_TRUE(Offers(offered, title)) << title;
  ASSERT_TRUE(std::filesystem::exists(chooser.path));
  // With -p, unzip writes the member to standard output, so the keys can be searched in the
  // captured text.
  const sktest::RunResult xml = sktest::Run({"unzip", "-p", chooser.path, "prefs.xml"});
  ASSERT_EQ(xml.exitCode, 0) << xml.err;
  for (const char* key : {"HaveCopyOptionsPreferences", "HaveSelectDateRangePreferences", "CopyCreateSubfolderPath",
                          "SelectDateRangeStyle", "Type_JPEG_Application"})
    EXPECT_NE(xml.out.find(key), std::string::npos) << key << " not in\n" << xml.out;

  // The local settings change; Import… in replace mode brings the exported back.
  prefs->SetString(CPreferences::GetApplicationKeyForType(kJPEG), "/usr/bin/other-editor");
  // Each value moves away from the exported one, for example 4 to 0 here, so a setting the import
  // leaves alone fails its check below.
  prefs->SetInt("SelectDateRangeStyle", 0);
  prefs->SetBool("SelectDateRangeByIPTCTime", false);
  prefs->SetInt("CopyDestinationType", 3);
  prefs->SetString("CopyCreateSubfolderPath", "");
  prefs->SetBool("CopyClearMoveSetting", true);
  ThroughPreferences("Import…", "Import Settings", [&](Gtk::Window& importWindow) {
    auto* merge = FindFirst<Gtk::CheckButton>(&importWindow);
    ASSERT_NE(merge, nullptr);
    // A click toggles the box, so it is clicked only when ticked; unticked means replace.
    if (merge->get_active()) sktest::ClickWidget(*merge, 1, 0);
    sktest::WaitFor([&] { return !merge->get_active(); }, 10);
    EXPECT_FALSE(merge->get_active());
    const std::vector<std::string> inArchive = ChooseCarriedRows(importWindow);
    EXPECT_EQ(inArchive, kCarried);
  });
  EXPECT_EQ(prefs->GetApplicationForType(kJPEG), editor);
  // The fallbacks differ from the expected values, here -1 against 4, so a missing key cannot pass
  // for a restored one.
  EXPECT_EQ(prefs->GetInt("SelectDateRangeStyle", -1), 4);
  EXPECT_TRUE(prefs->GetBool("SelectDateRangeByIPTCTime", false));
  EXPECT_EQ(prefs->GetInt("CopyDestinationType", -1), 1);
  EXPECT_EQ(prefs->GetString("CopyCreateSubfolderPath", ""), "{year4}");
  EXPECT_FALSE(prefs->GetBool("CopyClearMoveSetting", true));
}

}  // namespace
