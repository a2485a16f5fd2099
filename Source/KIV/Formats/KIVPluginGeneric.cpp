/*
 * Shared building blocks for image format modules: fixed answers, presence tests, loaders for
 * embedded JPEGs, copying with the image settings at the file's end, and two file helpers. Nearly
 * all of it works on the local part of the image record, where an embedded item counts as present
 * when its offset and length are both non-zero. The loaders also write that state: a decode that
 * fails for a reason other than memory zeroes the pair, so later presence tests answer no and
 * other sources get their turn. Turning the bitmap follows a successful embedded decode.
 */
#include "KIV/Formats/KIVPluginGeneric.h"

#include "Foundation/AppUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVEmbeddedImage.h"
#include "KIV/Formats/KIVFileCopy.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIVBitmapBase.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPlugin.h"
#include "Foundation/FILEUtils.h"
#include "KIV/Formats/KIVRawModules.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "KIV/KIVThumbnails.h"

int KIVPluginGenericOpenImage(KIVPrefs*, KIVImageInfoRec* rec) { return rec ? kKIVOK : kKIVBadArgument; }

int KIVPluginGenericCloseImage(KIVImageInfoRec* rec) { return rec ? kKIVOK : kKIVBadArgument; }

int KIVPluginGenericTerminate(KIVPrefs*, KIVPluginInfo*) { return kKIVOK; }

// Accepts whatever it is given without reading it, so the file's position stays where the caller
// had it.
int KIVPluginGenericProbe(KIVPrefs*, VTFILE* file, const char* path, bool* accepts) {
  if (!file || !path || !accepts) return kKIVBadArgument;
  *accepts = true;
  return kKIVOK;
}

int KIVPluginAnswerTrue(KIVPrefs*, KIVImageInfoRec* rec, bool* answer) {
  if (!rec || !answer) return kKIVBadArgument;
  *answer = true;
  return kKIVOK;
}

int KIVPluginAnswerFalse(KIVPrefs*, KIVImageInfoRec* rec, bool* answer) {
  if (!rec || !answer) return kKIVBadArgument;
  *answer = false;
  return kKIVOK;
}

int KIVPluginNoIPTC(KIVPrefs*, KIVImageInfoRec* rec, bool* iptcPresent, bool* xmpPresent) {
  if (!rec || !iptcPresent || !xmpPresent) return kKIVBadArgument;
  *iptcPresent = *xmpPresent = false;
  return kKIVOK;
}

int KIVPluginCannotMaskUnmask(KIVPrefs*, KIVImageInfoRec*, bool, bool, bool, bool* can) {
  if (!can) return kKIVBadArgument;
  *can = false;
  return kKIVOK;
}

// These overloads ignore their arguments and give the same code as a missing argument, so the
// status alone does not tell an unsupported operation from a bad call.
int KIVPluginUnsupported(KIVPrefs*, KIVImageInfoRec*, const char*, bool) { return kKIVBadArgument; }
int KIVPluginUnsupported(KIVPrefs*, KIVImageInfoRec*, bool, bool, bool, bool, bool) { return kKIVBadArgument; }
int KIVPluginUnsupported(KIVPrefs*, KIVImageInfoRec*, IPTCRec**, VTFILE*) { return kKIVBadArgument; }
int KIVPluginUnsupported(KIVPrefs*, KIVImageInfoRec*, uint8_t**, uint32_t*, VTFILE*) { return kKIVBadArgument; }

int KIVPluginNoThumbnail(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t) {
  return rec && bitmap ? kKIVNoThumbnail : kKIVBadArgument;
}

int KIVPluginHaveIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* iptcPresent, bool* xmpPresent) {
  return KIVPluginTIFFHaveIPTC(prefs, rec, iptcPresent, xmpPresent);
}

int KIVPluginHasJPEGThumbnail(KIVPrefs*, KIVImageInfoRec* rec, bool* have) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !have) return kKIVBadArgument;
  *have = L->thumbJPEGOffset && L->thumbJPEGLength;
  return kKIVOK;
}

