/*
 * Reads CIFF raw files by walking nested heaps into an image record, then serves thumbnails,
 * previews and full images from what the walk stored. KIVCRWGetImageInfo checks the header, runs
 * the heap walk, adds the .THM companion's metadata and then asks about the system decoder, crops
 * and prefs. The loading functions reopen the file by path and depend on the offsets left in the
 * record, so the info call has to come first. A failed decode clears the preview fields, which
 * changes the answers of later calls on that record. KIVCRWPluginInit fills the procedure table
 * and sets the one file-wide flag, which the info call passes on to the decoder check.
 */
#include "KIV/Formats/KIVCRW.h"

#include <strings.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "Foundation/DiskUtils.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/Formats/KIVRawModules.h"
#include "KIV/KIV.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "Metadata/EXIFCarry.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "KIV/KIVImagePrefsXML.h"
#include "Records/KIVPlugin.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFParser.h"

namespace {

constexpr int kCRWIndex = 17;
constexpr char kCRWUTI[] = "com.canon.crw-raw-image";

// Whether the system decoder lists CRW files; set once at registration.
bool gCRWListed = false;

// The root heap runs from here to the end of the file, so its length is the file size less 26.
constexpr uint64_t kRootHeapStart = 26;
// Little-endian mark, header length 0x1A = 26 as a 32-bit number, then the signature. GetImageInfo
// compares all 14 bytes.
constexpr uint8_t kCIFFHeader[14] = {'I', 'I', 0x1A, 0, 0, 0, 'H', 'E', 'A', 'P', 'C', 'C', 'D', 'R'};

// What one walk of a file shares across its heaps.
struct HeapWalk {
  // The readers share this handle and its position; whoever needs a place in the file seeks there
  // first.
  VTFILE* file;
  KIVLocalImageInfoRec* rec;
  bool bigEndian;
  // Upper bound for the places and lengths taken from directory entries.
  uint64_t fileSize;
  // One budget for the whole walk, counted down by each directory, so many small heaps cannot add
  // up to more than the limit.
  uint32_t entriesLeft = kKIVCRWMaxEntries;
  // Read after the walk, which may meet them before the camera's name.
  bool hasSerial = false;
  uint32_t serial = 0;
};

int SeekTo(VTFILE* file, uint64_t offset) { return vtfseek(file, int64_t(offset), SEEK_SET) ? kKIVOK : kKIVFileError; }

// Measures by seeking to the end, then returns to where the caller was. On failure `size` is not
// written.
bool FileSize(VTFILE* file, uint64_t* size) {
  int64_t here = 0, end = 0;
  if (!vtftell(file, &here) || !vtfseek(file, 0, SEEK_END) || !vtftell(file, &end)) return false;
  vtfseek(file, here, SEEK_SET);
  *size = uint64_t(end);
  return true;
}

// The value of a record: in the heap at `p`, or (storage bits 01) in the
// directory entry's own eight bytes. False when it is shorter than `n` bytes or
// runs past the end of the file.
bool ReadValue(HeapWalk& w, const uint8_t entry[10], uint64_t p, uint32_t size, void* out, uint32_t n) {
  // The top two bits of the tag tell where the value lies and the lower 14 what it is: 0x580E has
  // storage bits 0x4000 and is record 0x180E with its value inside the entry.
  if ((EXIFGetUShort(entry, w.bigEndian) & 0xC000) == 0x4000) {
    // The entry is 10 bytes and the tag takes 2, so 8 are left for the value. Here the size and
    // offset fields are the value itself, which is why `size` is not tested.
    if (n > 8) return false;
    std::memcpy(out, entry + 2, n);
    return true;
  }
  // p is compared first so that the subtraction cannot wrap. With a file of 1000 bytes and p =
  // 998, 2 bytes remain and a 4-byte value is refused.
  if (size < n || p > w.fileSize || w.fileSize - p < n) return false;
  return SeekTo(w.file, p) == kKIVOK && vtfread(w.file, out, n);
}


// The shot's record: aperture (element 21) and exposure time (22) as steps.
void ReadShotInfo(HeapWalk& w, const uint8_t entry[10], uint64_t p, uint32_t size) {
  // 23 shorts, elements 0 to 22: element 21 starts at byte 42 and element 22 at byte 44. A shorter
  // record is ignored whole.
  uint8_t b[46];
  if (!ReadValue(w, entry, p, size, b, sizeof b)) return;
  const int16_t aperture = int16_t(EXIFGetUShort(b + 42, w.bigEndian));
  const int16_t exposure = int16_t(EXIFGetUShort(b + 44, w.bigEndian));
  // The aperture value counts two per doubling of the f-number, hence the half: 4 stops give
  // 2^(4/2) = f/4. Exposure is negated: 5 stops give 2^-5 = 1/32 s, and a negative value gives a
  // time longer than a second. A refused reading leaves its field as it was.
  KIVCameraSettings& c = w.rec->camera;
  // 0 is no reading; far outside any lens or shutter is a damaged record.
  if (aperture > 0 && aperture < 32 * 16) c.fNumber = float(std::exp2(EXIFCanonEv(aperture) / 2));
  if (exposure != 0 && exposure > -32 * 16 && exposure < 32 * 32) c.exposureTime = float(std::exp2(-EXIFCanonEv(exposure)));
}

// Seconds from 1970 on the camera's clock, which keeps local time.
void ReadCapturedTime(HeapWalk& w, const uint8_t entry[10], uint64_t p, uint32_t size) {
  uint8_t b[4];
  if (!ReadValue(w, entry, p, size, b, sizeof b)) return;
  const uint32_t seconds = EXIFGetULong(b, w.bigEndian);
  // Zero is taken as a clock without a reading, not as the first second of 1970.
  if (seconds == 0) return;
  if (!VTDateTime::FieldsOfSeconds(seconds, &w.rec->captureDate)) return;
  // The flags change after the date fields are filled, so a time that cannot be converted leaves
  // them alone.
  w.rec->captureDateFromExif = true;
  w.rec->captureDateIsEditDate = false;
}

// Takes at most 32 bytes into a zeroed buffer of 33, so the text is always terminated. An
// unreadable or blank value leaves `into` unchanged.
void ReadText(HeapWalk& w, uint64_t p, uint32_t size, InternedString& into) {
  char text[33] = {};
  const uint32_t n = std::min<uint32_t>(size, 32);
  if (n == 0 || p > w.fileSize || w.fileSize - p < n || SeekTo(w.file, p) != kKIVOK || !vtfread(w.file, text, n)) return;
  // Cuts at the first NUL, since what follows it in a fixed-width field is not text; the loop
  // below then drops the padding spaces.
  std::string value(text, strnlen(text, n));
  while (!value.empty() && value.back() == ' ') value.pop_back();
  if (!value.empty()) into = value;
}

// As the body's label shows it: the EOS D30 counts in two halves, the first in hex;
// the later EOS bodies in ten digits.
void SetSerial(HeapWalk& w) {
  // Runs after the walk because the format depends on the model name, which may come later in the
  // heap than the number.
  if (!w.hasSerial || w.serial == 0) return;
  const std::string model = w.rec->cameraModel.str();
  // Compares the last seven characters, so "Canon EOS D30" matches and "Canon EOS 300D" does not.
  const bool d30 = model.size() >= 7 && model.compare(model.size() - 7, 7, "EOS D30") == 0;
  char text[24];
  // For example 0x02B30015 on a D30 becomes "02b3-00021", while 560018150 on another EOS body
  // becomes "0560018150". The longest form has ten digits, well within the buffer.
  if (d30)
    std::snprintf(text, sizeof text, "%04" PRIx32 "-%05" PRIu32, w.serial >> 16, w.serial & 0xFFFF);
  else if (model.find("EOS") != std::string::npos)
    std::snprintf(text, sizeof text, "%010" PRIu32, w.serial);
  else
    std::snprintf(text, sizeof text, "%" PRIu32, w.serial);
  w.rec->serialNumber = std::string(text);
}

// Two NUL-terminated strings stand one after the other. The read is a fixed 64 bytes whatever the
// entry's size says, and a failure ends the whole walk.
int ReadMakeModel(HeapWalk& w, uint64_t p) {
  char text[65] = {};
  if (SeekTo(w.file, p) != kKIVOK || !vtfread(w.file, text, 64)) return kKIVFileError;
  const size_t makeLength = strnlen(text, 64);
  w.rec->cameraMake = std::string(text, makeLength);
  // With "Canon" as make, makeLength is 5 and the model starts at byte 6. The test keeps the
  // model's start inside the 64 bytes read; the zero in byte 65 of the buffer ends a model that
  // fills the rest.
  w.rec->cameraModel = makeLength < 63 ? std::string(text + makeLength + 1) : std::string();
  return kKIVOK;
}

// Width is at byte 0, height at byte 4 and the rotation in degrees at byte 12.
int ReadImageInfo(HeapWalk& w, uint64_t p) {
  uint32_t width = 0, height = 0;
  if (int status = SeekTo(w.file, p)) return status;
  if (int status = KIVCRWReadLong(w.file, w.bigEndian, &width)) return status;
  if (int status = KIVCRWReadLong(w.file, w.bigEndian, &height)) return status;
  // The record keeps signed 32-bit sizes, so anything larger would turn negative.
  if (width > INT32_MAX || height > INT32_MAX) return kKIVBadFormat;
  w.rec->imageWidth = int32_t(width);
  w.rec->imageHeight = int32_t(height);
  // A rotation already in the record wins over the camera's.
  if (w.rec->rotation != 0) return kKIVOK;
  uint16_t degrees = 0;
  if (int status = SeekTo(w.file, p + 12)) return status;
  if (int status = KIVCRWReadShort(w.file, w.bigEndian, &degrees)) return status;
  // Stored in quarter turns: 90 becomes 1 and 270 becomes 3. Any other angle leaves the rotation
  // at 0 without failing the file.
  if (degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270) w.rec->rotation = int16_t(degrees / 90);
  return kKIVOK;
}

// The small JPEG the camera makes for its own screen.
void ReadThumbnail(HeapWalk& w, uint64_t p, uint32_t size) {
  uint16_t width = 0, height = 0;
  // The record holds the offset in 32 bits, so a place beyond that cannot be kept.
  if (size == 0 || p >= w.fileSize || p > UINT32_MAX) return;
  // The bytes must parse as a JPEG with a real size before the record changes; a bad thumbnail is
  // passed over and the walk goes on.
  if (KIVBasicJPEGGetSize(w.file, p, &width, &height) != kKIVOK || !width || !height) return;
  KIVLocalImageInfoRec* L = w.rec;
  L->thumbJPEGOffset = uint32_t(p);
  // Cut at the end of the file: in a file of 10000 bytes, a thumbnail at 9000 that claims 5000
  // gets 1000.
  L->thumbJPEGLength = uint32_t(std::min<uint64_t>(size, w.fileSize - p));
  // These fields are signed 16-bit, so sizes above 32767 are capped rather than wrapped.
  L->thumbWidth = int16_t(std::min<uint16_t>(width, INT16_MAX));
  L->thumbHeight = int16_t(std::min<uint16_t>(height, INT16_MAX));
}

// WalkHeap calls this before its test against the heap's length, so a preview that overruns its
// heap is still accepted and is bounded here by the file alone.
void ReadPreview(HeapWalk& w, uint64_t p, uint32_t size) {
  uint16_t width = 0, height = 0;
  if (size == 0 || p >= w.fileSize || p > UINT32_MAX) return;
  if (KIVBasicJPEGGetSize(w.file, p, &width, &height) != kKIVOK || !width || !height) return;
  KIVLocalImageInfoRec* L = w.rec;
  L->previewOffset = uint32_t(p);
  // A length that runs past the end of the file would only make the decoder ask for
  // memory that no bytes fill.
  L->previewLength = uint32_t(std::min<uint64_t>(size, w.fileSize - p));
  L->previewJPEGWidth = width;
  L->previewJPEGHeight = height;
  // Set last, once the place and size are in; HasPreview needs this flag as well as the offset and
  // length.
  L->previewFound = true;
}

// A heap holds its data first and its directory after it, and its last 4 bytes give the
// directory's offset from the heap's start. With start 26 and length 1000, the offset is read at
// 1022; a value of 900 puts the count at 926 and the first entry at 928.
int WalkHeap(HeapWalk& w, uint64_t start, uint64_t length, int depth) {
  // Six bytes are the least a heap can be: the 4-byte offset and a 2-byte count. This also keeps
  // `length - 4` from wrapping. The depth limit stops a sub-heap that names its own parent's
  // range, which would otherwise recurse without end.
  if (depth > kKIVCRWMaxHeapDepth || length < 6 || start + length > w.fileSize) return kKIVBadFormat;
  uint32_t directory = 0;
  uint16_t count = 0;
  if (int status = SeekTo(w.file, start + length - 4)) return status;
  if (int status = KIVCRWReadLong(w.file, w.bigEndian, &directory)) return status;
  // Must come before the count test below, whose subtraction relies on it.
  if (uint64_t(directory) + 2 > length - 4) return kKIVBadFormat;
  if (int status = SeekTo(w.file, start + directory)) return status;
  if (int status = KIVCRWReadShort(w.file, w.bigEndian, &count)) return status;
  // In the example of length 1000 and directory 900, 94 bytes remain for entries, so 9 fit and 10
  // are refused.
  if (uint64_t(count) * 10 > length - 4 - directory - 2 || count > w.entriesLeft) return kKIVBadFormat;
  // Taken off before the entries are visited, so sub-heaps see what is left of the budget.
  w.entriesLeft -= count;
  for (uint32_t i = 0; i < count; ++i) {
    // Every value read moves the file position, so each entry is found from the
    // directory's own place.
    uint8_t entry[10];
    if (int status = SeekTo(w.file, start + directory + 2 + 10 * uint64_t(i))) return status;
    if (!vtfread(w.file, entry, sizeof(entry))) return kKIVFileError;
    const uint16_t tag = EXIFGetUShort(entry, w.bigEndian);
    const uint32_t size = EXIFGetULong(entry + 2, w.bigEndian);
    const uint32_t offset = EXIFGetULong(entry + 6, w.bigEndian);
    // Offsets count from the start of the entry's own heap, not of the file. For a value held in
    // the entry this sum means nothing, and ReadValue does not use it.
    const uint64_t p = start + offset;
    int status = kKIVOK;
    // Make and model, image information and sub-heaps report a status that ends the walk; the
    // other readers report none, so damage there costs just that one value. Tags compared whole
    // match one storage form, those masked with 0x3FFF match either.
    if (tag == 0x080A) {
      status = ReadMakeModel(w, p);
    } else if (tag == 0x1810) {
      status = ReadImageInfo(w, p);
    } else if (tag == 0x2007) {
      ReadPreview(w, p, size);
    } else if ((tag >= 0x2800 && tag <= 0x28FF) || (tag >= 0x3000 && tag <= 0x30FF)) {
      // A sub-heap that leaves its parent fails the file, unlike a plain record, because its
      // directory could not be relied on.
      if (uint64_t(offset) + size > length) return kKIVBadFormat;
      status = WalkHeap(w, p, size, depth + 1);
    } else if ((tag & 0xC000) != 0x4000 && uint64_t(offset) + size > length) {
      // A record that runs out of its heap is passed over: its bytes are another's.
    } else if (tag == 0x2008) {
      ReadThumbnail(w, p, size);
    } else if ((tag & 0x3FFF) == 0x180E) {
      ReadCapturedTime(w, entry, p, size);
    } else if ((tag & 0x3FFF) == 0x180B) {
      uint8_t b[4];
      // Number and flag are set together and kept in the walk until SetSerial can see the model.
      if (ReadValue(w, entry, p, size, b, sizeof b)) w.serial = EXIFGetULong(b, w.bigEndian), w.hasSerial = true;
    } else if ((tag & 0x3FFF) == 0x101C) {
      uint8_t b[2];
      // A missing value reads as 0, which leaves the speed already in the record.
      const uint16_t iso = ReadValue(w, entry, p, size, b, sizeof b) ? EXIFGetUShort(b, w.bigEndian) : 0;
      if (iso >= 1) w.rec->camera.isoSpeed = iso;
    } else if ((tag & 0x3FFF) == 0x102A) {
      ReadShotInfo(w, entry, p, size);
    } else if (tag == 0x0810) {
      ReadText(w, p, size, w.rec->ownerName);
    }
    if (status != kKIVOK) return status;
  }
  return kKIVOK;
}

bool HasPreview(const KIVLocalImageInfoRec* L) { return L->previewFound && L->previewOffset && L->previewLength; }

bool SystemDecoderServes(const KIVLocalImageInfoRec* L) { return L->systemDecodable && KIVMacRawCanDecode(); }

// The small thumbnail JPEG's fields are kept, so KIVCRWLoadThumbnail can fall back on it at the
// next call.
void ForgetPreview(KIVLocalImageInfoRec* L) {
  L->previewOffset = L->previewLength = 0;
  L->previewFound = false;
}

// The embedded JPEG at the target size; a failure other than running out of memory
// forgets it so it is not tried again.
int DecodePreview(KIVImageInfoRec* rec, KIVLocalImageInfoRec* L, KIVBitmapBase* bitmap, int32_t targetSize) {
  const std::string path = rec->GetFullPath();
  const int status = KIVBasicJPEGLoadImage(path.c_str(), L->previewOffset, L->previewLength, bitmap, targetSize);
  // Running out of memory may pass, so the preview stays for another try. The other failures are
  // taken to lie in the data.
  if (status != kKIVOK && status != kKIVOutOfMemory) ForgetPreview(L);
  return status;
}

// The camera names the companion after the CRW in the same case; other cameras'
// software writes it in lower case, and this file system tells the two apart.
std::string CompanionPath(const std::string& crwPath) {
  // Swaps the last three characters: "IMG_0001.CRW" gives "IMG_0001.THM", then "IMG_0001.thm". An
  // empty result means no companion, and the callers then write no prefs.
  if (crwPath.size() < 3) return std::string();
  const std::string stem = crwPath.substr(0, crwPath.size() - 3);
  if (DiskUtils::PathExists(stem + "THM")) return stem + "THM";
  if (DiskUtils::PathExists(stem + "thm")) return stem + "thm";
  return std::string();
}

// The EXIF data, end-of-file prefs and colour-space data of the .THM companion.
void ReadCompanion(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* thm) {
  uint8_t head[3];
  if (EXIFReadAt(thm, 0, head, 3) != 0 || head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF) return;
  // Just past the start-of-image marker. The walk goes from segment to segment and stops at a
  // failed read or a byte that is not 0xFF.
  uint64_t pos = 2;
  uint8_t m[4];
  while (EXIFReadAt(thm, pos, m, 4) == 0 && m[0] == 0xFF) {
    const uint8_t marker = m[1];
    // This marker has no length field, so it is stepped over by its own two bytes.
    if (marker == 0xD8) {
      pos += 2;
      continue;
    }
    const bool segment = marker == 0xFE || marker == 0xC4 || marker == 0xDB || marker == 0xDD ||
                         (marker >= 0xE0 && marker <= 0xEF);
    // The first marker outside the list, such as a frame header, ends the metadata. Prefs and
    // colour space are read here, after any EXIF segments are in the record; a walk that stops
    // earlier does not load them.
    if (!segment) {
      KIVLoadEOFPrefs(L, thm, false);
      KIVGetColorSpaceInfo(prefs, L, thm);
      return;
    }
    if (marker == 0xE1) {
      // "Exif" and two zero bytes, then the 8-byte TIFF header: byte order at 6, the first
      // directory's offset at 10.
      uint8_t exif[14];
      if (EXIFReadAt(thm, pos + 4, exif, sizeof(exif)) != 0) return;
      if (std::memcmp(exif, "Exif", 4) == 0) {
        // EXIF offsets count from the TIFF header, which follows 4 bytes of marker and length and
        // 6 of signature. A segment at 2 has its base at 12, so a directory offset of 8 means byte
        // 20.
        const uint64_t base = pos + 10;
        const bool bigEndian = exif[6] == 'M';
        const uint32_t ifd0 = EXIFGetULong(exif + 10, bigEndian);
        uint32_t exifIFD = 0;
        if (EXIFParseExifIFD(prefs, thm, base, ifd0, bigEndian, L, &exifIFD, nullptr, false, false) != 0) return;
        if (exifIFD) EXIFParseExifIFD(prefs, thm, base, exifIFD, bigEndian, L, nullptr, nullptr, false, false);
      }
    }
    // The length counts its own two bytes but not the marker: 0x0100 moves on by 258. Even a
    // length of 0 moves on by 2, so the loop cannot stall.
    pos += uint64_t((m[2] << 8) | m[3]) + 2;
  }
}

// Attached files are numbered from 1, and the first failure or empty name ends the list. The first
// .thm in any case is the one used; no other is tried if it cannot be opened.
void FindCompanion(KIVPrefs* prefs, KIVLocalImageInfoRec* L) {
  for (int n = 1; n <= kKIVMaxAttachedFiles; ++n) {
    std::string name;
    if (KIVGetNthAttachedFileName(L, n, name) != kKIVOK || name.empty()) return;
    if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".thm") != 0) continue;
    VTFILE* thm = vtfopen((L->GetFolderPath() + name).c_str(), "rb", false, false);
    if (thm) {
      ReadCompanion(prefs, L, thm);
      vtfclose(thm);
    }
    return;
  }
}

