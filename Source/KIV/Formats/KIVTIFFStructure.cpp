/*
 * Loads the thumbnail strip and the IPTC, XMP and ICC blocks of a TIFF-structured file, hides or
 * restores metadata by swapping tag numbers, and edits IFDs in memory or in place. The loaders
 * take offsets and lengths from the local image record, so that record must already describe the
 * same file; some failures are marked in it and change what later calls do. Masking scans the file
 * afresh instead: it gathers places, judges a state per kind, writes two-byte patches and only
 * then updates the record. Undo headers sit in the 16 bytes before a rewritten IFD0 and chain back
 * to the former one. The plugin functions at the end forward to this code, with a raw variant that
 * refuses to hide Exif info and profiles.
 */
#include "KIV/Formats/KIVTIFFStructure.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "KIV/Formats/KIVPSDWrite.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVEmbeddedImage.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/KIVBitmapBase.h"
#include "Records/KIVImageInfo.h"
#include "KIV/Formats/KIVInPlaceEdits.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFParser.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IPTCRec.h"

// Used with the index modulo 10 by both scrambling routines below. Files already written depend on
// these bytes: with any of them changed, stored undo headers would no longer show their tag and
// the way back to the former IFD0 would be lost.
const uint8_t KIVTIFFScrambleKey[10] = {0x5A, 0xC3, 0x17, 0x9E, 0x64, 0xB8, 0x2D, 0xF1, 0x0B, 0x76};

namespace {

// Entries whose undo headers may chain back; a chain longer than this is a loop.
constexpr int kMaxUndoChain = 64;
// The layer's code for a structure that contradicts itself.
constexpr int kInconsistentStructure = 10;

// The XMP and ICC loaders release such buffers to their callers as plain pointers, so they must
// come from malloc or calloc and the caller must give them back with free, not delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using MallocBuffer = std::unique_ptr<uint8_t, FreeDeleter>;

// With offset and length at zero, the next KIVBasicTIFFLoadICCProfile call for this record stops
// at its argument check instead of reading the same bad block again.
void ForgetProfile(KIVLocalImageInfoRec* L) {
  L->profileKind = 0;
  L->profileDigest[0] = 0;
  L->profileDescription = InternedString();
  L->iccLength = L->iccOffset = 0;
  L->hasICCEntry = 0;
}

// Keeps the file's mode and modification date around a small in-place write.
class KeptFileState {
 public:
  // The date is taken before the mode is touched or anything is written. Declare this object
  // before the file use, as both callers do: locals are destroyed in reverse order, so the date is
  // put back after the use of the file has ended, and a late write cannot change it again.
  explicit KeptFileState(const std::string& path) : mPath(path) {
    mHaveDate = DiskUtils::GetFileSizesAndDates(path, nullptr, &mModified, nullptr, nullptr);
    mWritable = DiskUtils::MakeWritable(path, &mMode);
  }
  ~KeptFileState() {
    if (mWritable) DiskUtils::RestoreFileMode(mPath, mMode);
    if (mHaveDate) DiskUtils::SetModificationDate(mPath, mModified);
  }
  KeptFileState(const KeptFileState&) = delete;
  KeptFileState& operator=(const KeptFileState&) = delete;
  bool writable() const { return mWritable; }

 private:
  std::string mPath;
  uint32_t mMode = 0;
  int64_t mModified = 0;
  bool mHaveDate = false;
  bool mWritable = false;
};

int WriteULongAt(VTFILE* file, uint64_t pos, uint32_t value, bool be) {
  uint8_t b[4];
  EXIFPutULong(b, value, be);
  if (!vtfseek(file, int64_t(pos), SEEK_SET) || !vtfwrite(file, b, 4)) return kKIVFileError;
  return kKIVOK;
}

// Entry geometry of an in-memory IFD; false when the buffer cannot hold its count.
bool IFDShape(const std::vector<uint8_t>& ifd, bool be, uint32_t* count) {
  // Six bytes are the least an IFD can have: a 2-byte count of zero and the 4-byte next-IFD
  // offset.
  if (ifd.size() < 6) return false;
  *count = EXIFGetUShort(ifd.data(), be);
  // The size needed is count, entries and next-IFD offset: 3 entries take 2 + 36 + 4 = 42 bytes. A
  // longer buffer passes too. The 64-bit constants keep the sum from wrapping.
  return 2ull + 12ull * *count + 4 <= ifd.size();
}

}  // namespace

// Treats the strip as uncompressed 8-bit samples, row after row without padding. The strip is read
// whole before the bitmap is created, so a file error leaves the caller's bitmap as it was.
int KIVBasicTIFFLoadThumbnail(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  if (!L->thumbStripOffset || !L->thumbStripLength || L->thumbWidth <= 0 || L->thumbHeight <= 0)
    return kKIVNoThumbnail;
  const uint32_t length = L->thumbStripLength;
  MallocBuffer strip;
  {
    KIVModuleFileUse use(nullptr, rec, "rb", true);
    if (!use.get()) return kKIVFileError;
    // The size is the file's word: nothing is allocated for a strip the file cannot hold.
    int64_t end = 0;
    // The offset is widened before the addition, since two 32-bit values near the top of their
    // range would otherwise wrap to a small sum and pass.
    if (!vtfseek(use.get(), 0, SEEK_END) || !vtftell(use.get(), &end) ||
        uint64_t(L->thumbStripOffset) + length > uint64_t(end))
      return kKIVFileError;
    strip.reset(static_cast<uint8_t*>(std::malloc(length)));
    if (!strip) return kKIVOutOfMemory;
    if (EXIFReadAt(use.get(), L->thumbStripOffset, strip.get(), length)) return kKIVFileError;
  }
  const int32_t w = L->thumbWidth, h = L->thumbHeight;
  if (int status = bitmap->CreateNoThrow(w, h, 24, bitmap->profileID)) return status;
  // Photometric value 2 is RGB in TIFF. Every other value is read as one grey byte per pixel,
  // copied into all three channels.
  const bool rgb = L->thumbPhotometric == 2;
  const uint64_t perPixel = rgb ? 3 : 1;
  const uint8_t* src = strip.get();
  uint64_t at = 0;
  // A short strip leaves the remaining pixels as created (black).
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = bitmap->firstChannel + ptrdiff_t(y) * bitmap->rowBytes;
    for (int32_t x = 0; x < w; ++x, at += perPixel) {
      // A truncated strip still counts as success. A 160 x 120 RGB thumbnail needs 57600 bytes;
      // with 57599 the last pixel starts at 57597, its end passes the length, and the loop leaves
      // that one pixel unset.
      if (at + perPixel > length) return kKIVOK;
      uint8_t* p = row + ptrdiff_t(x) * bitmap->pixelStride;
      const uint8_t r = src[at], g = rgb ? src[at + 1] : r, b = rgb ? src[at + 2] : r;
      p[0] = r;
      p[bitmap->channelStep] = g;
      p[2 * bitmap->channelStep] = b;
    }
  }
  return kKIVOK;
}

