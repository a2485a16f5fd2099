/*
 * Finds the preferences block by counting back from the end of the file, then loads, rewrites,
 * removes or copies it. FindPrefsLink is the common gate for the file operations, and the caller's
 * count of trailing bytes must be right or the link is looked for in the wrong place. Loading
 * scans the records into the image record, then converts the crops once rotation and ratio are
 * known; saving builds a fresh block from the record and lays it over the old one. The two crop
 * conversions are each other's inverse apart from rounding.
 */
#include "KIV/KIVImagePrefsTrailer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Metadata/IPTCLabels.h"

namespace {

// Raw crops are stored as fractions of this, so they do not depend on the pixel size: 0.25 is
// 16384 and 1 is 65536.
constexpr double kRawUnits = 65536.0;

uint32_t GetBE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Converting a double outside the int32_t range is undefined in C++, so the ends are clamped
// first; a NaN, the one value unequal to itself, becomes 0.
int32_t ClampToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Decides which crop datasets count and in which units. A type that cannot be looked up is treated
// as not raw.
bool IsRawRecord(const KIVImageInfoRec* rec) {
  bool raw = false;
  return KIVIsRawType(rec->typeCode, &raw) == kKIVOK && raw;
}

// Leaves the file position at the end; a caller that needs its old position must save it
// beforehand.
bool GetFileSize(VTFILE* file, int64_t* size) { return vtfseek(file, 0, 2) && vtftell(file, size); }

bool ReadAt(VTFILE* file, int64_t offset, void* out, uint32_t n) {
  return offset >= 0 && vtfseek(file, offset, 0) && vtfread(file, out, n);
}

// Where the link of a trailer with T trailing bytes would be, and whether it is one.
// kKIVOK with found false when there is no block; 9 when the link promises a block
// the file is too short to hold.
int FindPrefsLink(VTFILE* file, int64_t size, uint32_t trailingSize, bool* found) {
  *found = false;
  // Signed 64-bit, so trailing bytes longer than the file give a negative value and "no block"
  // instead of wrapping. With 10000 bytes and 100 trailing ones the link ends at 9900, starts at
  // 9888, and its block starts at 7840.
  const int64_t linkEnd = size - int64_t(trailingSize);
  if (linkEnd < int64_t(kKIVPrefsLinkSize)) return kKIVOK;
  uint8_t link[kKIVPrefsLinkSize];
  if (!ReadAt(file, linkEnd - kKIVPrefsLinkSize, link, kKIVPrefsLinkSize)) return kKIVFileError;
  if (!KIVPrefsLink::Parse(link).IsPrefsLink()) return kKIVOK;
  if (linkEnd < int64_t(kKIVPrefsTrailerSize)) return kKIVBadFormat;
  *found = true;
  return kKIVOK;
}

// What a block says about values that need the whole block before they apply.
struct PrefsWorkValues {
  // -1 marks a value not seen. The fields are 64 bits wide so they can be passed straight to the
  // crop conversion.
  int64_t crop[4] = {-1, -1, -1, -1};
  int64_t draft[4] = {-1, -1, -1, -1};
  bool ratioWidthSeen = false, ratioHeightSeen = false;
  int32_t ratioWidth = 0, ratioHeight = 0;
  bool tagSeen = false;
};

// Walks the records from the start of the block until the header bytes no longer match, which the
// zero fill after the last record brings about. Simple values go straight into the record; crops
// and ratio are only collected, since their meaning depends on a rotation that may come later in
// the block.
void ScanIPTCForPrefs(const uint8_t* block, KIVImageInfoRec* rec, bool raw, PrefsWorkValues& w) {
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    uint32_t pos = 0;
    // Each record needs its header and the 32-bit value read at offset 5 inside the block.
    while (uint64_t(pos) + 9 <= kKIVPrefsBlockSize) {
      const uint8_t* r = block + pos;
      if (r[0] != 0x1C || r[1] != 0x02) break;
      const uint8_t dataset = r[2];
      const uint32_t length = (uint32_t(r[3]) << 8) | r[4];
      const int32_t value = static_cast<int32_t>(GetBE32(r + 5));
      if (dataset >= kKIVPrefsRawCrop1 && dataset <= kKIVPrefsRawCrop1 + 3) {
        // Raw and pixel crops have separate datasets; the set that does not fit this kind of image
        // is passed over, so its units are never mixed up.
        if (raw) w.crop[dataset - kKIVPrefsRawCrop1] = value;
      } else if (dataset >= kKIVPrefsPixelCrop1 && dataset <= kKIVPrefsPixelCrop1 + 3) {
        if (!raw) w.crop[dataset - kKIVPrefsPixelCrop1] = value;
      } else if (dataset >= kKIVPrefsDraftCrop1 && dataset <= kKIVPrefsDraftCrop1 + 3) {
        if (raw) w.draft[dataset - kKIVPrefsDraftCrop1] = value;
      } else {
        switch (dataset) {
          case kKIVPrefsRatioWidth:
            w.ratioWidth = value;
            w.ratioWidthSeen = true;
            break;
          case kKIVPrefsRatioHeight:
            w.ratioHeight = value;
            w.ratioHeightSeen = true;
            break;
          case kKIVPrefsImageNumber:
            // A number the record already has wins over the stored one.
            if (rec->imageNumber == -1) {
              rec->imageNumber = value;
              if (L) L->hasImagePrefs = true;
            }
            break;
          case kKIVPrefsRotation:
            // Values out of range are dropped and the record keeps what it had. The same holds for
            // colour class (0 to 8) and rating (-1 to 5) below.
            if (value >= 0 && value <= 3) rec->rotation = static_cast<int16_t>(value);
            break;
          case kKIVPrefsTag:
            rec->tag = (value & 0xFF) != 0;
            w.tagSeen = true;
            break;
          case kKIVPrefsColorClass:
            if (value >= 0 && value <= 8) rec->colorClass = static_cast<int16_t>(value);
            break;
          case kKIVPrefsRating:
            if (value >= -1 && value <= 5) rec->rating = static_cast<int16_t>(value);
            break;
          default:
            break;
        }
      }
      // Steps by the stored length plus the five header bytes: 9 for the four-byte records that
      // Add writes.
      pos += length + 5;
    }
  } catch (...) {
    SKLog("Unexpected exception in ScanIPTCForPrefs()");
  }
}

