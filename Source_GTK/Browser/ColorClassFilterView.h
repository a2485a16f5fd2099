// The colour-class filter strip of a browser window: a check box that switches the
// filter on and off, then nine segments (classes 1 to 8, then 0 for "no colour
// class") that are each shown or hidden. It filters nothing itself; every change by
// the user posts VTColorClassFilterDataChanged once, with the strip's window as
// object. Main thread only.
#pragma once

#include <string>

#include "Browser/ColorClassFilterSettings.h"
#include "Source_GTK/Browser/SegmentedFilterStrip.h"

class ColorClassFilterView : public SegmentedFilterStrip<9> {
 public:
  // Width of one segment; the strip is laid out for nine of them.
  static constexpr int kSegmentWidth = 16;
  static constexpr int kStripWidth = 9 * kSegmentWidth;

  ColorClassFilterView();
  ~ColorClassFilterView() override;

  Gtk::DrawingArea& getStripArea() { return m_segmentArea; }
  // Labels and colours may have changed.
  void preferencesChanged();

  // The strip into the record / the record into the strip (posts nothing). Null is ignored.
  void getCurrentSettings(ColorClassFilterSettings* settings) const;
  void restoreSettings(const ColorClassFilterSettings* settings);

  // True when the filter is off, else the class's choice (clamped to 0-8).
  bool isColorClassActive(int colorClass) const;
  bool areAllColorClassesActive() const;
  // Each shows/hides as its name says, switches the filter on and posts once.
  void setColorClassActive(int colorClass);
  void setColorClassInactive(int colorClass);
  void setAllColorClassesActive();
  void setFilterActivity() override;

  void onContextSetAsDefault() override;
  void onContextRestoreDefaults() override;

  // The class under the point (1-8 for the first eight segments, 0 for the ninth), or -1.
  int testColorClassClick(double x, double y) const;
  // The tool tip of a segment by its class (user data 0-8); any other gives
  // "Show/hide color classes".
  std::string toolTipForUserData(int userData) const override;

  void drawRect(cairo_t* cr, SKFloatRect bounds) override;

 private:
  int hitSegment(double x, double y) const override { return testColorClassClick(x, y); }
  void drawMiddleColorClassRect(cairo_t* cr, SKFloatRect bounds, int colorClass, bool solid);

  int m_preferencesObserver = 0;
};
