/*
 * Keeps photo records and rendered bitmaps in memory, fits the bitmaps into what a shared budget
 * leaves, and hands requests to worker threads. Requests go into a queue, workers take them, and
 * callers collect the list of finished ones. The shared state lives in the worker object under one
 * recursive mutex; reading a file, measuring a record and resetting one happen outside it. New
 * records, client use and measured process memory lead to ReevaluateBudget, which sets the bitmap
 * store's limit and evicts down to it.
 */
#include "Cache/SKCache.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include <unistd.h>

#include "Cache/CCachedImage.h"
#include "Cache/SKCacheWorker.h"
#include "Foundation/AppServiceSeams.h"
#include "Foundation/HeapBytes.h"
#include "Foundation/SKLog.h"
#include "KIV/Formats/KIVSystemRaw.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImageInfoBytes.h"
#include "KIV/KIVLoadGate.h"
#include "KIV/KIVMacBitmap.h"
#include "Settings/PreferencesContactSheet.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC defines a macro for the sanitizer while Clang answers through __has_feature. That test is
// nested below because a preprocessor without __has_feature could not parse the call in the same
// condition.
#define SK_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SK_UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef SK_UNDER_ADDRESS_SANITIZER
#define SK_UNDER_ADDRESS_SANITIZER 0
#endif

namespace {

// Fills the profile field of a memory key when the request names no source profile or the level
// leaves it out, so the field is never blank.
const char kNoProfile[] = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";

// Set by GetCache and cleared by ShutdownCache without a lock, so no other thread may be using the
// cache or asking for it at those two moments.
SKCache* gCache = nullptr;

// The constructor installs this one so that a handler exists from the start; both calls do
// nothing.
class NullRemoteHandler : public SKCache::RemoteImageRequestHandler {
 public:
  void RequestImage() override {}
  void CancelImage() override {}
};

// The application timer reaches the cache through the foundation's seam.
class CacheAppSeam : public SKImageCacheSeam {
 public:
  bool CacheExists() override { return SKCache::CacheExists(); }
  // The calls below test CacheExists first because GetCache would otherwise build a cache and
  // start its workers just to serve a timer tick.
  void SuspendWorkers() override {
    if (SKCache::CacheExists()) SKCache::GetCache()->SuspendWorkers();
  }
  void ResumeWorkers() override {
    if (SKCache::CacheExists()) SKCache::GetCache()->ResumeWorkers();
  }
  void TakeCompletedRequests(std::vector<SKCacheCompletedEntry>& out) override {
    out.clear();
    if (!SKCache::CacheExists()) return;
    std::vector<SKCache::FinishedRequest> finished;
    SKCache::GetCache()->TakeFinishedRequests(finished);
    for (const auto& f : finished) out.push_back(SKCacheCompletedEntry{f.cell, f.hints, f.documentID});
  }
  // Without a cache the base class's lock is returned, so the caller has a mutex to hold in both
  // cases. They are different mutexes: a reference must be fetched anew after the cache is created
  // or shut down.
  std::recursive_mutex& GetLock() override {
    return SKCache::CacheExists() ? SKCache::GetCache()->GetMutex() : SKImageCacheSeam::GetLock();
  }
  void Housekeeping() override {
    if (SKCache::CacheExists()) SKCache::GetCache()->QueryNeededItems();
  }
  void ScheduleDocumentRequests() override {
    if (SKCache::CacheExists()) SKCache::GetCache()->QueryPrecacheItems();
  }
  void RefreshImageSettings() override {
    if (SKCache::CacheExists()) SKCache::GetCache()->UpdateKIVPrefs();
  }
};

CacheAppSeam gAppSeam;

std::string Hex(const char* format, unsigned long value) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), format, value);
  return buffer;
}

// The fields of the library settings the cache fixes for itself.
void ApplyCacheSettings(KIVPrefs& prefs) {
  prefs.resolutionUnit = 1;
  prefs.saveAsResolutionUnit = 1;
  prefs.jpegResolution = 72;
  prefs.saveAsResolution = 72;
  prefs.addPhotoshopResolution = false;
  prefs.embedICCProfilesDuringCopy = false;
  prefs.preserveExif = false;
  prefs.saveEditsInMetadata = 3;
}

