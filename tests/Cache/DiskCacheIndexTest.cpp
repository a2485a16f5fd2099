// The disk-cache index: KiB charges, the bound and its LRU eviction, the scan,
// the free-space reserve, the purge and its job, and the image cache's disk store.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "Cache/CThumbfileCache.h"
#include "Cache/SKDiskCacheIndex.h"
#include "Foundation/AppFolders.h"
#include "Foundation/CProgressInfo.h"
#include "Foundation/ProcessUtils.h"
#include "KIV/KIVMacBitmap.h"
#include "TestSupport.h"

namespace {

// Files kept as a list of what was done to them; with a folder, deletions are real.
struct FakeFiles : SKDiskCacheFiles {
  // Empty by default, so a deletion is only recorded. The scan tests set a real folder ending in a
  // slash, because DeleteFile joins folder and name with nothing between them.
  std::string folder;
  std::vector<std::string> deleted, touched;
  // What GetFreeSpaceMB reports. The defaults describe a volume with plenty of room, so the
  // reserve evicts nothing until a test lowers freeMB. The figure does not rise when files are
  // deleted.
  bool freeKnown = true;
  uint32_t freeMB = 1000000;
  // Guards the two lists, since the concurrent tests call into the fake from several threads.
  // Tests read the lists without it, once the calls that fill them have returned.
  std::mutex lock;
  std::string GetCacheFolderPath() override { return folder; }
  void DeleteFile(const std::string& name) override {
    std::lock_guard<std::mutex> hold(lock);
    deleted.push_back(name);
    if (!folder.empty()) DiskUtils::DeleteFile(folder + name);
  }
  // Fills in only the name and leaves the size of the entry as it was passed. The eviction test
  // relies on "a" still being charged 400 KiB after a Use.
  bool TouchFile(const std::string& name, DiskUtils::FileInfo& entry) override {
    std::lock_guard<std::mutex> hold(lock);
    touched.push_back(name);
    entry.name = name;
    return true;
  }
  bool RenameFile(const std::string&, const std::string&) override { return true; }
  bool GetFreeSpaceMB(uint32_t& mb) override {
    mb = freeMB;
    return freeKnown;
  }
};

// Describes a file without creating one, so a test can charge any size to the index without
// writing to disk.
DiskUtils::FileInfo Sized(const std::string& name, int64_t bytes) {
  DiskUtils::FileInfo info;
  info.name = name;
  info.dataSize = bytes;
  return info;
}

// Key and stored name are the same string, and the size is a whole number of KiB, so the charge is
// exactly kib with no rounding in the way.
void Add(SKDiskCacheIndex& index, const std::string& name, int64_t kib) {
  index.Insert(string_key(name), Sized(name, kib * 1024));
}

// StartWork does nothing, so a test can hand this object to DoJob and run the job on its own
// thread.
struct NullProgress : CProgressInfo {
  void StartWork() override {}
};

}  // namespace

TEST(DiskCacheIndex, FilesAreChargedWholeKiB) {
  // A started KiB counts as a whole one: 1025 bytes cost 2, while 1024 cost 1 and an empty file
  // costs nothing. 0xFFFFFFFF is one byte short of 4 GiB and rounds up to 4194304 KiB.
  const struct {
    int64_t bytes;
    uint32_t kib;
  } cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {0xFFFFFFFFLL, 4194304}, {0x100000400LL, 1}};
  for (const auto& c : cases) EXPECT_EQ(SKDiskCacheIndex::KiBForSize(c.bytes), c.kib) << c.bytes;

  FakeFiles files;
  SKDiskCacheIndex index(nullptr, &files);
  // "a" costs 1 KiB and "b" first costs 2. The second insert of "b" has to take those 2 back
  // before charging 1, which leaves 2 in total. Without that the sum would be 4.
  index.Insert(string_key("a"), Sized("a", 1));
  index.Insert(string_key("b"), Sized("b", 1025));
  index.Insert(string_key("b"), Sized("b", 1024));  // replaces, not adds
  EXPECT_EQ(index.GetUsedKiB(), 2u);
  EXPECT_EQ(index.GetCount(), 2u);
}

TEST(DiskCacheIndex, DiskCacheSizeSetsTheLimitInKiB) {
  // The limit is megabytes times 1024 in 32 bits. 4194303 MB gives 4294966272, the largest
  // multiple of 1024 that fits. One megabyte more would be 2^32 and wrap to 0, so larger settings
  // stay at that maximum.
  const struct {
    uint32_t mb;
    uint32_t kib;
  } cases[] = {{512, 524288}, {100, 102400}, {4194303, 4294966272u}, {4194304, 4294966272u}, {0xFFFFFFFF, 4294966272u}};
  FakeFiles files;
  SKDiskCacheIndex index(nullptr, &files);
  // Before any size is set the limit is 2^31 - 1 KiB, which is why tests that never call
  // SetDiskCacheSize see no eviction from the bound.
  EXPECT_EQ(index.GetLimitKiB(), 2147483647u);
  for (const auto& c : cases) {
    index.SetDiskCacheSize(c.mb);
    EXPECT_EQ(index.GetLimitKiB(), c.kib) << c.mb;
  }
}

