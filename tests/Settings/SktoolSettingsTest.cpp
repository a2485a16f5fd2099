// sktool prefs and sortcache, checked from outside with the sqlite3 command and md5sum.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "SqliteProbe.h"
#include "TestSupport.h"

namespace {

// An unset variable gives an empty string, because building a std::string from the null that
// getenv returns is undefined.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The arguments follow the program path in the order given. What one call leaves for the next is
// in the database files, which the tests also open with sqlite3.
sktest::RunResult Sktool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{sktest::SktoolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return sktest::Run(argv);
}

// Both paths are read from this process's environment at each call, so the tool must run with the
// same two variables or the sqlite3 checks would open another file.
std::string PrefsDB() { return Env("XDG_CONFIG_HOME") + "/Skarda/com.vantrell.Skarda.prefsdb"; }
std::string SortDB() { return Env("XDG_CACHE_HOME") + "/Skarda/SKSortCache_2.db"; }

}  // namespace

TEST(SktoolPrefs, SetIntWritesTheTaggedBytesSqliteReads) {
  auto r = Sktool({"prefs", "set-int", "Foo", "-1", "--flush"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto q = sktest::Run({"sqlite3", PrefsDB(), "select hex(value) from key_value where key='Foo'"});
  ASSERT_EQ(q.exitCode, 0) << q.err;
  EXPECT_EQ(q.out, "C1\n");
  auto s = sktest::Run({"sqlite3", PrefsDB(), ".schema"});
  // The text must match to the character, and a further table in the database would fail this too.
  EXPECT_EQ(s.out, "CREATE TABLE key_value (key TEXT, value BLOB, UNIQUE(key) );\n");

  // 9223372036854775807 is the largest signed 64-bit value. The row for 0.5 ends in
  // 3FE0000000000000, its big-endian IEEE 754 form, and the one for abc in 616263, its ASCII
  // codes.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"set-int", "Big", "9223372036854775807"}, "BFFFFFFFFFFFFFFFFF03"},
      {{"set-double", "Half", "0.5"}, "043FE0000000000000"},
      {{"set-bool", "On", "true"}, "02"},
      {{"set-str", "Name", "abc"}, "0703616263"},
  };
  // Unlike the first write, these pass no --flush, so the value has to be in the database by the
  // time the tool exits.
  for (const auto& [args, hex] : cases) {
    std::vector<std::string> full{"prefs"};
    full.insert(full.end(), args.begin(), args.end());
    ASSERT_EQ(Sktool(full).exitCode, 0);
    auto h = sktest::Run({"sqlite3", PrefsDB(), "select hex(value) from key_value where key='" + args[1] + "'"});
    EXPECT_EQ(h.out, hex + "\n") << args[1];
  }

  r = Sktool({"prefs", "get", "Foo"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "type: int\nvalue: -1\nhex: C1\n");
  r = Sktool({"prefs", "get", "Half"});
  EXPECT_EQ(r.out, "type: double\nvalue: 0.5\nhex: 043FE0000000000000\n");
  EXPECT_EQ(Sktool({"prefs", "check"}).out, "ok\n");

  ASSERT_EQ(Sktool({"prefs", "delete", "Foo"}).exitCode, 0);
  // A missing key exits with 1, which keeps it apart from the 2 that malformed commands give
  // below.
  EXPECT_EQ(Sktool({"prefs", "get", "Foo"}).exitCode, 1);

  // Bad input: a clear message and a non-zero exit, nothing written.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"prefs", "set-int", "X", "12abc"},
           {"prefs", "set-int", "X", "99999999999999999999"},
           {"prefs", "set-double", "X", "1,5"},
           {"prefs", "set-bool", "X", "maybe"},
           {"prefs", "set-int", "X"},
           {"prefs", "frobnicate"}}) {
    auto b = Sktool(bad);
    EXPECT_EQ(b.exitCode, 2) << bad.back();
    EXPECT_NE(b.err.find("sktool: "), std::string::npos);
  }
  // Each rejected set command names X, so one count covers them all. The earlier writes have
  // already created the table this query needs.
  EXPECT_EQ(sktest::Run({"sqlite3", PrefsDB(), "select count(*) from key_value where key='X'"}).out, "0\n");
}

