#include "Preview/PreviewDrawing.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVScaling.h"

namespace {

cairo_filter_t Filter(PreviewInterpolation i) {
  switch (i) {
    case PreviewInterpolation::kHigh: return CAIRO_FILTER_BEST;
    case PreviewInterpolation::kMedium: return CAIRO_FILTER_GOOD;
    default: return CAIRO_FILTER_NEAREST;
  }
}

// Pure white (highlights) and pure black (shadows), packed red << 24 | green << 16 | blue.
constexpr uint32_t kWhite = 0xFFFF00FF, kRed = 0xFF000000, kBlue = 0x000000FF;

}  // namespace

void PreviewPaintPart(cairo_t* cr, KIVBitmapBase& base, const KIVRect& src, const KIVRect& dst,
                      PreviewInterpolation interpolation, uint32_t mode) {
  auto* bitmap = dynamic_cast<KIVMacBitmap*>(&base);
  if (!cr || !bitmap) return;
  const int32_t sw = src.right - src.left, sh = src.bottom - src.top;
  const int32_t dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  if (mode == 1 || mode == 2) {
    const uint32_t low = mode == 1 ? kWhite : 0, high = mode == 1 ? kWhite : 0, fill = mode == 1 ? kRed : kBlue;
    bitmap->DrawRectsColorRemapped(cr, src, dst, low, high, fill, false);
    return;
  }
  cairo_surface_t* surface = bitmap->GetSurface();
  if (!surface) return;
  // A view of the part over the same pixels.
  cairo_surface_t* part = cairo_surface_create_for_rectangle(surface, src.left, src.top, sw, sh);
  cairo_save(cr);
  cairo_rectangle(cr, dst.left, dst.top, dw, dh);
  cairo_clip(cr);
  cairo_translate(cr, dst.left, dst.top);
  cairo_scale(cr, double(dw) / sw, double(dh) / sh);
  cairo_set_source_surface(cr, part, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), Filter(interpolation));
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(part);
}

KIVRect PreviewDrawFitted(cairo_t* cr, KIVBitmapBase& bitmap, const PreviewViewGeometry& g,
                          const PreviewDrawOptions& options) {
  int32_t m = g.BitmapDimensionScaled(bitmap.width), o = g.BitmapDimensionScaled(bitmap.height);
  if (m <= 0 || o <= 0) return {};
  PreviewViewGeometry fitted = g;
  fitted.zoomOn = false;
  bool scaling = false;
  const int32_t s = fitted.ScaleSizeForImage(m, o, 0);
  if (s != std::max(m, o)) {
    KIVFitSize(m, o, s);
    scaling = true;
  }
  const double r = fitted.StretchRatioForImage(m, o, 0);
  if (r != 1.0) {
    m = int32_t(m * r + 0.5);
    o = int32_t(o * r + 0.5);
    scaling = true;
  }
  int32_t cx, cy;
  g.DisplayCenter(&cx, &cy);
  const KIVRect dst(cx - m / 2, cy - o / 2, cx - m / 2 + m, cy - o / 2 + o);
  PreviewPaintPart(cr, bitmap, KIVRect(0, 0, bitmap.width, bitmap.height), dst,
                   scaling ? PreviewInterpolation::kHigh : PreviewInterpolation::kNone,
                   options.highlightsAndShadowsMode);
  return dst;
}

KIVRect PreviewDrawZoomed(cairo_t* cr, KIVBitmapBase& bitmap, const PreviewViewGeometry& g, int32_t renderW,
                          int32_t renderH, const PreviewDrawOptions& options) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return {};
  const double z = g.zoomFactor > 0 ? g.zoomFactor : 1.0;
  const int32_t A = g.BitmapDimensionScaled(renderW > 0 ? renderW : bitmap.width);
  const int32_t B = g.BitmapDimensionScaled(renderH > 0 ? renderH : bitmap.height);
  const int32_t m = int32_t(A * z + 0.5), o = int32_t(B * z + 0.5);
  int32_t cx, cy;
  g.DisplayCenter(&cx, &cy);
  const int64_t F = cx - (m / 2 + g.offsetH), E = cy - (o / 2 + g.offsetV);
  // The zoomed image met with the view.
  const int64_t il = std::max<int64_t>(F, int64_t(g.x)), it = std::max<int64_t>(E, int64_t(g.y));
  const int64_t ir = std::min<int64_t>(F + m, int64_t(g.x + g.width)), ib = std::min<int64_t>(E + o, int64_t(g.y + g.height));
  if (il >= ir || it >= ib) return {};
  const bool standIn = g.BitmapDimensionScaled(bitmap.width) < A || g.BitmapDimensionScaled(bitmap.height) < B;
  const double scale = g.pointToPixelScale > 0 ? g.pointToPixelScale : 1.0;
  KIVRect src, dst;
  PreviewInterpolation interpolation;
  if (z < 1 || standIn) {
    // The whole bitmap stands for the whole zoomed image; map only what shows.
    const double px = double(bitmap.width) / m, py = double(bitmap.height) / o;
    src = KIVRect(int32_t(std::floor((il - F) * px)), int32_t(std::floor((it - E) * py)),
                  int32_t(std::ceil((ir - F) * px)), int32_t(std::ceil((ib - E) * py)));
    src.right = std::min(src.right, bitmap.width);
    src.bottom = std::min(src.bottom, bitmap.height);
    dst = KIVRect(int32_t(F + src.left / px), int32_t(E + src.top / py), int32_t(F + std::ceil(src.right / px)),
                  int32_t(E + std::ceil(src.bottom / py)));
    interpolation = PreviewInterpolation::kMedium;
  } else {
    src = KIVRect(int32_t((il - F) / z), int32_t((it - E) / z), int32_t(std::ceil((ir - F) / z)),
                  int32_t(std::ceil((ib - E) / z)));
    dst = KIVRect(int32_t(F + int64_t(src.left * z)), int32_t(E + int64_t(src.top * z)),
                  int32_t(F + int64_t(src.right * z)), int32_t(E + int64_t(src.bottom * z)));
    src = KIVRect(std::max(0, int32_t(src.left * scale)), std::max(0, int32_t(src.top * scale)),
                  std::min(bitmap.width, int32_t(std::ceil(src.right * scale))),
                  std::min(bitmap.height, int32_t(std::ceil(src.bottom * scale))));
    interpolation = options.highDPIQuality ? PreviewInterpolation::kHigh : PreviewInterpolation::kNone;
  }
  PreviewPaintPart(cr, bitmap, src, dst, interpolation, options.highlightsAndShadowsMode);
  return dst;
}