// Success with an empty `out` means there is no block or it was found unreadable before. The
// string is sized from the recorded length and may throw std::bad_alloc, which
// KIVBasicTIFFLoadIPTC catches; other callers have to expect it.
int KIVBasicTIFFReadIIMBytes(KIVImageInfoRec* rec, std::string& out, VTFILE* given) {
  out.clear();
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  if (L->iptcUnreadable || !L->iptcOffset || !L->iptcLength) return kKIVOK;
  KIVModuleFileUse use(given, rec, "rb", true);
  if (!use.get()) return kKIVFileError;
  std::string data(L->iptcLength, '\0');
  uint32_t got = 0;
  if (!vtfseek(use.get(), L->iptcOffset, SEEK_SET)) return kEXIFErrSeek;
  // The result of the read is judged by `got` alone. For a recorded length of 100, 97 bytes pass
  // and the string shrinks to 97, while 96 give 99 < 100 and a short-read error.
  vtfread(use.get(), data.data(), L->iptcLength, &got);
  // A LONG entry rounds the length up to whole longs: up to 3 bytes may lack.
  if (uint64_t(got) + 3 < L->iptcLength) return kEXIFErrShortRead;
  data.resize(got);
  out = std::move(data);
  return kKIVOK;
}

// Fills the record the caller passes in `*iptc`, or makes one when it is null; the new one goes to
// the caller only on success, and `*iptc` stays null otherwise. With no block to read the call
// succeeds and leaves `*iptc` alone.
int KIVBasicTIFFLoadIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec** iptc, VTFILE* given) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !iptc) return kKIVBadArgument;
  if (L->iptcUnreadable || !L->iptcOffset || !L->iptcLength) return kKIVOK;
  std::string data;
  int status = kKIVOK;
  try {
    status = KIVBasicTIFFReadIIMBytes(rec, data, given);
  } catch (const std::bad_alloc&) {
    status = kKIVOutOfMemory;
  }
  if (status == kKIVOK) {
    const IPTCCodingPrefs coding = KIVIIMCodingForImage(prefs, rec, given);
    std::unique_ptr<IPTCRec> made;
    if (!*iptc) made = std::make_unique<IPTCRec>();
    status = IPTCUnpackPhotoRecFromBinary(&coding, reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()),
                                          *iptc ? *iptc : made.get());
    if (status == kKIVOK && made) *iptc = made.release();
  }
  // Any failure counts here, including a file that could not be opened or a lack of memory. Later
  // calls for this record then return success without data until the flag is cleared.
  if (status != kKIVOK) L->iptcUnreadable = true;
  return status;
}

// Looks at IFD0 only and reads the file rather than the record's positions. A file that is not a
// TIFF, or whose IFD0 does not fit, yields success with no blocks; an error comes back only for a
// bad record, a file that cannot be opened or a failed read of the Photoshop data itself.
int KIVBasicTIFFPhotoshopIIMBlocks(KIVImageInfoRec* rec, std::vector<std::string>& blocks, VTFILE* given) {
  blocks.clear();
  if (!KIVGetLocalImageInfo(rec)) return kKIVBadArgument;
  KIVModuleFileUse use(given, rec, "rb", true);
  VTFILE* file = use.get();
  if (!file) return kKIVFileError;
  const int64_t size = EXIFGetFileSize(file, rec);
  uint8_t head[8];
  if (size < 8 || EXIFReadAt(file, 0, head, 8)) return kKIVOK;
  if (!((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M'))) return kKIVOK;
  const bool be = head[0] == 'M';
  const uint32_t ifd = EXIFGetULong(head + 4, be);
  uint16_t count = 0;
  // The 4 bytes of the next-IFD offset are not asked for, as this function does not follow the
  // chain.
  if (ifd < 8 || EXIFReadUShortAt(file, ifd, be, &count) || count == 0 || count > kEXIFMaxIFDEntries ||
      int64_t(ifd) + 2 + 12 * int64_t(count) > size)
    return kKIVOK;
  std::vector<uint8_t> table(12u * count);
  if (EXIFReadAt(file, ifd + 2, table.data(), uint32_t(table.size()))) return kKIVOK;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = &table[12 * i];
    const uint16_t type = EXIFGetUShort(e + 2, be);
    const uint32_t n = EXIFGetULong(e + 4, be), at = EXIFGetULong(e + 8, be);
    // Values of up to 4 bytes are stored inside the entry, where the last field is data and not an
    // offset, so they are passed over. Entries whose data would run past the end of the file are
    // skipped as well, before any memory is taken for them.
    if (EXIFGetUShort(e, be) != 34377 || (type != kEXIFTypeByte && type != kEXIFTypeUndefined) || n <= 4 ||
        int64_t(at) + n > size)
      continue;
    std::string stream(n, '\0');
    if (EXIFReadAt(file, at, reinterpret_cast<uint8_t*>(stream.data()), n)) return kKIVFileError;
    // The search ends with the first usable Photoshop entry; a second one in the same IFD is not
    // read.
    for (auto& resource : PSDIIMResources(stream)) blocks.push_back(std::move(resource.second));
    break;
  }
  return kKIVOK;
}

int KIVBasicTIFFHasXMP(KIVImageInfoRec* rec, bool* has) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !has) return kKIVBadArgument;
  *has = L->xmpOffset && L->xmpLength;
  return kKIVOK;
}