TEST(SktoolSortCache, KeyIsTheMD5OfThePathBytes) {
  // The capture time is above 2147483647 and the size above 4294967295, so a field cut to 32 bits
  // would show in the get below.
  auto r = Sktool({"sortcache", "set", "/p/a.jpg", "--rating", "4", "--color", "-1", "--capture", "4102444800",
                   "--size", "6000000000"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The query has no where clause, so the cache must hold no other row when this test starts.
  auto q = sktest::Run({"sqlite3", SortDB(), "select key from sort_data"});
  ASSERT_EQ(q.exitCode, 0) << q.err;
  // The path goes in on standard input without a newline, which would change the digest. md5sum
  // prints 32 hex digits and then a file name, hence the substr.
  auto md5 = sktest::Run({"md5sum"}, "/p/a.jpg");
  EXPECT_EQ(q.out, md5.out.substr(0, 32) + "\n");

  r = Sktool({"sortcache", "get", "/p/a.jpg"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "ColorClass: -1\nRating: 4\nTag: 0\nSubSeconds: 0\nCaptureTime: 4102444800\nModificationTime: 0\n"
            "FileSize: 6000000000\nExtraModificationTime: 0\nExtraFileSize: 0\n");
  // Only the letter case differs, and the other bytes give another key, so no row is found.
  EXPECT_EQ(Sktool({"sortcache", "get", "/p/A.jpg"}).exitCode, 1);

  ASSERT_EQ(Sktool({"sortcache", "purge", "1"}).exitCode, 0);  // a fresh row stays
  EXPECT_EQ(sktest::Run({"sqlite3", SortDB(), "select count(*) from sort_data"}).out, "1\n");
  ASSERT_EQ(Sktool({"sortcache", "purge", "0"}).exitCode, 0);
  EXPECT_EQ(sktest::Run({"sqlite3", SortDB(), "select count(*) from sort_data"}).out, "0\n");

  EXPECT_EQ(Sktool({"sortcache", "purge", "-3"}).exitCode, 2);
  EXPECT_EQ(Sktool({"sortcache", "set", "/p/b.jpg", "--rating", "x"}).exitCode, 2);
  EXPECT_EQ(Sktool({"sortcache", "set", "/p/b.jpg", "--size", "-1"}).exitCode, 2);
  EXPECT_EQ(Sktool({"sortcache", "set"}).exitCode, 2);
}

// Another program holding the cache's lock: every command ends within its --wait with
// a non-zero exit and the reason, never a success over a change that was not made.
TEST(SktoolSortCache, AnotherProgramsLockFailsEachCommandWithinItsWait) {
  SK_SKIP_WITHOUT_PROGRAM("sqlite3");
  // The row is stored before the lock is taken, so that get, delete and the purges have something
  // to act on.
  ASSERT_EQ(Sktool({"sortcache", "set", "/p/a.jpg", "--rating", "4"}).exitCode, 0);
  {
    sktest::LockHolder holder(SortDB());
    ASSERT_TRUE(holder.Locked());
    struct Case {
      std::vector<std::string> args;
      int exitCode;
    };
    // A get that could not read exits with 3, since 1 already means that the path has no row.
    const std::vector<Case> cases = {
        {{"sortcache", "set", "/p/b.jpg", "--rating", "1", "--wait", "1"}, 1},
        {{"sortcache", "get", "/p/a.jpg", "--wait", "1"}, 3},
        {{"sortcache", "delete", "/p/a.jpg", "--wait", "1"}, 1},
        {{"sortcache", "purge", "0", "--wait", "1"}, 1},
        {{"sortcache", "purge-all", "--wait", "1"}, 1},
    };
    for (const Case& c : cases) {
      const auto start = std::chrono::steady_clock::now();
      const auto r = Sktool(c.args);
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1] << ": " << r.err;
      EXPECT_NE(r.err.find("another program held the sort cache database's lock"), std::string::npos)
          << c.args[1] << ": " << r.err;
      // The limit is well above the one-second wait, leaving room for process start on a slow
      // machine.
      EXPECT_LT(took, 8.0) << c.args[1];
    }
  }
  // A count of 1 could also come from b.jpg added and a.jpg deleted; the get that follows rules
  // that out.
  EXPECT_EQ(sktest::Run({"sqlite3", SortDB(), "select count(*) from sort_data"}).out, "1\n");
  EXPECT_EQ(Sktool({"sortcache", "get", "/p/a.jpg"}).exitCode, 0);
  EXPECT_EQ(Sktool({"sortcache", "set", "/p/b.jpg", "--wait", "-1"}).exitCode, 2);
}
