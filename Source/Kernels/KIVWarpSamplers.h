// Row samplers of the perspective warp: for a run of n destination pixels with
// their source points (xs, ys), read the source around each point and write the
// destination pixel. One sampler per interpolation, sample type, layout and form,
// so the per-pixel loop never branches on the format. Stateless; any thread.
//
// src is the image's pixel (0, 0) or, for planar layouts, an array of plane
// pointers; dst is the run's first pixel or an array of plane pointers to it.
// Clipped samplers (and all cubic ones) leave a destination pixel untouched when
// its source point lies outside left ... right, top ... bottom or is not a number.
#pragma once

#include <cstdint>

// Unclipped nearest and linear: every point lies inside the image.
using KIVWarpRowSampler = void (*)(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys,
                                   int32_t n, int32_t maxX, int32_t maxY);
// Clipped nearest and linear, and the 8-bit cubic samplers.
using KIVWarpClippedRowSampler = void (*)(const void* src, int32_t srcStep, void* dst, const float* xs,
                                          const float* ys, int32_t n, int32_t left, int32_t top, int32_t right,
                                          int32_t bottom, int32_t maxX, int32_t maxY);

// T is uint8_t, float or uint16_t; L a KIVWarpLayout.
template <class T, int L>
void KIVWarpSampleNearest(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys, int32_t n,
                          int32_t maxX, int32_t maxY);
template <class T, int L>
void KIVWarpSampleNearestClipped(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys,
                                 int32_t n, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t maxX,
                                 int32_t maxY);
template <class T, int L>
void KIVWarpSampleLinear(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys, int32_t n,
                         int32_t maxX, int32_t maxY);
template <class T, int L>
void KIVWarpSampleLinearClipped(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys,
                                int32_t n, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t maxX,
                                int32_t maxY);
// 8-bit cubic, one per layout; needs a source of at least 4 x 4.
template <int L>
void KIVWarpSampleCubic(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys, int32_t n,
                        int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t maxX, int32_t maxY);
// Float and 16-bit cubic over packed pixels of `stride` samples, the first `count`
// computed; and over `planes` planes.
template <class T>
void KIVWarpSampleCubicPacked(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys,
                              int32_t n, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t maxX,
                              int32_t maxY, int32_t stride, int32_t count);
template <class T>
void KIVWarpSampleCubicPlanar(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys,
                              int32_t n, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t maxX,
                              int32_t maxY, int32_t planes);
