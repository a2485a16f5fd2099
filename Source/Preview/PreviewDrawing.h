// Drawing a cached bitmap into a large preview on a Cairo context (y down): fitted
// into the view, or zoomed with only the visible part mapped (Cairo's fixed-point
// coordinates break past +-32767, which a zoomed large photo passes), and with
// clipped highlights shown red or clipped shadows blue. The bitmap's own surface is
// painted; nothing is copied except the masked part of a marking draw. Main thread
// (the context's thread).
#pragma once

#include <cstdint>

#include "Foundation/KIVRect.h"
#include "Preview/PreviewGeometry.h"

typedef struct _cairo cairo_t;
class KIVBitmapBase;

// Interpolation as the preview names it: none, medium, high.
enum class PreviewInterpolation { kNone, kMedium, kHigh };

struct PreviewDrawOptions {
  uint32_t highlightsAndShadowsMode = 0;  // 0 plain, 1 highlights red, 2 shadows blue
  bool highDPIQuality = false;            // HighDPIPreviewsQuality 1 on a high-DPI view
};

// The whole bitmap scaled into the view, centred; the image rectangle is returned.
// The geometry's zoom is ignored.
KIVRect PreviewDrawFitted(cairo_t* cr, KIVBitmapBase& bitmap, const PreviewViewGeometry& geometry,
                          const PreviewDrawOptions& options);
// The bitmap zoomed by the geometry's factor about the view's centre and the pan
// offset; (renderW, renderH) the item's largest render size for its rotation, 0 when
// unknown. An image panned out of the view draws nothing (empty rectangle).
KIVRect PreviewDrawZoomed(cairo_t* cr, KIVBitmapBase& bitmap, const PreviewViewGeometry& geometry,
                          int32_t renderW, int32_t renderH, const PreviewDrawOptions& options);
// Paints a part (x, y, w, h in bitmap pixels) of the bitmap into a destination
// rectangle with the interpolation, or by the marking rule when a mode is given.
void PreviewPaintPart(cairo_t* cr, KIVBitmapBase& bitmap, const KIVRect& source, const KIVRect& destination,
                      PreviewInterpolation interpolation, uint32_t mode);
