// The loading strategy on real camera files, its out-of-memory retries, shutdown
// with work in flight and many threads asking at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include "CacheTestUtil.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIVBitmapLoaders.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVThumbnails.h"

using cachetest::Info;
using cachetest::RenderSpecFor;

// Fontconfig keeps its caches until exit (error tiles draw text); only real leaks should be reported.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

class SKCacheLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files = cachetest::CopyCameraFile(cachetest::kCameraJPEG, 4);
    if (files.empty()) SK_MISSING_TESTDATA();
    ASSERT_EQ(KIVInit(), 0);
    cache = std::make_unique<SKCache>(2);
  }

  // Asks until the exact rendering is stored; the stored entry, or false on a hang.
  bool Render(const SKCache::RenderSpec& renderSpec, int kind, SKCache::BitmapEntry& entry) {
    const std::string path = renderSpec.pathKey.text;
    SKImageInfoPtr rec;
    cache->LoadImageInfo(renderSpec.pathKey, rec, false);
    const string_key exact = SKCache::MakeMemoryKey(renderSpec, kind, Info(path), 3);
    return cachetest::WaitFor(*cache, [&] {
      if (cache->GetStoredEntry(exact, entry)) return true;
      cache->GetBitmap(renderSpec, kind, Info(path), SKCache::ItemRef());
      return false;
    });
  }

  std::vector<std::string> files;
  std::unique_ptr<SKCache> cache;
};

}  // namespace

// A cache that counts the process's memory measures what is held beside its store
// before it stores a bitmap and leaves room for the most it has seen while busy, so
// the process stays within the budget the user set; once the workers have been idle
// the room follows what is held then (one large decode does not pin the store small).
TEST_F(SKCacheLoadingTest, TheStoreLeavesRoomForWhatIsHeldBesideIt) {
  std::atomic<uint64_t> beside{0};
  std::atomic<int> measured{0};
  SKCache* const c = cache.get();
  const auto reader = [&] {
    ++measured;
    return c->GetMemoryInUse() + beside.load();
  };
  cache->SetMemoryCacheSize(64);
  // Less held during a short lull (an info read, nothing stored): the room stays.
  auto readInfo = [&](const std::string& path, uint32_t cell) {
    SKCache::ItemRef item;
    item.cell = cell;
    cache->RequestImageInfo(string_key(path), item, SKCacheHints::kImageInfo, true);
    std::vector<SKCache::FinishedRequest> seen;
    return cachetest::WaitFor(*cache, [&] {
      return std::any_of(seen.begin(), seen.end(), [&](const auto& f) { return f.cell == cell; }) &&
             cache->GetQueuedRequestKeys().empty();
    }, &seen);
  };
  // Each phase: {idle seconds, held while rendering, held after the lull}.
  const struct {
    double idleSeconds;
    uint64_t rendering, lull, heldAfter;
  } phases[] = {{3600, 40u << 20, 5u << 20, 40u << 20}, {0, 50u << 20, 5u << 20, 5u << 20}};
  for (size_t i = 0; i < std::size(phases); ++i) {
    const auto& p = phases[i];
    cache->CountProcessMemory(reader, p.idleSeconds);
    beside = p.rendering;
    const int before = measured.load();
    SKCache::BitmapEntry entry;
    ASSERT_TRUE(Render(RenderSpecFor(files[i], 256), 0, entry)) << i;
    EXPECT_GT(measured.load(), before) << i;
    EXPECT_EQ(cache->GetHeldBesideStore(), p.rendering) << i;
    EXPECT_EQ(cache->GetMemoryLimit(), (64u << 20) - p.rendering) << i;
    EXPECT_LE(cache->GetMemoryInUse(), cache->GetMemoryLimit()) << i;
    beside = p.lull;
    ASSERT_TRUE(readInfo(files[2 + i], 9 + i)) << i;
    if (p.heldAfter != p.rendering)
      ASSERT_TRUE(cachetest::WaitFor(*cache, [&] { return cache->GetHeldBesideStore() == p.heldAfter; }))
          << i << ": " << cache->GetHeldBesideStore();
    EXPECT_EQ(cache->GetHeldBesideStore(), p.heldAfter) << i;
    EXPECT_EQ(cache->GetMemoryLimit(), (64u << 20) - std::max<uint64_t>(p.heldAfter, cache->GetImageInfoCharge())) << i;
  }
  cache->CountProcessMemory({});
  EXPECT_EQ(cache->GetHeldBesideStore(), 0u);
  EXPECT_EQ(cache->GetMemoryLimit(), (64u << 20) - cache->GetImageInfoCharge()) << "only the records count again";
}

