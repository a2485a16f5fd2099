// The key-value store: values through the worker, the flush rule, what a second
// connection sees, integrity checks and concurrent callers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Settings/VTKeyValueDB.h"
#include "SqliteProbe.h"
#include "TestSupport.h"

using NURO::VObject;

namespace {

struct StoreDeleter {
  void operator()(VTKeyValueDB* db) const { VTKeyValueDB::Close(db); }
};
using StorePtr = std::unique_ptr<VTKeyValueDB, StoreDeleter>;

std::string NewDBPath(const std::string& name = "prefs.db") {
  return sktest::MakeTempDir("kv") + "/" + name;
}

// Rows that are empty, null, not a value, cut short, and one good (1) with trailing bytes.
const char kOddRows[] =
    "CREATE TABLE key_value (key TEXT, value BLOB, UNIQUE(key) );"
    "INSERT INTO key_value VALUES ('empty', x'');"
    "INSERT INTO key_value VALUES ('null', NULL);"
    "INSERT INTO key_value VALUES ('bad', x'09');"
    "INSERT INTO key_value VALUES ('cut', x'0A8107');"
    "INSERT INTO key_value VALUES ('good', x'81FF');";

std::vector<std::string> HexOf(const std::string& path, const std::string& key) {
  return sktest::QueryColumn(path, "select hex(value) from key_value where key='" + key + "'");
}

VObject SampleHash() {
  VObject h;
  h.reset_hash();
  h.store("count", VObject(5));
  h.store("name", VObject("Ann"));
  VObject a;
  a.reset_array(2);
  a.append(VObject(1.5));
  a.append(VObject(true));
  h.store("list", a);
  return h;
}

}  // namespace

TEST(VTKeyValueDB, StoresFetchesAndDeletesThroughOneOpenTransaction) {
  const std::string path = NewDBPath();
  StorePtr db(VTKeyValueDB::Open(path));
  ASSERT_TRUE(db);
  EXPECT_TRUE(db->IsOpen());

  VObject untouched("keep me");
  EXPECT_FALSE(db->FetchValue("missing", untouched));
  EXPECT_EQ(untouched.str(), "keep me");

  db->StoreValue("Foo", VObject(-1));
  db->StoreValue("Name", VObject(std::string("a\0b", 3)));
  db->StoreValue("Hash", SampleHash());
  // Same connection: seen before any commit; another connection sees nothing yet.
  VObject v;
  ASSERT_TRUE(db->FetchValue("Foo", v));
  EXPECT_EQ(v.type(), NURO::DT_INT);
  EXPECT_EQ(v.as_int(), -1);
  ASSERT_TRUE(db->FetchValue("Name", v));
  EXPECT_EQ(v.str(), std::string("a\0b", 3));
  ASSERT_TRUE(db->FetchValue("Hash", v));
  EXPECT_EQ(v.fetch("list").array().at(0).as_double(), 1.5);
  EXPECT_EQ(HexOf(path, "Foo"), std::vector<std::string>{});

  db->StoreValue("Foo", VObject(1000));  // replaces
  ASSERT_TRUE(db->FetchValue("Foo", v));
  EXPECT_EQ(v.as_int(), 1000);

  db->DeleteValue("Name");
  db->DeleteValue("never stored");
  EXPECT_FALSE(db->FetchValue("Name", v));
  EXPECT_EQ(v.as_int(), 1000);  // untouched by the miss

  db->Flush(true);
  EXPECT_EQ(HexOf(path, "Foo"), std::vector<std::string>{"A81F"});
  EXPECT_EQ(HexOf(path, "Hash"),
            std::vector<std::string>{"080505636F756E748505046C6973740A043FF8000000000000020B05046E616D650703416E6E09"});
}

