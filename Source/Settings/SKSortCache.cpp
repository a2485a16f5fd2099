#include "Settings/SKSortCache.h"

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

constexpr int kBusyTimeoutMs = 60000;
constexpr int kVersion = 2;
constexpr int kStoresPerCommit = 100;
constexpr int64_t kSecondsPerDay = 86400;

enum CommandKind : int32_t {
  kGet = 0,
  kSet = 1,
  kPurgeOne = 2,
  kPurgeAll = 3,
  kPurgeDaysOld = 4,
  kQuit = 5,
  kGetMany = 6,
};

std::recursive_mutex& SortCacheLock() {
  static std::recursive_mutex lock;
  return lock;
}

int64_t NowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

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
  ThreadSafeQueue<bool>* reply = nullptr;
};

// The SQLite side. Created, used and destroyed on the worker thread only.
class SKSortCacheImpl {
 public:
  explicit SKSortCacheImpl(const std::string& folder);
  virtual ~SKSortCacheImpl() { cleanup(); }

  bool isOpen() const { return m_db.isOpen(); }
  bool getSortInfoFor(const std::string& path, SKSortCacheInfo& info);
  void setSortInfoFor(const std::string& path, const SKSortCacheInfo& info);
  void purgeSortInfoFor(const std::string& path);
  void purgeEntriesDaysOld(int32_t days);
  void purgeEntries();

 private:
  void validateVersion();
  void ensureCreateTables();
  void buildStoreSortDataStmt(bool fetch);
  void beginTransaction();
  void endTransaction();
  bool storeSortData(const std::string& key, const SKSortCacheInfo& info, int64_t addTime);
  bool fetchSortData(const std::string& key, SKSortCacheInfo& info);
  void compact();
  void cleanup();

  CppSQLite3DB m_db;
  CppSQLite3Statement m_store_data_stmt;
  CppSQLite3Statement m_fetch_data_stmt;
  int32_t m_storeCount = 0;
  bool m_inTransaction = false;
};

SKSortCacheImpl::SKSortCacheImpl(const std::string& folder) {
  try {
    m_db.open(PathUtils::AppendPathComponent(folder, SKSortCache::kSortCacheFileName));
    m_db.setBusyTimeout(kBusyTimeoutMs);
    validateVersion();
    ensureCreateTables();
    buildStoreSortDataStmt(false);
    buildStoreSortDataStmt(true);
    beginTransaction();
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::SKSortCacheImpl() got error: %s", e.errorMessage());
    cleanup();
  }
}

void SKSortCacheImpl::validateVersion() {
  try {
    try {
      m_db.execDML("CREATE TABLE IF NOT EXISTS version_data (VersionKey TEXT, VersionValue INTEGER, UNIQUE(VersionKey) ) ");
    } catch (const CppSQLite3Exception& e) {
      SKLog("SKSortCacheImpl::validateVersion() got error while creating version_data table: %s", e.errorMessage());
    }
    int version = 0;
    try {
      CppSQLite3Query q = m_db.execQuery("SELECT VersionValue FROM version_data WHERE VersionKey = 'VersionNum' ;");
      if (!q.eof()) {
        try {
          version = q.getIntField(0, 0);
        } catch (const CppSQLite3Exception& e) {
          SKLog("SKSortCacheImpl::validateVersion() got error while getting version number from query result: %s",
                e.errorMessage());
          version = 0;
        }
      }
    } catch (const CppSQLite3Exception& e) {
      SKLog("SKSortCacheImpl::validateVersion() got error while getting version number from version_data table: %s",
            e.errorMessage());
      version = 0;
    }
    if (version != kVersion) {
      SKLogIf(SKDebug::SORT_CACHE_LOGGING, "SKSortCacheImpl::validateVersion() wrong version (%d != %d), dropping tables",
              version, kVersion);
      try {
        m_db.execDML("DROP TABLE sort_data");
      } catch (const CppSQLite3Exception& e) {
        SKLog("SKSortCacheImpl::validateVersion() got error while dropping sort_data table: %s", e.errorMessage());
      }
    }
    try {
      CppSQLite3Statement set = m_db.compileStatement("INSERT OR REPLACE INTO version_data VALUES ( 'VersionNum', ? );");
      set.bind(1, kVersion);
      set.execDML();
      set.finalize();
    } catch (const CppSQLite3Exception& e) {
      SKLog("SKSortCacheImpl::validateVersion() got error while setting version number: %s", e.errorMessage());
    }
  } catch (const std::exception& e) {
    SKLog("SKSortCacheImpl::validateVersion() got error while getting version number from version_data table: %s",
          e.what());
  }
}

void SKSortCacheImpl::ensureCreateTables() {
  try {
    m_db.execDML(
        "CREATE TABLE IF NOT EXISTS sort_data (key TEXT, ColorClass INTEGER, Rating INTEGER, Tag INTEGER, "
        "SubSeconds INTEGER, CaptureTime INTEGER, ModificationTime INTEGER, FileSize INTEGER, "
        "ExtraModificationTime INTEGER, ExtraFileSize INTEGER, AddTime INTEGER, UNIQUE(key) ) ");
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::ensureCreateTables() got error while creating sort_data table: %s", e.errorMessage());
  }
}

void SKSortCacheImpl::buildStoreSortDataStmt(bool fetch) {
  if (!fetch) {
    try {
      m_store_data_stmt =
          m_db.compileStatement("INSERT OR REPLACE INTO sort_data VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? );");
    } catch (const CppSQLite3Exception& e) {
      SKLog("SKSortCacheImpl::buildStoreSortDataStmt() got error while compiling m_store_data_stmt: %s",
            e.errorMessage());
    }
    return;
  }
  try {
    m_fetch_data_stmt = m_db.compileStatement(
        "SELECT ColorClass, Rating, Tag, SubSeconds, CaptureTime, ModificationTime, FileSize, "
        "ExtraModificationTime, ExtraFileSize FROM sort_data WHERE key = :key ;");
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::buildStoreSortDataStmt() got error while compiling m_fetch_data_stmt: %s",
          e.errorMessage());
  }
}

void SKSortCacheImpl::beginTransaction() {
  try {
    m_db.execDML("BEGIN TRANSACTION");
    m_inTransaction = true;
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::beginTransaction() got error: %s", e.errorMessage());
  }
}

void SKSortCacheImpl::endTransaction() {
  if (!m_inTransaction) return;
  try {
    m_db.execDML("COMMIT TRANSACTION");
    m_inTransaction = false;
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::endTransaction() got error: %s", e.errorMessage());
  }
}

bool SKSortCacheImpl::storeSortData(const std::string& key, const SKSortCacheInfo& info, int64_t addTime) {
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
    return false;
  }
  if (++m_storeCount >= kStoresPerCommit) {
    SKLogIf(SKDebug::SORT_CACHE_LOGGING, "SKSortCacheImpl::storeSortData() flushing cache");
    endTransaction();
    beginTransaction();
    m_storeCount = 0;
  }
  return true;
}

void SKSortCacheImpl::setSortInfoFor(const std::string& path, const SKSortCacheInfo& info) {
  if (!isOpen()) return;
  try {
    const std::string key = MD5Hex(path);
    SKLogIf(SKDebug::SORT_CACHE_LOGGING, "SKSortCacheImpl::setSortInfoFor():%s (%s)", path.c_str(), key.c_str());
    storeSortData(key, info, NowSeconds());
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::setSortInfoFor() got error while calling storeSortData: %s", e.errorMessage());
  }
}

bool SKSortCacheImpl::fetchSortData(const std::string& key, SKSortCacheInfo& info) {
  try {
    m_fetch_data_stmt.reset();
    m_fetch_data_stmt.bind(":key", key);
    CppSQLite3Query q = m_fetch_data_stmt.execQuery();
    if (q.eof()) {
      m_fetch_data_stmt.reset();
      return false;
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
    return true;
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::fetchSortData() got error while executing statement: %s", e.errorMessage());
    m_fetch_data_stmt.reset();
    return false;
  }
}

bool SKSortCacheImpl::getSortInfoFor(const std::string& path, SKSortCacheInfo& info) {
  if (!isOpen()) return false;
  const std::string key = MD5Hex(path);
  SKSortCacheInfo found;
  const bool result = fetchSortData(key, found);
  SKLogIf(SKDebug::SORT_CACHE_LOGGING, "SKSortCacheImpl::getSortInfoFor():%s (%s) result:%d", path.c_str(),
          key.c_str(), result ? 1 : 0);
  if (result) info = found;
  return result;
}

void SKSortCacheImpl::purgeSortInfoFor(const std::string& path) {
  if (!isOpen()) return;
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
  }
}

void SKSortCacheImpl::purgeEntriesDaysOld(int32_t days) {
  if (!isOpen()) return;
  if (days < 0) {
    // A cut-off in the future would delete every row.
    SKLog("SKSortCacheImpl::purgeEntriesDaysOld() ignoring negative day count %d", days);
    return;
  }
  const int64_t now = NowSeconds();
  SKLogIf(SKDebug::SORT_CACHE_LOGGING, "SKSortCacheImpl::purgeEntriesDaysOld() purging items %d days old", days);
  endTransaction();
  beginTransaction();
  m_storeCount = 0;
  int64_t cutoff = now - static_cast<int64_t>(days) * kSecondsPerDay;
  if (cutoff < 0) cutoff = 0;
  try {
    CppSQLite3Statement del = m_db.compileStatement("DELETE FROM sort_data WHERE AddTime <= ?");
    del.bind(1, cutoff);
    del.execDML();
    del.finalize();
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::purgeEntriesDaysOld() got error while executing delete: %s", e.errorMessage());
  }
  compact();
}

void SKSortCacheImpl::purgeEntries() {
  if (!isOpen()) return;
  SKLogIf(SKDebug::SORT_CACHE_LOGGING, "SKSortCacheImpl::purgeEntries() purging ALL items");
  endTransaction();
  beginTransaction();
  m_storeCount = 0;
  try {
    m_db.execDML("DELETE FROM sort_data");
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::purgeEntries() got error while executing delete: %s", e.errorMessage());
  }
  compact();
}

