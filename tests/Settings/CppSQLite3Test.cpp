// The SQLite wrapper: bound values come back byte for byte, errors carry SQLite's
// text, and nothing it hands out keeps the connection from closing.
#include <gtest/gtest.h>

#include <string>

#include "Settings/CppSQLite3.h"
#include "TestSupport.h"

TEST(CppSQLite3, BoundValuesRoundTripAndErrorsCarrySqliteText) {
  CppSQLite3DB db;
  db.open(sktest::MakeTempDir("sql") + "/t.db");
  db.setBusyTimeout(60000);
  // The unique key is what lets INSERT OR REPLACE replace and what makes the plain INSERT further
  // down fail.
  db.execDML("CREATE TABLE t (k TEXT, i INTEGER, b BLOB, UNIQUE(k) )");

  CppSQLite3Statement ins = db.compileStatement("INSERT OR REPLACE INTO t VALUES ( ?, ?, ? );");
  // The length is given because a plain literal would end at the zero byte; all three bytes must
  // survive the round trip.
  const std::string zeroText("a\0b", 3);
  const unsigned char bytes[] = {0x00, 0x09, 0xFF};
  ins.bind(1, zeroText);
  // The smallest 64-bit value, written as a subtraction because 9223372036854775808 does not fit a
  // signed literal.
  ins.bind(2, int64_t{-9223372036854775807LL - 1});
  ins.bind(3, bytes, 3);
  EXPECT_EQ(ins.execDML(), 1);
  // SQLite rejects new bindings on a statement that has been stepped until it is reset.
  ins.reset();
  ins.bind(1, "empty");
  ins.bind(2, 7);
  ins.bind(3, bytes, 0);  // an empty blob, not NULL
  ins.execDML();
  ins.reset();
  ins.bind(1, "null");
  ins.bindNull(2);
  ins.bindNull(3);
  ins.execDML();

  CppSQLite3Statement sel = db.compileStatement("SELECT i, b, typeof(b) FROM t WHERE k = :key ;");
  sel.reset();
  sel.bind(":key", zeroText);
  {
    CppSQLite3Query q = sel.execQuery();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getInt64Field(0), -9223372036854775807LL - 1);
    int len = 0;
    const unsigned char* b = q.getBlobField(1, len);
    ASSERT_EQ(len, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 3), std::string("\0\x09\xFF", 3));
    // The key is unique, so the step after the first row has to reach the end.
    q.nextRow();
    EXPECT_TRUE(q.eof());
  }
  sel.reset();
  sel.bind(":key", std::string("empty"));
  {
    CppSQLite3Query q = sel.execQuery();
    ASSERT_FALSE(q.eof());
    // typeof tells an empty blob from NULL, which both have length zero.
    EXPECT_STREQ(q.getStringField(2), "blob");
  }
  sel.reset();
  sel.bind(":key", std::string("null"));
  {
    CppSQLite3Query q = sel.execQuery();
    EXPECT_TRUE(q.fieldIsNull(0));
    // A NULL column gives the caller's fallback value, not 0.
    EXPECT_EQ(q.getIntField(0, -5), -5);
    EXPECT_STREQ(q.getStringField(1, "none"), "none");
  }
  sel.reset();
  sel.bind(":key", std::string("absent"));
  EXPECT_TRUE(sel.execQuery().eof());
  EXPECT_THROW(sel.bind(":nokey", std::string("x")), CppSQLite3Exception);

  try {
    db.execDML("SELEKT 1");
    FAIL();
  } catch (const CppSQLite3Exception& e) {
    EXPECT_NE(std::string(e.errorMessage()).find("syntax error"), std::string::npos) << e.errorMessage();
  }
  try {
    db.compileStatement("SELECT nope FROM t");
    FAIL();
  } catch (const CppSQLite3Exception& e) {
    EXPECT_STREQ(e.what(), "no such column: nope");
  }
  // A uniqueness failure is reported and the statement stays usable.
  CppSQLite3Statement plain = db.compileStatement("INSERT INTO t VALUES ( ?, 1, NULL );");
  // This key was inserted above, so the insert breaks the unique rule.
  plain.bind(1, "null");
  EXPECT_THROW(plain.execDML(), CppSQLite3Exception);
  plain.reset();
  plain.bind(1, "fresh");
  EXPECT_EQ(plain.execDML(), 1);

  {
    CppSQLite3Query all = db.execQuery("SELECT count(*) FROM t");
    // The rows are the key with the zero byte, "empty", "null" and "fresh"; the failed insert
    // added none.
    EXPECT_EQ(all.getIntField(0), 4);
  }
  CppSQLite3Statement uncompiled;
  EXPECT_THROW(uncompiled.execDML(), CppSQLite3Exception);

  // Every statement released: the connection closes cleanly.
  ins.finalize();
  sel.finalize();
  plain.finalize();
  // SQLite's plain close reports busy while prepared statements remain, hence the three finalize
  // calls first.
  EXPECT_NO_THROW(db.close());
  EXPECT_FALSE(db.isOpen());
}

TEST(CppSQLite3, OpeningInAMissingFolderFails) {
  CppSQLite3DB db;
  // SQLite creates a missing database file but not the folders leading to it.
  EXPECT_THROW(db.open(sktest::TempRoot() + "/missing/folder/t.db"), CppSQLite3Exception);
  EXPECT_FALSE(db.isOpen());
  EXPECT_THROW(db.execDML("SELECT 1"), CppSQLite3Exception);
}
