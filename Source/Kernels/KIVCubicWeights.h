// Constant weights of the warp's cubic samplers: cubic Lagrange interpolation
// through four equally spaced taps. Read-only data; any thread.
#pragma once

#include <array>
#include <cstdint>

// One row of the 8-bit weight table: the weights of taps 0 and 1 in Q14 (16384 = 1.0).
struct alignas(4) KIVCubicWeightPair {
  int16_t a;
  int16_t b;
};

// Rows s = 0 ... 1536, s being the distance from the first tap in 1/512 pixel. The
// four weights at s are a[s], b[s], b[1536 - s], a[1536 - s].
inline constexpr int kKIVCubicWeightRows = 1537;

namespace kiv_cubic_detail {
// Rounds half away from zero; no value of the table falls exactly halfway.
constexpr int16_t RoundQ14(double v) {
  const double scaled = v * 16384.0;
  return static_cast<int16_t>(scaled >= 0 ? static_cast<int32_t>(scaled + 0.5)
                                          : -static_cast<int32_t>(-scaled + 0.5));
}

// Generated from the Lagrange basis at compile time, so the table is its rule.
constexpr std::array<KIVCubicWeightPair, kKIVCubicWeightRows> MakeTable() {
  std::array<KIVCubicWeightPair, kKIVCubicWeightRows> t{};
  for (int s = 0; s < kKIVCubicWeightRows; ++s) {
    const double u = s / 512.0;
    const double l0 = -(u - 1) * (u - 2) * (u - 3) / 6;
    const double l1 = u * (u - 2) * (u - 3) / 2;
    t[s] = {RoundQ14(l0), RoundQ14(l1)};
  }
  return t;
}
}  // namespace kiv_cubic_detail

alignas(16) inline constexpr std::array<KIVCubicWeightPair, kKIVCubicWeightRows> KIVCubicWeightTable =
    kiv_cubic_detail::MakeTable();

// Lane 0 is the constant 1.0 (for the offset t); lanes 1 ... 4 are C0 ... C3, lane k
// of Cj being the coefficient of t^j in the weight of tap +2, +1, 0, -1 (k = 0 ... 3),
// t measured from the tap just left of the sample point.
extern const float KIVCubicPolynomial[5][4];

// The weights of taps 0 ... 3 at s (0 ... 1536) from the table.
inline void KIVCubicWeights8(int s, int32_t w[4]) {
  const KIVCubicWeightPair lo = KIVCubicWeightTable[s], hi = KIVCubicWeightTable[1536 - s];
  w[0] = lo.a;
  w[1] = lo.b;
  w[2] = hi.b;
  w[3] = hi.a;
}

// The weights of taps -1 ... +2 (in that order) at offset t from the tap just left
// of the sample point, in single precision.
inline void KIVCubicWeightsFloat(float t, float w[4]) {
  const float t2 = t * t, t3 = t * t2;
  float lanes[4];
  for (int k = 0; k < 4; ++k)
    lanes[k] = (t3 * KIVCubicPolynomial[4][k] + t2 * KIVCubicPolynomial[3][k]) +
               (t * KIVCubicPolynomial[2][k] + KIVCubicPolynomial[1][k]);
  for (int k = 0; k < 4; ++k) w[k] = lanes[3 - k];
}
