// The Fuji RAF module. A RAF is no TIFF: a fixed big-endian header points at an
// embedded JPEG whose own EXIF segment carries the camera data, and whose frame gives
// the preview size. Image prefs of RAF files live in the .XIP sidecar.
#include <cstring>
#include <string>

#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/Formats/KIVRawMakerModules.h"
#include "KIV/Formats/KIVRawModules.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefsXML.h"
#include "Records/KIVPlugin.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFParser.h"

namespace {

constexpr int kRAFIndex = 19;
constexpr uint32_t kHeaderSize = 108;
constexpr char kMagic[] = "FUJIFILMCCD-RAW ";

bool gRAFListed = false;

// Segments that only need skipping: tables, restart interval, the other application
// segments and comments.
bool IsSkippedMarker(uint8_t code) {
  return code == 0xC4 || code == 0xCC || code == 0xDB || code == 0xDD || code == 0xE0 ||
         (code >= 0xE2 && code <= 0xEF) || code == 0xFE;
}

bool IsFrameMarker(uint8_t code) { return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xCC; }

// The APP1 segment at `pos`: when it is EXIF, its IFD0 (error returned), Exif IFD in
// the main-image role and IFD1 in the thumbnail role; offsets inside are relative to
// its TIFF header at pos + 10.
int ReadExifSegment(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file, uint64_t pos, uint32_t segmentLength) {
  uint8_t b[14];
  if (int err = EXIFReadAt(file, pos + 4, b, sizeof b)) return err;
  if (std::memcmp(b, "Exif", 4) != 0) return kKIVOK;
  L->exifBlockOffset = static_cast<uint32_t>(pos);
  L->exifBlockLength = segmentLength + 2;
  const uint64_t base = pos + 10;
  const bool be = b[6] == 'M';
  const uint32_t ifd0 = EXIFGetULong(b + 10, be);
  uint32_t exif = 0, next = 0;
  if (int err = EXIFParseExifIFD(prefs, file, base, ifd0, be, L, &exif, &next, false, false)) return err;
  if (exif) EXIFParseExifIFD(prefs, file, base, exif, be, L, nullptr, nullptr, true, false);
  if (next) EXIFParseExifIFD(prefs, file, base, next, be, L, nullptr, nullptr, false, true);
  return kKIVOK;
}

// Walks the embedded JPEG's markers up to its frame header. 0 when the walk ended at
// a frame or an unknown marker; 9 where a marker should be and is not; a read code.
int WalkJPEG(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file, uint64_t jpegOffset) {
  uint64_t pos = jpegOffset + 2;
  for (;;) {
    uint8_t m[4];
    if (int err = EXIFReadAt(file, pos, m, sizeof m)) return err;
    if (m[0] != 0xFF) return kKIVBadFormat;
    const uint8_t code = m[1];
    const uint32_t length = uint32_t(m[2]) << 8 | m[3];
    if (code == 0xD8) {
      pos += 2;
    } else if (IsSkippedMarker(code)) {
      pos += uint64_t(length) + 2;
    } else if (code == 0xE1) {
      if (int err = ReadExifSegment(prefs, L, file, pos, length)) return err;
      pos += uint64_t(length) + 2;
    } else if (IsFrameMarker(code)) {
      uint8_t f[6];
      if (int err = EXIFReadAt(file, pos + 4, f, sizeof f)) return err;
      L->previewJPEGHeight = EXIFGetUShort(f + 1, true);
      L->previewJPEGWidth = EXIFGetUShort(f + 3, true);
      if (f[5] == 3 || f[5] == 4) L->isColor = true;
      return kKIVOK;
    } else {
      return kKIVOK;
    }
  }
}

// The raw's own directory (its place and length at header bytes 92 and 96): a count,
// then records of a tag, a length and the data, big-endian. 0x111 is the cropped
// image's size and 0x100 the sensor's whole one, each height then width. The size of
// the first found of those, or false.
bool RAFDirectorySize(VTFILE* file, const uint8_t* header, int64_t fileSize, int32_t* width, int32_t* height) {
  const uint32_t offset = EXIFGetULong(header + 92, true), length = EXIFGetULong(header + 96, true);
  if (offset < kHeaderSize || length < 4 || int64_t(offset) + length > fileSize) return false;
  uint8_t b[4];
  if (EXIFReadAt(file, offset, b, 4)) return false;
  const uint32_t count = EXIFGetULong(b, true);
  const uint64_t end = uint64_t(offset) + length;
  uint64_t pos = uint64_t(offset) + 4;
  int32_t full[2] = {0, 0}, cropped[2] = {0, 0};
  for (uint32_t i = 0; i < count && i < 10000 && pos + 4 <= end; ++i) {
    if (EXIFReadAt(file, pos, b, 4)) return false;
    const uint16_t tag = EXIFGetUShort(b, true), size = EXIFGetUShort(b + 2, true);
    if (pos + 4 + size > end) break;
    if ((tag == 0x100 || tag == 0x111) && size == 4) {
      uint8_t v[4];
      if (EXIFReadAt(file, pos + 4, v, 4)) return false;
      int32_t* into = tag == 0x111 ? cropped : full;
      into[0] = EXIFGetUShort(v + 2, true);
      into[1] = EXIFGetUShort(v, true);
    }
    pos += 4 + size;
  }
  const int32_t* size = cropped[0] && cropped[1] ? cropped : full;
  if (!size[0] || !size[1]) return false;
  *width = size[0];
  *height = size[1];
  return true;
}

int RAFBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint8_t h[kHeaderSize];
  if (int err = EXIFReadAt(file, 0, h, sizeof h)) return err;
  if (std::memcmp(h, kMagic, 16) != 0) return kKIVBadFormat;
  const uint32_t offset = EXIFGetULong(h + 84, true);
  uint32_t length = EXIFGetULong(h + 88, true);
  const int64_t fileSize = EXIFGetFileSize(file, L);
  L->previewOffset = offset;
  L->previewLength = length;
  if (offset < kHeaderSize || int64_t(offset) >= fileSize) return kKIVBadFormat;
  // A length the file cannot hold is cut to the bytes present.
  if (uint64_t(offset) + length > uint64_t(fileSize)) length = static_cast<uint32_t>(fileSize - offset);
  L->previewLength = length;
  L->previewFound = L->previewLengthExact = L->previewMayServeAsThumbnail = true;
  uint8_t soi[2];
  if (int err = EXIFReadAt(file, offset, soi, sizeof soi)) return err;
  if (!KIVRawIsJPEGStart(soi)) return kKIVBadFormat;
  if (int status = WalkJPEG(prefs, L, file, offset)) return status;

