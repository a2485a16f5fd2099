/*
 * Implements the pixel operations shared by the bitmap classes: rotate, scale, crop, sharpen,
 * mirror, fill and save as JPEG. The Into methods write to a destination the caller has made, and
 * the New methods create a bitmap of the right size through NewBitmap and fill it with the
 * matching Into method. The in-place versions of rotate, scale and crop build such a new bitmap
 * and swap contents with it. Pixels are reached through firstChannel, rowBytes, pixelStride and
 * channelStep, so the same loops serve different channel orders.
 */
#include "KIV/KIVBitmapBase.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

#include "Foundation/OrientedCopy32.h"
#include "KIV/KIVBitmapSeams.h"
#include "KIV/KIVCropRect2D.h"
#include "KIV/KIVKernelSeams.h"
#include "KIV/KIVLoadGate.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatusText.h"
#include "KIV/KIVInternal.h"

KIVException::~KIVException() = default;

KIVBitmapBase::~KIVBitmapBase() = default;

namespace {

// Describes the bitmap without copying pixels. The pointer is borrowed, so the layout is good only
// while the bitmap keeps its memory.
KIVBitmapLayout LayoutOf(const KIVBitmapBase& b) {
  KIVBitmapLayout l;
  l.width = b.width;
  l.height = b.height;
  l.depth = b.depth;
  l.rowBytes = b.rowBytes;
  l.pixelStride = b.pixelStride;
  l.channelStep = b.channelStep;
  l.pixels = b.pixels;
  return l;
}

// Whole 4-byte pixels may be moved when both bitmaps keep their channels in the same
// places of a packed 32-bit pixel, whichever way the channels run.
bool SamePacked32Layout(const KIVBitmapBase& a, const KIVBitmapBase& b) {
  auto packed = [](const KIVBitmapBase& x) {
    return x.depth == 32 && x.rowBytes > 0 && x.pixelStride == 4 && (x.channelStep == 1 || x.channelStep == -1) &&
           x.pixels && x.firstChannel;
  };
  // Equal steps alone are not enough. A first channel at byte 2 and one at byte 3, both running
  // backwards, have the same step but would come out shifted by a byte if whole pixels were moved.
  return packed(a) && packed(b) && a.channelStep == b.channelStep &&
         (a.firstChannel - a.pixels) == (b.firstChannel - b.pixels);
}

inline uint8_t* ColourStart(const KIVBitmapBase& b, int32_t x, int32_t y) {
  // Widened before multiplying, since row times rowBytes can exceed 32 bits in a large bitmap.
  return b.firstChannel + static_cast<ptrdiff_t>(y) * b.rowBytes + static_cast<ptrdiff_t>(x) * b.pixelStride;
}

// CropInto and NewCropped both place the box through here, so the size of the new bitmap and the
// area copied into it come from the same geometry.
void PlaceCropBox(KIVCropRect2D& box, const KIVBitmapBase& b, const KIVNormalizedCrop& crop, int rotation) {
  KIVRect2D image;
  image.p1 = {0, 0};
  image.p2 = {double(b.width), double(b.height)};
  box.SetNormalizedCrop(crop, image, rotation);
}

}  // namespace

void KIVBitmapBase::RotateInto(KIVBitmapBase* destination, int quarterTurns) {
  if (!destination) return;
  // Any value other than 1, 2 or 3 means a plain copy; the number is not reduced modulo 4.
  const int turn = (quarterTurns == 1 || quarterTurns == 2 || quarterTurns == 3) ? quarterTurns : 0;
  const bool swapsSides = turn == 1 || turn == 3;
  // A destination of the wrong size is left entirely alone, flags included.
  if (destination->width != (swapsSides ? height : width) || destination->height != (swapsSides ? width : height))
    return;
  const int32_t w = width, h = height;
  if (w > 0 && h > 0 && pixels && destination->pixels) {
    if (SamePacked32Layout(*this, *destination)) {
      CopyPixelsOriented32(LayoutOf(*this), LayoutOf(*destination), turn);
    } else {
      // Walks the destination and works out the source pixel for each place. With a 3 x 2 source
      // and one turn the destination is 2 x 3: its (0, 0) reads source (0, 1), the bottom left
      // corner, which makes turn 1 clockwise.
      for (int32_t y = 0; y < destination->height; ++y) {
        for (int32_t x = 0; x < destination->width; ++x) {
          int32_t sx = x, sy = y;
          if (turn == 1) { sx = y; sy = h - 1 - x; }
          else if (turn == 2) { sx = w - 1 - x; sy = h - 1 - y; }
          else if (turn == 3) { sx = w - 1 - y; sy = x; }
          const uint8_t* from = ColourStart(*this, sx, sy);
          uint8_t* to = ColourStart(*destination, x, y);
          // Just the three colour channels are copied; a fourth byte in the destination keeps its
          // value, whereas the fast path above moves whole pixels.
          for (int c = 0; c < 3; ++c) to[c * destination->channelStep] = from[c * channelStep];
        }
      }
    }
  }
  destination->flags = flags;
}

