// The item record: ids and the registry, the RAW+JPEG companion link, image and
// sort info, metadata writes through the cache's edit bracket, renames and folder
// moves, queries and bitmap requests, and copies of a pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "Cache/CCachedImage.h"
#include "Cache/CCachedImageForTesting.h"
#include "Cache/CCachedImageServices.h"
#include "Cache/CThumbfileCache.h"
#include "Cache/SKDiskCacheIndex.h"
#include "Foundation/AppFolders.h"
#include "CacheTestUtil.h"
#include "Foundation/PathUtils.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Metadata/IPTCRec.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/SKSortCache.h"
#include "Variables/CSequence.h"
#include "SettingsStoreSupport.h"

// Fontconfig keeps its caches until exit (error tiles draw text); only real leaks should be reported.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kJPEG = 0x4A504547;  // 'JPEG'

// The library calls that are not linked here yet, done the way the library will.
struct FakeServices : CCachedImageServices {
  // Copies: where they went, in order.
  std::vector<std::string> copies;
  std::string collideWith;  // a name FileCopyEx must make unique by appending "-1"
  CSequence global;

  bool HasSequenceVariable(const std::string& text) override { return text.find("{seqn}") != std::string::npos; }
  void CopyGlobalSequence(CSequence* target) override { *target = global; }
  void SetGlobalSequence(const std::string& prefix, uint32_t number, uint16_t width) override {
    global.prefix = prefix;
    global.number = number;
    global.width = width;
  }
  // Names the copy "<template without {seqn}><number>.<ext>" unless a name is given.
  bool FileCopyEx(KIVPrefs*, const CCachedImageCopyRequest& r, std::string& newName) override {
    std::string name = newName;
    if (name.empty()) {
      std::string base = r.rename ? r.renameTemplate : PathUtils::RemoveExtension(PathUtils::GetLastPathComponent(r.sourcePath));
      const size_t at = base.find("{seqn}");
      if (at != std::string::npos) {
        char digits[16];
        std::snprintf(digits, sizeof(digits), "%03u", r.sequence->number);
        base.replace(at, 6, digits);
      }
      name = base + "." + PathUtils::GetExtension(r.sourcePath);
      if (name == collideWith) name = PathUtils::RemoveExtension(name) + "-1." + PathUtils::GetExtension(name);
    }
    std::error_code error;
    fs::copy_file(r.sourcePath, PathUtils::AppendPathComponent(r.destinationFolder, name), error);
    if (error) return false;
    copies.push_back(name);
    newName = name;
    return true;
  }
};

class CachedImageTest : public ::testing::Test, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    camera = sktest::TestDataPath(cachetest::kCameraJPEG);
    SK_SKIP_WITHOUT_TESTDATA(camera);
    ASSERT_EQ(KIVInit(), 0);
    cache = SKCache::GetCache();
    folder = sktest::MakeTempDir("items") + "/";
    CCachedImageSetServices(&services);
    GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = 0;
  }
  void TearDown() override {
    CCachedImageSetServices(nullptr);
    SKCache::ShutdownCache();
  }

  // A copy of the camera JPEG in the test folder.
  std::string Copy(const std::string& name, const std::string& source = "") {
    const std::string path = folder + name;
    fs::copy_file(source.empty() ? camera : source, path);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    return path;
  }

  // Waits until the cache holds the exact thumbnail of the item's current version.
  bool RenderThumbnail(CCachedImage& item, int32_t size) {
    SKImageInfoPtr rec;
    if (!item.GetImageInfoPtr(&KIVPrefs::GetGlobalKIVPrefs(), rec, true)) return false;
    const SKCache::RenderSpec renderSpec = item.MakeRenderSpec(&KIVPrefs::GetGlobalKIVPrefs(), size, rec.get(), false,
                                                         false, 0, 0);
    const string_key exact = SKCache::MakeMemoryKey(renderSpec, 0, CCachedImage::MakeFInfo(rec.get()), 3);
    SKCache::BitmapEntry entry;
    return cachetest::WaitFor(*cache, [&] {
      if (cache->GetStoredEntry(exact, entry)) return true;
      cache->GetBitmap(renderSpec, 0, CCachedImage::MakeFInfo(rec.get()), SKCache::ItemRef());
      return false;
    });
  }

  // Whether the exact thumbnail of the item's current file version is held (no decode asked).
  bool HoldsThumbnail(CCachedImage& item, int32_t size) {
    SKImageInfoPtr rec;
    if (!item.GetShallowImageInfoPtr(rec, false, false)) return false;
    const SKCache::RenderSpec renderSpec = item.MakeRenderSpec(&KIVPrefs::GetGlobalKIVPrefs(), size, rec.get(), false,
                                                         false, 0, 0);
    SKCache::BitmapEntry entry;
    return cache->GetStoredEntry(
        SKCache::MakeMemoryKey(renderSpec, 0, cachetest::Info(item.GetFilePath()), 3), entry);
  }

  std::string Exiftool(const std::string& tag, const std::string& path) {
    return sktest::ExiftoolValues(path, {tag});
  }

  KIVPrefs* prefs() { return &KIVPrefs::GetGlobalKIVPrefs(); }

  std::string camera;
  std::string folder;
  SKCache* cache = nullptr;
  FakeServices services;
};

}  // namespace

// ---- Item record ----

