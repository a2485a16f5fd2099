#include "KIV/Formats/KIVJPEGEighth.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

namespace kiv_jpeg_eighth {

constexpr int kLookBits = 10;

// One Huffman table: the first kLookBits bits give a code of at most that length at
// once, longer codes take the canonical search as libjpeg does it.
struct Huffman {
  // DC: code length | size << 5. AC: code and value bits | coefficients passed << 5
  // (64 for an end of block). 0: a longer code, or none.
  uint16_t fast[1 << kLookBits] = {};
  // AC: code length | symbol << 5, for the blocks whose coefficients are wanted.
  uint16_t symbols[1 << kLookBits] = {};
  int32_t maxcode[18] = {};
  int32_t valoffset[17] = {};
  uint8_t values[256] = {};
  bool defined = false;
};

namespace {

// Block starts a share records for the one before to meet, and the most blocks the
// one before decodes past its end looking for them.
constexpr size_t kRecords = 4096;
// Bytes past its end a share reads for that.
constexpr size_t kOverrunBytes = 128 * 1024;
// Zero bytes after a share's data: a block reads at most 64 codes of 31 bits.
constexpr size_t kPadding = 512;

uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

// The zigzag order's positions in the block, and 63 for the 16 a bad run may reach
// past it, as the library writes them.
constexpr uint8_t kNatural[80] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,
    6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
    39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

bool BuildHuffman(const uint8_t counts[16], const uint8_t* values, size_t valueCount, bool dc, Huffman* h) {
  uint8_t sizes[257];
  int32_t codes[256];
  size_t n = 0;
  for (int l = 1; l <= 16; ++l)
    for (int i = 0; i < counts[l - 1]; ++i) {
      if (n >= 256) return false;
      sizes[n++] = uint8_t(l);
    }
  sizes[n] = 0;
  if (n != valueCount) return false;
  int32_t code = 0;
  int size = sizes[0];
  for (size_t p = 0; sizes[p];) {
    while (sizes[p] == size) codes[p++] = code++;
    if (code >= (int32_t(1) << size)) return false;  // the code space overflowed
    code <<= 1;
    ++size;
  }
  size_t p = 0;
  for (int l = 1; l <= 16; ++l) {
    if (counts[l - 1]) {
      h->valoffset[l] = int32_t(p) - codes[p];
      p += counts[l - 1];
      h->maxcode[l] = codes[p - 1];
    } else {
      h->maxcode[l] = -1;
    }
  }
  h->maxcode[17] = INT32_MAX;
  std::memcpy(h->values, values, n);
  for (size_t i = 0; i < n; ++i)
    if (dc && values[i] > 15) return false;  // libjpeg refuses the table
  for (uint32_t bits = 0; bits < (1u << kLookBits); ++bits) {
    h->fast[bits] = 0;
    h->symbols[bits] = 0;
    for (int l = 1; l <= kLookBits; ++l) {
      const int32_t c = int32_t(bits >> (kLookBits - l));
      if (c > h->maxcode[l]) continue;
      const uint8_t sym = h->values[(c + h->valoffset[l]) & 0xFF];
      const int s = sym & 15, r = sym >> 4;
      h->symbols[bits] = uint16_t(l | sym << 5);
      if (dc) h->fast[bits] = uint16_t(l | sym << 5);
      else if (s) h->fast[bits] = uint16_t((l + s) | (r + 1) << 5);
      else h->fast[bits] = uint16_t(l | (r == 15 ? 16 : 64) << 5);
      break;
    }
  }
  h->defined = true;
  return true;
}

// The symbol of a code longer than kLookBits at the top of `bits`, and its length;
// length 0 for a bad code.
inline uint32_t SlowSymbol(const Huffman& h, uint64_t bits, int* length) {
  for (int l = kLookBits + 1; l <= 16; ++l) {
    const int32_t c = int32_t(bits >> (64 - l));
    if (c <= h.maxcode[l]) {
      *length = l;
      return h.values[(c + h.valoffset[l]) & 0xFF];
    }
  }
  *length = 0;
  return 0;
}

inline uint64_t Peek(const uint8_t* bytes, uint64_t bit) {
  uint64_t w;
  std::memcpy(&w, bytes + (bit >> 3), 8);
  return __builtin_bswap64(w) << (bit & 7);
}

struct BlockStart {
  uint64_t bit = 0;
  uint32_t block = 0;  // within the MCU
};

// What a block scaled at 2x2 needs of its AC coefficients, in the library's 2x2 IDCT:
// the first pass's column 0 less the DC's part (exactly 4 x the dequantised DC), and
// each row's odd part of the second pass.
struct ScaledBlock {
  int64_t even[2];
  int64_t odd[2];
};

// libjpeg's 2x2 IDCT constants (13 fraction bits).
constexpr int64_t kFix0720959822 = 5906, kFix0850430095 = 6967, kFix1272758580 = 10426, kFix3624509785 = 29692;

inline int64_t OddPart(int64_t z7, int64_t z5, int64_t z3, int64_t z1) {
  return z7 * -kFix0720959822 + z5 * kFix0850430095 + z3 * -kFix1272758580 + z1 * kFix3624509785;
}

// The magnitude the library's SIMD 2x2 IDCT holds in 16 bits, its sums in 32, as its
// C code does: beyond it (never in a photo) the two may differ, and the file is the
// library's.
constexpr int64_t kMostScaled = 16383;

// Decodes a block's AC coefficients from `*bit` (the DC read) and its 2x2 parts;
// false on a bad code or a value past kMostScaled.
bool DecodeScaledAC(const Huffman& ac, const uint8_t* bytes, uint64_t* bit, const int16_t* quant, ScaledBlock* out) {
  int32_t coef[64] = {};
  uint64_t at = *bit;
  for (int k = 1; k < 64; ++k) {
    const uint64_t w = Peek(bytes, at);
    const uint32_t e = ac.symbols[w >> (64 - kLookBits)];
    int length;
    uint32_t sym;
    if (e) {
      length = int(e & 31);
      sym = e >> 5;
    } else {
      sym = SlowSymbol(ac, w, &length);
      if (length == 0) return false;
    }
    const int s = int(sym & 15), r = int(sym >> 4);
    if (s) {
      k += r;
      const int32_t v = int32_t((w << length) >> (64 - s));
      coef[kNatural[k]] = v < (int32_t(1) << (s - 1)) ? v - (int32_t(1) << s) + 1 : v;
      at += uint64_t(length + s);
    } else {
      at += uint64_t(length);
      if (r != 15) break;
      k += 15;
    }
  }
  *bit = at;
  bool within = true;
  auto dq = [&](int i) {
    const int64_t v = int64_t(int32_t(int16_t(coef[i])) * quant[i]);
    within = within && v >= -kMostScaled && v <= kMostScaled;
    return v;
  };
  auto descale13 = [](int64_t x) { return (x + (int64_t(1) << 12)) >> 13; };
  // The first pass over columns 0, 1, 3, 5, 7 (the others count for nothing at 2x2).
  int32_t ws[2][8] = {};
  const int64_t odd0 = OddPart(dq(56), dq(40), dq(24), dq(8));
  out->even[0] = descale13(odd0);
  out->even[1] = descale13(-odd0);
  for (int c : {1, 3, 5, 7}) {
    const int64_t even = dq(c) << 15;
    const int64_t odd = OddPart(dq(56 + c), dq(40 + c), dq(24 + c), dq(8 + c));
    ws[0][c] = int32_t(descale13(even + odd));
    ws[1][c] = int32_t(descale13(even - odd));
    for (int r = 0; r < 2; ++r) within = within && ws[r][c] >= -kMostScaled && ws[r][c] <= kMostScaled;
  }
  if (!within) return false;
  for (int r = 0; r < 2; ++r) out->odd[r] = OddPart(ws[r][7], ws[r][5], ws[r][3], ws[r][1]);
  return true;
}

}  // namespace
}  // namespace kiv_jpeg_eighth

