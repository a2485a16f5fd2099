/*
 * Computes how large an image is drawn in a view, where it lies and which percentage the status
 * text shows. ScaleSizeForImage handles shrinking and StretchRatioForImage enlarging, and callers
 * multiply the two. Both keep the image's lower right corner out of the overlay corner by giving
 * up one point of available width and height at a time.
 */
#include "Preview/PreviewGeometry.h"

#include <algorithm>
#include <cstdio>

#include "KIV/KIVScaling.h"

namespace {

constexpr int32_t kGadgetsWidth = 115;
constexpr int32_t kGadgetsHeight = 16;

struct Frame {
  double bx, by, bw, bh;
};

Frame InsetFrame(const PreviewViewGeometry& g) { return {g.x + 2, g.y + 2, g.width - 4, g.height - 4}; }

// Tests a single point, edges included. A view of 800 by 600 at 0,0 has a frame from 2,2 to
// 798,598, so the corner area starts at x 683 and y 582.
bool InGadgets(const Frame& f, int32_t cx, int32_t cy) {
  const double gx = f.bx + f.bw - kGadgetsWidth, gy = f.by + f.bh - kGadgetsHeight;
  return cx >= gx && cy >= gy;
}

// A frame no larger than twice the corner can never get the image clear of it.
bool CornerCanBeCleared(const Frame& f) { return f.bw > 2 * kGadgetsWidth || f.bh > 2 * kGadgetsHeight; }

// The image's lower right corner, centred in the frame.
void LowerRight(const Frame& f, int32_t dw, int32_t dh, int32_t* cx, int32_t* cy) {
  *cx = int32_t(f.bx + f.bw * 0.5) + dw - dw / 2;
  *cy = int32_t(f.by + f.bh * 0.5) + dh - dh / 2;
}

}  // namespace

KIVRect PreviewViewGeometry::GadgetsRect() const {
  const Frame f = InsetFrame(*this);
  const int32_t left = int32_t(f.bx + f.bw) - kGadgetsWidth, top = int32_t(f.by + f.bh) - kGadgetsHeight;
  return KIVRect(left, top, left + 1000000, top + 1000000);
}

int32_t PreviewViewGeometry::BitmapDimensionScaled(int32_t n) const {
  const double scale = pointToPixelScale > 0 ? pointToPixelScale : 1.0;
  // Rounds half up: 4001 pixels at a scale of 2 give 2001 points. A scale of 0 or less counts as
  // 1.
  return int32_t(n / scale + 0.5);
}

void PreviewViewGeometry::DisplayCenter(int32_t* cx, int32_t* cy) const {
  if (cx) *cx = int32_t(x + width * 0.5);
  if (cy) *cy = int32_t(y + height * 0.5);
}

int32_t PreviewViewGeometry::ScaleSizeForImage(int32_t w, int32_t h, int rotation) const {
  if (w <= 0 || h <= 0) return 0;
  const Frame f = InsetFrame(*this);
  const double W = (rotation == 1 || rotation == 3) ? h : w, H = (rotation == 1 || rotation == 3) ? w : h;
  // The available sizes never drop below 1: a view dragged shut still asks for a picture.
  double aw = std::max(1.0, f.bw), ah = std::max(1.0, f.bh);
  const bool testCorner = CornerCanBeCleared(f);
  double scale;
  // A 6000 by 4500 photo in an 800 by 600 view at 0,0 first fits at 795 by 596, with its corner
  // inside the overlay area. After 34 steps it is 749 by 562, the corner's y is 581, just above
  // 582, and the result is 749. The loop also ends when an available side is down to 1.
  while (true) {
    scale = 1.0;
    if (aw < W) scale = aw / W;
    if (ah < int32_t(H * scale + 0.5)) scale = ah / H;
    const int32_t dw = int32_t(W * scale + 0.5), dh = int32_t(H * scale + 0.5);
    int32_t cx, cy;
    LowerRight(f, dw, dh, &cx, &cy);
    if (!testCorner || !InGadgets(f, cx, cy) || aw <= 1 || ah <= 1) break;
    aw -= 1;
    ah -= 1;
  }
  return std::max<int32_t>(1, int32_t(std::max(W, H) * scale + 0.5));
}

