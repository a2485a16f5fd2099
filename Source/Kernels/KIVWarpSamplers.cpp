/*
 * Reads source pixels at a run of fractional points and writes them to consecutive destination
 * pixels, by nearest, linear or cubic interpolation. The unclipped nearest and linear samplers pin
 * each point into the image, while the clipped ones and the cubic ones skip points outside the
 * given bounds, leaving that destination pixel untouched. Each sampler picks a window of source
 * pixels and its weights once per point, then applies them to every computed channel. 8-bit linear
 * and cubic use integer weights, the other sample types float. The explicit instantiations at the
 * end are what the row loops link against.
 */
#include "Kernels/KIVWarpSamplers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Kernels/KIVCubicWeights.h"
#include "Kernels/KIVWarp.h"

namespace {

// How a layout stores its samples and how many of them a sampler computes.
template <int L>
struct Layout {
  static constexpr bool kPlanar = L == KIVWarpThreePlanes || L == KIVWarpFourPlanes;
  // kStride is the distance in samples between neighbouring pixels, kComputed the number of
  // channels handled. They differ for KIVWarpThreeOfFour, 4 against 3, and for planar layouts,
  // where the stride is 1 within each plane.
  static constexpr int kStride = L == KIVWarpOneChannel ? 1 : L == KIVWarpThreeChannels ? 3 : kPlanar ? 1 : 4;
  static constexpr int kComputed = L == KIVWarpOneChannel                                    ? 1
                                   : L == KIVWarpFourChannels || L == KIVWarpFourPlanes ? 4
                                                                                             : 3;
};

// Source sample c of pixel (ix, iy).
template <class T, int L>
inline const T* SrcAt(const void* src, ptrdiff_t step, int ix, int iy, int c) {
  // For planar layouts src is an array of plane pointers, and every plane shares the one step. The
  // step counts bytes, so it is applied to a char pointer before the column is added in samples.
  if constexpr (Layout<L>::kPlanar) {
    const void* plane = static_cast<const void* const*>(src)[c];
    return reinterpret_cast<const T*>(static_cast<const char*>(plane) + iy * step) + ix;
  } else {
    return reinterpret_cast<const T*>(static_cast<const char*>(src) + iy * step) + ptrdiff_t(ix) * Layout<L>::kStride +
           c;
  }
}

// Destination sample c of run pixel i.
template <class T, int L>
inline T* DstAt(void* dst, int i, int c) {
  // i counts from the start of the run, which the row loop has already placed at the right row and
  // column, so no step is needed.
  if constexpr (Layout<L>::kPlanar)
    return static_cast<T*>(static_cast<void* const*>(dst)[c]) + i;
  else
    return static_cast<T*>(dst) + ptrdiff_t(i) * Layout<L>::kStride + c;
}

// Round to nearest, ties to even (the default rounding mode).
inline int RoundEven(float v) {
#if defined(__SSE2__)
  return _mm_cvtss_si32(_mm_set_ss(v));
#else
  return static_cast<int>(std::lrint(v));
#endif
}

// Points handed to unclipped samplers lie in the image up to rounding noise; pinning
// them keeps every read inside the image whatever the noise (a NaN goes to 0).
inline float Pin(float v, int32_t max) { return v >= 0.0f ? (v <= float(max) ? v : float(max)) : 0.0f; }

// Both ends are inclusive. A NaN coordinate fails the comparisons, so that pixel is skipped.
inline bool Inside(float x, float y, float left, float top, float right, float bottom) {
  return x >= left && x <= right && y >= top && y <= bottom;
}

template <class T, int L>
inline void CopyPixel(const void* src, ptrdiff_t step, void* dst, int i, int ix, int iy) {
  // Whole pixels can be copied at once only if every stored sample belongs to the result.
  // KIVWarpThreeOfFour goes sample by sample, as a block copy of 4 would overwrite the fourth
  // destination sample.
  if constexpr (!Layout<L>::kPlanar && Layout<L>::kStride == Layout<L>::kComputed) {
    std::memcpy(DstAt<T, L>(dst, i, 0), SrcAt<T, L>(src, step, ix, iy, 0), sizeof(T) * Layout<L>::kComputed);
  } else {
    for (int c = 0; c < Layout<L>::kComputed; ++c) *DstAt<T, L>(dst, i, c) = *SrcAt<T, L>(src, step, ix, iy, c);
  }
}

// The 2 x 2 window of the linear samplers at (x, y): top-left (ix, iy), fractions,
// and the first column/row to read (which differs from ix/iy only for a clipped
// region one pixel wide or high at the image's edge, where its weight is 0).
struct LinearWindow {
  int ix, iy, readX, readY;
  float fx, fy;
};

// Expects x and y from 0 to their limits, where truncation equals floor. At the limit the window
// moves back one pixel so that ix + 1 still exists: limit 9 and x = 9 give ix = 8 and fx = 1, all
// weight on column 9. With limit 0, ix becomes -1, readX 0 and fx 1, so column 0 is read twice.
inline LinearWindow Window(float x, float y, int32_t limitX, int32_t limitY) {
  LinearWindow w;
  w.ix = static_cast<int>(x);
  w.iy = static_cast<int>(y);
  if (w.ix == limitX) --w.ix;
  if (w.iy == limitY) --w.iy;
  w.fx = x - float(w.ix);
  w.fy = y - float(w.iy);
  w.readX = std::max(w.ix, 0);
  w.readY = std::max(w.iy, 0);
  return w;
}

template <class T, int L, bool kLimit>
inline void LinearPixel(const void* src, ptrdiff_t step, void* dst, int i, const LinearWindow& w) {
  const int x1 = w.ix + 1, y1 = w.iy + 1;
  if constexpr (sizeof(T) == 1) {
    float fx = w.fx * 16384.0f, fy = w.fy * 16384.0f;
    // Fractions become integers in units of 1/16384. The cap keeps 16384 - Fx and 16384 - Fy from
    // going negative.
    if constexpr (kLimit) {
      fx = std::min(fx, 16384.0f);
      fy = std::min(fy, 16384.0f);
    }
    const int32_t Fx = RoundEven(fx), Fy = RoundEven(fy);
    for (int c = 0; c < Layout<L>::kComputed; ++c) {
      const int32_t p00 = *SrcAt<T, L>(src, step, w.readX, w.readY, c);
      const int32_t p01 = *SrcAt<T, L>(src, step, x1, w.readY, c);
      const int32_t p10 = *SrcAt<T, L>(src, step, w.readX, y1, c);
      const int32_t p11 = *SrcAt<T, L>(src, step, x1, y1, c);
      // The shift by 8 makes room for the second multiplication. A row sum is at most 255 * 16384,
      // which leaves 255 * 64 = 16320, and 16320 * 16384 = 267386880 fits in 32 bits; unshifted,
      // the product would overflow.
      const int32_t top = (p00 * (16384 - Fx) + p01 * Fx) >> 8;
      const int32_t bottom = (p10 * (16384 - Fx) + p11 * Fx) >> 8;
      *DstAt<T, L>(dst, i, c) = static_cast<T>((top * (16384 - Fy) + bottom * Fy + 33) >> 20);
    }
  } else {
    const float fx = w.fx, fy = w.fy;
    for (int c = 0; c < Layout<L>::kComputed; ++c) {
      const float p00 = *SrcAt<T, L>(src, step, w.readX, w.readY, c);
      const float p01 = *SrcAt<T, L>(src, step, x1, w.readY, c);
      const float p10 = *SrcAt<T, L>(src, step, w.readX, y1, c);
      const float p11 = *SrcAt<T, L>(src, step, x1, y1, c);
      float v;
      // Both branches compute the same blend, but they round differently along the way, so
      // exchanging them can alter the last bits of float results.
      if constexpr (L == KIVWarpOneChannel) {
        v = (1.0f - fy) * ((1.0f - fx) * p00 + fx * p01) + fy * ((1.0f - fx) * p10 + fx * p11);
      } else {
        const float top = p00 + (p01 - p00) * fx;
        const float bottom = p10 + (p11 - p10) * fx;
        v = top + (bottom - top) * fy;
      }
      // A blend with weights from 0 to 1 stays between its four samples, so the 16-bit result is
      // rounded without the clamp that StoreCubic needs.
      if constexpr (sizeof(T) == 4)
        *DstAt<T, L>(dst, i, c) = v;
      else
        *DstAt<T, L>(dst, i, c) = static_cast<T>(RoundEven(v));
    }
  }
}

// The first column (row) of the 4 x 4 cubic window around x, for an image whose
// last column is max (at least 3).
inline int CubicStart(float x, int32_t max) {
  // Normally the point falls between the second and third of the four columns; near an edge the
  // window stays put and the point moves within it. With max 9, x = 4.3 starts at 3, x = 0.4 at 0
  // and x = 9 at 6, so columns 6 to 9 are read and none beyond.
  const int ix = std::min(static_cast<int>(x), max - 2);
  return ix > 0 ? ix - 1 : ix;
}

template <int L>
inline void Cubic8Pixel(const void* src, ptrdiff_t step, void* dst, int i, int ix0, int iy0, const int32_t wx[4],
                        const int32_t wy[4]) {
#if defined(__SSE2__)
  // Only for four written channels: the store at the end puts down 4 bytes, which for
  // KIVWarpThreeOfFour would overwrite the sample that has to survive. Each load takes 16 bytes,
  // exactly the four pixels of one window row.
  if constexpr (L == KIVWarpFourChannels) {
    // All four channels side by side; pmaddwd adds each pair of tap products.
    const __m128i zero = _mm_setzero_si128();
    // Two weights share one 32-bit lane, the earlier in the low half. The uint16_t casts stop the
    // sign bits of a negative low weight from spilling into the high one. Weights must therefore
    // fit in 16 signed bits.
    const __m128i wx01 = _mm_set1_epi32(int32_t((uint32_t(uint16_t(wx[1])) << 16) | uint16_t(wx[0])));
    const __m128i wx23 = _mm_set1_epi32(int32_t((uint32_t(uint16_t(wx[3])) << 16) | uint16_t(wx[2])));
    __m128i h[4];
    for (int r = 0; r < 4; ++r) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(SrcAt<uint8_t, L>(src, step, ix0, iy0 + r, 0)));
      const __m128i lo = _mm_unpacklo_epi8(v, zero);
      const __m128i hi = _mm_unpackhi_epi8(v, zero);
      // Pairs each channel of pixel 0 with the same channel of pixel 1, and below that pixel 2
      // with pixel 3, so one multiply-add yields a partial sum per channel.
      const __m128i a = _mm_unpacklo_epi16(lo, _mm_srli_si128(lo, 8));
      const __m128i b = _mm_unpacklo_epi16(hi, _mm_srli_si128(hi, 8));
      h[r] = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(a, wx01), _mm_madd_epi16(b, wx23)), 8);
    }
    const __m128i wy01 = _mm_set1_epi32(int32_t((uint32_t(uint16_t(wy[1])) << 16) | uint16_t(wy[0])));
    const __m128i wy23 = _mm_set1_epi32(int32_t((uint32_t(uint16_t(wy[3])) << 16) | uint16_t(wy[2])));
    // Narrows the row sums back to 16 bits for the vertical multiply-add, which pairs rows 0 and
    // 1, then rows 2 and 3, in the same way.
    const __m128i h01 = _mm_packs_epi32(h[0], h[1]);
    const __m128i h23 = _mm_packs_epi32(h[2], h[3]);
    const __m128i s01 = _mm_madd_epi16(_mm_unpacklo_epi16(h01, _mm_srli_si128(h01, 8)), wy01);
    const __m128i s23 = _mm_madd_epi16(_mm_unpacklo_epi16(h23, _mm_srli_si128(h23, 8)), wy23);
    // Adding 1 << 19, half of 1 << 20, makes the shift round to nearest. The two saturating packs
    // that follow limit the result to 0 ... 255.
    const __m128i sum = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(s01, s23), _mm_set1_epi32(1 << 19)), 20);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, zero), zero);
    const int32_t out = _mm_cvtsi128_si32(bytes);
    std::memcpy(DstAt<uint8_t, L>(dst, i, 0), &out, 4);
    return;
  }
