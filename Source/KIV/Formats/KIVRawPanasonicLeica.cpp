// The Panasonic RW2 and Leica RWL modules: the same TIFF-like files as Panasonic's
// ".raw", each with its own registration and placeholder caption. Their IFD0 walk is
// the ".raw" module's.
#include <string>

#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/Formats/KIVRawMakerModules.h"
#include "KIV/Formats/KIVRawModules.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/Formats/KIVTIFFRewrite.h"
#include "KIV/KIVICCProfiles.h"
#include "KIV/Records/KIVImageInfo.h"
#include "KIV/Records/KIVPlugin.h"
#include "Metadata/EXIFByteOrder.h"

namespace {

constexpr int kRW2Index = 24;
constexpr int kRWLIndex = 25;
constexpr uint16_t kPanasonicMagic = 0x55;
constexpr uint16_t kCFA = 32803;

bool gRW2Listed = false, gRWLListed = false;

int Body(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file, bool listed) {
  uint8_t h[4];
  if (int err = EXIFReadAt(file, 0, h, sizeof h)) return err;
  if (KIVRawIsJPEGStart(h)) return KIVRawHandToJPEG(L);
  bool be = false;
  if (!KIVRawByteOrder(h, kPanasonicMagic, &be)) return kKIVBadFormat;
  L->bigEndian = be;
  L->isUntouchedCameraFile = true;
  uint32_t ifd0 = 0;
  if (int err = EXIFReadULongAt(file, 4, be, &ifd0)) return err;
  uint32_t exif = 0;
  if (int err = KIVRawParseIFD(prefs, file, ifd0, be, L, &exif, nullptr, true, false)) return err;
  L->photometric = kCFA;
  L->bitsPerSample = 16;
  L->compression = 1;
  if (int err = KIVPanasonicReadRawIFD(file, prefs, ifd0, be, L)) return err;
  if (exif) KIVRawParseIFD(prefs, file, exif, be, L, nullptr, nullptr, false, false);
  L->isColor = true;
  KIVGetColorSpaceInfo(prefs, L, file);
  if (!L->mainWidth || !L->mainHeight) return kKIVBadFormat;
  L->imageWidth = L->mainWidth;
  L->imageHeight = L->mainHeight;
  if (L->previewJPEGWidth && L->previewJPEGHeight) {
    L->previewWidth = L->previewJPEGWidth;
    L->previewHeight = L->previewJPEGHeight;
  } else if (L->thumbWidth && L->thumbHeight) {
    L->previewWidth = L->thumbWidth;
    L->previewHeight = L->thumbHeight;
  } else {
    L->previewWidth = kKIVPanasonicCardWidth;
    L->previewHeight = kKIVPanasonicCardHeight;
  }
  // Leica files are asked about as Panasonic ones: the decoder has no rule of its own.
  KIVRawCheckDecoder(L, "com.panasonic.raw-image", listed);
  KIVRawFinish(prefs, L, file, false);
  return kKIVOK;
}

int RW2Body(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) { return Body(prefs, L, file, gRW2Listed); }
int RWLBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) { return Body(prefs, L, file, gRWLListed); }

int Register(int index, KIVPluginInfo* info, KIVPluginProcs* procs, bool* listed, const char* uti,
             int (*getInfo)(KIVPrefs*, KIVImageInfoRec*, VTFILE*),
             int (*thumb)(KIVPrefs*, KIVImageInfoRec*, KIVBitmapBase*, int32_t),
             int (*hq)(KIVPrefs*, KIVImageInfoRec*, KIVBitmapBase*, int32_t)) {
  if (int s = KIVRawRegister(index, info, procs)) return s;
  *listed = KIVMacRawIsUTISupported(uti);
  procs->GetImageInfo = getInfo;
  procs->HaveThumbnail = KIVPluginAlwaysYes;
  procs->LoadThumbnail = thumb;
  procs->LoadHighQualityThumbnail = hq;
  procs->HaveIPTC = KIVPluginNoIPTC;
  procs->CanUpdateIPTC = KIVPluginAnswerFalse;
  procs->CanSaveXMP = KIVPluginAnswerFalse;
  procs->UndoSaveIPTC = KIVPluginTIFFUndoSaveIPTC;
  return kKIVOK;
}

}  // namespace

int KIVRW2GetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVRW2GetImageInfo", rec, file, RW2Body, prefs);
}
int KIVRWLGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVRWLGetImageInfo", rec, file, RWLBody, prefs);
}

int KIVRW2LoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  return KIVPanasonicLoadThumbnailOrCard(prefs, rec, bitmap, targetSize, " RW2");
}
int KIVRWLLoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  return KIVPanasonicLoadThumbnailOrCard(prefs, rec, bitmap, targetSize, " RWL");
}

int KIVRW2LoadHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  return KIVPanasonicRAWLoadHighQualityThumbnail(prefs, rec, bitmap, targetSize);
}
int KIVRWLLoadHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  return KIVPanasonicRAWLoadHighQualityThumbnail(prefs, rec, bitmap, targetSize);
}

int KIVRW2PluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  return Register(kRW2Index, info, procs, &gRW2Listed, "com.panasonic.raw-image", KIVRW2GetImageInfo,
                  KIVRW2LoadThumbnail, KIVRW2LoadHighQualityThumbnail);
}

int KIVRWLPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  return Register(kRWLIndex, info, procs, &gRWLListed, "com.leica.raw-image", KIVRWLGetImageInfo,
                  KIVRWLLoadThumbnail, KIVRWLLoadHighQualityThumbnail);
}
