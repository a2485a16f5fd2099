#include "Metadata/EXIFFileReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Records/KIVRegistry.h"
#include "Metadata/JPEGFrameSize.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFParser.h"
#include "Metadata/ImageResources.h"

namespace {

// Marker segments before the frame header; a longer run is a damaged file.
constexpr int kMaxMarkers = 4096;
constexpr int kMaxFillBytes = 65536;

struct FileCloser {
  void operator()(VTFILE* f) const { vtfclose(f); }
};

std::string LowerExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Reads the marker after `pos` (skipping fill bytes); false on a read failure.
bool NextMarker(VTFILE* file, uint64_t& pos, uint8_t& marker, bool& bad) {
  uint8_t b[2];
  if (EXIFReadAt(file, pos, b, 2)) return false;
  if (b[0] != 0xFF) {
    bad = true;
    return true;
  }
  int fill = 0;
  while (b[1] == 0xFF) {
    if (++fill > kMaxFillBytes) {
      bad = true;
      return true;
    }
    ++pos;
    if (EXIFReadAt(file, pos + 1, b + 1, 1)) return false;
  }
  marker = b[1];
  pos += 2;
  return true;
}

bool IsSOF(uint8_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Walks one TIFF structure at `base` the way the format modules do for JPEG, TIFF
// and TIFF-based raw files: IFD0, its Exif IFD, IFD1, and the SubIFDs of raw files.
int ParseTIFFAt(KIVPrefs* prefs, VTFILE* file, uint64_t base, KIVImageInfoRec* record,
                uint64_t* exifPos) {
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(record);
  uint8_t header[8];
  if (int err = EXIFReadAt(file, base, header, 8)) return err;
  const bool be = header[0] == 'M';
  if (!((header[0] == 'I' && header[1] == 'I') || (header[0] == 'M' && header[1] == 'M')))
    return kEXIFFileUnknownFormat;
  local->bigEndian = be;
  const uint32_t ifd0 = EXIFGetULong(header + 4, be);
  uint32_t exifIFD = 0, next = 0;
  if (int err = EXIFParseExifIFD(prefs, file, base, ifd0, be, record, &exifIFD, &next, true, false))
    return err;
  // The SubIFDs seen in IFD0; the Exif IFD must not change the list under us.
  const uint16_t subCount = std::min<uint16_t>(local->subIFDCount, 10);
  uint32_t subs[10] = {};
  std::copy(local->subIFDOffsets, local->subIFDOffsets + subCount, subs);
  if (exifIFD) {
    *exifPos = base + exifIFD;
    // A writer may nest a second Exif IFD in the first, holding the rest of the values
    // (the sub-seconds): it is read too, once; the first stays the Exif IFD edits use.
    uint32_t nested = 0;
    const uint32_t entryPos = local->exifIFDEntryPos;
    EXIFParseExifIFD(prefs, file, base, exifIFD, be, record, &nested, nullptr, false, false);
    local->exifIFDEntryPos = entryPos;
    if (nested && nested != exifIFD && nested != ifd0)
      EXIFParseExifIFD(prefs, file, base, nested, be, record, nullptr, nullptr, false, false);
  }
  if (next && next != ifd0)
    EXIFParseExifIFD(prefs, file, base, next, be, record, nullptr, nullptr, false, true);
  const bool dng = record->typeCode == kKIVDNGType;
  bool raw = false;
  if (KIVIsRawType(record->typeCode, &raw) == 0 && raw) {
    for (uint16_t i = 0; i < subCount; ++i)
      if (subs[i]) EXIFParseExifIFD(prefs, file, base, subs[i], be, record, nullptr, nullptr, dng, false);
  }
  return 0;
}

int ParseJPEGAt(KIVPrefs* prefs, VTFILE* file, uint64_t offset, KIVImageInfoRec* record,
                int64_t fileSize, uint64_t* exifPos) {
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(record);
  uint8_t soi[2];
  if (EXIFReadAt(file, offset, soi, 2)) return kEXIFFileReadFailed;
  if (soi[0] != 0xFF || soi[1] != 0xD8) return kEXIFFileNotJPEG;
  uint64_t pos = offset + 2;
  uint64_t tiffBase = 0;
  for (int n = 0; n < kMaxMarkers && int64_t(pos) < fileSize; ++n) {
    uint8_t marker = 0;
    bool bad = false;
    if (!NextMarker(file, pos, marker, bad)) break;
    if (bad) {
      // Stray bytes between segments: camera firmware leaves some; look for the
      // next marker a little further on.
      uint8_t chunk[256];
      bool found = false;
      for (int k = 0; k < 256 && !found && int64_t(pos) < fileSize; ++k) {
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(256, fileSize - int64_t(pos)));
        if (EXIFReadAt(file, pos, chunk, n)) break;
        for (uint32_t i = 0; i < n; ++i)
          if (chunk[i] == 0xFF) {
            pos += i;
            found = true;
            break;
          }
        if (!found) pos += n;
      }
      if (!found) break;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) break;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    uint16_t length = 0;
    if (EXIFReadUShortAt(file, pos, true, &length) || length < 2) break;
    const uint64_t segStart = pos - 2;   // the marker's own position, fill bytes skipped
    const uint64_t segEnd = pos + length;
    if (marker == 0xE1 && !tiffBase && length >= 16) {
      uint8_t id[6];
      if (EXIFReadAt(file, pos + 2, id, 6) == 0 && std::memcmp(id, "Exif\0\0", 6) == 0) {
        local->exifSegmentOffset = static_cast<uint32_t>(segStart);
        local->exifSegmentSize = static_cast<uint32_t>(length + 2);
        tiffBase = pos + 8;
      }
    } else if (marker == 0xED && length >= 16) {
      uint8_t id[14];
      if (EXIFReadAt(file, pos + 2, id, 14) == 0 && std::memcmp(id, "Photoshop 3.0\0", 14) == 0)
        EXIFParsePhotoshopResources(prefs, file, pos + 16, segEnd, record);
    } else if (IsSOF(marker) && length >= 7 && record->imageWidth == 0) {
      uint8_t sof[5];
      if (EXIFReadAt(file, pos + 2, sof, 5) == 0) {
        record->imageHeight = EXIFGetUShort(sof + 1, true);
        record->imageWidth = EXIFGetUShort(sof + 3, true);
      }
    }
    pos = segEnd;
  }
  if (!tiffBase) return 0;
  return ParseTIFFAt(prefs, file, tiffBase, record, exifPos);
}

// The TIFF header at `base`: byte order and IFD0 offset; false when there is none.
bool ReadTIFFHeader(VTFILE* file, uint64_t base, bool* be, uint32_t* ifd0) {
  uint8_t h[8];
  if (EXIFReadAt(file, base, h, 8)) return false;
  if (!((h[0] == 'I' && h[1] == 'I') || (h[0] == 'M' && h[1] == 'M'))) return false;
  *be = h[0] == 'M';
  *ifd0 = EXIFGetULong(h + 4, *be);
  return true;
}

// CR3 (ISO base media): the Canon box inside moov holds CMT1 (IFD0), CMT2 (Exif IFD)
// and CMT4 (GPS IFD), each a TIFF structure of its own.
int ParseCR3(KIVPrefs* prefs, VTFILE* file, KIVImageInfoRec* record, int64_t fileSize,
             uint64_t* exifPos) {
  static const uint8_t kCanonUUID[16] = {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0,
                                         0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};
  // Finds the box of `type` among the boxes in [pos, end); answers its data range.
  auto find = [&](uint64_t pos, uint64_t end, const char* type, const uint8_t* uuid,
                  uint64_t* dataStart, uint64_t* dataEnd) {
    for (int n = 0; n < 1024 && pos + 8 <= end; ++n) {
      uint8_t h[24];
      if (EXIFReadAt(file, pos, h, 8)) return false;
      uint64_t size = EXIFGetULong(h, true);
      uint64_t header = 8;
      if (size == 1) {
        if (EXIFReadAt(file, pos + 8, h + 8, 8)) return false;
        size = (uint64_t(EXIFGetULong(h + 8, true)) << 32) | EXIFGetULong(h + 12, true);
        header = 16;
      } else if (size == 0) {
        size = end - pos;
      }
      if (size < header || pos + size > end) return false;
      if (std::memcmp(h + 4, type, 4) == 0) {
        uint8_t id[16];
        if (!uuid || (size >= header + 16 && EXIFReadAt(file, pos + header, id, 16) == 0 &&
                      std::memcmp(id, uuid, 16) == 0)) {
          *dataStart = pos + header + (uuid ? 16 : 0);
          *dataEnd = pos + size;
          return true;
        }
      }
      pos += size;
    }
    return false;
  };
  uint64_t moov = 0, moovEnd = 0, canon = 0, canonEnd = 0;
  if (!find(0, uint64_t(fileSize), "moov", nullptr, &moov, &moovEnd) ||
      !find(moov, moovEnd, "uuid", kCanonUUID, &canon, &canonEnd))
    return kEXIFFileUnknownFormat;
  static const char* const kBoxes[] = {"CMT1", "CMT2", "CMT4"};
  for (int i = 0; i < 3; ++i) {
    uint64_t start = 0, end = 0;
    bool be = false;
    uint32_t ifd = 0;
    if (!find(canon, canonEnd, kBoxes[i], nullptr, &start, &end) ||
        !ReadTIFFHeader(file, start, &be, &ifd))
      continue;
    if (i == 0) {
      KIVGetLocalImageInfo(record)->bigEndian = be;
      EXIFParseExifIFD(prefs, file, start, ifd, be, record, nullptr, nullptr, true, false);
    } else if (i == 1) {
      *exifPos = start + ifd;
      EXIFParseExifIFD(prefs, file, start, ifd, be, record, nullptr, nullptr, false, false);
    } else {
      EXIFParseGPSIFD(prefs, file, start, ifd, be, record);
    }
  }
  return 0;
}

// MRW: blocks of a four-character name and a 32-bit length; "\0TTW" is a TIFF structure.
int ParseMRW(KIVPrefs* prefs, VTFILE* file, KIVImageInfoRec* record, uint64_t* exifPos) {
  uint32_t dataLength = 0;
  if (EXIFReadULongAt(file, 4, true, &dataLength)) return kEXIFFileReadFailed;
  uint64_t pos = 8;
  const uint64_t end = 8ull + dataLength;
  for (int n = 0; n < 64 && pos + 8 <= end; ++n) {
    uint8_t h[8];
    if (EXIFReadAt(file, pos, h, 8)) return kEXIFFileReadFailed;
    if (std::memcmp(h, "\0TTW", 4) == 0) return ParseTIFFAt(prefs, file, pos + 8, record, exifPos);
    pos += 8ull + EXIFGetULong(h + 4, true);
  }
  return kEXIFFileUnknownFormat;
}

// Kyocera (Contax N Digital) raw: a fixed big-endian header whose texts are stored
// back to front; the make at 25 identifies it.
constexpr size_t kKyoceraHeader = 0x74;

bool IsKyocera(const uint8_t* h, size_t size) { return size >= 32 && std::memcmp(h + 25, "ARECOYK", 7) == 0; }

int ParseKyocera(VTFILE* file, KIVImageInfoRec* record) {
  uint8_t h[kKyoceraHeader];
  if (EXIFReadAt(file, 0, h, sizeof h)) return kEXIFFileReadFailed;
  // A text of at most `size` bytes at `at`, ended by its first zero, read back to front.
  auto text = [&](size_t at, size_t size) {
    std::string t(reinterpret_cast<const char*>(h + at), strnlen(reinterpret_cast<const char*>(h + at), size));
    std::reverse(t.begin(), t.end());
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    SanitizeUTF8(t);
    return t;
  };
  record->cameraMake = text(0x19, 7);
  record->cameraModel = text(0x0c, 12);
  KIVCameraSettings& c = record->camera;
  // ISO in third stops from code 7 (ISO 25) to 19 (ISO 400).
  static const uint16_t kISO[] = {25, 32, 40, 50, 64, 80, 100, 125, 160, 200, 250, 320, 400};
  const uint32_t iso = EXIFGetULong(h + 0x34, true);
  if (iso >= 7 && iso <= 19) c.isoSpeed = kISO[iso - 7];
  // Exposure and aperture in APEX-like steps of an eighth and a sixteenth of a stop.
  const uint32_t shutter = EXIFGetULong(h + 0x38, true), aperture = EXIFGetULong(h + 0x58, true);
  if (shutter > 0 && shutter < 256) c.exposureTime = float(std::exp2(shutter / 8.0) / 16000.0);
  if (aperture > 0 && aperture < 256) c.fNumber = float(std::exp2(aperture / 16.0));
  const uint32_t focal = EXIFGetULong(h + 0x70, true);
  if (focal > 0 && focal < 10000) c.focalLength = float(focal);
  return 0;
}

}  // namespace

