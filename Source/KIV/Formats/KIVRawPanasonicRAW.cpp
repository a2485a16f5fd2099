// The Panasonic/Leica ".raw" module: a TIFF-like file with its own magic number whose
// IFD0 holds Panasonic's tags, among them a complete JPEG with an EXIF block of its
// own. The IFD0 walk here serves the RW2 and RWL modules too.
#include <algorithm>
#include <cstring>
#include <string>

#include "Foundation/StringUtils.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/Formats/KIVRawMakerModules.h"
#include "KIV/Formats/KIVRawModules.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/Formats/KIVTIFFRewrite.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPlugin.h"
#include "KIV/KIVScaling.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFParser.h"

namespace {

// Recognises and reads Panasonic's TIFF-like raw files, and loads their thumbnails.
// KIVPanasonicReadBody drives a read: it checks the header, runs the general IFD parse, then walks
// IFD0 again for Panasonic's own tags, which yield the image size and the embedded JPEG. The same
// walk, called without a record, serves as the probe and just counts plausible tags. Thumbnails
// come from the embedded JPEG, or from a drawn card when that fails. The decoder flag is set at
// init and read by the body, so init goes first.
constexpr int kPanasonicRAWIndex = 23;
constexpr uint16_t kPanasonicMagic = 0x55;
constexpr uint16_t kPanasonicCFA = 32803;
// Eleven tags can count towards this: 1, 2, 3, 6, 7, 23, 36, 37, 38, 46 and 273. With one entry
// each, a file may lack four of them and still be accepted.
constexpr int kProbeTagsNeeded = 7;

bool gPanasonicRAWListed = false;

bool IsShortOne(uint16_t type, uint32_t count) { return type == kEXIFTypeShort && count == 1; }

// The embedded JPEG's own EXIF block: its IFD0 for the camera data, its Exif IFD, and
// its IFD1, whose thumbnail becomes the file's. Errors leave the record as it is.
void ParseJPEGExif(VTFILE* file, KIVPrefs* prefs, uint32_t jpegOffset, KIVLocalImageInfoRec* L) {
  uint8_t b[18];
  // Reading starts after the two-byte JPEG start marker. Bytes 0-1 are then the APP1 marker, 2-3
  // its length, 4-9 the Exif signature, and the TIFF header begins at byte 10.
  if (EXIFReadAt(file, uint64_t(jpegOffset) + 2, b, sizeof b) != 0) return;
  if (b[0] != 0xFF || b[1] != 0xE1 || std::memcmp(b + 4, "Exif\0", 5) != 0) return;
  // Offsets in the block count from its TIFF header, at 2 + 10 bytes into the JPEG. For a JPEG at
  // 1000 the base is 1012, and an IFD0 offset of 8 means file position 1020.
  const uint64_t base = uint64_t(jpegOffset) + 12;
  const bool be = b[10] == 'M';
  const uint32_t ifd0 = EXIFGetULong(b + 14, be);
  uint32_t exif = 0, next = 0;
  // IFD0 goes first because it supplies the offsets of the other two. If it fails, neither is
  // tried; an offset left at 0 means that IFD is absent.
  if (EXIFParseExifIFD(prefs, file, base, ifd0, be, L, &exif, &next, false, false) != 0) return;
  if (exif) EXIFParseExifIFD(prefs, file, base, exif, be, L, nullptr, nullptr, false, false);
  if (next) EXIFParseExifIFD(prefs, file, base, next, be, L, nullptr, nullptr, false, true);
}

// Tag 46: the JPEG becomes the preview when it lies inside the file and its frame
// size can be read.
void TakeEmbeddedJPEG(VTFILE* file, KIVPrefs* prefs, uint32_t offset, uint32_t length, KIVLocalImageInfoRec* L) {
  if (!offset || !length) return;
  const int64_t fileSize = EXIFGetFileSize(file, L);
  // The sum is made in 64 bits so that a large offset cannot wrap round and pass: 0xFFFFFFF0 +
  // 0x20 stays above 4 GB. When the file size is unknown (0 or less) the test is skipped.
  if (fileSize > 0 && uint64_t(offset) + length > uint64_t(fileSize)) return;
  uint16_t w = 0, h = 0;
  if (KIVBasicJPEGGetSize(file, offset, &w, &h) != 0) return;
  // The preview fields are written after the last check that can reject the JPEG, so a rejected
  // one leaves them as they were.
  L->previewOffset = offset;
  L->previewLength = length;
  L->previewJPEGWidth = w;
  L->previewJPEGHeight = h;
  L->previewFound = L->previewLengthExact = true;
  L->previewMayServeAsThumbnail = true;
  ParseJPEGExif(file, prefs, offset, L);
}

}  // namespace

