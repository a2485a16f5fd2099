// A contact sheet over a folder of files that once hung or exhausted the parsers,
// beside three good photos: every photo ends with a thumbnail or an error tile, and
// the cache shuts down while work may still be in flight.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVPrefs.h"
#include "tests/Cache/CacheTestUtil.h"
#include "tests/support/TestSupport.h"

// Fontconfig keeps its caches until exit (error tiles draw text).
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

class QuietHost : public CSKDocHost {
 public:
  void DocumentNotified(const DocumentNotification&) override {}
  int IsFolderInUse(const std::string&) override { return 0; }
  void ShowFolderInUse(const std::string&) override {}
  bool IsRemovableAndEjectable(const std::string&) override { return false; }
  void RemoveDocument(CSKDoc*) override {}
};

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
    CSKDoc doc;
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

}  // namespace
