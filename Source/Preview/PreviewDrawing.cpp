/*
 * Paints a cached bitmap into a preview through Cairo, either fitted to the view or zoomed with
 * just the visible part mapped. Both draws work out a source rectangle in bitmap pixels and a
 * destination in view coordinates, then hand them to one part painter. That painter passes marking
 * draws to the bitmap, tries a reduced copy when a filtered draw shrinks by half or more, and
 * otherwise scales the full surface. Reduced copies hang on the full surface as Cairo user data,
 * so repeated zoomed-out draws share them.
 */
#include "Preview/PreviewDrawing.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVScaling.h"

namespace {

// kNone falls to the default and becomes NEAREST, which PaintShrunk also reads as a sign to leave
// the full pixels alone.
cairo_filter_t Filter(PreviewInterpolation i) {
  switch (i) {
    case PreviewInterpolation::kHigh: return CAIRO_FILTER_BEST;
    case PreviewInterpolation::kMedium: return CAIRO_FILTER_GOOD;
    default: return CAIRO_FILTER_NEAREST;
  }
}

// Pure white (highlights) and pure black (shadows), packed red << 24 | green << 16 | blue.
constexpr uint32_t kWhite = 0xFFFF00FF, kRed = 0xFF000000, kBlue = 0x000000FF;

// Reduced copies of a bitmap's surface for zoomed-out draws: a halving level k
// (1 to 5) holds the image at 1/2^k, made once with the medium filter and kept as
// the surface's own data, so it goes when the bitmap goes. A fingerprint of sampled
// pixels notices a bitmap whose pixels were written again.
constexpr int kReducedLevels = 5;
// Cairo tells user data apart by the key's address, so the keys need static storage; halving level
// k uses element k - 1.
cairo_user_data_key_t gReducedKeys[kReducedLevels];

// Belongs to the full surface through its user data; the destructor drops the reference that keeps
// the reduced pixels alive.
struct ReducedCopy {
  cairo_surface_t* surface = nullptr;
  uint64_t fingerprint = 0;
  ~ReducedCopy() {
    if (surface) cairo_surface_destroy(surface);
  }
};

// Hashes 64 pixels, the middles of an 8 by 8 grid, so the cost is the same for any image size.
// Pixels are read as four bytes each, which needs a 32-bit format.
uint64_t Fingerprint(cairo_surface_t* s) {
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  uint64_t f = 1469598103934665603ull;
  if (!data || w <= 0 || h <= 0) return f;
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) {
      // A width of 17 samples x = 1, 3, 5 up to 15. The largest factor is 15/16, so x and y stay
      // inside the image.
      const int x = int(int64_t(w - 1) * (2 * i + 1) / 16), y = int(int64_t(h - 1) * (2 * j + 1) / 16);
      uint32_t v;
      std::copy_n(data + ptrdiff_t(y) * stride + ptrdiff_t(x) * 4, 4, reinterpret_cast<unsigned char*>(&v));
      f = (f ^ v) * 1099511628211ull;
    }
  return f;
}

