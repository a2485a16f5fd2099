/*
 * Keeps the colours of the HUD controls in tables of named roles and serves them two ways: as
 * answers to the SKTheme overrides and as CSS text. The light table is written out by hand; the
 * dark one is a copy of it with selected roles replaced, many of them by what a plain SKTheme
 * answers. Each table is built on first use and then only read. A name that is not found yields a
 * default colour, a default gradient or "none" instead of an error, so a misspelt role shows up
 * only on screen.
 */
#include "Source_GTK/Framework/SKGradientTheme.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "Foundation/StringUtils.h"

namespace {

constexpr double kAlpha = 1.0;          // the alpha value role
constexpr double kDisabledAlpha = 0.4;  // the disabled alpha value role
constexpr double kScrollerAlpha = 0.5;
// The system's named greys.
constexpr double kDarkGray = 1.0 / 3.0;
constexpr double kGray = 0.5;

SKColor G(double level, double alpha = kAlpha) { return {level, level, level, alpha}; }
SKColor C(double r, double g, double b, double alpha = kAlpha) { return {r, g, b, alpha}; }

// These four helpers fill SKHUDRole by position, so they depend on the order of its fields: the
// fourth value is the number, which for a shadow holds the blur, and the last two are the offsets.
SKHUDRole Color(const char* name, SKColor c) { return {name, SKHUDRole::kColor, {c}}; }
SKHUDRole Gradient(const char* name, std::vector<SKColor> colors) {
  return {name, SKHUDRole::kGradient, std::move(colors)};
}
SKHUDRole Shadow(const char* name, SKColor c, double blur, double dx, double dy) {
  return {name, SKHUDRole::kShadow, {c}, blur, dx, dy};
}
SKHUDRole Number(const char* name, double value) { return {name, SKHUDRole::kNumber, {}, value}; }

// Works on its own copy, so the shared stop lists below keep their alpha. The alpha is replaced,
// not multiplied.
std::vector<SKColor> WithAlpha(std::vector<SKColor> colors, double alpha) {
  for (SKColor& c : colors) c.alpha = alpha;
  return colors;
}

// Four stops make a glossy fill: Locations puts the second and third both at 0.5, so the colour
// jumps halfway down, here from 0.445 to 0.406 in red. The list is shared by knob and button roles
// of both tables, so an edit reaches all of them.
const std::vector<SKColor> kKnobHighlighted = {C(0.524, 0.531, 0.547), C(0.445, 0.453, 0.469),
                                               C(0.406, 0.414, 0.433), C(0.339, 0.347, 0.367)};
// Each channel is 0.2 below its counterpart in the highlighted list, for example 0.324 against
// 0.524. Despite the name it also fills the dark table's normal button.
const std::vector<SKColor> kKnobDisabled = {C(0.324, 0.331, 0.347), C(0.245, 0.253, 0.269),
                                            C(0.206, 0.214, 0.233), C(0.139, 0.147, 0.167)};

// The names are the keys that the CSS, the theme's overrides and the dark table look up, so
// renaming a role means changing those strings too. The number of colours matters as well:
// Locations knows layouts for two and four stops, and Two needs at least two.
std::vector<SKHUDRole> BuildRoles() {
  return {
      Color("scrollerStroke", G(0.38)),
      Color("scrollerCorner", G(0.55)),
      Gradient("scrollerKnobGradient", {G(0.62), G(0.5)}),
      Gradient("scrollerTrackGradient", {G(0.66), G(0.85)}),
      Gradient("scrollerArrowNormalGradient", {G(0.61, kScrollerAlpha), G(0.51, kScrollerAlpha)}),
      Gradient("scrollerArrowPushedGradient", {G(0.41, kScrollerAlpha), G(0.31, kScrollerAlpha)}),
      Number("scrollerAlphaValue", kScrollerAlpha),
      Color("sliderTrackColor", G(0.58, kAlpha)),
      Color("disabledSliderTrackColor", G(0.318, kDisabledAlpha)),
      Gradient("knobColor", {G(1.0), G(0.85), G(0.8), G(0.7)}),
      Gradient("highlightKnobColor", kKnobHighlighted),
      Gradient("disabledKnobColor", kKnobDisabled),
      Color("textFillColor", G(1.0)),
      Color("selectionHighlightActiveColor", C(0.23, 0.35, 0.47)),
      Color("selectionHighlightInActiveColor", G(kDarkGray)),
      Color("selectionTextActiveColor", G(0.0)),
      Color("selectionTextInActiveColor", G(0.2)),
      Color("placeholderTextColor", G(kGray)),
      Gradient("progressTrackGradient", {G(0.7), G(0.78)}),
      Color("tokenFillNormal", C(0.249, 0.261, 0.288)),
      Color("tokenFillHighlight", C(0.449, 0.461, 0.488)),
      Color("tokenBorder", G(1.0)),
      Color("tokenTextColor", G(1.0)),
      Color("cellHighlightColor", C(0.561, 0.561, 0.588)),
      Gradient("cellAlternatingRowColors", {G(0.96), G(0.89)}),
      Color("cellSelectedTextColor", G(1.0)),
      Color("cellEditingFillColor", G(0.141, kAlpha)),
      Color("tableBackgroundColor", C(0, 0, 0, 0)),
      Color("tableHeaderCellBorderColor", G(0.26, 0)),
      Gradient("tableHeaderCellNormalFill", {C(0.951, 0.951, 0.955), G(0.818)}),
      Gradient("tableHeaderCellPushedFill", {C(0.451, 0.451, 0.455), G(0.318)}),
      Gradient("tableHeaderCellSelectedFill", {C(0.651, 0.651, 0.655), G(0.518)}),
      Gradient("normalGradient", {G(0.91), G(0.86), G(0.82), G(0.78)}),
      Gradient("disabledNormalGradient", {G(0.81, kDisabledAlpha), G(0.618, kDisabledAlpha)}),
      Gradient("pushedGradient", {C(0.624, 0.631, 0.647), C(0.545, 0.553, 0.569), C(0.506, 0.514, 0.533),
                                  C(0.439, 0.447, 0.467)}),
      Gradient("highlightGradient", kKnobHighlighted),
      Gradient("normalComplexGradient", kKnobDisabled),
      Gradient("disabledNormalComplexGradient", WithAlpha(kKnobDisabled, kDisabledAlpha)),
      Gradient("pushedComplexGradient", kKnobHighlighted),
      Gradient("highlightComplexGradient", kKnobHighlighted),
      Color("normalSolidFill", G(0.141, kAlpha)),
      Color("disabledNormalSolidFill", G(0.141, kDisabledAlpha)),
      Color("pushedSolidFill", G(0.941, kAlpha)),
      Color("highlightSolidFill", G(0.941, kAlpha)),
      Color("strokeColor", G(0.14, 0.7)),
      Color("disabledStrokeColor", G(0.5, kDisabledAlpha)),
      Color("darkStrokeColor", G(0.07, 0.5)),
      Color("textColor", G(0.0)),
      Color("disabledTextColor", G(0.2)),
      Shadow("dropShadow", G(0.01), 2, 0, -1.5),
      Shadow("focusRing", G(0.2), 3, 0, 0),
      Number("alphaValue", kAlpha),
      Number("disabledAlphaValue", kDisabledAlpha),
  };
}

// The dark look keeps the control set's own default theme. Its values are ours: where
// the program's theme answers a role itself (scrollers, text fill, selection,
// placeholder, alternating rows, header fill) the control takes that answer, so a
// HUD control matches the views around it; text takes the dark look's text colours;
// a control's face takes the light table's complex-control fills, which are dark;
// tracks lie darker than the window; everything else keeps the light table's value.
std::vector<SKHUDRole> BuildDarkRoles() {
  // A plain SKTheme built with false, so the calls below get the base class's answers and not the
  // overrides of SKGradientTheme, which read the light table. It lives only for this function; its
  // values are copied into the roles.
  const SKTheme own(false);
  // CachedColorFor may answer null; the role then gets a default SKColor and still replaces the
  // light one.
  auto named = [&own](const char* name) {
    const SKColor* c = own.CachedColorFor(name);
    return c ? *c : SKColor{};
  };
  auto two = [](const SKGradient& g) { return std::vector<SKColor>{g.start, g.end}; };
  const std::vector<SKHUDRole> dark = {
      Color("scrollerStroke", own.ScrollerStroke()),
      Color("scrollerCorner", named("TabBoxBackground")),
      Gradient("scrollerKnobGradient", two(own.ScrollerKnobGradient())),
      Gradient("scrollerTrackGradient", two(own.ScrollerTrackGradient())),
      Gradient("scrollerArrowNormalGradient", two(own.ScrollerArrowNormalGradient())),
      Gradient("scrollerArrowPushedGradient", two(own.ScrollerArrowPushedGradient())),
      Number("scrollerAlphaValue", own.ScrollerAlphaValue()),
      Color("sliderTrackColor", G(0.1)),
      Color("textFillColor", own.TextFillColor()),
      Color("selectionHighlightActiveColor", own.SelectionHighlightColor(true)),
      Color("selectionHighlightInActiveColor", own.SelectionHighlightColor(false)),
      Color("selectionTextActiveColor", own.SelectionTextColor(true)),
      Color("selectionTextInActiveColor", own.SelectionTextColor(false)),
      Color("placeholderTextColor", own.PlaceholderTextColor()),
      Gradient("progressTrackGradient", {G(0.12), G(0.2)}),
      Color("cellHighlightColor", named("SelectedKeyRowGradientEnd")),
      Gradient("cellAlternatingRowColors", own.AlternatingRowColors()),
      Gradient("tableHeaderCellNormalFill", two(own.TableHeaderFill())),
      Gradient("tableHeaderCellPushedFill", {G(0.25), G(0.15)}),
      Gradient("tableHeaderCellSelectedFill", {G(0.45), G(0.35)}),
      Gradient("normalGradient", kKnobDisabled),
      Gradient("disabledNormalGradient", WithAlpha(kKnobDisabled, kDisabledAlpha)),
      Gradient("pushedGradient", kKnobHighlighted),
      Gradient("highlightGradient", kKnobHighlighted),
      Color("textColor", named("TextViewText")),
      Color("disabledTextColor", named("DisabledControlText")),
  };
  std::vector<SKHUDRole> roles = BuildRoles();
  // Whole roles are swapped in, kind and stops included: normalGradient goes from its four light
  // greys to kKnobDisabled, while knobColor, which dark does not list, stays as it was. The light
  // table's order is kept. Names are compared as strings because == on two const char pointers
  // would compare addresses.
  for (const SKHUDRole& role : dark)
    for (SKHUDRole& light : roles)
      if (std::string(light.name) == role.name) light = role;
  return roles;
}

// The first match wins. The pointer leads into the given vector and lasts only as long as that
// vector does.
const SKHUDRole* RoleIn(const std::vector<SKHUDRole>& roles, const char* name) {
  for (const SKHUDRole& role : roles)
    if (std::string(name) == role.name) return &role;
  return nullptr;
}

SKColor One(const char* name) {
  const SKHUDRole* role = SKGradientTheme::Role(name);
  return role && !role->colors.empty() ? role->colors.front() : SKColor{};
}
// Takes the outermost stops, so a four-stop role would lose its middle: knobColor would come out
// as 1.0 to 0.7. With fewer than two colours the answer is a default gradient.
SKGradient Two(const char* name) {
  const SKHUDRole* role = SKGradientTheme::Role(name);
  if (!role || role->colors.size() < 2) return {};
  return {role->colors.front(), role->colors.back()};
}

// Colour channels are clamped to 0 to 1 and rounded to bytes, while alpha stays a fraction as CSS
// expects it. G(0.14, 0.7) gives 0.14 * 255 = 35.7, so rgba(36,36,36,0.700).
std::string Css(const SKColor& c) {
  auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return StringPrintf("rgba(%d,%d,%d,%.3f)", byte(c.red), byte(c.green), byte(c.blue), c.alpha);
}

// A CSS gradient of a gradient role, its first colour at the top.
std::string CssGradient(const std::vector<SKHUDRole>& roles, const char* name) {
  const SKHUDRole* role = RoleIn(roles, name);
  if (!role || role->colors.empty()) return "none";
  // Locations answers one position per colour, so at[i] stays in range. The light
  // scrollerTrackGradient becomes linear-gradient(to bottom, rgba(168,168,168,1.000) 0%,
  // rgba(217,217,217,1.000) 100%); a four-stop role lists 50% twice, which CSS draws as a hard
  // edge.
  const std::vector<double> at = SKGradientTheme::Locations(*role);
  std::string css = "linear-gradient(to bottom";
  for (size_t i = 0; i < role->colors.size(); ++i)
    css += StringPrintf(", %s %.0f%%", Css(role->colors[i]).c_str(), at[i] * 100);
  return css + ")";
}

// One rule for the HUD controls. The class sits on the control itself (a button, a
// slider, a field, a bar) or on a HUD panel around it, so each path gets both forms:
// "scale trough" matches "scale.sk-hud trough" and ".sk-hud scale trough".
std::string HUDRule(std::initializer_list<const char*> paths, const std::string& body) {
  std::string selectors;
  for (const char* path : paths) {
    const std::string p(path);
    // Finds the end of the leading element name, where the class has to go: button:hover splits
    // into button and :hover and becomes button.sk-hud:hover, .sk-hud button:hover. For a bare
    // name like entry the search answers npos; the minimum turns that into the length, since
    // substr throws for a start beyond the end.
    const size_t nameEnd = std::min(p.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), p.size());
    if (!selectors.empty()) selectors += ", ";
    selectors += p.substr(0, nameEnd) + ".sk-hud" + p.substr(nameEnd) + ", .sk-hud " + p;
  }
  return selectors + " { " + body + " }\n";
}

}  // namespace

