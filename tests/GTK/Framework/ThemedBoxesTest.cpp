/*
 * Checks the themed boxes in three ways: layout functions as plain arithmetic, widgets in real
 * windows whose allocations are read once events have run, and boxes painted by drawBox into
 * images without a window. The fixture registers the light theme before each of its tests and
 * offers one window to show a widget in. Checks that depend on idle work or on painted frames pump
 * the event loop first, because neither happens inside the call that causes it.
 */
#include "Source_GTK/Framework/SKThemedBoxes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "GtkTestSupport.h"
#include "Settings/CPreferences.h"
#include "Settings/SKNotificationCenter.h"
#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/FavoritesNavigatorPrefsDialog.h"
#include "Source_GTK/Framework/SKGradientTheme.h"

namespace {

// These rectangles count y upward from the bottom. A favourites box 100 high gives 22 to its strip
// and 78 to the scroll view at y 0, and the corner view sits above that at 78, with x = 200 - 65 =
// 135. A box only 10 high clamps the scroll height to 0 instead of going negative, whereas the
// preview scroller's x is not clamped and becomes -17 at width 0. SKFlipRect converts to GTK's
// downward y: 100 - 0 - 78 = 22.
TEST(ThemedBoxLayout, RulesInTheBoxesOwnNumbers) {
  struct Case {
    SKBoxRect got, expected;
  };
  const Case cases[] = {
      {FavoritesTabBoxLayout(200, 100).scrollView, {0, 0, 200, 78}},
      {FavoritesTabBoxLayout(200, 10).scrollView, {0, 0, 200, 0}},
      {FavoritesTabBoxLayout(200, 100).cornerView, {135, 78, 65, 22}},
      {NavigatorTabBoxLayout(200, 100).scrollView, {0, 0, 200, 79}},
      {NavigatorTabBoxLayout(200, 100).cornerView, {141, 79, 55, 25}},
      {PreviewControlsScrollerFrame(true, 300, 200), {283, 0, 17, 200}},
      {PreviewControlsScrollerFrame(false, 0, 0), {-17, 0, 17, 0}},
      {GalleryContainerLayout(300, 100, true).galleryView, {0, 0, 283, 99}},
      {GalleryContainerLayout(300, 100, true).verticalScroller, {283, 0, 17, 99}},
      {GalleryContainerLayout(300, 100, true).horizontalScroller, {0, 83, 300, 17}},
      {GalleryContainerLayout(300, 100, false).galleryView, {0, 17, 300, 82}},
      {GalleryContainerLayout(300, 100, false).horizontalScroller, {0, 0, 300, 17}},
      {SKFlipRect({0, 0, 200, 78}, 100), {0, 22, 200, 78}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The index names the failing row of the table, as the four numbers alone would not.
    EXPECT_EQ(cases[i].got.x, cases[i].expected.x) << i;
    EXPECT_EQ(cases[i].got.y, cases[i].expected.y) << i;
    EXPECT_EQ(cases[i].got.width, cases[i].expected.width) << i;
    EXPECT_EQ(cases[i].got.height, cases[i].expected.height) << i;
  }
  // Both scroller frames are computed in either orientation, so these flags, not an empty frame,
  // tell which one is shown.
  EXPECT_TRUE(GalleryContainerLayout(300, 100, true).verticalShown);
  EXPECT_FALSE(GalleryContainerLayout(300, 100, true).horizontalShown);
  EXPECT_FALSE(GalleryContainerLayout(300, 100, false).verticalShown);
  EXPECT_TRUE(GalleryContainerLayout(300, 100, false).horizontalShown);
}

// GtkReady is a base class, so it is constructed before the window member, which needs GTK to be
// initialised.
struct ThemedBoxes : sktest::GtkReady, ::testing::Test {
  ThemedBoxes() { SKThemeRegisterAtStartup(true); }
  // Puts the child in the window and runs the event loop so that its allocation has settled before
  // the caller reads it. The children are locals of the test bodies and die before the window;
  // gtkmm takes a dying widget out of its container.
  void Show(Gtk::Widget& child, int width, int height) {
    window.set_default_size(width, height);
    window.add(child);
    window.show_all();
    sktest::PumpEvents(80);
  }
  Gtk::Window window;
};

TEST_F(ThemedBoxes, FavoritesBoxPlacesItsScrollViewUnderTheStrip) {
  FavoritesTabBox box("Favorites");
  Gtk::Label rows("rows");
  box.scrollView().add(rows);
  box.set_size_request(200, 100);
  Show(box, 200, 100);
  const Gtk::Allocation a = box.scrollView().get_allocation();
  EXPECT_EQ(a.get_height(), 78);
  // Measured from the box's own allocation, because GTK allocations are relative to the enclosing
  // GdkWindow and not to the parent widget.
  EXPECT_EQ(a.get_y() - box.get_allocation().get_y(), 22);
  EXPECT_EQ(box.childFrame(box.cornerView()).x, 135);
}

TEST_F(ThemedBoxes, AFixedWidthScrollerSticksToTheRightEdge) {
  Gtk::Fixed fixed;
  PreviewControlsScroller scroller;
  // Neither this size nor the position 0, 0 below is kept: the scroller ends up 17 wide, against
  // the right edge and as high as its parent.
  scroller.set_size_request(40, 50);
  fixed.put(scroller, 0, 0);
  fixed.set_size_request(300, 120);
  Show(fixed, 300, 120);
  const Gtk::Allocation a = scroller.get_allocation(), p = fixed.get_allocation();
  EXPECT_EQ(a.get_width(), 17);
  EXPECT_EQ(a.get_x() + a.get_width(), p.get_x() + p.get_width());
  EXPECT_EQ(a.get_height(), p.get_height());
}

TEST_F(ThemedBoxes, SplitOrientationShowsTheOtherGalleryScroller) {
  GalleryContainerView gallery;
  Gtk::Label view("gallery");
  Gtk::Scrollbar vertical(Glib::RefPtr<Gtk::Adjustment>(), Gtk::ORIENTATION_VERTICAL);
  Gtk::Scrollbar horizontal(Glib::RefPtr<Gtk::Adjustment>(), Gtk::ORIENTATION_HORIZONTAL);
  Gtk::Paned split(Gtk::ORIENTATION_HORIZONTAL);
  // Starts false, so the true expected below can only come from a call to the receiver.
  bool galleryVertical = false;
  gallery.setGalleryOrientationReceiver([&](bool v) { galleryVertical = v; });
  gallery.setOutlets(&view, &vertical, &horizontal, &split);
  gallery.set_size_request(300, 100);
  Show(gallery, 300, 100);
  EXPECT_TRUE(vertical.get_visible());
  EXPECT_FALSE(horizontal.get_visible());
  EXPECT_TRUE(galleryVertical);
  // A horizontal split goes with the vertical gallery scroller, and turning it swaps them. This
  // test does not pack the split into the window, so the resize queued next is what makes the
  // gallery lay itself out again.
  split.set_orientation(Gtk::ORIENTATION_VERTICAL);
  gallery.queue_resize();
  sktest::PumpEvents(80);
  EXPECT_FALSE(vertical.get_visible());
  EXPECT_TRUE(horizontal.get_visible());
  EXPECT_FALSE(galleryVertical);
  // The layout puts this scroller at y 0 counted upward; flipped in a height of 100 that is 100 -
  // 17 = 83.
  EXPECT_EQ(gallery.childFrame(horizontal).y, 83);  // y-down: the bottom 17 rows
}

TEST_F(ThemedBoxes, ColorBoxRedrawsOnEachChangeUntilItsWindowCloses) {
  FavNavColorBox box;
  Show(box, 50, 50);
  // Showing the box may already have counted changes, so the test compares with this value and not
  // with zero. No events are pumped after a post, so the notification has to arrive within the
  // call.
  const int before = box.colorChanges();
  SKNotificationCenter::PostNotification(VTFavoritesNavigatorColorsChanged);
  EXPECT_EQ(box.colorChanges(), before + 1);
  // Hiding the window must end the observation. The second post then leaves the count where the
  // first one put it.
  window.hide();
  EXPECT_FALSE(box.observing());
  SKNotificationCenter::PostNotification(VTFavoritesNavigatorColorsChanged);
  EXPECT_EQ(box.colorChanges(), before + 1);
}

TEST_F(ThemedBoxes, TabStripDrawsTextOnlyForATitle) {
  auto render = [](FavoritesTabBox& box) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 120, 60);
    auto cr = Cairo::Context::create(surface);
    box.drawBox(cr, 120, 60);
    surface->flush();
    return surface;
  };
  auto pixel = [](const Cairo::RefPtr<Cairo::ImageSurface>& s, int x, int y) {
    return reinterpret_cast<const uint32_t*>(s->get_data() + y * s->get_stride())[x] & 0xFFFFFF;
  };
  // The untitled box serves as the reference: any difference in the strip of the titled one is
  // text.
  FavoritesTabBox empty(""), titled("Favorites");
  auto plain = render(empty), text = render(titled);
  // Grey 0.3 and 0.17, give or take Cairo's rounding.
  auto near = [](uint32_t p, int level) { return std::abs(static_cast<int>((p >> 8) & 0xFF) - level) <= 1; };
  // Row 10 lies in the 22-high strip and row 40 in the body below it. Only the green channel is
  // compared, which is enough for greys.
  EXPECT_TRUE(near(pixel(plain, 60, 10), 77));
  EXPECT_TRUE(near(pixel(plain, 60, 40), 43));
  int differing = 0;
  for (int y = 3; y < 20; ++y)
    for (int x = 8; x < 60; ++x) {
      EXPECT_TRUE(near(pixel(plain, x, y), 77)) << x << "," << y;
      differing += !near(pixel(text, x, y), 77);
    }
  // A low bound on purpose: the number of inked pixels depends on the installed font, but a drawn
  // title passes it easily.
  EXPECT_GT(differing, 20);
}

