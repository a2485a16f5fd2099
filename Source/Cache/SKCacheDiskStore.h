// What the image cache needs of the on-disk thumbnail and preview cache and its
// index: names of renderings, the index's entries, and loading and saving files.
// The disk cache installs a factory at start-up; every SKCache makes its own store
// from it, so the index lives and dies with the cache. Without a factory the null
// store serves: it indexes nothing and saves nothing.
//
// Threads: every method but LoadFile and SaveFile is called with the cache's mutex
// held (the mutex guards the index); LoadFile and SaveFile run on worker threads
// without it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Cache/CThumbfileCache.h"
#include "Cache/SKCache.h"

// One indexed rendering as the closest-bitmap search sees it.
struct SKCacheDiskCandidate {
  std::string name;  // relative cache-file name (the index key)
  int8_t rotation = 0;
  int32_t size = 0;
  bool highQuality = false;
};

class SKCacheDiskStore {
 public:
  virtual ~SKCacheDiskStore() = default;
  // The relative name of a rendering (with the size, quality and rotation suffix
  // when asked), or of a remote item's registered file; ".invalid." for a remote
  // item that is not registered.
  virtual std::string MakeDiskKey(const SKCache::RenderSpec&, int /*kind*/, const DiskUtils::FileInfo&,
                                  bool /*withSuffix*/) {
    return ".invalid.";
  }
  // True when a remote item's path key has a registered folder.
  virtual bool IsRemoteRegistered(const std::string& /*pathKey*/) { return false; }
  // Builds the index from the cache folders; called once, by the first worker,
  // right after BeginScan (which runs with the cache's mutex held; Scan without it).
  // From BeginScan on, lookups answer as if the index were whole.
  virtual void BeginScan() {}
  virtual void Scan() {}
  // Appends every indexed rendering whose name begins with the prefix.
  virtual void CollectCandidates(const std::string& /*prefix*/, std::vector<SKCacheDiskCandidate>&) {}
  virtual bool Contains(const std::string& /*name*/) { return false; }
  // A hit about to be loaded: front of the recency list, file times refreshed.
  virtual void Use(const std::string& /*name*/) {}
  // Drops the entry; the file stays.
  virtual void Remove(const std::string& /*name*/) {}
  // A new bitmap decoded from the file, or an error tile or null on failure. Unlocked.
  virtual KIVBitmapBasePtr LoadFile(const std::string& /*name*/) { return {}; }
  // Writes the rendering; true with the file's information in `entry`. Unlocked.
  virtual bool SaveFile(const KIVBitmapBasePtr&, const std::string& /*name*/, DiskUtils::FileInfo& /*entry*/) {
    return false;
  }
  // Indexes a file just written and applies the free-space reserve.
  virtual void InsertSaved(const std::string& /*name*/, const DiskUtils::FileInfo& /*entry*/) {}
  // The status of the error tile kept for this version of the photo file and these
  // readers, else 0; a kept error of other readers is deleted on the way.
  virtual int FindError(const std::string& /*photoPath*/, const SKCacheFileStamp&) { return 0; }
  // Keeps the error tile's status for this version of the photo file and these
  // readers; true when it is kept. Unlocked.
  virtual bool SaveError(const std::string& /*photoPath*/, const SKCacheFileStamp&, int /*status*/) { return false; }
};

using SKCacheDiskStoreFactory = std::function<std::unique_ptr<SKCacheDiskStore>()>;

// Installs the factory caches use from then on (empty: the null store).
void SKCacheSetDiskStoreFactory(SKCacheDiskStoreFactory factory);
// A store from the installed factory, or the null store.
std::unique_ptr<SKCacheDiskStore> SKCacheMakeDiskStore();

// Called on a worker as each read of a photo's information begins, after what it is
// read on is noted: where a test makes something happen during a read (empty: nothing).
void SKCacheSetInfoReadObserver(std::function<void(const std::string& photoPath)> observer);
void SKCacheNoteInfoRead(const std::string& photoPath);
