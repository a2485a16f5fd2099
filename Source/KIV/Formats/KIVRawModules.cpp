/*
 * Works on raw files at the container level: headers, IFD entries, embedded JPEGs and trailers. A
 * GetImageInfo body runs inside KIVRawGetImageInfoFrame, which supplies the open file and turns
 * exceptions into a status, and the helpers leave their results in the record's local part.
 * KIVRawFinish belongs at the end, since it discards embedded images that do not check out before
 * it derives anything from them. Preview extraction stands apart and reads the source again from
 * the place noted in the record.
 */
#include "KIV/Formats/KIVRawModules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVJPEGExif.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/KIVCrops.h"
#include "Records/KIVImageInfo.h"
#include "KIV/Formats/KIVEmbeddedImage.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "Records/KIVPlugin.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFParser.h"

int KIVExtractPreviewUtil(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destination, bool addExif) {
  // Declared outside the try so that the catch can delete a half-written file; empty means there
  // is nothing to delete.
  std::string work;
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (!L || !destination || !destination[0] || !L->previewLength) return kKIVBadArgument;
    const std::string source = rec->GetFullPath();
    // A length the file does not hold is a read failure, not a 4 GiB allocation.
    std::vector<uint8_t> bytes;
    if (int status = KIVReadEmbeddedImage(source, L->previewOffset, L->previewLength, L->previewRuns, &bytes))
      return status;
    uint8_t* const preview = bytes.data();

    // The split point for the EXIF segment: a head of 20 sends preview bytes 0 to 19 first, then
    // the segment, then byte 20 onward. A head of 0 means no place for the segment was found.
    size_t head = 0;
    if (addExif) {
      head = KIVBasicJPEGGetJFIFLength(preview, L->previewLength);
      if (head == 0) return kKIVBadJPEGData;
    }
    uint8_t* exif = nullptr;
    size_t exifLength = 0;
    // A failed build is no error: exif is null then and the preview goes out unchanged.
    if (addExif && KIVBasicJPEGBuildExif(prefs, rec, &exif, &exifLength) != 0) exif = nullptr;
    std::unique_ptr<uint8_t, decltype(&free)> exifOwner(exif, &free);

    // Written under a hidden work name beside the destination and moved in only when
    // complete; the move never replaces a file that is already there.
    const std::string dest = destination;
    const std::string folder = PathUtils::GetParentPath(dest);
    // The thread ID keeps two threads that export to the same destination out of each other's work
    // file; for a.jpg on thread 0x1f the name is .a.jpg.000000000000001f.part.
    work = PathUtils::AppendPathComponent(
        folder, StringPrintf(".%s.%016llx.part", PathUtils::GetLastPathComponent(dest).c_str(),
                             static_cast<unsigned long long>(GetCurrentThreadID())));
    VTFILE* out = vtfopen(work.c_str(), "wb", false, false);
    if (!out) {
      work.clear();
      return kKIVFileError;
    }
    bool ok = true;
    if (exif) {
      ok = vtfwrite(out, preview, static_cast<uint32_t>(head)) &&
           vtfwrite(out, exif, static_cast<uint32_t>(exifLength)) &&
           vtfwrite(out, preview + head, static_cast<uint32_t>(L->previewLength - head));
    } else {
      ok = vtfwrite(out, preview, L->previewLength);
    }
    // Flushing before the move brings out buffered write errors while the destination is still
    // untouched.
    ok = ok && vtfflush(out);
    vtfclose(out);
    if (!ok || !DiskUtils::MoveFile(work, dest)) {
      FILEDeleteFile(work.c_str());
      return kKIVFileError;
    }
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVExtractPreviewUtil()");
    if (!work.empty()) FILEDeleteFile(work.c_str());
    return kKIVException;
  }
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
  procs->CanMaskUnmask = KIVPluginRawCanMaskUnmask;
  procs->MaskUnmask = KIVPluginRawMaskUnmask;
  procs->MaskStates = KIVPluginRawMaskStates;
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
    // The file use lives inside the try, so when body throws, its destructor has run before the
    // handler logs.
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

// The caller must supply four readable bytes, or two when magic is 0, as the short circuit then
// skips h[2] and h[3]. Magic 42 matches 49 49 2A 00 or 4D 4D 00 2A. On false, bigEndian is left
// unwritten.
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

// Writes its five fields unconditionally, so a note that was never taken clears the preview. Other
// preview fields, such as previewRuns and previewLengthExact, keep whatever the walk left in them.
void KIVRawPreviewNote::PutBack(KIVLocalImageInfoRec* L) const {
  L->previewOffset = offset;
  L->previewLength = length;
  L->previewJPEGWidth = width;
  L->previewJPEGHeight = height;
  L->previewFound = found;
}

namespace {

constexpr uint16_t kStripOffsetsTag = 273;
constexpr uint16_t kShortType = 3, kLongType = 4;

// The first strip offset of the IFD, or 0.
uint32_t FirstStripOffset(VTFILE* file, uint32_t ifd, bool bigEndian) {
  uint16_t count = 0;
  // The cap of 1000 keeps a damaged count from causing a long run of entry reads.
  if (EXIFReadUShortAt(file, ifd, bigEndian, &count) || count == 0 || count > 1000) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t tag = 0, type = 0;
    uint32_t n = 0, value = 0;
    int32_t signedValue = 0;
    if (EXIFReadIFDEntryAt(file, uint64_t(ifd) + 2 + 12ull * i, &tag, &type, &n, &value, &signedValue, bigEndian))
      return 0;
    if (tag != kStripOffsetsTag) continue;
    if (n == 0 || (type != kShortType && type != kLongType)) return 0;
    if (n == 1) return value;
    // For two shorts in entry 3 of an IFD at 100, the first is read at 100 + 2 + 36 + 8 = 146;
    // with three or more, value is the file offset of the array.
    if (type == kShortType) {
      // Two shorts sit in the entry itself.
      const uint64_t at = n == 2 ? uint64_t(ifd) + 2 + 12ull * i + 8 : value;
      uint16_t first = 0;
      return EXIFReadUShortAt(file, at, bigEndian, &first) ? 0 : first;
    }
    uint32_t first = 0;
    return EXIFReadULongAt(file, value, bigEndian, &first) ? 0 : first;
  }
  return 0;
}

}  // namespace

