// Thin wrapper over the SQLite C API: a connection, compiled statements with bound
// parameters, and row cursors. Errors throw CppSQLite3Exception. A connection and
// everything made from it is used by one thread at a time (the thread that owns it).
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// An SQLite failure: the result code and the database's message.
class CppSQLite3Exception : public std::exception {
 public:
  CppSQLite3Exception(int errorCode, std::string errorMessage)
      : m_code(errorCode), m_message(std::move(errorMessage)) {}
  int errorCode() const { return m_code; }
  // SQLITE_BUSY or SQLITE_LOCKED: another connection held the lock past the wait.
  bool isLockRefusal() const;
  // SQLITE_CORRUPT or SQLITE_NOTADB: the file's bytes are not a whole database.
  bool isDamage() const;
  const char* errorMessage() const { return m_message.c_str(); }
  const char* what() const noexcept override { return m_message.c_str(); }

 private:
  int m_code;
  std::string m_message;
};

// Rows of a running query. A query made by CppSQLite3DB::execQuery owns its statement
// and finalizes it; one made by CppSQLite3Statement::execQuery leaves the statement to
// its owner.
class CppSQLite3Query {
 public:
  CppSQLite3Query() = default;
  CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownsStatement);
  CppSQLite3Query(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
  ~CppSQLite3Query();

  bool eof() const { return m_eof; }
  // Steps to the next row; throws on an SQLite error.
  void nextRow();
  int numFields() const;
  bool fieldIsNull(int field) const;
  int getIntField(int field, int nullValue = 0) const;
  int64_t getInt64Field(int field, int64_t nullValue = 0) const;
  double getFloatField(int field, double nullValue = 0.0) const;
  const char* getStringField(int field, const char* nullValue = "") const;
  // Blob bytes (null for a null field) and their count in `length`.
  const unsigned char* getBlobField(int field, int& length) const;
  void finalize();

 private:
  void checkField(int field) const;

  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_stmt = nullptr;
  bool m_eof = true;
  bool m_owns = false;
};

// A statement compiled once, bound, run and reset as often as needed.
class CppSQLite3Statement {
 public:
  CppSQLite3Statement() = default;
  CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
  CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement(const CppSQLite3Statement&) = delete;
  CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
  ~CppSQLite3Statement();

  bool isCompiled() const { return m_stmt != nullptr; }

  // Parameters count from 1. Text and blobs are copied by SQLite.
  void bind(int param, const char* text);
  void bind(int param, const std::string& text);
  void bind(int param, int value);
  void bind(int param, int64_t value);
  void bind(int param, double value);
  void bind(int param, const unsigned char* blob, int length);
  void bindNull(int param);
  // Index of a named parameter such as ":key"; throws when the statement has none.
  int bindParameterIndex(const char* name) const;
  void bind(const char* name, const std::string& text) { bind(bindParameterIndex(name), text); }

  // Runs a statement that returns no rows; answers the number of rows changed.
  int execDML();
  // Runs a query; its rows are valid until the next reset of this statement.
  CppSQLite3Query execQuery();
  void reset();
  // Releases the compiled statement; throws when SQLite reports an error for it.
  void finalize();

 private:
  friend class CppSQLite3DB;
  void checkStatement() const;
  sqlite3_stmt* release() {
    sqlite3_stmt* s = m_stmt;
    m_stmt = nullptr;
    return s;
  }

  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_stmt = nullptr;
};

// One database connection.
class CppSQLite3DB {
 public:
  CppSQLite3DB() = default;
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
  ~CppSQLite3DB();  // closes quietly

  // Opens (creating when missing) the database file; throws on failure.
  void open(const std::string& path);
  // Closes the connection; throws when SQLite refuses (the handle is kept then).
  void close();
  bool isOpen() const { return m_db != nullptr; }
  void setBusyTimeout(int milliseconds);
  // Lock waits share one deadline instead of each statement waiting the whole time
  // anew: until `deadline` SQLite retries in short sleeps, after it a statement that
  // meets another connection's lock fails at once with SQLITE_BUSY.
  void setBusyDeadline(std::chrono::steady_clock::time_point deadline);

  // Runs one or more statements that return no rows; answers the rows changed.
  int execDML(const char* sql);
  CppSQLite3Query execQuery(const char* sql);
  CppSQLite3Statement compileStatement(const char* sql);

  sqlite3* handle() const { return m_db; }

 private:
  static int BusyHandler(void* self, int attempts);

  sqlite3* m_db = nullptr;
  std::chrono::steady_clock::time_point m_busyDeadline{};
};
