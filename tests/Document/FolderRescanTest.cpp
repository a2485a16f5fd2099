/*
 * Rescans folders and query results into a fake document and checks which files become items, in
 * which cells and with which companions. The rescan works on the document's tables of items, cells
 * and counters, and on a digest kept there that lets an unchanged listing be recognised. The
 * fixture starts the image cache before a test and deletes the document before shutting the cache
 * down. Tests of sort data also open a sort cache and hold the cache's workers back, so that the
 * requests a rescan makes can be read. The last test runs the RAW and JPEG pairing beside a
 * plainer version of it over generated lists of files.
 */
#include "Document/FolderRescan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

#include "Cache/CCachedImage.h"
#include "Cache/SKCache.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/SKSortCache.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

// Holds the items by cell number, with null in the cells that are empty, and deletes them at the
// end. The tables are public because the rescan is given them one by one.
class RescanFakeDocument : public RescanDocument {
 public:
  ~RescanFakeDocument() override {
    for (CCachedImage* item : items) delete item;
  }
  CCachedImage* GetCachedImage(uint32_t cell) override { return cell < items.size() ? items[cell] : nullptr; }
  // The item's own index decides its cell, so the table may have to grow by more than one. With
  // two cells in use, an item of index 5 makes six, and cells 2 to 4 are null.
  void AddCachedImage(CCachedImage* item) override {
    if (items.size() <= item->m_itemIndex) items.resize(item->m_itemIndex + 1, nullptr);
    items[item->m_itemIndex] = item;
  }
  // The sixteen bytes live in the document because the rescan compares the next listing with them.
  // A fresh document starts without a digest from any listing.
  uint8_t* LastRescanDigest() override { return digest; }
  // Cells come out in ascending order, and empty ones are passed over.
  void BuildDocumentItemIDs() override {
    ids.clear();
    for (uint32_t cell = 0; cell < items.size(); ++cell)
      if (items[cell]) ids.push_back(cell);
  }
  void SetItemNeedsRefresh(CCachedImage*) override { ++refreshes; }
  // As the accessors read: the store current at each question.
  SettingsStore& Settings() override { return SettingsStore::Current(); }

  bool Rescan(const std::vector<std::string>& folders, bool join) {
    return rescanDocument(*this, folders, items, ids, counters, join);
  }
  // Shown file name (with " + companion") by cell.
  std::map<uint32_t, std::string> Shown() const {
    std::map<uint32_t, std::string> out;
    for (uint32_t cell : ids) {
      const CCachedImage* item = items[cell];
      std::string text = item->GetFileName();
      if (item->HasCompanion()) text += " + " + item->GetCompanion()->GetFileName();
      out[cell] = text;
    }
    return out;
  }
  // Sorted by text, so that a test can name the files it expects without knowing their cells. The
  // order is by bytes, which puts "IMG_1.JPG" before "a.jpg".
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& [cell, text] : Shown()) out.push_back(text);
    std::sort(out.begin(), out.end());
    return out;
  }

  std::vector<CCachedImage*> items;
  std::vector<uint32_t> ids;
  RescanCounters counters;
  uint8_t digest[16] = {};
  int refreshes = 0;
};

class FolderRescanTest : public ::testing::Test, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    folder = sktest::MakeTempDir("sheet") + "/";
  }
  void TearDown() override {
    // The items are cached images, so they go while the cache is still there.
    doc.reset();
    SKCache::ShutdownCache();
  }
  // Each file gets the same five bytes. What kind of file it is can therefore be told only from
  // its name.
  void Touch(const std::string& path) { sktest::WriteFile(path, "bytes"); }

  std::string folder;
  std::unique_ptr<RescanFakeDocument> doc = std::make_unique<RescanFakeDocument>();
};