TEST(VTKeyValueDB, FileHoldsTheExactBytesAndTable) {
  const std::string path = NewDBPath();
  {
    StorePtr db(VTKeyValueDB::Open(path));
    ASSERT_TRUE(db);
    db->StoreValue("Foo", VObject(-1));
    db->StoreValue("Pi", VObject(0.5));
    db->StoreValue("S", VObject("abc"));
    db->StoreValue("B", VObject(true));
  }  // closing commits
  EXPECT_EQ(HexOf(path, "Foo"), std::vector<std::string>{"C1"});
  EXPECT_EQ(HexOf(path, "Pi"), std::vector<std::string>{"043FE0000000000000"});
  EXPECT_EQ(HexOf(path, "S"), std::vector<std::string>{"0703616263"});
  EXPECT_EQ(HexOf(path, "B"), std::vector<std::string>{"02"});
  EXPECT_EQ(sktest::QueryColumn(path, "select sql from sqlite_master where name='key_value'"),
            std::vector<std::string>{"CREATE TABLE key_value (key TEXT, value BLOB, UNIQUE(key) )"});
  EXPECT_EQ(sktest::QueryColumn(path, "pragma journal_mode"), std::vector<std::string>{"delete"});

  // A second opening reads what the first wrote.
  StorePtr again(VTKeyValueDB::Open(path));
  ASSERT_TRUE(again);
  VObject v;
  ASSERT_TRUE(again->FetchValue("S", v));
  EXPECT_EQ(v.str(), "abc");
}

TEST(VTKeyValueDB, UnforcedFlushWaitsHalfASecondAfterTheLastWrite) {
  static double now = 1000.0;
  const std::string path = NewDBPath();
  StorePtr db(VTKeyValueDB::Open(path, [] { return now; }));
  ASSERT_TRUE(db);
  const auto committed = [&](const char* key) { return !HexOf(path, key).empty(); };

  db->Flush(false);  // nothing written: nothing to do
  db->StoreValue("A", VObject(1));
  now += 0.3;
  db->StoreValue("B", VObject(2));  // a new write restarts the wait
  now += 0.4;
  db->Flush(false);
  EXPECT_FALSE(committed("A"));
  now += 0.1;
  db->Flush(false);  // exactly 0.5 s after the last write
  EXPECT_TRUE(committed("A"));
  EXPECT_TRUE(committed("B"));

  db->DeleteValue("A");
  now += 0.2;
  db->Flush(false);
  EXPECT_TRUE(committed("A"));
  now += 10;
  db->Flush(false);
  EXPECT_FALSE(committed("A"));

  db->StoreValue("C", VObject(3));
  db->Flush(true);  // forced: at once
  EXPECT_TRUE(committed("C"));
  db->Flush(true);  // no transaction open: harmless
  db->StoreValue("D", VObject(4));
  db->Flush(false);
  db.reset();  // closing commits what is pending
  EXPECT_TRUE(committed("D"));
}