void SKSortCacheImpl::compact() {
  endTransaction();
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
  buildStoreSortDataStmt(false);
  buildStoreSortDataStmt(true);
  beginTransaction();
}

void SKSortCacheImpl::cleanup() {
  if (!m_db.isOpen()) return;
  try {
    m_store_data_stmt.finalize();
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::cleanupl() got error: %s", e.errorMessage());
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
  explicit SKSortCacheWorker(const std::string& folder) : m_folder(folder) {
    m_thread = std::thread([this] { run(); });
  }

  virtual ~SKSortCacheWorker() {
    SKSortDataCommand quit;
    quit.kind = kQuit;
    m_commands.add(quit);
    if (m_thread.joinable()) m_thread.join();
  }

  bool call(SKSortDataCommand cmd) {
    ThreadSafeQueue<bool>* reply = m_replies.Take();
    cmd.reply = reply;
    m_commands.add(cmd);
    bool answer = false;
    reply->wait_remove(answer, -1);
    m_replies.Give(reply);
    return answer;
  }

  void post(const SKSortDataCommand& cmd) { m_commands.add(cmd); }

 private:
  void run();
  bool perform(SKSortCacheImpl& impl, const SKSortDataCommand& cmd);

  std::string m_folder;
  ThreadSafeQueue<SKSortDataCommand> m_commands;
  ReplyQueuePool m_replies;
  std::thread m_thread;
};

void SKSortCacheWorker::run() {
  SetCurrentThreadName("SKSortCacheWorker");
  auto impl = std::make_unique<SKSortCacheImpl>(m_folder);
  ServeDatabaseCommands(m_commands, kQuit, "SKSortCacheWorker::run", [&](const auto& cmd) { return perform(*impl, cmd); });
  impl.reset();
}

bool SKSortCacheWorker::perform(SKSortCacheImpl& impl, const SKSortDataCommand& cmd) {
  switch (cmd.kind) {
    case kGet: return impl.getSortInfoFor(*cmd.path, *cmd.info);
    case kGetMany:
      for (size_t i = 0; i < cmd.paths->size(); ++i)
        (*cmd.found)[i].found = impl.getSortInfoFor((*cmd.paths)[i], (*cmd.found)[i].info);
      return true;
    case kSet: impl.setSortInfoFor(*cmd.path, *cmd.info); return true;
    case kPurgeOne: impl.purgeSortInfoFor(*cmd.path); return true;
    case kPurgeAll: impl.purgeEntries(); return true;
    case kPurgeDaysOld: impl.purgeEntriesDaysOld(cmd.days); return false;
    default: return false;
  }
}

namespace {
std::unique_ptr<SKSortCacheWorker>& TheWorker() {
  static std::unique_ptr<SKSortCacheWorker> worker;
  return worker;
}
}  // namespace

namespace SKSortCache {

void InitSortCache(const std::string& folder) {
  std::lock_guard<std::recursive_mutex> lock(SortCacheLock());
  if (TheWorker()) return;
  TheWorker() = std::make_unique<SKSortCacheWorker>(folder);
}

bool GetSortInfoFor(const std::string& path, SKSortCacheInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(SortCacheLock());
  if (!TheWorker()) return false;
  SKSortDataCommand cmd;
  cmd.kind = kGet;
  cmd.path = &path;
  cmd.info = &info;
  return TheWorker()->call(cmd);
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

void SetSortInfoFor(const std::string& path, const SKSortCacheInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(SortCacheLock());
  if (!TheWorker()) return;
  SKSortCacheInfo copy(info);
  SKSortDataCommand cmd;
  cmd.kind = kSet;
  cmd.path = &path;
  cmd.info = &copy;
  TheWorker()->call(cmd);
}

void PurgeSortInfoFor(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(SortCacheLock());
  if (!TheWorker()) return;
  SKSortDataCommand cmd;
  cmd.kind = kPurgeOne;
  cmd.path = &path;
  TheWorker()->call(cmd);
}

void PurgeEntriesDaysOld(int32_t days) {
  std::lock_guard<std::recursive_mutex> lock(SortCacheLock());
  if (!TheWorker()) return;
  SKSortDataCommand cmd;
  cmd.kind = kPurgeDaysOld;
  cmd.days = days;
  TheWorker()->post(cmd);
}

void PurgeAllEntries() {
  std::lock_guard<std::recursive_mutex> lock(SortCacheLock());
  if (!TheWorker()) return;
  SKSortDataCommand cmd;
  cmd.kind = kPurgeAll;
  TheWorker()->call(cmd);
}

void TerminateSortCache() {
  std::lock_guard<std::recursive_mutex> lock(SortCacheLock());
  SKLogIf(SKDebug::SORT_CACHE_LOGGING, "SKSortCache::TerminateSortCache()");
  TheWorker().reset();
}

}  // namespace SKSortCache
