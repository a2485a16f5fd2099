#include "Settings/SKSortCache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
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

// The cache holds only what the photos give again, so its writes are not flushed to
// the disk: a file a crash or a power loss left damaged is found and replaced by a
// new, empty one that the next reads of the photos fill. Beside it, the open marker
// says whether the last process that had it open closed it, flushed, or not.
constexpr const char* kOpenMarkerSuffix = ".open";
constexpr const char* kDamagedSuffix = ".damaged";
constexpr const char* kJournalSuffix = "-journal";
constexpr const char kMarkerOpen = 'o';
constexpr const char kMarkerClosed = 'c';

bool SortCacheFileExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Why the file's header shows it is no whole database ("" when it may be one, or
// when there is no file yet): what a cut or overwritten file shows without a read
// of its pages.
std::string SortCacheHeaderFault(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return "";  // missing, or SQLite's own open will say why not
  struct stat st {};
  unsigned char header[100] = {};
  const bool statted = ::fstat(fd, &st) == 0;
  const ssize_t got = statted && st.st_size > 0 ? ::pread(fd, header, sizeof header, 0) : 0;
  ::close(fd);
  if (!statted) return "";
  if (st.st_size == 0) return "";  // made but never written: SQLite starts it afresh
  if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
    return "it does not begin as a database";
  const uint32_t pageSize = header[16] == 0 && header[17] == 1 ? 65536u : (uint32_t{header[16]} << 8) | header[17];
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return "its page size is wrong";
  if (st.st_size % pageSize != 0) return "it ends inside a page";
  // The page count is valid when the change counter matches its stamp.
  const uint32_t pages = BigEndian32(header + 28);
  if (BigEndian32(header + 24) == BigEndian32(header + 92) && pages != 0 &&
      static_cast<uint64_t>(pages) * pageSize > static_cast<uint64_t>(st.st_size))
    return "it is shorter than its pages";
  return "";
}

// Flushes a file (or a folder) to the disk; false when it cannot be.
bool SortCacheSyncPath(const std::string& path, bool folder) {
  const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

}  // namespace

// The open marker: one byte, 'o' while some process has the cache open, 'c' once the
// last one closed it flushed. Each process holds a shared lock on it while open, so
// the one that finds no other holder knows a left 'o' is a process that ended
// without closing.
class SKSortCacheOpenMarker {
 public:
  SKSortCacheOpenMarker() = default;
  SKSortCacheOpenMarker(const SKSortCacheOpenMarker&) = delete;
  SKSortCacheOpenMarker& operator=(const SKSortCacheOpenMarker&) = delete;
  ~SKSortCacheOpenMarker() { release(false); }

  // Takes the marker; true when the cache file was not closed flushed by the last
  // process that had it open (or its marker is missing beside an existing file).
  bool acquire(const std::string& markerPath, const std::string& dbPath, const std::string& folder) {
    const bool hadMarker = SortCacheFileExists(markerPath);
    m_fd = ::open(markerPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_fd < 0) {
      SKLog("SKSortCache: cannot open the marker '%s': %s", markerPath.c_str(), std::strerror(errno));
      return SortCacheFileExists(dbPath);
    }
    bool unclean = false;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
      char state = 0;
      const ssize_t got = ::pread(m_fd, &state, 1, 0);
      unclean = SortCacheFileExists(dbPath) && (!hadMarker || got != 1 || state != kMarkerClosed);
      // Flushed before any write of the cache: a power loss from here on leaves 'o'.
      if (::pwrite(m_fd, &kMarkerOpen, 1, 0) != 1 || ::fdatasync(m_fd) != 0)
        SKLog("SKSortCache: cannot mark '%s' open: %s", markerPath.c_str(), std::strerror(errno));
      if (!hadMarker) SortCacheSyncPath(folder, true);
    }
    // Another holder is alive: it marked the file open and will close it.
    ::flock(m_fd, LOCK_SH);
    return unclean;
  }

  // Lets go of the marker; the last holder marks the file closed when `flushed`.
  void release(bool flushed) {
    if (m_fd < 0) return;
    if (flushed && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0 && ::pwrite(m_fd, &kMarkerClosed, 1, 0) != 1)
      SKLog("SKSortCache: cannot mark the sort cache closed: %s", std::strerror(errno));
    ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
};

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
  // `checkWhole`: the file was not closed flushed; its pages are checked first.
  SKSortCacheImpl(const std::string& folder, Clock::time_point deadline, bool checkWhole);
  virtual ~SKSortCacheImpl() { cleanup(); }

  bool isOpen() const { return m_db.isOpen(); }
  // Why the file is no whole database, once a check or a statement found it so.
  const std::string& damage() const { return m_damage; }
  // Whether the file at the cache's path is still the one this connection opened.
  bool stillAtPath(const std::string& path) const;
  // True once close() flushed the closed file to the disk.
  bool closedFlushed() const { return m_closedFlushed; }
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
  // The status of a failure; a damaged file's is noted.
  SKSortCacheStatus failed(const CppSQLite3Exception& e);
  // Sets the file's flushing and, when it was not closed flushed, checks its pages.
  SKSortCacheStatus checkWhole();

  std::string m_path;
  std::string m_folder;
  dev_t m_device = 0;
  ino_t m_inode = 0;
  std::string m_damage;
  bool m_closedFlushed = false;
  bool m_checkPending = false;
  CppSQLite3DB m_db;
  CppSQLite3Statement m_store_data_stmt;
  CppSQLite3Statement m_fetch_data_stmt;
  int32_t m_storeCount = 0;
  bool m_inTransaction = false;
  bool m_ready = false;  // tables checked and statements compiled
};

SKSortCacheImpl::SKSortCacheImpl(const std::string& folder, Clock::time_point deadline, bool checkWhole)
    : m_path(PathUtils::AppendPathComponent(folder, SKSortCache::kSortCacheFileName)), m_folder(folder) {
  try {
    m_db.open(m_path);
    m_db.setBusyDeadline(deadline);
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::SKSortCacheImpl() got error: %s", e.errorMessage());
    cleanup();
    return;
  }
  struct stat st {};
  if (::stat(m_path.c_str(), &st) == 0) {
    m_device = st.st_dev;
    m_inode = st.st_ino;
  }
  m_checkPending = checkWhole;
  prepare();
}

SKSortCacheStatus SKSortCacheImpl::checkWhole() {
  try {
    // Nothing here is lost for good by a crash (see the open marker): no flushes.
    m_db.execDML("PRAGMA synchronous=OFF");
    if (m_checkPending) {
      CppSQLite3Query q = m_db.execQuery("PRAGMA quick_check(1)");
      const std::string verdict = q.eof() ? "no answer" : q.getStringField(0, "");
      if (verdict != "ok") {
        m_damage = "its check found: " + verdict;
        return SKSortCacheStatus::kFailed;
      }
      m_checkPending = false;
    }
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::checkWhole() got error: %s", e.errorMessage());
    return failed(e);
  }
  return SKSortCacheStatus::kOK;
}

SKSortCacheStatus SKSortCacheImpl::failed(const CppSQLite3Exception& e) {
  if (e.isDamage() && m_damage.empty()) m_damage = e.errorMessage();
  return StatusOf(e);
}

bool SKSortCacheImpl::stillAtPath(const std::string& path) const {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode;
}

