/*
 * Places the overlay widgets along the bottom of a preview and turns a press and drag over the
 * stars into ratings. Each drag point goes through StarValue, a changed value is shown at once,
 * and Release does the write-through.
 */
#include "Preview/PreviewOverlay.h"

#include <algorithm>
#include <cmath>

namespace {

// A widget that does not fit the view is left out rather than wrapped or squeezed.
OverlayRect Make(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  OverlayRect r;
  if (left < 0 || top < 0 || right <= left || bottom <= top) return r;
  r.left = int32_t(left), r.top = int32_t(top), r.right = int32_t(right), r.bottom = int32_t(bottom);
  return r;
}

}  // namespace

// With the default sizes, an 800 by 600 view and x 0, the tag box spans 777 to 798, the sound
// button 2 to 18, the rating 22 to 112 and the colour classes 683 to 773.
PreviewWidgetGeometry::PreviewWidgetGeometry(double width, double height, double x, const OverlayPictureSizes& s) {
  const int64_t W = int64_t(width), H = int64_t(height), X = int64_t(x);
  const int64_t tw = int64_t(s.tagWidth), th = int64_t(s.tagHeight);
  const int64_t sw = int64_t(s.soundWidth), sh = int64_t(s.soundHeight);
  // At least 1, because StarValue divides by it.
  m_starWidth = std::max<int32_t>(1, int32_t(s.starWidth));
  m_tag = Make(W - 2 - tw, H - 2 - th, W - 2, H - 2);
  m_sound = Make(X + 2, H - 2 - sh, X + 2 + sw, H - 2);
  const int64_t ratingLeft = int64_t(double(X) + 6 + s.soundWidth);
  m_rating = Make(ratingLeft, H - 14, ratingLeft + 90, H - 2);
  m_colorClass = Make(W - 117, H - 14, W - 2 - int64_t(s.tagWidth + 4), H - 2);
}

int32_t PreviewWidgetGeometry::FirstStarLeft() const {
  return int32_t(m_rating.left + (m_rating.right - m_rating.left) * 0.5 - 2.5 * m_starWidth);
}

int PreviewWidgetGeometry::StarValue(int32_t x, int32_t y, bool relax) const {
  OverlayRect r = m_rating;
  if (r.IsEmpty()) return -1;
  if (relax) r.top = 0, r.bottom = 65000;
  if (!r.Contains(x, y)) return -1;
  const int32_t x0 = FirstStarLeft();
  if (x < x0) return 0;
  // With the first star at 37 and stars 12 wide, x 48 gives 1 and x 49 gives 2; the space after
  // the last star is held at 5.
  return std::min(5, int((x - x0) / double(m_starWidth) + 1));
}

bool PreviewRatingDrag::Press(const PreviewWidgetGeometry& g, int32_t x, int32_t y) {
  m_active = g.StarValue(x, y, false) >= 0;
  m_changed = false;
  if (m_active) Drag(g, x, y);
  return m_active;
}

bool PreviewRatingDrag::Drag(const PreviewWidgetGeometry& g, int32_t x, int32_t y) {
  if (!m_active) return false;
  const int value = g.StarValue(x, y, true);
  // Beside the stars the value is -1 and the last rating stays.
  if (value < 0 || value == m_current()) return false;
  m_set(int16_t(value), false);
  m_changed = true;
  return true;
}

void PreviewRatingDrag::Release() {
  if (m_active && m_changed) m_set(m_current(), true);
  m_active = m_changed = false;
}
