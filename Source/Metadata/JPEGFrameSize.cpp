/*
 * Finds the frame header of a JPEG by stepping from marker segment to marker segment after the
 * start of image, and takes height and width from it. The file and memory versions make the same
 * walk with the same two marker tests, and set their outputs only once a frame is found. They
 * differ when the data runs out: a read error in one, bad JPEG data in the other.
 */
#include "Metadata/JPEGFrameSize.h"

#include "Records/KIVStatus.h"
#include "Metadata/EXIFByteOrder.h"

namespace {

// Start of image. Minolta's cameras write their maker-note preview with a zero for
// the marker's first byte; the marker after it shows the JPEG all the same.
bool IsImageStart(const uint8_t* b, size_t available) {
  if (available < 2 || b[1] != 0xD8) return false;
  return b[0] == 0xFF || (b[0] == 0x00 && available >= 3 && b[2] == 0xFF);
}

// 0xC4, the Huffman tables, lies inside the range 0xC0-0xCF that the callers take for frames, so
// they must ask this first or a table would be read as a frame.
bool IsSkippableBeforeFrame(uint8_t code) {
  return (code >= 0xE0 && code <= 0xEF) || code == 0xFE || code == 0xDB || code == 0xDD || code == 0xC4;
}

}  // namespace

int KIVBasicJPEGGetSize(VTFILE* file, uint64_t offset, uint16_t* width, uint16_t* height) {
  if (!file || !width || !height) return kKIVBadArgument;
  uint8_t b[4];
  if (EXIFReadAt(file, offset, b, 3)) {
    if (EXIFReadAt(file, offset, b, 2)) return kKIVFileError;
    b[2] = 0;
  }
  if (!IsImageStart(b, 3)) return kKIVBadJPEGData;
  uint64_t pos = offset + 2;
  for (;;) {
    if (EXIFReadAt(file, pos, b, 4)) return kKIVFileError;
    if (b[0] != 0xFF) return kKIVBadJPEGData;
    const uint32_t length = (uint32_t(b[2]) << 8) | b[3];
    if (IsSkippableBeforeFrame(b[1])) {
      if (length < 2) return kKIVBadJPEGData;
      // The length counts itself but not the marker: 16 moves on by 18.
      pos += length + 2;
      continue;
    }
    if (b[1] < 0xC0 || b[1] > 0xCF) return kKIVBadJPEGData;
    // Marker, length and sample precision take 5 bytes; height and width follow, two bytes each.
    if (EXIFReadAt(file, pos + 5, b, 4)) return kKIVFileError;
    *height = EXIFGetUShort(b, true);
    *width = EXIFGetUShort(b + 2, true);
    return kKIVOK;
  }
}

int KIVBasicJPEGGetSizeFromMemory(const uint8_t* data, size_t length, uint16_t* width, uint16_t* height) {
  if (!data || !width || !height) return kKIVBadArgument;
  if (!IsImageStart(data, length)) return kKIVBadJPEGData;
  uint64_t pos = 2;
  for (;;) {
    if (pos + 4 > length || data[pos] != 0xFF) return kKIVBadJPEGData;
    const uint8_t code = data[pos + 1];
    const uint32_t segLength = (uint32_t(data[pos + 2]) << 8) | data[pos + 3];
    if (IsSkippableBeforeFrame(code)) {
      if (segLength < 2) return kKIVBadJPEGData;
      pos += segLength + 2;
      continue;
    }
    if (code < 0xC0 || code > 0xCF || pos + 9 > length) return kKIVBadJPEGData;
    *height = EXIFGetUShort(data + pos + 5, true);
    *width = EXIFGetUShort(data + pos + 7, true);
    return kKIVOK;
  }
}
