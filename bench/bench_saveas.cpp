// Saving the camera JPEGs of the test data as 1024-pixel JPEGs at quality 85
// through the Save As conversion, against ImageMagick's
// `convert IN -resize 1024x1024 -quality 85 OUT` over the same files in the same
// run: the conversion should cost at most 1.2 times as much.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchLibrary.h"
#include "BenchTestdata.h"
#include "Cache/CCachedImageServices.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/CProgressInfo.h"
#include "Foundation/ProgramServices.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Output/CopyFile.h"
#include "Output/CopyPhotosThread.h"
#include "Output/SaveAsThread.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/SettingsStore.h"
#include "Variables/ExpandVariables.h"
#include "Variables/VariablesInstall.h"

// Runs a Save As job over the documents of one folder and, as the yardstick, one `convert` process
// for each JPEG of that folder. Both benchmarks share a Library object that starts the image
// library, connects the services and opens the folder once, and each skips itself if the part it
// needs is empty. Every iteration writes to a new folder, created while the clock is stopped, so
// no run meets the output of an earlier one.
extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path Scratch() {
  static const fs::path root = [] {
    fs::path p = fs::temp_directory_path() / ("bench_saveas." + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return root;
}

// The constructor returns early when a step fails, leaving `doc` null and the lists empty, which
// is what the benchmarks test. Members are destroyed in reverse order, so the document goes before
// the host registered for it.
struct Library {
  CSKDocHost host;
  std::unique_ptr<CSKDoc> doc;
  std::vector<uint32_t> cells;
  std::vector<std::string> files;
  Library() {
    if (benchlib::StartLibrary() != 0) return;
    SKCache::GetCache();
    CSKDocSetHost(&host);
    VariablesInstall();
    ProgramServices services = GetProgramServices();  // as the program's start-up hands them over
    services.preferencesSequence = &VariablesPreferencesSequence();
    services.variables = &VariablesEngine();
    SetProgramServices(services);
    CCachedImageSetServices(&GetCopyFileServices());
    const fs::path folder = benchdata::Testdata() / "jpeg/exif";
    if (!fs::is_directory(folder)) return;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".jpg") files.push_back(entry.path().string());
    // Directory order is unspecified; sorting gives `convert` the files in the same order in each
    // run.
    std::sort(files.begin(), files.end());
    doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    // A document that could not open the folder is dropped, so a non-null `doc` means an open one.
    // `files` is already filled by then, and the ImageMagick run can go ahead without a document.
    if (!doc->SetDocumentPath(folder.string() + "/")) doc.reset();
    if (doc) cells = doc->GetDocumentIDs();
  }
};

Library& Lib() {
  static Library library;
  return library;
}

void BM_SaveFile(benchmark::State& state) {
  Library& lib = Lib();
  if (!lib.doc || lib.cells.empty()) {
    state.SkipWithError("the camera test files or the image library are missing");
    return;
  }
  SaveAsSettings& s = GetSaveAsSettings();
  // GetSaveAsSettings() returns a shared object, so it is reset first and then changed; settings
  // left from elsewhere would alter the job.
  s = SaveAsSettings();
  s.scaleType = 1;
  // Box and quality match the `-resize 1024x1024 -quality 85` given to convert; change them
  // together or the comparison loses its sense.
  s.boxSize = 1024;
  s.jpegQuality100 = 85;
  s.destinationType = 3;
  s.openDestination = false;
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = Scratch() / ("saved" + std::to_string(run++));
    fs::create_directories(out);
    // The output folder reaches the job through the shared settings, so it is set anew before each
    // job is built.
    s.lastDestPath = out.string() + "/";
    state.ResumeTiming();
    KIVPrefs prefs(KIVPrefs::GetGlobalKIVPrefs());
    CProgressState progress;
    CopyDestinations destinations;
    SaveAsThread job(SettingsStore::Current(), &prefs, lib.doc.get(), "", -1, lib.cells, nullptr, &destinations);
    // The job reports through `progress`, which is declared before it and so outlives it. The
    // direct call below runs the job on this thread, so the error code is final when it returns.
    job.m_dialog = &progress;
    job();
    if (progress.GetErrorCode() != 0) state.SkipWithError("the Save As job failed");
  }
  state.counters["files"] = static_cast<double>(lib.cells.size());
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs a program found through PATH and waits for it. The result is its exit code, or -1 if it
// could not be started or was ended by a signal.
int Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ImageMagickConvert(benchmark::State& state) {
  Library& lib = Lib();
  if (lib.files.empty()) {
    state.SkipWithError("the camera test files are missing");
    return;
  }
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = Scratch() / ("convert" + std::to_string(run++));
    fs::create_directories(out);
    state.ResumeTiming();
    // One process at a time, each waited for, so the time includes a program start for every file.
    for (const std::string& file : lib.files)
      if (Spawn({"convert", file, "-resize", "1024x1024", "-quality", "85",
                 (out / fs::path(file).filename()).string()}) != 0) {
        state.SkipWithError("convert failed or is missing");
        return;
      }
  }
  // Counted from the folder, while BM_SaveFile counts the document's cells; the two times compare
  // directly only when both counters agree.
  state.counters["files"] = static_cast<double>(lib.files.size());
}
BENCHMARK(BM_ImageMagickConvert)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