// A negative value counts as missing, and one missing value makes the whole crop count as absent.
bool AllPresent(const int64_t c[4]) { return c[0] >= 0 && c[1] >= 0 && c[2] >= 0 && c[3] >= 0; }

// Must run after the scan, as it uses the rotation found there. A block without crop values resets
// the record's crop to the whole image.
void ApplyCrops(KIVImageInfoRec* rec, bool raw, const PrefsWorkValues& w) {
  const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  const bool hasRatio = w.ratioWidthSeen && w.ratioHeightSeen;
  const bool cropPresent = AllPresent(w.crop);
  const double width = raw ? kRawUnits : double(rec->imageWidth);
  const double height = raw ? kRawUnits : double(rec->imageHeight);
  KIVCropFromStoredValues(rec->rotation, w.crop, cropPresent, width, height, hasRatio, w.ratioWidth, w.ratioHeight,
                          rec->crop);
  if (!raw) return;
  int64_t draft[4];
  bool draftPresent = AllPresent(w.draft);
  std::memcpy(draft, w.draft, sizeof(draft));
  if (!draftPresent) {
    // Without its own values the preview's crop follows the raw crop, unless the
    // preview is shaped differently from the raw image.
    draftPresent = !(L && L->previewProportionsDiffer) && cropPresent;
    if (draftPresent) std::memcpy(draft, w.crop, sizeof(draft));
  }
  KIVCropFromStoredValues(rec->rotation, draft, draftPresent, kRawUnits, kRawUnits, hasRatio, w.ratioWidth,
                          w.ratioHeight, rec->draftCrop);
}

bool IsWholeImage(const KIVNormalizedCrop& c) { return c.left == 0 && c.top == 0 && c.right == 1 && c.bottom == 1; }