// With a null record this is the probe: matching entries are counted and nothing is stored. With a
// record the values are stored and the count does not affect the result. A failed entry read ends
// the walk with its error, and values already stored remain.
int KIVPanasonicReadRawIFD(VTFILE* file, KIVPrefs* prefs, uint32_t ifdOffset, bool bigEndian, KIVImageInfoRec* rec) {
  if (!file) return kKIVBadArgument;
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (rec && !L) return kKIVBadArgument;
  if (L) {
    L->photometric = kPanasonicCFA;
    L->bitsPerSample = 16;
    L->samplesPerPixel = 1;
  }
  uint16_t entries = 0;
  if (int err = EXIFReadUShortAt(file, ifdOffset, bigEndian, &entries)) return err;
  if (entries > kEXIFMaxIFDEntries) return kEXIFErrBadEntryCount;
  int counted = 0;
  std::string version;
  bool haveVersion = false;
  // The sensor's borders: the image is the area inside them.
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    uint8_t raw[12];
    // Entries follow the two-byte count, 12 bytes each. For an IFD at 8, entry 2 lies at 8 + 2 +
    // 24 = 34.
    if (int err = EXIFReadAt(file, uint64_t(ifdOffset) + 2 + 12ull * i, raw, sizeof raw)) return err;
    uint16_t tag = 0, type = 0;
    uint32_t count = 0, value = 0;
    EXIFUnpackIFDEntry(raw, &tag, &type, &count, &value, nullptr, bigEndian);
    bool matches = false;
    switch (tag) {
      case 1:
        matches = type == kEXIFTypeUndefined && count == 4;
        if (matches && L) {
          // Four bytes fit in the entry's own value field, so the text is taken from there, at
          // byte 8, and not through an offset.
          version.assign(reinterpret_cast<const char*>(raw + 8), 4);
          SanitizeUTF8(version);
          haveVersion = true;
        }
        break;
      case 2: case 3: case 6: case 7: case 23:
        matches = IsShortOne(type, count);
        // Leaving the switch here keeps matches as it is, so the probe still counts a well-formed
        // entry although it has no record to fill.
        if (!matches || !L) break;
        if (tag == 2) L->sensorWidth = int32_t(value);
        else if (tag == 3) L->sensorHeight = int32_t(value);
        else if (tag == 6) bottom = int32_t(value);
        else if (tag == 7) right = int32_t(value);
        else if (tag == 23) L->camera.isoSpeed = value;
        break;
      case 4: case 5:
        // Not counted by the probe: older files may lack them.
        if (L && IsShortOne(type, count)) (tag == 4 ? top : left) = int32_t(value);
        break;
      case 36: case 37: case 38:
        matches = true;
        // Tags 36, 37 and 38 fill levels 0, 1 and 2. Their type and count are not checked, in the
        // probe either.
        if (L) L->whiteBalanceLevels[tag - 36] = float(value);
        break;
      case 46:
        matches = true;
        // The entry's value is the JPEG's offset and its count the length in bytes. An unusable
        // JPEG does not stop the walk.
        if (L) TakeEmbeddedJPEG(file, prefs, value, count, L);
        break;
      case 273:
        matches = (type == kEXIFTypeShort || type == kEXIFTypeLong) && count == 1;
        if (matches && L) L->rawDataOffset = value;
        break;
      default:
        break;
    }
    if (matches) ++counted;
  }
  // The probe ends here: six matches are refused, seven accepted.
  if (!L) return counted < kProbeTagsNeeded ? kKIVBadFormat : kKIVOK;
  // The right and bottom borders less the left and top ones, not the sensor size,
  // give the image; borders that do not enclose an area leave the size unknown.
  if (right > 0 && bottom > 0) {
    // Left 8 and right 4008 give a width of 4000; left 8 and right 8 give 0, which the shared body
    // then refuses. If either the right or the bottom border is missing, both sizes keep what
    // earlier parsing gave them.
    L->mainWidth = right > left ? right - left : 0;
    L->mainHeight = bottom > top ? bottom - top : 0;
  }
  // The raw version wins over the Software text of the embedded JPEG's EXIF block.
  if (haveVersion) L->software = version;
  return kKIVOK;
}