// When the record has no XMP the call succeeds without touching `data` or `length`, so callers
// must preset both. On success the caller owns the buffer and frees it with free. A failure sets
// xmpUnreadable in the record and also leaves both outputs alone.
int KIVBasicTIFFLoadXMP(KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* given) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !data || !length) return kKIVBadArgument;
  if (!L->xmpOffset || !L->xmpLength) return kKIVOK;
  MallocBuffer buffer(static_cast<uint8_t*>(std::malloc(L->xmpLength)));
  if (!buffer) {
    L->xmpUnreadable = true;
    return kKIVOutOfMemory;
  }
  KIVModuleFileUse use(given, rec, "rb", true);
  int status = use.get() ? EXIFReadAt(use.get(), L->xmpOffset, buffer.get(), L->xmpLength) : kKIVFileError;
  if (status != kKIVOK) {
    L->xmpUnreadable = true;
    return status;
  }
  *data = buffer.release();
  *length = L->xmpLength;
  return kKIVOK;
}

int KIVBasicTIFFLoadICCProfile(KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* given) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  // Unlike the IPTC and XMP loaders, this one treats a missing block as a bad argument, so callers
  // must know beforehand that the record has an embedded profile.
  if (!L || !data || !length || rec->profileKind != 1 || !L->iccOffset || !L->iccLength) return kKIVBadArgument;
  const uint32_t recorded = L->iccLength;
  MallocBuffer buffer(static_cast<uint8_t*>(std::calloc(recorded, 1)));
  if (!buffer) return kKIVOutOfMemory;
  {
    KIVModuleFileUse use(given, rec, "rb", true);
    if (!use.get() || EXIFReadAt(use.get(), L->iccOffset, buffer.get(), recorded)) return kKIVFileError;
  }
  // Shorter than its own size field: nothing a colour engine could use.
  const uint32_t declared = recorded >= 4 ? EXIFGetULong(buffer.get(), true) : UINT32_MAX;
  // Example: a 560-byte entry (0x0230) whose size field reads 0x4D500230 has matching low halves,
  // so the field is repaired to 0x00000230. The recorded length is then below 65536 and thus below
  // the declared one, so no profile that would pass the next test is altered. That next test drops
  // padding: the reported length is the profile's own size and may be less than the buffer's.
  // Entries under 4 bytes have no size field and end in the last branch.
  if (declared >= 65536 && (declared & 0xFFFF) == recorded) {
    // Some writers leave garbage in the two high bytes of the size field.
    buffer.get()[0] = buffer.get()[1] = 0;
    *length = recorded;
  } else if (declared <= recorded) {
    *length = declared;
  } else {
    *data = nullptr;
    // Forgetting the profile stops later calls from trying it again. Other failures above, such as
    // a failed read, keep the recorded position, so those can be retried.
    ForgetProfile(L);
    return kInconsistentStructure;
  }
  *data = buffer.release();
  return kKIVOK;
}

// Shortens an IPTC length that runs into another known block. With IPTC at 1000, length 500 and a
// profile at 1200, the length becomes 200. The profile is looked at before the date values, and
// the first position found inside decides. A position equal to the start does not count, as it
// would leave a length of zero.
void KIVBasicTIFFClampIPTCLength(KIVImageInfoRec* rec) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !L->iptcOffset || !L->iptcLength) return;
  const uint64_t start = L->iptcOffset, end = start + L->iptcLength;
  if (L->iccOffset > start && L->iccOffset < end) {
    L->iptcLength = L->iccOffset - L->iptcOffset;
    return;
  }
  const uint16_t n = std::min<uint16_t>(L->dateTimeValueCount, 8);
  for (uint16_t i = 0; i < n; ++i) {
    const uint32_t p = L->dateTimeValuePositions[i];
    if (p > start && p < end) {
      L->iptcLength = p - L->iptcOffset;
      return;
    }
  }
}

// Judges by the record's positions alone, without opening the file. When the real and the masked
// entry both exist, renaming one would give two entries of the same tag, and a later call could
// not tell which had been hidden. The unnamed flag has no influence on the answer.
int KIVBasicTIFFCanMaskUnmask(KIVImageInfoRec* rec, bool iptc, bool xmp, bool, bool* can) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !can) return kKIVBadArgument;
  const bool iptcBoth = iptc && L->iptcEntryPos && L->maskedIPTCEntryPos;
  const bool xmpBoth = xmp && L->xmpEntryPos && L->maskedXMPEntryPos;
  *can = !(iptcBoth || xmpBoth);
  return kKIVOK;
}

