#include "Cache/SKCacheWorker.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "Foundation/AppTimerWork.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVLoadGate.h"

namespace {

// Logs a step of a request that took at least its limit (debug switch CACHE_WORKER_TIMING).
class StepTimer {
 public:
  StepTimer(bool on, const char* label, double limit, int line)
      : m_on(on), m_label(label), m_limit(limit), m_line(line), m_start(on ? GetTimeSeconds() : 0) {}
  ~StepTimer() {
    if (!m_on) return;
    const double elapsed = GetTimeSeconds() - m_start;
    if (elapsed >= m_limit)
      SKLog("STOPWATCH: TIME %5.3f EXCEEDS LIMIT %5.3f BY %5.3f IN %s:%d: %s", elapsed, m_limit, elapsed - m_limit,
            __FILE__, m_line, m_label);
  }

 private:
  bool m_on;
  const char* m_label;
  double m_limit;
  int m_line;
  double m_start;
};

// This worker thread reads and decodes a request now (counted in `extracting`).
thread_local bool tExtracting = false;

}  // namespace

SKCache::SKCacheWorker::SKCacheWorker(SKCache& owner) : cache(owner), disk(SKCacheMakeDiskStore()) {}

SKCache::SKCacheWorker::~SKCacheWorker() {
  Stop();
  std::lock_guard<std::recursive_mutex> lock(mutex);
  for (const std::string& key : bitmaps.KeysByRecency()) {
    const BitmapEntry* entry = bitmaps.Find(key);
    if (entry && entry->bitmap && entry->bitmap.use_count() > 1)
      SKLog("cache: lingering bitmap refs at shutdown: %ld - %s", static_cast<long>(entry->bitmap.use_count() - 1),
            key.c_str());
  }
}

void SKCache::SKCacheWorker::Spawn(int processorCount) {
  Stop();
  // glibc raises its mmap threshold to the largest block freed, after which every
  // pixel and file buffer of the workers comes from the heaps and stays there when
  // freed: the process grew to twice the memory budget. A fixed threshold hands
  // those buffers back to the system as they go.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  std::lock_guard<std::recursive_mutex> lock(mutex);
  stop = false;
  const int m = processorCount <= 0 ? 1 : std::min(processorCount, 4);
  SKLog("cache: spawning %d worker threads (%d cpus) ...", m, processorCount);
  baseActiveLimit = currentActiveLimit = m;
  extracting = mostExtracting = 0;
  for (int i = 0; i < 2 * m; ++i) {
    threadStates.push_back(std::make_unique<WorkerThreadState>());
    threads.emplace_back([this, i] { run(i); });
  }
}

void SKCache::SKCacheWorker::Stop() {
  std::vector<std::thread> joining;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    stop = true;
    condition.notify_all();
    joining.swap(threads);
  }
  for (auto it = joining.rbegin(); it != joining.rend(); ++it)
    if (it->joinable()) it->join();
  std::lock_guard<std::recursive_mutex> lock(mutex);
  threadStates.clear();
}

namespace {
// This thread works on a prefetch's request now.
thread_local bool tPrefetching = false;
}  // namespace

bool SKCache::SKCacheWorker::Prefetching() { return tPrefetching; }

