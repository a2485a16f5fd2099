// The star-rating filter bar of a browser window: six segments (no star, one to five
// stars) that are each shown or hidden, and a check box that switches the filter on
// and off. It filters nothing itself; it posts VTFiveStarRatingFilterDataChanged with
// its window as object whenever the user changes it. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Browser/FiveStarRatingFilterSettings.h"
#include "Source_GTK/Browser/SegmentedFilterStrip.h"

class FiveStarRatingFilterView : public SegmentedFilterStrip<6> {
 public:
  // Width of one segment; the bar is six of them.
  static constexpr int kSegmentWidth = 21;
  static constexpr int kBarWidth = 6 * kSegmentWidth;

  FiveStarRatingFilterView();

  // The six segments.
  Gtk::DrawingArea& getSegmentsArea() { return m_segmentArea; }

  // The bar's state into the record / the record into the bar (posts nothing). Null is ignored.
  void getCurrentSettings(FiveStarRatingFilterSettings* settings) const;
  void restoreSettings(const FiveStarRatingFilterSettings* settings);

  // True when the filter is off, else the choice (rating clamped to 0-5).
  bool isRatingActive(int rating) const;
  bool areAllRatingsActive() const;
  // Shows only that rating (clamped), switches the filter on and posts.
  void setRatingActive(int rating);
  // Shows all six, switches the filter on and posts.
  void setAllRatingsActive();
  void setFilterActivity() override;

  void onContextSetAsDefault() override;
  void onContextRestoreDefaults() override;

  // Bar coordinates: origin at the bottom-left of the segments, y up.
  // The segment 0-5 under the point, or -1.
  int testRatingClick(double x, double y) const;
  // The tool tip of the segment (user data 0-5), "Show/hide ratings" for any other.
  std::string toolTipForUserData(int userData) const override;

  void drawRect(cairo_t* cr, SKFloatRect bounds) override;
  // Red bits 24-31, green 16-23, blue 0-7, each / 255.
  static RGB colorFromColorRef(uint32_t colorRef);

 private:
  int hitSegment(double x, double y) const override { return testRatingClick(x, y); }
  void drawMiddleRatingRect(cairo_t* cr, SKFloatRect bounds, int index, uint32_t colorRef, const char* numberStr,
                            bool enabled);
  void drawStarAndLabel(cairo_t* cr, SKFloatRect bounds, int index, const char* numberStr, bool enabled);
};