TEST_F(FolderRescanTest, AddsRemovesAndRenames) {
  for (const char* name : {"a.jpg", "b.CR2", "c.jpg", "mystery.qqzz", ".hidden.jpg", "desktop.ini"})
    Touch(folder + name);
  EXPECT_TRUE(doc->Rescan({folder}, false));
  // Six files give four items. The dot file and desktop.ini are not listed, while the unknown
  // format is shown as a proxy and counted apart.
  EXPECT_EQ(doc->Names(), (std::vector<std::string>{"a.jpg", "b.CR2", "c.jpg", "mystery.qqzz"}));
  EXPECT_EQ(doc->counters.rawCount, 1u);
  EXPECT_EQ(doc->counters.otherCount, 2u);
  EXPECT_EQ(doc->counters.unknownCount, 1u);

  // Unchanged: nothing moves, the counters are still set.
  const auto before = doc->Shown();
  // A value no listing here could give, so finding 1 afterwards shows that the counters are set
  // even when the rescan reports no change.
  doc->counters.rawCount = 99;
  EXPECT_FALSE(doc->Rescan({folder}, false));
  EXPECT_EQ(doc->Shown(), before);
  EXPECT_EQ(doc->counters.rawCount, 1u);

  // To the listing a rename is one file gone and another one new, so the renamed photo gets a new
  // cell and not the one "c.jpg" had.
  ASSERT_EQ(::rename((folder + "c.jpg").c_str(), (folder + "renamed.jpg").c_str()), 0);
  ASSERT_TRUE(DiskUtils::DeleteFile(folder + "a.jpg"));
  Touch(folder + "new.jpg");
  EXPECT_TRUE(doc->Rescan({folder}, false));
  const auto after = doc->Shown();
  EXPECT_EQ(doc->Names(), (std::vector<std::string>{"b.CR2", "mystery.qqzz", "new.jpg", "renamed.jpg"}));
  for (const auto& [cell, name] : after) {
    if (name == "b.CR2") {
      ASSERT_TRUE(before.count(cell));
      EXPECT_EQ(before.at(cell), "b.CR2");  // kept its cell
    }
    if (name == "renamed.jpg" || name == "new.jpg") {
      EXPECT_FALSE(before.count(cell)) << name;  // cells never reused
    }
  }
}

// Sort data stored for a file that changed since is dropped and the file's record
// asked for afresh, as is a raw's whose sidecar changed (its item marked for a
// refresh); data that still fits stays and asks for nothing.
TEST_F(FolderRescanTest, SortDataThatNoLongerFitsIsDroppedAndItsItemRefreshed) {
  SKSortCache::InitSortCache(sktest::MakeTempDir("sortcache"));
  // Closes the sort cache on every way out of the test, including a failed assertion that returns
  // early.
  struct Stop {
    ~Stop() { SKSortCache::TerminateSortCache(); }
  } stop;
  for (const char* name : {"fits.jpg", "stale.jpg", "fits.CR2", "sidecar.CR2", "sidecar.XMP"}) Touch(folder + name);
  DiskUtils::FileInfo info;
  ASSERT_TRUE(DiskUtils::GetFileInfo(info, folder + "fits.jpg"));
  // All the files hold the same five bytes, so one size serves every row. The record for stale.jpg
  // claims six.
  const uint64_t size = static_cast<uint64_t>(info.dataSize);
  const struct {
    const char* name;
    uint64_t size;
    bool kept;
  } rows[] = {{"fits.jpg", size, true}, {"stale.jpg", size + 1, false}, {"fits.CR2", size, true},
              {"sidecar.CR2", size, false}};
  // The rating of 3 marks these records, so one found later can be known as the one stored here.
  // The size stored for sidecar.CR2 is right, which leaves the XMP file beside it as the reason
  // its record is dropped.
  for (const auto& row : rows)
    ASSERT_EQ(SKSortCache::SetSortInfoFor(folder + row.name, SKSortCacheInfo(0, 3, 0, 0, 0, info.modificationTime,
                                                                             row.size)),
              SKSortCacheStatus::kOK);

  // The workers must stand still before the rescan starts, or they could take requests off the
  // queue before the keys are read.
  SKCache::GetCache()->SuspendWorkers();
  ASSERT_TRUE(doc->Rescan({folder}, false));
  std::vector<std::string> queued = SKCache::GetCache()->GetQueuedRequestKeys();
  SKCache::GetCache()->ResumeWorkers();
  std::sort(queued.begin(), queued.end());
  EXPECT_EQ(queued, (std::vector<std::string>{folder + "sidecar.CR2|3|0000", folder + "stale.jpg|3|0000"}));
  // Only the raw with the sidecar is marked. The record of stale.jpg is asked for again without a
  // mark on its item.
  EXPECT_EQ(doc->refreshes, 1);
  for (const auto& row : rows) {
    SKSortCacheInfo got;
    const bool found = SKSortCache::GetSortInfoFor(folder + row.name, got);
    EXPECT_EQ(found, row.kept) << row.name;
    if (found) {
      EXPECT_EQ(got.Rating, 3) << row.name;
    }
  }
}