bool IsWholeNumber(double v) {
  return std::isfinite(v) && std::floor(v) == v && v >= double(std::numeric_limits<int32_t>::min()) &&
         v <= double(std::numeric_limits<int32_t>::max());
}

// Both the flag and a number other than -1 are needed before the number is written to a block.
bool HasImageNumber(KIVImageInfoRec* rec) {
  const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  return L && L->hasImagePrefs && rec->imageNumber != -1;
}

// Starts from an empty block, so records of the old block that are not written here do not survive
// a save. At most 15 records of 9 bytes are added, 135 of 2048 bytes, which is why the results of
// Add are not looked at.
void BuildPrefsBlock(KIVImageInfoRec* rec, bool tag, int colorClass, int rating, KIVPrefsBlock& block) {
  const bool raw = IsRawRecord(rec);
  if (HasImageNumber(rec)) block.Add(kKIVPrefsImageNumber, rec->imageNumber);
  block.Add(kKIVPrefsTag, tag ? 1 : 0);
  block.Add(kKIVPrefsColorClass, colorClass);
  block.Add(kKIVPrefsRating, rating);
  block.Add(kKIVPrefsRotation, rec->rotation);
  // A turned crop has no form in stored values; the whole image needs none.
  const KIVNormalizedCrop& crop = rec->crop;
  if (IsWholeImage(crop) || crop.angle != 0) return;
  int32_t c[4];
  if (!KIVStoredValuesFromCrop(rec->rotation, crop, raw, rec->imageWidth, rec->imageHeight, c)) return;
  if (raw) {
    int32_t d[4];
    // The zero sizes are unused with raw set, and the rotation was already accepted by the call
    // above, so this one cannot fail.
    KIVStoredValuesFromCrop(rec->rotation, rec->draftCrop, true, 0, 0, d);
    for (int i = 0; i < 4; ++i) block.Add(uint8_t(kKIVPrefsRawCrop1 + i), c[i]);
    for (int i = 0; i < 4; ++i) block.Add(uint8_t(kKIVPrefsDraftCrop1 + i), d[i]);
  } else {
    for (int i = 0; i < 4; ++i) block.Add(uint8_t(kKIVPrefsPixelCrop1 + i), c[i]);
  }
  if (crop.hasRatio && IsWholeNumber(crop.ratioWidth) && IsWholeNumber(crop.ratioHeight)) {
    // The ratio is stored for the unturned image: 3:2 seen at rotation 1 is written as 2:3, and
    // KIVCropFromStoredValues swaps it back on loading.
    const bool swap = rec->rotation == 1 || rec->rotation == 3;
    const int32_t w = static_cast<int32_t>(crop.ratioWidth), h = static_cast<int32_t>(crop.ratioHeight);
    block.Add(kKIVPrefsRatioWidth, swap ? h : w);
    block.Add(kKIVPrefsRatioHeight, swap ? w : h);
  }
}

// The file the operation works on and the check its folder (or the path) must pass.
struct TargetFile {
  std::string path;
  bool ownFile = false;
  bool modifiable = false;
};

// An empty path means the same as none. Whether a given path is the record's own file is decided
// by comparing the text, and only then may the record's flags change.
TargetFile ResolveTarget(KIVImageInfoRec* rec, const char* path) {
  TargetFile t;
  const std::string own = rec->GetFullPath();
  if (path && *path) {
    t.path = path;
    t.modifiable = DiskUtils::CanModifyPath(t.path);
  } else {
    t.path = own;
    t.modifiable = DiskUtils::CanModifyPath(rec->GetFolderPath());
  }
  t.ownFile = t.path == own;
  return t;
}

