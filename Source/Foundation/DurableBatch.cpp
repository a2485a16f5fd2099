#include "Foundation/DurableBatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "Foundation/PathUtils.h"

namespace {

thread_local DurableBatch* tCurrent = nullptr;
std::atomic<size_t> gLimitFiles{DurableBatch::Limits().files};
std::atomic<uint64_t> gLimitBytes{DurableBatch::Limits().bytes};
std::atomic<size_t> gInFlight{4};
std::atomic<int> gFlush{static_cast<int>(DurableBatch::Flush::kLocalFileSystem)};
constexpr size_t kFlushThreads = 4;
constexpr size_t kWholeFileSystemFrom = 4;  // files of a batch
// Open files a batch keeps for its flush: a batch flushed file by file is full at
// this many, so a few batches in flight stay far below a process's open-file limit.
constexpr size_t kKeptFiles = 64;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  ::close(fd);
  return ok;
}

}  // namespace

int DurableRenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: a hard link fails on an existing name too.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  return errno;
}

// Asking the disk to start on a file waits while its queue is full, as long as
// copying the file took: on a thread of its own the copy goes on meanwhile. Only
// a start: each file is still flushed by its commit before it takes its name.
class DurableBatch::WritebackStarter {
 public:
  WritebackStarter() : m_thread([this] { run(); }) {}
  ~WritebackStarter() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
  }
  // Takes the descriptor and closes it once the writeback is started.
  void Start(int fd) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_queue.push_back(fd);
    }
    m_wake.notify_one();
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
      if (m_queue.empty()) return;
      const int fd = m_queue.front();
      m_queue.pop_front();
      lock.unlock();
      ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      ::close(fd);
      lock.lock();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<int> m_queue;
  bool m_stop = false;
  std::thread m_thread;  // last: it starts once the rest is made
};

DurableBatch::DurableBatch(Limits limits) : m_limits(limits) {}

DurableBatch::~DurableBatch() {
  if (tCurrent == this) tCurrent = nullptr;
  Commit();
}

DurableBatch* DurableBatch::Current() { return tCurrent; }

DurableBatch::Deferring::Deferring(DurableBatch* batch) : m_old(tCurrent) { tCurrent = batch; }
DurableBatch::Deferring::~Deferring() { tCurrent = m_old; }

DurableBatch::Limits DurableBatch::DefaultLimits() {
  Limits limits;
  limits.files = gLimitFiles.load();
  limits.bytes = gLimitBytes.load();
  limits.inFlight = gInFlight.load();
  return limits;
}

void DurableBatch::SetDefaultLimits(Limits limits) {
  gLimitFiles.store(std::max<size_t>(limits.files, 1));
  gLimitBytes.store(limits.bytes);
  gInFlight.store(std::max<size_t>(limits.inFlight, 1));
}

DurableBatch::Flush DurableBatch::FlushKind() { return static_cast<Flush>(gFlush.load()); }
void DurableBatch::SetFlushKind(Flush kind) { gFlush.store(static_cast<int>(kind)); }

namespace {

// File systems on a disk of this machine, where one flush of the whole file system
// writes every file of the batch with one journal commit instead of one per file.
bool IsLocalFileSystem(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0xF2F52010UL:  // f2fs
    case 0x4D44UL:      // vfat
    case 0x2011BAB0UL:  // exfat
    case 0x5346544EUL:  // ntfs
    case 0x7366746EUL:  // ntfs3
    case 0x482BUL:      // hfs+
    case 0x3153464AUL:  // jfs
    case 0x52654973UL:  // reiserfs
    case 0x794C7630UL:  // overlay (its upper file system is flushed)
    case 0x01021994UL:  // tmpfs
      return true;
    default:
      return false;
  }
}

// True when a commit of kWholeFileSystemFrom files or more flushes the whole file
// system of the open file.
bool FlushedWhole(DurableBatch::Flush kind, int fd) {
  return kind == DurableBatch::Flush::kFileSystem ||
         (kind == DurableBatch::Flush::kLocalFileSystem && IsLocalFileSystem(fd));
}

}  // namespace

