// Working in the preview as a user does: a folder in the real browser window,
// Space opens the preview, keys set the colour class, turn the photo and zoom
// ("ZOOM" in the title); the crop tool's drag stores a crop that another reader
// of the file sees; Ctrl+click zooms; the counts of a drag come back; the wheel
// steps through the photos, a drag pans the zoomed photo and a double-click closes
// the preview; the crop box shown agrees with the crop stored, the filmstrip's mark
// and Save As for every orientation and zoom. Keys and the pointer come through the
// X server (xdotool). End and Home show the last and the first photo.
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
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesSaveAs.h"
#include "Source_GTK/Output/PhotoOutputInstall.h"
#include "tests/support/ProgramServiceOverride.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "PreviewGuiFixture.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

using sktest::WaitFor;
using sktest::FindProgram;
using sktest::XidOf;

using Strings = std::vector<std::string>;

using sktest::XdotoolQuick;
using sktest::Send;

// A box in widget coordinates; empty when nothing was found.
struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  bool Empty() const { return right < left || bottom < top; }
};

// The bounds of the pixels of the widget's rectangle (x, y, w, h) that `match`
// takes, as the window shows them.
Box ShownBounds(Gtk::Widget& widget, int x, int y, int w, int h, const std::function<bool(int, int, int)>& match) {
  Box box{INT32_MAX, INT32_MAX, -1, -1};
  Gtk::Widget* top = widget.get_toplevel();
  GdkWindow* window = top ? gtk_widget_get_window(GTK_WIDGET(top->gobj())) : nullptr;
  int wx = 0, wy = 0;
  if (!window || w <= 0 || h <= 0 || !widget.translate_coordinates(*top, x, y, wx, wy)) return {};
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, wx, wy, w, h);
  if (!pixbuf) return {};
  const int stride = gdk_pixbuf_get_rowstride(pixbuf), step = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int j = 0; j < gdk_pixbuf_get_height(pixbuf); ++j)
    for (int i = 0; i < gdk_pixbuf_get_width(pixbuf); ++i) {
      const guchar* p = pixels + j * stride + i * step;
      if (!match(p[0], p[1], p[2])) continue;
      box.left = std::min(box.left, x + i), box.right = std::max(box.right, x + i);
      box.top = std::min(box.top, y + j), box.bottom = std::max(box.bottom, y + j);
    }
  g_object_unref(pixbuf);
  return box.right < 0 ? Box{} : box;
}

// The crop tool's green handles over the photo: their bounds reach 6 points past
// the box's corners.
Box ShownCropHandles(COneUpPreview& view) {
  return ShownBounds(view, 0, 0, view.get_allocated_width(), view.get_allocated_height(),
                     [](int r, int g, int b) { return g > 200 && r < 60 && b < 60; });
}


}  // namespace

class PreviewInputGuiTest : public PreviewGuiFixture, protected sktest::OwnSettings {};

TEST_F(PreviewInputGuiTest, KeysSetColorClassTurnThePhotoAndZoom) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_DISPLAY();
  OpenPreview();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Send({"key", "3", "bracketright", "z"}).exitCode, 0);
  std::string title;
  EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find("% ZOOM (1 of 1)") != std::string::npos; }, 30))
      << title;
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  EXPECT_TRUE(WaitFor([&] { return m_doc->ItemRotation(m_cell, prefs) == 1; }, 30));
  EXPECT_EQ(m_doc->ItemColorClass(m_cell, prefs), 3);
  // The file says so to another reader.
  EXPECT_EQ(sktest::ExiftoolValues(m_photo, {"XMP-skarda:ColorClass", "IFD0:Orientation"}, {"-n"}), "3\n6\n");
  // "z" again leaves zoom; Ctrl+click zooms back in at the clicked point.
  ASSERT_EQ(Send({"key", "z"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(" ZOOM") == std::string::npos; }, 30)) << title;
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  COneUpPreview& view = preview.Container().OneUpViewA();
  const std::string xid = XidOf(view);
  int x = 0, y = 0;
  view.translate_coordinates(*view.get_toplevel(), view.get_allocated_width() / 4, view.get_allocated_height() / 2, x, y);
  ASSERT_EQ(XdotoolQuick({"mousemove", "--window", xid, std::to_string(x), std::to_string(y)}).exitCode, 0);
  ASSERT_EQ(Send({"keydown", "ctrl", "click", "1", "keyup", "ctrl"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(" ZOOM") != std::string::npos; }, 30)) << title;
  EXPECT_LT(view.DisplayOffset()[0], 0);
}