TEST(CachedImageRegistryTest, IdsStartAtOneRiseAndAreNeverReused) {
  // Numbering is process-wide; earlier cases must have deleted all their items.
  ASSERT_TRUE(CCachedImageResetIDsForTesting());
  auto* first = new CCachedImage("a.jpg", "/photos", kJPEG, 0);
  auto* second = new CCachedImage("b.jpg", "/photos", kJPEG, 1);
  EXPECT_EQ(first->m_uniqueID, 1u);
  EXPECT_EQ(second->m_uniqueID, 2u);
  int doc = 0;
  first->SetDocument(&doc);
  EXPECT_EQ(CCachedImage::GetDocumentForItemID(1), &doc);
  EXPECT_EQ(CCachedImage::GetDocumentForItemID(0), nullptr);
  delete first;
  EXPECT_EQ(CCachedImage::GetDocumentForItemID(1), nullptr);
  CCachedImage third("c.jpg", "/photos", kJPEG, 7);
  EXPECT_EQ(third.m_uniqueID, 3u);
  EXPECT_EQ(third.m_itemIndex, 7u);
  delete second;
  EXPECT_EQ(CCachedImage::GetRegisteredItemCount(), 1u);
}

TEST(CachedImageRegistryTest, FolderPathsEndInASlash) {
  const struct {
    const char* given;
    const char* folder;
    const char* file;
  } cases[] = {
      {"/photos", "/photos/", "/photos/a.jpg"},
      {"/photos/", "/photos/", "/photos/a.jpg"},
      {"", "", "a.jpg"},
  };
  for (const auto& c : cases) {
    CCachedImage item("a.jpg", c.given, kJPEG, 0);
    EXPECT_EQ(item.GetFolderPath().str(), c.folder) << c.given;
    EXPECT_EQ(item.GetFilePath(), c.file) << c.given;
    EXPECT_EQ(item.GetDisplayFolderPath(), item.GetFolderPath()) << c.given;
    EXPECT_EQ(item.m_labelsStale, 1);
  }
}

TEST(CachedImageRegistryTest, JoiningMergesSelectionAndThePrimaryOwnsTheCompanion) {
  const struct {
    uint8_t primary, companion, expected;
  } merges[] = {{1, 0, 1}, {0, 5, 1}, {0, 0, 0}, {3, 3, 1}};
  for (const auto& m : merges) {
    CCachedImage jpeg("a.jpg", "/p", kJPEG, 0);
    jpeg.SetSelection(m.primary);
    auto* raw = new CCachedImage("a.cr2", "/p", 0, 1);
    raw->SetSelection(m.companion);
    jpeg.SetCompanion(raw);
    EXPECT_EQ(jpeg.GetSelection(), m.expected);
    EXPECT_EQ(raw->GetSelection(), m.expected);
    EXPECT_EQ(raw->GetPrimary(), &jpeg);
  }

  auto* jpeg = new CCachedImage("a.jpg", "/p", kJPEG, 0);
  auto* raw = new CCachedImage("a.cr2", "/p", 0, 1);
  jpeg->SetCompanion(raw);
  const uint32_t rawID = raw->m_uniqueID;
  // A second companion replaces (and deletes) the first.
  auto* other = new CCachedImage("a.nef", "/p", 0, 2);
  jpeg->SetCompanion(other);
  EXPECT_EQ(CCachedImage::GetItemForID(rawID), nullptr);

  // Shared state reaches the companion; the selection byte is kept as given.
  EXPECT_EQ(jpeg->SetSelection(5), 5);
  EXPECT_EQ(other->GetSelection(), 5);
  jpeg->SetRenderRequestHighQuality(1);
  EXPECT_EQ(other->GetRenderRequestHighQuality(), 1);
  const struct {
    int option;
    uint8_t primary, companion;
  } marks[] = {{1, 1, 0}, {2, 0, 1}, {0, 1, 1}};
  for (const auto& m : marks) {
    jpeg->SetDeleteMark(0, 0);
    jpeg->SetDeleteMark(m.option, 1);
    EXPECT_EQ(jpeg->GetDeleteMark(), m.primary) << m.option;
    EXPECT_EQ(other->GetDeleteMark(), m.companion) << m.option;
  }
  CCachedImage single("b.jpg", "/p", kJPEG, 3);
  single.SetDeleteMark(2, 1);
  EXPECT_EQ(single.GetDeleteMark(), 0);
  EXPECT_EQ(single.DetachCompanion(), nullptr);

  // Destroying the primary takes both ids out of the registry.
  const uint32_t jpegID = jpeg->m_uniqueID, otherID = other->m_uniqueID;
  delete jpeg;
  EXPECT_EQ(CCachedImage::GetItemForID(jpegID), nullptr);
  EXPECT_EQ(CCachedImage::GetItemForID(otherID), nullptr);
}

TEST(CachedImageRegistryTest, MetadataSourceFollowsThePreference) {
  // The settings this case changes are a store's of its own.
  SettingsStore own;
  sktest::CurrentStore use(own);
  const struct {
    int preference;
    bool companion, expected;
  } cases[] = {{0, false, false}, {1, false, false}, {0, true, false}, {1, true, true}, {2, true, false}};
  for (const auto& c : cases) {
    GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = c.preference;
    CCachedImage jpeg("a.jpg", "/p", kJPEG, 0);
    if (c.companion) jpeg.SetCompanion(new CCachedImage("a.cr2", "/p", 0, 1));
    EXPECT_EQ(jpeg.UsesCompanionForMetadata(), c.expected) << c.preference << " " << c.companion;
  }
}

// ---- Image info and sort info ----