int GetImageInfo(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint8_t header[14];
  if (int status = EXIFReadAt(file, 0, header, sizeof(header))) return status;
  if ((header[0] == 'I' && header[1] == 'I' && header[2] == 0x2A && header[3] == 0) ||
      (header[0] == 'M' && header[1] == 'M' && header[2] == 0 && header[3] == 0x2A)) {
    // The new type is stored before returning, so whoever receives kKIVTypeChanged finds it in the
    // record.
    L->typeCode = kKIVTIFFType;
    return kKIVTypeChanged;
  }
  if (header[0] == 0xFF && header[1] == 0xD8) {
    L->typeCode = kKIVJPEGType;
    return kKIVTypeChanged;
  }
  // The header test below accepts just the 'II' mark, so the heaps are read as little-endian.
  const bool bigEndian = false;
  if (std::memcmp(header, kCIFFHeader, sizeof(kCIFFHeader)) != 0 || EXIFGetULong(header + 2, bigEndian) != 26)
    return kKIVBadFormat;

  L->isUntouchedCameraFile = true;
  uint64_t size = 0;
  if (!FileSize(file, &size)) return kKIVFileError;
  // Keeps the subtraction in the next line from wrapping.
  if (size < kRootHeapStart) return kKIVBadFormat;
  if (int status = KIVCRWParseHeap(file, L, kRootHeapStart, size - kRootHeapStart, bigEndian)) return status;

  L->isColor = true;
  if (L->previewOffset && L->previewLength) {
    L->previewWidth = L->previewJPEGWidth;
    L->previewHeight = L->previewJPEGHeight;
  }
  // Comes after the heap walk, so the EXIF parser meets a record that already holds the heap's
  // values.
  FindCompanion(prefs, L);
  KIVRawCheckDecoder(L, kCRWUTI, gCRWListed);
  KIVInitNormalizedCrops(prefs, L);
  KIVLoadXMLPrefs(L, nullptr);
  return kKIVOK;
}