// What is held beside the store may grow between two looks (a decode starts and
// ends between two stored bitmaps), unseen: the store leaves room for the most it
// grew so while the workers work, besides the most seen.
TEST_F(SKCacheLoadingTest, TheStoreLeavesRoomForWhatGrewBetweenTwoLooks) {
  std::atomic<uint64_t> beside{10u << 20};
  SKCache* const c = cache.get();
  cache->SetMemoryCacheSize(64);
  cache->CountProcessMemory([&] { return c->GetMemoryInUse() + beside.load(); }, 3600);
  const struct {
    uint64_t held;
    uint64_t mostSeen, roomLeft;
  } steps[] = {
      {10u << 20, 10u << 20, 54u << 20},  // the first look
      {14u << 20, 14u << 20, 46u << 20},  // grew 4 MiB unseen
      {12u << 20, 14u << 20, 46u << 20},  // less again: the room stays
      {15u << 20, 15u << 20, 45u << 20},  // grew 3 MiB: less than the most so far
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    beside = steps[i].held;
    SKCache::BitmapEntry entry;
    ASSERT_TRUE(Render(RenderSpecFor(files[i], 256), 0, entry)) << i;
    EXPECT_EQ(cache->GetHeldBesideStore(), steps[i].mostSeen) << i;
    EXPECT_EQ(cache->GetMemoryLimit(), steps[i].roomLeft) << i;
    EXPECT_LE(cache->GetMemoryInUse(), cache->GetMemoryLimit()) << i;
  }
  cache->CountProcessMemory({});
  EXPECT_EQ(cache->GetMemoryLimit(), (64u << 20) - cache->GetImageInfoCharge());
}

TEST_F(SKCacheLoadingTest, ThumbnailComesFromTheEmbeddedOneThenTheBestPreview) {
  const SKCache::RenderSpec renderSpec = RenderSpecFor(files[0], 160);
  SKImageInfoPtr rec;
  ASSERT_TRUE(cache->LoadImageInfo(renderSpec.pathKey, rec, false));
  // Nothing yet; the request is queued.
  EXPECT_FALSE(cache->GetBitmap(renderSpec, 0, Info(files[0]), SKCache::ItemRef()));
  const string_key embeddedKey = SKCache::MakeMemoryKey(renderSpec, 0, Info(files[0]), 4);
  SKCache::BitmapEntry embedded;
  ASSERT_TRUE(cachetest::WaitFor(*cache, [&] { return cache->GetStoredEntry(embeddedKey, embedded); }));
  EXPECT_EQ(embedded.flags, SKCacheEntryFlags::kFromEmbeddedThumbnail);
  EXPECT_TRUE(embedded.bitmap->flags & kKIVBitmapIsSRGB);
  EXPECT_FALSE(embedded.bitmap->flags & kKIVBitmapIsReduced);  // a better one follows
  EXPECT_EQ(std::max(embedded.bitmap->width, embedded.bitmap->height), 160);

  // The follow-up makes the thumbnail from the file's best preview.
  SKCache::BitmapEntry best;
  ASSERT_TRUE(Render(renderSpec, 0, best));
  EXPECT_EQ(best.flags & SKCacheEntryFlags::kFromEmbeddedThumbnail, 0);
  EXPECT_FALSE(best.bitmap->flags & kKIVBitmapIsSRGB);
  EXPECT_EQ(std::max(best.bitmap->width, best.bitmap->height), 160);
  // An exact hit returns at once and queues nothing.
  cache->SuspendWorkers();
  EXPECT_EQ(cache->GetBitmap(renderSpec, 0, Info(files[0]), SKCache::ItemRef()), best.bitmap);
  EXPECT_TRUE(cache->GetQueuedRequestKeys().empty());
  cache->ResumeWorkers();

  // A different rotation is made from the stored rendering, turned.
  SKCache::RenderSpec turned = renderSpec;
  turned.rotation = 1;
  SKCache::BitmapEntry quarter;
  ASSERT_TRUE(Render(turned, 0, quarter));
  EXPECT_EQ(quarter.bitmap->width, best.bitmap->height);
  EXPECT_EQ(quarter.bitmap->height, best.bitmap->width);
  EXPECT_EQ(quarter.rotation, 1);
}

