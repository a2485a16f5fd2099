// The preview window's themed panes as a user sees them: the filmstrip runs down
// beside the previews with its scroller at its right edge and across under them
// once Swap Thumbnails is clicked on the toolbar; the strip's tabs sit in their
// box; the side panels scroll by the window's 17-wide scroller, shown only while
// they do not fit; the five panel titles are embossed labels; a pane stored as
// collapsed comes back by a double-click on its divider.
#include <gtest/gtest.h>

#include <gtkmm/expander.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>
#include <gtkmm/toolitem.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "PreviewGuiFixture.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/SettingsStoreSupport.h"

namespace {

using sktest::WaitFor;
using sktest::Xdotool;
using sktest::XidOf;

// Clicks the middle of a widget through the X server; every caller waits for what
// the click does.
void ClickMiddle(Gtk::Widget& widget) {
  int wx = 0, wy = 0;
  widget.translate_coordinates(*widget.get_toplevel(), widget.get_allocated_width() / 2,
                               widget.get_allocated_height() / 2, wx, wy);
  Xdotool({"mousemove", "--window", XidOf(widget), std::to_string(wx), std::to_string(wy), "click", "1"}, 0);
}

// The widget's allocation in its toplevel's coordinates.
Gdk::Rectangle InWindow(Gtk::Widget& widget) {
  int x = 0, y = 0;
  widget.translate_coordinates(*widget.get_toplevel(), 0, 0, x, y);
  return Gdk::Rectangle(x, y, widget.get_allocated_width(), widget.get_allocated_height());
}

bool IsInside(Gtk::Widget& child, Gtk::Widget& ancestor) {
  for (Gtk::Widget* w = child.get_parent(); w; w = w->get_parent())
    if (w == &ancestor) return true;
  return false;
}

}  // namespace

class PreviewPanesLayoutGuiTest : public PreviewGuiFixture, protected sktest::OwnSettings {
 protected:
  // Each case starts without stored preferences, in a settings store of its own.
  void SetUp() override {
    sktest::StartWithoutPreferences();
    PreviewGuiFixture::SetUp();
  }
  // Two photos in the preview, its window 1200 by 800.
  void OpenTwoPhotosInAWindowOf1200By800(const std::string& tag) {
    std::string folder;
    SamplePhotos(tag, {"Casio_EX-Z3.jpg", "Olympus_E-P3.jpg"}, folder);
    OpenPreviewOn(folder, 2, "Casio_EX-Z3.jpg");
    if (HasFatalFailure()) return;
    Gtk::Window& window = *PreviewWindowController::SharedPreviewWindowController().GetWindow();
    window.resize(1200, 800);
    ASSERT_TRUE(
        WaitFor([&] { return window.get_allocated_width() == 1200 && window.get_allocated_height() == 800; }, 20));
  }
};