#endif
  // Scalar form of the same arithmetic, with the same shifts and the same rounding term, the start
  // value of sum. It agrees with the SSE2 path as long as h >> 8 fits in 16 signed bits, so a
  // change to one has to be made in the other.
  for (int c = 0; c < Layout<L>::kComputed; ++c) {
    int32_t sum = 1 << 19;
    for (int r = 0; r < 4; ++r) {
      const uint8_t* p0 = SrcAt<uint8_t, L>(src, step, ix0, iy0 + r, c);
      int32_t h = 0;
      for (int k = 0; k < 4; ++k) h += wx[k] * int32_t(p0[k * Layout<L>::kStride]);
      sum += wy[r] * int16_t(h >> 8);
    }
    *DstAt<uint8_t, L>(dst, i, c) = static_cast<uint8_t>(std::clamp(sum >> 20, 0, 255));
  }
}

// The cubic value of one channel of a float or 16-bit source; `at` gives the
// address of the channel's sample at window column 0 of row iy.
template <class T, class At>
inline float CubicFloatValue(At at, int iy0, int strideSamples, const float wx[4], const float wy[4]) {
  float v[4];
  for (int r = 0; r < 4; ++r) {
    const T* p = at(iy0 + r);
    v[r] = ((float(p[0]) * wx[0] + float(p[strideSamples]) * wx[1]) +
            (float(p[2 * strideSamples]) * wx[2] + float(p[3 * strideSamples]) * wx[3])) *
           wy[r];
  }
  // The grouping of the sums is part of the result: float addition is not associative, and another
  // order can change the last bits.
  return (v[1] + v[3]) + (v[0] + v[2]);
}

