// The light look of the HUD controls: every colour role of the control set as one
// data table, the roles the themed views ask for by name, and the CSS that carries
// the table to the widgets of style class "sk-hud"; the dark look's table beside it. Registered at start-up under the
// HUD controls' default key when the light look is on. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "Source_GTK/Framework/SKTheme.h"

// One role's value: a colour (one stop), a two-colour gradient, a four-stop glossy
// gradient (stops at 0, 0.5, 0.5 and 1), a shadow (colour, blur, offset) or a number.
struct SKHUDRole {
  enum Kind { kColor, kGradient, kShadow, kNumber };
  const char* name = "";
  Kind kind = kColor;
  std::vector<SKColor> colors;
  double number = 0;  // kNumber, and the blur of kShadow
  double offsetX = 0, offsetY = 0;
};

// The style class of a HUD control bound to the "SKTheme" key rather than to the
// HUD controls' default theme.
inline constexpr const char* kSKThemeKeyedClass = "sk-hud-sktheme";

class SKGradientTheme : public SKTheme {
 public:
  SKGradientTheme();

  // Every role of the light look, in the control set's order.
  static const std::vector<SKHUDRole>& Roles();
  // The role of that name; null for an unknown name.
  static const SKHUDRole* Role(const std::string& name);
  // The locations of a gradient role's colours.
  static std::vector<double> Locations(const SKHUDRole& role);

  SKColor ScrollerStroke() const override;
  SKGradient ScrollerKnobGradient() const override;
  SKGradient ScrollerTrackGradient() const override;
  SKGradient ScrollerArrowNormalGradient() const override;
  SKGradient ScrollerArrowPushedGradient() const override;
  double ScrollerAlphaValue() const override;
  SKColor TextFillColor() const override;
  SKColor SelectionHighlightColor(bool active) const override;
  SKColor SelectionTextColor(bool active) const override;
  SKColor PlaceholderTextColor() const override;
  std::vector<SKColor> AlternatingRowColors() const override;
  SKGradient TableHeaderFill() const override;

  // The dark look's HUD values: the control set's own default theme, by the same
  // role names.
  static const std::vector<SKHUDRole>& DarkRoles();
  static const SKHUDRole* DarkRole(const std::string& name);
  // The role in the look the registered "SKTheme" shows (the light look without one).
  static const SKHUDRole* RoleOfShownLook(const std::string& name);

  // CSS for the HUD controls (".sk-hud") of a look, from its role table.
  static std::string BuildHUDCSS(bool useLightUITheme = true);
};

// Start-up: in the light look register an SKGradientTheme under the HUD controls'
// default key (kept for the life of the process); the dark look keeps that key's
// own theme.
void SKGradientThemeRegisterAtStartup(bool useLightUITheme);
