/*
 * Finds a movie's XMP packet by hopping from box header to box header, then loads it.
 * KIVMovieLoadXMPPacket measures the file and wraps its handle in a read callback; KIVFindMovieXMP
 * walks the boxes through that callback and gives back only an offset and a length, which the
 * loader then reads in one go. Box contents are skipped apart from uuid ids, so large media data
 * costs nothing. The first matching box in file order settles the result.
 */
#include "KIV/Formats/KIVMovieXMP.h"

#include <cstdlib>
#include <cstring>

#include "Foundation/VTFileIO.h"
#include "KIV/KIVStatusText.h"

namespace {

constexpr uint8_t kXMPUUID[16] = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
                                  0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};
// No packet a movie carries comes near this; a larger count is damage.
constexpr uint64_t kMaxPacket = 64ull << 20;
// A damaged file can chain empty boxes without end.
constexpr int kMaxBoxes = 100000;

uint32_t BE32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

using Box = KIVMovieBox;

bool ReadBox(const KIVMovieRead& read, uint64_t pos, uint64_t limit, Box* box) {
  return KIVReadMovieBox(read, pos, limit, box);
}

bool Take(uint64_t from, uint64_t to, uint64_t* offset, uint32_t* length) {
  // An empty range is refused, so a found packet has at least one byte; the cap also keeps the
  // length within 32 bits.
  if (to <= from || to - from > kMaxPacket) return false;
  *offset = from;
  *length = uint32_t(to - from);
  return true;
}

constexpr uint32_t FourCC(const char (&s)[5]) { return KIVFourCC(s); }

}  // namespace

bool KIVReadMovieBox(const KIVMovieRead& read, uint64_t pos, uint64_t limit, KIVMovieBox* box) {
  uint8_t h[16];
  if (!box || pos > limit || limit - pos < 8 || !read(pos, h, 8)) return false;
  uint64_t size = BE32(h);
  box->type = BE32(h + 4);
  box->start = pos;
  box->body = pos + 8;
  if (size == 1) {
    if (limit - pos < 16 || !read(pos + 8, h + 8, 8)) return false;
    size = (uint64_t(BE32(h + 8)) << 32) | BE32(h + 12);
    box->body = pos + 16;
  } else if (size == 0) {
    size = limit - pos;  // to the end of its container
  }
  // A size must cover its own header: a stated 4 fails against 8. So `end` lies at least 8 bytes
  // past `pos`, and a walk that continues from `end` moves forward.
  if (size < box->body - pos || size > limit - pos) return false;
  box->end = pos + size;
  return true;
}

bool KIVFindMovieXMP(const KIVMovieRead& read, uint64_t size, uint64_t* offset, uint32_t* length) {
  if (!offset || !length) return false;
  int boxes = 0;
  Box top;
  // One counter serves all three nested loops, so the limit holds for the whole search and not per
  // level.
  for (uint64_t pos = 0; pos < size && ++boxes < kMaxBoxes; pos = top.end) {
    if (!ReadBox(read, pos, size, &top)) return false;
    if (top.type == FourCC("uuid")) {
      uint8_t id[16];
      if (top.body + 16 <= top.end && read(top.body, id, 16) && std::memcmp(id, kXMPUUID, 16) == 0)
        return Take(top.body + 16, top.end, offset, length);
    } else if (top.type == FourCC("moov")) {
      Box child;
      for (uint64_t c = top.body; c < top.end && ++boxes < kMaxBoxes; c = child.end) {
        // Damage in here ends only this level: top.end is already known, so a later top-level uuid
        // box can still be found.
        if (!ReadBox(read, c, top.end, &child)) break;
        if (child.type != FourCC("udta")) continue;
        Box item;
        for (uint64_t u = child.body; u < child.end && ++boxes < kMaxBoxes; u = item.end) {
          if (!ReadBox(read, u, child.end, &item)) break;
          if (item.type == FourCC("XMP_")) return Take(item.body, item.end, offset, length);
        }
      }
    }
    if (top.end <= pos) return false;
  }
  return false;
}

int KIVMovieLoadXMPPacket(KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file) {
  if (!rec || !data || !length) return kKIVBadArgument;
  *data = nullptr;
  *length = 0;
  // A handle passed in stays open for its owner, with its position moved; only one opened here is
  // closed below.
  VTFILE* f = file ? file : vtfopen(rec->GetFullPath().c_str(), "rb");
  if (!f) return kKIVFileError;
  int64_t size = 0;
  const bool sized = vtfseek(f, 0, SEEK_END) && vtftell(f, &size) && size > 0;
  auto read = [f](uint64_t pos, uint8_t* out, uint32_t n) {
    uint32_t got = 0;
    return vtfseek(f, int64_t(pos), SEEK_SET) && vtfread(f, out, n, &got) && got == n;
  };
  uint64_t at = 0;
  uint32_t n = 0;
  int status = kKIVBadFormat;
  if (!sized) {
    status = kKIVFileError;
  } else if (KIVFindMovieXMP(read, uint64_t(size), &at, &n)) {
    // On success the caller owns this block and must free it.
    auto* block = static_cast<uint8_t*>(std::malloc(n));
    if (!block) {
      status = kKIVOutOfMemory;
    } else if (!read(at, block, n)) {
      std::free(block);
      status = kKIVFileError;
    } else {
      *data = block;
      *length = n;
      status = kKIVOK;
    }
  }
  if (!file) vtfclose(f);
  return status;
}
