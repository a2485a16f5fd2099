/*
 * Maps relative cache-file names to their file records and keeps a recency list that points into
 * that map, deleting from the list's back when the charged sizes pass the limit. BeginScan records
 * what the scan needs, then FinishScan walks the folders; between the two, an operation on a name
 * first lists that name's sub-folder, and m_listedFolders keeps the two routes from indexing a
 * sub-folder twice. The disk store at the end turns the image cache's requests into names and
 * index calls, and leaves reading and writing of pictures to CThumbfileCache, outside the index's
 * lock.
 */
#include "Cache/SKDiskCacheIndex.h"

#include <algorithm>
#include <ctime>

#include "Cache/CThumbfileCache.h"
#include "Foundation/FindFiles.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "KIV/KIVMacBitmap.h"
#include "Settings/PreferencesCaching.h"

namespace {

// The singleton is fetched anew in each call and not stored, so this object can be built before
// the thumbfile cache exists.
class ThumbfileFiles : public SKDiskCacheFiles {
 public:
  std::string GetCacheFolderPath() override { return Cache()->GetCacheFolderPath(); }
  void DeleteFile(const std::string& name) override { Cache()->DeleteFile(name); }
  bool TouchFile(const std::string& name, DiskUtils::FileInfo& entry) override {
    return Cache()->TouchFile(name, entry);
  }
  bool RenameFile(const std::string& oldName, const std::string& newName) override {
    return Cache()->RenameFile(oldName, newName);
  }
  bool GetFreeSpaceMB(uint32_t& megabytes) override { return Cache()->GetFreeSpaceMB(megabytes); }

 private:
  static CThumbfileCache* Cache() { return CThumbfileCache::GetThumbfileCache(); }
};

constexpr int64_t kSecondsPerDay = 86400;

// The folders the scan walks: the two kinds of rendering and the kept errors.
constexpr int kScanFolderCount = 3;
std::string ScanFolderName(int index) {
  return index < 2 ? CThumbfileCache::GetKindFolderName(index) : CThumbfileCache::GetErrorFolderName();
}

}  // namespace

SKDiskCacheFiles& ThumbfileCacheFiles() {
  static ThumbfileFiles files;
  return files;
}

SKDiskCacheScanSettings SKDiskCacheScanSettingsFromPreferences() {
  const CachingSettings& s = GetCachingSettings();
  return SKDiskCacheScanSettings{s.cacheCheckDate, s.cacheAgeDays};
}

// With no lock given, m_lock points into the object itself, which is one reason the index must not
// be copied.
SKDiskCacheIndex::SKDiskCacheIndex(std::recursive_mutex* lock, SKDiskCacheFiles* files)
    : m_lock(lock ? lock : &m_ownLock), m_files(files ? files : &ThumbfileCacheFiles()) {}

uint32_t SKDiskCacheIndex::KiBForSize(int64_t dataSize) {
  // In 64 bits: a low word near 4 GiB must not wrap to a tiny charge.
  const uint64_t low = static_cast<uint32_t>(static_cast<uint64_t>(dataSize));
  // Rounds up: 0 bytes cost 0 KiB, 1 to 1024 cost 1, and 1025 cost 2. A low word of 4294967295
  // gives 4194304, where a 32-bit sum would have wrapped to 0.
  return static_cast<uint32_t>((low + 1023) / 1024);
}

void SKDiskCacheIndex::SetDiskCacheSize(uint32_t megabytes) {
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  // 4194304 x 1024 is 2^32 and would wrap to a limit of 0. The largest product that fits, 4194303
  // x 1024, equals kLargestLimitKiB, so the cap continues the scale without a jump.
  m_limitKiB = megabytes < 4194304u ? megabytes * 1024u : kLargestLimitKiB;
  EvictTo(0);
}

uint32_t SKDiskCacheIndex::GetLimitKiB() const {
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  return m_limitKiB;
}

uint32_t SKDiskCacheIndex::GetUsedKiB() const {
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  return m_usedKiB;
}

size_t SKDiskCacheIndex::GetCount() const {
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  return m_entries.size();
}