// The sort data of big folders are read in batches while the listing goes on: every
// answer still meets its own file, in each folder and across the batches' seams.
TEST_F(FolderRescanTest, SortDataOfBigFoldersMeetTheirOwnFiles) {
  SKSortCache::InitSortCache(sktest::MakeTempDir("sortcache"));
  struct Stop {
    ~Stop() { SKSortCache::TerminateSortCache(); }
  } stop;
  const std::string second = sktest::MakeTempDir("sheet2") + "/";
  // The counts add up to the 3404 items expected below. Each folder has its own step for stale
  // files, so the two do not follow one pattern.
  const struct {
    const std::string& folder;
    int count;
    int staleEvery;
  } folders[] = {{folder, 2403, 401}, {second, 1001, 250}};
  DiskUtils::FileInfo info;
  std::vector<std::string> stale, kept;
  for (const auto& f : folders) {
    for (int i = 0; i < f.count; ++i) {
      char name[32];
      // Both folders use the same file names, so an answer matched by name without its folder
      // would show up: p00257.jpg is stale in the second folder but fits in the first.
      std::snprintf(name, sizeof name, "p%05d.jpg", i);
      const std::string path = f.folder + name;
      Touch(path);
      ASSERT_TRUE(DiskUtils::GetFileInfo(info, path));
      // In the first folder this makes 7, 408 and so on up to 2012 stale, six files; in the second
      // 7, 257, 507 and 757. An answer that slipped by one file would drop the wrong record.
      const bool fits = i % f.staleEvery != 7;
      (fits ? kept : stale).push_back(path);
      ASSERT_EQ(SKSortCache::SetSortInfoFor(path, SKSortCacheInfo(0, 2, 0, 0, 0, info.modificationTime,
                                                                  static_cast<uint64_t>(info.dataSize) + (fits ? 0 : 1))),
                SKSortCacheStatus::kOK);
    }
  }

  SKCache::GetCache()->SuspendWorkers();
  // With the workers held, the queue afterwards contains just what this one rescan asked for.
  ASSERT_TRUE(doc->Rescan({folder, second}, false));
  std::vector<std::string> queued = SKCache::GetCache()->GetQueuedRequestKeys();
  SKCache::GetCache()->ResumeWorkers();
  EXPECT_EQ(doc->ids.size(), 3404u);
  std::vector<std::string> wanted;
  for (const std::string& path : stale) wanted.push_back(path + "|3|0000");
  std::sort(queued.begin(), queued.end());
  std::sort(wanted.begin(), wanted.end());
  // Ten requests are expected, one for each stale file. A request for a file that fits would make
  // the lists differ as surely as a missing one.
  EXPECT_EQ(queued, wanted);
  // The other half of the check: no record that fits its file was lost along the way.
  const std::vector<SKSortCacheFound> left = SKSortCache::GetSortInfoForPaths(kept);
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const SKSortCacheFound& f) { return f.found; }),
            static_cast<std::ptrdiff_t>(kept.size()));
  for (const SKSortCacheFound& f : SKSortCache::GetSortInfoForPaths(stale)) EXPECT_FALSE(f.found);
}

