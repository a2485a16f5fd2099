#include "KIV/Formats/KIVTIFFStructure.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVImageInfo.h"
#include "KIV/KIVPrefs.h"
#include "KIV/KIVStatus.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFParser.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IPTCRec.h"

const uint8_t KIVTIFFScrambleKey[10] = {0x5A, 0xC3, 0x17, 0x9E, 0x64, 0xB8, 0x2D, 0xF1, 0x0B, 0x76};

namespace {

// Entries whose undo headers may chain back; a chain longer than this is a loop.
constexpr int kMaxUndoChain = 64;
// The layer's code for a structure that contradicts itself.
constexpr int kInconsistentStructure = 10;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using MallocBuffer = std::unique_ptr<uint8_t, FreeDeleter>;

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
  if (ifd.size() < 6) return false;
  *count = EXIFGetUShort(ifd.data(), be);
  return 2ull + 12ull * *count + 4 <= ifd.size();
}

}  // namespace

int KIVBasicTIFFLoadThumbnail(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  if (!L->thumbStripOffset || !L->thumbStripLength || L->thumbWidth <= 0 || L->thumbHeight <= 0)
    return kKIVNoThumbnail;
  const uint32_t length = L->thumbStripLength;
  MallocBuffer strip(static_cast<uint8_t*>(std::malloc(length)));
  if (!strip) return kKIVOutOfMemory;
  {
    KIVModuleFileUse use(nullptr, rec, "rb", true);
    if (!use.get()) return kKIVFileError;
    if (EXIFReadAt(use.get(), L->thumbStripOffset, strip.get(), length)) return kKIVFileError;
  }
  const int32_t w = L->thumbWidth, h = L->thumbHeight;
  if (int status = bitmap->CreateNoThrow(w, h, 24, bitmap->profileID)) return status;
  const bool rgb = L->thumbPhotometric == 2;
  const uint64_t perPixel = rgb ? 3 : 1;
  const uint8_t* src = strip.get();
  uint64_t at = 0;
  // A short strip leaves the remaining pixels as created (black).
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = bitmap->firstChannel + ptrdiff_t(y) * bitmap->rowBytes;
    for (int32_t x = 0; x < w; ++x, at += perPixel) {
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

int KIVBasicTIFFLoadIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec** iptc, VTFILE* given) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !iptc) return kKIVBadArgument;
  if (L->iptcUnreadable || !L->iptcOffset || !L->iptcLength) return kKIVOK;
  int status = kKIVOK;
  {
    KIVModuleFileUse use(given, rec, "rb", true);
    if (!use.get()) {
      status = kKIVFileError;
    } else {
      MallocBuffer data(static_cast<uint8_t*>(std::malloc(L->iptcLength)));
      uint32_t got = 0;
      if (!data) {
        status = kKIVOutOfMemory;
      } else if (!vtfseek(use.get(), L->iptcOffset, SEEK_SET)) {
        status = kEXIFErrSeek;
      } else {
        vtfread(use.get(), data.get(), L->iptcLength, &got);
        // A LONG entry rounds the length up to whole longs: up to 3 bytes may lack.
        if (uint64_t(got) + 3 < L->iptcLength) status = kEXIFErrShortRead;
      }
      if (status == kKIVOK) {
        IPTCCodingPrefs coding;
        if (prefs) {
          coding.iptcReadEncoding = prefs->iptcReadEncoding;
          coding.iptcWriteEncoding = prefs->iptcWriteEncoding;
          coding.iptcLineEndings = prefs->iptcLineEndings;
        }
        std::unique_ptr<IPTCRec> made;
        if (!*iptc) made = std::make_unique<IPTCRec>();
        status = IPTCUnpackPhotoRecFromBinary(&coding, data.get(), got, *iptc ? *iptc : made.get());
        if (status == kKIVOK && made) *iptc = made.release();
      }
    }
  }
  if (status != kKIVOK) L->iptcUnreadable = true;
  return status;
}

