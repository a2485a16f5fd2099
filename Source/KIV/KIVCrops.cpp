/*
 * Keeps the normalized crops of an image record and works out the pixel size of the image once
 * cropped and turned. Reading or setting a single crop goes through KIVGetActiveCropPtr, which
 * picks one of the record's two crops, and KIVGetRenderedSize picks its pixel size by the same
 * test, so crop and size describe the same picture. KIVUpdateCropLinking sets the cropsUnlinked
 * flag from the image and preview sizes, so it has to run once those are read and before
 * KIVSetNormalizedCrop or KIVCopyNormalizedCrops rely on the link.
 */
#include "KIV/KIVCrops.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "KIV/KIV.h"
#include "KIV/KIVCropRect2D.h"
#include "KIV/KIVInternal.h"
#include "KIV/KIVThumbnails.h"

namespace {

// Two shapes this close in width / height count as the same; covers a preview whose
// size was rounded or that lost a few border pixels.
constexpr double kShapeTolerance = 0.022;

// A type the lookup reports an error for counts as not raw, so such a record uses its full crop
// and full size.
bool IsRaw(const KIVImageInfoRec* rec) {
  bool raw = false;
  return KIVIsRawType(rec->typeCode, &raw) == kKIVOK && raw;
}

// The status is ignored on purpose of the default: unless KIVCanRender writes true, the image
// counts as not decodable.
bool CanRender(KIVPrefs* prefs, KIVImageInfoRec* rec) {
  bool can = false;
  KIVCanRender(prefs, rec, &can);
  return can;
}

// Compares the absolute difference of width / height. 6000 x 4000 (1.5) and 1616 x 1080 (about
// 1.496) match; 6000 x 4000 and 160 x 120 (about 1.333) do not. A zero or negative height never
// matches, which also keeps the division valid.
bool SameShape(double width1, double height1, double width2, double height2) {
  if (height1 <= 0 || height2 <= 0) return false;
  return std::fabs(width1 / height1 - width2 / height2) <= kShapeTolerance;
}

// Exact comparison works because an uncropped record holds the very values of Identity(), not
// computed ones.
bool IsWholeImage(const KIVNormalizedCrop& c) { return c.left == 0 && c.top == 0 && c.right == 1 && c.bottom == 1; }

// A DNG made by Adobe's converters carries a preview sized from its default crop, not
// from the sensor, so its shape is judged against that crop.
bool IsAdobeDNG(const KIVImageInfoRec* rec) {
  if (rec->typeCode != kKIVDNGType) return false;
  const std::string software = rec->software.str();
  return StartsWith(software, "Adobe DNG Converter") || StartsWith(software, "Adobe Photoshop Camera Raw") ||
         StartsWith(software, "Adobe Photoshop Lightroom");
}

bool AdobeDNGPreviewMatches(const KIVLocalImageInfoRec* local) {
  const int64_t cw = local->dngDefaultCropWidth, ch = local->dngDefaultCropHeight;
  const int64_t pw = local->previewWidth, ph = local->previewHeight;
  // Without a default crop there is nothing to compare with, and the preview is taken as matching.
  if (cw == 0 || ch == 0) return true;
  // A full-size preview may also be stored turned by a quarter.
  if ((pw == cw && ph == ch) || (pw == ch && ph == cw)) return true;
  // A reduced preview has one side of exactly 1024 and the other scaled and rounded: a 6000 x 4000
  // crop gives 4000 / 6000 * 1024 + 0.5 = 683.17, so 1024 x 683 matches and 1024 x 682 does not.
  if (pw == 1024 && ph == static_cast<int64_t>(double(ch) / double(cw) * 1024 + 0.5)) return true;
  if (ph == 1024 && pw == static_cast<int64_t>(double(cw) / double(ch) * 1024 + 0.5)) return true;
  return false;
}

// Rounds a box side to whole pixels; sides from damaged prefs must not overflow int.
int32_t RoundSide(double side) {
  const double v = side + 0.5;
  // Written as a negated test so that NaN, which fails every comparison, ends here as 0 together
  // with negative sides.
  if (!(v >= 0)) return 0;
  if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

}  // namespace

// Closes the try block of a status function. The name must be a string literal, since it is joined
// to the message at compile time.
#define KIV_CROP_GUARD(name)                     \
  catch (...) {                                  \
    SKLog("Unexpected exception in " name "()"); \
    return kKIVException;                        \
  }

int KIVCanCropType(KIVImageInfoRec* rec, bool* out) {
  try {
    const KIVPluginInfo* info = nullptr;
    if (!rec || !out || !kiv_internal::FindModule(rec->typeCode, nullptr, &info, nullptr)) return kKIVBadArgument;
    *out = (info->capabilities & kKIVCanCrop) != 0;
    return kKIVOK;
  }
  KIV_CROP_GUARD("KIVCanCropType")
}

int KIVHasNormalizedCrop(KIVPrefs* prefs, KIVImageInfoRec* rec, bool forPreview, bool* out) {
  try {
    if (!rec || !out) return kKIVBadArgument;
    bool applies = false;
    // This form relies on kKIVOK being 0: a nonzero status leaves at once.
    if (int status = KIVCanCropType(rec, &applies)) return status;
    if (!applies) {
      *out = false;
      return kKIVOK;
    }
    // Mode 0 returns quickly when the record is already read and checked; otherwise it may read
    // the file, and that can replace the crops looked at below.
    if (int status = KIVGetImageInfo(prefs, rec, 0)) return status;
    const KIVNormalizedCrop* crop = KIVGetActiveCropPtr(rec, prefs, forPreview);
    *out = crop && !IsWholeImage(*crop);
    return kKIVOK;
  }
  KIV_CROP_GUARD("KIVHasNormalizedCrop")
}

// The pointer leads into the record, so it lives no longer than the record, and writing through it
// changes one crop only. Use KIVSetNormalizedCrop where linked crops must stay equal.
KIVNormalizedCrop* KIVGetActiveCropPtr(KIVImageInfoRec* rec, KIVPrefs* prefs, bool forPreview) {
  if (!rec) return nullptr;
  try {
    const bool canRender = CanRender(prefs, rec);
    if (IsRaw(rec) && (forPreview || !canRender)) return &rec->draftCrop;
    return &rec->crop;
  } catch (...) {
    SKLog("Unexpected exception in KIVGetActiveCropPtr()");
    return &rec->crop;
  }
}

int KIVInitNormalizedCrops(KIVPrefs*, KIVImageInfoRec* rec) {
  if (!rec) return kKIVBadArgument;
  rec->crop = KIVNormalizedCrop::Identity();
  rec->draftCrop = KIVNormalizedCrop::Identity();
  rec->cropConstrainToWarp = false;  // set only by a camera-raw crop read from XMP
  return kKIVOK;
}

int KIVClearNormalizedCrop(KIVPrefs* prefs, KIVImageInfoRec* rec, bool forPreview) {
  return KIVSetNormalizedCrop(prefs, rec, KIVNormalizedCrop::Identity(), forPreview);
}

bool KIVCropsAreLinked(KIVImageInfoRec* rec) {
  try {
    // cropsUnlinked alone is not enough: KIVUpdateCropLinking leaves it 0 for types that are not
    // raw, which have no second crop to keep in step.
    return rec && rec->cropsUnlinked == 0 && IsRaw(rec);
  } catch (...) {
    SKLog("Unexpected exception in KIVCropsAreLinked()");
    return false;
  }
}

int KIVGetNormalizedCrop(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVNormalizedCrop* out, bool forPreview) {
  try {
    if (!rec || !out) return kKIVBadArgument;
    *out = *KIVGetActiveCropPtr(rec, prefs, forPreview);
    return kKIVOK;
  }
  KIV_CROP_GUARD("KIVGetNormalizedCrop")
}

int KIVSetNormalizedCrop(KIVPrefs* prefs, KIVImageInfoRec* rec, const KIVNormalizedCrop& crop, bool forPreview) {
  try {
    if (!rec) return kKIVBadArgument;
    *KIVGetActiveCropPtr(rec, prefs, forPreview) = crop;
    // Linked crops are one crop: both change, whichever of them is in force (also
    // when the draft is in force because the full image cannot be decoded).
    if (KIVCropsAreLinked(rec)) {
      rec->crop = crop;
      rec->draftCrop = crop;
    }
    return kKIVOK;
  }
  KIV_CROP_GUARD("KIVSetNormalizedCrop")
}

int KIVCopyNormalizedCrops(KIVPrefs* prefs, KIVImageInfoRec* source, KIVImageInfoRec* target) {
  try {
    if (!source || !target) return kKIVBadArgument;
    int32_t width = 0, height = 0;
    // With a raw target, the target's uncropped and unturned size, from its preview if it cannot
    // be decoded, is held against the source's full image size.
    if (IsRaw(target)) {
      const bool canRender = CanRender(prefs, target);
      KIVGetRenderedSize(prefs, target, false, false, !canRender, &width, &height);
      if (width == 0 || height == 0 || !SameShape(source->imageWidth, source->imageHeight, width, height))
        return kKIVOK;
      const bool linked = KIVCropsAreLinked(target);
      target->crop = source->crop;
      // The draft follows when it is the crop in force or is linked to the full one. A decodable
      // target with unlinked crops keeps its own draft, which belongs to a preview of another
      // shape.
      if (!canRender || linked) target->draftCrop = source->crop;
      return kKIVOK;
    }
    const bool canRender = CanRender(prefs, source);
    // With any other target the roles swap: the source may be a raw known only through its
    // preview, so its rendered size is the one to compare.
    KIVGetRenderedSize(prefs, source, false, false, !canRender, &width, &height);
    if (width == 0 || height == 0 || !SameShape(target->imageWidth, target->imageHeight, width, height))
      return kKIVOK;
    if (canRender)
      target->crop = source->crop;
    else if (!source->cropsUnlinked)
      target->crop = source->draftCrop;
    return kKIVOK;
  }
  KIV_CROP_GUARD("KIVCopyNormalizedCrops")
}

int KIVUpdateCropLinking(KIVPrefs*, KIVImageInfoRec* rec) {
  try {
    KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec);
    if (!local) return kKIVBadArgument;
    // Starts as linked, and only a raw record that fails the shape tests below reaches the line
    // that unlinks it. A raw without preview sizes ends up unlinked too.
    local->cropsUnlinked = 0;
    if (!IsRaw(local)) return kKIVOK;
    if (local->previewWidth != 0 && local->previewHeight != 0) {
      if (IsAdobeDNG(local)) {
        if (AdobeDNGPreviewMatches(local)) return kKIVOK;
      } else if (SameShape(local->imageWidth, local->imageHeight, local->previewWidth, local->previewHeight)) {
        return kKIVOK;
      }
    }
    local->cropsUnlinked = 1;
    return kKIVOK;
  }
  KIV_CROP_GUARD("KIVUpdateCropLinking")
}

