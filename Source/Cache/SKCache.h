// The one process-wide image cache between the documents and the image library:
// the image-info records of the files looked at, the bitmaps made from them (in
// memory within a byte budget, and through the disk store on disk), and the pool of
// worker threads that makes them in the order the windows need them.
//
// Threads: GetCache's first call, ShutdownCache, QueryNeededItems and
// QueryPrecacheItems run on the main thread; every other operation may be called
// from any thread. One recursive mutex guards all stores, the queue and the
// counters; it is never held while a file is read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Cache/NonDestructiveEdit.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/StringKey.h"
#include "KIV/KIVBitmapBase.h"
#include "Records/KIVPrefs.h"

class KIVImageInfoRec;
class KIVMacBitmap;
struct DocumentItem;

using SKImageInfoPtr = std::shared_ptr<KIVImageInfoRec>;

// Bits of SKCache::RenderSpec::hints.
namespace SKCacheHints {
inline constexpr uint8_t kPrecache = 0x01;     // lowest class, never displaces, never evicts
inline constexpr uint8_t kPump = 0x02;         // queued by a needed-items pass; dropped by the next
inline constexpr uint8_t kCacheOnly = 0x04;    // look up, never queue
inline constexpr uint8_t kImageInfo = 0x08;    // handed back to the document only
inline constexpr uint8_t kHighQuality = 0x10;  // "h" renderings
inline constexpr uint8_t kRemote = 0x20;       // folder path begins with "am://"
inline constexpr uint8_t kUrgent = 0x40;       // retries after running out of memory
}  // namespace SKCacheHints

// Flags of SKCache::BitmapEntry.
namespace SKCacheEntryFlags {
inline constexpr uint8_t kFromEmbeddedThumbnail = 0x01;
inline constexpr uint8_t kHighQuality = 0x02;
}  // namespace SKCacheEntryFlags

// The thumbnail a viewer asked for while the record it needs was still to be read:
// the worker that reads the record asks for it at once, so the workers need not wait
// for the viewer's next pass. A size below 1 asks for nothing.
struct SKCacheThumbnailAsk {
  int32_t size = 0;
  bool colorManage = false;
  bool sharpen = false;
  uint32_t displayProfileID = 0;
  uint8_t hints = 0;
};

class SKCache {
 public:
  // What a caller asks to be drawn.
  struct RenderSpec {
    string_key pathKey;           // folder path followed by file name
    std::string sourceProfileID;  // 32 hex digits when colour management is asked for, else empty
    int32_t size = 0;             // longer side in pixels; below 1 nothing is rendered
    int8_t rotation = 0;          // quarter turns clockwise, 0..3
    bool sharpen = false;
    uint32_t displayProfileID = 0;
    uint8_t hints = 0;            // SKCacheHints
  };

  // Where a finished request is reported. The document identifier is kept whole
  // (64 bits), as the documents hand it out.
  struct ItemRef {
    uint32_t reserved = 0;
    uint32_t cell = 0;
    uint64_t documentID = 0;
  };

  using ThumbnailAsk = SKCacheThumbnailAsk;

  // One queued piece of work, copied by value.
  struct Request {
    int32_t type = -1;  // 0 bitmap, 1 image info
    RenderSpec renderSpec;
    int32_t kind = 0;   // 0 thumbnail, 1 preview, 3 image info
    DiskUtils::FileInfo fileInfo;
    ItemRef item;
    int32_t requestClass = 0;  // 0 first .. 2 last
    string_key requestKey;
    ThumbnailAsk afterInfo;    // image-info requests only
  };

  // The note a worker leaves for the main thread.
  struct FinishedRequest {
    uint32_t cell = 0;
    uint64_t documentID = 0;
    std::string pathKey;
    uint8_t hints = 0;
  };

  // One stored bitmap of the memory store.
  struct BitmapEntry {
    KIVBitmapBasePtr bitmap;  // processed: rotated, scaled, sharpened, colour-managed
    std::string sourceProfileID;
    int8_t rotation = 0;
    uint8_t flags = 0;        // SKCacheEntryFlags
    bool sharpened = false;
    uint32_t displayProfileID = 0;
  };