TEST_F(ThemedBoxes, GradientBoxLightensUpward) {
  CGradientBox box("");
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 40, 40);
  box.drawBox(Cairo::Context::create(surface), 40, 40);
  surface->flush();
  auto green = [&](int y) { return (reinterpret_cast<const uint32_t*>(surface->get_data() + y * surface->get_stride())[5] >> 8) & 0xFF; };
  // The grey falls by 83 levels over 40 rows, about 2 a row. The end rows are sampled at their
  // centres and so miss the end values slightly, hence the tolerance.
  EXPECT_NEAR(static_cast<int>(green(0)), 102, 4);   // grey 0.4 at the top
  EXPECT_NEAR(static_cast<int>(green(39)), 19, 4);   // grey 0.075 at the bottom
}

// The stride counts bytes, so it is applied before the cast to 32-bit pixels. Flush the surface
// before calling this, and keep x and y inside it, as nothing is checked here.
uint32_t PixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& s, int x, int y) {
  return reinterpret_cast<const uint32_t*>(s->get_data() + y * s->get_stride())[x] & 0xFFFFFF;
}

// Records the sizes it is told.
struct ResizeReceiver : WindowActionCallbackHandler {
  void OnWindowAction(CWnd*, uint32_t, int) override {}
  void OnWindowResize(CWnd* window, int width, int height) override {
    sizes.emplace_back(width, height);
    // Latches: one call with a real window leaves it false for good, so a single check at the end
    // covers all calls.
    nullWindow = nullWindow && window == nullptr;
  }
  std::vector<std::pair<int, int>> sizes;
  bool nullWindow = true;
};

