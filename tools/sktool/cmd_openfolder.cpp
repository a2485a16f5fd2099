// sktool open-folder: a contact sheet without a window (see FolderOpen.h), timed.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Cache/SKCache.h"
#include "Foundation/SKTextRendering.h"
#include "FolderOpen.h"
#include "Sktool.h"

// Checks every argument and the folder before any library starts, so a usage error returns with
// nothing to shut down. FolderOpenRun then does the timed work, and the rest only prints the
// figures it returned.
SKTOOL_COMMAND(CmdOpenFolder, "open-folder",
               "open-folder FOLDER [--first N] [--first-only] [--sort name|capture] [--workers N]  -- opens FOLDER "
               "as a contact sheet without a window and asks for its 256-px thumbnails in grid order; prints the time to "
               "the first N (40) and to all (with --first-only it stops at the first N), the peak RSS, the cache "
               "hits from memory and disk and its workers (as many as the processors allow, or N)") {
  const sktool::Args positional = sktool::Positional(args, {"--first", "--sort", "--workers"});
  const bool firstOnly = sktool::Flag(args, "--first-only");
  // These defaults stand when an option is absent: 40 thumbnails, ordered by name.
  std::string firstText = "40", sortText = "name", workersText;
  sktool::Option(args, "--first", firstText);
  sktool::Option(args, "--sort", sortText);
  if (positional.size() != 1)
    return sktool::Fail("usage: open-folder FOLDER [--first N] [--first-only] [--sort name|capture] [--workers N]");
  char* end = nullptr;
  const long first = std::strtol(firstText.c_str(), &end, 10);
  // An empty text passes the end test, because strtol stops at its terminator, but it yields 0 and
  // fails first < 1. A number too large for long is clamped by strtol and fails the upper limit.
  if (!end || *end || first < 1 || first > 1000000) return sktool::Fail("--first must be 1 to 1000000");
  if (sortText != "name" && sortText != "capture") return sktool::Fail("--sort must be name or capture");
  long workers = 0;  // the machine's processors
  // A typed 0 is refused below, so 0 reaches SetWorkerCores only when the option is absent.
  if (sktool::Option(args, "--workers", workersText)) {
    end = nullptr;
    workers = std::strtol(workersText.c_str(), &end, 10);
    if (workersText.empty() || !end || *end || workers < 1 || workers > 64)
      return sktool::Fail("--workers must be 1 to 64");
  }
  SKCache::SetWorkerCores(static_cast<int>(workers));
  // A missing folder would open as an empty sheet and time nothing.
  struct stat st {};
  if (::stat(positional[0].c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return sktool::Fail(positional[0] + " is not a folder");
  FolderOpenLoadPreferences();
  if (!FolderOpenStartLibraries()) return sktool::Fail("the image library or the disk cache did not start");
  // The program's window has its fonts before any folder opens: a cell whose picture
  // cannot be read is drawn as a tile with words, which must not wait for them.
  SKTextRendering::LoadFonts();
  const FolderOpenResult r = FolderOpenRun(positional[0], static_cast<size_t>(first), sortText == "capture", firstOnly);
  // The libraries stop before the result is looked at, so a folder that failed to open takes the
  // same way out as one that opened.
  FolderOpenStopLibraries();
  if (!r.opened) return sktool::Fail("cannot open " + positional[0] + " as a contact sheet");
  std::printf("document made: %.1f ms, listed: %.1f ms, sorted: %.1f ms\n", r.madeMs, r.listedMs, r.sortedMs);
  if (r.restAt > 0) std::printf("rest listed: %.1f ms, done at %.1f ms\n", r.restMs, r.restAt);
  std::printf("first %zu: %.1f ms\n", r.firstCount, r.firstMs);
  // With --first-only the run ends at the first N, so there is no time for the whole folder to
  // print.
  if (!firstOnly) std::printf("all %zu: %.1f ms\n", r.items, r.allMs);
  if (r.notReady) std::printf("not ready: %zu\n", r.notReady);
  std::printf("error tiles: %zu\n", r.errorTiles);
  std::printf("peak RSS: %.1f MiB\n", r.peakRSSMiB);
  std::printf("memory budget: %.1f MiB\n", r.memoryBudgetMiB);
  std::printf("memory hits: %llu\n", static_cast<unsigned long long>(r.memoryHits));
  std::printf("disk hits: %llu\n", static_cast<unsigned long long>(r.diskHits));
  std::printf("workers: %d threads, %d at once, most extracting at once: %d\n", r.workerThreads, r.workersAtOnce,
              r.mostExtracting);
  // Thumbnails that were not ready make the exit status 1 even though the full report was printed.
  // Error tiles are counted in the report but leave the status alone.
  return r.notReady ? 1 : 0;
}
