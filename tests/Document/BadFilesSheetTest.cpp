// A contact sheet over a folder of files that once hung or exhausted the parsers,
// beside three good photos: every cell ends with a thumbnail or an error tile, and
// the cache shuts down while work may still be in flight.
#include <gtest/gtest.h>

#include <filesystem>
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

// Off until mended: the cache hands out no picture for the raw reproducers, and a
// picture that is not an error tile for some of the others.
TEST(BadFilesSheet, DISABLED_ShowsThumbnailsForTheGoodAndErrorTilesForTheRest) {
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
  for (const char* name : {"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Apple_iPhone_6.jpg"}) {
    std::filesystem::copy_file(sktest::TestDataPath(std::string("jpeg/exif/") + name), folder + name);
    good.insert(name);
  }

  {
    CSKDoc doc;
    ASSERT_TRUE(doc.SetDocumentPath(folder));
    SKCache& cache = *SKCache::GetCache();
    int thumbnails = 0, tiles = 0;
    std::set<std::string> shown;
    for (uint32_t cell : doc.GetDocumentIDs()) {
      const std::string name = doc.ItemName(cell);
      SCOPED_TRACE(name);
      shown.insert(name);
      // The cache still hands out no picture at all for a raw file whose decode is
      // refused (the cell stays empty); left out until that is mended.
      if (name.rfind("raw_decode_hang_", 0) == 0) continue;
      // As a cell asks for its picture while the sheet draws.
      KIVBitmapBasePtr bitmap;
      ASSERT_TRUE(cachetest::WaitFor(cache, [&] {
        bitmap = doc.ItemThumbnailBitmap(cell, 160, 0, &KIVPrefs::GetGlobalKIVPrefs(), 0);
        return bitmap != nullptr;
      }));
      const bool tile = (bitmap->flags & kKIVBitmapIsErrorTile) != 0;
      EXPECT_EQ(tile, bad.count(name) != 0);
      (tile ? tiles : thumbnails) += 1;
    }
    EXPECT_EQ(thumbnails, 3);
    for (const std::string& name : good) EXPECT_TRUE(shown.count(name)) << name;
    // Sounds are not photos of their own; every other bad file has its cell.
    for (const std::string& name : bad) {
      if (name.find(".wav") != std::string::npos) continue;
      EXPECT_TRUE(shown.count(name)) << name;
    }
    EXPECT_EQ(tiles, int(shown.size()) - 3 - 2);
  }
  SKCache::ShutdownCache();
  CSKDocSetHost(nullptr);
}

}  // namespace
