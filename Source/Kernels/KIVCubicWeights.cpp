/*
 * Defines the coefficient table from which KIVCubicWeightsFloat evaluates four tap weights at
 * once.
 */
#include "Kernels/KIVCubicWeights.h"

alignas(16) const float KIVCubicPolynomial[5][4] = {
    {1.0f, 1.0f, 1.0f, 1.0f},
    {0.0f, 0.0f, 1.0f, 0.0f},
    {-1.0f / 6.0f, 1.0f, -0.5f, -1.0f / 3.0f},
    {0.0f, 0.5f, -1.0f, 0.5f},
    {1.0f / 6.0f, -0.5f, 0.5f, -1.0f / 6.0f},
};
