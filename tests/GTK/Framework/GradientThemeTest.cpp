#include "Source_GTK/Framework/SKGradientTheme.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GradientTheme, LightRoleTable) {
  struct Case {
    const char* role;
    size_t stop;
    SKColor expected;
  };
  const Case cases[] = {
      {"disabledSliderTrackColor", 0, {0.318, 0.318, 0.318, 0.4}},
      {"sliderTrackColor", 0, {0.58, 0.58, 0.58, 1}},
      {"disabledKnobColor", 3, {0.139, 0.147, 0.167, 1}},  // the darkest four-stop fill
      {"tableBackgroundColor", 0, {0, 0, 0, 0}},
      {"tableHeaderCellBorderColor", 0, {0.26, 0.26, 0.26, 0}},
      {"scrollerArrowNormalGradient", 1, {0.51, 0.51, 0.51, 0.5}},
      {"disabledNormalComplexGradient", 0, {0.324, 0.331, 0.347, 0.4}},
      {"pushedComplexGradient", 0, {0.524, 0.531, 0.547, 1}},
      {"selectionHighlightInActiveColor", 0, {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}},
      {"strokeColor", 0, {0.14, 0.14, 0.14, 0.7}},
  };
  for (const Case& c : cases) {
    const SKHUDRole* role = SKGradientTheme::Role(c.role);
    ASSERT_NE(role, nullptr) << c.role;
    ASSERT_GT(role->colors.size(), c.stop) << c.role;
    const SKColor& got = role->colors[c.stop];
    EXPECT_NEAR(got.red, c.expected.red, 1e-9) << c.role;
    EXPECT_NEAR(got.green, c.expected.green, 1e-9) << c.role;
    EXPECT_NEAR(got.blue, c.expected.blue, 1e-9) << c.role;
    EXPECT_NEAR(got.alpha, c.expected.alpha, 1e-9) << c.role;
  }
  const SKHUDRole* knob = SKGradientTheme::Role("knobColor");
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(SKGradientTheme::Locations(*knob), (std::vector<double>{0.0, 0.5, 0.5, 1.0}));
  const SKHUDRole* shadow = SKGradientTheme::Role("dropShadow");
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->number, 2);
  EXPECT_EQ(shadow->offsetY, -1.5);
  EXPECT_EQ(SKGradientTheme::Role("disabledAlphaValue")->number, 0.4);
  EXPECT_EQ(SKGradientTheme::Role("noSuchRole"), nullptr);

  SKGradientTheme theme;
  EXPECT_EQ(theme.ScrollerKnobGradient().start, (SKColor{0.62, 0.62, 0.62, 1}));
  EXPECT_EQ(theme.AlternatingRowColors().size(), 2u);
  EXPECT_NE(SKGradientTheme::BuildHUDCSS().find(".sk-hud scale trough:disabled { background-color: rgba(81,81,81,0.400); }"),
            std::string::npos);
}

TEST(GradientTheme, RegisteredOnlyInTheLightLook) {
  SKThemeRegistry::Clear();
  SKGradientThemeRegisterAtStartup(false);
  EXPECT_EQ(SKThemeRegistry::Lookup(SKThemeRegistry::kDefaultKey), nullptr);
  SKGradientThemeRegisterAtStartup(true);
  EXPECT_NE(dynamic_cast<SKGradientTheme*>(SKThemeRegistry::Lookup(SKThemeRegistry::kDefaultKey)), nullptr);
  SKThemeRegistry::Clear();
}

}  // namespace
