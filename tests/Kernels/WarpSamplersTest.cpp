// Row samplers at the points where their rounding rules show, and every format of
// the warp's grid through the driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Kernels/KIVWarp.h"
#include "Kernels/KIVWarpSamplers.h"
#include "Kernels/KIVWarpSmoothing.h"

namespace {

// One 8-bit channel sampled at one point of a small image given row by row.
template <class Sampler>
int SampleOne8(Sampler sampler, const std::vector<std::vector<uint8_t>>& rows, float x, float y) {
  const int w = int(rows[0].size()), h = int(rows.size());
  std::vector<uint8_t> img;
  for (const auto& r : rows) img.insert(img.end(), r.begin(), r.end());
  uint8_t out = 0x77;
  sampler(img.data(), w, &out, &x, &y, 1, 0, 0, w - 1, h - 1, w - 1, h - 1);
  return out;
}

TEST(WarpSamplers, EightBitRoundingRules) {
  auto linear = &KIVWarpSampleLinearClipped<uint8_t, KIVWarpOneChannel>;
  auto cubic = &KIVWarpSampleCubic<KIVWarpOneChannel>;
  auto nearest = &KIVWarpSampleNearestClipped<uint8_t, KIVWarpOneChannel>;
  const std::vector<std::vector<uint8_t>> step = {{0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}};
  const std::vector<std::vector<uint8_t>> square = {{10, 20}, {30, 40}};
  const std::vector<std::vector<uint8_t>> ramp = {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}};
  const std::vector<std::vector<uint8_t>> over = {{0, 255, 255, 255}, {0, 255, 255, 255}, {0, 255, 255, 255}, {0, 255, 255, 255}};
  const std::vector<std::vector<uint8_t>> under = {{255, 0, 0, 0}, {255, 0, 0, 0}, {255, 0, 0, 0}, {255, 0, 0, 0}};
  EXPECT_EQ(SampleOne8(linear, {{0, 255}, {0, 255}}, 0.5f, 0), 127);  // truncated, not 128
  EXPECT_EQ(SampleOne8(linear, square, 0.5f, 0.5f), 25);
  EXPECT_EQ(SampleOne8(linear, square, 1.0f, 1.0f), 40);  // on the last column and row
  EXPECT_EQ(SampleOne8(cubic, step, 1.5f, 1.0f), 128);
  EXPECT_EQ(SampleOne8(cubic, over, 1.25f, 1.0f), 255);  // 269 clamped
  EXPECT_EQ(SampleOne8(cubic, under, 1.25f, 1.0f), 0);   // -14 clamped
  EXPECT_EQ(SampleOne8(nearest, ramp, 2.5f, 0), 2);      // halves to even
  EXPECT_EQ(SampleOne8(nearest, ramp, 3.5f, 0), 4);
  EXPECT_EQ(SampleOne8(nearest, ramp, 4.25f, 0), 0x77);  // past right: skipped
  EXPECT_EQ(SampleOne8(nearest, ramp, 4.0f, 0), 4);
}

TEST(WarpSamplers, EmptyRunsAndUnclippedLimits) {
  const uint8_t img[4] = {10, 200, 30, 90};
  const float x[1] = {1.0f + 1e-5f}, y[1] = {0};
  uint8_t out = 0x77;
  KIVWarpSampleLinear<uint8_t, KIVWarpOneChannel>(img, 2, &out, x, y, 0, 1, 1);
  EXPECT_EQ(out, 0x77);
  // Just beyond the last column the fraction is limited to 1.
  KIVWarpSampleLinear<uint8_t, KIVWarpOneChannel>(img, 2, &out, x, y, 1, 1, 1);
  EXPECT_EQ(out, 200);
  // A one-pixel clipped region yields its own column.
  const float at[1] = {0.0f};
  KIVWarpSampleLinearClipped<uint8_t, KIVWarpOneChannel>(img, 2, &out, at, y, 1, 0, 0, 0, 0, 1, 1);
  EXPECT_EQ(out, 10);
}

TEST(WarpSmoothing, BlendKeepsTheOutsideShare) {
  uint8_t px[8] = {0, 0, 0, 0, 255, 255, 255, 255};
  KIVBlendPixelPair(px, 8, KIVWarpMakeFormatCode(KIVWarpThreeOfFour, KIVWarpUInt8), 0, 0, 1, 0, 0.25, 0.75);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(px[c], 191) << c;  // the fourth sample too
  int16_t s[2] = {-10, 30};
  KIVBlendPixelPair(s, 4, 32 + KIVWarpOneChannel, 0, 0, 1, 0, 0.5, 0.5);
  EXPECT_EQ(s[0], 10);
}

