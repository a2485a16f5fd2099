// Keys of the image cache, its image-info cache and the memory store with its budget.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <set>
#include <thread>
#include <vector>

#include "Cache/SKCacheBitmapStore.h"
#include "Cache/retain_mru_cache.h"
#include "CacheTestUtil.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImageInfoBytes.h"
#include "KIV/KIVMacBitmap.h"
#include "Metadata/IPTCRec.h"

using cachetest::RenderSpecFor;

namespace {

const std::string kX(32, 'x');

DiskUtils::FileInfo VersionInfo(int64_t size, int64_t time) {
  DiskUtils::FileInfo info;
  info.dataSize = size;
  info.modificationTime = time;
  return info;
}

}  // namespace

TEST(SKCacheKeys, MemoryAndRequestKeys) {
  SKCache::RenderSpec plain = RenderSpecFor("/p/a.jpg", 256, 0, 1);
  plain.displayProfileID = 0x3e8;
  SKCache::RenderSpec managed = plain;
  managed.sourceProfileID = "0123456789abcdef0123456789abcdef";
  managed.sharpen = true;
  managed.hints = SKCacheHints::kHighQuality;
  const DiskUtils::FileInfo v = VersionInfo(0x1234567890LL, 0x5f000000);
  struct Row {
    const SKCache::RenderSpec* renderSpec;
    int kind, level;
    std::string key;
  } rows[] = {
      {&plain, 0, 0, "34567890|5f000000|/p/a.jpg|t"},
      {&plain, 1, 1, "34567890|5f000000|/p/a.jpg|p|" + kX + "|3e8|0"},
      {&plain, 0, 3, "34567890|5f000000|/p/a.jpg|t|" + kX + "|3e8|0|0256|d|1"},
      {&managed, 1, 1, "34567890|5f000000|/p/a.jpg|p|0123456789abcdef0123456789abcdef|3e8|1"},
      {&managed, 1, 2, "34567890|5f000000|/p/a.jpg|p|" + kX + "|3e8|0"},
      {&managed, 1, 3, "34567890|5f000000|/p/a.jpg|p|0123456789abcdef0123456789abcdef|3e8|1|0256|h|1"},
      // The embedded thumbnail's key ignores profile, sharpening and quality.
      {&managed, 0, 4, "34567890|5f000000|/p/a.jpg|t|" + kX + "|3e8|0|EXIF|d|1"},
  };
  for (const Row& row : rows) {
    const string_key key = SKCache::MakeMemoryKey(*row.renderSpec, row.kind, v, row.level);
    EXPECT_EQ(key.text, row.key) << "level " << row.level;
    EXPECT_EQ(key.hash, string_key::Hash(row.key));
  }
  // Without a source profile and sharpening, the level-1 and level-2 prefixes agree.
  EXPECT_EQ(SKCache::MakeMemoryKey(plain, 0, v, 1), SKCache::MakeMemoryKey(plain, 0, v, 2));
  // A rewritten file gets new keys.
  EXPECT_NE(SKCache::MakeMemoryKey(plain, 0, v, 3), SKCache::MakeMemoryKey(plain, 0, VersionInfo(0x1234567890LL, 0x5f000001), 3));
  EXPECT_EQ(SKCache::MakeRequestKey(plain, 1).text, "/p/a.jpg|1|0256");
  EXPECT_EQ(SKCache::MakeRequestKey(RenderSpecFor("/p/a.jpg", 0), 3).text, "/p/a.jpg|3|0000");
}

using Elem = retain_mru_cache_rc_ptr_wrapper<string_key, std::shared_ptr<int>>;

TEST(SKCacheKeys, RetainMRUKeepsHeldRecordsAndEvictsOldestUnheld) {
  retain_mru_cache<Elem> cache(3);
  std::shared_ptr<int> held = std::make_shared<int>(0);
  cache.InsertOrReplace(string_key("held"), Elem(held));
  for (int i = 1; i <= 5; ++i) cache.InsertOrReplace(string_key("k" + std::to_string(i)), Elem(std::make_shared<int>(i)));
  cache.ReleaseUnreferenced();
  // The held record stays retained however many others came; the recency part
  // kept only the three most recently inserted.
  EXPECT_TRUE(cache.IsRetained(string_key("held")));
  EXPECT_EQ(cache.RecentKeys(), (std::vector<std::string>{"k5", "k4", "k3"}));
  EXPECT_EQ(cache.Get(string_key("k1")), nullptr);
  // Once let go, the next insert moves it to the front of the recency part.
  held.reset();
  cache.InsertOrReplace(string_key("k6"), Elem(std::make_shared<int>(6)));
  EXPECT_FALSE(cache.IsRetained(string_key("held")));
  EXPECT_EQ(cache.RecentKeys().front(), "held");
  // A get first releases k6 (only the cache holds it), which pushes k4 out, then
  // moves the entry it finds back into the retained map.
  EXPECT_EQ(cache.Get(string_key("k4")), nullptr);
  Elem* got = cache.Get(string_key("k5"));
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(*got->ptr, 5);
  EXPECT_TRUE(cache.IsRetained(string_key("k5")));
  EXPECT_FALSE(cache.IsRecent(string_key("k5")));
}