// Kept error tiles stand in for files not read at all: a cell whose labels show what
// the file holds would lose them, so then every file is read as before.
bool LabelsLeaveFilesUnread() {
  // One label with text is enough to turn kept error tiles off. The answer is sampled by the
  // constructor and UpdateKIVPrefs, so a change of labels reaches the workers with the next
  // UpdateKIVPrefs.
  for (const std::string& label : GetContactSheetSettings().thumbnailLabels)
    if (!label.empty()) return false;
  return true;
}

// The map nodes, recency-list node and shared pointer block of one cached record.
constexpr size_t kImageInfoEntryBytes = 256;

// What a cached record costs: what it holds, its entry and the two copies of its
// key text; never less than the least charge.
size_t ImageInfoCharge(const string_key& pathKey, const KIVImageInfoRec* rec) {
  // For example, 3000 bytes held by the record and a path text of 100 heap bytes give 3000 + 256 +
  // 2 * 100 = 3456, which is charged unless the least charge is higher.
  const size_t bytes = KIVImageInfoHeapBytes(rec) + kImageInfoEntryBytes + 2 * HeapBytesOf(pathKey.text);
  return std::max<size_t>(bytes, SKCacheMemoryBudget::kBytesPerImageInfo);
}

}  // namespace

// ---- Lifecycle ----

namespace {
std::atomic<int> gWorkerCores{0};
}  // namespace

// Has an effect only before the first GetCache, which reads the count once. Zero, and any negative
// count turned into zero, means that the hardware is asked instead.
void SKCache::SetWorkerCores(int processorCount) { gWorkerCores = processorCount < 0 ? 0 : processorCount; }

SKCache* SKCache::GetCache() {
  if (gCache) return gCache;
  SKLog("cache: main thread startup");
  const int cores = gWorkerCores.load();
  // hardware_concurrency may return 0 when the count is unknown; the constructor then starts with
  // 1.
  gCache = new SKCache(cores > 0 ? cores : static_cast<int>(std::thread::hardware_concurrency()));
#if !SK_UNDER_ADDRESS_SANITIZER
  // Under the address sanitizer the resident set is mostly its shadow and quarantine.
  gCache->CountProcessMemory(&SKCache::ProcessResidentBytes);
#endif
  SKSeams::SetImageCache(&gAppSeam);
  return gCache;
}

bool SKCache::CacheExists() { return gCache != nullptr; }

void SKCache::ShutdownCache() {
  if (!gCache) return;
  // The seam is withdrawn before the cache goes away, and only while it is still this one, so a
  // seam installed by someone else stays in place.
  if (&SKSeams::ImageCache() == &gAppSeam) SKSeams::SetImageCache(nullptr);
  delete gCache;
  gCache = nullptr;
  SKLog("cache: shutdown complete");
}

SKCache::SKCache(int processorCount)
    : m_worker(std::make_unique<SKCacheWorker>(*this)),
      m_remoteHandler(std::make_unique<NullRemoteHandler>()),
      m_prototype(std::make_shared<KIVMacBitmap>(0)) {
  ApplyCacheSettings(m_prefs);
  m_worker->keepErrorTiles = LabelsLeaveFilesUnread();
  // The store gets its least bound before the preferences push their budget.
  ReevaluateBudget();
  // Comes last because a worker may run at once and read the settings, the error tile flag and the
  // store's limit.
  SpawnWorkers(processorCount <= 0 ? 1 : processorCount);
}

SKCache::~SKCache() {
  // The workers use the settings and the prototype; they must be gone before those are.
  // A raw decode under way would hold its worker, and so the quit, for its whole budget.
  KIVMacRawCancelDecodes();
  m_worker->Stop();
  m_worker.reset();
  m_remoteHandler.reset();
  m_prototype.reset();
}

// The mutex has to be recursive: methods here call one another while holding it, as
// RequestImageInfo does with FindImageInfo and FailedImageInfoStatus.
std::recursive_mutex& SKCache::GetMutex() { return m_worker->mutex; }

void SKCache::SpawnWorkers(int processorCount) { m_worker->Spawn(processorCount); }

int SKCache::GetWorkerThreadCount() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  return static_cast<int>(m_worker->threads.size());
}

int SKCache::GetBaseActiveLimit() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  return m_worker->baseActiveLimit;
}

int SKCache::GetMostWorkersExtracting() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  return m_worker->mostExtracting;
}

// ---- Keys ----

string_key SKCache::MakeRequestKey(const RenderSpec& renderSpec, int kind) {
  // The path comes first so that CancelRequests can drop a whole folder by prefix. An information
  // request for "/p/a.jpg" has kind 3 and size 0, which gives "/p/a.jpg|3|0000".
  char suffix[48];
  std::snprintf(suffix, sizeof(suffix), "|%d|%04d", kind, renderSpec.size);
  return string_key(renderSpec.pathKey.text + suffix);
}

string_key SKCache::MakeMemoryKey(const RenderSpec& renderSpec, int kind, const DiskUtils::FileInfo& info, int level) {
  // Levels nest as prefixes: level 0 begins all the others, level 1 begins level 3, and level 2
  // begins level 4. Data size 4096 and time 16 give "1000|10|/p/a.jpg|t" for a thumbnail at level
  // 0. Changing a field or its order breaks prefix searches, the one for non-destructive edits
  // included.
  std::string key = Hex("%lx|", static_cast<uint32_t>(info.dataSize)) +
                    Hex("%lx|", static_cast<uint32_t>(info.modificationTime));
  key += renderSpec.pathKey.text;
  key += kind == 0 ? "|t" : "|p";
  if (level <= 0) return string_key(key);
  // The even levels describe embedded thumbnails: source profile and sharpening are blanked, while
  // the display profile stays in the key.
  const bool anonymous = level == 2 || level == 4;
  key += "|";
  key += (renderSpec.sourceProfileID.empty() || anonymous) ? std::string(kNoProfile) : renderSpec.sourceProfileID;
  key += Hex("|%lx", renderSpec.displayProfileID);
  key += (renderSpec.sharpen && !anonymous) ? "|1" : "|0";
  if (level <= 2) return string_key(key);
  // Size 300 in high quality at rotation 1 ends in "|0300|h|1" at level 3. At level 4 the same
  // request ends in "|EXIF|d|1", whatever its size and quality.
  char tail[48];
  if (level == 3)
    std::snprintf(tail, sizeof(tail), "|%04d|%c|%d", renderSpec.size, (renderSpec.hints & SKCacheHints::kHighQuality) ? 'h' : 'd',
                  renderSpec.rotation);
  else
    std::snprintf(tail, sizeof(tail), "|EXIF|%c|%d", 'd', renderSpec.rotation);
  key += tail;
  return string_key(key);
}

std::string SKCache::MakeDiskKey(const RenderSpec& renderSpec, int kind, const DiskUtils::FileInfo& info, bool withSuffix) {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  return m_worker->disk->MakeDiskKey(renderSpec, kind, info, withSuffix);
}

// ---- Image infos ----

bool SKCache::FindImageInfo(const string_key& pathKey, SKImageInfoPtr& out, bool checkStale) {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  out.reset();
  SKCacheWorker::iip_cache_elem* element = m_worker->imageInfos.Get(pathKey);
  if (!element) return false;
  // An element may exist without a record. The result is then true with `out` empty, so callers
  // have to test the pointer as well.
  if (!element->ptr || !checkStale) {
    out = element->ptr;
    return true;
  }
  element->ptr->accessTime = std::time(nullptr);
  bool missing = false;
  // A missing file and a changed one are treated alike: the record is dropped and the caller gets
  // false, which makes LoadImageInfo read the file again. Holders of the old shared pointer keep
  // their record.
  if (!element->ptr->IsStale(pathKey.text, &missing)) {
    out = element->ptr;
    return true;
  }
  m_worker->imageInfos.Remove(pathKey);
  return false;
}

bool SKCache::LoadImageInfo(const string_key& pathKey, SKImageInfoPtr& out, bool checkStale) {
  if (FindImageInfo(pathKey, out, checkStale)) return true;

  // The file is read without the cache's mutex; another thread may win the race.
  KIVImageInfoRec* raw = nullptr;
  uint32_t type = 0;
  if (KIVGetType(&m_prefs, pathKey.text.c_str(), &type, true, true) == 0) {
    // The gate is held for the read alone and released before the mutex is taken below, so this
    // function never holds both.
    ImageLoadGate::SharedHold hold(GetImageLoadGate());
    if (KIVGetDescription(&m_prefs, pathKey.text.c_str(), type, &raw) != 0) raw = nullptr;
    if (raw) raw->accessTime = std::time(nullptr);
  }

  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  // When another thread stored a record during the read, that one wins and ours is closed, so that
  // callers share a single record for a path.
  if (SKCacheWorker::iip_cache_elem* element = m_worker->imageInfos.Get(pathKey)) {
    if (raw) KIVCloseImage(&raw);
    out = element->ptr;
    return static_cast<bool>(out);
  }
  if (!raw) {
    out.reset();
    return false;
  }
  // From here the last shared pointer closes the record, which may happen long after the element
  // has left the cache.
  out = SKImageInfoPtr(raw, [](KIVImageInfoRec* rec) { KIVCloseImage(&rec); });
  SKCacheWorker::iip_cache_elem element(out);
  element.charge = ImageInfoCharge(pathKey, raw);  // no one else has the record yet
  m_worker->imageInfos.InsertOrReplace(pathKey, std::move(element));
  ReevaluateBudget();
  return true;
}

// Works in three steps, since the record's lock must not be awaited under the cache's mutex: fetch
// the record, measure it under its own lock, then store the charge. The shared pointer keeps the
// record alive in between.
void SKCache::ChargeImageInfo(const string_key& pathKey) {
  SKImageInfoPtr rec;
  {
    std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
    SKCacheWorker::iip_cache_elem* element = m_worker->imageInfos.Peek(pathKey);
    if (!element || !element->ptr) return;
    rec = element->ptr;
  }
  // Measured under the record's lock, so no deep read changes it meanwhile; a caller
  // in the middle of its own read is charged when that read is done.
  if (!rec->lock.Lock()) return;
  const size_t charge = ImageInfoCharge(pathKey, rec.get());
  rec->lock.Unlock();
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  SKCacheWorker::iip_cache_elem* element = m_worker->imageInfos.Peek(pathKey);
  // The element may have been removed or given another record while the mutex was free; the
  // measured charge belongs to `rec` alone.
  if (!element || element->ptr != rec || element->charge == charge) return;
  m_worker->imageInfos.SetCharge(pathKey, charge);
  ReevaluateBudget();
}

void SKCache::RemoveImageInfo(const string_key& pathKey) {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  m_worker->imageInfos.Remove(pathKey);
  // The noted failure and read witness go with the record, so nothing remembered about the old
  // file answers for whatever is at that path next.
  m_worker->failedInfos.erase(pathKey.text);
  m_worker->readWitnesses.erase(pathKey.text);
}

int SKCache::FailedImageInfoStatus(const string_key& pathKey, const KIVImageInfoRec* rec) {
  if (!rec) return 0;
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  const auto found = m_worker->failedInfos.find(pathKey.text);
  if (found == m_worker->failedInfos.end()) return 0;
  // The failure is tied to one record through a weak pointer. Once that record is gone the note is
  // erased, and a newer record of the same path yields 0 because the pointers differ.
  const SKImageInfoPtr failed = found->second.first.lock();
  if (!failed) {
    m_worker->failedInfos.erase(found);
    return 0;
  }
  return failed.get() == rec ? found->second.second : 0;
}

void SKCache::RenameImageInfo(const string_key& oldKey, const string_key& newKey) {
  // With equal keys the Remove at the end would delete the element just inserted.
  if (oldKey == newKey) return;
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  SKCacheWorker::iip_cache_elem* element = m_worker->imageInfos.Get(oldKey);
  if (!element) return;
  // Copied first, as inserting under the new key may disturb the element that the pointer refers
  // to.
  SKCacheWorker::iip_cache_elem copy = *element;
  m_worker->imageInfos.InsertOrReplace(newKey, copy);
  m_worker->imageInfos.Remove(oldKey);
}

size_t SKCache::GetImageInfoCount() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  return m_worker->imageInfos.Count();
}

size_t SKCache::GetImageInfoCharge() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  return m_worker->imageInfos.Charged();
}

// ---- Workers and queue ----

void SKCache::SuspendWorkers(bool letPrefetches) {
  // The wait below gives up one level of the recursive mutex. A caller that already holds it would
  // keep the workers from finishing, so pause first and lock afterwards, as UpdateKIVPrefs does.
  std::unique_lock<std::recursive_mutex> lock(m_worker->mutex);
  if (letPrefetches) ++m_worker->prefetchPauses;
  // A pause that holds prefetches too, over pauses that did not, waits for the ones
  // running now.
  const bool first = m_worker->pauseCount++ == 0;
  // pauseCount - 1 is the number of earlier pauses. After one pause that lets prefetches run, a
  // full pause sees 2 - 1 == 1 and goes on to wait; after one full pause it sees 1 against 0 and
  // returns.
  if (!first && (letPrefetches || m_worker->pauseCount - 1 != m_worker->prefetchPauses)) return;
  while (m_worker->busyCount > 0) {
    m_worker->pauserWaiting = true;
    m_worker->condition.wait(lock);
    m_worker->pauserWaiting = false;
  }
}

