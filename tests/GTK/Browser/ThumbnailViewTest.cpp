#include "Source_GTK/Browser/CThumbnailView.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/GtkTestSupport.h"

namespace {

// The grid without a document: the test sets the item count and the key state.
class TestGrid : public CThumbnailView {
 public:
  void Layout(uint32_t count, int width, int height, uint32_t thumbSize = 192) {
    m_countItems = count;
    m_thumbSize = thumbSize;
    SetFrameSize(width, height);
  }
  bool IsInKeyWindow() override { return key; }
  uint32_t& VisibleStart() { return m_visibleStart; }
  uint32_t TotalHeight() const { return m_totalHeight; }
  uint32_t Columns() const { return m_numThumbsWide; }
  uint32_t Rows() const { return m_numRows; }
  uint32_t Gap() const { return m_remainderDistribution; }
  uint32_t CellWidth() const { return m_cellWidth; }
  uint32_t CellHeight() const { return m_cellHeight; }
  bool UserScrolled() const { return m_userScrolled; }
  bool key = true;
};

class ThumbnailViewTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  TestGrid grid;
};

TEST_F(ThumbnailViewTest, LayoutSharesTheSpareWidthBetweenColumns) {
  struct Case {
    uint32_t count;
    int width;
    uint32_t thumb;
    uint32_t columns, rows, gap;
  };
  // Cells are thumb + 12 wide and thumb + 12 + 12 + 6 high.
  const Case cases[] = {
      {10, 4 * 204, 192, 4, 3, 0},         // exact fit
      {10, 4 * 204 + 30, 192, 4, 3, 10},   // 30 spare over 3 gaps
      {10, 4 * 204 + 31, 192, 4, 3, 10},   // 10.33 rounds down
      {10, 4 * 204 + 32, 192, 4, 3, 10},   // 10.67 rounds to 11, which overflows: back to 10
      {10, 100, 192, 1, 10, 0},            // narrower than one cell: still one column
      {0, 1000, 64, 13, 0, 1},             // 1000 - 13 * 76 = 12 over 12 gaps
      {7, 250, 192, 1, 7, 46},             // one column: the spare goes to the one "gap"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " items, width " << c.width);
    grid.Layout(c.count, c.width, 500, c.thumb);
    EXPECT_EQ(grid.CellWidth(), c.thumb + 12);
    EXPECT_EQ(grid.CellHeight(), c.thumb + 30);
    EXPECT_EQ(grid.Columns(), c.columns);
    EXPECT_EQ(grid.Rows(), c.rows);
    EXPECT_EQ(grid.Gap(), c.gap);
    EXPECT_EQ(grid.TotalHeight(), c.rows * (c.thumb + 30));
    // The last column ends at or inside the right edge when there are several.
    if (c.columns > 1) {
      EXPECT_LE((c.columns - 1) * (grid.CellWidth() + grid.Gap()) + grid.CellWidth(), static_cast<uint32_t>(c.width));
    }
  }
}

TEST_F(ThumbnailViewTest, CellAndThumbnailRectanglesAndHitTests) {
  grid.Layout(10, 4 * 204 + 30, 500);  // gap 10, cells 204 x 222
  _UnsRect r;
  grid.DrawingRectForCell(&r, 5);  // row 1, column 1
  EXPECT_EQ(r.left, 214u + 1);
  EXPECT_EQ(r.top, 222u + 1);
  EXPECT_EQ(r.right, 214u + 204 - 1);
  EXPECT_EQ(r.bottom, 444u - 1);
  const SKIntRect t = grid.ThumbRectForCell(5, 192, 128);
  EXPECT_EQ(t.left, 215 + 101 - 96);
  EXPECT_EQ(t.top, 223 + 96 + 6 - 64);
  EXPECT_EQ(t.right - t.left, 192);
  EXPECT_EQ(t.bottom - t.top, 128);

  struct Hit {
    uint32_t x, y, cell;
  };
  const Hit hits[] = {
      {1, 1, 0},
      {0, 10, kNoCell},      // the left edge itself
      {204, 10, kNoCell},    // the right edge
      {210, 10, kNoCell},    // the gap
      {215, 10, 1},
      {215, 222, 5},
      {215, 3 * 222, kNoCell},  // below the plane
      {700, 2 * 222 + 5, kNoCell},  // row 2 has cells 8 and 9 only
      {215, 2 * 222 + 5, 9},
  };
  for (const Hit& h : hits) {
    _UnsPoint p{h.x, h.y};
    EXPECT_EQ(grid.LogicalPointToCellIndex(&p), h.cell) << h.x << "," << h.y;
  }
}

