// Walk: a browser window over copies of photos, a soft rotation, Photos > Rotate
// JPEGs Losslessly, OK in the question; the file then decodes as jpegtran's lossless
// rotation and its orientation reads 1.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "Browser/ContactSheetCommandServices.h"
#include "Document/CSKDoc.h"
#include "KIV/KIVPrefs.h"
#include "Source_GTK/BatchTools/CaptureRawToolsInstall.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Runs the menu walk with the batch tools installed and a watchdog over modal windows. A question
// box runs its own loop inside the call that opened it, so the test body can't time it out; a GLib
// timer still fires there.
class RotateLosslesslyWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    InstallCaptureAndRawTools();
    // A box nobody answers would hang the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Ticks every 200 ms and returns true to stay armed. After 120 seconds it aborts the innermost
    // modal window, one per tick, so nested boxes close from the inside out. With no modal open it
    // does nothing, and WaitFor's own limits apply.
    m_watchdog = Glib::signal_timeout().connect(
        [deadline] {
          if (std::chrono::steady_clock::now() > deadline && SKModal::Depth() > 0) {
            ADD_FAILURE() << "a modal window stayed open: " << SKModal::InnermostWindow()->get_title();
            SKModal::AbortInnermost();
          }
          return true;
        },
        200);
  }
  void TearDown() override {
    // Disconnected first, so no tick can run while the runners and the fixture are being taken
    // down.
    m_watchdog.disconnect();
    SetSheetToolRunner(SheetTool::RotateJPEGsLosslessly, nullptr);
    SetSheetToolRunner(SheetTool::ExtractPreviews, nullptr);
    SetSheetToolRunner(SheetTool::ConvertRawToDng, nullptr);
    ShellBrowserFixture::TearDown();
  }
  // Tests the condition before pumping, so one that already holds returns true at once. The time
  // limit is checked only between pumps of events.
  static bool WaitFor(const std::function<bool()>& done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      sktest::PumpEvents(20);
    }
    return true;
  }
  sigc::connection m_watchdog;
};

TEST_F(RotateLosslesslyWalkTest, MenuRotatesTheSoftRotatedJpeg) {
  SK_SKIP_WITHOUT_PROGRAM("jpegtran");
  SK_SKIP_WITHOUT_PROGRAM("djpeg");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string source = sktest::TestDataPath("jpeg/exif/Casio_EX-Z3.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  const std::string folder = sktest::MakeTempDir("walk") + "/photos";
  fs::create_directories(folder);
  fs::copy_file(source, folder + "/r.jpg");
  CSKDoc* doc = controller.NewDocumentFromPath(folder, nullptr);
  ASSERT_NE(doc, nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  CContactSheetView* sheet = window->selectedContactSheetView();
  ASSERT_NE(sheet, nullptr);
  // Both halves matter: a sheet can be idle while it still has no items.
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 1; }, 60));
  sheet->SelectAll();
  sktest::PumpEvents();
  const uint32_t cell = sheet->VisibleCellToDocumentCell(0);
  doc->RotateItemCW(cell, &KIVPrefs::GetGlobalKIVPrefs());
  // One quarter turn clockwise, the counterpart of jpegtran's "-rotate 90" below.
  ASSERT_EQ(doc->ItemRotation(cell, &KIVPrefs::GetGlobalKIVPrefs()), 1);

  std::string question;
  // Must be set up before the item is activated, because the question may run its modal loop
  // inside activate().
  sktest::WhenModal([&](Gtk::Window& box) {
    question = box.get_title();
    sktest::ClickButton(box, "OK");
  });
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  Gtk::Menu* photos = sktest::OpenMenu(*bar, "Photos");
  ASSERT_NE(photos, nullptr);
  Gtk::MenuItem* item = sktest::FindMenuItem(*photos, "Rotate JPEGs Losslessly");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->get_sensitive());
  bar->cancel();
  item->activate();
  ASSERT_TRUE(WaitFor([] { return SKModal::Depth() == 0; }, 60));

  const std::string scratch = sktest::MakeTempDir("jt") + "/want.jpg";
  // With -perfect jpegtran fails rather than leave edge blocks unturned, so exit code 0 also shows
  // that this photo's size allows a lossless turn.
  ASSERT_EQ(sktest::Run({"jpegtran", "-rotate", "90", "-perfect", "-outfile", scratch, source}).exitCode, 0);
  // Decoded pixels are compared, since the two files may differ in metadata. EXPECT_TRUE keeps the
  // binary image data out of a failure message.
  EXPECT_TRUE(sktest::Run({"djpeg", "-pnm", folder + "/r.jpg"}).out == sktest::Run({"djpeg", "-pnm", scratch}).out);
  EXPECT_EQ(sktest::ExiftoolValue(folder + "/r.jpg", "Orientation", {"-n"}), "1");
  // The soft turn must be gone once the pixels are turned, or the photo would show rotated twice.
  EXPECT_EQ(doc->ItemRotation(cell, &KIVPrefs::GetGlobalKIVPrefs()), 0);
}

}  // namespace
