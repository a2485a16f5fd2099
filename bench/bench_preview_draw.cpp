// Drawing a 1600 x 1000 preview view from an 8688 x 5792 bitmap, fitted and at
// zoom 0.25, 1, 2 and 8 (the zoomed draws map only the visible part).
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstring>
#include <memory>

#include "KIV/KIVMacBitmap.h"
#include "Preview/PreviewDrawing.h"

namespace {

// Builds one large 32-bit bitmap on first use and times drawing it into an off-screen cairo
// surface. The bitmap is kept until the program ends and shared by the benchmarks, so its cost
// falls outside the timed loops. DrawView() sets up the surface and the view geometry once, then
// repeats background, photo and flush for each round.
KIVMacBitmap& Photo() {
  static std::unique_ptr<KIVMacBitmap> bitmap = [] {
    auto b = std::make_unique<KIVMacBitmap>(8688, 5792, 32, 0);
    for (int32_t y = 0; y < b->height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(b->pixels + ptrdiff_t(y) * b->rowBytes);
      // The top byte stays 0xFF because the remainder fits in 24 bits. The largest sum is 8687 * 7
      // + 5791 * 3 = 78,182, so the ramp never wraps.
      for (int32_t x = 0; x < b->width; ++x) row[x] = 0xFF000000u | uint32_t(x * 7 + y * 3) % 0xFFFFFFu;
    }
    return b;
  }();
  return *bitmap;
}

void DrawView(benchmark::State& state, double zoom) {
  KIVMacBitmap& bitmap = Photo();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1600, 1000);
  cairo_t* cr = cairo_create(surface);
  PreviewViewGeometry g;
  g.width = 1600;
  g.height = 1000;
  // A zoom of 0 selects the fitted draw, as BM_PreviewFitted passes it; above 0 the zoomed draw is
  // used.
  g.zoomOn = zoom > 0;
  g.zoomFactor = zoom;
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_paint(cr);
    const KIVRect r = g.zoomOn ? PreviewDrawZoomed(cr, bitmap, g, bitmap.width, bitmap.height, PreviewDrawOptions{})
                               : PreviewDrawFitted(cr, bitmap, g, PreviewDrawOptions{});
    // Makes cairo finish pending drawing on the surface inside the measured round.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(r);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void BM_PreviewZoomQuarter(benchmark::State& state) { DrawView(state, 0.25); }
void BM_PreviewZoom1(benchmark::State& state) { DrawView(state, 1); }
void BM_PreviewZoom2(benchmark::State& state) { DrawView(state, 2); }
void BM_PreviewZoom8(benchmark::State& state) { DrawView(state, 8); }
void BM_PreviewFitted(benchmark::State& state) { DrawView(state, 0); }

}  // namespace

BENCHMARK(BM_PreviewZoomQuarter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewZoom1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewZoom2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewZoom8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewFitted)->Unit(benchmark::kMillisecond);
