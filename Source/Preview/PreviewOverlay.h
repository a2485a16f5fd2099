// The overlay widgets along the bottom of a large preview: where the tag box, the
// sound button, the rating stars and the colour-class bar sit in a view, which of
// them a point hits, the star count under a point, and the live rating of a press
// and drag along the stars, written through to the file once at the release.
// Rectangles are signed and clamped at 0, so a small view gives empty ones.
// Main thread.
#pragma once

#include <cstdint>
#include <functional>

struct OverlayRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool IsEmpty() const { return right <= left || bottom <= top; }
  // All four edges inside; an empty rectangle holds nothing.
  bool Contains(int32_t x, int32_t y) const {
    return !IsEmpty() && left <= x && x <= right && top <= y && y <= bottom;
  }
};

// Sizes of the pictures the geometry depends on.
struct OverlayPictureSizes {
  double tagWidth = 21, tagHeight = 13;
  double soundWidth = 16, soundHeight = 12;
  double starWidth = 12, starHeight = 12;
};

class PreviewWidgetGeometry {
 public:
  PreviewWidgetGeometry(double width, double height, double x, const OverlayPictureSizes& sizes);
  OverlayRect TagBoxRect() const { return m_tag; }
  OverlayRect SoundButtonRect() const { return m_sound; }
  OverlayRect RatingRect() const { return m_rating; }
  OverlayRect ColorClassRect() const { return m_colorClass; }
  // The star count 0..5 under the point, -1 outside; relax widens the area to every y.
  int StarValue(int32_t x, int32_t y, bool relax) const;
  // Left edge of the first of five centred stars.
  int32_t FirstStarLeft() const;

 private:
  OverlayRect m_tag, m_sound, m_rating, m_colorClass;
  int32_t m_starWidth;
};

// A press on the stars and the drag after it: each new value shows at once (not
// written through), the last one is written through when the button goes up.
class PreviewRatingDrag {
 public:
  using SetRating = std::function<void(int16_t rating, bool writeThrough)>;
  PreviewRatingDrag(std::function<int16_t()> current, SetRating set) : m_current(std::move(current)), m_set(std::move(set)) {}
  // A press inside the stars starts a drag; answers whether it did.
  bool Press(const PreviewWidgetGeometry& g, int32_t x, int32_t y);
  // True when the shown rating changed.
  bool Drag(const PreviewWidgetGeometry& g, int32_t x, int32_t y);
  void Release();
  bool Active() const { return m_active; }

 private:
  std::function<int16_t()> m_current;
  SetRating m_set;
  bool m_active = false;
  bool m_changed = false;
};