// Answers for the system decoder alone; an embedded JPEG does not count as rendering, though
// KIVCRWCanPreview accepts it.
int CanRender(KIVPrefs*, KIVImageInfoRec* rec, bool* can) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !can) return kKIVBadArgument;
  *can = SystemDecoderServes(L);
  return kKIVOK;
}

// Requires the large JPEG; the small thumbnail is not offered for extraction.
int ExtractPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath, bool flag) {
  bool has = false;
  if (KIVCRWHasPreview(prefs, rec, &has) != kKIVOK || !has) return kKIVBadArgument;
  return KIVPluginExtractPreview(prefs, rec, destinationPath, flag);
}

}  // namespace

// Moves the file position on by four bytes, so successive calls read neighbouring fields, as
// ReadImageInfo does for width and height.
int KIVCRWReadLong(VTFILE* file, bool bigEndian, uint32_t* out) {
  uint8_t b[4];
  if (!out || !vtfread(file, b, 4)) return kKIVFileError;
  *out = EXIFGetULong(b, bigEndian);
  return kKIVOK;
}

int KIVCRWReadShort(VTFILE* file, bool bigEndian, uint16_t* out) {
  uint8_t b[2];
  if (!out || !vtfread(file, b, 2)) return kKIVFileError;
  *out = EXIFGetUShort(b, bigEndian);
  return kKIVOK;
}