TEST_F(CachedImageTest, LookupsWithoutLoadingNeverTouchTheFileOrTheCache) {
  Copy("a.jpg");
  CCachedImage item("a.jpg", folder, kJPEG, 0);
  const size_t before = cache->GetImageInfoCount();
  SKImageInfoPtr rec;
  EXPECT_FALSE(item.GetShallowImageInfoPtr(rec, false, false));
  item.InvalidateImageInfo();
  SKSortCacheInfo info;
  EXPECT_FALSE(item.GetSortInfo(&info));  // no deep record, no sort cache running
  EXPECT_FALSE(item.HasDiskCachedThumbnail(prefs(), 160));
  EXPECT_EQ(cache->GetImageInfoCount(), before);

  // A '????' item is untyped even when its file cannot be loaded.
  CCachedImage untyped("gone.xyz", folder, kKIVUnknownType, 1);
  EXPECT_TRUE(untyped.IsUntyped());
  CCachedImage missing("gone.jpg", folder, kJPEG, 2);
  EXPECT_FALSE(missing.IsUntyped());
  EXPECT_FALSE(missing.GetImageInfoPtr(prefs(), rec, true));
  EXPECT_EQ(missing.GetCapabilities(), 0u);
}

TEST_F(CachedImageTest, SortInfoComesFromTheDeepRecordOrTheSortCache) {
  Copy("IMG_1.JPG");
  Copy("IMG_1.CR2");  // a JPEG standing in for the RAW: only its path matters here
  SKSortCache::InitSortCache(sktest::MakeTempDir("sort"));
  CCachedImage jpeg("IMG_1.JPG", folder, kJPEG, 0);
  auto* raw = new CCachedImage("IMG_1.CR2", folder, kJPEG, 1);
  jpeg.SetCompanion(raw);

  SKImageInfoPtr rec;
  ASSERT_TRUE(jpeg.GetImageInfoPtr(prefs(), rec, true));
  EXPECT_EQ(KIVGetLocalImageInfo(rec.get())->isRawPlusJPEG, true);
  const struct {
    int16_t rating;
    int32_t sorted;
  } ratings[] = {{-1, 0}, {7, 5}, {3, 3}};
  for (const auto& r : ratings) {
    rec->rating = r.rating;
    rec->colorClass = 4;
    SKSortCacheInfo info;
    ASSERT_TRUE(jpeg.GetSortInfo(&info));
    EXPECT_EQ(info.Rating, r.sorted);
    EXPECT_EQ(info.ColorClass, 4);
  }
  // The file's bytes are not needed for the answer.
  fs::remove(folder + "IMG_1.JPG");
  SKSortCacheInfo fromRecord;
  EXPECT_TRUE(jpeg.GetSortInfo(&fromRecord));

  // With the RAW as metadata source its record is not read yet: the sort cache
  // answers under the RAW's path.
  GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = 1;
  SKSortCache::SetSortInfoFor(raw->GetFilePath(), SKSortCacheInfo(6, 2, 1));
  SKSortCacheInfo fromCache;
  ASSERT_TRUE(jpeg.GetSortInfo(&fromCache));
  EXPECT_EQ(fromCache.ColorClass, 6);
  EXPECT_EQ(fromCache.Rating, 2);
  EXPECT_EQ(fromCache.Tag, 1);
  SKSortCache::TerminateSortCache();
  GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = 0;

  jpeg.DetachCompanion();
  EXPECT_EQ(KIVGetLocalImageInfo(rec.get())->isRawPlusJPEG, false);
  delete raw;
}

TEST_F(CachedImageTest, AFirstReadFillsTheSortCacheForTheNextOpen) {
  const std::string path = Copy("a.jpg");
  SKSortCache::InitSortCache(sktest::MakeTempDir("sort"));
  SKSortCacheInfo none;
  ASSERT_FALSE(SKSortCache::GetSortInfoFor(path, none));
  {
    // A capture-time sort reads the record without a refresh.
    CCachedImage item("a.jpg", folder, kJPEG, 0);
    VTDateTime capture;
    item.GetCaptureTime(prefs(), capture);
    ASSERT_NE(capture.year, 0);
  }
  // The next sheet over the folder knows the file without reading it.
  cache->RemoveImageInfo(string_key(path));
  CCachedImage again("a.jpg", folder, kJPEG, 1);
  SKSortCacheInfo stored;
  ASSERT_TRUE(again.GetSortInfo(&stored));
  const DiskUtils::FileInfo file = cachetest::Info(path);
  EXPECT_EQ(stored.FileSize, static_cast<uint64_t>(file.dataSize));
  EXPECT_EQ(stored.ModificationTime, file.modificationTime);
  SKImageInfoPtr rec;
  ASSERT_TRUE(again.GetImageInfoPtr(prefs(), rec, false));
  int64_t seconds = 0;
  ASSERT_TRUE(rec->captureDate.ToTime(seconds));
  EXPECT_EQ(stored.CaptureTime, seconds);
  EXPECT_EQ(stored.SubSeconds, rec->captureDate.fraction);
  SKSortCache::TerminateSortCache();
}

TEST_F(CachedImageTest, RefreshSeesAReplacedFile) {
  const std::string path = Copy("a.jpg");
  CCachedImage item("a.jpg", folder, kJPEG, 0);
  SKImageInfoPtr rec;
  ASSERT_TRUE(item.GetImageInfoPtr(prefs(), rec, true));
  const DiskUtils::FileInfo old = CCachedImage::MakeFInfo(rec.get());
  EXPECT_EQ(old.dataSize, static_cast<int64_t>(fs::file_size(path)));
  EXPECT_EQ(old.modificationTime, cachetest::Info(path).modificationTime);

  std::string bytes = sktest::ReadFile(path);
  sktest::WriteFile(path, bytes + std::string(1000, '\0'));
  DiskUtils::SetFileTime(path, old.modificationTime + 10);
  const DiskUtils::FileInfo now = item.TryStatCurrentFInfo(prefs(), old);
  EXPECT_EQ(now.dataSize, old.dataSize + 1000);

  fs::remove(path);
  const DiskUtils::FileInfo gone = item.TryStatCurrentFInfo(prefs(), now);
  EXPECT_EQ(gone.dataSize, now.dataSize);
  EXPECT_EQ(gone.modificationTime, now.modificationTime);
}

