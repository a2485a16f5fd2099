// Fuzz target of the walks that find an embedded image not kept as one run of the
// file (a FlashPix screen nail over APP2 segments, an XMP packet's base64 thumbnail),
// of the joining and decoding of what they find, and of the base64 decoder. The
// input is the file, read from memory.
#include <cstdint>
#include <cstring>
#include <vector>

#include "KIV/Formats/KIVEmbeddedImage.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// What a walk found is read back whole; its runs lie within the input.
void ReadBack(const KIVEmbeddedRead& read, size_t size, const KIVFoundEmbeddedJPEG& found) {
  Check(found.length > 0 && found.width > 0 && found.height > 0);
  for (const KIVEmbeddedRuns::Run& r : found.runs.runs) Check(uint64_t(r.offset) + r.length <= size);
  std::vector<uint8_t> bytes;
  Check(KIVJoinEmbeddedImage(read, size, found.offset, found.length, found.runs, &bytes));
  Check(bytes.size() == found.length && bytes[0] == 0xFF && bytes[1] == 0xD8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto read = [&](uint64_t pos, uint8_t* out, uint32_t n) {
    if (pos > size || n > size - pos) return false;
    std::memcpy(out, data + pos, n);
    return true;
  };
  // Each FlashPix contents list among the JPEG's segments.
  for (size_t p = 2; p + 4 <= size;) {
    if (data[p] != 0xFF || data[p + 1] < 0xE0 || data[p + 1] > 0xEF) break;
    const size_t length = (size_t(data[p + 2]) << 8) | data[p + 3];
    if (length < 2 || p + 2 + length > size) break;
    if (data[p + 1] == 0xE2 && length >= 9 && std::memcmp(data + p + 4, "FPXR\0", 5) == 0 && data[p + 10] == 1) {
      const std::vector<uint8_t> list(data + p, data + p + 2 + length);
      KIVFoundEmbeddedJPEG found;
      if (KIVFindFlashPixScreenNail(read, size, p, list, &found)) ReadBack(read, size, found);
    }
    p += 2 + length;
  }
  KIVFoundEmbeddedJPEG found;
  if (KIVFindXMPThumbnail(data, size, 0, &found)) ReadBack(read, size, found);
  // Runs of the input's own choosing: the first bytes say where.
  if (size >= 9) {
    KIVEmbeddedRuns form;
    form.base64 = data[0] & 1;
    for (size_t i = 1; i + 4 <= 9; i += 4)
      form.runs.push_back({uint32_t(data[i]) | uint32_t(data[i + 1]) << 8, uint32_t(data[i + 2]) | uint32_t(data[i + 3]) << 8});
    std::vector<uint8_t> bytes;
    const uint32_t length = form.runs[0].length + form.runs[1].length;
    if (KIVJoinEmbeddedImage(read, size, form.runs[0].offset, length, form, &bytes, data[0] >> 1))
      Check(bytes.size() <= length);
  }
  std::vector<uint8_t> decoded;
  if (KIVDecodeBase64Text(data, size, &decoded, 1024)) Check(decoded.size() <= 1024 && decoded.size() <= size);
  return 0;
}
