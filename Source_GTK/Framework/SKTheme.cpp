/*
 * Keeps the program's named colours in a light or dark look and turns them into GTK CSS, packed
 * pixel values and cairo drawing. One fixed table fills a theme's colour cache; the shared
 * registry holds the themes by key, and the free functions and ColorFor read whichever theme is
 * registered under kThemeKey. Register a theme first, since until then colour lookups find nothing
 * and the CSS install does nothing. A change of look refills the cache in place and then reloads
 * the stylesheet, in that order, because the CSS is built from the cache.
 */
#include "Source_GTK/Framework/SKTheme.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "Foundation/StringUtils.h"
#include "Source_GTK/Framework/SKGradientTheme.h"

namespace {

// Levels run from 0 to 1, not 0 to 255, which is why byte levels in the table are written as 130 /
// 255.0; the decimal point also keeps the division from truncating to 0.
SKColor Grey(double level, double alpha = 1) { return {level, level, level, alpha}; }
SKColor Rgb(double r, double g, double b) { return {r, g, b, 1}; }

// One named colour with its value in each look. Rows whose name ends in DarkUI carry the dark
// value of the row without that suffix in both columns, so they look the same whichever look is
// active. When changing such a dark value, change both rows.
struct ColorRow {
  const char* name;
  SKColor light;
  SKColor dark;
};

// Calibrated and device white both become sRGB grey here.
const ColorRow kColorTable[] = {
    {"TabBoxBackground", Grey(0.3), Grey(0.3)},
    {"TabBoxShadow", Grey(0.1), Grey(0.1)},
    {"TabBoxTextBackground", Grey(0.0), Grey(0.0)},
    {"TabBoxTextForeground", Grey(1.0), Grey(1.0)},
    {"TabSelectedText", Grey(0.1), Grey(0.1)},
    {"TabUnselectedText", Grey(0.66), Grey(0.66)},
    {"PanelBackground", Grey(0.17), Grey(0.17)},
    {"PanelText", Grey(0.66), Grey(0.66)},
    {"PanelHilightText", Grey(0.85), Grey(0.85)},
    {"CreditsHyperlinkText", Rgb(0, 0, 0), Rgb(0, 0, 0)},
    {"SplitterForeground", Grey(0.3), Grey(0.3)},
    {"TitleShade", Grey(0.25, 0.5), Grey(0.25, 0.5)},
    {"WindowBackground", Grey(0.78), Grey(0.17)},
    {"TabShadow", Grey(0.1), Grey(0.1)},
    {"TabBarBackground", Grey(0.3), Grey(0.3)},
    {"PreviewControlsBackground", Grey(0.17), Grey(0.17)},
    {"HistogramBackground", Grey(0.3), Grey(0.3)},
    {"HistogramFrame", Grey(0.1), Grey(0.1)},
    {"KeyboardFocus", Grey(0.2), Grey(0.2)},
    {"SelectionHilight", Grey(0.2), Grey(0.2)},
    {"SelectionHilightNonKey", Grey(0.1), Grey(0.1)},
    {"NearlyBlackText", Grey(0.01), Grey(0.01)},
    {"LabelText", Grey(0.1), Grey(0.77)},
    {"DisabledControlText", Grey(0.68), Grey(0.3)},
    {"ControlBackground", Grey(0.25), Grey(0.25)},
    {"TextViewText", Grey(0.0), Grey(0.9)},
    {"TextViewBackground", Grey(1.0), Grey(0.15)},
    {"SelectedTextViewText", Grey(1.0), Grey(0.9)},
    {"SelectedTextViewBackground", Rgb(0.23, 0.35, 0.47), Rgb(0.23, 0.35, 0.47)},
    {"InsertionPoint", Grey(0.1), Grey(1.0)},
    {"SelectedNonKeyTextViewBackground", Grey(0.45), Grey(0.45)},
    {"TextViewFrameGradientStart", Grey(0.2, 0.7), Grey(0.61)},
    {"TextViewFrameGradientEnd", Grey(0.14, 0.7), Grey(0.574)},
    {"TextViewFrameUpperShadow", Grey(0.01, 0.5), Grey(0.18)},
    {"TableRowColorPrimary", Grey(0.88), Grey(0.22)},
    {"TableRowColorSecondary", Grey(0.86), Grey(0.2)},
    {"TableSelectedBackground", Grey(0.15), Grey(0.15)},
    {"TableSelectedText", Grey(0.9), Grey(0.7)},
    {"TableText", Grey(0.0), Grey(0.9)},
    {"SelectedKeyRowGradientStart", Rgb(0.47, 0.47, 0.57), Rgb(0.47, 0.47, 0.57)},
    {"SelectedKeyRowGradientEnd", Rgb(0.23, 0.35, 0.47), Rgb(0.23, 0.35, 0.47)},
    {"SelectedKeyRowPath", Rgb(0.23, 0.35, 0.47), Rgb(0.23, 0.35, 0.47)},
    {"SelectedNonKeyRowGradientStart", Grey(130 / 255.0), Grey(130 / 255.0)},
    {"SelectedNonKeyRowGradientEnd", Grey(98 / 255.0), Grey(98 / 255.0)},
    {"SelectedNonKeyRowPath", Grey(98 / 255.0), Grey(98 / 255.0)},
    {"Normal", Grey(0.01), Grey(0.9)},
    {"Synonym", Rgb(0, 0.5, 0), Rgb(0, 1, 0)},
    {"Category", Grey(0.25), Grey(0.7)},
    {"BrowserSelectionHilight", Grey(0.8), Grey(0.2)},
    {"BrowserSelectionHilightNonKey", Grey(0.5), Grey(0.1)},
    {"SunkenTextBackground", Grey(0.25), Grey(0.25)},
    {"SunkenText", Grey(0.9), Grey(0.9)},
    {"TasksProgressBarOutline", Grey(0.9), Grey(0.9)},
    {"TasksSelectedText", Grey(0.7), Grey(0.7)},
    {"TasksText", Grey(0.9), Grey(0.9)},
    {"IngestProgressBarOutline", Grey(0.1), Grey(0.9)},
    {"TextViewTextDarkUI", Grey(0.9), Grey(0.9)},
    {"TextViewBackgroundDarkUI", Grey(0.15), Grey(0.15)},
    {"SelectedTextViewTextDarkUI", Grey(0.9), Grey(0.9)},
    {"SelectedTextViewBackgroundDarkUI", Rgb(0.23, 0.35, 0.47), Rgb(0.23, 0.35, 0.47)},
    {"InsertionPointDarkUI", Grey(1.0), Grey(1.0)},
    {"TextViewFrameGradientStartDarkUI", Grey(0.61), Grey(0.61)},
    {"TextViewFrameGradientEndDarkUI", Grey(0.574), Grey(0.574)},
    {"TextViewFrameUpperShadowDarkUI", Grey(0.18), Grey(0.18)},
};

// The map is built on first use, so a registration made from another file's static initialiser
// still finds it constructed.
std::map<std::string, std::shared_ptr<SKTheme>>& Registry() {
  static std::map<std::string, std::shared_ptr<SKTheme>> registry;
  return registry;
}

// Null until the first install that finds both a theme and a screen, then kept and reloaded for
// the rest of the process.
GtkCssProvider* g_cssProvider = nullptr;

// Clamps and rounds each channel to a byte but keeps alpha as a fraction. Light WindowBackground
// is 0.78 * 255 = 198.9, giving rgba(199,199,199,1.000).
std::string Css(const SKColor& c) {
  auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  // StringPrintf keeps the C locale's decimal point for the alpha.
  return StringPrintf("rgba(%d,%d,%d,%.3f)", byte(c.red), byte(c.green), byte(c.blue), c.alpha);
}

}  // namespace

