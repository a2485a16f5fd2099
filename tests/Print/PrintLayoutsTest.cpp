/*
 * Checks the arithmetic that places a contact sheet's cells, counts its pages, and sizes and turns
 * its pictures, without drawing anything. Letter() supplies a complete set of inputs; the grid
 * tests change a few fields and compare the layout with values worked out by hand. Page sizes go
 * in as points, and the layout comes out in inches whatever unit the margins use. A grid that does
 * not fit is reported by the return value.
 */
#include <gtest/gtest.h>

#include <string>

#include "Print/PrintLayouts.h"

namespace {

// 8 x 10.5 inches, 0.5 margins, 0.25 spacing, 5 x 4, an 18-point line, no titles.
PrintLayoutInputs Letter() {
  PrintLayoutInputs in;
  // 576 / 72 = 8 inches and 756 / 72 = 10.5 inches.
  in.pageWidthPoints = 576;
  in.pageHeightPoints = 756;
  in.marginLeft = in.marginRight = in.marginTop = in.marginBottom = 0.5;
  in.thumbMarginH = in.thumbMarginV = 0.25;
  in.rows = 5;
  in.columns = 4;
  in.titleLines = 0;
  in.headerHasText = in.footerHasText = true;
  in.lineHeight = 0.25;
  return in;
}

TEST(PrintLayouts, TheLetterGridInInchesAndCentimetres) {
  for (bool inches : {true, false}) {
    PrintLayoutInputs in = Letter();
    // Only the margins and the spacing change unit: 1.27 cm is 0.5 inch and 0.635 cm is 0.25. The
    // line height stays in inches, so the same results are expected.
    if (!inches) {
      in.unitsAreInches = false;
      in.marginLeft = in.marginRight = in.marginTop = in.marginBottom = 1.27;
      in.thumbMarginH = in.thumbMarginV = 0.635;
    }
    tContactSheetLayout l;
    ASSERT_TRUE(CalcContactSheetLayout(in, l)) << inches;
    EXPECT_NEAR(l.pageRect.x, 0.5, 1e-4);
    EXPECT_NEAR(l.pageRect.y, 0.5, 1e-4);
    EXPECT_NEAR(l.pageRect.width, 7, 1e-4);
    EXPECT_NEAR(l.pageRect.height, 9.5, 1e-4);
    // Four columns share the 7 inches less three gaps: (7 - 0.75) / 4 = 1.5625.
    EXPECT_NEAR(l.cellWidth, 1.5625, 1e-4);
    // Header and footer take 0.28125 each from 9.5, which leaves 8.9375. Less four gaps of 0.25,
    // shared by five rows, that is 1.5875.
    EXPECT_NEAR(l.imageHeight, 1.5875, 1e-4);
    EXPECT_NEAR(l.columnPitch, 1.8125, 1e-4);
    EXPECT_NEAR(l.rowPitch, 1.8375, 1e-4);
    EXPECT_NEAR(l.gridOffsetX, 0, 1e-4);
    EXPECT_NEAR(l.headerHeight + kPrintTextGap, 0.28125, 1e-4);
    EXPECT_NEAR(l.headerHeight, 0.25, 1e-4);
    EXPECT_NEAR(l.footerHeight, 0.25, 1e-4);
    EXPECT_EQ(l.numRows, 5);
    EXPECT_EQ(l.numColumns, 4);
  }
}

// The narrowest cell that fits is tried from both sides: 0.475 fails and exactly 0.75 passes. The
// 126-point page is 1.75 inches wide, less two margins of 0.5. Title lines shorten the image and
// leave the row pitch as it was.
TEST(PrintLayouts, EdgesOfTheGrid) {
  struct Case {
    const char* name;
    int rows, columns, titleLines;
    bool header;
    double pageWidthPoints;  // 0: the letter page
    bool fits;
    double cellWidth, imageHeight, rowPitch, gridOffsetX, headerHeight;
  };
  const Case cases[] = {
      // (7 - 9 x 0.25) / 10 = 0.475
      {"ten columns", 5, 10, 0, true, 0, false, 0, 0, 0, 0, 0},
      // a page rectangle 0.75 wide: the cell is exactly 0.75
      {"exactly 0.75", 5, 1, 0, true, 126, true, 0.75, 1.5875, 1.8375, 0, 0.25},
      {"one column", 5, 1, 0, true, 0, true, 7, 1.5875, 1.8375, 0, 0.25},
      // one row: c = 8.9375, no spare to share
      {"one row", 1, 4, 0, true, 0, true, 1.5625, 8.9375, 9.1875, 0, 0.25},
      {"two rows", 2, 4, 0, true, 0, true, 1.5625, (8.9375 - 0.25) / 2, 0.25 + (8.9375 - 0.25) / 2, 0, 0.25},
      // two lines of 0.25: the image loses 0.53125
      {"two title lines", 5, 4, 2, true, 0, true, 1.5625, 1.5875 - 0.53125, 1.8375, 0, 0.25},
      // no header block: 0.28125 more height over five rows
      {"empty header", 5, 4, 0, false, 0, true, 1.5625, 1.5875 + 0.28125 / 5, 1.8375 + 0.28125 / 5, 0, 0},
  };
  for (const Case& c : cases) {
    PrintLayoutInputs in = Letter();
    in.rows = c.rows;
    in.columns = c.columns;
    in.titleLines = c.titleLines;
    in.headerHasText = c.header;
    if (c.pageWidthPoints) in.pageWidthPoints = c.pageWidthPoints;
    tContactSheetLayout l;
    // A value no layout can produce, which shows below whether a failed call wrote to the result.
    l.cellWidth = -1;
    ASSERT_EQ(CalcContactSheetLayout(in, l), c.fits) << c.name;
    if (!c.fits) {
      EXPECT_EQ(l.cellWidth, -1) << c.name << ": a failed fit leaves the layout";
      continue;
    }
    EXPECT_NEAR(l.cellWidth, c.cellWidth, 1e-4) << c.name;
    EXPECT_NEAR(l.imageHeight, c.imageHeight, 1e-4) << c.name;
    EXPECT_NEAR(l.rowPitch, c.rowPitch, 1e-4) << c.name;
    EXPECT_NEAR(l.gridOffsetX, c.gridOffsetX, 1e-4) << c.name;
    EXPECT_NEAR(l.headerHeight, c.headerHeight, 1e-4) << c.name;
    EXPECT_NEAR(l.thumbTitleHeight, 0.25 * c.titleLines, 1e-4) << c.name;
  }
}

TEST(PrintLayouts, NoRowsOrNoPageGivesNoLayout) {
  for (int rows : {0, -1}) {
    PrintLayoutInputs in = Letter();
    in.rows = rows;
    tContactSheetLayout l;
    EXPECT_FALSE(CalcContactSheetLayout(in, l));
  }
  PrintLayoutInputs in = Letter();
  in.pageWidthPoints = in.pageHeightPoints = 0;
  tContactSheetLayout l;
  EXPECT_FALSE(CalcContactSheetLayout(in, l));
}

TEST(PrintLayouts, PageCountLine) {
  struct Case {
    bool layout;
    uint64_t photos;
    const char* text;
    bool enabled;
  };
  const Case cases[] = {
      {true, 20, "1 page", true},
      {true, 21, "2 pages", true},
      {true, 0, "0 pages", false},
      {false, 20, "Error: thumbnail size is too small.", false},
      // past 16-bit page numbers: 20 x 65,536 + 1 photos
      {true, 1310721, "65537 pages", true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of what is expected, so the test fails if the function leaves the
    // flag unwritten.
    bool enabled = !c.enabled;
    EXPECT_EQ(PageCountText(c.layout, c.photos, 5, 4, &enabled), c.text);
    EXPECT_EQ(enabled, c.enabled) << c.text;
  }
  // Nine photos fill a 3 x 3 page, so the tenth needs a second one.
  EXPECT_EQ(ContactSheetPageCount(10, 3, 3), 2u);
}

TEST(PrintLayouts, ScaleAndFitSizes) {
  // The result is the longer side. The height limit of 250 decides here, and 250 x 4 / 3 is cut to
  // 333. The smaller picture in the next line is not enlarged.
  EXPECT_EQ(ScaleSizeForBitmap(4000, 3000, 400, 250), 333);
  EXPECT_EQ(ScaleSizeForBitmap(200, 100, 400, 250), 200);
  int64_t w = 0, h = 0;
  // 540 x 670.5 points at 240 ppi: a box of 1800 x 2235 pixels.
  FitSizeIntoBox(4000, 6000, 540 * 240 / 72, static_cast<int64_t>(240.0 / 72 * 670.5), &w, &h);
  // The height is the tighter limit: 2235 x 4000 / 6000 = 1490.
  EXPECT_EQ(w, 1490);
  EXPECT_EQ(h, 2235);
  FitSizeIntoBox(200, 100, 400, 400, &w, &h);  // enlarged
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 200);
}

// The result counts quarter turns from 0 to 3. Orientation 0 passes the photo's own turn through.
// Orientations 1 and 2 also look at the bitmap's shape: a portrait bitmap with r = 0 gets one turn
// under 1 and none under 2. An unknown orientation such as 7 gives 0 even when r is 1.
TEST(PrintLayouts, OrientationTable) {
  // Columns r = 0 (landscape bitmap), r = 0 (portrait), r = 1, r = 3 (square), r = 2 (landscape), r = 2 (portrait)
  struct Case {
    uint32_t orientation;
    int r;
    int64_t w, h;
    int turns;
  };
  const Case cases[] = {
      {0, 0, 4000, 3000, 0}, {0, 1, 4000, 3000, 1}, {0, 3, 4000, 3000, 3}, {0, 2, 4000, 3000, 2},
      {1, 0, 3000, 4000, 1}, {1, 0, 4000, 3000, 0}, {1, 1, 3000, 4000, 0}, {1, 2, 3000, 4000, 2},
      {2, 0, 4000, 3000, 3}, {2, 0, 3000, 4000, 0}, {2, 1, 3000, 4000, 0}, {2, 3, 4000, 3000, 3},
      {2, 2, 4000, 3000, 1}, {2, 2, 3000, 4000, 2}, {7, 1, 4000, 3000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThumbOrientationTurns(c.orientation, c.r, c.w, c.h), c.turns)
        << c.orientation << " r=" << c.r << " " << c.w << "x" << c.h;
}

}  // namespace
