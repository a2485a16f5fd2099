#include "KIV/KIVScaling.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Foundation/SKLog.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVStatusText.h"

namespace {

constexpr double kPi = 3.141592653589793;

double Sinc(double u) {
  if (u == 0) return 1.0;
  return std::sin(kPi * u) / (kPi * u);
}

// The weights of one pass, built once and used for every row (or column).
struct Contributions {
  int32_t windowSize = 0;
  std::vector<double> weights;  // windowSize per destination index
  std::vector<int32_t> left;
  std::vector<int32_t> right;
};

void BuildContributions(const CGenericFilter& filter, int32_t sourceCount, int32_t destinationCount,
                        Contributions& out) {
  const double scale = double(destinationCount) / double(sourceCount);
  double radius = filter.width;
  double factor = 1.0;
  if (scale < 1.0) {
    radius = radius / scale;
    factor = scale;
  }
  out.windowSize = 2 * static_cast<int32_t>(std::ceil(radius)) + 1;
  out.weights.assign(static_cast<size_t>(destinationCount) * out.windowSize, 0.0);
  out.left.assign(destinationCount, 0);
  out.right.assign(destinationCount, -1);
  for (int32_t i = 0; i < destinationCount; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    int32_t left = std::max(0, static_cast<int32_t>(std::floor(centre - radius)));
    int32_t right = std::min(sourceCount - 1, static_cast<int32_t>(std::ceil(centre + radius)));
    if (right - left >= out.windowSize) {
      if (left < sourceCount)
        ++left;
      else
        --right;
    }
    double* w = &out.weights[static_cast<size_t>(i) * out.windowSize];
    double total = 0;
    for (int32_t k = left; k <= right; ++k) {
      w[k - left] = filter.Filter((centre - k) * factor) * factor;
      total += w[k - left];
    }
    // The last weight takes the rounding error, so the weights sum to exactly 1.
    if (total > 0 && right >= left) {
      const double inverse = 1.0 / total;
      double others = 0;
      for (int32_t k = left; k < right; ++k) {
        w[k - left] *= inverse;
        others += w[k - left];
      }
      w[right - left] = 1.0 - others;
    }
    out.left[i] = left;
    out.right[i] = right;
  }
}

// One pass's weights in fixed point: per destination index `taps[i]` weights from
// source sample `left[i]`, scaled by 2^bits. Bytes times weights are summed in 32 bits.
struct PassTable {
  int bits = 14;
  int32_t stride = 0;   // weights kept per index, even
  int32_t maxTaps = 0;
  bool identity = false;  // each index takes its own sample, whole
  std::vector<int32_t> left;
  std::vector<int32_t> taps;
  std::vector<int16_t> weights;
};

PassTable MakeTable(const CGenericFilter& filter, int32_t sourceCount, int32_t destinationCount) {
  Contributions c;
  BuildContributions(filter, sourceCount, destinationCount, c);
  PassTable t;
  // As many bits as the largest weight and the largest sum of magnitudes allow: wide
  // windows of small weights keep the precision of the double weights.
  double largest = 0, heaviest = 0;
  for (int32_t i = 0; i < destinationCount; ++i) {
    const double* w = &c.weights[static_cast<size_t>(i) * c.windowSize];
    double sum = 0;
    for (int32_t k = 0; k <= c.right[i] - c.left[i]; ++k) {
      largest = std::max(largest, std::fabs(w[k]));
      sum += std::fabs(w[k]);
    }
    heaviest = std::max(heaviest, sum);
  }
  int bits = 22;
  while (bits > 8 && (largest * std::ldexp(1.0, bits) > 32000.0 || heaviest * std::ldexp(255.0, bits) > 1.0e9)) --bits;
  t.bits = bits;
  const double one = std::ldexp(1.0, bits);

  // Each index's fixed weights over its whole window, from `firstOf[i]`.
  std::vector<int32_t> fixed;
  fixed.reserve(static_cast<size_t>(destinationCount) * c.windowSize);
  std::vector<int32_t> firstOf(destinationCount, 0), end(destinationCount, 0);
  t.left.assign(destinationCount, 0);
  t.taps.assign(destinationCount, 0);
  for (int32_t i = 0; i < destinationCount; ++i) {
    const double* w = &c.weights[static_cast<size_t>(i) * c.windowSize];
    const int32_t n = std::max(0, c.right[i] - c.left[i] + 1);
    firstOf[i] = static_cast<int32_t>(fixed.size());
    // Rounding the running sum hands each weight the error of the ones before, so
    // the fixed weights sum as the double ones do and none drifts far.
    double running = 0;
    long long before = 0;
    for (int32_t k = 0; k < n; ++k) {
      running += w[k];
      const long long now = std::llround(running * one);
      fixed.push_back(static_cast<int32_t>(std::clamp<long long>(now - before, -32767, 32767)));
      before = now;
    }
    // Samples outside the filter (zero weights at the window's ends) cost nothing.
    const int32_t* f = fixed.data() + firstOf[i];
    int32_t from = 0, to = n;
    while (from < to && f[from] == 0) ++from;
    while (to > from && f[to - 1] == 0) --to;
    t.left[i] = c.left[i] + from;
    end[i] = c.left[i] + to;
  }
  // The whole windows never move back; cut ones may, by a sample or two: they take
  // back the zeros their neighbours need, so a source is read once, in order.
  for (int32_t i = 0, last = -1; i < destinationCount; ++i) {
    if (end[i] <= t.left[i]) continue;
    if (last >= 0) end[i] = std::max(end[i], end[last]);
    last = i;
  }
  for (int32_t i = destinationCount - 1, next = -1; i >= 0; --i) {
    if (end[i] <= t.left[i]) continue;
    if (next >= 0) t.left[i] = std::min(t.left[i], t.left[next]);
    next = i;
  }
  t.identity = sourceCount == destinationCount;
  for (int32_t i = 0; i < destinationCount; ++i) {
    t.taps[i] = std::max(0, end[i] - t.left[i]);
    t.maxTaps = std::max(t.maxTaps, t.taps[i]);
    if (t.taps[i] != 1 || t.left[i] != i || fixed[firstOf[i] + (t.left[i] - c.left[i])] != (1 << bits))
      t.identity = false;
  }
  t.stride = std::max(2, (t.maxTaps + 1) & ~1);
  t.weights.assign(static_cast<size_t>(destinationCount) * t.stride, 0);
  for (int32_t i = 0; i < destinationCount; ++i)
    for (int32_t k = 0; k < t.taps[i]; ++k)
      t.weights[static_cast<size_t>(i) * t.stride + k] =
          static_cast<int16_t>(fixed[firstOf[i] + (t.left[i] - c.left[i]) + k]);
  return t;
}

// Where a bitmap keeps its colour bytes inside a four-byte pixel, when it does.
struct Lanes {
  bool packed = false;
  int first = 0;  // byte of the first channel within the pixel
  int step = 1;
  uint32_t keep = 0;  // the spare byte of a pixel, as a mask over the pixel's bytes
};

Lanes LanesOf(int first, int step) {
  Lanes l;
  l.packed = true;
  l.first = first;
  l.step = step;
  uint8_t mask[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  for (int c = 0; c < 3; ++c) mask[first + c * step] = 0;
  std::memcpy(&l.keep, mask, 4);
  return l;
}

Lanes LanesOf(const KIVBitmapBase& b) {
  if (!b.pixels || !b.firstChannel || b.pixelStride != 4 || (b.channelStep != 1 && b.channelStep != -1) ||
      b.rowBytes < int64_t(b.width) * 4)
    return Lanes();
  const ptrdiff_t first = b.firstChannel - b.pixels;
  const ptrdiff_t last = first + 2 * b.channelStep;
  if (std::min(first, last) < 0 || std::max(first, last) > 3) return Lanes();
  return LanesOf(static_cast<int>(first), b.channelStep);
}

inline uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Two neighbouring weights as the two 16-bit halves of one word (the table keeps a
// zero after an odd last weight).
inline int32_t PairOf(const int16_t* w) {
  return static_cast<int32_t>(static_cast<uint16_t>(w[0]) | (static_cast<uint32_t>(static_cast<uint16_t>(w[1])) << 16));
}

// out[i] = sum of weights[k] * rows[k][i], for `bytes` bytes; the bytes of `keep`
// (repeated every four bytes) keep what `out` held.
void CombineRows(const uint8_t* const* rows, const int16_t* weights, int32_t taps, int bits, size_t bytes,
                 uint8_t* out, uint32_t keep) {
  if (!keep && taps == 1 && weights[0] == (1 << bits)) {
    if (out != rows[0]) std::memcpy(out, rows[0], bytes);
    return;
  }
  const int32_t half = 1 << (bits - 1);
  size_t i = 0;
#if defined(__SSE2__)
  {
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(half);
    const __m128i shift = _mm_cvtsi32_si128(bits);
    const __m128i kept = _mm_set1_epi32(static_cast<int32_t>(keep));
    for (; i + 16 <= bytes; i += 16) {
      __m128i a0 = round, a1 = round, a2 = round, a3 = round;
      for (int32_t k = 0; k < taps; k += 2) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
        const __m128i q =
            k + 1 < taps ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i)) : zero;
        const __m128i w = _mm_set1_epi32(PairOf(weights + k));
        const __m128i lo = _mm_unpacklo_epi8(p, q), hi = _mm_unpackhi_epi8(p, q);
        a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
        a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
        a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
        a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
      }
      a0 = _mm_sra_epi32(a0, shift);
      a1 = _mm_sra_epi32(a1, shift);
      a2 = _mm_sra_epi32(a2, shift);
      a3 = _mm_sra_epi32(a3, shift);
      __m128i v = _mm_packus_epi16(_mm_packs_epi32(a0, a1), _mm_packs_epi32(a2, a3));
      __m128i* to = reinterpret_cast<__m128i*>(out + i);
      if (keep) v = _mm_or_si128(_mm_andnot_si128(kept, v), _mm_and_si128(kept, _mm_loadu_si128(to)));
      _mm_storeu_si128(to, v);
    }
  }
#endif
  uint8_t keepByte[4];
  std::memcpy(keepByte, &keep, 4);
  for (; i < bytes; ++i) {
    if (keepByte[i & 3]) continue;
    int32_t sum = half;
    for (int32_t k = 0; k < taps; ++k) sum += weights[k] * rows[k][i];
    out[i] = ClampByte(sum >> bits);
  }
}

