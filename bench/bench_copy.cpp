// Copying 2,000 camera JPEGs (copies of the test files) into an empty folder
// through the file copy service, against `cp -p` of the same files: the work copy,
// its check and the locked no-replace rename should cost at most 1.3 times as much.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BenchLibrary.h"
#include "BenchTestdata.h"
#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Output/CopyFile.h"

// Sources prepares the photos once, on first use, and both benchmarks then read the same src
// folder under Scratch. Each iteration copies into a new numbered folder there, made and removed
// with the clock paused. One side makes a FileCopyEx call per photo, the other starts a single cp
// for the whole folder, and both count kFiles items so that their rates compare directly.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;

fs::path Scratch() {
  static const fs::path root = [] {
    fs::path p = fs::temp_directory_path() / ("bench_copy." + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return root;
}

// The source folder and the described photos, made once.
struct Photos {
  std::string folder;
  std::vector<KIVImageInfoRec*> records;
};

// Without the library or the camera files the result stays empty and is kept, so callers must test
// it: BM_CopyFileEx needs all kFiles records, BM_CpPreserve only the folder.
const Photos& Sources() {
  static const Photos photos = [] {
    Photos p;
    if (benchlib::StartLibrary() != 0) return p;
    std::vector<fs::path> camera;
    for (const auto& entry : fs::directory_iterator(benchdata::Testdata() / "jpeg/exif"))
      if (entry.path().extension() == ".jpg") camera.push_back(entry.path());
    if (camera.empty()) return p;
    const fs::path folder = Scratch() / "src";
    fs::create_directories(folder);
    KIVPrefs prefs;
    for (int i = 0; i < kFiles; ++i) {
      const fs::path to = folder / ("IMG_" + std::to_string(10000 + i) + ".JPG");
      // Cycles through the camera files: with 3 of them, photos 0, 3 and 6 are copies of the
      // first.
      fs::copy_file(camera[static_cast<size_t>(i) % camera.size()], to);
      KIVImageInfoRec* rec = nullptr;
      // A photo that cannot be described is left out, which makes records shorter than kFiles and
      // stops BM_CopyFileEx.
      if (KIVGetDescription(&prefs, to.c_str(), kKIVJPEGType, &rec) == 0 && KIVGetImageInfo(&prefs, rec, 1) == 0)
        p.records.push_back(rec);
    }
    p.folder = folder.string();
    return p;
  }();
  return photos;
}

void BM_CopyFileEx(benchmark::State& state) {
  const Photos& photos = Sources();
  if (photos.records.size() != kFiles) {
    state.SkipWithError("the camera test files or the image library are missing");
    return;
  }
  KIVPrefs prefs;
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = Scratch() / ("copy" + std::to_string(run++));
    fs::create_directories(out);
    state.ResumeTiming();
    for (KIVImageInfoRec* rec : photos.records) {
      CopyFile::Request request;
      request.sourcePath = rec->GetFullPath();
      request.destinationFolder = out.string();
      request.info = rec;
      std::string name;
      if (!CopyFile::FileCopyEx(&prefs, request, name)) state.SkipWithError("a copy failed");
    }
    state.PauseTiming();
    fs::remove_all(out);
    // The clock must run again before the next iteration, whose first step pauses it.
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_CopyFileEx)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CpPreserve(benchmark::State& state) {
  const Photos& photos = Sources();
  if (photos.folder.empty()) {
    state.SkipWithError("the camera test files are missing");
    return;
  }
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = Scratch() / ("cp" + std::to_string(run++));
    fs::create_directories(out);
    // The trailing /. makes cp put the folder's contents straight into out, not into a src folder
    // inside it.
    std::vector<std::string> args = {"cp", "-p", "-r", photos.folder + "/.", out.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    state.ResumeTiming();
    pid_t pid = 0;
    // The wait belongs in the timed part, since the spawn returns without waiting for the copying.
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
// Wall time is needed here: the copying is done by a child whose CPU time this process's figure
// leaves out.
BENCHMARK(BM_CpPreserve)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
