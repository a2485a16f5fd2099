#include "Document/FolderRescan.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <exception>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Cache/CCachedImage.h"
#include "Cache/SKCache.h"
#include "Document/ContactSheetFileFilter.h"
#include "Foundation/DirCache.h"
#include "Foundation/FindFiles.h"
#include "Foundation/MD5.h"
#include "Foundation/NumericSortKeyWriter.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTCodeTimer.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesNative.h"
#include "Settings/SKSortCache.h"
#include "Settings/SettingsStore.h"

namespace {

constexpr uint32_t kTypeJPEG = 0x4A504547u;  // 'JPEG'
constexpr uint32_t kTypeDNG = 0x41444E47u;   // 'ADNG'
constexpr size_t kTableBuckets = 100;
// Shown files whose sort data one read asks for while the listing goes on.
constexpr size_t kSortReadBatch = 250;

class Stopwatch {
 public:
  Stopwatch(const char* label, double limit, int line) : m_label(label), m_limit(limit), m_line(line) {}
  ~Stopwatch() {
    if (!SKLogIsActiveFor(SKDebug::SHOW_DIRSCAN_TIME)) return;
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - m_start;
    SKLogStopwatchIfSlow(elapsed.count(), m_limit, __FILE__, m_line, m_label);
  }

 private:
  const char* m_label;
  double m_limit;
  int m_line;
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};
#define RESCAN_STOPWATCH(var, label, limit) Stopwatch var(label, limit, __LINE__)

bool IsRaw(uint32_t type) {
  bool raw = false;
  return KIVIsRawType(type, &raw) == kKIVOK && raw;
}

uint8_t HighQualityRule(const RawPreviewSettings& s, bool raw) {
  return (raw ? s.previewRawOnlyInHighQuality : s.previewRawPlusJpegInHighQuality) && s.previewRawRenderingEnabled;
}

void QueueFreshInfo(const std::string& fullPath) {
  SKSortCache::PurgeSortInfoFor(fullPath);
  if (SKCache::CacheExists()) SKCache::GetCache()->RequestImageInfo(string_key(fullPath), SKCache::ItemRef(), 8, true);
}

// An undetermined item must be typed again from scratch, not from the cache.
void LoosenItem(CCachedImage* item) {
  item->InvalidateImageInfo();
  SKImageInfoPtr info;
  bool unknownInfo = item->GetShallowImageInfoPtr(info, false, false) && info && info->typeCode == DiskUtils::kNoFourCharCode;
  if (item->m_fileType == DiskUtils::kNoFourCharCode || unknownInfo) item->PurgeFromCache();
}

// An item whose type moved between RAW and non-RAW changes table and is loaded afresh.
void MoveItem(const RawPreviewSettings& rule, CCachedImage* item, const string_key& key, uint32_t type,
              RescanItemTable& from, RescanItemTable& to, bool nowRaw) {
  item->m_fileType = type;
  from.erase(key);
  to[key] = item;
  item->SetRenderRequestHighQuality(HighQualityRule(rule, nowRaw));
  item->PurgeFromCache();
}

const std::vector<DiskUtils::FileInfo> kNoEntries;

// Asks the sort cache for the sort data of batch after batch of paths, in the order
// given, on one thread of its own (started at the first batch): the cache answers
// one request at a time, so one asker loses nothing, and the caller neither waits
// nor starts a thread per batch.
class SortDataReader {
 public:
  SortDataReader() = default;
  SortDataReader(const SortDataReader&) = delete;
  SortDataReader& operator=(const SortDataReader&) = delete;
  ~SortDataReader() { Finish(); }

  void Ask(std::vector<std::string> paths) {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_queue.push_back(std::move(paths));
    }
    if (!m_thread.joinable()) {
      m_thread = std::thread([this] { Run(); });
    } else {
      m_wake.notify_one();
    }
  }
  bool Asked() const { return m_thread.joinable() || m_ran; }
  // Every batch's answers, in the order asked; waits for the last.
  std::vector<SKSortCacheFound> Answers() {
    Finish();
    if (m_failure) std::rethrow_exception(m_failure);
    return std::move(m_answers);
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
      m_wake.wait(hold, [this] { return !m_queue.empty() || m_done; });
      if (m_queue.empty()) return;
      std::vector<std::string> batch = std::move(m_queue.front());
      m_queue.pop_front();
      hold.unlock();
      std::vector<SKSortCacheFound> part;
      std::exception_ptr failure;
      try {
        part = SKSortCache::GetSortInfoForPaths(batch);
      } catch (...) {
        failure = std::current_exception();
      }
      hold.lock();
      if (failure && !m_failure) m_failure = failure;
      if (m_answers.empty())
        m_answers = std::move(part);
      else
        std::move(part.begin(), part.end(), std::back_inserter(m_answers));
    }
  }
  void Finish() {
    if (!m_thread.joinable()) return;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_done = true;
    }
    m_wake.notify_one();
    m_thread.join();
    m_ran = true;
  }

  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<std::vector<std::string>> m_queue;
  std::vector<SKSortCacheFound> m_answers;
  std::exception_ptr m_failure;
  bool m_done = false;
  bool m_ran = false;
  std::thread m_thread;
};

