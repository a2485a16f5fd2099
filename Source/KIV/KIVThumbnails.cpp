/*
 * Answers questions about a photo's thumbnail, preview, rendering and sounds, and loads its
 * pictures, by handing the work to the module that handles the file's type. The loaders share one
 * path: check the arguments, find the module, read the image info, check that the module has the
 * procedure, call it, then flip the result if the photo is mirrored. What the info read learns
 * stays in the record, which the later steps use. Most entry points turn exceptions into
 * kKIVException.
 */
#include "KIV/KIVThumbnails.h"

#include <algorithm>
#include <cstdlib>

#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapBase.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVInternal.h"

namespace {

// Callers pass null for whichever of `info` and `procs` they do not need. A false result means the
// out pointers must not be used, so each caller returns at once.
bool Module(KIVImageInfoRec* rec, const KIVPluginInfo** info, const KIVPluginProcs** procs) {
  return kiv_internal::FindModule(rec->typeCode, nullptr, info, procs);
}

// Reads the image info when the record has not been read yet.
int ReadInfo(KIVPrefs* prefs, KIVImageInfoRec* rec) { return KIVGetImageInfo(prefs, rec, 0); }

// A mirrored orientation's flip, on every picture a module decodes (the photo, its
// thumbnail and preview): the quarter turns then go on top, as for any photo.
int AsTheFileSays(KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int status) {
  // An error tile can come with kKIVOK, so the flag is tested as well as the status, and the tile
  // is left unflipped. Each picture must pass through here just once, since a second flip would
  // undo the first.
  if (status == kKIVOK && rec->mirrored && !(bitmap->flags & kKIVBitmapIsErrorTile)) bitmap->MirrorLeftRight();
  return status;
}

}  // namespace

// Expands to a catch clause, so it must directly follow the closing brace of a try block in a
// function that returns int. `name` has to be a string literal, because it is joined to the
// literals around it.
#define KIV_ENTRY_GUARD(name)                        \
  catch (...) {                                      \
    SKLog("Unexpected exception in " name "()");     \
    return kKIVException;                            \
  }

int KIVHaveThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* have) {
  try {
    const KIVPluginProcs* procs = nullptr;
    if (!rec || !have || !Module(rec, nullptr, &procs)) return kKIVBadArgument;
    // kKIVOK is 0, so any other status is true here and goes straight back to the caller, leaving
    // `*have` as it was.
    if (int status = ReadInfo(prefs, rec)) return status;
    if (!procs->HaveThumbnail) return kKIVBadArgument;
    return procs->HaveThumbnail(prefs, rec, have);
  }
  KIV_ENTRY_GUARD("KIVHaveThumbnail")
}

int KIVLoadFileThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  try {
    const KIVPluginProcs* procs = nullptr;
    if (!rec || !bitmap || !Module(rec, nullptr, &procs)) return kKIVBadArgument;
    if (int status = ReadInfo(prefs, rec)) return status;
    if (!procs->LoadThumbnail) return kKIVBadArgument;
    // The decode runs first, as an argument, so AsTheFileSays sees the bitmap's flags as the
    // module left them.
    return AsTheFileSays(rec, bitmap, procs->LoadThumbnail(prefs, rec, bitmap, targetSize));
  }
  KIV_ENTRY_GUARD("KIVLoadFileThumbnail")
}

int KIVLoadFileHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap,
                                    int32_t targetSize) {
  try {
    const KIVPluginProcs* procs = nullptr;
    if (!rec || !bitmap || !Module(rec, nullptr, &procs)) return kKIVBadArgument;
    if (int status = ReadInfo(prefs, rec)) return status;
    if (procs->LoadHighQualityThumbnail) {
      const int status = procs->LoadHighQualityThumbnail(prefs, rec, bitmap, targetSize);
      // kKIVBadArgument from the module's own procedure means it does not serve this file, and the
      // scaled decode below is tried instead. Any other status is final, errors included.
      if (status != kKIVBadArgument) return AsTheFileSays(rec, bitmap, status);
    }
    if (!procs->LoadImageScaled) return kKIVBadArgument;
    return AsTheFileSays(rec, bitmap, procs->LoadImageScaled(prefs, rec, bitmap, targetSize, true));
  }
  KIV_ENTRY_GUARD("KIVLoadFileThumbnail")
}

// Tells whether the embedded JPEG thumbnail can stand in for a picture of `size`: its longer side
// must reach `size` and its proportions must match the photo's. Nothing is read from the file
// here, so a record whose info has not been read gives false.
bool KIVThumbnailCoversSize(KIVImageInfoRec* rec, int32_t size) {
  const KIVLocalImageInfoRec* L = rec && rec->infoRead ? KIVGetLocalImageInfo(rec) : nullptr;
  if (!L || size <= 0 || !L->thumbJPEGOffset || !L->thumbJPEGLength) return false;
  // Held in 64 bits because the proportion test multiplies sides together and then by 50, which
  // can pass the 32-bit range.
  const int64_t tw = L->thumbWidth, th = L->thumbHeight;
  if (std::max(tw, th) < size || std::min(tw, th) <= 0) return false;
  int64_t w = L->previewJPEGWidth, h = L->previewJPEGHeight;
  if (w <= 0 || h <= 0) {
    w = rec->imageWidth;
    h = rec->imageHeight;
  }
  // With both sides zero the test below would compare 0 with 0 and accept any thumbnail. For a
  // 3000x2000 photo, 160x120 gives |320000 - 360000| * 50 = 2000000, above 320000, so it is
  // refused; 160x107 gives 1000 * 50 = 50000 and passes.
  if (w <= 0 || h <= 0) return false;
  // Letterboxed thumbnails (160x120 for a 3:2 photo) are no stand-in: within 2 %.
  return std::llabs(tw * h - th * w) * 50 <= tw * h;
}

