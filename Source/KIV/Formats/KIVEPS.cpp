/*
 * Reads the TIFF preview section of a DOS binary EPS file. Describe checks the header, lets the
 * EXIF parser fill the record and leaves the section's place in thumbStripOffset and
 * thumbStripLength. The loaders depend on those two fields, so KIVEPSGetImageInfo has to fill them
 * before an image can be loaded from the same record. A load then opens the file again by its
 * path, copies the section into memory and decodes it through a KIVTIFFMemoryStream.
 * KIVEPSPluginInit puts these functions and the generic ones into the module's procedure table.
 */
#include "KIV/Formats/KIVEPS.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/Formats/KIVTIFF.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "Records/KIVPlugin.h"
#include "KIV/KIVRectRoutines.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFParser.h"

namespace {

constexpr int kEPSRow = 8;
// Has to be a power of two: the scaled loader halves it and so tries 16, 8, 4 and 2.
constexpr int kMaxFactor = 16;

int Describe(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint8_t magic[4];
  if (EXIFReadAt(file, 0, magic, 4)) return kKIVFileError;
  if (std::memcmp(magic, kKIVEPSMagic, 4) != 0) return kKIVBadFormat;
  uint8_t place[8];
  // The header's last pair of fields, at bytes 20 to 27, is the TIFF section's offset and length.
  // Both are little-endian whatever byte order the TIFF inside uses.
  if (EXIFReadAt(file, 20, place, 8)) return kKIVBadFormat;
  const uint32_t section = EXIFGetULong(place, false);
  const uint32_t length = EXIFGetULong(place + 4, false);
  if (section == 0 || length == 0) return kKIVBadFormat;

  uint8_t head[8];
  if (EXIFReadAt(file, section, head, 8)) return kKIVBadFormat;
  const bool le = head[0] == 'I' && head[1] == 'I' && head[2] == 0x2A && head[3] == 0;
  const bool be = head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 0x2A;
  if (!le && !be) return kKIVBadFormat;

  // A read again starts from clean block data; the dirty flag and the reserved
  // trailer size are the record's own.
  const bool prefsDirty = L->prefsDirty;
  const uint32_t eofReserved = L->eofReservedSize;
  L->ResetModuleWorkData();
  L->prefsDirty = prefsDirty;
  L->eofReservedSize = eofReserved;

  L->thumbStripOffset = section;
  L->thumbStripLength = length;
  L->bigEndian = be;
  L->isUntouchedCameraFile = false;
  L->bitsPerSample = 8;
  L->compression = 1;
  // Zero until the section says: a grey or bilevel preview without the entry has
  // TIFF's one sample, not three.
  L->samplesPerPixel = 0;
  L->planarConfiguration = 1;
  L->photometric = 2;
  // IFD0's offset counts from the start of the section, not of the file, which is why the parser
  // gets `section` as its base.
  const uint32_t ifd0 = EXIFGetULong(head + 4, be);

  uint32_t exifIFD = 0, next = 0;
  // A refusal here fails the whole description, while the results of the two later parses are
  // ignored. The comparisons around those calls keep a directory that points back to one already
  // read from being parsed twice.
  if (EXIFParseExifIFD(prefs, file, section, ifd0, be, L, &exifIFD, &next, true, false) != 0) return kKIVBadFormat;
  // Damage past IFD0 leaves the preview itself readable.
  if (exifIFD && exifIFD != ifd0) EXIFParseExifIFD(prefs, file, section, exifIFD, be, L, nullptr, nullptr, false, false);
  if (next && next != ifd0 && next != exifIFD)
    EXIFParseExifIFD(prefs, file, section, next, be, L, nullptr, nullptr, false, true);
  if (L->samplesPerPixel == 0) {
    // In TIFF, photometric 0 and 1 are grey or bilevel, 3 is palette and 4 a mask, each with one
    // sample per pixel. The default of 2 set above is RGB and gives 3.
    const uint16_t p = L->photometric;
    L->samplesPerPixel = (p == 0 || p == 1 || p == 3 || p == 4) ? 1 : 3;
  }
  // The parser takes IFD1 for a strip thumbnail; the section's place is kept there.
  L->thumbStripOffset = section;
  L->thumbStripLength = length;

  KIVGetColorSpaceInfo(prefs, L, file);
  // The preview is the one raster shown, so image and preview share its size. The loaders later
  // create their bitmaps from imageWidth and imageHeight.
  L->imageWidth = L->previewWidth = L->mainWidth;
  L->imageHeight = L->previewHeight = L->mainHeight;
  KIVInitNormalizedCrops(prefs, L);
  KIVLoadEOFPrefs(L, file, false);
  return kKIVOK;
}

// The section wrapped for the TIFF decoder.
struct Section {
  std::string bytes;
  // Points into `bytes`, so a filled Section must stay where it is: changing or moving the string
  // can leave the stream with a dangling pointer.
  KIVTIFFMemoryStream stream;
};

int ReadSection(KIVImageInfoRec* rec, Section& s) {
  if (int status = KIVEPSReadTIFFPreview(rec, s.bytes)) return status;
  s.stream.data = reinterpret_cast<const uint8_t*>(s.bytes.data());
  s.stream.size = s.bytes.size();
  return kKIVOK;
}

int LoadFull(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap) {
  if (!rec || !bitmap) return kKIVBadArgument;
  Section s;
  if (int status = ReadSection(rec, s)) return status;
  // The bitmap must exist at the record's size before the decoder runs; the last argument of the
  // decode call, 1, asks for no reduction.
  if (int status = bitmap->CreateNoThrow(rec->imageWidth, rec->imageHeight, 24, bitmap->profileID)) return status;
  const int status = KIVTIFFLoadImage(prefs, rec, &s.stream, bitmap, 1);
  if (status != kKIVOK) bitmap->Dispose();
  return status;
}

}  // namespace

int KIVEPSGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* given) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  try {
    // Cleared first, so that a file refused early does not keep the section of an earlier read;
    // KIVEPSReadTIFFPreview refuses a zero length.
    L->thumbStripOffset = 0;
    L->thumbStripLength = 0;
    VTFILE* file = given;
    int64_t saved = 0;
    bool restore = false;
    if (given) {
      // The caller's position is put back only if it could be read; otherwise `saved` would still
      // be 0 and the seek would rewind the file.
      restore = vtftell(given, &saved);
    } else {
      const std::string path = rec->GetFullPath();
      file = vtfopen(path.c_str(), "rb", false, true);
      if (!file) return kKIVFileError;
    }
    const int status = Describe(prefs, L, file);
    if (!given)
      vtfclose(file);
    else if (restore)
      vtfseek(given, saved, SEEK_SET);
    return status;
  } catch (...) {
    SKLog("Unexpected exception in KIVEPSGetImageInfo()");
    return kKIVException;
  }
}

int KIVEPSReadTIFFPreview(KIVImageInfoRec* rec, std::string& out) {
  out.clear();
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !L->thumbStripLength) return kKIVBadArgument;
  const std::string path = rec->GetFullPath();
  int64_t size = 0;
  if (!VTFileGetSize(path.c_str(), &size)) return kKIVFileError;
  VTFILE* file = vtfopen(path.c_str(), "rb", false, true);
  if (!file) return kKIVFileError;
  int status = kKIVOK;
  if (!vtfseek(file, L->thumbStripOffset, SEEK_SET)) {
    status = kKIVFileError;
  } else {
    // The header's length is only believed as far as the file goes.
    const uint64_t there = uint64_t(size) > L->thumbStripOffset ? uint64_t(size) - L->thumbStripOffset : 0;
    // With a file of 1000 bytes, an offset of 900 and a stated length of 500, this gives 100. An
    // offset at or past the end gives 0, which is reported as bad data.
    const uint32_t count = uint32_t(std::min<uint64_t>(L->thumbStripLength, there));
    if (count == 0 || !KIVReadBytesIntoString(out, file, count)) status = kKIVBadJPEGData;
  }
  vtfclose(file);
  return status;
}

int KIVEPSLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool) {
  try {
    return LoadFull(prefs, rec, bitmap);
  } catch (...) {
    SKLog("Unexpected exception in KIVEPSLoadImage()");
    if (bitmap) bitmap->Dispose();
    return kKIVException;
  }
}

int KIVEPSLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool) {
  try {
    if (!rec || !bitmap) return kKIVBadArgument;
    if (targetSize <= 0) return LoadFull(prefs, rec, bitmap);
    if (rec->imageWidth <= 0 || rec->imageHeight <= 0) return kKIVBadArgument;
    Section s;
    if (int status = ReadSection(rec, s)) return status;
    const int32_t iw = rec->imageWidth, ih = rec->imageHeight;
    int32_t w = iw, h = ih;
    KIVFitSize(w, h, targetSize);
    int factor = 1;
    // Takes the largest reduction that still leaves both sides at least as large as the target, so
    // the resampling below never has to enlarge a reduced decode. For 4000 x 3000 fitted to 600 x
    // 450, 8 gives 500 x 375 and is too small, 4 gives 1000 x 750 and is taken.
    for (int f = kMaxFactor; f > 1; f /= 2) {
      if (iw / f >= w && ih / f >= h) {
        factor = f;
        break;
      }
    }
    int status = kKIVOK;
    // When the reduced size is exactly the target, as with 4000 x 3000 at 500 x 375 and factor 8,
    // the decoder writes straight into the caller's bitmap and no second one is needed.
    if (iw / factor == w && ih / factor == h) {
      status = bitmap->CreateNoThrow(w, h, 24, bitmap->profileID);
      if (status == kKIVOK) status = KIVTIFFLoadImage(prefs, rec, &s.stream, bitmap, factor);
    } else {
      std::unique_ptr<KIVBitmapBase> decoded(bitmap->NewEmpty());
      status = decoded ? decoded->CreateNoThrow(iw / factor, ih / factor, 24, bitmap->profileID) : kKIVOutOfMemory;
      if (status == kKIVOK) status = KIVTIFFLoadImage(prefs, rec, &s.stream, decoded.get(), factor);
      // The caller's bitmap is created after the decode has succeeded. Each step runs only while
      // status is still kKIVOK, so the first failure is the code returned.
      if (status == kKIVOK) status = bitmap->CreateNoThrow(w, h, 24, bitmap->profileID);
      if (status == kKIVOK) status = KIVScaleBitmap(decoded.get(), bitmap);
    }
    if (status != kKIVOK) bitmap->Dispose();
    return status;
  } catch (...) {
    SKLog("Unexpected exception in KIVEPSLoadImageScaled()");
    if (bitmap) bitmap->Dispose();
    return kKIVException;
  }
}

int KIVEPSLoadIPTCBlock(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec** iptc, VTFILE* file) {
  return KIVBasicTIFFLoadIPTC(prefs, rec, iptc, file);
}

int KIVEPSPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (!info || !procs) return kKIVBadArgument;
  if (int status = KIVFillPluginInfoRow(kEPSRow, info)) return status;
  *procs = KIVPluginProcs{};
  procs->InitPlugin = KIVPluginGenericInit;
  procs->ProbeFile = KIVPluginGenericProbe;
  procs->OpenImage = KIVPluginGenericOpenImage;
  procs->GetImageInfo = KIVEPSGetImageInfo;
  procs->SaveImagePrefs = KIVPluginGenericSaveImagePrefs;
  procs->LoadICCProfile = KIVPluginTIFFLoadICCProfile;
  // The thumbStrip fields hold the whole TIFF section here, not a separate thumbnail, so the
  // module answers that it has none.
  procs->HaveThumbnail = KIVPluginAnswerFalse;
  procs->LoadThumbnail = KIVPluginNoThumbnail;
  procs->CanPreview = KIVPluginAnswerTrue;
  procs->LoadImage = KIVEPSLoadImage;
  procs->LoadImageScaled = KIVEPSLoadImageScaled;
  procs->HaveIPTC = KIVPluginHaveIPTCFromRecord;
  procs->CanUpdateIPTC = KIVPluginAnswerFalse;
  procs->CanSaveXMP = KIVPluginAnswerFalse;
  procs->LoadIPTCBlock = KIVEPSLoadIPTCBlock;
  procs->LoadXMPPacket = KIVPluginTIFFLoadXMPPacket;
  procs->CopyFile = KIVPluginCopyFileWithPrefs;
  procs->CloseImage = KIVPluginGenericCloseImage;
  procs->TerminatePlugin = KIVPluginGenericTerminate;
  return kKIVOK;
}
