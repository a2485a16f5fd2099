#include "Settings/SKSortCache.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Foundation/MD5.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadSafeQueue.h"
#include "Settings/CppSQLite3.h"
#include "Settings/ReplyQueuePool.h"

namespace {

constexpr int kDefaultBusyWaitMs = 60000;
constexpr int kVersion = 2;
constexpr int kStoresPerCommit = 100;
constexpr int64_t kSecondsPerDay = 86400;

using Clock = std::chrono::steady_clock;

enum CommandKind : int32_t {
  kGet = 0,
  kSet = 1,
  kPurgeOne = 2,
  kPurgeAll = 3,
  kPurgeDaysOld = 4,
  kQuit = 5,
  kGetMany = 6,
  kStore = 7,  // a posted kSet: the command owns its path and data
  kGetTypes = 8,
  kStoreType = 9,  // posted: the command owns its folder and row
};

// The kept types of a folder's files are found by the folder's digest.
std::string FolderKey(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return MD5Hex(f);
}

std::recursive_mutex& SortCacheLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Held by the commands that are posted, not waited for, and by the start and the end
// of the worker: a cache worker storing a record's row must not wait for another
// thread's look-up of thousands of rows, which holds the lock above meanwhile. The
// command queue keeps the order of each thread's commands.
std::mutex& PostLock() {
  static std::mutex lock;
  return lock;
}

std::atomic<int>& BusyWaitLimitMs() {
  static std::atomic<int> limit{kDefaultBusyWaitMs};
  return limit;
}

Clock::time_point DeadlineFromNow() { return Clock::now() + std::chrono::milliseconds(BusyWaitLimitMs().load()); }

int64_t NowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

SKSortCacheStatus StatusOf(const CppSQLite3Exception& e) {
  return e.isLockRefusal() ? SKSortCacheStatus::kLocked : SKSortCacheStatus::kFailed;
}

}  // namespace

// One request to the worker; the pointers stay valid because the caller waits.
class SKSortDataCommand {
 public:
  virtual ~SKSortDataCommand() = default;
  const std::string* path = nullptr;
  SKSortCacheInfo* info = nullptr;
  int32_t kind = kQuit;
  int32_t days = 0;
  const std::vector<std::string>* paths = nullptr;
  std::vector<SKSortCacheFound>* found = nullptr;
  bool* foundOne = nullptr;  // get
  SKSortCacheStatus* status = nullptr;
  Clock::time_point deadline{};
  ThreadSafeQueue<bool>* reply = nullptr;
  std::string storePath;  // kStore
  SKSortCacheInfo storeInfo;
  std::vector<SKListedType>* types = nullptr;  // kGetTypes
  SKListedType storeType;                      // kStoreType
};

// The SQLite side. Created, used and destroyed on the worker thread only.
class SKSortCacheImpl {
 public:
  SKSortCacheImpl(const std::string& folder, Clock::time_point deadline);
  virtual ~SKSortCacheImpl() { cleanup(); }

  bool isOpen() const { return m_db.isOpen(); }
  // Starts the lock wait of one request, and finishes a set-up a lock cut short.
  SKSortCacheStatus startRequest(Clock::time_point deadline);
  SKSortCacheStatus getSortInfoFor(const std::string& path, SKSortCacheInfo& info, bool& found);
  SKSortCacheStatus setSortInfoFor(const std::string& path, const SKSortCacheInfo& info);
  SKSortCacheStatus purgeSortInfoFor(const std::string& path);
  SKSortCacheStatus purgeEntriesDaysOld(int32_t days);
  SKSortCacheStatus purgeEntries();
  SKSortCacheStatus getListedTypes(const std::string& folder, std::vector<SKListedType>& out);
  SKSortCacheStatus storeListedType(const std::string& folder, const SKListedType& row);
  // Commits and closes; the commit's status.
  SKSortCacheStatus close(Clock::time_point deadline);

