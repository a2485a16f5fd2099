// Building and removing Photoshop resource blocks.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Foundation/SKLog.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/ImageResources.h"

namespace {

constexpr uint64_t kAPP13HeaderSize = 18;   // FF ED, length, "Photoshop 3.0\0"
constexpr uint64_t kBlockHeaderSize = 12;   // "8BIM", id, empty name, size
// The resolution block takes 28 bytes and the flag block 14, its single data byte being padded: 42
// in all.
constexpr uint64_t kFixedBlocksSize = kBlockHeaderSize + 16 + kBlockHeaderSize + 2;

// Works in 64 bits so that rounding up a length of 4294967295 does not wrap to 0.
inline uint64_t Even(uint64_t n) { return n + (n & 1); }

// Writes one block with its pad byte; answers the bytes written.
uint64_t WriteBlock(uint8_t* dest, uint16_t id, const void* data, uint32_t length) {
  PSDWriteResourceHeader(id, length, dest);
  if (length) std::memcpy(dest + kBlockHeaderSize, data, length);
  // The pad byte is counted but not written: it is 0 because the output is cleared as a whole
  // before the first block.
  return kBlockHeaderSize + Even(length);
}

}  // namespace

void PSDWriteResourceHeader(uint16_t id, uint32_t size, void* dest) {
  if (!dest) return;
  auto* b = static_cast<uint8_t*>(dest);
  std::memcpy(b, "8BIM", 4);
  EXIFPutUShort(b + 4, id, true);
  b[6] = b[7] = 0;
  EXIFPutULong(b + 8, size, true);
}

void PSDSetResolutionInfo(void* dest, int unit, int resolution) {
  if (!dest) return;
  auto* b = static_cast<uint8_t*>(dest);
  uint32_t fixed;
  uint16_t u;
  if (unit == 2) {
    // From per centimetre to per inch: 118 becomes 299.72 in 16.16 form.
    // EXIFParsePhotoshopResources keeps 299 of that and converts it back to 118.
    fixed = static_cast<uint32_t>(std::llround(double(resolution) * 65536.0 * 2.54));
    u = 2;
  } else {
    // Widened before multiplying, since 32768 times 65536 no longer fits a 32-bit int.
    fixed = static_cast<uint32_t>(int64_t(resolution) * 65536);
    u = 1;
  }
  // Horizontal first, then vertical: 8 bytes each, made of the value, its display unit and the
  // unit for width or height. Both halves get the same numbers.
  for (int half = 0; half < 2; ++half) {
    uint8_t* p = b + 8 * half;
    EXIFPutULong(p, fixed, true);
    EXIFPutUShort(p + 4, u, true);
    EXIFPutUShort(p + 6, u, true);
  }
}

int PSDCreateResourcesFromIIM(const void* iim, uint32_t iimLength, bool copyrighted,
                              int resolutionUnit, int resolution, const void* iccData,
                              uint32_t iccLength, const void* exifData, uint32_t exifLength,
                              int mode, void** outBuffer, uint32_t* size) {
  return PSDCreateResourcesWithFlag(iim, iimLength, copyrighted ? 1 : 0, resolutionUnit, resolution, iccData,
                                    iccLength, exifData, exifLength, mode, outBuffer, size);
}