// Lock held by the caller. The list node goes first because it points at the key inside the map
// entry, and its position is stored there too. The amount given back is worked out from the
// recorded dataSize, so whoever changes that size must correct m_usedKiB as well, as Use does.
void SKDiskCacheIndex::RemoveLocked(std::map<std::string, Node>::iterator it) {
  const uint32_t kib = KiBForSize(it->second.entry.info.dataSize);
  m_usedKiB = m_usedKiB >= kib ? m_usedKiB - kib : 0;
  m_recency.erase(it->second.position);
  m_entries.erase(it);
}

// With a limit of 1000, 900 used and 200 extra, 1100 is too much; dropping a last file of 150
// leaves 750 + 200 = 950, and the loop stops. It also ends once the list is empty, even if
// extraKiB alone exceeds the limit.
void SKDiskCacheIndex::EvictTo(uint32_t extraKiB) {
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  // A limit of 0 holds nothing, not even the kept errors, which are empty files.
  while (!m_recency.empty() && (uint64_t(m_usedKiB) + extraKiB > m_limitKiB || m_limitKiB == 0)) {
    auto it = m_entries.find(*m_recency.back());
    // A copy, since RemoveLocked destroys the node that holds the name before the file is deleted.
    const std::string name = it->second.entry.info.name;
    RemoveLocked(it);
    m_files->DeleteFile(name);
  }
}

bool SKDiskCacheIndex::Remove(const string_key& key) {
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  // Without this, a removal during the scan could miss an entry not yet read in, and the walk
  // would index it afterwards.
  ListFolderOfLocked(key.text);
  auto it = m_entries.find(key.text);
  if (it == m_entries.end()) return false;
  RemoveLocked(it);
  return true;
}

void SKDiskCacheIndex::Insert(const string_key& key, const DiskUtils::FileInfo& info) {
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  // The walk must not meet the file later and index it a second time at the front.
  ListFolderOfLocked(key.text);
  InsertLocked(key, info);
}

// Lock held by the caller. The scan filter comes here directly, as the folder it is reading is
// already marked as listed; the listing inside Remove therefore returns at once and does not
// recurse.
void SKDiskCacheIndex::InsertLocked(const string_key& key, const DiskUtils::FileInfo& info) {
  Remove(key);
  const uint32_t kib = KiBForSize(info.dataSize);
  // Room is made before the new entry joins the list, so an insertion cannot evict its own file.
  EvictTo(kib);
  auto it = m_entries.emplace(key.text, Node{SKDiskCacheEntry{key, info}, {}}).first;
  // The list stores the address of the map's own key, not of the `key` argument, which may be gone
  // after the call.
  m_recency.push_front(&it->first);
  it->second.position = m_recency.begin();
  m_usedKiB += kib;
}

bool SKDiskCacheIndex::Use(const string_key& key) {
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  ListFolderOfLocked(key.text);
  auto it = m_entries.find(key.text);
  if (it == m_entries.end()) return false;
  // Splicing moves the node without reallocating it, so the stored position stays valid.
  m_recency.splice(m_recency.begin(), m_recency, it->second.position);
  DiskUtils::FileInfo& info = it->second.entry.info;
  // TouchFile may rewrite the whole record, name included. Eviction deletes by info.name, so the
  // relative name is put back afterwards.
  const std::string name = info.name;
  const int64_t before = info.dataSize;
  m_files->TouchFile(name, info);
  info.name = name;
  // The charge follows the size the entry now records.
  const uint32_t oldKiB = KiBForSize(before), newKiB = KiBForSize(info.dataSize);
  // Unsigned arithmetic may wrap midway but ends right: 10 KiB used, with a file going from 1500
  // to 3000 bytes, is 10 - 2 + 3 = 11. Growth evicts nothing here; the next EvictTo counts it.
  m_usedKiB = m_usedKiB - oldKiB + newKiB;
  return true;
}

