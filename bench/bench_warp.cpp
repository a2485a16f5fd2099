// The perspective warp behind an angled crop of a 24-megapixel bitmap (6000 x 4000,
// four 8-bit samples): cubic as the crop uses it, and linear and nearest for scale.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Kernels/KIVWarp.h"

namespace {

// Times KIVWarpPerspectiveQuad in three interpolation modes on the same synthetic picture. Photo
// builds the pixels once and shares them, and AngledCrop maps a tilted rectangle in them onto an
// upright output, so the modes differ only in how they sample.
constexpr int kW = 6000, kH = 4000;

const std::vector<uint8_t>& Photo() {
  static const std::vector<uint8_t> photo = [] {
    std::vector<uint8_t> p(size_t(kW) * kH * 4);
    uint32_t seed = 1;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // The fixed start value gives the same noise on every run; the unsigned arithmetic is
        // meant to wrap.
        seed = seed * 1664525u + 1013904223u;
        uint8_t* q = &p[(size_t(y) * kW + x) * 4];
        // The top four bits add noise of 0 to 15. At the right edge x / 24 is 249, so the sum can
        // pass 255 and wrap.
        q[0] = uint8_t(x / 24 + (seed >> 28));
        q[1] = uint8_t(y / 16 + (seed >> 29));
        q[2] = uint8_t((x + y) / 40);
        q[3] = 255;
      }
    return p;
  }();
  return photo;
}

// A crop of 90% of each side turned by 3 degrees about the image centre.
void AngledCrop(benchmark::State& state, int32_t interpolation) {
  const std::vector<uint8_t>& photo = Photo();
  // 0.85 of each side gives an output of 5100 x 3400.
  const int dw = int(kW * 0.85), dh = int(kH * 0.85);
  std::vector<uint8_t> out(size_t(dw) * dh * 4);
  const double a = 3.0 * M_PI / 180, c = std::cos(a), s = std::sin(a);
  // Half sizes and centres are measured between pixel centres, hence the minus one: hw is 2549.5
  // and cx is 2999.5.
  const double hw = (dw - 1) / 2.0, hh = (dh - 1) / 2.0, cx = (kW - 1) / 2.0, cy = (kH - 1) / 2.0;
  const double box[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  double srcQuad[4][2];
  for (int i = 0; i < 4; ++i) {
    // Rotates each corner about the image centre. The first one lands near (542, 169), and all
    // four stay inside the photo.
    srcQuad[i][0] = cx + box[i][0] * c - box[i][1] * s;
    srcQuad[i][1] = cy + box[i][0] * s + box[i][1] * c;
  }
  // The corners must follow the order of box, starting top left and going through top right, or
  // the picture would be twisted.
  const double dstQuad[4][2] = {{0, 0}, {dw - 1.0, 0}, {dw - 1.0, dh - 1.0}, {0, dh - 1.0}};
  for (auto _ : state) {
    const int32_t status = KIVWarpPerspectiveQuad(photo.data(), kW, kH, kW * 4, 0, 0, kW, kH, srcQuad, out.data(),
                                                  dw * 4, 0, 0, dw, dh, dstQuad, interpolation);
    if (status != kWarpOk) state.SkipWithError("warp refused");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(dw) * dh);
}

void BM_WarpCrop24MPCubic(benchmark::State& state) { AngledCrop(state, KIVWarpInterpCubic); }
void BM_WarpCrop24MPLinear(benchmark::State& state) { AngledCrop(state, KIVWarpInterpLinear); }
void BM_WarpCrop24MPNearest(benchmark::State& state) { AngledCrop(state, KIVWarpInterpNearest); }

}  // namespace

BENCHMARK(BM_WarpCrop24MPCubic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarpCrop24MPLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarpCrop24MPNearest)->Unit(benchmark::kMillisecond);