// The JPEG is the item shown and the raw hangs on it. One JPEG takes one raw, so in "DNG loses"
// the CR2 gets it and the DNG stays an item of its own.
TEST_F(FolderRescanTest, JoinsRawAndJpeg) {
  struct Case {
    const char* label;
    std::vector<std::string> files;  // relative to the temp folder; "A/" and "B/" are two folders
    bool join;
    std::vector<std::string> shown;
  } cases[] = {
      {"pair", {"A/IMG_1.CR2", "A/IMG_1.JPG"}, true, {"IMG_1.JPG + IMG_1.CR2"}},
      {"pair, join off", {"A/IMG_1.CR2", "A/IMG_1.JPG"}, false, {"IMG_1.CR2", "IMG_1.JPG"}},
      {"DNG loses", {"A/IMG_1.CR2", "A/IMG_1.DNG", "A/IMG_1.JPG"}, true, {"IMG_1.DNG", "IMG_1.JPG + IMG_1.CR2"}},
      {"across folders", {"A/IMG_1.CR2", "B/IMG_1.JPG"}, true, {"IMG_1.JPG + IMG_1.CR2"}},
      {"own folder first", {"A/IMG_1.CR2", "B/IMG_1.CR2", "B/IMG_1.JPG"}, true, {"IMG_1.CR2", "IMG_1.JPG + IMG_1.CR2"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case gets folders of its own, so files of an earlier case cannot join with those of a
    // later one.
    const std::string root = folder + std::to_string(n++) + "/";
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "A").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "B").c_str(), 0755), 0);
    for (const std::string& f : c.files) Touch(root + f);
    // A new document for each case brings no cells and no digest along from the last.
    RescanFakeDocument d;
    EXPECT_TRUE(rescanDocument(d, {root + "A/", root + "B/"}, d.items, d.ids, d.counters, c.join));
    EXPECT_EQ(d.Names(), c.shown);
    if (c.label == std::string("own folder first")) {
      for (uint32_t cell : d.ids) {
        // Both CR2 files have the same name, so the shown text cannot tell which one was joined.
        // The companion's folder can.
        if (d.items[cell]->HasCompanion()) {
          EXPECT_EQ(std::string(d.items[cell]->GetCompanion()->GetFolderPath().c_str()), root + "B/");
        }
      }
    }
    // A rescan after a change dissolves and rebuilds the pairs.
    Touch(root + "A/other.jpg");
    // The extra photo changes the listing, so the rescan goes through the pairing again. The same
    // pairs have to come out, with the new photo beside them.
    EXPECT_TRUE(rescanDocument(d, {root + "A/", root + "B/"}, d.items, d.ids, d.counters, c.join));
    auto shown = c.shown;
    shown.push_back("other.jpg");
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(d.Names(), shown);
  }
}

TEST_F(FolderRescanTest, ProxiesOnlyWhileShowingUnknownFiles) {
  Touch(folder + "photo.jpg");
  Touch(folder + "mystery.qqzz");
  // The unknown file is then counted but not shown, which is why one name goes with an unknown
  // count of 1.
  GetProxySettings().includeUnknownFilesAsProxies = false;
  EXPECT_TRUE(doc->Rescan({folder}, true));
  EXPECT_EQ(doc->Names(), (std::vector<std::string>{"photo.jpg"}));
  EXPECT_EQ(doc->counters.unknownCount, 1u);

  // Switching the setting clears the digest in the document.
  GetProxySettings().includeUnknownFilesAsProxies = true;
  // No file has changed, so with the old digest the rescan would report no change and leave the
  // items as they are.
  std::memset(doc->digest, 0, 16);
  EXPECT_TRUE(doc->Rescan({folder}, true));
  EXPECT_EQ(doc->Names(), (std::vector<std::string>{"mystery.qqzz", "photo.jpg"}));
}

