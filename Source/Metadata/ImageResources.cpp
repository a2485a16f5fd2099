// Reading Photoshop resource blocks and Leaf catalogs into the image-info record.
#include "Metadata/ImageResources.h"
#include "Metadata/JPEGFrameSize.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Records/KIVRegistry.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFParser.h"

namespace {

constexpr uint32_t kTypeJPEG = KIVFourCC("JPEG");
constexpr uint32_t kTypePSD = KIVFourCC("APSD");

// A PSD's EXIF resource may point at resources again; nesting deeper than this is
// a loop in a damaged file.
constexpr int kMaxResourceNesting = 2;
// The count lives outside the calls because a walk can be entered again through EXIFParseExifIFD.
// Being thread_local, it keeps walks on other threads from counting against each other.
thread_local int tResourceNesting = 0;

// Ties the count to a scope, so that an early return or an exception lowers it too; a missed
// decrement would leave the thread refusing later walks.
struct NestingGuard {
  NestingGuard() { ++tResourceNesting; }
  ~NestingGuard() { --tResourceNesting; }
};

// Reads the resource as a small TIFF whose offsets count from `dataPos`. The pass over IFD0 also
// fetches the offset of the Exif IFD, which the second pass reads with the same base and byte
// order. A block under 8 bytes or a failed read leaves the record alone.
void ParseEXIFResource(KIVPrefs* prefs, VTFILE* file, uint64_t dataPos, uint32_t size,
                       KIVImageInfoRec* record) {
  uint8_t head[8];
  if (size < 8 || EXIFReadAt(file, dataPos, head, 8)) return;
  const bool be = head[0] == 'M';
  const uint32_t ifd0 = EXIFGetULong(head + 4, be);
  uint32_t exifIFD = 0;
  if (EXIFParseExifIFD(prefs, file, dataPos, ifd0, be, record, &exifIFD, nullptr, false,
                       false) == 0 &&
      exifIFD)
    EXIFParseExifIFD(prefs, file, dataPos, exifIFD, be, record, nullptr, nullptr, false, false);
}

}  // namespace

void EXIFParsePhotoshopResources(KIVPrefs* prefs, VTFILE* file, uint64_t start, uint64_t end,
                                 KIVImageInfoRec* record) {
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(record);
  // Tested before the guard counts this walk, so depths 0 and 1 run and a third level returns at
  // once.
  if (!local || !file || tResourceNesting >= kMaxResourceNesting) return;
  NestingGuard guard;
  try {
    const uint32_t type = record->typeCode;
    const bool psd = type == kTypePSD;
    const int64_t fileSize = EXIFGetFileSize(file, record);
    uint64_t pos = start;
    // 12 bytes is the smallest block: signature 4, id 2, empty name 2, size 4. `end` bounds only
    // where a block starts; its data is checked against the file size.
    while (pos < end && int64_t(pos) + 12 <= fileSize) {
      uint8_t head[64] = {};
      const uint32_t headSize = static_cast<uint32_t>(std::min<int64_t>(64, fileSize - int64_t(pos)));
      if (EXIFReadAt(file, pos, head, headSize)) break;
      if (std::memcmp(head, "8BIM", 4) != 0) break;
      const uint16_t id = EXIFGetUShort(head + 4, true);
      // The name is a length byte plus its characters, padded to an even count: length 0 takes 2
      // bytes, 3 takes 4, and 4 takes 6.
      const uint32_t nameField = (uint32_t(head[6]) + 2) & ~1u;
      uint32_t size = 0;
      // Names up to 53 bytes leave the size inside the 64 bytes already read (6 + 54 + 4); a
      // longer one, or a short read near the end of the file, may cost a second read.
      if (6 + nameField + 4 <= headSize) {
        size = EXIFGetULong(head + 6 + nameField, true);
      } else if (EXIFReadULongAt(file, pos + 6 + nameField, true, &size)) {
        break;
      }
      const uint64_t dataPos = pos + 10 + nameField;
      // A block that claims more than the file holds ends the walk.
      if (int64_t(dataPos) + int64_t(size) > fileSize) break;

      if (size != 0) {
        // A break inside a case leaves only the switch, so a refused block is still stepped over
        // and the walk goes on.
        switch (id) {
          case kPSResResolutionInfo: {
            uint8_t info[16];
            // A shorter block is not written into: 16 bytes would run into the next.
            if (size < 16 || EXIFReadAt(file, dataPos, info, 16)) break;
            local->photoshopResolutionDataPos = static_cast<uint32_t>(dataPos);
            local->photoshopResolutionBlockPos = static_cast<uint32_t>(pos);
            const uint16_t unit = EXIFGetUShort(info + 4, true);
            // The value is 16.16 fixed point per inch, and the shift drops the fraction. Unit 2
            // turns it into a whole number per centimetre: 300 gives 118.11, kept as 118.
            int resolution = static_cast<int>(EXIFGetULong(info, true) >> 16);
            if (unit == 2) resolution = static_cast<int>(resolution * 0.3937007874015748 + 0.5);
            record->resolutionUnit = static_cast<int16_t>(unit);
            record->resolution = static_cast<int16_t>(std::min(resolution, 32767));
            record->resolutionStated = resolution > 0 && (unit == 1 || unit == 2);
            break;
          }
          case kPSResIPTC: {
            // Outside JPEG and PSD an offset already in the record wins. In those two the last
            // block wins, unless the preference asks for the first and that one has a length.
            if (local->iptcOffset && type != kTypeJPEG && !psd) break;
            if (prefs && prefs->readFirstIPTCRecordIfMultiple && local->iptcOffset &&
                local->iptcLength)
              break;
            local->iptcResourceOffset = static_cast<uint32_t>(pos);
            local->iptcResourceHeaderSize = static_cast<uint16_t>(10 + nameField);
            local->iptcOffset = local->iptcDataOffset = static_cast<uint32_t>(dataPos);
            local->iptcLength = local->iptcDataLength = size;
            break;
          }
          case kPSResCopyrightFlag:
            local->copyrightFlagOffset = static_cast<uint32_t>(dataPos);
            break;
          case kPSResThumbnail: {
            uint8_t info[28];
            // The first thumbnail found is kept. The size test must precede the read, and it also
            // keeps `size - 28` below from wrapping.
            if (local->thumbJPEGOffset || size < 28 || EXIFReadAt(file, dataPos, info, 28)) break;
            const uint32_t w = EXIFGetULong(info + 4, true), h = EXIFGetULong(info + 8, true);
            if (w == 64 && h == 64) break;
            const uint32_t compressed = EXIFGetULong(info + 20, true);
            if (compressed > size - 28 || w > 32767 || h > 32767) break;
            local->thumbJPEGLength = compressed;
            local->thumbJPEGOffset = static_cast<uint32_t>(dataPos + 28);
            local->thumbWidth = static_cast<int16_t>(w);
            local->thumbHeight = static_cast<int16_t>(h);
            break;
          }
          case kPSResICCProfile:
            if (!psd) break;
            record->profileKind = 1;
            local->iccResourceOffset = static_cast<uint32_t>(pos);
            local->iccOffset = static_cast<uint32_t>(dataPos);
            local->iccLength = size;
            local->hasICCEntry = 1;
            break;
          case kPSResEXIF1:
          case kPSResEXIF3:
            if (psd) ParseEXIFResource(prefs, file, dataPos, size, record);
            break;
          case kPSResXMP:
            if (!psd) break;
            local->xmpResourceOffset = static_cast<uint32_t>(pos);
            local->xmpOffset = static_cast<uint32_t>(dataPos);
            local->xmpLength = size;
            break;
          case kPSResMaskedIPTC:
            local->maskedIPTCResourceOffset = static_cast<uint32_t>(pos);
            break;
          case kPSResMaskedICC:
            if (psd) local->maskedICCResourceOffset = static_cast<uint32_t>(pos);
            break;
          case kPSResMaskedXMP:
            local->maskedXMPResourceOffset = static_cast<uint32_t>(pos);
            break;
          default:
            break;
        }
      }
      // Data is padded to an even length: a block at 100 with an empty name and 5 bytes of data
      // has its data at 112 and the next block at 118.
      pos = dataPos + size + (size & 1);
    }
  } catch (...) {
    SKLog("Unexpected exception in EXIFParsePhotoshopResources()");
  }
}