struct KIVJPEGEighth::Frame {
  const uint8_t* data = nullptr;
  size_t length = 0;
  uint32_t width = 0, height = 0;
  int components = 0;
  uint32_t maxH = 1, maxV = 1;
  struct Component {
    uint32_t h = 1, v = 1;
    int16_t quant = 0;  // of the DC, as the library's 16-bit multiplier holds it
    int16_t quantAll[64] = {};  // in natural order, where the AC coefficients count
    int dc = 0, ac = 0;
    // Samples a block gives each way: 2 where libjpeg scales the component by its
    // IDCT at 2x2 rather than upsample it (a chroma of half the size both ways).
    uint32_t scale = 1;
    uint32_t planeWidth = 0, planeHeight = 0;
  } comp[3];
  uint32_t mcusPerRow = 0, mcuRows = 0;
  uint32_t blocksPerMCU = 0;
  uint8_t blockComp[10] = {};
  uint8_t blockX[10] = {}, blockY[10] = {};
  bool blockScaled[10] = {};
  uint8_t scaledBefore[10] = {};  // blocks of the MCU before that one that are scaled
  uint32_t scaledPerMCU = 0;
  kiv_jpeg_eighth::Huffman dcTables[4], acTables[4];
  size_t entropyStart = 0;
  uint64_t totalBlocks = 0;
  uint32_t interval = 0;  // MCUs of a restart segment, 0 without restart markers
};