// Works in two passes that must agree: the total is added up from the same conditions that later
// choose the blocks, then the blocks are written one after another with no further bounds checks.
// A new kind of block has to be added to both.
int PSDCreateResourcesWithFlag(const void* iim, uint32_t iimLength, int copyrightFlag,
                               int resolutionUnit, int resolution, const void* iccData,
                               uint32_t iccLength, const void* exifData, uint32_t exifLength,
                               int mode, void** outBuffer, uint32_t* size) {
  if (mode < kPSDCreateAPP13Segment || mode > kPSDCreateWithICCAndEXIF || !outBuffer || !size) {
    // In mode 2 outBuffer is the destination itself, not the address of a pointer, so a null
    // stored through it would overwrite the caller's bytes.
    if (outBuffer && mode != kPSDCreateIntoBuffer) *outBuffer = nullptr;
    if (size) *size = 0;
    return kPSDErrBadArgument;
  }
  if (iimLength && !iim) return kPSDErrBadArgument;
  const uint64_t padded = Even(iimLength);
  // Any other value, kPSDFlagFromNotice included, writes no flag block here; PSDCreateResources
  // turns that one into 0 or 1 beforehand.
  const bool withFlag = copyrightFlag == 0 || copyrightFlag == 1;
  // A file's resources without IIM (a photo with no IPTC) hold no empty IPTC block.
  const bool withIIM = iimLength != 0 || mode != kPSDCreateWithICCAndEXIF;
  // Five bytes of IIM pad to 6, so with the flag the blocks take 6 + 12 + 42 = 60 bytes, and
  // without it 46.
  uint64_t total = (withIIM ? padded + kBlockHeaderSize : 0) + kFixedBlocksSize - (withFlag ? 0 : kBlockHeaderSize + 2);
  if (mode == kPSDCreateAPP13Segment) total += kAPP13HeaderSize;
  const bool withICC = mode == kPSDCreateWithICCAndEXIF && iccData;
  const bool withEXIF = mode == kPSDCreateWithICCAndEXIF && exifData;
  if (withICC) total += kBlockHeaderSize + Even(iccLength);
  if (withEXIF) total += kBlockHeaderSize + Even(exifLength);

  // A JPEG segment's length field has 16 bits: a bigger block would be cut by every
  // reader, so it is refused rather than written corrupt.
  const bool tooBig = mode == kPSDCreateAPP13Segment ? total - 2 > 0xFFFF : total > UINT32_MAX;
  uint8_t* out;
  if (mode == kPSDCreateIntoBuffer) {
    if (tooBig || total > *size) {
      *size = 0;
      return kPSDErrBadArgument;
    }
    out = static_cast<uint8_t*>(static_cast<void*>(outBuffer));
    // Clears only the bytes about to be used; the rest of the caller's buffer keeps its content.
    std::memset(out, 0, total);
  } else {
    if (tooBig) {
      *outBuffer = nullptr;
      *size = 0;
      return kPSDErrBadArgument;
    }
    out = static_cast<uint8_t*>(std::calloc(total, 1));
    if (!out) {
      *outBuffer = nullptr;
      *size = 0;
      return kPSDErrNoMemory;
    }
  }

  uint64_t pos = 0;
  if (mode == kPSDCreateAPP13Segment) {
    out[0] = 0xFF;
    out[1] = 0xED;
    // The length field counts itself but not the two marker bytes: a total of 78 is stored as 76.
    EXIFPutUShort(out + 2, static_cast<uint16_t>(total - 2), true);
    // The 14 bytes take in the terminating zero, which belongs to the signature.
    std::memcpy(out + 4, "Photoshop 3.0", 14);
    pos = kAPP13HeaderSize;
  }
  if (withIIM) pos += WriteBlock(out + pos, kPSResIPTC, iim, iimLength);
  PSDWriteResourceHeader(kPSResResolutionInfo, 16, out + pos);
  PSDSetResolutionInfo(out + pos + kBlockHeaderSize, resolutionUnit, resolution);
  pos += kBlockHeaderSize + 16;
  const uint8_t flag = copyrightFlag == 1 ? 1 : 0;
  if (withFlag) pos += WriteBlock(out + pos, kPSResCopyrightFlag, &flag, 1);
  if (withICC) pos += WriteBlock(out + pos, kPSResICCProfile, iccData, iccLength);
  if (withEXIF) pos += WriteBlock(out + pos, kPSResEXIF1, exifData, exifLength);

  if (mode != kPSDCreateIntoBuffer) *outBuffer = out;
  *size = static_cast<uint32_t>(pos);
  return 0;
}