SKTheme::SKTheme(bool useLightUITheme) { RebuildColorCache(useLightUITheme); }

// Refills the cache from the table for one look. Clearing it ends the life of every SKColor
// pointer handed out by CachedColorFor or ColorFor, so callers must look colours up again after a
// change of look instead of storing the pointers.
void SKTheme::RebuildColorCache(bool useLightUITheme) {
  m_light = useLightUITheme;
  m_colorCache.clear();
  // The table has 64 rows, so the cache has room for all of them before filling starts; raise this
  // number along with the table.
  m_colorCache.reserve(64);
  for (const ColorRow& row : kColorTable) m_colorCache[row.name] = useLightUITheme ? row.light : row.dark;
}

// Returns a pointer into the cache, valid until the next rebuild or the theme's end, or null for a
// name the table lacks. Names are matched exactly, including case.
const SKColor* SKTheme::CachedColorFor(const std::string& name) const {
  auto it = m_colorCache.find(name);
  return it == m_colorCache.end() ? nullptr : &it->second;
}

std::vector<std::string> SKTheme::ColorNames() const {
  std::vector<std::string> names;
  for (const auto& [name, color] : m_colorCache) names.push_back(name);
  // Sorted so that callers get a stable order that does not depend on how the cache stores its
  // entries.
  std::sort(names.begin(), names.end());
  return names;
}

