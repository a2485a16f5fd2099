// Per-file sort data (colour class, rating, tag, capture time, file and sidecar times
// and sizes) kept across runs in "SKSortCache_2.db" in the disk-cache folder. One
// process-wide worker thread, "SKSortCacheWorker", owns the connection; the functions
// may be called from any thread and, except the purge by age, wait for its answer.
// Errors are logged and answered as a status. A request waits for another process's
// lock on the database at most the wait limit in all, counted from the call.
// Everything in it is read again from the photos, so its writes are not flushed to
// the disk until it closes: a file a crash or a power loss left damaged is moved
// aside to "SKSortCache_2.db.damaged" (named in the log) and a new one starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The sort data of one file, as callers pass it in and get it back.
class SKSortCacheInfo {
 public:
  SKSortCacheInfo(int32_t colorClass = 0, int32_t rating = 0, int32_t tag = 0, int32_t subSeconds = 0,
                  int64_t captureTime = 0, int64_t modificationTime = 0, uint64_t fileSize = 0,
                  int64_t extraModificationTime = 0, uint64_t extraFileSize = 0)
      : ColorClass(colorClass),
        Rating(rating),
        Tag(tag),
        SubSeconds(subSeconds),
        CaptureTime(captureTime),
        ModificationTime(modificationTime),
        FileSize(fileSize),
        ExtraModificationTime(extraModificationTime),
        ExtraFileSize(extraFileSize) {}
  virtual ~SKSortCacheInfo() = default;

  int32_t ColorClass;
  int32_t Rating;
  int32_t Tag;
  int32_t SubSeconds;
  int64_t CaptureTime;       // seconds since 1970
  int64_t ModificationTime;  // seconds since 1970
  uint64_t FileSize;
  int64_t ExtraModificationTime;  // XMP sidecar, 0 when none
  uint64_t ExtraFileSize;         // XMP sidecar, 0 when none
};

// One path's answer of a many-path read.
struct SKSortCacheFound {
  SKSortCacheInfo info;
  bool found = false;
};

// The type a folder's listing found by reading a file, kept beside the sort data so
// that the next listing of the unchanged file names its type without opening it.
struct SKListedType {
  std::string name;              // the file's name in its folder
  int64_t size = 0;
  int64_t modificationTime = 0;  // seconds since 1970
  int64_t changeTime = 0;        // the status change time (DiskUtils::FileInfo)
  uint32_t typeCode = 0;         // 0: no module shows the file
  uint32_t detection = 0;        // the stamp of the detection that found it
};

// What a request of the cache came to.
enum class SKSortCacheStatus {
  kOK = 0,
  kNotRunning,  // no InitSortCache, or after TerminateSortCache
  kNotOpen,     // the database file could not be opened
  kLocked,      // another process held the database's lock past the wait limit
  kFailed,      // SQLite refused the request otherwise
};

namespace SKSortCache {

// Words for a status a user reads ("another program holds the sort cache's lock").
const char* StatusText(SKSortCacheStatus status);
// The longest a request waits for another process's lock, for requests made after
// the call; 60 s unless set. A negative limit counts as 0.
void SetBusyWaitLimit(int milliseconds);

// The database file's name inside the folder given to InitSortCache.
inline constexpr const char* kSortCacheFileName = "SKSortCache_2.db";

// Starts the worker on the folder (which must exist) unless one runs; returns before
// the database is open.
void InitSortCache(const std::string& folder);
// True with every field of `info` set from the stored row; false (info untouched)
// when there is no row, the cache is not running or open, or the read fails.
// `status` (when given) tells a missing row (kOK) from a failed read.
bool GetSortInfoFor(const std::string& path, SKSortCacheInfo& info, SKSortCacheStatus* status = nullptr);
// GetSortInfoFor for each path, in one turn of the worker (a folder's listing asks
// for thousands at once, and each call is a round trip between threads); answers in
// the order of the paths.
std::vector<SKSortCacheFound> GetSortInfoForPaths(const std::vector<std::string>& paths);
// Inserts or replaces the row of the path, stamped with the current time. The row
// is committed with its batch, at the latest by TerminateSortCache.
SKSortCacheStatus SetSortInfoFor(const std::string& path, const SKSortCacheInfo& info);
// SetSortInfoFor without waiting for it: queued, and served in order with the other
// requests, so a later read sees it. A refusal is answered by TerminateSortCache.
void StoreSortInfoFor(const std::string& path, const SKSortCacheInfo& info);
// The kept types of the files of `folder`, in no order; none when the cache is
// not running or the read fails.
std::vector<SKListedType> GetListedTypesIn(const std::string& folder);
// Keeps (or replaces) the type of one file of `folder` without waiting, as StoreSortInfoFor.
void StoreListedType(const std::string& folder, const SKListedType& row);
// Deletes the row of the path.
SKSortCacheStatus PurgeSortInfoFor(const std::string& path);
// Queues the deletion of rows stored at or before now minus `days` days, then a
// compaction; returns at once. A negative count purges nothing.
void PurgeEntriesDaysOld(int32_t days);
// Deletes every row (kept types too) and compacts; waits until done.
SKSortCacheStatus PurgeAllEntries();
// Lets queued work finish, commits, closes and stops the worker. Not kOK when the
// last commit, a queued store or a queued purge failed (their changes are lost then), or when no
// cache ran.
SKSortCacheStatus TerminateSortCache();

}  // namespace SKSortCache
