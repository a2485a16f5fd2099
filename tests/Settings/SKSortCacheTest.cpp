// The sort cache: rows keyed by the path's MD5, batched commits, the version check,
// purges, a cache that cannot open, concurrent callers, and a damaged or killed
// cache file found and replaced. Each test runs in its own
// process, so the process-wide cache starts stopped.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Settings/SKSortCache.h"
#include "SqliteProbe.h"
#include "TestSupport.h"

namespace {

const char* kCreateSortData =
    "CREATE TABLE IF NOT EXISTS sort_data (key TEXT, ColorClass INTEGER, Rating INTEGER, Tag INTEGER, "
    "SubSeconds INTEGER, CaptureTime INTEGER, ModificationTime INTEGER, FileSize INTEGER, "
    "ExtraModificationTime INTEGER, ExtraFileSize INTEGER, AddTime INTEGER, UNIQUE(key) ) ";
const char* kCreateVersion =
    "CREATE TABLE IF NOT EXISTS version_data (VersionKey TEXT, VersionValue INTEGER, UNIQUE(VersionKey) ) ";

std::string DBPath(const std::string& folder) { return folder + "/SKSortCache_2.db"; }

int64_t RowCount(const std::string& folder) {
  auto rows = sktest::QueryColumn(DBPath(folder), "select count(*) from sort_data");
  return rows.size() == 1 && rows[0].rfind("ERROR", 0) != 0 ? std::stoll(rows[0]) : -1;
}

// A row as another connection reads it: the fields in table order after the key.
std::string Row(const std::string& folder, const std::string& key) {
  auto rows = sktest::QueryColumn(
      DBPath(folder),
      "select ColorClass||','||Rating||','||Tag||','||SubSeconds||','||CaptureTime||','||ModificationTime||','||"
      "FileSize||','||ExtraModificationTime||','||ExtraFileSize from sort_data where key='" + key + "'");
  return rows.empty() ? "" : rows[0];
}

struct Stopper {
  ~Stopper() { SKSortCache::TerminateSortCache(); }
};

std::string CardPhoto(int i) { return "/photos/card/img" + std::to_string(i) + ".jpg"; }
SKSortCacheInfo CardInfo(int i) { return SKSortCacheInfo(i % 5, i % 6, 0, 0, 1000 + i, 2000 + i, 3000 + i); }

// A closed cache file of `rows` card photos' rows (many pages).
void FillCache(const std::string& folder, int rows) {
  SKSortCache::InitSortCache(folder);
  for (int i = 0; i < rows; ++i) SKSortCache::StoreSortInfoFor(CardPhoto(i), CardInfo(i));
  ASSERT_EQ(SKSortCache::TerminateSortCache(), SKSortCacheStatus::kOK);
}

std::string Garbage(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// What the marker beside the file says: 'c' closed flushed, 'o' open.
std::string MarkerOf(const std::string& folder) {
  const std::string path = DBPath(folder) + ".open";
  return std::filesystem::exists(path) ? sktest::ReadFile(path) : "missing";
}

}  // namespace

TEST(SKSortCache, StoresAndReadsAllFieldsKeyedByThePathsDigest) {
  const std::string folder = sktest::MakeTempDir("cache");
  Stopper stop;
  SKSortCache::InitSortCache(folder);

  SKSortCacheInfo untouched(9, 9, 9, 9, 9, 9, 9, 9, 9);
  EXPECT_FALSE(SKSortCache::GetSortInfoFor("/p/a.jpg", untouched));
  EXPECT_EQ(untouched.Rating, 9);

  // 64-bit times and sizes keep their values.
  const SKSortCacheInfo a(-2, 5, 1, 250, 4102444800LL, -1LL, 6000000000ULL, 2147483648LL, 18446744073709551615ULL);
  SKSortCache::SetSortInfoFor("/p/a.jpg", a);
  SKSortCache::SetSortInfoFor("/p/A.jpg", SKSortCacheInfo(3, 1, 0, 0, 100, 200, 300, 0, 0));

  SKSortCacheInfo got;
  ASSERT_TRUE(SKSortCache::GetSortInfoFor("/p/a.jpg", got));
  EXPECT_EQ(got.ColorClass, -2);
  EXPECT_EQ(got.Rating, 5);
  EXPECT_EQ(got.Tag, 1);
  EXPECT_EQ(got.SubSeconds, 250);
  EXPECT_EQ(got.CaptureTime, 4102444800LL);
  EXPECT_EQ(got.ModificationTime, -1);
  EXPECT_EQ(got.FileSize, 6000000000ULL);
  EXPECT_EQ(got.ExtraModificationTime, 2147483648LL);
  EXPECT_EQ(got.ExtraFileSize, 18446744073709551615ULL);
  ASSERT_TRUE(SKSortCache::GetSortInfoFor("/p/A.jpg", got));
  EXPECT_EQ(got.ColorClass, 3);
  EXPECT_FALSE(SKSortCache::GetSortInfoFor("/p/a.jpg ", got));

  // Storing again replaces the row.
  SKSortCache::SetSortInfoFor("/p/A.jpg", SKSortCacheInfo(4, 1, 0, 0, 100, 200, 300, 0, 0));
  SKSortCache::TerminateSortCache();

  EXPECT_EQ(sktest::QueryColumn(DBPath(folder), "select key from sort_data order by key"),
            (std::vector<std::string>{"75a0aa4265d4d2bf7db12e590f9ef119", "d4529a702ee63a5012a5922b972498ad"}));
  EXPECT_EQ(Row(folder, "d4529a702ee63a5012a5922b972498ad"), "4,1,0,0,100,200,300,0,0");
  EXPECT_EQ(Row(folder, "75a0aa4265d4d2bf7db12e590f9ef119"),
            "-2,5,1,250,4102444800,-1,6000000000,2147483648,-1");
  const auto added = sktest::QueryColumn(DBPath(folder), "select AddTime from sort_data");
  ASSERT_EQ(added.size(), 2u);
  EXPECT_LE(std::abs(std::stoll(added[0]) - static_cast<long long>(std::time(nullptr))), 60);
  EXPECT_EQ(sktest::QueryColumn(DBPath(folder), "select VersionValue from version_data where VersionKey='VersionNum'"),
            std::vector<std::string>{"2"});

  // The data survives a restart.
  SKSortCache::InitSortCache(folder);
  ASSERT_TRUE(SKSortCache::GetSortInfoFor("/p/a.jpg", got));
  EXPECT_EQ(got.SubSeconds, 250);

  // Many paths in one request answer as the single reads do, in the order asked.
  const std::vector<SKSortCacheFound> many =
      SKSortCache::GetSortInfoForPaths({"/p/none.jpg", "/p/A.jpg", "/p/a.jpg", "/p/a.jpg "});
  ASSERT_EQ(many.size(), 4u);
  EXPECT_FALSE(many[0].found);
  ASSERT_TRUE(many[1].found);
  EXPECT_EQ(many[1].info.ColorClass, 4);
  ASSERT_TRUE(many[2].found);
  EXPECT_EQ(many[2].info.CaptureTime, 4102444800LL);
  EXPECT_EQ(many[2].info.ExtraFileSize, 18446744073709551615ULL);
  EXPECT_FALSE(many[3].found);
  EXPECT_TRUE(SKSortCache::GetSortInfoForPaths({}).empty());
}

TEST(SKSortCache, StoresCommitInBatchesOfOneHundred) {
  const std::string folder = sktest::MakeTempDir("cache");
  Stopper stop;
  SKSortCache::InitSortCache(folder);
  for (int i = 0; i < 99; ++i)
    SKSortCache::SetSortInfoFor("/photos/img" + std::to_string(i) + ".jpg", SKSortCacheInfo(0, i % 6));
  EXPECT_EQ(RowCount(folder), 0);
  SKSortCache::SetSortInfoFor("/photos/img99.jpg", SKSortCacheInfo());
  EXPECT_EQ(RowCount(folder), 100);
  SKSortCache::SetSortInfoFor("/photos/img100.jpg", SKSortCacheInfo());
  EXPECT_EQ(RowCount(folder), 100);
  SKSortCache::TerminateSortCache();
  EXPECT_EQ(RowCount(folder), 101);
}

TEST(SKSortCache, WrongOrMissingVersionDropsTheData) {
  for (const std::string& setup : {std::string(kCreateVersion) + "; INSERT INTO version_data VALUES ('VersionNum', 1);",
                                  std::string(""),
                                  std::string(kCreateVersion) + ";"}) {
    SCOPED_TRACE(setup);
    const std::string folder = sktest::MakeTempDir("cache");
    ASSERT_EQ(sktest::Exec(DBPath(folder), setup + kCreateSortData +
                                               "; INSERT INTO sort_data VALUES ('75a0aa4265d4d2bf7db12e590f9ef119', "
                                               "1, 2, 3, 4, 5, 6, 7, 8, 9, 10);"),
              "");
    SKSortCache::InitSortCache(folder);
    SKSortCacheInfo got;
    EXPECT_FALSE(SKSortCache::GetSortInfoFor("/p/a.jpg", got));
    SKSortCache::TerminateSortCache();
    EXPECT_EQ(RowCount(folder), 0);
    EXPECT_EQ(sktest::QueryColumn(DBPath(folder), "select VersionValue from version_data"),
              std::vector<std::string>{"2"});
  }

  // The right version keeps its rows.
  const std::string folder = sktest::MakeTempDir("cache");
  ASSERT_EQ(sktest::Exec(DBPath(folder), std::string(kCreateVersion) +
                                             "; INSERT INTO version_data VALUES ('VersionNum', 2);" + kCreateSortData +
                                             "; INSERT INTO sort_data VALUES ('75a0aa4265d4d2bf7db12e590f9ef119', "
                                             "1, 2, 3, 4, 5, 6, 7, 8, 9, 10);"),
            "");
  Stopper stop;
  SKSortCache::InitSortCache(folder);
  SKSortCacheInfo got;
  ASSERT_TRUE(SKSortCache::GetSortInfoFor("/p/a.jpg", got));
  EXPECT_EQ(got.ExtraFileSize, 9u);
}

// The types a listing read from files, kept by folder beside the rows of an earlier
// program's file (which gains the table), replaced by name and purged with all.
TEST(SKSortCache, KeepsListedTypesByFolder) {
  const std::string folder = sktest::MakeTempDir("cache");
  ASSERT_EQ(sktest::Exec(DBPath(folder), std::string(kCreateVersion) +
                                             "; INSERT INTO version_data VALUES ('VersionNum', 2);" + kCreateSortData +
                                             "; INSERT INTO sort_data VALUES ('75a0aa4265d4d2bf7db12e590f9ef119', "
                                             "1, 2, 3, 4, 5, 6, 7, 8, 9, 10);"),
            "");
  Stopper stop;
  SKSortCache::InitSortCache(folder);
  auto row = [](const char* name, int64_t size, uint32_t type) {
    SKListedType r;
    r.name = name;
    r.size = size;
    r.modificationTime = 1600000000;
    r.changeTime = 1600000000123456789;
    r.typeCode = type;
    r.detection = 0xFEDCBA98u;
    return r;
  };
  SKSortCache::StoreListedType("/p", row("a.gpr", 5000000000, 0x41444E47u));
  SKSortCache::StoreListedType("/p/", row("b.cr3", 2, 0));  // the same folder
  SKSortCache::StoreListedType("/q", row("a.gpr", 3, 7));
  auto listed = [](const std::string& in) {
    std::vector<std::string> out;
    for (const SKListedType& r : SKSortCache::GetListedTypesIn(in))
      out.push_back(r.name + " " + std::to_string(r.size) + " " + std::to_string(r.modificationTime) + " " +
                    std::to_string(r.changeTime) + " " + std::to_string(r.typeCode) + " " +
                    std::to_string(r.detection));
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(listed("/p"), (std::vector<std::string>{"a.gpr 5000000000 1600000000 1600000000123456789 1094995527 4275878552",
                                                    "b.cr3 2 1600000000 1600000000123456789 0 4275878552"}));
  EXPECT_EQ(listed("/q/"), (std::vector<std::string>{"a.gpr 3 1600000000 1600000000123456789 7 4275878552"}));
  EXPECT_TRUE(listed("/p/sub").empty());
  SKSortCacheInfo got;
  ASSERT_TRUE(SKSortCache::GetSortInfoFor("/p/a.jpg", got));

  SKSortCache::StoreListedType("/p", row("a.gpr", 4, 9));
  EXPECT_EQ(listed("/p").front(), "a.gpr 4 1600000000 1600000000123456789 9 4275878552");
  EXPECT_EQ(listed("/p").size(), 2u);

  EXPECT_EQ(SKSortCache::PurgeAllEntries(), SKSortCacheStatus::kOK);
  EXPECT_TRUE(listed("/p").empty());
  EXPECT_TRUE(listed("/q").empty());
}

TEST(SKSortCache, PurgesByAgeOneRowAndAll) {
  const std::string folder = sktest::MakeTempDir("cache");
  const long long now = static_cast<long long>(std::time(nullptr));
  std::string rows;
  const auto row = [&](const char* key, long long addTime) {
    rows += "INSERT INTO sort_data VALUES ('" + std::string(key) + "', 0, 0, 0, 0, 0, 0, 0, 0, 0, " +
            std::to_string(addTime) + ");";
  };
  row("fresh", now - 10 * 86400);
  row("old", now - 40 * 86400);
  row("ancient", 0);
  row("future", now + 5 * 86400);
  ASSERT_EQ(sktest::Exec(DBPath(folder), std::string(kCreateVersion) +
                                             "; INSERT INTO version_data VALUES ('VersionNum', 2);" + kCreateSortData +
                                             ";" + rows),
            "");
  const auto keys = [&] { return sktest::QueryColumn(DBPath(folder), "select key from sort_data order by key"); };

  Stopper stop;
  SKSortCache::InitSortCache(folder);
  // Negative and huge day counts must not delete every row.
  SKSortCache::PurgeEntriesDaysOld(-5);
  SKSortCache::PurgeEntriesDaysOld(2147483647);
  SKSortCache::SetSortInfoFor("/p/a.jpg", SKSortCacheInfo());  // waits behind the queued purges
  EXPECT_EQ(keys(), (std::vector<std::string>{"fresh", "future", "old"}));

  SKSortCacheInfo got;
  SKSortCache::PurgeEntriesDaysOld(30);
  SKSortCache::GetSortInfoFor("/p/x.jpg", got);  // waits behind the purge
  EXPECT_EQ(keys(), (std::vector<std::string>{"75a0aa4265d4d2bf7db12e590f9ef119", "fresh", "future"}));

  SKSortCache::PurgeEntriesDaysOld(0);  // everything stored up to now
  SKSortCache::GetSortInfoFor("/p/x.jpg", got);
  EXPECT_EQ(keys(), (std::vector<std::string>{"future"}));

  SKSortCache::SetSortInfoFor("/p/b.jpg", SKSortCacheInfo());
  SKSortCache::PurgeSortInfoFor("/p/b.jpg");
  SKSortCache::PurgeSortInfoFor("/p/none.jpg");
  EXPECT_FALSE(SKSortCache::GetSortInfoFor("/p/b.jpg", got));

  SKSortCache::SetSortInfoFor("/p/c.jpg", SKSortCacheInfo());
  SKSortCache::PurgeAllEntries();
  EXPECT_EQ(RowCount(folder), 0);
  EXPECT_FALSE(SKSortCache::GetSortInfoFor("/p/c.jpg", got));
  // The statements were rebuilt after the compaction.
  SKSortCache::SetSortInfoFor("/p/c.jpg", SKSortCacheInfo(1));
  EXPECT_TRUE(SKSortCache::GetSortInfoFor("/p/c.jpg", got));
  EXPECT_EQ(got.ColorClass, 1);
}

TEST(SKSortCache, NotRunningOrNotOpenAnswersFalseAndDoesNothing) {
  SKSortCacheInfo info(7);
  EXPECT_FALSE(SKSortCache::GetSortInfoFor("/p/a.jpg", info));
  ASSERT_EQ(SKSortCache::GetSortInfoForPaths({"/p/a.jpg"}).size(), 1u);
  EXPECT_FALSE(SKSortCache::GetSortInfoForPaths({"/p/a.jpg"})[0].found);
  EXPECT_EQ(SKSortCache::SetSortInfoFor("/p/a.jpg", info), SKSortCacheStatus::kNotRunning);
  EXPECT_EQ(SKSortCache::PurgeSortInfoFor("/p/a.jpg"), SKSortCacheStatus::kNotRunning);
  SKSortCache::PurgeEntriesDaysOld(1);
  EXPECT_EQ(SKSortCache::PurgeAllEntries(), SKSortCacheStatus::kNotRunning);
  EXPECT_EQ(SKSortCache::TerminateSortCache(), SKSortCacheStatus::kNotRunning);

  const std::string missing = sktest::TempRoot() + "/no/such/folder";
  SKSortCache::InitSortCache(missing);
  SKSortCache::InitSortCache(missing);  // a second start does nothing
  EXPECT_EQ(SKSortCache::SetSortInfoFor("/p/a.jpg", info), SKSortCacheStatus::kNotOpen);
  SKSortCacheStatus status = SKSortCacheStatus::kOK;
  EXPECT_FALSE(SKSortCache::GetSortInfoFor("/p/a.jpg", info, &status));
  EXPECT_EQ(status, SKSortCacheStatus::kNotOpen);
  SKSortCache::PurgeEntriesDaysOld(1);
  SKSortCache::PurgeAllEntries();
  SKSortCache::TerminateSortCache();
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(info.ColorClass, 7);

  // Stopped again: calls do nothing.
  EXPECT_FALSE(SKSortCache::GetSortInfoFor("/p/a.jpg", info));
}

// Another process's lock: each request fails within the wait limit and says so (no
// per-statement waits adding up), a commit refused at the end is reported, and the
// cache works again once the lock is gone.
TEST(SKSortCache, AnotherProcesssLockEndsEachRequestWithinTheWaitAndIsReported) {
  SK_SKIP_WITHOUT_PROGRAM("sqlite3");
  using Seconds = std::chrono::duration<double>;
  const std::string folder = sktest::MakeTempDir("cache");
  Stopper stop;
  SKSortCache::SetBusyWaitLimit(1500);
  SKSortCache::InitSortCache(folder);
  ASSERT_EQ(SKSortCache::SetSortInfoFor("/p/a.jpg", SKSortCacheInfo(1, 2)), SKSortCacheStatus::kOK);
  ASSERT_EQ(SKSortCache::TerminateSortCache(), SKSortCacheStatus::kOK);

  {
    sktest::LockHolder holder(DBPath(folder));
    ASSERT_TRUE(holder.Locked());
    const auto start = std::chrono::steady_clock::now();
    SKSortCache::InitSortCache(folder);
    EXPECT_EQ(SKSortCache::SetSortInfoFor("/p/b.jpg", SKSortCacheInfo(3)), SKSortCacheStatus::kLocked);
    SKSortCacheInfo got(9);
    SKSortCacheStatus status = SKSortCacheStatus::kOK;
    EXPECT_FALSE(SKSortCache::GetSortInfoFor("/p/a.jpg", got, &status));
    EXPECT_EQ(status, SKSortCacheStatus::kLocked);
    EXPECT_EQ(got.ColorClass, 9);
    EXPECT_EQ(SKSortCache::PurgeSortInfoFor("/p/a.jpg"), SKSortCacheStatus::kLocked);
    EXPECT_EQ(SKSortCache::PurgeAllEntries(), SKSortCacheStatus::kLocked);
    SKSortCache::TerminateSortCache();
    // Four requests and the open: one limit each at most, not one per statement.
    const double took = Seconds(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(took, 4 * 1.4);
    EXPECT_LT(took, 5 * 1.5 + 5.0);
  }

  // Free again: the failed requests changed nothing, new ones work.
  SKSortCache::InitSortCache(folder);
  SKSortCacheInfo got;
  SKSortCacheStatus status = SKSortCacheStatus::kFailed;
  EXPECT_TRUE(SKSortCache::GetSortInfoFor("/p/a.jpg", got, &status));
  EXPECT_EQ(status, SKSortCacheStatus::kOK);
  EXPECT_EQ(got.Rating, 2);
  EXPECT_FALSE(SKSortCache::GetSortInfoFor("/p/b.jpg", got, &status));
  EXPECT_EQ(status, SKSortCacheStatus::kOK);  // no row is no failure
  ASSERT_EQ(SKSortCache::SetSortInfoFor("/p/c.jpg", SKSortCacheInfo(5)), SKSortCacheStatus::kOK);

  // A reader's lock taken before the closing commit: the commit is refused and the
  // stop reports it; the row never reached the file.
  {
    sktest::LockHolder reader(DBPath(folder), "BEGIN; SELECT count(*) FROM sort_data;");
    ASSERT_TRUE(reader.Locked());
    EXPECT_EQ(SKSortCache::TerminateSortCache(), SKSortCacheStatus::kLocked);
  }
  EXPECT_EQ(RowCount(folder), 1);
  SKSortCache::SetBusyWaitLimit(60000);
}

TEST(SKSortCache, EightThreadsOnDistinctKeys) {
  const std::string folder = sktest::MakeTempDir("cache");
  Stopper stop;
  SKSortCache::InitSortCache(folder);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 150; ++i) {
        const std::string path = "/t" + std::to_string(t) + "/" + std::to_string(i) + ".jpg";
        SKSortCache::SetSortInfoFor(path, SKSortCacheInfo(t, i, 0, 0, int64_t{t} << 33));
        SKSortCacheInfo got;
        if (!SKSortCache::GetSortInfoFor(path, got) || got.ColorClass != t || got.Rating != i ||
            got.CaptureTime != int64_t{t} << 33)
          ++mismatches;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  SKSortCache::TerminateSortCache();
  EXPECT_EQ(RowCount(folder), 1200);
}

// Stores queued without waiting: a later read, one path or many, sees them in order
// (the last store of a path wins), they are committed by the stop, and a queued store
// the database refused makes the stop say so.
TEST(SKSortCache, QueuedStoresAreSeenByLaterRequestsAndCountedAtTheStop) {
  const std::string folder = sktest::MakeTempDir("cache");
  Stopper stop;
  SKSortCache::StoreSortInfoFor("/p/none.jpg", SKSortCacheInfo(1));  // not running: nothing happens
  SKSortCache::InitSortCache(folder);
  std::vector<std::string> paths;
  for (int i = 0; i < 250; ++i) {
    paths.push_back("/p/" + std::to_string(i) + ".jpg");
    SKSortCache::StoreSortInfoFor(paths.back(), SKSortCacheInfo(i % 7, i % 5, 0, 0, 1000 + i));
  }
  SKSortCache::StoreSortInfoFor("/p/7.jpg", SKSortCacheInfo(6, 4, 1, 0, 77));
  SKSortCacheInfo got;
  ASSERT_TRUE(SKSortCache::GetSortInfoFor("/p/249.jpg", got));
  EXPECT_EQ(got.CaptureTime, 1249);
  ASSERT_TRUE(SKSortCache::GetSortInfoFor("/p/7.jpg", got));
  EXPECT_EQ(got.CaptureTime, 77);
  EXPECT_EQ(got.Tag, 1);
  const std::vector<SKSortCacheFound> found = SKSortCache::GetSortInfoForPaths(paths);
  EXPECT_EQ(std::count_if(found.begin(), found.end(), [](const SKSortCacheFound& f) { return f.found; }), 250);
  EXPECT_EQ(found[100].info.CaptureTime, 1100);
  EXPECT_EQ(SKSortCache::TerminateSortCache(), SKSortCacheStatus::kOK);
  EXPECT_EQ(RowCount(folder), 250);
  EXPECT_EQ(SKSortCache::GetSortInfoForPaths(paths).size(), 250u);  // stopped: nothing found, nothing hangs

  SK_SKIP_WITHOUT_PROGRAM("sqlite3");
  SKSortCache::SetBusyWaitLimit(300);
  {
    sktest::LockHolder holder(DBPath(folder));
    ASSERT_TRUE(holder.Locked());
    SKSortCache::InitSortCache(folder);
    SKSortCache::StoreSortInfoFor("/p/refused.jpg", SKSortCacheInfo(3));
    EXPECT_EQ(SKSortCache::TerminateSortCache(), SKSortCacheStatus::kLocked);
  }
  SKSortCache::SetBusyWaitLimit(60000);
  SKSortCache::InitSortCache(folder);
  SKSortCacheStatus status = SKSortCacheStatus::kFailed;
  EXPECT_FALSE(SKSortCache::GetSortInfoFor("/p/refused.jpg", got, &status));
  EXPECT_EQ(status, SKSortCacheStatus::kOK);
  EXPECT_EQ(RowCount(folder), 250);
}

// A store is queued, not waited for: a cache worker storing a record's row goes on
// while another thread's look-up waits for the database, and the row is there after.
TEST(SKSortCache, AQueuedStoreDoesNotWaitForAnotherThreadsLookUp) {
  ASSERT_TRUE(sktest::HaveProgram("sqlite3")) << "the sqlite3 command is needed to hold the database's lock";
  const std::string folder = sktest::MakeTempDir("cache");
  Stopper stop;
  SKSortCache::InitSortCache(folder);
  ASSERT_EQ(SKSortCache::SetSortInfoFor("/p/a.jpg", SKSortCacheInfo(1, 2)), SKSortCacheStatus::kOK);
  ASSERT_EQ(SKSortCache::TerminateSortCache(), SKSortCacheStatus::kOK);
  SKSortCache::SetBusyWaitLimit(4000);
  std::atomic<bool> lookUpDone{false}, storeDone{false};
  {
    sktest::LockHolder holder(DBPath(folder));
    ASSERT_TRUE(holder.Locked());
    SKSortCache::InitSortCache(folder);
    std::thread lookUp([&] {
      SKSortCacheInfo got;
      SKSortCache::GetSortInfoFor("/p/a.jpg", got);
      lookUpDone = true;
    });
    // The look-up holds the sort cache for up to the wait while the lock is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SKSortCache::StoreSortInfoFor("/p/b.jpg", SKSortCacheInfo(3, 4));
    storeDone = true;
    EXPECT_FALSE(lookUpDone.load()) << "the store waited for the look-up";
    lookUp.join();
  }
  EXPECT_TRUE(storeDone.load());
  SKSortCache::SetBusyWaitLimit(60000);
  SKSortCacheInfo got;
  // Queued behind the refused look-up, the store ran once the lock was let go or was
  // refused in turn; a new store of it always lands.
  SKSortCache::StoreSortInfoFor("/p/b.jpg", SKSortCacheInfo(3, 4));
  ASSERT_TRUE(SKSortCache::GetSortInfoFor("/p/b.jpg", got));
  EXPECT_EQ(got.Rating, 4);
  SKSortCache::TerminateSortCache();
}

// A file a crash, a power loss or a broken disk left damaged is moved aside (kept for
// the log), and a new one serves at once; the rows come back as the photos are read.
TEST(SKSortCache, ADamagedFileIsMovedAsideAndANewOneServes) {
  namespace fs = std::filesystem;
  const size_t page = 4096;
  struct Case {
    const char* name;
    std::function<void(const std::string& db, const std::string& folder)> damage;
  };
  const std::vector<Case> cases = {
      {"cut short at a page", [&](const std::string& db, const std::string&) { fs::resize_file(db, 3 * page); }},
      {"cut inside a page",
       [&](const std::string& db, const std::string&) { fs::resize_file(db, fs::file_size(db) / 2 + 100); }},
      {"garbage for its header",
       [&](const std::string& db, const std::string&) {
         std::string bytes = sktest::ReadFile(db);
         bytes.replace(0, 100, Garbage(100, 1));
         sktest::WriteFile(db, bytes);
       }},
      {"garbage for its pages after the first",
       [&](const std::string& db, const std::string&) {
         std::string bytes = sktest::ReadFile(db);
         bytes.replace(page, bytes.size() - page, Garbage(bytes.size() - page, 2));
         sktest::WriteFile(db, bytes);
       }},
      // What a power loss during a commit left: torn pages beside a journal never flushed.
      {"torn pages beside a journal of garbage",
       [&](const std::string& db, const std::string&) {
         std::string bytes = sktest::ReadFile(db);
         bytes.replace(bytes.size() - 4 * page, 2 * page, Garbage(2 * page, 3));
         sktest::WriteFile(db, bytes);
         sktest::WriteFile(db + "-journal", Garbage(3 * page, 4));
       }},
      // Only its check finds the one torn page that the first reads do not touch.
      {"one torn page, not closed flushed",
       [&](const std::string& db, const std::string& folder) {
         std::string bytes = sktest::ReadFile(db);
         bytes.replace(bytes.size() - page, page, Garbage(page, 5));
         sktest::WriteFile(db, bytes);
         sktest::WriteFile(DBPath(folder) + ".open", "o");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = sktest::MakeTempDir("cache");
    const std::string db = DBPath(folder);
    Stopper stop;
    FillCache(folder, 2000);
    ASSERT_GT(fs::file_size(db), 20 * page);
    ASSERT_EQ(MarkerOf(folder), "c");
    c.damage(db, folder);
    const std::string damaged = sktest::ReadFile(db);

    SKSortCache::InitSortCache(folder);
    SKSortCacheInfo got(9, 9);
    SKSortCacheStatus status = SKSortCacheStatus::kFailed;
    EXPECT_FALSE(SKSortCache::GetSortInfoFor(CardPhoto(0), got, &status));
    EXPECT_EQ(status, SKSortCacheStatus::kOK);
    EXPECT_EQ(got.Rating, 9);
    EXPECT_EQ(SKSortCache::SetSortInfoFor(CardPhoto(7), CardInfo(7)), SKSortCacheStatus::kOK);
    ASSERT_TRUE(SKSortCache::GetSortInfoFor(CardPhoto(7), got));
    EXPECT_EQ(got.Rating, 1);
    EXPECT_EQ(got.FileSize, 3007u);
    EXPECT_EQ(SKSortCache::TerminateSortCache(), SKSortCacheStatus::kOK);

    ASSERT_TRUE(fs::exists(db + ".damaged"));
    EXPECT_TRUE(sktest::ReadFile(db + ".damaged") == damaged) << "the damaged file is kept as it was";
    EXPECT_FALSE(fs::exists(db + "-journal"));
    EXPECT_EQ(sktest::QueryColumn(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(RowCount(folder), 1);
    EXPECT_EQ(MarkerOf(folder), "c");
  }
}

// A writer that died inside a transaction left a journal: SQLite rolls it back, the
// check passes, and every row stays; nothing is moved aside.
TEST(SKSortCache, ALeftJournalIsRolledBackAndTheRowsKept) {
  namespace fs = std::filesystem;
  const std::string folder = sktest::MakeTempDir("cache");
  const std::string db = DBPath(folder);
  Stopper stop;
  FillCache(folder, 2000);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) _exit(2);
    // A small page cache spills the changed pages into the file before any commit.
    const int rc = sqlite3_exec(h, "PRAGMA cache_size=2; BEGIN; UPDATE sort_data SET Rating = 99;", nullptr,
                                nullptr, nullptr);
    _exit(rc == SQLITE_OK ? 0 : 3);
  }
  int wstatus = 0;
  ASSERT_EQ(waitpid(child, &wstatus, 0), child);
  ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << wstatus;
  ASSERT_TRUE(fs::exists(db + "-journal"));
  ASSERT_GT(fs::file_size(db + "-journal"), 0u);

  SKSortCache::InitSortCache(folder);
  for (int i : {0, 999, 1999}) {
    SKSortCacheInfo got;
    ASSERT_TRUE(SKSortCache::GetSortInfoFor(CardPhoto(i), got)) << i;
    EXPECT_EQ(got.Rating, i % 6) << i;
    EXPECT_EQ(got.CaptureTime, 1000 + i) << i;
  }
  EXPECT_EQ(SKSortCache::TerminateSortCache(), SKSortCacheStatus::kOK);
  EXPECT_FALSE(fs::exists(db + ".damaged"));
  EXPECT_FALSE(fs::exists(db + "-journal"));
  EXPECT_EQ(RowCount(folder), 2000);
  EXPECT_EQ(sktest::QueryColumn(db, "SELECT count(*) FROM sort_data WHERE Rating = 99"),
            std::vector<std::string>{"0"});
}

// A process killed while it stores rows leaves the marker open; the next open checks
// the file and keeps every row the killed one committed, each whole.
TEST(SKSortCache, AKilledWriterLeavesItsCommittedRowsWhole) {
  namespace fs = std::filesystem;
  const std::string folder = sktest::MakeTempDir("cache");
  const std::string db = DBPath(folder);
  Stopper stop;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    SKSortCache::InitSortCache(folder);
    for (int i = 0; i < 10000000; ++i) {
      SKSortCache::SetSortInfoFor(CardPhoto(i), CardInfo(i));
      if (i == 299 && write(ready[1], "r", 1) != 1) _exit(2);
    }
    _exit(3);
  }
  close(ready[1]);
  pollfd p{ready[0], POLLIN, 0};
  const bool started = poll(&p, 1, 60000) == 1;
  char byte = 0;
  const bool told = started && read(ready[0], &byte, 1) == 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  kill(child, SIGKILL);
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  close(ready[0]);
  ASSERT_TRUE(told) << "the writer never stored its first rows";
  ASSERT_TRUE(WIFSIGNALED(wstatus)) << "the writer ended before it was killed";
  EXPECT_EQ(MarkerOf(folder), "o");

  SKSortCache::InitSortCache(folder);
  for (int i : {0, 150, 299}) {
    SKSortCacheInfo got;
    ASSERT_TRUE(SKSortCache::GetSortInfoFor(CardPhoto(i), got)) << i;
    EXPECT_EQ(got.Rating, i % 6) << i;
    EXPECT_EQ(got.FileSize, static_cast<uint64_t>(3000 + i)) << i;
  }
  EXPECT_EQ(SKSortCache::TerminateSortCache(), SKSortCacheStatus::kOK);
  EXPECT_FALSE(fs::exists(db + ".damaged"));
  EXPECT_EQ(MarkerOf(folder), "c");
  const int64_t rows = RowCount(folder);
  EXPECT_GE(rows, 300);
  EXPECT_EQ(rows % 100, 0) << "only whole batches of the killed writer are kept";
  // Every kept row is the one stored for its photo.
  EXPECT_EQ(sktest::QueryColumn(db, "SELECT count(*) FROM sort_data WHERE FileSize - CaptureTime != 2000"),
            std::vector<std::string>{"0"});
}
