// Per-row projective loops of the perspective warp: for every destination row of
// the span table, the source point of each pixel of the span, handed as one run to
// a row sampler. One loop per bounds form, sample type, layout and interpolation.
// Stateless; any thread.
#pragma once

#include <array>
#include <cstdint>

#include "Kernels/KIVWarpGeometry.h"

// dst is already at row yFirst (for planar layouts: the plane pointers are). The
// buffer holds 2 floats per pixel of the widest span.
using KIVWarpRowLoop = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t yFirst,
                                int32_t yLast, const KIVWarpSpan* spans, const KIVWarpCoefficients& coefficients,
                                float* buffer, int32_t maxX, int32_t maxY);
// The same with the inclusive bounds of the clipped source region; destination
// pixels whose source point lies outside them keep their values.
using KIVWarpClippedRowLoop = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t yFirst,
                                       int32_t yLast, const KIVWarpSpan* spans,
                                       const KIVWarpCoefficients& coefficients, float* buffer, int32_t left,
                                       int32_t top, int32_t right, int32_t bottom, int32_t maxX, int32_t maxY);

// Entry (layout + 6 * sample type) * 3 + k, k = 0 nearest, 1 linear, 2 cubic.
inline constexpr int kKIVWarpLoopCount = 54;
extern const std::array<KIVWarpRowLoop, kKIVWarpLoopCount> KIVWarpUnclippedLoops;
extern const std::array<KIVWarpClippedRowLoop, kKIVWarpLoopCount> KIVWarpClippedLoops;

// x_i = (X0 + i dX) / (W0 + i dW) into buffer[i] and y_i = (Y0 + i dY) / (W0 + i dW)
// into buffer[n + i], i = 0 ... n - 1; nothing for n <= 0.
void KIVWarpRowCoordinates(float* buffer, int32_t n, double W0, double dW, double X0, double dX, double Y0,
                           double dY);