 private:
  SKSortCacheStatus prepare();
  SKSortCacheStatus validateVersion();
  SKSortCacheStatus ensureCreateTables();
  SKSortCacheStatus buildStoreSortDataStmt(bool fetch);
  void beginTransaction();
  SKSortCacheStatus endTransaction();
  SKSortCacheStatus storeSortData(const std::string& key, const SKSortCacheInfo& info, int64_t addTime);
  // Counts one stored row; commits a batch of them.
  void countStore();
  SKSortCacheStatus fetchSortData(const std::string& key, SKSortCacheInfo& info, bool& found);
  void compact();
  void cleanup();

  CppSQLite3DB m_db;
  CppSQLite3Statement m_store_data_stmt;
  CppSQLite3Statement m_fetch_data_stmt;
  int32_t m_storeCount = 0;
  bool m_inTransaction = false;
  bool m_ready = false;  // tables checked and statements compiled
};

SKSortCacheImpl::SKSortCacheImpl(const std::string& folder, Clock::time_point deadline) {
  try {
    m_db.open(PathUtils::AppendPathComponent(folder, SKSortCache::kSortCacheFileName));
    m_db.setBusyDeadline(deadline);
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::SKSortCacheImpl() got error: %s", e.errorMessage());
    cleanup();
    return;
  }
  prepare();
}

SKSortCacheStatus SKSortCacheImpl::prepare() {
  SKSortCacheStatus status = validateVersion();
  if (status == SKSortCacheStatus::kOK) status = ensureCreateTables();
  if (status == SKSortCacheStatus::kOK) status = buildStoreSortDataStmt(false);
  if (status == SKSortCacheStatus::kOK) status = buildStoreSortDataStmt(true);
  if (status != SKSortCacheStatus::kOK) return status;
  beginTransaction();
  m_ready = true;
  return status;
}

SKSortCacheStatus SKSortCacheImpl::startRequest(Clock::time_point deadline) {
  if (!isOpen()) return SKSortCacheStatus::kNotOpen;
  try {
    m_db.setBusyDeadline(deadline);
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::startRequest() got error: %s", e.errorMessage());
    return SKSortCacheStatus::kFailed;
  }
  return m_ready ? SKSortCacheStatus::kOK : prepare();
}

SKSortCacheStatus SKSortCacheImpl::validateVersion() {
  try {
    m_db.execDML("CREATE TABLE IF NOT EXISTS version_data (VersionKey TEXT, VersionValue INTEGER, UNIQUE(VersionKey) ) ");
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::validateVersion() got error while creating version_data table: %s", e.errorMessage());
    return StatusOf(e);
  }
  int version = 0;
  try {
    CppSQLite3Query q = m_db.execQuery("SELECT VersionValue FROM version_data WHERE VersionKey = 'VersionNum' ;");
    if (!q.eof()) version = q.getIntField(0, 0);
  } catch (const CppSQLite3Exception& e) {
    // An unread version is no wrong version: the rows stay until it can be read.
    SKLog("SKSortCacheImpl::validateVersion() got error while getting version number from version_data table: %s",
          e.errorMessage());
    return StatusOf(e);
  }
  if (version == kVersion) return SKSortCacheStatus::kOK;
  SKLogIf(SKDebug::SORT_CACHE_LOGGING, "SKSortCacheImpl::validateVersion() wrong version (%d != %d), dropping tables",
          version, kVersion);
  try {
    m_db.execDML("DROP TABLE IF EXISTS sort_data");
    m_db.execDML("DROP TABLE IF EXISTS listed_types");
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::validateVersion() got error while dropping sort_data table: %s", e.errorMessage());
    return StatusOf(e);
  }
  try {
    CppSQLite3Statement set = m_db.compileStatement("INSERT OR REPLACE INTO version_data VALUES ( 'VersionNum', ? );");
    set.bind(1, kVersion);
    set.execDML();
    set.finalize();
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::validateVersion() got error while setting version number: %s", e.errorMessage());
    return StatusOf(e);
  }
  return SKSortCacheStatus::kOK;
}

