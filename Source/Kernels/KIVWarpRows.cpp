/*
 * Drives the warp row by row: each span's homogeneous start is taken from the matrix, the
 * coordinates are divided into the caller's buffer, and the whole run goes to one sampler. Sample
 * type, layout, interpolation and bounds form are template arguments, so those choices are settled
 * at compile time. Two tables of function pointers expose the instantiations, and their index
 * encodes the first three choices.
 */
#include "Kernels/KIVWarpRows.h"

#include <cstddef>
#include <utility>

#include "Kernels/KIVWarp.h"
#include "Kernels/KIVWarpSamplers.h"

namespace {

template <int Type>
struct SampleOf;
template <>
struct SampleOf<KIVWarpUInt8> {
  using T = uint8_t;
};
template <>
struct SampleOf<KIVWarpFloat32> {
  using T = float;
};
template <>
struct SampleOf<KIVWarpUInt16> {
  using T = uint16_t;
};

constexpr bool IsPlanar(int layout) { return layout == KIVWarpThreePlanes || layout == KIVWarpFourPlanes; }
constexpr int PlaneCount(int layout) { return layout == KIVWarpThreePlanes ? 3 : 4; }
constexpr int SamplesPerPixel(int layout) { return layout == KIVWarpOneChannel ? 1 : layout == KIVWarpThreeChannels ? 3 : 4; }
// KIVWarpThreeOfFour advances 4 samples per pixel but writes 3, which is what leaves the fourth
// destination sample alone.
constexpr int SamplesWritten(int layout) {
  return layout == KIVWarpOneChannel ? 1 : layout == KIVWarpFourChannels ? 4 : 3;
}

template <int Type, int L, int K, bool Clipped>
void RowLoop(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t yFirst, int32_t yLast,
             const KIVWarpSpan* spans, const KIVWarpCoefficients& coefficients, float* buffer, int32_t left,
             int32_t top, int32_t right, int32_t bottom, int32_t maxX, int32_t maxY) {
  using T = typename SampleOf<Type>::T;
  if (yLast < yFirst) return;
  const double* c = coefficients.c;
  const double y = yFirst;
  // Carried forward by addition, row by row.
  double xr = c[1] * y + c[2], yr = c[4] * y + c[5], wr = c[7] * y + c[8];
  char* row = static_cast<char*>(dst);
  void* planes[4] = {};
  const int32_t rows = yLast - yFirst;
  for (int32_t i = 0; i <= rows; ++i, xr += c[1], yr += c[4], wr += c[7]) {
    const int32_t x0 = spans[i].first;
    // Zero or negative for an empty span, for example first 10 and last 7 give -2; the coordinate
    // routine and the samplers then do nothing.
    const int32_t n = spans[i].last - x0 + 1;
    KIVWarpRowCoordinates(buffer, n, c[6] * x0 + wr, c[6], c[0] * x0 + xr, c[0], c[3] * x0 + yr, c[3]);
    void* run;
    if constexpr (IsPlanar(L)) {
      void* const* dstPlanes = static_cast<void* const*>(dst);
      for (int k = 0; k < PlaneCount(L); ++k)
        planes[k] = static_cast<char*>(dstPlanes[k]) + ptrdiff_t(i) * dstStep + ptrdiff_t(x0) * ptrdiff_t(sizeof(T));
      run = planes;
    } else {
      run = row + ptrdiff_t(x0) * SamplesPerPixel(L) * ptrdiff_t(sizeof(T));
      row += dstStep;
    }
    const float* xs = buffer;
    // Must match where KIVWarpRowCoordinates puts the y values, directly after n x values. The
    // test keeps the pointer from moving before the buffer when n is negative.
    const float* ys = buffer + (n > 0 ? n : 0);
    if constexpr (K == 0) {
      if constexpr (Clipped)
        KIVWarpSampleNearestClipped<T, L>(src, srcStep, run, xs, ys, n, left, top, right, bottom, maxX, maxY);
      else
        KIVWarpSampleNearest<T, L>(src, srcStep, run, xs, ys, n, maxX, maxY);
    } else if constexpr (K == 1) {
      if constexpr (Clipped)
        KIVWarpSampleLinearClipped<T, L>(src, srcStep, run, xs, ys, n, left, top, right, bottom, maxX, maxY);
      else
        KIVWarpSampleLinear<T, L>(src, srcStep, run, xs, ys, n, maxX, maxY);
    } else {
      // The cubic samplers have no unclipped form, so the bounds are opened by one pixel on each
      // side. Points that rounding pushed slightly off the image then pass the test and are pinned
      // instead of being skipped.
      const int32_t l = Clipped ? left : -1, t = Clipped ? top : -1;
      const int32_t r = Clipped ? right : maxX + 1, b = Clipped ? bottom : maxY + 1;
      if constexpr (Type == KIVWarpUInt8)
        KIVWarpSampleCubic<L>(src, srcStep, run, xs, ys, n, l, t, r, b, maxX, maxY);
      else if constexpr (IsPlanar(L))
        KIVWarpSampleCubicPlanar<T>(src, srcStep, run, xs, ys, n, l, t, r, b, maxX, maxY, PlaneCount(L));
      else
        KIVWarpSampleCubicPacked<T>(src, srcStep, run, xs, ys, n, l, t, r, b, maxX, maxY, SamplesPerPixel(L),
                                    SamplesWritten(L));
    }
  }
}

// Undoes the table index. E = 31 gives type 31 / 18 = 1 (float), layout (31 / 3) % 6 = 4 (four
// channels) and interpolation 31 % 3 = 1 (linear); going back, (4 + 6 * 1) * 3 + 1 = 31.
template <int E>
void UnclippedEntry(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t yFirst, int32_t yLast,
                    const KIVWarpSpan* spans, const KIVWarpCoefficients& coefficients, float* buffer, int32_t maxX,
                    int32_t maxY) {
  RowLoop<E / 18, (E / 3) % 6, E % 3, false>(src, dst, srcStep, dstStep, yFirst, yLast, spans, coefficients, buffer,
                                             0, 0, maxX, maxY, maxX, maxY);
}

template <int E>
void ClippedEntry(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t yFirst, int32_t yLast,
                  const KIVWarpSpan* spans, const KIVWarpCoefficients& coefficients, float* buffer, int32_t left,
                  int32_t top, int32_t right, int32_t bottom, int32_t maxX, int32_t maxY) {
  RowLoop<E / 18, (E / 3) % 6, E % 3, true>(src, dst, srcStep, dstStep, yFirst, yLast, spans, coefficients, buffer,
                                            left, top, right, bottom, maxX, maxY);
}

// Expands to one entry per index in ascending order, so position and template argument agree by
// construction.
template <size_t... E>
constexpr auto UnclippedTable(std::index_sequence<E...>) {
  return std::array<KIVWarpRowLoop, sizeof...(E)>{&UnclippedEntry<int(E)>...};
}
template <size_t... E>
constexpr auto ClippedTable(std::index_sequence<E...>) {
  return std::array<KIVWarpClippedRowLoop, sizeof...(E)>{&ClippedEntry<int(E)>...};
}

}  // namespace

