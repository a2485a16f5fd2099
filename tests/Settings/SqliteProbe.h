// A second, independent connection for the tests: what another process would see
// of a database file.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace sktest {

// Rows of the first column of `sql` as text ("NULL" for null); a failure gives one
// row "ERROR: <message>".
inline std::vector<std::string> QueryColumn(const std::string& path, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    rows.push_back(std::string("ERROR: ") + (db ? sqlite3_errmsg(db) : "open"));
    sqlite3_close(db);
    return rows;
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    rows.push_back(std::string("ERROR: ") + sqlite3_errmsg(db));
    sqlite3_close(db);
    return rows;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    rows.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
  }
  if (rc != SQLITE_DONE) rows.push_back(std::string("ERROR: ") + sqlite3_errmsg(db));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

// Runs statements that return no rows; answers "" or the error message.
inline std::string Exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    result = db ? sqlite3_errmsg(db) : "open failed";
  } else {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) result = err ? err : "exec failed";
    sqlite3_free(err);
  }
  sqlite3_close(db);
  return result;
}

}  // namespace sktest