SKSortCacheStatus SKSortCacheImpl::ensureCreateTables() {
  try {
    m_db.execDML(
        "CREATE TABLE IF NOT EXISTS sort_data (key TEXT, ColorClass INTEGER, Rating INTEGER, Tag INTEGER, "
        "SubSeconds INTEGER, CaptureTime INTEGER, ModificationTime INTEGER, FileSize INTEGER, "
        "ExtraModificationTime INTEGER, ExtraFileSize INTEGER, AddTime INTEGER, UNIQUE(key) ) ");
    // An earlier program's file gains the table; that program never reads it.
    m_db.execDML(
        "CREATE TABLE IF NOT EXISTS listed_types (folder TEXT, name TEXT, FileSize INTEGER, "
        "ModificationTime INTEGER, ChangeTime INTEGER, TypeCode INTEGER, Detection INTEGER, AddTime INTEGER, "
        "UNIQUE(folder, name) ) ");
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::ensureCreateTables() got error while creating sort_data table: %s", e.errorMessage());
    return StatusOf(e);
  }
  return SKSortCacheStatus::kOK;
}

SKSortCacheStatus SKSortCacheImpl::buildStoreSortDataStmt(bool fetch) {
  if (!fetch) {
    try {
      m_store_data_stmt =
          m_db.compileStatement("INSERT OR REPLACE INTO sort_data VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? );");
    } catch (const CppSQLite3Exception& e) {
      SKLog("SKSortCacheImpl::buildStoreSortDataStmt() got error while compiling m_store_data_stmt: %s",
            e.errorMessage());
      return StatusOf(e);
    }
    return SKSortCacheStatus::kOK;
  }
  try {
    m_fetch_data_stmt = m_db.compileStatement(
        "SELECT ColorClass, Rating, Tag, SubSeconds, CaptureTime, ModificationTime, FileSize, "
        "ExtraModificationTime, ExtraFileSize FROM sort_data WHERE key = :key ;");
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::buildStoreSortDataStmt() got error while compiling m_fetch_data_stmt: %s",
          e.errorMessage());
    return StatusOf(e);
  }
  return SKSortCacheStatus::kOK;
}

void SKSortCacheImpl::beginTransaction() {
  if (m_inTransaction) return;  // a refused commit leaves its transaction open
  try {
    m_db.execDML("BEGIN TRANSACTION");
    m_inTransaction = true;
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::beginTransaction() got error: %s", e.errorMessage());
  }
}

SKSortCacheStatus SKSortCacheImpl::endTransaction() {
  if (!m_inTransaction) return SKSortCacheStatus::kOK;
  try {
    m_db.execDML("COMMIT TRANSACTION");
    m_inTransaction = false;
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::endTransaction() got error: %s", e.errorMessage());
    return StatusOf(e);
  }
  return SKSortCacheStatus::kOK;
}

SKSortCacheStatus SKSortCacheImpl::storeSortData(const std::string& key, const SKSortCacheInfo& info,
                                                 int64_t addTime) {
  try {
    m_store_data_stmt.reset();
    m_store_data_stmt.bind(1, key);
    m_store_data_stmt.bind(2, static_cast<int>(info.ColorClass));
    m_store_data_stmt.bind(3, static_cast<int>(info.Rating));
    m_store_data_stmt.bind(4, static_cast<int>(info.Tag));
    m_store_data_stmt.bind(5, static_cast<int>(info.SubSeconds));
    m_store_data_stmt.bind(6, info.CaptureTime);
    m_store_data_stmt.bind(7, info.ModificationTime);
    // Sizes keep their bits through the signed column.
    m_store_data_stmt.bind(8, static_cast<int64_t>(info.FileSize));
    m_store_data_stmt.bind(9, info.ExtraModificationTime);
    m_store_data_stmt.bind(10, static_cast<int64_t>(info.ExtraFileSize));
    m_store_data_stmt.bind(11, addTime);
    m_store_data_stmt.execDML();
    m_store_data_stmt.reset();
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::storeSortData() got error while executing statement: %s", e.errorMessage());
    m_store_data_stmt.reset();
    return StatusOf(e);
  }
  countStore();
  return SKSortCacheStatus::kOK;
}

