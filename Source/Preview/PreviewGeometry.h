// The large preview's arithmetic: how big a photo is drawn in a view, how far a
// small one is stretched, which bitmap size to ask the cache for, where the image
// lies, and the status text that titles the window. Views are y-down; sizes are in
// points unless said. Plain values; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "Foundation/KIVRect.h"

// One view's state as the arithmetic needs it.
struct PreviewViewGeometry {
  double x = 0, y = 0, width = 0, height = 0;  // the view's bounds
  bool stretchImagesToFit = true;              // StretchImagesToFitPreviews
  bool forceScale = false;                     // a thumbnail stands in for the bitmap
  double pointToPixelScale = 1.0;
  bool zoomOn = false;
  double zoomFactor = 1.0;
  int32_t offsetH = 0, offsetV = 0;  // zoom pan offset in points
  // The item's largest render size, turned for its rotation; 0 when unknown. Caps a
  // stand-in thumbnail when stretching is off.
  int32_t maxRenderWidth = 0, maxRenderHeight = 0;

  // The overlay corner: 115 left of the right edge and 16 above the bottom of the
  // bounds inset by 2, reaching past the bounds.
  KIVRect GadgetsRect() const;
  // A size in bitmap pixels in points: (int)(n / scale + 0.5).
  int32_t BitmapDimensionScaled(int32_t n) const;
  void DisplayCenter(int32_t* cx, int32_t* cy) const;
  // The longest side of the image drawn as large as it fits, never enlarged, clear
  // of the overlay corner; at least 1 for any view and a non-empty image, 0 for an
  // empty image.
  int32_t ScaleSizeForImage(int32_t w, int32_t h, int rotation) const;
  // The factor (at least 1) by which a small image is enlarged.
  double StretchRatioForImage(int32_t w, int32_t h, int rotation) const;
  // The longest side in pixels to ask the cache for; 0 without a render size.
  int32_t ScaleSizeForItem(int32_t renderW, int32_t renderH, int rotation) const;
  // The rectangle the image covers in view coordinates; false without a render size.
  bool GetScaledImageRect(int32_t renderW, int32_t renderH, int rotation, KIVRect* out) const;
};

// What the status text says of the shown item.
struct PreviewStatusInput {
  bool haveItem = false;  // a cell is shown and there is a document
  std::string name;       // the name with its companion's type
  bool infoRead = false;  // the image-info record exists and is read
  int32_t renderWidth = 0, renderHeight = 0;
  int rotation = 0;
  bool highQuality = false, canRenderRAW = false;
  uint64_t itemBytes = 0;
  bool companionRead = false;
  uint64_t companionBytes = 0;
};

// "[none selected]", the name alone, or "NAME (W x H SIZEK) P%" with " [RAW]",
// the companion's size before the item's and " ZOOM" as they apply.
std::string PreviewStatusMessage(const PreviewViewGeometry& geometry, const PreviewStatusInput& input);