// A raw whose thumbnail is made as its rendering is (a CRW's one JPEG) gets no
// stand-in first: the same decode twice; a JPEG with a small thumbnail still does.
TEST_F(SKCacheLoadingTest, NoStandInWhereTheThumbnailIsTheRendering) {
  struct Case {
    const char* file;
    const char* extension;
    bool standIn;
  };
  for (const Case& c : {Case{"raw/canon/Canon_EOS_D30.crw", "crw", false}, Case{cachetest::kCameraJPEG, "jpg", true}}) {
    SCOPED_TRACE(c.file);
    const std::string source = sktest::TestDataPath(c.file);
    ASSERT_FALSE(source.empty());
    const std::string copy = sktest::MakeTempDir("standin") + "/photo." + c.extension;
    std::filesystem::copy_file(source, copy);
    const SKCache::RenderSpec renderSpec = RenderSpecFor(copy, 256);
    SKImageInfoPtr rec;
    ASSERT_TRUE(cache->LoadImageInfo(renderSpec.pathKey, rec, true));
    ASSERT_EQ(KIVGetImageInfo(&KIVPrefs::GetGlobalKIVPrefs(), rec.get(), 1), 0);
    EXPECT_EQ(KIVThumbnailIsHighQualityThumbnail(rec.get()), !c.standIn);
    SKCache::BitmapEntry best, embedded;
    ASSERT_TRUE(Render(renderSpec, 0, best));
    EXPECT_EQ(best.flags & SKCacheEntryFlags::kFromEmbeddedThumbnail, 0);
    EXPECT_EQ(std::max(best.bitmap->width, best.bitmap->height), 256);
    EXPECT_EQ(cache->GetStoredEntry(SKCache::MakeMemoryKey(renderSpec, 0, Info(copy), 4), embedded), c.standIn);
  }
}

TEST_F(SKCacheLoadingTest, WithoutFullResolutionThumbnailsOnlyTheEmbeddedOneIsMade) {
  cache->SetLoadFullResolutionThumbnails(false);
  const SKCache::RenderSpec renderSpec = RenderSpecFor(files[0], 160);
  SKImageInfoPtr rec;
  ASSERT_TRUE(cache->LoadImageInfo(renderSpec.pathKey, rec, false));
  cache->GetBitmap(renderSpec, 0, Info(files[0]), SKCache::ItemRef());
  const string_key embeddedKey = SKCache::MakeMemoryKey(renderSpec, 0, Info(files[0]), 4);
  SKCache::BitmapEntry embedded;
  ASSERT_TRUE(cachetest::WaitFor(*cache, [&] { return cache->GetStoredEntry(embeddedKey, embedded); }));
  EXPECT_TRUE(embedded.bitmap->flags & kKIVBitmapIsReduced);
  // The final bitmap is handed out as the near one and nothing more is queued.
  cache->SuspendWorkers();
  EXPECT_EQ(cache->GetBitmap(renderSpec, 0, Info(files[0]), SKCache::ItemRef()), embedded.bitmap);
  EXPECT_TRUE(cache->GetQueuedRequestKeys().empty());
  cache->ResumeWorkers();
  // Setting the same value drops nothing; changing it drops the embedded ones.
  cache->SetLoadFullResolutionThumbnails(false);
  EXPECT_TRUE(cache->GetStoredEntry(embeddedKey, embedded));
  cache->SetLoadFullResolutionThumbnails(true);
  EXPECT_FALSE(cache->GetStoredEntry(embeddedKey, embedded));
}

TEST_F(SKCacheLoadingTest, LargerPreviewIsAScaledDecodeWithHistogram) {
  SKCache::RenderSpec renderSpec = RenderSpecFor(files[1], 1024, SKCacheHints::kHighQuality | SKCacheHints::kUrgent);
  renderSpec.sharpen = true;
  SKCache::BitmapEntry preview;
  ASSERT_TRUE(Render(renderSpec, 1, preview));
  EXPECT_EQ(preview.bitmap->width, 1024);  // 2496 x 1664 fitted into 1024
  EXPECT_EQ(preview.bitmap->height, 683);
  EXPECT_EQ(preview.flags, SKCacheEntryFlags::kHighQuality);
  EXPECT_TRUE(preview.sharpened);
  EXPECT_FALSE(preview.bitmap->flags & (kKIVBitmapIsErrorTile | kKIVBitmapIsSRGB));
  SKImageInfoPtr rec;
  ASSERT_TRUE(cache->FindImageInfo(renderSpec.pathKey, rec, false));
  EXPECT_TRUE(KIVGetLocalImageInfo(rec.get())->histogramComputed);
}