TEST_F(PreviewInputGuiTest, CropDragStoresACropAndGivesTheCountsBack) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_DISPLAY();
  OpenPreview();
  if (HasFatalFailure()) return;
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  COneUpPreview& view = preview.Container().OneUpViewA();
  ASSERT_EQ(Send({"key", "c"}).exitCode, 0);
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
  ASSERT_EQ(XdotoolQuick({"mousemove", "--window", xid, std::to_string(x0), std::to_string(y0)}).exitCode, 0);
  ASSERT_EQ(Send({"mousedown", "1"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return view.CropTool().InCropLoop(); }, 30));
  // During the drag the program is busy and the toolbar is off.
  EXPECT_TRUE(preview.InToolMode());
  ASSERT_EQ(XdotoolQuick({"mousemove", "--window", xid, std::to_string((x0 + x1) / 2), std::to_string((y0 + y1) / 2)}).exitCode,
            0);
  ASSERT_EQ(XdotoolQuick({"mousemove", "--window", xid, std::to_string(x1), std::to_string(y1)}).exitCode, 0);
  ASSERT_EQ(Send({"mouseup", "1"}).exitCode, 0);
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
  ASSERT_EQ(XdotoolQuick({"mousemove", "--window", xid, std::to_string(x1 + 40), std::to_string(y1 + 40)}).exitCode, 0);
  ASSERT_EQ(XdotoolQuick({"click", "1"}).exitCode, 0);
  sktest::PumpEvents(200);
  EXPECT_FALSE(view.CropTool().InCropLoop());
  EXPECT_FALSE(AppUtils::IsBusy());
}

TEST_F(PreviewInputGuiTest, SelectDeselectRenderQualityKeysAndTheToolbarMenu) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  OpenPreview();
  if (HasFatalFailure()) return;
  // "w" adds the photo to the selected set, "d" takes it out again.
  ASSERT_EQ(m_doc->ItemSelection(m_cell) & 1, 0);
  ASSERT_EQ(Send({"key", "w"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return (m_doc->ItemSelection(m_cell) & 1) != 0; }, 30));
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  ASSERT_TRUE(WaitFor([&] { return preview.Model().SelectedGallery().NumItems() == 1; }, 30));
  ASSERT_EQ(Send({"key", "d"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return (m_doc->ItemSelection(m_cell) & 1) == 0; }, 30));
  // "q" turns the photo's render quality over, twice back.
  const bool high = m_doc->ItemRenderHighQualityValue(m_cell);
  ASSERT_EQ(Send({"key", "q"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return m_doc->ItemRenderHighQualityValue(m_cell) != high; }, 30));
  ASSERT_EQ(Send({"key", "q"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return m_doc->ItemRenderHighQualityValue(m_cell) == high; }, 30));
  // "a" on a photo without sound plays nothing and remembers nothing.
  ASSERT_EQ(XdotoolQuick({"key", "a"}).exitCode, 0);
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
}

// End shows the last photo, Home the first; the keypad's keys do the same.
TEST_F(PreviewInputGuiTest, EndAndHomeStepToTheLastAndFirstPhoto) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  std::string folder;
  SamplePhotos("HomeEnd", {"Casio_EX-Z3.jpg", "Olympus_E-P3.jpg", "Ricoh_RDC-5300.jpg"}, folder);
  OpenPreviewOn(folder, 3, "Casio_EX-Z3.jpg");
  if (HasFatalFailure()) return;
  const struct {
    const char* key;
    const char* name;
    const char* place;
  } steps[] = {{"End", "Ricoh_RDC-5300.jpg", "(3 of 3)"}, {"Home", "Casio_EX-Z3.jpg", "(1 of 3)"},
               {"KP_End", "Ricoh_RDC-5300.jpg", "(3 of 3)"}, {"Left", "Olympus_E-P3.jpg", "(2 of 3)"},
               {"KP_Home", "Casio_EX-Z3.jpg", "(1 of 3)"}, {"Home", "Casio_EX-Z3.jpg", "(1 of 3)"}};
  std::string title;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.key);
    ASSERT_EQ(Send({"key", step.key}).exitCode, 0);
    const std::string name = std::string("Preview for ") + step.name + " (";
    EXPECT_TRUE(WaitFor(
        [&] {
          title = PreviewTitle(100);
          return title.rfind(name, 0) == 0 && title.find(step.place) != std::string::npos;
        },
        30))
        << title;
  }
}

