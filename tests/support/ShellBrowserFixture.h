// The fixture of the shell tests that open real browser windows: the application
// object over a document controller, the browser behind the shell's seam, and the
// image cache asking the controller for its documents.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Cache/CThumbfileCache.h"
#include "Cache/SKCache.h"
#include "Cache/SKCacheDiskStore.h"
#include "Cache/SKDiskCacheIndex.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppTimerWork.h"
#include "Foundation/AppUtils.h"
#include "KIV/KIV.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Browser/ContactSheetWindowController.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Print/PrintPageSetup.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Shell/ShellBrowserAdapter.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/SharedPageSetup.h"
#include "Source_GTK/Shell/VORIzu.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "Foundation/ScopedProgramService.h"
#include "tests/support/ProgramServicesSupport.h"
#include "tests/support/TestSupport.h"

namespace sktest {

class ControllerDocuments : public CSKDocCacheDocuments {
 public:
  explicit ControllerDocuments(CSKDocumentController& controller) : m_controller(controller) {}
  void ListDocuments(std::vector<CSKDoc*>& out) override { out = m_controller.Documents(); }

 private:
  CSKDocumentController& m_controller;
};

class ShellBrowserFixture : public ::testing::Test, public GtkReady {
 protected:
  // The program's services as the start-up hands them over, for this case only.
  ProgramServicesScope programServices;

  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    SKCacheSetDocuments(&documents);
    InstallShellBrowserAdapter();
    // Printing's shared page setup, as the start-up hands it over (the scope restores).
    SetProgramService(&ProgramServices::printPageSetup, &SharedPageSetupServices());
  }
  void TearDown() override {
    if (m_timerStarted) AppUtils::StopApplicationTimer();
    CloseAllWindows();
    UninstallShellBrowserAdapter();
    SKCacheSetDocuments(nullptr);
    SKCache::ShutdownCache();
    if (m_thumbnailStore) {
      SKCacheSetDiskStoreFactory(nullptr);
      CThumbfileCache::DeleteThumbfileCache();
    }
    // The printer and file a case printed to are the session's: the next case's
    // print dialog starts as a new program's does.
    ForgetPrintSessionSettings();
  }
  // Opt-in, after SetUp: the 0.1-s application timer as start-up runs it, which
  // hands the image cache's finished work to the documents and asks for more (the
  // sheet's deep reads and thumbnails come only through it).
  void StartApplicationTimer() {
    AppUtils::StartApplicationTimer();
    m_timerStarted = true;
  }
  // Opt-in, after SetUp and before a window opens: the image cache made again
  // over the thumbnail files in "<cache folder>/cache/thumb/", as start-up makes it.
  void UseThumbnailStore() {
    SKCache::ShutdownCache();
    ASSERT_FALSE(CThumbfileCache::GetThumbfileCache()->ShouldQuit());
    SKInstallThumbfileDiskStore();
    SKCache::GetCache();
    m_thumbnailStore = true;
  }
  // Closes every browser window and lets the main loop finish with them.
  static void CloseAllWindows() {
    ContactSheetWindowController::closeAllWindows();
    ContactSheetWindowController::deleteClosedControllers();
    PumpEvents();
  }

  // Opens a browser window over copies of the camera JPEGs `names` (of
  // jpeg/exif, or paths under the test data such as "jpeg/gps/a.jpg") in a fresh
  // folder "<temp>/<tag>/photos", and selects every photo
  // once the sheet holds them all. Null when a file is missing or the sheet does
  // not fill within a minute.
  CContactSheetView* OpenPhotoCopies(const std::vector<std::string>& names, const std::string& tag,
                                     std::string& folder, CSKDoc*& doc, ContactSheetWindow*& window,
                                     std::source_location where = std::source_location::current()) {
    folder = MakeTempDir(tag) + "/photos";
    std::filesystem::create_directories(folder);
    for (const std::string& name : names) {
      const std::string source = TestDataPath(name.find('/') == std::string::npos ? "jpeg/exif/" + name : name);
      if (source.empty()) return nullptr;
      std::filesystem::copy_file(source, folder + "/" + std::filesystem::path(name).filename().string());
    }
    doc = controller.NewDocumentFromPath(folder, nullptr);
    if (!doc) return nullptr;
    window = GetShellBrowserSeam().KeyContactSheetWindow();
    CContactSheetView* sheet = window ? window->selectedContactSheetView() : nullptr;
    if (!sheet || !WaitForStep("OpenPhotoCopies (the sheet lists the copies)",
                               [&] { return !sheet->IsBusy() && sheet->GetNumItems() == names.size(); }, 60, where))
      return nullptr;
    sheet->SelectAll();
    PumpEvents();
    return sheet;
  }
  // Chooses `menu` > `title` in the window's menu bar; the item must be enabled.
  static void ChooseMenuItem(ContactSheetWindow* window, const std::string& menu, const std::string& title,
                             std::source_location where = std::source_location::current()) {
    Gtk::MenuBar* bar = FindMenuBar(window);
    ASSERT_NE(bar, nullptr);
    // A sheet can turn busy again just after it settled (a rescan on a loaded
    // machine), which disables its items: the menu is opened again until the item
    // is enabled or the wait ends.
    Gtk::MenuItem* item = nullptr;
    const bool enabled = WaitForStep(
        "ChooseMenuItem (" + menu + " > " + title + " enabled)",
        [&] {
          Gtk::Menu* shown = OpenMenu(*bar, menu);
          item = shown ? FindMenuItem(*shown, title) : nullptr;
          if (item && item->get_sensitive()) return true;
          bar->cancel();
          return false;
        },
        30, where);
    ASSERT_NE(item, nullptr) << menu << " > " << title;
    EXPECT_TRUE(enabled) << title;
    bar->cancel();
    // The item's action runs until it returns (a modal window's whole session).
    NoteStep(("the action of " + menu + " > " + title).c_str(), where);
    item->activate();
  }

  // Fails the test and closes the innermost modal window when one is still open
  // `seconds` from now, so that a stuck walk ends; disconnect it in TearDown.
  static sigc::connection WatchModalWindows(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    return Glib::signal_timeout().connect(
        [deadline] {
          if (std::chrono::steady_clock::now() > deadline && SKModal::Depth() > 0) {
            ADD_FAILURE() << "a modal window stayed open: " << SKModal::InnermostWindow()->get_title();
            SKModal::AbortInnermost();
          }
          return true;
        },
        200);
  }

  CSKDocumentController controller{&ShellBrowserAdapterSeam()};
  VORIzu app{controller};
  // The application's shell, as the start-up hands it over.
  ScopedProgramService<AppShellSeam*> shellService{&ProgramServices::shell, &app.ShellSeam()};
  ControllerDocuments documents{controller};

 private:
  bool m_timerStarted = false;
  bool m_thumbnailStore = false;
};

}  // namespace sktest
