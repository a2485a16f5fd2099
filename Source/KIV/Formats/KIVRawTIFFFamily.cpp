// The TIFF-structured raw modules of Leaf, Nikon (NEF), Olympus, Sony (SR2, SRF),
// Sinar and Phase One (IIQ): one family of GetImageInfo procedures that differ in the
// header they accept, the roles of their IFDs and how they size the image, plus
// their registrations and the Olympus full-decode procedures.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>
#include <utility>

#include "Foundation/SKLog.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/Formats/KIVRawModules.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/Formats/KIVTIFFRewrite.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPlugin.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFParser.h"

// Fills a local image record from a raw file and registers the procedures that do so. A public
// GetImageInfo entry passes its body function to a shared frame; the body reads the header, walks
// the IFDs into the record, then settles main, image and preview sizes and asks whether the system
// decoder takes the file. Registration must come first, because it sets the flags that those
// decoder checks use. The Olympus loaders run later and rely on the record being filled: they try
// the system decoder and fall back to the embedded JPEG.
int KIVORFLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                          bool preferPreview);
int KIVORFLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool preferPreview);

namespace {

constexpr uint16_t kTIFFMagic = 0x2A;
// The TIFF/EP photometric value for a colour filter array, that is, undemosaiced sensor data.
// NEFBody uses it to tell such files from NEFs whose main image is already rendered.
constexpr uint16_t kCFA = 32803;

// Each flag is written by its module's init procedure and read by the matching body. They are
// plain bools without a lock, so registration has to be finished before another thread describes a
// file. Until then they are false.
bool gMOSListed = false, gNEFListed = false, gORFListed = false, gSR2Listed = false, gSRFListed = false,
     gSinarListed = false, gIIQListed = false;

// Reads the header, hands a JPEG on and sets the byte order and IFD0 offset. 0 to go
// on; 9, 40961 or a read code to stop.
int ReadHeader(KIVLocalImageInfoRec* L, VTFILE* file, uint32_t length, bool (*accept)(const uint8_t*),
               uint32_t* ifd0) {
  // The buffer bounds what a caller may ask for: length must not exceed 64. Bytes past length stay
  // zero, so the checks below never see uninitialised data.
  uint8_t h[64] = {};
  if (int err = EXIFReadAt(file, 0, h, length)) return err;
  // This test comes before accept, so a JPEG that carries a raw file's name goes to the JPEG
  // module instead of being refused as a bad format.
  if (KIVRawIsJPEGStart(h)) return KIVRawHandToJPEG(L);
  if (!accept(h)) return kKIVBadFormat;
  L->bigEndian = h[0] == 'M';
  L->isUntouchedCameraFile = true;
  // The IFD0 offset occupies bytes 4 to 7, so a header of at least 8 bytes already holds it. A
  // shorter one costs a second read.
  if (length >= 8) {
    *ifd0 = EXIFGetULong(h + 4, L->bigEndian);
    return kKIVOK;
  }
  return EXIFReadULongAt(file, 4, L->bigEndian, ifd0);
}

// Checks the two byte-order letters only, not the magic number after them, so Leaf and Sony files
// with another value there still pass.
bool AnyOrderMark(const uint8_t* h) { return (h[0] == 'I' && h[1] == 'I') || (h[0] == 'M' && h[1] == 'M'); }
bool TIFFHeader(const uint8_t* h) {
  // The order found here is dropped; ReadHeader derives it again from the first byte. The variable
  // exists because KIVRawByteOrder needs somewhere to put it.
  bool be = false;
  return KIVRawByteOrder(h, kTIFFMagic, &be);
}
bool OlympusHeader(const uint8_t* h) {
  // Olympus puts its own value where TIFF has 42. In a little-endian file the two accepted values
  // appear as the letters RO and RS after II.
  bool be = false;
  return KIVRawByteOrder(h, 0x4F52, &be) || KIVRawByteOrder(h, 0x5352, &be);
}

// Offset and length must both be nonzero. Offset 0 is the file header, so it can stand for "none",
// and clearing the fields is enough to withdraw a thumbnail.
bool HasJPEGThumb(const KIVLocalImageInfoRec* L) { return L->thumbJPEGOffset && L->thumbJPEGLength; }
bool HasPreviewPlace(const KIVLocalImageInfoRec* L) { return L->previewOffset && L->previewLength; }

// Announces the thumbnail's size as the preview size. Where a body also calls PreviewSize, this
// has to come first, since the later call overwrites the same two fields and the larger preview
// should win.
void ThumbSize(KIVLocalImageInfoRec* L) {
  L->previewWidth = L->thumbWidth;
  L->previewHeight = L->thumbHeight;
}
void PreviewSize(KIVLocalImageInfoRec* L) {
  L->previewWidth = L->previewJPEGWidth;
  L->previewHeight = L->previewJPEGHeight;
}

void Colour(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  L->isColor = true;
  KIVGetColorSpaceInfo(prefs, L, file);
}

// IFD0 (its error returned), the Exif IFD and, when asked, IFD1 (errors ignored).
int WalkIFD0ExifIFD1(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file, uint32_t ifd0, bool main0,
                     bool thumb0, bool ifd1, bool main1, bool thumb1) {
  // Both offsets start at 0, which means "no such IFD", so an IFD0 without a link leaves the
  // corresponding step out. The main and thumb flags tell the parser which role an IFD plays; the
  // Exif IFD gets neither.
  uint32_t exif = 0, next = 0;
  if (int err = KIVRawParseIFD(prefs, file, ifd0, L->bigEndian, L, &exif, &next, main0, thumb0)) return err;
  if (exif) KIVRawParseIFD(prefs, file, exif, L->bigEndian, L, nullptr, nullptr, false, false);
  if (ifd1 && next) KIVRawParseIFD(prefs, file, next, L->bigEndian, L, nullptr, nullptr, main1, thumb1);
  return kKIVOK;
}

int MOSBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint32_t ifd0 = 0;
  if (int s = ReadHeader(L, file, 8, AnyOrderMark, &ifd0)) return s;
  // Leaf keeps its main image in IFD0, and IFD1 is not followed. Without a main size there is
  // nothing to fall back on, so the file is refused below.
  if (int s = WalkIFD0ExifIFD1(prefs, L, file, ifd0, true, false, false, false, false)) return s;
  Colour(prefs, L, file);
  if (!L->mainWidth || !L->mainHeight) return kKIVBadFormat;
  L->imageWidth = L->mainWidth;
  L->imageHeight = L->mainHeight;
  if (HasJPEGThumb(L)) ThumbSize(L);
  KIVRawCheckDecoder(L, "com.leafamerica.raw-image", gMOSListed);
  KIVRawFinish(prefs, L, file, false);
  return kKIVOK;
}