// A listed name up to its first dot, lower-cased in ASCII.
std::string LowerStem(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  for (char& c : stem)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return stem;
}

// The folder listings as a DirCache, filled on the first question: a folder opened
// afresh without proxies or sidecars asks none, and its thousands of records are
// not copied. Only the listings seen so far are in it, as when it was filled folder
// by folder.
class ListedFolders {
 public:
  using Listings = std::vector<std::pair<std::string, std::unique_ptr<FindFiles>>>;
  explicit ListedFolders(const Listings& listings) : m_listings(listings) {}
  void SeeUpTo(size_t count) { m_seen = std::min(count, m_listings.size()); }
  DirCache& Get() {
    for (; m_added < m_seen; ++m_added) {
      RESCAN_STOPWATCH(add, "RESCAN: DIRCACHE ADD ITEMS", 1.0);
      m_cache.AddDirectory(m_listings[m_added].first, m_listings[m_added].second->GetEntries());
    }
    return m_cache;
  }

 private:
  const Listings& m_listings;
  size_t m_seen = 0;
  size_t m_added = 0;
  DirCache m_cache;
};

struct Induction {
  RescanItemTable& raw;
  RescanItemTable& other;
  RescanKeySet& present;
  RescanKeySet& created;
  std::unordered_map<std::string, int>& attached;
  std::vector<std::string>& proxies;
  RescanCounters& counters;
  ListedFolders& dirs;
  const RawPreviewSettings& rule;
  bool proxiesOn;
  // The item of each shown entry, in listing order (the order of the filter's files).
  std::vector<CCachedImage*>& listed;
  // The new items' paths, whose held records are checked again (in one turn of the
  // cache's lock, once the listing's items are made).
  std::vector<string_key> freshItems = {};

  void Mark(RescanItemTable& table, const string_key& key) {
    auto found = table.find(key);
    if (found != table.end()) present.insert(found->second);
  }

  void Run(const std::string& folder, const std::vector<DiskUtils::FileInfo>& entries) {
    if (proxiesOn) {
      RESCAN_STOPWATCH(pass1, "inductNewItems: Pass 1", 0.5);
      // Only a proxy is asked whether it is a photo's companion, and a companion's
      // name begins with its photo's name up to the first dot (or is a sound's
      // "SND_" name): photos without such a proxy beside them need no look-ups.
      std::unordered_set<std::string> proxyStems;
      for (const DiskUtils::FileInfo& e : entries)
        if (e.typeCode == kTypeCodeProxy) proxyStems.insert(LowerStem(e.name));
      std::string stem;
      for (const DiskUtils::FileInfo& e : proxyStems.empty() ? kNoEntries : entries) {
        if (e.typeCode == kTypeCodeIllegal || e.typeCode == kTypeCodeProxy) continue;
        if (!proxyStems.count(LowerStem(e.name)) &&
            !(e.name.size() == 12 && proxyStems.count(LowerStem("SND_" + e.name.substr(4)))))
          continue;
        std::vector<std::string> files;
        const std::string path = PathUtils::AppendPathComponent(folder, e.name);
        if (KIVGetAttachedFilesListForPath(path.c_str(), e.typeCode, &dirs.Get(), files) != kKIVOK) continue;
        for (const std::string& f : files) attached[makeItemKey(f).text] = 1;
      }
    }
    RESCAN_STOPWATCH(pass2, "inductNewItems: Pass 2", 0.5);
    for (const DiskUtils::FileInfo& e : entries) {
      if (e.typeCode == kTypeCodeIllegal || (e.typeCode == kTypeCodeProxy && !proxiesOn)) continue;
      std::string fullPath = PathUtils::AppendPathComponent(folder, e.name);
      if (e.typeCode == kTypeCodeProxy) {
        const string_key key = makeItemKey(fullPath);
        Mark(other, key);
        Mark(raw, key);
        if (!attached.count(key.text)) proxies.push_back(std::move(fullPath));
        continue;
      }
      string_key key = makeItemKey(std::move(fullPath));
      const bool nowRaw = IsRaw(e.typeCode);
      auto inOther = other.find(key);
      auto inRaw = raw.find(key);
      if (inOther != other.end()) present.insert(inOther->second);
      if (inRaw != raw.end()) present.insert(inRaw->second);
      CCachedImage* item = nullptr;
      if (inOther != other.end() && nowRaw) {
        item = inOther->second;
        MoveItem(rule, item, key, e.typeCode, other, raw, true);
      } else if (inRaw != raw.end() && !nowRaw) {
        item = inRaw->second;
        MoveItem(rule, item, key, e.typeCode, raw, other, false);
      } else if (inOther == other.end() && inRaw == raw.end()) {
        item = new CCachedImage(e.name, folder, e.typeCode, counters.nextDocumentCell++);
        freshItems.push_back(item->GetPathKey());
        (nowRaw ? raw : other).emplace(std::move(key), item);
        created.insert(item);
        item->SetRenderRequestHighQuality(HighQualityRule(rule, nowRaw));
      } else {
        item = nowRaw ? inRaw->second : inOther->second;
      }
      listed.push_back(item);
    }
  }
};

