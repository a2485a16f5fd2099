// The request queue's priorities, the worker pool, pausing, and the pump's two passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <mutex>

#include "Cache/SKCacheDiskStore.h"
#include "Cache/SKCacheDocuments.h"
#include "Cache/SKCacheRequestQueue.h"
#include "Foundation/PathUtils.h"
#include "CacheTestUtil.h"

using cachetest::RenderSpecFor;

namespace {

SKCache::Request Req(const std::string& path, int cls, uint8_t hints = 0, int kind = 0) {
  SKCache::Request r;
  r.type = 0;
  r.renderSpec = RenderSpecFor(path, 128, hints);
  r.kind = kind;
  r.requestClass = cls;
  r.requestKey = SKCache::MakeRequestKey(r.renderSpec, kind);
  return r;
}

std::vector<std::string> Paths(const std::vector<std::string>& keys) {
  std::vector<std::string> out;
  for (const std::string& k : keys) out.push_back(k.substr(0, k.find('|')));
  return out;
}

}  // namespace

TEST(SKCacheRequestQueue, ClassesThenNewestFirst) {
  SKCacheRequestQueue queue;
  queue.Queue(Req("c2-old", 2));
  queue.Queue(Req("c1-old", 1));
  queue.Queue(Req("c0-old", 0));
  queue.Queue(Req("c1-new", 1));
  queue.Queue(Req("c0-new", 0));
  queue.Queue(Req("c2-new", 2));
  EXPECT_EQ(Paths(queue.KeysInTakeOrder()),
            (std::vector<std::string>{"c0-new", "c0-old", "c1-new", "c1-old", "c2-new", "c2-old"}));
  SKCache::Request taken;
  ASSERT_TRUE(queue.Take(taken));
  EXPECT_EQ(taken.renderSpec.pathKey.text, "c0-new");
  EXPECT_EQ(SKCacheRequestQueue::QueueKey(5, 0), 1000005);
  EXPECT_EQ(SKCacheRequestQueue::QueueKey(5, 2), -999995);
}