// The strip's place is not enough here: a strip whose width or height is 0 counts as no thumbnail.
int KIVPluginHasTIFFThumbnail(KIVPrefs*, KIVImageInfoRec* rec, bool* have) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !have) return kKIVBadArgument;
  *have = L->thumbStripOffset && L->thumbStripLength && L->thumbWidth && L->thumbHeight;
  return kKIVOK;
}

// The preview test here does not ask for the preview's pixel size, unlike KIVPluginHasPreview: a
// preview with an offset and a length but a width of 0 still counts, provided it may serve as a
// thumbnail.
int KIVPluginHasPreviewOrTIFFThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* have) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !have) return kKIVBadArgument;
  if (L->previewMayServeAsThumbnail && L->previewOffset && L->previewLength) {
    *have = true;
    return kKIVOK;
  }
  return KIVPluginHasTIFFThumbnail(prefs, rec, have);
}

int KIVPluginHasPreviewOrJPEGThumbnail(KIVPrefs*, KIVImageInfoRec* rec, bool* have) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !have) return kKIVBadArgument;
  *have = (L->previewMayServeAsThumbnail && L->previewOffset && L->previewLength) ||
          (L->thumbJPEGOffset && L->thumbJPEGLength);
  return kKIVOK;
}

int KIVPluginHasPreview(KIVPrefs*, KIVImageInfoRec* rec, bool* has) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !has) return kKIVBadArgument;
  *has = L->previewOffset && L->previewLength && L->previewJPEGWidth && L->previewJPEGHeight;
  return kKIVOK;
}

namespace {

// A record without a local part also gives false, as the status is checked along with the answer.
// The prefs may be null because KIVPluginHasPreview does not use them.
bool HasPreview(KIVImageInfoRec* rec) {
  bool has = false;
  return KIVPluginHasPreview(nullptr, rec, &has) == kKIVOK && has;
}

// Reads L unchecked, so callers test it for null first. The decoder is asked only about files
// marked as decodable.
bool SystemDecoderTakes(const KIVLocalImageInfoRec* L) { return L->systemDecodable && KIVMacRawCanDecode(); }

// Decodes the preview into the bitmap and turns it; a failure other than running
// out of memory forgets the preview so it is not tried again.
int DecodePreview(KIVImageInfoRec* rec, KIVLocalImageInfoRec* L, KIVBitmapBase* bitmap, int32_t targetSize,
                  const char* failureMessage) {
  const std::string path = rec->GetFullPath();
  const int status = KIVLoadEmbeddedJPEG(path, L->previewOffset, L->previewLength, L->previewRuns, bitmap, targetSize);
  if (status == kKIVOK) {
    KIVPluginRotateByOrientation(bitmap, rec);
    return kKIVOK;
  }
  // The message is a format string and must hold exactly two %s: the path, then the status text.
  if (failureMessage) SKLog(failureMessage, path.c_str(), KIVStatusText(status).c_str());
  if (status != kKIVOutOfMemory) L->previewOffset = L->previewLength = 0;
  return status;
}

int CopyWithPrefs(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destination, IPTCRec* iptc, bool move,
                  bool onlyIfEnabled) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !destination) return kKIVBadArgument;
  const std::string source = rec->GetFullPath();
  // The source path was taken before this step. After a move the file is at the destination, which
  // is why the settings are written there further down.
  const int status = move ? FILEMoveFile(source.c_str(), destination) : FILECopyFile(source.c_str(), destination);
  if (status != 0) return status;
  // Null prefs count as the setting being off. The copy or move is then complete and reported as a
  // success, just without rewritten settings.
  if (onlyIfEnabled && !(prefs && prefs->allowRawModification)) return kKIVOK;
  // With no unsaved change and no settings block in the source, the plain copy already has
  // everything.
  if (!L->prefsDirty && !L->hasEOFPrefs) return kKIVOK;
  KIVNoteCopyRewritten();
  // A failure here is returned although the file has already been copied or moved.
  return KIVSaveEOFPrefs(prefs, rec, destination, L->eofReservedSize, iptc);
}

}  // namespace

