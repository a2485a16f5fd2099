// The image cache's in-memory index of its thumbnail and preview files on disk (and
// of the empty files of its kept errors, which cost the bound nothing):
// entries by relative cache-file name, a recency list, the disk bound in KiB with
// least-recently-used eviction, the scan that fills the index at the first
// worker's start, the free-space reserve and the purge (with its job).
//
// Threads: any. Every operation takes the lock the index was given (the image
// cache's recursive mutex, so the cache may call it with that mutex held) or its
// own. File deletions and touches run under that lock, as the bound needs them
// done before the next insertion; file writes never happen here.
//
// Nothing is persisted: the index is rebuilt by the scan at every start.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Cache/SKCacheDiskStore.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/StringKey.h"
#include "Foundation/ThreadedJob.h"
#include "KIV/Formats/KIVFormatModules.h"

// One file of the index: its key and its information (name = the relative name).
struct SKDiskCacheEntry {
  string_key key;
  DiskUtils::FileInfo info;
};

// What the index does to the cache's files. The program's one is over
// CThumbfileCache; tests give their own.
class SKDiskCacheFiles {
 public:
  virtual ~SKDiskCacheFiles() = default;
  // The folder the names are relative to (ends in "/"); "" when there is none.
  virtual std::string GetCacheFolderPath() = 0;
  virtual void DeleteFile(const std::string& name) = 0;
  // Marks the file as just used and refreshes `entry`; false when it cannot be read.
  virtual bool TouchFile(const std::string& name, DiskUtils::FileInfo& entry) = 0;
  virtual bool RenameFile(const std::string& oldName, const std::string& newName) = 0;
  // False when the volume could not be queried.
  virtual bool GetFreeSpaceMB(uint32_t& megabytes) = 0;
};

// Over CThumbfileCache::GetThumbfileCache(), which must have been made (main
// thread, start-up) before the first call. Any thread.
SKDiskCacheFiles& ThumbfileCacheFiles();

// What the scan reads of the preferences.
struct SKDiskCacheScanSettings {
  bool checkDate = false;  // `CacheCheckDate`
  int32_t ageDays = 5;     // `CacheAgeDays`
};
// The current `CacheCheckDate` and `CacheAgeDays`.
SKDiskCacheScanSettings SKDiskCacheScanSettingsFromPreferences();

class SKDiskCacheIndex {
 public:
  static constexpr uint32_t kInitialLimitKiB = 2147483647u;
  // The limit for megabytes of 4194304 and more.
  static constexpr uint32_t kLargestLimitKiB = 4294966272u;

  // `lock` null: the index has a lock of its own. `files` null: ThumbfileCacheFiles().
  explicit SKDiskCacheIndex(std::recursive_mutex* lock = nullptr, SKDiskCacheFiles* files = nullptr);
  SKDiskCacheIndex(const SKDiskCacheIndex&) = delete;
  SKDiskCacheIndex& operator=(const SKDiskCacheIndex&) = delete;

  // KiB a file of that data size is charged: its low 32 bits rounded up to a whole KiB.
  static uint32_t KiBForSize(int64_t dataSize);

  // The lock every operation takes (hold it to make several calls one step).
  std::recursive_mutex& GetLock() { return *m_lock; }
  SKDiskCacheFiles& Files() { return *m_files; }

  // Limit = megabytes x 1024 KiB (kLargestLimitKiB from 4194304 on); evicts to it.
  void SetDiskCacheSize(uint32_t megabytes);
  uint32_t GetLimitKiB() const;
  uint32_t GetUsedKiB() const;
  size_t GetCount() const;

  // Deletes the least recently used files until `extraKiB` more fit under the limit.
  void EvictTo(uint32_t extraKiB);
  // Drops the entry (its file stays); false when the key is not indexed.
  bool Remove(const string_key& key);
  // Replaces any entry of the key, makes room for it and puts it at the front.
  void Insert(const string_key& key, const DiskUtils::FileInfo& info);
  // A disk hit about to be loaded: front of the recency list and the file touched.
  // False when the key is not indexed.
  bool Use(const string_key& key);
  // Copies the entry; false when the key is not indexed.
  bool Find(const string_key& key, SKDiskCacheEntry* out = nullptr) const;
  // Copies of the entries whose name begins with the prefix, in name order.
  std::vector<SKDiskCacheEntry> EntriesWithPrefix(const std::string& prefix) const;
  // Names from the most to the least recently used.
  std::vector<std::string> NamesByRecency() const;

  // Once per index: lists the files under "thumb/", "preview/" and "error/", deletes those
  // without the cache's name form and (with the date check) those older than the
  // age, indexes the rest, logs the counts and applies the free-space reserve.
  // `now` is seconds since 1970. False (nothing done) when it already ran.
  // BeginScan then FinishScan: the same in two steps. Between them the lookups and
  // insertions first list the one sub-folder of their name (as the scan would), so
  // a cache of thousands of files answers before the walk has read them all; the
  // walk takes the lock one sub-folder at a time and skips those listed already.
  bool ScanOnce(const SKDiskCacheScanSettings& settings, uint32_t reserveMB, int64_t now);
  bool BeginScan(const SKDiskCacheScanSettings& settings, int64_t now);
  void FinishScan(uint32_t reserveMB);
  // The same with the preferences and the current time.
  bool ScanOnce();
  bool HasScanned() const;

