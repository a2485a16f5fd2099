#include "FolderOpen.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "Browser/ContactSheetSort.h"
#include "Browser/ContactSheetSortSource.h"
#include "Cache/CCachedImage.h"
#include "Cache/CThumbfileCache.h"
#include "Cache/SKCache.h"
#include "Cache/SKDiskCacheIndex.h"
#include "Document/CSKDoc.h"
#include "Document/CSKDocCacheOneDocument.h"
#include "Foundation/AppFolders.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapBase.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/SKSortCache.h"
#include "Settings/SettingsStore.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kCellSize = 256;
constexpr auto kTick = std::chrono::milliseconds(100);  // the application timer
constexpr auto kRedraw = std::chrono::milliseconds(5);
constexpr auto kFirstScreenWait = std::chrono::milliseconds(CSKDoc::kFolderRestWaitMs);

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double PeakRSSMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;  // KiB on Linux
}

constexpr size_t kPrecachePerAsk = 10;  // as the contact sheet precaches

// The grid: the first `visible` cells not yet drawn are the visible rows, the only
// ones a sheet asks for; the cells below them are precached, ten at a time, once the
// queue is empty.
class Grid : public DocumentItemViewer, public DocumentItemPrecacher {
 public:
  Grid(CSKDoc& doc, size_t visible) : m_doc(doc), m_visible(std::max<size_t>(visible, 1)) {}

  // The cells in grid order, once sorted.
  void SetOrder(std::vector<uint32_t> order) {
    m_order = std::move(order);
    m_ready.assign(m_order.size(), 0);
    m_top = m_nextPrecache = m_count = m_errors = 0;
  }

  bool GridThumbnail(int32_t& size, uint32_t& displayProfileID) override {
    size = kCellSize;
    displayProfileID = 0;
    return true;
  }

  void PriorityItems(std::vector<DocumentItem>& items) override {
    const size_t end = std::min(m_order.size(), m_top + m_visible);
    for (size_t i = m_top; i < end; ++i)
      if (!m_ready[i]) items.push_back(Ask(i, static_cast<uint32_t>(i), true));
  }

  void PrecacheItems(std::vector<DocumentItem>& items) override {
    m_nextPrecache = std::max(m_nextPrecache, m_top + m_visible);
    for (size_t k = 0; k < kPrecachePerAsk && m_nextPrecache < m_order.size(); ++k, ++m_nextPrecache)
      items.push_back(Ask(m_nextPrecache, static_cast<uint32_t>(k), false));
  }

  // Marks the cells whose final thumbnail is in the cache; answers how many are ready.
  size_t Update() {
    const size_t end = std::min(m_order.size(), m_top + m_visible);
    for (size_t i = m_top; i < end; ++i) {
      if (m_ready[i]) continue;
      KIVBitmapBasePtr bitmap =
          m_doc.ItemThumbnailBitmap(m_order[i], kCellSize, SKCacheHints::kCacheOnly, &KIVPrefs::GetGlobalKIVPrefs(), 0);
      if (!bitmap) continue;
      // A stand-in from the embedded thumbnail is drawn at once but is not the final one.
      const bool final = (bitmap->flags & (kKIVBitmapIsErrorTile | kKIVBitmapIsReduced)) || HoldsExact(m_order[i]);
      if (!final) continue;
      m_ready[i] = 1;
      ++m_count;
      if (bitmap->flags & kKIVBitmapIsErrorTile) ++m_errors;
    }
    while (m_top < m_order.size() && m_ready[m_top]) ++m_top;
    return m_count;
  }

  // Counts every remaining cell that has some bitmap (the cache has nothing better to give).
  void AcceptWhatIsThere() {
    for (size_t i = m_top; i < m_order.size(); ++i) {
      if (m_ready[i]) continue;
      KIVBitmapBasePtr bitmap =
          m_doc.ItemThumbnailBitmap(m_order[i], kCellSize, SKCacheHints::kCacheOnly, &KIVPrefs::GetGlobalKIVPrefs(), 0);
      if (bitmap) {
        m_ready[i] = 1;
        ++m_count;
      }
    }
    while (m_top < m_order.size() && m_ready[m_top]) ++m_top;
  }

