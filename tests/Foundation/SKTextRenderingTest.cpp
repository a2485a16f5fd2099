/*
 * Checks text styles, measuring and drawing by looking at real pixels. A style is built from font,
 * size, traits and colour, then handed to the measuring and drawing calls; the canvas helper
 * reports which pixels got ink. Boxes are given with y pointing up from the bottom edge, while the
 * ink is read in rows counted from the top, so the tests convert between the two. Exact glyph
 * shapes depend on the installed fonts, so sizes are mostly checked as ranges or against each
 * other.
 */
#include <gtest/gtest.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "Foundation/AppFolders.h"
#include "Foundation/SKTextRendering.h"
#include "TestSupport.h"

// Fontconfig keeps its pattern caches until exit; the leak checker is told so
// that it reports only real leaks.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  // Weak linkage lets another definition in the program take precedence, and the used attribute
  // keeps the function although nothing here calls it.
  return "leak:libfontconfig.so\n";
}

namespace {

constexpr const char* kFont = "DejaVu Sans";  // installed with the test dependencies

// A transparent ARGB32 surface to draw on, with the bounding box of what got ink.
struct Canvas {
  Canvas(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface)) {}
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  int Width() const { return cairo_image_surface_get_width(surface); }
  int Height() const { return cairo_image_surface_get_height(surface); }
  uint32_t Pixel(int x, int y) {
    // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
    cairo_surface_flush(surface);
    // The stride counts bytes and may exceed four times the width, so the row is found with a byte
    // pointer and cast to 32-bit pixels afterwards.
    const uint8_t* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(row)[x];
  }
  // Ink box in Cairo's y-down pixels: x0, y0 inclusive, x1, y1 exclusive; empty
  // when nothing was drawn.
  struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Checking x is enough, because Ink() widens both axes together for each inked pixel.
    bool Empty() const { return x1 <= x0; }
  };
  Box Ink() {
    // Starts inside out, with the minimums at the far edges and the maximums at 0, so the first
    // inked pixel sets all four sides. A single pixel at (5, 7) gives 5, 7, 6, 8.
    Box b{Width(), Height(), 0, 0};
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x)
        if (Pixel(x, y) >> 24) {
          b.x0 = std::min(b.x0, x);
          b.y0 = std::min(b.y0, y);
          b.x1 = std::max(b.x1, x + 1);
          b.y1 = std::max(b.y1, y + 1);
        }
    // An inked pixel makes x1 at least 1, so 0 here means there was none. The inside-out start
    // values must not get out as a box.
    if (b.x1 == 0) return Box{};
    return b;
  }
  // Declared before cr, since members are initialised in this order and cr is created from the
  // surface.
  cairo_surface_t* surface;
  cairo_t* cr;
};

