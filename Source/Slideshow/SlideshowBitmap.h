// The bitmaps of both slide-show front ends: one item asked of the image cache at
// the size the stage's photo area needs, cropped when asked, and the copy into the
// tightly packed RGBA rows that the scene graph uploads. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "KIV/KIVBitmapBase.h"

class CCachedImage;
class KIVPrefs;
class KIVImageInfoRec;

// Set on the error tile of an item without image information, so that the front
// end shows it at whatever size it has. Bits 1, 2 and 4 belong to the image library
// and the cache (4 marks an interim, reduced bitmap there).
inline constexpr int16_t kSlideshowBitmapIsPlaceholder = 8;

// What the loader asks of one item; the real one wraps a CCachedImage.
class SlideshowItem {
 public:
  virtual ~SlideshowItem() = default;
  virtual bool CanRenderRaw() = 0;
  // Null when the item has none.
  virtual SlideshowItem* Companion() = 0;
  // Quarter turns of the deep image information; false when it cannot be read.
  virtual bool ImageInfo(int* rotation) = 0;
  virtual bool HasCrop(bool previewMode) = 0;
  virtual bool MaxRenderSize(bool previewMode, int32_t* width, int32_t* height) = 0;
  virtual KIVBitmapBasePtr PreviewBitmap(int32_t longSide, int documentCell, int profileID, bool highQuality) = 0;
  virtual KIVNormalizedCrop Crop(bool previewMode) = 0;
};

struct SlideshowBitmapRequest {
  int width = 0, height = 0;  // photo area
  int profileID = 0;
  int documentCell = 0;
  bool applyCrop = false;
  bool highQuality = false;
  bool stretchToFit = true;  // StretchImagesToFitPreviews
};

// Null item: empty result, out values untouched.
KIVBitmapBasePtr LoadSlideshowBitmapFrom(SlideshowItem* item, const SlideshowBitmapRequest& request,
                                         bool* cropApplied, int* longSide);

// Over the image cache, with the preview preference of the running program.
KIVBitmapBasePtr LoadSlideshowBitmap(KIVPrefs* prefs, int width, int height, int profileID, int documentCell,
                                     bool applyCrop, bool highQuality, CCachedImage* item, bool* cropApplied,
                                     int* longSide);

// Red, green, blue and 255 per pixel, rows width*4 apart; empty for a bitmap that is
// not 32 bits deep or has no pixels.
std::vector<uint8_t> SlideshowBitmapToRGBA(const KIVBitmapBase& bitmap);
