// Walks from a browser window over copies of photos: Photos > Rotate JPEGs
// Losslessly on a soft-rotated JPEG (the file then decodes as jpegtran's lossless
// rotation, orientation 1), and Photos > Adjust Capture Times by an offset (exiftool
// reads the new dates).
#include <gtest/gtest.h>

#include <gtkmm.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/GuiWalkSupport.h"
#include "Browser/ContactSheetCommandServices.h"
#include "Document/CSKDoc.h"
#include "KIV/KIVPrefs.h"
#include "Source_GTK/BatchTools/AdjustCaptureTimesWindow.h"
#include "Source_GTK/BatchTools/CaptureRawToolsInstall.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::WaitFor;

namespace fs = std::filesystem;

class CaptureRawToolsWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    InstallCaptureAndRawTools();
    // A box nobody answers would hang the run.
    m_watchdog = WatchModalWindows(120);
  }
  void TearDown() override {
    m_watchdog.disconnect();
    SetSheetToolRunner(SheetTool::AdjustCaptureTimes, nullptr);
    SetSheetToolRunner(SheetTool::RotateJPEGsLosslessly, nullptr);
    SetSheetToolRunner(SheetTool::ExtractPreviews, nullptr);
    SetSheetToolRunner(SheetTool::ConvertRawToDng, nullptr);
    ShellBrowserFixture::TearDown();
  }
  // A browser window over copies of the photos, all selected.
  CContactSheetView* OpenFolder(const std::vector<std::string>& names, std::string& folder) {
    return OpenPhotoCopies(names, "walk", folder, m_doc, m_window);
  }
  void Choose(const std::string& title) { ChooseMenuItem(m_window, "Photos", title); }
  static Gtk::SpinButton* FindSpin(Gtk::Widget* widget, const std::string& name) {
    if (auto* spin = dynamic_cast<Gtk::SpinButton*>(widget); spin && spin->get_name() == name) return spin;
    if (auto* container = dynamic_cast<Gtk::Container*>(widget))
      for (Gtk::Widget* child : container->get_children())
        if (Gtk::SpinButton* found = FindSpin(child, name)) return found;
    return nullptr;
  }

  CSKDoc* m_doc = nullptr;
  ContactSheetWindow* m_window = nullptr;
  sigc::connection m_watchdog;
};

TEST_F(CaptureRawToolsWalkTest, AdjustCaptureTimesShiftsTheSelection) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  std::string folder;
  CContactSheetView* sheet = OpenFolder({"Canon_EOS_350D.jpg", "Apple_iPhone_6.jpg"}, folder);
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& window) {
    shown = &window == GetRunningAdjustCaptureTimesWindow();
    Gtk::SpinButton* hours = FindSpin(&window, "offset_Hours:");
    Gtk::SpinButton* days = FindSpin(&window, "offset_Days:");
    ASSERT_TRUE(hours && days);
    hours->set_value(-3);
    days->set_value(1);
    sktest::ClickButton(window, "Adjust");
  });
  Choose("Adjust Capture Times…");
  ASSERT_TRUE(WaitFor([] { return SKModal::Depth() == 0; }, 60));
  EXPECT_TRUE(shown);
  EXPECT_EQ(sktest::ExiftoolValue(folder + "/Canon_EOS_350D.jpg", "DateTimeOriginal"), "2006:10:07 12:13:54");
  EXPECT_EQ(sktest::ExiftoolValue(folder + "/Apple_iPhone_6.jpg", "DateTimeOriginal"), "2014:09:17 11:05:12");
}

TEST_F(CaptureRawToolsWalkTest, MenuRotatesTheSoftRotatedJpeg) {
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
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 1; }, 60));
  sheet->SelectAll();
  sktest::PumpEvents();
  const uint32_t cell = sheet->VisibleCellToDocumentCell(0);
  doc->RotateItemCW(cell, &KIVPrefs::GetGlobalKIVPrefs());
  ASSERT_EQ(doc->ItemRotation(cell, &KIVPrefs::GetGlobalKIVPrefs()), 1);

  std::string question;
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
  ASSERT_EQ(sktest::Run({"jpegtran", "-rotate", "90", "-perfect", "-outfile", scratch, source}).exitCode, 0);
  EXPECT_TRUE(sktest::Run({"djpeg", "-pnm", folder + "/r.jpg"}).out == sktest::Run({"djpeg", "-pnm", scratch}).out);
  EXPECT_EQ(sktest::ExiftoolValue(folder + "/r.jpg", "Orientation", {"-n"}), "1");
  EXPECT_EQ(doc->ItemRotation(cell, &KIVPrefs::GetGlobalKIVPrefs()), 0);
}

}  // namespace
