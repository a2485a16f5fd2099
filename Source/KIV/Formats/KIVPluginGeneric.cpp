#include "KIV/Formats/KIVPluginGeneric.h"

#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVImageInfo.h"
#include "KIV/KIVPlugin.h"
#include "KIV/KIVStatus.h"

int KIVPluginGenericOpenImage(KIVPrefs*, KIVImageInfoRec* rec) { return rec ? kKIVOK : kKIVBadArgument; }

int KIVPluginGenericCloseImage(KIVImageInfoRec* rec) { return rec ? kKIVOK : kKIVBadArgument; }

int KIVPluginGenericTerminate(KIVPrefs*, KIVPluginInfo*) { return kKIVOK; }

int KIVPluginAlwaysYes(KIVPrefs*, KIVImageInfoRec* rec, bool* answer) {
  if (!rec || !answer) return kKIVBadArgument;
  *answer = true;
  return kKIVOK;
}

int KIVPluginHavePreviewOrJPEGThumbnail(KIVPrefs*, KIVImageInfoRec* rec, bool* have) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !have) return kKIVBadArgument;
  *have = (L->previewMayServeAsThumbnail && L->previewOffset && L->previewLength) ||
          (L->thumbJPEGOffset && L->thumbJPEGLength);
  return kKIVOK;
}

int KIVPluginHaveJPEGThumbnail(KIVPrefs*, KIVImageInfoRec* rec, bool* have) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !have) return kKIVBadArgument;
  *have = L->thumbJPEGOffset && L->thumbJPEGLength;
  return kKIVOK;
}

int KIVPluginHasPreview(KIVPrefs*, KIVImageInfoRec* rec, bool* has) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !has) return kKIVBadArgument;
  *has = L->previewOffset && L->previewLength && L->previewJPEGWidth && L->previewJPEGHeight;
  return kKIVOK;
}

int KIVPluginHaveIPTCFromRecord(KIVPrefs*, KIVImageInfoRec* rec, bool* iptcPresent, bool* xmpPresent) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !iptcPresent || !xmpPresent) return kKIVBadArgument;
  *iptcPresent = L->iptcDataOffset && L->iptcDataLength;
  *xmpPresent = L->xmpPacketOffset && L->xmpPacketLength;
  return kKIVOK;
}

void KIVPluginRotateByOrientation(KIVBitmapBase* bitmap, KIVImageInfoRec* rec) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!bitmap || !L || !L->applyEditRotation || L->editRotationAngle == 0) return;
  bitmap->Rotate((360 - L->editRotationAngle) / 90);
}

int KIVPluginLoadEmbeddedJPEG(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  const std::string path = rec->GetFullPath();
  if (L->previewMayServeAsThumbnail && L->previewOffset && L->previewLength) {
    const int status = KIVBasicJPEGLoadImage(path.c_str(), L->previewOffset, L->previewLength, bitmap, targetSize);
    if (status == kKIVOK) {
      KIVPluginRotateByOrientation(bitmap, rec);
      return kKIVOK;
    }
    if (status == kKIVOutOfMemory) return status;
    L->previewOffset = L->previewLength = 0;
  }
  if (L->thumbJPEGOffset && L->thumbJPEGLength) {
    const int status = KIVBasicJPEGLoadImage(path.c_str(), L->thumbJPEGOffset, L->thumbJPEGLength, bitmap, targetSize);
    if (status == kKIVOK) {
      KIVPluginRotateByOrientation(bitmap, rec);
      return kKIVOK;
    }
    if (status == kKIVOutOfMemory) return status;
    L->thumbJPEGOffset = L->thumbJPEGLength = 0;
  }
  return kKIVNoThumbnail;
}

int KIVPluginGenericLoadJpegThumbnail(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  if (!L->thumbJPEGOffset || !L->thumbJPEGLength) return kKIVNoThumbnail;
  const std::string path = rec->GetFullPath();
  const int status = KIVBasicJPEGLoadImage(path.c_str(), L->thumbJPEGOffset, L->thumbJPEGLength, bitmap, targetSize);
  if (status == kKIVOK) {
    KIVPluginRotateByOrientation(bitmap, rec);
    return kKIVOK;
  }
  SKLog("KIVPluginGenericLoadJpegThumbnail() failed to load '%s' with error %d\n", path.c_str(), status);
  if (status != kKIVOutOfMemory) L->thumbJPEGOffset = L->thumbJPEGLength = 0;
  return kKIVNoThumbnail;
}

KIVModuleFileUse::KIVModuleFileUse(VTFILE* given, KIVImageInfoRec* rec, const char* mode, bool retry) {
  if (given) {
    mFile = given;
    mRestore = vtftell(given, &mSaved);
  } else if (rec) {
    const std::string path = rec->GetFullPath();
    mOwned = vtfopen(path.c_str(), mode, false, retry);
    mFile = mOwned;
  }
}

KIVModuleFileUse::~KIVModuleFileUse() {
  if (mRestore) vtfseek(mFile, mSaved, SEEK_SET);
  vtfclose(mOwned);
}
