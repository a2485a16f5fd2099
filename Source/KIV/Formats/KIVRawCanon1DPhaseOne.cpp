// The raws that pose as TIFF: Canon EOS-1D and EOS-1DS ".tif" files and Phase One
// backs' ".tif" files. Their probes tell them from plain TIFF files (both modules
// come before the TIFF module for ".tif"); IFD0 holds a small strip thumbnail. The
// Canon module hands full decoding to the system raw decoder when it takes the file;
// the Phase One module always shows its embedded images.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/Formats/KIVRawMakerModules.h"
#include "KIV/Formats/KIVRawModules.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/Formats/KIVTIFFRewrite.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPlugin.h"
#include "KIV/KIVScaling.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFParser.h"

int KIVCanon1DTIFCanPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can);
int KIVCanon1DTIFCanRender(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can);
int KIVCanon1DTIFLoadHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap,
                                          int32_t targetSize);
int KIVCanon1DTIFLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                                 bool preferPreview);
int KIVCanon1DTIFLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool preferPreview);
int KIVCanon1DTIFUpdateIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t* xmp,
                            uint32_t xmpLength);
int KIVPhaseOneTIFLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                                  bool preferPreview);
int KIVPhaseOneTIFLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool preferPreview);

namespace {

// Rows of the module table, passed to KIVRawRegister. They must match the table's order.
constexpr int kCanon1DIndex = 15;
constexpr int kPhaseOneIndex = 16;
constexpr uint16_t kTIFFMagic = 0x2A;
constexpr uint32_t kCanonMarker = 0xBAB0ACBB;
// The probes refuse a directory with more entries than this, which also bounds the reads spent on
// a foreign file.
constexpr uint16_t kMaxProbeEntries = 30;
constexpr const char* kCanonUTI = "com.canon.tif-raw-image";

bool gCanon1DListed = false;

// The probes' view of a file: byte order and IFD0, from a TIFF header whose IFD0
// lies behind the 16 header bytes. False when the header is no such one.
struct ProbeHeader {
  // Long enough to hold the marker that the Canon probe reads at byte 8.
  uint8_t bytes[16] = {};
  bool bigEndian = false;
  uint32_t ifd0 = 0;
};

int ReadProbeHeader(VTFILE* file, ProbeHeader* h, bool* ok) {
  *ok = false;
  // A failed read is an error status. A header that merely does not fit returns 0 with `ok` false,
  // so the probes can tell "not mine" from "could not look".
  if (int err = EXIFReadAt(file, 0, h->bytes, sizeof h->bytes)) return err;
  if (!KIVRawByteOrder(h->bytes, kTIFFMagic, &h->bigEndian)) return kKIVOK;
  // The first directory must start at 16 or later. Offset 8, directly behind a bare TIFF header,
  // is refused.
  h->ifd0 = EXIFGetULong(h->bytes + 4, h->bigEndian);
  *ok = h->ifd0 > 15;
  return kKIVOK;
}

// One IFD entry as the probes look at it.
struct ProbeEntry {
  // The entry's bytes are kept beside the unpacked fields because ProbeText needs short text in
  // its stored order.
  uint8_t raw[12];
  uint16_t tag = 0, type = 0;
  uint32_t count = 0, value = 0;
};

int ReadProbeEntry(VTFILE* file, uint64_t pos, bool be, ProbeEntry* e) {
  if (int err = EXIFReadAt(file, pos, e->raw, sizeof e->raw)) return err;
  EXIFUnpackIFDEntry(e->raw, &e->tag, &e->type, &e->count, &e->value, nullptr, be);
  return kKIVOK;
}

// The text of an ASCII entry with fewer than 256 bytes (inline up to 4), trailing
// blanks removed; *ok false for any other entry.
int ProbeText(VTFILE* file, const ProbeEntry& e, std::string& out, bool* ok) {
  *ok = e.type == kEXIFTypeASCII && e.count < 256;
  if (!*ok) return kKIVOK;
  // Text of up to four bytes lies in the entry itself, at bytes 8 to 11. It is taken from the raw
  // bytes, as `value` has been read as a number in the file's byte order. The count limits the
  // length when no terminator is there. For longer text `value` is the offset in the file.
  if (e.count <= 4) {
    out.assign(reinterpret_cast<const char*>(e.raw + 8), strnlen(reinterpret_cast<const char*>(e.raw + 8), e.count));
  } else if (int err = EXIFReadTextAt(file, e.value, e.count, out)) {
    return err;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return kKIVOK;
}

// The length is tested first, so text shorter than the prefix never matches. "PHASE ONE A/S"
// begins with "Phase One" here.
bool BeginsNoCase(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// An error from the shared check counts as no preview.
bool HasPreview(KIVImageInfoRec* rec) {
  bool has = false;
  return KIVPluginHasPreview(nullptr, rec, &has) == kKIVOK && has;
}

// IFD0 as thumbnail, the Exif IFD when it lies inside the file (which then also
// gives the image size), and the sizes both modules derive from them.
int WalkAndSize(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file, const uint8_t* h) {
  bool be = false;
  if (!KIVRawByteOrder(h, kTIFFMagic, &be)) return kKIVBadFormat;
  // The byte order and the untouched flag go into the record before the first parse.
  L->bigEndian = be;
  L->isUntouchedCameraFile = true;
  uint32_t exif = 0;
  // IFD0 is read in the thumbnail role and a failure there refuses the file. The result of the
  // Exif parse below is not looked at.
  if (int err = KIVRawParseIFD(prefs, file, EXIFGetULong(h + 4, be), be, L, &exif, nullptr, false, true)) return err;
  // In a file of 5000 bytes an Exif offset of 4999 is parsed, while 5000, or no offset at all,
  // clears hasExifIFD. For the Canon module that flag later decides on the decoder check and on
  // metadata writing.
  if (exif && int64_t(exif) < EXIFGetFileSize(file, L))
    KIVRawParseIFD(prefs, file, exif, be, L, nullptr, nullptr, false, false);
  else
    L->hasExifIFD = false;
  L->isColor = true;
  KIVGetColorSpaceInfo(prefs, L, file);
  return kKIVOK;
}

// IFD0 describes just the strip, so the main size is the thumbnail's too; the photo's size lives
// in imageWidth and imageHeight. An embedded JPEG then overrides the preview size.
void ThumbnailSizes(KIVLocalImageInfoRec* L) {
  L->mainWidth = L->previewWidth = L->thumbWidth;
  L->mainHeight = L->previewHeight = L->thumbHeight;
  if (L->previewOffset && L->previewLength) {
    L->previewWidth = L->previewJPEGWidth;
    L->previewHeight = L->previewJPEGHeight;
  }
}

int Canon1DBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint8_t h[16];
  if (int err = EXIFReadAt(file, 0, h, sizeof h)) return err;
  if (int status = WalkAndSize(prefs, L, file, h)) return status;
  if (!L->imageWidth || !L->imageHeight) {
    // These two cameras wrote files without a pixel size in the Exif IFD.
    const std::string model = L->cameraModel.str();
    // Whole names are compared. For any other model there is no size to fall back on, and the file
    // is refused.
    if (model == "Canon EOS-1D") {
      L->imageWidth = 2464;
      L->imageHeight = 1648;
    } else if (model == "Canon EOS-1DS") {
      L->imageWidth = 4064;
      L->imageHeight = 2704;
    } else {
      return kKIVBadFormat;
    }
  }
  ThumbnailSizes(L);
  // hasExifIFD comes first, so the decoder check is not run for a file whose Exif directory is
  // missing. When the decoder takes the file and there is no preview, the preview size becomes the
  // photo's, replacing what ThumbnailSizes set.
  if (L->hasExifIFD && KIVRawCheckDecoder(L, kCanonUTI, gCanon1DListed) && !(L->previewOffset && L->previewLength)) {
    L->previewWidth = L->imageWidth;
    L->previewHeight = L->imageHeight;
  }
  // A failure here refuses the file even though its size is already known.
  if (KIVRawCanonOptionalData(L, file) != kKIVOK) return kKIVFileError;
  KIVRawFinish(prefs, L, file, true);
  return kKIVOK;
}

int PhaseOneBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint8_t h[16];
  if (int err = EXIFReadAt(file, 0, h, sizeof h)) return err;
  if (int status = WalkAndSize(prefs, L, file, h)) return status;
  // Falls back on the thumbnail's size where the Canon body would refuse the file, since this
  // module shows only embedded images.
  if (!L->imageWidth || !L->imageHeight) {
    L->imageWidth = L->thumbWidth;
    L->imageHeight = L->thumbHeight;
  }
  ThumbnailSizes(L);
  KIVRawFinish(prefs, L, file, true);
  return kKIVOK;
}

}  // namespace