bool DurableBatch::DeferSync(int fd) {
  std::lock_guard<std::mutex> lock(m_hooks);
  // A file system flushed whole needs one open file of it for its flush: once the
  // batch is big enough to be flushed so, its other files there are not kept, and a
  // batch of many small copies keeps few files open.
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  auto device = known ? m_keptDevices.find(st.st_dev) : m_keptDevices.end();
  const bool spare = device != m_keptDevices.end() && device->second &&
                     m_fds.size() + m_unkept + m_renames >= kWholeFileSystemFrom;
  if (spare) {
    ++m_unkept;
  } else {
    const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return false;
    m_fds.push_back(kept);
    if (known && device == m_keptDevices.end()) {
      if (m_keptDevices.empty()) m_keptKind = FlushKind();
      m_keptDevices.emplace(st.st_dev, FlushedWhole(m_keptKind, kept));
    }
  }
  // The disk starts on the file now, while the next ones are copied: the commit's
  // flush then mostly waits for what is already written.
  const int started = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (started < 0) {
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return true;
  }
  try {
    if (!m_writeback) m_writeback = std::make_unique<WritebackStarter>();
    m_writeback->Start(started);
  } catch (...) {
    // No thread to be had: started here.
    ::sync_file_range(started, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(started);
  }
  return true;
}

void DurableBatch::DeferFolderSync(const std::string& folder) {
  std::lock_guard<std::mutex> lock(m_hooks);
  m_folders.insert(folder);
}

void DurableBatch::FlushFirst(int fd, std::function<void(bool ok)> told) {
  m_first.push_back({fd, std::move(told), false});
}

int DurableBatch::QueueRename(const std::string& from, const std::string& to, bool replace) {
  std::lock_guard<std::mutex> lock(m_hooks);
  if (isQueued(to) || (!replace && Exists(to))) return EEXIST;
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return errno;
  m_open.renames.push_back({from, to, replace});
  m_queued.insert(to);
  ++m_renames;
  m_bytes += static_cast<uint64_t>(st.st_size);
  return 0;
}

bool DurableBatch::Unqueue(const std::string& to) {
  std::lock_guard<std::mutex> lock(m_hooks);
  auto& renames = m_open.renames;
  auto it = std::find_if(renames.begin(), renames.end(), [&](const Rename& r) { return r.to == to; });
  if (it == renames.end()) return false;
  struct stat st {};
  if (::lstat(it->from.c_str(), &st) == 0 && m_bytes >= static_cast<uint64_t>(st.st_size))
    m_bytes -= static_cast<uint64_t>(st.st_size);
  --m_renames;
  m_queued.erase(to);
  renames.erase(it);
  return true;
}

// A name of a batch in flight is taken too until it has landed.
bool DurableBatch::IsQueued(const std::string& path) const {
  std::lock_guard<std::mutex> lock(m_hooks);
  return isQueued(path);
}

bool DurableBatch::isQueued(const std::string& path) const {
  if (m_queued.count(path) != 0) return true;
  return std::any_of(m_flights.begin(), m_flights.end(),
                     [&](const std::unique_ptr<Flight>& f) { return f->load->queued.count(path) != 0; });
}

size_t DurableBatch::NameLimit(const std::string& folder, const std::function<size_t()>& ask) {
  std::lock_guard<std::mutex> lock(m_hooks);
  auto it = m_nameLimits.find(folder);
  if (it == m_nameLimits.end()) it = m_nameLimits.emplace(folder, ask()).first;
  return it->second;
}

void DurableBatch::AfterRename(std::function<void()> action) {
  std::lock_guard<std::mutex> lock(m_hooks);
  m_open.actions.push_back(std::move(action));
}

void DurableBatch::EndGroup(std::function<void(bool ok)> done) {
  std::lock_guard<std::mutex> lock(m_hooks);
  endGroup(std::move(done));
}

void DurableBatch::endGroup(std::function<void(bool ok)> done) {
  m_open.done = std::move(done);
  m_groups.push_back(std::move(m_open));
  m_open = Group();
}

// The first batches are small, so the first copies take their names at once (a
// user watching the destination sees them come); each is twice the one before.
bool DurableBatch::Full() const {
  std::lock_guard<std::mutex> lock(m_hooks);
  const size_t grown = m_commits < 20 ? size_t(1) << m_commits : m_limits.files;
  return m_renames >= std::min(m_limits.files, grown) || m_bytes >= m_limits.bytes || m_fds.size() >= kKeptFiles;
}

bool DurableBatch::Empty() const {
  std::lock_guard<std::mutex> lock(m_hooks);
  return m_groups.empty() && m_open.renames.empty() && m_open.actions.empty() && m_first.empty() && m_fds.empty() &&
         m_folders.empty();
}

namespace {

// One flush of a commit: a whole file system through one of its files, or one file.
struct FlushTarget {
  int fd;
  bool whole;
  bool* firstOk = nullptr;  // a file that goes first: its own answer
};

// Whether each device of a commit is flushed whole, asked of its file system once.
class FlushPlan {
 public:
  explicit FlushPlan(DurableBatch::Flush kind) : m_kind(kind) {}
  bool Whole(dev_t device, int fd) {
    auto it = m_whole.find(device);
    if (it == m_whole.end())
      it = m_whole.emplace(device, FlushedWhole(m_kind, fd)).first;
    return it->second;
  }

 private:
  DurableBatch::Flush m_kind;
  std::map<dev_t, bool> m_whole;
};

}  // namespace

bool DurableBatch::FlushesWholeFileSystem(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool whole = ::fstat(fd, &st) == 0 && FlushPlan(FlushKind()).Whole(st.st_dev, fd);
  ::close(fd);
  return whole;
}

// Every file of the batch on disk: the kept open files and the queued work files.
// A file system flushed whole is asked through one folder of its work files, so
// they need not be opened one by one; elsewhere each inode is flushed once.
bool DurableBatch::flushFiles(Load& load, std::string& why, Flushed& flushed, std::set<dev_t>& whole) {
  std::vector<Group>& groups = load.groups;
  std::vector<First>& first = load.first;
  std::vector<int>& fds = load.fds;
  size_t files = fds.size() + load.unkept;
  for (const Group& group : groups) files += group.renames.size();
  // A small batch (the first ones, which the copy waits for) flushes its few files
  // alone rather than whatever else the file system holds unwritten.
  const Flush kind = load.kind;
  // Files left unkept are only flushed by their whole file system's flush.
  FlushPlan plan(kind == Flush::kLocalFileSystem && files < kWholeFileSystemFrom && load.unkept == 0 ? Flush::kFiles
                                                                                                      : kind);
  std::map<dev_t, int> devices;  // the whole ones: the descriptor their flush goes through
  std::vector<int> opened;       // closed at the end, with the kept ones
  auto closeAll = [&] {
    for (int fd : fds) ::close(fd);
    for (int fd : opened) ::close(fd);
    fds.clear();
    opened.clear();
  };
  std::map<std::string, std::vector<const Rename*>> byFolder;
  for (const Group& group : groups)
    for (const Rename& r : group.renames) byFolder[PathUtils::GetParentPath(r.from)].push_back(&r);
  for (auto& [folder, renames] : byFolder) {
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (dir >= 0 && ::fstat(dir, &st) == 0 && plan.Whole(st.st_dev, dir)) {
      // Each work file is only looked for, not opened: the file system's flush takes it.
      for (const Rename* r : renames) {
        struct stat file {};
        if (::fstatat(dir, PathUtils::GetLastPathComponent(r->from).c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0) {
          ::close(dir);
          why = "the copy " + r->from + " vanished before it was flushed to the disk";
          closeAll();
          return false;
        }
      }
      if (devices.emplace(st.st_dev, dir).second)
        opened.push_back(dir);
      else
        ::close(dir);
      continue;
    }
    if (dir >= 0) ::close(dir);
    for (const Rename* r : renames) {
      const int fd = ::open(r->from.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        why = "the copy " + r->from + " vanished before it was flushed to the disk";
        closeAll();
        return false;
      }
      fds.push_back(fd);
    }
  }
  std::map<std::pair<dev_t, ino_t>, int> inodes;
  for (int fd : fds) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) continue;
    if (plan.Whole(st.st_dev, fd))
      devices.emplace(st.st_dev, fd);
    else
      inodes.emplace(std::make_pair(st.st_dev, st.st_ino), fd);
  }
  std::vector<FlushTarget> targets;
  std::vector<dev_t> targetDevices;
  for (auto& [device, fd] : devices) {
    targets.push_back({fd, true});
    targetDevices.push_back(device);
  }
  for (auto& [inode, fd] : inodes) targets.push_back({fd, false});
  // What goes first on a file system flushed whole is flushed with it (its flush
  // comes before any name); elsewhere on its own, its failure its own.
  std::vector<First*> covered;
  for (First& f : first) {
    struct stat st {};
    if (::fstat(f.fd, &st) == 0 && devices.count(st.st_dev))
      covered.push_back(&f);
    else
      targets.push_back({f.fd, false, &f.ok});
  }
  std::atomic<size_t> next{0};
  std::atomic<int> failure{0};
  // A whole flush makes durable every name given on its file system before it began.
  std::vector<uint64_t> began(targetDevices.size(), 0);
  std::vector<char> wholeOk(targetDevices.size(), 0);
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < targets.size();) {
      if (targets[i].whole) began[i] = flushed.Next();
      const int status = targets[i].whole ? ::syncfs(targets[i].fd) : ::fdatasync(targets[i].fd);
      const bool ok = status == 0 || errno == EINVAL;
      if (targets[i].whole && status == 0) wholeOk[i] = 1;
      if (targets[i].firstOk)
        *targets[i].firstOk = ok;
      else if (!ok)
        failure.store(errno);
    }
  };
  std::vector<std::thread> pool;
  const size_t helpers = std::min(kFlushThreads, targets.size()) > 0 ? std::min(kFlushThreads, targets.size()) - 1 : 0;
  for (size_t i = 0; i < helpers; ++i) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  for (size_t i = 0; i < targetDevices.size(); ++i)
    if (wholeOk[i]) {
      flushed.Done(targetDevices[i], began[i]);
      whole.insert(targetDevices[i]);
    }
  for (First* f : covered) f->ok = failure.load() == 0;
  for (First& f : first) {
    ::close(f.fd);
    f.fd = -1;
  }
  closeAll();
  if (failure.load() != 0) {
    why = std::string("the copies could not be flushed to the disk: ") + std::strerror(failure.load());
    return false;
  }
  return true;
}