TEST_F(SKCacheLoadingTest, ErrorTilesGetNoHistogram) {
  // A JPEG whose header is intact but whose image data is gone.
  const std::string bytes = sktest::ReadFile(files[2]);
  const std::string broken = sktest::MakeTempDir("broken") + "/broken.jpg";
  sktest::WriteFile(broken, bytes.substr(0, 4096));
  const SKCache::RenderSpec renderSpec = RenderSpecFor(broken, 512, SKCacheHints::kUrgent);
  SKCache::BitmapEntry entry;
  ASSERT_TRUE(Render(renderSpec, 1, entry));
  ASSERT_TRUE(entry.bitmap->flags & kKIVBitmapIsErrorTile);
  SKImageInfoPtr rec;
  ASSERT_TRUE(cache->FindImageInfo(renderSpec.pathKey, rec, false));
  // Neither the worker nor an exact hit counted a histogram from the tile.
  cache->SuspendWorkers();
  EXPECT_EQ(cache->GetBitmap(renderSpec, 1, Info(broken), SKCache::ItemRef()), entry.bitmap);
  EXPECT_TRUE(cache->GetQueuedRequestKeys().empty());
  EXPECT_FALSE(KIVGetLocalImageInfo(rec.get())->histogramComputed);
  cache->ResumeWorkers();
  // A rescan's purge lets the file be tried again.
  cache->PurgeErrorBitmaps();
  EXPECT_FALSE(cache->GetStoredEntry(SKCache::MakeMemoryKey(renderSpec, 1, Info(broken), 3), entry));
}

TEST_F(SKCacheLoadingTest, NothingIsRenderedBelowSizeOne) {
  cache->SuspendWorkers();
  EXPECT_FALSE(cache->GetBitmap(RenderSpecFor(files[0], 0), 0, Info(files[0]), SKCache::ItemRef()));
  EXPECT_TRUE(cache->GetQueuedRequestKeys().empty());
  cache->ResumeWorkers();
}

TEST(SKCacheOutOfMemory, ScaledDecodeShrinksByQuartersAfterThePurge) {
  SKCache cache(1);
  struct Row {
    bool precache;
    int succeedAt;  // size at which the decoder stops running out of memory; 0 never
    std::vector<int> sizes;
    bool bitmap, reduced;
  } rows[] = {
      {false, 0, {2000, 2000, 1500, 1125, 843, 632}, false, false},
      {false, 1125, {2000, 2000, 1500, 1125}, true, true},
      {false, 2000, {2000}, true, false},
      {true, 0, {2000}, false, false},
  };
  for (const Row& row : rows) {
    std::vector<int> sizes;
    int error = -1;
    KIVBitmapBasePtr bitmap = cache.LoadFileScaled(
        [&](int32_t size, int* status) -> KIVMacBitmap* {
          sizes.push_back(size);
          if (size == row.succeedAt) {
            *status = 0;
            return new KIVMacBitmap(size, size / 2, 32, 0);
          }
          *status = 7;
          return nullptr;
        },
        2000, row.precache, &error, "/p/x.jpg");
    EXPECT_EQ(sizes, row.sizes) << row.succeedAt;
    EXPECT_EQ(static_cast<bool>(bitmap), row.bitmap) << row.succeedAt;
    if (bitmap) {
      EXPECT_EQ((bitmap->flags & kKIVBitmapIsReduced) != 0, row.reduced);
    }
  }
}

TEST(SKCacheOutOfMemory, RotationRetriesOnlyOutsidePrecache) {
  SKCache cache(1);
  for (bool precache : {false, true}) {
    int calls = 0;
    KIVBitmapBasePtr bitmap = std::make_shared<KIVMacBitmap>(8, 4, 32, 0);
    cache.Rotate_purge_retry(1, bitmap, precache, [&](KIVBitmapBase*, int) -> KIVBitmapBase* {
      ++calls;
      throw KIVException();
    });
    EXPECT_FALSE(bitmap);
    EXPECT_EQ(calls, precache ? 1 : 2);
  }
}

