/*
 * Wraps the SQLite C interface so that failures arrive as exceptions and handles are released by
 * destructors. A connection compiles statements, and running one as a query takes the first step
 * at once, so the result already stands on its first row or at the end. Fields may be read only
 * while there is a current row, and nextRow moves on until eof. A query made by a statement
 * borrows that statement's handle and must not outlive it, while one made by the connection owns
 * its handle. Destructors discard errors; the explicit finalize and close calls report them.
 */
#include "Settings/CppSQLite3.h"

#include <sqlite3.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace {

// The connection's message describes its latest failed call, so this must run before another
// SQLite call replaces it. Without a connection the general text for the code is used.
[[noreturn]] void Throw(sqlite3* db, int rc) {
  const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw CppSQLite3Exception(rc, msg ? msg : "unknown SQLite error");
}

[[noreturn]] void ThrowMisuse(const char* what) { throw CppSQLite3Exception(SQLITE_MISUSE, what); }

}  // namespace

bool CppSQLite3Exception::isLockRefusal() const {
  // The low byte of an extended result code is its primary code: 517 (SQLITE_BUSY_SNAPSHOT) & 0xFF
  // is 5, SQLITE_BUSY.
  const int primary = m_code & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool CppSQLite3Exception::isDamage() const {
  const int primary = m_code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// ---- query ----

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownsStatement)
    : m_db(db), m_stmt(stmt), m_eof(eof), m_owns(ownsStatement) {}

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_eof(other.m_eof), m_owns(other.m_owns) {
  // The source is left without a handle and at eof, so its destructor finalizes nothing and
  // reading a field from it raises a misuse error.
  other.m_stmt = nullptr;
  other.m_owns = false;
  other.m_eof = true;
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
  if (this != &other) {
    // Only an owned handle is finalized; a borrowed one still belongs to its statement. The
    // self-assignment test above keeps this from destroying the handle about to be kept.
    if (m_owns && m_stmt) sqlite3_finalize(m_stmt);
    m_db = other.m_db;
    m_stmt = other.m_stmt;
    m_eof = other.m_eof;
    m_owns = other.m_owns;
    other.m_stmt = nullptr;
    other.m_owns = false;
    other.m_eof = true;
  }
  return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
  if (m_owns && m_stmt) sqlite3_finalize(m_stmt);
}

// Check eof before calling: SQLite may start a finished statement again on the next step.
void CppSQLite3Query::nextRow() {
  if (!m_stmt) ThrowMisuse("CppSQLite3Query: no statement");
  const int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW) return;
  m_eof = true;
  if (rc == SQLITE_DONE) return;
  // The failure code comes with the reset of a statement.
  const int err = sqlite3_reset(m_stmt);
  Throw(m_db, err != SQLITE_OK ? err : rc);
}

int CppSQLite3Query::numFields() const { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }

// SQLite leaves column reads without a current row or with a bad index undefined, so both are
// turned into exceptions here.
void CppSQLite3Query::checkField(int field) const {
  if (!m_stmt || m_eof) ThrowMisuse("CppSQLite3Query: no current row");
  if (field < 0 || field >= sqlite3_column_count(m_stmt)) ThrowMisuse("CppSQLite3Query: invalid field index");
}

bool CppSQLite3Query::fieldIsNull(int field) const {
  checkField(field);
  return sqlite3_column_type(m_stmt, field) == SQLITE_NULL;
}

// `nullValue` stands in only for an SQL NULL. Other types are converted by SQLite, so the text
// '12' reads as 12.
int CppSQLite3Query::getIntField(int field, int nullValue) const {
  return fieldIsNull(field) ? nullValue : sqlite3_column_int(m_stmt, field);
}

int64_t CppSQLite3Query::getInt64Field(int field, int64_t nullValue) const {
  return fieldIsNull(field) ? nullValue : sqlite3_column_int64(m_stmt, field);
}

double CppSQLite3Query::getFloatField(int field, double nullValue) const {
  return fieldIsNull(field) ? nullValue : sqlite3_column_double(m_stmt, field);
}

// The text belongs to SQLite and lasts only until the statement is stepped, reset or finalized, or
// the column is converted to another type. Copy it to keep it longer.
const char* CppSQLite3Query::getStringField(int field, const char* nullValue) const {
  if (fieldIsNull(field)) return nullValue;
  const unsigned char* text = sqlite3_column_text(m_stmt, field);
  return text ? reinterpret_cast<const char*>(text) : nullValue;
}