void SKCache::ResumeWorkers(bool letPrefetches) {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  // `letPrefetches` must be the value given to the matching SuspendWorkers, or the two counts
  // drift apart and later pauses misjudge whether to wait.
  if (letPrefetches) --m_worker->prefetchPauses;
  --m_worker->pauseCount;
  if (m_worker->CanTake()) m_worker->condition.notify_one();
}

void SKCache::PrefetchFolder(FolderPrefetch prefetch) {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  // A later open replaces a prefetch no worker has taken yet and its requests.
  m_worker->prefetch = std::make_unique<FolderPrefetch>(std::move(prefetch));
  m_worker->prefetchQueue = SKCacheRequestQueue();
  m_worker->condition.notify_one();
}

void SKCache::ResetRecordsOfNewItems(const std::vector<string_key>& pathKeys) {
  // Shared pointers are collected so that the records outlive a removal from the cache while they
  // are being reset.
  std::vector<SKImageInfoPtr> stale;
  {
    std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
    for (const string_key& key : pathKeys)
      if (SKCacheWorker::iip_cache_elem* element = m_worker->imageInfos.Peek(key))
        if (element->ptr) stale.push_back(element->ptr);
  }
  // Reset without the lock: a record's own lock may be held by a worker that waits for it.
  for (const SKImageInfoPtr& rec : stale) KIVResetImageInfo(rec.get());
}

void SKCache::RequestImageInfo(const string_key& pathKey, const ItemRef& item, uint8_t hints, bool force,
                               const ThumbnailAsk& afterInfo) {
  if (hints & SKCacheHints::kCacheOnly) return;
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  SKImageInfoPtr rec;
  if (!force) {
    FindImageInfo(pathKey, rec, false);
    // A record that was read and has a type needs no request, and neither does one whose read
    // already failed. `force` skips both tests and leaves `rec` empty, so the kept error below is
    // not consulted either.
    if (rec && rec->infoRead && !KIVIsUntypedImage(rec.get())) return;
    if (rec && FailedImageInfoStatus(pathKey, rec.get()) != 0) return;
  }
  Request request;
  request.type = 1;
  request.renderSpec.pathKey = pathKey;
  request.renderSpec.hints = hints;
  // Kind 3 keeps the key of an information request apart from the keys of bitmap requests for the
  // same path, where 0 is a thumbnail.
  request.kind = 3;
  request.item = item;
  request.requestClass = (hints & SKCacheHints::kPrecache) ? 2 : 0;
  request.requestKey = MakeRequestKey(request.renderSpec, 3);
  request.afterInfo = afterInfo;
  // A file kept as giving an error tile is answered at once: no worker, no read.
  if (rec && !rec->infoRead && !KIVIsUntypedImage(rec.get()) && m_worker->AnswerFromKeptError(pathKey, rec, hints)) {
    m_worker->AddFinished(request);
    return;
  }
  m_worker->QueueRequest(request);
}

void SKCache::AskThumbnailAfterInfo(const Request& request, KIVImageInfoRec* rec) {
  const ThumbnailAsk& ask = request.afterInfo;
  // A size below 1 means that no thumbnail was asked for along with the information.
  if (ask.size < 1 || !rec || !rec->infoRead || KIVIsUntypedImage(rec)) return;
  // The very request the viewer's next pass would make, with the cache's settings.
  const RenderSpec renderSpec = CCachedImage::MakeRenderSpecFor(request.renderSpec.pathKey, &m_prefs, ask.size, rec,
                                                                ask.colorManage, ask.sharpen, ask.displayProfileID,
                                                                ask.hints);
  GetBitmap(renderSpec, 0, CCachedImage::MakeFInfo(rec), request.item);
}

bool SKCache::QueueRunningLow() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  return m_worker->QueueRunningLow();
}

void SKCache::CancelRequests(const std::string& prefix) {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  m_worker->queue.RemoveWithPrefix(prefix);
  m_worker->prefetchQueue.RemoveWithPrefix(prefix);
  // A prefetch of a folder under the text that no worker has taken yet would queue
  // such requests later.
  if (m_worker->prefetch && m_worker->prefetch->folder.starts_with(prefix)) m_worker->prefetch.reset();
}