void PurgePass(RescanDocument& document, RescanItemTable& table, const RescanKeySet& present,
               const RescanKeySet& created, const std::function<DirCache&()>& dirCache, bool& suspended) {
  std::vector<string_key> gone;
  {
    RESCAN_STOPWATCH(purge, "removeDeletedItems:purge", 0.5);
    for (auto& [key, item] : table) {
      if (created.count(item)) continue;
      if (!present.count(item)) {
        gone.push_back(key);
        continue;
      }
      SKImageInfoPtr info;
      if (!item->GetShallowImageInfoPtr(info, false, false) || !info) continue;
      const bool hadIPTC = info->iptc != nullptr;
      KIVCheckForAttachedFiles(info.get(), &dirCache());
      if (hadIPTC && !info->iptc) {
        QueueFreshInfo(item->GetFilePath());
        document.SetItemNeedsRefresh(item);
      }
    }
  }
  if (gone.empty()) return;
  RESCAN_STOPWATCH(remove, "removeDeletedItems:delete", 0.5);
  if (!suspended && SKCache::CacheExists()) {
    SKCache::GetCache()->SuspendWorkers();
    suspended = true;
  }
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
    auto found = table.find(*it);
    if (found == table.end()) continue;
    CCachedImage* item = found->second;
    table.erase(found);
    delete item;
  }
}

// checkSortCacheEntry with the sort data already read (a rescan reads them all at once)
// and the file's listed size and modification time. Without `sidecars` the file's
// folder listing holds no ".xmp" name, so a sidecar look-up could only answer "none".
void CheckSortStamps(RescanDocument& document, CCachedImage* item, const std::string& path,
                     const SKSortCacheInfo& cached, int64_t modified, int64_t size, DirCache* sidecars) {
  bool same = modified == cached.ModificationTime && static_cast<uint64_t>(size) == cached.FileSize;
  time_t xmpDate = 0;
  uint64_t xmpSize = 0;
  if (same && sidecars && KIVGetXMPFileInfo(path.c_str(), &xmpDate, &xmpSize, item->m_fileType, sidecars))
    same = static_cast<int64_t>(xmpDate) == cached.ExtraModificationTime && xmpSize == cached.ExtraFileSize;
  if (same) return;
  QueueFreshInfo(path);
  document.SetItemNeedsRefresh(item);
}

void CheckSortData(RescanDocument& document, CCachedImage* item, const std::string& path,
                   const SKSortCacheInfo& cached, DirCache& dirCache) {
  int64_t modified = 0, size = 0;
  if (!dirCache.GetFileInfo(path, nullptr, &modified, &size, nullptr)) return;
  CheckSortStamps(document, item, path, cached, modified, size, &dirCache);
}

// The item's own path is `path` (compared without making the item's path).
bool HasPath(const CCachedImage& item, const std::string& path) {
  const std::string& folder = item.GetFolderPath().str();
  const std::string& name = item.GetFileName();
  return path.size() == folder.size() + name.size() && path.compare(0, folder.size(), folder) == 0 &&
         path.compare(folder.size(), name.size(), name) == 0;
}

