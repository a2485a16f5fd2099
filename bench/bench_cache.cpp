// Thumbnails of the sample camera JPEGs through the image cache and its workers:
// each iteration asks a fresh cache for a 160-pixel thumbnail of every file and
// waits until the best rendering of each is stored.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BenchLibrary.h"
#include "Cache/SKCache.h"
#include "Foundation/DiskUtils.h"
#include "KIV/KIV.h"

namespace {

// The camera JPEGs of $SK_TESTDATA, else of the shared folder beside the source tree.
std::vector<std::string> SampleJPEGs() {
  std::filesystem::path folder;
  if (const char* base = std::getenv("SK_TESTDATA"); base && *base) {
    folder = std::filesystem::path(base) / "jpeg/exif";
  } else {
    folder = std::filesystem::path(__FILE__).parent_path().parent_path() / "../shared/testdata/jpeg/exif";
  }
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".jpg") out.push_back(entry.path().string());
  return out;
}

bool LibraryReady() {
  static const bool ready = benchlib::StartLibrary() == 0;
  return ready;
}

SKCache::RenderSpec ThumbnailSpec(const std::string& path) {
  SKCache::RenderSpec renderSpec;
  renderSpec.pathKey = string_key(path);
  renderSpec.size = 160;
  return renderSpec;
}

void BM_CacheThumbnails(benchmark::State& state) {
  const std::vector<std::string> files = SampleJPEGs();
  if (files.empty()) return state.SkipWithError("camera JPEGs not found (set SK_TESTDATA)");
  if (!LibraryReady()) return state.SkipWithError("KIVInit failed");
  std::vector<DiskUtils::FileInfo> infos(files.size());
  for (size_t i = 0; i < files.size(); ++i) DiskUtils::GetFileInfo(infos[i], files[i]);
  for (auto _ : state) {
    SKCache cache(static_cast<int>(state.range(0)));
    cache.SetMemoryCacheSize(256);
    for (size_t i = 0; i < files.size(); ++i) {
      SKImageInfoPtr rec;
      cache.LoadImageInfo(string_key(files[i]), rec, false);
      cache.GetBitmap(ThumbnailSpec(files[i]), 0, infos[i], SKCache::ItemRef());
    }
    // Done when the queue is empty and nobody is busy (a pause waits for that).
    for (;;) {
      std::vector<SKCache::FinishedRequest> finished;
      cache.TakeFinishedRequests(finished);
      cache.SuspendWorkers();
      const bool done = cache.GetQueuedRequestKeys().empty();
      cache.ResumeWorkers();
      if (done) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    size_t made = 0;
    for (size_t i = 0; i < files.size(); ++i)
      if (cache.GetBitmap(ThumbnailSpec(files[i]), 0, infos[i], SKCache::ItemRef())) ++made;
    benchmark::DoNotOptimize(made);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_CacheThumbnails)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
