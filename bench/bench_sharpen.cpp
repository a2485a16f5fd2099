// Sharpening with the settings every caller uses (radius 1, amount 200, threshold 2)
// at thumbnail, preview and full 24-megapixel sizes, in place through the bitmap.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "KIV/KIVKernelSeams.h"
#include "KIV/KIVMacBitmap.h"

namespace {

// Fills a bitmap with gradients and light noise once, then times sharpening it in place. Each
// round therefore works on the result of the one before, not on the fresh picture. The fixed seed
// gives the same starting pixels in every run.
void FillPhotoLike(KIVMacBitmap& b) {
  uint32_t seed = 1;
  for (int y = 0; y < b.height; ++y) {
    uint8_t* p = b.firstChannel + static_cast<ptrdiff_t>(y) * b.rowBytes;
    for (int x = 0; x < b.width; ++x, p += b.pixelStride) {
      seed = seed * 1664525u + 1013904223u;
      p[0] = uint8_t(x / 24 + (seed >> 28));
      p[b.channelStep] = uint8_t(y / 16 + (seed >> 29));
      p[2 * b.channelStep] = uint8_t((x + y) / 40);
    }
  }
}

void BM_SharpenBitmap(benchmark::State& state) {
  // A 3:2 picture with the height rounded down: widths 256, 1024 and 6000 give heights 170, 682
  // and 4000.
  const int32_t w = static_cast<int32_t>(state.range(0)), h = w * 2 / 3;
  KIVMacBitmap bitmap(w, h, 32, 0u);
  FillPhotoLike(bitmap);
  NORMUserParams params;
  params.SetSharpenParams(1, 200, 2);
  for (auto _ : state) {
    if (!KIVSharpenBitmap(&bitmap, params)) state.SkipWithError("sharpen failed");
    benchmark::DoNotOptimize(bitmap.pixels);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}

}  // namespace

BENCHMARK(BM_SharpenBitmap)->Arg(256)->Arg(1024)->Arg(6000)->Unit(benchmark::kMillisecond);
