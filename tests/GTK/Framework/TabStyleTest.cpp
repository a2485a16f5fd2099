/*
 * Checks SKTabStyle in two ways: the rectangles and widths it computes for a cell are compared as
 * numbers, and what it paints is read back as grey levels from a small image. The fixture
 * registers the themes before each test and clears the registry after it. Cell builds the input
 * with a frame that starts at x 10, so the expected positions include that offset. Canvas supplies
 * a surface already filled with the bar's grey, so a pixel that still reads 77 shows that nothing
 * visible was painted there.
 */
#include "Source_GTK/Framework/SKTabStyle.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>

#include "Source_GTK/Framework/SKTheme.h"
#include "tests/support/GtkTestSupport.h"

namespace {

class TabStyleTest : public ::testing::Test {
 protected:
  // The expected rectangles rest on a 12 by 12 close button. A fatal failure here keeps the test
  // body from running, so missing images are not reported as a row of wrong positions.
  void SetUp() override {
    SKThemeRegisterAtStartup(true);
    ASSERT_EQ(style.CloseButtonWidth(), 12) << "the close-button images did not load";
    ASSERT_EQ(style.CloseButtonHeight(), 12);
  }
  void TearDown() override { SKThemeRegistry::Clear(); }
  SKTabStyle style;
};

// An icon width of 0 means no icon, since hasIcon is derived from it.
SKTabCell Cell(bool selected, bool close, double iw, double ih, bool indicator, int count) {
  SKTabCell cell;
  cell.frame = {10, 0, 120, 22};
  cell.selected = selected;
  cell.hasCloseButton = close;
  cell.hasIcon = iw > 0;
  cell.iconWidth = iw;
  cell.iconHeight = ih;
  cell.indicatorVisible = indicator;
  cell.count = count;
  return cell;
}

// The rectangles are in the coordinates of the cell's frame, and {} stands for a part that is not
// there.
struct GeometryRow {
  const char* what;
  SKTabCell cell;
  SKTabRect close, icon, indicator, counter;
  double minimum;
};

TEST_F(TabStyleTest, CellGeometry) {
  // The frame spans x 10 to 130 and parts are set 4 points apart. With icon, indicator and count,
  // the left side gives close at 10 + 4 = 14 and icon at 14 + 12 + 4 = 30; from the right, the
  // indicator is at 130 - 4 - 16 = 110 and the counter at 110 - 4 - 20 = 86. A selected cell's
  // parts sit one point higher. The 10 by 8 icon is centred in a 16-point square at 14, 3, hence
  // 17, 7.
  const GeometryRow rows[] = {
      {"close button only", Cell(false, true, 0, 0, false, 0), {14, 5, 12, 12}, {}, {}, {}, 54},
      {"selected, count 7", Cell(true, true, 0, 0, false, 7), {14, 4, 12, 12}, {}, {}, {106, 4, 20, 14}, 78},
      {"selected, icon, indicator, count 7", Cell(true, true, 16, 16, true, 7), {14, 4, 12, 12}, {30, 2, 16, 16},
       {110, 2, 16, 16}, {86, 4, 20, 14}, 122},
      {"no close button, small icon", Cell(false, false, 10, 8, false, 0), {}, {17, 7, 10, 8}, {}, {}, 58},
      {"indicator, count 0", Cell(false, true, 0, 0, true, 0), {14, 5, 12, 12}, {}, {110, 3, 16, 16}, {}, 74},
  };
  for (const GeometryRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(style.CloseButtonRectForTabCell(row.cell), row.close);
    EXPECT_EQ(style.IconRectForTabCell(row.cell), row.icon);
    EXPECT_EQ(style.IndicatorRectForTabCell(row.cell), row.indicator);
    EXPECT_EQ(style.ObjectCounterRectForTabCell(row.cell), row.counter);
    EXPECT_EQ(style.MinimumWidthOfTabCell(row.cell), row.minimum);
    // The title takes the place of the 30 points the minimum reserves.
    SKTabCell titled = row.cell;
    titled.title = "Folder";
    // The title's width comes from the same style, so the check holds for whatever font is
    // installed. A title 40.2 points wide in a cell with minimum 54 gives 54 - 30 + 40.2 + 4 =
    // 68.2, rounded up to 69.
    EXPECT_EQ(style.DesiredWidthOfTabCell(titled), std::ceil(row.minimum - 30 + style.TitleWidth("Folder") + 4));
  }
}

TEST_F(TabStyleTest, CounterWidthGrowsWithTheCountAndTheBarIsSelectedWider) {
  SKTabCell seven = Cell(false, true, 0, 0, false, 7);
  EXPECT_EQ(style.ObjectCounterSizeForTabCell(seven), (SKTabRect{0, 0, 20, 14}));
  SKTabCell wide = seven;
  wide.count = 1234567;
  const double width = style.CountWidth(1234567) + 8;
  // If the long number fitted the 20-point badge that a 7 gets, the checks below could not show
  // any growth.
  ASSERT_GT(width, 20);
  EXPECT_EQ(style.ObjectCounterSizeForTabCell(wide).width, width);
  // The right edge stays at 126, so a wider badge grows to the left.
  EXPECT_EQ(style.ObjectCounterRectForTabCell(wide), (SKTabRect{10 + 120 - 4 - width, 4, width, 14}));
  EXPECT_EQ(style.MinimumWidthOfTabCell(wide), std::ceil(54 + width + 4));
  // A count of 0 leaves no room and no badge.
  SKTabCell none = seven;
  none.count = 0;
  EXPECT_EQ(style.MinimumWidthOfTabCell(none), 54);
  EXPECT_TRUE(style.ObjectCounterRectForTabCell(none).IsEmpty());
  // Dragging takes the selected tab one point wider and two lower.
  SKTabCell selected = Cell(true, true, 0, 0, false, 0);
  EXPECT_EQ(style.DragRectForTabCell(selected, SKTabStyle::kHorizontal), (SKTabRect{10, 0, 121, 20}));
  // An unselected tab is dragged by its whole frame.
  EXPECT_EQ(style.DragRectForTabCell(none, SKTabStyle::kHorizontal), none.frame);
}

// Draws one cell on the bar's grey and answers the grey level of a pixel (0..255).
class Canvas {
 public:
  Canvas() : m_surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 140, 22)), m_cr(cairo_create(m_surface)) {
    // 0.3 of 255 is 76.5, which reads back as 77.
    cairo_set_source_rgb(m_cr, 0.3, 0.3, 0.3);
    cairo_paint(m_cr);
  }
  // The canvas owns both handles and must not be copied, or they would be released twice.
  ~Canvas() {
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
  }
  cairo_t* cr() { return m_cr; }
  int Grey(int x, int y) {
    // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
    cairo_surface_flush(m_surface);
    const unsigned char* row = cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
    // RGB24 stores a pixel as a 32-bit number in the machine's own byte order. Reading it whole
    // and shifting finds green on any machine, which a fixed byte offset would not.
    uint32_t pixel;
    std::memcpy(&pixel, row + 4 * x, 4);
    return static_cast<int>((pixel >> 8) & 0xff);  // green
  }

 private:
  // Must stay declared before m_cr: members are initialised in this order, and the context is
  // created from the surface.
  cairo_surface_t* m_surface;
  cairo_t* m_cr;
};