void KIVRawNoteSensorData(KIVLocalImageInfoRec* L, VTFILE* file) {
  uint32_t found = 0, offset = 0;
  for (uint16_t i = 0; i < std::min<uint16_t>(L->subIFDCount, 10); ++i) {
    if (!L->subIFDOffsets[i]) continue;
    bool isSubfile = false;
    uint32_t subfileType = 1;
    // An IFD whose subfile type is absent or cannot be read is passed over, not counted as
    // full-size.
    if (EXIFGetSubfileTypeForIFD(file, 0, L->subIFDOffsets[i], L->bigEndian, &isSubfile, &subfileType) != 0 ||
        !isSubfile || subfileType != 0)
      continue;
    ++found;
    offset = FirstStripOffset(file, L->subIFDOffsets[i], L->bigEndian);
  }
  // A second full-size image makes the choice ambiguous, and a strip offset that cannot be read
  // comes back as 0; both leave rawDataOffset as it was.
  if (found == 1 && offset) L->rawDataOffset = offset;
}

bool KIVRawCheckDecoder(KIVImageInfoRec* rec, const char* uti, bool listed) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !listed) return false;
  // Locals take the decoder's answer, so a refusal leaves the record's image size alone.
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
  // The sum is made in 64 bits, so a huge stored length fails the limits below instead of
  // wrapping. A stored 1000 gives 1092, and the head is looked for 1092 bytes before the end. As
  // the sum is at least 92, that 64-byte read stays inside the file.
  const uint64_t reserved = uint64_t(EXIFGetULong(tail + 20, true)) + 92;
  if (reserved > 0xFFFFF || reserved > uint64_t(size)) return kKIVOK;
  uint8_t head[64];
  if (EXIFReadAt(file, uint64_t(size) - reserved, head, 64) == 0 && IsCanonOptional(head))
    L->eofReservedSize = static_cast<uint32_t>(reserved);
  return kKIVOK;
}

void KIVRawDropUnusableEmbeddedImages(KIVLocalImageInfoRec* L, VTFILE* file) {
  const int64_t size = EXIFGetFileSize(file, L);
  // Whole within the file, and a JPEG whose frame header reads.
  auto usable = [&](uint32_t offset, uint32_t length) {
    int32_t w = 0, h = 0;
    // In 32 bits, offset 0xFFFFFF00 plus length 0x200 would wrap to 0x100 and pass. The frame
    // header is read only once the range is known to fit.
    return size > 0 && offset && length && uint64_t(offset) + length <= uint64_t(size) &&
           KIVRawJPEGSize(file, offset, &w, &h) && w > 0 && h > 0;
  };
  if ((L->thumbJPEGOffset || L->thumbJPEGLength) && !usable(L->thumbJPEGOffset, L->thumbJPEGLength)) {
    L->thumbJPEGOffset = L->thumbJPEGLength = 0;
    // The size fields are shared with the uncompressed strip, so they are kept while a strip
    // remains.
    if (!L->thumbStripOffset) L->thumbWidth = L->thumbHeight = 0;
  }
  // An uncompressed picture of a few pixels a side (1 x 1 where the raw keeps no
  // rendering) is a placeholder: it shows nothing in a cell and is no thumbnail.
  constexpr int16_t kSmallestStripSide = 8;
  // Comes after the JPEG check, so that a strip behind a discarded JPEG is tested too. A 7 x 100
  // strip is dropped, an 8 x 8 one kept.
  if (L->thumbStripOffset && !L->thumbJPEGOffset &&
      (L->thumbWidth < kSmallestStripSide || L->thumbHeight < kSmallestStripSide)) {
    L->thumbStripOffset = L->thumbStripLength = 0;
    L->thumbWidth = L->thumbHeight = 0;
  }
  if ((L->previewOffset || L->previewLength) && !usable(L->previewOffset, L->previewLength)) {
    L->previewOffset = L->previewLength = 0;
    L->previewJPEGWidth = L->previewJPEGHeight = 0;
    L->previewFound = L->previewLengthExact = L->previewMayServeAsThumbnail = false;
  }
}

void KIVRawFinish(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file, bool trimPreview) {
  // Must come first: it clears previewFound and the preview's place when the image is unusable,
  // and the thumbnail flag is computed from those fields.
  KIVRawDropUnusableEmbeddedImages(L, file);
  L->previewMayServeAsThumbnail = L->previewFound && L->previewOffset && L->previewLength;
  KIVInitNormalizedCrops(prefs, L);
  // A damaged prefs block leaves the record's own values; the file stays readable.
  KIVLoadEOFPrefs(L, file, trimPreview);
}

bool KIVRawJPEGSize(VTFILE* file, uint32_t offset, int32_t* width, int32_t* height) {
  uint16_t w = 0, h = 0;
  // Offset 0 stands for no image. The outputs are written only on success, so callers must not
  // read them after false.
  if (!offset || KIVBasicJPEGGetSize(file, offset, &w, &h) != 0) return false;
  *width = w;
  *height = h;
  return true;
}