template <class T>
inline void StoreCubic(T* out, float v) {
  // Negative weights can carry a cubic value beyond its samples. Float output keeps such values;
  // 16-bit output is rounded and then clamped, so 65540.2 is stored as 65535 and -3.7 as 0.
  if constexpr (sizeof(T) == 4)
    *out = v;
  else
    *out = static_cast<T>(std::clamp(RoundEven(v), 0, 65535));
}

}  // namespace

// Ties go to the even pixel: x = 2.5 reads column 2 and x = 3.5 column 4. Pinning comes before
// rounding, so the column stays within 0 ... maxX.
template <class T, int L>
void KIVWarpSampleNearest(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys, int32_t n,
                          int32_t maxX, int32_t maxY) {
  for (int32_t i = 0; i < n; ++i)
    CopyPixel<T, L>(src, srcStep, dst, i, RoundEven(Pin(xs[i], maxX)), RoundEven(Pin(ys[i], maxY)));
}

// Needs no pinning: the bounds are whole numbers, so rounding a point that lies between them
// cannot leave the region. The image limits are unused and kept unnamed.
template <class T, int L>
void KIVWarpSampleNearestClipped(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys,
                                 int32_t n, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t,
                                 int32_t) {
  const float fl = float(left), ft = float(top), fr = float(right), fb = float(bottom);
  for (int32_t i = 0; i < n; ++i) {
    const float x = xs[i], y = ys[i];
    if (!Inside(x, y, fl, ft, fr, fb)) continue;
    CopyPixel<T, L>(src, srcStep, dst, i, RoundEven(x), RoundEven(y));
  }
}

