// Ingesting a card of small JPEGs to two destinations, against `cp -r` of the same
// card to both: the copy thread, its work files, syncs and checks should cost at
// most half as much again as a plain recursive copy, and the same per photo on a
// card of 100 photos as on one of 5,000 (`per_photo`, seconds a photo).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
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
#include "KIV/Formats/KIVFormatModules.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIV.h"
#include "KIV/KIVMacBitmap.h"
#include "Variables/ExpandVariables.h"
#include "Variables/VariablesInstall.h"

// Builds a card of generated JPEGs once per size and times two ways of copying it twice: an ingest
// task that is polled to its end, and two `cp -r` processes run one after the other. Both
// benchmarks take the card from Card() and report through CountPhotos(), so their figures compare.
// Ready() has to succeed before a card is made, since the JPEGs are written with the library it
// starts. Everything lies under one folder named by process id, where each iteration gets its own
// output folder.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Photos per card. ArgsProduct registers one run for each value, which the benchmarks read back as
// state.range(0).
const std::vector<int64_t> kCardSizes = {100, 500, 2000, 5000};

fs::path Scratch() {
  static const fs::path root = [] {
    fs::path p = fs::temp_directory_path() / ("bench_ingest." + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return root;
}

// A card of `files` JPEGs of 16 x 16 pixels in DCIM/100BENCH, made once per size.
std::string Card(int files) {
  // Looking up a new size inserts an empty string, which marks a card not made yet; the path is
  // filled in only after the last photo is written.
  static std::map<int, std::string> cards;
  std::string& card = cards[files];
  if (card.empty()) {
    const fs::path root = Scratch() / ("card" + std::to_string(files));
    const fs::path folder = root / "DCIM/100BENCH";
    fs::create_directories(folder);
    for (int i = 0; i < files; ++i) {
      KIVMacBitmap bitmap(0);
      bitmap.CreateNoThrow(16, 16, 32, 0);
      // The product wraps modulo 2^32. As the factor is odd, no two photos of a card get the same
      // fill value.
      bitmap.FillRect(KIVRect(0, 0, 16, 16), static_cast<uint32_t>(i) * 2654435761u);
      uint8_t* block = nullptr;
      size_t size = 0;
      KIVBasicJPEGCompressToMemory(&bitmap, &block, &size, 80, false, false, false);
      char name[32];
      std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
      WriteStringToFile(std::string(reinterpret_cast<char*>(block), size), (folder / name).string());
      // The string above holds its own copy of the bytes, so the compressor's block can go once
      // the file is written.
      std::free(block);
    }
    card = root.string();
  }
  return card;
}

// Seconds a photo of the card, over every iteration.
void CountPhotos(benchmark::State& state, int files) {
  // Each photo goes to two destinations and counts as two items: 10 iterations over 100 photos
  // give 2,000 items, while per_photo below divides by 1,000.
  state.SetItemsProcessed(state.iterations() * files * 2);
  // kIsRate divides the count by the time and kInvert turns the result over: 1,000 photos in 2 s
  // are 500 a second, shown as 0.002 s a photo.
  state.counters["per_photo"] = benchmark::Counter(static_cast<double>(state.iterations() * files),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The set-up runs once and its result is kept, a failure included, so after a failed KIVInit()
// both benchmarks skip themselves.
bool Ready() {
  static const bool ready = [] {
    // The library starts only with its format modules registered, as every program does.
    KIVRegisterFormatModules();
    if (KIVInit() != 0) return false;
    // The path is set before SKCache::GetCache() is called below, so the cache folder is already
    // chosen by then.
    SKLibUtils::SetDiskCachePath((Scratch() / "cache/").string());
    VariablesInstall();
    // Works on a copy of the current services and hands it back, so the fields not set here keep
    // their values.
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
  const int files = static_cast<int>(state.range(0));
  const std::string card = Card(files);
  NoWindow window;
  // The task code gets a pointer to a local object, which is why SetUI(nullptr) has to come before
  // this function returns.
  CIngestTasksDialog::SetUI(&window);
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = Scratch() / ("ingest" + std::to_string(run++));
    // Each run starts from a card without this file; removing it when it is absent is no error.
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
    // This loop plays the part of the program's timer. The end is noticed up to about one 2 ms
    // sleep late, which weighs more on a card of 100 photos than on one of 5,000.
    while (!CIngestTasksDialog::IsTaskDone(id)) {
      CIngestTasksDialog::TimerStep();
      SleepMilliseconds(2);
    }
    // Waiting is part of the measured time, and it comes before remove_all() so that the output
    // folder is not deleted under a running copy thread.
    IngestCopyThread::WaitForAllThreads();
    state.PauseTiming();
    fs::remove_all(out);
    CIngestTasksDialog::OnCleanup();
    state.ResumeTiming();
  }
  CIngestTasksDialog::SetUI(nullptr);
  CountPhotos(state, files);
}
// Real time is used because the copying happens on other threads, whose work the main thread's CPU
// time would leave out.
BENCHMARK(BM_IngestTwoDestinations)->ArgsProduct({kCardSizes})->Unit(benchmark::kMillisecond)->UseRealTime();

void CopyTree(const std::string& from, const std::string& to) {
  std::vector<std::string> args = {"cp", "-r", from, to};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must stay unchanged until the spawn; the
  // null pointer added next ends the list.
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
  const int files = static_cast<int>(state.range(0));
  const std::string card = Card(files);
  int run = 0;
  for (auto _ : state) {
    const fs::path out = Scratch() / ("cp" + std::to_string(run++));
    // Only the parent is made. As `primary` does not exist yet, cp creates it as the copy of the
    // card instead of putting the card's folder inside it.
    fs::create_directories(out);
    CopyTree(card, (out / "primary").string());
    CopyTree(card, (out / "secondary").string());
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
  }
  CountPhotos(state, files);
}
BENCHMARK(BM_CpRTwoDestinations)->ArgsProduct({kCardSizes})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
