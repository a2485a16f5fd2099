/*
 * Picks the size and quality to ask for one slide, fetches its bitmap, and crops, turns and scales
 * it to the photo area. LoadSlideshowBitmap wraps a cached image in a CachedItem and passes it to
 * LoadSlideshowBitmapFrom, which sees just the SlideshowItem interface. Image information is read
 * first, because both the rotation and the later crop depend on it. SlideshowBitmapToRGBA is a
 * separate last step that repacks a finished bitmap for upload.
 */
#include "Slideshow/SlideshowBitmap.h"

#include <algorithm>
#include <limits>

#include "Cache/CCachedImage.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVCrops.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Settings/PreferencesPreview.h"

namespace {

// Holds plain pointers to the preferences and the image, so both must outlive it. It owns its
// companion wrapper and the image information it has read.
class CachedItem : public SlideshowItem {
 public:
  CachedItem(KIVPrefs* prefs, CCachedImage* image) : m_prefs(prefs), m_image(image) {}
  bool CanRenderRaw() override { return m_image->CanRenderRaw(m_prefs); }
  SlideshowItem* Companion() override {
    if (!m_image->HasCompanion()) return nullptr;
    // Made on first use and then kept, so repeated calls return the same pointer, valid as long as
    // this item lives.
    if (!m_companion) m_companion = std::make_unique<CachedItem>(m_prefs, m_image->GetCompanion());
    return m_companion.get();
  }
  bool ImageInfo(int* rotation) override {
    if (!m_image->GetImageInfoPtr(m_prefs, m_info, false) || !m_info) return false;
    *rotation = m_info->rotation;
    return true;
  }
  bool HasCrop(bool previewMode) override { return m_image->HasCrop(m_prefs, previewMode); }
  bool MaxRenderSize(bool previewMode, int32_t* width, int32_t* height) override {
    return m_image->GetMaxRenderImageSize(m_prefs, previewMode, width, height);
  }
  KIVBitmapBasePtr PreviewBitmap(int32_t longSide, int documentCell, int profileID, bool highQuality) override {
    SKCache::ItemRef requester;
    requester.reserved = 0;
    requester.cell = static_cast<uint32_t>(documentCell);
    requester.documentID = std::numeric_limits<uint64_t>::max();  // no document is told
    return m_image->GetPreviewBitmap(m_prefs, longSide, requester, 0, static_cast<uint32_t>(profileID), highQuality);
  }
  KIVNormalizedCrop Crop(bool previewMode) override {
    KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
    // Needs an earlier successful ImageInfo call on this same object; without m_info the crop
    // stays the identity.
    if (m_info) KIVGetNormalizedCrop(m_prefs, m_info.get(), &crop, previewMode);
    return crop;
  }

 private:
  KIVPrefs* m_prefs;
  CCachedImage* m_image;
  SKImageInfoPtr m_info;
  std::unique_ptr<CachedItem> m_companion;
};

}  // namespace