// Reports failure by throwing, unlike the other Into methods. NewScaled depends on this: its
// unique_ptr frees the unfinished bitmap and the caller never receives it.
void KIVBitmapBase::ScaleInto(KIVBitmapBase* destination, bool highQuality) {
  if (!destination) throw KIVException();
  const int status = highQuality ? KIVScaleBitmapHighQuality(this, destination) : KIVScaleBitmap(this, destination);
  if (status != kKIVOK) throw KIVException();
  destination->flags = flags;
}

void KIVBitmapBase::CropInto(KIVBitmapBase* destination, const KIVNormalizedCrop& crop, int rotation) {
  if (!destination) return;
  KIVCropRect2D box;
  PlaceCropBox(box, *this, crop, rotation);
  KIVPoint2D corners[4];
  box.ClampCornersToImage(corners);
  // The targets are the outermost pixels, not the outer edges: a destination 100 wide runs from 0
  // to 99. The corners go round from the top left by way of the top right.
  const double right = destination->width - 1, bottom = destination->height - 1;
  const KIVPoint2D target[4] = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
  KIVWarpRegion sourceRegion{0, 0, width, height};
  KIVWarpRegion destinationRegion{0, 0, destination->width, destination->height};
  // A warp that refuses leaves the destination as it was; callers get the flags either way.
  (void)KIVWarpPerspectiveQuad(pixels, width, height, rowBytes, sourceRegion, corners, destination->pixels,
                               destination->rowBytes, destinationRegion, target, kKIVWarpCubic);
  destination->flags = flags;
}

// Sharpens what the destination already holds and takes nothing but the flags from this bitmap.
// The pixels must be copied over beforehand, as NewSharpened does.
void KIVBitmapBase::SharpenInto(KIVBitmapBase* destination, const NORMUserParams& params) {
  if (!destination) return;
  KIVSharpenBitmap(destination, params);
  destination->flags = flags;
}

KIVBitmapBase* KIVBitmapBase::NewRotated(int quarterTurns) {
  // The same test as in RotateInto, which rejects a destination whose sides do not match.
  const bool swapsSides = quarterTurns == 1 || quarterTurns == 3;
  std::unique_ptr<KIVBitmapBase> made(
      NewBitmap(swapsSides ? height : width, swapsSides ? width : height, depth, profileID));
  RotateInto(made.get(), quarterTurns);
  return made.release();
}

KIVBitmapBase* KIVBitmapBase::NewScaledToFit(int32_t longestSide, bool highQuality) {
  int32_t w = width, h = height;
  // Changes w and h in place, so they hold the fitted size afterwards.
  KIVFitSize(w, h, longestSide);
  return NewScaled(w, h, highQuality);
}

KIVBitmapBase* KIVBitmapBase::NewScaled(int32_t newWidth, int32_t newHeight, bool highQuality) {
  std::unique_ptr<KIVBitmapBase> made(NewBitmap(newWidth, newHeight, depth, profileID));
  ScaleInto(made.get(), highQuality);
  return made.release();
}

KIVBitmapBase* KIVBitmapBase::NewCropped(const KIVNormalizedCrop& crop, int rotation) {
  KIVCropRect2D box;
  PlaceCropBox(box, *this, crop, rotation);
  KIVRect2D size;
  box.GetSizeRect(size);
  // The absolute value makes the size independent of which corner comes first.
  double w = std::abs(size.p2.x - size.p1.x), h = std::abs(size.p2.y - size.p1.y);
  // With a ratio set, the longer side is kept and the other is worked out from it. Both numbers
  // must be positive, as each of them can be the divisor.
  if (crop.hasRatio && crop.ratioWidth > 0 && crop.ratioHeight > 0) {
    if (w <= h)
      w = (crop.ratioWidth / crop.ratioHeight) * h + 0.5;
    else
      h = (crop.ratioHeight / crop.ratioWidth) * w + 0.5;
  }
  std::unique_ptr<KIVBitmapBase> made(
      NewBitmap(static_cast<int32_t>(w + 0.5), static_cast<int32_t>(h + 0.5), depth, profileID));
  CropInto(made.get(), crop, rotation);
  return made.release();
}