TEST(SKCacheRequestQueue, PrecacheNeverDisplacesUrgentReplaces) {
  SKCacheRequestQueue queue;
  queue.Queue(Req("a", 0));
  queue.Queue(Req("b", 0));
  // A precache request for a queued key leaves the queued one where it is.
  EXPECT_FALSE(queue.Queue(Req("a", 2, SKCacheHints::kPrecache)));
  EXPECT_EQ(Paths(queue.KeysInTakeOrder()), (std::vector<std::string>{"b", "a"}));
  // An urgent one replaces it and is taken before the older requests of its class.
  EXPECT_TRUE(queue.Queue(Req("a", 0, SKCacheHints::kUrgent)));
  EXPECT_EQ(Paths(queue.KeysInTakeOrder()), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(queue.Size(), 2u);
  EXPECT_FALSE(queue.PushUnlessQueued(Req("a", 1)));

  queue.Queue(Req("pumped", 0, SKCacheHints::kPump));
  queue.RemoveWithHints(SKCacheHints::kPump);
  EXPECT_FALSE(queue.Contains(SKCache::MakeRequestKey(RenderSpecFor("pumped", 128), 0)));
  queue.RemoveWithPrefix("a|");
  EXPECT_EQ(Paths(queue.KeysInTakeOrder()), (std::vector<std::string>{"b"}));
}

TEST(SKCacheRequestQueue, KeyLookupsFollowEveryRemoval) {
  // Two requests of one key can be queued through Push; Remove takes the older.
  SKCacheRequestQueue queue;
  SKCache::Request older = Req("twice", 1), newer = Req("twice", 0, SKCacheHints::kUrgent);
  queue.Push(older);
  queue.Push(newer);
  queue.Remove(older.requestKey);
  ASSERT_EQ(queue.Size(), 1u);
  EXPECT_TRUE(queue.Contains(older.requestKey));
  SKCache::Request taken;
  ASSERT_TRUE(queue.Take(taken));
  EXPECT_EQ(taken.renderSpec.hints, SKCacheHints::kUrgent);
  EXPECT_FALSE(queue.Contains(older.requestKey));

  // Whichever call removes a request, its key is no longer found and can be queued again.
  struct Row {
    const char* what;
    void (*remove)(SKCacheRequestQueue&, const SKCache::Request&);
  } rows[] = {
      {"Take", [](SKCacheRequestQueue& q, const SKCache::Request&) { SKCache::Request r; q.Take(r); }},
      {"Remove", [](SKCacheRequestQueue& q, const SKCache::Request& r) { q.Remove(r.requestKey); }},
      {"RemoveWithHints", [](SKCacheRequestQueue& q, const SKCache::Request&) { q.RemoveWithHints(SKCacheHints::kPump); }},
      {"RemoveWithPrefix", [](SKCacheRequestQueue& q, const SKCache::Request&) { q.RemoveWithPrefix("x/"); }},
      {"Queue", [](SKCacheRequestQueue& q, const SKCache::Request& r) { q.Queue(r); }},
  };
  for (const Row& row : rows) {
    SKCacheRequestQueue q;
    const SKCache::Request r = Req("x/a", 0, SKCacheHints::kPump);
    q.Queue(Req("y/b", 2));
    q.Queue(r);
    row.remove(q, r);
    const bool requeued = std::string(row.what) == "Queue";
    EXPECT_EQ(q.Contains(r.requestKey), requeued) << row.what;
    EXPECT_EQ(q.Size(), requeued ? 2u : 1u) << row.what;
    EXPECT_TRUE(q.PushUnlessQueued(r) != requeued) << row.what;
    EXPECT_EQ(q.Size(), 2u) << row.what;
    EXPECT_TRUE(q.Contains(SKCache::MakeRequestKey(RenderSpecFor("y/b", 128), 0))) << row.what;
  }
}

TEST(SKCacheWorkers, ThreadCountsAndNames) {
  struct Row {
    int cores, active, threads;
  } rows[] = {{1, 1, 2}, {0, 1, 2}, {8, 4, 8}, {3, 3, 6}};
  for (const Row& row : rows) {
    SKCache cache(1);
    cache.SpawnWorkers(row.cores);
    EXPECT_EQ(cache.GetBaseActiveLimit(), row.active) << row.cores;
    EXPECT_EQ(cache.GetWorkerThreadCount(), row.threads) << row.cores;
  }
  SKCache cache(1);
  std::vector<std::string> names;
  // Each worker names itself as it starts, in no fixed order.
  ASSERT_TRUE(cachetest::WaitFor(cache, [&] {
    names = cachetest::ThreadNames();
    return std::count(names.begin(), names.end(), "cache_worker_0") == 1 &&
           std::count(names.begin(), names.end(), "cache_worker_1") == 1;
  }));
  EXPECT_EQ(std::count(names.begin(), names.end(), "cache_worker_2"), 0);
}

// A disk store whose scan of the cache folders lasts until the test ends it.
struct HeldScanStore : SKCacheDiskStore {
  std::mutex lock;
  std::condition_variable changed;
  bool scanning = false, released = false;
  void Scan() override {
    std::unique_lock<std::mutex> hold(lock);
    scanning = true;
    changed.notify_all();
    changed.wait(hold, [&] { return released; });
  }
  void Release() {
    std::lock_guard<std::mutex> hold(lock);
    released = true;
    changed.notify_all();
  }
};

// A rescan pauses the workers before it changes items; the scan of the disk cache
// touches no item, so the pause is granted while it still runs.
TEST(SKCacheWorkers, APauseIsGrantedWhileTheDiskCacheIsScanned) {
  auto* store = new HeldScanStore;
  bool made = false;
  SKCacheSetDiskStoreFactory([&]() -> std::unique_ptr<SKCacheDiskStore> {
    if (made) return std::make_unique<SKCacheDiskStore>();
    made = true;
    return std::unique_ptr<SKCacheDiskStore>(store);
  });
  {
    SKCache cache(2);
    SKCacheSetDiskStoreFactory({});
    {
      std::unique_lock<std::mutex> hold(store->lock);
      ASSERT_TRUE(store->changed.wait_for(hold, std::chrono::seconds(30), [&] { return store->scanning; }));
    }
    auto pause = std::async(std::launch::async, [&] { cache.SuspendWorkers(); });
    // Before, the pause waited for the scan's end, which only Release brings.
    const bool granted = pause.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    store->Release();
    pause.wait();
    EXPECT_TRUE(granted);
    cache.ResumeWorkers();
  }
}

// The first cells of a folder are served while the disk cache's folders are still
// being walked (a lookup lists its own folder), not after the whole walk.
TEST(SKCacheWorkers, RequestsAreServedWhileTheDiskCacheIsScanned) {
  const std::vector<std::string> files = cachetest::CopyCameraFile(cachetest::kCameraJPEG, 1);
  if (files.empty()) SK_MISSING_TESTDATA();
  ASSERT_EQ(KIVInit(), 0);
  auto* store = new HeldScanStore;
  bool made = false;
  SKCacheSetDiskStoreFactory([&]() -> std::unique_ptr<SKCacheDiskStore> {
    if (made) return std::make_unique<SKCacheDiskStore>();
    made = true;
    return std::unique_ptr<SKCacheDiskStore>(store);
  });
  {
    SKCache cache(2);
    SKCacheSetDiskStoreFactory({});
    {
      std::unique_lock<std::mutex> hold(store->lock);
      ASSERT_TRUE(store->changed.wait_for(hold, std::chrono::seconds(30), [&] { return store->scanning; }));
    }
    SKCache::ItemRef item;
    item.cell = 7;
    cache.RequestImageInfo(string_key(files[0]), item, SKCacheHints::kImageInfo, true);
    std::vector<SKCache::FinishedRequest> all;
    const bool served = cachetest::WaitFor(cache, [&] { return !all.empty(); }, &all);
    store->Release();
    ASSERT_TRUE(served) << "the request waited for the walk of the disk cache";
    EXPECT_EQ(all.front().cell, 7u);
    SKImageInfoPtr rec;
    EXPECT_TRUE(cache.FindImageInfo(string_key(files[0]), rec, false) && rec && rec->infoRead);
  }
}

class SKCacheWithFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files = cachetest::CopyCameraFile(cachetest::kCameraJPEG, 24);
    if (files.empty()) SK_MISSING_TESTDATA();
    ASSERT_EQ(KIVInit(), 0);
    cache = std::make_unique<SKCache>(2);
  }
  std::vector<std::string> files;
  std::unique_ptr<SKCache> cache;
};

TEST_F(SKCacheWithFilesTest, NestedSuspendHoldsWorkUntilTheLastResume) {
  cache->SuspendWorkers();
  cache->SuspendWorkers();
  SKCache::ItemRef item;
  item.cell = 7;
  cache->RequestImageInfo(string_key(files[0]), item, SKCacheHints::kImageInfo, true);
  cache->ResumeWorkers();
  // Still paused: the request waits (paused workers take nothing, so this is not a race).
  EXPECT_EQ(cache->GetQueuedRequestKeys().size(), 1u);
  std::vector<SKCache::FinishedRequest> finished;
  cache->TakeFinishedRequests(finished);
  EXPECT_TRUE(finished.empty());
  cache->ResumeWorkers();
  std::vector<SKCache::FinishedRequest> seen;
  ASSERT_TRUE(cachetest::WaitFor(*cache, [&] { return !seen.empty(); }, &seen));
  EXPECT_EQ(seen[0].cell, 7u);
  EXPECT_EQ(seen[0].hints, SKCacheHints::kImageInfo);
  SKImageInfoPtr rec;
  ASSERT_TRUE(cache->FindImageInfo(string_key(files[0]), rec, false));
  EXPECT_TRUE(rec->infoRead);
  // The deep record is cached now: without force nothing is queued; with 0x04 nothing ever.
  cache->SuspendWorkers();
  cache->RequestImageInfo(string_key(files[0]), item, SKCacheHints::kImageInfo, false);
  cache->RequestImageInfo(string_key(files[1]), item, SKCacheHints::kCacheOnly, true);
  EXPECT_TRUE(cache->GetQueuedRequestKeys().empty());
  cache->RequestImageInfo(string_key(files[0]), item, SKCacheHints::kImageInfo, true);
  EXPECT_EQ(cache->GetQueuedRequestKeys().size(), 1u);
  cache->CancelRequests(files[0]);
  EXPECT_TRUE(cache->GetQueuedRequestKeys().empty());
  cache->ResumeWorkers();
}

TEST_F(SKCacheWithFilesTest, FailedDeepReadBelongsToItsRecordAndIsNotQueuedAgain) {
  // Typed by its header, refused by the deep read.
  const std::string whole = sktest::ReadFile(files[0]);
  std::filesystem::resize_file(files[0], 2000);
  const string_key key(files[0]);
  SKCache::ItemRef item;
  SKImageInfoPtr rec;
  int failed = 0;
  cache->RequestImageInfo(key, item, SKCacheHints::kImageInfo, false);
  ASSERT_TRUE(cachetest::WaitFor(*cache, [&] {
    if (!cache->FindImageInfo(key, rec, false)) return false;
    failed = cache->FailedImageInfoStatus(key, rec.get());
    return failed != 0;
  }));
  EXPECT_FALSE(rec->infoRead);
  EXPECT_EQ(cache->FailedImageInfoStatus(key, nullptr), 0);
  EXPECT_EQ(cache->FailedImageInfoStatus(string_key(files[1]), rec.get()), 0);
  // Not read again on every redraw; a forced request still is.
  cache->SuspendWorkers();
  cache->RequestImageInfo(key, item, SKCacheHints::kImageInfo, false);
  EXPECT_TRUE(cache->GetQueuedRequestKeys().empty());
  cache->ResumeWorkers();
  // A new record of the path (the file changed) starts without the failure.
  cache->RemoveImageInfo(key);
  rec.reset();
  sktest::WriteFile(files[0], whole);
  ASSERT_TRUE(cache->LoadImageInfo(key, rec, false));
  EXPECT_EQ(cache->FailedImageInfoStatus(key, rec.get()), 0);
  cache->RequestImageInfo(key, item, SKCacheHints::kImageInfo, false);
  ASSERT_TRUE(cachetest::WaitFor(*cache, [&] { return cache->FindImageInfo(key, rec, false) && rec->infoRead; }));
  EXPECT_EQ(cache->FailedImageInfoStatus(key, rec.get()), 0);
}

namespace {

// Documents whose cells are the test's files; viewers and precachers hand out what
// the test sets, and the cell's bitmap goes through the cache as an item record would.
class FakeDocuments : public SKCacheDocuments {
 public:
  FakeDocuments(SKCache& cache, const std::vector<std::string>& files) : m_cache(cache), m_files(files) {}
  void GetDocuments(std::vector<DocumentHandle*>& out) override { out = {Doc()}; }
  void QueryNeededDocumentItems(DocumentHandle*, std::vector<DocumentItem>& out) override {
    out.insert(out.end(), needed.begin(), needed.end());
  }
  void QueryPrecachedDocumentItems(DocumentHandle*, std::vector<DocumentItem>& out) override {
    // A thumbnail grid hands over the next ten cells each time.
    for (int i = 0; i < 10 && m_nextPrecache < m_files.size(); ++i, ++m_nextPrecache) {
      DocumentItem item;
      item.document = Doc();
      item.cell = static_cast<uint32_t>(m_nextPrecache);
      item.priority = 0xFF000000u + item.cell;
      item.size = 128;
      out.push_back(item);
    }
  }
  bool CachedImageAt(DocumentHandle*, uint32_t cell, std::string& folder, std::string& pathKey) override {
    if (cell >= m_files.size()) return false;
    pathKey = m_files[cell];
    folder = pathKey.substr(0, pathKey.rfind('/') + 1);
    return true;
  }
  KIVBitmapBasePtr ItemThumbnailBitmap(KIVPrefs*, DocumentHandle*, uint32_t cell, int32_t size, uint8_t hints,
                                       uint32_t profile) override {
    return Ask(cell, size, hints, profile, 0);
  }
  KIVBitmapBasePtr ItemPreviewBitmap(KIVPrefs*, DocumentHandle*, uint32_t cell, int32_t size, uint8_t hints,
                                     uint32_t profile) override {
    return Ask(cell, size, hints, profile, 1);
  }
  static DocumentHandle* Doc() { return reinterpret_cast<DocumentHandle*>(0x1000); }

  std::vector<DocumentItem> needed;

 private:
  KIVBitmapBasePtr Ask(uint32_t cell, int32_t size, uint8_t hints, uint32_t profile, int kind) {
    const std::string& path = m_files.at(cell);
    SKImageInfoPtr rec;
    m_cache.LoadImageInfo(string_key(path), rec, false);
    SKCache::RenderSpec renderSpec = RenderSpecFor(path, size, hints);
    renderSpec.displayProfileID = profile;
    SKCache::ItemRef item;
    item.cell = cell;
    return m_cache.GetBitmap(renderSpec, kind, cachetest::Info(path), item);
  }
  SKCache& m_cache;
  std::vector<std::string> m_files;
  size_t m_nextPrecache = 0;
};

DocumentItem Item(uint32_t cell, uint32_t priority, bool thumbnail = true, bool primary = true) {
  DocumentItem item;
  item.document = FakeDocuments::Doc();
  item.cell = cell;
  item.priority = priority;
  item.size = thumbnail ? 128 : 1024;
  item.thumbnail = thumbnail;
  item.primary = primary;
  return item;
}

}  // namespace

TEST_F(SKCacheWithFilesTest, NeededItemsRunVisibleFirstAndReplaceThePreviousPass) {
  FakeDocuments documents(*cache, files);
  SKCacheSetDocuments(&documents);
  cache->SuspendWorkers();
  // Handed over in no particular order: other window's cells, key window's cells, the preview.
  documents.needed = {Item(5, 0x04000001), Item(1, 0x03000001), Item(4, 0x04000000),
                      Item(0, 0x03000000), Item(9, 0x02000000, false)};
  cache->QueryNeededItems();
  const std::vector<std::string> first = cache->GetQueuedRequestKeys();
  EXPECT_EQ(Paths(first), (std::vector<std::string>{files[9], files[0], files[1], files[4], files[5]}));
  EXPECT_EQ(first[0], files[9] + "|1|1024");
  // The visible items count against the budget's floor.
  EXPECT_GE(cache->GetMemoryLimit(), cache->GetBitmapMemorySize(1024, 1024) + 4 * cache->GetBitmapMemorySize(128, 128));

  // The next pass drops what the last one queued before queueing its own.
  documents.needed = {Item(2, 0x03000000)};
  cache->QueryNeededItems();
  EXPECT_EQ(Paths(cache->GetQueuedRequestKeys()), (std::vector<std::string>{files[2]}));

  // With the pump disabled neither pass asks, but a view's own request still queues.
  cache->DisablePrecaching();
  documents.needed = {Item(3, 0x03000000)};
  cache->QueryNeededItems();
  EXPECT_EQ(Paths(cache->GetQueuedRequestKeys()), (std::vector<std::string>{files[2]}));
  documents.ItemThumbnailBitmap(nullptr, FakeDocuments::Doc(), 3, 128, 0, 0);
  EXPECT_EQ(cache->GetQueuedRequestKeys().size(), 2u);
  cache->EnablePrecaching();
  cache->ResumeWorkers();
  SKCacheSetDocuments(nullptr);
}

TEST_F(SKCacheWithFilesTest, PrecacheRunsInPassesOfTenOnlyWhenTheQueueIsEmpty) {
  FakeDocuments documents(*cache, files);
  SKCacheSetDocuments(&documents);
  cache->SuspendWorkers();
  cache->QueryPrecacheItems();
  std::vector<std::string> keys = cache->GetQueuedRequestKeys();
  ASSERT_EQ(keys.size(), 10u);
  // Smallest priority first within the precache class.
  EXPECT_EQ(Paths(keys).front(), files[0]);
  EXPECT_EQ(Paths(keys).back(), files[9]);
  // Not while anything waits.
  cache->QueryPrecacheItems();
  EXPECT_EQ(cache->GetQueuedRequestKeys().size(), 10u);
  // A visible request goes ahead of the precache class.
  documents.ItemThumbnailBitmap(nullptr, FakeDocuments::Doc(), 20, 128, 0, 0);
  EXPECT_EQ(Paths(cache->GetQueuedRequestKeys()).front(), files[20]);
  cache->ResumeWorkers();
  ASSERT_TRUE(cachetest::WaitFor(*cache, [&] { return cache->GetQueuedRequestKeys().empty(); }));
  cache->SuspendWorkers();
  cache->QueryPrecacheItems();
  keys = cache->GetQueuedRequestKeys();
  ASSERT_EQ(keys.size(), 10u);
  EXPECT_EQ(Paths(keys).front(), files[10]);
  cache->ResumeWorkers();
  SKCacheSetDocuments(nullptr);
}

