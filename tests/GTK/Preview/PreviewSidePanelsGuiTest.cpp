// The preview's side panels as a user reaches them: Tools > Set Info Text stores a
// template the Info panel then shows as plain text, Space opens the preview whose
// histogram panel shows the JPEG's histogram, the zoom steps follow a pinch factor,
// the Crop Settings dialog's OK changes the summary, and a collapsed panel stays
// collapsed in the preferences after the window closes. The variables palette
// pastes into the info-text template.
#include <gtest/gtest.h>
#include <gtkmm/viewport.h>

#include <gdk/gdk.h>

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
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Source_GTK/Preview/CropSettingsDialog.h"
#include "Source_GTK/Preview/InfoTextDialog.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Variables/InfoText.h"
#include "tests/support/GtkTestSupport.h"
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

// Pixels inside the widget's frame that differ from the themed background, as the
// window shows them.
int NonBackgroundPixels(Gtk::Widget& widget) {
  Gtk::Widget* top = widget.get_toplevel();
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(top->gobj()));
  const int w = widget.get_allocated_width(), h = widget.get_allocated_height();
  int x = 0, y = 0;
  if (!window || w < 10 || h < 10 || !widget.translate_coordinates(*top, 0, 0, x, y)) return 0;
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, x, y, w, h);
  if (!pixbuf) return 0;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
  const guchar* background = p + 3 * stride + 3 * channels;  // inside the frame, left of any bar
  int count = 0;
  for (int row = 2; row < h - 2; ++row)
    for (int col = 2; col < w - 2; ++col) {
      const guchar* q = p + row * stride + col * channels;
      if (q[0] != background[0] || q[1] != background[1] || q[2] != background[2]) ++count;
    }
  g_object_unref(pixbuf);
  return count;
}

// The widget's top-right corner pixel, a few pixels in, is darker than mid grey.
bool DarkCorner(Gtk::Widget& widget) {
  Gtk::Widget* top = widget.get_toplevel();
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(top->gobj()));
  int x = 0, y = 0;
  const int w = widget.get_allocated_width();
  if (!window || w < 10 || !widget.translate_coordinates(*top, w - 4, 3, x, y)) return false;
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, x, y, 1, 1);
  if (!pixbuf) return false;
  const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
  const bool dark = p[0] < 100 && p[1] < 100 && p[2] < 100;
  g_object_unref(pixbuf);
  return dark;
}

template <typename T>
T* Outlet(SKWindowController& c, const char* id) {
  return dynamic_cast<T*>(c.GetOutlet(id));
}

}  // namespace

class PreviewSidePanelsGuiTest : public PreviewGuiFixture {
};