namespace {

// All four tables are indexed by mask kind in the order Exif, IPTC, XMP, ICC. The asked flags, the
// recorded positions and the state arrays below use the same order, so a change of order has to be
// made in all of them.
constexpr uint16_t kRealMaskTag[kMaskKindCount] = {kTIFFTagExifIFD, kTIFFTagIPTC, kTIFFTagXMP, kTIFFTagICCProfile};
constexpr uint16_t kMaskedTag[kMaskKindCount] = {kTIFFTagMaskedExifIFD, kTIFFTagMaskedIPTC, kTIFFTagMaskedXMP,
                                                 kTIFFTagMaskedICCProfile};
constexpr int kMaxMaskIFDs = 64;
constexpr uint16_t kTIFFTagPhotoshop = 34377;
// The Photoshop resources of each kind that a TIFF's Photoshop entry may hold.
constexpr uint16_t kRealResource[kMaskKindCount] = {0, 1028, 1060, 1039};
// The zero at the Exif index is a filler, as Exif info is masked only through its IFD entry; the
// resource search therefore starts at kind 1, so a resource with id 0 is never matched.
constexpr uint16_t kMaskedResource[kMaskKindCount] = {0, 1261, 5156, 5135};

// Where a block of a kind is named: an IFD entry's tag field, or the id of a
// Photoshop resource (its "8BIM") inside the file's Photoshop entry.
struct MaskPlace {
  uint32_t pos;
  bool resource;
};

// The places of each kind in a TIFF-structured file, real and masked, over IFD0 and
// the IFDs chained after it, their Photoshop entries, and the places the record
// holds: a kind is masked only when every place of it is, so that unmasking gives
// back exactly what was there.
struct MaskEntries {
  // Stays false when the header is not a known TIFF form. The scan still reports success then, and
  // every kind ends up as not in the format.
  bool tiff = false;
  bool bigEndian = false;
  std::vector<MaskPlace> real[kMaskKindCount], masked[kMaskKindCount];
};

// The same place can turn up twice, once in the IFD chain and once in the record. Comparing
// positions keeps it to a single patch.
void AddOnce(std::vector<MaskPlace>& list, uint32_t pos, bool resource) {
  for (const MaskPlace& p : list)
    if (p.pos == pos) return;
  list.push_back({pos, resource});
}

// The resources of a Photoshop entry's block.
void FindMaskResources(VTFILE* file, uint64_t start, uint64_t length, int64_t size, MaskEntries& out) {
  const uint64_t end = std::min<uint64_t>(start + length, uint64_t(size));
  for (uint64_t pos = start; pos + 12 <= end;) {
    uint8_t head[8];
    if (EXIFReadAt(file, pos, head, 8) || std::memcmp(head, "8BIM", 4) != 0) return;
    const uint16_t id = EXIFGetUShort(head + 4, true);
    // The name is a length byte plus its characters, padded to an even total: an empty name takes
    // 2 bytes, 3 characters take 4, and 4 characters take 6. The data length follows it.
    const uint64_t name = (uint64_t(head[6]) + 2) & ~uint64_t(1);
    uint32_t n = 0;
    if (pos + 10 + name > end || EXIFReadULongAt(file, pos + 6 + name, true, &n)) return;
    for (int k = 1; k < kMaskKindCount; ++k) {
      if (id == kRealResource[k]) AddOnce(out.real[k], uint32_t(pos), true);
      if (id == kMaskedResource[k]) AddOnce(out.masked[k], uint32_t(pos), true);
    }
    // Data is padded to an even length too. An unnamed resource with 5 data bytes advances by 10 +
    // 2 + 5 + 1 = 18. The position is 64 bits wide, so a huge length ends the loop rather than
    // wrapping back.
    pos += 10 + name + n + (n & 1);
  }
}

// Damage met on the way ends the walk but is not an error: the places found up to then are kept
// and the call succeeds. Only a file that cannot be opened fails. The byte order comes from the
// file's header, not from the record.
int FindMaskEntries(KIVImageInfoRec* rec, MaskEntries& out) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  KIVModuleFileUse use(nullptr, rec, "rb", true);
  VTFILE* file = use.get();
  if (!file) return kKIVFileError;
  const int64_t size = EXIFGetFileSize(file, rec);
  uint8_t head[8];
  if (size < 8 || EXIFReadAt(file, 0, head, 8)) return kKIVOK;
  if (!((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M'))) return kKIVOK;
  const bool be = head[0] == 'M';
  // TIFF, the Olympus and Panasonic variants of its magic number.
  const uint16_t magic = EXIFGetUShort(head + 2, be);
  if (magic != 42 && magic != 0x4F52 && magic != 0x5352 && magic != 0x55) return kKIVOK;
  out.tiff = true;
  out.bigEndian = be;
  std::vector<uint32_t> seen;
  uint32_t ifd = EXIFGetULong(head + 4, be);
  for (int n = 0; n < kMaxMaskIFDs && ifd >= 8 && int64_t(ifd) + 2 <= size; ++n) {
    // A chain that points back to an IFD already visited would otherwise run on to the limit of
    // 64.
    if (std::find(seen.begin(), seen.end(), ifd) != seen.end()) break;
    seen.push_back(ifd);
    uint16_t count = 0;
    if (EXIFReadUShortAt(file, ifd, be, &count) || count == 0 || count > kEXIFMaxIFDEntries) break;
    if (int64_t(ifd) + 2 + 12 * int64_t(count) + 4 > size) break;
    std::vector<uint8_t> table(12u * count + 4);
    if (EXIFReadAt(file, ifd + 2, table.data(), uint32_t(table.size()))) break;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = &table[12 * i];
      const uint16_t tag = EXIFGetUShort(e, be);
      for (int k = 0; k < kMaskKindCount; ++k) {
        if (tag == kRealMaskTag[k]) AddOnce(out.real[k], ifd + 2 + 12 * i, false);
        if (tag == kMaskedTag[k]) AddOnce(out.masked[k], ifd + 2 + 12 * i, false);
      }
      const uint16_t type = EXIFGetUShort(e + 2, be);
      const uint32_t n = EXIFGetULong(e + 4, be);
      if (tag == kTIFFTagPhotoshop && (type == kEXIFTypeByte || type == kEXIFTypeUndefined) && n > 4)
        FindMaskResources(file, EXIFGetULong(e + 8, be), n, size, out);
    }
    // The offset of the next IFD follows the last entry; zero means the end and fails the loop's
    // lower bound of 8.
    ifd = EXIFGetULong(&table[12u * count], be);
  }
  // A sub-IFD's entries are an embedded image's own (a DNG's matte keeps its XMP
  // there): never the photo's to mask (what an earlier mask hid there may come back).
  auto inSubIFD = [&](uint32_t pos) {
    for (uint16_t i = 0; i < std::min<uint16_t>(L->subIFDCount, 10); ++i) {
      const uint32_t sub = L->subIFDOffsets[i];
      uint16_t count = 0;
      if (sub < 8 || EXIFReadUShortAt(file, sub, be, &count) || count == 0 || count > kEXIFMaxIFDEntries) continue;
      if (pos >= sub + 2 && pos < sub + 2 + 12u * count) return true;
    }
    return false;
  };
  // A place the reader found outside that chain counts when its tag is still there.
  const uint32_t recorded[2][kMaskKindCount] = {
      {L->exifIFDEntryPos, L->iptcEntryPos, L->xmpEntryPos, L->iccEntryPos},
      {L->maskedExifIFDEntryPos, L->maskedIPTCEntryPos, L->maskedXMPEntryPos, L->maskedICCEntryPos}};
  for (int form = 0; form < 2; ++form)
    for (int k = 0; k < kMaskKindCount; ++k) {
      // The tag is read again from the file because the recorded position may be out of date.
      // Patching on the record's word alone could overwrite two bytes of something else.
      const uint32_t pos = recorded[form][k];
      uint16_t tag = 0;
      if (!pos || (form == 0 && inSubIFD(pos)) || EXIFReadUShortAt(file, pos, be, &tag)) continue;
      if (tag == (form ? kMaskedTag[k] : kRealMaskTag[k])) AddOnce(form ? out.masked[k] : out.real[k], pos, false);
    }
  return kKIVOK;
}

// A raw file keeps its Exif info and profile where its camera put them; what an
// earlier mask hid of them can still come back.
bool RawCannotHide(int kind, bool mask) { return mask && (kind == kMaskExif || kind == kMaskICC); }

// `there` tells whether the form the operation starts from exists: the real one when masking, the
// masked one when unmasking. Not-in-format wins over both-forms, which wins over ready and absent.
// `entries` is handed back so that the caller patches exactly the places that were judged.
int TIFFMaskStates(KIVImageInfoRec* rec, bool mask, bool raw, MaskEntries& entries,
                   KIVMaskState states[kMaskKindCount]) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !states) return kKIVBadArgument;
  if (int status = FindMaskEntries(rec, entries)) return status;
  for (int k = 0; k < kMaskKindCount; ++k) {
    const bool both = !entries.real[k].empty() && !entries.masked[k].empty();
    const bool there = !(mask ? entries.real[k] : entries.masked[k]).empty();
    if (!entries.tiff || (raw && RawCannotHide(k, mask) && (there || both)))
      states[k] = kMaskNotInFormat;
    else if (both)
      states[k] = kMaskBothForms;
    else
      states[k] = there ? kMaskReady : kMaskAbsent;
  }
  // The record may know a pair of forms that the scan did not count, for instance a real entry
  // inside a sub-IFD. Such a pair also blocks the kind, for IPTC and XMP.
  bool can = true;
  KIVBasicTIFFCanMaskUnmask(rec, true, false, false, &can);
  if (!can && states[kMaskIPTC] != kMaskNotInFormat) states[kMaskIPTC] = kMaskBothForms;
  KIVBasicTIFFCanMaskUnmask(rec, false, true, false, &can);
  if (!can && states[kMaskXMP] != kMaskNotInFormat) states[kMaskXMP] = kMaskBothForms;
  return kKIVOK;
}