SKGradientTheme::SKGradientTheme() : SKTheme(true) {}

// Built on the first call. The builder copies the knob lists above, which are set up during static
// initialisation, so the first call has to come after that.
const std::vector<SKHUDRole>& SKGradientTheme::Roles() {
  static const std::vector<SKHUDRole> roles = BuildRoles();
  return roles;
}

const SKHUDRole* SKGradientTheme::Role(const std::string& name) { return RoleIn(Roles(), name.c_str()); }

const std::vector<SKHUDRole>& SKGradientTheme::DarkRoles() {
  static const std::vector<SKHUDRole> roles = BuildDarkRoles();
  return roles;
}

const SKHUDRole* SKGradientTheme::DarkRole(const std::string& name) { return RoleIn(DarkRoles(), name.c_str()); }

// The registry is asked on every call, so the choice follows whatever theme is registered at that
// moment. A missing theme counts as light.
const SKHUDRole* SKGradientTheme::RoleOfShownLook(const std::string& name) {
  const SKTheme* own = SKThemeRegistry::Lookup(SKThemeRegistry::kThemeKey);
  return own && !own->IsLightLook() ? DarkRole(name) : Role(name);
}

// Answers one location per colour for any count. A count other than two or four gets zeros, so a
// single colour sits at 0.
std::vector<double> SKGradientTheme::Locations(const SKHUDRole& role) {
  if (role.colors.size() == 4) return {0.0, 0.5, 0.5, 1.0};
  if (role.colors.size() == 2) return {0.0, 1.0};
  return std::vector<double>(role.colors.size(), 0.0);
}