namespace kiv_jpeg_eighth {
namespace {

using Frame = KIVJPEGEighth::Frame;

bool ReadHeaders(const uint8_t* data, size_t length, Frame* F) {
  if (length < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  size_t p = 2;
  bool frame = false;
  uint8_t ids[3] = {}, quantTable[3] = {};
  bool quantDefined[4] = {};
  uint16_t quantValues[4][64] = {};
  int scanOrder[3] = {0, 1, 2};
  bool jfif = false;
  int adobeTransform = -1;
  while (true) {
    if (p >= length || data[p] != 0xFF) return false;
    while (p < length && data[p] == 0xFF) ++p;
    if (p >= length) return false;
    const uint8_t marker = data[p++];
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) return false;
    if (p + 2 > length) return false;
    const size_t segment = Read16(data + p);
    if (segment < 2 || segment > length - p) return false;
    const uint8_t* s = data + p + 2;
    const size_t n = segment - 2;
    if (marker == 0xC0 || marker == 0xC1) {
      if (frame || n < 6) return false;
      frame = true;
      F->height = Read16(s + 1);
      F->width = Read16(s + 3);
      F->components = s[5];
      if (s[0] != 8 || F->width == 0 || F->height == 0) return false;
      if ((F->components != 1 && F->components != 3) || n != 6 + 3 * size_t(F->components)) return false;
      for (int c = 0; c < F->components; ++c) {
        ids[c] = s[6 + 3 * c];
        F->comp[c].h = s[7 + 3 * c] >> 4;
        F->comp[c].v = s[7 + 3 * c] & 15;
        quantTable[c] = s[8 + 3 * c];
        if (F->comp[c].h < 1 || F->comp[c].h > 4 || F->comp[c].v < 1 || F->comp[c].v > 4 || quantTable[c] > 3)
          return false;
        for (int d = 0; d < c; ++d)
          if (ids[d] == ids[c]) return false;
      }
    } else if ((marker >= 0xC2 && marker <= 0xCF && marker != 0xC4) || marker == 0xDC) {
      return false;  // progressive, lossless, arithmetic, hierarchical, or a height to come
    } else if (marker == 0xDD) {
      if (n != 2) return false;
      F->interval = Read16(s);
    } else if (marker == 0xE0) {
      if (n >= 14 && std::memcmp(s, "JFIF", 5) == 0) jfif = true;
    } else if (marker == 0xEE) {
      if (n >= 12 && std::memcmp(s, "Adobe", 5) == 0) adobeTransform = s[11];
    } else if (marker == 0xDB) {
      for (size_t q = 0; q < n;) {
        const int precision = s[q] >> 4, id = s[q] & 15;
        const size_t bytes = precision ? 128 : 64;
        if (precision > 1 || id > 3 || q + 1 + bytes > n) return false;
        for (int i = 0; i < 64; ++i)
          quantValues[id][kNatural[i]] = precision ? uint16_t(Read16(s + q + 1 + 2 * i)) : s[q + 1 + i];
        quantDefined[id] = true;
        q += 1 + bytes;
      }
    } else if (marker == 0xC4) {
      for (size_t q = 0; q < n;) {
        if (q + 17 > n) return false;
        const int kind = s[q] >> 4, id = s[q] & 15;
        if (kind > 1 || id > 3) return false;
        size_t count = 0;
        for (int i = 0; i < 16; ++i) count += s[q + 1 + i];
        if (count > 256 || q + 17 + count > n) return false;
        Huffman* h = kind ? &F->acTables[id] : &F->dcTables[id];
        if (!BuildHuffman(s + q + 1, s + q + 17, count, kind == 0, h)) return false;
        q += 17 + count;
      }
    } else if (marker == 0xDA) {
      if (!frame || n < 1 || s[0] != F->components || n != 4 + 2 * size_t(s[0])) return false;
      // The scan's order is the MCU's; the frame's stays the colours'.
      bool seen[3] = {};
      for (int i = 0; i < F->components; ++i) {
        int c = 0;
        while (c < F->components && ids[c] != s[1 + 2 * i]) ++c;
        if (c == F->components || seen[c]) return false;
        seen[c] = true;
        scanOrder[i] = c;
        Frame::Component& k = F->comp[c];
        k.dc = s[2 + 2 * i] >> 4;
        k.ac = s[2 + 2 * i] & 15;
        if (k.dc > 3 || k.ac > 3 || !F->dcTables[k.dc].defined || !F->acTables[k.ac].defined ||
            !quantDefined[quantTable[c]])
          return false;
        for (int i = 0; i < 64; ++i) k.quantAll[i] = int16_t(quantValues[quantTable[c]][i]);
        k.quant = k.quantAll[0];
      }
      const uint8_t* tail = s + 1 + 2 * s[0];
      if (tail[0] != 0 || tail[1] != 63 || tail[2] != 0) return false;
      // Colours as libjpeg takes them: YCbCr, or another space it is told or guesses.
      if (F->components == 3 && !jfif) {
        if (adobeTransform >= 0 && adobeTransform != 1) return false;
        if (adobeTransform < 0 && ids[0] == 'R' && ids[1] == 'G' && ids[2] == 'B') return false;
      }
      F->entropyStart = p + segment;
      break;
    }
    p += segment;
  }
  if (F->components == 1) {
    // One component's MCU is one block, whatever its sampling says.
    F->comp[0].h = F->comp[0].v = 1;
  }
  F->maxH = F->maxV = 1;
  for (int c = 0; c < F->components; ++c) {
    F->maxH = std::max(F->maxH, F->comp[c].h);
    F->maxV = std::max(F->maxV, F->comp[c].v);
  }
  F->blocksPerMCU = 0;
  for (int i = 0; i < F->components; ++i) {
    const int c = scanOrder[i];
    const Frame::Component& k = F->comp[c];
    // Whole ratios only; and a component at half the size or less both ways is
    // scaled by libjpeg's IDCT at 2x2, which needs its AC coefficients.
    if (F->maxH % k.h || F->maxV % k.v) return false;
    if (F->maxH % (4 * k.h) == 0 && F->maxV % (4 * k.v) == 0) return false;  // scaled at 4x4
    F->comp[c].scale = F->maxH % (2 * k.h) == 0 && F->maxV % (2 * k.v) == 0 ? 2 : 1;
    for (uint32_t y = 0; y < k.v; ++y)
      for (uint32_t x = 0; x < k.h; ++x) {
        if (F->blocksPerMCU >= 10) return false;
        F->blockComp[F->blocksPerMCU] = uint8_t(c);
        F->blockX[F->blocksPerMCU] = uint8_t(x);
        F->blockY[F->blocksPerMCU] = uint8_t(y);
        F->blockScaled[F->blocksPerMCU] = k.scale == 2;
        F->scaledBefore[F->blocksPerMCU] = uint8_t(F->scaledPerMCU);
        F->scaledPerMCU += k.scale == 2;
        ++F->blocksPerMCU;
      }
  }
  F->mcusPerRow = (F->width + 8 * F->maxH - 1) / (8 * F->maxH);
  F->mcuRows = (F->height + 8 * F->maxV - 1) / (8 * F->maxV);
  for (int c = 0; c < F->components; ++c) {
    F->comp[c].planeWidth = F->mcusPerRow * F->comp[c].h * F->comp[c].scale;
    F->comp[c].planeHeight = F->mcuRows * F->comp[c].v * F->comp[c].scale;
  }
  F->totalBlocks = uint64_t(F->mcusPerRow) * F->mcuRows * F->blocksPerMCU;
  return true;
}

// One share of the entropy data and what its decode found.
struct Share {
  size_t rawStart = 0, rawOwnEnd = 0;  // the next share starts at rawOwnEnd
  std::vector<uint8_t> bytes;          // without byte stuffing, then zeros
  uint64_t dataBits = 0;               // of real data in `bytes`
  uint64_t ownEndBit = UINT64_MAX;     // where rawOwnEnd falls in `bytes`
  size_t marker = SIZE_MAX;            // where the first marker from rawStart starts
  uint8_t markerCode = 0;
  std::vector<int16_t> diffs;          // DC difference of each block decoded
  std::vector<ScaledBlock> scaled;     // of each block decoded that is scaled at 2x2
  std::vector<BlockStart> records;     // the first kRecords blocks' starts
  std::atomic<bool> recordsReady{false};
  size_t ownBlocks = 0;                // blocks starting before ownEndBit
  std::vector<BlockStart> overrun;     // starts from ownEndBit on, in the next share's bits
  // With restart markers: where each marker sat in `bytes`, and its code.
  std::vector<uint64_t> segmentEnds;
  std::vector<uint8_t> restartCodes;
  size_t restartsPassed = 0;
};

// The share's bytes with byte stuffing removed, as libjpeg reads them: fill bytes
// before a zero make one 0xFF, anything else after 0xFF is a marker, where data ends.
void Unstuff(const uint8_t* data, size_t length, size_t windowEnd, bool restarts, Share* S) {
  S->bytes.resize(windowEnd - S->rawStart + kPadding);
  uint8_t* out = S->bytes.data();
  size_t o = 0, p = S->rawStart;
  while (p < windowEnd) {
    const void* ff = std::memchr(data + p, 0xFF, windowEnd - p);
    const size_t run = ff ? size_t(static_cast<const uint8_t*>(ff) - (data + p)) : windowEnd - p;
    if (S->rawOwnEnd >= p && S->rawOwnEnd <= p + run) S->ownEndBit = uint64_t(o + (S->rawOwnEnd - p)) * 8;
    std::memcpy(out + o, data + p, run);
    o += run;
    p += run;
    if (p >= windowEnd) break;
    const size_t at = p;
    while (p < length && data[p] == 0xFF) ++p;
    if (p >= length) {
      S->marker = at;  // the file ends inside the fill bytes: no more data
      break;
    }
    if (restarts && data[p] >= 0xD0 && data[p] <= 0xD7) {
      S->segmentEnds.push_back(uint64_t(o) * 8);
      S->restartCodes.push_back(data[p]);
      ++p;
      continue;
    }
    if (data[p] != 0x00) {
      S->marker = at;
      S->markerCode = data[p];
      break;
    }
    out[o++] = 0xFF;
    ++p;
  }
  if (p == S->rawOwnEnd && S->marker == SIZE_MAX) S->ownEndBit = uint64_t(o) * 8;
  S->dataBits = uint64_t(o) * 8;
  std::memset(out + o, 0, S->bytes.size() - o);
}

// Decodes one block from `*bit`: its DC difference, and for a block scaled at 2x2 its
// AC part, else its AC codes passed; false on a bad code.
inline bool DecodeBlock(const Frame& F, const uint8_t* bytes, uint64_t* at, uint32_t block, int32_t* diffOut,
                        ScaledBlock* scaledOut) {
  const Frame::Component& k = F.comp[F.blockComp[block]];
  const Huffman& dc = F.dcTables[k.dc];
  const Huffman& ac = F.acTables[k.ac];
  uint64_t bit = *at;
  uint64_t w = Peek(bytes, bit);
  uint32_t e = dc.fast[w >> (64 - kLookBits)];
  int length, size;
  if (e) {
    length = int(e & 31);
    size = int(e >> 5) & 15;
  } else {
    size = int(SlowSymbol(dc, w, &length)) & 15;
    if (length == 0) return false;
  }
  int32_t diff = 0;
  if (size) {
    const int32_t v = int32_t((w << length) >> (64 - size));
    diff = v < (int32_t(1) << (size - 1)) ? v - (int32_t(1) << size) + 1 : v;
  }
  *diffOut = diff;
  bit += uint64_t(length + size);
  if (F.blockScaled[block]) {
    if (!DecodeScaledAC(ac, bytes, &bit, k.quantAll, scaledOut)) return false;
    *at = bit;
    return true;
  }
  // The AC codes, passed.
  w = Peek(bytes, bit);
  int used = 0;
  for (int c = 1; c < 64;) {
    if (used > 64 - 7 - 31) {
      bit += uint64_t(used);
      w = Peek(bytes, bit);
      used = 0;
    }
    const uint64_t v = w << used;
    e = ac.fast[v >> (64 - kLookBits)];
    if (e) {
      used += int(e & 31);
      c += int(e >> 5);
      continue;
    }
    const uint32_t sym = SlowSymbol(ac, v, &length);
    if (length == 0) return false;
    const int sz = int(sym & 15), r = int(sym >> 4);
    used += length + sz;
    if (sz) c += r + 1;
    else if (r == 15) c += 16;
    else break;
  }
  *at = bit + uint64_t(used);
  return true;
}

// Decodes the share's blocks from its start: the DC differences kept, the AC codes
// passed. A share other than the first starts wherever its bytes do; a bad code
// before it has recorded all its block starts is taken for a wrong start, and the
// decode starts again at the next byte. It ends at the end of its data, a bad
// code, or kRecords blocks past its end, sooner where it meets a block start the
// next share recorded.
void DecodeShare(const Frame& F, Share* S, bool first, const Share* next) {
  const uint8_t* bytes = S->bytes.data();
  const uint32_t bpm = F.blocksPerMCU;
  S->diffs.reserve(size_t(S->dataBits / 8 / 2) + kRecords);
  S->records.reserve(kRecords);
  bool nextReady = false;
  size_t nextAt = 0;
  int restarts = 0;
  uint64_t bit = 0;
  uint32_t block = 0;
  bool inOverrun = false;
  auto publish = [&] {
    if (!S->recordsReady.load(std::memory_order_relaxed)) S->recordsReady.store(true, std::memory_order_release);
  };
  while (true) {
    if (bit >= S->ownEndBit && !inOverrun) {
      inOverrun = true;
      S->ownBlocks = S->diffs.size();
      nextReady = next && next->recordsReady.load(std::memory_order_acquire);
    }
    if (inOverrun) {
      const BlockStart at{bit - S->ownEndBit, block};
      S->overrun.push_back(at);
      if (nextReady) {
        const std::vector<BlockStart>& r = next->records;
        while (nextAt < r.size() && r[nextAt].bit < at.bit) ++nextAt;
        if (nextAt < r.size() && r[nextAt].bit == at.bit && r[nextAt].block == at.block) break;
      }
      if (S->overrun.size() > kRecords) break;
    } else if (S->records.size() < kRecords) {
      S->records.push_back({bit, block});
      if (S->records.size() == kRecords) publish();
    }
    int32_t diff = 0;
    ScaledBlock scaledBlock;
    const bool bad = !DecodeBlock(F, bytes, &bit, block, &diff, &scaledBlock);
    if (bad) {
      if (!first && !inOverrun && S->records.size() < kRecords && ++restarts <= 64) {
        // A wrong start: again from the next byte.
        const uint64_t restart = (S->records.back().bit / 8 + 1) * 8;
        S->diffs.clear();
        S->scaled.clear();
        S->records.clear();
        bit = restart;
        block = 0;
        if (bit < S->dataBits && bit < S->ownEndBit) continue;
      }
      break;
    }
    if (bit > S->dataBits) break;  // the block runs past the data
    S->diffs.push_back(int16_t(diff));
    if (F.blockScaled[block]) S->scaled.push_back(scaledBlock);
    block = block + 1 == bpm ? 0 : block + 1;
  }
  if (!inOverrun) S->ownBlocks = S->diffs.size();
  publish();
}

// With restart markers a share starts right after one (or at the scan's start): at an
// MCU, its DC predictions reset. Its segments are decoded in turn, each of the
// interval's MCUs, the bits left at a segment's end passed; a segment whose codes run
// into its marker ends the decode, as does the end of the share's markers.
void DecodeSegments(const Frame& F, Share* S) {
  const uint8_t* bytes = S->bytes.data();
  S->diffs.reserve(size_t(S->dataBits / 8 / 2) + 16);
  uint64_t bit = 0;
  uint32_t block = 0, mcus = 0;
  size_t passed = 0;
  while (true) {
    int32_t diff = 0;
    ScaledBlock scaledBlock;
    if (!DecodeBlock(F, bytes, &bit, block, &diff, &scaledBlock) || bit > S->dataBits) break;
    if (passed < S->segmentEnds.size() && bit > S->segmentEnds[passed]) break;
    S->diffs.push_back(int16_t(diff));
    if (F.blockScaled[block]) S->scaled.push_back(scaledBlock);
    if (++block < F.blocksPerMCU) continue;
    block = 0;
    if (++mcus < F.interval) continue;
    mcus = 0;
    if (passed == S->segmentEnds.size()) break;
    bit = S->segmentEnds[passed++];
  }
  S->restartsPassed = passed;
}

// The first block start of `a` (in order) that `b` also recorded: its indices.
bool FirstMeeting(const std::vector<BlockStart>& a, const std::vector<BlockStart>& b, size_t* ia, size_t* ib) {
  size_t j = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    while (j < b.size() && b[j].bit < a[i].bit) ++j;
    if (j == b.size()) return false;
    if (b[j].bit == a[i].bit && b[j].block == a[i].block) {
      *ia = i;
      *ib = j;
      return true;
    }
  }
  return false;
}

// libjpeg-turbo's clamp after its reduced IDCTs, wrap-around included.
struct RangeLimit {
  uint8_t v[1024];
  RangeLimit() {
    for (int i = 0; i < 1024; ++i)
      v[i] = uint8_t(i < 128 ? i + 128 : i < 512 ? 255 : i < 896 ? 0 : i - 896);
  }
};

// Its YCbCr to RGB tables (16 fraction bits, rounded).
struct YCCTables {
  int crR[256], cbB[256];
  int32_t crG[256], cbG[256];
  YCCTables() {
    constexpr int64_t kHalf = int64_t(1) << 15;
    auto fix = [](double x) { return int64_t(x * 65536.0 + 0.5); };
    for (int i = 0; i < 256; ++i) {
      const int64_t x = i - 128;
      crR[i] = int((fix(1.40200) * x + kHalf) >> 16);
      cbB[i] = int((fix(1.77200) * x + kHalf) >> 16);
      crG[i] = int32_t(-fix(0.71414) * x);
      cbG[i] = int32_t(-fix(0.34414) * x + kHalf);
    }
  }
};

inline uint8_t Clamp255(int x) { return uint8_t(x < 0 ? 0 : x > 255 ? 255 : x); }

}  // namespace
}  // namespace kiv_jpeg_eighth