void SKSortCacheImpl::countStore() {
  if (++m_storeCount >= kStoresPerCommit) {
    SKLogIf(SKDebug::SORT_CACHE_LOGGING, "SKSortCacheImpl::storeSortData() flushing cache");
    // A refused commit keeps the rows in the open transaction for the next one.
    endTransaction();
    beginTransaction();
    m_storeCount = 0;
  }
}

SKSortCacheStatus SKSortCacheImpl::getListedTypes(const std::string& folder, std::vector<SKListedType>& out) {
  try {
    CppSQLite3Statement get = m_db.compileStatement(
        "SELECT name, FileSize, ModificationTime, ChangeTime, TypeCode, Detection FROM listed_types WHERE folder = ? ;");
    get.bind(1, FolderKey(folder));
    CppSQLite3Query q = get.execQuery();
    for (; !q.eof(); q.nextRow()) {
      SKListedType row;
      row.name = q.getStringField(0, "");
      row.size = q.getInt64Field(1, 0);
      row.modificationTime = q.getInt64Field(2, 0);
      row.changeTime = q.getInt64Field(3, 0);
      row.typeCode = static_cast<uint32_t>(q.getInt64Field(4, 0));
      row.detection = static_cast<uint32_t>(q.getInt64Field(5, 0));
      out.push_back(std::move(row));
    }
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::getListedTypes() got error: %s", e.errorMessage());
    out.clear();
    return StatusOf(e);
  }
  return SKSortCacheStatus::kOK;
}

SKSortCacheStatus SKSortCacheImpl::storeListedType(const std::string& folder, const SKListedType& row) {
  try {
    CppSQLite3Statement set =
        m_db.compileStatement("INSERT OR REPLACE INTO listed_types VALUES ( ?, ?, ?, ?, ?, ?, ?, ? );");
    set.bind(1, FolderKey(folder));
    set.bind(2, row.name);
    set.bind(3, row.size);
    set.bind(4, row.modificationTime);
    set.bind(5, row.changeTime);
    set.bind(6, static_cast<int64_t>(row.typeCode));
    set.bind(7, static_cast<int64_t>(row.detection));
    set.bind(8, NowSeconds());
    set.execDML();
    set.finalize();
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::storeListedType() got error: %s", e.errorMessage());
    return StatusOf(e);
  }
  countStore();
  return SKSortCacheStatus::kOK;
}

SKSortCacheStatus SKSortCacheImpl::setSortInfoFor(const std::string& path, const SKSortCacheInfo& info) {
  const std::string key = MD5Hex(path);
  SKLogIf(SKDebug::SORT_CACHE_LOGGING, "SKSortCacheImpl::setSortInfoFor():%s (%s)", path.c_str(), key.c_str());
  return storeSortData(key, info, NowSeconds());
}