// The copy at 1/2^level, made when missing or stale; null when it cannot be made.
cairo_surface_t* ReducedSurface(cairo_surface_t* full, int level) {
  if (cairo_surface_get_type(full) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  // Pending drawing must reach memory before Fingerprint reads the pixels directly.
  cairo_surface_flush(full);
  const uint64_t fingerprint = Fingerprint(full);
  cairo_user_data_key_t* key = &gReducedKeys[level - 1];
  // A copy with another fingerprint is passed over here and freed below, when the new one is set
  // under the same key.
  if (auto* copy = static_cast<ReducedCopy*>(cairo_surface_get_user_data(full, key));
      copy && copy->fingerprint == fingerprint)
    return copy->surface;
  const int w = cairo_image_surface_get_width(full), h = cairo_image_surface_get_height(full);
  const int factor = 1 << level;
  // Rounded up, so the last partial block keeps a pixel: 1001 pixels at level 2 give (1001 + 3) /
  // 4 = 251. The real ratio is then 251/1001 and not 1/4, which is why PaintShrunk works from the
  // actual sizes.
  const int rw = std::max(1, (w + factor - 1) / factor), rh = std::max(1, (h + factor - 1) / factor);
  cairo_surface_t* reduced = cairo_image_surface_create(cairo_image_surface_get_format(full), rw, rh);
  if (cairo_surface_status(reduced) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(reduced);
    return nullptr;
  }
  cairo_t* cr = cairo_create(reduced);
  cairo_scale(cr, double(rw) / w, double(rh) / h);
  cairo_set_source_surface(cr, full, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // PAD repeats the edge pixels for the filter; without it transparency from outside would bleed
  // into the copy's border.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(reduced);
  auto* copy = new ReducedCopy;
  copy->surface = reduced;
  copy->fingerprint = fingerprint;
  // From here the full surface owns the copy and the callback deletes it. When the call fails the
  // callback is not run, so the copy is deleted by hand.
  if (cairo_surface_set_user_data(full, key, copy, [](void* p) { delete static_cast<ReducedCopy*>(p); }) !=
      CAIRO_STATUS_SUCCESS) {
    delete copy;
    return nullptr;
  }
  // Borrowed: the reference stays with the full surface, so callers must not destroy it.
  return reduced;
}

// Draws src of `full` into dst from a reduced copy when the draw shrinks by half or
// more; false when it does not (the caller paints from the full surface).
bool PaintShrunk(cairo_t* cr, cairo_surface_t* full, const KIVRect& src, const KIVRect& dst, cairo_filter_t filter) {
  const int32_t sw = src.right - src.left, sh = src.bottom - src.top;
  const int32_t dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  // The axis that shrinks less decides, so the copy has enough pixels in both directions. Drawing
  // 6000 pixels into 1400 gives 0.233, log2(4.29) is 2.1, and level 2 supplies 1500 pixels to
  // scale down from.
  const double shrink = std::max(double(dw) / sw, double(dh) / sh);
  if (filter == CAIRO_FILTER_NEAREST || shrink > 0.5) return false;
  const int level = std::min(kReducedLevels, int(std::floor(std::log2(1.0 / shrink))));
  cairo_surface_t* reduced = level >= 1 ? ReducedSurface(full, level) : nullptr;
  if (!reduced) return false;
  const double fx = double(cairo_image_surface_get_width(full)) / cairo_image_surface_get_width(reduced);
  const double fy = double(cairo_image_surface_get_height(full)) / cairo_image_surface_get_height(reduced);
  cairo_save(cr);
  cairo_rectangle(cr, dst.left, dst.top, dw, dh);
  cairo_clip(cr);
  cairo_translate(cr, dst.left, dst.top);
  // One unit becomes one pixel of the copy, or fx by fy pixels of the full image. With fx = 4 a
  // source left of 3000 turns into an offset of -750.
  cairo_scale(cr, double(dw) * fx / sw, double(dh) * fy / sh);
  cairo_set_source_surface(cr, reduced, -src.left / fx, -src.top / fy);
  cairo_pattern_set_filter(cairo_get_source(cr), filter);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
  return true;
}

}  // namespace

void PreviewPaintPart(cairo_t* cr, KIVBitmapBase& base, const KIVRect& src, const KIVRect& dst,
                      PreviewInterpolation interpolation, uint32_t mode) {
  auto* bitmap = dynamic_cast<KIVMacBitmap*>(&base);
  if (!cr || !bitmap) return;
  const int32_t sw = src.right - src.left, sh = src.bottom - src.top;
  const int32_t dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  // Marking draws return before the surface is fetched, so interpolation and reduced copies play
  // no part in them. Any mode other than 1 and 2 paints plainly.
  if (mode == 1 || mode == 2) {
    const uint32_t low = mode == 1 ? kWhite : 0, high = mode == 1 ? kWhite : 0, fill = mode == 1 ? kRed : kBlue;
    bitmap->DrawRectsColorRemapped(cr, src, dst, low, high, fill, false);
    return;
  }
  cairo_surface_t* surface = bitmap->GetSurface();
  if (!surface) return;
  if (PaintShrunk(cr, surface, src, dst, Filter(interpolation))) return;
  // A view of the part over the same pixels.
  cairo_surface_t* part = cairo_surface_create_for_rectangle(surface, src.left, src.top, sw, sh);
  cairo_save(cr);
  // cairo_paint fills the whole clip, and EXTEND_PAD has colour beyond the part, so without this
  // clip the edge pixels would smear over the view.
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

// Sizes become points first; then ScaleSizeForImage may shrink them and StretchRatioForImage may
// enlarge them. Both get rotation 0, because the bitmap is placed as it stands.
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
  // The right edge is left + m, since cx + m / 2 would lose a point for odd sizes: cx 10 and m 5
  // give 8 to 13.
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
  // The zoomed size follows the render size, so a smaller bitmap covers the same area as the full
  // one.
  const int32_t A = g.BitmapDimensionScaled(renderW > 0 ? renderW : bitmap.width);
  const int32_t B = g.BitmapDimensionScaled(renderH > 0 ? renderH : bitmap.height);
  const int32_t m = int32_t(A * z + 0.5), o = int32_t(B * z + 0.5);
  int32_t cx, cy;
  g.DisplayCenter(&cx, &cy);
  // Top left of the zoomed image; a larger pan offset moves it left and up. Centre 400, m 3000 and
  // offsetH 200 give F = 400 - 1700 = -1300, so a view from 0 to 800 shows columns 1300 to 2100.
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
    // The source grows outwards to whole pixels and dst is mapped back from it, so pixels keep
    // their place while panning. With F -1301, m 3000, a bitmap 750 wide and a view from 0 to 800,
    // px is 0.25: src runs from 325 to 526 and dst from -1 to 803.
    src = KIVRect(int32_t(std::floor((il - F) * px)), int32_t(std::floor((it - E) * py)),
                  int32_t(std::ceil((ir - F) * px)), int32_t(std::ceil((ib - E) * py)));
    src.right = std::min(src.right, bitmap.width);
    src.bottom = std::min(src.bottom, bitmap.height);
    dst = KIVRect(int32_t(F + src.left / px), int32_t(E + src.top / py), int32_t(F + std::ceil(src.right / px)),
                  int32_t(E + std::ceil(src.bottom / py)));
    interpolation = PreviewInterpolation::kMedium;
  } else {
    // src is in unzoomed points at first, and dst must be taken from it before the next statement
    // turns it into bitmap pixels. At z = 3, F -1301 and a view starting at 0, the left edge is
    // 433 and dst starts at -2; a scale of 2 then makes the source start at pixel 866.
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
