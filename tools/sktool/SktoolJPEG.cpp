/*
 * Walks the segments at the head of a JPEG held in memory, checking each length against the buffer
 * before a callback sees the body; a callback that stops the walk still yields success.
 */
#include "SktoolJPEG.h"

namespace sktool {

bool WalkJPEGSegments(const std::string& file,
                      const std::function<bool(uint8_t marker, const char* body, uint64_t size)>& visit,
                      std::string& error) {
  const auto* p = reinterpret_cast<const unsigned char*>(file.data());
  const uint64_t size = file.size();
  if (size < 4 || p[0] != 0xFF || p[1] != 0xD8) {
    error = "not a JPEG file";
    return false;
  }
  uint64_t pos = 2;
  while (pos + 4 <= size) {
    if (p[pos] != 0xFF) {
      error = "damaged JPEG marker at offset " + std::to_string(pos);
      return false;
    }
    uint8_t marker = p[pos + 1];
    if (marker == 0xFF) {
      // Repeated 0xFF bytes are padding before a marker, so step one byte.
      ++pos;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) break;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      pos += 2;
      continue;
    }
    // The length is big-endian and counts its own two bytes: 00 10 is 16, a body of 14, and pos
    // moves 18.
    uint64_t length = (uint64_t(p[pos + 2]) << 8) | p[pos + 3];
    if (length < 2 || pos + 2 + length > size) {
      error = "JPEG segment runs past the end of the file";
      return false;
    }
    if (!visit(marker, reinterpret_cast<const char*>(p + pos + 4), length - 2)) return true;
    pos += 2 + length;
  }
  return true;
}

}  // namespace sktool