TEST(DiskCacheIndex, EvictsTheLeastRecentlyUsedFirstAndRemoveKeepsTheFile) {
  FakeFiles files;
  SKDiskCacheIndex index(nullptr, &files);
  index.SetDiskCacheSize(1);  // 1024 KiB
  // The three files come to 1000 of 1024 KiB, so nothing has to go yet.
  Add(index, "a", 400);
  Add(index, "b", 400);
  Add(index, "c", 200);
  EXPECT_TRUE(files.deleted.empty());
  // Use moves "a" to the front, so the order from newest to oldest becomes a, c, b. Without this
  // call "a" would be the first to be evicted.
  EXPECT_TRUE(index.Use(string_key("a")));
  EXPECT_EQ(files.touched, std::vector<std::string>{"a"});
  Add(index, "d", 300);  // needs 100 KiB more: b is the oldest now
  EXPECT_EQ(files.deleted, std::vector<std::string>{"b"});
  // Names come newest first. With "b" gone the charge is 300 + 400 + 200 = 900 KiB.
  EXPECT_EQ(index.NamesByRecency(), (std::vector<std::string>{"d", "a", "c"}));
  EXPECT_EQ(index.GetUsedKiB(), 900u);

  // Remove drops the entry and its 400 KiB but asks for no deletion, so the deleted list still
  // holds only "b". The second Remove and the Use return false because the key is no longer known.
  EXPECT_TRUE(index.Remove(string_key("a")));
  EXPECT_FALSE(index.Remove(string_key("a")));
  EXPECT_FALSE(index.Use(string_key("a")));
  EXPECT_EQ(files.deleted, std::vector<std::string>{"b"});
  EXPECT_EQ(index.GetUsedKiB(), 500u);

  // A file larger than the limit empties the index and is still indexed.
  Add(index, "huge", 5000);
  EXPECT_EQ(index.NamesByRecency(), std::vector<std::string>{"huge"});
  // Setting a size enforces it at once and not at the next insert: 5000 KiB does not fit in 2048,
  // so the only entry is evicted.
  index.SetDiskCacheSize(2);
  EXPECT_EQ(index.GetCount(), 0u);
  EXPECT_EQ(index.GetUsedKiB(), 0u);
}

TEST(DiskCacheIndex, PrefixLookupFindsOneFilesRenderings) {
  FakeFiles files;
  SKDiskCacheIndex index(nullptr, &files);
  // The third name differs from the prefix at the "b" after "#a", and the fourth lies in another
  // sub-folder, so neither may match. The first two are renderings of one file that differ in
  // size, quality and rotation.
  for (const char* n : {"thumb/aa/x#a.jpg#0160#d#0#.jpg", "thumb/aa/x#a.jpg#0096#h#1#.jpg", "thumb/aa/x#ab.jpg",
                        "thumb/ab/y#a.jpg#0160#d#0#.jpg"})
    Add(index, n, 1);
  std::vector<std::string> names;
  for (const auto& e : index.EntriesWithPrefix("thumb/aa/x#a.jpg")) names.push_back(e.info.name);
  EXPECT_EQ(names, (std::vector<std::string>{"thumb/aa/x#a.jpg#0096#h#1#.jpg", "thumb/aa/x#a.jpg#0160#d#0#.jpg"}));
}

TEST(DiskCacheIndex, FreeSpaceReserveEvictsTheDeficitAndRestoresTheLimit) {
  // In the first row 20 MB are lacking, which is 20480 KiB. Files leave whole: after 20 of them
  // 30000 KiB remain, still above 29520, so a 21st goes and 29000 are left. In the last row the
  // deficit of 102400 KiB exceeds the 50000 in use, and the result must stop at 0 and not wrap.
  const struct {
    bool known;
    uint32_t freeMB;
    uint32_t reserveMB;
    uint32_t usedAfter;
  } cases[] = {{true, 80, 100, 29000},   // deficit 20480 KiB: down to 29520 at most
               {true, 100, 100, 50000},  // enough free space
               {false, 0, 100, 50000},   // unknown volume counts as enough
               {true, 0, 100, 0}};       // deficit beyond what is in use
  for (const auto& c : cases) {
    FakeFiles files;
    files.freeKnown = c.known;
    files.freeMB = c.freeMB;
    SKDiskCacheIndex index(nullptr, &files);
    for (int i = 0; i < 50; ++i) Add(index, "f" + std::to_string(i), 1000);
    ASSERT_EQ(index.GetUsedKiB(), 50000u);
    // The deficit has to be worked out once from the reported space. The fake's figure never
    // improves, so evicting until the reserve was reached would empty the index in the first row
    // too.
    index.ApplyFreeSpaceReserve(c.reserveMB);
    EXPECT_EQ(index.GetUsedKiB(), c.usedAfter) << c.freeMB;
    // The reserve is a single trim and must not leave a lowered limit behind, or later inserts
    // would be held to it.
    EXPECT_EQ(index.GetLimitKiB(), 2147483647u);
    if (c.usedAfter == 29000) {
      EXPECT_EQ(files.deleted.front(), "f0");  // oldest first
      EXPECT_EQ(files.deleted.size(), 21u);
    }
  }
}

