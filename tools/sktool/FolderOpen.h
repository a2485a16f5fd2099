// The road of a contact sheet opened without a window: the folder becomes a real
// document (rescan, sort through the sort cache, image cache with its workers and
// disk cache), and a stand-in grid asks for the 256-px thumbnails of its visible
// rows in grid order, scrolling on as they arrive, the way a sheet scrolled to its
// end would. Shared by sktool open-folder and the folder-open benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FolderOpenResult {
  bool opened = false;     // false: the folder could not be opened as a document
  size_t items = 0;
  size_t firstCount = 0;   // min(first, items)
  double madeMs = 0;       // the document made
  double listedMs = 0;     // the folder listed into it (rescan, sort data); opened
                           // screen first, its first screen only
  double restMs = 0;       // opened screen first: the rest listed and sorted in
  double restAt = 0;       // and when that ended, from the open
  double sortedMs = 0;     // its cells sorted
  double firstMs = 0;      // from the open to the first `firstCount` thumbnails ready
  double allMs = 0;        // to every thumbnail ready
  size_t notReady = 0;     // cells the cache gave no thumbnail at all
  size_t errorTiles = 0;
  double peakRSSMiB = 0;
  double memoryBudgetMiB = 0;
  uint64_t memoryHits = 0;
  uint64_t diskHits = 0;
  int workerThreads = 0;   // the cache's worker threads
  int workersAtOnce = 0;   // how many of them may extract at once
  int mostExtracting = 0;  // the most that did
};

// Opens the preferences, as the program does first at start-up before any folder
// can be opened, so that a timed open is not charged for it; idempotent.
void FolderOpenLoadPreferences();
// Starts what the program starts (image library, disk cache in the XDG cache folder,
// image cache, sort cache) unless it runs; idempotent.
bool FolderOpenStartLibraries();
// Stops them again (the sort cache is committed, the workers joined).
void FolderOpenStopLibraries();
// Opens the folder, sorted by file name (capture false) or capture time, and waits
// until every thumbnail is ready (or with `firstOnly` the first `first`; allMs is then
// the time to those). By name a big folder opens screen first, as in the window: the
// rest is listed once the first `first` are ready (or CSKDoc::kFolderRestWaitMs
// after they were asked), and with `firstOnly` right after them. The image cache is
// made anew for each run.
FolderOpenResult FolderOpenRun(const std::string& folder, size_t first, bool byCapture, bool firstOnly = false);