int KIVCRWParseHeap(VTFILE* file, KIVImageInfoRec* rec, uint64_t start, uint64_t length, bool bigEndian) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !file) return kKIVBadArgument;
  HeapWalk walk{file, L, bigEndian, 0};
  if (!FileSize(file, &walk.fileSize)) return kKIVFileError;
  const int status = WalkHeap(walk, start, length, 0);
  // The serial number is written after a complete walk. On an error the record keeps the other
  // values read up to that point.
  if (status == kKIVOK) SetSerial(walk);
  return status;
}

int KIVCRWGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  // Stops exceptions here and turns them into a status, so none reaches the caller.
  try {
    KIVModuleFileUse use(file, rec);
    if (!use.get()) return kKIVFileError;
    return GetImageInfo(prefs, L, use.get());
  } catch (...) {
    SKLog("Unexpected exception in KIVCRWGetImageInfo()");
    return kKIVException;
  }
}

int KIVCRWHasPreview(KIVPrefs*, KIVImageInfoRec* rec, bool* has) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !has) return kKIVBadArgument;
  *has = HasPreview(L);
  return kKIVOK;
}

int KIVCRWLoadThumbnail(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  // Without the large JPEG, the camera's small one serves.
  if (!HasPreview(L) && L->thumbJPEGOffset && L->thumbJPEGLength) {
    const std::string path = rec->GetFullPath();
    return KIVBasicJPEGLoadImage(path.c_str(), L->thumbJPEGOffset, L->thumbJPEGLength, bitmap, targetSize);
  }
  if (!HasPreview(L)) return kKIVNoThumbnail;
  return DecodePreview(rec, L, bitmap, targetSize);
}

