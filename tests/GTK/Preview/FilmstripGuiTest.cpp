// The filmstrips as a user reaches them: ten photos in the real browser window,
// Space on the contact sheet, a click on a filmstrip cell and the Right arrow at
// the end with wrapping on, each read back from the preview's title through the X
// server.
#include <gtest/gtest.h>

#include <gdk/gdk.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <glibmm/main.h>

#include "tests/support/GuiWalkSupport.h"
#include "Browser/ContactSheetCommandServices.h"
#include "Foundation/AppTimerWork.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "PreviewGuiFixture.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/SettingsStoreSupport.h"

extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

using sktest::WaitFor;
using sktest::FindProgram;
using sktest::Xdotool;
using sktest::XidOf;

using Strings = std::vector<std::string>;

bool TitleEndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

class FilmstripGuiTest : public PreviewGuiFixture, protected sktest::OwnSettings {
 protected:
  // Each case starts without stored preferences, in a settings store of its own.
  void SetUp() override {
    sktest::StartWithoutPreferences();
    PreviewGuiFixture::SetUp();
  }
  // Clicks the middle of a visible cell of the all-photos strip through the X server.
  void ClickCell(CGalleryView& strip, uint32_t index) {
    Gtk::DrawingArea& area = strip.Area();
    const int64_t x = int64_t(index) * strip.Model().CellWidth() + 70 - strip.Model().VisibleStart();
    int wx = 0, wy = 0;
    area.translate_coordinates(*area.get_toplevel(), int(x), 60, wx, wy);
    Xdotool({"mousemove", "--window", XidOf(area), std::to_string(wx), std::to_string(wy), "click", "1"});
  }
};

TEST_F(FilmstripGuiTest, ClickingACellAndStepppingWithWrapRetitleThePreview) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  const std::string folder = sktest::MakeTempDir("Strip");
  const std::string samples = std::string(getenv("SK_SOURCE_DIR")) + "/Resources/Samples/";
  for (int i = 0; i < 10; ++i) {
    char name[32];
    snprintf(name, sizeof name, "/P%02d.jpg", i);
    std::filesystem::copy_file(samples + "Casio_EX-Z3.jpg", folder + name);
  }
  CPreferences::GetPreferences()->SetInt("PreviewMode", 0);
  CPreferences::GetPreferences()->SetBool("PreviewPerformWrap", true);
  // The strip under the previews, as wide as the window.
  CPreferences::GetPreferences()->SetBool("PreviewThumbsOrientVertical", false);

  CSKDoc* doc = controller.NewDocumentFromPath(folder, nullptr);
  ASSERT_NE(doc, nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  CContactSheetView* sheet = window->selectedContactSheetView();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 10; }, 60));

  ASSERT_EQ(Xdotool({"windowfocus", "--sync", XidOf(*window)}).exitCode, 0);
  sheet->SetFocus();
  sktest::PumpEvents(100);
  ASSERT_EQ(Xdotool({"key", "space"}).exitCode, 0);
  std::string title;
  ASSERT_TRUE(WaitFor([&] { return TitleEndsWith(title = PreviewTitle(), " (1 of 10)"); }, 30)) << title;

  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  // Wide enough for six cells beside the strip's tabs, which stand at its left.
  preview.GetWindow()->resize(1200, 800);
  CGalleryView& strip = preview.AllGalleryView();
  ASSERT_TRUE(WaitFor([&] { return strip.Area().get_allocated_width() >= 6 * 140; }, 10))
      << strip.Area().get_allocated_width();
  EXPECT_TRUE(strip.HorizontalScroller().get_sensitive());

  ClickCell(strip, 5);
  EXPECT_TRUE(WaitFor([&] { return TitleEndsWith(title = PreviewTitle(), " (6 of 10)"); }, 10)) << title;

  // Clicking the last cell that shows moves the strip along until the tenth shows.
  for (int i = 0; i < 6 && !TitleEndsWith(title, " (10 of 10)"); ++i) {
    const int64_t lastShown = (strip.Model().VisibleStart() + strip.Area().get_allocated_width() - 1) / 140;
    ClickCell(strip, uint32_t(std::min<int64_t>(9, lastShown)));
    WaitFor([&] { return TitleEndsWith(title = PreviewTitle(), " (10 of 10)"); }, 3);
  }
  EXPECT_TRUE(WaitFor([&] { return TitleEndsWith(title = PreviewTitle(), " (10 of 10)"); }, 10)) << title;
  ASSERT_EQ(Xdotool({"windowfocus", "--sync", XidOf(*preview.GetWindow())}).exitCode, 0);
  ASSERT_EQ(Xdotool({"key", "Right"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return TitleEndsWith(title = PreviewTitle(), " (1 of 10)"); }, 10)) << title;
}
