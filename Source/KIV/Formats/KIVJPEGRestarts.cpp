#include "KIV/Formats/KIVJPEGRestarts.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t BigEndian16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

// The frame and scan headers; false on anything but one interleaved baseline scan of
// every component with a restart interval.
bool ReadRestartHeaders(const uint8_t* data, size_t length, KIVJPEGRestartLayout* L) {
  if (length < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  size_t p = 2;
  bool frame = false;
  uint32_t maxH = 1, maxV = 1, sampling[4][2] = {};
  while (true) {
    if (p >= length || data[p] != 0xFF) return false;
    while (p < length && data[p] == 0xFF) ++p;  // fill bytes
    if (p >= length) return false;
    const uint8_t marker = data[p++];
    // Markers without a length before the scan: none belongs there.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) return false;
    if (p + 2 > length) return false;
    const size_t segment = BigEndian16(data + p);
    if (segment < 2 || segment > length - p) return false;
    const uint8_t* s = data + p + 2;
    const size_t n = segment - 2;
    if (marker == 0xC0 || marker == 0xC1) {
      if (frame || n < 6) return false;
      frame = true;
      L->height = BigEndian16(s + 1);
      L->width = BigEndian16(s + 3);
      L->components = s[5];
      L->heightOffset = p + 3;
      if (s[0] != 8 || L->width == 0 || L->height == 0) return false;
      if ((L->components != 1 && L->components != 3) || n != 6 + 3 * size_t(L->components)) return false;
      for (uint32_t c = 0; c < L->components; ++c) {
        const uint32_t h = s[7 + 3 * c] >> 4, v = s[7 + 3 * c] & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4) return false;
        sampling[c][0] = h;
        sampling[c][1] = v;
        maxH = std::max(maxH, h);
        maxV = std::max(maxV, v);
      }
    } else if ((marker >= 0xC2 && marker <= 0xCF && marker != 0xC4) || marker == 0xDC) {
      return false;  // progressive, lossless, arithmetic, hierarchical, or a height to come
    } else if (marker == 0xDD) {
      if (n != 2) return false;
      L->interval = BigEndian16(s);
    } else if (marker == 0xDA) {
      if (!frame || n < 1 || s[0] != L->components || n != 4 + 2 * size_t(s[0])) return false;
      const uint8_t* tail = s + 1 + 2 * s[0];
      if (tail[0] != 0 || tail[1] != 63 || tail[2] != 0) return false;
      L->entropyStart = p + segment;
      break;
    }
    p += segment;
  }
  if (L->interval == 0) return false;
  if (L->components == 1) {
    // One component's MCU is one block whatever its sampling says; only 1x1 keeps
    // an MCU row one row of output blocks.
    if (sampling[0][0] != 1 || sampling[0][1] != 1) return false;
  }
  for (uint32_t c = 0; c < L->components; ++c)
    if (sampling[c][1] != maxV) L->verticallySubsampled = true;
  L->mcuWidth = 8 * maxH;
  L->mcuHeight = 8 * maxV;
  L->mcusPerRow = (L->width + L->mcuWidth - 1) / L->mcuWidth;
  L->mcuRows = (L->height + L->mcuHeight - 1) / L->mcuHeight;
  return true;
}

}  // namespace

bool KIVJPEGFindRestarts(const uint8_t* data, size_t length, KIVJPEGRestartLayout* layout) {
  if (!data || !layout) return false;
  KIVJPEGRestartLayout L;
  if (!ReadRestartHeaders(data, length, &L)) return false;
  const uint64_t mcus = uint64_t(L.mcusPerRow) * L.mcuRows;
  const uint64_t segments = (mcus + L.interval - 1) / L.interval;
  uint64_t segment = 0;  // the one whose bytes are being passed over
  size_t p = L.entropyStart;
  while (true) {
    const void* found = p < length ? std::memchr(data + p, 0xFF, length - p) : nullptr;
    if (!found) return false;  // no end of image
    p = static_cast<size_t>(static_cast<const uint8_t*>(found) - data);
    const size_t markerStart = p;
    while (p < length && data[p] == 0xFF) ++p;  // fill bytes before a marker
    if (p >= length) return false;
    const uint8_t marker = data[p++];
    if (marker == 0x00) continue;  // a stuffed data byte
    if (marker == 0xD9) {
      if (segment + 1 != segments) return false;
      L.entropyEnd = markerStart;
      break;
    }
    if (marker < 0xD0 || marker > 0xD7) return false;
    if (marker - 0xD0 != int(segment & 7) || segment + 1 >= segments) return false;
    ++segment;
    const uint64_t first = segment * L.interval;
    if (first % L.mcusPerRow == 0)
      L.cuts.push_back({uint32_t(first / L.mcusPerRow), uint32_t(segment), markerStart, p});
  }
  *layout = std::move(L);
  return true;
}