// Reads the theme registered under kThemeKey, not a particular instance. Null means either that no
// theme is registered or that the name is unknown.
const SKColor* SKTheme::ColorFor(const std::string& name) {
  SKTheme* theme = SKThemeRegistry::Lookup(SKThemeRegistry::kThemeKey);
  return theme ? theme->CachedColorFor(name) : nullptr;
}

SKColor SKTheme::ScrollerStroke() const { return Grey(0.2); }
SKGradient SKTheme::ScrollerKnobGradient() const { return {Grey(0.5), Grey(0.44)}; }
SKGradient SKTheme::ScrollerTrackGradient() const { return {Grey(0.3, 0.75), Grey(0.7, 0.75)}; }
SKGradient SKTheme::ScrollerArrowNormalGradient() const {
  return {Grey(0.5, ScrollerAlphaValue()), Grey(0.4, ScrollerAlphaValue())};
}
SKGradient SKTheme::ScrollerArrowPushedGradient() const {
  return {Grey(0.6, ScrollerAlphaValue()), Grey(0.5, ScrollerAlphaValue())};
}
double SKTheme::ScrollerAlphaValue() const { return 0.5; }
SKColor SKTheme::TextFillColor() const { return Grey(0.224, 0.95); }
// An inactive selection takes the grey non-key colour. The fallback for a missing name is a
// default-constructed SKColor, so callers need no null check.
SKColor SKTheme::SelectionHighlightColor(bool active) const {
  const SKColor* c = CachedColorFor(active ? "SelectedTextViewBackground" : "SelectedNonKeyTextViewBackground");
  return c ? *c : SKColor{};
}
// The argument is ignored: active and inactive selections both use the ordinary text colour of the
// current look.
SKColor SKTheme::SelectionTextColor(bool) const {
  const SKColor* c = CachedColorFor("TextViewText");
  return c ? *c : SKColor{};
}
SKColor SKTheme::PlaceholderTextColor() const { return SelectionTextColor(true); }
std::vector<SKColor> SKTheme::AlternatingRowColors() const { return {Grey(0.16, 0.86), Grey(0.15, 0.8)}; }
SKGradient SKTheme::TableHeaderFill() const { return {Grey(0.35), Grey(0.25)}; }