void SKCache::TakeFinishedRequests(std::vector<FinishedRequest>& out) {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  // Cleared before the swap, or the caller's old entries would become the cache's finished list
  // and be handed out again.
  out.clear();
  out.swap(m_worker->finished);
}

void SKCache::EnablePrecaching() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  m_pumpEnabled = true;
}

void SKCache::DisablePrecaching() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  m_pumpEnabled = false;
}

void SKCache::UpdateKIVPrefs() {
  // Declared ahead of the lock guard and therefore destroyed after it: the mutex is released
  // first, then the workers resume, also when an exception leaves the function.
  struct Resume {
    SKCache* cache;
    ~Resume() { cache->ResumeWorkers(); }
  };
  SuspendWorkers();
  Resume resume{this};
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  m_prefs = KIVPrefs::GetGlobalKIVPrefs();
  // The assignment above replaced the whole settings object, so the cache's own values have to be
  // put back before any worker runs.
  ApplyCacheSettings(m_prefs);
  m_worker->keepErrorTiles = LabelsLeaveFilesUnread();
}

std::vector<std::string> SKCache::GetQueuedRequestKeys() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  std::vector<std::string> keys = m_worker->queue.KeysInTakeOrder();
  // A prefetch's requests go after the others.
  for (std::string& key : m_worker->prefetchQueue.KeysInTakeOrder()) keys.push_back(std::move(key));
  return keys;
}

SKCache::HitCounts SKCache::GetHitCounts() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  return m_worker->hits;
}

// ---- Memory budget ----

void SKCache::ReevaluateBudget() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  // The higher the records' charge, the less is left for bitmaps. Evict(0) applies the new limit
  // now instead of at the next insertion.
  m_worker->bitmaps.limit = m_worker->budget.ComputeLimitForRecordBytes(m_worker->imageInfos.Charged());
  m_worker->bitmaps.Evict(0);
}

void SKCache::CountProcessMemory(ResidentBytesReader reader, double idleSeconds) {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  m_worker->residentBytes = std::move(reader);
  m_worker->idleSeconds = idleSeconds;
  // Figures taken with the former reader would distort the first comparison with the new one, so
  // all three start at zero.
  m_worker->budget.besideStoreBytes = 0;
  m_worker->budget.unseenGrowthBytes = 0;
  m_worker->budget.lastSeenBesideBytes = 0;
  ReevaluateBudget();
}

uint64_t SKCache::ProcessResidentBytes() {
  // The second field of statm is the resident set in pages, what the kernel counts.
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  // Zero stands for "not known", for instance where /proc is not available; NoteProcessMemory then
  // counts nothing beside the store. With pages of 4096 bytes, 50000 resident pages give
  // 204800000.
  if (!statm) return 0;
  unsigned long long size = 0, resident = 0;
  const int read = std::fscanf(statm, "%llu %llu", &size, &resident);
  std::fclose(statm);
  static const long page = sysconf(_SC_PAGESIZE);
  return read == 2 && page > 0 ? uint64_t(resident) * uint64_t(page) : 0;
}

uint64_t SKCache::GetHeldBesideStore() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  return m_worker->budget.besideStoreBytes;
}

// While work goes on the figures only rise; an idle measurement may lower them. In MB: with 300
// seen last, a busy 340 sets growth 40 and beside 340; a following busy 310 leaves both as they
// are; an idle 310 sets growth 0 and beside 310.
void SKCache::NoteProcessMemory(bool idle) {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  if (!m_worker->residentBytes) return;
  const uint64_t resident = m_worker->residentBytes();
  const uint64_t inStore = m_worker->bitmaps.inUse;
  // The store's count can exceed the resident set, for example when pages are swapped out; the
  // difference is then 0 rather than a wrapped number.
  const uint64_t beside = resident > inStore ? resident - inStore : 0;
  SKCacheMemoryBudget& budget = m_worker->budget;
  const uint64_t growth = budget.unseenGrowthBytes;
  if (idle) {
    budget.unseenGrowthBytes = 0;
  } else if (budget.lastSeenBesideBytes != 0 && beside > budget.lastSeenBesideBytes) {
    // The largest single step between two measurements is kept, not their sum. The first
    // measurement sets no growth, since there is nothing to compare it with.
    budget.unseenGrowthBytes = std::max(growth, beside - budget.lastSeenBesideBytes);
  }
  budget.lastSeenBesideBytes = beside;
  const bool grew = budget.unseenGrowthBytes != growth;
  // Leaves early when neither figure would change, which spares a new limit and an eviction pass.
  if (!grew && (idle ? beside == budget.besideStoreBytes : beside <= budget.besideStoreBytes)) return;
  if (idle || beside > budget.besideStoreBytes) budget.besideStoreBytes = beside;
  ReevaluateBudget();
}