// Every asked kind is checked before the first patch is made, so one blocked kind leaves the
// others unchanged as well. Kinds that are merely absent add no patches, and a call with nothing
// to patch succeeds without writing.
int TIFFMaskUnmask(KIVImageInfoRec* rec, bool mask, const bool asked[kMaskKindCount], bool raw) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  if (std::none_of(asked, asked + kMaskKindCount, [](bool b) { return b; })) return kKIVOK;
  MaskEntries entries;
  KIVMaskState states[kMaskKindCount];
  if (int status = TIFFMaskStates(rec, mask, raw, entries, states)) return status;
  // A kind that cannot change refuses the whole call: nothing is written.
  for (int k = 0; k < kMaskKindCount; ++k)
    if (asked[k] && (states[k] == kMaskBothForms || states[k] == kMaskNotInFormat)) return kKIVBadArgument;
  std::vector<KIVFilePatch> patches;
  for (int k = 0; k < kMaskKindCount; ++k) {
    if (!asked[k]) continue;
    for (const MaskPlace& place : mask ? entries.real[k] : entries.masked[k]) {
      // Resource ids are big-endian whatever the file's byte order.
      uint8_t b[2];
      if (place.resource)
        EXIFPutUShort(b, mask ? kMaskedResource[k] : kRealResource[k], true);
      else
        EXIFPutUShort(b, mask ? kMaskedTag[k] : kRealMaskTag[k], entries.bigEndian);
      // An entry's tag is at its position, while a resource's id comes after the 4 signature
      // bytes: a resource at 5000 is patched at 5004. Only the 2-byte number changes, so the data
      // stays where it is and the opposite call can bring it back.
      patches.push_back({uint64_t(place.pos) + (place.resource ? 4 : 0), std::string(reinterpret_cast<const char*>(b), 2)});
    }
  }
  if (patches.empty()) return kKIVOK;
  if (int status = KIVWritePatchesInPlace(rec->GetFullPath(), patches)) return status;
  // The record follows the file, so a later call finds the entries again.
  uint32_t* real[kMaskKindCount] = {&L->exifIFDEntryPos, &L->iptcEntryPos, &L->xmpEntryPos, &L->iccEntryPos};
  uint32_t* masked[kMaskKindCount] = {&L->maskedExifIFDEntryPos, &L->maskedIPTCEntryPos, &L->maskedXMPEntryPos,
                                      &L->maskedICCEntryPos};
  for (int k = 0; k < kMaskKindCount; ++k) {
    if (!asked[k]) continue;
    const std::vector<MaskPlace>& from = mask ? entries.real[k] : entries.masked[k];
    // The record holds positions of IFD entries only, so a kind found solely as Photoshop
    // resources leaves it as it is. With several entries the first one in the list is recorded.
    const auto entry = std::find_if(from.begin(), from.end(), [](const MaskPlace& p) { return !p.resource; });
    if (entry == from.end()) continue;
    *(mask ? masked[k] : real[k]) = entry->pos;
    *(mask ? real[k] : masked[k]) = 0;
  }
  return kKIVOK;
}

}  // namespace

