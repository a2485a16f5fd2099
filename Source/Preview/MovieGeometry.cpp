/*
 * Fits the movie's natural size into the picture area and hands the same rectangle to the crop
 * tool, so the two cannot disagree.
 */
#include "Preview/MovieGeometry.h"

#include <cmath>

MovieRect MovieCenterRect(double w, double h, const MovieRect& in) {
  const double W = in.w, H = in.h;
  bool round = true;
  if (w > W) {
    h *= W / w;
    w = W;
  } else if (h <= H) {
    round = false;
  }
  if (round) {
    if (h > H) {
      w *= H / h;
      h = H;
    }
    w = std::trunc(w + 0.5);
    h = std::trunc(h + 0.5);
    // A fractional area can be overshot by rounding: a width of 100.6 becomes 101. Both sides then
    // lose a point, which keeps them nearly in proportion.
    if (w > W || h > H) {
      w -= 1;
      h -= 1;
    }
  }
  MovieRect r;
  r.w = w;
  r.h = h;
  r.x = std::trunc((W - w) * 0.5 + in.x + 0.5);
  r.y = std::trunc((H - h) * 0.5 + in.y + 0.5);
  return r;
}

MovieRect MovieViewGeometry::MovieBounds() const {
  if (m_naturalWidth <= 0 || m_naturalHeight <= 0) return {};
  const MovieRect area = PictureArea();
  if (area.IsEmpty()) return {};
  return MovieCenterRect(m_naturalWidth, m_naturalHeight, area);
}

bool MovieViewGeometry::CropFrame(KIVRect2D* rect) const {
  const MovieRect r = MovieBounds();
  if (r.IsEmpty()) return false;
  rect->p1 = {r.x, r.y};
  rect->p2 = {r.x + r.w, r.y + r.h};
  return true;
}