DurableBatch::Load DurableBatch::take() {
  std::lock_guard<std::mutex> lock(m_hooks);
  if (!m_open.renames.empty() || !m_open.actions.empty()) endGroup(nullptr);
  Load load;
  load.groups = std::move(m_groups);
  load.first = std::move(m_first);
  load.fds = std::move(m_fds);
  load.unkept = m_unkept;
  // Files left unkept were left to a whole flush of this kind.
  load.kind = m_keptDevices.empty() ? FlushKind() : m_keptKind;
  load.folders = std::move(m_folders);
  load.queued = std::move(m_queued);
  m_groups.clear();
  m_first.clear();
  m_fds.clear();
  m_keptDevices.clear();
  m_unkept = 0;
  m_folders.clear();
  m_queued.clear();
  ++m_commits;
  m_renames = 0;
  m_bytes = 0;
  return load;
}

void DurableBatch::Flushed::Done(dev_t device, uint64_t began) {
  std::lock_guard<std::mutex> lock(mutex);
  uint64_t& latest = from[device];
  latest = std::max(latest, began);
}

bool DurableBatch::Flushed::Covers(dev_t device, uint64_t after) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = from.find(device);
  return it != from.end() && it->second > after;
}

void DurableBatch::land(Load& load, Flushed& flushedSince) {
  std::set<dev_t> whole;
  const bool flushed = flushFiles(load, load.failure, flushedSince, whole);
  // A batch that could not be flushed still writes what goes first.
  for (First& first : load.first)
    if (first.fd >= 0) {
      first.ok = ::fdatasync(first.fd) == 0 || errno == EINVAL;
      ::close(first.fd);
      first.fd = -1;
    }
  load.ok.assign(load.groups.size(), flushed);
  std::set<std::string>& folders = load.folders;
  for (size_t g = 0; g < load.groups.size(); ++g) {
    std::vector<const Rename*> done;
    for (const Rename& r : load.groups[g].renames) {
      if (!load.ok[g]) break;
      const int status = r.replace ? (::rename(r.from.c_str(), r.to.c_str()) == 0 ? 0 : errno)
                                   : DurableRenameNoReplace(r.from, r.to);
      if (status != 0) {
        load.ok[g] = false;
        if (load.failure.empty())
          load.failure = "the copy could not be given its name " + r.to + ": " + std::strerror(status);
        break;
      }
      done.push_back(&r);
      folders.insert(PathUtils::GetParentPath(r.to));
    }
    if (!load.ok[g]) {
      // Nothing of a failed photo keeps a final name; its work files go.
      for (auto it = done.rbegin(); it != done.rend(); ++it) ::rename((*it)->to.c_str(), (*it)->from.c_str());
      for (const Rename& r : load.groups[g].renames) ::unlink(r.from.c_str());
    }
  }
  load.renamed = flushedSince.Next();
  for (const std::string& folder : folders) {
    // A folder on a file system this landing flushed whole is left to the next
    // whole flush of it (or the commit): its entries need no flush of their own.
    struct stat st {};
    if (!whole.empty() && ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && whole.count(st.st_dev)) {
      load.carried.emplace(folder, st.st_dev);
      continue;
    }
    if (!SyncFolder(folder)) {
      load.foldersOk = false;
      if (load.failure.empty()) load.failure = "the folder " + folder + " could not be flushed to the disk";
    }
  }
}