int KIVBasicTIFFHasXMP(KIVImageInfoRec* rec, bool* has) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !has) return kKIVBadArgument;
  *has = L->xmpOffset && L->xmpLength;
  return kKIVOK;
}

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
  if (declared >= 65536 && (declared & 0xFFFF) == recorded) {
    // Some writers leave garbage in the two high bytes of the size field.
    buffer.get()[0] = buffer.get()[1] = 0;
    *length = recorded;
  } else if (declared <= recorded) {
    *length = declared;
  } else {
    *data = nullptr;
    ForgetProfile(L);
    return kInconsistentStructure;
  }
  *data = buffer.release();
  return kKIVOK;
}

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

int KIVBasicTIFFCanMaskUnmask(KIVImageInfoRec* rec, bool iptc, bool xmp, bool, bool* can) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !can) return kKIVBadArgument;
  const bool iptcBoth = iptc && L->iptcEntryPos && L->maskedIPTCEntryPos;
  const bool xmpBoth = xmp && L->xmpEntryPos && L->maskedXMPEntryPos;
  *can = !(iptcBoth || xmpBoth);
  return kKIVOK;
}

int KIVBasicTIFFMaskUnmask(KIVImageInfoRec* rec, bool mask, bool exif, bool iptc, bool xmp, bool icc) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  if (!exif && !iptc && !xmp && !icc) return kKIVOK;
  bool can = false;
  KIVBasicTIFFCanMaskUnmask(rec, iptc, xmp, false, &can);
  if (!can) return kKIVBadArgument;
  KIVModuleFileUse use(nullptr, rec, "r+b", true);
  if (!use.get()) return kKIVFileError;
  struct Kind {
    bool wanted;
    uint32_t* real;
    uint32_t* masked;
    uint16_t tag, maskedTag;
  };
  const Kind kinds[] = {
      {exif, &L->exifIFDEntryPos, &L->maskedExifIFDEntryPos, kTIFFTagExifIFD, kTIFFTagMaskedExifIFD},
      {iptc, &L->iptcEntryPos, &L->maskedIPTCEntryPos, kTIFFTagIPTC, kTIFFTagMaskedIPTC},
      {xmp, &L->xmpEntryPos, &L->maskedXMPEntryPos, kTIFFTagXMP, kTIFFTagMaskedXMP},
      {icc, &L->iccEntryPos, &L->maskedICCEntryPos, kTIFFTagICCProfile, kTIFFTagMaskedICCProfile},
  };
  for (const Kind& k : kinds) {
    if (!k.wanted) continue;
    uint32_t* from = mask ? k.real : k.masked;
    uint32_t* to = mask ? k.masked : k.real;
    if (!*from) continue;
    const uint16_t tag = mask ? k.maskedTag : k.tag;
    if (int status = KIVBasicTIFFWriteEntryTag(use.get(), *from, tag, L->bigEndian)) return status;
    // The record follows the file, so a later unmask finds the entry again.
    *to = *from;
    *from = 0;
  }
  return kKIVOK;
}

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
  for (int n = 0; n < kMaxUndoChain && current >= 24 && uint64_t(current) + 16 <= size; ++n) {
    uint8_t stored[16];
    if (EXIFReadAt(file, current - 16, stored, 16)) break;
    KIVTIFFUndoHeader h;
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

int KIVBasicTIFFSetFirstIFDOffset(KIVImageInfoRec* rec, uint32_t offset) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || offset < 8 || offset >= rec->dataForkSize) return kKIVBadArgument;
  KeptFileState kept(rec->GetFullPath());
  if (!kept.writable()) return kKIVCannotMakeWritable;
  KIVModuleFileUse use(nullptr, rec, "r+b", true);
  if (!use.get()) return kKIVFileError;
  return WriteULongAt(use.get(), 4, offset, L->bigEndian);
}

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
    if (t > tag) break;
  }
  if (!found) {
    ifd.insert(ifd.begin() + ptrdiff_t(at), 12, uint8_t(0));
    EXIFPutUShort(ifd.data(), uint16_t(n + 1), be);
  }
  uint8_t* e = ifd.data() + at;
  EXIFPutUShort(e, tag, be);
  EXIFPutUShort(e + 2, type, be);
  EXIFPutULong(e + 4, count, be);
  if (type == kEXIFTypeShort || type == kEXIFTypeSShort)
    EXIFPutUShort(e + 8, uint16_t(value), be);
  else
    EXIFPutULong(e + 8, value, be);
  return !found;
}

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