TEST(DiskCacheIndex, PurgeDeletesEveryIndexedFileAndKeepsTheLimit) {
  FakeFiles files;
  SKDiskCacheIndex index(nullptr, &files);
  index.SetDiskCacheSize(512);
  Add(index, "a", 3);
  Add(index, "b", 4);
  index.Purge();
  EXPECT_EQ(index.GetCount(), 0u);
  EXPECT_EQ(index.GetUsedKiB(), 0u);
  // Compared as sets, because the order in which a purge deletes is not promised.
  EXPECT_EQ(std::set<std::string>(files.deleted.begin(), files.deleted.end()), (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(index.GetLimitKiB(), 524288u);
}

TEST(DiskCacheIndex, ScanIndexesCacheFilesAndDeletesStrangersAndOldOnes) {
  FakeFiles files;
  files.folder = sktest::MakeTempDir("scan") + "/cache/";
  // A fixed time handed to the scan, so that ages do not depend on the clock when the test runs.
  const int64_t now = 1700000000;
  const std::string base = "/" + std::string(30, '0') + "#a.jpg";
  struct File {
    std::string name;
    int64_t age;
    // What is expected with the date check off and on. The limit used below is 5 days and age
    // counts in whole days: 5 days and 23 hours is still 5 and stays, while 6 days is over.
    bool keptWithoutDate, keptWithDate;
  } table[] = {
      {"thumb/00" + base + "#0160#d#0#.jpg", 0, true, true},
      {"preview/01" + base + "#1024#h#1#.jpg", 5 * 86400 + 23 * 3600, true, true},
      {"thumb/02" + base + "#0160#d#0#.jpg", 6 * 86400, true, false},
      {"thumb/03" + base + "#10000#d#0#.jpg", 0, false, false},  // five-digit size
      {"thumb/04/.1_2_cache_temp.tmp", 0, false, false},         // left by a crash
      {"preview/stray.txt", 0, false, false},
  };
  // The scan really deletes files, so each pass writes the whole table again and starts with a new
  // index.
  for (bool checkDate : {false, true}) {
    for (const File& f : table) {
      ASSERT_TRUE(DiskUtils::CreateDirectoryPath(files.folder + f.name));
      sktest::WriteFile(files.folder + f.name, std::string(1500, 'x'));
      // Has to follow the write, which would otherwise leave the current time on the file.
      ASSERT_TRUE(DiskUtils::SetFileTime(files.folder + f.name, now - f.age));
    }
    SKDiskCacheIndex index(nullptr, &files);
    // An index scans once in its life: the first call does the work and returns true, the second
    // returns false.
    ASSERT_TRUE(index.ScanOnce(SKDiskCacheScanSettings{checkDate, 5}, 100, now));
    EXPECT_FALSE(index.ScanOnce(SKDiskCacheScanSettings{checkDate, 5}, 100, now));
    EXPECT_TRUE(index.HasScanned());
    size_t kept = 0;
    for (const File& f : table) {
      const bool want = checkDate ? f.keptWithDate : f.keptWithoutDate;
      EXPECT_EQ(index.Find(string_key(f.name)), want) << f.name << " date check " << checkDate;
      EXPECT_EQ(DiskUtils::PathExists(files.folder + f.name), want) << f.name;
      SKDiskCacheEntry entry;
      if (index.Find(string_key(f.name), &entry)) {
        EXPECT_EQ(entry.info.name, f.name);
        EXPECT_EQ(entry.info.dataSize, 1500);
      }
      kept += want;
    }
    // Each file has 1500 bytes and is charged 2 KiB. Three files are kept without the date check
    // and two with it, so 6 and then 4 KiB are expected.
    EXPECT_EQ(index.GetUsedKiB(), 2 * kept);
  }
}

// The scan indexes files as it walks: a sub-folder named like a cache file is entered,
// never indexed nor deleted, and a bound smaller than the files evicts during the walk,
// so what stays on disk is exactly what the index charges.
TEST(DiskCacheIndex, ScanEntersFoldersAndKeepsTheBoundWhileItWalks) {
  FakeFiles files;
  files.folder = sktest::MakeTempDir("scanbound") + "/cache/";
  const std::string base = std::string(30, '0') + "#a.jpg#0256#d#0#.jpg";
  // A directory whose name has the full form of a cache file name. Going by the name alone, the
  // scan would take it for a file.
  const std::string folderLikeAFile = "thumb/05/" + std::string(30, '5') + "#b.jpg#0256#d#0#.jpg/";
  std::vector<std::string> names = {"thumb/00/" + base, "thumb/01/" + base, "preview/02/" + base,
                                    folderLikeAFile + base};
  for (const std::string& name : names) {
    ASSERT_TRUE(DiskUtils::CreateDirectoryPath(files.folder + name));
    // Seven bytes short of 400 KiB, so each file is charged 400. Two make 800, and a third would
    // bring 1200 against a limit of 1024.
    sktest::WriteFile(files.folder + name, std::string(400 * 1024 - 7, 'x'));
  }
  SKDiskCacheIndex index(nullptr, &files);
  index.SetDiskCacheSize(1);  // 1024 KiB: two of the four files fit
  ASSERT_TRUE(index.ScanOnce(SKDiskCacheScanSettings{}, 0, 1700000000));
  EXPECT_EQ(index.GetCount(), 2u);
  EXPECT_EQ(index.GetUsedKiB(), 800u);
  EXPECT_EQ(files.deleted.size(), 2u);
  EXPECT_TRUE(DiskUtils::IsDirectory(files.folder + folderLikeAFile));
  EXPECT_FALSE(index.Find(string_key(folderLikeAFile)));
  uint32_t charged = 0;
  for (const std::string& name : names) {
    SKDiskCacheEntry entry;
    const bool indexed = index.Find(string_key(name), &entry);
    // Which two files survive is left open, as it depends on the order of the walk. What must hold
    // is that a file is on disk exactly when it is indexed.
    EXPECT_EQ(DiskUtils::PathExists(files.folder + name), indexed) << name;
    if (indexed) {
      EXPECT_EQ(entry.info.name, name);
      EXPECT_EQ(entry.info.dataSize, 400 * 1024 - 7);
      charged += SKDiskCacheIndex::KiBForSize(entry.info.dataSize);
    }
  }
  EXPECT_EQ(charged, index.GetUsedKiB());
  const std::vector<std::string> recency = index.NamesByRecency();
  EXPECT_EQ(recency.size(), 2u);
}

// Between the scan's start and the end of its walk a lookup, an insertion or a
// removal first lists its own sub-folder, so the first cells are answered before the
// walk has read thousands of files; the walk then indexes each file once.
TEST(DiskCacheIndex, LookupsDuringTheScanListTheirOwnFolderFirst) {
  FakeFiles files;
  files.folder = sktest::MakeTempDir("scanstep") + "/cache/";
  const std::string base = std::string(30, '0') + "#a.jpg";
  const std::string a = "thumb/0a/" + base + "#0256#d#0#.jpg", a2 = "thumb/0a/" + base + "#0160#d#0#.jpg";
  const std::string b = "thumb/0b/" + base + "#0256#d#0#.jpg", c = "preview/0c/" + base + "#1024#d#0#.jpg";
  // Strangers serve as markers: a folder's stray file disappears when that folder is listed, which
  // shows from outside whether it has been read.
  const std::string strangerA = "thumb/0a/stray.txt", strangerB = "thumb/0b/stray.txt";
  for (const std::string& name : {a, a2, b, c, strangerA, strangerB}) {
    ASSERT_TRUE(DiskUtils::CreateDirectoryPath(files.folder + name));
    sktest::WriteFile(files.folder + name, std::string(1500, 'x'));
  }
  const std::string saved = "thumb/0b/" + base + "#0128#d#0#.jpg";
  SKDiskCacheIndex index(nullptr, &files);
  EXPECT_FALSE(index.Find(string_key(a))) << "nothing is listed before the scan begins";
  ASSERT_TRUE(index.BeginScan(SKDiskCacheScanSettings{}, 1700000000));
  EXPECT_FALSE(index.BeginScan(SKDiskCacheScanSettings{}, 1700000000));
  // This lookup lists thumb/0a as a whole, so a2 is indexed with it and the stray file there is
  // deleted, while thumb/0b stays unread.
  EXPECT_TRUE(index.Find(string_key(a)));
  EXPECT_EQ(index.EntriesWithPrefix("thumb/0a/" + base).size(), 2u);
  EXPECT_EQ(index.GetCount(), 2u) << "only the looked-up folder is read";
  EXPECT_FALSE(DiskUtils::PathExists(files.folder + strangerA));
  EXPECT_TRUE(DiskUtils::PathExists(files.folder + strangerB));
  // A file saved into a folder the walk has not reached is indexed once, at the front.
  sktest::WriteFile(files.folder + saved, std::string(3000, 'x'));
  // The file is already on disk when its folder gets listed, so both the listing and this insert
  // meet it. It must end up as one entry charged 3 KiB.
  index.Insert(string_key(saved), Sized(saved, 3000));
  EXPECT_TRUE(index.Find(string_key(b)));
  // Lists preview/0c on demand and puts c at the front. The rest of the walk must not place what
  // it finds ahead of it, which the check on recency.front() below relies on.
  EXPECT_TRUE(index.Use(string_key(c)));
  index.FinishScan(0);
  EXPECT_FALSE(DiskUtils::PathExists(files.folder + strangerB));
  EXPECT_EQ(index.GetCount(), 5u);
  // Four files of 1500 bytes at 2 KiB each and the saved one of 3000 bytes at 3 KiB make 11.
  EXPECT_EQ(index.GetUsedKiB(), 4 * 2 + 3u);
  const std::vector<std::string> recency = index.NamesByRecency();
  ASSERT_EQ(recency.size(), 5u);
  EXPECT_EQ(recency.front(), c);
  EXPECT_EQ(std::set<std::string>(recency.begin(), recency.end()), (std::set<std::string>{a, a2, b, c, saved}));
  // After the walk nothing more is listed on demand.
  sktest::WriteFile(files.folder + "thumb/0a/" + base + "#0064#d#0#.jpg", "x");
  EXPECT_FALSE(index.Find(string_key("thumb/0a/" + base + "#0064#d#0#.jpg")));
}

// A purge while the walk is under way empties the files it has not met yet too.
TEST(DiskCacheIndex, PurgeDuringTheScanEmptiesTheWholeCache) {
  FakeFiles files;
  files.folder = sktest::MakeTempDir("scanpurge") + "/cache/";
  const std::string base = std::string(30, '0') + "#a.jpg#0256#d#0#.jpg";
  const std::vector<std::string> names = {"thumb/00/" + base, "thumb/01/" + base, "preview/02/" + base};
  for (const std::string& name : names) {
    ASSERT_TRUE(DiskUtils::CreateDirectoryPath(files.folder + name));
    sktest::WriteFile(files.folder + name, "x");
  }
  SKDiskCacheIndex index(nullptr, &files);
  ASSERT_TRUE(index.BeginScan(SKDiskCacheScanSettings{}, 1700000000));
  // Gets one folder listed before the purge, so the purge meets both a file that is indexed and
  // files that are not.
  EXPECT_TRUE(index.Find(string_key(names[0])));
  index.Purge();
  // The files are checked only after the walk has ended: what the purge did not know of must be
  // gone by then, and the walk must not bring entries back.
  index.FinishScan(0);
  EXPECT_EQ(index.GetCount(), 0u);
  for (const std::string& name : names) EXPECT_FALSE(DiskUtils::PathExists(files.folder + name)) << name;
}

TEST(DiskCacheIndex, ConcurrentChangesKeepTheChargesConsistent) {
  FakeFiles files;
  SKDiskCacheIndex index(nullptr, &files);
  index.SetDiskCacheSize(1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // The thread number in the name keeps the threads off each other's keys. They still affect
        // one another through the shared bound, as an insert by one can evict entries of another.
        const std::string name = "t" + std::to_string(t) + "_" + std::to_string(i % 40);
        switch (i % 4) {
          // Sizes run from 1 to 49 KiB. The last ten inserts of a thread use ten different names
          // and come to 290 KiB, so four threads reach 1160 and the limit of 1024 forces evictions
          // however they interleave.
          case 0: index.Insert(string_key(name), Sized(name, 1024 * (1 + i % 50))); break;
          case 1: index.Use(string_key(name)); break;
          case 2: index.EntriesWithPrefix("t" + std::to_string(t)); break;
          default:
            if (i % 8 == 7) index.Remove(string_key(name));
            else index.ApplyFreeSpaceReserve(0);
        }
      }
    });
  for (auto& t : threads) t.join();
  // Holds the index still across the calls below. The mutex is recursive, so this thread can lock
  // it again inside them without blocking itself.
  std::lock_guard<std::recursive_mutex> hold(index.GetLock());
  const std::vector<std::string> names = index.NamesByRecency();
  EXPECT_EQ(names.size(), index.GetCount());
  uint64_t sum = 0;
  for (const std::string& n : names) {
    SKDiskCacheEntry e;
    ASSERT_TRUE(index.Find(string_key(n), &e));
    // Recomputes the charge from the stored sizes. A lost or doubled update of the running total
    // would show as a difference here.
    sum += SKDiskCacheIndex::KiBForSize(e.info.dataSize);
  }
  EXPECT_EQ(sum, index.GetUsedKiB());
  EXPECT_LE(index.GetUsedKiB(), index.GetLimitKiB());
}