  // Interface kept for serving remote images; nothing calls its two operations.
  class RemoteImageRequestHandler {
   public:
    virtual ~RemoteImageRequestHandler() = default;
    virtual void RequestImage() = 0;
    virtual void CancelImage() = 0;
  };

  class SKCacheWorker;

  // The instance; made on the first call (main thread, at start-up).
  static SKCache* GetCache();
  // True when the instance exists; never makes it.
  static bool CacheExists();
  // Destroys the instance if there is one (stops and joins the workers first).
  static void ShutdownCache();

  // The processor count the next GetCache gives its workers; 0 (the default) is the
  // machine's count. sktool open-folder --workers compares an open against one worker.
  static void SetWorkerCores(int processorCount);
  // A cache with workers for that many processor cores (tests make their own;
  // GetCache uses the machine's count unless SetWorkerCores said otherwise).
  explicit SKCache(int processorCount);
  virtual ~SKCache();
  SKCache(const SKCache&) = delete;
  SKCache& operator=(const SKCache&) = delete;

  // ---- Keys ----
  static string_key MakeRequestKey(const RenderSpec& renderSpec, int kind);
  // Level 0..4: see the key forms in SKCache.cpp.
  static string_key MakeMemoryKey(const RenderSpec& renderSpec, int kind, const DiskUtils::FileInfo& info, int level);
  // The disk store's name of the rendering (".invalid." for an unregistered remote item).
  std::string MakeDiskKey(const RenderSpec& renderSpec, int kind, const DiskUtils::FileInfo& info, bool withSuffix);

  // ---- Image infos ----
  // The cached record; with checkStale a changed file's record is dropped (false).
  bool FindImageInfo(const string_key& pathKey, SKImageInfoPtr& out, bool checkStale);
  // The cached record, else the file's shallow record read now (unlocked) and
  // cached; false with an empty result when the file cannot be typed or described.
  bool LoadImageInfo(const string_key& pathKey, SKImageInfoPtr& out, bool checkStale);
  void RemoveImageInfo(const string_key& pathKey);
  // The status of the failed deep read of this very record, else 0. Such a record is
  // not read again on every redraw (a refused raw file costs its whole decode budget
  // each time); its cell shows an error tile instead.
  int FailedImageInfoStatus(const string_key& pathKey, const KIVImageInfoRec* rec);
  void RenameImageInfo(const string_key& oldKey, const string_key& newKey);
  // Counts the cached record of the key at what it holds now (after a deep read
  // filled it) and re-evaluates the budget; nothing for a key without a record.
  void ChargeImageInfo(const string_key& pathKey);
  // Records held now (retained and unreferenced).
  size_t GetImageInfoCount();
  // The bytes those records count against the memory budget.
  size_t GetImageInfoCharge();

  // ---- Workers, queue and pump ----
  // Nested pause; the outermost call waits until no worker is busy. A pause that lets
  // prefetches run (a sheet opening a folder, which changes only its own items) leaves
  // the workers on the requests of a FolderPrefetch while no other pause holds them:
  // those read files by path and touch no document.
  void SuspendWorkers(bool letPrefetches = false);
  void ResumeWorkers(bool letPrefetches = false);
  // `afterInfo`: the thumbnail to ask for once the record is read (see ThumbnailAsk).
  void RequestImageInfo(const string_key& pathKey, const ItemRef& item, uint8_t hints, bool force,
                        const ThumbnailAsk& afterInfo = ThumbnailAsk());
  // The first photos of a folder in a sheet's order, for a sheet about to list it: a
  // worker reads the folder's names (no file is examined) and asks for the records of
  // the first `count` that `shown` keeps, in `before` order, each with its thumbnail
  // (`ask`) once read, for no item. They are the records and thumbnails the sheet's
  // first asks will name, which then find them made or under way. These requests, and
  // those they lead to, wait in a queue of their own.
  struct FolderPrefetch {
    std::string folder;  // ending in "/"
    size_t count = 0;
    ThumbnailAsk ask;
    std::function<bool(const std::string& name)> shown;
    std::function<bool(const std::string& a, const std::string& b)> before;
  };
  void PrefetchFolder(FolderPrefetch prefetch);
  // New items of a sheet have the records held for their paths checked against their
  // files again (KIVResetImageInfo), all found in one turn of the lock: a folder makes
  // thousands of items while a prefetch keeps the workers busy.
  void ResetRecordsOfNewItems(const std::vector<string_key>& pathKeys);
  // Drops every queued request whose request key begins with the text, and a folder
  // prefetch not yet taken whose folder does.
  void CancelRequests(const std::string& prefix);
  void TakeFinishedRequests(std::vector<FinishedRequest>& out);
  void QueryNeededItems();
  void QueryPrecacheItems();
  void EnablePrecaching();
  void DisablePrecaching();
  // Takes the global image-library settings (the cache's own fixed fields stay).
  void UpdateKIVPrefs();
  // Stops any running workers and starts 2 x min(max(n, 1), 4) of them.
  void SpawnWorkers(int processorCount);
  // The queued request keys in the order the workers would take them (diagnostics).
  std::vector<std::string> GetQueuedRequestKeys();
  // Bitmap requests answered from the memory store and renderings loaded from the
  // disk store since the cache was made (diagnostics).
  struct HitCounts {
    uint64_t memory = 0;
    uint64_t disk = 0;
  };
  HitCounts GetHitCounts();
  // Fewer requests are queued than the workers may run: the documents' next asks are
  // wanted now rather than at the next tick.
  bool QueueRunningLow();
  int GetWorkerThreadCount();
  int GetBaseActiveLimit();
  // The most workers that read and decoded files at the same time since the workers
  // were started (one saving a made thumbnail to the disk store is not counted).
  int GetMostWorkersExtracting();

  // ---- Bitmaps ----
  // The best bitmap held now (may be empty); queues a request when a better one is wanted.
  KIVBitmapBasePtr GetBitmap(const RenderSpec& renderSpec, int kind, const DiskUtils::FileInfo& info,
                             const ItemRef& item);
  bool IsInDiskCache(const RenderSpec& renderSpec, int kind, const DiskUtils::FileInfo& info);

  // ---- Non-destructive edits ----
  using EditRecord = SKCacheEditRecord;
  // The session of a metadata rewrite, opened with the file's information before the write.
  EditRecord begin_nondestructive_edit(const string_key& pathKey, const DiskUtils::FileInfo& before);
  // Moves the bitmaps (in memory and on disk) of the session's old file version to
  // the version `after` of the file at `pathKey` (which may be a new name).
  void end_nondestructive_edit(const EditRecord& edit, const string_key& pathKey, const DiskUtils::FileInfo& after);

  // ---- Memory budget ----
  // The process's resident bytes now; empty: not counted.
  using ResidentBytesReader = std::function<uint64_t()>;
  // With a reader, each bitmap stored first measures what the process holds beside
  // the store, and the store's bound leaves room for the most seen while the workers
  // work (decodes in flight come and go), and for the most that grew between two
  // measures (it grew unseen then), so the process stays within the budget the
  // user set. Once they have had nothing to do for `idleSeconds`, what is held
  // then is measured afresh: one large decode does not shrink the store for the
  // rest of the session. The program's cache counts its resident set
  // (ProcessResidentBytes); a cache made by hand counts nothing.
  void CountProcessMemory(ResidentBytesReader reader, double idleSeconds = 10);
  static uint64_t ProcessResidentBytes();
  // The most seen beside the store so far (0 when not counted).
  uint64_t GetHeldBesideStore();
  void SetMemoryCacheSize(uint32_t megabytes);
  void SetClientMemoryUse(const std::string& client, int32_t bytes);
  uint32_t GetBitmapMemorySize(int32_t width, int32_t height);
  void SetLoadFullResolutionThumbnails(bool on);
  void PurgeErrorBitmaps();
  // Empties the disk store (nothing for a store without files).
  void PurgeDiskCache();
  // PurgeDiskCache behind the progress window, workers paused; main thread.
  static int RunPurgeDiskCacheJob();
  uint32_t GetMemoryLimit();
  uint32_t GetMemoryInUse();
  uint32_t GetTotalMemoryBudget();
  // The stored entry of a memory key; false when there is none (diagnostics).
  bool GetStoredEntry(const string_key& memoryKey, BitmapEntry& out);