TEST(SKTextStyle, RefusedStyles) {
  struct Case {
    const char* name;
    const char* font;
    float size;
    uint32_t traits;
  } cases[] = {
      {"size below 3", kFont, 2.5f, 0},
      {"traits 4", kFont, 12, 4},
      {"traits 7", kFont, 12, 7},
      {"font name not UTF-8", "Deja\xff", 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SKTextStyle* style = NewTextStyle(c.font, c.size, c.traits, 0, 1);
    ASSERT_NE(style, nullptr);
    EXPECT_FALSE(style->IsValid());
    // The rectangle and the line count start with other values, so the zeros expected below must
    // have been written by the refused call.
    KIVRect rect(1, 2, 3, 4);
    int32_t lines = 9;
    SKTextRendering::MeasureString("Hello", style, 0, rect, lines);
    EXPECT_EQ(rect, KIVRect(0, 0, 0, 0));
    EXPECT_EQ(lines, 0);
    Canvas canvas(100, 50);
    SKTextRendering::RenderString(canvas.cr, "Hello", style, KIVRect(0, 0, 100, 50), false);
    EXPECT_TRUE(canvas.Ink().Empty());
    DeleteTextStyle(style);
  }
  // The accepted side of both limits: size 3.0 passes where 2.5 was refused, and traits 3, both
  // bits together, pass where 4 was refused.
  SKTextStyle smallest(kFont, 3.0f, 3, 0, 1);
  EXPECT_TRUE(smallest.IsValid());
  DeleteTextStyle(nullptr);
}

TEST(SKTextRendering, RefusesEmptyTextAndMissingStyle) {
  SKTextStyle style(kFont, 12, 0, 0, 1);
  Canvas canvas(100, 50);
  KIVRect rect(5, 5, 5, 5);
  int32_t lines = 3;
  SKTextRendering::MeasureString("", &style, 0, rect, lines);
  EXPECT_EQ(rect, KIVRect(0, 0, 0, 0));
  EXPECT_EQ(lines, 0);
  rect = KIVRect(5, 5, 5, 5);
  SKTextRendering::MeasureString("Hi", nullptr, 0, rect, lines);
  EXPECT_EQ(rect, KIVRect(0, 0, 0, 0));
  SKTextRendering::MeasureString("bad \xc3", &style, 0, rect, lines);
  EXPECT_EQ(lines, 0);
  SKTextRendering::RenderString(canvas.cr, "", &style, KIVRect(0, 0, 100, 50), false);
  SKTextRendering::RenderString(canvas.cr, "Hi", nullptr, KIVRect(0, 0, 100, 50), false);
  SKTextRendering::RenderString(canvas.cr, "bad \xc3", &style, KIVRect(0, 0, 100, 50), false);
  // A null drawing context is accepted too and the call just returns.
  SKTextRendering::RenderString(nullptr, "Hi", &style, KIVRect(0, 0, 100, 50), false);
  EXPECT_TRUE(canvas.Ink().Empty());
}

TEST(SKTextStyle, FontNamesResolveThroughHelvetica) {
  const std::string cache = sktest::MakeTempDir("cache");
  // Set before the first style is built, because the messages counted below are read from SK.log
  // in this folder.
  SKLibUtils::SetDiskCachePath(cache);
  SKTextStyle helvetica("Helvetica", 12, 0, 0, 1);
  SKTextStyle empty("", 12, 0, 0, 1);
  SKTextStyle unknown("No Such Family Anywhere", 12, 0, 0, 1);
  SKTextStyle known(kFont, 12, 0, 0, 1);
  for (const SKTextStyle* s : {&helvetica, &empty, &unknown, &known}) EXPECT_TRUE(s->IsValid());
  EXPECT_FALSE(helvetica.GetResolvedFamily().empty());
  EXPECT_EQ(empty.GetResolvedFamily(), helvetica.GetResolvedFamily());
  EXPECT_EQ(unknown.GetResolvedFamily(), helvetica.GetResolvedFamily());
  EXPECT_EQ(known.GetResolvedFamily(), kFont);

  const std::string log = sktest::ReadFile(cache + "/SK.log");
  // Counts occurrences, so that a message logged twice fails the test as well as one that is
  // absent.
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  // Four styles were built, but one had an empty name. The unknown family also ends at Helvetica's
  // match, without this message.
  EXPECT_EQ(count("SKTextStyle::SKTextStyle() No font name supplied, substituting Helvetica."), 1u);
  // A machine without Helvetica says once which font stands in for it.
  if (helvetica.GetResolvedFamily() != "Helvetica") {
    // Three of the styles end at the same substitute family, yet the message may appear just once.
    EXPECT_EQ(count("is not installed, using fontconfig's match"), 1u);
  }
}

TEST(SKTextStyle, TraitsTakeTheFamilysOwnFaces) {
  SKTextStyle bold(kFont, 12, kSKTextBold, 0, 1);
  SKTextStyle italic(kFont, 12, kSKTextItalic, 0, 1);
  SKTextStyle plain(kFont, 12, 0, 0, 1);
  // The description itself must ask for the bold or italic face. The width comparison further down
  // shows that the weight also reaches the layout.
  EXPECT_EQ(pango_font_description_get_weight(bold.GetFont()), PANGO_WEIGHT_BOLD);
  EXPECT_EQ(pango_font_description_get_style(bold.GetFont()), PANGO_STYLE_NORMAL);
  EXPECT_EQ(pango_font_description_get_style(italic.GetFont()), PANGO_STYLE_ITALIC);
  EXPECT_EQ(pango_font_description_get_weight(plain.GetFont()), PANGO_WEIGHT_NORMAL);
  // Bold text is wider than plain text of the same size.
  KIVRect b, p;
  int32_t lines;
  SKTextRendering::MeasureString("Wide words", &bold, 0, b, lines);
  SKTextRendering::MeasureString("Wide words", &plain, 0, p, lines);
  EXPECT_GT(b.right, p.right);
}

// A width of 0 sets no limit, so lines break at newlines alone; a positive width wraps the text.
// The box starts at 0, 0, which makes right and bottom its width and height.
TEST(SKTextRendering, Measures) {
  SKTextStyle style(kFont, 12, 0, 0, 1);
  KIVRect one, two, wrapped;
  int32_t oneLines = 0, twoLines = 0, wrappedLines = 0;
  SKTextRendering::MeasureString("A", &style, 0, one, oneLines);
  EXPECT_EQ(oneLines, 1);
  EXPECT_EQ(one.left, 0);
  EXPECT_EQ(one.top, 0);
  EXPECT_GT(one.right, 3);
  EXPECT_LT(one.right, 20);
  EXPECT_GE(one.bottom, 12);
  EXPECT_LT(one.bottom, 24);

  SKTextRendering::MeasureString("A\nB", &style, 0, two, twoLines);
  EXPECT_GE(twoLines, 2);
  EXPECT_GT(two.bottom, one.bottom);

  const std::string text = "the quick brown fox jumps over the lazy dog";
  SKTextRendering::MeasureString(text, &style, 60, wrapped, wrappedLines);
  EXPECT_GT(wrappedLines, 3);
  EXPECT_LE(wrapped.right, 60);
  EXPECT_GT(wrapped.bottom, two.bottom);
}

TEST(SKTextRendering, DrawsOnlyInsideTheBox) {
  // The colour has red in its top byte: 0xFF000000 comes out as the opaque ARGB pixel 0xFFFF0000
  // checked below.
  SKTextStyle style(kFont, 14, 0, 0xFF000000u, 1);
  Canvas canvas(200, 100);
  // y-up box: 20..120 across, 30..70 up from the bottom edge, so Cairo rows 30..70.
  SKTextRendering::RenderString(canvas.cr, "Skarda draws text here", &style, KIVRect(20, 30, 120, 70), false);
  const Canvas::Box ink = canvas.Ink();
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.x0, 20);
  EXPECT_LE(ink.x1, 120);
  EXPECT_GE(ink.y0, 30);
  EXPECT_LE(ink.y1, 70);
  EXPECT_LT(ink.y0, 36);  // from the top of the box downwards
  EXPECT_LT(ink.x0, 24);  // left-aligned

  // Pure red, whatever the premultiplied alpha of the edges.
  bool sawRed = false;
  for (int y = ink.y0; y < ink.y1; ++y)
    for (int x = ink.x0; x < ink.x1; ++x) {
      const uint32_t px = canvas.Pixel(x, y);
      // Edge pixels are partly covered and premultiplied, for example 0x80800000 at about half
      // coverage, so the exact colour is compared at full alpha.
      if (px >> 24 == 0xFF) {
        EXPECT_EQ(px, 0xFFFF0000u);
        sawRed = true;
      }
    }
  // Without this the loop could pass by never meeting a fully covered pixel.
  EXPECT_TRUE(sawRed);
}