TEST_F(ThumbnailViewTest, ShortPlaneKeepsTheBandAtTopAndDisablesTheScroller) {
  grid.Layout(10, 4 * 204, 1000);  // 3 rows of 222 = 666
  grid.VisibleStart() = 300;
  grid.UpdateScroller();
  EXPECT_EQ(grid.VisibleStart(), 0u);
  EXPECT_DOUBLE_EQ(grid.OwnScroller().KnobProportion(), 1.0);
  EXPECT_FALSE(grid.OwnScroller().IsEnabled());
  EXPECT_TRUE(grid.KeyDown(GDK_KEY_End));
  EXPECT_EQ(grid.VisibleStart(), 0u);
}

TEST_F(ThumbnailViewTest, PagingAndEndStopAtTheLastRow) {
  grid.Layout(100, 4 * 204, 500);  // 25 rows x 222 = 5550; a page is 444
  EXPECT_EQ(grid.CalcPageScrollAmount(), 444u);
  EXPECT_TRUE(grid.OwnScroller().IsEnabled());
  EXPECT_TRUE(grid.KeyDown(GDK_KEY_Page_Down));
  EXPECT_EQ(grid.VisibleStart(), 444u);
  EXPECT_TRUE(grid.UserScrolled());
  for (int i = 0; i < 20; ++i) grid.KeyDown(GDK_KEY_Page_Down);
  EXPECT_EQ(grid.VisibleStart(), 5550u - 500);
  grid.KeyDown(GDK_KEY_Home);
  EXPECT_EQ(grid.VisibleStart(), 0u);
  grid.KeyDown(GDK_KEY_End);
  EXPECT_EQ(grid.VisibleStart(), 5050u);
  EXPECT_NEAR(grid.OwnScroller().DoubleValue(), 1.0, 1e-6);
  grid.KeyDown(GDK_KEY_Page_Up);
  EXPECT_EQ(grid.VisibleStart(), 5050u - 444);
  grid.KeyDown(GDK_KEY_Up);
  EXPECT_EQ(grid.VisibleStart(), 5050u - 444 - 222);
  // Keys pass on when the window is not key, and keys the grid does not use pass on.
  grid.key = false;
  EXPECT_FALSE(grid.KeyDown(GDK_KEY_Home));
  grid.key = true;
  EXPECT_FALSE(grid.KeyDown(GDK_KEY_a));
  // A jump to a cell puts it at the top; near the end the last page shows.
  grid.ScrollToCell(8);
  EXPECT_EQ(grid.VisibleStart(), 2u * 222 + 1);
  grid.ScrollToCell(99);
  EXPECT_EQ(grid.VisibleStart(), 5050u);
  grid.ScrollToCell(kNoCell);
  EXPECT_EQ(grid.VisibleStart(), 5050u);
}

TEST_F(ThumbnailViewTest, WheelScrollsByTheSensitivity) {
  grid.Layout(100, 4 * 204, 500, 170);  // cells 200 high
  ASSERT_EQ(grid.CellHeight(), 200u);
  grid.VisibleStart() = 1000;
  grid.ScrollWheel(1, 0);  // up by 0.5 x 200
  EXPECT_EQ(grid.VisibleStart(), 900u);
  grid.ScrollWheel(0, 1);  // a continuous delta of 1: 4.8, rounded away from zero
  EXPECT_EQ(grid.VisibleStart(), 895u);
  grid.ScrollWheel(-1, 0);
  EXPECT_EQ(grid.VisibleStart(), 995u);
  EXPECT_TRUE(grid.UserScrolled());
  grid.ScrollWheel(10, 0);  // past the top
  EXPECT_EQ(grid.VisibleStart(), 0u);
}

TEST_F(ThumbnailViewTest, PriorityItemsAreTheCellsOnScreenInOrder) {
  grid.Layout(40, 4 * 204, 333);  // 1.5 cells high
  grid.VisibleStart() = 2 * 222;
  for (bool key : {true, false}) {
    grid.key = key;
    std::vector<DocumentItem> items;
    grid.PriorityItems(items);
    ASSERT_EQ(items.size(), 8u);
    for (uint32_t k = 0; k < 8; ++k) {
      EXPECT_EQ(items[k].cell, 8 + k);
      EXPECT_EQ(items[k].priority, (key ? 0x03000000u : 0x04000000u) + k);
      EXPECT_EQ(items[k].size, 192);
      EXPECT_TRUE(items[k].thumbnail);
      EXPECT_TRUE(items[k].primary);
      EXPECT_FALSE(items[k].secondary);
    }
  }
  // Exactly two cells high: the row that begins at the bottom edge counts too.
  grid.Layout(40, 4 * 204, 444);
  grid.VisibleStart() = 2 * 222;
  std::vector<DocumentItem> items;
  grid.PriorityItems(items);
  ASSERT_EQ(items.size(), 12u);
  EXPECT_EQ(items.back().cell, 19u);
  // Scrolling moves the band and the list with it; the list stops at the last item.
  grid.Layout(18, 4 * 204, 444);
  grid.ScrollBy(10000, true);
  items.clear();
  grid.PriorityItems(items);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(grid.VisibleStart(), 5u * 222 - 444);
  EXPECT_EQ(items.front().cell, 12u);
  EXPECT_EQ(items.back().cell, 17u);
}