// One row resampled along its length: `count` pixels of four bytes from `source`;
// the bytes of `keep` in each pixel of `out` keep what they held.
void ResampleRow(const uint8_t* source, const PassTable& t, int32_t count, uint8_t* out, uint32_t keep) {
  const int32_t half = 1 << (t.bits - 1);
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(half);
  const __m128i shift = _mm_cvtsi32_si128(t.bits);
  const __m128i kept = _mm_set1_epi32(static_cast<int32_t>(keep));
  // The four sums of pixel x, shifted back to bytes' scale.
  auto sumAt = [&](int32_t x) {
    const int16_t* w = &t.weights[static_cast<size_t>(x) * t.stride];
    const int32_t taps = t.taps[x];
    const uint8_t* p = source + static_cast<ptrdiff_t>(t.left[x]) * 4;
    __m128i sum = round;
    int32_t k = 0;
    for (; k + 1 < taps; k += 2, p += 8) {
      // Two pixels' bytes interleaved (b0 b1 g0 g1 ...), each pair times its two weights.
      const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      const __m128i mixed = _mm_unpacklo_epi8(_mm_unpacklo_epi8(two, _mm_srli_si128(two, 4)), zero);
      sum = _mm_add_epi32(sum, _mm_madd_epi16(mixed, _mm_set1_epi32(PairOf(w + k))));
    }
    if (k < taps) {
      int32_t one;
      std::memcpy(&one, p, 4);
      const __m128i mixed = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(one), zero), zero);
      sum = _mm_add_epi32(sum, _mm_madd_epi16(mixed, _mm_set1_epi32(PairOf(w + k))));
    }
    return _mm_sra_epi32(sum, shift);
  };
  int32_t x = 0;
  for (; x + 1 < count; x += 2) {
    __m128i v = _mm_packus_epi16(_mm_packs_epi32(sumAt(x), sumAt(x + 1)), zero);
    __m128i* to = reinterpret_cast<__m128i*>(out + static_cast<ptrdiff_t>(x) * 4);
    if (keep) v = _mm_or_si128(_mm_andnot_si128(kept, v), _mm_and_si128(kept, _mm_loadl_epi64(to)));
    _mm_storel_epi64(to, v);
  }
  if (x < count) {
    uint32_t v = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(sumAt(x), zero), zero)));
    uint8_t* to = out + static_cast<ptrdiff_t>(x) * 4;
    if (keep) {
      uint32_t old;
      std::memcpy(&old, to, 4);
      v = (v & ~keep) | (old & keep);
    }
    std::memcpy(to, &v, 4);
  }
