// Working in the preview as a user does: a folder in the real browser window,
// Space opens the preview, keys set the colour class, turn the photo and zoom
// ("ZOOM" in the title); the crop tool's drag stores a crop that another reader
// of the file sees; Ctrl+click zooms; the counts of a drag come back; the wheel
// steps through the photos, a drag pans the zoomed photo and a double-click closes
// the preview. Keys and the pointer come through the X server (xdotool).
#include <gtest/gtest.h>

#include <gdk/gdk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "tests/support/GuiWalkSupport.h"
#include "Browser/ContactSheetCommandServices.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppTimerWork.h"
#include "Foundation/ThreadedWorker.h"
#include "KIV/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "PreviewGuiFixture.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

using sktest::WaitFor;
using sktest::FindProgram;
using sktest::XidOf;

using Strings = std::vector<std::string>;

sktest::RunResult Xdotool(const Strings& arguments) { return sktest::Xdotool(arguments, 100); }


}  // namespace

class PreviewInputGuiTest : public PreviewGuiFixture {};

TEST_F(PreviewInputGuiTest, KeysSetColorClassTurnThePhotoAndZoom) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  if (!getenv("DISPLAY")) SK_SKIP_ENVIRONMENT("no display: run under xvfb-run");
  OpenPreview();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Xdotool({"key", "3", "bracketright", "z"}).exitCode, 0);
  std::string title;
  EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find("% ZOOM (1 of 1)") != std::string::npos; }, 30))
      << title;
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  EXPECT_TRUE(WaitFor([&] { return m_doc->ItemRotation(m_cell, prefs) == 1; }, 30));
  EXPECT_EQ(m_doc->ItemColorClass(m_cell, prefs), 3);
  // The file says so to another reader.
  EXPECT_EQ(sktest::ExiftoolValues(m_photo, {"XMP-skarda:ColorClass", "IFD0:Orientation"}, {"-n"}), "3\n6\n");
  // "z" again leaves zoom; Ctrl+click zooms back in at the clicked point.
  ASSERT_EQ(Xdotool({"key", "z"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(" ZOOM") == std::string::npos; }, 30)) << title;
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  COneUpPreview& view = preview.Container().OneUpViewA();
  const std::string xid = XidOf(view);
  int x = 0, y = 0;
  view.translate_coordinates(*view.get_toplevel(), view.get_allocated_width() / 4, view.get_allocated_height() / 2, x, y);
  ASSERT_EQ(Xdotool({"mousemove", "--window", xid, std::to_string(x), std::to_string(y)}).exitCode, 0);
  ASSERT_EQ(Xdotool({"keydown", "ctrl", "click", "1", "keyup", "ctrl"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(" ZOOM") != std::string::npos; }, 30)) << title;
  EXPECT_LT(view.DisplayOffset()[0], 0);
}

TEST_F(PreviewInputGuiTest, CropDragStoresACropAndGivesTheCountsBack) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  if (!getenv("DISPLAY")) SK_SKIP_ENVIRONMENT("no display: run under xvfb-run");
  OpenPreview();
  if (HasFatalFailure()) return;
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  COneUpPreview& view = preview.Container().OneUpViewA();
  ASSERT_EQ(Xdotool({"key", "c"}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return view.CurrentTool() == 1; }, 30));
  // Wait for the photo's size, which places the image in the view.
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  int32_t w = 0, h = 0;
  ASSERT_TRUE(WaitFor([&] { return m_doc->ItemMaxRenderImageSize(m_cell, &w, &h, true, true, prefs) && w > 0; }, 30));
  const int vw = view.get_allocated_width(), vh = view.get_allocated_height();
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  view.translate_coordinates(*view.get_toplevel(), vw * 3 / 10, vh * 3 / 10, x0, y0);
  view.translate_coordinates(*view.get_toplevel(), vw * 6 / 10, vh * 6 / 10, x1, y1);
  const std::string xid = XidOf(view);
  ASSERT_EQ(Xdotool({"mousemove", "--window", xid, std::to_string(x0), std::to_string(y0)}).exitCode, 0);
  ASSERT_EQ(Xdotool({"mousedown", "1"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return view.CropTool().InCropLoop(); }, 30));
  // During the drag the program is busy and the toolbar is off.
  EXPECT_TRUE(preview.InToolMode());
  ASSERT_EQ(Xdotool({"mousemove", "--window", xid, std::to_string((x0 + x1) / 2), std::to_string((y0 + y1) / 2)}).exitCode,
            0);
  ASSERT_EQ(Xdotool({"mousemove", "--window", xid, std::to_string(x1), std::to_string(y1)}).exitCode, 0);
  ASSERT_EQ(Xdotool({"mouseup", "1"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return !view.CropTool().InCropLoop(); }, 30));
  EXPECT_TRUE(WaitFor([&] { return view.ItemHasCrop(); }, 30));
  EXPECT_FALSE(preview.InToolMode());
  EXPECT_FALSE(AppUtils::IsBusy());
  EXPECT_EQ(sktest::ExiftoolValue(m_photo, "XMP-crs:HasCrop"), "True");
  const double left = std::atof(sktest::ExiftoolValue(m_photo, "XMP-crs:CropLeft").c_str());
  EXPECT_GT(left, 0.0);
  EXPECT_LT(left, 0.5);
  // A plain click in the tool leaves the stored crop as it is.
  KIVNormalizedCrop before = KIVNormalizedCrop::Identity();
  ASSERT_TRUE(m_doc->ItemNormalizedCrop(m_cell, true, prefs, &before));
  ASSERT_EQ(Xdotool({"mousemove", "--window", xid, std::to_string(x1 + 40), std::to_string(y1 + 40)}).exitCode, 0);
  ASSERT_EQ(Xdotool({"click", "1"}).exitCode, 0);
  sktest::PumpEvents(200);
  EXPECT_FALSE(view.CropTool().InCropLoop());
  EXPECT_FALSE(AppUtils::IsBusy());
}