TEST_F(ThemedBoxes, ArchiveBoxTellsItsReceiverTheContentSizeAndMarksTheDarkLook) {
  ArchiveTabBox box("Categories");
  Gtk::Label content("rows");
  box.setContent(content);
  ResizeReceiver receiver;
  box.set_size_request(240, 100);
  Show(box, 240, 100);  // no receiver yet: nothing to tell
  box.setActionCallbackHandler(&receiver);
  window.resize(260, 130);
  box.set_size_request(260, 130);
  // A resize may pass through intermediate sizes, so this waits for the final width and looks only
  // at the last entry.
  ASSERT_TRUE(sktest::PumpUntil([&] { return !receiver.sizes.empty() && receiver.sizes.back().first == 260; }, 10));
  // The receiver hears the content's size, not the box's: 130 less the 22 of the strip is 108.
  EXPECT_EQ(receiver.sizes.back(), std::make_pair(260, 108));
  EXPECT_TRUE(receiver.nullWindow);
  EXPECT_EQ(content.get_allocation().get_y() - box.get_allocation().get_y(), 22);
  EXPECT_TRUE(box.isProUI());
  // Nothing marks the label itself; it counts as dark by being inside the box, while the same kind
  // of label in a plain window does not.
  EXPECT_TRUE(IsProUI(SKNativeObject(&content)));
  Gtk::Label outside("plain");
  Gtk::Window other;
  other.add(outside);
  EXPECT_FALSE(IsProUI(SKNativeObject(&outside)));
  // The receiver is declared after the box and destroyed before it, so the box must let go of it
  // first.
  box.setActionCallbackHandler(nullptr);
}