TEST(DiskCacheIndex, PurgeJobEmptiesTheCacheAndTakesAtLeastTwoSeconds) {
  CProgressState state;
  NullProgress progress;
  // Connects the progress object to a state the test can read, so the message set by the job can
  // be taken from it afterwards.
  progress.m_dialog = &state;
  int purges = 0;
  SKCachePurgeJob job([&] { ++purges; });
  const double start = GetTimeSeconds();
  EXPECT_TRUE(job.DoJob(&progress));
  // The callback returns at once, so the two seconds come from the job itself, and the test takes
  // at least that long.
  EXPECT_GE(GetTimeSeconds() - start, 2.0);
  EXPECT_EQ(purges, 1);
  EXPECT_EQ(state.TakeProgressMsg(), "Purging Disk Cache...");
}

TEST(DiskCacheIndex, DiskStoreNamesRenderingsAndNeverMatchesWhatHasNoName) {
  const std::string root = sktest::MakeTempDir("store") + "/";
  // The root is set before this test asks for the cache object, and the object is deleted at the
  // end, so that each test using it works in its own folder.
  SKLibUtils::SetDiskCachePath(root);
  ASSERT_FALSE(CThumbfileCache::GetThumbfileCache()->ShouldQuit());
  SKThumbfileDiskStore store;
  SKCache::RenderSpec renderSpec;
  renderSpec.pathKey = string_key("/p/a.jpg");
  renderSpec.size = 160;
  renderSpec.rotation = 1;
  renderSpec.hints = SKCacheHints::kHighQuality;
  DiskUtils::FileInfo info;
  info.dataSize = 10;
  info.modificationTime = 20;
  // The last argument chooses the form: true gives the full file name, false the leading part that
  // all renderings of this file version share, which CollectCandidates takes below.
  const std::string name = store.MakeDiskKey(renderSpec, 0, info, true);
  EXPECT_EQ(name, CThumbfileCache::MakeCacheFileName("/p/a.jpg", 160, true, 1, false, info, true));

  SKCache::RenderSpec remote = renderSpec;
  remote.hints |= SKCacheHints::kRemote;
  // A remote file, or a path too long to be named, gets this fixed text, which has not the form of
  // a rendering's name and so matches none.
  EXPECT_EQ(store.MakeDiskKey(remote, 0, info, true), ".invalid.");
  SKCache::RenderSpec tooLong = renderSpec;
  tooLong.pathKey = string_key("/" + std::string(2000, 'a'));
  EXPECT_EQ(store.MakeDiskKey(tooLong, 0, info, false), ".invalid.");

  auto bitmap = std::make_shared<KIVMacBitmap>(16, 12, 0, 0);
  DiskUtils::FileInfo entry;
  ASSERT_TRUE(store.SaveFile(bitmap, name, entry));
  // Saving writes the file and fills in the entry; a separate step puts it into the index, where
  // Contains and CollectCandidates look.
  store.InsertSaved(name, entry);
  EXPECT_TRUE(store.Contains(name));
  std::vector<SKCacheDiskCandidate> found;
  store.CollectCandidates(store.MakeDiskKey(renderSpec, 0, info, false), found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, name);
  // Size, rotation and quality match what was asked for in the spec. The bitmap itself is only 16
  // by 12, so 160 is not its pixel size.
  EXPECT_EQ(found[0].size, 160);
  EXPECT_EQ(found[0].rotation, 1);
  EXPECT_TRUE(found[0].highQuality);
  auto loaded = store.LoadFile(name);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->width, 16);
  store.PurgeDiskCache();
  EXPECT_FALSE(store.Contains(name));
  EXPECT_FALSE(DiskUtils::PathExists(CThumbfileCache::GetThumbfileCache()->GetCacheFolderPath() + name));
  CThumbfileCache::DeleteThumbfileCache();
}

