// The per-image preferences block at the end of an image file: 2048 bytes of
// IIM-style records (tag, colour class, rating, rotation, crops, image number)
// closed by a 12-byte link record ("vtip", "vtbl"), possibly followed by T bytes of
// the camera maker's own trailing data that must stay last.
// Blocks are read, rewritten in place and removed; never added to a file.
//
// Threads: any thread, one record per caller at a time (the caller's control of the
// record, as for every image-library call). Nothing here throws.
#pragma once

#include <cstdint>

#include "Records/KIVNormalizedCrop.h"

class IPTCRec;
class KIVImageInfoRec;
class KIVPrefs;
class VTFILE;

constexpr uint32_t kKIVPrefsBlockSize = 2048;
constexpr uint32_t kKIVPrefsLinkSize = 12;
constexpr uint32_t kKIVPrefsTrailerSize = kKIVPrefsBlockSize + kKIVPrefsLinkSize;  // 2060

constexpr uint32_t kKIVPrefsBlockID = 0x76746970;  // "vtip"
constexpr uint32_t kKIVThumbBlockID = 0x7674746E;  // "vttn", recognised, never used
constexpr uint32_t kKIVLinkMarker = 0x7674626C;    // "vtbl"

// Datasets of the records inside a prefs block.
enum : uint8_t {
  kKIVPrefsRawCrop1 = 0xD1,  // ..0xD4: raw crop c1..c4, 1/65536
  kKIVPrefsRatioWidth = 0xD5,
  kKIVPrefsRatioHeight = 0xD6,
  kKIVPrefsImageNumber = 0xD7,
  kKIVPrefsRotation = 0xD8,
  kKIVPrefsPixelCrop1 = 0xD9,  // ..0xDC: crop c1..c4 in pixels
  kKIVPrefsTag = 0xDD,
  kKIVPrefsColorClass = 0xDE,
  kKIVPrefsRating = 0xDF,
  kKIVPrefsDraftCrop1 = 0xEC,  // ..0xEF: raw draft crop c1..c4, 1/65536
};

// The 12 bytes that close a block, all big-endian.
struct KIVPrefsLink {
  uint32_t blockLength = 0;
  uint32_t blockID = 0;
  uint32_t marker = 0;

  static KIVPrefsLink Parse(const uint8_t bytes[kKIVPrefsLinkSize]);
  void Write(uint8_t bytes[kKIVPrefsLinkSize]) const;
  // A link that closes a prefs block: "vtbl", "vtip", length 2048.
  bool IsPrefsLink() const {
    return marker == kKIVLinkMarker && blockID == kKIVPrefsBlockID && blockLength == kKIVPrefsBlockSize;
  }
};

// One zero-filled prefs block, filled with records in order.
struct KIVPrefsBlock {
  uint8_t bytes[kKIVPrefsBlockSize] = {};
  uint32_t used = 0;
  // Appends 1C 02 dataset 00 04 and the value big-endian; false when it does not fit.
  bool Add(uint8_t dataset, int32_t value);
};

// "vtip" or "vttn" when bytes 8-11 are "vtbl" and the identifier is one of those; else 0.
uint32_t GetBackwardLinkID(const uint8_t link[kKIVPrefsLinkSize]);

// flag true when the file's last 12 bytes are a "vtip" link. 1 for null arguments,
// 5 when the seek or read fails; a file shorter than a link answers 0 with false.
int KIVEndsWithPrefsBlock(VTFILE* file, bool* endsWithBlock);

// Fills the record from the block in front of its trailing data (T is the local
// part's eofReservedSize). 0 also when there is no block; 1 without a local part or
// file; 5 seek or read failure; 7 no memory; 9 a link whose block the file is too
// short to hold (the record is then untouched); 8 exception. With `adjust`, an
// embedded preview whose length ran to the end of the file is cut short of the
// trailing bytes. The file position is restored.
int KIVLoadEOFPrefs(KIVImageInfoRec* rec, VTFILE* file, bool adjust);

// Rewrites an existing block (same size, in place) from the record, with the IPTC
// record's colour class, rating and tag where it has them. Without a path the
// record's own file. 0 also when the record has no block or the folder may not be
// changed; 1 no local part; 5 I/O failure; 6 cannot make writable; 7 no memory;
// 9 damaged trailer (nothing written); 8 exception.
int KIVSaveEOFPrefs(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* path, uint32_t trailingSize,
                    IPTCRec* iptc);

// Removes the block and its link from the file, keeping the T trailing bytes last.
// The file is rewritten whole beside itself and renamed over the old one, so a
// failure leaves it as it was. Statuses as KIVSaveEOFPrefs; 0 when there is no block.
int KIVRemoveEOFPrefs(KIVImageInfoRec* rec, const char* path, uint32_t trailingSize);

// Removes a block from a file image in memory; answers the new length (the old one
// when the image holds no complete block in front of its T trailing bytes).
uint32_t KIVRemovePrefsFromMemory(uint8_t* image, uint32_t length, uint32_t trailingSize);

// Hands out a malloc'd copy of the file's last bytes: the T trailing bytes and, when
// a prefs block stands in front of them, the block and its link too. 0 with a null
// block when that is nothing; 1 null arguments; 5 I/O failure or a file shorter than
// T; 7 no memory; 9 a link whose block the file is too short to hold; 8 exception.
int KIVLoadEOFBlocks(VTFILE* file, uint32_t trailingSize, uint8_t** block, uint32_t* length);

// ---- Crop values in stored orientation ----

// The normalised crop for rotation 0..3 from four stored values c1..c4 (present only
// when all are), W and H their units: the whole image when absent. Accepted when all
// four lie in 0..1, left < right and top < bottom: then angle 0 and, with `hasRatio`,
// the ratio (swapped for rotations 1 and 3). Otherwise the whole image without ratio.
// False when the result is the reset whole image (rejected or not convertible).
bool KIVCropFromStoredValues(int rotation, const int64_t c[4], bool present, double width, double height,
                             bool hasRatio, double ratioWidth, double ratioHeight, KIVNormalizedCrop& out);

// Stored values of a crop for rotation 0..3: the raw formulas (units of 1/65536)
// when `raw`, else pixels of a W x H image. False for a rotation outside 0..3.
bool KIVStoredValuesFromCrop(int rotation, const KIVNormalizedCrop& crop, bool raw, int32_t width, int32_t height,
                             int32_t c[4]);