TEST(SKCacheKeys, RetainMRUSumsTheChargesOfWhatItHolds) {
  retain_mru_cache<Elem> cache(2);
  auto charged = [](std::shared_ptr<int> p, size_t bytes) {
    Elem e(std::move(p));
    e.charge = bytes;
    return e;
  };
  std::shared_ptr<int> held = std::make_shared<int>(0);
  cache.InsertOrReplace(string_key("held"), charged(held, 1000));
  cache.InsertOrReplace(string_key("a"), charged(std::make_shared<int>(1), 10));
  EXPECT_EQ(cache.Charged(), 1010u);
  // A replacement counts the new charge only.
  cache.InsertOrReplace(string_key("a"), charged(std::make_shared<int>(1), 20));
  EXPECT_EQ(cache.Charged(), 1020u);
  // Moving between the parts keeps the sum; leaving the recency part takes it off.
  cache.InsertOrReplace(string_key("b"), charged(std::make_shared<int>(2), 300));
  cache.InsertOrReplace(string_key("c"), charged(std::make_shared<int>(3), 4000));
  cache.ReleaseUnreferenced();
  EXPECT_EQ(cache.RecentKeys(), (std::vector<std::string>{"c", "b"}));  // "a" pushed out
  EXPECT_EQ(cache.Charged(), 5300u);
  ASSERT_NE(cache.Get(string_key("b")), nullptr);
  EXPECT_TRUE(cache.IsRetained(string_key("b")));
  EXPECT_EQ(cache.Charged(), 5300u);
  // A charge set later replaces the one the element came with, in either part.
  EXPECT_TRUE(cache.SetCharge(string_key("held"), 50));
  EXPECT_TRUE(cache.SetCharge(string_key("c"), 5));
  EXPECT_FALSE(cache.SetCharge(string_key("a"), 7));
  EXPECT_EQ(cache.Charged(), 355u);
  ASSERT_NE(cache.Peek(string_key("c")), nullptr);
  EXPECT_TRUE(cache.IsRecent(string_key("c")));  // a peek moves nothing
  cache.Remove(string_key("held"));
  cache.Remove(string_key("b"));
  cache.Remove(string_key("c"));
  EXPECT_EQ(cache.Charged(), 0u);
}

class SKCacheImageInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files = cachetest::CopyCameraFile(cachetest::kCameraJPEG, 2);
    if (files.empty()) SK_MISSING_TESTDATA();
    ASSERT_EQ(KIVInit(), 0);
    cache = std::make_unique<SKCache>(1);
  }
  std::vector<std::string> files;
  std::unique_ptr<SKCache> cache;
};

TEST_F(SKCacheImageInfoTest, LoadFindRenameRemove) {
  const string_key a(files[0]), b(files[1]);
  SKImageInfoPtr rec, again;
  EXPECT_FALSE(cache->FindImageInfo(a, rec, false));
  ASSERT_TRUE(cache->LoadImageInfo(a, rec, true));
  ASSERT_TRUE(rec);
  EXPECT_NE(rec->accessTime, 0);
  ASSERT_TRUE(cache->FindImageInfo(a, again, true));
  EXPECT_EQ(again.get(), rec.get());
  EXPECT_EQ(cache->GetImageInfoCount(), 1u);

  // A file that cannot be typed is not cached.
  SKImageInfoPtr none;
  EXPECT_FALSE(cache->LoadImageInfo(string_key(files[0] + ".missing"), none, false));
  EXPECT_FALSE(none);
  EXPECT_EQ(cache->GetImageInfoCount(), 1u);

  cache->RenameImageInfo(a, a);
  cache->RenameImageInfo(string_key("/nowhere.jpg"), b);
  EXPECT_TRUE(cache->FindImageInfo(a, again, false));
  EXPECT_FALSE(cache->FindImageInfo(b, again, false));
  cache->RenameImageInfo(a, b);
  EXPECT_FALSE(cache->FindImageInfo(a, again, false));
  ASSERT_TRUE(cache->FindImageInfo(b, again, false));
  EXPECT_EQ(again.get(), rec.get());
  cache->RemoveImageInfo(b);
  EXPECT_FALSE(cache->FindImageInfo(b, again, false));
  EXPECT_EQ(cache->GetImageInfoCount(), 0u);
}

