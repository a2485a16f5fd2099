// The fixture of the preview window's GUI tests: browser windows with the preview
// installed, and the application timer running as in the program.
#pragma once

#include <glibmm/main.h>

#include <string>

#include "Browser/ContactSheetCommandServices.h"
#include "Foundation/AppTimerWork.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"

class PreviewGuiFixture : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    InstallPreviewWindow();
    // The application timer hands the image cache's finished work to the documents.
    m_tick = Glib::signal_timeout().connect(
        [] {
          AppUtils::ApplicationTimerTick();
          return true;
        },
        100);
  }
  void TearDown() override {
    if (PreviewWindowController::Exists()) PreviewWindowController::SharedPreviewWindowController().PerformClose();
    SetPreviewRunner(nullptr);
    m_tick.disconnect();
    ShellBrowserFixture::TearDown();
  }
  // The title of the visible window whose name starts with "Preview for ", as the
  // X server reads it; "" when there is none.
  static std::string PreviewTitle(int settleMs = 200) {
    sktest::RunResult r =
        sktest::Xdotool({"search", "--onlyvisible", "--name", "^Preview for ", "getwindowname"}, settleMs);
    if (r.exitCode != 0) return "";
    while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
  }

  sigc::connection m_tick;
};
