/*
 * Turns pointer input into zoom factors and offsets for the large preview, without keeping state
 * of its own. Event deltas are first brought to one sign convention and then read as a page turn,
 * a zoom step or a pan. A pan or zoom yields an offset, which is to be held within the limits
 * computed from the render size, rotation and factor. View geometry comes in through the caller's
 * PreviewViewGeometry.
 */
#include "Preview/PreviewZoomPan.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int32_t kPanMargin = 20;
constexpr double kContinuousScrollFactor = -0.048;
constexpr double kNavigationThreshold = 0.5;

int32_t RoundHalfAway(double v) { return int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

}  // namespace

void PreviewScaleOffsetForZoom(int32_t offset[2], double lastFactor, double factor) {
  if (lastFactor <= 0) return;
  const double k = factor / lastFactor;
  for (int i = 0; i < 2; ++i) offset[i] = int32_t(offset[i] * k + 0.5);
}

void PreviewMaxZoomOffset(const PreviewViewGeometry& g, int32_t renderW, int32_t renderH, int rotation, double factor,
                          int32_t* maxH, int32_t* maxV) {
  *maxH = *maxV = 0;
  if (renderW <= 0 || renderH <= 0) return;
  int32_t W = int32_t(renderW * factor + 0.5), H = int32_t(renderH * factor + 0.5);
  // The sides swap before the halves are compared with the view centre, because a quarter turn
  // exchanges width and height. A scaled width of 1000 with the centre at 300 allows 500 - 300 +
  // 20 = 220 points; a width of 400 gives -80, which becomes 0.
  if (rotation == 1 || rotation == 3) std::swap(W, H);
  W = g.BitmapDimensionScaled(W);
  H = g.BitmapDimensionScaled(H);
  int32_t cx = 0, cy = 0;
  g.DisplayCenter(&cx, &cy);
  *maxH = std::max(0, W / 2 - cx + kPanMargin);
  *maxV = std::max(0, H / 2 - cy + kPanMargin);
}

bool PreviewClampOffset(int32_t offset[2], int32_t maxH, int32_t maxV) {
  // Both limits must be zero or more, as std::clamp needs its low bound not above its high one;
  // PreviewMaxZoomOffset ensures that.
  const int32_t h = std::clamp(offset[0], -maxH, maxH), v = std::clamp(offset[1], -maxV, maxV);
  const bool changed = h != offset[0] || v != offset[1];
  offset[0] = h;
  offset[1] = v;
  return changed;
}

bool PreviewWouldClipDelta(int32_t offset, int32_t max, int32_t* delta) {
  // The correction counts from the unclipped sum: offset 90, delta 30 and max 100 sum to 120, and
  // delta becomes -20.
  const int32_t n = offset + *delta;
  if (n > max) {
    *delta = max - n;
    return true;
  }
  if (n < -max) {
    *delta = -max - n;
    return true;
  }
  return false;
}

double PreviewFittedScale(const PreviewViewGeometry& g, int32_t w, int32_t h, int rotation) {
  if (w <= 0 || h <= 0) return 1.0;
  return double(g.ScaleSizeForImage(w, h, rotation)) / std::max(w, h) * g.StretchRatioForImage(w, h, rotation);
}

void PreviewZoomToPointOffset(const PreviewViewGeometry& g, int32_t renderW, int32_t renderH, int rotation,
                              bool haveRenderSize, bool haveInfo, double factor, int32_t clickX, int32_t clickY,
                              int32_t offset[2]) {
  double j = 1.0;
  if (haveRenderSize && renderW > 0 && renderH > 0) {
    const int32_t w = g.BitmapDimensionScaled(renderW), h = g.BitmapDimensionScaled(renderH);
    const double fit = w > 0 && h > 0 ? double(g.ScaleSizeForImage(w, h, rotation)) / std::max(w, h) : 1.0;
    // Dividing by the fitted scale turns view points into image points, and the factor turns those
    // into zoomed points. With fit 0.25, stretch 1 and factor 2, a click 30 points right of centre
    // gives an offset of 240.
    j = haveInfo ? factor / (fit * g.StretchRatioForImage(w, h, rotation)) : fit;
  }
  int32_t cx = 0, cy = 0;
  g.DisplayCenter(&cx, &cy);
  offset[0] = int32_t((clickX - cx) * j);
  offset[1] = int32_t((clickY - cy) * j);
}

double PreviewPinchFactor(bool zoomOn, double base, double m) {
  // Magnification counts tenfold above actual size, or when pinching in from exactly 1.0: base 2.0
  // with m 0.1 gives 3.0, base 0.5 gives 0.6. The result is not limited to the zoom range here.
  const bool fast = zoomOn && (base > 1.0 || (base == 1.0 && m > 0));
  return base + (fast ? m * 10 : m);
}

PreviewWheelResult PreviewWheel(const PreviewWheelInput& in) {
  PreviewWheelResult r;
  const int s = in.sensitivity == 0 ? 1 : in.sensitivity;
  const double largest = std::fabs(in.deltaX) > std::fabs(in.deltaY) ? in.deltaX : in.deltaY;
  if (in.style == 2 && in.zoomOn) {
    if (in.option) {
      if (largest < 0) r.action = PreviewWheelAction::kZoomIn;
      else if (largest > 0) r.action = PreviewWheelAction::kZoomOut;
      return r;
    }
    double dx = in.deltaX, dy = in.deltaY;
    // A touchpad's pixel deltas win, but only where they are not zero.
    if (in.hasPointDeltas) {
      if (in.pointDY != 0) dy = in.pointDY * kContinuousScrollFactor;
      if (in.pointDX != 0) dx = in.pointDX * kContinuousScrollFactor;
    }
    const double f = s / 10.0 * (in.shift ? 10 : 1);
    r.action = PreviewWheelAction::kPan;
    r.dh = RoundHalfAway(dx * f);
    r.dv = RoundHalfAway(dy * f);
    return r;
  }
  // Pan and zoom have returned by now, so the crop loop holds back just the change of photo.
  if (in.inCropLoop) return r;
  // The two slopes meet near 1 at sensitivity 50, and 100 gives 11. At 25 a delta of 1 scales to
  // exactly 0.5, which does not pass the threshold.
  const double k = s < 50 ? s / 50.0 : (s - 45) / 5.0;
  const double scaled = largest * k;
  if (scaled < -kNavigationThreshold) r.action = PreviewWheelAction::kNext;
  else if (scaled > kNavigationThreshold) r.action = PreviewWheelAction::kPrevious;
  return r;
}

void PreviewSmoothScrollDeltas(double gdkDX, double gdkDY, bool touchpad, PreviewWheelInput* in) {
  in->deltaX = -gdkDX;
  in->deltaY = -gdkDY;
  in->hasPointDeltas = touchpad;
  in->pointDX = touchpad ? in->deltaX * 10 : 0;
  in->pointDY = touchpad ? in->deltaY * 10 : 0;
}

void PreviewArrowPanDelta(int key, bool shift, int32_t delta[2]) {
  const int32_t step = shift ? 50 : 10;
  delta[0] = key == 0 ? -step : key == 1 ? step : 0;
  delta[1] = key == 2 ? -step : key == 3 ? step : 0;
}