std::string Stem(const string_key& key) { return PathUtils::RemoveExtension(key.text); }

bool ListsSidecar(const std::vector<DiskUtils::FileInfo>& entries) {
  for (const DiskUtils::FileInfo& e : entries)
    if (KIVIsXMPFileName(e.name.c_str())) return true;
  return false;
}

}  // namespace

std::recursive_mutex& GetRescanLock() {
  static std::recursive_mutex lock;
  return lock;
}

string_key makeItemKey(std::string path) {
  for (char& c : path)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return string_key(std::move(path));
}

void separateCompanions(const std::vector<uint32_t>& itemIDs, RescanDocument& document, RescanItemTable& raw,
                        RescanItemTable& other) {
  for (uint32_t cell : itemIDs) {
    CCachedImage* item = document.GetCachedImage(cell);
    if (!item) continue;
    LoosenItem(item);
    (IsRaw(item->m_fileType) ? raw : other)[makeItemKey(item->GetFilePath())] = item;
    if (CCachedImage* companion = item->DetachCompanion()) {
      LoosenItem(companion);
      companion->SetSelection(item->GetSelection());
      (IsRaw(companion->m_fileType) ? raw : other)[makeItemKey(companion->GetFilePath())] = companion;
    }
  }
}

namespace {

void RemoveDeleted(RescanDocument& document, RescanItemTable& other, RescanItemTable& raw, const RescanKeySet& present,
                   const RescanKeySet& created, const std::function<DirCache&()>& dirCache) {
  RESCAN_STOPWATCH(whole, "removeDeletedItems", 0.5);
  bool suspended = false;
  try {
    PurgePass(document, raw, present, created, dirCache, suspended);
    PurgePass(document, other, present, created, dirCache, suspended);
  } catch (...) {
    SKLog("Unexpected exception in SKDocCommon, removeDeletedItems()");
  }
  if (suspended) SKCache::GetCache()->ResumeWorkers();
}

}  // namespace

void removeDeletedItems(RescanDocument& document, RescanItemTable& other, RescanItemTable& raw,
                        const RescanKeySet& present, const RescanKeySet& created, DirCache& dirCache) {
  RemoveDeleted(document, other, raw, present, created, [&dirCache]() -> DirCache& { return dirCache; });
}

void joinRawAndJpeg(RescanItemTable& raw, RescanItemTable& other) {
  // Without a RAW no JPEG joins one: a folder of JPEGs alone is not indexed name by name.
  if (raw.empty()) return;
  // base name -> (stem -> JPEG); the inner map is ordered so the any-folder choice is fixed.
  std::unordered_map<std::string, std::map<std::string, CCachedImage*>> index;
  for (auto& [key, item] : other) {
    if (item->m_fileType != kTypeJPEG) continue;
    const std::string stem = Stem(key);
    index[PathUtils::GetLastPathComponent(stem)][stem] = item;
  }
  // Without a JPEG no RAW can join one.
  if (index.empty()) return;
  // Each RAW's stem and base name once, in the table's order; the passes below
  // walk them in that order, as they would walk the table, and skip the joined.
  struct Raw {
    RescanItemTable::iterator at;
    CCachedImage* item;
    std::string stem;
    std::string base;
    bool joined;
  };
  std::vector<Raw> raws;
  raws.reserve(raw.size());
  for (auto at = raw.begin(); at != raw.end(); ++at) {
    std::string stem = Stem(at->first);
    std::string base = PathUtils::GetLastPathComponent(stem);
    raws.push_back({at, at->second, std::move(stem), std::move(base), false});
  }
  auto stage = [&](bool anyFolder) {
    for (int run = 0; run < 2; ++run) {
      for (Raw& r : raws) {
        if (r.joined || (run == 0 && r.item->m_fileType == kTypeDNG)) continue;
        auto base = index.find(r.base);
        if (base == index.end() || base->second.empty()) continue;
        auto jpeg = anyFolder ? base->second.begin() : base->second.find(r.stem);
        if (jpeg == base->second.end()) continue;
        jpeg->second->SetCompanion(r.item);
        r.joined = true;
        base->second.erase(jpeg);
      }
    }
  };
  stage(false);
  stage(true);
  // Erasing leaves the other entries where they are.
  for (const Raw& r : raws)
    if (r.joined) raw.erase(r.at);
}