// The maker note's edit angle, when it is a quarter-turn multiple.
int16_t EditAngle(const KIVLocalImageInfoRec* L) {
  // Anything else, such as 0, 45, 360 or -90, becomes 0, so callers can divide by 90 and get 1, 2
  // or 3 without a further range check.
  const int16_t a = L->captureRotation;
  return a == 90 || a == 180 || a == 270 ? a : 0;
}

int NEFBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint32_t ifd0 = 0;
  if (int s = ReadHeader(L, file, 8, TIFFHeader, &ifd0)) return s;
  // In a NEF, IFD0 holds the thumbnail; the main image and larger previews are looked for in the
  // sub-IFDs below.
  if (int s = WalkIFD0ExifIFD1(prefs, L, file, ifd0, false, true, false, false, false)) return s;
  const uint16_t count = std::min<uint16_t>(L->subIFDCount, 10);
  if (count == 1) {
    // A lone sub-IFD is taken as the main image without asking for its subfile type. A zero offset
    // is skipped, which leaves the main size to the check after the loop.
    if (L->subIFDOffsets[0]) KIVRawParseIFD(prefs, file, L->subIFDOffsets[0], L->bigEndian, L, nullptr, nullptr, true, false);
  } else {
    // The loop works on a copy because each parse gets the same record that holds the offset list
    // and could change it midway.
    const std::vector<uint32_t> offsets(L->subIFDOffsets, L->subIFDOffsets + count);
    for (uint32_t offset : offsets) {
      if (!offset) continue;
      KIVRawPreviewNote noted;
      // The preview known so far is noted before each parse, because parsing a sub-IFD writes its
      // JPEG fields into the same record. The branches below decide whether the new preview stays
      // or the noted one returns.
      noted.Take(L);
      bool isSubfile = false;
      uint32_t subfileType = 1;
      // A failure to read the subfile type ends the whole procedure, whereas an error from parsing
      // the sub-IFD itself is ignored and costs only what that IFD would have added.
      if (int err = EXIFGetSubfileTypeForIFD(file, 0, offset, L->bigEndian, &isSubfile, &subfileType)) return err;
      const bool main = isSubfile && subfileType == 0;
      KIVRawParseIFD(prefs, file, offset, L->bigEndian, L, nullptr, nullptr, main, false);
      if (main) {
        if (L->photometric == 0) {
          // With this photometric value the main size is taken from the JPEG size fields. It must
          // be copied before PutBack restores the earlier preview over those fields.
          L->mainWidth = L->previewJPEGWidth;
          L->mainHeight = L->previewJPEGHeight;
          noted.PutBack(L);
        }
      } else if (HasPreviewPlace(L)) {
        // The earlier preview returns only if it is larger in both directions. After 1632 by 1080,
        // a 570 by 375 preview is dropped, but one of 1620 by 1080 replaces it because the heights
        // are equal.
        if (noted.width > L->previewJPEGWidth && noted.height > L->previewJPEGHeight) noted.PutBack(L);
      } else {
        noted.PutBack(L);
      }
    }
  }
  if (!L->mainWidth || !L->mainHeight) return kKIVBadFormat;
  L->imageWidth = L->mainWidth;
  L->imageHeight = L->mainHeight;
  const bool cfa = L->photometric == kCFA;
  if (cfa && L->cameraModel.str() == "NIKON D1X") {
    // Its sensor's rows are twice as tall as wide; no real height comes near the limit.
    if (L->imageHeight > std::numeric_limits<int32_t>::max() / 2) return kKIVBadFormat;
    // The limit above keeps the doubling inside 32 bits: the largest height let through,
    // 1073741823, becomes 2147483646. Only imageHeight changes, so mainHeight keeps the stored row
    // count.
    L->imageHeight *= 2;
  }
  L->isColor = true;
  L->applyEditRotation = cfa;
  L->editRotationAngle = EditAngle(L);
  KIVBasicTIFFClampIPTCLength(L);
  KIVGetColorSpaceInfo(prefs, L, file);
  // Fills in a missing Exif colour space: 1 is sRGB and 65535 is uncalibrated. It stands after the
  // colour lookup so that it sees the profileKind left by that call.
  if (cfa && L->camera.exifColorSpace == 0) L->camera.exifColorSpace = L->profileKind == 2 ? 1 : 65535;
  // Unlike in the other bodies, this is not the last step: the preview sizes and rotation set
  // below overrule whatever it leaves.
  KIVRawFinish(prefs, L, file, false);
  ThumbSize(L);
  if (L->editRotationAngle) {
    // Turns degrees into quarter turns, so 270 gives 3. A half turn keeps width and height; the
    // other two exchange them, so a 160 by 120 thumbnail is announced as 120 by 160. The JPEG
    // sizes are swapped too, because PreviewSize may copy them at the end.
    L->rotation = L->editRotationAngle / 90;
    if (L->editRotationAngle != 180) {
      std::swap(L->previewJPEGWidth, L->previewJPEGHeight);
      L->previewWidth = L->thumbHeight;
      L->previewHeight = L->thumbWidth;
    }
  }
  if (cfa) KIVRawNoteSensorData(L, file);
  // The decoder check stands before the preview test so that it runs for every sensor file. If the
  // decoder accepts a file without an embedded preview, the full image size is announced, as the
  // decoder can supply that.
  if (cfa && KIVRawCheckDecoder(L, "com.nikon.raw-image", gNEFListed) && !HasPreviewPlace(L)) {
    L->previewWidth = L->imageWidth;
    L->previewHeight = L->imageHeight;
  }
  if (HasPreviewPlace(L)) PreviewSize(L);
  return kKIVOK;
}

int ORFBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint32_t ifd0 = 0;
  if (int s = ReadHeader(L, file, 8, OlympusHeader, &ifd0)) return s;
  if (int s = WalkIFD0ExifIFD1(prefs, L, file, ifd0, true, false, true, false, true)) return s;
  Colour(prefs, L, file);
  if (!L->mainWidth || !L->mainHeight) return kKIVBadFormat;
  L->imageWidth = L->mainWidth;
  L->imageHeight = L->mainHeight;
  if (L->mainWidth < L->mainHeight) {
    // Such files carry no embedded image that matches the raw data.
    L->rotation = 0;
    L->thumbStripOffset = 0;
    // With places and lengths at zero, HasJPEGThumb and HasPreviewPlace both answer false, so
    // nothing later mistakes the mismatched images for usable ones.
    L->thumbJPEGOffset = L->thumbJPEGLength = 0;
    L->thumbWidth = L->thumbHeight = 0;
    L->previewOffset = L->previewLength = 0;
    L->previewJPEGWidth = L->previewJPEGHeight = 0;
    L->previewWidth = L->previewHeight = 0;
  } else {
    ThumbSize(L);
    if (HasPreviewPlace(L)) {
      PreviewSize(L);
      // An upright preview beside a wide main image means the picture is shown turned. With a main
      // size of 4032 by 3024 and a 1200 by 1600 preview, the image becomes 3024 by 4032, while the
      // main size stays as stored.
      if (L->previewJPEGWidth < L->previewJPEGHeight) {
        L->imageWidth = L->mainHeight;
        L->imageHeight = L->mainWidth;
      }
    }
  }
  // Olympus files go by two type identifiers; the second is tried only when the first is not
  // accepted.
  if (!KIVRawCheckDecoder(L, "com.olympus.raw-image", gORFListed))
    KIVRawCheckDecoder(L, "com.olympus.or-raw-image", gORFListed);
  KIVRawFinish(prefs, L, file, false);
  return kKIVOK;
}