TEST(VTKeyValueDB, UnreadableRowsAnswerFalse) {
  const std::string cache = sktest::MakeTempDir("cache");
  SKLibUtils::SetDiskCachePath(cache);
  const std::string path = NewDBPath();
  ASSERT_EQ(sktest::Exec(path, kOddRows), "");
  StorePtr db(VTKeyValueDB::Open(path));
  ASSERT_TRUE(db);
  VObject v(7);
  EXPECT_FALSE(db->FetchValue("empty", v));
  EXPECT_FALSE(db->FetchValue("null", v));
  EXPECT_EQ(v.as_int(), 7);
  EXPECT_FALSE(db->FetchValue("bad", v));
  EXPECT_FALSE(db->FetchValue("cut", v));
  ASSERT_TRUE(db->FetchValue("good", v));  // trailing bytes ignored
  EXPECT_EQ(v.as_int(), 1);

  // Too deep to write: answered, logged, nothing stored.
  VObject deep(1);
  for (int i = 0; i < 64; ++i) {
    VObject a;
    a.reset_array(1);
    a.append(deep);
    deep = a;
  }
  db->StoreValue("deep", deep);
  EXPECT_FALSE(db->FetchValue("deep", v));
  db.reset();

  const std::string log = sktest::ReadFile(cache + "/SK.log");
  EXPECT_NE(log.find("Exception from VObject when fetching key(bad): "
                     "VObject::deserialize: unrecognized protocol transport type"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Exception from VObject when fetching key(cut): VObject::deserialize_str: buffer underrun decoding data length"),
            std::string::npos);
}

TEST(VTKeyValueDB, IntegrityCheck) {
  const std::string path = NewDBPath();
  {
    StorePtr db(VTKeyValueDB::Open(path));
    ASSERT_TRUE(db);
    for (int i = 0; i < 3000; ++i)
      db->StoreValue("key" + std::to_string(i), VObject(std::string(200, static_cast<char>('a' + i % 26))));
    db->Flush(true);
    EXPECT_TRUE(db->CheckIntegrity());
  }
  // Damage the b-tree pages behind the first one; the header and schema stay readable.
  const auto size = std::filesystem::file_size(path);
  ASSERT_GT(size, 16384u);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    for (std::streamoff at = 8192; at + 64 < static_cast<std::streamoff>(size); at += 4096) {
      f.seekp(at + 16);
      const std::string junk(48, '\xA5');
      f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
  }
  StorePtr db(VTKeyValueDB::Open(path));
  ASSERT_TRUE(db);
  EXPECT_FALSE(db->CheckIntegrity());
  // The worker still answers afterwards.
  EXPECT_TRUE(db->IsOpen());
}

TEST(VTKeyValueDB, OpeningMakesMissingFoldersAndFailsOnAnUnusablePath) {
  const std::string root = sktest::MakeTempDir("deep");
  const std::string path = root + "/a/b/c/com.vantrell.Skarda.prefsdb";
  StorePtr db(VTKeyValueDB::Open(path));
  ASSERT_TRUE(db);
  EXPECT_TRUE(std::filesystem::exists(path));

  // A folder where the file should be: no store.
  EXPECT_EQ(VTKeyValueDB::Open(root + "/a"), nullptr);
  VTKeyValueDB::Close(nullptr);
}

TEST(VTKeyValueDB, EightThreadsOnDistinctKeys) {
  const std::string path = NewDBPath();
  StorePtr db(VTKeyValueDB::Open(path));
  ASSERT_TRUE(db);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const std::string key = "t" + std::to_string(t) + "_" + std::to_string(i);
        db->StoreValue(key, VObject(int64_t{t} * 100000 + i));
        VObject back;
        if (!db->FetchValue(key, back) || back.as_int() != int64_t{t} * 100000 + i) ++mismatches;
        if (i % 50 == 0) db->Flush(false);
        if (i % 2) db->DeleteValue(key);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  db->Flush(true);
  EXPECT_EQ(sktest::QueryColumn(path, "select count(*) from key_value"), std::vector<std::string>{"800"});
  EXPECT_TRUE(db->CheckIntegrity());
}

// Another process's lock: a call fails within the store's wait and answers false, a
// refused commit keeps its writes for the next flush, nothing is lost or hangs.
TEST(VTKeyValueDB, AnotherProcesssLockFailsACallWithinTheWaitAndIsReported) {
  SK_SKIP_WITHOUT_PROGRAM("sqlite3");
  const std::string path = NewDBPath();
  StorePtr db(VTKeyValueDB::Open(path, nullptr, 1000));
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->StoreValue("a", VObject("x")));
  ASSERT_TRUE(db->Flush(true));
  {
    sktest::LockHolder holder(path);
    ASSERT_TRUE(holder.Locked());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(db->StoreValue("b", VObject("yz")));
    EXPECT_FALSE(db->DeleteValue("a"));
    VObject v;
    EXPECT_FALSE(db->FetchValue("a", v));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(took, 3 * 0.9);
    EXPECT_LT(took, 3 * 1.0 + 5.0);
  }
  ASSERT_TRUE(db->StoreValue("b", VObject("yz")));
  {
    sktest::LockHolder reader(path, "BEGIN; SELECT count(*) FROM key_value;");
    ASSERT_TRUE(reader.Locked());
    EXPECT_FALSE(db->Flush(true));
  }
  EXPECT_TRUE(db->Flush(true));
  EXPECT_EQ(HexOf(path, "a"), std::vector<std::string>{"070178"});
  EXPECT_EQ(HexOf(path, "b"), std::vector<std::string>{"0702797A"});
}