// "Not this kind" is status 0 with `accepts` false; other statuses mean a null argument or a
// failed read. The directory is walked once, and any entry that does not fit ends the probe. The
// path is only tested for null.
int KIVCanon1DTIFProbeFile(KIVPrefs*, VTFILE* file, const char* path, bool* accepts) {
  if (!file || !path || !accepts) return kKIVBadArgument;
  *accepts = false;
  ProbeHeader h;
  bool ok = false;
  if (int err = ReadProbeHeader(file, &h, &ok)) return err;
  if (!ok) return kKIVOK;
  // The marker is tried in both byte orders, whatever order the header declares, so the bytes BA
  // B0 AC BB and BB AC B0 BA both match.
  const uint32_t marker = EXIFGetULong(h.bytes + 8, true);
  if (marker != kCanonMarker && EXIFGetULong(h.bytes + 8, false) != kCanonMarker) return kKIVOK;
  uint16_t entries = 0;
  if (int err = EXIFReadUShortAt(file, h.ifd0, h.bigEndian, &entries)) return err;
  if (entries < 1 || entries > kMaxProbeEntries) return kKIVOK;
  bool make = false, model = false;
  for (uint32_t i = 0; i < entries; ++i) {
    ProbeEntry e;
    // Entries are 12 bytes long and follow a 2-byte count: with IFD0 at 16, the first is at 18 and
    // the second at 30. The sum is made in 64 bits, so a large offset cannot wrap to the file's
    // start.
    if (int err = ReadProbeEntry(file, uint64_t(h.ifd0) + 2 + 12ull * i, h.bigEndian, &e)) return err;
    std::string text;
    switch (e.tag) {
      case 256: case 257:
        // Width and height must be those of a small thumbnail, 120 to 288. An ordinary full-size
        // TIFF from the same camera, say 2464 wide, is turned away here even though its make and
        // model match. A directory without these tags is not refused for that.
        if ((e.type != kEXIFTypeShort && e.type != kEXIFTypeLong) || e.count != 1 || e.value < 120 || e.value > 288)
          return kKIVOK;
        break;
      case 271:
        if (int err = ProbeText(file, e, text, &ok)) return err;
        // The whole text must match, in any letter case.
        if (!ok || strcasecmp(text.c_str(), "Canon") != 0) return kKIVOK;
        make = true;
        break;
      case 272:
        if (int err = ProbeText(file, e, text, &ok)) return err;
        // Also a whole match, so longer names such as "Canon EOS-1D Mark II" are refused.
        if (!ok || (strcasecmp(text.c_str(), "Canon EOS-1D") != 0 && strcasecmp(text.c_str(), "Canon EOS-1DS") != 0))
          return kKIVOK;
        model = true;
        break;
      case 34665:
        // Only the type is checked. A file without an Exif pointer can still be accepted, as make
        // and model alone decide at the end.
        if (e.type != kEXIFTypeLong) return kKIVOK;
        break;
      default:
        break;
    }
  }
  *accepts = make && model;
  return kKIVOK;
}

