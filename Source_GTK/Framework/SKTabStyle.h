// The program's style of the contact-sheet tab bar: measures and draws flat grey
// tabs with hard one-point edges, soft shadows, a close button at the left, an
// object-count badge and titles truncated in the middle. Geometry and drawing take
// plain cell states and a Cairo context, so they need no display. Main thread only
// (the images and the font descriptions are shared without a lock).
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <memory>
#include <string>
#include <vector>

// A rectangle in the bar's coordinates: y grows downwards, y is the top edge.
struct SKTabRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const SKTabRect&) const = default;
  bool IsEmpty() const { return width <= 0 || height <= 0; }
};

// Which of the program's windows holds the bar: the focused one ("key"), a browser
// window whose dialog or panel has the focus ("main"), or any other.
enum class SKTabWindowState { kKey, kMain, kInactive };

// What the style reads of one tab cell.
struct SKTabCell {
  enum : unsigned { kSelectedFlag = 2, kRightNeighbourSelectedFlag = 8 };
  SKTabRect frame;
  std::string title;
  bool selected = false;  // the cell's state is on
  unsigned stateFlags = 0;  // kSelectedFlag, kRightNeighbourSelectedFlag
  bool highlighted = false;  // the mouse is over the cell
  bool hasCloseButton = true;
  bool closeButtonSuppressed = false;
  bool closeButtonOver = false;
  bool closeButtonPressed = false;
  bool edited = false;  // the close button shows its dirty variant
  bool hasIcon = false;
  double iconWidth = 0, iconHeight = 0;
  cairo_surface_t* icon = nullptr;  // not owned
  bool indicatorVisible = false;
  int count = 0;  // 0: no badge
  bool inOverflowMenu = false;
};

// The bar as the whole-bar drawing reads it.
struct SKTabBarState {
  SKTabRect bounds;
  bool hasTabView = true;
  bool animating = false;
  int orientation = 0;
  std::vector<SKTabCell> cells;
};

class SKTabStyle {
 public:
  enum Orientation { kHorizontal = 0, kVertical = 1 };
  // Image roles, in the order of the resource files.
  enum Image {
    kCloseButton, kCloseButtonDown, kCloseButtonOver,
    kCloseDirtyButton, kCloseDirtyButtonDown, kCloseDirtyButtonOver,
    kAddTabButton, kAddTabButtonPressed, kAddTabButtonRollover,
    kGradient,
    kImageCount
  };

  // Loads the images from `imageFolder` (the resources' images folder when empty);
  // a missing image leaves that role empty and its size zero.
  explicit SKTabStyle(const std::string& imageFolder = std::string());
  ~SKTabStyle();
  SKTabStyle(const SKTabStyle&) = delete;
  SKTabStyle& operator=(const SKTabStyle&) = delete;

  static const char* Name() { return "Skarda"; }
  double LeftMarginForTabBar() const { return 3; }
  double RightMarginForTabBar() const { return 24; }
  double TopMarginForTabBar() const { return 10; }
  double TabCellHeight() const { return m_orientation == kHorizontal ? 22 : 28; }
  void SetOrientation(int orientation) { m_orientation = orientation; }
  int GetOrientation() const { return m_orientation; }
  bool DrawsUnified() const { return m_drawsUnified; }
  void SetDrawsUnified(bool on) { m_drawsUnified = on; }
  bool DrawsRight() const { return m_drawsRight; }
  void SetDrawsRight(bool on) { m_drawsRight = on; }

  // The image of a role (owned by the style), or null.
  cairo_surface_t* ImageFor(Image role) const { return m_images[role]; }
  void SetCloseButtonSize(double width, double height) { m_closeWidth = width, m_closeHeight = height; }
  double CloseButtonWidth() const { return m_closeWidth; }
  double CloseButtonHeight() const { return m_closeHeight; }

  // ---- Geometry ----
  SKTabRect DragRectForTabCell(const SKTabCell& cell, int orientation) const;
  bool CloseButtonIsEnabledForCell(const SKTabCell& cell) const {
    return cell.hasCloseButton && !cell.closeButtonSuppressed;
  }
  SKTabRect CloseButtonRectForTabCell(const SKTabCell& cell) const;
  SKTabRect IconRectForTabCell(const SKTabCell& cell) const;
  SKTabRect IndicatorRectForTabCell(const SKTabCell& cell) const;
  // Width and height of the count badge: the count's width + 8, at least 20; 14.
  SKTabRect ObjectCounterSizeForTabCell(const SKTabCell& cell) const;
  SKTabRect ObjectCounterRectForTabCell(const SKTabCell& cell) const;
  double MinimumWidthOfTabCell(const SKTabCell& cell) const;
  double DesiredWidthOfTabCell(const SKTabCell& cell) const;

  // ---- Text ----
  // The title laid out in the title font and colour, truncated in the middle to
  // `width` (no limit when negative) on one line; the caller unrefs it.
  PangoLayout* AttributedTitle(cairo_t* cr, const SKTabCell& cell, double width = -1) const;
  PangoLayout* AttributedCount(cairo_t* cr, const SKTabCell& cell) const;
  // Logical widths in points, measured without a display.
  double TitleWidth(const std::string& title) const;
  double CountWidth(int count) const;
  // The height of the text laid out (wrapping) at `width`.
  static double HeightOfLayoutAtWidth(PangoLayout* layout, double width);

  // ---- Drawing ----
  void DrawTabCell(cairo_t* cr, const SKTabCell& cell, SKTabWindowState window) const;
  void DrawInteriorWithTabCell(cairo_t* cr, const SKTabCell& cell) const;
  void DrawObjectCounter(cairo_t* cr, const SKTabCell& cell, const SKTabRect& rect) const;
  void DrawBackground(cairo_t* cr, const SKTabRect& bounds) const;
  // Background, then the placeholder caption without a tab view, else the cells
  // that lie in `clip` and not in the overflow menu (all of them while animating).
  void DrawTabBar(cairo_t* cr, const SKTabBarState& bar, const SKTabRect& clip, SKTabWindowState window);
  static constexpr const char* kPlaceholderCaption = "Skarda";

  // Four quarter arcs of `radius` joined by straight lines.
  static void AppendRoundedRect(cairo_t* cr, const SKTabRect& rect, double radius);

 private:
  double LayoutWidth(PangoLayout* layout) const;
  PangoLayout* MeasuringLayout(const PangoFontDescription* font) const;

  cairo_surface_t* m_images[kImageCount] = {};
  double m_closeWidth = 0, m_closeHeight = 0;
  PangoFontDescription* m_titleFont = nullptr;
  PangoFontDescription* m_countFont = nullptr;
  cairo_surface_t* m_measureSurface = nullptr;
  cairo_t* m_measureContext = nullptr;
  int m_orientation = kHorizontal;
  bool m_drawsUnified = true;
  bool m_drawsRight = false;
};
