/*
 * Shrinks real photos to fit a side of 256, once with the fast scaler and once with the fine one,
 * and holds both results against an area average computed by the shared test helper. Cairo decodes
 * each PNG, and LoadPNG repaints it into the library's own bitmap type, so the scalers work on
 * ordinary bitmaps.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "BitmapTestUtil.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVScaling.h"
#include "TestSupport.h"

using bitmaptest::GetRGB;
using bitmaptest::MeanAbsoluteDifferenceToBoxReference;
using bitmaptest::RGB;

namespace {

// The PNG drawn into a new bitmap; null when it cannot be read.
std::unique_ptr<KIVMacBitmap> LoadPNG(const std::string& path) {
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  // Cairo reports a failed read through the status of the surface it returns, not through null,
  // and that surface has to be destroyed as well.
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(png);
    return nullptr;
  }
  auto b = std::make_unique<KIVMacBitmap>(cairo_image_surface_get_width(png), cairo_image_surface_get_height(png), 32,
                                          0u);
  cairo_t* cr = cairo_create(b->GetSurface());
  // SOURCE replaces the bitmap's pixels, where the default operator would blend transparent parts
  // of the PNG with what was there.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, png, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Pending drawing must reach the memory before the scalers read the pixels directly.
  cairo_surface_flush(b->GetSurface());
  cairo_surface_destroy(png);
  return b;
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
    EXPECT_LT(MeanAbsoluteDifferenceToBoxReference(*photo, *fast), 2.0) << name;
    EXPECT_LT(MeanAbsoluteDifferenceToBoxReference(*photo, *fine), 4.0) << name;
  }
}