bool DurableBatch::tell(Load& load) {
  if (m_failure.empty()) m_failure = load.failure;
  for (First& first : load.first)
    if (first.told) first.told(first.ok);
  bool all = true;
  Waiting waiting;
  for (size_t g = 0; g < load.groups.size(); ++g) {
    const bool good = load.ok[g] && load.foldersOk;
    if (load.ok[g])
      for (auto& action : load.groups[g].actions) action();
    all = all && good;
    waiting.done.push_back(std::move(load.groups[g].done));
    waiting.ok.push_back(good);
  }
  // The photos are told in the order sent: behind those still waiting for their names.
  waiting.carried = std::move(load.carried);
  waiting.renamed = load.renamed;
  m_waiting.push_back(std::move(waiting));
  return release(false) && all;
}

bool DurableBatch::release(bool force) {
  bool all = true;
  // A folder flushed here takes the names every waiting batch gave in it: once each.
  std::map<std::string, bool> synced;
  while (!m_waiting.empty()) {
    Waiting& front = m_waiting.front();
    for (auto it = front.carried.begin(); it != front.carried.end();) {
      if (m_flushed->Covers(it->second, front.renamed)) {
        it = front.carried.erase(it);
        continue;
      }
      if (!force) break;
      auto flush = synced.find(it->first);
      if (flush == synced.end()) flush = synced.emplace(it->first, SyncFolder(it->first)).first;
      if (!flush->second) {
        all = false;
        if (m_failure.empty()) m_failure = "the folder " + it->first + " could not be flushed to the disk";
        for (size_t g = 0; g < front.ok.size(); ++g) front.ok[g] = false;
      }
      it = front.carried.erase(it);
    }
    if (!front.carried.empty()) break;
    Waiting done = std::move(front);
    m_waiting.pop_front();
    for (size_t g = 0; g < done.done.size(); ++g)
      if (done.done[g]) done.done[g](done.ok[g]);
  }
  return all;
}

