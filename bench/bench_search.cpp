// A caption search over 5,000 camera JPEGs (copies of the test files in a
// temporary tree): the first gathering reads every file, the second answers from
// the attribute memory; exiftool -fast2 running the same test over the same tree
// is the yardstick (the first gathering should need at most a fifth of its time).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchLibrary.h"
#include "BenchTestdata.h"
#include "KIV/KIV.h"
#include "Search/SKMetadataAttributes.h"
#include "Search/SKMetadataQuery.h"

// Times a caption query and an exiftool run over one tree of copied JPEGs. Ready() starts the
// library and has Tree() make the copies before any timed loop, and RunSearch() takes one query
// from its set-up to its result count. The two query benchmarks differ in the shared attribute
// cache: one clears it before each round, the other fills it with an untimed search.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 5000;
// The letters c and d after the pattern make the match ignore case and diacritics; the exiftool
// test ignores case through /i.
const char kQuery[] = "((kMDItemDescription == '*moore*'cd)) && (kMDItemContentTypeTree = 'public.image')";

// The copies go when the program ends.
struct TreeRemover {
  std::string folder;
  ~TreeRemover() {
    // The overload with an error code does not throw, which matters in a destructor that runs at
    // program exit.
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
};

const std::string& Tree() {
  // Declared before `root` because the function that fills `root` stores the folder in it.
  static TreeRemover remover;
  static const std::string root = [] {
    const fs::path folder = fs::temp_directory_path() / ("bench_search." + std::to_string(::getpid()));
    // A folder left under the same process id would make copy_file() fail, as it does not
    // overwrite by default.
    fs::remove_all(folder);
    std::vector<fs::path> sources;
    // The test data where the tests find it, else beside the source tree.
    const std::string data = benchdata::Testdata().string();
    for (const char* sub : {"/jpeg/exif", "/jpeg/iptc"})
      if (fs::exists(data + sub))
        for (const auto& entry : fs::directory_iterator(data + sub))
          if (entry.path().extension() == ".jpg") sources.push_back(entry.path());
    // An empty path stands for missing test files, and Ready() turns it into a skipped benchmark.
    if (sources.empty()) return std::string();
    for (int i = 0; i < kFiles; ++i) {
      // Folders hold 500 files each: i = 1234 goes to day2 as IMG_11234.jpg. The sources are used
      // in turn, so with 3 of them it is a copy of source 1.
      const fs::path sub = folder / ("day" + std::to_string(i / 500));
      fs::create_directories(sub);
      fs::copy_file(sources[i % sources.size()], sub / ("IMG_" + std::to_string(10000 + i) + ".jpg"));
    }
    remover.folder = folder.string();
    return folder.string();
  }();
  return root;
}

struct Waiter : VTSpotlightQueryDelegate {
  void QueryDidFinish(VTSpotlightQuery*) override { done = true; }
  // A plain bool, so the callback has to arrive on the thread that runs the loop in RunSearch().
  bool done = false;
};

size_t RunSearch() {
  SKMetadataQuery query;
  Waiter waiter;
  query.SetDelegate(&waiter);
  query.CreateQueryWithString(kQuery);
  // The scope is passed by address and has to stay alive while the query runs; it lasts until the
  // function returns, after the finish callback.
  const std::vector<std::string> scope = {Tree()};
  query.SetSearchScope(&scope);
  // The loop below sleeps in the default main context until an event arrives and tests the flag
  // after each one.
  query.ExecuteQuery();
  while (!waiter.done) g_main_context_iteration(nullptr, TRUE);
  return query.ResultCount();
}

bool Ready(benchmark::State& state) {
  static bool started = benchlib::StartLibrary() == 0;
  if (!started || Tree().empty()) {
    state.SkipWithError("image library or test files missing");
    return false;
  }
  return true;
}

void BM_SearchFirstGathering(benchmark::State& state) {
  if (!Ready(state)) return;
  size_t found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Without this, the second and third rounds would be answered from memory instead of from the
    // files.
    SKAttributeCache::Shared().Clear();
    state.ResumeTiming();
    found = RunSearch();
  }
  state.counters["results"] = static_cast<double>(found);
}
BENCHMARK(BM_SearchFirstGathering)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchSecondGathering(benchmark::State& state) {
  if (!Ready(state)) return;
  // Fills the cache before the clock starts, so that the first timed round is a second gathering
  // too.
  RunSearch();
  size_t found = 0;
  for (auto _ : state) found = RunSearch();
  state.counters["results"] = static_cast<double>(found);
}
BENCHMARK(BM_SearchSecondGathering)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExiftoolSameTest(benchmark::State& state) {
  if (!Ready(state)) return;
  // No shell is involved, so the dollar signs reach exiftool as they are written.
  const std::vector<std::string> args = {"exiftool", "-q", "-r", "-fast2", "-if", "$Caption-Abstract =~ /moore/i",
                                         "-p", "$Directory/$FileName", Tree()};
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the matching paths to /dev/null, keeping them out of the benchmark's own output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("exiftool missing");
      // Leaves the loop instead of the function, so the file actions below are still destroyed.
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_ExiftoolSameTest)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