  // The cache holds the cell's own rendering (the key the sheet's request names).
  bool HoldsExact(uint32_t cell) {
    CCachedImage* item = m_doc.CachedImageAt(cell);
    SKImageInfoPtr rec;
    if (!item || !item->GetShallowImageInfoPtr(rec, false, false) || !rec) return false;
    KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
    const SKCache::RenderSpec render =
        item->MakeRenderSpec(prefs, kCellSize, rec.get(), GetColorManagementSettings().colorManageThumbsForDisplay,
                             GetContactSheetSettings().sharpenThumbsForDisplay, 0, 0);
    SKCache::BitmapEntry entry;
    return SKCache::GetCache()->GetStoredEntry(SKCache::MakeMemoryKey(render, 0, CCachedImage::MakeFInfo(rec.get()), 3),
                                               entry);
  }

  size_t Ready() const { return m_count; }
  size_t Errors() const { return m_errors; }
  size_t Total() const { return m_order.size(); }

 private:
  // The thumbnail ask of the cell at `index` in grid order.
  DocumentItem Ask(size_t index, uint32_t priority, bool visible) {
    DocumentItem item;
    item.document = &m_doc;
    item.cell = m_order[index];
    item.priority = priority;
    item.size = kCellSize;
    item.thumbnail = true;
    item.primary = visible;
    return item;
  }

  CSKDoc& m_doc;
  std::vector<uint32_t> m_order;
  size_t m_visible;
  std::vector<uint8_t> m_ready;
  size_t m_top = 0;
  size_t m_nextPrecache = 0;
  size_t m_count = 0;
  size_t m_errors = 0;
};

// The cells in sheet order, sorted as the view's sort timer would.
std::vector<uint32_t> SortedCells(CSKDoc& doc, int32_t sortType) {
  std::vector<uint32_t> arranged, sorted, view;
  uint32_t count = 0;
  ContactSheetSorter sorter(ContactSheetItemLists{arranged, sorted, view, count});
  CSKDocSortSource source(&doc, &KIVPrefs::GetGlobalKIVPrefs());
  sorter.SetSource(&source);
  sorter.Options().sortType = sortType;
  sorter.FillFromDocument();
  sorter.Start();
  while (!sorter.FireSortTimer(ContactSheetSortBudget::Units(1u << 30))) {
    if (!sorter.IsSorting()) break;
  }
  return view;
}

}  // namespace

void FolderOpenLoadPreferences() { CPreferences::GetPreferences(); }

bool FolderOpenStartLibraries() {
  static bool started = false;
  if (started) return true;
  if (KIVInit() != 0) return false;
  // The program's start-up order: disk-cache folder, thumbnail files, disk store, sort cache.
  if (SKLibUtils::GetDiskCachePath().empty()) SKLibUtils::SetDiskCachePath(GetDiskCacheFolder());
  MakeFolderPath(SKLibUtils::GetDiskCachePath());
  if (CThumbfileCache::GetThumbfileCache()->ShouldQuit()) return false;
  SKInstallThumbfileDiskStore();
  SKSortCache::InitSortCache(SKLibUtils::GetDiskCachePath());
  started = true;
  return true;
}

void FolderOpenStopLibraries() {
  SKCache::ShutdownCache();
  SKSortCache::TerminateSortCache();
  CThumbfileCache::DeleteThumbfileCache();
  KIVTerminate();
}