// A record made while another program was still writing the file (empty, or cut
// short) is read again from the file as it is now, never refused as unreadable.
TEST_F(CachedImageTest, ARecordMadeWhileTheFileWasWrittenIsReadAgain) {
  const std::string bytes = sktest::ReadFile(camera);
  for (const size_t cut : {size_t{0}, size_t{639}, bytes.size() / 2}) {
    SCOPED_TRACE(cut);
    const std::string name = "cut" + std::to_string(cut) + ".jpg";
    const std::string path = folder + name;
    sktest::WriteFile(path, bytes.substr(0, cut));
    CCachedImage item(name, folder, kJPEG, 0);
    SKImageInfoPtr early;
    item.GetShallowImageInfoPtr(early, true, false);
    const int64_t then = cachetest::Info(path).modificationTime;
    sktest::WriteFile(path, bytes);
    DiskUtils::SetFileTime(path, then + 10);
    SKImageInfoPtr rec;
    ASSERT_TRUE(item.GetImageInfoPtr(prefs(), rec, false));
    EXPECT_EQ(rec->dataForkSize, bytes.size());
    EXPECT_GT(rec->imageWidth, 0);
  }
}

// ---- Metadata write-through ----

TEST_F(CachedImageTest, IPTCWriteReachesTheFileAndKeepsTheBitmaps) {
  const std::string path = Copy("a.jpg");
  CCachedImage item("a.jpg", folder, kJPEG, 0);
  ASSERT_TRUE(RenderThumbnail(item, 160));
  const DiskUtils::FileInfo before = cachetest::Info(path);
  SKImageInfoPtr rec;
  ASSERT_TRUE(item.GetImageInfoPtr(prefs(), rec, false));
  auto* local = KIVGetLocalImageInfo(rec.get());
  local->histogramComputed = true;
  local->histogram[1][7] = 42;
  item.m_labelsStale = 0;

  IPTCRec iptc;
  iptc.caption = "Harbour at dawn";
  // Held paused so that no worker could make the thumbnail again from the new file.
  cache->SuspendWorkers();
  ASSERT_TRUE(item.SaveIPTCRec(prefs(), &iptc));
  EXPECT_EQ(Exiftool("IPTC:Caption-Abstract", path), "Harbour at dawn\n");
  const DiskUtils::FileInfo after = cachetest::Info(path);
  EXPECT_NE(before.dataSize, after.dataSize);
  // The thumbnail made from the old version is found under the new one.
  EXPECT_TRUE(HoldsThumbnail(item, 160));
  cache->ResumeWorkers();
  EXPECT_EQ(item.m_labelsStale, 1);
  EXPECT_TRUE(local->histogramComputed);
  EXPECT_EQ(local->histogram[1][7], 42);

  IPTCRec back;
  ASSERT_TRUE(item.LoadIPTCRec(prefs(), &back));
  EXPECT_EQ(back.caption, "Harbour at dawn");
  EXPECT_TRUE(item.HasIPTC(prefs()));
}

TEST_F(CachedImageTest, AWriteAlsoRenamesTheDiskCacheFiles) {
  SKCache::ShutdownCache();
  SKLibUtils::SetDiskCachePath(sktest::MakeTempDir("diskcache") + "/");
  ASSERT_FALSE(CThumbfileCache::GetThumbfileCache()->ShouldQuit());
  SKInstallThumbfileDiskStore();
  cache = SKCache::GetCache();

  const std::string path = Copy("a.jpg");
  CCachedImage item("a.jpg", folder, kJPEG, 0);
  ASSERT_TRUE(RenderThumbnail(item, 300));
  ASSERT_TRUE(cachetest::WaitFor(*cache, [&] { return item.HasDiskCachedThumbnail(prefs(), 300); }));
  IPTCRec iptc;
  iptc.caption = "On disk";
  // Paused throughout, so the file found afterwards can only be the moved one.
  cache->SuspendWorkers();
  ASSERT_TRUE(item.SaveIPTCRec(prefs(), &iptc));
  EXPECT_NE(cachetest::Info(path).dataSize, static_cast<int64_t>(fs::file_size(camera)));
  EXPECT_TRUE(item.HasDiskCachedThumbnail(prefs(), 300));
  cache->ResumeWorkers();

  SKCache::ShutdownCache();
  SKCacheSetDiskStoreFactory({});
  CThumbfileCache::DeleteThumbfileCache();
}

// The JPEG module keeps no image preferences of its own yet; PNG files do.
TEST_F(CachedImageTest, RatingsAreLimitedAndReachBothFilesOfAPair) {
  const std::string png = sktest::TestDataPath("png/pngsuite_basn2c16.png");
  SK_SKIP_WITHOUT_TESTDATA(png);
  const std::string primaryPath = Copy("IMG_1.png", png);
  const std::string companionPath = Copy("IMG_1.PNG", png);
  CCachedImage primary("IMG_1.png", folder, 0, 0);
  primary.SetCompanion(new CCachedImage("IMG_1.PNG", folder, 0, 1));

  const struct {
    int16_t given;
    const char* inFile;
  } writes[] = {{9, "5\n"}, {3, "3\n"}};
  for (const auto& w : writes) {
    primary.SetRating(prefs(), w.given, true);
    EXPECT_EQ(Exiftool("XMP:Rating", primaryPath), w.inFile) << w.given;
    EXPECT_EQ(Exiftool("XMP:Rating", companionPath), w.inFile) << w.given;
    EXPECT_EQ(primary.GetCompanion()->GetRating(prefs()), std::atoi(w.inFile));
  }

  // Without write-through only the shared records change; -1 (no rating) is kept.
  const std::string bytes = sktest::ReadFile(primaryPath);
  const struct {
    int16_t given, stored;
  } records[] = {{9, 5}, {-1, -1}, {1, 1}};
  for (const auto& r : records) {
    primary.SetRating(prefs(), r.given, false);
    EXPECT_EQ(primary.GetRating(prefs()), r.stored) << r.given;
    EXPECT_EQ(primary.GetCompanion()->GetRating(prefs()), r.stored) << r.given;
  }
  EXPECT_EQ(sktest::ReadFile(primaryPath), bytes);
}