TEST(SKTextRendering, ColourBitsEightToFifteenDoNotCount) {
  // The set bits lie where green would be in an ARGB pixel, yet the text must come out black.
  SKTextStyle style(kFont, 20, 0, 0x0000FF00u, 1);
  Canvas canvas(100, 40);
  SKTextRendering::RenderString(canvas.cr, "Ink", &style, KIVRect(0, 0, 100, 40), false);
  ASSERT_FALSE(canvas.Ink().Empty());
  // Alpha is masked off. Untouched pixels are 0 as well, which is why ink is required first.
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) ASSERT_EQ(canvas.Pixel(x, y) & 0xFFFFFFu, 0u);
}

TEST(SKTextRendering, CentresLines) {
  SKTextStyle style(kFont, 12, 0, 0, 1);
  Canvas canvas(300, 40);
  SKTextRendering::RenderString(canvas.cr, "centre", &style, KIVRect(0, 0, 300, 40), true);
  const Canvas::Box ink = canvas.Ink();
  ASSERT_FALSE(ink.Empty());
  // Compares the left margin with the right one: ink from 130 to 170 on 300 pixels leaves 130 on
  // both sides. The tolerance allows for the glyphs' own side bearings.
  EXPECT_NEAR(ink.x0, canvas.Width() - ink.x1, 3);
}