TEST_F(ThemedBoxes, ArchiveBoxCentresItsTitle) {
  auto inkColumns = [](ArchiveTabBox& box) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 60);
    box.drawBox(Cairo::Context::create(surface), 200, 60);
    surface->flush();
    // Column 2 is far left of a centred title, so this pixel gives the bare strip colour. A column
    // counts as ink if any pixel in rows 3 to 21 differs from it; with none, right stays -1.
    const uint32_t strip = PixelAt(surface, 2, 10);
    int left = 200, right = -1;
    for (int y = 3; y < 22; ++y)
      for (int x = 0; x < 200; ++x)
        if (PixelAt(surface, x, y) != strip) left = std::min(left, x), right = std::max(right, x);
    return std::make_pair(left, right);
  };
  ArchiveTabBox empty(""), titled("Categories");
  EXPECT_EQ(inkColumns(empty).second, -1);  // a strip without text
  const auto [left, right] = inkColumns(titled);
  ASSERT_GT(right, left);
  // The middle of the ink should be half the width of 200. The tolerance allows for uneven space
  // around the first and last letters.
  EXPECT_NEAR((left + right) / 2.0, 100, 3);
}

TEST_F(ThemedBoxes, BorderFillTakesItsRepresentedObjectsColours) {
  BorderFillContainer box;
  auto render = [&] {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 30, 20);
    box.drawBox(Cairo::Context::create(surface), 30, 20);
    surface->flush();
    return surface;
  };
  // Rows are 30 pixels wide, so index 40 is column 10 of row 1. The whole pixel is compared, alpha
  // included: it must be fully transparent.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(render()->get_data())[40], 0u);  // nothing without an object
  // Red is in the top byte, green in the next and blue in the lowest. The 0x33 in bits 8 to 15 is
  // not a colour channel, so the inside is expected as pure green, 0x00FF00.
  const SKBorderFillColors colors{0xFF000000u /* red */, 0x00FF3300u /* green 255, blue 0x00 */};
  box.setRepresentedObject(&colors);
  auto s = render();
  EXPECT_EQ(PixelAt(s, 0, 0), 0xFF0000u);
  EXPECT_EQ(PixelAt(s, 29, 19), 0xFF0000u);
  EXPECT_EQ(PixelAt(s, 15, 10), 0x00FF00u);
  // The colours are destroyed before the box, so the box is told to drop them first.
  box.setRepresentedObject(nullptr);
}

TEST_F(ThemedBoxes, AReadOnlyListChoosesNothingAndPadsItsColumns) {
  Gtk::TreeModelColumnRecord record;
  Gtk::TreeModelColumn<Glib::ustring> text;
  record.add(text);
  auto store = Gtk::ListStore::create(record);
  for (const char* line : {"one", "two"}) (*store->append())[text] = line;
  NoHilightTableView list;
  list.set_model(store);
  // All five columns show the same text, so the different paddings expected below come from the
  // column and not from its data.
  for (const char* title : {"A", "B", "C", "D", "E"}) list.appendTextColumn(title, text);
  Show(list, 200, 100);
  // Setting the cursor normally selects the row in a GTK tree view, so a count of zero shows that
  // the list refuses selection.
  list.set_cursor(Gtk::TreePath("1"));  // what a click on the row does
  EXPECT_EQ(list.get_selection()->count_selected_rows(), 0);
  const int expected[] = {3, 0, 4, 4, 0};
  for (int i = 0; i < 5; ++i) {
    int xpad = 0, ypad = 0;
    list.get_column(i)->get_cells()[0]->get_padding(xpad, ypad);
    EXPECT_EQ(ypad, expected[i]) << i;
    EXPECT_FALSE(list.get_column(i)->get_cells()[0]->property_cell_background_set().get_value()) << i;
  }
}