void checkSortCacheEntry(RescanDocument& document, CCachedImage* item, DirCache& dirCache) {
  const std::string path = item->GetFilePath();
  SKSortCacheInfo cached;
  if (SKSortCache::GetSortInfoFor(path, cached)) CheckSortData(document, item, path, cached, dirCache);
}

bool rescanDocument(RescanDocument& document, const std::vector<std::string>& folderPaths,
                    std::vector<CCachedImage*>& items, const std::vector<uint32_t>& itemIDs,
                    RescanCounters& counters, bool joinRawAndJpegFiles,
                    std::vector<std::string>* workFileFolders) {
  const bool chatty = SKLogIsActiveFor(SKDebug::SHOW_DIRSCAN_TIME) || SKLogIsActiveFor(SKDebug::SHOW_CSHEET_RESCAN);
  if (chatty) SKLog("RESCAN START");
  bool changed = false;
  {
    RESCAN_STOPWATCH(total, "RESCAN TOTAL", 1.0);
    MD5Context md5;
    MD5Init(&md5);
    ListedFolders::Listings listings;
    // The shown files of every listing, whose sort data are read once for both uses.
    ContactSheetFilter::Shown shown;
    // The sort cache reads the rows of each batch of shown files while the listing
    // goes on and the items are made; the answers, in listing order, are waited for
    // before anything else asks it.
    SortDataReader readings;
    const auto readLater = [&readings](std::vector<std::string> paths) { readings.Ask(std::move(paths)); };
    {
      RESCAN_STOPWATCH(scan, "RESCAN: DIRSCAN", 1.0);
      std::lock_guard<std::recursive_mutex> hold(GetRescanLock());
      counters.rawCount = counters.otherCount = counters.unknownCount = 0;
      for (const std::string& path : folderPaths) {
        SKLogIf(SKDebug::SHOW_CSHEET_RESCAN, "Scanning path: '%s'", path.c_str());
        ContactSheetFilter filter(document.Settings(), &md5);
        auto listing = std::make_unique<FindFiles>();
        filter.SetShownBatches(kSortReadBatch, readLater);
        filter.ReadKeptTypesAhead(PathUtils::AddTrailingSlash(path));
        listing->Find(path, FindFiles::kTopLevelOnly | FindFiles::kNoFolderRecords | FindFiles::kNamesFirst, filter);
        if (std::vector<std::string> rest = filter.UnbatchedShown(); !rest.empty()) readLater(std::move(rest));
        filter.TakeShown(shown);
        if (workFileFolders && filter.SawWorkFile()) workFileFolders->push_back(path);
        listings.emplace_back(PathUtils::AddTrailingSlash(path), std::move(listing));
        counters.rawCount += filter.m_rawCount;
        counters.otherCount += filter.m_otherCount;
        counters.unknownCount += filter.m_unknownCount;
        SKLogIf(SKDebug::SHOW_CSHEET_RESCAN, "File counts added for path, RAW(%lu), Non-RAW(%lu), Unknown(%lu)",
                static_cast<unsigned long>(filter.m_rawCount), static_cast<unsigned long>(filter.m_otherCount),
                static_cast<unsigned long>(filter.m_unknownCount));
      }
    }
    std::vector<SKSortCacheFound> sortData;
    auto readSortData = [&] {
      if (!readings.Asked()) return;
      RESCAN_STOPWATCH(sort, "RESCAN: SORT DATA", 1.0);
      sortData = readings.Answers();
      ContactSheetFilter::DropStale(shown, sortData);
    };
    uint8_t digest[16];
    MD5Final(digest, &md5);
    uint8_t* stored = document.LastRescanDigest();
    changed = std::memcmp(digest, stored, 16) != 0;
    if (!changed) {
      readSortData();
      SKLogIf(SKDebug::SHOW_CSHEET_RESCAN, "No directory content changes detected");
    } else {
      std::memcpy(stored, digest, 16);
      RescanItemTable raw(kTableBuckets), other(kTableBuckets);
      RescanKeySet present(kTableBuckets), created(kTableBuckets);
      // Sets asked only whether they hold an item: sized at once for the listed files.
      present.reserve(shown.paths.size());
      created.reserve(shown.paths.size());
      std::unordered_map<std::string, int> attached(kTableBuckets);
      std::vector<std::string> proxies;
      const bool proxiesOn = document.Settings().proxy.includeUnknownFilesAsProxies;
      {
        RESCAN_STOPWATCH(separate, "RESCAN: SEPARATE_COMPANIONS", 1.0);
        separateCompanions(itemIDs, document, raw, other);
      }
      items.clear();
      ListedFolders dirs(listings);
      std::vector<CCachedImage*> listed;
      listed.reserve(shown.paths.size());
      const RawPreviewSettings& rule = document.Settings().rawPreview;
      Induction induction{raw, other, present, created, attached, proxies, counters, dirs, rule, proxiesOn, listed};
      // Per listed folder, whether its listing holds a sidecar name at all.
      std::unordered_map<std::string, bool> sidecarFolders;
      for (size_t n = 0; n < listings.size(); ++n) {
        const auto& [folder, listing] = listings[n];
        dirs.SeeUpTo(n + 1);
        bool& sidecars = sidecarFolders[folder];
        sidecars = sidecars || ListsSidecar(listing->GetEntries());
        RESCAN_STOPWATCH(induct, "RESCAN: INDUCT NEW ITEMS", 1.0);
        induction.Run(folder, listing->GetEntries());
      }
      if (SKCache::CacheExists() && !induction.freshItems.empty())
        SKCache::GetCache()->ResetRecordsOfNewItems(induction.freshItems);
      // What asks nothing of the sort cache is done while it reads the sort data.
      // The listing's answer of each item whose own path it listed; a deleted
      // item's entry is never looked up, as only the tables' items are. One sorted
      // array rather than a node per item; an item listed twice keeps its first place.
      std::vector<std::pair<const CCachedImage*, size_t>> listedAt;
      if (listed.size() == shown.paths.size()) {
        listedAt.reserve(listed.size());
        for (size_t k = 0; k < listed.size(); ++k)
          if (HasPath(*listed[k], shown.paths[k])) listedAt.emplace_back(listed[k], k);
        std::sort(listedAt.begin(), listedAt.end(), [](const auto& a, const auto& b) {
          return a.first != b.first ? std::less<const CCachedImage*>()(a.first, b.first) : a.second < b.second;
        });
        listedAt.erase(std::unique(listedAt.begin(), listedAt.end(),
                                   [](const auto& a, const auto& b) { return a.first == b.first; }),
                       listedAt.end());
      }
      // The proxies take the cells after every item the listing made, as they did
      // when added last; no deletion below removes an item of a proxy's name, since
      // the listing marked it present.
      if (proxiesOn) {
        for (const std::string& path : proxies) {
          if (other.count(makeItemKey(path))) continue;
          const size_t slash = path.rfind('/');
          document.AddCachedImage(new CCachedImage(path.substr(slash + 1), path.substr(0, slash + 1), kTypeCodeProxy,
                                                   counters.nextDocumentCell++));
        }
      } else {
        SKLogIf(SKDebug::SHOW_CSHEET_RESCAN, "Ignoring proxies");
      }
      readSortData();
      if (sortData.size() != shown.paths.size()) listedAt.clear();
      const auto dirCache = [&dirs]() -> DirCache& { return dirs.Get(); };
      {
        RESCAN_STOPWATCH(remove, "RESCAN: DELETE MISSING ITEMS", 1.0);
        RemoveDeleted(document, other, raw, present, created, dirCache);
      }
      if (joinRawAndJpegFiles) {
        RESCAN_STOPWATCH(join, "RESCAN: JOIN RAW/JPEG", 1.0);
        joinRawAndJpeg(raw, other);
      }
      {
        RESCAN_STOPWATCH(add, "RESCAN: ADD DOCUMENT ITEMS", 1.0);
        items.reserve(counters.nextDocumentCell);
        constexpr size_t kNotListed = SIZE_MAX;
        const auto listedIndex = [&listedAt](const CCachedImage* item) {
          const auto at = std::lower_bound(listedAt.begin(), listedAt.end(), item,
                                           [](const auto& entry, const CCachedImage* p) {
                                             return std::less<const CCachedImage*>()(entry.first, p);
                                           });
          return at != listedAt.end() && at->first == item ? at->second : kNotListed;
        };
        // The tables' items and their companions, each with its listing answer's place.
        std::vector<CCachedImage*> checked, tableItems;
        checked.reserve(listed.size());
        tableItems.reserve(raw.size() + other.size());
        for (RescanItemTable* table : {&raw, &other}) {
          for (auto& [key, item] : *table) {
            tableItems.push_back(item);
            checked.push_back(item);
            if (item->HasCompanion()) checked.push_back(item->GetCompanion());
          }
        }
        std::vector<size_t> listedPlace(checked.size());
        for (size_t i = 0; i < checked.size(); ++i) listedPlace[i] = listedIndex(checked[i]);
        // The items the listing did not answer for, in one request to the sort cache.
        std::vector<std::string> unread;
        for (size_t i = 0; i < checked.size(); ++i)
          if (listedPlace[i] == kNotListed) unread.push_back(checked[i]->GetFilePath());
        std::vector<SKSortCacheFound> read;
        if (!unread.empty()) read = SKSortCache::GetSortInfoForPaths(unread);
        size_t nextUnread = 0;
        // Items of one folder share its text: the last answer serves the next item.
        const std::string* lastFolder = nullptr;
        bool sidecars = true;
        for (size_t i = 0; i < checked.size(); ++i) {
          CCachedImage* item = checked[i];
          if (&item->GetFolderPath().str() != lastFolder) {
            lastFolder = &item->GetFolderPath().str();
            const auto found = sidecarFolders.find(*lastFolder);
            sidecars = found == sidecarFolders.end() || found->second;
          }
          if (const size_t k = listedPlace[i]; k != kNotListed) {
            if (!sortData[k].found) continue;
            CheckSortStamps(document, item, shown.paths[k], sortData[k].info, shown.stamps[k].modified,
                            shown.stamps[k].size, sidecars ? &dirs.Get() : nullptr);
            continue;
          }
          const size_t u = nextUnread++;
          if (u >= read.size() || !read[u].found) continue;
          int64_t modified = 0, size = 0;
          if (!dirs.Get().GetFileInfo(unread[u], nullptr, &modified, &size, nullptr)) continue;
          CheckSortStamps(document, item, unread[u], read[u].info, modified, size, sidecars ? &dirs.Get() : nullptr);
        }
        for (CCachedImage* item : tableItems) document.AddCachedImage(item);
      }
      RESCAN_STOPWATCH(build, "RESCAN: BUILD DOCUMENT IDS", 1.0);
      document.BuildDocumentItemIDs();
    }
  }
  if (chatty) SKLog("RESCAN COMPLETE");
  return changed;
}