// A proxy that is a photo's companion is not shown on its own, in any letter case,
// appended to the full name or named after the image number; other proxies are.
TEST_F(FolderRescanTest, CompanionFilesAreNotShownAsProxies) {
  // Sharing a stem is not enough: IMG_1.qqzz is shown beside IMG_1.CR2 because its extension is
  // not that of a companion. For the sound it is the number that counts, as SND_1234 and DSC_1234
  // have only that in common.
  struct Case {
    const char* label;
    std::vector<std::string> files;
    std::vector<std::string> shown;
  } cases[] = {
      {"sidecar", {"IMG_1.CR2", "IMG_1.XMP"}, {"IMG_1.CR2"}},
      {"sidecar in another case", {"IMG_1.CR2", "img_1.Xmp"}, {"IMG_1.CR2"}},
      {"appended", {"IMG_1.CR2", "IMG_1.CR2.BIB"}, {"IMG_1.CR2"}},
      {"dots in the name", {"a.b.CR2", "a.b.XMP"}, {"a.b.CR2"}},
      {"sound of the image number", {"DSC_1234.NEF", "SND_1234.WAV"}, {"DSC_1234.NEF"}},
      {"another photo's name", {"IMG_1.CR2", "IMG_2.XMP"}, {"IMG_1.CR2", "IMG_2.XMP"}},
      {"same stem, not a companion", {"IMG_1.CR2", "IMG_1.qqzz"}, {"IMG_1.CR2", "IMG_1.qqzz"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string root = folder + std::to_string(n++) + "/";
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    for (const std::string& f : c.files) Touch(root + f);
    RescanFakeDocument d;
    // Joining is on, but no case has a JPEG, so a file that is not shown was left out as a
    // companion and not joined to a photo.
    EXPECT_TRUE(rescanDocument(d, {root}, d.items, d.ids, d.counters, true));
    EXPECT_EQ(d.Names(), c.shown);
  }
}

// A fresh folder's proxies take the cells after every listed photo's, and a rescan
// after a change keeps each proxy one item, of its own name.
TEST_F(FolderRescanTest, ProxiesTakeTheCellsAfterThePhotos) {
  for (const char* name : {"m1.qqzz", "photo1.jpg", "m2.qqzz", "photo2.CR2", "photo3.JPG"}) Touch(folder + name);
  GetProxySettings().includeUnknownFilesAsProxies = true;
  // Tells proxies from photos by their extension and returns the last photo's cell and the first
  // proxy's. The starting values are the extremes, so the first cell of each kind replaces them.
  auto check = [&](size_t photos) {
    uint32_t lastPhoto = 0, firstProxy = UINT32_MAX;
    size_t proxies = 0, seen = 0;
    for (const auto& [cell, text] : doc->Shown()) {
      ++seen;
      // The length is tested first because the subtraction is unsigned and would wrap around for a
      // name shorter than five characters.
      if (text.size() > 5 && text.compare(text.size() - 5, 5, ".qqzz") == 0) {
        firstProxy = std::min(firstProxy, cell);
        ++proxies;
      } else {
        lastPhoto = std::max(lastPhoto, cell);
      }
    }
    EXPECT_EQ(proxies, 2u);
    EXPECT_EQ(seen, photos + 2);
    return std::make_pair(lastPhoto, firstProxy);
  };
  EXPECT_TRUE(doc->Rescan({folder}, true));
  const auto [lastPhoto, firstProxy] = check(3);
  EXPECT_LT(lastPhoto, firstProxy);
  Touch(folder + "photo4.jpg");
  EXPECT_TRUE(doc->Rescan({folder}, true));
  // Only the counts matter this time. The proxies already have their cells when photo4.jpg
  // arrives, so it need not come before them and the cells returned are not compared.
  check(4);
  EXPECT_EQ(doc->Names(), (std::vector<std::string>{"m1.qqzz", "m2.qqzz", "photo1.jpg", "photo2.CR2", "photo3.JPG",
                                                    "photo4.jpg"}));
}

// A folder that cannot be listed counts as an empty one, so the rescan reports a change and the
// earlier item goes.
TEST_F(FolderRescanTest, UnreadableFolderLosesItsItems) {
  Touch(folder + "a.jpg");
  EXPECT_TRUE(doc->Rescan({folder}, false));
  EXPECT_EQ(doc->Names().size(), 1u);
  EXPECT_TRUE(doc->Rescan({folder + "gone/"}, false));
  EXPECT_TRUE(doc->Names().empty());
}

TEST_F(FolderRescanTest, QueryResultsKeepKnownFilesOnly) {
  for (const char* name : {"a.jpg", "IMG_1.CR2", "IMG_1.JPG", "mystery.qqzz"}) Touch(folder + name);
  const std::vector<std::string> results = {folder + "a.jpg", folder + "IMG_1.CR2", folder + "IMG_1.JPG",
                                            folder + "mystery.qqzz", folder + "gone.jpg"};
  rescanQueryResults(*doc, results, doc->items, doc->ids, doc->counters, true);
  // Unknown formats and vanished files never become items, not even proxies.
  EXPECT_EQ(doc->Names(), (std::vector<std::string>{"IMG_1.JPG + IMG_1.CR2", "a.jpg"}));
  // A raw counts as a raw even when it hangs on a JPEG: three photos are counted though two items
  // are shown. The unknown file is not counted here, unlike in a folder's rescan.
  EXPECT_EQ(doc->counters.rawCount, 1u);
  EXPECT_EQ(doc->counters.otherCount, 2u);
  EXPECT_EQ(doc->counters.unknownCount, 0u);
  const auto before = doc->Shown();

  // A narrower result list: the pair is rebuilt in its old cell, the rest goes.
  doc->counters.unknownCount = 7;
  // The JPEG comes before the raw in this list, the other way round from the first, and the pair
  // is the same. The count of 7 set beforehand shows that the unknown files are counted anew.
  rescanQueryResults(*doc, {folder + "IMG_1.JPG", folder + "IMG_1.CR2"}, doc->items, doc->ids, doc->counters, true);
  const auto after = doc->Shown();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after.begin()->second, "IMG_1.JPG + IMG_1.CR2");
  ASSERT_TRUE(before.count(after.begin()->first));
  EXPECT_EQ(before.at(after.begin()->first), "IMG_1.JPG + IMG_1.CR2");
  EXPECT_EQ(doc->counters.unknownCount, 0u);

  // Without joining, the two stand apart.
  rescanQueryResults(*doc, {folder + "IMG_1.JPG", folder + "IMG_1.CR2"}, doc->items, doc->ids, doc->counters, false);
  EXPECT_EQ(doc->Names(), (std::vector<std::string>{"IMG_1.CR2", "IMG_1.JPG"}));
}

// The listing names the folders that hold a file under one of our writers' work-file
// names, the only ones whose leftovers a second read could clear; the names of other
// schemes, a folder under such a name and an unchanged listing's second pass are told
// apart, and the shown items are the same either way.
TEST_F(FolderRescanTest, ListingNamesTheFoldersThatHoldOurWorkFiles) {
  // A name counts only if it is whole: a dot, digits, then the replace or write ending with
  // nothing after it. A letter in place of the number, no number at all or a further extension
  // each rule it out.
  struct Case {
    const char* label;
    std::vector<std::string> files;
    const char* subfolder;  // a folder made under this name, or null
    bool reported;
  } cases[] = {
      {"a rewrite's work file", {"a.jpg", ".12_replace_temp.tmp"}, nullptr, true},
      {"a new file's work file", {"a.jpg", ".7_write_temp.tmp"}, nullptr, true},
      {"only that file", {".3_write_temp.tmp"}, nullptr, true},
      {"other schemes and near names",
       {"a.jpg", ".12_copy_temp.tmp", "12_replace_temp.tmp", ".x_replace_temp.tmp", "._replace_temp.tmp",
        ".12_replace_temp.tmp.bak"},
       nullptr, false},
      {"a folder under the name", {"a.jpg"}, ".4_write_temp.tmp", false},
      {"photos only", {"a.jpg", "b.CR2", ".hidden.jpg"}, nullptr, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string root = folder + std::to_string(n++) + "/";
    // The folder without such files is listed first, so naming the first folder, or all of them,
    // would fail the test.
    const std::string plain = folder + std::to_string(n++) + "/";
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(plain.c_str(), 0755), 0);
    for (const std::string& f : c.files) Touch(root + f);
    if (c.subfolder) ASSERT_EQ(::mkdir((root + c.subfolder).c_str(), 0755), 0);
    Touch(plain + "z.jpg");
    RescanFakeDocument d;
    std::vector<std::string> seen;
    // The list of folders is an optional last argument. The scan below does without it and has to
    // show the same names.
    EXPECT_TRUE(rescanDocument(d, {plain, root}, d.items, d.ids, d.counters, false, &seen));
    EXPECT_EQ(seen, c.reported ? std::vector<std::string>{root} : std::vector<std::string>());
    RescanFakeDocument without;
    EXPECT_TRUE(rescanDocument(without, {plain, root}, without.items, without.ids, without.counters, false));
    EXPECT_EQ(d.Names(), without.Names());
    // The unchanged listing of the same document still names them.
    seen.clear();
    // The rescan reports no change and still has to fill the list. It was emptied just before, so
    // the first pass's answer cannot stand in for this one.
    EXPECT_FALSE(rescanDocument(d, {plain, root}, d.items, d.ids, d.counters, false, &seen));
    EXPECT_EQ(seen, c.reported ? std::vector<std::string>{root} : std::vector<std::string>());
  }
}

TEST(FolderRescanKeys, ItemKeyFoldsAsciiOnly) {
  EXPECT_EQ(makeItemKey("/Photos/IMG_1.JPG").text, "/photos/img_1.jpg");
  // The capital É is the bytes C3 89 and keeps them, where lower case would be C3 A9. Two names
  // that differ only in such a letter are therefore two different items.
  EXPECT_EQ(makeItemKey("/\xC3\x89t\xC3\xA9/A").text, "/\xC3\x89t\xC3\xA9/a");
}

}  // namespace

