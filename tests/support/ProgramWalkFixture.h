// The prologue the GUI walks share: the shell's browser with the parts of the
// program's start-up a walk names installed in the order start-up installs them,
// on preferences no earlier case has touched, and their ends in TearDown. A walk
// adds its own parts after this SetUp and takes them down before this TearDown
// (or between StopProgramParts() and ShellBrowserFixture::TearDown()).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Foundation/AppFolders.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindows.h"
#include "Source_GTK/IPTCDialogs/PickListEditorInstall.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace sktest {

// What of the program's start-up a walk needs.
struct ProgramParts {
  // The peer programs the walk drives; a missing one fails it in CI, else skips it.
  std::vector<const char*> programs = {};
  bool display = false;          // a display (the walk drives the X server)
  bool diskCache = false;        // the disk cache's folder, made and named
  bool iptcWindows = false;      // IPTC Info, the pad, their windows and stored lists
  bool pickListDialogs = false;  // the IPTC fields' pop-ups open the keywords dialog
  bool preview = false;          // the preview window
  bool ingest = false;           // ingest and its tasks
};

class ProgramWalkFixture : public ShellBrowserFixture {
 protected:
  explicit ProgramWalkFixture(ProgramParts parts) : m_parts(std::move(parts)) {}

  // A walk's own SetUp calls this first and returns when it skipped or failed.
  void SetUp() override {
    for (const char* program : m_parts.programs)
      if (!HaveProgram(program)) SK_MISSING(std::string("the program ") + program);
    if (m_parts.display) SK_SKIP_WITHOUT_DISPLAY();
    StartWithoutPreferences();
    ShellBrowserFixture::SetUp();
    if (m_parts.diskCache) {
      MakeFolderPath(GetDiskCacheFolder());
      SKLibUtils::SetDiskCachePath(GetDiskCacheFolder());
    }
    UseVariablesEngine();
    SetProgramService(&ProgramServices::variables, &VariablesEngine());
    if (m_parts.iptcWindows) {
      IPTCDialogsInstall();
      SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
      IPTCDialogsWindowsInstall();
      SetProgramService(&ProgramServices::iptcDialogWindows, &IPTCDialogGtkWindows());
    }
    if (m_parts.pickListDialogs) SetProgramService(&ProgramServices::iptcPickListDialogs, &IPTCListEditorDialogs());
    if (m_parts.preview) InstallPreviewWindow();
    CPreferences::GetPreferences();
    if (m_parts.iptcWindows) CIPTCStationeryLists::InitializeIPTCStationeryLists();
    CSequence::InitGlobalSequence();
    if (m_parts.ingest) GetShellServices().InitializeIngest();
  }
  void TearDown() override {
    StopProgramParts();
    ShellBrowserFixture::TearDown();
  }
  // The ends of the parts SetUp installed, the windows closed where ingest's tasks
  // go with them; the browser stays for ShellBrowserFixture::TearDown().
  void StopProgramParts() {
    m_watch.disconnect();
    if (m_parts.preview) {
      if (PreviewWindowController::Exists()) PreviewWindowController::SharedPreviewWindowController().PerformClose();
      PumpEvents(50);
      PreviewWindowController::DeleteShared();
    }
    if (m_parts.ingest) {
      CloseAllWindows();
      GetShellServices().DestroyIngestTasks();
      GetShellServices().TerminateIngest();
    }
    if (m_parts.iptcWindows) CIPTCStationeryLists::SaveAndRelease();
  }

  // A modal window still open `seconds` into a step fails it and closes; the
  // watchdog counts the step from now.
  void WatchTheStep(int seconds) {
    RestartWatchdog();
    m_watch.disconnect();
    m_watch = WatchModalWindows(seconds);
  }
  // The browser window in front with the keyboard, its sheet focused. (With the
  // usual pause: the sheet let a click straight after the window came back to the
  // front go by unseen.)
  void FocusBrowser(std::source_location where = std::source_location::current()) {
    Xdotool({"windowfocus", "--sync", XidOf(*window)}, 200, where);
    ASSERT_TRUE(WaitForStep("FocusBrowser (the browser window in front)", [&] { return window->is_active(); }, 10,
                            where));
    sheet->SetFocus();
  }

  // The walk's browser window, its front sheet and the sheet's document.
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = nullptr;

 private:
  ProgramParts m_parts;
  sigc::connection m_watch;
};

}  // namespace sktest