// Thumbnail size of the Sony modules: the JPEG thumbnail's, then the preview's.
void SonyThumbSize(KIVLocalImageInfoRec* L) {
  if (HasJPEGThumb(L)) ThumbSize(L);
  if (HasPreviewPlace(L)) PreviewSize(L);
}

int SR2Body(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint32_t ifd0 = 0;
  if (int s = ReadHeader(L, file, 64, AnyOrderMark, &ifd0)) return s;
  if (int s = WalkIFD0ExifIFD1(prefs, L, file, ifd0, true, false, true, false, true)) return s;
  Colour(prefs, L, file);
  if (!L->mainWidth || !L->mainHeight) {
    // A missing main size does not refuse the file here: the embedded preview's size stands in.
    // Both sides are replaced even if only one was zero, so the pair stays consistent.
    L->imageWidth = L->mainWidth = L->previewJPEGWidth;
    L->imageHeight = L->mainHeight = L->previewJPEGHeight;
  }
  SonyThumbSize(L);
  KIVRawCheckDecoder(L, "com.sony.raw-image", gSR2Listed);
  KIVRawFinish(prefs, L, file, false);
  return kKIVOK;
}

int SRFBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint32_t ifd0 = 0;
  if (int s = ReadHeader(L, file, 64, AnyOrderMark, &ifd0)) return s;
  if (int s = WalkIFD0ExifIFD1(prefs, L, file, ifd0, true, false, true, false, true)) return s;
  Colour(prefs, L, file);
  if (!L->mainWidth || !L->mainHeight) {
    // The sensor size of the only cameras that wrote this format.
    L->mainWidth = 3360;
    L->mainHeight = 2460;
  }
  L->imageWidth = L->mainWidth;
  L->imageHeight = L->mainHeight;
  SonyThumbSize(L);
  KIVRawCheckDecoder(L, "com.sony.raw-image", gSRFListed);
  KIVRawFinish(prefs, L, file, false);
  return kKIVOK;
}

int SinarBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint32_t ifd0 = 0;
  if (int s = ReadHeader(L, file, 12, TIFFHeader, &ifd0)) return s;
  // The roles are the reverse of Leaf's: IFD0 is the thumbnail and IFD1 the main image. As errors
  // in IFD1 are ignored, a damaged one shows up only as a missing main size.
  if (int s = WalkIFD0ExifIFD1(prefs, L, file, ifd0, false, true, true, true, false)) return s;
  Colour(prefs, L, file);
  if (!L->mainWidth || !L->mainHeight) return kKIVBadFormat;
  L->imageWidth = L->mainWidth;
  L->imageHeight = L->mainHeight;
  ThumbSize(L);
  KIVRawCheckDecoder(L, "com.sinar.raw-image", gSinarListed);
  KIVRawFinish(prefs, L, file, false);
  return kKIVOK;
}

int IIQBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint32_t ifd0 = 0;
  if (int s = ReadHeader(L, file, 16, TIFFHeader, &ifd0)) return s;
  uint32_t exif = 0;
  if (int err = KIVRawParseIFD(prefs, file, ifd0, L->bigEndian, L, &exif, nullptr, false, true)) return err;
  // An Exif offset at or past the end of the file is not followed, and the record then says there
  // is no Exif IFD. Widening to 64 bits keeps offsets above 2 GB positive in the comparison.
  if (exif && int64_t(exif) < EXIFGetFileSize(file, L))
    KIVRawParseIFD(prefs, file, exif, L->bigEndian, L, nullptr, nullptr, false, false);
  else
    L->hasExifIFD = false;
  Colour(prefs, L, file);
  if (!L->imageWidth || !L->imageHeight) {
    L->imageWidth = L->thumbWidth;
    L->imageHeight = L->thumbHeight;
  }
  L->mainWidth = L->thumbWidth;
  L->mainHeight = L->thumbHeight;
  ThumbSize(L);
  if (HasPreviewPlace(L)) PreviewSize(L);
  int32_t w = 0, h = 0;
  if (gIIQListed && ImageIOCheckModelAndMaxDim(L, "com.phaseone.raw-image", &w, &h)) {
    SKLog("ImageIO reports that PhaseOne RAW images are supported at size %ld by %ld.", long(w), long(h));
    L->systemDecodable = true;
    L->imageWidth = w;
    L->imageHeight = h;
  } else {
    SKLog("ImageIO reports that PhaseOne RAW images are not supported.");
  }
  KIVRawFinish(prefs, L, file, true);
  return kKIVOK;
}

}  // namespace

int KIVMOSGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVMOSGetImageInfo", rec, file, MOSBody, prefs);
}
int KIVNEFGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVNEFGetImageInfo", rec, file, NEFBody, prefs);
}
int KIVORFGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVORFGetImageInfo", rec, file, ORFBody, prefs);
}
int KIVSR2GetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVSR2GetImageInfo", rec, file, SR2Body, prefs);
}
int KIVSRFGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVSRFGetImageInfo", rec, file, SRFBody, prefs);
}
int KIVSinarGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVSinarGetImageInfo", rec, file, SinarBody, prefs);
}
int KIVIIQGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVIIQGetImageInfo", rec, file, IIQBody, prefs);
}

