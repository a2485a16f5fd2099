/*
 * Works out print geometry in inches and the size rules the page painters apply to bitmaps. The
 * printable rectangle comes first, then the contact-sheet grid is solved from it and checked
 * against the minimum thumbnail before the layout is written. Page counts follow from the grid
 * alone. The fitting and turning functions are independent of the layout record and work on plain
 * sizes.
 */
#include "Print/PrintLayouts.h"

#include <cmath>
#include <cstdio>

PrintRect PrintPageRect(const PrintLayoutInputs& in) {
  double l = in.marginLeft, r = in.marginRight, t = in.marginTop, b = in.marginBottom;
  if (!in.unitsAreInches) {
    l *= kInchesPerCentimetre;
    r *= kInchesPerCentimetre;
    t *= kInchesPerCentimetre;
    b *= kInchesPerCentimetre;
  }
  PrintRect rect;
  rect.x = l;
  rect.y = b;
  // Margins wider than the page make this negative; CalcContactSheetLayout then refuses the layout
  // through its minimum test. A 612-point page with half-inch margins gives 8.5 - 1 = 7.5 inches.
  rect.width = in.pageWidthPoints / 72.0 - l - r;
  rect.height = in.pageHeightPoints / 72.0 - b - t;
  return rect;
}

bool CalcContactSheetLayout(const PrintLayoutInputs& in, tContactSheetLayout& layout) {
  double hm = in.thumbMarginH, vm = in.thumbMarginV;
  if (!in.unitsAreInches) {
    hm *= kInchesPerCentimetre;
    vm *= kInchesPerCentimetre;
  }
  const PrintRect page = PrintPageRect(in);
  const double hh = in.headerHasText ? in.lineHeight + kPrintTextGap : 0;
  const double fh = in.footerHasText ? in.lineHeight + kPrintTextGap : 0;
  const double t = in.lineHeight * (in.titleLines > 0 ? in.titleLines : 0);
  // Fewer than one row or column would divide by zero: treat as no layout.
  if (in.rows < 1 || in.columns < 1) return false;
  const int32_t rows = in.rows, columns = in.columns;

  // The spacing between columns comes off first: 7.5 inches, three columns and 0.2 spacing give
  // (7.5 - 0.4) / 3, about 2.37 inches.
  const double w = (page.width - (columns - 1) * hm) / columns;
  // Written as a negated comparison so that a NaN from bad input is refused too.
  if (!(w >= kPrintMinimumThumb)) return false;
  const double k = t != 0 ? t + kPrintTextGap : 0;
  const double a = page.height - (hh + fh);
  // c is the whole cell height, title included; k is the part the title and its gap take from the
  // image.
  const double c = (a - (rows - 1) * vm) / rows;
  if (!(c - k >= kPrintMinimumThumb)) return false;

  layout.pageRect = page;
  layout.numRows = rows;
  layout.numColumns = columns;
  layout.cellWidth = w;
  layout.imageHeight = c - k;
  // As w was solved from the page width, the grid fills the page and this offset is zero apart
  // from rounding. The spare height below comes out the same way.
  layout.gridOffsetX = columns == 1 ? page.width / 2 - w / 2 : page.width / 2 - (columns * w + (columns - 1) * hm) / 2;
  layout.columnPitch = hm + w;
  double spare = a - ((rows - 1) * vm + rows * c);
  if (rows >= 3) spare /= rows - 1;
  layout.rowPitch = vm + c + spare;
  layout.thumbTitleHeight = t;
  layout.headerHeight = hh > 0 ? hh - kPrintTextGap : 0;
  layout.footerHeight = fh > 0 ? fh - kPrintTextGap : 0;
  layout.thumbOrientation = in.orientation;
  layout.resolution = 300.0;
  return true;
}

uint64_t ContactSheetPageCount(uint64_t photos, int32_t rows, int32_t columns) {
  if (rows < 1 || columns < 1) return 0;
  // Widened before multiplying, so large grids do not overflow 32 bits. Ten photos at 3 x 3 make
  // 10 / 9 = 1 full page plus one for the remainder.
  const uint64_t perPage = static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns);
  return photos / perPage + (photos % perPage ? 1 : 0);
}

std::string PageCountText(bool haveLayout, uint64_t photos, int32_t rows, int32_t columns, bool* printEnabled) {
  if (!haveLayout) {
    if (printEnabled) *printEnabled = false;
    return "Error: thumbnail size is too small.";
  }
  const uint64_t pages = ContactSheetPageCount(photos, rows, columns);
  if (printEnabled) *printEnabled = pages > 0;
  char text[64];
  std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(pages), pages == 1 ? "page" : "pages");
  return text;
}

int64_t ScaleSizeForBitmap(int64_t w, int64_t h, int64_t W, int64_t H) {
  double f = 1.0;
  int64_t h2 = h;
  if (w > W && w > 0) {
    f = static_cast<double>(W) / static_cast<double>(w);
    h2 = static_cast<int64_t>(static_cast<double>(h) * f);
  }
  // The height test uses the size after the width reduction, but its factor replaces the first
  // one. For 6000 x 4000 in 600 x 300, f is 0.1, h2 is 400, so f becomes 0.075 and the result is
  // 450.
  if (h2 > H && h > 0) f = static_cast<double>(H) / static_cast<double>(h);
  return static_cast<int64_t>(static_cast<double>(w > h ? w : h) * f + 0.5);
}

void FitSizeIntoBox(int64_t w, int64_t h, int64_t W, int64_t H, int64_t* outW, int64_t* outH) {
  int64_t rw = 0, rh = 0;
  if (w > 0 && h > 0) {
    if (w < h) {
      const int64_t w2 = static_cast<int64_t>(w * (static_cast<double>(H) / h));
      if (w2 <= W) {
        rw = w2;
        rh = H;
      } else {
        rw = W;
        rh = w2 > 0 ? static_cast<int64_t>(H * (static_cast<double>(W) / w2)) : 0;
      }
    } else {
      // Fits the longer side first and falls back to the other when that overflows: 3000 x 2000 in
      // 600 x 300 gives h2 = 400, so the result is 450 x 300. A size without area leaves 0 x 0.
      const int64_t h2 = static_cast<int64_t>(h * (static_cast<double>(W) / w));
      if (h2 <= H) {
        rw = W;
        rh = h2;
      } else {
        rw = h2 > 0 ? static_cast<int64_t>(W * (static_cast<double>(H) / h2)) : 0;
        rh = H;
      }
    }
  }
  if (outW) *outW = rw;
  if (outH) *outH = rh;
}

int ThumbOrientationTurns(uint32_t orientation, int r, int64_t w, int64_t h) {
  r &= 3;
  switch (orientation) {
    case 0:
      return r;
    case 1:
      if (r == 0) return w < h ? 1 : 0;
      return r == 2 ? 2 : 0;
    case 2:
      if (r == 0) return w > h ? 3 : 0;
      if (r == 2) return w > h ? 1 : 2;
      // A sideways photo whose bitmap is already upright stays unturned; otherwise its own
      // rotation stands it up, as 3000 x 2000 with r = 1 becomes 2000 x 3000.
      return h > w ? 0 : r;
    default:
      return 0;
  }
}