namespace {

// Constant-initialised, so the format modules' static initialiser may set it first.
EXIFRawReaders gRawReaders;

int CRWHeap(VTFILE* file, KIVImageInfoRec* rec, uint64_t start, uint64_t length, bool bigEndian) {
  return gRawReaders.crwHeap ? gRawReaders.crwHeap(file, rec, start, length, bigEndian) : kKIVBadFormat;
}

int X3FMetadata(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file, uint64_t* exifIFDPosition) {
  return gRawReaders.x3fMetadata ? gRawReaders.x3fMetadata(prefs, rec, file, exifIFDPosition) : kKIVBadFormat;
}

void PanasonicIFD0(VTFILE* file, KIVPrefs* prefs, uint32_t ifdOffset, bool bigEndian, KIVImageInfoRec* rec) {
  if (gRawReaders.panasonicIFD0) gRawReaders.panasonicIFD0(file, prefs, ifdOffset, bigEndian, rec);
}

}  // namespace

void EXIFSetRawReaders(const EXIFRawReaders& readers) { gRawReaders = readers; }

int EXIFGetJPEGFrameSize(VTFILE* file, uint64_t offset, uint16_t* width, uint16_t* height) {
  return KIVBasicJPEGGetSize(file, offset, width, height);
}

int64_t EXIFGetFileSize(VTFILE* file, KIVImageInfoRec* record) {
  if (record && record->dataForkSize) return static_cast<int64_t>(record->dataForkSize);
  int64_t here = 0, size = 0;
  if (!file || !vtftell(file, &here) || !vtfseek(file, 0, SEEK_END) || !vtftell(file, &size))
    return 0;
  vtfseek(file, here, SEEK_SET);
  return size;
}