TEST(DiskCacheIndex, ErrorNamesCoverTheWholeStampAndCarryVersionAndStatus) {
  const SKCacheFileStamp stamp{1000, 2000000000123, 3000000000456, 77, 9};
  // The short form leaves version and status out: made with 0 and 0, it still begins the name made
  // with 0x10042 and 9. That lets an error be looked up before its status is known.
  const std::string prefix = CThumbfileCache::MakeErrorFileName("/p/IMG_1.NEF", stamp, 0, 0, false);
  const std::string name = CThumbfileCache::MakeErrorFileName("/p/IMG_1.NEF", stamp, 0x10042, 9, true);
  ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0);
  // The version is written as eight hex digits padded with zeros, the status in decimal after it.
  EXPECT_EQ(name.substr(prefix.size()), "00010042#9#.err");
  EXPECT_EQ(prefix.compare(0, 6, "error/"), 0);
  // The first 39 characters are "error/", a two-character sub-folder with its slash, and 30
  // characters of digest. The plain file name follows.
  EXPECT_EQ(prefix.substr(39), "#IMG_1.NEF#");
  uint32_t version = 0;
  int status = 0;
  ASSERT_TRUE(CThumbfileCache::ParseErrorFileName(name, &version, &status));
  EXPECT_EQ(version, 0x10042u);
  EXPECT_EQ(status, 9);
  EXPECT_TRUE(CThumbfileCache::IsSafeCacheFileName(name));
  // Error names pass the general safety check but are not cache file names, so the two kinds
  // cannot be taken for each other.
  EXPECT_FALSE(CThumbfileCache::IsCacheFileName(name));

  // Any part of the stamp, or the path, makes another version of the file.
  const struct {
    const char* what;
    std::string path;
    SKCacheFileStamp stamp;
  } others[] = {
      {"size", "/p/IMG_1.NEF", {1001, 2000000000123, 3000000000456, 77, 9}},
      {"modification time", "/p/IMG_1.NEF", {1000, 2000000000124, 3000000000456, 77, 9}},
      {"change time", "/p/IMG_1.NEF", {1000, 2000000000123, 3000000000457, 77, 9}},
      {"inode", "/p/IMG_1.NEF", {1000, 2000000000123, 3000000000456, 78, 9}},
      {"device", "/p/IMG_1.NEF", {1000, 2000000000123, 3000000000456, 77, 10}},
      {"folder", "/q/IMG_1.NEF", stamp},
  };
  // Only the first 39 characters are compared, so the difference must lie in the digest. The
  // "folder" row needs this, as its plain file name is the same.
  for (const auto& other : others)
    EXPECT_NE(CThumbfileCache::MakeErrorFileName(other.path, other.stamp, 0, 0, false).substr(0, 39),
              prefix.substr(0, 39))
        << other.what;
  EXPECT_EQ(CThumbfileCache::MakeErrorFileName("/" + std::string(2000, 'a'), stamp, 1, 9, true), "");

  // What the scan must not take for a kept error.
  const std::string digest = prefix.substr(0, 39);
  // In order: a status of zero, a negative one, a version of seven digits, one with a letter that
  // is not hex, a missing status, another extension, another top folder, and a name cut short.
  for (const std::string& bad :
       {digest + "#IMG_1.NEF#00010042#0#.err", digest + "#IMG_1.NEF#00010042#-3#.err",
        digest + "#IMG_1.NEF#0001004#9#.err", digest + "#IMG_1.NEF#0001004g#9#.err", digest + "#IMG_1.NEF#00010042##.err",
        digest + "#IMG_1.NEF#00010042#9#.jpg", "thumb/" + name.substr(6), name.substr(0, 20)})
    EXPECT_FALSE(CThumbfileCache::ParseErrorFileName(bad)) << bad;
}