TEST_F(ThemedBoxes, EmbossedTitleIsAsWideAsItsText) {
  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL);
  CEmbossedTextField shortTitle("Info"), longTitle("Highlights and Shadows");
  // Shrink packing hands each title its natural width and leaves the rest of the 400 empty, so the
  // allocated width reflects the text.
  row.pack_start(shortTitle, Gtk::PACK_SHRINK);
  row.pack_start(longTitle, Gtk::PACK_SHRINK);
  Show(row, 400, 40);
  EXPECT_GT(shortTitle.get_allocated_width(), 10);
  // 22 characters against 4 is a ratio of 5.5; asking for more than 3 leaves room for differing
  // fonts.
  EXPECT_GT(longTitle.get_allocated_width(), 3 * shortTitle.get_allocated_width());
}

TEST_F(ThemedBoxes, TheFixedScrollerShowsOnlyWhileItsContentOverflowsAndOnlyAtIdle) {
  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL);
  Gtk::Label filler("panels");
  PreviewControlsScroller scroller;
  // The page size of 100 equals the range from 0 to 100, so everything fits and the scroller stays
  // hidden even though show_all runs over it. An upper bound of 300 overflows the page.
  auto adjustment = Gtk::Adjustment::create(0, 0, 100, 1, 10, 100);
  row.pack_start(filler, true, true);
  row.pack_end(scroller, false, false);
  scroller.follow(adjustment);
  Show(row, 200, 100);
  EXPECT_FALSE(scroller.get_visible());
  adjustment->set_upper(300);
  // Adjustments often change during size allocation, and showing a widget there would ask for a
  // new layout in the middle of the current one.
  EXPECT_FALSE(scroller.get_visible());  // not inside the change itself
  sktest::PumpEvents(50);
  EXPECT_TRUE(scroller.get_visible());
  EXPECT_EQ(scroller.get_allocated_width(), 17);
  EXPECT_EQ(scroller.get_allocation().get_x() + 17, row.get_allocation().get_x() + row.get_allocated_width());
  adjustment->set_upper(100);
  sktest::PumpEvents(50);
  EXPECT_FALSE(scroller.get_visible());
}

// In the light look the HUD scrollers draw with the light values, while the fixed
// scroller, bound to the program's own theme, keeps that theme's darker track.
TEST_F(ThemedBoxes, TheFixedScrollerKeepsTheProgramsScrollerColoursInTheLightLook) {
  SKGradientThemeRegisterAtStartup(true);
  SKThemeInstallCSS();
  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 20);
  // A page of 10 in a range of 300 overflows, so the fixed scroller appears. At value 0 the small
  // knob stays at the top, clear of the point sampled below.
  auto adjustment = Gtk::Adjustment::create(0, 0, 300, 1, 10, 10);
  PreviewControlsScroller keyed;
  Gtk::Scrollbar hud(adjustment, Gtk::ORIENTATION_VERTICAL);
  hud.get_style_context()->add_class("sk-hud");
  row.pack_start(keyed, false, false);
  row.pack_start(hud, false, false);
  keyed.follow(adjustment);
  Show(row, 200, 200);
  ASSERT_TRUE(sktest::PumpUntil([&] { return keyed.get_visible() && keyed.get_allocated_height() > 100; }, 5));
  // Three quarters down the track, below the knob: the light track is grey 0.80;
  // the program's is grey 0.6 at alpha 0.75 over the scroller's own background.
  int light = -1, own = -1;
  // Both values are kept outside the lambda so that a timeout reports the last ones seen. Grey
  // 0.80 is 204. Grey 0.6 is 153, of which alpha 0.75 leaves about 115, and the background adds at
  // most 64 more, so the accepted range up to 182 cannot meet the light track's lower limit of
  // 201.
  EXPECT_TRUE(sktest::PumpUntil([&] {
    light = sktest::ShownGreen(hud, hud.get_allocated_width() / 2, hud.get_allocated_height() * 3 / 4);
    own = sktest::ShownGreen(keyed, keyed.get_allocated_width() / 2, keyed.get_allocated_height() * 3 / 4);
    return std::abs(light - 205) <= 4 && own >= 150 && own <= 182;
  }, 10)) << "HUD scroller " << light << ", fixed scroller " << own;
  // This fixture has no TearDown, so the registry is emptied by hand.
  SKThemeRegistry::Clear();
}