uint32_t EXIFSniffFileType(VTFILE* file, const std::string& path) {
  uint8_t h[16] = {};
  if (EXIFReadAt(file, 0, h, 16)) {
    if (EXIFReadAt(file, 0, h, 4)) return 0;
  }
  if (h[0] == 0xFF && h[1] == 0xD8) return kKIVJPEGType;
  if (std::memcmp(h, "8BPS", 4) == 0) return KIVFourCC("APSD");
  if (std::memcmp(h, "FUJIFILMCCD-RAW", 15) == 0) return KIVFourCC("FRAF");
  if (std::memcmp(h, "IIRO", 4) == 0 || std::memcmp(h, "MMOR", 4) == 0 ||
      std::memcmp(h, "IIRS", 4) == 0)
    return kKIVORFType;
  if (std::memcmp(h, "IIU\0", 4) == 0) return KIVFourCC("PRW2");
  const bool tiff = std::memcmp(h, "II*\0", 4) == 0 || std::memcmp(h, "MM\0*", 4) == 0;
  if (!tiff) return 0;
  if (h[8] == 'C' && h[9] == 'R') return KIVFourCC("CCR2");
  const std::string ext = LowerExtension(path);
  if (ext == "dng") return kKIVDNGType;
  if (ext == "nef") return KIVFourCC("NNEF");
  if (ext == "nrw") return KIVFourCC("NNRW");
  if (ext == "arw") return KIVFourCC("SARW");
  if (ext == "pef") return KIVFourCC("PEF ");
  if (ext == "iiq") return KIVFourCC("P1IQ");
  if (ext == "srw") return KIVFourCC("SSRW");
  if (ext == "erf") return KIVFourCC("EERF");
  if (ext == "mos") return KIVFourCC("LMOS");
  return kKIVTIFFType;
}