TEST_F(CachedImageTest, TaggingAPairFirstCopiesTheRawsPreferences) {
  const std::string png = sktest::TestDataPath("png/pngsuite_basn2c16.png");
  SK_SKIP_WITHOUT_TESTDATA(png);
  const std::string primaryPath = Copy("IMG_1.png", png);
  const std::string companionPath = Copy("IMG_1.PNG", png);
  GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = 1;
  CCachedImage primary("IMG_1.png", folder, 0, 0);
  auto* raw = new CCachedImage("IMG_1.PNG", folder, 0, 1);
  primary.SetCompanion(raw);
  SKImageInfoPtr rawRec;
  ASSERT_TRUE(raw->GetImageInfoPtr(prefs(), rawRec, true));
  rawRec->colorClass = 3;
  rawRec->rating = 4;
  primary.SetTag(prefs(), true);
  for (const std::string& path : {primaryPath, companionPath}) {
    EXPECT_EQ(Exiftool("XMP-skarda:Tagged", path), "True\n") << path;
    EXPECT_EQ(Exiftool("XMP-skarda:ColorClass", path), "3\n") << path;
    EXPECT_EQ(Exiftool("XMP:Rating", path), "4\n") << path;
  }
  EXPECT_TRUE(primary.GetTag(prefs()));
  EXPECT_EQ(primary.GetColorClass(prefs()), 3);  // read from the RAW
}

TEST_F(CachedImageTest, FailedWritesLeaveTheFileAndTheItemAlone) {
  const std::string jpegPath = Copy("IMG_1.JPG");
  const std::string companionPath = Copy("IMG_1.jpeg");
  CCachedImage jpeg("IMG_1.JPG", folder, kJPEG, 0);
  jpeg.SetCompanion(new CCachedImage("IMG_1.jpeg", folder, kJPEG, 1));
  IPTCRec iptc;
  iptc.caption = "Keep me";
  ASSERT_TRUE(jpeg.SaveIPTCRec(prefs(), &iptc));
  ASSERT_EQ(Exiftool("IPTC:Caption-Abstract", companionPath), "Keep me\n");
  const std::string bytes = sktest::ReadFile(jpegPath);

  // A primary the library cannot strip (its module has no such procedure) fails, and
  // the companion is not reached.
  const std::string png = sktest::TestDataPath("png/pngsuite_basn2c16.png");
  if (!png.empty()) {
    Copy("IMG_1.png", png);
    CCachedImage primary("IMG_1.png", folder, 0, 2);
    primary.SetCompanion(jpeg.DetachCompanion());
    EXPECT_FALSE(primary.DeleteMetadata(prefs(), false, true, true, false, false, false, false));
    EXPECT_EQ(Exiftool("IPTC:Caption-Abstract", companionPath), "Keep me\n");
    jpeg.SetCompanion(primary.DetachCompanion());
  }

  // A rename to a taken name changes nothing.
  sktest::WriteFile(folder + "Party.JPG", "taken");
  EXPECT_FALSE(jpeg.Rename(prefs(), "Party.JPG"));
  EXPECT_EQ(jpeg.GetFileName(), "IMG_1.JPG");
  EXPECT_EQ(sktest::ReadFile(folder + "Party.JPG"), "taken");
  // A name that would leave the folder is refused before anything happens.
  for (const char* name : {"../escape.JPG", "sub/Party.JPG", "..", ""}) {
    EXPECT_FALSE(jpeg.Rename(prefs(), name)) << name;
    EXPECT_EQ(jpeg.GetFileName(), "IMG_1.JPG");
  }
  EXPECT_EQ(sktest::ReadFile(jpegPath), bytes);
  SKImageInfoPtr rec;
  EXPECT_TRUE(jpeg.GetShallowImageInfoPtr(rec, false, false));

  // An item whose file cannot be read writes nothing: error-code writers report no
  // error, the GPS and IPTC writers report false.
  CCachedImage gone("gone.jpg", folder, kJPEG, 3);
  EXPECT_TRUE(gone.MaskUnmask(prefs(), true, true, true, true, true));
  EXPECT_TRUE(gone.SetResolution(prefs(), 1, 300));
  EXPECT_FALSE(gone.SetGPSInfo(prefs(), CCachedImageGPSValues()));
  EXPECT_FALSE(gone.SaveIPTCRec(prefs(), &iptc));
  EXPECT_FALSE(fs::exists(folder + "gone.jpg"));
  CCachedImage single("IMG_1.jpeg", folder, kJPEG, 4);
  EXPECT_FALSE(single.SaveCompanionIPTCRec(prefs(), &iptc));

  // The pair rule's good path: both files lose their IPTC.
  EXPECT_TRUE(jpeg.DeleteMetadata(prefs(), false, true, true, false, false, false, false));
  EXPECT_EQ(Exiftool("IPTC:Caption-Abstract", jpegPath), "");
  EXPECT_EQ(Exiftool("IPTC:Caption-Abstract", companionPath), "");
}

