// The program's named colours, the theme registry and the CSS that carries the
// colours to the widgets. Main thread only: built once at start-up, then read by
// drawing and window-setup code without a lock.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

// One colour in device RGB, components 0..1. Grey levels of either white space
// become equal components: GTK has one (sRGB) colour space.
struct SKColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const SKColor&) const = default;
};

// A two-colour gradient of a HUD colour role.
struct SKGradient {
  SKColor start;
  SKColor end;
};

// The colour table of one look plus the HUD roles the program answers itself.
class SKTheme {
 public:
  // Builds the table for the look that `useLightUITheme` selects.
  explicit SKTheme(bool useLightUITheme = true);
  virtual ~SKTheme() = default;

  // Replaces the table by the one of the given look.
  void RebuildColorCache(bool useLightUITheme);
  bool IsLightLook() const { return m_light; }

  // The table entry, or null for a name that is not in the table.
  const SKColor* CachedColorFor(const std::string& name) const;
  // Every name of the table, sorted.
  std::vector<std::string> ColorNames() const;

  // The registered "SKTheme" theme's entry; null for an unknown name or before a
  // theme is registered.
  static const SKColor* ColorFor(const std::string& name);

  // HUD colour roles.
  virtual SKColor ScrollerStroke() const;
  virtual SKGradient ScrollerKnobGradient() const;
  virtual SKGradient ScrollerTrackGradient() const;
  virtual SKGradient ScrollerArrowNormalGradient() const;
  virtual SKGradient ScrollerArrowPushedGradient() const;
  virtual double ScrollerAlphaValue() const;
  virtual SKColor TextFillColor() const;
  virtual SKColor SelectionHighlightColor(bool active) const;
  virtual SKColor SelectionTextColor(bool active) const;
  virtual SKColor PlaceholderTextColor() const;
  virtual std::vector<SKColor> AlternatingRowColors() const;
  // A table header's fill, top to bottom.
  virtual SKGradient TableHeaderFill() const;

  // CSS that gives the widgets of the program the table's colours, for a
  // provider at application priority.
  std::string BuildCSS() const;

  // Gives a window (unless it is a HUD panel, style class "sk-hud") and every
  // control in it the program's colours: each widget gets the "sk-skin-..." style
  // class of its kind, whose colours the theme's CSS carries. Main thread.
  static void skinWindow(Gtk::Window& window);
  // The same for the widgets of the list and everything below them; null does nothing.
  static void skinSubviews(const std::vector<Gtk::Widget*>* views);

 private:
  bool m_light = true;
  std::unordered_map<std::string, SKColor> m_colorCache;
};

// Process-wide themes by key. The registry does not outlive main(); a theme stays
// registered until it is replaced or the registry is cleared.
namespace SKThemeRegistry {
inline constexpr const char* kThemeKey = "SKTheme";
// The key of the HUD controls' default theme; the light look puts its gradient
// theme there.
inline constexpr const char* kDefaultKey = "SKDefaultHUDTheme";
void Register(const std::string& key, std::shared_ptr<SKTheme> theme);
// The theme under the key, or null.
SKTheme* Lookup(const std::string& key);
void Clear();
}  // namespace SKThemeRegistry

// Start-up steps: register the theme under "SKTheme" before the settings are read
// (the table then follows `useLightUITheme` as known at that point)...
void SKThemeRegisterAtStartup(bool useLightUITheme);
// ...and rebuild it once the stored setting is known; also installs the CSS on the
// default screen when a display is open. Answers false when no theme is registered.
bool SKThemeApplyStoredLook(bool useLightUITheme);

// Installs (or replaces) the theme's CSS provider on the default screen at
// application priority. Does nothing without a display or a registered theme.
void SKThemeInstallCSS();

// Packed colour (red bits 24-31, green 16-23, blue 0-7) of a column-browser row.
uint32_t ThemeBrowserRowColor(int kind);

// The theme's colour of that name as packed 8-bit device RGB (red bits 24-31,
// green 16-23, blue 0-7); 0 when the theme has none of that name.
uint32_t ThemePackedColor(const std::string& name);
// "HistogramBackground" as packed 8-bit device RGB components.
uint32_t ThemeHistogramBackgroundPacked();

// Draws the themed selection highlight of the selected rows among `rowRects`
// (row index -> rectangle in the drawing's coordinates) that intersect `clip`.
// `keyState`: the table has the focus in the active window.
struct SKRowRect {
  int row = 0;
  double x = 0, y = 0, width = 0, height = 0;
};
// Answers the number of rows drawn.
int ThemeHighlightSelection(cairo_t* cr, const std::vector<SKRowRect>& rowRects,
                             const std::vector<int>& selectedRows, double clipX, double clipY,
                             double clipWidth, double clipHeight, bool keyState);

// Sets the Cairo source to a table colour; false (source unchanged) for an unknown name.
bool ThemeSetSourceColor(cairo_t* cr, const std::string& name);