int RewriteBlock(VTFILE* file, uint32_t trailingSize, KIVImageInfoRec* rec, bool tag, int colorClass, int rating,
                 bool* wrote) {
  *wrote = false;
  int64_t size = 0;
  if (!GetFileSize(file, &size)) return kKIVFileError;
  bool found = false;
  // The link is checked before anything is written, so a file without a block is left untouched
  // and reported as success with wrote false.
  if (int status = FindPrefsLink(file, size, trailingSize, &found)) return status;
  if (!found) return kKIVOK;
  uint8_t trailer[kKIVPrefsTrailerSize];
  KIVPrefsBlock block;
  BuildPrefsBlock(rec, tag, colorClass, rating, block);
  std::memcpy(trailer, block.bytes, kKIVPrefsBlockSize);
  KIVPrefsLink link;
  link.blockLength = kKIVPrefsBlockSize;
  link.blockID = kKIVPrefsBlockID;
  link.marker = kKIVLinkMarker;
  link.Write(trailer + kKIVPrefsBlockSize);
  // Block and link together: one write of unchanged size over the old ones.
  const int64_t at = size - int64_t(trailingSize) - int64_t(kKIVPrefsTrailerSize);
  if (!vtfseek(file, at, 0) || !vtfwrite(file, trailer, kKIVPrefsTrailerSize) || !vtfflush(file))
    return kKIVFileError;
  *wrote = true;
  return kKIVOK;
}

}  // namespace

KIVPrefsLink KIVPrefsLink::Parse(const uint8_t bytes[kKIVPrefsLinkSize]) {
  KIVPrefsLink link;
  link.blockLength = GetBE32(bytes);
  link.blockID = GetBE32(bytes + 4);
  link.marker = GetBE32(bytes + 8);
  return link;
}

void KIVPrefsLink::Write(uint8_t bytes[kKIVPrefsLinkSize]) const {
  PutBE32(bytes, blockLength);
  PutBE32(bytes + 4, blockID);
  PutBE32(bytes + 8, marker);
}

// Each record takes 9 bytes, so 227 fit. Rating 5 becomes 1C 02 DF 00 04 00 00 00 05; a negative
// value keeps its bit pattern and is read back through the same 32-bit cast.
bool KIVPrefsBlock::Add(uint8_t dataset, int32_t value) {
  if (used + 9 > kKIVPrefsBlockSize) return false;
  uint8_t* r = bytes + used;
  r[0] = 0x1C;
  r[1] = 0x02;
  r[2] = dataset;
  r[3] = 0;
  r[4] = 4;
  PutBE32(r + 5, static_cast<uint32_t>(value));
  used += 9;
  return true;
}

// Unlike IsPrefsLink this does not look at the block length, so an answer other than 0 names the
// kind of block but does not prove that its size is the expected one.
uint32_t GetBackwardLinkID(const uint8_t link[kKIVPrefsLinkSize]) {
  if (!link) return 0;
  const KIVPrefsLink l = KIVPrefsLink::Parse(link);
  if (l.marker != kKIVLinkMarker) return 0;
  return l.blockID == kKIVPrefsBlockID || l.blockID == kKIVThumbBlockID ? l.blockID : 0;
}

bool KIVCropFromStoredValues(int rotation, const int64_t c[4], bool present, double width, double height,
                             bool hasRatio, double ratioWidth, double ratioHeight, KIVNormalizedCrop& out) {
  double l = 0, t = 0, r = 1, b = 1;
  bool ok = true;
  if (present) {
    if (rotation < 0 || rotation > 3 || !(width > 0) || !(height > 0)) {
      ok = false;
    } else {
      const double c1 = double(c[0]), c2 = double(c[1]), c3 = double(c[2]), c4 = double(c[3]);
      const double W = width, H = height;
      // Width and height are those of the turned image, the one the normalised crop refers to. At
      // rotation 1 with 3000 x 2000, the stored values 200, 300, 1800, 2700 give left 300/3000 =
      // 0.1, top 1 - 1800/2000 = 0.1, right 0.9 and bottom 0.9.
      switch (rotation) {
        case 0: l = c1 / W, t = c2 / H, r = c3 / W, b = c4 / H; break;
        case 1: l = c2 / W, t = 1 - c3 / H, r = c4 / W, b = 1 - c1 / H; break;
        case 2: l = 1 - c3 / W, t = 1 - c4 / H, r = 1 - c1 / W, b = 1 - c2 / H; break;
        default: l = 1 - c4 / W, t = c1 / H, r = 1 - c2 / W, b = c3 / H; break;
      }
    }
  }
  // Written so that a NaN fails the test. The strict comparisons that follow also refuse a crop of
  // no width or height.
  auto unit = [](double v) { return v >= 0 && v <= 1; };
  ok = ok && unit(l) && unit(t) && unit(r) && unit(b) && l < r && t < b;
  out = KIVNormalizedCrop::Identity();
  if (!ok) return false;
  out.left = l;
  out.top = t;
  out.right = r;
  out.bottom = b;
  out.angle = 0;
  if (hasRatio) {
    const bool swap = rotation == 1 || rotation == 3;
    out.ratioWidth = swap ? ratioHeight : ratioWidth;
    out.ratioHeight = swap ? ratioWidth : ratioHeight;
    out.hasRatio = true;
  }
  return true;
}

