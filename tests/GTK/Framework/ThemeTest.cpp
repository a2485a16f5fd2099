/*
 * Checks the colour table behind SKTheme in its light look (true) and dark look (false), first on
 * themes built on the spot and then through the registered theme that the static lookup reads.
 * Registration is shared state, so a test that needs it registers first and the fixture empties
 * the registry afterwards. The last test draws a selection into a cairo image and reads its pixels
 * back.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include "Source_GTK/Framework/SKTheme.h"

namespace {

class ThemeTest : public testing::Test {
 protected:
  // Without this a theme registered by one test would stay for the next, and the check that
  // ColorFor finds nothing before registration would depend on test order.
  void TearDown() override { SKThemeRegistry::Clear(); }
};

// The size is pinned, so adding or dropping a colour name means changing 64 too. Names match by
// exact case: "windowbackground" misses although "WindowBackground" exists.
TEST_F(ThemeTest, TableHasItsNamesAndNoOthers) {
  SKTheme theme(true);
  std::vector<std::string> names = theme.ColorNames();
  EXPECT_EQ(names.size(), 64u);
  EXPECT_EQ(theme.CachedColorFor("NoSuchColour"), nullptr);
  EXPECT_EQ(theme.CachedColorFor("windowbackground"), nullptr);
}

TEST_F(ThemeTest, LooksDifferWhereTheTableSays) {
  struct Row {
    const char* name;
    SKColor light;
    SKColor dark;
  } rows[] = {
      {"TextViewText", {0, 0, 0, 1}, {0.9, 0.9, 0.9, 1}},
      {"TextViewTextDarkUI", {0.9, 0.9, 0.9, 1}, {0.9, 0.9, 0.9, 1}},
      {"WindowBackground", {0.78, 0.78, 0.78, 1}, {0.17, 0.17, 0.17, 1}},
      {"LabelText", {0.1, 0.1, 0.1, 1}, {0.77, 0.77, 0.77, 1}},
      {"Synonym", {0, 0.5, 0, 1}, {0, 1, 0, 1}},
      {"TitleShade", {0.25, 0.25, 0.25, 0.5}, {0.25, 0.25, 0.25, 0.5}},
      {"TextViewFrameGradientStart", {0.2, 0.2, 0.2, 0.7}, {0.61, 0.61, 0.61, 1}},
      {"SelectedNonKeyRowPath", {98 / 255.0, 98 / 255.0, 98 / 255.0, 1}, {98 / 255.0, 98 / 255.0, 98 / 255.0, 1}},
  };
  SKTheme theme(true);
  for (const Row& row : rows) {
    // Stops at a missing name before the next line dereferences the result.
    ASSERT_NE(theme.CachedColorFor(row.name), nullptr) << row.name;
    EXPECT_EQ(*theme.CachedColorFor(row.name), row.light) << row.name;
  }
  // Switches the same object to the dark look. Colours are looked up again afterwards, not kept
  // across the rebuild.
  theme.RebuildColorCache(false);
  for (const Row& row : rows) EXPECT_EQ(*theme.CachedColorFor(row.name), row.dark) << row.name;
}

TEST_F(ThemeTest, ColorForGoesThroughTheRegisteredTheme) {
  EXPECT_EQ(SKTheme::ColorFor("WindowBackground"), nullptr);
  SKThemeRegisterAtStartup(true);
  ASSERT_NE(SKTheme::ColorFor("WindowBackground"), nullptr);
  EXPECT_DOUBLE_EQ(SKTheme::ColorFor("WindowBackground")->red, 0.78);
  EXPECT_EQ(SKTheme::ColorFor("Nope"), nullptr);
  // The stored look arrives after the settings are read.
  EXPECT_TRUE(SKThemeApplyStoredLook(false));
  EXPECT_DOUBLE_EQ(SKTheme::ColorFor("WindowBackground")->red, 0.17);
  // 77 is 0x4D, so the packed value is 0x4D4D004D: the grey level sits in the top two bytes and
  // the lowest one, and bits 8 to 15 stay zero.
  EXPECT_EQ(ThemeHistogramBackgroundPacked(), (77u << 24) | (77u << 16) | 77u);
}

TEST_F(ThemeTest, BrowserRowColours) {
  SKThemeRegisterAtStartup(true);
  EXPECT_EQ(ThemeBrowserRowColor(9), 0x50500050u);
  // Zero means no colour here: argument 8 gets one only once the dark look is applied.
  EXPECT_EQ(ThemeBrowserRowColor(8), 0u);
  SKThemeApplyStoredLook(false);
  EXPECT_EQ(ThemeBrowserRowColor(9), 0x80800080u);
  EXPECT_EQ(ThemeBrowserRowColor(8), 0xC0C000C0u);
  EXPECT_EQ(ThemeBrowserRowColor(1), 0u);
}

TEST_F(ThemeTest, HudRoles) {
  SKTheme theme(false);
  EXPECT_DOUBLE_EQ(theme.ScrollerAlphaValue(), 0.5);
  EXPECT_EQ(theme.ScrollerArrowPushedGradient().start, (SKColor{0.6, 0.6, 0.6, 0.5}));
  // Compared with table entries instead of literal numbers, so a changed colour in the table does
  // not break these role checks.
  EXPECT_EQ(theme.SelectionHighlightColor(true), *theme.CachedColorFor("SelectedTextViewBackground"));
  EXPECT_EQ(theme.SelectionHighlightColor(false), *theme.CachedColorFor("SelectedNonKeyTextViewBackground"));
  EXPECT_EQ(theme.PlaceholderTextColor(), *theme.CachedColorFor("TextViewText"));
  EXPECT_EQ(theme.AlternatingRowColors().size(), 2u);
}

TEST_F(ThemeTest, CssCarriesTheColoursInTheCLocale) {
  SKTheme theme(true);
  std::string css = theme.BuildCSS();
  // 0.78 * 255 is 198.9, written as 199. The alpha needs a decimal point, since CSS would take a
  // comma for another argument.
  EXPECT_NE(css.find(".sk-window { background-color: rgba(199,199,199,1.000); }"), std::string::npos) << css;
}

// Selection 3-5, clip over rows 4-9: rows 4 and 5, each its own shape.
TEST_F(ThemeTest, HighlightDrawsSelectedRowsInsideTheClip) {
  SKThemeRegisterAtStartup(true);
  std::vector<SKRowRect> rows;
  // Row i covers y from 20 * i, so row 4 starts at 80, exactly where the clip begins.
  for (int i = 0; i < 12; ++i) rows.push_back({i, 0, i * 20.0, 100, 20});
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 240);
  cairo_t* cr = cairo_create(surface);
  int drawn = ThemeHighlightSelection(cr, rows, {3, 4, 5}, 0, 80, 100, 120, true);
  EXPECT_EQ(drawn, 2);
  cairo_surface_flush(surface);
  auto pixel = [&](int x, int y) {
    auto* data = cairo_image_surface_get_data(surface);
    // The top byte of an RGB24 pixel is unused, so it is masked off. A new image starts out black,
    // which makes 0 mean untouched.
    return *reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4) & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(50, 70), 0u);   // row 3 is outside the clip
  EXPECT_NE(pixel(50, 90), 0u);   // row 4
  EXPECT_NE(pixel(50, 110), 0u);  // row 5
  EXPECT_EQ(pixel(50, 100), 0u);  // the gap between the two shapes
  EXPECT_EQ(pixel(50, 130), 0u);  // row 6 is not selected
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace
