// The image cache's working state: its stores, its request queue, its worker
// threads and the one recursive mutex with its condition variable that guards them
// all. Internal to the cache: only SKCache and its worker threads use it.
//
// Threads: every field is read and written with `mutex` held; the worker threads
// run `run` and hold the mutex only to take requests and update counters and lists.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Cache/SKCache.h"
#include "Cache/SKCacheBitmapStore.h"
#include "Cache/SKCacheDiskStore.h"
#include "Cache/SKCacheRequestQueue.h"
#include "Cache/retain_mru_cache.h"

class SKCache::SKCacheWorker {
 public:
  // The element the image-info cache stores.
  class iip_cache_elem : public retain_mru_cache_rc_ptr_wrapper<string_key, SKImageInfoPtr> {
   public:
    using retain_mru_cache_rc_ptr_wrapper::retain_mru_cache_rc_ptr_wrapper;
  };

  // The request key a thread works on; empty when idle.
  class WorkerThreadState {
   public:
    virtual ~WorkerThreadState() = default;
    std::string requestKey;
    // A viewer's image-info request that came while this thread read the same
    // record: its thumbnail is asked for once the read is done.
    Request lateAsk;
    bool hasLateAsk = false;
  };

  explicit SKCacheWorker(SKCache& cache);
  // Stops and joins the threads, then reports bitmaps still held elsewhere.
  virtual ~SKCacheWorker();
  SKCacheWorker(const SKCacheWorker&) = delete;
  SKCacheWorker& operator=(const SKCacheWorker&) = delete;

  // Stops any running threads, then starts 2 x min(max(n, 1), 4).
  void Spawn(int processorCount);
  // Sets the stop flag, wakes everyone and joins the threads, last to first.
  void Stop();
  // The body of worker thread `index`.
  void run(int index);
  // Performs one request.
  void do_work(const Request& request);

  // Mutex held. True when the unread record's file is kept as giving an error tile
  // (unchanged since, read by these readers): the record is marked failed with its
  // status, and the file need not be read. `known`: the file's stamp when the caller
  // has read it already (else it is read here).
  bool AnswerFromKeptError(const string_key& pathKey, const SKImageInfoPtr& rec, uint8_t hints,
                           const SKCacheFileStamp* known = nullptr);
  // Queues by the ordinary rules unless a worker is making that key now.
  void QueueRequest(const Request& request);
  // Mutex held. Puts the request (by `put`'s rules) in the prefetch's queue while this
  // thread works for a prefetch, else in the ordinary one, taking it out of the other.
  void Route(const Request& request, bool (SKCacheRequestQueue::*put)(const Request&));
  // Queues unless a request of that key is queued (follow-up requests).
  void QueueRequestUnlessQueued(const Request& request);
  // The thumbnail of a late ask, its record read now. Unlocked.
  void AskLateThumbnail(const Request& request);
  void RaiseActiveLimit();
  void LowerActiveLimit();
  // Mutex held. Wakes a worker for a request just queued, or, while a
  // SKCache::QueueingPass lives, owes it.
  void WakeForRequest();
  // This thread works on a prefetch's request now.
  static bool Prefetching();
  // Unlocked. Reads the prefetch's folder and asks for its first records.
  void RunPrefetch(const FolderPrefetch& prefetch);
  // Unlocked. Draws the error tile the viewer of the failed request will show.
  void PrepareErrorTile(const Request& request, int status);
  void AddFinished(const Request& request);
  // Fewer requests queued than threads may run now.
  bool QueueRunningLow() const { return queue.Size() < static_cast<size_t>(std::max(currentActiveLimit, 1)); }

  SKCache& cache;
  retain_mru_cache<iip_cache_elem> imageInfos{10000};
  // Records whose deep read failed, by path key, with the status.
  std::unordered_map<std::string, std::pair<std::weak_ptr<KIVImageInfoRec>, int>> failedInfos;
  // What a deep read was made on, by path key, until its file's error tile is kept or
  // its picture is had: the file's stamp and the outside faults counted before it.
  struct ReadWitness {
    SKCacheFileStamp stamp;
    uint64_t outsideFaults = 0;
  };
  std::unordered_map<std::string, ReadWitness> readWitnesses;
  void WitnessRead(const std::string& path, const ReadWitness& witness);
  // Kept error tiles are used and made: no thumbnail label shows what a file holds
  // (set on the main thread when the cache is made and the image settings change).
  bool keepErrorTiles = true;
  SKCacheBitmapStore bitmaps;
  SKCacheMemoryBudget budget;
  ResidentBytesReader residentBytes;
  // Since when no request has been taken (the room held beside the store is measured
  // afresh after `idleSeconds`); `workersIdle` false while there is work.
  double idleSeconds = 10;
  bool workersIdle = false;
  std::chrono::steady_clock::time_point idleSince;
  std::unique_ptr<SKCacheDiskStore> disk;

  bool stop = false;
  int32_t busyCount = 0;
  int32_t baseActiveLimit = 1;
  int32_t currentActiveLimit = 1;
  int32_t pauseCount = 0;
  // Threads reading and decoding a request's file now (until the request ends or its
  // thumbnail goes to the disk store), and the most at once since Spawn.
  int32_t extracting = 0;
  int32_t mostExtracting = 0;
  bool pauserWaiting = false;
  int32_t wakeHolds = 0;
  size_t wakesOwed = 0;
  // A folder prefetch waiting for a worker (the next one free takes it first), the
  // requests it led to, and how many of the pauses let them run.
  std::unique_ptr<FolderPrefetch> prefetch;
  SKCacheRequestQueue prefetchQueue;
  int32_t prefetchPauses = 0;
  // Mutex held. Prefetch work may run: no pause, or only pauses that let it.
  bool PrefetchesMayRun() const { return pauseCount <= 0 || pauseCount == prefetchPauses; }
  // Mutex held. There is work a worker may take now.
  bool CanTake() const {
    return (pauseCount <= 0 && !queue.Empty()) || (PrefetchesMayRun() && (prefetch || !prefetchQueue.Empty()));
  }
  SKCacheRequestQueue queue;
  std::vector<FinishedRequest> finished;
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<WorkerThreadState>> threadStates;
  bool diskScanned = false;
  bool diskScanning = false;  // a worker is reading the disk cache without the lock
  HitCounts hits;
  bool loadFullResolutionThumbnails = true;

  std::recursive_mutex mutex;
  std::condition_variable_any condition;
};