// These overrides take their colours from the light table by role name, so a themed view and the
// CSS built from that table agree.
SKColor SKGradientTheme::ScrollerStroke() const { return One("scrollerStroke"); }
SKGradient SKGradientTheme::ScrollerKnobGradient() const { return Two("scrollerKnobGradient"); }
SKGradient SKGradientTheme::ScrollerTrackGradient() const { return Two("scrollerTrackGradient"); }
SKGradient SKGradientTheme::ScrollerArrowNormalGradient() const { return Two("scrollerArrowNormalGradient"); }
SKGradient SKGradientTheme::ScrollerArrowPushedGradient() const { return Two("scrollerArrowPushedGradient"); }
double SKGradientTheme::ScrollerAlphaValue() const { return kScrollerAlpha; }
SKColor SKGradientTheme::TextFillColor() const { return One("textFillColor"); }
SKColor SKGradientTheme::SelectionHighlightColor(bool active) const {
  return One(active ? "selectionHighlightActiveColor" : "selectionHighlightInActiveColor");
}
SKColor SKGradientTheme::SelectionTextColor(bool active) const {
  return One(active ? "selectionTextActiveColor" : "selectionTextInActiveColor");
}
SKColor SKGradientTheme::PlaceholderTextColor() const { return One("placeholderTextColor"); }
std::vector<SKColor> SKGradientTheme::AlternatingRowColors() const {
  const SKHUDRole* role = Role("cellAlternatingRowColors");
  return role ? role->colors : std::vector<SKColor>{};
}