// An image of any format with samples from a formula, and its destination twin.
struct AnyImage {
  int layout, type, w, h, step, sampleBytes, planes, spp;
  std::vector<std::vector<uint8_t>> store;
  std::vector<void*> planePtrs;
  AnyImage(int l, int t, int width, int height, uint8_t fill) : layout(l), type(t), w(width), h(height) {
    sampleBytes = t == KIVWarpUInt8 ? 1 : t == KIVWarpFloat32 ? 4 : 2;
    planes = l == KIVWarpThreePlanes ? 3 : l == KIVWarpFourPlanes ? 4 : 1;
    spp = planes > 1 ? 1 : l == KIVWarpOneChannel ? 1 : l == KIVWarpThreeChannels ? 3 : 4;
    step = w * spp * sampleBytes + 4;
    for (int k = 0; k < planes; ++k) store.emplace_back(size_t(step) * h, fill);
    for (auto& s : store) planePtrs.push_back(s.data());
  }
  void* pointer() { return planes > 1 ? static_cast<void*>(planePtrs.data()) : store[0].data(); }
  uint8_t* sample(int x, int y, int c) {
    return planes > 1 ? store[c].data() + ptrdiff_t(y) * step + x * sampleBytes
                      : store[0].data() + ptrdiff_t(y) * step + (x * spp + c) * sampleBytes;
  }
  int channels() const { return planes > 1 ? planes : spp; }
  double get(int x, int y, int c) {
    uint8_t* p = sample(x, y, c);
    if (type == KIVWarpUInt8) return *p;
    if (type == KIVWarpFloat32) {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  void set(int x, int y, int c, int v) {
    uint8_t* p = sample(x, y, c);
    if (type == KIVWarpUInt8) *p = uint8_t(v);
    else if (type == KIVWarpFloat32) {
      const float f = float(v) * 1.5f;
      std::memcpy(p, &f, 4);
    } else {
      const uint16_t u = uint16_t(v * 257);
      std::memcpy(p, &u, 2);
    }
  }
};

TEST(WarpSamplers, EveryFormatReproducesTheSourceUnderIdentityAndShift) {
  const int W = 13, H = 11;
  const double identity[4][2] = {{0, 0}, {W - 1, 0}, {W - 1, H - 1}, {0, H - 1}};
  const double shifted[4][2] = {{-2, 0}, {W - 3, 0}, {W - 3, H - 1}, {-2, H - 1}};  // clipped loops
  for (int type = 0; type <= KIVWarpUInt16; ++type)
    for (int layout = 0; layout <= KIVWarpFourPlanes; ++layout)
      for (int interp : {KIVWarpInterpNearest, KIVWarpInterpLinear, KIVWarpInterpCubic})
        for (int shift : {0, 2}) {
          AnyImage src(layout, type, W, H, 0);
          for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
              for (int c = 0; c < src.channels(); ++c) src.set(x, y, c, (x * 7 + y * 13 + c * 29) % 251);
          AnyImage dst(layout, type, W, H, 0xEE);
          const AnyImage untouched(layout, type, W, H, 0xEE);
          const int32_t status = KIVWarpQuadDriver(src.pointer(), W, H, src.step, 0, 0, W, H,
                                                   shift ? shifted : identity, dst.pointer(), dst.step, 0, 0, W, H,
                                                   identity, layout + 8 * type, interp);
          ASSERT_EQ(status, kWarpOk);
          const int written = layout == KIVWarpThreeOfFour ? 3 : dst.channels();
          // Float cubic is exact only where its window is centred.
          const bool floatCubic = type == KIVWarpFloat32 && interp == KIVWarpInterpCubic;
          int wrong = 0;
          for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
              for (int c = 0; c < dst.channels(); ++c) {
                const bool outside = x < shift;
                const bool keeps = outside || c >= written;
                if (keeps) {
                  wrong += std::memcmp(dst.sample(x, y, c), const_cast<AnyImage&>(untouched).sample(x, y, c),
                                       size_t(dst.sampleBytes)) != 0;
                  continue;
                }
                const double want = src.get(x - shift, y, c);
                const double got = dst.get(x, y, c);
                wrong += floatCubic ? std::fabs(got - want) > 1e-3 * std::max(1.0, std::fabs(want)) : got != want;
              }
          EXPECT_EQ(wrong, 0) << "type " << type << " layout " << layout << " interpolation " << interp
                              << " shift " << shift;
          for (int k = 0; k < dst.planes; ++k) EXPECT_EQ(dst.planePtrs[k], dst.store[k].data());
        }
}

TEST(WarpSamplers, FourChannelCubicMatchesThePlanarPath) {
  // The four-channel 8-bit cubic sampler has its own vector code; the planar one does
  // the same arithmetic channel by channel.
  const int W = 31, H = 23;
  AnyImage packed(KIVWarpFourChannels, KIVWarpUInt8, W, H, 0), planar(KIVWarpFourPlanes, KIVWarpUInt8, W, H, 0);
  uint32_t seed = 17;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < 4; ++c) {
        seed = seed * 1664525u + 1013904223u;
        // Sharp steps make the cubic overshoot and clamp.
        const int v = (seed >> 31) ? 255 : int(seed >> 28);
        packed.set(x, y, c, v);
        planar.set(x, y, c, v);
      }
  const double sq[4][2] = {{0.3, 1.7}, {29.6, 0}, {30, 21.2}, {2.5, 22}};
  const int DW = 27, DH = 19;
  const double dq[4][2] = {{0, 0}, {DW - 1, 0}, {DW - 1, DH - 1}, {0, DH - 1}};
  AnyImage a(KIVWarpFourChannels, KIVWarpUInt8, DW, DH, 0), b(KIVWarpFourPlanes, KIVWarpUInt8, DW, DH, 0);
  ASSERT_EQ(KIVWarpQuadDriver(packed.pointer(), W, H, packed.step, 0, 0, W, H, sq, a.pointer(), a.step, 0, 0, DW, DH,
                              dq, KIVWarpFourChannels, KIVWarpInterpCubic),
            kWarpOk);
  ASSERT_EQ(KIVWarpQuadDriver(planar.pointer(), W, H, planar.step, 0, 0, W, H, sq, b.pointer(), b.step, 0, 0, DW, DH,
                              dq, KIVWarpFourPlanes, KIVWarpInterpCubic),
            kWarpOk);
  int wrong = 0;
  for (int y = 0; y < DH; ++y)
    for (int x = 0; x < DW; ++x)
      for (int c = 0; c < 4; ++c) wrong += a.get(x, y, c) != b.get(x, y, c);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