TEST(DiskCacheIndex, KeptErrorsAreFoundForTheirVersionScannedPurgedAndVoidForOtherReaders) {
  const std::string root = sktest::MakeTempDir("errors") + "/";
  SKLibUtils::SetDiskCachePath(root);
  ASSERT_FALSE(CThumbfileCache::GetThumbfileCache()->ShouldQuit());
  const std::string folder = CThumbfileCache::GetThumbfileCache()->GetCacheFolderPath();
  // The two stamps differ by one in the modification time alone, enough to make the kept error not
  // apply.
  const SKCacheFileStamp stamp{1000, 2000, 3000, 4, 5}, changed{1000, 2001, 3000, 4, 5};
  {
    // The second argument is the version of the readers. It goes into the names of the errors this
    // store saves, as the name built with 7 further down shows.
    SKThumbfileDiskStore store(nullptr, 7);
    store.Scan();
    // Zero means that no error is kept, which is why a name with status 0 is refused when parsed.
    EXPECT_EQ(store.FindError("/p/a.nef", stamp), 0);
    ASSERT_TRUE(store.SaveError("/p/a.nef", stamp, 13));
    EXPECT_EQ(store.FindError("/p/a.nef", stamp), 13);
    EXPECT_EQ(store.FindError("/p/a.nef", changed), 0);
    EXPECT_EQ(store.FindError("/p/b.nef", stamp), 0);
    // An empty file: it costs the bound nothing.
    const std::string name = CThumbfileCache::MakeErrorFileName("/p/a.nef", stamp, 7, 13, true);
    EXPECT_TRUE(store.Contains(name));
    EXPECT_EQ(std::filesystem::file_size(folder + name), 0u);
    EXPECT_EQ(store.Index().GetUsedKiB(), 0u);
  }
  // A stray file of no name form in the folder goes at the scan.
  const std::string stray = folder + "error/00/stray.err";
  std::filesystem::create_directories(folder + "error/00");
  sktest::WriteFile(stray, "");
  {
    // The next run, same readers: the scan finds it.
    SKThumbfileDiskStore store(nullptr, 7);
    // This store is new and its index starts empty, so the error saved by the previous one can
    // only come from the disk.
    store.Scan();
    EXPECT_EQ(store.FindError("/p/a.nef", stamp), 13);
    EXPECT_FALSE(DiskUtils::PathExists(stray));
  }
  {
    // Other readers: not found, and gone from the disk.
    SKThumbfileDiskStore store(nullptr, 8);
    // The file carries version 7 and this store has 8, so the scan deletes it and does not index
    // it. The file may then be tried again by the new readers.
    store.Scan();
    EXPECT_EQ(store.FindError("/p/a.nef", stamp), 0);
    EXPECT_FALSE(DiskUtils::PathExists(folder + CThumbfileCache::MakeErrorFileName("/p/a.nef", stamp, 7, 13, true)));
    ASSERT_TRUE(store.SaveError("/p/a.nef", stamp, 9));
    store.PurgeDiskCache();
    EXPECT_EQ(store.FindError("/p/a.nef", stamp), 0);
    EXPECT_FALSE(DiskUtils::PathExists(folder + CThumbfileCache::MakeErrorFileName("/p/a.nef", stamp, 8, 9, true)));
  }
  CThumbfileCache::DeleteThumbfileCache();
}

