// The Sigma X3F module. An X3F is no TIFF: a little-endian header gives the image
// size and rotation, a directory at the end lists the file's sections, and its
// "IMA2" sections hold the camera's JPEG renderings; the small one is the thumbnail,
// the large one the preview whose EXIF data gives the camera data and raw size. The
// system raw decoder is never asked, and no image prefs are kept in the file.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/Formats/KIVRawMakerModules.h"
#include "KIV/Formats/KIVRawModules.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPlugin.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFParser.h"

namespace {

constexpr int kX3FIndex = 33;
constexpr uint32_t kDirectoryVersion = 0x20000;
constexpr uint32_t kMaxSections = 10;
constexpr uint32_t kSectionHeaderSize = 28;
constexpr uint32_t kImageTypeProcessed = 2;
constexpr uint32_t kDataFormatJPEG = 18;
constexpr uint32_t kPreviewMinWidth = 512;

// Where the Exif IFD of the large rendering lies, and its byte order.
struct ExifPlace {
  uint64_t position = 0;
  bool bigEndian = false;
};

// Reads of the header, directory and section headers fail as a bad argument.
constexpr int kReadFailed = kKIVBadArgument;

bool ReadU32(VTFILE* file, uint64_t offset, uint32_t* out) { return EXIFReadULongAt(file, offset, false, out) == 0; }

// A text of at most `size` bytes, cut at its first zero byte and made valid UTF-8.
bool ReadText(VTFILE* file, uint64_t offset, uint32_t size, std::string& out) {
  char buf[64] = {};
  if (size > sizeof buf || EXIFReadAt(file, offset, buf, size) != 0) return false;
  out.assign(buf, strnlen(buf, size));
  SanitizeUTF8(out);
  return true;
}

// The header: size, rotation and, before version 4, identifier and white balance.
int ReadHeader(KIVLocalImageInfoRec* L, VTFILE* file) {
  uint8_t h[8];
  if (EXIFReadAt(file, 0, h, sizeof h) != 0) return kReadFailed;
  if (std::memcmp(h, "FOVb", 4) != 0) return kKIVBadFormat;
  const uint32_t version = EXIFGetULong(h + 4, false);
  const uint32_t major = version >> 16;
  if (major < 2 || major > 4) return kKIVUnsupportedVariant;
  const bool v4 = major == 4;
  const uint64_t sizeAt = v4 ? 40 : 28;
  uint8_t s[12];
  if (EXIFReadAt(file, sizeAt, s, sizeof s) != 0) return kReadFailed;
  L->imageWidth = EXIFGetLong(s, false);
  L->imageHeight = EXIFGetLong(s + 4, false);
  switch (EXIFGetULong(s + 8, false)) {
    case 0: L->rotation = 0; break;
    case 90: L->rotation = 1; break;
    case 180: L->rotation = 2; break;
    case 270: L->rotation = 3; break;
    default: break;
  }
  if (!v4) {
    std::string text;
    if (ReadText(file, 8, 16, text)) L->imageUniqueID = text;
    if (ReadText(file, 40, 32, text)) L->camera.whiteBalance = text;
  }
  return kKIVOK;
}

// The large rendering: its place, then the EXIF data inside it for the raw size. 5
// when its start cannot be read, 10 when it is no JPEG.
int TakePreview(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file, uint32_t offset, uint32_t length,
                uint32_t width, uint32_t height, ExifPlace* exifPlace) {
  L->previewJPEGWidth = int32_t(width);
  L->previewJPEGHeight = int32_t(height);
  L->previewOffset = offset;
  L->previewLength = length;
  L->previewFound = L->previewMayServeAsThumbnail = true;
  uint8_t b[20];
  if (EXIFReadAt(file, offset, b, sizeof b) != 0) return kKIVFileError;
  if (b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF) return kKIVBadJPEGData;
  if (b[3] != 0xE1 || std::memcmp(b + 6, "Exif", 4) != 0) return kKIVOK;
  const uint64_t base = uint64_t(offset) + 12;
  const bool be = b[12] == 'M';
  const uint32_t ifd0 = EXIFGetULong(b + 16, be);
  uint32_t exif = 0;
  if (EXIFParseExifIFD(prefs, file, base, ifd0, be, L, &exif, nullptr, false, false) == 0 && exif) {
    if (exifPlace) *exifPlace = {base + exif, be};
    EXIFParseExifIFD(prefs, file, base, exif, be, L, nullptr, nullptr, true, false);
  }
  return kKIVOK;
}

// The property list ("PROP"): pairs of UTF-16 texts, name and value, that older
// cameras write in place of EXIF data. Only what EXIF data has not given is taken;
// a list that does not hold together is passed over, never refused.
constexpr uint32_t kMaxProperties = 512;
constexpr uint32_t kMaxPropertyChars = 64 * 1024;

// A property's number: the whole text a finite positive decimal, else 0.
double Positive(const std::string& v) {
  char* end = nullptr;
  const double d = std::strtod(v.c_str(), &end);
  return end && end != v.c_str() && !*end && std::isfinite(d) && d > 0 && d < 1e9 ? d : 0;
}

void ReadProperties(KIVLocalImageInfoRec* L, VTFILE* file, uint32_t offset, uint32_t length) {
  uint8_t h[24];
  if (length < sizeof h || EXIFReadAt(file, offset, h, sizeof h) != 0 || std::memcmp(h, "SECp", 4) != 0) return;
  const uint32_t count = EXIFGetULong(h + 8, false), format = EXIFGetULong(h + 12, false);
  const uint32_t chars = EXIFGetULong(h + 20, false);
  if (format != 0 || count == 0 || count > kMaxProperties || chars == 0 || chars > kMaxPropertyChars) return;
  const uint64_t need = sizeof h + 8ull * count + 2ull * chars;
  if (need > length) return;
  std::string bytes(size_t(need - sizeof h), '\0');
  if (EXIFReadAt(file, uint64_t(offset) + sizeof h, bytes.data(), uint32_t(bytes.size())) != 0) return;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* text = b + 8ull * count;
  // The text from character `at` to its zero, as UTF-8.
  auto textAt = [&](uint32_t at) {
    std::string out;
    for (uint32_t i = at; i < chars; ++i) {
      const uint32_t c = EXIFGetUShort(text + 2ull * i, false);
      if (c == 0) break;
      if (c < 0x80) {
        out += char(c);
      } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
      } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
      }
    }
    SanitizeUTF8(out);
    return out;
  };
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t name = EXIFGetULong(b + 8ull * i, false), value = EXIFGetULong(b + 8ull * i + 4, false);
    if (name >= chars || value >= chars) continue;
    const std::string key = textAt(name), v = textAt(value);
    if (v.empty()) continue;
    if (key == "CAMMANUF" && L->cameraMake.str().empty()) L->cameraMake = v;
    else if (key == "CAMMODEL" && L->cameraModel.str().empty()) L->cameraModel = v;
    else if (key == "CAMSERIAL" && L->serialNumber.str().empty()) L->serialNumber = v;
    else if (key == "ISO" && L->camera.isoSpeed == 0) L->camera.isoSpeed = uint32_t(Positive(v));
    // The shutter in seconds; EXPTIME is the sensor's integration time.
    else if (key == "SHUTTER" && L->camera.exposureTime <= 0) L->camera.exposureTime = float(Positive(v));
    else if (key == "APERTURE" && L->camera.fNumber <= 0) L->camera.fNumber = float(Positive(v));
    else if (key == "FLENGTH" && L->camera.focalLength <= 0) L->camera.focalLength = float(Positive(v));
    else if (key == "TIME" && !L->captureDateFromExif) {
      // Seconds since 1970, the camera's clock as UTC: a date without a zone.
      char* end = nullptr;
      const long long t = std::strtoll(v.c_str(), &end, 10);
      if (!end || *end || t <= 0 || !VTDateTime::FieldsOfSeconds(t, &L->captureDate)) continue;
      L->captureDateFromExif = true;
    }
  }
}