template <class T, int L>
void KIVWarpSampleLinear(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys, int32_t n,
                         int32_t maxX, int32_t maxY) {
  for (int32_t i = 0; i < n; ++i) {
    const LinearWindow w = Window(Pin(xs[i], maxX), Pin(ys[i], maxY), maxX, maxY);
    LinearPixel<T, L, true>(src, srcStep, dst, i, w);
  }
}

template <class T, int L>
void KIVWarpSampleLinearClipped(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys,
                                int32_t n, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t,
                                int32_t) {
  const float fl = float(left), ft = float(top), fr = float(right), fb = float(bottom);
  for (int32_t i = 0; i < n; ++i) {
    const float x = xs[i], y = ys[i];
    if (!Inside(x, y, fl, ft, fr, fb)) continue;
    // Passing the region's right and bottom as limits, not the image's, keeps the window from
    // reading past the region on those sides. An accepted point is at most the limit, so the
    // fractions need no cap.
    LinearPixel<T, L, false>(src, srcStep, dst, i, Window(x, y, right, bottom));
  }
}

// The bounds only decide which points are drawn. The window is placed against maxX and maxY, so
// near the border of a clipped region it can read image pixels outside that region, unlike the
// linear sampler on its right and bottom sides. The image must be at least 4 pixels wide and high.
template <int L>
void KIVWarpSampleCubic(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys, int32_t n,
                        int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t maxX, int32_t maxY) {
  const float fl = float(left), ft = float(top), fr = float(right), fb = float(bottom);
  for (int32_t i = 0; i < n; ++i) {
    if (!Inside(xs[i], ys[i], fl, ft, fr, fb)) continue;
    const float x = Pin(xs[i], maxX), y = Pin(ys[i], maxY);
    const int ix0 = CubicStart(x, maxX), iy0 = CubicStart(y, maxY);
    // Offset from the first window column in units of 1/512 pixel. It spans 0 to 3 pixels, hence
    // the limit 3 * 512 = 1536; x = 4.25 with start 3 gives 1.25 * 512 = 640.
    const int sx = std::clamp(RoundEven((x - float(ix0)) * 512.0f), 0, 1536);
    const int sy = std::clamp(RoundEven((y - float(iy0)) * 512.0f), 0, 1536);
    int32_t wx[4], wy[4];
    KIVCubicWeights8(sx, wx);
    KIVCubicWeights8(sy, wy);
    Cubic8Pixel<L>(src, srcStep, dst, i, ix0, iy0, wx, wy);
  }
}