SKSortCacheStatus SKSortCacheImpl::fetchSortData(const std::string& key, SKSortCacheInfo& info, bool& found) {
  found = false;
  try {
    m_fetch_data_stmt.reset();
    m_fetch_data_stmt.bind(":key", key);
    CppSQLite3Query q = m_fetch_data_stmt.execQuery();
    if (q.eof()) {
      m_fetch_data_stmt.reset();
      return SKSortCacheStatus::kOK;
    }
    info.ColorClass = q.getIntField(0, 0);
    info.Rating = q.getIntField(1, 0);
    info.Tag = q.getIntField(2, 0);
    info.SubSeconds = q.getIntField(3, 0);
    info.CaptureTime = q.getInt64Field(4, 0);
    info.ModificationTime = q.getInt64Field(5, 0);
    info.FileSize = static_cast<uint64_t>(q.getInt64Field(6, 0));
    info.ExtraModificationTime = q.getInt64Field(7, 0);
    info.ExtraFileSize = static_cast<uint64_t>(q.getInt64Field(8, 0));
    m_fetch_data_stmt.reset();
    found = true;
    return SKSortCacheStatus::kOK;
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::fetchSortData() got error while executing statement: %s", e.errorMessage());
    m_fetch_data_stmt.reset();
    return StatusOf(e);
  }
}

SKSortCacheStatus SKSortCacheImpl::getSortInfoFor(const std::string& path, SKSortCacheInfo& info, bool& found) {
  const std::string key = MD5Hex(path);
  SKSortCacheInfo row;
  const SKSortCacheStatus status = fetchSortData(key, row, found);
  SKLogIf(SKDebug::SORT_CACHE_LOGGING, "SKSortCacheImpl::getSortInfoFor():%s (%s) result:%d", path.c_str(),
          key.c_str(), found ? 1 : 0);
  if (found) info = row;
  return status;
}

SKSortCacheStatus SKSortCacheImpl::purgeSortInfoFor(const std::string& path) {
  const std::string key = MD5Hex(path);
  SKLogIf(SKDebug::SORT_CACHE_LOGGING, "SKSortCacheImpl::purgeSortInfoFor() purging sort info for:%s (%s)",
          path.c_str(), key.c_str());
  endTransaction();
  beginTransaction();
  m_storeCount = 0;
  try {
    CppSQLite3Statement del = m_db.compileStatement("DELETE FROM sort_data where key = ?");
    del.bind(1, key);
    del.execDML();
    del.finalize();
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::purgeSortInfoFor() got error while executing delete: %s", e.errorMessage());
    return StatusOf(e);
  }
  return SKSortCacheStatus::kOK;
}

SKSortCacheStatus SKSortCacheImpl::purgeEntriesDaysOld(int32_t days) {
  if (days < 0) {
    // A cut-off in the future would delete every row.
    SKLog("SKSortCacheImpl::purgeEntriesDaysOld() ignoring negative day count %d", days);
    return SKSortCacheStatus::kOK;
  }
  const int64_t now = NowSeconds();
  SKLogIf(SKDebug::SORT_CACHE_LOGGING, "SKSortCacheImpl::purgeEntriesDaysOld() purging items %d days old", days);
  endTransaction();
  beginTransaction();
  m_storeCount = 0;
  int64_t cutoff = now - static_cast<int64_t>(days) * kSecondsPerDay;
  if (cutoff < 0) cutoff = 0;
  SKSortCacheStatus status = SKSortCacheStatus::kOK;
  try {
    CppSQLite3Statement del = m_db.compileStatement("DELETE FROM sort_data WHERE AddTime <= ?");
    del.bind(1, cutoff);
    del.execDML();
    del.finalize();
    CppSQLite3Statement types = m_db.compileStatement("DELETE FROM listed_types WHERE AddTime <= ?");
    types.bind(1, cutoff);
    types.execDML();
    types.finalize();
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::purgeEntriesDaysOld() got error while executing delete: %s", e.errorMessage());
    status = StatusOf(e);
  }
  compact();
  return status;
}

SKSortCacheStatus SKSortCacheImpl::purgeEntries() {
  SKLogIf(SKDebug::SORT_CACHE_LOGGING, "SKSortCacheImpl::purgeEntries() purging ALL items");
  endTransaction();
  beginTransaction();
  m_storeCount = 0;
  SKSortCacheStatus status = SKSortCacheStatus::kOK;
  try {
    m_db.execDML("DELETE FROM sort_data");
    m_db.execDML("DELETE FROM listed_types");
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::purgeEntries() got error while executing delete: %s", e.errorMessage());
    status = StatusOf(e);
  }
  compact();
  return status;
}