#else
  uint8_t keepByte[4];
  std::memcpy(keepByte, &keep, 4);
  for (int32_t x = 0; x < count; ++x) {
    const int16_t* w = &t.weights[static_cast<size_t>(x) * t.stride];
    const uint8_t* p = source + static_cast<ptrdiff_t>(t.left[x]) * 4;
    uint8_t* to = out + static_cast<ptrdiff_t>(x) * 4;
    for (int c = 0; c < 4; ++c) {
      if (keepByte[c]) continue;
      int32_t sum = half;
      for (int32_t k = 0; k < t.taps[x]; ++k) sum += w[k] * p[4 * k + c];
      to[c] = ClampByte(sum >> t.bits);
    }
  }
#endif
}

// A bitmap's rows as four-byte pixels: its own rows when its bytes lie that way,
// else gathered into the scratch row.
class BitmapRows : public KIVScaleRowSource {
 public:
  BitmapRows(const KIVBitmapBase& b, const Lanes& lanes) : m_b(b), m_lanes(lanes) {
    const Lanes own = LanesOf(b);
    m_direct = own.packed && own.first == lanes.first && own.step == lanes.step;
  }
  const uint8_t* Row(int32_t y, uint8_t* scratch) override {
    if (m_direct) return m_b.pixels + static_cast<ptrdiff_t>(y) * m_b.rowBytes;
    const uint8_t* p = m_b.firstChannel + static_cast<ptrdiff_t>(y) * m_b.rowBytes;
    for (int32_t x = 0; x < m_b.width; ++x, p += m_b.pixelStride) {
      uint8_t* to = scratch + static_cast<ptrdiff_t>(x) * 4;
      for (int c = 0; c < 3; ++c) to[m_lanes.first + c * m_lanes.step] = p[c * m_b.channelStep];
    }
    return scratch;
  }