bool KIVStoredValuesFromCrop(int rotation, const KIVNormalizedCrop& crop, bool raw, int32_t width, int32_t height,
                             int32_t c[4]) {
  if (rotation < 0 || rotation > 3) return false;
  const double l = crop.left, t = crop.top, r = crop.right, b = crop.bottom;
  if (raw) {
    // Adding a half before truncating rounds to the nearest unit. At rotation 1, left 0.25, top 0,
    // right 1, bottom 0.5 become 32768, 16384, 65536, 65536.
    auto v = [](double x) { return ClampToInt32(std::trunc(x * kRawUnits + 0.5)); };
    switch (rotation) {
      case 0: c[0] = v(l), c[1] = v(t), c[2] = v(r), c[3] = v(b); break;
      case 1: c[0] = v(1 - b), c[1] = v(l), c[2] = v(1 - t), c[3] = v(r); break;
      case 2: c[0] = v(1 - r), c[1] = v(1 - b), c[2] = v(1 - l), c[3] = v(1 - t); break;
      default: c[0] = v(t), c[1] = v(1 - r), c[2] = v(b), c[3] = v(1 - l); break;
    }
    return true;
  }
  const double W = width, H = height;
  // Rounds in the turned image first and mirrors afterwards, so the stored value names the same
  // pixel edge the user sees. With width 5 and an edge at 0.5, the edge rounds to 3 and is stored
  // as 2 at rotation 2; mirroring first would have given 3.
  auto round = [](double x, double s) { return std::trunc(x * s + 0.5); };
  double d[4];
  switch (rotation) {
    case 0: d[0] = round(l, W), d[1] = round(t, H), d[2] = round(r, W), d[3] = round(b, H); break;
    case 1: d[0] = H - round(b, H), d[1] = round(l, W), d[2] = H - round(t, H), d[3] = round(r, W); break;
    case 2: d[0] = W - round(r, W), d[1] = H - round(b, H), d[2] = W - round(l, W), d[3] = H - round(t, H); break;
    default: d[0] = round(t, H), d[1] = W - round(r, W), d[2] = round(b, H), d[3] = W - round(l, W); break;
  }
  for (int i = 0; i < 4; ++i) c[i] = ClampToInt32(d[i]);
  return true;
}

// Looks at the very end of the file only, so a block followed by trailing bytes is not noticed
// here.
int KIVEndsWithPrefsBlock(VTFILE* file, bool* endsWithBlock) {
  if (!file || !endsWithBlock) return kKIVBadArgument;
  *endsWithBlock = false;
  int64_t size = 0;
  if (!GetFileSize(file, &size)) return kKIVFileError;
  if (size < int64_t(kKIVPrefsLinkSize)) return kKIVOK;
  uint8_t link[kKIVPrefsLinkSize];
  if (!ReadAt(file, size - kKIVPrefsLinkSize, link, kKIVPrefsLinkSize)) return kKIVFileError;
  *endsWithBlock = GetBackwardLinkID(link) == kKIVPrefsBlockID;
  return kKIVOK;
}