int KIVPluginGenericSaveImagePrefs(KIVPrefs* prefs, KIVImageInfoRec* rec) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  return KIVSaveEOFPrefs(prefs, rec, nullptr, L->eofReservedSize, nullptr);
}

int KIVPluginCopyFileWithPrefs(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath, bool,
                               IPTCRec* iptc, bool move) {
  return CopyWithPrefs(prefs, rec, destinationPath, iptc, move, false);
}

int KIVPluginCopyFileWithPrefsIfEnabled(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath, bool,
                                        IPTCRec* iptc, bool move) {
  return CopyWithPrefs(prefs, rec, destinationPath, iptc, move, true);
}

// Tries the thumbnail if it covers the size, then the preview, and the system decoder only when
// there is no preview. A preview that fails to decode ends this call, but as its place is then
// forgotten, the next call can reach the decoder.
int KIVPluginFuzzyLoadHighQualityThumbnail(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap,
                                           int32_t targetSize) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  // A thumbnail that already has the size is a fraction of the preview's bytes.
  if (KIVThumbnailCoversSize(rec, targetSize)) {
    const std::string path = rec->GetFullPath();
    const int status = KIVLoadEmbeddedJPEG(path, L->thumbJPEGOffset, L->thumbJPEGLength, L->thumbRuns, bitmap, targetSize);
    if (status == kKIVOK) {
      KIVPluginRotateByOrientation(bitmap, rec);
      return kKIVOK;
    }
    // Running out of memory says nothing about the data, so the thumbnail's place is kept for a
    // later call. Other failures forget it and fall through to the preview.
    if (status == kKIVOutOfMemory) return status;
    L->thumbJPEGOffset = L->thumbJPEGLength = 0;
  }
  if (!HasPreview(rec)) {
    if (SystemDecoderTakes(L) && KIVMacRawLoadImage(rec, bitmap, targetSize)) return kKIVOK;
    return kKIVBadArgument;
  }
  return DecodePreview(rec, L, bitmap, targetSize,
                       "KIVPluginFuzzyLoadHighQualityThumbnail failed to load '%s': %s\n");
}

int KIVPluginRawLoadImageScaled(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                                bool preferPreview) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  const bool hasPreview = HasPreview(rec);
  // With a preview and preferPreview set, the decoder is skipped. Without preferPreview it goes
  // first and the preview is the fallback. Without a preview the decoder is tried whatever the
  // caller prefers.
  if ((!hasPreview || !preferPreview) && SystemDecoderTakes(L) && KIVMacRawLoadImage(rec, bitmap, targetSize))
    return kKIVOK;
  if (!hasPreview) return kKIVNoPreviewNoDecoder;
  return DecodePreview(rec, L, bitmap, targetSize, "KIVPluginRawLoadImageScaled() failed to load '%s': %s\n");
}

int KIVPluginRawLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool preferPreview) {
  return KIVPluginRawLoadImageScaled(prefs, rec, bitmap, 0, preferPreview);
}

int KIVPluginCanPreviewRaw(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !can) return kKIVBadArgument;
  if (SystemDecoderTakes(L)) {
    *can = true;
    return kKIVOK;
  }
  return KIVPluginHasPreview(prefs, rec, can);
}

// Stricter than KIVPluginCanPreviewRaw: a file with a preview but no usable decoder can be
// previewed, not rendered.
int KIVPluginCanRenderRaw(KIVPrefs*, KIVImageInfoRec* rec, bool* can) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !can) return kKIVBadArgument;
  *can = SystemDecoderTakes(L);
  return kKIVOK;
}

int KIVPluginExtractPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath, bool flag) {
  if (!rec || !destinationPath || !HasPreview(rec)) return kKIVBadArgument;
  return KIVExtractPreviewUtil(prefs, rec, destinationPath, flag);
}

// Answers from the places already held in the record; the file is not opened.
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
  // Turns by the rest of the full circle in quarter turns: a stored angle of 90 gives 3, 180 gives
  // 2, 270 gives 1. Nothing records that the turn was made, so call this once per decoded bitmap.
  bitmap->Rotate((360 - L->editRotationAngle) / 90);
}

// Takes the preview before the thumbnail, the reverse of KIVPluginFuzzyLoadHighQualityThumbnail.
int KIVPluginLoadEmbeddedJPEG(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  const std::string path = rec->GetFullPath();
  if (L->previewMayServeAsThumbnail && L->previewOffset && L->previewLength) {
    const int status = KIVLoadEmbeddedJPEG(path, L->previewOffset, L->previewLength, L->previewRuns, bitmap, targetSize);
    if (status == kKIVOK) {
      KIVPluginRotateByOrientation(bitmap, rec);
      return kKIVOK;
    }
    if (status == kKIVOutOfMemory) return status;
    // This also makes KIVPluginHasPreview answer no, so the raw loaders stop using the preview
    // too.
    L->previewOffset = L->previewLength = 0;
  }
  if (L->thumbJPEGOffset && L->thumbJPEGLength) {
    const int status = KIVLoadEmbeddedJPEG(path, L->thumbJPEGOffset, L->thumbJPEGLength, L->thumbRuns, bitmap, targetSize);
    if (status == kKIVOK) {
      KIVPluginRotateByOrientation(bitmap, rec);
      return kKIVOK;
    }
    // The thumbnail is the last source: even a failure for memory forgets it.
    L->thumbJPEGOffset = L->thumbJPEGLength = 0;
  }
  return kKIVNoThumbnail;
}

int KIVPluginGenericLoadJpegThumbnail(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  if (!L->thumbJPEGOffset || !L->thumbJPEGLength) return kKIVNoThumbnail;
  const std::string path = rec->GetFullPath();
  const int status = KIVLoadEmbeddedJPEG(path, L->thumbJPEGOffset, L->thumbJPEGLength, L->thumbRuns, bitmap, targetSize);
  if (status == kKIVOK) {
    KIVPluginRotateByOrientation(bitmap, rec);
    return kKIVOK;
  }
  SKLog("KIVPluginGenericLoadJpegThumbnail() failed to load '%s': %s\n", path.c_str(), KIVStatusText(status).c_str());
  if (status != kKIVOutOfMemory) L->thumbJPEGOffset = L->thumbJPEGLength = 0;
  // Callers get this code for a failure of memory as well; the difference shows only in the
  // thumbnail's place, which is then kept.
  return kKIVNoThumbnail;
}

// Borrows the given file and notes its position, or opens the record's own file. Mode and retry
// apply only to a file opened here.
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
  // A borrowed file goes back to its noted position, and only if that could be read. It stays open
  // for its owner, since just the file opened here is closed.
  if (mRestore) vtfseek(mFile, mSaved, SEEK_SET);
  vtfclose(mOwned);
}

// Only makes up a name and creates nothing. For "/a/b.psd" the result is "/a/._" plus the GUID;
// without a slash the name is relative. Staying in the destination's folder lets the finished work
// file be renamed into place.
std::string KIVHiddenWorkPathBeside(const std::string& destination) {
  std::string guid;
  AppUtils::CreateGUIDString(guid);
  // Strips braces from both ends: "{12AB}" becomes "12AB}", then "12AB". On an empty string the
  // next line's npos + 1 wraps to 0, so both erases are harmless.
  guid.erase(0, guid.find_first_not_of("{}"));
  guid.erase(guid.find_last_not_of("{}") + 1);
  const size_t slash = destination.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
  return folder + "._" + guid;
}