KIVBitmapBase* KIVBitmapBase::NewSharpened(const NORMUserParams& params) {
  std::unique_ptr<KIVBitmapBase> made(NewBitmap(width, height, depth, profileID));
  // Has to come before SharpenInto, which works on the destination's own pixels.
  made->CopyPixelsFrom(*this);
  SharpenInto(made.get(), params);
  return made.release();
}

void KIVBitmapBase::Rotate(int quarterTurns) {
  if (quarterTurns == 0) return;
  // The new bitmap is complete before the swap, so an exception on the way leaves this one
  // unchanged. After the swap the old contents are freed together with the temporary. Scaling and
  // cropping in place follow the same pattern.
  std::unique_ptr<KIVBitmapBase> made(NewRotated(quarterTurns));
  Swap(*made);
}

void KIVBitmapBase::MirrorLeftRight() {
  if (!firstChannel || width <= 1 || height <= 0) return;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = firstChannel + int64_t(y) * rowBytes;
    // Swaps pairs from the outside in: at width 5 these are 0 with 4 and 1 with 3, and column 2
    // stays. No second buffer is needed.
    for (int32_t a = 0, b = width - 1; a < b; ++a, --b)
      for (int c = 0; c < 3; ++c) std::swap(row[a * pixelStride + c * channelStep], row[b * pixelStride + c * channelStep]);
  }
}

void KIVBitmapBase::ScaleToFit(int32_t longestSide, bool highQuality) {
  std::unique_ptr<KIVBitmapBase> made(NewScaledToFit(longestSide, highQuality));
  Swap(*made);
}

void KIVBitmapBase::Scale(int32_t newWidth, int32_t newHeight, bool highQuality) {
  std::unique_ptr<KIVBitmapBase> made(NewScaled(newWidth, newHeight, highQuality));
  Swap(*made);
}

void KIVBitmapBase::Crop(const KIVNormalizedCrop& crop, int rotation) {
  std::unique_ptr<KIVBitmapBase> made(NewCropped(crop, rotation));
  Swap(*made);
}

void KIVBitmapBase::Sharpen(const NORMUserParams& params) {
  // A bitmap with a side of 3 pixels or fewer is left as it is.
  if (width <= 3 || height <= 3) return;
  KIVSharpenBitmap(this, params);
}

void KIVBitmapBase::FillRect(const KIVRect& rect, uint32_t packedColour) {
  // A rectangle reaching outside the bitmap is refused as a whole, not clipped. One without height
  // ends here as well, and one without width makes the inner loop do nothing.
  if (rect.left < 0 || rect.top < 0 || rect.right > width || rect.bottom > height || rect.bottom - rect.top <= 0) return;
  if (!firstChannel) return;
  const uint8_t red = uint8_t(packedColour >> 24), green = uint8_t(packedColour >> 16), blue = uint8_t(packedColour);
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    uint8_t* p = ColourStart(*this, rect.left, y);
    for (int32_t x = rect.left; x < rect.right; ++x, p += pixelStride) {
      p[0] = red;
      p[channelStep] = green;
      p[2 * channelStep] = blue;
    }
  }
}

int KIVBitmapBase::SaveJPEG(const char* path, int quality, int32_t byteLimit, bool arithmetic, bool chroma2x2,
                            bool optimise) {
  // Whatever the writer throws becomes a status, so callers have only the return value to check.
  try {
    // The JPEG module's writer; without the modules a bitmap is written nowhere.
    KIVPluginProcs jpeg;
    // The writer is looked up at each call, and a module that cannot save is treated like a
    // missing one.
    if (!kiv_internal::JPEGModuleProcs(&jpeg) || !jpeg.SaveBitmap) return kKIVUnsupportedFile;
    return jpeg.SaveBitmap(path, this, quality, byteLimit, arithmetic, chroma2x2, optimise);
  } catch (...) {
    return kKIVEncodeFailed;
  }
}

int KIVBitmapBase::SaveJPEGExclusive(const char* path, int quality, int32_t byteLimit, bool arithmetic,
                                     bool chroma2x2) {
  // The holder lives until the function returns, so the gate stays locked for the whole of the
  // writing. Optimising is always on here, whereas SaveJPEG leaves the choice to its caller.
  ImageLoadGate::ExclusiveHolder holder;
  ImageLoadGate::LockExclusive(holder, GetImageLoadGate());
  return SaveJPEG(path, quality, byteLimit, arithmetic, chroma2x2, true);
}
