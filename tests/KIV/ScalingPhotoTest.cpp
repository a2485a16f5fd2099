#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "BitmapTestUtil.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVScaling.h"
#include "TestSupport.h"

using bitmaptest::GetRGB;
using bitmaptest::RGB;

namespace {

// The PNG drawn into a new bitmap; null when it cannot be read.
std::unique_ptr<KIVMacBitmap> LoadPNG(const std::string& path) {
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(png);
    return nullptr;
  }
  auto b = std::make_unique<KIVMacBitmap>(cairo_image_surface_get_width(png), cairo_image_surface_get_height(png), 32,
                                          0u);
  cairo_t* cr = cairo_create(b->GetSurface());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, png, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(b->GetSurface());
  cairo_surface_destroy(png);
  return b;
}

// Mean absolute difference per channel to the area average over each destination
// pixel's footprint, computed the slow, obvious way.
double MAEToAreaAverage(KIVBitmapBase& source, KIVBitmapBase& scaled) {
  const double fx = double(source.width) / scaled.width, fy = double(source.height) / scaled.height;
  double total = 0;
  for (int y = 0; y < scaled.height; ++y)
    for (int x = 0; x < scaled.width; ++x) {
      double sum[3] = {0, 0, 0}, area = 0;
      const double x0 = x * fx, x1 = (x + 1) * fx, y0 = y * fy, y1 = (y + 1) * fy;
      for (int sy = int(y0); sy < std::min(source.height, int(std::ceil(y1))); ++sy)
        for (int sx = int(x0); sx < std::min(source.width, int(std::ceil(x1))); ++sx) {
          const double a = (std::min(x1, sx + 1.0) - std::max(x0, double(sx))) *
                           (std::min(y1, sy + 1.0) - std::max(y0, double(sy)));
          const RGB c = GetRGB(source, sx, sy);
          for (int k = 0; k < 3; ++k) sum[k] += a * c[k];
          area += a;
        }
      const RGB got = GetRGB(scaled, x, y);
      for (int k = 0; k < 3; ++k) total += std::fabs(got[k] - sum[k] / area);
    }
  return total / (3.0 * scaled.width * scaled.height);
}

}  // namespace

TEST(ScalingPhoto, RealPhotosTo256AgreeWithTheAreaAverage) {
  for (const char* name : {"png/Canon_MG3500_scan_iCCP_xmp.png", "png/xmp_tags_orientation.png"}) {
    const std::string path = sktest::TestDataPath(name);
    SK_SKIP_WITHOUT_TESTDATA(path);
    std::unique_ptr<KIVMacBitmap> photo = LoadPNG(path);
    ASSERT_TRUE(photo) << name;
    ASSERT_GT(photo->width, 256) << name;

    int32_t w = photo->width, h = photo->height;
    KIVFitSize(w, h, 256);
    std::unique_ptr<KIVBitmapBase> fast(photo->NewScaled(w, h, false));
    std::unique_ptr<KIVBitmapBase> fine(photo->NewScaled(w, h, true));
    EXPECT_EQ(fast->width, 256);
    EXPECT_LT(MAEToAreaAverage(*photo, *fast), 2.0) << name;
    EXPECT_LT(MAEToAreaAverage(*photo, *fine), 4.0) << name;
  }
}
