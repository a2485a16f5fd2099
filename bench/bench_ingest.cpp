// Ingesting a card of 2,000 small JPEGs to two destinations, against `cp -r` of
// the same card to both: the copy thread, its work files, syncs and checks
// should cost at most half as much again as a plain recursive copy.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Cache/SKCache.h"
#include "Foundation/AppFolders.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/XMLDocument.h"
#include "Ingest/IngestCopyThread.h"
#include "Ingest/IngestSourceGuard.h"
#include "Ingest/IngestTasks.h"
#include "Ingest/SilentIngestTasksUI.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIV.h"
#include "KIV/KIVMacBitmap.h"
#include "Variables/ExpandVariables.h"
#include "Variables/VariablesInstall.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;

fs::path Scratch() {
  static const fs::path root = [] {
    fs::path p = fs::temp_directory_path() / ("bench_ingest." + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return root;
}

// The card, made once: 2,000 JPEGs of 16 x 16 pixels in DCIM/100BENCH.
const std::string& Card() {
  static const std::string card = [] {
    const fs::path folder = Scratch() / "card/DCIM/100BENCH";
    fs::create_directories(folder);
    for (int i = 0; i < kFiles; ++i) {
      KIVMacBitmap bitmap(0);
      bitmap.CreateNoThrow(16, 16, 32, 0);
      bitmap.FillRect(KIVRect(0, 0, 16, 16), static_cast<uint32_t>(i) * 2654435761u);
      uint8_t* block = nullptr;
      size_t size = 0;
      KIVBasicJPEGCompressToMemory(&bitmap, &block, &size, 80, false, false, false);
      char name[32];
      std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
      WriteStringToFile(std::string(reinterpret_cast<char*>(block), size), (folder / name).string());
      std::free(block);
    }
    return (Scratch() / "card").string();
  }();
  return card;
}

bool Ready() {
  static const bool ready = [] {
    if (KIVInit() != 0) return false;
    SKLibUtils::SetDiskCachePath((Scratch() / "cache/").string());
    VariablesInstall();
    ProgramServices services = GetProgramServices();  // as the program's start-up hands them over
    services.preferencesSequence = &VariablesPreferencesSequence();
    services.variables = &VariablesEngine();
    SetProgramServices(services);
    SKCache::GetCache();
    CIngestDialog::Initialize();
    return true;
  }();
  return ready;
}

class NoWindow : public SilentIngestTasksUI {
 public:
  NoWindow() : SilentIngestTasksUI(true) {}
};

void BM_IngestTwoDestinations(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("the image library did not start");
    return;
  }
  const std::string card = Card();
  NoWindow window;
  CIngestTasksDialog::SetUI(&window);
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = Scratch() / ("ingest" + std::to_string(run++));
    fs::remove(fs::path(card) / ".skingest.dat");
    IngestSettings settings;
    settings.sourcePaths = {card};
    settings.primaryDestPath = (out / "primary").string();
    settings.secondaryDestPath = (out / "secondary").string();
    settings.useSecondaryDest = true;
    settings.openContactSheetsMode = 2;
    KIVPrefs prefs;
    auto setup = std::make_shared<StandaloneIngestSpec>(settings, nullptr, prefs);
    state.ResumeTiming();
    const uint32_t id = CIngestTasksDialog::StartIngestTask(new IngestCopyThread(setup), setup, prefs);
    while (!CIngestTasksDialog::IsTaskDone(id)) {
      CIngestTasksDialog::TimerStep();
      SleepMilliseconds(2);
    }
    IngestCopyThread::WaitForAllThreads();
    state.PauseTiming();
    fs::remove_all(out);
    CIngestTasksDialog::OnCleanup();
    state.ResumeTiming();
  }
  CIngestTasksDialog::SetUI(nullptr);
  state.SetItemsProcessed(state.iterations() * kFiles * 2);
}
BENCHMARK(BM_IngestTwoDestinations)->Unit(benchmark::kMillisecond)->UseRealTime();

void CopyTree(const std::string& from, const std::string& to) {
  std::vector<std::string> args = {"cp", "-r", from, to};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0) return;
  int status = 0;
  ::waitpid(pid, &status, 0);
}

void BM_CpRTwoDestinations(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("the image library did not start");
    return;
  }
  const std::string card = Card();
  int run = 0;
  for (auto _ : state) {
    const fs::path out = Scratch() / ("cp" + std::to_string(run++));
    fs::create_directories(out);
    CopyTree(card, (out / "primary").string());
    CopyTree(card, (out / "secondary").string());
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles * 2);
}
BENCHMARK(BM_CpRTwoDestinations)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