TEST(SKTextRendering, DrawsOnlyWholeLines) {
  SKTextStyle style(kFont, 12, 0, 0, 1);
  KIVRect oneLine;
  int32_t lines;
  SKTextRendering::MeasureString("Ag", &style, 0, oneLine, lines);
  const int lineHeight = oneLine.bottom;
  // Room for one and a half lines of three.
  const int boxHeight = lineHeight * 3 / 2;
  Canvas canvas(200, 100);
  SKTextRendering::RenderString(canvas.cr, "Ag\nAg\nAg", &style, KIVRect(0, 100 - boxHeight, 200, 100), false);
  const Canvas::Box ink = canvas.Ink();
  ASSERT_FALSE(ink.Empty());
  EXPECT_LE(ink.y1, lineHeight + 1);
}

TEST(SKTextRendering, TextFitsTheBoxItWasMeasuredFor) {
  SKTextStyle style(kFont, 13, kSKTextItalic, 0, 1);
  const std::string text = "Caption under the photo, by the desk";
  KIVRect measured;
  int32_t lines;
  SKTextRendering::MeasureString(text, &style, 0, measured, lines);
  // Needed for the comparison below, which relies on the text staying on one line in the tight box
  // as well.
  ASSERT_EQ(lines, 1);
  Canvas exact(400, 60), roomy(400, 60);
  // Both boxes have their top at 60, the canvas height, so the text starts at row 0 in each. They
  // differ in how much room is left to the right and below.
  SKTextRendering::RenderString(exact.cr, text, &style, KIVRect(0, 60 - measured.bottom, measured.right, 60), false);
  SKTextRendering::RenderString(roomy.cr, text, &style, KIVRect(0, 0, 400, 60), false);
  cairo_surface_flush(exact.surface);
  cairo_surface_flush(roomy.surface);
  const size_t bytes = size_t(cairo_image_surface_get_stride(exact.surface)) * 60;
  // The length is passed explicitly because the pixel data is full of zero bytes, which would end
  // a C string at once.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cairo_image_surface_get_data(exact.surface)), bytes),
            std::string(reinterpret_cast<char*>(cairo_image_surface_get_data(roomy.surface)), bytes));
}

TEST(SKTextRendering, OtherTargetsNeedTheirHeight) {
  SKTextStyle style(kFont, 12, 0, 0, 1);
  // Null extents make the recording surface unbounded. It has no height from which to turn y-up
  // boxes into Cairo's rows.
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  cairo_t* cr = cairo_create(recording);
  SKTextRendering::RenderString(cr, "no height", &style, KIVRect(0, 0, 100, 40), false);
  double x0, y0, w, h;
  cairo_recording_surface_ink_extents(recording, &x0, &y0, &w, &h);
  // Without a height the call draws nothing, rather than putting the text at a guessed position.
  EXPECT_EQ(w, 0);
  // The last argument supplies the height, and the ink then has to lie within 0 to 40.
  SKTextRendering::RenderString(cr, "with height", &style, KIVRect(0, 0, 100, 40), false, 40);
  cairo_recording_surface_ink_extents(recording, &x0, &y0, &w, &h);
  EXPECT_GT(w, 0);
  EXPECT_GE(y0, 0);
  EXPECT_LE(y0 + h, 40);
  cairo_destroy(cr);
  cairo_surface_destroy(recording);
}

}  // namespace