void SKSortCacheImpl::compact() {
  // VACUUM cannot run inside a transaction a refused commit left open.
  if (endTransaction() != SKSortCacheStatus::kOK) return;
  try {
    m_store_data_stmt.finalize();
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::compact() got error: %s", e.errorMessage());
  }
  try {
    m_fetch_data_stmt.finalize();
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::compact() got error: %s", e.errorMessage());
  }
  try {
    m_db.execDML("VACUUM");
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::compact() got error: %s", e.errorMessage());
  }
  if (buildStoreSortDataStmt(false) != SKSortCacheStatus::kOK || buildStoreSortDataStmt(true) != SKSortCacheStatus::kOK)
    m_ready = false;
  beginTransaction();
}

SKSortCacheStatus SKSortCacheImpl::close(Clock::time_point deadline) {
  if (!m_db.isOpen()) return SKSortCacheStatus::kNotOpen;
  SKSortCacheStatus status = SKSortCacheStatus::kOK;
  try {
    m_db.setBusyDeadline(deadline);
    status = endTransaction();
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::close() got error: %s", e.errorMessage());
    status = StatusOf(e);
  }
  cleanup();
  return status;
}

void SKSortCacheImpl::cleanup() {
  if (!m_db.isOpen()) return;
  try {
    m_store_data_stmt.finalize();
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::cleanup() got error: %s", e.errorMessage());
  }
  try {
    m_fetch_data_stmt.finalize();
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::cleanup() got error: %s", e.errorMessage());
  }
  endTransaction();
  try {
    m_db.close();
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::cleanup() got error: %s", e.errorMessage());
  }
}

// The worker thread with its command queue; the callers' side keeps the reply pool.
class SKSortCacheWorker {
 public:
  explicit SKSortCacheWorker(const std::string& folder) : m_folder(folder), m_openDeadline(DeadlineFromNow()) {
    m_thread = std::thread([this] { run(); });
  }

  virtual ~SKSortCacheWorker() { stop(); }

  // Posts the quit and waits for the worker: the final commit's status, or the first
  // failure of a posted request.
  SKSortCacheStatus stop() {
    if (m_thread.joinable()) {
      SKSortDataCommand quit;
      quit.kind = kQuit;
      m_commands.add(quit);
      m_thread.join();
    }
    return m_postedStatus != SKSortCacheStatus::kOK ? m_postedStatus : m_closeStatus;
  }

  SKSortCacheStatus call(SKSortDataCommand cmd) {
    SKSortCacheStatus status = SKSortCacheStatus::kFailed;
    ThreadSafeQueue<bool>* reply = m_replies.Take();
    cmd.reply = reply;
    cmd.status = &status;
    cmd.deadline = DeadlineFromNow();
    m_commands.add(cmd);
    bool answer = false;
    reply->wait_remove(answer, -1);
    m_replies.Give(reply);
    return status;
  }

  void post(SKSortDataCommand cmd) {
    cmd.deadline = DeadlineFromNow();
    m_commands.add(cmd);
  }

 private:
  void run();
  SKSortCacheStatus perform(SKSortCacheImpl& impl, const SKSortDataCommand& cmd);

  std::string m_folder;
  Clock::time_point m_openDeadline;
  ThreadSafeQueue<SKSortDataCommand> m_commands;
  ReplyQueuePool m_replies;
  // The worker thread's alone, held here rather than on its stack so that a cache
  // still open at the process's end is reachable from its owner for the leak check.
  std::unique_ptr<SKSortCacheImpl> m_impl;
  std::thread m_thread;
  // Written by the worker, read after the join.
  SKSortCacheStatus m_postedStatus = SKSortCacheStatus::kOK;
  SKSortCacheStatus m_closeStatus = SKSortCacheStatus::kOK;
};