 private:
  const KIVBitmapBase& m_b;
  Lanes m_lanes;
  bool m_direct = false;
};

// The destination's rows: written in place when its bytes lie as the lanes do, else
// made in a row of lanes and spread to its channels.
class DestinationRows {
 public:
  DestinationRows(KIVBitmapBase& b, const Lanes& lanes) : m_b(b), m_lanes(lanes) {
    const Lanes own = LanesOf(b);
    m_direct = own.packed && own.first == lanes.first && own.step == lanes.step;
    if (!m_direct) m_line.resize(static_cast<size_t>(b.width) * 4);
  }
  uint8_t* Row(int32_t y) {
    return m_direct ? m_b.pixels + static_cast<ptrdiff_t>(y) * m_b.rowBytes : m_line.data();
  }
  // The bytes of each pixel that keep their value when written in place.
  uint32_t Keep() const { return m_direct ? m_lanes.keep : 0; }
  void Done(int32_t y) {
    if (m_direct) return;
    uint8_t* p = m_b.firstChannel + static_cast<ptrdiff_t>(y) * m_b.rowBytes;
    for (int32_t x = 0; x < m_b.width; ++x, p += m_b.pixelStride) {
      const uint8_t* from = m_line.data() + static_cast<ptrdiff_t>(x) * 4;
      for (int c = 0; c < 3; ++c) p[c * m_b.channelStep] = from[m_lanes.first + c * m_lanes.step];
    }
  }