// The system decoder is tried only if the caller does not prefer the preview and the record was
// marked decodable when it was described. A failed decode is not reported; control falls through
// to the embedded JPEG, whose result is returned.
int KIVORFLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                          bool preferPreview) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  if (!preferPreview && L->systemDecodable && KIVMacRawCanDecode() && KIVMacRawLoadImage(rec, bitmap, targetSize))
    return kKIVOK;
  return KIVPluginLoadEmbeddedJPEG(prefs, rec, bitmap, targetSize);
}

int KIVORFLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool preferPreview) {
  return KIVORFLoadImageScaled(prefs, rec, bitmap, 0, preferPreview);
}

// Registration. Rows of the module table: NEF 13, ORF 20, MOS 22, SR2 27, SRF 29,
// Sinar 30, IIQ 32.
int KIVMOSPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  // Registration comes first in every init procedure, and a nonzero code leaves before the flag or
  // the procedure table is touched here.
  if (int s = KIVRawRegister(22, info, procs)) return s;
  gMOSListed = KIVMacRawIsUTISupported("com.leafamerica.raw-image");
  procs->GetImageInfo = KIVMOSGetImageInfo;
  procs->HaveThumbnail = KIVPluginHasPreviewOrJPEGThumbnail;
  procs->LoadThumbnail = KIVPluginLoadEmbeddedJPEG;
  procs->CanExtractPreview = KIVPluginAnswerFalse;
  procs->CanUpdateIPTC = KIVPluginAnswerFalse;
  procs->CanSaveXMP = KIVPluginAnswerFalse;
  procs->DeleteMetadata = KIVPluginTIFFDeleteMetadata;
  return kKIVOK;
}

int KIVNEFPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int s = KIVRawRegister(13, info, procs)) return s;
  gNEFListed = KIVMacRawIsUTISupported("com.nikon.raw-image");
  procs->GetImageInfo = KIVNEFGetImageInfo;
  procs->HaveThumbnail = KIVPluginHasPreviewOrTIFFThumbnail;
  procs->LoadThumbnail = KIVPluginTIFFLoadThumbnail;
  procs->LoadHighQualityThumbnail = KIVPluginFuzzyLoadHighQualityThumbnail;
  procs->CanUpdateIPTC = KIVPluginTIFFCanUpdateRaw;
  procs->CanSaveXMP = KIVPluginTIFFCanUpdateRaw;
  procs->UpdateIPTC = KIVPluginTIFFUpdateIPTC;
  procs->UndoSaveIPTC = KIVPluginTIFFUndoSaveIPTC;
  procs->UpdateXMP = KIVPluginTIFFUpdateXMP;
  procs->DeleteMetadata = KIVPluginTIFFDeleteMetadata;
  return kKIVOK;
}

int KIVORFPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int s = KIVRawRegister(20, info, procs)) return s;
  gORFListed = KIVMacRawIsUTISupported("com.olympus.raw-image");
  procs->GetImageInfo = KIVORFGetImageInfo;
  procs->HaveThumbnail = KIVPluginHasPreviewOrJPEGThumbnail;
  procs->LoadThumbnail = KIVPluginLoadEmbeddedJPEG;
  procs->LoadHighQualityThumbnail = KIVPluginLoadEmbeddedJPEG;
  procs->LoadImage = KIVORFLoadImage;
  procs->LoadImageScaled = KIVORFLoadImageScaled;
  procs->CanUpdateIPTC = KIVPluginTIFFCanUpdateRaw;
  procs->CanSaveXMP = KIVPluginTIFFCanUpdateRaw;
  procs->UpdateIPTC = KIVPluginTIFFUpdateIPTC;
  procs->UndoSaveIPTC = KIVPluginTIFFUndoSaveIPTC;
  procs->UpdateXMP = KIVPluginTIFFUpdateXMP;
  procs->DeleteMetadata = KIVPluginTIFFDeleteMetadata;
  return kKIVOK;
}