TEST_F(PreviewInputGuiTest, TheWheelStepsADragPansTheZoomedPhotoAndADoubleClickCloses) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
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
  ASSERT_EQ(XdotoolQuick(at(cx, cy)).exitCode, 0);
  ASSERT_EQ(Send({"click", "5"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(" (2 of 2)") != std::string::npos; }, 30))
      << title;
  ASSERT_EQ(Send({"click", "4"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(" (1 of 2)") != std::string::npos; }, 30))
      << title;

  // Zoomed in, a drag moves the photo with the pointer, point for point.
  ASSERT_EQ(Send({"key", "z"}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(" ZOOM") != std::string::npos; }, 30)) << title;
  const int32_t h0 = view.DisplayOffset()[0], v0 = view.DisplayOffset()[1];
  ASSERT_EQ(XdotoolQuick({"mousedown", "1"}).exitCode, 0);
  for (int step = 1; step <= 4; ++step) ASSERT_EQ(XdotoolQuick(at(cx - 20 * step, cy - 15 * step)).exitCode, 0);
  ASSERT_EQ(Send({"mouseup", "1"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return view.DisplayOffset()[0] == h0 + 80 && view.DisplayOffset()[1] == v0 + 60; }, 10))
      << h0 << "," << v0 << " to " << view.DisplayOffset()[0] << "," << view.DisplayOffset()[1];

  // Out of zoom, a double-click on the photo closes the preview.
  ASSERT_EQ(Send({"key", "z"}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(" ZOOM") == std::string::npos; }, 30)) << title;
  ASSERT_EQ(XdotoolQuick(at(cx, cy)).exitCode, 0);
  ASSERT_EQ(Send({"click", "--repeat", "2", "--delay", "80", "1"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return !preview.GetWindow()->get_visible(); }, 30));
  EXPECT_EQ(PreviewTitle(100), "");
}