// For float and 16-bit samples in interleaved layouts. Here stride and count are run-time
// arguments: stride 4 with count 3 steps over the fourth sample and leaves it unwritten.
template <class T>
void KIVWarpSampleCubicPacked(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys,
                              int32_t n, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t maxX,
                              int32_t maxY, int32_t stride, int32_t count) {
  const float fl = float(left), ft = float(top), fr = float(right), fb = float(bottom);
  for (int32_t i = 0; i < n; ++i) {
    if (!Inside(xs[i], ys[i], fl, ft, fr, fb)) continue;
    const float x = Pin(xs[i], maxX), y = Pin(ys[i], maxY);
    const int ix0 = CubicStart(x, maxX), iy0 = CubicStart(y, maxY);
    float wx[4], wy[4];
    // Offsets here are measured from the second window column, not the first as in the 8-bit
    // sampler: x = 4.25 with start 3 passes 0.25. Pinned points give values from -1 to 2.
    KIVCubicWeightsFloat(x - float(ix0) - 1.0f, wx);
    KIVCubicWeightsFloat(y - float(iy0) - 1.0f, wy);
    T* out = static_cast<T*>(dst) + ptrdiff_t(i) * stride;
    for (int c = 0; c < count; ++c) {
      auto at = [&](int iy) {
        return reinterpret_cast<const T*>(static_cast<const char*>(src) + iy * ptrdiff_t(srcStep)) +
               ptrdiff_t(ix0) * stride + c;
      };
      StoreCubic(out + c, CubicFloatValue<T>(at, iy0, stride, wx, wy));
    }
  }
}