// Requests queued in a pass wake no worker until the pass ends (the pass holds the
// lock meanwhile, as the sheets' passes do); then every worker that may run is woken,
// and all of them are served, with the pass's own order: the last queued first.
TEST_F(SKCacheWithFilesTest, RequestsQueuedInAPassAreServedOnceItEnds) {
  std::vector<std::string> keys;
  {
    SKCache::QueueingPass pass(*cache);
    std::lock_guard<std::recursive_mutex> hold(cache->GetMutex());
    for (size_t i = 0; i < 12; ++i) {
      SKCache::ItemRef item;
      item.cell = static_cast<uint32_t>(i);
      cache->RequestImageInfo(string_key(files[i]), item, SKCacheHints::kImageInfo, true);
    }
    keys = cache->GetQueuedRequestKeys();
    ASSERT_EQ(keys.size(), 12u);
    EXPECT_NE(keys.front().find(files[11]), std::string::npos) << keys.front();
  }
  std::set<uint32_t> served;
  std::vector<SKCache::FinishedRequest> seen;
  ASSERT_TRUE(cachetest::WaitFor(*cache, [&] {
    for (const SKCache::FinishedRequest& f : seen) served.insert(f.cell);
    seen.clear();
    return served.size() == 12;
  }, &seen)) << served.size() << " of 12 served: a wake was lost";
  // Nested passes: the wakes come when the outer one ends.
  {
    SKCache::QueueingPass outer(*cache);
    {
      SKCache::QueueingPass inner(*cache);
      std::lock_guard<std::recursive_mutex> hold(cache->GetMutex());
      SKCache::ItemRef item;
      item.cell = 40;
      cache->RequestImageInfo(string_key(files[20]), item, SKCacheHints::kImageInfo, true);
    }
    std::lock_guard<std::recursive_mutex> hold(cache->GetMutex());
    SKCache::ItemRef item;
    item.cell = 41;
    cache->RequestImageInfo(string_key(files[21]), item, SKCacheHints::kImageInfo, true);
  }
  served.clear();
  ASSERT_TRUE(cachetest::WaitFor(*cache, [&] {
    for (const SKCache::FinishedRequest& f : seen) served.insert(f.cell);
    seen.clear();
    return served.count(40) && served.count(41);
  }, &seen));
}

namespace {

bool RecordRead(SKCache& cache, const std::string& path) {
  SKImageInfoPtr rec;
  return cache.FindImageInfo(string_key(path), rec, false) && rec && rec->infoRead;
}

SKCache::FolderPrefetch PrefetchOf(const std::string& anyFile, size_t count,
                                   std::function<bool(const std::string&)> shown = {}) {
  SKCache::FolderPrefetch prefetch;
  prefetch.folder = PathUtils::GetParentPath(anyFile);
  prefetch.count = count;
  prefetch.shown = shown ? std::move(shown) : [](const std::string& name) { return name[0] != '.'; };
  prefetch.before = [](const std::string& a, const std::string& b) { return a < b; };
  return prefetch;
}

}  // namespace

