// Many copies made durable together instead of one flush per file. While a
// batch defers on a thread, the file layer's flushes of the files it writes are
// put off and the final renames of copies are queued. Commit then flushes every
// file of the batch at once, renames them to their final names and flushes each
// folder it touched once. A file under its final name is thus always complete
// and on disk; a crash leaves at worst work files, which the next run removes.
//
// A batch may also be sent: it is flushed and named on a helper thread while the
// owner writes the next ones, so the disk flushes while the copies go on. Four may
// be in flight, so that a slow flush does not stop the copy at the next send
// (a batch's flush takes about as long as copying the next one, and varies; a
// flush of the whole file system also waits for the batches sent after it).
// Their names stay taken until they have landed, and their callbacks run on the
// owner's thread, in the order they were sent.
//
// A batch whose files were flushed with their whole file system leaves its
// folders' new entries to the next batch's flush of that file system (one flush
// a batch instead of two): its photos are told only once a flush begun after its
// renames has ended, or a commit has flushed its folders.
//
// Threads: a batch belongs to the thread that made it (a sent one lands on a
// helper thread of its own). Its hooks may also be called from another thread that
// made it its own with Deferring (a second copy at the same time): the current
// group gathers the copies of both. A commit or send first runs the settle
// action, which lets any other copying thread end its copy. Never defer around a move: a moved file's source is
// deleted on the strength of the copy's flush.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Renames `from` to `to` without ever replacing an existing file (a hard link and an
// unlink where the file system lacks the flag). 0, else the errno.
int DurableRenameNoReplace(const std::string& from, const std::string& to);

class DurableBatch {
 public:
  struct Limits {
    // Queued final renames (the first batches are smaller). Small photos fill a
    // batch by its bytes long before: one flush takes as many as fit in those.
    size_t files = 1024;
    uint64_t bytes = 256ull << 20;  // bytes of the queued files
    size_t inFlight = 1;            // sent batches landing at once (DefaultLimits: four)
  };
  // How a commit flushes the files: each file from a few threads, the whole file
  // system of each destination once, or (the default) the whole file system where
  // it is a local one and each file elsewhere (a network or user-space file system
  // may not carry a flush of itself to its server) or in a batch of a few files.
  enum class Flush { kFiles, kFileSystem, kLocalFileSystem };
  // True when a commit of files in `folder` flushes its whole file system once.
  static bool FlushesWholeFileSystem(const std::string& folder);

  explicit DurableBatch(Limits limits = DefaultLimits());
  // Commits what is left (a caller who wants the answer commits first).
  ~DurableBatch();
  DurableBatch(const DurableBatch&) = delete;
  DurableBatch& operator=(const DurableBatch&) = delete;

  // The thread's batch while a Deferring scope lives, else null.
  static DurableBatch* Current();
  // Makes the batch the thread's for the scope's life (around one copy).
  class Deferring {
   public:
    explicit Deferring(DurableBatch* batch);
    ~Deferring();

   private:
    DurableBatch* m_old;
  };

  // ---- Hooks of the file layer and the copy ----
  // Keeps the open file for the commit's flush (where the commit flushes its whole
  // file system, one open file of it is enough); false when it cannot (flush now).
  bool DeferSync(int fd);
  void DeferFolderSync(const std::string& folder);
  // Queues the final rename: 0, or EEXIST when `to` is taken on disk or queued.
  int QueueRename(const std::string& from, const std::string& to, bool replace);
  // Takes a queued rename back; false when `to` was not queued.
  bool Unqueue(const std::string& to);
  bool IsQueued(const std::string& path) const;
  // Run after the current group's renames succeeded (the copy's bookkeeping).
  void AfterRename(std::function<void()> action);
  // Ends the current group (one photo with its copies): `done` hears at the
  // commit whether all its renames were made and are on disk.
  void EndGroup(std::function<void(bool ok)> done);
  // Run by each commit and send just before it takes the queued copies to land:
  // what must be on the disk before any of them takes its name (the ingest's
  // journal of names), once per batch instead of once per copy. Null: nothing.
  void SetBeforeLanding(std::function<void()> action) { m_beforeLanding = std::move(action); }
  // Run by each commit and send before it looks at what is queued: lets another
  // thread copying into the batch end its copy first. Null: nothing.
  void SetSettle(std::function<void()> action) { m_settle = std::move(action); }
  // Gives the next batch to land a written file that must be on the disk before
  // any of its names (what the before-landing action wrote): its lander flushes and
  // closes it first, so the copy goes on while the disk takes it; `told` hears on
  // the owner's thread whether it was flushed. The batch owns the descriptor.
  void FlushFirst(int fd, std::function<void(bool ok)> told);

  // The longest name the folder's file system takes, asked of it once per folder
  // for the batch's life (a batch is one job's copies) instead of once per copy.
  size_t NameLimit(const std::string& folder, const std::function<size_t()>& ask);