const std::array<KIVWarpRowLoop, kKIVWarpLoopCount> KIVWarpUnclippedLoops =
    UnclippedTable(std::make_index_sequence<kKIVWarpLoopCount>{});
const std::array<KIVWarpClippedRowLoop, kKIVWarpLoopCount> KIVWarpClippedLoops =
    ClippedTable(std::make_index_sequence<kKIVWarpLoopCount>{});

// Works in double and narrows to float only on storing. Even and odd pixels run as two chains,
// each stepping by twice the increment.
void KIVWarpRowCoordinates(float* buffer, int32_t n, double W0, double dW, double X0, double dX, double Y0,
                           double dY) {
  if (n <= 0) return;
  float* xs = buffer;
  float* ys = buffer + n;
  // Two pixels per step share one division.
  double xa = X0, xb = X0 + dX, ya = Y0, yb = Y0 + dY, wa = W0, wb = W0 + dW;
  const double dX2 = 2 * dX, dY2 = 2 * dY, dW2 = 2 * dW;
  int32_t i = 0;
  for (; i + 1 < n; i += 2) {
    // 1 / wa is recovered as r * wb and 1 / wb as r * wa: with wa = 2 and wb = 4, r is 0.125, ia
    // 0.5 and ib 0.25.
    const double r = 1.0 / (wa * wb);
    const double ia = r * wb, ib = r * wa;
    xs[i] = static_cast<float>(xa * ia);
    xs[i + 1] = static_cast<float>(xb * ib);
    ys[i] = static_cast<float>(ya * ia);
    ys[i + 1] = static_cast<float>(yb * ib);
    xa += dX2;
    xb += dX2;
    ya += dY2;
    yb += dY2;
    wa += dW2;
    wb += dW2;
  }
  // Last pixel of an odd n. The even chain has already been advanced to it, so wa, xa and ya are
  // its values.
  if (i < n) {
    const double ia = 1.0 / wa;
    xs[i] = static_cast<float>(xa * ia);
    ys[i] = static_cast<float>(ya * ia);
  }
}
