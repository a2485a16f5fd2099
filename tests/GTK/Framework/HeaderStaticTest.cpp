/*
 * Draws a header strip into an off-screen image and judges it by its pixels. The first test draws
 * a view with no control behind it and checks the capsule's colours, its transparent corner and
 * the empty result at height 0. The second binds a control to the view and checks that its text
 * appears as white pixels and goes when the text is emptied.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ControlTestSupport.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CHeaderStatic.h"

namespace {

// Draws the header into a 200 x `height` image and answers it.
Cairo::RefPtr<Cairo::ImageSurface> Draw(HeaderStatic& view, int height) {
  // An image of no rows would leave no pixel to read, so height 0 still gets one row while
  // DrawHeader is told the real height. A new ARGB32 image starts transparent, so an untouched
  // pixel reads 0.
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, std::max(1, height));
  auto cr = Cairo::Context::create(surface);
  view.DrawHeader(cr, 200, height);
  surface->flush();
  return surface;
}

// Answers one pixel as 0xAARRGGBB. Rows are a stride apart, which may be more than width * 4
// bytes. Nothing checks x and y: the caller keeps them inside the image.
uint32_t Pixel(const Cairo::RefPtr<Cairo::ImageSurface>& s, int x, int y) {
  return *reinterpret_cast<const uint32_t*>(s->get_data() + y * s->get_stride() + x * 4);
}

int WhitePixels(const Cairo::RefPtr<Cairo::ImageSurface>& s) {
  int count = 0;
  for (int y = 0; y < s->get_height(); ++y)
    for (int x = 0; x < s->get_width(); ++x)
      if ((Pixel(s, x, y) & 0xFFFFFF) == 0xFFFFFF) ++count;
  return count;
}

TEST(HeaderStaticTest, CapsuleIsBlueLighterAtTheTopAndRoundAtTheEnds) {
  sktest::EnsureGtk();
  HeaderStatic view;
  auto s = Draw(view, 20);
  EXPECT_EQ(Pixel(s, 0, 0) >> 24, 0u) << "outside the round end";
  const uint32_t top = Pixel(s, 100, 0), bottom = Pixel(s, 100, 19);
  EXPECT_EQ(top >> 24, 0xFFu);
  EXPECT_GT(top & 0xFF, 0xBAu) << "blue near 197 at the top";
  EXPECT_LT(bottom & 0xFF, 0x9Au) << "blue near 152 at the bottom";
  EXPECT_GT(top & 0xFF, (top >> 16) & 0xFF) << "blue over red";
  EXPECT_EQ(WhitePixels(s), 0) << "no control: the capsule alone";
  // Height 0 is the plain, empty rectangle.
  auto flat = Draw(view, 0);
  EXPECT_EQ(Pixel(flat, 100, 0), 0u);
}

TEST(HeaderStaticTest, BoundControlsTextIsDrawnAndFollowsSetWindowText) {
  sktest::ControlHost host;
  auto* view = Gtk::manage(new HeaderStatic());
  host.fixed.put(*view, 0, 0);
  CHeaderStatic header;
  header.Attach(SKNativeObject(view));
  view->setStaticWnd(&header);
  header.SetWindowText("Location Shown");
  std::string text;
  header.GetWindowText(text);
  EXPECT_EQ(text, "Location Shown");
  auto s = Draw(*view, 20);
  EXPECT_GT(WhitePixels(s), 20);
  // The capsule colours hold no full white, so a white pixel near the left end could only come
  // from text that starts there.
  EXPECT_EQ((Pixel(s, 2, 10) & 0xFFFFFF) == 0xFFFFFF, false) << "centred, not at the left end";
  header.SetWindowText("");
  EXPECT_EQ(WhitePixels(Draw(*view, 20)), 0);
  // An inner height of 10 in an outer height of 20 leaves (20 - 10) / 2 = 5 above it.
  EXPECT_EQ(HeaderStatic::centerRect({0, 0, 50, 10}, {7, 30, 200, 20}).y, 5.0) << "the outer y is not added";
  EXPECT_EQ(HeaderStatic::centerRect({0, 0, 50, 10}, {7, 30, 200, 20}).x, 7.0);
}

}  // namespace