bool SKDiskCacheIndex::Find(const string_key& key, SKDiskCacheEntry* out) const {
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  // A lookup during the scan reads its folder in: the answer is the scan's.
  const_cast<SKDiskCacheIndex*>(this)->ListFolderOfLocked(key.text);
  auto it = m_entries.find(key.text);
  if (it == m_entries.end()) return false;
  if (out) *out = it->second.entry;
  return true;
}

// Names sharing a prefix are neighbours in the sorted map, so the loop stops at the first that
// differs. A prefix without a second slash lists no folder, and during a scan finds just what is
// indexed so far. Copies let the caller remove entries while looping over the result, as FindError
// does.
std::vector<SKDiskCacheEntry> SKDiskCacheIndex::EntriesWithPrefix(const std::string& prefix) const {
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  const_cast<SKDiskCacheIndex*>(this)->ListFolderOfLocked(prefix);
  std::vector<SKDiskCacheEntry> found;
  for (auto it = m_entries.lower_bound(prefix);
       it != m_entries.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
    found.push_back(it->second.entry);
  return found;
}

std::vector<std::string> SKDiskCacheIndex::NamesByRecency() const {
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  std::vector<std::string> names;
  names.reserve(m_recency.size());
  for (const std::string* name : m_recency) names.push_back(*name);
  return names;
}

bool SKDiskCacheIndex::HasScanned() const {
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  return m_scanned;
}

bool SKDiskCacheIndex::ScanOnce() {
  return ScanOnce(SKDiskCacheScanSettingsFromPreferences(),
                  static_cast<uint32_t>(std::max<int32_t>(GetCachingSettings().cacheSizeReserve, 0)),
                  static_cast<int64_t>(std::time(nullptr)));
}

// Indexes each cache file as the walk meets it: the listing itself keeps nothing,
// so thousands of files cost one examination each and no copies of their records.
// Sub-folders are entered, never indexed; with `subFolders` the walk stays in its
// folder and names them there instead.
class SKDiskCacheIndex::ScanFilter : public FindFiles::Filter {
 public:
  ScanFilter(SKDiskCacheIndex& index, std::string prefix, std::vector<std::string>* subFolders = nullptr)
      : m_index(index), m_prefix(std::move(prefix)), m_subFolders(subFolders) {}

  // Lock held by the caller. Files answer false even when indexed, because the index has taken
  // what it needs; true is returned just to enter a sub-folder.
  bool accept(DiskUtils::FileInfo& record, const std::string&, const std::string&) override {
    if (!record.name.empty() && record.name.back() == '/') {
      if (m_subFolders) m_subFolders->push_back(m_prefix + record.name);
      return !m_subFolders;
    }
    ++m_index.m_scanFound;
    m_name.assign(m_prefix);
    m_name += record.name;
    const bool named = m_name.compare(0, m_errorFolder.size(), m_errorFolder) == 0
                           ? CThumbfileCache::ParseErrorFileName(m_name)
                           : CThumbfileCache::IsCacheFileName(m_name);
    if (!named) {
      m_index.Files().DeleteFile(m_name);
      return false;
    }
    const SKDiskCacheScanSettings& settings = m_index.m_scanSettings;
    // The division drops part days: with ageDays 5, a file aged 5 days and 23 hours gives 5 and
    // stays, one aged 6 days goes.
    if (settings.checkDate && (m_index.m_scanNow - record.modificationTime) / kSecondsPerDay > settings.ageDays) {
      m_index.Files().DeleteFile(m_name);
      return false;
    }
    record.name.swap(m_name);
    // Walk order stands in for recency, the file met last being at the front. Under a tight limit,
    // later files push out earlier ones, which still count as usable.
    m_index.InsertLocked(string_key(record.name), record);
    ++m_index.m_scanUsable;
    return false;
  }

 private:
  SKDiskCacheIndex& m_index;
  const std::string m_prefix;
  std::vector<std::string>* m_subFolders;
  std::string m_name;
  const std::string m_errorFolder = CThumbfileCache::GetErrorFolderName();
};

bool SKDiskCacheIndex::ScanOnce(const SKDiskCacheScanSettings& settings, uint32_t reserveMB, int64_t now) {
  if (!BeginScan(settings, now)) return false;
  FinishScan(reserveMB);
  return true;
}

bool SKDiskCacheIndex::BeginScan(const SKDiskCacheScanSettings& settings, int64_t now) {
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  if (m_scanned) return false;
  // Set before any walking, so a second call is refused while the first walk is still under way.
  // With no cache folder the scan counts as done and the index starts empty.
  m_scanned = true;
  m_scanSettings = settings;
  m_scanNow = now;
  m_scanFolder = m_files->GetCacheFolderPath();
  m_scanFound = m_scanUsable = 0;
  m_listedFolders.clear();
  m_scanning = !m_scanFolder.empty();
  return true;
}

void SKDiskCacheIndex::FinishScan(uint32_t reserveMB) {
  for (int kind = 0; kind < kScanFolderCount; ++kind) {
    std::vector<std::string> subFolders;
    {
      std::lock_guard<std::recursive_mutex> hold(*m_lock);
      if (!m_scanning) break;
      subFolders = ListKindFolderLocked(kind);
    }
    // Each sub-folder is read without the lock and indexed under it: a lock held
    // across the reads, given up and taken again at once, would keep the workers'
    // lookups waiting for most of the walk.
    for (const std::string& subFolder : subFolders) {
      {
        std::lock_guard<std::recursive_mutex> hold(*m_lock);
        if (!m_scanning) break;
        if (m_listedFolders.count(subFolder)) continue;
      }
      // This unlocked listing cannot go stale unnoticed: an insertion, use or removal of a name in
      // the sub-folder lists it under the lock first, and the check below then discards what was
      // read here.
      FindFiles read(m_scanFolder + subFolder, FindFiles::kNoFolderRecords, FindFiles::AcceptAll());
      std::lock_guard<std::recursive_mutex> hold(*m_lock);
      // A lookup may have listed it meanwhile.
      if (!m_scanning || !m_listedFolders.insert(subFolder).second) continue;
      ScanFilter filter(*this, subFolder);
      for (DiskUtils::FileInfo record : read.GetEntries()) filter.accept(record, std::string(), std::string());
    }
  }
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  // Tells a finished walk from a repeated call, which logs nothing when there is a cache folder
  // but still applies the reserve.
  const bool walked = m_scanning;
  m_scanning = false;
  m_listedFolders.clear();
  if (!m_scanned) return;
  if (walked || m_scanFolder.empty())
    SKLog("cache: found %d disk cache entries, %d usable", m_scanFound, m_scanUsable);
  ApplyFreeSpaceReserve(reserveMB);
}

std::vector<std::string> SKDiskCacheIndex::ListKindFolderLocked(int kind) {
  std::vector<std::string> subFolders;
  const std::string kindFolder = ScanFolderName(kind);
  ScanFilter filter(*this, kindFolder, &subFolders);
  FindFiles walk(m_scanFolder + kindFolder, FindFiles::kTopLevelOnly, filter);
  return subFolders;
}

void SKDiskCacheIndex::ListSubFolderLocked(const std::string& subFolder) {
  // The sub-folder is marked before it is walked, since each file indexed comes back here through
  // InsertLocked and Remove.
  if (!m_scanning || !m_listedFolders.insert(subFolder).second) return;
  ScanFilter filter(*this, subFolder);
  FindFiles walk(m_scanFolder + subFolder, FindFiles::kNoFolderRecords, filter);
}

// For "thumb/ab/x.jpg" the slashes are at 5 and 8, so the kind is "thumb/" and "thumb/ab/" is
// listed. Names with fewer than two slashes are left alone.
void SKDiskCacheIndex::ListFolderOfLocked(const std::string& name) {
  if (!m_scanning) return;
  const size_t kindEnd = name.find('/');
  if (kindEnd == std::string::npos) return;
  const size_t subEnd = name.find('/', kindEnd + 1);
  if (subEnd == std::string::npos) return;
  // Only the cache's own folders are walked; other names have nothing to list.
  const std::string kind = name.substr(0, kindEnd + 1);
  if (kind != ScanFolderName(0) && kind != ScanFolderName(1) && kind != ScanFolderName(2)) return;
  ListSubFolderLocked(name.substr(0, subEnd + 1));
}

void SKDiskCacheIndex::ApplyFreeSpaceReserve() {
  ApplyFreeSpaceReserve(static_cast<uint32_t>(std::max<int32_t>(GetCachingSettings().cacheSizeReserve, 0)));
}

void SKDiskCacheIndex::ApplyFreeSpaceReserve(uint32_t reserveMB) {
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  uint32_t freeMB = 0;
  if (!m_files->GetFreeSpaceMB(freeMB) || freeMB >= reserveMB) return;
  const uint64_t deficitKiB = uint64_t(reserveMB - freeMB) * 1024;
  const uint32_t limit = m_limitKiB;
  // The limit is lowered for one eviction: reserve 500 MB, 300 free and 1000000 KiB used give a
  // deficit of 204800 and a passing limit of 795200. A deficit of at least the used size gives 0,
  // which drops the kept errors too.
  m_limitKiB = deficitKiB < m_usedKiB ? static_cast<uint32_t>(m_usedKiB - deficitKiB) : 0;
  EvictTo(0);
  m_limitKiB = limit;
  EvictTo(0);
}

void SKDiskCacheIndex::Purge() {
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  // Files the scan has still to meet are emptied too.
  for (int kind = 0; m_scanning && kind < kScanFolderCount; ++kind)
    for (const std::string& subFolder : ListKindFolderLocked(kind)) ListSubFolderLocked(subFolder);
  const uint32_t limit = m_limitKiB;
  m_limitKiB = 0;
  EvictTo(0);
  // Clearing the low ten bits rounds down to a multiple of 1024, so the initial 2147483647 becomes
  // 2147482624.
  m_limitKiB = limit & ~uint32_t(1023);
  EvictTo(0);
}

bool SKDiskCacheIndex::FindRemoteFolder(const string_key& pathKey, std::string& folder) const {
  std::lock_guard<std::recursive_mutex> hold(*m_lock);
  auto it = m_remoteFolders.find(pathKey.text);
  if (it == m_remoteFolders.end()) return false;
  folder = it->second;
  return true;
}

bool SKCachePurgeJob::DoJob(CProgressInfo* progress) {
  const double start = GetTimeSeconds();
  ProgressDialogSetMessage(progress ? progress->m_dialog : nullptr, "Purging Disk Cache...");
  if (m_purge) m_purge();
  const double elapsed = GetTimeSeconds() - start;
  // A job of 0.4 seconds sleeps another 1600 ms. The test for a negative time keeps a clock set
  // back from stretching the wait.
  if (elapsed >= 0 && elapsed < kMinimumSeconds)
    SleepMilliseconds(static_cast<unsigned int>((kMinimumSeconds - elapsed) * 1000.0 + 0.5));
  return true;
}

// ---- The image cache's disk store ----

std::string SKThumbfileDiskStore::MakeDiskKey(const SKCache::RenderSpec& renderSpec, int kind,
                                              const DiskUtils::FileInfo& info, bool withSuffix) {
  static const std::string kInvalid = ".invalid.";
  // A remote name depends on folder and size alone; kind, rotation and quality play no part.
  if (renderSpec.hints & SKCacheHints::kRemote) {
    std::string folder;
    if (!m_index.FindRemoteFolder(renderSpec.pathKey, folder)) return kInvalid;
    return PathUtils::AppendPathComponent(folder, StringPrintf("%ld.jpg", static_cast<long>(renderSpec.size)));
  }
  std::string name = CThumbfileCache::MakeCacheFileName(
      renderSpec.pathKey.text, renderSpec.size, (renderSpec.hints & SKCacheHints::kHighQuality) != 0, renderSpec.rotation, kind != 0, info,
      withSuffix);
  return name.empty() ? kInvalid : name;
}

void SKThumbfileDiskStore::BeginScan() {
  m_index.BeginScan(SKDiskCacheScanSettingsFromPreferences(), static_cast<int64_t>(std::time(nullptr)));
}

void SKThumbfileDiskStore::Scan() {
  BeginScan();  // nothing when begun already
  // The flag is set before the walk, so a repeated call returns without waiting for the first to
  // finish.
  if (m_walked) return;
  m_walked = true;
  m_index.FinishScan(static_cast<uint32_t>(std::max<int32_t>(GetCachingSettings().cacheSizeReserve, 0)));
}

bool SKThumbfileDiskStore::IsRemoteRegistered(const std::string& pathKey) {
  std::string folder;
  return m_index.FindRemoteFolder(string_key(pathKey), folder);
}

void SKThumbfileDiskStore::CollectCandidates(const std::string& prefix, std::vector<SKCacheDiskCandidate>& out) {
  for (const SKDiskCacheEntry& entry : m_index.EntriesWithPrefix(prefix)) {
    SKCacheDiskCandidate candidate;
    candidate.name = entry.key.text;
    candidate.rotation = static_cast<int8_t>(CThumbfileCache::GetRotationFromName(candidate.name));
    candidate.size = CThumbfileCache::GetSizeFromName(candidate.name);
    candidate.highQuality = CThumbfileCache::IsHighQualityName(candidate.name);
    out.push_back(std::move(candidate));
  }
}

KIVBitmapBasePtr SKThumbfileDiskStore::LoadFile(const std::string& name) {
  return CThumbfileCache::GetThumbfileCache()->LoadFile(name);
}

bool SKThumbfileDiskStore::SaveFile(const KIVBitmapBasePtr& bitmap, const std::string& name,
                                    DiskUtils::FileInfo& entry) {
  return CThumbfileCache::GetThumbfileCache()->SaveFile(bitmap, name, entry);
}

void SKThumbfileDiskStore::InsertSaved(const std::string& name, const DiskUtils::FileInfo& entry) {
  // Held over both calls so no other thread sees the index between them. The new file is at the
  // front, so the reserve takes it last.
  std::lock_guard<std::recursive_mutex> hold(m_index.GetLock());
  m_index.Insert(string_key(name), entry);
  m_index.ApplyFreeSpaceReserve();
}

int SKThumbfileDiskStore::FindError(const std::string& photoPath, const SKCacheFileStamp& stamp) {
  const std::string prefix = CThumbfileCache::MakeErrorFileName(photoPath, stamp, 0, 0, false);
  if (prefix.empty()) return 0;
  int found = 0;
  for (const SKDiskCacheEntry& entry : m_index.EntriesWithPrefix(prefix)) {
    uint32_t version = 0;
    int status = 0;
    // If the readers' version is 7, an entry of version 6 is dropped and its file deleted, while
    // the first of version 7 gives the answer and moves to the front. 0 means that no verdict was
    // found.
    if (!found && CThumbfileCache::ParseErrorFileName(entry.key.text, &version, &status) &&
        version == m_readersVersion) {
      found = status;
      m_index.Use(entry.key);
    } else {
      // Other readers may take the file now; one verdict per version is enough.
      m_index.Remove(entry.key);
      m_index.Files().DeleteFile(entry.key.text);
    }
  }
  return found;
}

bool SKThumbfileDiskStore::SaveError(const std::string& photoPath, const SKCacheFileStamp& stamp, int status) {
  const std::string name = CThumbfileCache::MakeErrorFileName(photoPath, stamp, m_readersVersion, status, true);
  if (name.empty()) return false;
  DiskUtils::FileInfo entry;
  // The file is made before the lock is taken, so other threads' lookups do not wait for the disk.
  if (!CThumbfileCache::GetThumbfileCache()->SaveEmptyFile(name, entry)) return false;
  std::lock_guard<std::recursive_mutex> hold(m_index.GetLock());
  m_index.Insert(string_key(name), entry);
  return true;
}

void SKInstallThumbfileDiskStore() {
  // Each cache gets a store of its own, whose index uses its own lock and starts unscanned.
  SKCacheSetDiskStoreFactory([] { return std::make_unique<SKThumbfileDiskStore>(); });
}