  bool Full() const;
  bool Empty() const;
  // True when every queued file, and every one sent before, reached its final name
  // on disk; every photo is told, the folders of those still waiting flushed first.
  bool Commit();
  // Sends what is queued to land in the background and returns at once; with
  // Limits::inFlight batches already in flight it first waits for the oldest. The
  // callbacks of those that have landed run here first; false when one of them
  // failed (LastFailure says why). The first two batches (see Full) land before it
  // returns, so the first copies take their names at once.
  bool Send();
  // Tells the callbacks of the batches in flight that have landed, and of the
  // photos whose names a later flush made durable, without waiting; false when
  // one failed.
  bool Poll();
  // Why the last commit failed, in words.
  const std::string& LastFailure() const { return m_failure; }

  static Limits DefaultLimits();
  static void SetDefaultLimits(Limits limits);
  static Flush FlushKind();
  static void SetFlushKind(Flush kind);

 private:
  struct Rename {
    std::string from, to;
    bool replace = false;
  };
  struct Group {
    std::vector<Rename> renames;
    std::vector<std::function<void()>> actions;
    std::function<void(bool)> done;
  };
  // The file systems flushed whole since the batch began: per device, the latest
  // tick at which a flush of it began that then succeeded (shared with landers).
  struct Flushed {
    std::atomic<uint64_t> tick{0};
    std::mutex mutex;
    std::map<dev_t, uint64_t> from;
    uint64_t Next() { return tick.fetch_add(1) + 1; }
    void Done(dev_t device, uint64_t began);
    bool Covers(dev_t device, uint64_t after);
  };
  // What a commit works on: taken from the batch, landed, then told.
  struct First {
    int fd = -1;
    std::function<void(bool)> told;
    bool ok = false;
  };
  struct Load {
    std::vector<Group> groups;
    std::vector<First> first;
    std::vector<int> fds;
    size_t unkept = 0;  // deferred files whose whole file system a kept one flushes
    Flush kind = Flush::kLocalFileSystem;
    std::set<std::string> folders;
    std::set<std::string> queued;
    std::vector<bool> ok;
    bool foldersOk = true;
    std::string failure;
    // Folders whose entries wait for a later flush of their file system, by device,
    // and the tick after the last rename.
    std::map<std::string, dev_t> carried;
    uint64_t renamed = 0;
  };
  // Photos of a landed batch waiting for their names to be flushed.
  struct Waiting {
    std::vector<std::function<void(bool)>> done;
    std::vector<bool> ok;
    std::map<std::string, dev_t> carried;
    uint64_t renamed = 0;
  };
  Load take();
  bool isQueued(const std::string& path) const;
  void endGroup(std::function<void(bool ok)> done);
  // Flushes and renames; touches nothing of the batch but `flushed` (runs on the
  // helper thread).
  static void land(Load& load, Flushed& flushed);
  // `whole`: the devices flushed whole, successfully, by this call.
  static bool flushFiles(Load& load, std::string& why, Flushed& flushed, std::set<dev_t>& whole);
  // Runs the landed load's callbacks; false when one of its photos failed.
  bool tell(Load& load);
  // Tells the waiting photos whose names a later flush has made durable, oldest
  // first; `force` flushes the folders of the rest first. False when one failed.
  bool release(bool force);
  // A sent batch and the thread it lands on.
  struct Flight {
    std::unique_ptr<Load> load;
    std::thread lander;
    std::atomic<bool> landed{false};
  };
  // Waits for the oldest batch in flight and tells its callbacks; false when it failed.
  bool collectOldest();
  // The same for every batch in flight.
  bool collect();
  // The same for those that have landed, oldest first, without waiting.
  bool tellLanded();

  Limits m_limits;
  // Guards what the hooks touch, which two copying threads may call at once.
  mutable std::mutex m_hooks;
  std::vector<Group> m_groups;
  Group m_open;
  std::vector<First> m_first;
  std::vector<int> m_fds;
  // Per device of a kept file, whether a big enough commit flushes it whole, and the
  // kind of flush that was asked under (the batch's landing keeps to it).
  std::map<dev_t, bool> m_keptDevices;
  Flush m_keptKind = Flush::kLocalFileSystem;
  size_t m_unkept = 0;
  std::set<std::string> m_folders;
  std::set<std::string> m_queued;
  size_t m_renames = 0;
  size_t m_commits = 0;
  uint64_t m_bytes = 0;
  std::string m_failure;
  std::deque<std::unique_ptr<Flight>> m_flights;  // the oldest first
  std::deque<Waiting> m_waiting;                  // the oldest first
  std::unique_ptr<Flushed> m_flushed = std::make_unique<Flushed>();
  std::map<std::string, size_t> m_nameLimits;
  std::function<void()> m_beforeLanding;
  std::function<void()> m_settle;
  // Starts the disk on each deferred file (see DeferSync), made at the first.
  class WritebackStarter;
  std::unique_ptr<WritebackStarter> m_writeback;
};