// A different magic number is an ordinary "no": kKIVOK with *accepts false. Read errors and too
// few Panasonic tags return an error status, also with *accepts false.
int KIVPanasonicRAWProbe(KIVPrefs* prefs, VTFILE* file, const char* path, bool* accepts) {
  if (!file || !path || !accepts) return kKIVBadArgument;
  *accepts = false;
  uint8_t h[4];
  if (int err = EXIFReadAt(file, 0, h, sizeof h)) return err;
  bool be = false;
  if (!KIVRawByteOrder(h, kPanasonicMagic, &be)) return kKIVOK;
  uint32_t ifd0 = 0;
  if (int err = EXIFReadULongAt(file, 4, be, &ifd0)) return err;
  if (int status = KIVPanasonicReadRawIFD(file, prefs, ifd0, be, nullptr)) return status;
  *accepts = true;
  return kKIVOK;
}

int KIVPanasonicLoadThumbnailOrCard(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap,
                                    int32_t targetSize, const char* suffix) {
  if (!rec || !bitmap) return kKIVBadArgument;
  // Any failure to load the embedded JPEG leads to the card, so the caller gets an error only for
  // a null argument or when the bitmap cannot be created.
  if (KIVPluginLoadEmbeddedJPEG(prefs, rec, bitmap, targetSize) == kKIVOK) return kKIVOK;
  int32_t w = kKIVPanasonicCardWidth, h = kKIVPanasonicCardHeight;
  if (targetSize > 0) KIVFitSize(w, h, targetSize);
  // The card is fitted to a positive target size and otherwise keeps its full size. The lower
  // bound of 1 keeps a side that scales down to nothing from asking for an empty bitmap.
  if (int status = bitmap->CreateNoThrow(std::max(w, 1), std::max(h, 1), 24, bitmap->profileID)) return status;
  bitmap->DrawProxyImage(rec->cameraModel.str() + suffix);
  return kKIVOK;
}

int KIVPanasonicRAWLoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  return KIVPanasonicLoadThumbnailOrCard(prefs, rec, bitmap, targetSize, " RAW");
}

int KIVPanasonicRAWLoadHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap,
                                            int32_t targetSize) {
  bool hasPreview = false;
  // The status is ignored; hasPreview starts as false, so a call that fails without setting it
  // counts as having no preview.
  KIVPluginHasPreview(prefs, rec, &hasPreview);
  return KIVPluginRawLoadImageScaled(prefs, rec, bitmap, targetSize, hasPreview);
}

namespace {

int PanasonicRAWBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  return KIVPanasonicReadBody(prefs, L, file, gPanasonicRAWListed, false);
}

}  // namespace

int KIVPanasonicReadBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file, bool listed, bool rawSensorData) {
  uint8_t h[4];
  if (int err = EXIFReadAt(file, 0, h, sizeof h)) return err;
  // A JPEG under a raw file's name is handed over before the byte order test, which would
  // otherwise refuse it.
  if (KIVRawIsJPEGStart(h)) return KIVRawHandToJPEG(L);
  bool be = false;
  if (!KIVRawByteOrder(h, kPanasonicMagic, &be)) return kKIVBadFormat;
  L->bigEndian = be;
  L->isUntouchedCameraFile = true;
  uint32_t ifd0 = 0;
  if (int err = EXIFReadULongAt(file, 4, be, &ifd0)) return err;
  uint32_t exif = 0;
  // The general parse comes before the Panasonic walk, so that where both set a field, such as the
  // image size, the walk's value stands. It also delivers the Exif IFD's offset, used further
  // down.
  if (int err = KIVRawParseIFD(prefs, file, ifd0, be, L, &exif, nullptr, true, false)) return err;
  // The walk sets photometric and bitsPerSample for each record anyway; compression is what this
  // flag adds for RW2 and RWL.
  if (rawSensorData) {
    L->photometric = kPanasonicCFA;
    L->bitsPerSample = 16;
    L->compression = 1;
  }
  if (int err = KIVPanasonicReadRawIFD(file, prefs, ifd0, be, L)) return err;
  // The file's own Exif IFD is read after the embedded JPEG's. Its status is ignored, so a damaged
  // one does not cost the user the image.
  if (exif) KIVRawParseIFD(prefs, file, exif, be, L, nullptr, nullptr, false, false);
  L->isColor = true;
  KIVGetColorSpaceInfo(prefs, L, file);
  // The size can still be zero here, if no border or other tag gave one or the borders enclose
  // nothing. The file is then refused before the sizes are copied.
  if (!L->mainWidth || !L->mainHeight) return kKIVBadFormat;
  L->imageWidth = L->mainWidth;
  L->imageHeight = L->mainHeight;
  // The preview size follows what can be shown: the embedded JPEG if both its sides are known,
  // else the thumbnail, else the card that KIVPanasonicLoadThumbnailOrCard would draw.
  if (L->previewJPEGWidth && L->previewJPEGHeight) {
    L->previewWidth = L->previewJPEGWidth;
    L->previewHeight = L->previewJPEGHeight;
  } else if (L->thumbWidth && L->thumbHeight) {
    L->previewWidth = L->thumbWidth;
    L->previewHeight = L->thumbHeight;
  } else {
    L->previewWidth = kKIVPanasonicCardWidth;
    L->previewHeight = kKIVPanasonicCardHeight;
  }
  // Leica files are asked about as Panasonic ones: the decoder has no rule of its own.
  KIVRawCheckDecoder(L, "com.panasonic.raw-image", listed);
  KIVRawFinish(prefs, L, file, false);
  return kKIVOK;
}

int KIVPanasonicRAWGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVPanasonicRAWGetImageInfo", rec, file, PanasonicRAWBody, prefs);
}

int KIVPanasonicRAWPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  // Registration goes first; if it fails, the flag and the procedures below stay untouched. The
  // decoder is asked about the type once, here, and each later read uses the stored answer.
  if (int s = KIVRawRegister(kPanasonicRAWIndex, info, procs)) return s;
  gPanasonicRAWListed = KIVMacRawIsUTISupported("com.panasonic.raw-image");
  procs->ProbeFile = KIVPanasonicRAWProbe;
  procs->GetImageInfo = KIVPanasonicRAWGetImageInfo;
  procs->HaveThumbnail = KIVPluginAnswerTrue;
  procs->LoadThumbnail = KIVPanasonicRAWLoadThumbnail;
  procs->LoadHighQualityThumbnail = KIVPanasonicRAWLoadHighQualityThumbnail;
  procs->HaveIPTC = KIVPluginNoIPTC;
  procs->CanUpdateIPTC = KIVPluginAnswerFalse;
  procs->CanSaveXMP = KIVPluginAnswerFalse;
  procs->UndoSaveIPTC = KIVPluginTIFFUndoSaveIPTC;
  return kKIVOK;
}
