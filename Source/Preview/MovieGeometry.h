// Where the movie view puts things, in its own flipped coordinates: the picture
// fitted into the area above the controller strip, the 16-point strip itself, and
// the rules for which presses the crop tool and the double-click take.
#pragma once

#include "KIV/KIVCropRect2D.h"

struct MovieRect {
  double x = 0, y = 0, w = 0, h = 0;
  bool IsEmpty() const { return w <= 0 || h <= 0; }
  // Left and top edges inside, right and bottom outside.
  bool Contains(double px, double py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  bool operator==(const MovieRect&) const = default;
};

// A picture of w x h fitted into the rectangle: never scaled up, scaled down to
// whole points (one less where rounding would overflow), centred.
MovieRect MovieCenterRect(double w, double h, const MovieRect& in);

class MovieViewGeometry {
 public:
  // The view's size and the movie's natural size (0 x 0 until it is known).
  MovieViewGeometry(double width, double height, double naturalWidth, double naturalHeight)
      : m_width(width), m_height(height), m_naturalWidth(naturalWidth), m_naturalHeight(naturalHeight) {}

  // The strip along the bottom without its first 130 and last 221 points.
  MovieRect ControllerBounds() const { return {130, m_height - 16, m_width - 351, 16}; }
  // The area the picture may fill: everything above the strip, 2 points down.
  MovieRect PictureArea() const { return {0, 2, m_width, m_height - 20}; }
  // The picture; empty until the natural size is known.
  MovieRect MovieBounds() const;
  bool InMovieArea(double x, double y) const { return MovieBounds().Contains(x, y); }
  bool InControllerArea(double x, double y) const { return ControllerBounds().Contains(x, y); }
  // The picture as the crop box's frame; false while it is empty.
  bool CropFrame(KIVRect2D* rect) const;
  // A press the crop tool may take: inside the picture and without Alt.
  bool CropMayTake(double x, double y, bool alt) const { return !alt && InMovieArea(x, y); }
  // A double-click here closes the preview: off the picture, the strip and the
  // widgets (`onWidget`), and without Ctrl.
  bool DoubleClickCloses(double x, double y, bool onWidget, bool ctrl) const {
    return !ctrl && !onWidget && !InMovieArea(x, y) && !InControllerArea(x, y);
  }

 private:
  double m_width, m_height, m_naturalWidth, m_naturalHeight;
};