// A cache shut down while its workers decode and requests wait: the shutdown ends
// (within a guard against a hang), with every worker thread joined, so that none is
// left to hand on a finished request or touch a record afterwards; what was served
// before was asked for, and the cache lets go of every record it was asked about.
TEST_F(SKCacheLoadingTest, ShutdownWithRequestsInFlight) {
  const auto workerThreads = [] {
    const std::vector<std::string> names = cachetest::ThreadNames();
    return std::count_if(names.begin(), names.end(),
                         [](const std::string& n) { return n.rfind("cache_worker_", 0) == 0; });
  };
  // The fixture's own cache keeps its workers throughout.
  ASSERT_TRUE(cachetest::WaitFor(*cache, [&] { return workerThreads() == cache->GetWorkerThreadCount(); }));
  const auto others = workerThreads();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto busy = std::make_unique<SKCache>(4);
    std::vector<SKImageInfoPtr> records;
    std::set<uint32_t> asked;
    uint32_t cell = 0;
    for (const std::string& path : files) {
      SKImageInfoPtr rec;
      ASSERT_TRUE(busy->LoadImageInfo(string_key(path), rec, false));
      records.push_back(rec);
      for (int32_t size : {128, 700, 1400}) {
        SKCache::ItemRef item;
        item.cell = ++cell;
        asked.insert(cell);
        busy->GetBitmap(RenderSpecFor(path, size, SKCacheHints::kUrgent), 1, Info(path), item);
        item.cell = ++cell;
        asked.insert(cell);
        busy->RequestImageInfo(string_key(path), item, 0, true);
      }
    }
    // The shutdown comes once the workers have served something and more waits.
    std::vector<SKCache::FinishedRequest> served;
    ASSERT_TRUE(cachetest::WaitFor(*busy, [&] { return !served.empty(); }, &served));
    EXPECT_FALSE(busy->GetQueuedRequestKeys().empty()) << "every request was served before the shutdown";
    for (const SKCache::FinishedRequest& f : served) EXPECT_EQ(asked.count(f.cell), 1u) << f.cell << " " << f.pathKey;

    // The destructor runs on a thread of its own: a hang fails the test rather than
    // holding it (the cache is then left to that thread).
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> shutdown = ended->get_future();
    std::thread([cache = busy.release(), ended] {
      delete cache;
      ended->set_value();
    }).detach();
    ASSERT_EQ(shutdown.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the shutdown hangs";
    EXPECT_EQ(workerThreads(), others) << "a worker of the shut cache still runs";
    for (const SKImageInfoPtr& rec : records) EXPECT_EQ(rec.use_count(), 1) << "the shut cache still holds a record";
  }
}