int EXIFReadFileMetadata(KIVPrefs* prefs, const std::string& path, KIVImageInfoRec* record,
                         uint64_t* exifIFDPosition) {
  uint64_t exifPosStore = 0;
  uint64_t* exifPos = exifIFDPosition ? exifIFDPosition : &exifPosStore;
  *exifPos = 0;
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(record);
  if (!local) return kEXIFErrNoLocalInfo;
  std::unique_ptr<VTFILE, FileCloser> file(vtfopen(path.c_str(), "rb", false, false));
  if (!file) return kEXIFFileReadFailed;
  int64_t size = 0;
  if (!VTFileGetSize(path.c_str(), &size)) return kEXIFFileReadFailed;
  record->dataForkSize = static_cast<uint64_t>(size);
  uint8_t magic[12] = {};
  if (EXIFReadAt(file.get(), 0, magic, 12) == 0) {
    // Containers with no module of their own yet: the type stays as it was.
    if (std::memcmp(magic + 4, "ftypcrx ", 8) == 0) return ParseCR3(prefs, file.get(), record, size, exifPos);
    if (std::memcmp(magic, "\0MRM", 4) == 0) return ParseMRW(prefs, file.get(), record, exifPos);
    uint8_t head[32] = {};
    if (size >= int64_t(sizeof head) && EXIFReadAt(file.get(), 0, head, sizeof head) == 0 && IsKyocera(head, sizeof head))
      return ParseKyocera(file.get(), record);
    // CRW: a CIFF heap, not TIFF; its records hold what a TIFF raw keeps in EXIF.
    if (std::memcmp(magic, "II\x1A\0\0\0HEAPCCDR", 12) == 0 && size > 26) {
      record->typeCode = KIVFourCC("CCRW");
      const int err = CRWHeap(file.get(), record, 26, uint64_t(size) - 26, false);
      return err == 0 ? 0 : err == kKIVFileError ? kEXIFFileReadFailed : kEXIFFileUnknownFormat;
    }
    // X3F: no TIFF either; the camera data is in its large rendering's EXIF or, from
    // older cameras, in its property list.
    if (std::memcmp(magic, "FOVb", 4) == 0) {
      record->typeCode = KIVFourCC("FX3F");
      const int err = X3FMetadata(prefs, record, file.get(), exifPos);
      return err == 0 ? 0 : err == kKIVBadArgument ? kEXIFFileReadFailed : kEXIFFileUnknownFormat;
    }
  }
  const uint32_t type = EXIFSniffFileType(file.get(), path);
  if (!type) return kEXIFFileUnknownFormat;
  record->typeCode = type;

  if (type == kKIVJPEGType) return ParseJPEGAt(prefs, file.get(), 0, record, size, exifPos);
  if (type == KIVFourCC("FRAF")) {
    // The RAF header gives the embedded JPEG, whose EXIF describes the shot.
    uint32_t jpegOffset = 0;
    if (EXIFReadULongAt(file.get(), 84, true, &jpegOffset)) return kEXIFFileReadFailed;
    return ParseJPEGAt(prefs, file.get(), jpegOffset, record, size, exifPos);
  }
  if (type == KIVFourCC("APSD")) {
    // Header (26 bytes), colour-mode data, then the image resources section.
    uint32_t modeLength = 0, resLength = 0;
    if (EXIFReadULongAt(file.get(), 26, true, &modeLength)) return kEXIFFileReadFailed;
    const uint64_t resPos = 30ull + modeLength;
    if (EXIFReadULongAt(file.get(), resPos, true, &resLength)) return kEXIFFileReadFailed;
    EXIFParsePhotoshopResources(prefs, file.get(), resPos + 4, resPos + 4 + resLength, record);
    return 0;
  }
  if (type == kKIVORFType || type == KIVFourCC("PRW2")) {
    // Their own magic numbers in place of 42; the rest is a TIFF structure.
    uint8_t h[8];
    if (EXIFReadAt(file.get(), 0, h, 8)) return kEXIFFileReadFailed;
    const bool be = h[0] == 'M';
    local->bigEndian = be;
    uint32_t exifIFD = 0, next = 0;
    const uint32_t ifd0 = EXIFGetULong(h + 4, be);
    if (int err = EXIFParseExifIFD(prefs, file.get(), 0, ifd0, be, record, &exifIFD, &next, true, false))
      return err;
    if (exifIFD) {
      *exifPos = exifIFD;
      EXIFParseExifIFD(prefs, file.get(), 0, exifIFD, be, record, nullptr, nullptr, false, false);
    }
    // Panasonic's own IFD0 tags hold what its Exif IFD leaves out, the ISO among them.
    if (type == KIVFourCC("PRW2")) PanasonicIFD0(file.get(), prefs, ifd0, be, record);
    return 0;
  }
  const int err = ParseTIFFAt(prefs, file.get(), 0, record, exifPos);
  if (err == 0 && type == kKIVTIFFType) {
    record->imageWidth = local->mainWidth;
    record->imageHeight = local->mainHeight;
  }
  return err;
}
