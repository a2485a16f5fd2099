// The watermark's size search: the default text fitted into its box on a
// 6000 x 4000 photo, the work done once per photo of a watermarked job.
#include <benchmark/benchmark.h>

#include "BenchLibrary.h"
#include "KIV/KIV.h"
#include "Output/Watermarker.h"

static void BM_WatermarkFitDefaultText6000x4000(benchmark::State& state) {
  benchlib::StartLibrary();
  Watermarker w;
  int32_t ix, iy, bw, bh;
  w.TextBox(6000, 4000, ix, iy, bw, bh);
  // The text as expanded for a photo with a copyright notice.
  const std::string text = "Copyright 2024 Jane Doe";
  for (auto _ : state) {
    int32_t size = 0, blockW = 0, blockH = 0;
    benchmark::DoNotOptimize(w.FitText(text, bw, bh, size, blockW, blockH));
    benchmark::DoNotOptimize(size);
  }
}
BENCHMARK(BM_WatermarkFitDefaultText6000x4000)->Unit(benchmark::kMillisecond);