const unsigned char* CppSQLite3Query::getBlobField(int field, int& length) const {
  checkField(field);
  // The blob is fetched before its size, because the fetch may convert the value and the size must
  // describe the converted form. A NULL or empty value gives a null pointer and length 0.
  const void* blob = sqlite3_column_blob(m_stmt, field);
  length = sqlite3_column_bytes(m_stmt, field);
  return static_cast<const unsigned char*>(blob);
}

void CppSQLite3Query::finalize() {
  if (m_owns && m_stmt) {
    const int rc = sqlite3_finalize(m_stmt);
    // Cleared before a possible throw, so the destructor cannot finalize the handle a second time.
    m_stmt = nullptr;
    m_eof = true;
    if (rc != SQLITE_OK) Throw(m_db, rc);
  }
  // A borrowed handle is merely forgotten; its statement stays compiled and is not reset.
  m_stmt = nullptr;
  m_eof = true;
}

// ---- statement ----

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt) {
  other.m_stmt = nullptr;
}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept {
  if (this != &other) {
    if (m_stmt) sqlite3_finalize(m_stmt);
    m_db = other.m_db;
    m_stmt = other.m_stmt;
    other.m_stmt = nullptr;
  }
  return *this;
}

CppSQLite3Statement::~CppSQLite3Statement() {
  if (m_stmt) sqlite3_finalize(m_stmt);
}

void CppSQLite3Statement::checkStatement() const {
  if (!m_stmt) ThrowMisuse("CppSQLite3Statement: statement not compiled");
}

// Null text is bound as an empty string, so use bindNull for an SQL NULL. SQLite copies the bytes,
// and the caller's buffer may go away after the call. Parameter indexes start at 1.
void CppSQLite3Statement::bind(int param, const char* text) {
  checkStatement();
  const int rc = sqlite3_bind_text(m_stmt, param, text ? text : "", -1, SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) Throw(m_db, rc);
}

void CppSQLite3Statement::bind(int param, const std::string& text) {
  checkStatement();
  // Passing the size keeps zero bytes inside the text, which the pointer overload would cut off.
  const int rc = sqlite3_bind_text64(m_stmt, param, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) Throw(m_db, rc);
}

void CppSQLite3Statement::bind(int param, int value) {
  checkStatement();
  const int rc = sqlite3_bind_int(m_stmt, param, value);
  if (rc != SQLITE_OK) Throw(m_db, rc);
}

void CppSQLite3Statement::bind(int param, int64_t value) {
  checkStatement();
  const int rc = sqlite3_bind_int64(m_stmt, param, value);
  if (rc != SQLITE_OK) Throw(m_db, rc);
}

void CppSQLite3Statement::bind(int param, double value) {
  checkStatement();
  const int rc = sqlite3_bind_double(m_stmt, param, value);
  if (rc != SQLITE_OK) Throw(m_db, rc);
}

void CppSQLite3Statement::bind(int param, const unsigned char* blob, int length) {
  checkStatement();
  // A zero-length blob still binds a blob, not NULL.
  const int rc = length > 0 ? sqlite3_bind_blob(m_stmt, param, blob, length, SQLITE_TRANSIENT)
                            : sqlite3_bind_zeroblob(m_stmt, param, 0);
  if (rc != SQLITE_OK) Throw(m_db, rc);
}

void CppSQLite3Statement::bindNull(int param) {
  checkStatement();
  const int rc = sqlite3_bind_null(m_stmt, param);
  if (rc != SQLITE_OK) Throw(m_db, rc);
}

int CppSQLite3Statement::bindParameterIndex(const char* name) const {
  checkStatement();
  const int index = sqlite3_bind_parameter_index(m_stmt, name);
  // Zero can only mean an unknown name, as indexes start at 1. The name includes its prefix, as in
  // ":id".
  if (index == 0) ThrowMisuse("CppSQLite3Statement: parameter name not found");
  return index;
}

int CppSQLite3Statement::execDML() {
  checkStatement();
  const int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
    // Counts the rows of the latest INSERT, UPDATE or DELETE on the connection, so another kind of
    // statement reports an older count. The reset that follows keeps the bound values for the next
    // run.
    const int changes = sqlite3_changes(m_db);
    sqlite3_reset(m_stmt);
    return changes;
  }
  const int err = sqlite3_reset(m_stmt);
  Throw(m_db, err != SQLITE_OK ? err : rc);
}

// The returned query does not reset the statement when it ends. Call reset() before binding new
// values, since SQLite refuses a bind on a statement that was stepped and not reset.
CppSQLite3Query CppSQLite3Statement::execQuery() {
  checkStatement();
  const int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_DONE) return CppSQLite3Query(m_db, m_stmt, true, false);
  if (rc == SQLITE_ROW) return CppSQLite3Query(m_db, m_stmt, false, false);
  const int err = sqlite3_reset(m_stmt);
  Throw(m_db, err != SQLITE_OK ? err : rc);
}