void SKCache::SKCacheWorker::run(int index) {
  char name[32];
  std::snprintf(name, sizeof(name), "cache_worker_%d", index);
  SetCurrentThreadName(name);

  std::unique_lock<std::recursive_mutex> lock(mutex);
  ++busyCount;
  if (!stop) {
    do {
      try {
        if (!diskScanned && !diskScanning) {
          // Listing thousands of cache files takes a while: the documents' rescans
          // need this lock meanwhile, and the index keeps its own. The scan touches
          // no document item, so a rescan's pause of the workers need not wait for it.
          // The other workers serve meanwhile: a lookup lists its own cache folder
          // first, so the first cells need not wait for the whole walk.
          diskScanning = true;
          // Begun under the lock: no other worker looks up an entry before the
          // index lists folders on demand.
          disk->BeginScan();
          --busyCount;
          if (pauseCount > 0 && pauserWaiting && busyCount == 0) condition.notify_all();
          lock.unlock();
          try {
            disk->Scan();
          } catch (...) {
            lock.lock();
            ++busyCount;
            diskScanning = false;
            condition.notify_all();
            throw;
          }
          lock.lock();
          ++busyCount;
          diskScanning = false;
          diskScanned = true;
          condition.notify_all();
        }
        for (;;) {
          while (!stop && !(CanTake() && currentActiveLimit >= busyCount)) {
            --busyCount;
            if (pauseCount > 0 && pauserWaiting && busyCount == 0) condition.notify_all();
            try {
              condition.wait(lock);
            } catch (...) {
            }
            ++busyCount;
          }
          if (stop) break;
          if (prefetch && PrefetchesMayRun()) {
            std::unique_ptr<FolderPrefetch> taken = std::move(prefetch);
            lock.unlock();
            try {
              RunPrefetch(*taken);
            } catch (...) {
              SKLog("SKCacheWorker::run: worker %d exception in a folder prefetch", index);
            }
            lock.lock();
            continue;
          }
          Request request;
          const bool prefetching = !(pauseCount <= 0 && !queue.Empty());
          if (prefetching) prefetchQueue.Take(request);
          else queue.Take(request);
          workersIdle = false;
          if (CanTake()) condition.notify_one();
          threadStates[index]->requestKey = request.requestKey.text;
          tExtracting = true;
          mostExtracting = std::max(mostExtracting, ++extracting);
          lock.unlock();
          // What a prefetch request asks for next is prefetch work too.
          tPrefetching = prefetching;
          if (!request.renderSpec.pathKey.text.empty()) {
            try {
              do_work(request);
            } catch (const std::exception& e) {
              SKLog("SKCacheWorker::run: worker %d exception in do_work: %s", index, e.what());
            } catch (...) {
              SKLog("SKCacheWorker::run: worker %d unknown exception in do_work", index);
            }
          }
          tPrefetching = false;
          lock.lock();
          if (tExtracting) --extracting;
          tExtracting = false;
          threadStates[index]->requestKey.clear();
          if (threadStates[index]->hasLateAsk) {
            Request late = std::move(threadStates[index]->lateAsk);
            threadStates[index]->hasLateAsk = false;
            lock.unlock();
            AskLateThumbnail(late);
            lock.lock();
          }
          AddFinished(request);
          if (extracting == 0 && queue.Empty() && prefetchQueue.Empty()) cache.NoteWorkersIdle();
          // The documents' next asks keep the other workers busy; the tick may be 0.1 s away.
          if (QueueRunningLow()) AppUtils::RequestEarlyCacheHandOff();
        }
      } catch (const std::exception& e) {
        if (!lock.owns_lock()) lock.lock();
        SKLog("SKCacheWorker::run: worker %d exception in outer run loop: %s", index, e.what());
      } catch (...) {
        if (!lock.owns_lock()) lock.lock();
        SKLog("SKCacheWorker::run: worker %d unknown exception in outer run loop", index);
      }
    } while (!stop);
  }
  --busyCount;
  // A pauser may be waiting for this thread to stop counting as busy.
  condition.notify_all();
}

void SKCache::SKCacheWorker::do_work(const Request& request) {
  const bool timing = SKLogIsActiveFor(SKDebug::CACHE_WORKER_TIMING);
  if (request.type == 0) {
    StepTimer timer(timing, "SKCache::SKCacheWorker::do_work load image", 0.5, __LINE__);
    cache.load_best_fastest(request);
    // Making a thumbnail may have read the record deep.
    cache.ChargeImageInfo(request.renderSpec.pathKey);
  } else if (request.type == 1) {
    StepTimer whole(timing, "SKCache::SKCacheWorker::do_work get image info", 0.5, __LINE__);
    SKImageInfoPtr rec;
    {
      StepTimer step(timing, "SKCache::SKCacheWorker::do_work get iip", 0.1, __LINE__);
      cache.LoadImageInfo(request.renderSpec.pathKey, rec, true);
    }
    if (!rec) return;
    // What the file was when read, for keeping the error it may give; read once, and
    // outside the lock.
    const std::string& path = request.renderSpec.pathKey.text;
    SKCacheFileStamp stamp;
    const bool stamped =
        !(request.renderSpec.hints & SKCacheHints::kRemote) && CThumbfileCache::ReadFileStamp(path, stamp);
    // A file kept as giving an error tile, unchanged since, is not read again.
    if (stamped) {
      int kept = 0;
      {
        std::lock_guard<std::recursive_mutex> hold(mutex);
        if (!rec->infoRead && AnswerFromKeptError(request.renderSpec.pathKey, rec, request.renderSpec.hints, &stamp))
          kept = failedInfos[request.renderSpec.pathKey.text].second;
      }
      if (kept != 0) {
        PrepareErrorTile(request, kept);
        return;
      }
    }
    // Witnessed before the read: a render may give its verdict on the record as soon as
    // it is read, before this thread is back.
    if (stamped) WitnessRead(path, {stamp, VTFileOutsideFaults()});
    ImageLoadGate& gate = GetImageLoadGate();
    {
      StepTimer step(timing, "SKCache::SKCacheWorker::do_work get bitmap shared lock", 0.1, __LINE__);
      ImageLoadGate::AcquireShared(gate);
    }
    int status = 0;
    try {
      {
        StepTimer step(timing, "SKCache::SKCacheWorker::do_work kiv get image info", 0.1, __LINE__);
        SKCacheNoteInfoRead(path);
        status = KIVGetImageInfo(&cache.m_prefs, rec.get(), 1);
      }
      if (status == 0) rec->StoreSortInfo();
    } catch (...) {
      ImageLoadGate::ReleaseShared(gate);
      throw;
    }
    ImageLoadGate::ReleaseShared(gate);
    {
      std::lock_guard<std::recursive_mutex> hold(mutex);
      if (status == 0) failedInfos.erase(request.renderSpec.pathKey.text);
      else failedInfos[request.renderSpec.pathKey.text] = {rec, status};
    }
    if (status != 0) {
      cache.KeepError(request.renderSpec.pathKey, status, false);
      PrepareErrorTile(request, status);
    }
    cache.ChargeImageInfo(request.renderSpec.pathKey);
    if (status == 0) cache.AskThumbnailAfterInfo(request, rec.get());
  }
}

void SKCache::SKCacheWorker::WitnessRead(const std::string& path, const ReadWitness& witness) {
  std::lock_guard<std::recursive_mutex> hold(mutex);
  auto [kept, added] = readWitnesses.try_emplace(path, witness);
  // Of two reads of the same file the earlier counts: faults since either are seen.
  if (!added && !(kept->second.stamp == witness.stamp)) kept->second = witness;
}

void SKCache::SKCacheWorker::PrepareErrorTile(const Request& request, int status) {
  // The viewer that asked draws the failed cell's tile at its thumbnail's size; drawn
  // here, the main thread only copies it.
  if (request.afterInfo.size > 0) KIVMacPrepareErrorBitmap(status, request.afterInfo.size);
}

bool SKCache::SKCacheWorker::AnswerFromKeptError(const string_key& pathKey, const SKImageInfoPtr& rec,
                                                 uint8_t hints, const SKCacheFileStamp* known) {
  if (!keepErrorTiles || !rec || (hints & SKCacheHints::kRemote)) return false;
  SKCacheFileStamp stamp;
  if (known) stamp = *known;
  else if (!CThumbfileCache::ReadFileStamp(pathKey.text, stamp)) return false;
  const int kept = disk->FindError(pathKey.text, stamp);
  if (kept == 0) return false;
  failedInfos[pathKey.text] = {rec, kept};
  return true;
}

