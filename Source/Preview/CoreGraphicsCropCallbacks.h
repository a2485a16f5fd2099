// The crop box's drawing on a Cairo context (y down): a black and white dashed
// outline, green handles, a white crosshair and half-white thirds. Each operation
// leaves the context's state as it found it. Main thread (the context's thread).
#pragma once

#include "KIV/KIVCropRect2D.h"

typedef struct _cairo cairo_t;

// Fills the drawing operations; the cursor and the shield are the hosts'.
class CoreGraphicsCropCallbacks : public KIVCropRect2DCallbacks {
 public:
  void DrawCropBox(void* context, const KIVPoint2D& c1, const KIVPoint2D& c2, const KIVPoint2D& c3,
                   const KIVPoint2D& c4) override;
  void DrawQuad(void* context, const float colour[4], const KIVPoint2D& c1, const KIVPoint2D& c2,
                const KIVPoint2D& c3, const KIVPoint2D& c4) override;
  void DrawHandle(void* context, const float colour[4], const KIVPoint2D& c1, const KIVPoint2D& c2,
                  const KIVPoint2D& c3, const KIVPoint2D& c4) override;
  void DrawCrosshair(void* context, const KIVPoint2D& point) override;
  void DrawLine(void* context, const KIVPoint2D& from, const KIVPoint2D& to) override;
};

// The large preview's callbacks until the crop tool sets cursors: no cursor, and a
// shield that darkens the rectangle outside the box with black at the opacity.
class PreviewCropCallbacks : public CoreGraphicsCropCallbacks {
 public:
  void SetCursor(int) override {}
  void DrawShield(void* context, double opacity, const KIVPoint2D& c1, const KIVPoint2D& c2, const KIVPoint2D& c3,
                  const KIVPoint2D& c4, const KIVRect2D& rect) override;
};