int KIVPhaseOneTIFProbeFile(KIVPrefs*, VTFILE* file, const char* path, bool* accepts) {
  if (!file || !path || !accepts) return kKIVBadArgument;
  *accepts = false;
  ProbeHeader h;
  bool ok = false;
  if (int err = ReadProbeHeader(file, &h, &ok)) return err;
  if (!ok) return kKIVOK;
  uint16_t entries = 0;
  if (int err = EXIFReadUShortAt(file, h.ifd0, h.bigEndian, &entries)) return err;
  if (entries < 1 || entries > kMaxProbeEntries) return kKIVOK;
  bool make = false, model = false, haveExif = false;
  uint32_t exif = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    ProbeEntry e;
    if (int err = ReadProbeEntry(file, uint64_t(h.ifd0) + 2 + 12ull * i, h.bigEndian, &e)) return err;
    std::string text;
    switch (e.tag) {
      case 34665:
        if (e.type != kEXIFTypeLong) return kKIVOK;
        // Only noted here: the Exif directory is read after the loop, once make and model have
        // matched too.
        exif = e.value;
        haveExif = true;
        break;
      case 272:
        if (int err = ProbeText(file, e, text, &ok)) return err;
        // A prefix is enough for the model, as for the make, so "P 25" passes.
        if (!ok || !BeginsNoCase(text, "P")) return kKIVOK;
        model = true;
        break;
      case 271:
        if (int err = ProbeText(file, e, text, &ok)) return err;
        if (!ok || !BeginsNoCase(text, "Phase One")) return kKIVOK;
        make = true;
        break;
      default:
        break;
    }
  }
  // All three entries are required before anything is read at the Exif offset, which would
  // otherwise still be 0.
  if (!make || !model || !haveExif) return kKIVOK;
  uint16_t exifEntries = 0;
  if (int err = EXIFReadUShortAt(file, exif, h.bigEndian, &exifEntries)) return err;
  // Too many entries refuse the file. A count of 0 passes, but the loop then finds nothing and
  // `accepts` stays false.
  if (exifEntries > kMaxProbeEntries) return kKIVOK;
  for (uint32_t i = 0; i < exifEntries; ++i) {
    ProbeEntry e;
    if (int err = ReadProbeEntry(file, uint64_t(exif) + 2 + 12ull * i, h.bigEndian, &e)) return err;
    // Acceptance hangs on a maker note entry of type undefined; its content is not looked at. The
    // first one found ends the search.
    if (e.tag == 37500 && e.type == kEXIFTypeUndefined) {
      *accepts = true;
      break;
    }
  }
  return kKIVOK;
}