bool KIVThumbnailIsHighQualityThumbnail(KIVImageInfoRec* rec) {
  const KIVPluginProcs* procs = nullptr;
  if (!rec || !Module(rec, nullptr, &procs) || !procs) return false;
  // Compares procedure addresses: a module that registers one function for both jobs has no better
  // thumbnail to offer. The first test keeps two null entries from counting as equal.
  return procs->LoadThumbnail && procs->LoadThumbnail == procs->LoadHighQualityThumbnail;
}

int KIVCanPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can) {
  try {
    const KIVPluginInfo* info = nullptr;
    const KIVPluginProcs* procs = nullptr;
    if (!rec || !can || !Module(rec, &info, &procs)) return kKIVBadArgument;
    // Answered without reading the file. This test comes before the kKIVRawPreview one, so a
    // module with both capabilities gets true here and its CanPreview is not asked.
    if (!rec->GetLocalInfo() || (info->capabilities & kKIVPreviewable)) {
      *can = true;
      return kKIVOK;
    }
    if (info->capabilities & kKIVRawPreview) {
      if (!rec->infoRead) {
        if (int status = ReadInfo(prefs, rec)) return status;
      }
      if (!procs->CanPreview) return kKIVBadArgument;
      return procs->CanPreview(prefs, rec, can);
    }
    *can = false;
    return kKIVOK;
  }
  KIV_ENTRY_GUARD("KIVCanPreview")
}

int KIVCanRender(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can) {
  try {
    const KIVPluginInfo* info = nullptr;
    const KIVPluginProcs* procs = nullptr;
    if (!rec || !can || !Module(rec, &info, &procs)) return kKIVBadArgument;
    // Either capability settles the answer for the whole type, with no file read. If a module sets
    // both, kKIVDecodable wins.
    if (info->capabilities & (kKIVDecodable | kKIVNeverDecodable)) {
      *can = (info->capabilities & kKIVDecodable) != 0;
      return kKIVOK;
    }
    // The module answers from what the record holds even when the read fails.
    if (!rec->infoRead) ReadInfo(prefs, rec);
    *can = false;
    if (!procs->CanRender) return kKIVBadArgument;
    return procs->CanRender(prefs, rec, can);
  }
  KIV_ENTRY_GUARD("KIVCanRender")
}

int KIVLoadFileAsBitmap(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool eightBit) {
  try {
    const KIVPluginProcs* procs = nullptr;
    if (!rec || !bitmap || !Module(rec, nullptr, &procs)) return kKIVBadArgument;
    if (int status = ReadInfo(prefs, rec)) return status;
    if (!procs->LoadImage) return kKIVBadArgument;
    return AsTheFileSays(rec, bitmap, procs->LoadImage(prefs, rec, bitmap, eightBit));
  }
  KIV_ENTRY_GUARD("KIVLoadFileAsBitmap")
}

int KIVLoadFileScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                      bool eightBit) {
  try {
    const KIVPluginProcs* procs = nullptr;
    if (!rec || !bitmap || !Module(rec, nullptr, &procs)) return kKIVBadArgument;
    if (int status = ReadInfo(prefs, rec)) return status;
    if (!procs->LoadImageScaled) return kKIVBadArgument;
    return AsTheFileSays(rec, bitmap, procs->LoadImageScaled(prefs, rec, bitmap, targetSize, eightBit));
  }
  KIV_ENTRY_GUARD("KIVCanPreview")
}

int KIVIsNotProxy(KIVImageInfoRec* rec, bool* notProxy) {
  if (!rec || !notProxy) return kKIVBadArgument;
  *notProxy = rec->typeCode != kKIVProxyType;
  return kKIVOK;
}

int KIVCountSounds(KIVPrefs* prefs, KIVImageInfoRec* rec, int16_t* count) {
  try {
    const KIVPluginInfo* info = nullptr;
    if (!rec || !count || !Module(rec, &info, nullptr)) return kKIVBadArgument;
    // Tested before ReadInfo, so a type that cannot have sounds is refused without touching the
    // file, and `*count` keeps its value.
    if (!(info->capabilities & kKIVMayHaveSounds)) return kKIVBadArgument;
    if (int status = ReadInfo(prefs, rec)) return status;
    *count = rec->soundCount;
    return kKIVOK;
  }
  KIV_ENTRY_GUARD("KIVCountSounds")
}

int KIVGetNthSoundFileName(KIVImageInfoRec* rec, int16_t n, std::string& out) {
  try {
    if (!rec) return kKIVBadArgument;
    if (n <= 0) return kKIVBadArgument;
    int16_t seen = 0;
    // The loop has no limit of its own; it ends at the match, or at the first index that gives an
    // error or an empty name.
    for (int i = 1;; ++i) {
      std::string name;
      if (KIVGetNthAttachedFileName(rec, i, name) != kKIVOK || name.empty()) break;
      // At least five characters means a bare ".wav" does not count. `++seen` must stay behind the
      // other tests, or attached files that are not sounds would be counted.
      if (name.size() >= 5 && kiv_internal::EndsWithNoCase(name, ".wav") && ++seen == n) {
        out = PathUtils::AppendPathComponent(rec->GetFolderPath(), name);
        return kKIVOK;
      }
    }
    // Reached when there are fewer than n sounds. A null record or an n below 1 returns earlier
    // and leaves `out` untouched.
    out.clear();
    return kKIVBadArgument;
  }
  KIV_ENTRY_GUARD("KIVGetNthSoundFileName")
}