// One directory entry; image sections of other kinds, types or formats are skipped.
int ReadSection(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file, uint64_t entryPos, int64_t fileSize,
                std::pair<uint32_t, uint32_t>& properties, ExifPlace* exifPlace) {
  uint8_t e[12];
  if (EXIFReadAt(file, entryPos, e, sizeof e) != 0) return kReadFailed;
  const uint32_t offset = EXIFGetULong(e, false);
  uint32_t length = EXIFGetULong(e + 4, false);
  if (std::memcmp(e + 8, "PROP", 4) == 0) {
    if (uint64_t(offset) + length <= uint64_t(fileSize)) properties = {offset, length};
    return kKIVOK;
  }
  if (std::memcmp(e + 8, "IMA2", 4) != 0) return kKIVOK;
  if (offset == 0) return kReadFailed;
  uint8_t s[24];
  if (EXIFReadAt(file, offset, s, sizeof s) != 0) return kReadFailed;
  if (std::memcmp(s, "SECi", 4) != 0) return kKIVBadFormat;
  if (EXIFGetULong(s + 8, false) != kImageTypeProcessed || EXIFGetULong(s + 12, false) != kDataFormatJPEG)
    return kKIVOK;
  // A section shorter than its header holds no stream; one running past the end of
  // the file is cut to the bytes present.
  if (length < kSectionHeaderSize) return kKIVOK;
  if (uint64_t(offset) + length > uint64_t(fileSize)) length = static_cast<uint32_t>(fileSize - offset);
  if (length < kSectionHeaderSize) return kKIVOK;
  const uint32_t width = EXIFGetULong(s + 16, false), height = EXIFGetULong(s + 20, false);
  const uint32_t streamOffset = offset + kSectionHeaderSize, streamLength = length - kSectionHeaderSize;
  if (width >= kPreviewMinWidth) return TakePreview(prefs, L, file, streamOffset, streamLength, width, height, exifPlace);
  L->thumbWidth = static_cast<int16_t>(width);
  L->thumbHeight = static_cast<int16_t>(height);
  L->thumbJPEGOffset = streamOffset;
  L->thumbJPEGLength = streamLength;
  return kKIVOK;
}