TEST_F(PreviewPanesLayoutGuiTest, SwapThumbnailsTurnsTheStripAndItsScroller) {
  if (sktest::FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  // The standard layout: the strip in the narrow column beside the previews.
  CPreferences::GetPreferences()->SetBool("PreviewThumbsOrientVertical", true);
  std::string folder;
  SamplePhotos("Swap", {"Casio_EX-Z3.jpg", "Olympus_E-P3.jpg"}, folder);
  OpenPreviewOn(folder, 2, "Casio_EX-Z3.jpg");
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  preview.GetWindow()->resize(1200, 800);
  CGalleryView& strip = preview.AllGalleryView();
  EXPECT_TRUE(IsInside(strip, preview.GalleryTabsBox()));

  ASSERT_TRUE(WaitFor([&] { return strip.Model().IsVertical() && strip.VerticalScroller().get_mapped(); }, 20));
  EXPECT_FALSE(strip.HorizontalScroller().get_visible());
  {
    const Gdk::Rectangle s = InWindow(strip), v = InWindow(strip.VerticalScroller()), a = InWindow(strip.Area());
    EXPECT_EQ(v.get_width(), 17);
    EXPECT_EQ(v.get_x() + v.get_width(), s.get_x() + s.get_width());
    EXPECT_EQ(a.get_width(), s.get_width() - 17);
    // Taller than wide: the strip runs down.
    EXPECT_GT(s.get_height(), s.get_width());
  }

  Gtk::ToolItem* swap = preview.ToolbarItem("SwapThumbsOrientationButton");
  ASSERT_NE(swap, nullptr);
  ClickMiddle(*swap);
  ASSERT_TRUE(WaitFor([&] { return !strip.Model().IsVertical() && strip.HorizontalScroller().get_mapped(); }, 20));
  EXPECT_FALSE(strip.VerticalScroller().get_visible());
  {
    const Gdk::Rectangle s = InWindow(strip), h = InWindow(strip.HorizontalScroller());
    EXPECT_EQ(h.get_height(), 17);
    EXPECT_EQ(h.get_y() + h.get_height(), s.get_y() + s.get_height());
    EXPECT_EQ(h.get_width(), s.get_width());
    EXPECT_GT(s.get_width(), s.get_height());
  }

  // And back.
  ClickMiddle(*swap);
  EXPECT_TRUE(WaitFor([&] { return strip.Model().IsVertical() && strip.VerticalScroller().get_mapped(); }, 20));
  EXPECT_FALSE(strip.HorizontalScroller().get_visible());
}

// Under the previews the strip's two tabs stand at its left, so that the strip's
// cell, its scroller and both tabs show in the pane, at the thickness a swap gives
// (197 from the bottom edge) and at the standard 188; real clicks on "All" and
// "Selected" change the strip. Beside the previews the tabs lie under the strip.
TEST_F(PreviewPanesLayoutGuiTest, UnderThePreviewsTheTabsStandAtTheStripsLeftAndTakeRealClicks) {
  if (sktest::FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  CPreferences::GetPreferences()->SetBool("PreviewThumbsOrientVertical", true);
  OpenTwoPhotosInAWindowOf1200By800("Tabs");
  if (HasFatalFailure()) return;
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  Gtk::Window& window = *preview.GetWindow();
  auto* split = dynamic_cast<Gtk::Paned*>(preview.GetOutlet("viewsGallerySplitter"));
  auto* tabs = dynamic_cast<Gtk::Notebook*>(preview.GetOutlet("galleryTabs"));
  ASSERT_TRUE(split && tabs);
  CGalleryView& all = preview.AllGalleryView();
  CGalleryView& selected = preview.SelectedGalleryView();
  Gtk::Widget* allTab = tabs->get_tab_label(all);
  Gtk::Widget* selectedTab = tabs->get_tab_label(selected);
  ASSERT_TRUE(allTab && selectedTab);
  GalleryBox& box = preview.GalleryTabsBox();
  // Both photos selected in the sheet, so that the selected strip has them.
  m_sheet->SelectAll();
  ASSERT_TRUE(WaitFor([&] { return selected.Model().NumItems() == 2; }, 20));

  Gtk::ToolItem* swap = preview.ToolbarItem("SwapThumbsOrientationButton");
  ASSERT_NE(swap, nullptr);
  ClickMiddle(*swap);
  ASSERT_TRUE(WaitFor([&] { return !all.Model().IsVertical() && all.HorizontalScroller().get_mapped(); }, 20));
  const Gdk::Rectangle w(0, 0, window.get_allocated_width(), window.get_allocated_height());
  auto within = [](const Gdk::Rectangle& inner, const Gdk::Rectangle& outer) {
    return inner.get_width() > 0 && inner.get_height() > 0 && inner.get_x() >= outer.get_x() &&
           inner.get_y() >= outer.get_y() && inner.get_x() + inner.get_width() <= outer.get_x() + outer.get_width() &&
           inner.get_y() + inner.get_height() <= outer.get_y() + outer.get_height();
  };
  auto dump = [&] {
    std::ostringstream o;
    auto r = [&](const char* n, Gtk::Widget& x) {
      const Gdk::Rectangle g = InWindow(x);
      o << n << " " << g.get_x() << "," << g.get_y() << " " << g.get_width() << "x" << g.get_height() << "; ";
    };
    r("split", *split);
    r("box", box);
    r("tabs", *tabs);
    r("strip", all);
    r("area", all.Area());
    r("scroller", all.HorizontalScroller());
    r("all", *allTab);
    r("selected", *selectedTab);
    o << "pos " << split->get_position();
    return o.str();
  };
  // The layouts a swap and "r" give: the divider 197 from the bottom edge, and a
  // pane of the standard 188.
  struct Layout {
    const char* key;
    std::function<bool()> reached;
  };
  auto bottom = [&](Gtk::Widget& x) { return InWindow(x).get_y() + x.get_allocated_height(); };
  const Layout layouts[] = {
      {nullptr, [&] { return split->get_allocated_height() - split->get_position() == 197; }},
      {"r", [&] { return box.get_allocated_height() == 188; }},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.key ? layout.key : "swap");
    if (layout.key) {
      ASSERT_EQ(Xdotool({"key", layout.key}, 0).exitCode, 0);
    }
    EXPECT_TRUE(WaitFor([&] { return layout.reached() && bottom(box) == bottom(*split); }, 20)) << dump();
    sktest::PumpEvents(200);
    const Gdk::Rectangle b = InWindow(box), s = InWindow(all), h = InWindow(all.HorizontalScroller());
    const Gdk::Rectangle a = InWindow(*allTab), l = InWindow(*selectedTab);
    EXPECT_TRUE(within(b, w)) << dump();
    // The whole scroller at the strip's foot, in the pane.
    EXPECT_EQ(h.get_height(), 17) << dump();
    EXPECT_TRUE(within(h, b)) << dump();
    EXPECT_TRUE(within(s, b)) << dump();
    // Both tabs at the strip's left, one over the other, in the pane.
    EXPECT_TRUE(within(a, b) && within(l, b)) << dump();
    EXPECT_LE(a.get_x() + a.get_width(), s.get_x()) << dump();
    EXPECT_LE(l.get_x() + l.get_width(), s.get_x()) << dump();
    EXPECT_LE(l.get_y() + l.get_height(), a.get_y()) << dump();
    // Real clicks choose the strips.
    ClickMiddle(*allTab);
    EXPECT_TRUE(WaitFor([&] { return tabs->get_current_page() == 1 && all.get_mapped(); }, 10)) << dump();
    EXPECT_EQ(&preview.Model().CurrentGalleryView(), &all.Model());
    ClickMiddle(*selectedTab);
    EXPECT_TRUE(WaitFor([&] { return tabs->get_current_page() == 0 && selected.get_mapped(); }, 10)) << dump();
    EXPECT_EQ(&preview.Model().CurrentGalleryView(), &selected.Model());
  }

  // Beside the previews the tabs lie under the strip again.
  ClickMiddle(*swap);
  ASSERT_TRUE(WaitFor([&] { return all.Model().IsVertical() && split->get_position() == 157; }, 20)) << dump();
  sktest::PumpEvents(200);
  const Gdk::Rectangle b = InWindow(box), s = InWindow(selected), l = InWindow(*selectedTab);
  EXPECT_TRUE(within(l, b)) << dump();
  EXPECT_GE(l.get_y(), s.get_y() + s.get_height()) << dump();
  ClickMiddle(*allTab);
  EXPECT_TRUE(WaitFor([&] { return tabs->get_current_page() == 1; }, 10)) << dump();
}

TEST_F(PreviewPanesLayoutGuiTest, TheSidePanelsScrollByTheirOwnScrollerOnlyWhenTheyDoNotFit) {
  if (sktest::FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  OpenPreview();
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  CPreviewControlsView& panels = preview.Controls();
  PreviewControlsScroller& scroller = preview.ControlsScroller();

  // The five titles are embossed labels, each as wide as its text.
  const char* const titles[] = {"Info", "Crop", "Zoom", "Histogram", "Highlights and Shadows"};
  int widest = 0, narrowest = 1 << 20;
  for (int i = 0; i < kPreviewPanelCount; ++i) {
    auto* title = dynamic_cast<CEmbossedTextField*>(panels.Panel(PreviewPanel(i)).get_label_widget());
    ASSERT_NE(title, nullptr) << i;
    EXPECT_EQ(title->stringValue(), titles[i]);
    ASSERT_TRUE(WaitFor([&] { return title->get_mapped(); }, 10)) << i;
    widest = std::max(widest, title->get_allocated_width());
    narrowest = std::min(narrowest, title->get_allocated_width());
  }
  EXPECT_GT(narrowest, 10);
  EXPECT_GT(widest, 2 * narrowest);  // "Highlights and Shadows" against "Info"

  // A low window: the panels do not fit and the scroller shows at the column's right edge.
  preview.GetWindow()->resize(1100, 420);
  ASSERT_TRUE(WaitFor([&] { return scroller.get_mapped() && scroller.contentOverflows(); }, 20));
  const Gdk::Rectangle s = InWindow(scroller), p = InWindow(*scroller.get_parent());
  EXPECT_EQ(s.get_width(), 17);
  EXPECT_EQ(s.get_x() + s.get_width(), p.get_x() + p.get_width());
  EXPECT_EQ(s.get_height(), p.get_height());
  EXPECT_EQ(InWindow(panels).get_x() + panels.get_allocated_width(), s.get_x());
  // The scroller and the panels scroll as one.
  auto adjustment = panels.get_vadjustment();
  scroller.get_adjustment()->set_value(adjustment->get_upper());
  EXPECT_GT(adjustment->get_value(), 0);
  // A wheel turn over the panels moves them back up.
  int wx = 0, wy = 0;
  panels.translate_coordinates(*panels.get_toplevel(), panels.get_allocated_width() / 2,
                               panels.get_allocated_height() / 2, wx, wy);
  const double before = adjustment->get_value();
  Xdotool({"mousemove", "--window", XidOf(panels), std::to_string(wx), std::to_string(wy), "click", "--repeat", "5",
           "4"}, 0);
  EXPECT_TRUE(WaitFor([&] { return adjustment->get_value() < before; }, 10)) << before;

  // Every panel collapsed in a tall window: they fit, and the scroller goes.
  for (int i = 0; i < kPreviewPanelCount; ++i) panels.Panel(PreviewPanel(i)).set_expanded(false);
  preview.GetWindow()->resize(1100, 1000);
  EXPECT_TRUE(WaitFor([&] { return !scroller.get_visible(); }, 20))
      << adjustment->get_upper() << " in " << adjustment->get_page_size();
  EXPECT_TRUE(WaitFor([&] { return panels.get_allocated_width() == scroller.get_parent()->get_allocated_width(); }, 10));
  for (int i = 0; i < kPreviewPanelCount; ++i) panels.Panel(PreviewPanel(i)).set_expanded(true);
  preview.GetWindow()->resize(1100, 420);
  EXPECT_TRUE(WaitFor([&] { return scroller.get_visible(); }, 20));
}

// A pane stored as collapsed with 200 to return to opens collapsed; a real
// double-click on its divider brings it back 200 thick and another puts it away
// again; closing stores the remembered size, negated while the pane is collapsed.
// A pane's size leaves the divider out.
struct CollapsedPane {
  const char* name;
  const char* key;       // its stored size
  const char* splitter;  // the split view it collapses in
  bool stripBeside;
  bool first;  // the split view's first pane
};
void PrintTo(const CollapsedPane& pane, std::ostream* os) { *os << pane.name; }

class CollapsedPaneWalk : public PreviewPanesLayoutGuiTest, public ::testing::WithParamInterface<CollapsedPane> {
 protected:
  static void DoubleClickDivider(Gtk::Paned& split) {
    const int along = split.get_position();
    const bool sideBySide = split.get_orientation() == Gtk::ORIENTATION_HORIZONTAL;
    ClickIn(split, sideBySide ? along : split.get_allocated_width() / 2,
            sideBySide ? split.get_allocated_height() / 2 : along, 1, 2);
    // Past the double-click time, so that the next clicks count afresh.
    int doubleClickMs = 400;
    g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &doubleClickMs, nullptr);
    sktest::PumpEvents(doubleClickMs + 100);
  }
  // The preview again from the sheet, by Space as the user does.
  void Reopen() {
    ASSERT_EQ(Xdotool({"windowfocus", "--sync", XidOf(*m_window)}).exitCode, 0);
    m_sheet->SetFocus();
    sktest::PumpEvents(100);
    ASSERT_EQ(Xdotool({"key", "space"}, 0).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return PreviewTitle(100).find("Preview for ") == 0; }, 30));
    // As at the first opening: the clicks that follow go to a window that is shown
    // and laid out, not to one still coming up.
    PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
    ASSERT_EQ(Xdotool({"windowfocus", "--sync", XidOf(preview.Container().OneUpViewA())}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return preview.GetWindow()->is_active(); }, 30));
    sktest::PumpEvents(100);
  }
};