void CppSQLite3Statement::reset() {
  if (!m_stmt) return;
  // sqlite3_reset repeats the last step's error; that error was reported by the step.
  sqlite3_reset(m_stmt);
}

void CppSQLite3Statement::finalize() {
  if (!m_stmt) return;
  const int rc = sqlite3_finalize(m_stmt);
  m_stmt = nullptr;
  if (rc != SQLITE_OK) Throw(m_db, rc);
}

// ---- connection ----

CppSQLite3DB::~CppSQLite3DB() {
  // This form of close lets the SQLite connection live on until its last statement is finalized,
  // so statements may be destroyed after this object.
  if (m_db) sqlite3_close_v2(m_db);
}

void CppSQLite3DB::open(const std::string& path) {
  if (m_db) close();
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    const std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // A failed open can still return a handle that must be closed. The message is copied first
    // because it lives in that handle.
    sqlite3_close(db);
    throw CppSQLite3Exception(rc, msg);
  }
  m_db = db;
}

void CppSQLite3DB::close() {
  if (!m_db) return;
  const int rc = sqlite3_close(m_db);
  // SQLite refuses to close while statements are open. The handle is kept in that case, so the
  // connection stays usable and close can be tried again.
  if (rc != SQLITE_OK) Throw(m_db, rc);
  m_db = nullptr;
}

void CppSQLite3DB::setBusyTimeout(int milliseconds) {
  if (!m_db) ThrowMisuse("CppSQLite3DB: database not open");
  // A connection has a single busy handler, so this replaces one set by setBusyDeadline, and the
  // reverse.
  const int rc = sqlite3_busy_timeout(m_db, milliseconds);
  if (rc != SQLITE_OK) Throw(m_db, rc);
}

void CppSQLite3DB::setBusyDeadline(std::chrono::steady_clock::time_point deadline) {
  if (!m_db) ThrowMisuse("CppSQLite3DB: database not open");
  // The deadline is a fixed moment shared by all later waits, not a fresh allowance for each call.
  // The handler gets `this`, so the object must stay at its address while the handler is set.
  m_busyDeadline = deadline;
  const int rc = sqlite3_busy_handler(m_db, &CppSQLite3DB::BusyHandler, this);
  if (rc != SQLITE_OK) Throw(m_db, rc);
}

int CppSQLite3DB::BusyHandler(void* self, int attempts) {
  using namespace std::chrono;
  const auto deadline = static_cast<CppSQLite3DB*>(self)->m_busyDeadline;
  const auto now = steady_clock::now();
  // Zero ends the waiting and lets the blocked call fail as busy; the 1 returned below makes
  // SQLite try the lock again.
  if (now >= deadline) return 0;
  // Short sleeps first: most locks are a commit of a few milliseconds.
  static constexpr int kStepsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50};
  constexpr int kSteps = static_cast<int>(sizeof(kStepsMs) / sizeof(kStepsMs[0]));
  // The table adds up to 228 ms over 11 attempts; later attempts wait 100 ms each.
  const milliseconds step(attempts < kSteps ? kStepsMs[attempts] : 100);
  // The sleep never runs on purpose past the deadline: with 30 ms left, a 100 ms step is cut to
  // 30.
  std::this_thread::sleep_for(std::min<steady_clock::duration>(step, deadline - now));
  return 1;
}

int CppSQLite3DB::execDML(const char* sql) {
  if (!m_db) ThrowMisuse("CppSQLite3DB: database not open");
  char* err = nullptr;
  // Runs every statement in `sql` in turn and drops any result rows, as no callback is given.
  const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(m_db);
    sqlite3_free(err);
    throw CppSQLite3Exception(rc, msg);
  }
  return sqlite3_changes(m_db);
}

CppSQLite3Query CppSQLite3DB::execQuery(const char* sql) {
  CppSQLite3Statement stmt = compileStatement(sql);
  // The temporary query only borrows the handle, so `stmt` still finalizes it if this step throws.
  // After the step, release() passes the handle to the returned query, which owns it.
  const bool eof = stmt.execQuery().eof();
  return CppSQLite3Query(m_db, stmt.release(), eof, true);
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const char* sql) {
  if (!m_db) ThrowMisuse("CppSQLite3DB: database not open");
  sqlite3_stmt* stmt = nullptr;
  // Only the first statement in the text is compiled; whatever follows it is ignored.
  const int rc = sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) Throw(m_db, rc);
  // SQLite reports success with no statement for text that is empty or only a comment.
  if (!stmt) ThrowMisuse("CppSQLite3DB: empty statement");
  return CppSQLite3Statement(m_db, stmt);
}
