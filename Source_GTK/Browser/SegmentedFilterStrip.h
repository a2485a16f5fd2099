// What the colour-class strip and the star-rating bar of a browser window share: a
// check box that switches the filter on and off beside a row of N segments that are
// each shown or hidden, the click, drag and tool-tip handling over the segments, and
// the two-entry defaults menu. The subclass draws, hit-tests, names the tool tips,
// keeps the defaults and posts its notification. Main thread only.
#pragma once

#include <cairo.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/menu.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "Browser/RoundRectPaths.h"

class ContactSheetWindow;

struct FilterStripRGB {
  double red = 0, green = 0, blue = 0;
};

template <size_t N>
class SegmentedFilterStrip : public Gtk::Box {
 public:
  using RGB = FilterStripRGB;

  ~SegmentedFilterStrip() override;

  // The window whose contact sheets the strip filters; the object of its notification.
  void setContactSheetWindow(ContactSheetWindow* window) { contactSheetWindow = window; }
  ContactSheetWindow* getContactSheetWindow() const { return contactSheetWindow; }
  // The on/off switch, packed at the strip's left.
  Gtk::CheckButton& getActiveButton() { return activeButton; }
  // Called by the window once its layout is built: takes the defaults and posts them.
  void awakeFromNib();

  bool isActive() const;
  // Sets the check box without posting.
  void setActive(bool active);
  // Posts the change with the window as object.
  virtual void setFilterActivity() = 0;

  // The context menu: "Set as default" and "Restore default values". Owned by the strip.
  Gtk::Menu* menuForEvent();
  virtual void onContextSetAsDefault() = 0;
  virtual void onContextRestoreDefaults() = 0;

  // Strip coordinates: origin at the bottom-left, y up.
  void mouseDown(double x, double y);
  void mouseDragged(double x, double y);
  void mouseUp();
  // The tool tip of a segment by its value index; any other index gives the strip's own.
  virtual std::string toolTipForUserData(int userData) const = 0;
  // A click into an inactive window only activates it.
  bool acceptsFirstMouse() const { return false; }
  bool isFlipped() const { return false; }
  int mouseDownOperation() const { return m_mouseDownOperation; }

  // Draws the strip into a context whose user space is the strip's (y up).
  virtual void drawRect(cairo_t* cr, SKFloatRect bounds) = 0;
  // Rows from `color` blended toward `highlight`, lightening away from the bottom.
  static void fillRect(cairo_t* cr, SKFloatRect r, RGB color, RGB highlight);
  static RGB Blend(RGB from, RGB to, double fraction);

 protected:
  // `className` names the guards of the strip's handlers; with `ctrlSolos` Ctrl-click
  // does what Alt-click does.
  SegmentedFilterStrip(const char* className, bool ctrlSolos);

  // The value index of the segment under the point (strip coordinates), or -1.
  virtual int hitSegment(double x, double y) const = 0;
  SKFloatRect segmentBounds() const;
  // Takes a stored state without posting.
  void restoreValues(bool active, const std::array<bool, N>& values);
  // True when the filter is off, else the segment's choice.
  bool isValueShown(size_t index) const { return !isActive() || m_values[index]; }
  bool areAllValuesShown() const { return !isActive() || m_allAreActive; }
  // Shows only `index` (or all but `index`), or all; then switches the filter on and posts once.
  void showOnlyAndPost(size_t index, bool only);
  void showAllAndPost();
  void redraw();
  void recomputeAllActive();

  Gtk::CheckButton activeButton;
  Gtk::DrawingArea m_segmentArea;
  std::array<bool, N> m_values;
  bool m_allAreActive = true;

 private:
  std::string guardName(const char* operation) const;
  bool onDraw(const Cairo::RefPtr<Cairo::Context>& cr);
  bool onButtonPress(GdkEventButton* event);
  bool onMotion(GdkEventMotion* event);
  bool onButtonRelease(GdkEventButton* event);
  bool onQueryTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip);

  std::string m_className;
  bool m_ctrlSolos;
  std::unique_ptr<Gtk::Menu> m_menu;
  sigc::connection m_toggled;
  ContactSheetWindow* contactSheetWindow = nullptr;
  int m_mouseDownOperation = -1;
  bool m_someValuesChanged = false;
};

extern template class SegmentedFilterStrip<6>;
extern template class SegmentedFilterStrip<9>;