int KIVLoadEOFPrefs(KIVImageInfoRec* rec, VTFILE* file, bool adjust) {
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (!L || !file) return kKIVBadArgument;
    int64_t savedPosition = 0;
    vtftell(file, &savedPosition);
    // Noted before the scan, which may set the tag itself.
    const bool tagUnknown = !rec->tag;
    const uint32_t T = L->eofReservedSize;

    int64_t size = 0;
    bool found = false;
    int status = GetFileSize(file, &size) ? FindPrefsLink(file, size, T, &found) : kKIVFileError;
    uint8_t block[kKIVPrefsBlockSize];
    if (status == kKIVOK && found &&
        !ReadAt(file, size - int64_t(T) - int64_t(kKIVPrefsTrailerSize), block, kKIVPrefsBlockSize))
      status = kKIVFileError;
    // Done before the status is examined, so the caller gets its position back after a failed read
    // as well.
    vtfseek(file, savedPosition, 0);
    // A failed or refused read leaves the record as it was.
    if (status != kKIVOK) return status;

    bool tagSeen = false;
    if (found) {
      L->hasEOFPrefs = true;
      const bool raw = IsRawRecord(rec);
      PrefsWorkValues work;
      ScanIPTCForPrefs(block, rec, raw, work);
      tagSeen = work.tagSeen;
      ApplyCrops(rec, raw, work);
    }
    // Applies to a preview whose length is not known exactly. With 100 trailing bytes and a block,
    // 2160 bytes come off: 500000 becomes 497840. A preview no longer than that is left alone. The
    // cut is not recorded here, so ask for it once per freshly read length.
    if (adjust && L->previewOffset && L->previewLength && L->previewFound && !L->previewLengthExact) {
      const uint64_t after = uint64_t(T) + (found ? kKIVPrefsTrailerSize : 0);
      if (after < L->previewLength) L->previewLength -= static_cast<uint32_t>(after);
    }
    if (tagUnknown && !tagSeen) {
      rec->tag = false;
      // A locked file cannot take its tag now; it is marked and saved later.
      if (L->isLocked) {
        rec->tag = true;
        L->prefsDirty = true;
      }
    }
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVLoadEOFPrefs()");
    return kKIVException;
  }
}

int KIVSaveEOFPrefs(KIVPrefs*, KIVImageInfoRec* rec, const char* path, uint32_t trailingSize, IPTCRec* iptc) {
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (!L) return kKIVBadArgument;
    // No block is created here: a record not known to have one is answered with success before the
    // file is opened.
    if (!L->hasEOFPrefs) return kKIVOK;
    const TargetFile target = ResolveTarget(rec, path);
    if (!target.modifiable) return kKIVOK;

    // Local copies, so values taken from the IPTC record reach the file but do not change the
    // image record.
    bool tag = rec->tag;
    int colorClass = rec->colorClass, rating = rec->rating;
    if (iptc) {
      int16_t c = -1, r = -1, t = -1;
      IPTCGetColorClassRatingTag(iptc, &c, &r, &t);
      if (c != -1) colorClass = c;
      if (r != -1) rating = r;
      if (t != -1) tag = t == 1;
    }

    uint32_t savedMode = 0;
    if (!DiskUtils::MakeWritable(target.path, &savedMode)) return kKIVCannotMakeWritable;
    int status = kKIVFileError;
    bool wrote = false;
    if (VTFILE* file = vtfopen(target.path.c_str(), "r+b", false, true)) {
      status = RewriteBlock(file, trailingSize, rec, tag, colorClass, rating, &wrote);
      vtfclose(file);
    }
    if (wrote && target.ownFile) L->hasEOFPrefs = true;
    DiskUtils::RestoreFileMode(target.path, savedMode);
    if (target.ownFile) L->prefsDirty = false;
    return status;
  } catch (...) {
    SKLog("Unexpected exception in KIVSaveEOFPrefs()");
    return kKIVException;
  }
}