void SKCache::NoteWorkersIdle() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  const auto now = std::chrono::steady_clock::now();
  // Only the first call of a lull starts the clock, and no timer runs here, so the call has to be
  // repeated. With idleSeconds at 2, calls after 0 and 1.5 seconds measure nothing and one after
  // 2.1 seconds does.
  if (!m_worker->workersIdle) {
    m_worker->workersIdle = true;
    m_worker->idleSince = now;
  }
  // A short lull between the documents' asks is no end of the work: decodes follow.
  if (std::chrono::duration<double>(now - m_worker->idleSince).count() >= m_worker->idleSeconds)
    NoteProcessMemory(true);
}

void SKCache::SetMemoryCacheSize(uint32_t megabytes) {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  m_worker->budget.SetTotal(megabytes);
  ReevaluateBudget();
}

void SKCache::SetClientMemoryUse(const std::string& client, int32_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  m_worker->budget.SetClient(client, bytes);
  ReevaluateBudget();
}

uint32_t SKCache::GetBitmapMemorySize(int32_t width, int32_t height) {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  const size_t bytes = m_prototype->GetAllocationSize(width, height, 32) + 48;
  // Capped instead of cut off: 5 GiB would otherwise wrap to 1 GiB and look affordable.
  return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
}

void SKCache::SetLoadFullResolutionThumbnails(bool on) {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  const bool changed = m_worker->loadFullResolutionThumbnails != on;
  m_worker->loadFullResolutionThumbnails = on;
  // Thumbnails made from embedded ones are dropped only on a real change, so setting the same
  // value again costs no cached work.
  if (changed)
    m_worker->bitmaps.RemoveIf(
        [](const BitmapEntry& e) { return (e.flags & SKCacheEntryFlags::kFromEmbeddedThumbnail) != 0; });
}

void SKCache::PurgeErrorBitmaps() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  m_worker->bitmaps.RemoveIf(
      [](const BitmapEntry& e) { return e.bitmap && (e.bitmap->flags & kKIVBitmapIsErrorTile); });
}

uint32_t SKCache::GetMemoryLimit() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  return m_worker->bitmaps.limit;
}

uint32_t SKCache::GetMemoryInUse() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  return m_worker->bitmaps.inUse;
}

uint32_t SKCache::GetTotalMemoryBudget() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  return m_worker->budget.total;
}

bool SKCache::GetStoredEntry(const string_key& memoryKey, BitmapEntry& out) {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  const BitmapEntry* entry = m_worker->bitmaps.Find(memoryKey.text);
  if (!entry) return false;
  // A copy is handed out because the entry itself may be evicted as soon as the mutex is released.
  out = *entry;
  return true;
}

uint32_t SKCache::BytesLeftInBudget() {
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  const SKCacheBitmapStore& store = m_worker->bitmaps;
  // Use may stand above a limit that was just lowered; the subtraction would then wrap around.
  return store.limit > store.inUse ? store.limit - store.inUse : 0;
}

bool SKCache::PurgeStoreBy10MiB() {
  constexpr uint32_t kTenMiB = 10485760;
  std::lock_guard<std::recursive_mutex> lock(m_worker->mutex);
  SKCacheBitmapStore& store = m_worker->bitmaps;
  const uint32_t used = store.inUse;
  // With 25 MiB in use the limit drops to 15 MiB for one eviction pass. At 10 MiB or less it drops
  // to 0.
  store.limit = used > kTenMiB ? used - kTenMiB : 0;
  store.Evict(0);
  // The limit then becomes the former use, not the former limit, and stays there until
  // ReevaluateBudget computes it again.
  store.limit = used;
  store.Evict(0);
  // True tells the caller that this pass already aimed at an empty store, so another would gain
  // nothing more from the same entries.
  return used <= kTenMiB;
}
