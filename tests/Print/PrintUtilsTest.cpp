#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Print/PrintUtils.h"

// Fontconfig keeps its pattern caches until exit; the leak checker is told so
// that it reports only real leaks.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

struct Page {
  explicit Page(int w, int h) : width(w), height(h) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  ~Page() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // Dark pixels in the y-down rows [top, bottom).
  int DarkPixels(int top, int bottom) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int dark = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
      for (int x = 0; x < width; ++x)
        if (data[y * stride + x * 4 + 1] < 128) ++dark;
    return dark;
  }
  int width, height;
  cairo_surface_t* surface;
  cairo_t* cr;
};

TEST(PrintUtils, AFittingFooterDrawsAtTwelvePoints) {
  const int32_t line = PrintUtils::HeightStr("Page: 3", "Helvetica", 12, 576);
  ASSERT_GT(line, 0);
  Page page(576, 100);
  PrintTextBox box{0, 80, 576, static_cast<double>(line)};
  EXPECT_EQ(PrintUtils::DrawStrFitToBox(page.cr, "Page: 3", box, "Helvetica", 6, 12, true, 100), 12);
  EXPECT_GT(page.DarkPixels(20, 20 + line), 0);
}

TEST(PrintUtils, ALongTitleShrinksToSixPointsAndIsClipped) {
  const std::string title(400, 'W');
  const int32_t line = PrintUtils::HeightStr("W", "Helvetica", 12, 0);
  Page page(100, 200);
  // A box one 12-point line high whose top lies 50 pixels below the page top.
  PrintTextBox box{0, 150, 100, static_cast<double>(line)};
  EXPECT_EQ(PrintUtils::DrawStrFitToBox(page.cr, title, box, "Helvetica", 6, 12, true, 200), 6);
  EXPECT_GT(page.DarkPixels(50, 50 + line), 0);
  EXPECT_EQ(page.DarkPixels(0, 50), 0);
  EXPECT_EQ(page.DarkPixels(50 + line, 200), 0) << "the lines that do not fit are clipped";
}

TEST(PrintUtils, HeightsOfLinesAndWidths) {
  const int32_t one = PrintUtils::HeightStr("Taken today", "Helvetica", 12, 0);
  const int32_t two = PrintUtils::HeightStr("Taken today\nCaption: x", "Helvetica", 12, 0);
  ASSERT_GT(one, 0);
  EXPECT_NEAR(two, 2 * one, 2);
  const std::string longLine(300, 'x');
  EXPECT_EQ(PrintUtils::HeightStr(longLine, "Helvetica", 12, 0), one) << "width 0 does not wrap";
  EXPECT_GT(PrintUtils::HeightStr(longLine, "Helvetica", 12, 200), 2 * one);
  EXPECT_EQ(PrintUtils::HeightStr("", "Helvetica", 12, 0), 0);
  EXPECT_NEAR(PrintUtils::ThumbTextHeightAtPointSize(12, 2), 2 * PrintUtils::TextHeightAtPointSize(12), 1e-9);
}

}  // namespace