int KIVBasicTIFFMaskUnmask(KIVImageInfoRec* rec, bool mask, bool exif, bool iptc, bool xmp, bool icc) {
  const bool asked[kMaskKindCount] = {exif, iptc, xmp, icc};
  return TIFFMaskUnmask(rec, mask, asked, false);
}

int KIVBasicTIFFMaskStates(KIVImageInfoRec* rec, bool mask, bool raw, KIVMaskState states[kMaskKindCount]) {
  MaskEntries entries;
  return TIFFMaskStates(rec, mask, raw, entries, states);
}

// Points the file header back to the earliest IFD0 the undo headers lead to. `replaced` receives
// the offset that was there, which the caller can restore with KIVBasicTIFFSetFirstIFDOffset. A
// folder that is not writable, or a file without an undo header, gives success with `changed`
// false.
int KIVBasicTIFFExposeCameraIFD(KIVImageInfoRec* rec, bool* changed, uint32_t* replaced) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !changed || !replaced) return kKIVBadArgument;
  *changed = false;
  *replaced = 0;
  if (!DiskUtils::IsWritable(rec->GetFolderPath())) return kKIVOK;
  const std::string path = rec->GetFullPath();
  KeptFileState kept(path);
  if (!kept.writable()) return kKIVCannotMakeWritable;
  KIVModuleFileUse use(nullptr, rec, "r+b", true);
  VTFILE* file = use.get();
  if (!file) return kKIVFileError;
  const bool be = L->bigEndian;
  const uint64_t size = rec->dataForkSize;
  uint32_t current = 0;
  if (EXIFReadULongAt(file, 4, be, &current)) return kKIVFileError;
  const uint32_t first = current;
  uint32_t former = 0;
  // The undo header takes the 16 bytes before the IFD, and 24 is the lowest IFD position that
  // leaves the 8-byte file header out of it. Example: IFD0 at 90000 has its header at 89984 naming
  // 50000, whose header at 49984 names 8. Since 8 is below 24 the walk stops, 8 is written to the
  // file and 90000 is returned in `replaced`.
  for (int n = 0; n < kMaxUndoChain && current >= 24 && uint64_t(current) + 16 <= size; ++n) {
    uint8_t stored[16];
    if (EXIFReadAt(file, current - 16, stored, 16)) break;
    KIVTIFFUndoHeader h;
    // This is how the walk normally ends: the bytes before an IFD0 that no rewrite made do not
    // unscramble to the undo tag.
    if (!KIVBasicTIFFUnpackUndoHeader(stored, current - 16, be, &h)) break;
    if (h.formerIFD0Offset < 8 || h.formerIFD0Offset >= size || h.formerIFD0Offset == current) break;
    former = h.formerIFD0Offset;
    current = former;
  }
  if (!former) return kKIVOK;
  if (int status = WriteULongAt(file, 4, former, be)) return status;
  *replaced = first;
  *changed = true;
  return kKIVOK;
}

// Checks only that the offset lies behind the file header and inside the file, not that an IFD is
// there; the caller must pass a position it knows, such as the one KIVBasicTIFFExposeCameraIFD
// replaced.
int KIVBasicTIFFSetFirstIFDOffset(KIVImageInfoRec* rec, uint32_t offset) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || offset < 8 || offset >= rec->dataForkSize) return kKIVBadArgument;
  KeptFileState kept(rec->GetFullPath());
  if (!kept.writable()) return kKIVCannotMakeWritable;
  KIVModuleFileUse use(nullptr, rec, "r+b", true);
  if (!use.get()) return kKIVFileError;
  return WriteULongAt(use.get(), 4, offset, L->bigEndian);
}

// Returns true only when an entry was added, so the IFD is now 12 bytes longer and may not fit its
// old place in the file. False stands both for an entry overwritten in place and for a buffer too
// short for its count, which is left untouched.
bool KIVBasicTIFFSetIFDEntry(std::vector<uint8_t>& ifd, uint16_t tag, uint16_t type, uint32_t count,
                             uint32_t value, bool be) {
  uint32_t n = 0;
  if (!IFDShape(ifd, be, &n)) return false;
  size_t at = 2;
  bool found = false;
  for (uint32_t i = 0; i < n; ++i, at += 12) {
    const uint16_t t = EXIFGetUShort(ifd.data() + at, be);
    if (t == tag) {
      found = true;
      break;
    }
    // Relies on ascending tags, as TIFF requires, and keeps them so. Adding 271 to an IFD with
    // 256, 257 and 700 stops at 700, inserts at byte 2 + 24 = 26 and raises the count to 4; the
    // next-IFD offset moves along with the tail.
    if (t > tag) break;
  }
  if (!found) {
    ifd.insert(ifd.begin() + ptrdiff_t(at), 12, uint8_t(0));
    EXIFPutUShort(ifd.data(), uint16_t(n + 1), be);
  }
  // Taken after the insertion, which may move the vector's memory and leave earlier pointers
  // dangling.
  uint8_t* e = ifd.data() + at;
  EXIFPutUShort(e, tag, be);
  EXIFPutUShort(e + 2, type, be);
  EXIFPutULong(e + 4, count, be);
  // TIFF puts a SHORT in the first two bytes of the value field. In a big-endian file the value 6
  // must be stored as 00 06 00 00; written as a long it would be 00 00 00 06 and read back as 0.
  if (type == kEXIFTypeShort || type == kEXIFTypeSShort)
    EXIFPutUShort(e + 8, uint16_t(value), be);
  else
    EXIFPutULong(e + 8, value, be);
  return !found;
}