TEST_F(CachedImageTest, RotationAndResolutionReachBothFiles) {
  const std::string jpegPath = Copy("IMG_1.JPG");
  const std::string companionPath = Copy("IMG_1.jpeg");
  CCachedImage jpeg("IMG_1.JPG", folder, kJPEG, 0);
  jpeg.SetCompanion(new CCachedImage("IMG_1.jpeg", folder, kJPEG, 1));
  jpeg.SetRotation(prefs(), 1);
  EXPECT_EQ(Exiftool("IFD0:Orientation", jpegPath), "Rotate 90 CW\n");
  EXPECT_EQ(Exiftool("IFD0:Orientation", companionPath), "Rotate 90 CW\n");
  EXPECT_EQ(jpeg.GetRotation(prefs()), 1);
  EXPECT_TRUE(jpeg.SetResolution(prefs(), 1, 300));
  EXPECT_EQ(Exiftool("IFD0:XResolution", jpegPath), "300\n");
  EXPECT_EQ(Exiftool("IFD0:XResolution", companionPath), "300\n");
}

TEST_F(CachedImageTest, LabelsWaitForADeepRecordWithIPTC) {
  Copy("a.jpg");
  CCachedImage item("a.jpg", folder, kJPEG, 0);
  std::string label = "old";
  item.GetLabel(1, label);
  EXPECT_EQ(label, "");
  EXPECT_EQ(item.m_labelsStale, 1);  // no record yet

  GetContactSheetSettings().thumbnailLabels[1] = "first\nsecond\r\nthird";
  SKImageInfoPtr rec;
  ASSERT_TRUE(item.GetImageInfoPtr(prefs(), rec, true));
  if (!rec->iptc) rec->AttachIPTC(IPTCNewRecord(), IPTCDisposeRecord);
  item.GetLabel(2, label);
  EXPECT_EQ(label, "first second third");
  EXPECT_EQ(item.m_labelsStale, 0);
}

// ---- Renaming and moving ----

TEST_F(CachedImageTest, RenameTakesTheCompanionAndTheBitmapsAlong) {
  const struct {
    const char* newName;
    const char* companionName;
    const char* given;  // the library applies UseUppercaseExtensions
  } cases[] = {{"Party.jpg", "Party.CR2", "Party.JPG"}, {"Party", "Party.CR2", "Party"}};
  for (const auto& c : cases) {
    folder = sktest::MakeTempDir("rename") + "/";
    Copy("IMG_0001.JPG");
    Copy("IMG_0001.CR2", sktest::TestDataPath("raw/canon/Canon_EOS_350D_stub.cr2"));
    CCachedImage jpeg("IMG_0001.JPG", folder, kJPEG, 0);
    auto* raw = new CCachedImage("IMG_0001.CR2", folder, 0, 1);
    jpeg.SetCompanion(raw);
    SKImageInfoPtr rawRec;
    ASSERT_TRUE(raw->GetImageInfoPtr(prefs(), rawRec, true)) << "the RAW stub must be readable";
    ASSERT_TRUE(RenderThumbnail(jpeg, 160));
    cache->SuspendWorkers();
    ASSERT_TRUE(jpeg.Rename(prefs(), c.newName)) << c.newName;
    EXPECT_EQ(jpeg.GetFileName(), c.given);
    EXPECT_EQ(raw->GetFileName(), c.companionName);
    EXPECT_TRUE(fs::exists(folder + c.given));
    EXPECT_TRUE(fs::exists(folder + c.companionName));
    EXPECT_FALSE(fs::exists(folder + "IMG_0001.JPG"));
    EXPECT_EQ(jpeg.m_labelsStale, 1);
    SKImageInfoPtr rec;
    ASSERT_TRUE(jpeg.GetShallowImageInfoPtr(rec, false, false));
    EXPECT_EQ(rec->GetFullPath(), folder + c.given);
    EXPECT_TRUE(HoldsThumbnail(jpeg, 160)) << c.newName;
    cache->ResumeWorkers();
  }
}

TEST_F(CachedImageTest, RenameBacksOutWhenTheCompanionCannotFollow) {
  Copy("IMG_0001.JPG");
  Copy("IMG_0001.CR2", sktest::TestDataPath("raw/canon/Canon_EOS_350D_stub.cr2"));
  CCachedImage jpeg("IMG_0001.JPG", folder, kJPEG, 0);
  auto* raw = new CCachedImage("IMG_0001.CR2", folder, 0, 1);
  jpeg.SetCompanion(raw);
  ASSERT_TRUE(RenderThumbnail(jpeg, 160));
  sktest::WriteFile(folder + "Party.CR2", "taken");

  EXPECT_FALSE(jpeg.Rename(prefs(), "Party.jpg"));
  EXPECT_EQ(jpeg.GetFileName(), "IMG_0001.JPG");
  EXPECT_EQ(raw->GetFileName(), "IMG_0001.CR2");
  EXPECT_TRUE(fs::exists(folder + "IMG_0001.JPG"));
  EXPECT_FALSE(fs::exists(folder + "Party.JPG"));
  EXPECT_TRUE(HoldsThumbnail(jpeg, 160));
}