int KIVGetRenderedSize(KIVPrefs* prefs, KIVImageInfoRec* rec, bool applyRotation, bool applyCrop, bool forPreview,
                       int32_t* width, int32_t* height) {
  try {
    if (!rec || !width || !height) return kKIVBadArgument;
    // Must stay the same condition as in KIVGetActiveCropPtr, or the crop of one picture would be
    // applied to the size of the other.
    const bool fromPreview = IsRaw(rec) && (forPreview || !CanRender(prefs, rec));
    int32_t w = fromPreview ? rec->previewWidth : rec->imageWidth;
    int32_t h = fromPreview ? rec->previewHeight : rec->imageHeight;
    bool croppable = false, hasCrop = false;
    // If the type cannot be cropped or the crop test fails, the uncropped size is returned with
    // kKIVOK.
    if (applyCrop && KIVCanCropType(rec, &croppable) == kKIVOK && croppable &&
        KIVHasNormalizedCrop(prefs, rec, forPreview, &hasCrop) == kKIVOK && hasCrop) {
      const KIVNormalizedCrop crop = *KIVGetActiveCropPtr(rec, prefs, forPreview);
      KIVGetCroppedSize(crop, w, h, &w, &h);
    }
    // Turning comes last because the crop is laid over the unturned image. With rotation 1, a 6000
    // x 4000 image cropped to its left half goes from 3000 x 4000 to 4000 x 3000. Other values
    // than 1 and 3 leave the sides as they are.
    if (applyRotation && (rec->rotation == 1 || rec->rotation == 3)) std::swap(w, h);
    *width = w;
    *height = h;
    return kKIVOK;
  }
  KIV_CROP_GUARD("KIVGetRenderedSize")
}

void KIVGetCroppedSize(const KIVNormalizedCrop& crop, int32_t width, int32_t height, int32_t* outWidth,
                       int32_t* outHeight) {
  // A damaged crop has no size here; the box itself would place the whole image.
  if (std::isnan(crop.left) || std::isnan(crop.top) || std::isnan(crop.right) || std::isnan(crop.bottom) ||
      std::isnan(crop.angle)) {
    if (outWidth) *outWidth = 0;
    if (outHeight) *outHeight = 0;
    return;
  }
  KIVCropRect2D box;
  KIVRect2D image;
  image.p1 = {0, 0};
  image.p2 = {double(width), double(height)};
  box.SetNormalizedCrop(crop, image, 0);
  KIVRect2D size;
  box.GetSizeRect(size);
  // The absolute value makes the result independent of the order of the corners. Either output may
  // be null.
  if (outWidth) *outWidth = RoundSide(std::fabs(size.p2.x - size.p1.x));
  if (outHeight) *outHeight = RoundSide(std::fabs(size.p2.y - size.p1.y));
}