size_t rescanFirstScreen(RescanDocument& document, const std::string& folderPath, size_t count, size_t fromNames,
                         RescanCounters& counters, bool joinRawAndJpegFiles) {
  if (count == 0) return 0;
  const std::string folder = PathUtils::AddTrailingSlash(folderPath);
  std::lock_guard<std::recursive_mutex> hold(GetRescanLock());
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  MD5Context unused;
  MD5Init(&unused);
  ContactSheetFilter filter(document.Settings(), &unused);
  struct Candidate {
    std::string name;
    bool valid;
    uint32_t keyOffset, keyLength;
  };
  std::vector<Candidate> candidates;
  std::string keys;
  NumericSortKeyWriter writer;
  // A name whose stem another name shares may be a pair's cell, or a stand-in that
  // belongs to a photo and is not shown.
  std::unordered_map<std::string, int> stems;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    ++stems[LowerStem(name)];
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    Candidate c{name, false, static_cast<uint32_t>(keys.size()), 0};
    c.valid = writer.Append(name, keys);
    c.keyLength = static_cast<uint32_t>(keys.size() - c.keyOffset);
    candidates.push_back(std::move(c));
  }
  if (candidates.size() < fromNames) {
    closedir(dir);
    return 0;
  }
  // The items counted before were the folder before's; the caller removed them.
  counters.rawCount = counters.otherCount = counters.unknownCount = 0;
  // The types the sort cache keeps for the folder are read while the names are ordered.
  filter.ReadKeptTypesAhead(folder);
  DiskUtils::FolderEntryStat examine(folder, dirfd(dir));
  // The sheet's name order: collation keys, then their validity, then the bytes.
  const auto compare = [&keys](const Candidate& a, const Candidate& b) {
    const int c = std::string_view(keys).substr(a.keyOffset, a.keyLength).compare(
        std::string_view(keys).substr(b.keyOffset, b.keyLength));
    if (c != 0) return c;
    if (a.valid && b.valid) return 0;
    if (a.valid != b.valid) return a.valid ? -1 : 1;
    return a.name.compare(b.name);
  };
  const auto before = [&compare](const Candidate& a, const Candidate& b) { return compare(a, b) < 0; };
  // The shown files are the first candidates but those the filter refuses: a few
  // more than the screen are ordered, and more when too many were refused.
  std::vector<CCachedImage*> made;
  std::vector<string_key> fresh;
  size_t ordered = 0, next = 0;
  bool stop = false;
  while (!stop && made.size() < count && next < candidates.size()) {
    if (next == ordered) {
      const size_t more = std::min(candidates.size(), ordered + std::max<size_t>(count * 2, 64));
      std::partial_sort(candidates.begin() + static_cast<std::ptrdiff_t>(ordered),
                        candidates.begin() + static_cast<std::ptrdiff_t>(more), candidates.end(), before);
      ordered = more;
    }
    const Candidate& c = candidates[next++];
    // A name the sheet cannot tell from the next one: where it goes depends on more.
    if (next < candidates.size() && next < ordered && compare(c, candidates[next]) == 0) break;
    DiskUtils::FileInfo record;
    if (!examine.Fill(record, c.name.c_str())) continue;  // gone: the listing will not see it either
    record.name = c.name;
    if (!filter.accept(record, folder, c.name)) continue;
    if (record.typeCode == kTypeCodeIllegal) continue;
    const bool proxy = record.typeCode == kTypeCodeProxy;
    const std::string stem = LowerStem(c.name);
    // A sound's "SND_" name may belong to the photo of its number.
    if (((joinRawAndJpegFiles || proxy) && stems[stem] > 1) || (proxy && stem.rfind("snd_", 0) == 0)) {
      stop = true;
      continue;
    }
    const bool raw = IsRaw(record.typeCode);
    auto* item = new CCachedImage(c.name, folder, record.typeCode, counters.nextDocumentCell++);
    // As the listing makes them: a stand-in keeps the default rendering.
    if (!proxy) item->SetRenderRequestHighQuality(HighQualityRule(document.Settings().rawPreview, raw));
    ++(raw ? counters.rawCount : counters.otherCount);
    fresh.push_back(item->GetPathKey());
    made.push_back(item);
  }
  closedir(dir);
  // The listing that follows reads their sort data with the rest.
  ContactSheetFilter::Shown taken;
  filter.TakeShown(taken);
  for (CCachedImage* item : made) document.AddCachedImage(item);
  if (SKCache::CacheExists() && !fresh.empty()) SKCache::GetCache()->ResetRecordsOfNewItems(fresh);
  document.BuildDocumentItemIDs();
  return made.size();
}

