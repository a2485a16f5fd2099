// The cubic weight table and polynomials: the telling rows, the uncorrected sums
// and the float weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Kernels/KIVCubicWeights.h"

namespace {

TEST(CubicWeights, TellingRows) {
  struct Row {
    int s;
    int32_t w[4];
  };
  const Row rows[] = {
      {0, {16384, 0, 0, 0}},          {1, {16325, 96, -48, 11}},          {100, {11122, 8099, -3611, 775}},
      {256, {5120, 15360, -5120, 1024}}, {512, {0, 16384, 0, 0}},          {640, {-896, 13440, 4480, -640}},
      {768, {-1024, 9216, 9216, -1024}}, {900, {-623, 4332, 13555, -881}}, {1024, {0, 0, 16384, 0}},
      {1280, {1024, -5120, 15360, 5120}}, {1536, {0, 0, 0, 16384}},
  };
  for (const Row& r : rows) {
    int32_t w[4];
    KIVCubicWeights8(r.s, w);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(w[k], r.w[k]) << "s " << r.s << " tap " << k;
  }
}

TEST(CubicWeights, SumsAreOneWithinAUnitAndNotCorrected) {
  int exact = 0, low = 0, high = 0, minValue = 0, maxValue = 0;
  for (int s = 0; s < kKIVCubicWeightRows; ++s) {
    int32_t w[4];
    KIVCubicWeights8(s, w);
    const int sum = w[0] + w[1] + w[2] + w[3];
    exact += sum == 16384;
    low += sum == 16383;
    high += sum == 16385;
    minValue = std::min({minValue, int(KIVCubicWeightTable[s].a), int(KIVCubicWeightTable[s].b)});
    maxValue = std::max({maxValue, int(KIVCubicWeightTable[s].a), int(KIVCubicWeightTable[s].b)});
  }
  EXPECT_EQ(exact, 1077);
  EXPECT_EQ(low, 230);
  EXPECT_EQ(high, 230);
  EXPECT_EQ(minValue, -5170);
  EXPECT_EQ(maxValue, 17307);
}

TEST(CubicWeights, FloatPolynomialWeights) {
  float w[4];
  KIVCubicWeightsFloat(0.5f, w);
  const float mid[4] = {-0.0625f, 0.5625f, 0.5625f, -0.0625f};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(w[k], mid[k], 1e-6) << k;
  KIVCubicWeightsFloat(0.0f, w);
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_EQ(w[1], 1.0f);
  EXPECT_EQ(w[2], 0.0f);
  EXPECT_EQ(w[3], 0.0f);
  for (float t : {-1.0f, -0.3f, 0.25f, 0.9f, 1.5f}) {
    KIVCubicWeightsFloat(t, w);
    EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-5) << t;
    // Lagrange weights reproduce a linear function: sum of w_k * (k - 1) is t.
    EXPECT_NEAR(-w[0] + w[2] + 2 * w[3], t, 1e-5) << t;
  }
}

}  // namespace