TEST_F(CachedImageTest, AFolderMovedOutsideMovesEveryItemButNotItsDisplayFolder) {
  Copy("IMG_1.JPG");
  Copy("IMG_1.jpeg");
  const std::string oldFolder = folder;
  CCachedImage jpeg("IMG_1.JPG", oldFolder, kJPEG, 0);
  auto* raw = new CCachedImage("IMG_1.jpeg", oldFolder, kJPEG, 1);
  jpeg.SetCompanion(raw);
  CCachedImage notCached("other.jpg", oldFolder, kJPEG, 2);
  ASSERT_TRUE(RenderThumbnail(jpeg, 160));

  const std::string newFolder = sktest::MakeTempDir("moved") + "/renamed";
  fs::rename(oldFolder, newFolder);
  cache->SuspendWorkers();
  jpeg.FolderPathChanged(prefs(), newFolder);
  notCached.FolderPathChanged(prefs(), newFolder);

  EXPECT_EQ(jpeg.GetFolderPath().str(), newFolder + "/");
  EXPECT_EQ(raw->GetFolderPath().str(), newFolder + "/");
  EXPECT_EQ(notCached.GetFolderPath().str(), newFolder + "/");
  EXPECT_EQ(jpeg.GetDisplayFolderPath().str(), oldFolder);
  SKImageInfoPtr rec;
  ASSERT_TRUE(jpeg.GetShallowImageInfoPtr(rec, false, false));
  EXPECT_EQ(rec->GetFullPath(), newFolder + "/IMG_1.JPG");
  EXPECT_TRUE(HoldsThumbnail(jpeg, 160));
  cache->ResumeWorkers();
}

// ---- Queries and bitmap requests ----

TEST_F(CachedImageTest, BitmapRequestsOnlyUseCachedRecords) {
  Copy("a.jpg");
  CCachedImage item("a.jpg", folder, kJPEG, 0);
  cache->SuspendWorkers();
  // Cache only: nothing queued, nothing shown yet.
  EXPECT_FALSE(item.GetThumbnailBitmap(prefs(), 160, SKCache::ItemRef(), SKCacheHints::kCacheOnly, 0));
  EXPECT_TRUE(cache->GetQueuedRequestKeys().empty());
  // Otherwise a read of the deep information is queued.
  EXPECT_FALSE(item.GetThumbnailBitmap(prefs(), 160, SKCache::ItemRef(), 0, 0));
  EXPECT_EQ(cache->GetQueuedRequestKeys().size(), 1u);
  cache->ResumeWorkers();

  CCachedImage remote("a.jpg", "am://server/share", kJPEG, 1);
  uint8_t hints = 0;
  SKImageInfoPtr rec;
  KIVBitmapBasePtr bitmap;
  EXPECT_FALSE(remote.PrepareBitmapRequest(SKCache::ItemRef(), 128, hints, rec, bitmap));
  EXPECT_EQ(hints & SKCacheHints::kRemote, SKCacheHints::kRemote);

  ASSERT_TRUE(RenderThumbnail(item, 160));
  EXPECT_TRUE(item.GetThumbnailBitmap(prefs(), 160, SKCache::ItemRef(), 0, 0));
}

// A thumbnail asked for before its record is read is made as soon as a worker has
// read the record, with no second ask; one asked with a viewer's own settings waits
// for that viewer's next ask.
TEST_F(CachedImageTest, TheThumbnailRequestGoesWithTheRecordsRequest) {
  Copy("a.jpg");
  Copy("b.jpg");
  CCachedImage item("a.jpg", folder, kJPEG, 0);
  CCachedImage own("b.jpg", folder, kJPEG, 0);
  KIVPrefs ownPrefs = *prefs();
  EXPECT_FALSE(item.GetThumbnailBitmap(prefs(), 160, SKCache::ItemRef(), 0, 0));
  EXPECT_TRUE(cachetest::WaitFor(*cache, [&] { return HoldsThumbnail(item, 160); }));

  std::vector<SKCache::FinishedRequest> seen;
  EXPECT_FALSE(own.GetThumbnailBitmap(&ownPrefs, 160, SKCache::ItemRef(), 0, 0));
  ASSERT_TRUE(cachetest::WaitFor(
      *cache,
      [&] {
        return std::any_of(seen.begin(), seen.end(), [&](const SKCache::FinishedRequest& f) {
          return f.pathKey == own.GetFilePath() && (f.hints & SKCacheHints::kImageInfo);
        });
      },
      &seen));
  cache->SuspendWorkers();
  EXPECT_TRUE(cache->GetQueuedRequestKeys().empty());
  EXPECT_FALSE(HoldsThumbnail(own, 160));
  cache->ResumeWorkers();
}

TEST_F(CachedImageTest, UntypedFilesGetAnErrorTile) {
  Copy("a.jpg");
  CCachedImage item("a.jpg", folder, kJPEG, 0);
  SKImageInfoPtr rec;
  ASSERT_TRUE(item.GetShallowImageInfoPtr(rec, true, false));
  const uint32_t type = rec->typeCode;
  rec->typeCode = kKIVUnknownType;
  const struct {
    int32_t size;
    bool preview;
    int32_t width;
  } cases[] = {{64, false, 128}, {300, false, 300}, {1000, false, 512}, {1000, true, 128}};
  for (const auto& c : cases) {
    KIVBitmapBasePtr tile =
        c.preview ? item.GetPreviewBitmap(prefs(), c.size, SKCache::ItemRef(), SKCacheHints::kCacheOnly, 0, false)
                  : item.GetThumbnailBitmap(prefs(), c.size, SKCache::ItemRef(), SKCacheHints::kCacheOnly, 0);
    ASSERT_TRUE(tile) << c.size;
    EXPECT_EQ(tile->width, c.width) << c.size;
  }
  rec->typeCode = type;
}

