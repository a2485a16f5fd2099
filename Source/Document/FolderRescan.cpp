#include "Document/FolderRescan.h"

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "Cache/CCachedImage.h"
#include "Cache/SKCache.h"
#include "Document/ContactSheetFileFilter.h"
#include "Foundation/DirCache.h"
#include "Foundation/FindFiles.h"
#include "Foundation/MD5.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTCodeTimer.h"
#include "KIV/KIV.h"
#include "KIV/KIVImageInfo.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesNative.h"
#include "Settings/SKSortCache.h"

namespace {

constexpr uint32_t kTypeJPEG = 0x4A504547u;  // 'JPEG'
constexpr uint32_t kTypeDNG = 0x41444E47u;   // 'ADNG'
constexpr size_t kTableBuckets = 100;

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

uint8_t HighQualityRule(bool raw) {
  const RawPreviewSettings& s = GetRawPreviewSettings();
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
void MoveItem(CCachedImage* item, const string_key& key, uint32_t type, RescanItemTable& from, RescanItemTable& to,
              bool nowRaw) {
  item->m_fileType = type;
  from.erase(key);
  to[key] = item;
  item->SetRenderRequestHighQuality(HighQualityRule(nowRaw));
  item->PurgeFromCache();
}

const std::vector<DiskUtils::FileInfo> kNoEntries;

// A listed name up to its first dot, lower-cased in ASCII.
std::string LowerStem(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  for (char& c : stem)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return stem;
}

struct Induction {
  RescanItemTable& raw;
  RescanItemTable& other;
  RescanKeySet& present;
  RescanKeySet& created;
  std::unordered_map<std::string, int>& attached;
  std::vector<std::string>& proxies;
  RescanCounters& counters;
  DirCache& dirCache;
  bool proxiesOn;

  void Move(CCachedImage* item, const string_key& key, uint32_t type, RescanItemTable& from, RescanItemTable& to,
            bool nowRaw) {
    MoveItem(item, key, type, from, to, nowRaw);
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
        if (KIVGetAttachedFilesListForPath(path.c_str(), e.typeCode, &dirCache, files) != kKIVOK) continue;
        for (const std::string& f : files) attached[makeItemKey(f).text] = 1;
      }
    }
    RESCAN_STOPWATCH(pass2, "inductNewItems: Pass 2", 0.5);
    for (const DiskUtils::FileInfo& e : entries) {
      const std::string fullPath = PathUtils::AppendPathComponent(folder, e.name);
      const string_key key = makeItemKey(fullPath);
      if (e.typeCode != kTypeCodeIllegal && e.typeCode != kTypeCodeProxy) {
        present[key] = true;
        const bool nowRaw = IsRaw(e.typeCode);
        auto inOther = other.find(key);
        auto inRaw = raw.find(key);
        if (inOther != other.end() && nowRaw) {
          Move(inOther->second, key, e.typeCode, other, raw, true);
        } else if (inRaw != raw.end() && !nowRaw) {
          Move(inRaw->second, key, e.typeCode, raw, other, false);
        } else if (inOther == other.end() && inRaw == raw.end()) {
          auto* item = new CCachedImage(e.name, folder, e.typeCode, counters.nextDocumentCell++);
          item->InvalidateImageInfo();
          (nowRaw ? raw : other)[key] = item;
          created[key] = true;
          item->SetRenderRequestHighQuality(HighQualityRule(nowRaw));
        }
      } else if (e.typeCode == kTypeCodeProxy && proxiesOn) {
        present[key] = true;
        if (!attached.count(key.text)) proxies.push_back(fullPath);
      }
    }
  }
};