// Builds the whole stylesheet as one string from the cached colours, so it reflects the look of
// the last rebuild. Where two selectors are equally specific the later rule wins, so moving a line
// can change the result.
std::string SKTheme::BuildCSS() const {
  // Each name passed here must be a row of kColorTable, because the lookup's result is
  // dereferenced without a null check. Renaming a row means renaming it here too.
  auto c = [this](const char* name) { return Css(*CachedColorFor(name)); };
  std::string css;
  css += ".sk-window { background-color: " + c("WindowBackground") + "; }\n";
  css += ".sk-window label, label.sk-label { color: " + c("LabelText") + "; }\n";
  // Pop-up menus are drawn in the desktop's colours: their titles keep the menu's
  // own, which greys a disabled item, instead of the window's label colour.
  css += ".sk-window menu menuitem label { color: inherit; }\n";
  css += ".sk-window check, .sk-window radio { color: " + c("LabelText") + "; }\n";
  // A raised button keeps its own title colour (the label colour is for the window's
  // background, which a flat button shows); a toolbar shows the window's background.
  css += ".sk-window button:not(.flat) label { color: inherit; }\n";
  css += ".sk-window button.flat, .sk-window scale { color: " + c("LabelText") + "; }\n";
  css += ".sk-window toolbar { background: none; }\n";
  css += ".sk-window entry, .sk-window textview text { color: " + c("TextViewText") +
         "; background-color: " + c("TextViewBackground") + "; caret-color: " + c("InsertionPoint") + "; }\n";
  css += ".sk-window entry selection, .sk-window textview text selection { color: " +
         c("SelectedTextViewText") + "; background-color: " + c("SelectedTextViewBackground") + "; }\n";
  // Changes the background only; the selected text's colour still comes from the rule before.
  css += ".sk-window:backdrop entry selection, .sk-window:backdrop textview text selection { background-color: " +
         c("SelectedNonKeyTextViewBackground") + "; }\n";
  css += ".sk-panel { background-color: " + c("PanelBackground") + "; color: " + c("PanelText") + "; }\n";
  // The task list draws no background or highlight of its own: its scroll view's colour shows.
  css += "list.sk-tasks, list.sk-tasks row, list.sk-tasks row:hover, list.sk-tasks row:selected { "
         "background: none; box-shadow: none; }\n";
  // The classes that skinWindow gives.
  const std::string textView = "color: " + c("TextViewText") + "; background-color: " + c("TextViewBackground");
  css += ".sk-skin-window, .sk-skin-clip { background-color: " + c("WindowBackground") + "; }\n";
  css += "label.sk-skin-label, checkbutton.sk-skin-checkbox label, radiobutton.sk-skin-checkbox label, "
         "frame.sk-skin-box > label { color: " + c("LabelText") + "; }\n";
  // The textView fragment ends without a semicolon, so each rule using it adds its own before the
  // next property or the closing brace.
  css += "combobox.sk-skin-combo entry { " + textView + "; border-style: none; }\n";
  css += "entry.sk-skin-sktextfield { color: " + c("TextViewText") +
         "; background: none; border-style: solid; border-width: 1px; outline-style: none; }\n";
  css += "entry.sk-skin-textview-field { " + textView + "; }\n";
  css += "entry.sk-skin-panel-field { color: " + c("LabelText") + "; background-color: " + c("PanelBackground") +
         "; }\n";
  css += "calendar.sk-skin-datepicker, .sk-skin-datepicker spinbutton entry { " + textView + "; border-style: none; }\n";
  css += "scrolledwindow.sk-skin-scroll { background: none; }\n";
  css += "treeview.sk-skin-table { color: " + c("LabelText") + "; background-color: " + c("WindowBackground") +
         "; }\n";
  // The window's colours above would hide the theme's selection and a pane's frame.
  css += "treeview.sk-skin-table:selected { color: " + c("SelectedTextViewText") + "; background-color: " +
         c("SelectedTextViewBackground") + "; }\n";
  // The extra :backdrop makes this more specific than the plain :selected rule, so an unfocused
  // window's selection turns grey while keeping its text colour.
  css += "treeview.sk-skin-table:selected:backdrop { background-color: " + c("SelectedNonKeyTextViewBackground") +
         "; }\n";
  css += "scrolledwindow.sk-skin-scroll.frame { border-color: " + c("SplitterForeground") + "; }\n";
  css += "textview.sk-skin-textview text { " + textView + "; caret-color: " + c("InsertionPoint") + "; }\n";
  css += "textview.sk-skin-textview text selection { color: " + c("SelectedTextViewText") +
         "; background-color: " + c("SelectedTextViewBackground") + "; }\n";
  // A HUD scroller bound to this theme's key draws with this theme's scroller roles
  // in either look, whatever the HUD controls' default theme.
  auto gradient = [](const SKGradient& g) {
    // The knob's gradient, from 0.5 to 0.44, becomes linear-gradient(to bottom,
    // rgba(128,128,128,1.000), rgba(112,112,112,1.000)).
    return "linear-gradient(to bottom, " + Css(g.start) + ", " + Css(g.end) + ")";
  };
  const std::string keyed = std::string("scrollbar.") + kSKThemeKeyedClass;
  css += keyed + " { border-color: " + Css(ScrollerStroke()) + "; }\n";
  css += keyed + " trough { background-image: " + gradient(ScrollerTrackGradient()) + "; }\n";
  css += keyed + " slider { background-image: " + gradient(ScrollerKnobGradient()) + "; }\n";
  css += keyed + " button { background-image: " + gradient(ScrollerArrowNormalGradient()) + "; }\n";
  css += keyed + " button:active { background-image: " + gradient(ScrollerArrowPushedGradient()) + "; }\n";
  return css;
}