void SKSortCacheWorker::run() {
  SetCurrentThreadName("SKSortCacheWorker");
  m_impl = std::make_unique<SKSortCacheImpl>(m_folder, m_openDeadline);
  SKSortCacheImpl* impl = m_impl.get();
  ServeDatabaseCommands(m_commands, kQuit, "SKSortCacheWorker::run", [&](const auto& cmd) {
    const SKSortCacheStatus status = perform(*impl, cmd);
    if (cmd.status) *cmd.status = status;
    if (!cmd.reply && status != SKSortCacheStatus::kOK && m_postedStatus == SKSortCacheStatus::kOK)
      m_postedStatus = status;
    return status == SKSortCacheStatus::kOK;
  });
  m_closeStatus = impl->close(DeadlineFromNow());
  m_impl.reset();
}

SKSortCacheStatus SKSortCacheWorker::perform(SKSortCacheImpl& impl, const SKSortDataCommand& cmd) {
  const SKSortCacheStatus ready = impl.startRequest(cmd.deadline);
  if (ready != SKSortCacheStatus::kOK) return ready;
  switch (cmd.kind) {
    case kGet: return impl.getSortInfoFor(*cmd.path, *cmd.info, *cmd.foundOne);
    case kGetMany:
      for (size_t i = 0; i < cmd.paths->size(); ++i) {
        const SKSortCacheStatus status = impl.getSortInfoFor((*cmd.paths)[i], (*cmd.found)[i].info, (*cmd.found)[i].found);
        if (status != SKSortCacheStatus::kOK) return status;  // the rest stay not found
      }
      return SKSortCacheStatus::kOK;
    case kSet: return impl.setSortInfoFor(*cmd.path, *cmd.info);
    case kStore: return impl.setSortInfoFor(cmd.storePath, cmd.storeInfo);
    case kPurgeOne: return impl.purgeSortInfoFor(*cmd.path);
    case kPurgeAll: return impl.purgeEntries();
    case kPurgeDaysOld: return impl.purgeEntriesDaysOld(cmd.days);
    case kGetTypes: return impl.getListedTypes(*cmd.path, *cmd.types);
    case kStoreType: return impl.storeListedType(cmd.storePath, cmd.storeType);
    default: return SKSortCacheStatus::kFailed;
  }
}

namespace {
std::unique_ptr<SKSortCacheWorker>& TheWorker() {
  static std::unique_ptr<SKSortCacheWorker> worker;
  return worker;
}
}  // namespace