void rescanQueryResults(RescanDocument& document, const std::vector<std::string>& filePaths,
                        std::vector<CCachedImage*>& items, const std::vector<uint32_t>& itemIDs,
                        RescanCounters& counters, bool joinRawAndJpegFiles) {
  RescanItemTable raw(kTableBuckets), other(kTableBuckets);
  RescanKeySet present(kTableBuckets), created(kTableBuckets);
  KIVPrefs& prefs = KIVPrefs::Of(document.Settings());
  const RawPreviewSettings& rule = document.Settings().rawPreview;
  separateCompanions(itemIDs, document, raw, other);
  items.clear();
  counters.rawCount = counters.otherCount = counters.unknownCount = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(GetRescanLock());
    for (const std::string& path : filePaths) {
      uint32_t type = 0;
      // No proxy fallback: a result of unknown format, or one gone since the query
      // ran, is left out.
      if (KIVGetType(&prefs, path.c_str(), &type, false, true) != kKIVOK) continue;
      const bool nowRaw = IsRaw(type);
      ++(nowRaw ? counters.rawCount : counters.otherCount);
      const string_key key = makeItemKey(path);
      auto inOther = other.find(key);
      auto inRaw = raw.find(key);
      if (inOther != other.end()) present.insert(inOther->second);
      if (inRaw != raw.end()) present.insert(inRaw->second);
      if (inOther != other.end() && nowRaw) {
        MoveItem(rule, inOther->second, key, type, other, raw, true);
      } else if (inRaw != raw.end() && !nowRaw) {
        MoveItem(rule, inRaw->second, key, type, raw, other, false);
      } else if (inOther == other.end() && inRaw == raw.end()) {
        const size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        auto* item = new CCachedImage(name, folder, type, counters.nextDocumentCell++);
        (nowRaw ? raw : other)[key] = item;
        created.insert(item);
        item->SetRenderRequestHighQuality(HighQualityRule(rule, nowRaw));
      }
    }
  }
  removeDeletedItems(document, other, raw, present, created, *GetDirCache());
  if (joinRawAndJpegFiles) joinRawAndJpeg(raw, other);
  items.reserve(counters.nextDocumentCell);
  for (RescanItemTable* table : {&raw, &other})
    for (auto& [key, item] : *table) document.AddCachedImage(item);
  document.BuildDocumentItemIDs();
}
