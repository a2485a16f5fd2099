// The star-rating filter bar of a browser window: six segments (no star, one to five
// stars) that are each shown or hidden, and a check box that switches the filter on
// and off. It filters nothing itself; it posts VTFiveStarRatingFilterDataChanged with
// its window as object whenever the user changes it. Main thread only.
#pragma once

#include <cairo.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/menu.h>

#include <array>
#include <memory>
#include <string>

#include "Browser/FiveStarRatingFilterSettings.h"
#include "Browser/RoundRectPaths.h"

class ContactSheetWindow;

class FiveStarRatingFilterView : public Gtk::Box {
 public:
  // Width of one segment; the bar is six of them.
  static constexpr int kSegmentWidth = 21;
  static constexpr int kBarWidth = 6 * kSegmentWidth;

  struct RGB {
    double red = 0, green = 0, blue = 0;
  };

  FiveStarRatingFilterView();
  ~FiveStarRatingFilterView() override;

  // The window whose contact sheets the bar filters; the object of its notification.
  void setContactSheetWindow(ContactSheetWindow* window) { contactSheetWindow = window; }
  ContactSheetWindow* getContactSheetWindow() const { return contactSheetWindow; }
  // The on/off switch, packed at the bar's left.
  Gtk::CheckButton& getActiveButton() { return activeButton; }
  // The six segments.
  Gtk::DrawingArea& getSegmentsArea() { return m_segments; }
  // Called by the window once its layout is built: takes the defaults and posts them.
  void awakeFromNib();

  // The bar's state into the record / the record into the bar (posts nothing). Null is ignored.
  void getCurrentSettings(FiveStarRatingFilterSettings* settings) const;
  void restoreSettings(const FiveStarRatingFilterSettings* settings);

  // Sets the check box without posting.
  void setActive(bool active);
  bool isActive() const;
  // True when the filter is off, else the choice (rating clamped to 0-5).
  bool isRatingActive(int rating) const;
  bool areAllRatingsActive() const;
  // Shows only that rating (clamped), switches the filter on and posts.
  void setRatingActive(int rating);
  // Shows all six, switches the filter on and posts.
  void setAllRatingsActive();
  // Posts the change with the window as object.
  void setFilterActivity();

  // The context menu: "Set as default" and "Restore default values". Owned by the bar.
  Gtk::Menu* menuForEvent();
  void onContextSetAsDefault();
  void onContextRestoreDefaults();

  // Bar coordinates: origin at the bottom-left of the segments, y up.
  // The segment 0-5 under the point, or -1.
  int testRatingClick(double x, double y) const;
  void mouseDown(double x, double y);
  void mouseDragged(double x, double y);
  void mouseUp();
  // The tool tip of the segment (user data 0-5), "Show/hide ratings" for any other.
  std::string toolTipForUserData(int userData) const;
  // A click into an inactive window only activates it.
  bool acceptsFirstMouse() const { return false; }
  bool isFlipped() const { return false; }
  int mouseDownOperation() const { return m_mouseDownOperation; }

  // Draws the bar into a context whose user space is the bar's (y up).
  void drawRect(cairo_t* cr, SKFloatRect bounds);
  // Rows from `color` blended toward `highlight`, lightening away from the bottom.
  static void fillRect(cairo_t* cr, SKFloatRect r, RGB color, RGB highlight);
  // Red bits 24-31, green 16-23, blue 0-7, each / 255.
  static RGB colorFromColorRef(uint32_t colorRef);

 private:
  void drawMiddleRatingRect(cairo_t* cr, SKFloatRect bounds, int index, uint32_t colorRef, const char* numberStr,
                            bool enabled);
  void drawStarAndLabel(cairo_t* cr, SKFloatRect bounds, int index, const char* numberStr, bool enabled);
  SKFloatRect segmentsBounds() const;
  void redraw();
  void recomputeAllActive();

  bool onDraw(const Cairo::RefPtr<Cairo::Context>& cr);
  bool onButtonPress(GdkEventButton* event);
  bool onMotion(GdkEventMotion* event);
  bool onButtonRelease(GdkEventButton* event);
  bool onQueryTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip);

  Gtk::CheckButton activeButton;
  Gtk::DrawingArea m_segments;
  std::unique_ptr<Gtk::Menu> m_menu;
  sigc::connection m_toggled;
  ContactSheetWindow* contactSheetWindow = nullptr;
  std::array<bool, 6> m_starValues{true, true, true, true, true, true};
  bool m_allAreActive = true;
  int m_mouseDownOperation = -1;
  bool m_someValuesChanged = false;
};