TEST_F(CachedImageTest, QueriesOfACameraJPEG) {
  Copy("a.jpg");
  CCachedImage item("a.jpg", folder, kJPEG, 0);
  int32_t width = 0, height = 0;
  ASSERT_TRUE(item.GetMaxRenderImageSize(prefs(), false, &width, &height));
  EXPECT_EQ(width, 2496);
  EXPECT_EQ(height, 1664);
  EXPECT_FALSE(item.IsRawFile());
  EXPECT_FALSE(item.IsMovie());
  EXPECT_FALSE(item.IsProxy(prefs()));
  EXPECT_FALSE(item.HasSound(prefs()));
  EXPECT_TRUE(item.CanRender(prefs()));
  EXPECT_TRUE(item.CanHaveIPTC());
  EXPECT_TRUE(item.CanUpdateIPTC());
  EXPECT_NE(item.GetCapabilities(), 0u);
  item.SetRenderRequestHighQuality(1);
  EXPECT_TRUE(item.RenderRequestsHighQuality(prefs()));
  VTDateTime captured;
  item.GetCaptureTime(prefs(), captured);
  int64_t seconds = 0;
  EXPECT_TRUE(captured.ToTime(seconds));
  EXPECT_GT(seconds, 0);
}

// ---- Copying with the companion ----

TEST_F(CachedImageTest, APairCopiedWithASequenceSharesOneNumber) {
  Copy("IMG_1.JPG");
  Copy("IMG_1.CR2");
  const std::string destination = sktest::MakeTempDir("dest");
  services.global.number = 7;
  CCachedImage jpeg("IMG_1.JPG", folder, kJPEG, 0);
  jpeg.SetCompanion(new CCachedImage("IMG_1.CR2", folder, kJPEG, 1));

  struct Case {
    int which;
    const char* collide;
    std::vector<std::string> copies;
    uint32_t nextNumber;
  };
  const Case cases[] = {
      {0, "", {"Trip007.JPG", "Trip007.CR2"}, 8},
      {0, "Trip008.JPG", {"Trip008-1.JPG", "Trip008-1.CR2"}, 9},  // the RAW follows the JPEG's real name
      {1, "", {"Trip009.JPG"}, 10},
      {2, "", {"Trip010.CR2"}, 11},
  };
  for (const Case& c : cases) {
    services.copies.clear();
    services.collideWith = c.collide;
    std::string name, companionName;
    EXPECT_TRUE(jpeg.ImageCopyWithCompanion(prefs(), destination, nullptr, true, "Trip{seqn}", false, nullptr,
                                            c.which, false, false, false, name, companionName, nullptr));
    EXPECT_EQ(services.copies, c.copies) << c.which;
    EXPECT_EQ(services.global.number, c.nextNumber) << c.which;
  }

  // The job's own sequence advances; without a sequence variable nothing does.
  CSequence job;
  job.prefix = "J";
  job.number = 40;
  job.width = 3;
  std::string name, companionName;
  services.copies.clear();
  ASSERT_TRUE(jpeg.ImageCopyWithCompanion(prefs(), destination, &job, true, "Job{seqn}", false, nullptr, 0, false,
                                          false, false, name, companionName, nullptr));
  EXPECT_EQ(name, "Job040.JPG");
  EXPECT_EQ(companionName, "Job040.CR2");
  EXPECT_EQ(job.number, 41u);
  EXPECT_EQ(job.prefix, "J");
  ASSERT_TRUE(jpeg.ImageCopyWithCompanion(prefs(), destination, &job, true, "Plain", false, nullptr, 1, false,
                                          false, false, name, companionName, nullptr));
  EXPECT_EQ(job.number, 41u);

  // A failing companion copy (the name is taken) gives false and keeps the number.
  sktest::WriteFile(destination + "/Job041.CR2", "taken");
  ASSERT_FALSE(jpeg.ImageCopyWithCompanion(prefs(), destination, &job, true, "Job{seqn}", false, nullptr, 2, false,
                                           false, false, name, companionName, nullptr));
  EXPECT_EQ(job.number, 41u);

  // An item without a companion copied with which = 2 is copied as a primary.
  CCachedImage single("IMG_1.JPG", folder, kJPEG, 2);
  services.copies.clear();
  ASSERT_TRUE(single.ImageCopyWithCompanion(prefs(), destination, nullptr, true, "Solo", false, nullptr, 2, false,
                                            false, false, name, companionName, nullptr));
  EXPECT_EQ(services.copies, std::vector<std::string>{"Solo.JPG"});
}

TEST_F(CachedImageTest, SoundsAndRenderingOfPlaceholdersAndRaws) {
  // A file the library only shows as a placeholder is itself a sound when it is a WAV.
  const struct {
    const char* name;
    bool sound;
  } placeholders[] = {{"memo.WAV", true}, {"memo.wav", true}, {"notes.txt", false}};
  for (const auto& p : placeholders) {
    sktest::WriteFile(folder + p.name, std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(40, '\0'));
    CCachedImage item(p.name, folder, kKIVProxyType, 0);
    SKImageInfoPtr rec;
    ASSERT_TRUE(item.GetShallowImageInfoPtr(rec, true, false)) << p.name;
    ASSERT_EQ(rec->typeCode, kKIVProxyType) << "the library makes no placeholder for " << p.name;
    EXPECT_TRUE(item.IsProxy(prefs())) << p.name;
    EXPECT_EQ(item.HasSound(prefs()), p.sound) << p.name;
  }

  // A RAW the library cannot render never asks for high quality.
  Copy("IMG_2.CR2", sktest::TestDataPath("raw/canon/Canon_EOS_350D_stub.cr2"));
  CCachedImage raw("IMG_2.CR2", folder, 0, 1);
  raw.SetRenderRequestHighQuality(1);
  EXPECT_TRUE(raw.IsRawFile());
  EXPECT_EQ(raw.RenderRequestsHighQuality(prefs()), raw.CanRender(prefs()));
  EXPECT_EQ(raw.CanRenderRaw(prefs()), raw.CanRender(prefs()));
}
