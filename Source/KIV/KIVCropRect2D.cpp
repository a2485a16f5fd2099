#include "KIV/KIVCropRect2D.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

// A turn by q quarter turns, kept exact so that corners land on whole pixels.
KIVPoint2D TurnQuarter(const KIVPoint2D& p, int q) {
  switch (((q % 4) + 4) % 4) {
    case 1: return {-p.y, p.x};
    case 2: return {-p.x, -p.y};
    case 3: return {p.y, -p.x};
    default: return p;
  }
}

}  // namespace

void KIVCropRect2D::SetNormalizedCrop(const KIVNormalizedCrop& crop, const KIVRect2D& imageRect, int rotation) {
  m_minX = std::min(imageRect.p1.x, imageRect.p2.x);
  m_maxX = std::max(imageRect.p1.x, imageRect.p2.x);
  m_minY = std::min(imageRect.p1.y, imageRect.p2.y);
  m_maxY = std::max(imageRect.p1.y, imageRect.p2.y);
  m_rotation = rotation;
  const bool swapped = rotation == 1 || rotation == 3;
  m_frameWidth = swapped ? m_maxY - m_minY : m_maxX - m_minX;
  m_frameHeight = swapped ? m_maxX - m_minX : m_maxY - m_minY;
  m_angle = crop.angle * kDegreesToRadians;

  // left/top and right/bottom are opposite corners of the turned box, not its bounds.
  const double dx = (crop.right - crop.left) * m_frameWidth;
  const double dy = (crop.bottom - crop.top) * m_frameHeight;
  const double c = std::cos(-m_angle), s = std::sin(-m_angle);
  m_halfWidth = (c * dx - s * dy) / 2;
  m_halfHeight = (s * dx + c * dy) / 2;
  m_centreX = crop.left * m_frameWidth + dx / 2;
  m_centreY = crop.top * m_frameHeight + dy / 2;
}

void KIVCropRect2D::GetSizeRect(KIVRect2D& out) const {
  out.p1 = {0, 0};
  out.p2 = {std::fabs(2 * m_halfWidth), std::fabs(2 * m_halfHeight)};
}

void KIVCropRect2D::ClampCornersToImage(KIVPoint2D corners[4]) const {
  const double minX = std::min(-m_halfWidth, m_halfWidth), maxX = std::max(-m_halfWidth, m_halfWidth);
  const double minY = std::min(-m_halfHeight, m_halfHeight), maxY = std::max(-m_halfHeight, m_halfHeight);
  const KIVPoint2D local[4] = {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}};
  const double c = std::cos(m_angle), s = std::sin(m_angle);
  const double imageCentreX = (m_minX + m_maxX) / 2, imageCentreY = (m_minY + m_maxY) / 2;
  for (int i = 0; i < 4; ++i) {
    const KIVPoint2D frame = {m_centreX + c * local[i].x - s * local[i].y, m_centreY + s * local[i].x + c * local[i].y};
    const KIVPoint2D turned = TurnQuarter({frame.x - m_frameWidth / 2, frame.y - m_frameHeight / 2}, m_rotation);
    corners[i].x = std::clamp(turned.x + imageCentreX, m_minX, m_maxX);
    corners[i].y = std::clamp(turned.y + imageCentreY, m_minY, m_maxY);
  }
}
