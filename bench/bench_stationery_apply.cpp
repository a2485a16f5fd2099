// Apply to Selected: a five-field Stationery Pad written into 1,000 camera JPEGs
// through the document and the progress run, next to exiftool setting the same five
// fields with -overwrite_original (run once per size, measured as a whole). The
// photos are copies in a temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchLibrary.h"
#include "Browser/HeadlessSheet.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/ProgramServices.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "KIV/KIV.h"
#include "Metadata/XMPNamespaces.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Variables/ExpandVariables.h"
#include "Variables/VariablesInstall.h"

namespace {

namespace fs = std::filesystem;

using Sheet = HeadlessSheet;

// Times one batch write of five caption fields two ways over equal folders of copied JPEGs:
// in-process through ApplyStationeryToSelectedPhotos, and through a single exiftool child process.
// Fill builds a fresh folder for each iteration from the file Source finds, because the write
// changes the photos, and that work stays outside the timed part. FiveFieldPad and the exiftool
// command line hold the same five values and have to be changed together for the figures to stay
// comparable. Source tries paths relative to the working directory, and its empty result makes
// both benchmarks skip.
std::string Source() {
  for (const char* dir : {"../shared/testdata", "../../shared/testdata", "../../../shared/testdata"}) {
    const fs::path p = fs::path(dir) / "jpeg/exif/Nikon_D90.jpg";
    if (fs::exists(p)) return fs::absolute(p).string();
  }
  return {};
}

std::string Fill(size_t count) {
  const std::string folder = (fs::temp_directory_path() / ("bench_stationery_" + std::to_string(::getpid()))).string();
  // The process id keeps simultaneous runs apart; clearing the folder first drops leftovers of an
  // earlier run that had the same id, on which copy_file would fail.
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string source = Source();
  for (size_t i = 0; i < count; ++i) {
    // Starting at 10000 keeps the numbers five digits wide: i = 0 gives p10000.jpg and i = 999
    // gives p10999.jpg.
    const fs::path to = fs::path(folder) / ("p" + std::to_string(10000 + i) + ".jpg");
    fs::copy_file(source, to);
    // The copy takes over the source's permission bits, so a read-only test file would otherwise
    // give read-only photos.
    fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
  }
  return folder + "/";
}

IPTCRec FiveFieldPad() {
  IPTCRec pad;
  pad.headline = "Benchmark headline";
  pad.caption = "A caption for the benchmark";
  pad.city = "Oslo";
  pad.byline = "Bench Photographer";
  pad.copyrightNotice = "(c) Bench";
  // These are the same five fields as assigned above; a field added to the pad needs its id here
  // to get its flag.
  for (IPTCFieldID id : {kIPTCHeadline, kIPTCCaption, kIPTCCity, kIPTCByline, kIPTCCopyrightNotice})
    IPTCSetFieldFlag(&pad, 1, id, 0);
  return pad;
}

void BM_ApplyStationeryPad(benchmark::State& state) {
  if (Source().empty()) {
    state.SkipWithError("no camera test data");
    return;
  }
  const size_t count = static_cast<size_t>(state.range(0));
  benchlib::StartLibrary();
  VariablesInstall();
  ProgramServices services = GetProgramServices();  // as the program's start-up hands them over
  // Only these three entries are replaced; the rest of the current services go back as they were.
  services.preferencesSequence = &VariablesPreferencesSequence();
  services.variables = &VariablesEngine();
  services.iptcFieldSets = &IPTCFieldSetFiles();
  SetProgramServices(services);
  IPTCDialogsInstall();
  CPreferences::GetPreferences();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = Fill(count);
    // Needed in each iteration, because the end of the loop shuts the cache down.
    SKCache::GetCache();
    auto document = std::make_unique<CSKDoc>(SettingsStore::Current());
    document->SetDocumentPath(folder);
    Sheet sheet;
    const std::vector<uint32_t> ids = document->GetDocumentIDs();
    sheet.ShowSelected(document.get(), std::vector<unsigned long>(ids.begin(), ids.end()));
    IPTCRec pad = FiveFieldPad();
    state.ResumeTiming();
    ApplyStationeryToSelectedPhotos(&KIVPrefs::GetGlobalKIVPrefs(), nullptr, sheet.Ref(), &pad);
    state.PauseTiming();
    // Tear-down runs with the timer paused: the document goes first, then the cache, and the
    // photos last.
    document.reset();
    SKCache::ShutdownCache();
    fs::remove_all(folder);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
// One iteration is one pass over all 1,000 photos. Real time is reported so that this compares
// with the exiftool run, whose work happens in another process.
BENCHMARK(BM_ApplyStationeryPad)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ExiftoolSameFields(benchmark::State& state) {
  // Asking for the version is a cheap probe: the shell returns a non-zero status when exiftool
  // cannot be found.
  if (Source().empty() || std::system("exiftool -ver > /dev/null 2>&1") != 0) {
    state.SkipWithError("no camera test data or exiftool");
    return;
  }
  const size_t count = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = Fill(count);
    state.ResumeTiming();
    const std::string command = "exiftool -q -overwrite_original '-IPTC:Headline=Benchmark headline' "
                                "'-IPTC:Caption-Abstract=A caption for the benchmark' -IPTC:City=Oslo "
                                "'-IPTC:By-line=Bench Photographer' '-IPTC:CopyrightNotice=(c) Bench' " +
                                folder + " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) state.SkipWithError("exiftool failed");
    state.PauseTiming();
    fs::remove_all(folder);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_ExiftoolSameFields)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