// Searches from the end and relies on ascending tags. One entry goes per call, the last one if the
// tag occurs more than once, and the next-IFD offset moves up by 12 bytes.
bool KIVBasicTIFFRemoveIFDEntry(std::vector<uint8_t>& ifd, uint16_t tag, bool be) {
  uint32_t n = 0;
  if (!IFDShape(ifd, be, &n) || n == 0) return false;
  uint32_t i = n - 1;
  while (i > 0 && EXIFGetUShort(ifd.data() + 2 + 12 * i, be) > tag) --i;
  if (EXIFGetUShort(ifd.data() + 2 + 12 * i, be) != tag) return false;
  const auto start = ifd.begin() + ptrdiff_t(2 + 12 * i);
  ifd.erase(start, start + 12);
  EXIFPutUShort(ifd.data(), uint16_t(n - 1), be);
  return true;
}

int KIVBasicTIFFWriteEntryTag(VTFILE* file, uint32_t entryPos, uint16_t tag, bool be) {
  if (!file) return kKIVBadArgument;
  uint8_t b[2];
  EXIFPutUShort(b, tag, be);
  if (!vtfseek(file, entryPos, SEEK_SET) || !vtfwrite(file, b, 2)) return kKIVFileError;
  return kKIVOK;
}

// Overwrites a block in place. A position or length of zero means there is nothing to write and
// counts as success, even without a file. The caller must make sure that the new data fits the
// space at that position.
int KIVBasicTIFFWriteBlock(const uint8_t* data, VTFILE* file, uint32_t position, uint32_t length,
                           uint32_t oldLength) {
  if (!position || !length) return kKIVOK;
  if (!file || !data) return kKIVBadArgument;
  if (!vtfseek(file, position, SEEK_SET) || !vtfwrite(file, data, length)) return kKIVFileError;
  static const uint8_t kZeros[16] = {};
  // Clears what is left of a longer old block, so no remains of it follow the new data. Going from
  // 100 to 60 bytes writes zeros in pieces of 16, 16 and 8, straight on from where the data ended.
  for (uint32_t left = oldLength > length ? oldLength - length : 0; left;) {
    const uint32_t n = std::min<uint32_t>(left, 16);
    if (!vtfwrite(file, kZeros, n)) return kKIVFileError;
    left -= n;
  }
  return kKIVOK;
}

// XOR undoes itself, so the same call scrambles and unscrambles. The position is always taken in
// little-endian order, whatever the file's. Each of its 4 bytes covers one byte of the tag at 12
// to 15, so a header read at any other position than the one it was made for cannot show the right
// tag.
void KIVBasicTIFFScrambleUndoHeader(uint8_t header[16], uint32_t position) {
  uint8_t pos[4];
  EXIFPutULong(pos, position, false);
  for (int i = 0; i < 16; ++i) header[i] ^= KIVTIFFScrambleKey[i % 10] ^ pos[i % 4];
}

// Uses the key without a position. The key starts anew at the first byte given, so a block has to
// be passed from its beginning and not in arbitrary pieces.
void KIVBasicTIFFUnscrambleBlock(uint8_t* data, uint32_t length) {
  if (!data) return;
  for (uint32_t i = 0; i < length; ++i) data[i] ^= KIVTIFFScrambleKey[i % 10];
}

// Works on a copy, so the stored bytes stay scrambled, and `out` is written only when the tag
// matches. The offsets are not checked here; callers must test them against the file size.
bool KIVBasicTIFFUnpackUndoHeader(const uint8_t stored[16], uint32_t position, bool be, KIVTIFFUndoHeader* out) {
  if (!stored || !out) return false;
  uint8_t h[16];
  std::memcpy(h, stored, 16);
  KIVBasicTIFFScrambleUndoHeader(h, position);
  if (EXIFGetULong(h + 12, be) != kKIVTIFFUndoTag) return false;
  out->formerIFD0Offset = EXIFGetULong(h, be);
  out->formerImageEnd = EXIFGetULong(h + 4, be);
  out->flags = EXIFGetULong(h + 8, be);
  out->tag = kKIVTIFFUndoTag;
  return true;
}

// The position must be the one the header will have in the file, directly before the new IFD0,
// because readers look for it 16 bytes ahead of that IFD. The tag is always the constant, whatever
// `header.tag` holds.
void KIVBasicTIFFPackUndoHeader(const KIVTIFFUndoHeader& header, uint32_t position, bool be, uint8_t stored[16]) {
  EXIFPutULong(stored, header.formerIFD0Offset, be);
  EXIFPutULong(stored + 4, header.formerImageEnd, be);
  EXIFPutULong(stored + 8, header.flags, be);
  EXIFPutULong(stored + 12, kKIVTIFFUndoTag, be);
  KIVBasicTIFFScrambleUndoHeader(stored, position);
}

// Covers the one IFD at `ifdPos` and sets only the positions of masked tags it meets; the others
// keep their former values, so it can be called for several IFDs in turn. If a tag occurs twice
// the later entry is recorded, and after a read error the positions already set remain.
int KIVBasicTIFFRecordMaskedEntries(VTFILE* file, uint64_t ifdPos, bool be, KIVImageInfoRec* rec) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !file) return kKIVBadArgument;
  uint16_t count = 0;
  if (int err = EXIFReadUShortAt(file, ifdPos, be, &count)) return err;
  if (count > kEXIFMaxIFDEntries) return kEXIFErrBadEntryCount;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t pos = ifdPos + 2 + 12ull * i;
    uint16_t tag = 0;
    if (int err = EXIFReadUShortAt(file, pos, be, &tag)) return err;
    uint32_t* slot = nullptr;
    switch (tag) {
      case kTIFFTagMaskedExifIFD: slot = &L->maskedExifIFDEntryPos; break;
      case kTIFFTagMaskedIPTC: slot = &L->maskedIPTCEntryPos; break;
      case kTIFFTagMaskedXMP: slot = &L->maskedXMPEntryPos; break;
      case kTIFFTagMaskedICCProfile: slot = &L->maskedICCEntryPos; break;
      default: break;
    }
    if (slot) *slot = static_cast<uint32_t>(pos);
  }
  return kKIVOK;
}

