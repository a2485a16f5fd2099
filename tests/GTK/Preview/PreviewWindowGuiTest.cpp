// The preview window as a user reaches it: a folder of photos in the real browser
// window, Space on the contact sheet, the preview's title read through the X server,
// the arrow keys in the sheet moving the preview along, and closing the sheet's tab
// closing the preview. Keys come through the X server (xdotool).
#include <gtest/gtest.h>

#include <gdk/gdk.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <glibmm/main.h>

#include "tests/support/GuiWalkSupport.h"
#include "Browser/ContactSheetCommandServices.h"
#include "Foundation/AppTimerWork.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKBridging.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "PreviewGuiFixture.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

using sktest::WaitFor;
using sktest::FindProgram;
using sktest::Xdotool;
using sktest::XidOf;

using Strings = std::vector<std::string>;

// The colour at the centre of a widget as the screen shows it.
uint32_t CentrePixel(Gtk::Widget& widget) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(widget.gobj()));
  const Gtk::Allocation a = widget.get_allocation();
  if (!window || a.get_width() < 2) return 0;
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, a.get_x() + a.get_width() / 2, a.get_y() + a.get_height() / 2, 1, 1);
  if (!pixbuf) return 0;
  const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
  const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  g_object_unref(pixbuf);
  return rgb;
}

}  // namespace

class PreviewWindowGuiTest : public PreviewGuiFixture {
};

TEST_F(PreviewWindowGuiTest, SpaceOpensThePreviewWhichFollowsTheSheetAndClosesWithIt) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  const std::string folder = sktest::MakeTempDir("Photos");
  for (const char* name : {"Casio_EX-Z3.jpg", "Olympus_E-P3.jpg", "Ricoh_RDC-5300.jpg"})
    std::filesystem::copy_file(std::string(getenv("SK_SOURCE_DIR")) + "/Resources/Samples/" + name,
                               folder + "/" + name);
  CPreferences::GetPreferences()->SetInt("PreviewMode", 0);

  CSKDoc* doc = controller.NewDocumentFromPath(folder, nullptr);
  ASSERT_NE(doc, nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  CContactSheetView* sheet = window->selectedContactSheetView();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 3; }, 60)) << sheet->GetNumItems();

  // Space on the sheet with nothing selected opens the preview at the first photo.
  ASSERT_EQ(Xdotool({"windowfocus", "--sync", XidOf(*window)}).exitCode, 0);
  sheet->SetFocus();
  sktest::PumpEvents(100);
  ASSERT_EQ(Xdotool({"key", "space"}).exitCode, 0);
  const std::regex first(R"(^Preview for Casio_EX-Z3\.jpg \(2048 x 1536 557K\) [0-9]+% \(1 of 3\)$)");
  std::string title;
  EXPECT_TRUE(WaitFor([&] { return std::regex_match(title = PreviewTitle(), first); }, 30)) << title;

  // The photo itself shows, not only the background.
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  COneUpPreview& view = preview.Container().OneUpViewA();
  EXPECT_TRUE(WaitFor([&] { return CentrePixel(view) != 0x343434u && CentrePixel(view) != 0; }, 30))
      << std::hex << CentrePixel(view);
  EXPECT_FALSE(preview.Container().OneUpViewB().get_visible());

  // The arrow keys in the sheet move the single selection; the preview follows.
  ASSERT_EQ(Xdotool({"windowfocus", "--sync", XidOf(*window)}).exitCode, 0);
  sheet->SetFocus();
  sktest::PumpEvents(100);
  const std::string firstTitle = title;
  const std::string second = "Preview for Olympus_E-P3.jpg (";
  for (int i = 0; i < 3 && title.find("Olympus_E-P3.jpg") == std::string::npos; ++i) {
    Xdotool({"key", "Right"});
    WaitFor([&] { return (title = PreviewTitle()).find("Olympus_E-P3.jpg") != std::string::npos; }, 5);
  }
  WaitFor([&] { return (title = PreviewTitle()).rfind(second, 0) == 0; }, 20);
  EXPECT_EQ(title.rfind(second, 0), 0u) << title;
  EXPECT_NE(title, firstTitle);

  // Closing the sheet's tab closes the preview, stores the mode and frees the focus.
  sheet->CloseContactSheet();
  EXPECT_TRUE(WaitFor([&] { return !preview.GetWindow()->get_visible(); }, 10));
  EXPECT_TRUE(WaitFor([] { return PreviewTitle().empty(); }, 10));
  EXPECT_FALSE(preview.Model().IsOpen());
  EXPECT_NE(GetFocusedDocumentAccessor(), preview.Container().OneUpViewA().Accessor());
  EXPECT_EQ(CPreferences::GetPreferences()->GetInt("PreviewMode", -1), 0);
}

// A photo the image library cannot render shows in the preview as it shows in the
// contact sheet and the filmstrip: the error tile, whose words say why (black with
// red letters), not an empty pane.
TEST_F(PreviewWindowGuiTest, APhotoThatCannotBeRenderedShowsTheErrorTile) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  const std::string broken = sktest::TestDataPath("damaged/exiv2_issue_1833_poc.jpg");
  if (broken.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  const std::string folder = sktest::MakeTempDir("unrenderable");
  std::filesystem::copy_file(broken, folder + "/exiv2_issue_1833_poc.jpg");
  OpenPreviewOn(folder, "Preview for exiv2_issue_1833_poc.jpg");
  if (HasFatalFailure()) return;
  COneUpPreview& view = PreviewWindowController::SharedPreviewWindowController().Container().OneUpViewA();
  // Black and red pixels of the pane, as the screen shows it.
  int black = 0, red = 0, width = 0;
  auto look = [&] {
    black = red = 0;
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view.gobj()));
    const Gtk::Allocation a = view.get_allocation();
    width = a.get_width();
    if (!window || width < 100) return false;
    GdkPixbuf* strip = gdk_pixbuf_get_from_window(window, a.get_x(), a.get_y(), width, a.get_height());
    if (!strip) return false;
    const guchar* pixels = gdk_pixbuf_get_pixels(strip);
    const int stride = gdk_pixbuf_get_rowstride(strip), step = gdk_pixbuf_get_n_channels(strip);
    for (int y = 0; y < gdk_pixbuf_get_height(strip); ++y)
      for (int x = 0; x < gdk_pixbuf_get_width(strip); ++x) {
        const guchar* p = pixels + y * stride + x * step;
        if (p[0] < 16 && p[1] < 16 && p[2] < 16) ++black;
        if (p[0] > 128 && p[1] < 64 && p[2] < 64) ++red;
      }
    g_object_unref(strip);
    return black > width * a.get_height() / 8 && red > 200;
  };
  EXPECT_TRUE(WaitFor(look, 30)) << black << " black and " << red << " red pixels in a pane " << width << " wide";
}