FolderOpenResult FolderOpenRun(const std::string& folder, size_t first, bool byCapture, bool firstOnly) {
  FolderOpenResult result;
  CSKDocCacheOneDocument documents;  // the one document the cache's pump sees
  SKCacheSetDocuments(&documents);
  SKCache::ShutdownCache();
  SKCache* cache = SKCache::GetCache();
  cache->SetMemoryCacheSize(static_cast<uint32_t>(std::max(GetCachingSettings().cacheSizeMemory, 0)));
  {
    const Clock::time_point start = Clock::now();
    CSKDoc doc(SettingsStore::Current());
    result.madeMs = MillisecondsSince(start);
    // The sheet of a browser window shows the document before the folder opens in it.
    Grid grid(doc, first);
    doc.AddDocumentItemViewer(&grid);
    Clock::time_point step = Clock::now();
    // A sheet sorted by name shows its first screen before the rest is listed.
    const bool listed = doc.SetDocumentPath(folder, byCapture ? 0 : first);
    result.listedMs = MillisecondsSince(step);
    const int32_t sortType = byCapture ? kSortByCaptureTime : kSortByFilename;
    // The rest of a folder opened screen first, listed and sorted in; the cells
    // already ready stay so.
    const auto finishOpening = [&] {
      const Clock::time_point rest = Clock::now();
      if (!doc.FinishFolderOpening()) return;
      grid.SetOrder(SortedCells(doc, sortType));
      grid.Update();
      result.restMs = MillisecondsSince(rest);
      result.restAt = MillisecondsSince(start);
    };
    if (listed) {
      result.opened = true;
      documents.doc = &doc;
      // Fewer cells than the screen's: the screen is not whole without the rest.
      if (doc.FolderOpeningPending() && doc.NumItems() < first) finishOpening();
      step = Clock::now();
      grid.SetOrder(SortedCells(doc, sortType));
      result.sortedMs = MillisecondsSince(step);
      doc.AddDocumentItemPrecacher(&grid);
      result.firstCount = std::min(first, grid.Total());
      const Clock::time_point asked = Clock::now();
      double firstMs = -1;
      Clock::time_point lastProgress = Clock::now();
      size_t lastReady = 0;
      std::vector<SKCache::FinishedRequest> finished;
      // The application timer's work: take the finished notes, redraw, and at its
      // tick, or as soon as the queue runs low (the early hand-off), pump when
      // something changed and precache when nothing is queued. Pumping more often
      // than the program does only keeps the workers from the cache's lock.
      bool housekeeping = true;
      Clock::time_point nextTick = Clock::now();
      while ((grid.Ready() < grid.Total() || doc.FolderOpeningPending()) && !(firstOnly && firstMs >= 0)) {
        // As the window does: the rest once the first screen is drawn, or a while
        // after its cells were asked.
        if (doc.FolderOpeningPending() && (firstMs >= 0 || Clock::now() - asked > kFirstScreenWait)) finishOpening();
        if (Clock::now() >= nextTick || (housekeeping && cache->QueueRunningLow())) {
          if (housekeeping) cache->QueryNeededItems();
          cache->QueryPrecacheItems();
          housekeeping = false;
          nextTick = Clock::now() + kTick;
          // An ask may be answered at once (an error tile needs no request, so no note comes).
          if (grid.Update() >= result.firstCount && firstMs < 0) firstMs = MillisecondsSince(start);
        }
        std::this_thread::sleep_for(kRedraw);
        cache->TakeFinishedRequests(finished);
        if (!finished.empty()) {
          housekeeping = true;
          if (grid.Update() >= result.firstCount && firstMs < 0) firstMs = MillisecondsSince(start);
        }
        if (grid.Ready() != lastReady || !finished.empty()) {
          lastReady = grid.Ready();
          lastProgress = Clock::now();
        } else if (cache->GetQueuedRequestKeys().empty() && Clock::now() - lastProgress > std::chrono::seconds(10)) {
          // Nothing queued and nothing finished for a long while: the cache has given all it will.
          grid.AcceptWhatIsThere();
          break;
        }
      }
      result.allMs = MillisecondsSince(start);
      // The cells counted are those the open waited for, before any rest is listed.
      result.notReady = firstOnly ? result.firstCount - std::min(result.firstCount, grid.Ready())
                                  : grid.Total() - grid.Ready();
      result.errorTiles = grid.Errors();
      finishOpening();
      result.items = grid.Total();
      // Read while the sheet is open: closing the document may pause and restart the workers.
      result.workerThreads = cache->GetWorkerThreadCount();
      result.workersAtOnce = cache->GetBaseActiveLimit();
      result.mostExtracting = cache->GetMostWorkersExtracting();
      if (firstMs < 0) firstMs = result.allMs;
      result.firstMs = firstMs;
      doc.RemoveDocumentItemPrecacher(&grid);
      documents.doc = nullptr;
    }
    doc.RemoveDocumentItemViewer(&grid);
  }
  const SKCache::HitCounts hits = cache->GetHitCounts();
  result.memoryHits = hits.memory;
  result.diskHits = hits.disk;
  result.memoryBudgetMiB = cache->GetTotalMemoryBudget() / 1048576.0;
  SKCache::ShutdownCache();
  SKCacheSetDocuments(nullptr);
  result.peakRSSMiB = PeakRSSMiB();
  return result;
}