int KIVPluginTIFFLoadICCProfile(KIVPrefs*, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file) {
  return KIVBasicTIFFLoadICCProfile(rec, data, length, file);
}

int KIVPluginTIFFLoadIPTCBlock(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec** iptc, VTFILE* file) {
  return KIVBasicTIFFLoadIPTC(prefs, rec, iptc, file);
}

int KIVPluginTIFFLoadXMPPacket(KIVPrefs*, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file) {
  return KIVBasicTIFFLoadXMP(rec, data, length, file);
}

namespace {

// Whether every asked kind can change; what the conflict check before a run asks.
int CanMaskFromStates(KIVImageInfoRec* rec, bool raw, bool iptc, bool xmp, bool icc, bool* can) {
  if (!KIVGetLocalImageInfo(rec) || !can) return kKIVBadArgument;
  KIVMaskState states[kMaskKindCount];
  MaskEntries entries;
  if (int status = TIFFMaskStates(rec, true, raw, entries, states)) return status;
  const bool asked[kMaskKindCount] = {false, iptc, xmp, icc};
  *can = true;
  for (int k = 0; k < kMaskKindCount; ++k)
    if (asked[k] && (states[k] == kMaskBothForms || states[k] == kMaskNotInFormat)) *can = false;
  return kKIVOK;
}

}  // namespace

int KIVPluginTIFFCanMaskUnmask(KIVPrefs*, KIVImageInfoRec* rec, bool iptc, bool xmp, bool icc, bool* can) {
  return CanMaskFromStates(rec, false, iptc, xmp, icc, can);
}

int KIVPluginTIFFMaskUnmask(KIVPrefs*, KIVImageInfoRec* rec, bool mask, bool exif, bool iptc, bool xmp, bool icc) {
  return KIVBasicTIFFMaskUnmask(rec, mask, exif, iptc, xmp, icc);
}

int KIVPluginTIFFMaskStates(KIVPrefs*, KIVImageInfoRec* rec, bool mask, KIVMaskState states[kMaskKindCount]) {
  return KIVBasicTIFFMaskStates(rec, mask, false, states);
}

// The raw flag makes a difference for `icc`: a raw file whose profile is present answers false, as
// its profile may not be hidden, while a plain TIFF could answer true.
int KIVPluginRawCanMaskUnmask(KIVPrefs*, KIVImageInfoRec* rec, bool iptc, bool xmp, bool icc, bool* can) {
  return CanMaskFromStates(rec, true, iptc, xmp, icc, can);
}

int KIVPluginRawMaskUnmask(KIVPrefs*, KIVImageInfoRec* rec, bool mask, bool exif, bool iptc, bool xmp, bool icc) {
  const bool asked[kMaskKindCount] = {exif, iptc, xmp, icc};
  return TIFFMaskUnmask(rec, mask, asked, true);
}

int KIVPluginRawMaskStates(KIVPrefs*, KIVImageInfoRec* rec, bool mask, KIVMaskState states[kMaskKindCount]) {
  return KIVBasicTIFFMaskStates(rec, mask, true, states);
}

int KIVPluginTIFFHaveIPTC(KIVPrefs*, KIVImageInfoRec* rec, bool* iptcPresent, bool* xmpPresent) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !iptcPresent || !xmpPresent) return kKIVBadArgument;
  *iptcPresent = L->iptcOffset && L->iptcLength;
  *xmpPresent = L->xmpOffset && L->xmpLength;
  return kKIVOK;
}

// Mirrors the choice made by KIVPluginLoadPreviewOrTIFFThumbnail. After a preview has failed
// there, its offset is zero and the answer depends on the strip alone.
int KIVPluginHavePreviewOrStripThumbnail(KIVPrefs*, KIVImageInfoRec* rec, bool* have) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !have) return kKIVBadArgument;
  *have = (L->previewFound && L->previewOffset && L->previewLength) ||
          (L->thumbStripOffset && L->thumbStripLength && L->thumbWidth && L->thumbHeight);
  return kKIVOK;
}

int KIVPluginLoadPreviewOrTIFFThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap,
                                        int32_t targetSize) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  if (L->previewFound && L->previewOffset && L->previewLength) {
    const std::string path = rec->GetFullPath();
    const int status = KIVLoadEmbeddedJPEG(path, L->previewOffset, L->previewLength, L->previewRuns, bitmap, targetSize);
    if (status == kKIVOK) {
      KIVPluginRotateByOrientation(bitmap, rec);
      return kKIVOK;
    }
    // Lack of memory says nothing about the preview itself, so its position is kept for another
    // try. Any other failure clears the position, and later calls go straight to the strip.
    if (status == kKIVOutOfMemory) return status;
    L->previewOffset = L->previewLength = 0;
  }
  return KIVBasicTIFFLoadThumbnail(prefs, rec, bitmap);
}

// The target size is not used: the strip's pixels come at their stored size. Rotation waits for
// success, since after an error the bitmap may hold no picture.
int KIVPluginTIFFLoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t) {
  const int status = KIVBasicTIFFLoadThumbnail(prefs, rec, bitmap);
  if (status == kKIVOK) KIVPluginRotateByOrientation(bitmap, rec);
  return status;
}