int PSDCreateResources(KIVPrefs* prefs, void* /*unused*/, IPTCRec* iptc, const void* iccData,
                       uint32_t iccLength, const void* exifData, uint32_t exifLength, int mode,
                       void** outBuffer, uint32_t* size, int copyrightFlag) {
  // Declared outside the try so that the handler can free it.
  uint8_t* packed = nullptr;
  try {
    if (mode < kPSDCreateAPP13Segment || mode > kPSDCreateWithICCAndEXIF) {
      if (outBuffer) *outBuffer = nullptr;
      if (size) *size = 0;
      return kPSDErrBadArgument;
    }
    // Without a record there is nothing to build unless mode 3 brings ICC or EXIF data. This
    // return leaves *outBuffer and *size as they were.
    if (!iptc && (mode != kPSDCreateWithICCAndEXIF || (!iccData && !exifData))) return 0;
    const KIVPrefs defaults;
    const KIVPrefs& p = prefs ? *prefs : defaults;
    const IPTCCodingPrefs coding = IPTCCodingFromKIVPrefs(p);
    uint32_t packedLength = 0;
    int err = IPTCPackRecToBinary(&coding, iptc, &packed, &packedLength, false);
    if (err == 0) {
      std::string notice;
      const bool copyrighted =
          IPTCGetDataSet(iptc, kIPTCCopyrightNotice, 0, false, notice) && !notice.empty();
      err = PSDCreateResourcesWithFlag(packed, packedLength,
                                       copyrightFlag == kPSDFlagFromNotice ? (copyrighted ? 1 : 0) : copyrightFlag,
                                       p.resolutionUnit,
                                      p.saveAsResolution, iccData, iccLength, exifData,
                                      exifLength, mode, outBuffer, size);
    } else {
      if (outBuffer && mode != kPSDCreateIntoBuffer) *outBuffer = nullptr;
      if (size) *size = 0;
    }
    // The output holds its own copy of the IIM by now, so the packed bytes are freed whether or
    // not the build succeeded.
    std::free(packed);
    return err;
  } catch (...) {
    std::free(packed);
    SKLog("Unexpected exception in PSDCreateResources()");
    if (outBuffer && mode != kPSDCreateIntoBuffer) *outBuffer = nullptr;
    if (size) *size = 0;
    return kPSDErrException;
  }
}

size_t RemovePSResources(void* buffer, size_t length, bool removeExif, bool removeIPTC,
                         bool removeXMP, bool removeICC) {
  if (!buffer || length < 13) return length;
  auto* b = static_cast<uint8_t*>(buffer);
  size_t pos = 0;
  while (pos + 12 < length) {
    if (std::memcmp(b + pos, "8BIM", 4) != 0) break;
    const uint16_t id = EXIFGetUShort(b + pos + 4, true);
    // Length byte plus name, made even: the same rounding as in EXIFParsePhotoshopResources.
    const uint64_t nameField = Even(uint64_t(b[pos + 6]) + 1);
    const uint64_t sizePos = pos + 6 + nameField;
    if (sizePos + 4 > length) break;
    const uint64_t dataSize = EXIFGetULong(b + sizePos, true);
    // Kept in 64 bits, so a damaged size close to 4 GB fails the bounds test below instead of
    // wrapping to a small step.
    uint64_t full = 10 + nameField + Even(dataSize);
    // The last block may lack its pad byte.
    if (pos + full == length + 1 && (dataSize & 1)) full -= 1;
    if (pos + full > length) break;
    const bool cut = ((id == kPSResEXIF1 || id == kPSResEXIF3) && removeExif) ||
                     (id == kPSResIPTC && removeIPTC) || (id == kPSResXMP && removeXMP) ||
                     (id == kPSResICCProfile && removeICC);
    if (cut) {
      // The rest slides down over the cut block, so `pos` stays: the next block now starts there.
      // With length 40 and a 14-byte block at 0, 26 bytes move and the length becomes 26.
      std::memmove(b + pos, b + pos + full, length - pos - full);
      length -= full;
    } else {
      pos += full;
    }
  }
  return length;
}
