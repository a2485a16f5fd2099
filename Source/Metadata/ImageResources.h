// Photoshop image resources ("8BIM" blocks in JPEG APP13 segments, PSD files and TIFF
// tag 34377) and the Leaf catalog (TIFF tag 34310). Reading fills the image-info
// record; building and removing work on caller buffers. No state of their own; any
// thread, as long as the record and the file are the caller's alone.
#pragma once

#include <cstddef>
#include <cstdint>

class VTFILE;

class KIVImageInfoRec;
class KIVPrefs;
class IPTCRec;

// Result codes of the building and Leaf operations (0 is success).
enum : int {
  kPSDErrBadArgument = 8193,  // bad mode, buffer too small, or the record has no local part
  kPSDErrNoMemory = 8194,
  kPSDErrException = 8196,
};

// Resource ids this module knows.
enum : uint16_t {
  kPSResResolutionInfo = 1005,
  kPSResIPTC = 1028,
  kPSResCopyrightFlag = 1034,
  kPSResThumbnail = 1036,
  kPSResICCProfile = 1039,
  kPSResEXIF1 = 1058,
  kPSResEXIF3 = 1059,
  kPSResXMP = 1060,
  kPSResMaskedIPTC = 1261,
  kPSResMaskedICC = 5135,
  kPSResMaskedXMP = 5156,
};

// Walks the resource blocks from the absolute offset `start` while the position is
// below `end` (pass kPSResourcesNoEnd for no bound); stops at the first block without
// the "8BIM" signature or a block that runs past the file. Fills the record.
inline constexpr uint64_t kPSResourcesNoEnd = 2147483647;
void EXIFParsePhotoshopResources(KIVPrefs* prefs, VTFILE* file, uint64_t start, uint64_t end,
                                 KIVImageInfoRec* record);

// Modes of PSDCreateResources.
enum : int {
  kPSDCreateAPP13Segment = 1,  // allocate a whole APP13 segment
  kPSDCreateIntoBuffer = 2,    // write into the caller's buffer (passed as outBuffer)
  kPSDCreateWithICCAndEXIF = 3,  // allocate; adds ICC (1039) and EXIF (1058) blocks
};

// Builds IPTC, resolution-info and copyright-flag blocks (plus ICC and EXIF in mode
// 3). Modes 1 and 3 hand out a malloc'ed buffer in *outBuffer that the caller frees;
// mode 2 writes to (uint8_t*)outBuffer, whose capacity *size holds on entry. *size is
// the byte count written. 0, 8193, 8194, 8196 or an IPTC packer code.
// `copyrightFlag`: 0 or 1 writes that flag, kPSDFlagNone none, kPSDFlagFromNotice
// 1 when the record holds a copyright notice.
inline constexpr int kPSDFlagNone = -2, kPSDFlagFromNotice = -1;
int PSDCreateResources(KIVPrefs* prefs, void* unused, IPTCRec* iptc, const void* iccData,
                       uint32_t iccLength, const void* exifData, uint32_t exifLength, int mode,
                       void** outBuffer, uint32_t* size, int copyrightFlag = kPSDFlagFromNotice);

// The same from IPTC data already packed as IIM datasets (iim may be null when
// iimLength is 0 and mode is 3); `copyrighted` sets the copyright flag. The resolution
// block uses `resolutionUnit` (1 inch, 2 centimetre) and `resolution`.
int PSDCreateResourcesFromIIM(const void* iim, uint32_t iimLength, bool copyrighted,
                              int resolutionUnit, int resolution, const void* iccData,
                              uint32_t iccLength, const void* exifData, uint32_t exifLength,
                              int mode, void** outBuffer, uint32_t* size);
// The same with the flag as PSDCreateResources takes it (0, 1 or kPSDFlagNone).
int PSDCreateResourcesWithFlag(const void* iim, uint32_t iimLength, int copyrightFlag,
                               int resolutionUnit, int resolution, const void* iccData,
                               uint32_t iccLength, const void* exifData, uint32_t exifLength,
                               int mode, void** outBuffer, uint32_t* size);

// Removes the chosen blocks in place; answers the new length. A damaged block ends
// the walk, keeping what was removed before it.
size_t RemovePSResources(void* buffer, size_t length, bool removeExif, bool removeIPTC,
                         bool removeXMP, bool removeICC);

// "8BIM", id, empty name, size: 12 bytes. Nothing for a null destination.
void PSDWriteResourceHeader(uint16_t id, uint32_t size, void* dest);

// The 16-byte ResolutionInfo; the stored resolution is always per inch.
void PSDSetResolutionInfo(void* dest, int unit, int resolution);


// Finds the JPEG preview of a Leaf catalog of `size` bytes at `offset`. 0, 8193
// (no local part), 8194 (no memory) or 8196.
int EXIFParseLeafCatalog(VTFILE* file, uint64_t offset, uint32_t size, KIVImageInfoRec* record);