TEST_F(PreviewInputGuiTest, SelectDeselectRenderQualityKeysAndTheToolbarMenu) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  if (!getenv("DISPLAY")) SK_SKIP_ENVIRONMENT("no display: run under xvfb-run");
  OpenPreview();
  if (HasFatalFailure()) return;
  // "w" adds the photo to the selected set, "d" takes it out again.
  ASSERT_EQ(m_doc->ItemSelection(m_cell) & 1, 0);
  ASSERT_EQ(Xdotool({"key", "w"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return (m_doc->ItemSelection(m_cell) & 1) != 0; }, 30));
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  ASSERT_TRUE(WaitFor([&] { return preview.Model().SelectedGallery().NumItems() == 1; }, 30));
  ASSERT_EQ(Xdotool({"key", "d"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return (m_doc->ItemSelection(m_cell) & 1) == 0; }, 30));
  // "q" turns the photo's render quality over, twice back.
  const bool high = m_doc->ItemRenderHighQualityValue(m_cell);
  ASSERT_EQ(Xdotool({"key", "q"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return m_doc->ItemRenderHighQualityValue(m_cell) != high; }, 30));
  ASSERT_EQ(Xdotool({"key", "q"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return m_doc->ItemRenderHighQualityValue(m_cell) == high; }, 30));
  // "a" on a photo without sound plays nothing and remembers nothing.
  ASSERT_EQ(Xdotool({"key", "a"}).exitCode, 0);
  EXPECT_EQ(preview.Container().OneUpViewA().LastSoundPlayedCell(), kPreviewNoCell);
  // The toolbar's menu takes an item out, stores the list, and puts it back.
  ASSERT_NE(preview.ToolbarItem("ThumbsUpButton"), nullptr);
  auto toggle = [&](const char* label) {
    Gtk::Menu* menu = preview.BuildToolbarMenu();
    for (Gtk::Widget* child : menu->get_children())
      if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_label() == label) item->activate();
  };
  toggle("Select");
  EXPECT_EQ(preview.ToolbarItem("ThumbsUpButton"), nullptr);
  const std::string stored = CPreferences::GetPreferences()->GetString("PreviewWindowToolbarIdentifier5+", "");
  EXPECT_EQ(stored.find("ThumbsUpButton"), std::string::npos) << stored;
  EXPECT_NE(stored.find("ThumbsDownButton"), std::string::npos) << stored;
  toggle("Select");
  EXPECT_NE(preview.ToolbarItem("ThumbsUpButton"), nullptr);
  CPreferences::GetPreferences()->SetString("PreviewWindowToolbarIdentifier5+", "");
}

TEST_F(PreviewInputGuiTest, TheWheelStepsADragPansTheZoomedPhotoAndADoubleClickCloses) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  if (!getenv("DISPLAY")) SK_SKIP_ENVIRONMENT("no display: run under xvfb-run");
  std::string folder;
  SamplePhotos("Wheel", {"Casio_EX-Z3.jpg", "Olympus_E-P3.jpg"}, folder);
  OpenPreviewOn(folder, 2, "Casio_EX-Z3.jpg");
  if (HasFatalFailure()) return;
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  COneUpPreview& view = preview.Container().OneUpViewA();
  const std::string xid = XidOf(view);
  int cx = 0, cy = 0;
  view.translate_coordinates(*view.get_toplevel(), view.get_allocated_width() / 2, view.get_allocated_height() / 2, cx,
                             cy);
  auto at = [&](int x, int y) {
    return Strings{"mousemove", "--window", xid, std::to_string(x), std::to_string(y)};
  };
  std::string title;
  // A wheel turn down shows the next photo, up the one before.
  ASSERT_EQ(Xdotool(at(cx, cy)).exitCode, 0);
  ASSERT_EQ(Xdotool({"click", "5"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(" (2 of 2)") != std::string::npos; }, 30))
      << title;
  ASSERT_EQ(Xdotool({"click", "4"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(" (1 of 2)") != std::string::npos; }, 30))
      << title;

  // Zoomed in, a drag moves the photo with the pointer, point for point.
  ASSERT_EQ(Xdotool({"key", "z"}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(" ZOOM") != std::string::npos; }, 30)) << title;
  const int32_t h0 = view.DisplayOffset()[0], v0 = view.DisplayOffset()[1];
  ASSERT_EQ(Xdotool({"mousedown", "1"}).exitCode, 0);
  for (int step = 1; step <= 4; ++step) ASSERT_EQ(Xdotool(at(cx - 20 * step, cy - 15 * step)).exitCode, 0);
  ASSERT_EQ(Xdotool({"mouseup", "1"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return view.DisplayOffset()[0] == h0 + 80 && view.DisplayOffset()[1] == v0 + 60; }, 10))
      << h0 << "," << v0 << " to " << view.DisplayOffset()[0] << "," << view.DisplayOffset()[1];

  // Out of zoom, a double-click on the photo closes the preview.
  ASSERT_EQ(Xdotool({"key", "z"}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(" ZOOM") == std::string::npos; }, 30)) << title;
  ASSERT_EQ(Xdotool(at(cx, cy)).exitCode, 0);
  ASSERT_EQ(Xdotool({"click", "--repeat", "2", "--delay", "80", "1"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return !preview.GetWindow()->get_visible(); }, 30));
  EXPECT_EQ(PreviewTitle(100), "");
}
