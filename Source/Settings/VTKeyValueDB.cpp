/*
 * Runs each store's SQLite work on a thread of its own. A caller fills a command with pointers to
 * its arguments, queues it, and blocks until the worker has run it and put a bool on the reply
 * queue. The first write opens a transaction that later writes join, and a flush or the closing of
 * the store commits it. Between BeginReadAll and EndReadAll the caller's side answers from a copy
 * of the table, except for keys written since. One lock common to all stores guards that copy and
 * the last-write time.
 */
#include "Settings/VTKeyValueDB.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "Foundation/DiskUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadSafeQueue.h"
#include "Settings/CppSQLite3.h"
#include "Settings/ReplyQueuePool.h"

namespace {

// Nesting limit for encoding and decoding alike, so a value that could be written is not refused
// for its depth when read. The value itself is level one, so 63 containers may surround a scalar.
constexpr int kMaxDepth = 64;
constexpr double kFlushDelaySeconds = 0.5;

enum CommandKind : int32_t {
  kQuit = 0,
  kIsOpen = 1,
  kCheckIntegrity = 2,
  kFetch = 3,
  kStore = 4,
  kDelete = 5,
  kCommit = 6,
  kReadAll = 7,
};

// Decodes a stored blob into `value`; false for an empty or unreadable one.
bool DecodeValue(NURO::PROTO::PacketBuf& buf, const unsigned char* blob, int length, const std::string& key,
                 NURO::VObject& value) {
  // Even nil encodes to one byte, so an empty blob cannot come from a stored value. `value` is
  // left as it was.
  if (!blob || length <= 0) return false;
  buf.rewind();
  buf.write(blob, static_cast<size_t>(length));
  // The buffer is reused and rewind() keeps old bytes, so this marks where the current value stops
  // and leftovers of a longer one begin.
  const uint32_t end = buf.cursor();
  buf.rewind();
  try {
    NURO::VObject::from_binary(buf, end, value, kMaxDepth);
    return true;
  } catch (const NURO::NuroException& e) {
    SKLog("Exception from VObject when fetching key(%s): %s", key.c_str(), e.what());
    return false;
  }
}

using StoredRows = std::unordered_map<std::string, std::string>;

// Serialises the calls of every store, across the wait for the worker.
std::recursive_mutex& StoreLock() {
  // Function-local, so the lock is built on first use, even if that happens during static
  // initialisation elsewhere.
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace

// One request to the worker; the pointers stay valid because the caller waits.
class VTKeyValueDBCommand {
 public:
  virtual ~VTKeyValueDBCommand() = default;
  const std::string* key = nullptr;
  const NURO::VObject* value = nullptr;  // store
  NURO::VObject* result = nullptr;       // fetch
  StoredRows* rows = nullptr;            // read all
  int32_t kind = kQuit;
  // A fixed point in time set by the caller, so time spent queued behind other commands counts
  // against the wait as well.
  std::chrono::steady_clock::time_point deadline{};
  // Borrowed from the worker's pool for one call; stays null in the destructor's quit command.
  ThreadSafeQueue<bool>* reply = nullptr;
};

// The SQLite side of a store. Created, used and destroyed on the worker thread only.
class VTKeyValueDBMgr {
 public:
  VTKeyValueDBMgr(const std::string& path, std::chrono::steady_clock::time_point deadline);
  virtual ~VTKeyValueDBMgr() { cleanup(); }

  bool isOpen() const { return m_db.isOpen(); }
  bool checkIntegrity();
  void startRequest(std::chrono::steady_clock::time_point deadline);
  bool fetchKeyValue(const std::string& key, NURO::VObject& value);
  // Every row's key and stored bytes; false (rows cleared) when the read failed.
  bool readAll(StoredRows& rows);
  bool storeKeyValue(const std::string& key, const NURO::VObject& value);
  bool deleteKeyValue(const std::string& key);
  bool endTransaction();
  // True when the row of `key` holds exactly these bytes.
  bool holds(const std::string& key, const uint8_t* bytes, uint32_t length);

 private:
  void ensureCreateTables();
  void buildStoreKeyValueStmt();
  void buildFetchKeyValueStmt();
  void buildDeleteKeyValueStmt();
  void beginTransaction();
  void cleanup();

  // Declared ahead of the statements compiled on it, so it is destroyed after them.
  CppSQLite3DB m_db;
  CppSQLite3Statement m_fetch_data_stmt;
  CppSQLite3Statement m_store_data_stmt;
  CppSQLite3Statement m_delete_data_stmt;
  // Scratch space for both encoding and decoding. While a store is running it holds the encoded
  // value until that has been bound.
  NURO::PROTO::PacketBuf m_buf;
  // True from a successful BEGIN to a successful COMMIT.
  bool m_inTransaction = false;
};

VTKeyValueDBMgr::VTKeyValueDBMgr(const std::string& path, std::chrono::steady_clock::time_point deadline) {
  DiskUtils::CreateDirectoryPath(path);
  try {
    m_db.open(path);
    m_db.setBusyDeadline(deadline);
    // NORMAL gives the file lock back after each transaction, which lets other processes use the
    // same database.
    m_db.execDML("PRAGMA locking_mode = NORMAL");
    m_db.execDML("PRAGMA journal_mode = DELETE");
    m_db.execDML("PRAGMA synchronous = FULL");
    m_db.execDML("PRAGMA fullfsync = true");
  } catch (const CppSQLite3Exception& e) {
    SKLog("VTKeyValueDBMgr::VTKeyValueDBMgr() got error while opening database: %s", e.errorMessage());
    cleanup();
    return;
  }
  // The table has to come first: SQLite cannot compile the statements below against a table that
  // does not exist.
  ensureCreateTables();
  buildStoreKeyValueStmt();
  buildFetchKeyValueStmt();
  buildDeleteKeyValueStmt();
}

void VTKeyValueDBMgr::ensureCreateTables() {
  try {
    // UNIQUE(key) is what turns INSERT OR REPLACE into a replacement; without it each store would
    // add another row. Its index also serves the lookups by key.
    m_db.execDML("CREATE TABLE IF NOT EXISTS key_value (key TEXT, value BLOB, UNIQUE(key) ) ");
  } catch (const CppSQLite3Exception& e) {
    SKLog("VTKeyValueDBMgr::ensureCreateTables() got error while creating key_value table: %s", e.errorMessage());
  }
}

void VTKeyValueDBMgr::buildStoreKeyValueStmt() {
  try {
    m_store_data_stmt = m_db.compileStatement("INSERT OR REPLACE INTO key_value VALUES ( ?, ? );");
  } catch (const CppSQLite3Exception& e) {
    SKLog("VTKeyValueDBMgr::buildStoreKeyValueStmt() got error while compiling m_store_data_stmt: %s",
          e.errorMessage());
  }
}

void VTKeyValueDBMgr::buildFetchKeyValueStmt() {
  try {
    m_fetch_data_stmt = m_db.compileStatement("SELECT value FROM key_value WHERE key = ?");
  } catch (const CppSQLite3Exception& e) {
    SKLog("VTKeyValueDBMgr::buildFetchKeyValueStmt() got error while compiling m_fetch_data_stmt: %s",
          e.errorMessage());
  }
}

void VTKeyValueDBMgr::buildDeleteKeyValueStmt() {
  try {
    m_delete_data_stmt = m_db.compileStatement("DELETE FROM key_value WHERE key = ?");
  } catch (const CppSQLite3Exception& e) {
    SKLog("VTKeyValueDBMgr::buildDeleteKeyValueStmt() got error while compiling m_delete_data_stmt: %s",
          e.errorMessage());
  }
}

// Later writes find the flag set and join the open transaction. If BEGIN fails the flag stays
// false and the caller still tries its statement, which SQLite then commits by itself.
void VTKeyValueDBMgr::beginTransaction() {
  if (m_inTransaction) return;
  try {
    m_db.execDML("BEGIN TRANSACTION");
    m_inTransaction = true;
  } catch (const CppSQLite3Exception& e) {
    SKLog("VTKeyValueDBMgr::beginTransaction() got error while beginning transaction: %s", e.errorMessage());
  }
}

// Runs before each command, because the deadline left by the previous one may have passed already.
void VTKeyValueDBMgr::startRequest(std::chrono::steady_clock::time_point deadline) {
  if (!isOpen()) return;
  try {
    m_db.setBusyDeadline(deadline);
  } catch (const CppSQLite3Exception& e) {
    SKLog("VTKeyValueDBMgr::startRequest() got error: %s", e.errorMessage());
  }
}

// With nothing pending this is a success. The flag is cleared after COMMIT has worked, so a
// refused commit keeps the transaction open and the next call tries again.
bool VTKeyValueDBMgr::endTransaction() {
  if (!m_inTransaction) return true;
  try {
    m_db.execDML("COMMIT TRANSACTION");
    m_inTransaction = false;
  } catch (const CppSQLite3Exception& e) {
    SKLog("VTKeyValueDBMgr::endTransaction() got error while ending transaction: %s", e.errorMessage());
    return false;
  }
  return true;
}

bool VTKeyValueDBMgr::checkIntegrity() {
  if (!isOpen()) return false;
  try {
    CppSQLite3Query q = m_db.execQuery("PRAGMA integrity_check");
    // SQLite answers either a single "ok" row or rows describing problems, so the first row
    // decides.
    if (q.eof()) return false;
    return std::string(q.getStringField(0, "")) == "ok";
  } catch (const CppSQLite3Exception& e) {
    // A damaged file may fail the check outright; that is a failed check too.
    SKLog("VTKeyValueDBMgr::checkIntegrity() got error while checking integrity: %s", e.errorMessage());
    return false;
  }
}

bool VTKeyValueDBMgr::fetchKeyValue(const std::string& key, NURO::VObject& value) {
  if (!isOpen()) return false;
  bool found = false;
  try {
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    m_fetch_data_stmt.reset();
    m_fetch_data_stmt.bind(1, key);
    CppSQLite3Query q = m_fetch_data_stmt.execQuery();
    if (!q.eof()) {
      int length = 0;
      const unsigned char* blob = q.getBlobField(0, length);
      // Decoded while the row is still current, since the blob's memory belongs to the statement
      // and goes away with the next step or reset.
      found = DecodeValue(m_buf, blob, length, key, value);
    }
  } catch (const CppSQLite3Exception& e) {
    SKLog("VTKeyValueDBMgr::fetchKeyValue() got error while executing fetch data statement: %s", e.errorMessage());
    found = false;
  }
  // Reached after errors too: a SELECT left in the middle of its rows can keep its read lock on
  // the file.
  m_fetch_data_stmt.reset();
  return found;
}

// Copies the raw bytes without decoding, so only keys that are fetched later pay for that, and
// stores can be compared byte for byte. Being on the same connection, it also sees writes not
// committed yet.
bool VTKeyValueDBMgr::readAll(StoredRows& rows) {
  rows.clear();
  if (!isOpen()) return false;
  try {
    CppSQLite3Query q = m_db.execQuery("SELECT key, value FROM key_value");
    for (; !q.eof(); q.nextRow()) {
      int length = 0;
      const unsigned char* blob = q.getBlobField(1, length);
      // An empty blob is kept as an empty string, which DecodeValue later refuses just as it would
      // the blob.
      rows[q.getStringField(0, "")] =
          blob && length > 0 ? std::string(reinterpret_cast<const char*>(blob), static_cast<size_t>(length)) : "";
    }
  } catch (const CppSQLite3Exception& e) {
    SKLog("VTKeyValueDBMgr::readAll() got error while reading the rows: %s", e.errorMessage());
    rows.clear();
    return false;
  }
  return true;
}

bool VTKeyValueDBMgr::storeKeyValue(const std::string& key, const NURO::VObject& value) {
  if (!isOpen()) return false;
  m_buf.rewind();
  try {
    // Encoding comes before any SQL, so a value that cannot be written opens no transaction.
    NURO::VObject::to_binary(value, m_buf, kMaxDepth);
  } catch (const NURO::NuroException& e) {
    SKLog("VTKeyValueDBMgr::storeKeyValue() cannot write value of key(%s): %s", key.c_str(), e.what());
    return false;
  }
  // A row that holds these bytes already is left alone: no transaction, so no commit
  // and no sync of the file for a value that did not change.
  if (holds(key, m_buf.data(), m_buf.cursor())) return true;
  beginTransaction();
  bool stored = false;
  try {
    m_store_data_stmt.reset();
    m_store_data_stmt.bind(1, key);
    m_store_data_stmt.bind(2, m_buf.data(), static_cast<int>(m_buf.cursor()));
    m_store_data_stmt.execDML();
    stored = true;
  } catch (const CppSQLite3Exception& e) {
    SKLog("VTKeyValueDBMgr::storeKeyValue() got error while executing store data statement: %s", e.errorMessage());
  }
  m_store_data_stmt.reset();
  return stored;
}

// Compares with the pending state, not the committed one: after storing A and then B without a
// flush, storing A again finds B and is written. Must leave m_buf alone, because `bytes` points
// into it and is bound next.
bool VTKeyValueDBMgr::holds(const std::string& key, const uint8_t* bytes, uint32_t length) {
  bool same = false;
  try {
    m_fetch_data_stmt.reset();
    m_fetch_data_stmt.bind(1, key);
    CppSQLite3Query q = m_fetch_data_stmt.execQuery();
    if (!q.eof()) {
      int stored = 0;
      const unsigned char* blob = q.getBlobField(0, stored);
      same = blob && stored > 0 && static_cast<uint32_t>(stored) == length && std::memcmp(blob, bytes, length) == 0;
    }
  } catch (const CppSQLite3Exception&) {
    same = false;  // the store itself then says what is wrong
  }
  m_fetch_data_stmt.reset();
  return same;
}

// Deleting a key that has no row succeeds, since SQLite does not treat zero affected rows as an
// error. It still opens a transaction.
bool VTKeyValueDBMgr::deleteKeyValue(const std::string& key) {
  if (!isOpen()) return false;
  beginTransaction();
  bool deleted = false;
  try {
    m_delete_data_stmt.reset();
    m_delete_data_stmt.bind(1, key);
    m_delete_data_stmt.execDML();
    deleted = true;
  } catch (const CppSQLite3Exception& e) {
    SKLog("VTKeyValueDBMgr::deleteKeyValue() got error while executing delete data statement: %s",
          e.errorMessage());
  }
  m_delete_data_stmt.reset();
  return deleted;
}

// Each step has its own try block so that one failure does not stop the rest. The statements go
// first because SQLite's plain close refuses a connection that still has live ones.
void VTKeyValueDBMgr::cleanup() {
  if (!m_db.isOpen()) return;
  try {
    m_store_data_stmt.finalize();
  } catch (const CppSQLite3Exception& e) {
    SKLog("VTKeyValueDBMgr::cleanup() got error while finalizing m_store_data_stmt: %s", e.errorMessage());
  }
  try {
    m_fetch_data_stmt.finalize();
  } catch (const CppSQLite3Exception& e) {
    SKLog("VTKeyValueDBMgr::cleanup() got error while finalizing m_fetch_data_stmt: %s", e.errorMessage());
  }
  try {
    m_delete_data_stmt.finalize();
  } catch (const CppSQLite3Exception& e) {
    SKLog("VTKeyValueDBMgr::cleanup() got error while finalizing m_delete_data_stmt: %s", e.errorMessage());
  }
  // Has to precede the close, which would roll an open transaction back and lose the pending
  // writes.
  endTransaction();
  try {
    m_db.close();
  } catch (const CppSQLite3Exception& e) {
    SKLog("VTKeyValueDBMgr::cleanup() got error while closing database: %s", e.errorMessage());
  }
}

// The worker thread's side: the command queue and its loop. The callers' side keeps
// the reply-queue pool and the last-write time.
class VTKeyValueDBWorker {
 public:
  // A negative wait counts as zero. m_openDeadline is computed from m_busyWait, so m_busyWait must
  // stay declared before it.
  VTKeyValueDBWorker(const std::string& path, VTKeyValueDB::Clock clock, int busyWaitMilliseconds)
      : m_path(path),
        m_clock(clock ? std::move(clock) : VTKeyValueDB::Clock(&GetTimeSeconds)),
        m_busyWait(std::max(0, busyWaitMilliseconds)),
        m_openDeadline(std::chrono::steady_clock::now() + m_busyWait) {
    // Started in the body, when the members run() uses have been built.
    m_thread = std::thread([this] { run(); });
  }

  virtual ~VTKeyValueDBWorker() {
    VTKeyValueDBCommand quit;
    quit.kind = kQuit;
    m_commands.add(quit);
    // run() destroys the connection before it returns, so the final commit and close have been
    // attempted once the join is over.
    if (m_thread.joinable()) m_thread.join();
  }

  // Sends one command and waits for its answer.
  bool call(VTKeyValueDBCommand cmd) {
    // IsOpen takes no store lock, so two calls can be waiting at once. With a shared queue one
    // could receive the other's answer.
    ThreadSafeQueue<bool>* reply = m_replies.Take();
    cmd.reply = reply;
    cmd.deadline = std::chrono::steady_clock::now() + m_busyWait;
    m_commands.add(cmd);
    bool answer = false;
    // Must not give up early: the worker would go on writing through cmd.result or cmd.rows into a
    // frame that no longer exists.
    reply->wait_remove(answer, -1);
    m_replies.Give(reply);
    return answer;
  }

  double now() const { return m_clock(); }
  double m_lastWrite = 0;  // callers only, under the store lock

 private:
  void run();
  bool perform(VTKeyValueDBMgr& mgr, const VTKeyValueDBCommand& cmd);

  std::string m_path;
  VTKeyValueDB::Clock m_clock;
  std::chrono::milliseconds m_busyWait;
  std::chrono::steady_clock::time_point m_openDeadline;
  ThreadSafeQueue<VTKeyValueDBCommand> m_commands;
  ReplyQueuePool m_replies;
  // The worker thread's alone, but held here rather than on its stack: a store still
  // open at the process's end is reachable from its owner, and the leak check at exit
  // saw a store on a waiting thread's stack as lost.
  std::unique_ptr<VTKeyValueDBMgr> m_mgr;
  std::thread m_thread;
};

void VTKeyValueDBWorker::run() {
  SetCurrentThreadName("VTKeyValueDBWorker");
  // Built here so that the connection belongs to this thread from the start. Commands sent
  // meanwhile wait in the queue, so the first answer also tells that the open attempt is over.
  m_mgr = std::make_unique<VTKeyValueDBMgr>(m_path, m_openDeadline);
  ServeDatabaseCommands(m_commands, kQuit, "VTKeyValueDBMgr::run",
                        [&](const auto& cmd) { return perform(*m_mgr, cmd); });
  // Done here, not in the destructor of the worker object, so that the connection is closed on the
  // thread that opened it.
  m_mgr.reset();
}

bool VTKeyValueDBWorker::perform(VTKeyValueDBMgr& mgr, const VTKeyValueDBCommand& cmd) {
  mgr.startRequest(cmd.deadline);
  switch (cmd.kind) {
    case kIsOpen: return mgr.isOpen();
    case kCheckIntegrity: return mgr.checkIntegrity();
    case kFetch: return mgr.fetchKeyValue(*cmd.key, *cmd.result);
    case kStore: return mgr.storeKeyValue(*cmd.key, *cmd.value);
    case kDelete: return mgr.deleteKeyValue(*cmd.key);
    case kCommit: return mgr.endTransaction();
    case kReadAll: return mgr.readAll(*cmd.rows);
    default:
      SKLog("VTKeyValueDBMgr::run: internal error: unrecognized cmd %ld", static_cast<long>(cmd.kind));
      return false;
  }
}

// The one implementation of the store interface.
class VTKeyValueDBImpl : public VTKeyValueDB {
 public:
  VTKeyValueDBImpl(const std::string& path, Clock clock, int busyWaitMilliseconds)
      : m_worker(std::make_unique<VTKeyValueDBWorker>(path, std::move(clock), busyWaitMilliseconds)) {}
  ~VTKeyValueDBImpl() override = default;

  bool CheckIntegrity() override {
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    VTKeyValueDBCommand cmd;
    cmd.kind = kCheckIntegrity;
    return m_worker->call(cmd);
  }

  bool StoreValue(const std::string& key, const NURO::VObject& value) override {
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    // A value the database already holds byte for byte needs no write: a save of
    // settings nobody changed then leaves the file, its commit and its sync alone.
    if (m_haveAll && !m_changed.count(key) && HoldsAlready(key, value)) return true;
    // Marked before the outcome is known. Even after a failed store, fetches then ask the database
    // and no longer trust the copied row.
    if (m_haveAll) m_changed.insert(key);
    // Stamped on each attempt, whether or not the store succeeds or the worker finds the row
    // unchanged.
    m_worker->m_lastWrite = m_worker->now();
    VTKeyValueDBCommand cmd;
    cmd.kind = kStore;
    cmd.key = &key;
    cmd.value = &value;
    return m_worker->call(cmd);
  }

  bool FetchValue(const std::string& key, NURO::VObject& value) override {
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    if (m_haveAll && !m_changed.count(key)) {
      const auto row = m_all.find(key);
      // The copy holds every row, so a key missing from it is missing from the database and needs
      // no trip to the worker.
      if (row == m_all.end()) return false;
      return DecodeValue(m_buf, reinterpret_cast<const unsigned char*>(row->second.data()),
                         static_cast<int>(row->second.size()), key, value);
    }
    VTKeyValueDBCommand cmd;
    cmd.kind = kFetch;
    cmd.key = &key;
    cmd.result = &value;
    return m_worker->call(cmd);
  }

  bool DeleteValue(const std::string& key) override {
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    // Otherwise FetchValue would still find the deleted row in m_all.
    if (m_haveAll) m_changed.insert(key);
    m_worker->m_lastWrite = m_worker->now();
    VTKeyValueDBCommand cmd;
    cmd.kind = kDelete;
    cmd.key = &key;
    return m_worker->call(cmd);
  }

  bool BeginReadAll() override {
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    // A nested call repeats the outermost result, even a failed one, without reading again. The
    // depth rises on failure too, so each call needs its EndReadAll.
    if (m_readAllDepth++ > 0) return m_haveAll;
    VTKeyValueDBCommand cmd;
    cmd.kind = kReadAll;
    cmd.rows = &m_all;
    m_haveAll = m_worker->call(cmd);
    if (!m_haveAll) m_all.clear();
    return m_haveAll;
  }

  void EndReadAll() override {
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    // An unmatched call is ignored. For two nested begins the depth goes 2, 1, 0, and just the
    // last end drops the rows.
    if (m_readAllDepth == 0 || --m_readAllDepth > 0) return;
    m_haveAll = false;
    m_all.clear();
    m_changed.clear();
  }

  bool IsOpen() override {
    VTKeyValueDBCommand cmd;
    cmd.kind = kIsOpen;
    return m_worker->call(cmd);
  }

  bool Flush(bool force) override {
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    if (!force) {
      const double last = m_worker->m_lastWrite;
      // Zero means nothing was written since the last commit. After a write at 10.0, a flush at
      // 10.3 returns true without committing and one at 10.5 commits.
      if (!(last > 0 && m_worker->now() - last >= kFlushDelaySeconds)) return true;
    }
    VTKeyValueDBCommand cmd;
    cmd.kind = kCommit;
    if (!m_worker->call(cmd)) return false;  // the writes stay pending for the next flush
    // Lets later unforced flushes return at once, without a trip to the worker.
    m_worker->m_lastWrite = 0;
    return true;
  }

 private:
  // True when the rows read hold `value` under `key` exactly as a store would write it.
  bool HoldsAlready(const std::string& key, const NURO::VObject& value) {
    // Compares encodings, not meanings: integer 1 and double 1.0 differ in their tags and count as
    // a change.
    const auto row = m_all.find(key);
    if (row == m_all.end() || row->second.empty()) return false;
    m_buf.rewind();
    try {
      NURO::VObject::to_binary(value, m_buf, kMaxDepth);
    } catch (const NURO::NuroException&) {
      return false;  // the worker logs why it cannot be written
    }
    return row->second.size() == m_buf.cursor() &&
           std::equal(row->second.begin(), row->second.end(), reinterpret_cast<const char*>(m_buf.data()));
  }

  std::unique_ptr<VTKeyValueDBWorker> m_worker;
  // The rows of BeginReadAll, under the store lock.
  int m_readAllDepth = 0;
  bool m_haveAll = false;
  StoredRows m_all;
  // Keys stored or deleted since the rows were read; for these m_all may be out of date.
  std::unordered_set<std::string> m_changed;
  // The callers' own scratch buffer, used under the store lock. The worker thread encodes and
  // decodes in a separate one.
  NURO::PROTO::PacketBuf m_buf;
};

VTKeyValueDB* VTKeyValueDB::Open(const std::string& path, Clock clock, int busyWaitMilliseconds) {
  auto store = std::make_unique<VTKeyValueDBImpl>(path, std::move(clock), busyWaitMilliseconds);
  // Blocks until the worker has finished its attempt to open. On failure the unique_ptr destroys
  // the store, which also ends its thread.
  if (!store->IsOpen()) return nullptr;
  return store.release();
}

// Takes no store lock, so the caller must make sure that no other thread is still using the store.
void VTKeyValueDB::Close(VTKeyValueDB* store) { delete store; }
