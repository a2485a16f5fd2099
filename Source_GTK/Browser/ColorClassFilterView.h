// The colour-class filter strip of a browser window: a check box that switches the
// filter on and off, then nine segments (classes 1 to 8, then 0 for "no colour
// class") that are each shown or hidden. It filters nothing itself; every change by
// the user posts VTColorClassFilterDataChanged once, with the strip's window as
// object. Main thread only.
#pragma once

#include <cairo.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/menu.h>

#include <array>
#include <memory>
#include <string>

#include "Browser/ColorClassFilterSettings.h"
#include "Browser/RoundRectPaths.h"

class ContactSheetWindow;

class ColorClassFilterView : public Gtk::Box {
 public:
  // Width of one segment; the strip is laid out for nine of them.
  static constexpr int kSegmentWidth = 16;
  static constexpr int kStripWidth = 9 * kSegmentWidth;

  struct RGB {
    double red = 0, green = 0, blue = 0;
  };

  ColorClassFilterView();
  ~ColorClassFilterView() override;

  // The window whose contact sheets the strip filters; the object of its notification.
  void setContactSheetWindow(ContactSheetWindow* window) { contactSheetWindow = window; }
  ContactSheetWindow* getContactSheetWindow() const { return contactSheetWindow; }
  Gtk::CheckButton& getActiveButton() { return activeButton; }
  Gtk::DrawingArea& getStripArea() { return m_strip; }
  // Called by the window once its layout is built: takes the defaults and posts them.
  void awakeFromNib();
  // Labels and colours may have changed.
  void preferencesChanged();

  // The strip into the record / the record into the strip (posts nothing). Null is ignored.
  void getCurrentSettings(ColorClassFilterSettings* settings) const;
  void restoreSettings(const ColorClassFilterSettings* settings);

  bool isActive() const;
  // Sets the check box without posting.
  void setActive(bool active);
  // True when the filter is off, else the class's choice (clamped to 0-8).
  bool isColorClassActive(int colorClass) const;
  bool areAllColorClassesActive() const;
  // Each shows/hides as its name says, switches the filter on and posts once.
  void setColorClassActive(int colorClass);
  void setColorClassInactive(int colorClass);
  void setAllColorClassesActive();
  // Posts the change with the window as object.
  void setFilterActivity();

  // The context menu: "Set as default" and "Restore default values". Owned by the strip.
  Gtk::Menu* menuForEvent();
  void onContextSetAsDefault();
  void onContextRestoreDefaults();

  // Strip coordinates: origin at the bottom-left, y up. The class under the point
  // (1-8 for the first eight segments, 0 for the ninth), or -1.
  int testColorClassClick(double x, double y) const;
  void mouseDown(double x, double y);
  void mouseDragged(double x, double y);
  void mouseUp();
  // The tool tip of a segment by its class (user data 0-8); any other gives
  // "Show/hide color classes".
  std::string toolTipForUserData(int userData) const;
  // A click into an inactive window only activates it.
  bool acceptsFirstMouse() const { return false; }
  bool isFlipped() const { return false; }
  int mouseDownOperation() const { return m_mouseDownOperation; }

  // Draws the strip into a context whose user space is the strip's (y up).
  void drawRect(cairo_t* cr, SKFloatRect bounds);
  // Rows from `color` blended toward `highlight`, lightening away from the bottom.
  static void fillRect(cairo_t* cr, SKFloatRect r, RGB color, RGB highlight);

 private:
  void drawMiddleColorClassRect(cairo_t* cr, SKFloatRect bounds, int colorClass, bool solid);
  SKFloatRect stripBounds() const;
  void redraw();
  void recomputeAllActive();

  bool onDraw(const Cairo::RefPtr<Cairo::Context>& cr);
  bool onButtonPress(GdkEventButton* event);
  bool onMotion(GdkEventMotion* event);
  bool onButtonRelease(GdkEventButton* event);
  bool onQueryTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip);

  Gtk::CheckButton activeButton;
  Gtk::DrawingArea m_strip;
  std::unique_ptr<Gtk::Menu> m_menu;
  sigc::connection m_toggled;
  int m_preferencesObserver = 0;
  ContactSheetWindow* contactSheetWindow = nullptr;
  std::array<bool, 9> m_colorClassValues{true, true, true, true, true, true, true, true, true};
  bool m_allAreActive = true;
  int m_mouseDownOperation = -1;
  bool m_someValuesChanged = false;
};