TEST_F(TabStyleTest, SelectedTabIsFlatInAnInactiveWindowAndAGradientInKeyAndMainWindows) {
  SKTabCell cell = Cell(true, false, 0, 0, false, 0);
  Canvas inactive, key, main;
  style.DrawTabCell(inactive.cr(), cell, SKTabWindowState::kInactive);
  style.DrawTabCell(key.cr(), cell, SKTabWindowState::kKey);
  style.DrawTabCell(main.cr(), cell, SKTabWindowState::kMain);
  for (int y : {2, 10, 17}) EXPECT_NEAR(inactive.Grey(70, y), 216, 1) << y;  // white 0.847
  EXPECT_NEAR(key.Grey(70, 0), 166, 2);   // 0.65 at the top
  // The bottom colour itself would be 0.58 * 255 = 148; row 18 is still just short of it.
  EXPECT_NEAR(key.Grey(70, 18), 149, 2);  // towards 0.58 at the bottom
  for (int y : {0, 10, 18}) EXPECT_EQ(main.Grey(70, y), key.Grey(70, y)) << y;
  // Hard edges: the left edge and the bottom edge are black lines.
  EXPECT_EQ(key.Grey(10, 10), 0);
  // The bottom line is at row 19, so the gradient is sampled no lower than row 18.
  EXPECT_EQ(key.Grey(70, 19), 0);
}