 private:
  KIVBitmapBase& m_b;
  Lanes m_lanes;
  bool m_direct = false;
  std::vector<uint8_t> m_line;
};

// The last rows made, by row number: enough for one window of the second pass.
class RowRing {
 public:
  RowRing(int32_t rows, size_t bytes) : m_bytes(bytes), m_data(static_cast<size_t>(rows) * bytes), m_rowOf(rows, -1),
                                         m_at(rows, nullptr) {}
  // The slot of row r and whether it already holds it.
  uint8_t* Slot(int32_t r, bool& held) {
    const size_t i = static_cast<size_t>(r) % m_rowOf.size();
    held = m_rowOf[i] == r;
    return m_data.data() + i * m_bytes;
  }
  const uint8_t* At(int32_t r) const { return m_at[static_cast<size_t>(r) % m_rowOf.size()]; }
  void Hold(int32_t r, const uint8_t* at) {
    const size_t i = static_cast<size_t>(r) % m_rowOf.size();
    m_rowOf[i] = r;
    m_at[i] = at;
  }

 private:
  size_t m_bytes;
  std::vector<uint8_t> m_data;
  std::vector<int32_t> m_rowOf;
  std::vector<const uint8_t*> m_at;
};

// Both passes a destination row at a time. When the width shrinks, rows are first
// resampled along their length and kept in the ring, then combined down the
// columns; otherwise source rows are combined first and the result widened. The
// order and the rounding to bytes between the passes are those of a scaler with an
// intermediate bitmap.
int ScaleThrough(const CGenericFilter& filter, int32_t sourceWidth, int32_t sourceHeight, KIVScaleRowSource& rows,
                 DestinationRows& out, int32_t width, int32_t height) {
  const PassTable across = MakeTable(filter, sourceWidth, width);
  const PassTable down = MakeTable(filter, sourceHeight, height);
  const bool acrossFirst = width < sourceWidth;
  const size_t ringBytes = static_cast<size_t>(acrossFirst ? width : sourceWidth) * 4;
  RowRing ring(std::max(1, down.maxTaps), ringBytes);
  std::vector<uint8_t> scratch(acrossFirst ? static_cast<size_t>(sourceWidth) * 4 : 0);
  std::vector<uint8_t> line(acrossFirst || across.identity ? 0 : static_cast<size_t>(sourceWidth) * 4);
  std::vector<const uint8_t*> window(std::max(1, down.maxTaps));
  for (int32_t y = 0; y < height; ++y) {
    const int32_t top = down.left[y], taps = down.taps[y];
    for (int32_t k = 0; k < taps; ++k) {
      const int32_t r = top + k;
      bool held = false;
      uint8_t* slot = ring.Slot(r, held);
      if (!held) {
        const uint8_t* source = rows.Row(r, acrossFirst ? scratch.data() : slot);
        if (!source) return kKIVFileError;
        if (acrossFirst) {
          ResampleRow(source, across, width, slot, 0);
          source = slot;
        }
        ring.Hold(r, source);
      }
      window[k] = ring.At(r);
    }
    const int16_t* w = &down.weights[static_cast<size_t>(y) * down.stride];
    uint8_t* to = out.Row(y);
    if (acrossFirst || across.identity) {
      CombineRows(window.data(), w, taps, down.bits, static_cast<size_t>(width) * 4, to, out.Keep());
    } else {
      const uint8_t* combined = line.data();
      if (taps == 1 && w[0] == (1 << down.bits)) combined = window[0];
      else CombineRows(window.data(), w, taps, down.bits, line.size(), line.data(), 0);
      ResampleRow(combined, across, width, to, out.Keep());
    }
    out.Done(y);
  }
  return kKIVOK;
}