// Between BeginReadAll and EndReadAll the fetches answer from the rows read at the
// begin (another connection's later change is not seen), with the same answers for
// unreadable rows; this store's own writes meanwhile are read again; the brackets
// nest; a read refused by another process's lock leaves the fetches to the database.
TEST(VTKeyValueDB, ReadAllAnswersFromOneReadAndFollowsTheStoresWrites) {
  const std::string path = NewDBPath();
  ASSERT_EQ(sktest::Exec(path, kOddRows), "");
  StorePtr db(VTKeyValueDB::Open(path, nullptr, 300));
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->StoreValue("a", VObject("x")));
  for (int n : {1, 5, 6}) ASSERT_TRUE(db->StoreValue("n" + std::to_string(n), VObject(n)));
  ASSERT_TRUE(db->StoreValue("other", VObject(1)));
  ASSERT_TRUE(db->Flush(true));
  // Another connection's change of `other` to the value of a stored key.
  const auto change = [&](int n) {
    return sktest::Exec(path, "UPDATE key_value SET value = (SELECT value FROM key_value WHERE key = 'n" +
                                  std::to_string(n) + "') WHERE key = 'other';");
  };

  ASSERT_TRUE(db->BeginReadAll());
  ASSERT_EQ(change(5), "");
  VObject v(7);
  for (const char* key : {"empty", "null", "bad", "cut", "missing"}) EXPECT_FALSE(db->FetchValue(key, v)) << key;
  ASSERT_TRUE(db->FetchValue("good", v));
  EXPECT_EQ(v.as_int(), 1);
  ASSERT_TRUE(db->FetchValue("other", v));
  EXPECT_EQ(v.as_int(), 1);  // as read at the begin
  ASSERT_TRUE(db->FetchValue("a", v));
  EXPECT_EQ(v.str(), "x");
  ASSERT_TRUE(db->StoreValue("good", VObject(9)));
  ASSERT_TRUE(db->DeleteValue("a"));
  ASSERT_TRUE(db->StoreValue("new", VObject("n")));
  ASSERT_TRUE(db->FetchValue("good", v));
  EXPECT_EQ(v.as_int(), 9);
  EXPECT_FALSE(db->FetchValue("a", v));
  ASSERT_TRUE(db->FetchValue("new", v));
  EXPECT_EQ(v.str(), "n");

  EXPECT_TRUE(db->BeginReadAll());  // nested: the same rows
  db->EndReadAll();
  ASSERT_TRUE(db->FetchValue("other", v));
  EXPECT_EQ(v.as_int(), 1);
  db->EndReadAll();
  db->EndReadAll();  // one end too many does nothing
  ASSERT_TRUE(db->Flush(true));
  ASSERT_TRUE(db->FetchValue("other", v));
  EXPECT_EQ(v.as_int(), 5);  // the database again

  SK_SKIP_WITHOUT_PROGRAM("sqlite3");
  {
    sktest::LockHolder holder(path);
    ASSERT_TRUE(holder.Locked());
    EXPECT_FALSE(db->BeginReadAll());
  }
  ASSERT_EQ(change(6), "");
  ASSERT_TRUE(db->FetchValue("other", v));
  EXPECT_EQ(v.as_int(), 6);
  db->EndReadAll();
}