  // The decoder behind LoadFileScaled: (size, out status) -> a new bitmap or null.
  using ScaledDecoder = std::function<KIVMacBitmap*(int32_t size, int* status)>;
  // Decodes at the wanted size, purging the store and shrinking the size while the
  // library runs out of memory (7); see SKCacheLoading.cpp. Empty when nothing could be had.
  KIVBitmapBasePtr LoadFileScaled(const ScaledDecoder& decode, int32_t wantedSize, bool precache, int* error,
                                  const std::string& pathForLog);
  // The bitmap rotated by the quarter turns, purging and retrying on failure; empty when it could not.
  void Rotate_purge_retry(int quarterTurns, KIVBitmapBasePtr& bitmap, bool precache,
                          const std::function<KIVBitmapBase*(KIVBitmapBase*, int)>& rotate = {});

  // The settings handed to every library call of the cache.
  KIVPrefs& GetKIVPrefs() { return m_prefs; }
  std::recursive_mutex& GetMutex();

  // While one lives, requests queued wake no worker; the wakes owed are given when the
  // last one ends, after the lock taken after it is released. A pass that queues many
  // requests under the lock would otherwise wake a worker per request, each only to
  // sleep again on the lock, and pay a wake-up each time.
  class QueueingPass {
   public:
    explicit QueueingPass(SKCache& cache);
    ~QueueingPass();
    QueueingPass(const QueueingPass&) = delete;
    QueueingPass& operator=(const QueueingPass&) = delete;

   private:
    SKCacheWorker& m_worker;
  };

 private:
  friend class SKCacheWorker;

  void ReevaluateBudget();
  // Measures what is held beside the store (mutex held); see CountProcessMemory.
  // `idle`: no decode is in flight, and the measure replaces the most seen.
  void NoteProcessMemory(bool idle = false);
  // The workers have nothing to do (mutex held): after the idle time, the fresh measure.
  void NoteWorkersIdle();
  bool PurgeStoreBy10MiB();
  void load_best_fastest(const Request& request);
  // The worker's side of ThumbnailAsk, once the record of the request is deep.
  void AskThumbnailAfterInfo(const Request& request, KIVImageInfoRec* rec);
  KIVBitmapBasePtr get_closest(const Request& request, int8_t& rotation, bool& loadedFromDisk, bool& tooBig,
                               bool& highQuality, bool noDiskLoad);
  bool MakeEmbeddedThumbnail(const Request& request);
  // The file of the path gives the error tile of `status`: kept on disk when its
  // bytes are the cause (see SKCacheLoading.cpp). `verdict`: the status is the tile's
  // for a record that has nothing to show, not a failed read's. Unlocked.
  void KeepError(const string_key& pathKey, int status, bool verdict);
  void WitnessReadHere(const std::string& path);
  bool DiskDecision(const Request& request, KIVImageInfoRec* rec, int32_t width, int32_t height, bool highQuality,
                    bool rotationSwap);
  uint32_t BytesLeftInBudget();
  void SplitItems(const std::vector<DocumentItem>& items, std::vector<DocumentItem>& needed);

  std::unique_ptr<SKCacheWorker> m_worker;
  std::unique_ptr<RemoteImageRequestHandler> m_remoteHandler;
  bool m_pumpEnabled = true;
  KIVPrefs m_prefs;
  std::shared_ptr<KIVMacBitmap> m_prototype;
};