int ReportedZeroSide(int32_t w, int32_t h) {
  if (w == 0 || h == 0)
    std::fprintf(stderr, "*** SK4 ZERO-SIZE BITMAP ERROR: C2PassScale::Scale: called with width=%u height=%u\n",
                 static_cast<unsigned>(w), static_cast<unsigned>(h));
  return w <= 0 || h <= 0;
}

std::atomic<bool> s_vImageSetUpDone{false};

}  // namespace

double CBoxFilter::Filter(double x) const { return width >= std::fabs(x) ? 1.0 : 0.0; }

double CLanczosFilter::Filter(double x) const {
  const double t = std::fabs(x);
  if (t > width) return 0.0;
  return Sinc(t) * Sinc(t * m_reciprocalRadius);
}

int C2PassScale::Scale(const KIVBitmapBase& source, KIVBitmapBase& destination) {
  const int32_t w = destination.width, h = destination.height;
  if (ReportedZeroSide(w, h) || source.width <= 0 || source.height <= 0) return kKIVOutOfMemory;
  if (!source.firstChannel || !destination.firstChannel) return kKIVBadArgument;
  try {
    Lanes lanes = LanesOf(destination);
    if (!lanes.packed) lanes = LanesOf(source);
    if (!lanes.packed) lanes = LanesOf(0, 1);
    BitmapRows rows(source, lanes);
    DestinationRows out(destination, lanes);
    return ScaleThrough(*m_filter, source.width, source.height, rows, out, w, h);
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  } catch (...) {
    SKLog("Unexpected exception in C2PassScale::Scale()");
    return kKIVException;
  }
}

int C2PassScale::ScaleRows(int32_t sourceWidth, int32_t sourceHeight, KIVScaleRowSource& rows,
                           KIVBitmapBase& destination) {
  const int32_t w = destination.width, h = destination.height;
  if (ReportedZeroSide(w, h) || sourceWidth <= 0 || sourceHeight <= 0) return kKIVOutOfMemory;
  const Lanes lanes = LanesOf(destination);
  if (!lanes.packed) return kKIVBadArgument;
  try {
    DestinationRows out(destination, lanes);
    return ScaleThrough(*m_filter, sourceWidth, sourceHeight, rows, out, w, h);
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  } catch (...) {
    SKLog("Unexpected exception in C2PassScale::ScaleRows()");
    return kKIVException;
  }
}

double KIVFitSize(int32_t& width, int32_t& height, int32_t longestSide) {
  if (width == 0 || height == 0) {
    width = height = longestSide;
    return 1.0;
  }
  double factor;
  if (width < height) {
    factor = double(longestSide) / height;
    height = static_cast<int32_t>(height * factor + 0.5);
    width = static_cast<int32_t>(width * factor + 0.5);
  } else {
    factor = double(longestSide) / width;
    width = static_cast<int32_t>(width * factor + 0.5);
    height = static_cast<int32_t>(height * factor + 0.5);
  }
  return factor;
}

int KIVScaleBitmap(const KIVBitmapBase* source, KIVBitmapBase* destination) {
  if (!source || !destination) return kKIVBadArgument;
  CBoxFilter filter;
  C2PassScale scaler(&filter);
  return scaler.Scale(*source, *destination);
}

int KIVScaleBitmapHighQuality(const KIVBitmapBase* source, KIVBitmapBase* destination) {
  if (!source || !destination) return kKIVBadArgument;
  CLanczosFilter filter;
  C2PassScale scaler(&filter);
  return scaler.Scale(*source, *destination);
}

void KIVLoadVImage() { s_vImageSetUpDone.store(true); }