namespace {

// The pairing as the rescan first made it, kept here to hold the faster one to it:
// every RAW's stem looked up afresh on each of the four passes.
void JoinRawAndJpegAsBefore(RescanItemTable& raw, RescanItemTable& other) {
  constexpr uint32_t kJPEG = 0x4A504547u, kDNG = 0x41444E47u;
  auto stemOf = [](const string_key& key) { return PathUtils::RemoveExtension(key.text); };
  // Maps a file name without folder and extension to the JPEGs that bear it, by full path without
  // extension. The inner map is ordered, so its first entry is the lowest path, which settles the
  // choice when any folder will do.
  std::unordered_map<std::string, std::map<std::string, CCachedImage*>> index;
  for (auto& [key, item] : other) {
    if (item->m_fileType != kJPEG) continue;
    const std::string stem = stemOf(key);
    // Two JPEGs with the same path but for the extension share this entry, and the one met later
    // in the table wins. The outcome thus depends on the table's order.
    index[PathUtils::GetLastPathComponent(stem)][stem] = item;
  }
  auto stage = [&](bool anyFolder) {
    for (int run = 0; run < 2; ++run) {
      std::vector<string_key> joined;
      for (auto& [key, item] : raw) {
        // The first run leaves DNGs out, so they get only the JPEGs that no other raw has taken.
        if (run == 0 && item->m_fileType == kDNG) continue;
        const std::string stem = stemOf(key);
        auto base = index.find(PathUtils::GetLastPathComponent(stem));
        // A name whose JPEGs have all been taken stays in the index with an empty map, and taking
        // the first entry of that would not be valid.
        if (base == index.end() || base->second.empty()) continue;
        auto jpeg = anyFolder ? base->second.begin() : base->second.find(stem);
        if (jpeg == base->second.end()) continue;
        jpeg->second->SetCompanion(item);
        joined.push_back(key);
        // Removing the entry is what keeps a second raw from joining the same JPEG.
        base->second.erase(jpeg);
      }
      // Done after the loop, because erasing an entry while the loop stands on it would leave the
      // loop with an invalid iterator.
      for (const string_key& key : joined) raw.erase(key);
    }
  };
  // Both runs within a raw's own folder come before any across folders. A DNG beside the JPEG
  // therefore wins over a CR2 in another folder.
  stage(false);
  stage(true);
}

}  // namespace