  // When the volume has less than the reserve free, evicts that much more than the
  // limit asks; the limit stays. A volume that cannot be queried has enough.
  void ApplyFreeSpaceReserve(uint32_t reserveMB);
  // The same with `CacheSizeReserve`.
  void ApplyFreeSpaceReserve();

  // Deletes every indexed file; the limit stays, rounded down to whole MiB.
  void Purge();

  // The folder registered for a remote item; false when none is (nothing registers any).
  bool FindRemoteFolder(const string_key& pathKey, std::string& folder) const;

 private:
  struct Node {
    SKDiskCacheEntry entry;
    std::list<const std::string*>::iterator position;
  };
  void RemoveLocked(std::map<std::string, Node>::iterator it);
  void InsertLocked(const string_key& key, const DiskUtils::FileInfo& info);
  // While a scan runs: lists the sub-folder of the name ("thumb/ab/") unless it was.
  void ListFolderOfLocked(const std::string& name);
  void ListSubFolderLocked(const std::string& subFolder);
  // Indexes the files directly in a walked folder (the kinds, then the kept
  // errors); answers its sub-folders' names.
  std::vector<std::string> ListKindFolderLocked(int kind);
  class ScanFilter;

  std::recursive_mutex m_ownLock;
  std::recursive_mutex* m_lock;
  SKDiskCacheFiles* m_files;
  uint32_t m_limitKiB = kInitialLimitKiB;
  uint32_t m_usedKiB = 0;
  std::map<std::string, Node> m_entries;
  // The entries' keys, most recent at the front (a map's keys stay where they are).
  std::list<const std::string*> m_recency;
  std::map<std::string, std::string> m_remoteFolders;
  bool m_scanned = false;
  // Between BeginScan and FinishScan: what the walk reads and the sub-folders listed.
  bool m_scanning = false;
  SKDiskCacheScanSettings m_scanSettings;
  int64_t m_scanNow = 0;
  std::string m_scanFolder;
  std::set<std::string> m_listedFolders;
  int m_scanFound = 0, m_scanUsable = 0;
};

// Empties the disk cache behind the progress window, taking at least 2 seconds so
// the window does not flash. Runs on the job's thread.
class SKCachePurgeJob : public CJob {
 public:
  // `purge` empties the disk cache (SKCache::PurgeDiskCache on the cache).
  explicit SKCachePurgeJob(std::function<void()> purge) : m_purge(std::move(purge)) {}
  // Always true.
  bool DoJob(CProgressInfo* progress) override;

  static constexpr double kMinimumSeconds = 2.0;
  // The show delay SKCache::RunPurgeDiskCacheJob passes to RunThreadedJob.
  static constexpr float kShowDelay = 1.0f;

 private:
  std::function<void()> m_purge;
};

// The image cache's disk store over the index and CThumbfileCache: what
// SKCache::SKCacheWorker calls (with the cache's mutex held, but LoadFile and
// SaveFile, which run unlocked on the workers).
class SKThumbfileDiskStore : public SKCacheDiskStore {
 public:
  // `files` null: ThumbfileCacheFiles(). Kept errors hold the readers' version.
  explicit SKThumbfileDiskStore(SKDiskCacheFiles* files = nullptr, uint32_t readersVersion = KIVReadersVersion())
      : m_index(nullptr, files), m_readersVersion(readersVersion) {}

  // The relative name of the rendering; for a remote item its registered folder
  // joined with "<size>.jpg". ".invalid." when the item has no name (an unregistered
  // remote item, or a path too long to be named), so no prefix search matches it.
  std::string MakeDiskKey(const SKCache::RenderSpec& renderSpec, int kind, const DiskUtils::FileInfo& info,
                          bool withSuffix) override;
  bool IsRemoteRegistered(const std::string& pathKey) override;
  // The scan with the preferences; once.
  void BeginScan() override;
  void Scan() override;
  void CollectCandidates(const std::string& prefix, std::vector<SKCacheDiskCandidate>& out) override;
  bool Contains(const std::string& name) override { return m_index.Find(string_key(name)); }
  void Use(const std::string& name) override { m_index.Use(string_key(name)); }
  void Remove(const std::string& name) override { m_index.Remove(string_key(name)); }
  // CThumbfileCache::LoadFile: never null, an error tile on failure.
  KIVBitmapBasePtr LoadFile(const std::string& name) override;
  bool SaveFile(const KIVBitmapBasePtr& bitmap, const std::string& name, DiskUtils::FileInfo& entry) override;
  void InsertSaved(const std::string& name, const DiskUtils::FileInfo& entry) override;
  // Kept errors: empty files under "error/" (CThumbfileCache::MakeErrorFileName).
  int FindError(const std::string& photoPath, const SKCacheFileStamp& stamp) override;
  bool SaveError(const std::string& photoPath, const SKCacheFileStamp& stamp, int status) override;

  // What SKCache::SetDiskCacheSize, SKCache::PurgeDiskCache and the disk half of
  // SKCache::end_nondestructive_edit call (see NonDestructiveEdit.h).
  void SetDiskCacheSize(uint32_t megabytes) { m_index.SetDiskCacheSize(megabytes); }
  void PurgeDiskCache() { m_index.Purge(); }
  SKDiskCacheIndex& Index() { return m_index; }

 private:
  SKDiskCacheIndex m_index;
  uint32_t m_readersVersion;
  bool m_walked = false;
};

// Start-up, after CThumbfileCache is made: every image cache made from now on
// keeps its disk files through an SKThumbfileDiskStore.
void SKInstallThumbfileDiskStore();