TEST_F(PreviewSidePanelsGuiTest, InfoTextHistogramZoomAndCropSettingsFromTheUsersPath) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  const std::string folder = sktest::MakeTempDir("Panels");
  const std::string samples = std::string(getenv("SK_SOURCE_DIR")) + "/Resources/Samples/";
  std::filesystem::copy_file(samples + "Casio_EX-Z3.jpg", folder + "/A.jpg");
  std::filesystem::copy_file(samples + "Olympus_E-P3.jpg", folder + "/B.jpg");
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetInt("PreviewMode", 0);
  prefs->SetInt("PreviewZoomPanelExpanded", 1);
  prefs->SetBool("CropIsConstrained", false);
  prefs->SetBool("OverlayCropInPreview", false);
  prefs->SetBool("ShieldCropInPreview", false);
  prefs->SetString("InfoVariableString", InfoText::kDefaultInfoTemplate);

  CSKDoc* doc = controller.NewDocumentFromPath(folder, nullptr);
  ASSERT_NE(doc, nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  CContactSheetView* sheet = window->selectedContactSheetView();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 2; }, 60));

  // Tools > Set Info Text: the default template with LF ends; OK stores the edit.
  Gtk::MenuItem* setInfo = sktest::MenuBarItem(window, "Tools", "Set Info Text…");
  ASSERT_NE(setInfo, nullptr);
  const std::string custom = "Model: {modl}\n\nShown_as <b>text</b>";
  std::string shown;
  sktest::WhenModal([&](Gtk::Window&) {
    InfoVariableDialogController* c = RunningInfoVariableDialog();
    ASSERT_NE(c, nullptr);
    shown = c->Dialog()->EditorText();
    c->Dialog()->SetEditorText(custom);
    Outlet<Gtk::Button>(*c, "tag_1")->clicked();
  });
  setInfo->activate();
  EXPECT_EQ(SKModal::Depth(), 0);
  std::string expected = InfoText::kDefaultInfoTemplate;
  for (size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.replace(at, 2, "\n");
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(InfoText::GetInfoTemplate(), custom);

  // Space opens the preview; its panels follow the photo.
  ASSERT_EQ(Xdotool({"windowfocus", "--sync", XidOf(*window)}).exitCode, 0);
  sheet->SetFocus();
  sktest::PumpEvents(100);
  ASSERT_EQ(Xdotool({"key", "space"}).exitCode, 0);
  ASSERT_TRUE(WaitFor([] { return PreviewWindowController::Exists() &&
                                  PreviewWindowController::SharedPreviewWindowController().Model().IsOpen(); },
                      30));
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  preview.GetWindow()->resize(1200, 900);
  CPreviewControlsView& panels = preview.Controls();
  std::string info;
  EXPECT_TRUE(WaitFor([&] { return (info = panels.InfoString()).find("Shown_as <b>text</b>") != std::string::npos; }, 30))
      << info;
  EXPECT_EQ(info.rfind("Model: ", 0), 0u) << info;
  EXPECT_EQ(panels.CropSummary(), "Unconstrained, Grid:off Shield:off");
  // The information text is light on dark, whatever the theme: the view's corner
  // (no text there) is dark as the window shows it.
  EXPECT_TRUE(WaitFor([&] { return DarkCorner(panels.InfoTextView()); }, 30));
  // The panels scroll over the window's colour (the pane's document is the scrolled container).
  auto* viewport = dynamic_cast<Gtk::Viewport*>(panels.get_child());
  auto* background = viewport ? dynamic_cast<ArchiveScrolledContainer*>(viewport->get_child()) : nullptr;
  ASSERT_NE(background, nullptr);
  // The theme's colour (none is registered in this process: then the toolkit's).
  const SKColor* themed = SKTheme::ColorFor("WindowBackground");
  const SKColor windowColor = themed ? *themed : SKColor{};
  EXPECT_DOUBLE_EQ(background->backgroundColor().red, windowColor.red);
  EXPECT_DOUBLE_EQ(background->backgroundColor().alpha, windowColor.alpha);
  // With the Info panel collapsed the histogram shows without scrolling.
  panels.Panel(PreviewPanel::kInfo).set_expanded(false);
  int pixels = 0;
  EXPECT_TRUE(WaitFor([&] { return (pixels = NonBackgroundPixels(panels.Histogram())) > 200; }, 60))
      << pixels << " picture " << panels.Histogram().HasPicture() << " at " << panels.Histogram().get_allocation().get_x()
      << "," << panels.Histogram().get_allocation().get_y() << " " << panels.Histogram().get_allocated_width() << "x"
      << panels.Histogram().get_allocated_height() << " mapped " << panels.Histogram().get_mapped() << " column "
      << panels.get_allocated_width() << "x" << panels.get_allocated_height();
  // In the standard 288-wide column the histogram has its whole picture and frame.
  EXPECT_EQ(panels.Histogram().get_allocated_width(), 258);
  EXPECT_EQ(panels.Histogram().get_allocated_height(), 130);

  // A pinch to 1.4 zooms to 1:1; one photo shown, so no scrolling in step.
  preview.AdjustZoomTo(1.4);
  EXPECT_EQ(panels.ZoomSlider().get_value(), 3);
  EXPECT_TRUE(preview.ZoomState().on);
  EXPECT_DOUBLE_EQ(preview.ZoomState().factor, 1);
  EXPECT_FALSE(panels.SynchCheckbox().get_sensitive());

  // Settings… opens the dialog; a 3 x 2 ratio with OK shows in the summary.
  sktest::WhenModal([&](Gtk::Window& dialog) {
    CropSettingsDialogController* c = RunningCropSettingsDialog();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(dialog.get_modal());
    Outlet<Gtk::RadioButton>(*c, "constrainedRadio")->set_active(true);
    Outlet<Gtk::Entry>(*c, "widthEdit")->set_text("3");
    Outlet<Gtk::Entry>(*c, "heightEdit")->set_text("2");
    Outlet<Gtk::Button>(*c, "tag_1")->clicked();
  });
  panels.CropSettingsButton().clicked();
  EXPECT_EQ(SKModal::Depth(), 0);
  EXPECT_EQ(panels.CropSummary(), "Constrained: 3 x 2, Grid:off Shield:off");
  EXPECT_TRUE(prefs->GetBool("CropIsConstrained", false));
  EXPECT_EQ(prefs->GetDouble("CropConstrainedWidth", 0), 3);

  // A collapsed panel is stored so when the window closes.
  panels.Panel(PreviewPanel::kZoom).set_expanded(false);
  preview.PerformClose();
  EXPECT_EQ(prefs->GetInt("PreviewZoomPanelExpanded", 1), 0);
  EXPECT_EQ(prefs->GetInt("PreviewInfoPanelExpanded", 1), 0);
  prefs->SetInt("PreviewZoomPanelExpanded", 1);
  prefs->SetInt("PreviewInfoPanelExpanded", 1);
}

