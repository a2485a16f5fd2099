// A big raw folder opened as a contact sheet, end to end (document, rescan, sort,
// image cache with workers and disk cache): the time to the first screen and to
// every thumbnail, cold, with the sort cache filled and from the disk cache; peak
// memory over 10,000 files; and, as the yardstick, the embedded thumbnails of the
// same files made one after another in one thread as `sktool thumb --embedded` does.
//
// The folder is made in a temporary directory from hard links to four raws with
// real embedded previews. Each cold run gets a folder of its own, so no cache knows
// it. Peak RSS only grows: run the memory case alone
// (--benchmark_filter=BM_OpenFolderMemory) for its figure.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "BenchTestdata.h"
#include "../tools/sktool/FolderOpen.h"
#include "BenchTempDir.h"
#include "KIV/Formats/KIVFormatModules.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVThumbnails.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kFirst = 40;

fs::path TestData() {
  return benchdata::Testdata();
}

// The four raws, each with an embedded preview; empty when the test data is absent.
std::vector<fs::path> Sources() {
  const char* names[] = {"raw/canon/Canon_EOS-1Ds_MkIII_truncated.cr2", "raw/nikon/Nikon_D7100_truncated.nef",
                         "raw/sony/Sony_SLT-A55V_truncated.arw", "raw/canon/Canon_EOS_D30.crw"};
  std::vector<fs::path> out;
  for (const char* name : names) {
    std::error_code ec;
    fs::path p = TestData() / name;
    if (!fs::exists(p, ec)) return {};
    out.push_back(p);
  }
  return out;
}

// The benchmark's own temporary directory, removed at exit (and at the next start
// when a run was killed).
const fs::path& WorkDir() {
  static const struct Dir {
    benchtmp::Dir dir{"skarda-bench-folder"};
    Dir() {
      // The caches of these runs stay inside it.
      if (!dir.path().empty()) setenv("XDG_CACHE_HOME", (dir.path() / "xdg-cache").c_str(), 1);
    }
  } dir;
  return dir.dir.path();
}

// A new folder of `count` links IMG_00001.CR2 ... cycling through the sources.
fs::path MakeFolder(size_t count) {
  static int serial = 0;
  const std::vector<fs::path> sources = Sources();
  if (sources.empty() || WorkDir().empty()) return {};
  const fs::path folder = WorkDir() / ("folder-" + std::to_string(count) + "-" + std::to_string(++serial));
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (size_t i = 0; i < count; ++i) {
    const fs::path& from = sources[i % sources.size()];
    std::string ext = from.extension().string();
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    char name[32];
    std::snprintf(name, sizeof(name), "IMG_%05zu", i + 1);
    const fs::path to = folder / (name + ext);
    fs::create_hard_link(from, to, ec);
    if (ec) fs::create_symlink(from, to, ec);  // another file system
    if (ec) return {};
  }
  return folder;
}

bool Started(benchmark::State& state) {
  if (Sources().empty()) {
    state.SkipWithError("raw test files not found (set SK_TESTDATA)");
    return false;
  }
  if (WorkDir().empty()) {
    state.SkipWithError("no temporary folder");
    return false;
  }
  FolderOpenLoadPreferences();
  // As sktool's start: the format modules before the library.
  KIVRegisterFormatModules();
  if (!FolderOpenStartLibraries()) {
    state.SkipWithError("no image library or disk cache");
    return false;
  }
  return true;
}

void Report(benchmark::State& state, const FolderOpenResult& r) {
  state.counters["listed_ms"] = r.listedMs;
  state.counters["sorted_ms"] = r.sortedMs;
  state.counters["first40_ms"] = r.firstMs;
  state.counters["all_ms"] = r.allMs;
  state.counters["peak_rss_MiB"] = r.peakRSSMiB;
  state.counters["budget_MiB"] = r.memoryBudgetMiB;
  state.counters["disk_hits"] = static_cast<double>(r.diskHits);
  state.counters["not_ready"] = static_cast<double>(r.notReady);
}

// Each iteration makes a folder no cache has seen; with `warm` it is opened once
// untimed first, so the sort cache and the disk cache know every file. The timed
// open is the last one.
void RunOpen(benchmark::State& state, bool byCapture, bool warm) {
  if (!Started(state)) return;
  FolderOpenResult r;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path folder = MakeFolder(static_cast<size_t>(state.range(0)));
    if (folder.empty()) return state.SkipWithError("the folder could not be made");
    if (warm) FolderOpenRun(folder.string(), kFirst, byCapture);
    state.ResumeTiming();
    r = FolderOpenRun(folder.string(), kFirst, byCapture);
    if (!r.opened) return state.SkipWithError("the folder did not open");
  }
  Report(state, r);
}

void BM_OpenFolderCold(benchmark::State& state) { RunOpen(state, state.range(1) != 0, false); }

void BM_OpenFolderSecond(benchmark::State& state) { RunOpen(state, state.range(1) != 0, true); }

// Peak memory over a cold open of a big folder.
void BM_OpenFolderMemory(benchmark::State& state) { RunOpen(state, false, false); }

// What `sktool thumb FILE... --size 256 --out DIR --embedded` does, in one thread.
void BM_EmbeddedThumbnailsOneThread(benchmark::State& state) {
  if (!Started(state)) return;
  const fs::path folder = MakeFolder(static_cast<size_t>(state.range(0)));
  const fs::path out = WorkDir() / "thumbs";
  std::error_code ec;
  fs::create_directories(out, ec);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().string());
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  size_t made = 0;
  for (auto _ : state) {
    made = 0;
    for (const std::string& path : files) {
      uint32_t type = 0;
      KIVImageInfoRec* rec = nullptr;
      if (KIVGetType(&prefs, path.c_str(), &type, false, true) != 0) continue;
      if (KIVGetDescription(&prefs, path.c_str(), type, &rec) != 0 || !rec) continue;
      int status = KIVGetImageInfo(&prefs, rec, 1);
      std::unique_ptr<KIVMacBitmap> bitmap;
      if (status == 0) bitmap.reset(KIVMacLoadThumbnail(&prefs, rec, 256, 0, &status));
      KIVCloseImage(&rec);
      if (status != 0 || !bitmap) continue;
      const std::string target = (out / (fs::path(path).stem().string() + ".jpg")).string();
      if (bitmap->SaveJPEG(target.c_str(), 85, 0, false, true, true) == 0) ++made;
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["made"] = static_cast<double>(made);
}

}  // namespace

BENCHMARK(BM_OpenFolderMemory)->Args({10000})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenFolderCold)
    ->ArgsProduct({{5000}, {0, 1}})
    ->ArgNames({"files", "capture"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Twice the files, by name: each step of the road should take about twice as long.
BENCHMARK(BM_OpenFolderSecond)
    ->ArgsProduct({{5000, 10000}, {0}})
    ->ArgNames({"files", "capture"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_OpenFolderSecond)
    ->ArgsProduct({{5000}, {1}})
    ->ArgNames({"files", "capture"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EmbeddedThumbnailsOneThread)->Args({5000})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