bool DurableBatch::collectOldest() {
  if (m_flights.empty()) return true;
  // Its names stay taken until it has landed.
  if (m_flights.front()->lander.joinable()) m_flights.front()->lander.join();
  std::unique_ptr<Flight> flight;
  {
    std::lock_guard<std::mutex> lock(m_hooks);
    flight = std::move(m_flights.front());
    m_flights.pop_front();
  }
  return tell(*flight->load);
}

bool DurableBatch::collect() {
  bool all = true;
  while (!m_flights.empty()) all = collectOldest() && all;
  return all;
}

bool DurableBatch::Commit() {
  m_failure.clear();
  bool all = collect();
  if (m_settle) m_settle();
  if (Empty()) return release(true) && all;
  if (m_beforeLanding) m_beforeLanding();
  Load load = take();
  land(load, *m_flushed);
  all = tell(load) && all;
  return release(true) && all;
}

bool DurableBatch::Send() {
  // The first copies take their names at once, as a user watching the
  // destination looks for them; the batches after land in the background.
  if (m_commits < 2 && (size_t(1) << m_commits) < m_limits.files) return Commit();
  m_failure.clear();
  bool before = true;
  while (m_flights.size() >= std::max<size_t>(m_limits.inFlight, 1)) before = collectOldest() && before;
  before = tellLanded() && before;
  if (m_settle) m_settle();
  if (Empty()) return before;
  if (m_beforeLanding) m_beforeLanding();
  auto flight = std::make_unique<Flight>();
  flight->load = std::make_unique<Load>(take());
  Flight* sent = flight.get();
  Flushed* flushed = m_flushed.get();
  try {
    flight->lander = std::thread([sent, flushed] {
      land(*sent->load, *flushed);
      sent->landed.store(true);
    });
  } catch (...) {
    land(*sent->load, *flushed);  // no thread to be had: it lands here
    sent->landed.store(true);
  }
  std::lock_guard<std::mutex> lock(m_hooks);
  m_flights.push_back(std::move(flight));
  return before;
}

bool DurableBatch::Poll() {
  m_failure.clear();
  return tellLanded() && release(false);
}

bool DurableBatch::tellLanded() {
  bool all = true;
  while (!m_flights.empty() && m_flights.front()->landed.load()) all = collectOldest() && all;
  return all;
}
