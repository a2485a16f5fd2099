// A second, independent connection for the tests: what another process would see
// of a database file.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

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

// Another process holding a lock on a database: the sqlite3 command, kept inside the
// transaction `begin` opens (by default an exclusive one; "BEGIN; SELECT ...;" holds
// a reader's lock) until Release or the holder's end. Locked() is false when the
// statements did not run within 10 s.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path, const std::string& begin = "BEGIN EXCLUSIVE;") {
    int in[2], out[2];
    if (pipe(in) != 0) return;
    if (pipe(out) != 0) {
      close(in[0]);
      close(in[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string prog = "sqlite3";
    std::vector<char*> argv{prog.data(), const_cast<char*>(path.c_str()), nullptr};
    if (posix_spawnp(&m_pid, "sqlite3", &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
    if (m_pid <= 0) return;
    const std::string script = begin + "\nSELECT 'locked';\n";
    if (write(m_in, script.data(), script.size()) != static_cast<ssize_t>(script.size())) return;
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.find("locked") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{m_out, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[64];
      const ssize_t n = read(m_out, buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<size_t>(n));
    }
    m_locked = seen.find("locked") != std::string::npos;
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Locked() const { return m_locked; }
  // Ends the transaction unfinished (nothing of it is written) and waits for the end.
  void Release() {
    if (m_in >= 0) close(m_in);  // end of input: the command exits, its lock goes
    m_in = -1;
    if (m_pid > 0) {
      int status = 0;
      waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    if (m_out >= 0) close(m_out);
    m_out = -1;
    m_locked = false;
  }

 private:
  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  bool m_locked = false;
};

}  // namespace sktest
