// The slide show's photo loading for a 1920 x 1080 stage over the camera JPEGs
// (a fresh image cache each round, so every photo is decoded), and the photo
// displayer's rescan of a watched folder of 5,000 photos.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchLibrary.h"
#include "BenchTestdata.h"
#include "BenchTempDir.h"
#include "Cache/CCachedImage.h"
#include "Cache/SKCache.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Slideshow/PhotoDisplayerFolder.h"
#include "Slideshow/SlideshowBitmap.h"

namespace {

std::filesystem::path ExifFolder() {
  return benchdata::Testdata() / "jpeg/exif";
}

std::vector<std::string> SampleJPEGNames() {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ExifFolder(), ec))
    if (entry.path().extension() == ".jpg") out.push_back(entry.path().filename().string());
  return out;
}

bool LibraryReady() {
  static const bool ready = benchlib::StartLibrary() == 0;
  return ready;
}

// One photo as the show asks for it: again and again until the full-size answer
// is there (interim answers come first), as the engine's poll does.
bool LoadUntilComplete(const std::string& folder, const std::string& name) {
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  CCachedImage item(name, folder, 'JPEG', 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    bool cropApplied = false;
    int longSide = 0;
    KIVBitmapBasePtr bitmap = LoadSlideshowBitmap(&prefs, 1920, 1080, 0, 0, true, false, &item, &cropApplied, &longSide);
    if (bitmap && (bitmap->width == longSide || bitmap->height == longSide)) return true;
    std::vector<SKCache::FinishedRequest> finished;
    SKCache::GetCache()->TakeFinishedRequests(finished);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void BM_SlideshowLoadPhoto(benchmark::State& state) {
  const std::vector<std::string> names = SampleJPEGNames();
  if (names.empty()) return state.SkipWithError("camera JPEGs not found (set SK_TESTDATA)");
  if (!LibraryReady()) return state.SkipWithError("KIVInit failed");
  const std::string folder = ExifFolder().string();
  for (auto _ : state) {
    state.PauseTiming();
    SKCache::ShutdownCache();
    SKCache::GetCache();
    state.ResumeTiming();
    for (const std::string& name : names)
      if (!LoadUntilComplete(folder, name)) return state.SkipWithError(("no bitmap for " + name).c_str());
  }
  SKCache::ShutdownCache();
  // Photos a second; the bound is 150 ms a photo.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_SlideshowLoadPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

// A folder of 5,000 photos, made once and removed at exit: hard links to one copy of
// a camera JPEG beside the folder (5,000 copies took gigabytes).
const std::string& WatchedFolder() {
  static benchtmp::Dir made("bench_slideshow");
  static const std::string folder = []() -> std::string {
    namespace fs = std::filesystem;
    const std::vector<std::string> names = SampleJPEGNames();
    if (made.path().empty() || names.empty()) return std::string();
    const fs::path photo = made.path() / "photo.jpg";
    const fs::path watched = made.path() / "watched";
    std::error_code ec;
    fs::copy_file(ExifFolder() / names.front(), photo, ec);
    if (!ec) fs::create_directory(watched, ec);
    for (int i = 0; i < 5000 && !ec; ++i)
      fs::create_hard_link(photo, watched / ("IMG_" + std::to_string(10000 + i) + ".jpg"), ec);
    return ec ? std::string() : watched.string();
  }();
  return folder;
}

void BM_PhotoDisplayerRescan5000(benchmark::State& state) {
  if (!LibraryReady()) return state.SkipWithError("KIVInit failed");
  const std::string& folder = WatchedFolder();
  if (folder.empty()) return state.SkipWithError("no temporary folder");
  PhotoDisplayerSource source([] { return 0.0; },
                              [](WatchedFile&, const std::string&, int, int, int, int*) { return KIVBitmapBasePtr(); });
  source.PrepareFolder(folder);
  if (source.newFiles().size() != 5000) return state.SkipWithError("the folder does not hold 5,000 photos");
  for (auto _ : state) {
    source.ScanFolder();
    benchmark::DoNotOptimize(source.newFiles().size());
  }
}
BENCHMARK(BM_PhotoDisplayerRescan5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