int KIVSR2PluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int s = KIVRawRegister(27, info, procs)) return s;
  // SR2 and SRF ask about the same type identifier but keep separate flags, so each module depends
  // only on its own registration.
  gSR2Listed = KIVMacRawIsUTISupported("com.sony.raw-image");
  procs->GetImageInfo = KIVSR2GetImageInfo;
  procs->HaveThumbnail = KIVPluginHasPreviewOrJPEGThumbnail;
  procs->LoadThumbnail = KIVPluginLoadEmbeddedJPEG;
  // SR2 files are treated as having no IPTC and refuse IPTC and XMP updates, while the otherwise
  // similar SRF module allows both through the TIFF procedures.
  procs->HaveIPTC = KIVPluginNoIPTC;
  procs->CanUpdateIPTC = KIVPluginAnswerFalse;
  procs->CanSaveXMP = KIVPluginAnswerFalse;
  procs->DeleteMetadata = KIVPluginTIFFDeleteMetadata;
  return kKIVOK;
}

int KIVSRFPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int s = KIVRawRegister(29, info, procs)) return s;
  gSRFListed = KIVMacRawIsUTISupported("com.sony.raw-image");
  procs->GetImageInfo = KIVSRFGetImageInfo;
  procs->HaveThumbnail = KIVPluginHasPreviewOrJPEGThumbnail;
  procs->LoadThumbnail = KIVPluginLoadEmbeddedJPEG;
  procs->LoadHighQualityThumbnail = KIVPluginLoadEmbeddedJPEG;
  procs->CanUpdateIPTC = KIVPluginTIFFCanUpdateRaw;
  procs->CanSaveXMP = KIVPluginTIFFCanUpdateRaw;
  procs->UpdateIPTC = KIVPluginTIFFUpdateIPTC;
  procs->UndoSaveIPTC = KIVPluginTIFFUndoSaveIPTC;
  procs->UpdateXMP = KIVPluginTIFFUpdateXMP;
  procs->DeleteMetadata = KIVPluginTIFFDeleteMetadata;
  return kKIVOK;
}

int KIVSinarPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int s = KIVRawRegister(30, info, procs)) return s;
  gSinarListed = KIVMacRawIsUTISupported("com.sinar.raw-image");
  procs->GetImageInfo = KIVSinarGetImageInfo;
  // Sinar thumbnails are read as TIFF images, not JPEGs, which is why SinarBody announces the
  // thumbnail size without looking for a JPEG place.
  procs->HaveThumbnail = KIVPluginHasTIFFThumbnail;
  procs->LoadThumbnail = KIVPluginTIFFLoadThumbnail;
  procs->LoadHighQualityThumbnail = KIVPluginTIFFLoadThumbnail;
  procs->CanUpdateIPTC = KIVPluginTIFFCanUpdateRaw;
  procs->CanSaveXMP = KIVPluginTIFFCanUpdateRaw;
  procs->UpdateIPTC = KIVPluginTIFFUpdateIPTC;
  procs->UndoSaveIPTC = KIVPluginTIFFUndoSaveIPTC;
  procs->UpdateXMP = KIVPluginTIFFUpdateXMP;
  procs->DeleteMetadata = KIVPluginTIFFDeleteMetadata;
  return kKIVOK;
}

int KIVIIQPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int s = KIVRawRegister(32, info, procs)) return s;
  // Files are checked one by one even when the decoder does not list the type.
  KIVMacRawIsUTISupported("com.phaseone.raw-image");
  // Set whatever the call above answers, so that IIQBody reaches its ImageIO check, where model
  // and size decide.
  gIIQListed = true;
  procs->GetImageInfo = KIVIIQGetImageInfo;
  procs->HaveThumbnail = KIVPluginHasPreviewOrTIFFThumbnail;
  procs->LoadThumbnail = KIVPluginTIFFLoadThumbnail;
  procs->LoadHighQualityThumbnail = KIVPluginFuzzyLoadHighQualityThumbnail;
  procs->CanUpdateIPTC = KIVPluginAnswerFalse;
  procs->CanSaveXMP = KIVPluginAnswerFalse;
  procs->DeleteMetadata = KIVPluginTIFFDeleteMetadata;
  return kKIVOK;
}