int KIVCanon1DTIFGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVCanon1DTIFGetImageInfo", rec, file, Canon1DBody, prefs);
}

int KIVPhaseOneTIFGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVPhaseOneTIFGetImageInfo", rec, file, PhaseOneBody, prefs);
}

int KIVCanon1DTIFCanPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can) {
  return KIVPluginCanPreviewRaw(prefs, rec, can);
}

int KIVCanon1DTIFCanRender(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can) {
  return KIVPluginCanRenderRaw(prefs, rec, can);
}

int KIVCanon1DTIFCanUpdateIPTC(KIVPrefs*, KIVImageInfoRec* rec, bool* can) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !can) return kKIVBadArgument;
  // hasExifIFD means something only after the file's info has been read, so an unread record gets
  // its own status instead of a plain "no".
  if (!L->infoRead) return kKIVInfoNotRead;
  *can = L->hasExifIFD;
  return kKIVOK;
}

// Files whose Exif IFD pointer runs off the end are not rewritten.
int KIVCanon1DTIFUpdateIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t* xmp,
                            uint32_t xmpLength) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  // A record without a local part and a file without a usable Exif directory give the same status,
  // and the file is not touched in either case.
  if (!L || !L->hasExifIFD) return kKIVBadArgument;
  return KIVBasicTIFFUpdateIPTC(prefs, rec, iptc, xmp, xmpLength, true);
}

// The preview, else the strip thumbnail scaled to the target size. A failed preview
// decode forgets the preview (unless memory ran out) and keeps the preview size.
int KIVCanon1DTIFLoadHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap,
                                          int32_t targetSize) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  if (HasPreview(L)) {
    const std::string path = rec->GetFullPath();
    const int status = KIVBasicJPEGLoadImage(path.c_str(), L->previewOffset, L->previewLength, bitmap, targetSize);
    if (status == kKIVOK) {
      // Only the preview is turned here. The thumbnail path below does no rotation of its own.
      KIVPluginRotateByOrientation(bitmap, rec);
      return kKIVOK;
    }
    // A memory shortage keeps the preview's place for a later try. After any other failure the
    // place is cleared, and this call goes on with the strip thumbnail.
    if (status == kKIVOutOfMemory) return status;
    L->previewOffset = L->previewLength = 0;
  }
  // Worked on as copies, since KIVFitSize changes its arguments. A target size of 0 or less keeps
  // the thumbnail's own size.
  int32_t w = L->thumbWidth, h = L->thumbHeight;
  if (targetSize > 0) KIVFitSize(w, h, targetSize);
  KIVMacBitmap scratch(bitmap->profileID);
  int status = KIVPluginTIFFLoadThumbnail(prefs, rec, &scratch, targetSize);
  // Made only after the thumbnail has loaded, with each side at least 1 so that no empty bitmap is
  // asked for.
  if (status == kKIVOK) status = bitmap->CreateNoThrow(std::max(w, 1), std::max(h, 1), 24, bitmap->profileID);
  if (status == kKIVOK) {
    status = KIVScaleBitmap(&scratch, bitmap);
    // The caller gets no bitmap that was created but not filled.
    if (status != kKIVOK) bitmap->Dispose();
  }
  return status;
}