TEST_P(CollapsedPaneWalk, APaneStoredCollapsedComesBackByADoubleClickOnItsDivider) {
  if (sktest::FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  const CollapsedPane& c = GetParam();
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetBool("PreviewThumbsOrientVertical", c.stripBeside);
  prefs->SetDouble(c.key, -200);
  OpenTwoPhotosInAWindowOf1200By800("Collapsed");
  if (HasFatalFailure()) return;
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  auto* split = dynamic_cast<Gtk::Paned*>(preview.GetOutlet(c.splitter));
  ASSERT_NE(split, nullptr);
  Gtk::Widget* pane = c.first ? split->get_child1() : split->get_child2();
  const bool sideBySide = c.stripBeside || std::string(c.key) == "PreviewContainerWidth";
  auto extent = [&] { return sideBySide ? split->get_allocated_width() : split->get_allocated_height(); };
  // Collapsed, the divider lies at the split view's near or far edge.
  auto collapsed = [&] {
    pane = c.first ? split->get_child1() : split->get_child2();
    return (split->get_orientation() == Gtk::ORIENTATION_HORIZONTAL) == sideBySide && pane && !pane->get_mapped() &&
           split->get_position() == (c.first ? 0 : int(split->property_max_position()));
  };
  auto shownAt200 = [&] {
    if (!pane->get_mapped()) return false;
    return c.first ? split->get_position() == 200 && pane->get_allocated_width() == 200
                   : SecondPaneSize(*split) == 200;
  };
  ASSERT_TRUE(WaitFor(collapsed, 20)) << split->get_position() << " of " << split->property_max_position();
  const PreviewPaneState& panes = preview.Panes().State();
  const bool strip = std::string(c.key) == "PreviewContainerHeight";
  EXPECT_TRUE(strip ? panes.thumbsCollapsed : panes.controlsCollapsed);
  EXPECT_EQ(strip ? panes.restoreThumbs : panes.restoreControls, 200);
  EXPECT_FALSE(panes.inMaxPreviewMode);

  DoubleClickDivider(*split);
  EXPECT_TRUE(WaitFor(shownAt200, 20)) << split->get_position() << " in " << extent();
  EXPECT_EQ(PaneOverhang(*split, !c.first), 0);
  EXPECT_FALSE(strip ? panes.thumbsCollapsed : panes.controlsCollapsed);
  // And away again: closing now stores -200, the size to return to kept.
  DoubleClickDivider(*split);
  EXPECT_TRUE(WaitFor(collapsed, 20)) << split->get_position();
  preview.PerformClose();
  sktest::PumpEvents(200);
  EXPECT_EQ(prefs->GetDouble(c.key, 0), -200);

  // Opened again it is still collapsed; a double-click brings it back, and closing stores 200.
  Reopen();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(WaitFor(collapsed, 20)) << split->get_position();
  DoubleClickDivider(*split);
  EXPECT_TRUE(WaitFor(shownAt200, 20)) << split->get_position() << " in " << extent();
  EXPECT_EQ(PaneOverhang(*split, !c.first), 0);
  preview.PerformClose();
  sktest::PumpEvents(200);
  EXPECT_EQ(prefs->GetDouble(c.key, 0), 200);
  EXPECT_FALSE(prefs->GetBool("PreviewWasInMaxView", true));
}

INSTANTIATE_TEST_SUITE_P(
    StoredMinus200, CollapsedPaneWalk,
    ::testing::Values(CollapsedPane{"StripBeside", "PreviewContainerHeight", "viewsGallerySplitter", true, true},
                      CollapsedPane{"StripUnder", "PreviewContainerHeight", "viewsGallerySplitter", false, false},
                      CollapsedPane{"RightColumn", "PreviewContainerWidth", "viewsControlsSplitter", true, false}),
    [](const ::testing::TestParamInfo<CollapsedPane>& info) { return std::string(info.param.name); });

// A real drag of a divider leaves it where it was dropped, within its limits: the
// right column's divider between 297 and 128 from the window's right edge, the
// strip beside the previews between 100 and 157 wide. The pane then is as wide as
// the layout makes it, with everything it shows inside it and inside the window,
// and the width is remembered and stored at closing. A stored 287.9 opens a column
// of 287.
TEST_F(PreviewPanesLayoutGuiTest, ADraggedDividerStaysWhereItWasDroppedWithinItsLimits) {
  if (sktest::FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetBool("PreviewThumbsOrientVertical", true);
  prefs->SetDouble("PreviewContainerWidth", 287.9);
  OpenTwoPhotosInAWindowOf1200By800("Drag");
  if (HasFatalFailure()) return;
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  Gtk::Window& window = *preview.GetWindow();
  auto* column = dynamic_cast<Gtk::Paned*>(preview.GetOutlet("viewsControlsSplitter"));
  auto* strip = dynamic_cast<Gtk::Paned*>(preview.GetOutlet("viewsGallerySplitter"));
  ASSERT_TRUE(column && strip);
  const PreviewPaneState& panes = preview.Panes().State();
  const int width = column->get_allocated_width();
  // The split view spans the window, so a column inside it stays inside the window.
  EXPECT_EQ(InWindow(*column).get_x(), 0);
  EXPECT_EQ(width, window.get_allocated_width());
  // The divider between the right edge of the first pane and the second pane.
  auto divider = [](Gtk::Paned& split) {
    int x = 0, y = 0;
    split.get_child2()->translate_coordinates(split, 0, 0, x, y);
    return x - split.get_position();
  };
  auto report = [&] {
    std::ostringstream o;
    o << "column at " << column->get_position() << " (" << column->get_child2()->get_allocated_width() << " wide, "
      << PaneOverhang(*column) << " over), strip at " << strip->get_position() << " ("
      << strip->get_child1()->get_allocated_width() << " wide, " << PaneOverhang(*strip, false) << " over)";
    return o.str();
  };
  ASSERT_TRUE(WaitFor([&] { return column->get_position() == width - 287 - divider(*column); }, 20)) << report();
  EXPECT_EQ(column->get_child2()->get_allocated_width(), 287);
  EXPECT_EQ(PaneOverhang(*column), 0) << report();
  EXPECT_EQ(PaneOverhang(*column, false), 0) << report();

  // Where the pointer drops the divider and where it ends: for the column counted
  // from the window's right edge (the 1-px divider is in it, so 289 gives the
  // standard 288), for the strip from the split view's left edge.
  struct Drop {
    const char* name;
    bool column;
    int dropAt, endsAt;
  };
  const Drop drops[] = {
      {"column standard", true, 289, 289}, {"column narrowest", true, 40, 128}, {"column widest", true, 420, 297},
      {"column between", true, 201, 201},  {"strip narrowest", false, 60, 100}, {"strip widest", false, 220, 157},
      {"strip between", false, 130, 130},
  };
  int pointerX = -1;
  Gtk::Paned* pointerSplit = nullptr;
  for (const Drop& drop : drops) {
    SCOPED_TRACE(drop.name);
    Gtk::Paned& split = drop.column ? *column : *strip;
    auto at = [&](int along) { return drop.column ? width - along : along; };
    const int y = split.get_allocated_height() / 2;
    // A move waits until the pointer has moved, so none goes where it is.
    auto moveTo = [&](int x) {
      if (x == pointerX && &split == pointerSplit) return true;
      pointerX = x;
      pointerSplit = &split;
      return sktest::MovePointerTo(split, x, y, 50);
    };
    const int from = split.get_position(), to = at(drop.dropAt);
    ASSERT_TRUE(moveTo(from));
    ASSERT_EQ(Xdotool({"mousedown", "1"}, 100).exitCode, 0);
    for (int step = 1; step <= 4; ++step) ASSERT_TRUE(moveTo(from + (to - from) * step / 4));
    ASSERT_EQ(Xdotool({"mouseup", "1"}, 0).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return split.get_position() == at(drop.endsAt); }, 10)) << report();
    sktest::PumpEvents(200);
    EXPECT_EQ(split.get_position(), at(drop.endsAt)) << report();
    // The pane's real size, with all it shows inside it, and remembered.
    const int size = drop.column ? drop.endsAt - divider(split) : drop.endsAt;
    EXPECT_EQ((drop.column ? split.get_child2() : split.get_child1())->get_allocated_width(), size) << report();
    EXPECT_EQ(drop.column ? panes.restoreControls : panes.restoreThumbs, size);
    EXPECT_EQ(PaneOverhang(*column), 0) << report();
    EXPECT_EQ(PaneOverhang(*column, false), 0) << report();
    EXPECT_EQ(PaneOverhang(*strip, false), 0) << report();
    EXPECT_EQ(PaneOverhang(*strip), 0) << report();
  }
  const int columnWidth = column->get_child2()->get_allocated_width();
  preview.PerformClose();
  sktest::PumpEvents(200);
  EXPECT_EQ(prefs->GetDouble("PreviewContainerWidth", 0), columnWidth);
  EXPECT_EQ(prefs->GetDouble("PreviewContainerHeight", 0), 130);
}