namespace SKThemeRegistry {
// Takes a share in the theme and replaces one already under the key. The replaced theme is
// destroyed if nobody else holds it, and raw pointers from Lookup die with it.
void Register(const std::string& key, std::shared_ptr<SKTheme> theme) { Registry()[key] = std::move(theme); }
// The pointer is borrowed: the registry keeps ownership. find is used instead of operator[] so
// that asking for an unknown key adds no empty entry.
SKTheme* Lookup(const std::string& key) {
  auto it = Registry().find(key);
  return it == Registry().end() ? nullptr : it->second.get();
}
// Drops the registry's themes but leaves the installed stylesheet on the screen, as the CSS
// provider is held separately.
void Clear() { Registry().clear(); }
}  // namespace SKThemeRegistry

// Only registers the theme; SKThemeInstallCSS must follow for widgets to show it. For a later
// change of look use SKThemeApplyStoredLook, which keeps the same theme object alive.
void SKThemeRegisterAtStartup(bool useLightUITheme) {
  SKThemeRegistry::Register(SKThemeRegistry::kThemeKey, std::make_shared<SKTheme>(useLightUITheme));
}

// Returns false, with nothing changed, when no theme is registered. True means the colours were
// rebuilt; it does not tell whether a screen was there to receive the CSS.
bool SKThemeApplyStoredLook(bool useLightUITheme) {
  SKTheme* theme = SKThemeRegistry::Lookup(SKThemeRegistry::kThemeKey);
  if (!theme) return false;
  theme->RebuildColorCache(useLightUITheme);
  SKThemeInstallCSS();
  return true;
}

