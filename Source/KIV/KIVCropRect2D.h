// The crop box laid over an image: turns a stored normalised crop into the box's
// size and its four corners on the image. This is the geometry that output code
// needs (no callbacks, no drawing); the crop tool's interaction and drawing build
// on the same placement. A box belongs to one thread.
#pragma once

#include "KIV/KIVNormalizedCrop.h"

// A point of two doubles.
struct KIVPoint2D {
  double x = 0;
  double y = 0;
};

// A rectangle given by two corners in any order; users take the minimum and
// maximum of each axis.
struct KIVRect2D {
  KIVPoint2D p1;
  KIVPoint2D p2;
};

// Drawing interface of the crop tool; output code passes none.
class KIVCropRect2DCallbacks;

class KIVCropRect2D {
 public:
  explicit KIVCropRect2D(KIVCropRect2DCallbacks* callbacks = nullptr) : m_callbacks(callbacks) {}
  virtual ~KIVCropRect2D() = default;

  // Places the box over the image rectangle, the image turned by `rotation` quarter
  // turns (axes swapped for 1 and 3). The crop's ratio fields are not read.
  void SetNormalizedCrop(const KIVNormalizedCrop& crop, const KIVRect2D& imageRect, int rotation);
  // (0, 0) to the box's own width and height, before its angle, in frame units.
  void GetSizeRect(KIVRect2D& out) const;
  // The box's corners in image space, each clamped into the image rectangle, in the
  // order (-w/2, -h/2), (w/2, -h/2), (w/2, h/2), (-w/2, h/2) of the box.
  void ClampCornersToImage(KIVPoint2D corners[4]) const;

 private:
  KIVCropRect2DCallbacks* m_callbacks;
  double m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;  // image rectangle
  double m_frameWidth = 0, m_frameHeight = 0;
  int m_rotation = 0;
  double m_angle = 0;  // radians
  double m_centreX = 0, m_centreY = 0;  // frame space
  double m_halfWidth = 0, m_halfHeight = 0;  // local rectangle, signed as placed
};