// Skinning a window frames its scroll views' clip views in red over the list only
// while the debugging setting is on; off, the toolkit's viewport stays and shows
// the window's background to its edge.
TEST_F(ThemedBoxes, ClipViewsAreFramedInRedOnlyWhileTheDebuggingSettingIsOn) {
  CPreferences* prefs = CPreferences::GetPreferences();
  ASSERT_NE(prefs, nullptr);
  SKThemeInstallCSS();
  // Not stored (a first start), off, on.
  for (int stored : {-1, 0, 1}) {
    // A value that was never stored must behave like off, so only 1 counts as on.
    const bool on = stored == 1;
    if (stored < 0)
      prefs->DeleteValue("SKFrameClipViews");
    else
      prefs->SetBool("SKFrameClipViews", on);
    // Built anew on each pass, after the setting is written, so that skinWindow meets an unskinned
    // tree under the current setting.
    Gtk::Window shown;
    Gtk::ScrolledWindow scroll;
    Gtk::Box rows(Gtk::ORIENTATION_VERTICAL);
    Gtk::Label row("row");
    rows.pack_start(row);
    // A Gtk::Box cannot scroll by itself, so GTK wraps it in a viewport here. That is the clip
    // view skinWindow works on, and it is why get_child below returns a viewport and not the rows.
    scroll.add(rows);
    shown.add(scroll);
    shown.set_default_size(160, 100);
    SKTheme::skinWindow(shown);
    shown.show_all();
    auto* clip = dynamic_cast<Gtk::Viewport*>(scroll.get_child());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(dynamic_cast<SKClipView*>(clip) != nullptr, on);
    // Whichever viewport is in place, the rows must be its direct child, so exchanging it may not
    // lose the content.
    EXPECT_EQ(rows.get_parent(), clip);
    EXPECT_TRUE(clip->get_style_context()->has_class("sk-skin-clip"));
    const int w = clip->get_allocated_width(), h = clip->get_allocated_height();
    auto rgb = [&](int x, int y) {
      return std::vector<int>{sktest::ShownChannel(*clip, x, y, 0), sktest::ShownChannel(*clip, x, y, 1),
                              sktest::ShownChannel(*clip, x, y, 2)};
    };
    // 199 is the light WindowBackground, 0.78 * 255 rounded.
    const std::vector<int> red{255, 0, 0}, background{199, 199, 199};
    EXPECT_TRUE(sktest::PumpUntil([&] { return w > 10 && rgb(w - 1, h - 2) == (on ? red : background); }, 10))
        << on << ": " << w << "x" << h;
    // The middle of each of the four edges, so a frame missing on one side is noticed.
    for (auto [x, y] : {std::pair{0, h / 2}, std::pair{w / 2, 0}, std::pair{w - 1, h / 2}, std::pair{w / 2, h - 1}})
      EXPECT_EQ(rgb(x, y), on ? red : background) << on << " at " << x << "," << y;
    // Three rows in from the last one the background shows even with the setting on, which keeps
    // the frame thin and the clip view unfilled.
    EXPECT_EQ(rgb(w / 2, h - 4), background) << on;
  }
  // Preferences outlive the test, so the value is removed and later tests see it as not stored.
  prefs->DeleteValue("SKFrameClipViews");
}

}  // namespace