// Many RAWs for one JPEG, two JPEGs of one stem, DNGs, names shared across folders:
// the same RAW joins the same JPEG as before, and the same RAWs stay alone.
TEST(FolderRescanJoin, PairsAsBeforeInEveryCase) {
  struct Kind {
    const char* ext;
    uint32_t type;
  };
  const Kind raws[] = {{".CR2", 0x43435232u}, {".nef", 0x4E4E4546u}, {".DNG", 0x41444E47u}};
  const Kind jpegs[] = {{".JPG", 0x4A504547u}, {".jpeg", 0x4A504547u}, {".jpg", 0x4A504547u}};
  const char* folders[] = {"/p/A/", "/p/B/", "/q/"};
  const char* stems[] = {"IMG_1", "img_1", "IMG_2", "x"};
  // The fixed seed makes the same 300 cases on every run, so the round named in a failure can be
  // repeated.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    // Unsigned arithmetic wraps around by definition. The result is taken from the upper half,
    // since the low bits of such a generator repeat after a few steps.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  int joined = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // The files of the case, in the order the tables get them.
    std::vector<std::pair<std::string, uint32_t>> files;
    const uint32_t count = 1 + next(10);
    for (uint32_t i = 0; i < count; ++i) {
      const std::string where = std::string(folders[next(3)]) + stems[next(4)];
      const Kind& kind = next(2) ? raws[next(3)] : jpegs[next(3)];
      files.emplace_back(where + kind.ext, kind.type);
    }
    // Joining changes the items themselves, so each side works on a set of its own.
    std::vector<std::unique_ptr<CCachedImage>> oldItems, newItems;
    // The same number of buckets and the same order of insertion give both sides the same table
    // order. The choice between two JPEGs of one stem and the comparison of the raws left over
    // both depend on it.
    RescanItemTable oldRaw(100), oldOther(100), newRaw(100), newOther(100);
    for (const auto& [path, type] : files) {
      const string_key key = makeItemKey(path);
      // Keys ignore ASCII case, so /p/A/IMG_1.JPG and /p/A/img_1.jpg are one file here. The later
      // one is left out on both sides alike.
      if (oldRaw.count(key) || oldOther.count(key)) continue;
      const size_t slash = path.rfind('/');
      for (auto* items : {&oldItems, &newItems})
        items->push_back(std::make_unique<CCachedImage>(path.substr(slash + 1), path.substr(0, slash + 1), type, 0));
      const bool isRaw = type != 0x4A504547u;
      (isRaw ? oldRaw : oldOther).emplace(key, oldItems.back().get());
      (isRaw ? newRaw : newOther).emplace(key, newItems.back().get());
    }
    JoinRawAndJpegAsBefore(oldRaw, oldOther);
    joinRawAndJpeg(newRaw, newOther);
    // Pairs are compared by path, since the two sides hold different objects. A JPEG left alone
    // gives an empty text.
    auto pairs = [](const RescanItemTable& other) {
      std::map<std::string, std::string> out;
      for (const auto& [key, item] : other)
        out[key.text] = item->HasCompanion() ? item->GetCompanion()->GetFilePath() : "";
      return out;
    };
    auto alone = [](const RescanItemTable& raw) {
      std::vector<std::string> out;
      for (const auto& [key, item] : raw) out.push_back(key.text);
      return out;
    };
    EXPECT_EQ(pairs(newOther), pairs(oldOther));
    EXPECT_EQ(alone(newRaw), alone(oldRaw));  // in the table's own order too
    for (const auto& [key, text] : pairs(oldOther))
      if (!text.empty()) ++joined;
    // The companions are the other side's items: let each be deleted once.
    for (auto* table : {&oldOther, &newOther})
      for (auto& [key, item] : *table)
        if (item->HasCompanion()) item->DetachCompanion();
  }
  // Two versions that joined nothing would agree as well. This makes sure the cases hold enough
  // pairs for the comparison to mean something.
  EXPECT_GT(joined, 100);
}
