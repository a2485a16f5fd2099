#include "KIV/Formats/KIVBMPGIFAVI.h"

#include <memory>

#include "Foundation/FILEUtils.h"
#include "Foundation/SKLog.h"
#include "KIV/Formats/KIVFFmpegStill.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefsXML.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/Records/KIVPlugin.h"
#include "KIV/KIVScaling.h"

namespace {

constexpr int kBMPIndex = 3;
constexpr int kGIFIndex = 5;
constexpr int kAVIIndex = 10;

int ICCProfile(KIVPrefs*, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE*) {
  return QTLoadICCProfile(rec, data, length);
}

int SaveSidecarPrefs(KIVPrefs*, KIVImageInfoRec* rec) { return KIVSaveXMLPrefs(rec, nullptr); }

int WhackSidecarPrefs(KIVPrefs*, KIVImageInfoRec* rec) { return KIVWhackXMLPrefs(rec); }

int CopyFile(KIVPrefs*, KIVImageInfoRec* rec, const char* destination, bool, IPTCRec*, bool move) {
  return KIVCopyOrMoveFile(rec, destination, move);
}

int BMPLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool flag) {
  return KIVBMPLoadImageScaled(prefs, rec, bitmap, 0, flag);
}

int GIFLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool flag) {
  return KIVGIFLoadImageScaled(prefs, rec, bitmap, 0, flag);
}

int AVILoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool flag) {
  return KIVAVILoadImageScaled(prefs, rec, bitmap, 0, flag);
}

int Register(int index, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (!info || !procs) return kKIVBadArgument;
  if (int status = KIVFillPluginInfoRow(index, info)) return status;
  *procs = KIVPluginProcs{};
  procs->InitPlugin = KIVQuickTimeModuleInit;
  procs->ProbeFile = KIVPluginGenericProbe;
  procs->OpenImage = KIVPluginGenericOpenImage;
  procs->LoadICCProfile = ICCProfile;
  procs->HaveThumbnail = KIVPluginAnswerFalse;
  procs->LoadThumbnail = KIVPluginNoThumbnail;
  procs->CanPreview = KIVPluginAlwaysYes;
  procs->HaveIPTC = KIVPluginNoIPTC;
  procs->CanUpdateIPTC = KIVPluginAnswerFalse;
  procs->CanSaveXMP = KIVPluginAnswerFalse;
  procs->CopyFile = CopyFile;
  procs->CloseImage = KIVPluginGenericCloseImage;
  procs->TerminatePlugin = KIVPluginGenericTerminate;
  return kKIVOK;
}

}  // namespace

int KIVBMPGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE*) {
  return QTGetImageInfo(prefs, rec, kKIVFFmpegBMP);
}

int KIVGIFGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE*) {
  return QTGetImageInfo(prefs, rec, kKIVFFmpegGIF);
}

int KIVAVIGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE*) {
  return QTGetMovieImageInfo(prefs, rec, kKIVFFmpegAVI);
}

int KIVBMPLoadImageScaled(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool) {
  return QTLoadImageScaled(rec, bitmap, targetSize, true, kKIVFFmpegBMP);
}

int KIVGIFLoadImageScaled(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool) {
  return QTLoadImageScaled(rec, bitmap, targetSize, false, kKIVFFmpegGIF);
}

int KIVAVILoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool) {
  return KIVLoadMovieFrame(prefs, rec, bitmap, targetSize);
}

int KIVLoadMovieFrame(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  if (!rec || !bitmap) return kKIVBadArgument;
  int status = kKIVFileError;
  std::unique_ptr<KIVMacBitmap> frame(KIVMacRenderVideoFrame(prefs, rec, bitmap->profileID, &status));
  if (status != kKIVOK) return status;
  if (!frame) return kKIVFileError;
  int32_t w = frame->width, h = frame->height;
  if (targetSize > 0) KIVFitSize(w, h, targetSize);
  try {
    bitmap->Create(w > 0 ? w : 1, h > 0 ? h : 1, 24, bitmap->profileID);
    frame->ScaleInto(bitmap, true);
  } catch (...) {
    return kKIVOutOfMemory;
  }
  return kKIVOK;
}

int KIVCopyOrMoveFile(KIVImageInfoRec* rec, const char* destinationPath, bool move) {
  if (!rec || !destinationPath || !KIVGetLocalImageInfo(rec)) return kKIVBadArgument;
  const std::string source = rec->GetFullPath();
  return move ? FILEMoveFile(source.c_str(), destinationPath) : FILECopyFile(source.c_str(), destinationPath);
}

int KIVBMPPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int status = Register(kBMPIndex, info, procs)) return status;
  procs->GetImageInfo = KIVBMPGetImageInfo;
  procs->SaveImagePrefs = SaveSidecarPrefs;
  procs->LoadImage = BMPLoadImage;
  procs->LoadImageScaled = KIVBMPLoadImageScaled;
  return kKIVOK;
}

int KIVGIFPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int status = Register(kGIFIndex, info, procs)) return status;
  procs->GetImageInfo = KIVGIFGetImageInfo;
  procs->SaveImagePrefs = SaveSidecarPrefs;
  procs->LoadImage = GIFLoadImage;
  procs->LoadImageScaled = KIVGIFLoadImageScaled;
  return kKIVOK;
}

int KIVAVIPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int status = Register(kAVIIndex, info, procs)) return status;
  procs->GetImageInfo = KIVAVIGetImageInfo;
  procs->SaveImagePrefs = WhackSidecarPrefs;
  procs->LoadImage = AVILoadImage;
  procs->LoadImageScaled = KIVAVILoadImageScaled;
  return kKIVOK;
}