// Tools > Set Info Text…, the Variables… button and a double-click in the palette:
// the variable goes into the template at the caret (the button leaves the focus
// there); with the focus elsewhere in the dialog nothing is pasted; OK stores it.
TEST_F(PreviewSidePanelsGuiTest, ThePalettesVariableGoesIntoTheInfoTextTemplate) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  const std::string folder = sktest::MakeTempDir("InfoPaste");
  std::filesystem::copy_file(std::string(getenv("SK_SOURCE_DIR")) + "/Resources/Samples/Casio_EX-Z3.jpg",
                             folder + "/A.jpg");
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetString("InfoVariableString", InfoText::kDefaultInfoTemplate);
  ASSERT_NE(controller.NewDocumentFromPath(folder, nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  Gtk::MenuItem* setInfo = sktest::MenuBarItem(window, "Tools", "Set Info Text…");
  ASSERT_NE(setInfo, nullptr);

  std::string pasted, afterFocusAway;
  bool paletteShown = false, templateKeptFocus = false;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    InfoVariableDialogController* c = RunningInfoVariableDialog();
    ASSERT_NE(c, nullptr);
    Gtk::TextView& edit = *c->Dialog()->m_infoEdit;
    c->Dialog()->SetEditorText("Shot at f/");
    edit.get_buffer()->place_cursor(edit.get_buffer()->end());
    auto* variables = Outlet<Gtk::Button>(*c, "variablesButton");
    ASSERT_NE(variables, nullptr);
    ASSERT_EQ(Xdotool({"windowfocus", "--sync", XidOf(dialog)}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return dialog.is_active() && edit.is_focus(); }, 30));
    // The real pointer on the button.
    int bx = 0, by = 0;
    variables->translate_coordinates(dialog, variables->get_allocated_width() / 2,
                                     variables->get_allocated_height() / 2, bx, by);
    ASSERT_EQ(Xdotool({"mousemove", "--window", XidOf(dialog), std::to_string(bx), std::to_string(by)}).exitCode, 0);
    ASSERT_EQ(Xdotool({"click", "1"}).exitCode, 0);
    paletteShown = WaitFor(
        [] {
          VariablesPaletteController* p = VariablesPaletteController::Shared();
          return p && p->GetWindow() && p->GetWindow()->get_mapped();
        },
        30);
    if (!paletteShown) return;
    sktest::PumpEvents(300);
    templateKeptFocus = edit.is_focus();
    VariablesPaletteController& palette = *VariablesPaletteController::Shared();
    int row = -1;
    for (size_t i = 0; i < palette.variablesArray().size(); ++i)
      if (palette.variablesArray()[i] == "aperture, f") row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(sktest::ClickTreeRow(*palette.VariablesTable(), row, 2));
    WaitFor([&] { return c->Dialog()->EditorText() != "Shot at f/"; }, 10);
    pasted = c->Dialog()->EditorText();
    // The focus on OK: the template is not where the user types, nothing goes in.
    Outlet<Gtk::Button>(*c, "tag_1")->grab_focus();
    ASSERT_TRUE(sktest::ClickTreeRow(*palette.VariablesTable(), row, 2));
    afterFocusAway = c->Dialog()->EditorText();
    Outlet<Gtk::Button>(*c, "tag_1")->clicked();
  });
  setInfo->activate();
  EXPECT_EQ(SKModal::Depth(), 0);
  ASSERT_TRUE(paletteShown);
  EXPECT_TRUE(templateKeptFocus) << "the Variables… button took the focus";
  EXPECT_EQ(pasted, "Shot at f/{aperture}");
  EXPECT_EQ(afterFocusAway, "Shot at f/{aperture}");
  EXPECT_EQ(InfoText::GetInfoTemplate(), "Shot at f/{aperture}");
  if (VariablesPaletteController* p = VariablesPaletteController::Shared()) p->WindowShouldClose();
  prefs->SetString("InfoVariableString", InfoText::kDefaultInfoTemplate);
}