KIVBitmapBasePtr LoadSlideshowBitmapFrom(SlideshowItem* item, const SlideshowBitmapRequest& request,
                                         bool* cropApplied, int* longSide) {
  KIVBitmapBasePtr result;
  if (!item) return result;
  bool highQuality = request.highQuality;
  SlideshowItem* source = item;
  // A high-quality request for an item that cannot render raw moves to its companion if that one
  // can. If the companion cannot either, the request drops to preview quality. From here on,
  // information, crop and bitmap come from the same source.
  if (highQuality && !item->CanRenderRaw() && item->Companion()) {
    SlideshowItem* companion = item->Companion();
    if (companion->CanRenderRaw())
      source = companion;
    else
      highQuality = false;
  }
  const bool previewMode = !highQuality;
  int rotation = 0;
  const bool hasInfo = source->ImageInfo(&rotation);
  const bool cropInForce = request.applyCrop && source->HasCrop(previewMode);
  int side = 0;
  if (!hasInfo) {
    result.reset(KIVMacCreateErrorBitmap(3, 128));
    if (result) result->flags |= kSlideshowBitmapIsPlaceholder;
    side = 128;
  } else {
    int32_t w = request.width, h = request.height;
    if (!source->MaxRenderSize(previewMode, &w, &h) || w <= 0 || h <= 0) {
      w = request.width;
      h = request.height;
    }
    // With a crop the uncropped image is fetched at its full render size, since the cropped part
    // alone must fill the area; the scaling follows after the crop.
    if (cropInForce) {
      side = std::max(w, h);
    } else {
      // The render size is unturned, the photo area is as seen. For 4000x2000 with rotation 1 in a
      // 1600x1000 area: swapped to 2000x4000, scale min(0.8, 0.25) = 0.25, side 1000.
      if (rotation == 1 || rotation == 3) std::swap(w, h);
      double scale = std::min(static_cast<double>(request.width) / w, static_cast<double>(request.height) / h);
      if (!request.stretchToFit && scale > 1.0) scale = 1.0;
      side = static_cast<int>(std::max(w, h) * scale);
    }
    result = source->PreviewBitmap(side, request.documentCell, request.profileID, highQuality);
    // Error tiles stay whole, and so does a bitmap with neither edge equal to the side asked for.
    if (result && !(result->flags & kKIVBitmapIsErrorTile) && cropInForce &&
        (result->width == side || result->height == side)) {
      std::unique_ptr<KIVBitmapBase> cropped(result->NewCropped(source->Crop(previewMode), rotation));
      if (cropped) {
        if (rotation != 0) {
          std::unique_ptr<KIVBitmapBase> turned(cropped->NewRotated(rotation));
          // If turning fails, the unturned crop is shown instead.
          result.reset(turned ? turned.release() : cropped.release());
        } else {
          result.reset(cropped.release());
        }
        const int a = result->width, b = result->height;
        // Measured after turning. A 3000x2000 crop in a 1500x1500 area gets scale 0.5 and a long
        // side of 1500; a smaller crop is enlarged only under stretchToFit.
        if (request.stretchToFit || a > request.width || b > request.height) {
          double scale = std::min(static_cast<double>(request.width) / a, static_cast<double>(request.height) / b);
          result->ScaleToFit(static_cast<int32_t>(std::max(a, b) * scale), true);
        }
        side = std::max(result->width, result->height);
      }
    }
  }
  if (cropApplied) *cropApplied = cropInForce;
  if (longSide) *longSide = side;
  return result;
}

KIVBitmapBasePtr LoadSlideshowBitmap(KIVPrefs* prefs, int width, int height, int profileID, int documentCell,
                                     bool applyCrop, bool highQuality, CCachedImage* item, bool* cropApplied,
                                     int* longSide) {
  if (!item) return {};
  CachedItem cached(prefs, item);
  SlideshowBitmapRequest request;
  request.width = width;
  request.height = height;
  request.profileID = profileID;
  request.documentCell = documentCell;
  request.applyCrop = applyCrop;
  request.highQuality = highQuality;
  request.stretchToFit = GetPreviewSettings().stretchImagesToFitPreviews != 0;
  return LoadSlideshowBitmapFrom(&cached, request, cropApplied, longSide);
}

std::vector<uint8_t> SlideshowBitmapToRGBA(const KIVBitmapBase& bitmap) {
  std::vector<uint8_t> rgba;
  if (bitmap.depth != 32 || !bitmap.firstChannel || bitmap.width <= 0 || bitmap.height <= 0) return rgba;
  rgba.resize(static_cast<size_t>(bitmap.width) * 4 * static_cast<size_t>(bitmap.height));
  uint8_t* out = rgba.data();
  for (int32_t y = 0; y < bitmap.height; ++y) {
    // Widened before multiplying, so the row offset of a large bitmap is not computed in 32 bits.
    // Source rows may carry padding; the output has none, and 100x50 pixels give 20000 bytes.
    const uint8_t* pixel = bitmap.firstChannel + static_cast<ptrdiff_t>(y) * bitmap.rowBytes;
    for (int32_t x = 0; x < bitmap.width; ++x, pixel += bitmap.pixelStride) {
      *out++ = pixel[0];
      *out++ = pixel[bitmap.channelStep];
      *out++ = pixel[2 * bitmap.channelStep];
      *out++ = 255;
    }
  }
  return rgba;
}
