/*
 * Checks the colour tables of the light and dark HUD looks, the CSS built from them, and finally
 * the pixels that real controls show. ExpectRoles compares table entries directly, while RoleGreen
 * works out what a gradient should look like at a given height, so that it can be compared with a
 * painted control. The theme registry is shared by the whole process, so the tests that fill it
 * clear it first and again at the end. The on-screen check registers the themes, applies the look,
 * builds and skins a window, and only then reads pixels.
 */
#include "Source_GTK/Framework/SKGradientTheme.h"

#include <gtest/gtest.h>
#include <gtkmm/togglebutton.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "ControlTestSupport.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CButton.h"
#include "Source_GTK/Framework/CComboBox.h"
#include "Source_GTK/Framework/CEdit.h"
#include "Source_GTK/Framework/CSliderCtrl.h"
#include "Source_GTK/Framework/CStatic.h"

namespace {

// One stop of a role: its colour in a look's table.
struct RoleCase {
  const char* role;
  // Zero-based index into the role's colours, so 3 is the last stop of a four-stop gradient.
  size_t stop;
  SKColor expected;
};

// A failed ASSERT leaves only this helper: the remaining cases are skipped, but the calling test
// carries on with its own checks.
void ExpectRoles(bool light, std::initializer_list<RoleCase> cases) {
  for (const RoleCase& c : cases) {
    const SKHUDRole* role = light ? SKGradientTheme::Role(c.role) : SKGradientTheme::DarkRole(c.role);
    ASSERT_NE(role, nullptr) << c.role;
    // Guards the indexing below; a role with fewer stops fails here instead of being read past its
    // end.
    ASSERT_GT(role->colors.size(), c.stop) << c.role;
    const SKColor& got = role->colors[c.stop];
    // The tolerance absorbs floating-point rounding only; one step of an 8-bit channel is about
    // 0.004.
    EXPECT_NEAR(got.red, c.expected.red, 1e-9) << c.role;
    EXPECT_NEAR(got.green, c.expected.green, 1e-9) << c.role;
    EXPECT_NEAR(got.blue, c.expected.blue, 1e-9) << c.role;
    EXPECT_NEAR(got.alpha, c.expected.alpha, 1e-9) << c.role;
  }
}

TEST(GradientTheme, LightRoleTable) {
  ExpectRoles(true, {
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
  });
  const SKHUDRole* knob = SKGradientTheme::Role("knobColor");
  ASSERT_NE(knob, nullptr);
  // The repeated 0.5 puts two colours at the same height, which gives the knob a hard edge halfway
  // down instead of a smooth blend.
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
  // Follows the first case of the table into the style sheet: 0.318 times 255 is 81.09, written as
  // 81, and alpha keeps three decimals.
  EXPECT_NE(SKGradientTheme::BuildHUDCSS().find(".sk-hud scale trough:disabled { background-color: rgba(81,81,81,0.400); }"),
            std::string::npos);
}

// The dark look's controls follow the program's own theme where it answers a role,
// the dark text colours, the dark complex-control fills; other roles as in the light look.
TEST(GradientTheme, DarkRoleTable) {
  ExpectRoles(false, {
      {"scrollerStroke", 0, {0.2, 0.2, 0.2, 1}},
      {"scrollerTrackGradient", 1, {0.7, 0.7, 0.7, 0.75}},
      {"textFillColor", 0, {0.224, 0.224, 0.224, 0.95}},
      {"selectionTextActiveColor", 0, {0.9, 0.9, 0.9, 1}},
      {"cellAlternatingRowColors", 1, {0.15, 0.15, 0.15, 0.8}},
      {"textColor", 0, {0.9, 0.9, 0.9, 1}},
      {"disabledTextColor", 0, {0.3, 0.3, 0.3, 1}},
      {"normalGradient", 3, {0.139, 0.147, 0.167, 1}},
      {"pushedGradient", 0, {0.524, 0.531, 0.547, 1}},
      {"disabledSliderTrackColor", 0, {0.318, 0.318, 0.318, 0.4}},
  });
  // Equal sizes guard against a role being added to one look's table alone.
  EXPECT_EQ(SKGradientTheme::DarkRoles().size(), SKGradientTheme::Roles().size());
  // 0.324, 0.331 and 0.347 times 255 round to 83, 84 and 88, the same fill colour as the light
  // look's disabled complex gradient, but fully opaque.
  EXPECT_NE(SKGradientTheme::BuildHUDCSS(false).find("button.sk-hud, .sk-hud button { background-image: linear-gradient("
                                                     "to bottom, rgba(83,84,88,1.000) 0%"),
            std::string::npos);
}

TEST(GradientTheme, RegisteredOnlyInTheLightLook) {
  // Starts from an empty registry, as an entry left by an earlier test would spoil the null check.
  SKThemeRegistry::Clear();
  SKGradientThemeRegisterAtStartup(false);
  EXPECT_EQ(SKThemeRegistry::Lookup(SKThemeRegistry::kDefaultKey), nullptr);
  SKGradientThemeRegisterAtStartup(true);
  EXPECT_NE(dynamic_cast<SKGradientTheme*>(SKThemeRegistry::Lookup(SKThemeRegistry::kDefaultKey)), nullptr);
  SKThemeRegistry::Clear();
}

// The grey (0–255) of a role's colour at `at` (0 top, 1 bottom) of its gradient,
// in the light or the dark look's table.
int RoleGreen(bool light, const char* name, double at) {
  // Only the green channel is used, to match sktest::ShownGreen. With stops at 0, 0.5, 0.5 and 1,
  // a height of 0.3 falls in the first segment at t = 0.6, so the result is the first green plus
  // 0.6 of the difference to the second.
  const SKHUDRole* role = light ? SKGradientTheme::Role(name) : SKGradientTheme::DarkRole(name);
  // -1 lies outside the 0 to 255 range and marks a role that is missing or has no colours.
  if (!role || role->colors.empty()) return -1;
  const std::vector<double> stops = SKGradientTheme::Locations(*role);
  // The last colour is the answer when no segment contains the height, which includes a role with
  // a single colour.
  double green = role->colors.back().green;
  for (size_t i = 0; i + 1 < role->colors.size(); ++i) {
    // Segments of zero width, such as 0.5 to 0.5, are skipped to avoid dividing by zero. At
    // exactly 0.5 the segment above the edge is used, since it comes first.
    if (at < stops[i] || at > stops[i + 1] || stops[i + 1] <= stops[i]) continue;
    const double t = (at - stops[i]) / (stops[i + 1] - stops[i]);
    green = role->colors[i].green + t * (role->colors[i + 1].green - role->colors[i].green);
    break;
  }
  if (role->colors.size() == 1) green = role->colors.front().green;
  return static_cast<int>(std::lround(green * 255));
}

// Each HUD control kind carries the class on itself; in each look every one of
// them shows that look's values on screen, not the toolkit's own.
void ExpectEveryHUDControlShowsTheLook(bool light) {
  // These tests have no GtkReady fixture, so GTK is started here before any widget exists.
  sktest::EnsureGtk();
  // The order matters: old entries go first, both themes are registered for this look, and then
  // the look is applied, all before the controls are created.
  SKThemeRegistry::Clear();
  SKThemeRegisterAtStartup(light);
  SKGradientThemeRegisterAtStartup(light);
  ASSERT_TRUE(SKThemeApplyStoredLook(light));

  // Declared before the control objects, so it outlives them when the function returns.
  sktest::ControlHost host(true);
  constexpr uint32_t kVisible = kControlStyleVisible;
  CButton push;
  push.Create("Push", BS_PUSHBUTTON | kVisible, {10, 10, 109, 31}, &host.wnd, 1);
  auto* toggle = Gtk::manage(new Gtk::ToggleButton("Toggle"));
  // This is a plain GTK toggle with no wrapper class around it, so it gets the HUD class by hand.
  toggle->get_style_context()->add_class(kHUDControlClass);
  // Same size as the push button, whose inclusive rectangle 10 to 109 by 10 to 31 is 100 by 22
  // points.
  toggle->set_size_request(100, 22);
  toggle->set_active(true);
  host.fixed.put(*toggle, 10, 50);
  toggle->show();
  CSliderCtrl slider;
  slider.Create(kVisible, {10, 90, 209, 111}, &host.wnd, 2);
  CEdit field;
  field.CreateEx(0, nullptr, "HHHH HHHH", kVisible, {10, 130, 209, 151}, &host.wnd, 3);
  CProgressCtrl bar;
  bar.Create(kVisible, {10, 170, 209, 191}, &host.wnd, 4);
  CComboBox popup;
  popup.Create(kVisible, {10, 210, 209, 231}, &host.wnd, 5);
  popup.AddString("One");
  // Skinned like the search panel, whose field also carries the skin's class.
  SKTheme::skinWindow(*host.window);
  host.Show();
  // Selects the whole text, -1 meaning up to the end, so the selected-text case below has
  // something to read.
  if (auto* entry = dynamic_cast<Gtk::Entry*>(field.GetNativeObject().AsWidget())) entry->select_region(0, -1);
  sktest::PumpEvents(150);
  // Whether the test window gets the focus depends on the desktop. GTK marks unfocused windows as
  // backdrop, and the expected selection colour is chosen to suit. It is read after pumping, once
  // the focus state has had time to settle.
  const bool active = !(field.GetNativeObject().AsWidget()->get_state_flags() & Gtk::STATE_FLAG_BACKDROP);

  struct Case {
    const char* kind;
    Gtk::Widget* widget;
    double x, y;  // fractions of the widget's size
    int expected;
    // kTrack: a thin line across the control, read on its darkest row at x;
    // kText: the selected text, read along row y at its point farthest from the field's fill.
    enum { kPoint, kTrack, kText } read;
  };
  const int fill = RoleGreen(light, "textFillColor", 0);
  // The gradient cases ask RoleGreen for the same height they read from the screen, 0.3. On a 100
  // by 22 button the point is column 6, row 6, near the left edge and clear of a centred label.
  const Case cases[] = {
      {"push button", push.GetNativeObject().AsWidget(), 0.06, 0.3, RoleGreen(light, "normalGradient", 0.3),
       Case::kPoint},
      {"toggle, on", toggle, 0.06, 0.3, RoleGreen(light, "pushedGradient", 0.3), Case::kPoint},
      {"slider track", slider.GetNativeObject().AsWidget(), 0.8, 0.5, RoleGreen(light, "sliderTrackColor", 0),
       Case::kTrack},
      {"text field", field.GetNativeObject().AsWidget(), 0.8, 0.5, RoleGreen(light, "textFillColor", 0), Case::kPoint},
      {"text field, selected text", field.GetNativeObject().AsWidget(), 0, 0.5,
       RoleGreen(light, active ? "selectionTextActiveColor" : "selectionTextInActiveColor", 0), Case::kText},
      {"progress track", bar.GetNativeObject().AsWidget(), 0.8, 0.5, RoleGreen(light, "progressTrackGradient", 0.25),
       Case::kTrack},
      {"pop-up", popup.GetNativeObject().AsWidget(), 0.06, 0.3, RoleGreen(light, "normalGradient", 0.3), Case::kPoint},
  };
  // A loaded machine may not have painted the window yet: no grey of either look is black.
  sktest::PumpUntil([&] {
    // Only plain points are polled, because the other two kinds need a search to find their pixel.
    // A null widget is passed over here so that the ASSERT below can report it by name.
    for (const Case& c : cases)
      if (c.read == Case::kPoint && c.widget &&
          sktest::ShownGreen(*c.widget, static_cast<int>(c.x * c.widget->get_allocated_width()),
                             static_cast<int>(c.y * c.widget->get_allocated_height())) <= 0)
        return false;
    return true;
  }, 10);
  for (const Case& c : cases) {
    ASSERT_NE(c.widget, nullptr) << c.kind;
    EXPECT_TRUE(sktest::HasClass(c.widget, kHUDControlClass)) << c.kind;
    const int w = c.widget->get_allocated_width(), h = c.widget->get_allocated_height();
    int x = static_cast<int>(c.x * w), y = static_cast<int>(c.y * h);
    // Tracks are thinner than their widgets, so the middle row may miss them. The scan moves y to
    // the darkest row in this column, which relies on the track being darker than what surrounds
    // it.
    if (c.read == Case::kTrack)
      for (int row = 0; row < h; ++row)
        if (sktest::ShownGreen(*c.widget, x, row) < sktest::ShownGreen(*c.widget, x, y)) y = row;
    // Tries columns from 4 up to half the width and keeps the one whose green differs most from
    // the field's fill. The absolute difference makes this work for text lighter or darker than
    // the fill.
    if (c.read == Case::kText)
      for (int column = 4; column < w / 2; ++column)
        if (std::abs(sktest::ShownGreen(*c.widget, column, y) - fill) >
            std::abs(sktest::ShownGreen(*c.widget, x, y) - fill))
          x = column;
    const int shown = sktest::ShownGreen(*c.widget, x, y);
    // Glyph edges are smoothed into the selection, so thin strokes never reach the full colour.
    const int within = c.read == Case::kText ? 24 : 4;
    // The message carries the pixel and its position, since both may have been moved by the
    // searches above.
    EXPECT_LE(std::abs(shown - c.expected), within) << c.kind << " shows " << shown << " at " << x << "," << y
                                              << ", the " << (light ? "light" : "dark") << " look gives "
                                              << c.expected;
  }
  // Leaves no theme behind for tests that expect an empty registry.
  SKThemeRegistry::Clear();
}

TEST(GradientTheme, EveryHUDControlShowsTheLightLook) { ExpectEveryHUDControlShowsTheLook(true); }

// Runs in the same process as the light variant, so it also depends on the helper replacing the
// previously applied look.
TEST(GradientTheme, EveryHUDControlShowsTheDarkLook) { ExpectEveryHUDControlShowsTheLook(false); }

}  // namespace