// Can be called repeatedly: the provider is attached to the default screen once, and later calls
// load new text into it, which replaces the earlier rules instead of piling up providers. Without
// a theme or a screen it returns early, and a later call can still do the work.
void SKThemeInstallCSS() {
  SKTheme* theme = SKThemeRegistry::Lookup(SKThemeRegistry::kThemeKey);
  GdkScreen* screen = gdk_screen_get_default();
  if (!theme || !screen) return;
  if (!g_cssProvider) {
    g_cssProvider = gtk_css_provider_new();
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(g_cssProvider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  // In the light look the HUD rules need an SKGradientTheme under kDefaultKey. The cast gives null
  // both for an empty key and for another theme type, and then they are left out. Registering that
  // theme later takes another install to show.
  std::string css = theme->BuildCSS();
  // The light look's HUD controls once their theme is registered; the dark look's
  // keep the control set's own theme.
  if (!theme->IsLightLook())
    css += SKGradientTheme::BuildHUDCSS(false);
  else if (dynamic_cast<SKGradientTheme*>(SKThemeRegistry::Lookup(SKThemeRegistry::kDefaultKey)))
    css += SKGradientTheme::BuildHUDCSS(true);
  gtk_css_provider_load_from_data(g_cssProvider, css.c_str(), -1, nullptr);
}

// The light look, also assumed when no theme is registered, gives grey 80 for kind 9 and 0
// otherwise. The dark look gives 128 for kind 9, 192 for kind 8 and 0 for the rest.
uint32_t ThemeBrowserRowColor(int kind) {
  // Same layout as ThemePackedColor: red in bits 24 to 31, green in 16 to 23, blue in 0 to 7, with
  // bits 8 to 15 left 0. Grey 80 becomes 0x50500050.
  auto grey = [](uint32_t v) { return (v << 24) | (v << 16) | v; };
  SKTheme* theme = SKThemeRegistry::Lookup(SKThemeRegistry::kThemeKey);
  bool light = theme ? theme->IsLightLook() : true;
  if (light) return kind == 9 ? grey(80) : 0;
  if (kind == 9) return grey(128);
  if (kind == 8) return grey(192);
  return 0;
}

uint32_t ThemeHistogramBackgroundPacked() { return ThemePackedColor("HistogramBackground"); }

// Packs a named colour without its alpha. PreviewControlsBackground is 0.17 * 255 + 0.5 = 43.85,
// cut to 43 (0x2B), giving 0x2B2B002B. An unknown name gives 0, which is also what black packs to,
// so the result alone cannot tell them apart.
uint32_t ThemePackedColor(const std::string& name) {
  const SKColor* c = SKTheme::ColorFor(name);
  if (!c) return 0;
  auto byte = [](double v) { return static_cast<uint32_t>(v * 255 + 0.5); };
  return (byte(c->red) << 24) | (byte(c->green) << 16) | byte(c->blue);
}

// On false the context's source is left as it was, so the caller must set another colour or skip
// the drawing.
bool ThemeSetSourceColor(cairo_t* cr, const std::string& name) {
  const SKColor* c = SKTheme::ColorFor(name);
  if (!c) return false;
  cairo_set_source_rgba(cr, c->red, c->green, c->blue, c->alpha);
  return true;
}

// Draws a rounded, gradient-filled highlight for each selected row that meets the clip rectangle
// and returns how many it drew. keyState picks the key or non-key colours; if one of the three is
// missing, nothing is drawn. The context is not saved, so its line width and source stay changed
// after a highlight is drawn.
int ThemeHighlightSelection(cairo_t* cr, const std::vector<SKRowRect>& rowRects,
                            const std::vector<int>& selectedRows, double clipX, double clipY,
                            double clipWidth, double clipHeight, bool keyState) {
  const SKColor* start = SKTheme::ColorFor(keyState ? "SelectedKeyRowGradientStart" : "SelectedNonKeyRowGradientStart");
  const SKColor* end = SKTheme::ColorFor(keyState ? "SelectedKeyRowGradientEnd" : "SelectedNonKeyRowGradientEnd");
  const SKColor* outline = SKTheme::ColorFor(keyState ? "SelectedKeyRowPath" : "SelectedNonKeyRowPath");
  if (!start || !end || !outline) return 0;
  int drawn = 0;
  for (const SKRowRect& r : rowRects) {
    // The comparisons are strict, so a row that only touches the clip's edge is skipped. With a
    // clip from y 0 to 100, a row starting at 100 is not drawn.
    bool intersects = r.x < clipX + clipWidth && clipX < r.x + r.width && r.y < clipY + clipHeight &&
                      clipY < r.y + r.height;
    if (!intersects || std::find(selectedRows.begin(), selectedRows.end(), r.row) == selectedRows.end())
      continue;
    // Inset by 2 on each side: a 100 by 20 row at (0, 0) gives a 96 by 16 shape at (2, 2). The
    // 2-wide outline reaches 1 beyond the shape and so stays inside the row.
    double x = r.x + 2, y = r.y + 2, w = r.width - 4, h = r.height - 4;
    // Rows 4 or less in width or height have nothing left after the inset.
    if (w <= 0 || h <= 0) continue;
    const double radius = 4;
    // Starts the shape without a current point, so cairo draws no line to the first arc. The arcs
    // run top right, bottom right, bottom left, top left, and cairo adds the straight sides
    // between them.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    // Stroke first so that the fill covers the inner half of the outline.
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgba(cr, outline->red, outline->green, outline->blue, outline->alpha);
    // Preserve keeps the path, which the fill below uses again.
    cairo_stroke_preserve(cr);
    // Tables draw y-down, so the gradient's start colour lies on the row's top.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(gradient, 0.0, start->red, start->green, start->blue, start->alpha);
    cairo_pattern_add_color_stop_rgba(gradient, 1.0, end->red, end->green, end->blue, end->alpha);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    // Gives up only this function's reference; the context holds its own while the gradient is its
    // source.
    cairo_pattern_destroy(gradient);
    ++drawn;
  }
  return drawn;
}