TEST_F(TabStyleTest, TheTabLeftOfTheSelectedOneHasNoRightEdge) {
  SKTabCell cell = Cell(false, false, 0, 0, false, 0);
  Canvas plain, neighbour;
  style.DrawTabCell(plain.cr(), cell, SKTabWindowState::kKey);
  cell.stateFlags |= SKTabCell::kRightNeighbourSelectedFlag;
  style.DrawTabCell(neighbour.cr(), cell, SKTabWindowState::kKey);
  // Column 129 is the last one of the frame, 10 + 120 - 1.
  EXPECT_EQ(plain.Grey(129, 10), 0);
  EXPECT_NEAR(neighbour.Grey(129, 10), 77, 1);  // the bar's grey shows through
  EXPECT_EQ(neighbour.Grey(70, 0), 0);           // the top line stays
}

TEST_F(TabStyleTest, ACountDrawsItsBadgeAndNoCountNone) {
  SKTabCell cell = Cell(false, false, 0, 0, false, 7);
  Canvas badge, none;
  style.DrawTabCell(badge.cr(), cell, SKTabWindowState::kKey);
  cell.count = 0;
  style.DrawTabCell(none.cr(), cell, SKTabWindowState::kKey);
  // The badge's rim at its left end, clear of the digit: white 0.3 at 0.6 over the bar.
  EXPECT_NEAR(badge.Grey(108, 11), 77, 1);
  // The digit's exact shape depends on the font, so the test asks only that three pixels near the
  // middle sum to more than three times the badge's 77.
  EXPECT_GT(badge.Grey(116, 11) + badge.Grey(115, 10) + badge.Grey(116, 8), 3 * 77) << "no digit";
  EXPECT_NEAR(none.Grey(116, 11), 77, 1);
}

TEST_F(TabStyleTest, ALongTitleIsCutInTheMiddleOnOneLine) {
  // One pixel is enough, because the layout is only measured and never painted.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  SKTabCell cell = Cell(false, true, 0, 0, false, 0);
  cell.title = "A very long title that cannot fit in its tab at all, not even nearly";
  PangoLayout* layout = style.AttributedTitle(cr, cell, 100);
  EXPECT_TRUE(pango_layout_is_ellipsized(layout));
  EXPECT_EQ(pango_layout_get_line_count(layout), 1);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  EXPECT_LE(width, 100);
  // Its first and last characters are kept: the cut lies inside.
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  // Item offsets count bytes of the title, as size() does. Runs come in visual order, so the
  // lowest start and highest end are searched for instead of being taken from the end runs.
  int first = INT32_MAX, last = 0;
  for (GSList* run = line->runs; run; run = run->next) {
    const PangoItem* item = static_cast<PangoGlyphItem*>(run->data)->item;
    first = std::min(first, item->offset);
    last = std::max(last, item->offset + item->length);
  }
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, static_cast<int>(cell.title.size()));
  // The caller owns the layout that AttributedTitle returns; the line read above belongs to the
  // layout.
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST_F(TabStyleTest, TheBarDrawsItsPlaceholderWithoutATabViewAndSkipsOverflowCells) {
  Canvas bar, empty;
  SKTabBarState state;
  state.bounds = {0, 0, 140, 22};
  SKTabCell shown = Cell(true, false, 0, 0, false, 0);
  shown.frame = {0, 0, 60, 22};
  SKTabCell hidden = shown;
  hidden.frame = {70, 0, 60, 22};
  // This cell would cover x 70 to 130, so the sample at x 100 tells whether it was skipped.
  hidden.inOverflowMenu = true;
  state.cells = {shown, hidden};
  style.DrawTabBar(bar.cr(), state, state.bounds, SKTabWindowState::kInactive);
  EXPECT_NEAR(bar.Grey(30, 10), 216, 1);
  EXPECT_NEAR(bar.Grey(100, 10), 77, 1);
  state.hasTabView = false;
  style.DrawTabBar(empty.cr(), state, state.bounds, SKTabWindowState::kInactive);
  EXPECT_NEAR(empty.Grey(30, 10), 77, 1);
  // Counts bright pixels in a 60 by 16 area, so any legible caption passes whatever its font,
  // while the bare bar at 77 gives none.
  int lit = 0;
  for (int x = 40; x < 100; ++x)
    for (int y = 4; y < 20; ++y) lit += empty.Grey(x, y) > 120;
  EXPECT_GT(lit, 10) << "no caption";
}

}  // namespace