TEST_F(SKCacheImageInfoTest, StaleRecordIsDroppedOnlyWithTheCheck) {
  const string_key a(files[0]);
  SKImageInfoPtr rec;
  ASSERT_TRUE(cache->LoadImageInfo(a, rec, false));
  struct utimbuf times{1000000000, 1000000000};
  ASSERT_EQ(utime(files[0].c_str(), &times), 0);
  SKImageInfoPtr found;
  EXPECT_TRUE(cache->FindImageInfo(a, found, false));
  EXPECT_EQ(found.get(), rec.get());
  EXPECT_FALSE(cache->FindImageInfo(a, found, true));
  EXPECT_FALSE(found);
  // The next load reads the file again.
  ASSERT_TRUE(cache->LoadImageInfo(a, found, true));
  EXPECT_NE(found.get(), rec.get());
}

TEST_F(SKCacheImageInfoTest, ThreadsLoadingOneFileShareOneRecord) {
  const string_key a(files[0]);
  constexpr int kThreads = 8;
  std::vector<SKImageInfoPtr> got(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back([&, i] { cache->LoadImageInfo(a, got[i], false); });
  for (auto& t : threads) t.join();
  std::set<KIVImageInfoRec*> distinct;
  for (const auto& rec : got) distinct.insert(rec.get());
  EXPECT_EQ(distinct.size(), 1u);
  EXPECT_NE(*distinct.begin(), nullptr);
  EXPECT_EQ(cache->GetImageInfoCount(), 1u);
}

TEST(SKCacheBudget, LimitFollowsTotalRecordsVisibleAndClients) {
  SKCacheMemoryBudget budget;
  budget.SetTotal(2048);
  EXPECT_EQ(budget.total, 1073741824u);
  budget.SetTotal(256);
  EXPECT_EQ(budget.total, 268435456u);
  EXPECT_EQ(budget.ComputeLimit(100), 268435456u - 268400u);

  budget.SetTotal(8);
  EXPECT_EQ(budget.ComputeLimit(1000), 8388608u);  // the floor, not 8 MiB less the records
  budget.SetTotal(16);
  budget.visibleBytes = 20u << 20;
  EXPECT_EQ(budget.ComputeLimit(0), 20u << 20);
  budget.visibleBytes = 0;

  budget.SetClient("zoomed_cell_reserve", 30 << 20);
  budget.SetClient("zoomed_cell_reserve", 40 << 20);
  EXPECT_EQ(budget.clientBytes, 40 << 20);
  EXPECT_EQ(budget.ComputeLimit(0), 40u << 20);
  budget.SetClient("zoomed_cell_reserve", 0);
  EXPECT_TRUE(budget.clients.empty());
  EXPECT_EQ(budget.clientBytes, 0);
}

// What the process holds beside the store counts against the total like the
// records (which are part of it): the larger of the two is left out of the store.
TEST(SKCacheBudget, WhatIsHeldBesideTheStoreIsLeftOutOfIt) {
  SKCacheMemoryBudget budget;
  budget.SetTotal(256);
  const struct {
    uint64_t records, beside;
    uint32_t limit;
  } cases[] = {
      {0, 0, 256u << 20},
      {1u << 20, 0, 255u << 20},
      {1u << 20, 70u << 20, 186u << 20},  // the records are inside what is held
      {90u << 20, 70u << 20, 166u << 20},
      {0, 300u << 20, 8388608u},          // never below the least limit
  };
  for (const auto& c : cases) {
    budget.besideStoreBytes = c.beside;
    EXPECT_EQ(budget.ComputeLimitForRecordBytes(c.records), c.limit) << c.records << " " << c.beside;
  }
}

// The program's cache counts the resident set the kernel reports: memory touched
// shows in it.
TEST(SKCacheBudget, ResidentBytesFollowTouchedMemory) {
  const uint64_t before = SKCache::ProcessResidentBytes();
  EXPECT_GT(before, 1u << 20);
  std::vector<char> touched(64u << 20);
  for (size_t i = 0; i < touched.size(); i += 4096) touched[i] = 1;
  EXPECT_GE(SKCache::ProcessResidentBytes(), before + (48u << 20));
  EXPECT_EQ(touched[4096], 1);
}

TEST(SKCacheBudget, CacheAppliesBudgetToItsStore) {
  SKCache cache(1);
  EXPECT_EQ(cache.GetMemoryLimit(), 8388608u);
  cache.SetMemoryCacheSize(64);
  EXPECT_EQ(cache.GetTotalMemoryBudget(), 64u << 20);
  EXPECT_EQ(cache.GetMemoryLimit(), 64u << 20);
  cache.SetClientMemoryUse("zoomed_cell_reserve", 100 << 20);
  EXPECT_EQ(cache.GetMemoryLimit(), 100u << 20);
  cache.SetClientMemoryUse("zoomed_cell_reserve", 0);
  EXPECT_EQ(cache.GetMemoryLimit(), 64u << 20);
  KIVMacBitmap probe(100, 50, 32, 0);
  EXPECT_EQ(cache.GetBitmapMemorySize(100, 50), probe.GetMemorySize());
}

namespace {

SKCache::BitmapEntry EntryOf(int32_t side, uint8_t flags = 0) {
  SKCache::BitmapEntry entry;
  entry.bitmap = std::make_shared<KIVMacBitmap>(side, side, 32, 0);
  entry.flags = flags;
  return entry;
}

}  // namespace

TEST(SKCacheBitmapStore, EvictsLeastRecentlyUsedFirst) {
  SKCacheBitmapStore store;
  const uint32_t one = SKCacheBitmapStore::MemorySize(EntryOf(100));
  store.limit = 3 * one;
  store.Insert("a", EntryOf(100));
  store.Insert("b", EntryOf(100));
  store.Insert("c", EntryOf(100));
  store.Use("a");
  store.Insert("d", EntryOf(100));  // b is the least recently used
  EXPECT_EQ(store.KeysByRecency(), (std::vector<std::string>{"d", "a", "c"}));
  EXPECT_EQ(store.inUse, 3 * one);
  // Replacing a key does not count it twice.
  store.Insert("a", EntryOf(100));
  EXPECT_EQ(store.inUse, 3 * one);
  EXPECT_EQ(store.KeysWithPrefix("c"), (std::vector<std::string>{"c"}));
  // A bitmap bigger than the limit empties the store and is kept alone.
  store.Insert("huge", EntryOf(400));
  EXPECT_EQ(store.KeysByRecency(), (std::vector<std::string>{"huge"}));
  store.Remove("huge");
  EXPECT_EQ(store.inUse, 0u);
}

TEST(SKCacheBitmapStore, HeldBitmapOutlivesEviction) {
  SKCacheBitmapStore store;
  SKCache::BitmapEntry entry = EntryOf(64);
  KIVBitmapBasePtr viewer = entry.bitmap;
  store.limit = 1 << 20;
  store.Insert("a", std::move(entry));
  store.limit = 0;
  store.Evict(0);
  EXPECT_EQ(store.Count(), 0u);
  EXPECT_EQ(viewer->width, 64);
}

TEST_F(SKCacheImageInfoTest, TheBudgetCountsWhatARecordHolds) {
  const string_key a(files[0]);
  cache->SetMemoryCacheSize(64);
  constexpr uint32_t kTotal = 64u << 20;
  SKImageInfoPtr rec;
  ASSERT_TRUE(cache->LoadImageInfo(a, rec, false));
  // A shallow record counts at least the least charge.
  const size_t shallow = cache->GetImageInfoCharge();
  EXPECT_GE(shallow, size_t(SKCacheMemoryBudget::kBytesPerImageInfo));
  EXPECT_GE(shallow, KIVImageInfoHeapBytes(rec.get()));
  EXPECT_EQ(cache->GetMemoryLimit(), kTotal - shallow);
  const size_t shallowHeld = KIVImageInfoHeapBytes(rec.get());

  // The deep read adds the IPTC record and the texts; the charge follows it.
  ASSERT_EQ(KIVGetImageInfo(&cache->GetKIVPrefs(), rec.get(), 1), 0);
  ASSERT_NE(rec->iptc, nullptr);
  cache->ChargeImageInfo(a);
  const size_t deep = cache->GetImageInfoCharge();
  EXPECT_GE(deep, shallowHeld + sizeof(IPTCRec));
  EXPECT_GE(deep, KIVImageInfoHeapBytes(rec.get()));
  EXPECT_LT(deep, KIVImageInfoHeapBytes(rec.get()) + 1024);  // the entry and its key, no more
  EXPECT_EQ(cache->GetMemoryLimit(), kTotal - deep);

  // A short text lives in its string and adds nothing; a long one is counted.
  const size_t before = KIVImageInfoHeapBytes(rec.get());
  rec->camera.colorMode = "Std";
  EXPECT_EQ(KIVImageInfoHeapBytes(rec.get()), before);
  rec->camera.lensModel.assign(40, 'l');
  EXPECT_GE(KIVImageInfoHeapBytes(rec.get()), before + 41);
  rec->iptc->caption.assign(100000, 'c');
  cache->ChargeImageInfo(a);
  EXPECT_GE(cache->GetImageInfoCharge(), deep + 100000);
  EXPECT_EQ(cache->GetMemoryLimit(), kTotal - cache->GetImageInfoCharge());

  // A record the cache lets go of no longer counts.
  rec.reset();
  cache->RemoveImageInfo(a);
  EXPECT_EQ(cache->GetImageInfoCharge(), 0u);
  cache->SetMemoryCacheSize(64);
  EXPECT_EQ(cache->GetMemoryLimit(), kTotal);
}
