// Edge smoothing of a warped quadrilateral: along every slanted edge, the pixel
// just outside is blended with its neighbour inside in proportion to where the edge
// passes between them. Stateless; any thread.
#pragma once

#include <cstdint>

#include "Kernels/KIVWarp.h"

// dst is the image's pixel (0, 0) or an array of plane pointers; the bounds are the
// destination region's, inclusive; orientation is the quadrilateral's (0 or 1).
void KIVWarpSmoothEdges(void* dst, int32_t dstStep, KIVWarpFormatCode formatCode, const KIVWarpQuad dstQuad,
                        int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t orientation);

// Every sample s of pixel (x1, y1) becomes w1 * s + w2 * t, t being the same sample
// of pixel (x2, y2).
void KIVBlendPixelPair(void* dst, int32_t dstStep, KIVWarpFormatCode formatCode, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2, double w1, double w2);
