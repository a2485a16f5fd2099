// The fixture of the preview window's GUI tests: browser windows with the preview
// installed, and the application timer running as in the program.
#pragma once

#include <glibmm/main.h>
#include <gtkmm/paned.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Browser/ContactSheetCommandServices.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppTimerWork.h"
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
    m_tick.disconnect();
    // The next case's window reads its layout, zoom and panes from the settings again.
    sktest::PumpEvents(50);
    PreviewWindowController::DeleteShared();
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

  // Moves the real pointer to (x, y) of the widget and clicks that button `count` times.
  static void ClickIn(Gtk::Widget& widget, int x, int y, int button, int count = 1) {
    int wx = 0, wy = 0;
    widget.translate_coordinates(*widget.get_toplevel(), x, y, wx, wy);
    sktest::Xdotool({"mousemove", "--window", sktest::XidOf(widget), std::to_string(wx), std::to_string(wy)}, 100);
    sktest::Xdotool({"click", "--repeat", std::to_string(count), "--delay", "80", std::to_string(button)}, 100);
  }

  // A split view's second pane as the split view lays it: from the far side of the
  // divider to the split view's far edge (a pane that asks for more may overhang it).
  static int SecondPaneSize(Gtk::Paned& split) {
    Gtk::Widget* pane = split.get_child2();
    if (!pane) return 0;
    int x = 0, y = 0;
    pane->translate_coordinates(split, 0, 0, x, y);
    return split.get_orientation() == Gtk::ORIENTATION_HORIZONTAL ? split.get_allocated_width() - x
                                                                   : split.get_allocated_height() - y;
  }

  // How far a split view's pane, or a shown widget inside it, reaches past the
  // pane's place along the split (the first pane's from the split view's near edge
  // to the divider, the second's from the divider to the far edge); 0 when all lie
  // inside it.
  static int PaneOverhang(Gtk::Paned& split, bool second = true) {
    Gtk::Widget* pane = second ? split.get_child2() : split.get_child1();
    if (!pane || !pane->get_mapped()) return 0;
    const bool across = split.get_orientation() == Gtk::ORIENTATION_HORIZONTAL;
    Gtk::Widget& top = *pane->get_toplevel();
    auto span = [&](Gtk::Widget& w, int& from, int& to) {
      int x = 0, y = 0;
      w.translate_coordinates(top, 0, 0, x, y);
      from = across ? x : y;
      to = from + (across ? w.get_allocated_width() : w.get_allocated_height());
    };
    int lo = 0, hi = 0, paneFrom = 0, paneTo = 0;
    span(split, lo, hi);
    span(*pane, paneFrom, paneTo);
    if (second) lo = paneFrom;
    else hi = lo + split.get_position();
    struct Walk {
      std::function<void(GtkWidget*)> visit;
    } walk;
    int over = 0;
    walk.visit = [&](GtkWidget* w) {
      if (!gtk_widget_get_mapped(w)) return;
      int from = 0, to = 0;
      span(*Glib::wrap(w), from, to);
      over = std::max({over, lo - from, to - hi});
      if (GTK_IS_CONTAINER(w))
        gtk_container_forall(
            GTK_CONTAINER(w), [](GtkWidget* child, gpointer data) { static_cast<Walk*>(data)->visit(child); }, &walk);
    };
    walk.visit(pane->gobj());
    return over;
  }

  // Copies of the program's sample photos (Resources/Samples) in a fresh folder;
  // their paths in the order given.
  static std::vector<std::string> SamplePhotos(const std::string& tag, const std::vector<std::string>& names,
                                               std::string& folder) {
    folder = sktest::MakeTempDir(tag);
    std::vector<std::string> paths;
    for (const std::string& name : names) {
      paths.push_back(folder + "/" + name);
      std::filesystem::copy_file(std::string(getenv("SK_SOURCE_DIR")) + "/Resources/Samples/" + name, paths.back());
    }
    return paths;
  }

  // The folder in the real browser window, Space pressed on its sheet, and the
  // preview's title showing `firstName`; the preview's view then has the focus.
  // Fatal failures when any step does not come.
  void OpenPreviewOn(const std::string& folder, size_t count, const std::string& firstName) {
    OpenPreviewTitled(folder, count, "Preview for " + firstName + " (");
  }
  // The same for a folder of one item, the title holding `titlePart`.
  void OpenPreviewOn(const std::string& folder, const std::string& titlePart) { OpenPreviewTitled(folder, 1, titlePart); }
  void OpenPreviewTitled(const std::string& folder, size_t count, const std::string& titlePart) {
    CPreferences::GetPreferences()->SetInt("PreviewMode", 0);
    m_doc = controller.NewDocumentFromPath(folder, nullptr);
    ASSERT_NE(m_doc, nullptr);
    m_window = GetShellBrowserSeam().KeyContactSheetWindow();
    ASSERT_NE(m_window, nullptr);
    m_sheet = m_window->selectedContactSheetView();
    ASSERT_NE(m_sheet, nullptr);
    ASSERT_TRUE(sktest::WaitFor([&] { return !m_sheet->IsBusy() && m_sheet->GetNumItems() == count; }, 60));
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*m_window)}, 100).exitCode, 0);
    m_sheet->SetFocus();
    sktest::PumpEvents(100);
    // The title is waited for: no fixed pause after the key.
    ASSERT_EQ(sktest::Xdotool({"key", "space"}, 0).exitCode, 0);
    std::string title;
    ASSERT_TRUE(sktest::WaitFor(
        [&] { return (title = PreviewTitle(100)).find(titlePart) != std::string::npos; }, 30))
        << title;
    PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(preview.Container().OneUpViewA())}, 100).exitCode,
              0);
    ASSERT_TRUE(sktest::WaitFor([&] { return preview.GetWindow()->is_active(); }, 30));
    m_cell = preview.Model().Container().PreviewItem();
  }
  // Two previews side by side ("h") on an open preview of two or more photos, each
  // on its own photo, the second one selected. Fatal failures when a step does not come.
  static void ShowTwoUp() {
    PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
    COneUpPreview& a = preview.Container().OneUpViewA();
    COneUpPreview& b = preview.Container().OneUpViewB();
    // The second preview, selected, takes the next photo.
    ASSERT_EQ(sktest::Xdotool({"key", "h"}, 0).exitCode, 0);
    ASSERT_TRUE(sktest::WaitFor([&] { return b.get_visible() && b.get_allocated_width() > 100; }, 30));
    if (b.PreviewItem() == kPreviewNoCell) {
      ASSERT_EQ(sktest::Xdotool({"key", "Right"}, 0).exitCode, 0);
    }
    ASSERT_TRUE(sktest::WaitFor(
        [&] { return a.PreviewItem() != kPreviewNoCell && b.PreviewItem() != kPreviewNoCell; }, 30));
    ASSERT_NE(a.PreviewItem(), b.PreviewItem());
    ASSERT_EQ(&preview.Model().Container().SelectedPreview(), &b);
  }
  // The same on a copy of the sample photo.
  void OpenPreview() {
    m_photo = SamplePhotos("Photos", {"Casio_EX-Z3.jpg"}, m_folder).front();
    OpenPreviewOn(m_folder, 1, "Casio_EX-Z3.jpg");
  }

  std::string m_folder, m_photo;
  uint32_t m_cell = kPreviewNoCell;

  sigc::connection m_tick;
  CSKDoc* m_doc = nullptr;
  ContactSheetWindow* m_window = nullptr;
  CContactSheetView* m_sheet = nullptr;
};