namespace SKSortCache {

const char* StatusText(SKSortCacheStatus status) {
  switch (status) {
    case SKSortCacheStatus::kOK: return "no error";
    case SKSortCacheStatus::kNotRunning: return "the sort cache is not running";
    case SKSortCacheStatus::kNotOpen: return "the sort cache database cannot be opened";
    case SKSortCacheStatus::kLocked:
      return "another program held the sort cache database's lock for longer than the wait allows";
    case SKSortCacheStatus::kFailed: return "the sort cache database refused the change";
  }
  return "an unknown error";
}

void SetBusyWaitLimit(int milliseconds) { BusyWaitLimitMs() = milliseconds < 0 ? 0 : milliseconds; }

void InitSortCache(const std::string& folder) {
  std::lock_guard<std::recursive_mutex> lock(SortCacheLock());
  std::lock_guard<std::mutex> posting(PostLock());
  if (TheWorker()) return;
  TheWorker() = std::make_unique<SKSortCacheWorker>(folder);
}

bool GetSortInfoFor(const std::string& path, SKSortCacheInfo& info, SKSortCacheStatus* status) {
  std::lock_guard<std::recursive_mutex> lock(SortCacheLock());
  if (!TheWorker()) {
    if (status) *status = SKSortCacheStatus::kNotRunning;
    return false;
  }
  bool found = false;
  SKSortDataCommand cmd;
  cmd.kind = kGet;
  cmd.path = &path;
  cmd.info = &info;
  cmd.foundOne = &found;
  const SKSortCacheStatus result = TheWorker()->call(cmd);
  if (status) *status = result;
  return result == SKSortCacheStatus::kOK && found;
}

std::vector<SKSortCacheFound> GetSortInfoForPaths(const std::vector<std::string>& paths) {
  std::vector<SKSortCacheFound> found(paths.size());
  std::lock_guard<std::recursive_mutex> lock(SortCacheLock());
  if (!TheWorker() || paths.empty()) return found;
  SKSortDataCommand cmd;
  cmd.kind = kGetMany;
  cmd.paths = &paths;
  cmd.found = &found;
  TheWorker()->call(cmd);
  return found;
}

SKSortCacheStatus SetSortInfoFor(const std::string& path, const SKSortCacheInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(SortCacheLock());
  if (!TheWorker()) return SKSortCacheStatus::kNotRunning;
  SKSortCacheInfo copy(info);
  SKSortDataCommand cmd;
  cmd.kind = kSet;
  cmd.path = &path;
  cmd.info = &copy;
  return TheWorker()->call(cmd);
}

void StoreSortInfoFor(const std::string& path, const SKSortCacheInfo& info) {
  std::lock_guard<std::mutex> lock(PostLock());
  if (!TheWorker()) return;
  SKSortDataCommand cmd;
  cmd.kind = kStore;
  cmd.storePath = path;
  cmd.storeInfo = info;
  TheWorker()->post(std::move(cmd));
}

std::vector<SKListedType> GetListedTypesIn(const std::string& folder) {
  std::vector<SKListedType> types;
  std::lock_guard<std::recursive_mutex> lock(SortCacheLock());
  if (!TheWorker()) return types;
  SKSortDataCommand cmd;
  cmd.kind = kGetTypes;
  cmd.path = &folder;
  cmd.types = &types;
  if (TheWorker()->call(cmd) != SKSortCacheStatus::kOK) types.clear();
  return types;
}

void StoreListedType(const std::string& folder, const SKListedType& row) {
  std::lock_guard<std::mutex> lock(PostLock());
  if (!TheWorker()) return;
  SKSortDataCommand cmd;
  cmd.kind = kStoreType;
  cmd.storePath = folder;
  cmd.storeType = row;
  TheWorker()->post(std::move(cmd));
}

SKSortCacheStatus PurgeSortInfoFor(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(SortCacheLock());
  if (!TheWorker()) return SKSortCacheStatus::kNotRunning;
  SKSortDataCommand cmd;
  cmd.kind = kPurgeOne;
  cmd.path = &path;
  return TheWorker()->call(cmd);
}

void PurgeEntriesDaysOld(int32_t days) {
  std::lock_guard<std::mutex> lock(PostLock());
  if (!TheWorker()) return;
  SKSortDataCommand cmd;
  cmd.kind = kPurgeDaysOld;
  cmd.days = days;
  TheWorker()->post(cmd);
}

SKSortCacheStatus PurgeAllEntries() {
  std::lock_guard<std::recursive_mutex> lock(SortCacheLock());
  if (!TheWorker()) return SKSortCacheStatus::kNotRunning;
  SKSortDataCommand cmd;
  cmd.kind = kPurgeAll;
  return TheWorker()->call(cmd);
}

SKSortCacheStatus TerminateSortCache() {
  std::lock_guard<std::recursive_mutex> lock(SortCacheLock());
  std::lock_guard<std::mutex> posting(PostLock());
  SKLogIf(SKDebug::SORT_CACHE_LOGGING, "SKSortCache::TerminateSortCache()");
  if (!TheWorker()) return SKSortCacheStatus::kNotRunning;
  const SKSortCacheStatus status = TheWorker()->stop();
  TheWorker().reset();
  return status;
}

}  // namespace SKSortCache