// A prefetch reads the first records of the folder by the order given, of the names
// kept, and nothing else; it runs under a pause that lets it (a sheet opening the
// folder) while the sheets' own requests wait, and no prefetch work runs under any
// other pause.
TEST_F(SKCacheWithFilesTest, APrefetchReadsTheFirstRecordsByNameUnderAPauseThatLetsIt) {
  const std::string folder = PathUtils::GetParentPath(files[0]);
  sktest::WriteFile(folder + ".hidden.jpg", sktest::ReadFile(files[0]));
  cache->SuspendWorkers(true);
  SKCache::ItemRef item;
  item.cell = 3;
  cache->RequestImageInfo(string_key(files[23]), item, SKCacheHints::kImageInfo, true);
  cache->PrefetchFolder(PrefetchOf(files[0], 5));
  // img0, img1, img10, img11, img12 by that order.
  const std::vector<std::string> first = {files[0], files[1], files[10], files[11], files[12]};
  ASSERT_TRUE(cachetest::WaitFor(*cache, [&] {
    return std::all_of(first.begin(), first.end(), [&](const std::string& p) { return RecordRead(*cache, p); });
  })) << "the prefetch did not run under the pause that lets it";
  EXPECT_FALSE(RecordRead(*cache, files[2]));
  EXPECT_FALSE(RecordRead(*cache, folder + ".hidden.jpg"));
  EXPECT_FALSE(RecordRead(*cache, files[23])) << "a sheet's request ran during the pause";
  EXPECT_EQ(cache->GetQueuedRequestKeys().size(), 1u);

  // A second, ordinary pause holds the prefetches too.
  cache->SuspendWorkers();
  cache->PrefetchFolder(PrefetchOf(files[0], 1, [](const std::string& name) { return name == "img2.jpg"; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // time for a wrongly running worker
  EXPECT_FALSE(RecordRead(*cache, files[2])) << "prefetch work ran under a pause that holds it";
  cache->ResumeWorkers();
  ASSERT_TRUE(cachetest::WaitFor(*cache, [&] { return RecordRead(*cache, files[2]); }));
  EXPECT_FALSE(RecordRead(*cache, files[23]));
  cache->ResumeWorkers(true);
  ASSERT_TRUE(cachetest::WaitFor(*cache, [&] { return RecordRead(*cache, files[23]); }));
}

// Cancelling a folder's requests takes with it the folder's prefetch that no worker
// has taken yet, so nothing of the folder is asked for after; cancelling one file's
// leaves it. Whether it ran is told by its name test, asked for every name it reads.
TEST_F(SKCacheWithFilesTest, CancellingAFoldersRequestsDropsItsWaitingPrefetch) {
  const std::string folder = PathUtils::GetParentPath(files[0]);
  const struct {
    const char* what;
    std::string prefix;
    bool runs;
  } cases[] = {{"the folder", folder, false}, {"one of its files", files[3], true}};
  uint32_t cell = 50;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto looked = std::make_shared<std::atomic<int>>(0);
    cache->SuspendWorkers();
    cache->PrefetchFolder(PrefetchOf(files[0], 1, [looked](const std::string& name) {
      ++*looked;
      return name == "img0.jpg";
    }));
    cache->CancelRequests(c.prefix);
    // A worker takes a waiting prefetch before any request: once this one is taken
    // and the workers are paused again, a prefetch that was left has run.
    SKCache::ItemRef item;
    item.cell = ++cell;
    cache->RequestImageInfo(string_key(files[23]), item, SKCacheHints::kImageInfo, true);
    cache->ResumeWorkers();
    std::vector<SKCache::FinishedRequest> seen;
    ASSERT_TRUE(cachetest::WaitFor(*cache, [&] {
      return std::any_of(seen.begin(), seen.end(), [&](const SKCache::FinishedRequest& f) { return f.cell == cell; });
    }, &seen));
    cache->SuspendWorkers();
    EXPECT_EQ(*looked > 0, c.runs) << *looked;
    cache->ResumeWorkers();
  }
}

// New items have the records held for their paths checked against their files again;
// other records are left alone.
TEST_F(SKCacheWithFilesTest, NewItemsHaveTheRecordsHeldForThemCheckedAgain) {
  SKCache::ItemRef item;
  for (int i : {4, 6}) cache->RequestImageInfo(string_key(files[i]), item, SKCacheHints::kImageInfo, true);
  ASSERT_TRUE(cachetest::WaitFor(*cache, [&] { return RecordRead(*cache, files[4]) && RecordRead(*cache, files[6]); }));
  cache->SuspendWorkers();
  auto checkedAt = [&](int i) {
    SKImageInfoPtr rec;
    EXPECT_TRUE(cache->FindImageInfo(string_key(files[i]), rec, false) && rec);
    return rec ? KIVGetLocalImageInfo(rec.get())->lastCheckTime : -1;
  };
  for (int i : {4, 6}) {
    SKImageInfoPtr rec;
    ASSERT_TRUE(cache->FindImageInfo(string_key(files[i]), rec, false));
    KIVGetLocalImageInfo(rec.get())->lastCheckTime = 12345;
  }
  cache->ResetRecordsOfNewItems({string_key(files[4]), string_key(files[5])});
  EXPECT_EQ(checkedAt(4), 0);
  EXPECT_EQ(checkedAt(6), 12345);
  SKImageInfoPtr none;
  EXPECT_FALSE(cache->FindImageInfo(string_key(files[5]), none, false)) << "a record was made for an item";
  cache->ResumeWorkers();
}
