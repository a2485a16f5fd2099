#include "KIV/Formats/KIVRawModules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVImageInfo.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "KIV/KIVPlugin.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFParser.h"

int KIVExtractPreviewUtil(KIVPrefs*, KIVImageInfoRec* rec, const char* destination, bool) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !destination || !L->previewOffset || !L->previewLength) return kKIVBadArgument;
  const std::string source = rec->GetFullPath();
  VTFILE* in = vtfopen(source.c_str(), "rb", false, true);
  if (!in) return kKIVFileError;
  int status = kKIVOK;
  VTFILE* out = vtfopen(destination, "wb", false, false);
  if (!out) status = kKIVFileError;
  // Chunked, so a length the file does not hold fails on the read, not on memory.
  std::vector<uint8_t> chunk(1 << 16);
  uint64_t at = L->previewOffset;
  uint64_t left = L->previewLength;
  while (status == kKIVOK && left > 0) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, chunk.size()));
    if (EXIFReadAt(in, at, chunk.data(), n) != 0 || !vtfwrite(out, chunk.data(), n)) status = kKIVFileError;
    at += n;
    left -= n;
  }
  vtfclose(in);
  vtfclose(out);
  if (status != kKIVOK && out) std::remove(destination);
  return status;
}

int KIVRawRegister(int index, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (!info || !procs) return kKIVBadArgument;
  if (int status = KIVFillPluginInfoRow(index, info)) return status;
  procs->InitPlugin = KIVPluginGenericInit;
  procs->ProbeFile = KIVPluginGenericProbe;
  procs->OpenImage = KIVPluginGenericOpenImage;
  procs->SaveImagePrefs = KIVPluginGenericSaveImagePrefs;
  procs->LoadICCProfile = KIVPluginTIFFLoadICCProfile;
  procs->CanPreview = KIVPluginCanPreviewRaw;
  procs->CanRender = KIVPluginCanRenderRaw;
  procs->CanExtractPreview = KIVPluginHasPreview;
  procs->ExtractPreview = KIVPluginExtractPreview;
  procs->LoadImage = KIVPluginRawLoadImage;
  procs->LoadImageScaled = KIVPluginRawLoadImageScaled;
  procs->HaveIPTC = KIVPluginHaveIPTC;
  procs->LoadIPTCBlock = KIVPluginTIFFLoadIPTCBlock;
  procs->LoadXMPPacket = KIVPluginTIFFLoadXMPPacket;
  procs->CanMaskUnmask = KIVPluginTIFFCanMaskUnmask;
  procs->MaskUnmask = KIVPluginTIFFMaskUnmask;
  procs->CopyFile = KIVPluginCopyFileWithPrefsIfEnabled;
  procs->CloseImage = KIVPluginGenericCloseImage;
  procs->TerminatePlugin = KIVPluginGenericTerminate;
  return kKIVOK;
}

int KIVRawGetImageInfoFrame(const char* name, KIVImageInfoRec* rec, VTFILE* given,
                            int (*body)(KIVPrefs*, KIVLocalImageInfoRec*, VTFILE*), KIVPrefs* prefs) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  try {
    KIVModuleFileUse use(given, rec, "rb", true);
    if (!use.get()) return kKIVFileError;
    return body(prefs, L, use.get());
  } catch (...) {
    SKLog("Unexpected exception in %s()", name);
    return kKIVException;
  }
}

bool KIVRawIsJPEGStart(const uint8_t* header) { return header[0] == 0xFF && header[1] == 0xD8; }

int KIVRawHandToJPEG(KIVImageInfoRec* rec) {
  rec->typeCode = kKIVJPEGType;
  return kKIVTypeChanged;
}

bool KIVRawByteOrder(const uint8_t* h, uint16_t magic, bool* bigEndian) {
  const uint8_t hi = uint8_t(magic >> 8), lo = uint8_t(magic);
  if (h[0] == 'I' && h[1] == 'I' && (magic == 0 || (h[2] == lo && h[3] == hi))) {
    *bigEndian = false;
    return true;
  }
  if (h[0] == 'M' && h[1] == 'M' && (magic == 0 || (h[2] == hi && h[3] == lo))) {
    *bigEndian = true;
    return true;
  }
  return false;
}

int KIVRawParseIFD(KIVPrefs* prefs, VTFILE* file, uint32_t offset, bool bigEndian, KIVImageInfoRec* rec,
                   uint32_t* exifIFD, uint32_t* nextIFD, bool mainImage, bool thumbnail) {
  return EXIFParseExifIFD(prefs, file, 0, offset, bigEndian, rec, exifIFD, nextIFD, mainImage, thumbnail);
}

void KIVRawPreviewNote::Take(const KIVLocalImageInfoRec* L) {
  offset = L->previewOffset;
  length = L->previewLength;
  width = L->previewJPEGWidth;
  height = L->previewJPEGHeight;
  found = L->previewFound;
}

void KIVRawPreviewNote::PutBack(KIVLocalImageInfoRec* L) const {
  L->previewOffset = offset;
  L->previewLength = length;
  L->previewJPEGWidth = width;
  L->previewJPEGHeight = height;
  L->previewFound = found;
}

bool KIVRawCheckDecoder(KIVImageInfoRec* rec, const char* uti, bool listed) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !listed) return false;
  int32_t w = 0, h = 0;
  if (!ImageIOCheckModelAndMaxDim(rec, uti, &w, &h)) return false;
  L->systemDecodable = true;
  rec->imageWidth = w;
  rec->imageHeight = h;
  return true;
}

namespace {

constexpr char kCanonOptional[] = "CANON OPTIONAL DATA";  // with its zero byte: 20 bytes

bool IsCanonOptional(const uint8_t* b) { return std::memcmp(b, kCanonOptional, sizeof(kCanonOptional)) == 0; }

}  // namespace

int KIVRawCanonOptionalData(KIVLocalImageInfoRec* L, VTFILE* file) {
  const int64_t size = EXIFGetFileSize(file, L);
  uint8_t tail[64];
  if (size < 64 || EXIFReadAt(file, uint64_t(size) - 64, tail, 64) != 0) return kKIVFileError;
  if (!IsCanonOptional(tail)) return kKIVOK;
  const uint64_t reserved = uint64_t(EXIFGetULong(tail + 20, true)) + 92;
  if (reserved > 0xFFFFF || reserved > uint64_t(size)) return kKIVOK;
  uint8_t head[64];
  if (EXIFReadAt(file, uint64_t(size) - reserved, head, 64) == 0 && IsCanonOptional(head))
    L->eofReservedSize = static_cast<uint32_t>(reserved);
  return kKIVOK;
}

void KIVRawFinish(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file, bool trimPreview) {
  L->previewMayServeAsThumbnail = L->previewFound && L->previewOffset && L->previewLength;
  KIVInitNormalizedCrops(prefs, L);
  // A damaged prefs block leaves the record's own values; the file stays readable.
  KIVLoadEOFPrefs(L, file, trimPreview);
}

bool KIVRawJPEGSize(VTFILE* file, uint32_t offset, int32_t* width, int32_t* height) {
  uint16_t w = 0, h = 0;
  if (!offset || KIVBasicJPEGGetSize(file, offset, &w, &h) != 0) return false;
  *width = w;
  *height = h;
  return true;
}