int KIVCanon1DTIFLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                                 bool preferPreview) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  // Decoding needs a file marked as decodable, and is passed over when a preview exists and the
  // caller prefers it. If decoding fails, the embedded images take over without an error being
  // reported.
  if ((!HasPreview(L) || !preferPreview) && L->systemDecodable && KIVMacRawCanDecode() &&
      KIVMacRawLoadImage(rec, bitmap, targetSize))
    return kKIVOK;
  return KIVCanon1DTIFLoadHighQualityThumbnail(prefs, rec, bitmap, targetSize);
}

int KIVCanon1DTIFLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool preferPreview) {
  return KIVCanon1DTIFLoadImageScaled(prefs, rec, bitmap, 0, preferPreview);
}

int KIVPhaseOneTIFLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                                  bool) {
  // The flag has no effect, because the preview or strip thumbnail is all this module loads. The
  // full-size load comes through here too, with target size 0.
  if (!KIVGetLocalImageInfo(rec) || !bitmap) return kKIVBadArgument;
  return KIVPluginLoadPreviewOrTIFFThumbnail(prefs, rec, bitmap, targetSize);
}

int KIVPhaseOneTIFLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool preferPreview) {
  return KIVPhaseOneTIFLoadImageScaled(prefs, rec, bitmap, 0, preferPreview);
}

namespace {

// The slots both modules share beyond the raw frame's.
void CommonSlots(KIVPluginProcs* procs) {
  // Both modules keep a strip thumbnail in IFD0, which is why these slots use the TIFF procedures.
  procs->HaveThumbnail = KIVPluginHavePreviewOrStripThumbnail;
  procs->LoadThumbnail = KIVPluginTIFFLoadThumbnail;
}

}  // namespace

int KIVCanon1DTIFPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  // Comes first in both init functions: it fills the descriptor and the shared slots, and the
  // assignments below then replace some of them.
  if (int s = KIVRawRegister(kCanon1DIndex, info, procs)) return s;
  // Has to be set before files are read, because Canon1DBody passes it to the decoder check.
  gCanon1DListed = KIVMacRawIsUTISupported(kCanonUTI);
  // Adds one bit and leaves the capabilities from the table row as they are.
  if (gCanon1DListed) info->capabilities |= kKIVDecodable;
  CommonSlots(procs);
  procs->ProbeFile = KIVCanon1DTIFProbeFile;
  procs->GetImageInfo = KIVCanon1DTIFGetImageInfo;
  procs->LoadHighQualityThumbnail = KIVCanon1DTIFLoadHighQualityThumbnail;
  procs->CanPreview = KIVCanon1DTIFCanPreview;
  procs->CanRender = KIVCanon1DTIFCanRender;
  procs->LoadImage = KIVCanon1DTIFLoadImage;
  procs->LoadImageScaled = KIVCanon1DTIFLoadImageScaled;
  procs->CanUpdateIPTC = KIVCanon1DTIFCanUpdateIPTC;
  procs->CanSaveXMP = KIVPluginAlwaysYes;
  procs->UpdateIPTC = KIVCanon1DTIFUpdateIPTC;
  procs->UndoSaveIPTC = KIVPluginTIFFUndoSaveIPTC;
  procs->UpdateXMP = KIVPluginTIFFUpdateXMP;
  procs->DeleteMetadata = KIVPluginTIFFDeleteMetadata;
  return kKIVOK;
}

int KIVPhaseOneTIFPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int s = KIVRawRegister(kPhaseOneIndex, info, procs)) return s;
  CommonSlots(procs);
  procs->ProbeFile = KIVPhaseOneTIFProbeFile;
  procs->GetImageInfo = KIVPhaseOneTIFGetImageInfo;
  // The same procedure that serves the full image loads, so thumbnails and images come from the
  // same embedded data.
  procs->LoadHighQualityThumbnail = KIVPluginLoadPreviewOrTIFFThumbnail;
  procs->LoadImage = KIVPhaseOneTIFLoadImage;
  procs->LoadImageScaled = KIVPhaseOneTIFLoadImageScaled;
  // Both write answers are "no" for this module, so the update slots are not set here as they are
  // for Canon.
  procs->CanUpdateIPTC = KIVPluginAnswerFalse;
  procs->CanSaveXMP = KIVPluginAnswerFalse;
  // These slots are emptied after the shared registration, so for this module the table offers no
  // metadata reading and no masking.
  procs->LoadIPTCBlock = nullptr;
  procs->LoadXMPPacket = nullptr;
  procs->CanMaskUnmask = nullptr;
  procs->MaskUnmask = nullptr;
  procs->MaskStates = nullptr;
  return kKIVOK;
}