int KIVBasicTIFFWriteBlock(const uint8_t* data, VTFILE* file, uint32_t position, uint32_t length,
                           uint32_t oldLength) {
  if (!position || !length) return kKIVOK;
  if (!file || !data) return kKIVBadArgument;
  if (!vtfseek(file, position, SEEK_SET) || !vtfwrite(file, data, length)) return kKIVFileError;
  static const uint8_t kZeros[16] = {};
  for (uint32_t left = oldLength > length ? oldLength - length : 0; left;) {
    const uint32_t n = std::min<uint32_t>(left, 16);
    if (!vtfwrite(file, kZeros, n)) return kKIVFileError;
    left -= n;
  }
  return kKIVOK;
}

void KIVBasicTIFFScrambleUndoHeader(uint8_t header[16], uint32_t position) {
  uint8_t pos[4];
  EXIFPutULong(pos, position, false);
  for (int i = 0; i < 16; ++i) header[i] ^= KIVTIFFScrambleKey[i % 10] ^ pos[i % 4];
}

void KIVBasicTIFFUnscrambleBlock(uint8_t* data, uint32_t length) {
  if (!data) return;
  for (uint32_t i = 0; i < length; ++i) data[i] ^= KIVTIFFScrambleKey[i % 10];
}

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

void KIVBasicTIFFPackUndoHeader(const KIVTIFFUndoHeader& header, uint32_t position, bool be, uint8_t stored[16]) {
  EXIFPutULong(stored, header.formerIFD0Offset, be);
  EXIFPutULong(stored + 4, header.formerImageEnd, be);
  EXIFPutULong(stored + 8, header.flags, be);
  EXIFPutULong(stored + 12, kKIVTIFFUndoTag, be);
  KIVBasicTIFFScrambleUndoHeader(stored, position);
}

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

int KIVPluginTIFFCanMaskUnmask(KIVPrefs*, KIVImageInfoRec* rec, bool iptc, bool xmp, bool icc, bool* can) {
  return KIVBasicTIFFCanMaskUnmask(rec, iptc, xmp, icc, can);
}

int KIVPluginTIFFMaskUnmask(KIVPrefs*, KIVImageInfoRec* rec, bool mask, bool exif, bool iptc, bool xmp, bool icc) {
  return KIVBasicTIFFMaskUnmask(rec, mask, exif, iptc, xmp, icc);
}

int KIVPluginTIFFHaveIPTC(KIVPrefs*, KIVImageInfoRec* rec, bool* iptcPresent, bool* xmpPresent) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !iptcPresent || !xmpPresent) return kKIVBadArgument;
  *iptcPresent = L->iptcOffset && L->iptcLength;
  *xmpPresent = L->xmpOffset && L->xmpLength;
  return kKIVOK;
}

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
    const int status = KIVBasicJPEGLoadImage(path.c_str(), L->previewOffset, L->previewLength, bitmap, targetSize);
    if (status == kKIVOK) {
      KIVPluginRotateByOrientation(bitmap, rec);
      return kKIVOK;
    }
    if (status == kKIVOutOfMemory) return status;
    L->previewOffset = L->previewLength = 0;
  }
  return KIVBasicTIFFLoadThumbnail(prefs, rec, bitmap);
}

int KIVPluginTIFFLoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t) {
  const int status = KIVBasicTIFFLoadThumbnail(prefs, rec, bitmap);
  if (status == kKIVOK) KIVPluginRotateByOrientation(bitmap, rec);
  return status;
}