int X3FRead(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file, ExifPlace* exifPlace) {
  if (int status = ReadHeader(L, file)) return status;
  const int64_t fileSize = EXIFGetFileSize(file, L);
  uint32_t dir = 0;
  if (fileSize < 4 || !ReadU32(file, uint64_t(fileSize) - 4, &dir)) return kReadFailed;
  uint8_t d[12];
  if (EXIFReadAt(file, dir, d, sizeof d) != 0) return kReadFailed;
  if (std::memcmp(d, "SECd", 4) != 0 || EXIFGetULong(d + 4, false) != kDirectoryVersion) return kKIVBadFormat;
  const uint32_t count = EXIFGetULong(d + 8, false);
  if (count > kMaxSections) return kKIVBadFormat;
  std::pair<uint32_t, uint32_t> properties{0, 0};
  for (uint32_t i = 0; i < count; ++i)
    if (int status = ReadSection(prefs, L, file, uint64_t(dir) + 12 + 12ull * i, fileSize, properties, exifPlace)) return status;
  // After the renderings, whose EXIF data goes first.
  if (properties.second) ReadProperties(L, file, properties.first, properties.second);
  L->bigEndian = false;
  L->isUntouchedCameraFile = true;
  // Without a JPEG rendering whose EXIF data gives the raw size (older cameras keep
  // only uncompressed ones), the header's size is the photo's.
  if ((!L->mainWidth || !L->mainHeight) && L->imageWidth > 0 && L->imageHeight > 0) {
    L->mainWidth = L->imageWidth;
    L->mainHeight = L->imageHeight;
  }
  if (!L->mainWidth || !L->mainHeight) return kKIVBadFormat;
  L->isColor = true;
  KIVGetColorSpaceInfo(prefs, L, file);
  KIVInitNormalizedCrops(prefs, L);
  KIVRawDropUnusableEmbeddedImages(L, file);
  L->previewWidth = L->thumbWidth;
  L->previewHeight = L->thumbHeight;
  if (L->previewOffset && L->previewLength) {
    L->previewWidth = L->previewJPEGWidth;
    L->previewHeight = L->previewJPEGHeight;
  }
  return kKIVOK;
}

int X3FBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) { return X3FRead(prefs, L, file, nullptr); }

}  // namespace

int KIVX3FReadMetadata(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file, uint64_t* exifIFDPosition) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !file) return kKIVBadArgument;
  if (exifIFDPosition) *exifIFDPosition = 0;
  try {
    ExifPlace place;
    const int status = X3FRead(prefs, L, file, &place);
    // The Exif IFD's values are then read in its own order, not the file's.
    if (status == kKIVOK && place.position) {
      L->bigEndian = place.bigEndian;
      if (exifIFDPosition) *exifIFDPosition = place.position;
    }
    return status;
  } catch (...) {
    SKLog("Unexpected exception in KIVX3FReadMetadata()");
    return kKIVException;
  }
}

int KIVX3FGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVX3FGetImageInfo", rec, file, X3FBody, prefs);
}

int KIVX3FSaveImagePrefs(KIVPrefs*, KIVImageInfoRec*) { return kKIVOK; }

int KIVX3FPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int s = KIVRawRegister(kX3FIndex, info, procs)) return s;
  procs->GetImageInfo = KIVX3FGetImageInfo;
  procs->SaveImagePrefs = KIVX3FSaveImagePrefs;
  procs->HaveThumbnail = KIVPluginHasPreviewOrJPEGThumbnail;
  procs->LoadThumbnail = KIVPluginGenericLoadJpegThumbnail;
  procs->LoadHighQualityThumbnail = KIVPluginFuzzyLoadHighQualityThumbnail;
  procs->CanUpdateIPTC = KIVPluginAnswerFalse;
  procs->CanSaveXMP = KIVPluginAnswerFalse;
  procs->LoadIPTCBlock = nullptr;
  procs->LoadXMPPacket = nullptr;
  procs->CanMaskUnmask = KIVPluginCannotMaskUnmask;
  procs->MaskUnmask = nullptr;
  procs->MaskStates = nullptr;
  return kKIVOK;
}