int EXIFParseLeafCatalog(VTFILE* file, uint64_t offset, uint32_t size, KIVImageInfoRec* record) {
  try {
    KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(record);
    if (!local) return kPSDErrBadArgument;
    if (!file) return 0;
    // The tag's count is only a claim: never allocate more than the file holds.
    const int64_t fileSize = EXIFGetFileSize(file, record);
    if (int64_t(offset) >= fileSize) return 0;
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(size, fileSize - int64_t(offset)));
    static const char kKey[] = "JPEG_preview_data";
    constexpr uint32_t kKeyLength = sizeof(kKey) - 1;
    if (n < 44) return 0;
    std::vector<uint8_t> bytes;
    try {
      bytes.resize(n);
    } catch (const std::bad_alloc&) {
      return kPSDErrNoMemory;
    }
    if (EXIFReadAt(file, offset, bytes.data(), n)) return 0;
    // The key may begin at any byte. 44 bytes must remain because the length field sits 40 bytes
    // after the key's start and the JPEG 44; the sum is taken in 64 bits so that it cannot wrap.
    for (uint32_t i = 0; uint64_t(i) + 44 <= n; ++i) {
      if (std::memcmp(bytes.data() + i, kKey, kKeyLength) != 0) continue;
      local->thumbJPEGLengthPos = static_cast<uint32_t>(offset + i + 40);
      // The length follows the record's byte order, unlike the resource blocks, which are
      // big-endian.
      local->thumbJPEGLength = EXIFGetULong(bytes.data() + i + 40, local->bigEndian);
      local->thumbJPEGOffset = static_cast<uint32_t>(offset + i + 44);
      uint16_t w = 0, h = 0;
      // If measuring fails, the preview's position and length stay recorded and only width and
      // height are left as they were.
      if (KIVBasicJPEGGetSize(file, local->thumbJPEGOffset, &w, &h) == 0) {
        local->thumbWidth = static_cast<int16_t>(std::min<uint16_t>(w, 32767));
        local->thumbHeight = static_cast<int16_t>(std::min<uint16_t>(h, 32767));
      }
      break;
    }
    return 0;
  } catch (...) {
    SKLog("Unexpected exception in EXIFParseLeafCatalog()");
    return kPSDErrException;
  }
}
