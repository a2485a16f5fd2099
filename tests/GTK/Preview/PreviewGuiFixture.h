// The fixture of the preview window's GUI tests: browser windows with the preview
// installed, and the application timer running as in the program.
#pragma once

#include <glibmm/main.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Browser/ContactSheetCommandServices.h"
#include "Foundation/AppTimerWork.h"
#include "Document/CSKDoc.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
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

  // The folder (one item) in the browser, Space pressed on the sheet, and the
  // preview's title holding `titlePart`; the preview is then key.
  void OpenPreviewOn(const std::string& folder, const std::string& titlePart) {
    CPreferences::GetPreferences()->SetInt("PreviewMode", 0);
    m_doc = controller.NewDocumentFromPath(folder, nullptr);
    ASSERT_NE(m_doc, nullptr);
    ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
    ASSERT_NE(window, nullptr);
    CContactSheetView* sheet = window->selectedContactSheetView();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sktest::WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 1; }, 60));
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}, 100).exitCode, 0);
    sheet->SetFocus();
    sktest::PumpEvents(100);
    ASSERT_EQ(sktest::Xdotool({"key", "space"}, 100).exitCode, 0);
    std::string title;
    ASSERT_TRUE(sktest::WaitFor([&] { return (title = PreviewTitle(100)).find(titlePart) != std::string::npos; }, 30))
        << title;
    PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(preview.Container().OneUpViewA())}, 100).exitCode,
              0);
    ASSERT_TRUE(sktest::WaitFor([&] { return preview.GetWindow()->is_active(); }, 30));
    m_cell = preview.Model().Container().PreviewItem();
  }
  // The same on a copy of the sample photo.
  void OpenPreview() {
    m_folder = sktest::MakeTempDir("Photos");
    m_photo = m_folder + "/Casio_EX-Z3.jpg";
    std::filesystem::copy_file(std::string(getenv("SK_SOURCE_DIR")) + "/Resources/Samples/Casio_EX-Z3.jpg", m_photo);
    OpenPreviewOn(m_folder, "Casio_EX-Z3.jpg (2048 x 1536");
  }

  std::string m_folder, m_photo;
  CSKDoc* m_doc = nullptr;
  uint32_t m_cell = kPreviewNoCell;

  sigc::connection m_tick;
};
