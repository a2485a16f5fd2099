// The XMP packet a movie keeps for itself: an MP4's top-level 'uuid' box of the XMP
// UUID, or a QuickTime movie's moov/udta/XMP_ box. Read only; movies take their
// edits in a sidecar, which starts from this packet.
#pragma once

#include <cstdint>
#include <functional>

#include "Records/KIVImageInfo.h"

class VTFILE;

// Reads `n` bytes at `pos` into `out`; false when they are not all there.
using KIVMovieRead = std::function<bool(uint64_t pos, uint8_t* out, uint32_t n)>;

// One box: its header at `start`, its contents from `body` to `end`.
struct KIVMovieBox {
  uint64_t start = 0, body = 0, end = 0;
  uint32_t type = 0;
};

// The box at `pos` inside [pos, limit) (a size of 0 runs to `limit`, 1 takes the
// 64-bit size after the type); false when its header or size does not fit.
bool KIVReadMovieBox(const KIVMovieRead& read, uint64_t pos, uint64_t limit, KIVMovieBox* box);

// The place of the packet's bytes in a file of `size` bytes; false when the boxes
// hold none or end inside the one that would.
bool KIVFindMovieXMP(const KIVMovieRead& read, uint64_t size, uint64_t* offset, uint32_t* length);

// The movie's own packet (malloc'ed): kKIVOK with the bytes, kKIVBadFormat when it
// has none, kKIVFileError when it cannot be read.
int KIVMovieLoadXMPPacket(KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file);