namespace {
int HasThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* has) {
  const int status = KIVCRWHasPreview(prefs, rec, has);
  const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  // A status of kKIVOK already proves that the record has its local part and `has` is not null, so
  // both can be used here.
  if (status == kKIVOK && !*has) *has = L->thumbJPEGOffset && L->thumbJPEGLength;
  return status;
}
}  // namespace

int KIVCRWCanPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  // Null arguments fall through to KIVCRWHasPreview, which returns the error for them.
  if (L && can && SystemDecoderServes(L)) {
    *can = true;
    return kKIVOK;
  }
  return KIVCRWHasPreview(prefs, rec, can);
}

int KIVCRWCanRender(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can) { return CanRender(prefs, rec, can); }

int KIVCRWLoadImageScaled(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                          bool preferPreview) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  // The system decoder is tried when no preview is wanted or none exists. If it fails, control
  // drops to the embedded JPEG, so a decoder failure is reported only when there is no JPEG to
  // show. The small thumbnail never stands in for the full image.
  if ((!HasPreview(L) || !preferPreview) && SystemDecoderServes(L) && KIVMacRawLoadImage(rec, bitmap, targetSize))
    return kKIVOK;
  if (!HasPreview(L)) return kKIVBadArgument;
  return DecodePreview(rec, L, bitmap, targetSize);
}

int KIVCRWLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool preferPreview) {
  return KIVCRWLoadImageScaled(prefs, rec, bitmap, 0, preferPreview);
}

int KIVCRWSaveImagePrefs(KIVPrefs* prefs, KIVImageInfoRec* rec) {
  if (!rec) return kKIVOK;
  KIVWhackXMLPrefs(rec);
  const std::string companion = CompanionPath(rec->GetFullPath());
  if (!companion.empty()) KIVSaveEOFPrefs(prefs, rec, companion.c_str(), 0, nullptr);
  return kKIVOK;
}

// The companion is not copied here. One must already lie beside the destination for the prefs to
// be written, and the result of that write does not affect the status.
int KIVCRWCopyFile(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath, bool, IPTCRec* iptc,
                   bool move) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !destinationPath) return kKIVBadArgument;
  const std::string source = rec->GetFullPath();
  const int status =
      move ? FILEMoveFile(source.c_str(), destinationPath) : FILECopyFile(source.c_str(), destinationPath);
  if (status != 0) return status;
  if (L->prefsDirty || L->hasEOFPrefs) {
    const std::string companion = CompanionPath(destinationPath);
    if (!companion.empty()) KIVSaveEOFPrefs(prefs, rec, companion.c_str(), 0, iptc);
  }
  return kKIVOK;
}