TEST_F(ThumbnailViewTest, PrecacheOffersTenCellsAtATime) {
  grid.Layout(25, 4 * 204, 400);
  const size_t expected[] = {10, 10, 5, 0};
  uint32_t next = 0;
  for (size_t count : expected) {
    std::vector<DocumentItem> items;
    grid.PrecacheItems(items);
    ASSERT_EQ(items.size(), count);
    for (uint32_t k = 0; k < count; ++k) {
      EXPECT_EQ(items[k].cell, next++);
      EXPECT_EQ(items[k].priority, 0xFF000000u + k);
      EXPECT_FALSE(items[k].primary);
    }
  }
  grid.ResetPrecacheIndex();
  std::vector<DocumentItem> items;
  grid.PrecacheItems(items);
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items.front().cell, 0u);
}

TEST_F(ThumbnailViewTest, DrawingWithoutDocumentFillsTheBackground) {
  grid.Layout(5, 4 * 204, 300);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 816, 300);
  cairo_t* cr = cairo_create(surface);
  grid.DrawRect(cr, SKViewRect{0, 0, 816, 300});
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const uint32_t* pixel = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
  EXPECT_EQ(pixel[0] & 0xFFFFFF, 0x343434u);  // ContactSheetBackgroundColor 0x34340034
  cairo_surface_destroy(surface);
  // No document: cells beyond the count and cells without an item are pending-free.
  EXPECT_FALSE(grid.DrawCell(nullptr, 7));
}

// Records the cells a drawing pass visits instead of drawing them.
class CellRecordingGrid : public TestGrid {
 public:
  bool DrawCell(cairo_t*, uint32_t visibleCell) override {
    drawn.push_back(visibleCell);
    return false;
  }
  std::vector<uint32_t> drawn;
};

TEST_F(ThumbnailViewTest, DrawingVisitsOnlyTheCellsTheDirtyAreaMeets) {
  CellRecordingGrid cells;
  cells.Layout(40, 4 * 204, 500);  // 4 columns without gaps, cells 204 x 222
  ASSERT_EQ(cells.Gap(), 0u);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 816, 500);
  cairo_t* cr = cairo_create(surface);
  struct Case {
    const char* what;
    uint32_t visibleStart;
    SKViewRect dirty;
    std::vector<uint32_t> cells;
  };
  const Case cases[] = {
      {"exactly the first cell", 0, {0, 0, 204, 222}, {0}},
      {"one pixel past its right edge", 0, {0, 0, 205, 222}, {0, 1}},
      {"one pixel past its bottom edge", 0, {0, 0, 204, 223}, {0, 4}},
      {"a fraction inside it", 0, {0.5, 0.5, 203, 221}, {0}},
      {"from the edge the first and second cells share", 0, {204, 0, 10, 222}, {1}},
      {"ending on the edge of the second row", 0, {300, 100, 10, 122}, {1}},
      {"the first row's lower half, half a row scrolled", 111, {0, 0, 816, 111}, {0, 1, 2, 3}},
      {"the second row's first line, half a row scrolled", 111, {0, 111, 1, 1}, {4}},
      {"the whole view, half a row scrolled", 111, {0, 0, 816, 500}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"an empty width", 0, {10, 10, 0, 100}, {}},
      {"an empty height", 0, {10, 10, 100, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cells.VisibleStart() = c.visibleStart;
    cells.drawn.clear();
    cells.DrawRect(cr, c.dirty);
    EXPECT_EQ(cells.drawn, c.cells);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST_F(ThumbnailViewTest, TheGridScrollsInsideAWindow) {
  Gtk::Window window;
  window.set_default_size(4 * 204 + 20, 500);
  window.add(grid);
  grid.Layout(100, 4 * 204, 500);
  window.show_all();
  sktest::PumpEvents(100);
  EXPECT_GT(grid.BoundsWidth(), 0);
  const uint32_t before = grid.VisibleStart();
  grid.OnVerticalScroll(&grid.OwnScroller(), CThumbnailView::ScrollerPart::IncrementLine);
  EXPECT_EQ(grid.VisibleStart(), before + grid.CellHeight());
  sktest::PumpEvents(20);
  grid.OwnScroller().SetDoubleValue(1.0);
  grid.OnVerticalScroll(&grid.OwnScroller(), CThumbnailView::ScrollerPart::Knob);
  EXPECT_EQ(grid.VisibleStart(), grid.TotalHeight() - static_cast<uint32_t>(grid.BoundsHeight()));
  sktest::PumpEvents(20);
  window.remove();
}

}  // namespace