void SKCache::SKCacheWorker::QueueRequest(const Request& request) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  for (const auto& state : threadStates) {
    if (state->requestKey != request.requestKey.text) continue;
    // The read under way may have been asked without a thumbnail (a document's
    // first rows): this ask's thumbnail follows it rather than the viewer's next pass.
    if (request.type == 1 && request.afterInfo.size > 0) {
      state->lateAsk = request;
      state->hasLateAsk = true;
    }
    return;
  }
  Route(request, &SKCacheRequestQueue::Queue);
}

void SKCache::SKCacheWorker::Route(const Request& request, bool (SKCacheRequestQueue::*put)(const Request&)) {
  if (tPrefetching) {
    // Asked for by a sheet meanwhile: it is the sheet's.
    if (!queue.Contains(request.requestKey) && (prefetchQueue.*put)(request)) WakeForRequest();
    return;
  }
  prefetchQueue.Remove(request.requestKey);
  if ((queue.*put)(request)) WakeForRequest();
}

void SKCache::SKCacheWorker::AskLateThumbnail(const Request& request) {
  SKImageInfoPtr rec;
  cache.FindImageInfo(request.renderSpec.pathKey, rec, false);
  // A failed read leaves the record unread, and nothing is asked.
  if (rec) cache.AskThumbnailAfterInfo(request, rec.get());
}

void SKCache::SKCacheWorker::QueueRequestUnlessQueued(const Request& request) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  Route(request, &SKCacheRequestQueue::PushUnlessQueued);
}

void SKCache::SKCacheWorker::RunPrefetch(const FolderPrefetch& prefetch) {
  if (prefetch.count == 0 || !prefetch.shown || !prefetch.before) return;
  // The listing the records' companion look-ups share; nothing is examined.
  std::vector<std::string> found = KIVGetFolderNames(prefetch.folder);
  std::erase_if(found, [&](const std::string& name) { return !prefetch.shown(name); });
  const size_t count = std::min(found.size(), prefetch.count);
  std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count), found.end(), prefetch.before);
  constexpr uint8_t kHints = SKCacheHints::kImageInfo | SKCacheHints::kPrecache;
  // The newest of a class is taken first: the first name is asked last, and all are
  // queued before a worker takes one.
  QueueingPass pass(cache);
  std::lock_guard<std::recursive_mutex> lock(mutex);
  tPrefetching = true;
  for (size_t i = count; i-- > 0;)
    cache.RequestImageInfo(string_key(PathUtils::AppendPathComponent(prefetch.folder, found[i])), ItemRef(), kHints,
                           false, prefetch.ask);
  tPrefetching = false;
}

void SKCache::SKCacheWorker::WakeForRequest() {
  if (wakeHolds > 0) ++wakesOwed;
  else condition.notify_one();
}

SKCache::QueueingPass::QueueingPass(SKCache& cache) : m_worker(*cache.m_worker) {
  std::lock_guard<std::recursive_mutex> lock(m_worker.mutex);
  ++m_worker.wakeHolds;
}

SKCache::QueueingPass::~QueueingPass() {
  size_t owed = 0, threadCount = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(m_worker.mutex);
    if (--m_worker.wakeHolds == 0) std::swap(owed, m_worker.wakesOwed);
    threadCount = m_worker.threads.size();
  }
  // No more wakes than threads: a woken worker that finds nothing sleeps again.
  if (owed >= threadCount) m_worker.condition.notify_all();
  else
    for (size_t i = 0; i < owed; ++i) m_worker.condition.notify_one();
}

void SKCache::SKCacheWorker::RaiseActiveLimit() {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  ++currentActiveLimit;
  // The caller saves to the disk store: it no longer extracts.
  if (tExtracting) --extracting;
  tExtracting = false;
  condition.notify_one();
}

void SKCache::SKCacheWorker::LowerActiveLimit() {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  if (currentActiveLimit != baseActiveLimit) --currentActiveLimit;
}

void SKCache::SKCacheWorker::AddFinished(const Request& request) {
  std::lock_guard<std::recursive_mutex> lock(mutex);
  finished.push_back(FinishedRequest{request.item.cell, request.item.documentID, request.renderSpec.pathKey.text,
                                     request.renderSpec.hints});
}