int KIVRemoveEOFPrefs(KIVImageInfoRec* rec, const char* path, uint32_t trailingSize) {
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (!L) return kKIVBadArgument;
    const TargetFile target = ResolveTarget(rec, path);
    if (!target.modifiable) return kKIVOK;
    uint32_t savedMode = 0;
    if (!DiskUtils::MakeWritable(target.path, &savedMode)) return kKIVCannotMakeWritable;
    int status = kKIVFileError;
    bool found = false;
    int64_t size = 0;
    // Opened for reading just to find the block, and closed again before the file is replaced
    // under the same path.
    if (VTFILE* file = vtfopen(target.path.c_str(), "rb", false, true)) {
      status = GetFileSize(file, &size) ? FindPrefsLink(file, size, trailingSize, &found) : kKIVFileError;
      vtfclose(file);
    }
    if (status == kKIVOK && found) {
      // The file shrinks: it is rewritten beside itself and swapped in whole, so an
      // interrupted removal never leaves a cut photo.
      const int64_t at = size - int64_t(trailingSize) - int64_t(kKIVPrefsTrailerSize);
      const int err = FILEReplaceDataInFile(target.path.c_str(), at, kKIVPrefsTrailerSize, 0, nullptr);
      status = err == kFILENoErr ? kKIVOK : err == kFILEMemErr ? kKIVOutOfMemory : kKIVFileError;
      // Cleared only after the replacement succeeded and only for the record's own file; removing
      // the block from another file says nothing about this one.
      if (status == kKIVOK && target.ownFile) L->hasEOFPrefs = false;
    }
    DiskUtils::RestoreFileMode(target.path, savedMode);
    return status;
  } catch (...) {
    SKLog("Unexpected exception in KIVRemoveEOFPrefs()");
    return kKIVException;
  }
}

uint32_t KIVRemovePrefsFromMemory(uint8_t* image, uint32_t length, uint32_t trailingSize) {
  if (!image || length < kKIVPrefsLinkSize) return length;
  // Compared in 64 bits, because trailingSize plus 2060 could wrap in 32 and let a too short image
  // through.
  if (uint64_t(length) < uint64_t(trailingSize) + kKIVPrefsTrailerSize) return length;
  const uint32_t linkEnd = length - trailingSize;
  if (!KIVPrefsLink::Parse(image + linkEnd - kKIVPrefsLinkSize).IsPrefsLink()) return length;
  // The trailing bytes may overlap their new place when there are more than 2060 of them, hence
  // memmove. With length 10000 and 100 trailing bytes, those at 9900 move to 7840 and the answer
  // is 7940. The buffer itself is not shrunk.
  std::memmove(image + linkEnd - kKIVPrefsTrailerSize, image + linkEnd, trailingSize);
  return length - kKIVPrefsTrailerSize;
}

int KIVLoadEOFBlocks(VTFILE* file, uint32_t trailingSize, uint8_t** block, uint32_t* length) {
  if (!file || !block || !length) return kKIVBadArgument;
  *block = nullptr;
  *length = 0;
  try {
    int64_t size = 0;
    if (!GetFileSize(file, &size)) return kKIVFileError;
    if (size < int64_t(trailingSize)) return kKIVFileError;
    bool found = false;
    if (int status = FindPrefsLink(file, size, trailingSize, &found)) return status;
    const uint64_t count = uint64_t(trailingSize) + (found ? kKIVPrefsTrailerSize : 0);
    if (count == 0) return kKIVOK;
    // The length is handed out in 32 bits, and a trailing size near the 4 GB limit plus the block
    // would not fit.
    if (count > std::numeric_limits<uint32_t>::max()) return kKIVFileError;
    // On success the caller owns this memory and releases it with free; the failing read below
    // releases it here, and the outputs stay null and 0.
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(count));
    if (!bytes) return kKIVOutOfMemory;
    if (!ReadAt(file, size - int64_t(count), bytes, static_cast<uint32_t>(count))) {
      std::free(bytes);
      return kKIVFileError;
    }
    *block = bytes;
    *length = static_cast<uint32_t>(count);
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVLoadEOFBlocks()");
    return kKIVException;
  }
}