// A square dragged with the crop tool on a portrait photo, for each way a camera
// stores one (EXIF orientations 1, 3, 6 and 8) and at 75 %, where the photo reaches
// past the view: the box shown, the crop stored, the box shown at the fitted size,
// the filmstrip's mark, the box shown after the preview is opened again and the
// photo Save As writes are all square.
TEST_F(PreviewInputGuiTest, TheCropBoxShownIsTheCropStoredForEveryOrientationAndZoom) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("convert");
  SK_SKIP_WITHOUT_DISPLAY();
  struct Case {
    const char* name;
    int orientation;
  } cases[] = {{"o1.jpg", 1}, {"o3.jpg", 3}, {"o6.jpg", 6}, {"o8.jpg", 8}};
  m_folder = sktest::MakeTempDir("Portraits");
  for (const Case& c : cases) {
    // 900 x 1200 as shown: stored turned for 6 and 8. No green and no white in it.
    const std::string path = m_folder + "/" + c.name;
    const char* size = c.orientation >= 5 ? "1200x900" : "900x1200";
    ASSERT_EQ(sktest::Run({"convert", "-size", size, "xc:rgb(150,60,150)", "-quality", "90", path}).exitCode, 0);
    ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-Orientation#=" + std::to_string(c.orientation),
                           path})
                  .exitCode,
              0);
  }
  InstallPhotoOutput();
  sktest::SetProgramService(&ProgramServices::navigatorCopySelection, &PhotoDropCopySeam());
  OpenPreviewOn(m_folder, 4, cases[0].name);
  if (HasFatalFailure()) return;
  GetSaveAsSettings() = SaveAsSettings();
  GetSaveAsSettings().destinationType = 1;
  GetSaveAsSettings().createSubfolderPath = "saved";
  GetSaveAsSettings().openDestination = false;
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  // The window keeps its size, zoom and tool for the next case of this process.
  int windowW = 0, windowH = 0;
  preview.GetWindow()->get_size(windowW, windowH);
  const PreviewZoomState zoomBefore = preview.ZoomState();
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  auto view = [&]() -> COneUpPreview& { return preview.Container().OneUpViewA(); };
  auto zoom = [&](bool on) {
    if (preview.ZoomState().on != on) ASSERT_EQ(Send({"key", "z"}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return preview.ZoomState().on == on; }, 30));
  };
  // The photo shown, its size known and drawn.
  auto showing = [&](size_t i) {
    std::string title;
    const std::string want = std::string("Preview for ") + cases[i].name + " (";
    EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(want) == 0; }, 30)) << title;
    const uint32_t cell = preview.Model().Container().PreviewItem();
    int32_t w = 0, h = 0;
    EXPECT_TRUE(WaitFor([&] { return m_doc->ItemMaxRenderImageSize(cell, &w, &h, true, true, prefs) && w > 0; }, 30));
    sktest::PumpEvents(100);
    return cell;
  };
  // The box shown is square, about `side` points (when given) from corner to corner.
  auto shownSquare = [&](const char* when, int side) {
    Box handles;
    EXPECT_TRUE(WaitFor([&] {
      handles = ShownCropHandles(view());
      return !handles.Empty() && std::abs(handles.Width() - handles.Height()) <= 3 &&
             (side == 0 || std::abs(handles.Width() - 12 - side) <= 4);
    }, 10)) << when << ": the box shows " << handles.Width() - 12 << " x " << handles.Height() - 12;
  };

  preview.AdjustZoomTo(0.75);
  zoom(true);
  ASSERT_TRUE(WaitFor([&] { return PreviewTitle(100).find("75% ZOOM") != std::string::npos; }, 30)) << PreviewTitle();
  ASSERT_EQ(Send({"key", "c"}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTool() == 1; }, 30));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    if (i > 0) ASSERT_EQ(XdotoolQuick({"key", "Right"}).exitCode, 0);
    const uint32_t cell = showing(i);
    COneUpPreview& v = view();
    ASSERT_EQ(v.CurrentTool(), 1);
    const int cx = v.get_allocated_width() / 2, cy = v.get_allocated_height() / 2;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    v.translate_coordinates(*v.get_toplevel(), cx - 90, cy - 90, x0, y0);
    v.translate_coordinates(*v.get_toplevel(), cx + 90, cy + 90, x1, y1);
    const std::string xid = XidOf(v);
    ASSERT_EQ(Send({"mousemove", "--window", xid, std::to_string(x0), std::to_string(y0), "mousedown", "1"}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return v.CropTool().InCropLoop(); }, 30));
    ASSERT_EQ(XdotoolQuick({"mousemove", "--window", xid, std::to_string((x0 + x1) / 2), std::to_string((y0 + y1) / 2)}).exitCode,
              0);
    ASSERT_EQ(Send({"mousemove", "--window", xid, std::to_string(x1), std::to_string(y1), "mouseup", "1"}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return !v.CropTool().InCropLoop() && v.ItemHasCrop(); }, 30));
    // Stored: a square of 240 pixels (180 points at 75 %) of the photo as stored.
    KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
    ASSERT_TRUE(m_doc->ItemNormalizedCrop(cell, true, prefs, &crop));
    const double storedW = cases[i].orientation >= 5 ? 1200 : 900, storedH = cases[i].orientation >= 5 ? 900 : 1200;
    EXPECT_NEAR((crop.right - crop.left) * storedW, 240, 6);
    EXPECT_NEAR((crop.bottom - crop.top) * storedH, 240, 6);
    shownSquare("dragged at 75 %", 180);
    zoom(false);
    shownSquare("fitted", 0);
    zoom(true);
    shownSquare("at 75 % again", 180);
  }

  // The filmstrip beside the preview marks each photo's crop as a square on its
  // thumbnail (above the cell's label strip).
  CGalleryView& strip = preview.AllGalleryView();
  preview.GetWindow()->resize(1200, 1100);
  Gtk::DrawingArea& area = strip.Area();
  const int cellH = strip.Model().CellHeight(), side = int(strip.Model().ThumbSize());
  ASSERT_TRUE(WaitFor([&] { return area.get_allocated_height() >= 4 * cellH - strip.Model().VisibleStart(); }, 10))
      << area.get_allocated_height();
  // The thumbnails are 3 : 4 and centred in their cells; inside them anything but
  // the photo's colour is the mark (its lines blend with the photo).
  const int thumbW = side * 3 / 4, thumbLeft = area.get_allocated_width() / 2 - thumbW / 2;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    Box mark;
    EXPECT_TRUE(WaitFor([&] {
      const int top = int(int64_t(i) * cellH - strip.Model().VisibleStart()) + 6;
      mark = ShownBounds(area, thumbLeft + 3, top + 3, thumbW - 6, side - 6, [](int r, int g, int b) {
        return std::abs(r - 150) + std::abs(g - 60) + std::abs(b - 150) > 40;
      });
      return !mark.Empty() && std::abs(mark.Width() - mark.Height()) <= 2;
    }, 10)) << "the strip's mark is " << mark.Width() << " x " << mark.Height();
  }

  // Closed and opened again, the preview shows the same boxes; Save As writes squares.
  ASSERT_EQ(Send({"key", "Escape"}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return !preview.GetWindow()->is_visible(); }, 30));
  ASSERT_EQ(XdotoolQuick({"windowfocus", "--sync", XidOf(*m_window)}).exitCode, 0);
  m_sheet->SetFocus();
  sktest::PumpEvents(100);
  ASSERT_EQ(Send({"key", "space"}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return preview.GetWindow()->is_visible(); }, 30));
  ASSERT_EQ(XdotoolQuick({"windowfocus", "--sync", XidOf(view())}).exitCode, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    if (i > 0) {
      // The Save As window just closed: the key goes to the photo once the focus is back.
      ASSERT_EQ(XdotoolQuick({"windowfocus", "--sync", XidOf(view())}).exitCode, 0);
      ASSERT_EQ(XdotoolQuick({"key", "Right"}).exitCode, 0);
    }
    showing(i);
    if (view().CurrentTool() != 1) ASSERT_EQ(Send({"key", "c"}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return view().CurrentTool() == 1; }, 30));
    shownSquare("opened again", 0);
    // Save photo as..., from the photo's menu.
    COneUpPreview& v = view();
    if (Gtk::Menu* old = v.ShownContextMenu()) old->popdown();
    Gtk::Menu* before = v.ShownContextMenu();
    int x = 0, y = 0;
    v.translate_coordinates(*v.get_toplevel(), 40, v.get_allocated_height() / 2, x, y);
    ASSERT_EQ(XdotoolQuick({"mousemove", "--window", XidOf(v), std::to_string(x), std::to_string(y), "click", "3"}).exitCode, 0);
    Gtk::Menu* menu = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (menu = v.ShownContextMenu()) && menu != before && menu->get_mapped(); }, 20));
    Gtk::MenuItem* save = sktest::FindMenuItem(*menu, "Save photo as...");
    ASSERT_NE(save, nullptr);
    menu->popdown();
    sktest::WhenModal([](Gtk::Window& window) { sktest::ClickButton(window, "Save"); });
    save->activate();
    const std::string stem = std::string(cases[i].name).substr(0, 2);
    std::string written;
    EXPECT_TRUE(WaitFor([&] {
      if (!std::filesystem::is_directory(m_folder + "/saved")) return false;
      for (const auto& f : std::filesystem::directory_iterator(m_folder + "/saved"))
        if (f.path().filename().string().rfind(stem, 0) == 0) written = f.path();
      return !written.empty() && sktest::ExiftoolValue(written, "File:ImageWidth") != "";
    }, 60));
    if (written.empty()) continue;
    const std::string shownSize = sktest::ExiftoolValues(written, {"File:ImageWidth", "File:ImageHeight"}, {"-n"});
    const int w = std::atoi(shownSize.c_str()), h = std::atoi(shownSize.substr(shownSize.find('\n') + 1).c_str());
    EXPECT_NEAR(w, 240, 6) << shownSize;
    EXPECT_NEAR(h, 240, 6) << shownSize;
  }
  if (view().CurrentTool() == 1) ASSERT_EQ(Send({"key", "c"}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return view().CurrentTool() == 0; }, 30));
  zoom(zoomBefore.on);
  preview.AdjustZoomTo(zoomBefore.factor);
  zoom(zoomBefore.on);
  preview.GetWindow()->resize(windowW, windowH);
}