KIVJPEGEighth::KIVJPEGEighth() = default;
KIVJPEGEighth::~KIVJPEGEighth() = default;

bool KIVJPEGEighth::Parse(const uint8_t* data, size_t length) {
  using namespace kiv_jpeg_eighth;
  auto F = std::make_unique<Frame>();
  if (!data || !ReadHeaders(data, length, F.get())) return false;
  // Bit positions are kept in 32 bits' worth of bytes and more; a scan this long is
  // for the library.
  if (length - F->entropyStart >= (size_t(1) << 31)) return false;
  F->data = data;
  F->length = length;
  m_frame = std::move(F);
  return true;
}

uint32_t KIVJPEGEighth::ImageWidth() const { return m_frame ? m_frame->width : 0; }
uint32_t KIVJPEGEighth::ImageHeight() const { return m_frame ? m_frame->height : 0; }
uint32_t KIVJPEGEighth::Width() const { return m_frame ? (m_frame->width + 7) / 8 : 0; }
uint32_t KIVJPEGEighth::Height() const { return m_frame ? (m_frame->height + 7) / 8 : 0; }
size_t KIVJPEGEighth::EntropyBytes() const { return m_frame ? m_frame->length - m_frame->entropyStart : 0; }

bool KIVJPEGEighth::Decode(uint8_t* firstRow, ptrdiff_t rowBytes, int shareCount, const Runner& runner) {
  using namespace kiv_jpeg_eighth;
  if (!m_frame || !firstRow || shareCount < 1) return false;
  const Frame& F = *m_frame;
  const uint8_t* data = F.data;
  const size_t length = F.length;
  const size_t span = length - F.entropyStart;
  if (span == 0) return false;
  shareCount = int(std::min<size_t>(size_t(shareCount), span));

  // Where the shares start: never right after a 0xFF, where a byte pair or a run of
  // fill bytes would be cut.
  // With restart markers, right after the first one from there: no meeting to find.
  const bool restarts = F.interval > 0;
  std::vector<size_t> starts(size_t(shareCount) + 1);
  starts[0] = F.entropyStart;
  for (int i = 1; i < shareCount; ++i) {
    size_t s = F.entropyStart + span * size_t(i) / size_t(shareCount);
    s = std::max(s, starts[size_t(i) - 1] + 1);
    while (s < length && data[s - 1] == 0xFF) ++s;
    if (restarts) {
      size_t q = s;
      s = length;
      while (q < length) {
        const void* ff = std::memchr(data + q, 0xFF, length - q);
        if (!ff) break;
        q = size_t(static_cast<const uint8_t*>(ff) - data);
        while (q < length && data[q] == 0xFF) ++q;
        if (q >= length) break;
        if (data[q] >= 0xD0 && data[q] <= 0xD7) {
          s = q + 1;
          break;
        }
        if (data[q] != 0x00) break;  // the scan ends before another restart
        ++q;
      }
    }
    starts[size_t(i)] = std::min(s, length);
  }
  starts[size_t(shareCount)] = length;
  std::vector<std::unique_ptr<Share>> shares;
  for (int i = 0; i < shareCount; ++i) {
    if (starts[size_t(i)] >= starts[size_t(i) + 1] && i + 1 < shareCount) continue;
    auto S = std::make_unique<Share>();
    S->rawStart = starts[size_t(i)];
    S->rawOwnEnd = starts[size_t(i) + 1];
    shares.push_back(std::move(S));
  }
  for (size_t i = 0; i + 1 < shares.size(); ++i) shares[i]->rawOwnEnd = shares[i + 1]->rawStart;
  shares.back()->rawOwnEnd = length;
  const size_t count = shares.size();

  std::atomic<bool> failed{false};
  auto job = [&](int i) {
    Share* S = shares[size_t(i)].get();
    try {
      const bool last = size_t(i) + 1 == count;
      if (restarts) {
        Unstuff(data, length, last ? length : S->rawOwnEnd, true, S);
        DecodeSegments(F, S);
        return;
      }
      const size_t windowEnd = last ? length : std::min(length, S->rawOwnEnd + kOverrunBytes);
      Unstuff(data, length, windowEnd, false, S);
      if (last) S->ownEndBit = UINT64_MAX;
      DecodeShare(F, S, i == 0, last ? nullptr : shares[size_t(i) + 1].get());
    } catch (...) {
      failed = true;  // out of memory: the library's decode says so
      S->recordsReady.store(true, std::memory_order_release);
    }
  };
  if (runner) {
    runner(int(count), job);
  } else {
    // On one thread: the even shares first, whose next ones have not recorded yet,
    // then the odd ones, whose next ones have.
    for (size_t i = 0; i < count; i += 2) job(int(i));
    for (size_t i = 1; i < count; i += 2) job(int(i));
  }

  if (failed) return false;

  // The blocks in order: each share's from where the one before met it to where it
  // meets the next one.
  struct Piece {
    const int16_t* diffs;
    const ScaledBlock* scaled;
    size_t count;
  };
  // A share's blocks start an MCU, so the scaled ones before its i-th are known.
  auto scaledBefore = [&](size_t i) {
    return i / F.blocksPerMCU * F.scaledPerMCU + F.scaledBefore[i % F.blocksPerMCU];
  };
  std::vector<Piece> pieces;
  uint64_t have = 0;
  size_t from = 0;
  if (restarts) {
    // Every share's blocks, whole: all its segments, but in the last the picture's end.
    // The markers up to the scan's end: one between each two segments, in turn.
    const uint64_t mcus = uint64_t(F.mcusPerRow) * F.mcuRows;
    const uint64_t segments = (mcus + F.interval - 1) / F.interval;
    uint64_t markers = 0;
    for (size_t i = 0; i < count; ++i) {
      const Share& S = *shares[i];
      for (uint8_t code : S.restartCodes)
        if (code != 0xD0 + (markers++ & 7)) return false;
      if (have < F.totalBlocks) {
        const bool whole = S.restartsPassed == S.segmentEnds.size() &&
                           S.diffs.size() == uint64_t(S.segmentEnds.size()) * F.interval * F.blocksPerMCU;
        if (!whole && have + S.diffs.size() < F.totalBlocks) return false;
        if (scaledBefore(S.diffs.size()) > S.scaled.size()) return false;
        pieces.push_back({S.diffs.data(), S.scaled.data(), S.diffs.size()});
        have += S.diffs.size();
      }
      if (S.marker != SIZE_MAX) break;  // the scan's end: what follows is not its
    }
    if (markers != segments - 1) return false;
  }
  for (size_t i = 0; i < count && have < F.totalBlocks && !restarts; ++i) {
    const Share& S = *shares[i];
    if (from > S.diffs.size()) return false;
    size_t to = S.diffs.size(), nextFrom = 0;
    const bool meets = i + 1 < count && S.ownBlocks >= from &&
                       FirstMeeting(S.overrun, shares[i + 1]->records, &to, &nextFrom);
    if (meets) to += S.ownBlocks;
    if (to < from || to > S.diffs.size()) return false;
    if (scaledBefore(to) > S.scaled.size()) return false;
    pieces.push_back({S.diffs.data() + from, S.scaled.data() + scaledBefore(from), to - from});
    have += to - from;
    if (have >= F.totalBlocks) break;
    if (!meets) return false;
    // The next share's blocks from there on are the picture's, and in step.
    if (shares[i + 1]->records[nextFrom].block != have % F.blocksPerMCU) return false;
    from = nextFrom;
  }
  if (have < F.totalBlocks) return false;
  // The scan must end in the end of image (or the end of the file), as a single scan
  // does; anything else after it is the library's to judge.
  size_t marker = SIZE_MAX;
  uint8_t code = 0;
  for (size_t i = 0; i < count; ++i)
    if (shares[i]->marker < marker) {
      marker = shares[i]->marker;
      code = shares[i]->markerCode;
    }
  if (marker != SIZE_MAX && code != 0xD9 && code != 0) return false;

  // Each block's pixel, in its component's plane.
  static const RangeLimit range;
  static const YCCTables ycc;
  std::vector<uint8_t> planes[3];
  for (int c = 0; c < F.components; ++c) planes[c].resize(size_t(F.comp[c].planeWidth) * F.comp[c].planeHeight);
  int64_t dcs[3] = {};
  uint32_t mx = 0, my = 0, b = 0;
  uint32_t inSegment = 0;  // MCUs since the last restart
  uint64_t left = F.totalBlocks;
  for (const Piece& piece : pieces) {
    const size_t n = std::min<uint64_t>(piece.count, left);
    const ScaledBlock* scaled = piece.scaled;
    for (size_t i = 0; i < n; ++i) {
      if (b == 0 && restarts && inSegment++ == F.interval) {
        inSegment = 1;
        dcs[0] = dcs[1] = dcs[2] = 0;
      }
      const int c = F.blockComp[b];
      int64_t& dc = dcs[c];
      dc += piece.diffs[i];
      if (dc > INT32_MAX || dc < INT32_MIN) return false;  // the library refuses it
      const int32_t value = int32_t(int16_t(dc)) * F.comp[c].quant;
      const Frame::Component& k = F.comp[c];
      if (F.blockScaled[b]) {
        const ScaledBlock& x = *scaled++;
        uint8_t* at = planes[c].data() + size_t(my * k.v + F.blockY[b]) * 2 * k.planeWidth + (mx * k.h + F.blockX[b]) * 2;
        if (value < -kMostScaled || value > kMostScaled) return false;
        for (int r = 0; r < 2; ++r, at += k.planeWidth) {
          const int64_t column0 = int64_t(value) * 4 + x.even[r];
          if (column0 < -kMostScaled || column0 > kMostScaled) return false;
          for (int64_t odd : {x.odd[r], -x.odd[r]}) {
            // Past the clamp's reach the C code wraps round and the SIMD code saturates.
            const int64_t out = ((column0 << 15) + odd + (int64_t(1) << 19)) >> 20;
            if (out < -512 || out > 511) return false;
            *at++ = range.v[int(out) & 1023];
          }
          at -= 2;
        }
      } else {
        planes[c][size_t(my * k.v + F.blockY[b]) * k.planeWidth + mx * k.h + F.blockX[b]] =
            range.v[((value + 4) >> 3) & 1023];
      }
      if (++b == F.blocksPerMCU) {
        b = 0;
        if (++mx == F.mcusPerRow) {
          mx = 0;
          ++my;
        }
      }
    }
    left -= n;
  }

  // Chroma repeated to the full size, as libjpeg upsamples at 1/8; its colour tables.
  const uint32_t outW = Width(), outH = Height();
  std::vector<uint32_t> columns[3];
  for (int c = 0; c < F.components; ++c) {
    const uint32_t ex = F.maxH / (F.comp[c].h * F.comp[c].scale);
    columns[c].resize(outW);
    for (uint32_t x = 0; x < outW; ++x) columns[c][x] = x / ex;
  }
  for (uint32_t y = 0; y < outH; ++y) {
    uint8_t* out = firstRow + ptrdiff_t(y) * rowBytes;
    const uint8_t* row[3];
    for (int c = 0; c < F.components; ++c)
      row[c] = planes[c].data() + size_t(y / (F.maxV / (F.comp[c].v * F.comp[c].scale))) * F.comp[c].planeWidth;
    if (F.components == 1) {
      for (uint32_t x = 0; x < outW; ++x, out += 4) {
        out[0] = out[1] = out[2] = row[0][x];
        out[3] = 255;
      }
      continue;
    }
    for (uint32_t x = 0; x < outW; ++x, out += 4) {
      const int Y = row[0][columns[0][x]], cb = row[1][columns[1][x]], cr = row[2][columns[2][x]];
      out[2] = Clamp255(Y + ycc.crR[cr]);
      out[1] = Clamp255(Y + int((ycc.cbG[cb] + ycc.crG[cr]) >> 16));
      out[0] = Clamp255(Y + ycc.cbB[cb]);
      out[3] = 255;
    }
  }
  return true;
}