// Planar counterpart of the packed sampler: position and weights are worked out once per point and
// reused for every plane, with neighbouring taps one sample apart.
template <class T>
void KIVWarpSampleCubicPlanar(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys,
                              int32_t n, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t maxX,
                              int32_t maxY, int32_t planes) {
  const float fl = float(left), ft = float(top), fr = float(right), fb = float(bottom);
  const void* const* srcPlanes = static_cast<const void* const*>(src);
  void* const* dstPlanes = static_cast<void* const*>(dst);
  for (int32_t i = 0; i < n; ++i) {
    if (!Inside(xs[i], ys[i], fl, ft, fr, fb)) continue;
    const float x = Pin(xs[i], maxX), y = Pin(ys[i], maxY);
    const int ix0 = CubicStart(x, maxX), iy0 = CubicStart(y, maxY);
    float wx[4], wy[4];
    KIVCubicWeightsFloat(x - float(ix0) - 1.0f, wx);
    KIVCubicWeightsFloat(y - float(iy0) - 1.0f, wy);
    for (int k = 0; k < planes; ++k) {
      auto at = [&](int iy) {
        return reinterpret_cast<const T*>(static_cast<const char*>(srcPlanes[k]) + iy * ptrdiff_t(srcStep)) + ix0;
      };
      StoreCubic(static_cast<T*>(dstPlanes[k]) + i, CubicFloatValue<T>(at, iy0, 1, wx, wy));
    }
  }
}

// The templates are defined in this translation unit, so every combination the row loops call has
// to be instantiated here; a new sample type or layout without an entry fails at link time.
#define SK_WARP_SAMPLERS_FOR(T, L)                                                                               \
  template void KIVWarpSampleNearest<T, L>(const void*, int32_t, void*, const float*, const float*, int32_t,     \
                                           int32_t, int32_t);                                                    \
  template void KIVWarpSampleNearestClipped<T, L>(const void*, int32_t, void*, const float*, const float*,       \
                                                  int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t); \
  template void KIVWarpSampleLinear<T, L>(const void*, int32_t, void*, const float*, const float*, int32_t,      \
                                          int32_t, int32_t);                                                     \
  template void KIVWarpSampleLinearClipped<T, L>(const void*, int32_t, void*, const float*, const float*,        \
                                                 int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
// The numbers are the KIVWarpLayout values 0 to 5.
#define SK_WARP_SAMPLERS_LAYOUTS(T) \
  SK_WARP_SAMPLERS_FOR(T, 0)        \
  SK_WARP_SAMPLERS_FOR(T, 1)        \
  SK_WARP_SAMPLERS_FOR(T, 2)        \
  SK_WARP_SAMPLERS_FOR(T, 3)        \
  SK_WARP_SAMPLERS_FOR(T, 4)        \
  SK_WARP_SAMPLERS_FOR(T, 5)

SK_WARP_SAMPLERS_LAYOUTS(uint8_t)
SK_WARP_SAMPLERS_LAYOUTS(float)
SK_WARP_SAMPLERS_LAYOUTS(uint16_t)

#define SK_WARP_CUBIC8(L)                                                                                         \
  template void KIVWarpSampleCubic<L>(const void*, int32_t, void*, const float*, const float*, int32_t, int32_t, \
                                      int32_t, int32_t, int32_t, int32_t, int32_t);
SK_WARP_CUBIC8(0)
SK_WARP_CUBIC8(1)
SK_WARP_CUBIC8(2)
SK_WARP_CUBIC8(3)
SK_WARP_CUBIC8(4)
SK_WARP_CUBIC8(5)

template void KIVWarpSampleCubicPacked<float>(const void*, int32_t, void*, const float*, const float*, int32_t,
                                              int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
// No uint8_t instantiation of the packed or planar cubic sampler is needed, as the row loop sends
// that type to KIVWarpSampleCubic.
template void KIVWarpSampleCubicPacked<uint16_t>(const void*, int32_t, void*, const float*, const float*, int32_t,
                                                 int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                                 int32_t);
template void KIVWarpSampleCubicPlanar<float>(const void*, int32_t, void*, const float*, const float*, int32_t,
                                              int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
template void KIVWarpSampleCubicPlanar<uint16_t>(const void*, int32_t, void*, const float*, const float*, int32_t,
                                                 int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