namespace {
// The decoder's list was asked at registration; an ended library has none.
int TerminateCRW(KIVPrefs* prefs, KIVPluginInfo* info) {
  gCRWListed = false;
  return KIVPluginGenericTerminate(prefs, info);
}
}  // namespace

int KIVCRWLoadXMPPacket(KIVPrefs*, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file) {
  if (!rec || !data || !length) return kKIVBadArgument;
  *data = nullptr;
  *length = 0;
  // A handle opened here is closed at the end; one passed in stays open, with its position moved.
  VTFILE* f = file ? file : vtfopen(rec->GetFullPath().c_str(), "rb");
  if (!f) return kKIVFileError;
  auto read = [f](uint64_t pos, uint8_t* out, uint32_t n) {
    uint32_t got = 0;
    return vtfseek(f, int64_t(pos), SEEK_SET) && vtfread(f, out, n, &got) && got == n;
  };
  // The trailer: "CANON OPTIONAL DATA\0", 4 bytes of version, the blocks' length
  // (28 bytes), the blocks, and a 64-byte footer that repeats the name and the
  // length. A block is a tag and a length (big-endian), then its data.
  static const char kName[] = "CANON OPTIONAL DATA";
  constexpr uint32_t kXMPBlock = 0xFFFF00F6, kLongest = 0xFFFFF;
  int status = kKIVBadFormat;
  int64_t size = 0;
  uint8_t tail[64];
  std::string blocks;
  // 64 bytes of footer and 28 of header are the least a trailer can take, so a shorter file counts
  // as unreadable.
  if (!vtfseek(f, 0, SEEK_END) || !vtftell(f, &size) || size < 64 + 28 || !read(uint64_t(size) - 64, tail, 64)) {
    status = kKIVFileError;
  } else if (std::memcmp(tail, kName, sizeof kName) == 0) {
    // With a file of 10000 bytes and n = 500, the header starts at 9408, the blocks at 9436 and
    // the footer at 9936. `start` wraps when n is too large, so it must not be used before the
    // size test below.
    const uint64_t n = EXIFGetULong(tail + 20, true), start = uint64_t(size) - 64 - n - 28;
    uint8_t head[28];
    // The header has to repeat the name and length found in the footer, and the cap on n bounds
    // the memory taken for the blocks.
    if (n <= kLongest && n + 64 + 28 <= uint64_t(size) && read(start, head, 28) && std::memcmp(head, kName, sizeof kName) == 0 &&
        EXIFGetULong(head + 24, true) == n) {
      blocks.resize(size_t(n));
      // Clearing the blocks after a failed read leaves the loop nothing to do, and the status
      // stays kKIVBadFormat.
      if (n && !read(start + 28, reinterpret_cast<uint8_t*>(blocks.data()), uint32_t(n))) blocks.clear();
    }
  }
  for (size_t at = 0; at + 8 <= blocks.size();) {
    const auto* b = reinterpret_cast<const uint8_t*>(blocks.data() + at);
    const uint32_t tag = EXIFGetULong(b, true), n = EXIFGetULong(b + 4, true);
    // The loop's condition guarantees 8 bytes here, so the subtraction cannot wrap. A block that
    // claims more than remains ends the search.
    if (n > blocks.size() - at - 8) break;
    if (tag == kXMPBlock && n > 0) {
      // The caller owns this copy and releases it with free().
      auto* copy = static_cast<uint8_t*>(std::malloc(n));
      if (!copy) {
        status = kKIVOutOfMemory;
        break;
      }
      std::memcpy(copy, b + 8, n);
      *data = copy;
      *length = n;
      status = kKIVOK;
      break;
    }
    // Blocks follow each other without padding: one with 12 bytes of data moves on by 20.
    at += 8 + size_t(n);
  }
  if (!file) vtfclose(f);
  return status;
}

int KIVCRWPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (!info || !procs) return kKIVBadArgument;
  // Fills the info first, so the decodable bit below is added to the row's own capabilities.
  if (int status = KIVFillPluginInfoRow(kCRWIndex, info)) return status;
  gCRWListed = KIVMacRawIsUTISupported(kCRWUTI);
  if (gCRWListed) info->capabilities |= kKIVDecodable;
  *procs = KIVPluginProcs{};
  procs->InitPlugin = KIVPluginGenericInit;
  procs->ProbeFile = KIVPluginGenericProbe;
  procs->OpenImage = KIVPluginGenericOpenImage;
  procs->GetImageInfo = KIVCRWGetImageInfo;
  procs->SaveImagePrefs = KIVCRWSaveImagePrefs;
  // Counts the small JPEG too, while CanExtractPreview below answers for the large one alone.
  procs->HaveThumbnail = HasThumbnail;
  procs->LoadThumbnail = KIVCRWLoadThumbnail;
  procs->LoadHighQualityThumbnail = KIVCRWLoadThumbnail;
  procs->CanPreview = KIVCRWCanPreview;
  procs->CanExtractPreview = KIVCRWHasPreview;
  procs->CanRender = KIVCRWCanRender;
  procs->LoadImage = KIVCRWLoadImage;
  procs->LoadImageScaled = KIVCRWLoadImageScaled;
  procs->ExtractPreview = ExtractPreview;
  procs->HaveIPTC = KIVPluginNoIPTC;
  procs->CanUpdateIPTC = KIVPluginAnswerFalse;
  procs->CanSaveXMP = KIVPluginAnswerFalse;
  procs->LoadXMPPacket = KIVCRWLoadXMPPacket;
  procs->CopyFile = KIVCRWCopyFile;
  procs->CloseImage = KIVPluginGenericCloseImage;
  procs->TerminatePlugin = TerminateCRW;
  return kKIVOK;
}