void PurgePass(RescanDocument& document, RescanItemTable& table, const RescanKeySet& present,
               const RescanKeySet& created, DirCache& dirCache, bool& suspended) {
  std::vector<string_key> gone;
  {
    RESCAN_STOPWATCH(purge, "removeDeletedItems:purge", 0.5);
    for (auto& [key, item] : table) {
      if (!present.count(key)) {
        gone.push_back(key);
        continue;
      }
      if (created.count(key)) continue;
      SKImageInfoPtr info;
      if (!item->GetShallowImageInfoPtr(info, false, false) || !info) continue;
      const bool hadIPTC = info->iptc != nullptr;
      KIVCheckForAttachedFiles(info.get(), &dirCache);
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

// checkSortCacheEntry with the sort data already read (a rescan reads them all at once).
void CheckSortData(RescanDocument& document, CCachedImage* item, const std::string& path,
                   const SKSortCacheInfo& cached, DirCache& dirCache) {
  int64_t modified = 0, size = 0;
  if (!dirCache.GetFileInfo(path, nullptr, &modified, &size, nullptr)) return;
  bool same = modified == cached.ModificationTime && static_cast<uint64_t>(size) == cached.FileSize;
  time_t xmpDate = 0;
  uint64_t xmpSize = 0;
  if (same && KIVGetXMPFileInfo(path.c_str(), &xmpDate, &xmpSize, item->m_fileType, &dirCache))
    same = static_cast<int64_t>(xmpDate) == cached.ExtraModificationTime && xmpSize == cached.ExtraFileSize;
  if (same) return;
  QueueFreshInfo(path);
  document.SetItemNeedsRefresh(item);
}

std::string Stem(const string_key& key) { return PathUtils::RemoveExtension(key.text); }

}  // namespace

std::recursive_mutex& GetRescanLock() {
  static std::recursive_mutex lock;
  return lock;
}

string_key makeItemKey(const std::string& path) {
  std::string lower = path;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return string_key(std::move(lower));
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

void removeDeletedItems(RescanDocument& document, RescanItemTable& other, RescanItemTable& raw,
                        const RescanKeySet& present, const RescanKeySet& created, DirCache& dirCache) {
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

void joinRawAndJpeg(RescanItemTable& raw, RescanItemTable& other) {
  // base name -> (stem -> JPEG); the inner map is ordered so the any-folder choice is fixed.
  std::unordered_map<std::string, std::map<std::string, CCachedImage*>> index;
  for (auto& [key, item] : other) {
    if (item->m_fileType != kTypeJPEG) continue;
    const std::string stem = Stem(key);
    index[PathUtils::GetLastPathComponent(stem)][stem] = item;
  }
  auto stage = [&](bool anyFolder) {
    for (int run = 0; run < 2; ++run) {
      std::vector<string_key> joined;
      for (auto& [key, item] : raw) {
        if (run == 0 && item->m_fileType == kTypeDNG) continue;
        const std::string stem = Stem(key);
        auto base = index.find(PathUtils::GetLastPathComponent(stem));
        if (base == index.end() || base->second.empty()) continue;
        auto jpeg = anyFolder ? base->second.begin() : base->second.find(stem);
        if (jpeg == base->second.end()) continue;
        jpeg->second->SetCompanion(item);
        joined.push_back(key);
        base->second.erase(jpeg);
      }
      for (const string_key& key : joined) raw.erase(key);
    }
  };
  stage(false);
  stage(true);
}

void checkSortCacheEntry(RescanDocument& document, CCachedImage* item, DirCache& dirCache) {
  const std::string path = item->GetFilePath();
  SKSortCacheInfo cached;
  if (SKSortCache::GetSortInfoFor(path, cached)) CheckSortData(document, item, path, cached, dirCache);
}

bool rescanDocument(RescanDocument& document, const std::vector<std::string>& folderPaths,
                    std::vector<CCachedImage*>& items, const std::vector<uint32_t>& itemIDs,
                    RescanCounters& counters, bool joinRawAndJpegFiles) {
  const bool chatty = SKLogIsActiveFor(SKDebug::SHOW_DIRSCAN_TIME) || SKLogIsActiveFor(SKDebug::SHOW_CSHEET_RESCAN);
  if (chatty) SKLog("RESCAN START");
  bool changed = false;
  {
    RESCAN_STOPWATCH(total, "RESCAN TOTAL", 1.0);
    MD5Context md5;
    MD5Init(&md5);
    std::vector<std::pair<std::string, std::unique_ptr<FindFiles>>> listings;
    // The sort data the listing read, by full path: read once for both its uses.
    std::unordered_map<std::string, SKSortCacheFound> sortData;
    {
      RESCAN_STOPWATCH(scan, "RESCAN: DIRSCAN", 1.0);
      std::lock_guard<std::recursive_mutex> hold(GetRescanLock());
      counters.rawCount = counters.otherCount = counters.unknownCount = 0;
      for (const std::string& path : folderPaths) {
        SKLogIf(SKDebug::SHOW_CSHEET_RESCAN, "Scanning path: '%s'", path.c_str());
        ContactSheetFilter filter(&md5);
        auto listing = std::make_unique<FindFiles>();
        listing->Find(path, FindFiles::kTopLevelOnly | FindFiles::kNoFolderRecords, filter);
        filter.DropStaleSortData(&sortData);
        listings.emplace_back(PathUtils::AddTrailingSlash(path), std::move(listing));
        counters.rawCount += filter.m_rawCount;
        counters.otherCount += filter.m_otherCount;
        counters.unknownCount += filter.m_unknownCount;
        SKLogIf(SKDebug::SHOW_CSHEET_RESCAN, "File counts added for path, RAW(%lu), Non-RAW(%lu), Unknown(%lu)",
                static_cast<unsigned long>(filter.m_rawCount), static_cast<unsigned long>(filter.m_otherCount),
                static_cast<unsigned long>(filter.m_unknownCount));
      }
    }
    uint8_t digest[16];
    MD5Final(digest, &md5);
    uint8_t* stored = document.LastRescanDigest();
    changed = std::memcmp(digest, stored, 16) != 0;
    if (!changed) {
      SKLogIf(SKDebug::SHOW_CSHEET_RESCAN, "No directory content changes detected");
    } else {
      std::memcpy(stored, digest, 16);
      RescanItemTable raw(kTableBuckets), other(kTableBuckets);
      RescanKeySet present(kTableBuckets), created(kTableBuckets);
      std::unordered_map<std::string, int> attached(kTableBuckets);
      std::vector<std::string> proxies;
      const bool proxiesOn = GetProxySettings().includeUnknownFilesAsProxies;
      {
        RESCAN_STOPWATCH(separate, "RESCAN: SEPARATE_COMPANIONS", 1.0);
        separateCompanions(itemIDs, document, raw, other);
      }
      items.clear();
      DirCache dirCache;
      Induction induction{raw, other, present, created, attached, proxies, counters, dirCache, proxiesOn};
      for (auto& [folder, listing] : listings) {
        {
          RESCAN_STOPWATCH(add, "RESCAN: DIRCACHE ADD ITEMS", 1.0);
          dirCache.AddDirectory(folder, listing->GetEntries());
        }
        RESCAN_STOPWATCH(induct, "RESCAN: INDUCT NEW ITEMS", 1.0);
        induction.Run(folder, listing->GetEntries());
      }
      {
        RESCAN_STOPWATCH(remove, "RESCAN: DELETE MISSING ITEMS", 1.0);
        removeDeletedItems(document, other, raw, present, created, dirCache);
      }
      if (joinRawAndJpegFiles) {
        RESCAN_STOPWATCH(join, "RESCAN: JOIN RAW/JPEG", 1.0);
        joinRawAndJpeg(raw, other);
      }
      {
        RESCAN_STOPWATCH(add, "RESCAN: ADD DOCUMENT ITEMS", 1.0);
        items.reserve(counters.nextDocumentCell);
        // The sort data of every item in one request to the sort cache.
        std::vector<CCachedImage*> checked;
        std::vector<std::string> paths;
        for (RescanItemTable* table : {&raw, &other}) {
          for (auto& [key, item] : *table) {
            checked.push_back(item);
            if (item->HasCompanion()) checked.push_back(item->GetCompanion());
          }
        }
        paths.reserve(checked.size());
        for (CCachedImage* item : checked) paths.push_back(item->GetFilePath());
        // What the listing read already; the rest (if any) in one request.
        std::vector<const SKSortCacheFound*> answers(checked.size(), nullptr);
        std::vector<std::string> unread;
        std::vector<size_t> unreadAt;
        for (size_t i = 0; i < checked.size(); ++i) {
          const auto found = sortData.find(paths[i]);
          if (found != sortData.end()) {
            answers[i] = &found->second;
          } else {
            unread.push_back(paths[i]);
            unreadAt.push_back(i);
          }
        }
        const std::vector<SKSortCacheFound> read =
            unread.empty() ? std::vector<SKSortCacheFound>() : SKSortCache::GetSortInfoForPaths(unread);
        for (size_t k = 0; k < read.size(); ++k) answers[unreadAt[k]] = &read[k];
        for (size_t i = 0; i < checked.size(); ++i)
          if (answers[i] && answers[i]->found) CheckSortData(document, checked[i], paths[i], answers[i]->info, dirCache);
        for (RescanItemTable* table : {&raw, &other})
          for (auto& [key, item] : *table) document.AddCachedImage(item);
      }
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
      RESCAN_STOPWATCH(build, "RESCAN: BUILD DOCUMENT IDS", 1.0);
      document.BuildDocumentItemIDs();
    }
  }
  if (chatty) SKLog("RESCAN COMPLETE");
  return changed;
}

void rescanQueryResults(RescanDocument& document, const std::vector<std::string>& filePaths,
                        std::vector<CCachedImage*>& items, const std::vector<uint32_t>& itemIDs,
                        RescanCounters& counters, bool joinRawAndJpegFiles) {
  RescanItemTable raw(kTableBuckets), other(kTableBuckets);
  RescanKeySet present(kTableBuckets), created(kTableBuckets);
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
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
      present[key] = true;
      auto inOther = other.find(key);
      auto inRaw = raw.find(key);
      if (inOther != other.end() && nowRaw) {
        MoveItem(inOther->second, key, type, other, raw, true);
      } else if (inRaw != raw.end() && !nowRaw) {
        MoveItem(inRaw->second, key, type, raw, other, false);
      } else if (inOther == other.end() && inRaw == raw.end()) {
        const size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        auto* item = new CCachedImage(name, folder, type, counters.nextDocumentCell++);
        (nowRaw ? raw : other)[key] = item;
        created[key] = true;
        item->SetRenderRequestHighQuality(HighQualityRule(nowRaw));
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