TEST(DiskCacheIndex, ClearingAtQuitEmptiesTheKeptErrorsToo) {
  const std::string root = sktest::MakeTempDir("errorsclear") + "/";
  SKLibUtils::SetDiskCachePath(root);
  ASSERT_FALSE(CThumbfileCache::GetThumbfileCache()->ShouldQuit());
  const std::string folder = CThumbfileCache::GetThumbfileCache()->GetCacheFolderPath();
  {
    SKThumbfileDiskStore store(nullptr, 7);
    ASSERT_TRUE(store.SaveError("/p/a.nef", SKCacheFileStamp{1, 2, 3, 4, 5}, 9));
  }
  // Makes sure the folder was there to begin with, as its absence after the job would otherwise
  // prove nothing.
  ASSERT_TRUE(DiskUtils::PathExists(folder + "error/"));
  CThumbfileCache::SetFolderToClear();
  ClearThumbfileCacheJob job;
  EXPECT_TRUE(job.DoJob(nullptr));
  EXPECT_FALSE(DiskUtils::PathExists(folder + "error/"));
  EXPECT_FALSE(DiskUtils::PathExists(folder + "thumb/"));
  CThumbfileCache::DeleteThumbfileCache();
  CThumbfileCache::SetFolderToClear();
}

// The walk reads each sub-folder without the index's lock; lookups, saves and removals
// made meanwhile by other threads, in folders the walk has and has not reached, leave
// every file indexed once, the removed ones gone and the charge the sum of the rest.
TEST(DiskCacheIndex, AWalkRacedByLookupsSavesAndRemovalsIndexesEachFileOnce) {
  FakeFiles files;
  files.folder = sktest::MakeTempDir("scanrace") + "/cache/";
  const std::string tail = "#a.jpg#0256#d#0#.jpg";
  // Builds a name with a 30-digit digest that ends in the last digit of the file number. Folder 10
  // and file 3 give "thumb/0a/", 29 zeros, then "3#3a.jpg#0256#d#0#.jpg". Files 0 and 100 share a
  // digest and differ only after the "#".
  auto nameOf = [&](int folder, int file) {
    char sub[16];
    std::snprintf(sub, sizeof sub, "thumb/%02x/", folder);
    return std::string(sub) + std::string(29, '0') + std::to_string(file % 10) + tail.substr(0, 1) +
           std::to_string(file) + tail.substr(1);
  };
  std::set<std::string> expected;
  for (int folder = 0; folder < 64; ++folder)
    for (int file = 0; file < 6; ++file) {
      const std::string name = nameOf(folder, file);
      ASSERT_TRUE(DiskUtils::CreateDirectoryPath(files.folder + name));
      sktest::WriteFile(files.folder + name, std::string(1024, 'x'));
      expected.insert(name);
    }
  SKDiskCacheIndex index(nullptr, &files);
  ASSERT_TRUE(index.BeginScan(SKDiskCacheScanSettings{}, 1700000000));
  std::thread walk([&] { index.FinishScan(0); });
  std::set<std::string> saved, removed;
  for (int round = 0; round < 64; ++round) {
    // 37 and 64 have no common factor, so the 64 rounds visit each folder exactly once, in the
    // order 0, 37, 10, 47 and so on. Some are ahead of the walk and some behind it.
    const int folder = (round * 37) % 64;
    EXPECT_TRUE(index.Find(string_key(nameOf(folder, 0)))) << nameOf(folder, 0);
    // Numbers from 100 up cannot collide with the files 0 to 5 written at the start.
    const std::string added = nameOf(folder, 100 + round);
    sktest::WriteFile(files.folder + added, std::string(2048, 'x'));
    index.Insert(string_key(added), Sized(added, 2048));
    saved.insert(added);
    // Picks one of the files 1 to 5 and never file 0, which the lookup above expects to find.
    const std::string gone = nameOf(folder, 1 + round % 5);
    // Remove leaves the file on disk, so a walk that has read the folder, or reads it later, still
    // sees the name and must not index it again.
    if (index.Remove(string_key(gone))) removed.insert(gone);
  }
  walk.join();
  for (const std::string& name : removed) expected.erase(name);
  uint64_t kib = expected.size();  // 1 KiB each
  for (const std::string& name : saved) {
    expected.insert(name);
    kib += 2;
  }
  const std::vector<std::string> names = index.NamesByRecency();
  // The count is taken from the list, where a file indexed twice appears twice. The set comparison
  // after it would hide that.
  EXPECT_EQ(names.size(), expected.size()) << "a file indexed twice, or one missed";
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
  EXPECT_EQ(index.GetUsedKiB(), kib);
}