  const std::string model = L->cameraModel.str();
  int32_t rawWidth = 0, rawHeight = 0;
  if (RAFDirectorySize(file, h, fileSize, &rawWidth, &rawHeight)) {
    L->imageWidth = rawWidth;
    L->imageHeight = rawHeight;
  } else if (model == "FinePixS2Pro") {
    L->imageWidth = 4256;
    L->imageHeight = 2848;
  } else if (model == "FinePix S7000") {
    L->imageWidth = 4048;
    L->imageHeight = 3040;
  } else {
    L->imageWidth = L->mainWidth;
    L->imageHeight = L->mainHeight;
  }
  KIVGetColorSpaceInfo(prefs, L, file);
  if (L->previewOffset && L->previewLength) {
    L->previewWidth = L->previewJPEGWidth;
    L->previewHeight = L->previewJPEGHeight;
  } else if (L->thumbJPEGOffset && L->thumbJPEGLength) {
    L->previewWidth = L->thumbWidth;
    L->previewHeight = L->thumbHeight;
  }
  KIVRawCheckDecoder(L, "com.fuji.raw-image", gRAFListed);
  KIVInitNormalizedCrops(prefs, L);
  // No sidecar is the usual case; the record keeps its own values then.
  KIVLoadXMLPrefs(L, nullptr);
  return kKIVOK;
}

}  // namespace

int KIVRAFGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVRAFGetImageInfo", rec, file, RAFBody, prefs);
}

int KIVRAFSaveImagePrefs(KIVPrefs*, KIVImageInfoRec* rec) { return KIVWhackXMLPrefs(rec); }

int KIVRAFPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int s = KIVRawRegister(kRAFIndex, info, procs)) return s;
  gRAFListed = KIVMacRawIsUTISupported("com.fuji.raw-image");
  procs->GetImageInfo = KIVRAFGetImageInfo;
  procs->SaveImagePrefs = KIVRAFSaveImagePrefs;
  procs->LoadICCProfile = nullptr;
  procs->HaveThumbnail = KIVPluginHasPreviewOrJPEGThumbnail;
  procs->LoadThumbnail = KIVPluginLoadEmbeddedJPEG;
  procs->HaveIPTC = KIVPluginNoIPTC;
  procs->CanUpdateIPTC = KIVPluginAnswerFalse;
  procs->CanSaveXMP = KIVPluginAnswerFalse;
  procs->CanMaskUnmask = nullptr;
  procs->MaskUnmask = nullptr;
  procs->MaskStates = nullptr;
  return kKIVOK;
}
