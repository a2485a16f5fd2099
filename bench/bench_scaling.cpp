// Two-pass scaling of a 24-megapixel bitmap (6000 x 4000) to thumbnail and preview
// sizes, fast (box) and high quality (Lanczos).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVScaling.h"

namespace {

// Makes one synthetic photo on first use and times scaling it to a bitmap allocated before the
// loop. Both benchmarks read the same source, which is kept until the program ends, and differ
// only in the routine that Scale() calls.
const KIVMacBitmap& Photo24MP() {
  static KIVMacBitmap* photo = [] {
    auto* b = new KIVMacBitmap(6000, 4000, 32, 0u);
    uint32_t seed = 1;
    for (int y = 0; y < b->height; ++y) {
      uint8_t* p = b->firstChannel + static_cast<ptrdiff_t>(y) * b->rowBytes;
      for (int x = 0; x < b->width; ++x, p += b->pixelStride) {
        seed = seed * 1664525u + 1013904223u;
        // The cast wraps past 255: at the right edge 5999 / 24 = 249 plus noise of up to 15
        // reaches 264, stored as 8.
        p[0] = uint8_t(x / 24 + (seed >> 28));
        p[b->channelStep] = uint8_t(y / 16 + (seed >> 29));
        p[2 * b->channelStep] = uint8_t((x + y) / 40);
      }
    }
    return b;
  }();
  return *photo;
}

void Scale(benchmark::State& state, bool highQuality) {
  const KIVMacBitmap& photo = Photo24MP();
  int32_t w = photo.width, h = photo.height;
  // Changes w and h in place, so it has to come before `out` takes its size from them.
  KIVFitSize(w, h, static_cast<int32_t>(state.range(0)));
  KIVMacBitmap out(w, h, 32, 0u);
  for (auto _ : state) {
    const int status = highQuality ? KIVScaleBitmapHighQuality(&photo, &out) : KIVScaleBitmap(&photo, &out);
    if (status != 0) state.SkipWithError("scale failed");
    benchmark::DoNotOptimize(out.pixels);
  }
  // Counts source pixels, 24 million a round, whatever the output size.
  state.SetItemsProcessed(state.iterations() * int64_t(photo.width) * photo.height);
}

void BM_Scale24MPBox(benchmark::State& state) { Scale(state, false); }
void BM_Scale24MPLanczos(benchmark::State& state) { Scale(state, true); }

}  // namespace

BENCHMARK(BM_Scale24MPBox)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale24MPLanczos)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