TEST_F(SKCacheLoadingTest, ManyThreadsAskingAtOnce) {
  const std::vector<std::string> many = cachetest::CopyCameraFile(cachetest::kCameraJPEG, 12, "stress");
  cache->SetMemoryCacheSize(256);  // room for every rendering asked for below
  constexpr int kThreads = 8;
  std::vector<std::vector<SKImageInfoPtr>> records(kThreads, std::vector<SKImageInfoPtr>(many.size()));
  std::atomic<int> nonEmpty{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int pass = 0; pass < 20; ++pass) {
        for (size_t i = 0; i < many.size(); ++i) {
          const std::string& path = many[(i + t) % many.size()];
          SKImageInfoPtr rec;
          cache->LoadImageInfo(string_key(path), rec, false);
          records[t][(i + t) % many.size()] = rec;
          const int8_t rotation = static_cast<int8_t>((t + pass) % 4);
          if (cache->GetBitmap(RenderSpecFor(path, 96 + 32 * (t % 3), 0, rotation), 0, Info(path), SKCache::ItemRef()))
            ++nonEmpty;
          if (pass % 5 == 0) cache->RequestImageInfo(string_key(path), SKCache::ItemRef(), 0x08, false);
          if (t == 0 && pass % 7 == 0) {
            cache->SuspendWorkers();
            cache->ResumeWorkers();
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  // Every thread got the one cached record of each file.
  for (size_t i = 0; i < many.size(); ++i) {
    std::set<KIVImageInfoRec*> distinct;
    for (int t = 0; t < kThreads; ++t) distinct.insert(records[t][i].get());
    EXPECT_EQ(distinct.size(), 1u) << many[i];
    EXPECT_NE(*distinct.begin(), nullptr);
  }
  // Requests of one size share a request key whatever their rotation, so a later
  // rotation may have replaced an earlier one; asking again, as a redrawing viewer
  // does, gets every file its thumbnail.
  for (const std::string& path : many) {
    const SKCache::RenderSpec renderSpec = RenderSpecFor(path, 96);
    EXPECT_TRUE(cachetest::WaitFor(*cache, [&] {
      return static_cast<bool>(cache->GetBitmap(renderSpec, 0, Info(path), SKCache::ItemRef()));
    })) << path;
  }
  EXPECT_GT(nonEmpty.load(), 0);
}

namespace {

// The mean difference of two bitmaps' colour samples; -1 when their sizes differ.
double MeanDifference(const KIVBitmapBase& a, const KIVBitmapBase& b) {
  if (a.width != b.width || a.height != b.height || a.width <= 0 || a.height <= 0) return -1;
  double sum = 0;
  for (int32_t y = 0; y < a.height; ++y) {
    const uint8_t* p = a.firstChannel + ptrdiff_t(y) * a.rowBytes;
    const uint8_t* q = b.firstChannel + ptrdiff_t(y) * b.rowBytes;
    for (int32_t x = 0; x < a.width; ++x, p += a.pixelStride, q += b.pixelStride)
      for (int c = 0; c < 3; ++c) sum += std::abs(int(p[c * a.channelStep]) - int(q[c * b.channelStep]));
  }
  return sum / (3.0 * a.width * a.height);
}

}  // namespace

// A camera JPEG whose larger preview is a FlashPix stream spread over several APP2
// segments (Kodak) gets its cell from that preview, decoded from the joined segments,
// not from the small EXIF thumbnail; the preview is not forgotten as broken.
TEST(SKCacheEmbeddedPreview, TheCellComesFromAPreviewOverSeveralSegments) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::vector<std::string> files = cachetest::CopyCameraFile("jpeg/exif/Kodak_Z1012_IS.jpg", 1, "kodak");
  if (files.empty()) SK_MISSING_TESTDATA();
  ASSERT_EQ(KIVInit(), 0);
  SKCache cache(2);
  const std::string& photo = files[0];
  const int32_t size = 320;
  const SKCache::RenderSpec renderSpec = RenderSpecFor(photo, size);
  SKImageInfoPtr rec;
  ASSERT_TRUE(cache.LoadImageInfo(renderSpec.pathKey, rec, false));
  cache.GetBitmap(renderSpec, 0, Info(photo), SKCache::ItemRef());
  const string_key embeddedKey = SKCache::MakeMemoryKey(renderSpec, 0, Info(photo), 4);
  SKCache::BitmapEntry cell;
  ASSERT_TRUE(cachetest::WaitFor(cache, [&] { return cache.GetStoredEntry(embeddedKey, cell); }));
  ASSERT_TRUE(cell.bitmap);
  EXPECT_EQ(cell.flags, SKCacheEntryFlags::kFromEmbeddedThumbnail);

  // exiftool's preview and thumbnail, each decoded at the cell's size.
  const std::string dir = sktest::MakeTempDir("kodakcell");
  auto decoded = [&](const char* tag) {
    const std::string path = dir + "/" + std::string(tag + 1) + ".jpg";
    sktest::WriteFile(path, sktest::Run({"exiftool", "-b", tag, photo}).out);
    KIVMacBitmap b;
    EXPECT_EQ(KIVBasicJPEGLoadImage(path.c_str(), 0, 0, &b, size), 0) << tag;
    return b;
  };
  const KIVMacBitmap preview = decoded("-PreviewImage"), thumbnail = decoded("-ThumbnailImage");
  ASSERT_EQ(std::max(preview.width, preview.height), size);
  const double fromPreview = MeanDifference(*cell.bitmap, preview);
  EXPECT_GE(fromPreview, 0) << "the cell is " << cell.bitmap->width << "x" << cell.bitmap->height << ", the preview "
                            << preview.width << "x" << preview.height;
  EXPECT_LT(fromPreview, 1.0) << "the cell is not the preview's picture";
  const double fromThumbnail = MeanDifference(*cell.bitmap, thumbnail);
  EXPECT_TRUE(fromThumbnail < 0 || fromThumbnail > fromPreview) << "the cell is nearer the EXIF thumbnail";
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec.get());
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->previewLength, 124044u) << "the preview was forgotten as broken";
}