SKGradient SKGradientTheme::TableHeaderFill() const { return Two("tableHeaderCellNormalFill"); }

// The look is chosen by the argument alone, not by the registered theme. Values are written into
// the text as literals, so a change of look needs a new call.
std::string SKGradientTheme::BuildHUDCSS(bool useLightUITheme) {
  const std::vector<SKHUDRole>& roles = useLightUITheme ? Roles() : DarkRoles();
  auto c = [&roles](const char* name) {
    const SKHUDRole* role = RoleIn(roles, name);
    return Css(role && !role->colors.empty() ? role->colors.front() : SKColor{});
  };
  auto g = [&roles](const char* name) { return CssGradient(roles, name); };
  std::string css;
  css += HUDRule({"button"}, "background-image: " + g("normalGradient") + "; color: " + c("textColor") +
                                 "; border-color: " + c("strokeColor") + ";");
  // Hover, pressed and disabled rules weigh the same in CSS, so the later one wins: a button that
  // is both hovered and pressed shows pushedGradient, and a disabled one shows the disabled fill.
  // Keep this order.
  css += HUDRule({"button:hover"}, "background-image: " + g("highlightGradient") + ";");
  css += HUDRule({"button:active", "button:checked"}, "background-image: " + g("pushedGradient") + ";");
  css += HUDRule({"button:disabled"}, "background-image: " + g("disabledNormalGradient") + "; color: " +
                                          c("disabledTextColor") + "; border-color: " + c("disabledStrokeColor") + ";");
  css += HUDRule({"scale trough"}, "background-color: " + c("sliderTrackColor") + ";");
  css += HUDRule({"scale trough:disabled"}, "background-color: " + c("disabledSliderTrackColor") + ";");
  css += HUDRule({"scale slider"}, "background-image: " + g("knobColor") + ";");
  css += HUDRule({"scale slider:hover"}, "background-image: " + g("highlightKnobColor") + ";");
  css += HUDRule({"scale slider:disabled"}, "background-image: " + g("disabledKnobColor") + ";");
  css += HUDRule({"scrollbar"}, "border-color: " + c("scrollerStroke") + ";");
  css += HUDRule({"scrollbar trough"}, "background-image: " + g("scrollerTrackGradient") + ";");
  css += HUDRule({"scrollbar slider"}, "background-image: " + g("scrollerKnobGradient") + ";");
  // On a HUD panel this button also matches the plain button rule; the longer path is more
  // specific and takes the background, but the text and border colours still come from that rule.
  css += HUDRule({"scrollbar button"}, "background-image: " + g("scrollerArrowNormalGradient") + ";");
  css += HUDRule({"scrollbar button:active"}, "background-image: " + g("scrollerArrowPushedGradient") + ";");
  css += HUDRule({"entry"}, "background-color: " + c("textFillColor") + "; color: " + c("textColor") + ";");
  css += HUDRule({"entry selection"}, "background-color: " + c("selectionHighlightActiveColor") + "; color: " +
                                          c("selectionTextActiveColor") + ";");
  // Written by hand because :backdrop must sit on the element that carries the class, and HUDRule
  // would leave it where the path has it. The extra pseudo-class makes this outweigh the plain
  // selection rule above, so an unfocused window shows the inactive colours.
  css += "entry.sk-hud:backdrop selection, .sk-hud:backdrop entry selection { background-color: " +
         c("selectionHighlightInActiveColor") + "; color: " + c("selectionTextInActiveColor") + "; }\n";
  css += HUDRule({"progressbar trough"}, "background-image: " + g("progressTrackGradient") + ";");
  css += HUDRule({"treeview"}, "background-color: " + c("tableBackgroundColor") + ";");
  css += HUDRule({"treeview:selected"}, "background-color: " + c("cellHighlightColor") + "; color: " +
                                            c("cellSelectedTextColor") + ";");
  css += HUDRule({"treeview header button"}, "background-image: " + g("tableHeaderCellNormalFill") +
                                                 "; border-color: " + c("tableHeaderCellBorderColor") + ";");
  css += HUDRule({"treeview header button:active"}, "background-image: " + g("tableHeaderCellPushedFill") + ";");
  return css;
}

void SKGradientThemeRegisterAtStartup(bool useLightUITheme) {
  if (useLightUITheme)
    SKThemeRegistry::Register(SKThemeRegistry::kDefaultKey, std::make_shared<SKGradientTheme>());
}
