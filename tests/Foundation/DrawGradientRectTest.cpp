#include <gtest/gtest.h>

#include <cstdint>

#include "Foundation/DrawingFunctions.h"

namespace {

// Green of a pixel of an ARGB32 surface, y counted from the top.
int Green(cairo_surface_t* s, int x, int y) {
  const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
  return static_cast<int>((row[x] >> 8) & 0xFF);
}

TEST(DrawGradientRect, RunsFromTheBottomEdgeToTheTopInAYUpDrawing) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 40);
  cairo_t* cr = cairo_create(s);
  cairo_translate(cr, 0, 40);
  cairo_scale(cr, 1, -1);
  EXPECT_EQ(DrawGradientRect(cr, 0.0f, 1.0f, {5, 10, 10, 20}), 0);
  const float red[3] = {1, 0, 0}, green[3] = {0, 1, 0};
  EXPECT_EQ(DrawGradientRectRGB(cr, red, green, {15, 0, 5, 40}), 0);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  // y-up 10..30 is rows 10..29 from the top: dark at the bottom, light at the top.
  EXPECT_LT(Green(s, 8, 29), 20);
  EXPECT_GT(Green(s, 8, 10), 235);
  EXPECT_NEAR(Green(s, 8, 20), 128, 10);
  // Nothing outside the rectangle.
  EXPECT_EQ(Green(s, 8, 5), 0);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s))[2] >> 24, 0u);
  // The colour form: red at the bottom, green at the top, opaque.
  EXPECT_LT(Green(s, 17, 39), 10);
  EXPECT_GT(Green(s, 17, 0), 245);
  cairo_surface_destroy(s);
  EXPECT_EQ(DrawGradientRect(nullptr, 0, 1, {0, 0, 1, 1}), kDrawGradientErr);
}

}  // namespace
