// The image library's process-wide default crop; the settings snapshot passed to
// image-library calls is KIVPrefs in KIV/KIVPrefs.h. Written on the main thread,
// read from any thread; no lock.
#pragma once

#include <cstdint>

// A crop rectangle in coordinates from 0 to 1, with angle and aspect ratio.
class KIVNormalizedCrop {
 public:
  // A copy of the application-wide default crop.
  KIVNormalizedCrop();
  // The whole image: 0, 0, 1, 1, angle 0, ratio 1 : 1, no ratio.
  static KIVNormalizedCrop Identity();
  virtual ~KIVNormalizedCrop() = default;
  KIVNormalizedCrop(const KIVNormalizedCrop&) = default;
  KIVNormalizedCrop& operator=(const KIVNormalizedCrop&) = default;

  bool operator==(const KIVNormalizedCrop& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom && angle == o.angle &&
           ratioWidth == o.ratioWidth && ratioHeight == o.ratioHeight && hasRatio == o.hasRatio;
  }

  double left = 0, top = 0, right = 1, bottom = 1;
  double angle = 0;  // degrees
  double ratioWidth = 1, ratioHeight = 1;
  bool hasRatio = false;

 private:
  struct IdentityTag {};
  explicit KIVNormalizedCrop(IdentityTag) {}
};

// Copies the crop into the default crop and sets the default-crop-set flag.
void SetDefaultNormalizedCrop(const KIVNormalizedCrop& crop);
bool HasDefaultNormalizedCrop();
// A copy of the current default crop.
KIVNormalizedCrop GetDefaultNormalizedCrop();