double PreviewViewGeometry::StretchRatioForImage(int32_t w, int32_t h, int rotation) const {
  if (!stretchImagesToFit && !forceScale) return 1.0;
  if (w <= 0 || h <= 0) return 1.0;
  const Frame f = InsetFrame(*this);
  const double W = (rotation == 1 || rotation == 3) ? h : w, H = (rotation == 1 || rotation == 3) ? w : h;
  double aw = std::max(1.0, f.bw), ah = std::max(1.0, f.bh);
  if (!stretchImagesToFit) {
    // A stand-in thumbnail grows at most to the size the real preview would have.
    aw = std::min(aw, double(BitmapDimensionScaled(maxRenderWidth)));
    // An unknown render size of 0 leaves no room to grow, and the max at the end turns that into a
    // ratio of 1.
    ah = std::min(ah, double(BitmapDimensionScaled(maxRenderHeight)));
  }
  const bool testCorner = CornerCanBeCleared(f);
  double ratio;
  while (true) {
    // A 300 by 200 image in an 800 by 600 view gets 796 / 300 = 2.65; its height of 531 fits into
    // 596.
    ratio = 1.0;
    if (W < aw) ratio = aw / W;
    if (ah < int32_t(H * ratio + 0.5)) ratio = ah / H;
    const int32_t dw = int32_t(W * ratio + 0.5), dh = int32_t(H * ratio + 0.5);
    int32_t cx, cy;
    LowerRight(f, dw, dh, &cx, &cy);
    if (!testCorner || !InGadgets(f, cx, cy) || aw <= 1 || ah <= 1) break;
    aw -= 1;
    ah -= 1;
  }
  // An image larger than the space comes out below 1; shrinking is left to ScaleSizeForImage.
  return std::max(ratio, 1.0);
}

int32_t PreviewViewGeometry::ScaleSizeForItem(int32_t w, int32_t h, int rotation) const {
  if (w <= 0 || h <= 0) return 0;
  if (zoomOn) return std::max(w, h);
  int32_t s = ScaleSizeForImage(w, h, rotation);
  s = int32_t(s * pointToPixelScale + 0.5);
  // The longest side is held against both sides, so passing the short one is enough: 1200 by 500
  // in an 800 by 600 view at scale 1 gives 796, more than 500, and 1200 is asked for.
  if (s > w || s > h) return std::max(w, h);
  return s;
}

bool PreviewViewGeometry::GetScaledImageRect(int32_t w, int32_t h, int rotation, KIVRect* out) const {
  if (!out || w <= 0 || h <= 0) return false;
  int32_t c;
  if (zoomOn) {
    w = BitmapDimensionScaled(w);
    h = BitmapDimensionScaled(h);
    c = std::max(int32_t(w * zoomFactor + 0.5), int32_t(h * zoomFactor + 0.5));
  } else {
    c = ScaleSizeForImage(w, h, rotation);
    const double r = StretchRatioForImage(w, h, rotation);
    if (r != 1.0) c = int32_t(c * r + 0.5);
  }
  // c is a longest side whatever the rotation, so the size is fitted unturned and the sides are
  // swapped afterwards.
  KIVFitSize(w, h, c);
  if (rotation == 1 || rotation == 3) std::swap(w, h);
  int32_t cx, cy;
  DisplayCenter(&cx, &cy);
  int32_t left = cx - w / 2, top = cy - h / 2;
  if (zoomOn) {
    // Same sign as in PreviewDrawZoomed, so the rectangle follows the drawn image.
    left -= offsetH;
    top -= offsetV;
  }
  *out = KIVRect(left, top, left + w, top + h);
  return true;
}

std::string PreviewStatusMessage(const PreviewViewGeometry& g, const PreviewStatusInput& in) {
  if (!in.haveItem) return "[none selected]";
  std::string text = in.name;
  if (!in.infoRead) return text;
  const int32_t w = in.renderWidth, h = in.renderHeight;
  double percent;
  if (g.zoomOn) {
    percent = g.zoomFactor * 100;
  } else {
    const int32_t ws = g.BitmapDimensionScaled(w), hs = g.BitmapDimensionScaled(h);
    const int32_t longest = std::max(ws, hs);
    // A 6000 by 4500 photo drawn 749 long without stretching gives 12.48, printed as 12%.
    percent = longest > 0 ? double(g.ScaleSizeForImage(ws, hs, in.rotation)) / longest * 100 *
                                g.StretchRatioForImage(ws, hs, in.rotation)
                          : 0;
  }
  if (in.highQuality && in.canRenderRAW) text += " [RAW]";
  const char* suffix = g.zoomOn ? " ZOOM" : "";
  // Takes numbers only; the name is joined outside it and cannot be cut. Byte counts drop their
  // remainder, so 1023 bytes print as 0K.
  char buffer[160];
  if (in.companionRead) {
    snprintf(buffer, sizeof buffer, " (%ld x %ld %ldK+%ldK) %ld%%%s", long(w), long(h), long(in.companionBytes >> 10),
             long(in.itemBytes >> 10), long(percent + 0.5), suffix);
  } else {
    snprintf(buffer, sizeof buffer, " (%ld x %ld %ldK) %ld%%%s", long(w), long(h), long(in.itemBytes >> 10),
             long(percent + 0.5), suffix);
  }
  return text + buffer;
}
