// Set DPI and Delete Metadata over 1,000 camera JPEGs (copies of a small test
// file) through the document and the batch worker, against exiftool
// -overwrite_original making the same change to the same files: each tool should
// need no more time than exiftool.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchLibrary.h"
#include "BenchTestdata.h"
#include "BatchTools/DeleteMetadataDialog.h"
#include "BatchTools/SetDPIDialog.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "Settings/SettingsStore.h"

// Times the two batch workers inside this process and exiftool as a child process. RunTool and
// RunExiftool keep the same shape: MakeFolder runs with the clock paused, then the change runs
// with it going. Each round needs new copies because the change rewrites the files, and a second
// pass over them would find the work already done. Either side reports failure as a nonzero
// status, which is handed to SkipWithError.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 1000;
const std::string kSource = (benchdata::Testdata() / "jpeg/exif/KonicaMinolta_DiMAGE_Z3.jpg").string();

// A fresh folder of copies for one round.
std::string MakeFolder(const std::string& name) {
  // The process id keeps two runs apart, and clearing the folder first drops the previous round's
  // changed files, which copy_file would otherwise refuse to overwrite.
  const fs::path folder = fs::temp_directory_path() / ("bench_batch." + std::to_string(::getpid())) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int i = 0; i < kFiles; ++i) {
    const fs::path to = folder / ("IMG_" + std::to_string(10000 + i) + ".JPG");
    fs::copy_file(kSource, to);
    // copy_file carries the source's permissions over, so copies of a read-only test file would be
    // read-only too.
    fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
  }
  return folder.string() + "/";
}

// Returns the program's exit code, or -1 when it could not be spawned or was ended by a signal.
// The argv pointers borrow from args, which outlives the wait.
int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

template <class MakeWorker>
void RunTool(benchmark::State& state, MakeWorker make) {
  static bool started = benchlib::StartLibrary() == 0;
  if (!started || !fs::exists(kSource)) {
    state.SkipWithError("image library or test file missing");
    return;
  }
  SKCache::GetCache();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = MakeFolder("tool");
    auto doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    doc->SetDocumentPath(folder);
    BatchSelection selection;
    selection.document = doc.get();
    selection.cells = doc->GetDocumentIDs();
    selection.selectedCount = selection.cells.size();
    state.ResumeTiming();
    if (make(selection) != 0) state.SkipWithError("the run failed");
  }
}

void BM_SetDPI(benchmark::State& state) {
  RunTool(state, [](const BatchSelection& selection) {
    SetDPIThread worker(selection, KIVPrefs::GetGlobalKIVPrefs(), 300, 1);
    return RunBatchToolThread(worker);
  });
}

void BM_DeleteMetadata(benchmark::State& state) {
  RunTool(state, [](const BatchSelection& selection) {
    // Only these two groups are switched on, to match -IPTC:all= and -XMP:all= in
    // BM_ExiftoolDeleteMetadata; change both together.
    DeleteMetadataFlags flags{};
    flags[kDeleteIPTC] = flags[kDeleteXMP] = true;
    DeleteMetadataWorker worker(selection.document, selection.cells, KIVPrefs::Of(SettingsStore::Current()), flags);
    return RunBatchCellWorker(selection.document, worker);
  });
}

void RunExiftool(benchmark::State& state, const std::vector<std::string>& change) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = MakeFolder("exiftool");
    state.ResumeTiming();
    std::vector<std::string> args{"exiftool", "-q", "-overwrite_original"};
    args.insert(args.end(), change.begin(), change.end());
    args.push_back(folder);
    if (RunProgram(args) != 0) state.SkipWithError("exiftool failed or is missing");
  }
}

void BM_ExiftoolSetDPI(benchmark::State& state) {
  RunExiftool(state, {"-XResolution=300", "-YResolution=300", "-ResolutionUnit=inches"});
}
void BM_ExiftoolDeleteMetadata(benchmark::State& state) { RunExiftool(state, {"-IPTC:all=", "-XMP:all="}); }

}  // namespace

// The round count is fixed because every round also copies 1,000 files off the clock. Read the
// wall time when comparing: the CPU figure leaves out exiftool's child process.
BENCHMARK(BM_SetDPI)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExiftoolSetDPI)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DeleteMetadata)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExiftoolDeleteMetadata)->Unit(benchmark::kMillisecond)->Iterations(2);
