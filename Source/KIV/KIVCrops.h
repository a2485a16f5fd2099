// Crops of an image-info record and the size an image has once cropped and turned.
// Every record holds the crop of the full image; a camera raw also holds a draft crop
// of its embedded preview, which is in force whenever the preview stands in for the
// full image. The two are kept together ("linked") while the preview has the shape of
// the full image. Any thread, one record per caller at a time (the record's own
// fields, no lock); calls that read the image info take the record's lock through
// KIVGetImageInfo, so callers must not hold it.
#pragma once

#include <cstdint>

#include "Records/KIVNormalizedCrop.h"

class KIVPrefs;
class KIVImageInfoRec;

// Whether crops apply to the record's type (capability bit). 1 for a null record or
// output, or a type with no module.
int KIVCanCropType(KIVImageInfoRec* rec, bool* out);
// Whether the crop in force differs from the whole image (the angle and the ratio are
// not looked at). False for types that cannot be cropped. 1 for null arguments; a
// failed shallow read of the image info is returned.
int KIVHasNormalizedCrop(KIVPrefs* prefs, KIVImageInfoRec* rec, bool forPreview, bool* out);
// The crop in force inside the record: the draft crop for a raw type when the preview
// is asked for or the full image cannot be decoded, else the full crop. Null for a
// null record.
KIVNormalizedCrop* KIVGetActiveCropPtr(KIVImageInfoRec* rec, KIVPrefs* prefs, bool forPreview);
// Both crops to the whole image, as a format module sets a record up. 1 for a null
// record.
int KIVInitNormalizedCrops(KIVPrefs* prefs, KIVImageInfoRec* rec);
// The crop in force (and, when linked, the other one too) to the whole image. 1 for
// a null record.
int KIVClearNormalizedCrop(KIVPrefs* prefs, KIVImageInfoRec* rec, bool forPreview);
// True for a raw record whose crops are edited together; false for null.
bool KIVCropsAreLinked(KIVImageInfoRec* rec);
// A copy of the crop in force. 1 for null arguments.
int KIVGetNormalizedCrop(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVNormalizedCrop* out, bool forPreview);
// Sets the crop in force (and, when linked, the other one). 1 for null arguments.
int KIVSetNormalizedCrop(KIVPrefs* prefs, KIVImageInfoRec* rec, const KIVNormalizedCrop& crop, bool forPreview);
// Gives the target the source's crop when the two have the same shape (within 0.022
// of aspect ratio); otherwise nothing changes. 1 for a null record, else 0.
int KIVCopyNormalizedCrops(KIVPrefs* prefs, KIVImageInfoRec* source, KIVImageInfoRec* target);
// Decides after a deep read whether a raw record's crops are linked (sets or clears
// `cropsUnlinked`). 1 for a record without a local part.
int KIVUpdateCropLinking(KIVPrefs* prefs, KIVImageInfoRec* rec);
// The size of the image as shown: the preview's for a raw shown through its preview,
// optionally cropped by the crop in force and turned by the record's rotation. 1 for
// null arguments.
int KIVGetRenderedSize(KIVPrefs* prefs, KIVImageInfoRec* rec, bool applyRotation, bool applyCrop, bool forPreview,
                       int32_t* width, int32_t* height);
// The width and height of the crop box laid over a width x height image, rounded to
// whole pixels; the angle counts (the size of the turned box, not of its bounds).
void KIVGetCroppedSize(const KIVNormalizedCrop& crop, int32_t width, int32_t height, int32_t* outWidth,
                       int32_t* outHeight);
