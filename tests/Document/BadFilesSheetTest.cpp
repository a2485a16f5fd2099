// A contact sheet over a folder of files that once hung or exhausted the parsers,
// beside three good photos: every photo ends with a thumbnail or an error tile, and
// the cache shuts down while work may still be in flight.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <thread>

#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "Settings/SettingsStore.h"
#include "tests/Cache/CacheTestUtil.h"
#include "tests/support/TestSupport.h"
#include "tests/support/QuietDocumentHost.h"

// Fontconfig keeps its caches until exit (error tiles draw text).
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

using sktest::QuietHost;

TEST(BadFilesSheet, ShowsThumbnailsForTheGoodAndErrorTilesForTheRest) {
  const std::string regress = sktest::TestDataPath("regress");
  SK_SKIP_WITHOUT_TESTDATA(regress);
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Canon_EOS_1000D.jpg"));
  ASSERT_EQ(KIVInit(), 0);
  QuietHost host;
  CSKDocSetHost(&host);
  SKCache::GetCache();

  const std::string folder = sktest::MakeTempDir("badsheet") + "/";
  std::set<std::string> bad, good;
  for (const auto& entry : std::filesystem::directory_iterator(regress)) {
    const std::string name = entry.path().filename().string();
    std::filesystem::copy_file(entry.path(), folder + name);
    std::filesystem::permissions(folder + name, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    bad.insert(name);
  }
  // Cut photos as a card holds them after a failed copy.
  {
    const std::string head = sktest::ReadFile(sktest::TestDataPath("jpeg/exif/Canon_EOS_1000D.jpg"));
    for (size_t n : {4, 12, 30, 200}) {
      std::ofstream(folder + "cut" + std::to_string(n) + ".jpg", std::ios::binary) << head.substr(0, n);
      bad.insert("cut" + std::to_string(n) + ".jpg");
    }
  }
  for (const char* name : {"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Apple_iPhone_6.jpg"}) {
    std::filesystem::copy_file(sktest::TestDataPath(std::string("jpeg/exif/") + name), folder + name);
    good.insert(name);
  }

  {
    CSKDoc doc(SettingsStore::Current());
    ASSERT_TRUE(doc.SetDocumentPath(folder));
    SKCache& cache = *SKCache::GetCache();
    int thumbnails = 0, tiles = 0, cards = 0;
    std::set<std::string> shown;
    for (uint32_t cell : doc.GetDocumentIDs()) {
      const std::string name = doc.ItemName(cell);
      SCOPED_TRACE(name);
      shown.insert(name);
      // As a cell asks for its picture while the sheet draws.
      KIVBitmapBasePtr bitmap;
      ASSERT_TRUE(cachetest::WaitFor(cache, [&] {
        bitmap = doc.ItemThumbnailBitmap(cell, 160, 0, &KIVPrefs::GetGlobalKIVPrefs(), 0);
        return bitmap != nullptr;
      }));
      const bool tile = (bitmap->flags & kKIVBitmapIsErrorTile) != 0;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0) {
        // A sound of no photo is a placeholder card; nothing is read from it.
        EXPECT_FALSE(tile);
        ++cards;
        continue;
      }
      EXPECT_EQ(tile, bad.count(name) != 0);
      (tile ? tiles : thumbnails) += 1;
    }
    EXPECT_EQ(shown.size(), bad.size() + good.size());
    EXPECT_EQ(thumbnails, 3);
    EXPECT_EQ(cards, 8);
    EXPECT_EQ(tiles, int(bad.size()) - cards);
  }
  SKCache::ShutdownCache();
  CSKDocSetHost(nullptr);
}

// The number of times the folder's files were opened since the watch began.
int OpensSince(int watch) {
  int opens = 0;
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
    for (char* p = events; p < events + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
      if (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) ++opens;
  return opens;
}

// Photos whose deep read fails: each cell shows the tile of its failure, and drawing
// the sheet again and again does not open the files again.
TEST(BadFilesSheet, AFailedDeepReadShowsItsErrorTileAndIsNotReadAgain) {
  const std::string good = sktest::TestDataPath("jpeg/exif/Canon_EOS_1000D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(good);
  ASSERT_EQ(KIVInit(), 0);
  QuietHost host;
  CSKDocSetHost(&host);
  SKCache::GetCache();

  // Each is typed by its header and refused by the deep read.
  const std::string folder = sktest::MakeTempDir("faileddeep") + "/";
  const std::string head = sktest::ReadFile(good);
  for (size_t n : {30, 2000})
    std::ofstream(folder + "cut" + std::to_string(n) + ".jpg", std::ios::binary) << head.substr(0, n);
  for (const char* name : {"damaged/exiv2_issue_857_poc.raf", "damaged/exiv2_issue_855_poc.psd"}) {
    const std::string to = folder + std::filesystem::path(name).filename().string();
    std::filesystem::copy_file(sktest::TestDataPath(name), to);
    std::filesystem::permissions(to, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  }
  {
    CSKDoc doc(SettingsStore::Current());
    ASSERT_TRUE(doc.SetDocumentPath(folder));
    SKCache& cache = *SKCache::GetCache();
    const std::vector<uint32_t> cells = doc.GetDocumentIDs();
    ASSERT_EQ(cells.size(), 4u);
    std::vector<int> statuses;
    auto draw = [&](uint32_t cell) { return doc.ItemThumbnailBitmap(cell, 160, 0, &KIVPrefs::GetGlobalKIVPrefs(), 0); };
    for (uint32_t cell : cells) {
      SCOPED_TRACE(doc.ItemName(cell));
      // Until the deep read has failed the cell may show the tile of a file not yet
      // typed; wait for the failure itself, however loaded the machine.
      int failed = 0;
      ASSERT_TRUE(cachetest::WaitFor(cache, [&] {
        draw(cell);
        SKImageInfoPtr rec;
        if (!cache.FindImageInfo(string_key(doc.ItemPathToFile(cell)), rec, false)) return false;
        failed = cache.FailedImageInfoStatus(string_key(doc.ItemPathToFile(cell)), rec.get());
        return failed != 0;
      }));
      statuses.push_back(failed);
      // Then the tile of the failure, not the one of an unknown format.
      std::unique_ptr<KIVMacBitmap> expected(KIVMacCreateErrorBitmap(failed, 160));
      std::unique_ptr<KIVMacBitmap> unsupported(KIVMacCreateErrorBitmap(kKIVUnsupportedVariant, 160));
      const size_t bytes = size_t(expected->rowBytes) * expected->height;
      KIVBitmapBasePtr bitmap;
      const bool shown = cachetest::WaitFor(cache, [&] {
        bitmap = draw(cell);
        return bitmap && (bitmap->flags & kKIVBitmapIsErrorTile) && bitmap->rowBytes == expected->rowBytes &&
               bitmap->height == expected->height && std::memcmp(bitmap->pixels, expected->pixels, bytes) == 0;
      });
      ASSERT_TRUE(shown) << "the cell never showed the tile of its failure " << failed;
      EXPECT_NE(std::memcmp(bitmap->pixels, unsupported->pixels, bytes), 0);
    }

    // Until no worker is busy and nothing is queued: all that was asked is done (the
    // opening's own work too, such as the listing of the folder's names that reads
    // its first records ahead, which a loaded machine may run this late).
    auto settled = [&] {
      return cachetest::WaitFor(cache, [&] {
        cache.SuspendWorkers();
        const bool idle = cache.GetQueuedRequestKeys().empty();
        cache.ResumeWorkers();
        return idle;
      });
    };
    ASSERT_TRUE(settled());
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_OPEN), 0);
    // Redraws, each followed by the workers doing whatever it asked for.
    for (int round = 0; round < 20; ++round) {
      for (uint32_t cell : cells) {
        KIVBitmapBasePtr bitmap = draw(cell);
        ASSERT_TRUE(bitmap && (bitmap->flags & kKIVBitmapIsErrorTile));
      }
      ASSERT_TRUE(settled());
    }
    EXPECT_TRUE(cachetest::WaitFor(cache, [&] { return cache.GetQueuedRequestKeys().empty(); }));
    EXPECT_EQ(OpensSince(watch), 0);
    // Nor was the record read again: a second read would leave a status of its own.
    for (size_t i = 0; i < cells.size(); ++i) {
      SKImageInfoPtr rec;
      ASSERT_TRUE(cache.FindImageInfo(string_key(doc.ItemPathToFile(cells[i])), rec, false));
      EXPECT_EQ(cache.FailedImageInfoStatus(string_key(doc.ItemPathToFile(cells[i])), rec.get()), statuses[i]);
    }
    // The watch itself sees an open.
    std::ifstream(doc.ItemPathToFile(cells[0]), std::ios::binary).get();
    EXPECT_EQ(OpensSince(watch), 1);
    close(watch);
  }
  SKCache::ShutdownCache();
  CSKDocSetHost(nullptr);
}

}  // namespace