SKSortCacheStatus SKSortCacheImpl::prepare() {
  SKSortCacheStatus status = checkWhole();
  if (status == SKSortCacheStatus::kOK) status = validateVersion();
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
    return failed(e);
  }
  int version = 0;
  try {
    CppSQLite3Query q = m_db.execQuery("SELECT VersionValue FROM version_data WHERE VersionKey = 'VersionNum' ;");
    if (!q.eof()) version = q.getIntField(0, 0);
  } catch (const CppSQLite3Exception& e) {
    // An unread version is no wrong version: the rows stay until it can be read.
    SKLog("SKSortCacheImpl::validateVersion() got error while getting version number from version_data table: %s",
          e.errorMessage());
    return failed(e);
  }
  if (version == kVersion) return SKSortCacheStatus::kOK;
  SKLogIf(SKDebug::SORT_CACHE_LOGGING, "SKSortCacheImpl::validateVersion() wrong version (%d != %d), dropping tables",
          version, kVersion);
  try {
    m_db.execDML("DROP TABLE IF EXISTS sort_data");
    m_db.execDML("DROP TABLE IF EXISTS listed_types");
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::validateVersion() got error while dropping sort_data table: %s", e.errorMessage());
    return failed(e);
  }
  try {
    CppSQLite3Statement set = m_db.compileStatement("INSERT OR REPLACE INTO version_data VALUES ( 'VersionNum', ? );");
    set.bind(1, kVersion);
    set.execDML();
    set.finalize();
  } catch (const CppSQLite3Exception& e) {
    SKLog("SKSortCacheImpl::validateVersion() got error while setting version number: %s", e.errorMessage());
    return failed(e);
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
    return failed(e);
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
      return failed(e);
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
    return failed(e);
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
    return failed(e);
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
    return failed(e);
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
    return failed(e);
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
    return failed(e);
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
    return failed(e);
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
    return failed(e);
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
    status = failed(e);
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
    status = failed(e);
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
    status = failed(e);
  }
  cleanup();
  // The one flush of a run: after it the file is whole on the disk, its journal gone.
  m_closedFlushed = !m_db.isOpen() && SortCacheSyncPath(m_path, false) && SortCacheSyncPath(m_folder, true);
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
  // Opens the database, moving a damaged file aside first.
  void open();
  // Moves the damaged file (and its journal) aside, keeping the last one for the
  // log, and starts a new one. Nothing the user made is in it.
  void replaceDamaged(std::string why);  // a copy: it may be the damaged impl's own
  std::string dbPath() const { return PathUtils::AppendPathComponent(m_folder, SKSortCache::kSortCacheFileName); }

  std::string m_folder;
  Clock::time_point m_openDeadline;
  ThreadSafeQueue<SKSortDataCommand> m_commands;
  ReplyQueuePool m_replies;
  // The worker thread's alone, held here rather than on its stack so that a cache
  // still open at the process's end is reachable from its owner for the leak check.
  std::unique_ptr<SKSortCacheImpl> m_impl;
  SKSortCacheOpenMarker m_marker;
  std::thread m_thread;
  // Written by the worker, read after the join.
  SKSortCacheStatus m_postedStatus = SKSortCacheStatus::kOK;
  SKSortCacheStatus m_closeStatus = SKSortCacheStatus::kOK;
};

void SKSortCacheWorker::run() {
  SetCurrentThreadName("SKSortCacheWorker");
  open();
  ServeDatabaseCommands(m_commands, kQuit, "SKSortCacheWorker::run", [&](const auto& cmd) {
    SKSortCacheStatus status = perform(*m_impl, cmd);
    if (!m_impl->damage().empty()) {
      // Asked once more of the new file: a read finds nothing, a store is kept.
      replaceDamaged(m_impl->damage());
      status = perform(*m_impl, cmd);
    }
    if (cmd.status) *cmd.status = status;
    if (!cmd.reply && status != SKSortCacheStatus::kOK && m_postedStatus == SKSortCacheStatus::kOK)
      m_postedStatus = status;
    return status == SKSortCacheStatus::kOK;
  });
  m_closeStatus = m_impl->close(DeadlineFromNow());
  m_marker.release(m_impl->closedFlushed());
  m_impl.reset();
}

void SKSortCacheWorker::open() {
  const std::string path = dbPath();
  bool unclean = m_marker.acquire(path + kOpenMarkerSuffix, path, m_folder);
  // SQLite rolls a left journal back at the first read (the header may be half a
  // change until then); what it leaves is checked.
  if (SortCacheFileExists(path + kJournalSuffix)) {
    unclean = true;
  } else if (const std::string fault = SortCacheHeaderFault(path); !fault.empty()) {
    return replaceDamaged(fault);
  }
  m_impl = std::make_unique<SKSortCacheImpl>(m_folder, m_openDeadline, unclean);
  if (!m_impl->damage().empty()) replaceDamaged(m_impl->damage());
}

void SKSortCacheWorker::replaceDamaged(std::string why) {
  const std::string path = dbPath();
  const std::string aside = path + kDamagedSuffix;
  // Another process may have replaced it already: then only this connection is stale.
  const bool ours = !m_impl || m_impl->stillAtPath(path);
  m_impl.reset();
  if (!ours) {
    SKLog("SKSortCache: the sort cache '%s' was damaged (%s) and is already replaced", path.c_str(), why.c_str());
  } else if (::rename(path.c_str(), aside.c_str()) == 0) {
    SKLog("SKSortCache: the sort cache '%s' was damaged (%s): moved it to '%s' and started a new one, filled again "
          "from the photos as they are read",
          path.c_str(), why.c_str(), aside.c_str());
    if (::rename((path + kJournalSuffix).c_str(), (aside + kJournalSuffix).c_str()) != 0)
      ::unlink((aside + kJournalSuffix).c_str());
  } else {
    SKLog("SKSortCache: the sort cache '%s' is damaged (%s) and cannot be moved aside: %s", path.c_str(),
          why.c_str(), std::strerror(errno));
  }
  m_impl = std::make_unique<SKSortCacheImpl>(m_folder, DeadlineFromNow(), false);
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
