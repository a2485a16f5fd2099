// Drawing a bitmap into a large preview: the marking of clipped highlights and
// shadows, fitted placement, and zoomed draws far past Cairo's coordinate range.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <memory>

#include "KIV/KIVMacBitmap.h"
#include "Preview/PreviewDrawing.h"

namespace {

void SetPixel(KIVBitmapBase& b, int x, int y, uint32_t rgb) {
  std::memcpy(b.pixels + ptrdiff_t(y) * b.rowBytes + ptrdiff_t(x) * 4, &rgb, 4);
}

struct Canvas {
  cairo_surface_t* surface;
  cairo_t* cr;
  Canvas(int w, int h) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0x34 / 255.0, 0x34 / 255.0, 0x34 / 255.0);
    cairo_paint(cr);
  }
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  uint32_t At(int x, int y) {
    cairo_surface_flush(surface);
    uint32_t v;
    std::memcpy(&v, cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + x * 4, 4);
    return v & 0xFFFFFF;
  }
};

PreviewViewGeometry View(double w, double h) {
  PreviewViewGeometry g;
  g.width = w;
  g.height = h;
  return g;
}

TEST(PreviewDrawing, MarkingShowsClippedHighlightsRedAndShadowsBlue) {
  // Four columns: white, black, grey, red; drawn at its own size in the view's centre.
  KIVMacBitmap bitmap(4, 1, 32, 0);
  const uint32_t colours[4] = {0xFFFFFF, 0x000000, 0x808080, 0xFF0000};
  for (int x = 0; x < 4; ++x) SetPixel(bitmap, x, 0, colours[x]);
  struct Case {
    uint32_t mode;
    uint32_t want[4];
  };
  const Case cases[] = {
      {0, {0xFFFFFF, 0x000000, 0x808080, 0xFF0000}},
      {1, {0xFF0000, 0x000000, 0x808080, 0xFF0000}},
      {2, {0xFFFFFF, 0x0000FF, 0x808080, 0xFF0000}},
  };
  for (const Case& c : cases) {
    Canvas canvas(300, 300);
    PreviewDrawOptions options;
    options.highlightsAndShadowsMode = c.mode;
    PreviewViewGeometry g = View(300, 300);
    g.stretchImagesToFit = false;
    const KIVRect r = PreviewDrawFitted(canvas.cr, bitmap, g, options);
    EXPECT_EQ(r, KIVRect(148, 150, 152, 151));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.At(148 + x, 150), c.want[x]) << "mode " << c.mode << " x " << x;
    EXPECT_EQ(canvas.At(10, 10), 0x343434u);
  }
}

TEST(PreviewDrawing, ZoomedDrawMapsOnlyTheVisiblePart) {
  // 8000 pixels wide at zoom 8 is 64000 points: past Cairo's 16.16 range.
  KIVMacBitmap bitmap(8000, 4, 32, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8000; ++x) SetPixel(bitmap, x, y, x >= 7000 && x < 7002 ? 0x00FF00 : 0x202020);
  PreviewViewGeometry g = View(200, 100);
  g.zoomOn = true;
  g.zoomFactor = 8;
  // Pan so that column 7000 lands at the centre: the image's middle (4000) moves by 3000 x 8.
  g.offsetH = 3000 * 8;
  Canvas canvas(200, 100);
  const KIVRect r = PreviewDrawZoomed(canvas.cr, bitmap, g, 8000, 4, PreviewDrawOptions{});
  EXPECT_LE(r.left, 0);
  EXPECT_GE(r.right, 100);
  EXPECT_EQ(canvas.At(101, 50), 0x00FF00u);
  EXPECT_EQ(canvas.At(90, 50), 0x202020u);
  EXPECT_EQ(canvas.At(50, 10), 0x343434u);  // above the 32-point-high image

  // Panned completely away: nothing is drawn.
  g.offsetH = 100000;
  Canvas empty(200, 100);
  const KIVRect none = PreviewDrawZoomed(empty.cr, bitmap, g, 8000, 4, PreviewDrawOptions{});
  EXPECT_EQ(none, KIVRect());
  EXPECT_EQ(empty.At(100, 50), 0x343434u);
}

}  // namespace
