#include "Ingest/IngestCopyThread.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <vector>

#include "Cache/CCachedImage.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/DurableBatch.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/ReadAhead.h"
#include "Foundation/SKLog.h"
#include "Foundation/SKDebugSwitches.h"
#include "Ingest/IngestFileCopy.h"
#include "Ingest/IngestFolderNames.h"
#include "Ingest/IngestSourceGuard.h"
#include "Ingest/IngestTasks.h"
#include "KIV/KIV.h"
#include "Output/CopyFile.h"
#include "Settings/CPreferences.h"
#include "Settings/VTKeyValueDB.h"
#include "Variables/ExpandVariables.h"

namespace {

constexpr uint64_t kBlockSize = 32768;
// How many photos ahead of the copy their descriptions are read, on how many
// helpers (one falls behind at a run of movies or raws).
constexpr size_t kReadAheadPhotos = 6;
constexpr size_t kReadAheadThreads = 3;
constexpr uint32_t kJPEGType = 0x4A504547;  // 'JPEG'

const std::regex& JunkFiles() {
  static const std::regex re(
      R"((\..*|FINDER\.DAT|FILEID\.DAT|Desktop DF|Desktop DB|DesktopPrinters DB|OpenFolderListDF_|AppleShare PDS|!DESKTOP\.PRI|NIKON001\.DSC|M\$A\$W\$\.S\$N|.*\.CTG|COMSTATE\.TO2|WLANQUE[0-9]*\.BIN|FFDB\.dat|REQC|REQM|SRPC|RSPM|version.txt|RDSC\.DB|.*\.NMS))",
      std::regex::icase);
  return re;
}

const std::regex& JunkFolders() {
  static const std::regex re(
      R"((\..*|Trash|Desktop Folder|TheVolumeSettingsFolder|Temporary Items|RECYCLER|RESOURCE.FRK|___Move&Rename|EYEFI|FFDB))",
      std::regex::icase);
  return re;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Trace() { return SKLogIsActiveFor(string_key("INGEST_LOGGING")); }

// No write permission for anyone counts as locked, also for a user who could write anyway.
bool IsLocked(const DiskUtils::FileInfo& record, const std::string& path) {
  if (!(record.accessBits & DiskUtils::kAccessWritable)) return true;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

// The nearest folder of the path that exists, for the free-space question.
std::string NearestExistingFolder(std::string path) {
  while (!path.empty() && !DiskUtils::IsDirectory(path)) {
    std::string parent = PathUtils::GetParentPath(PathUtils::RemoveTrailingSlash(path));
    if (parent == path) break;
    path = parent;
  }
  return path.empty() ? std::string("/") : path;
}

std::mutex gLiveMutex;
std::condition_variable gLiveChanged;
int gLiveBodies = 0;

class CopyingMessageCallback : public IngestPreCopyCallback {
 public:
  explicit CopyingMessageCallback(uint32_t id) : m_id(id) {}
  void BeforeCopy(const std::string& source, const std::string& destination) override {
    const std::string folder = PathUtils::GetParentPath(destination);
    std::string where;
    if (folder == "/")
      where = "/" + PathUtils::GetLastPathComponent(destination);
    else
      where = PathUtils::GetLastPathComponent(PathUtils::RemoveTrailingSlash(folder)) + "/" +
              PathUtils::GetLastPathComponent(destination);
    SetTaskStatusText(m_id, "Copying '" + PathUtils::GetLastPathComponent(source) + "' to '" + where + "'...");
  }

 private:
  uint32_t m_id;
};

// The thread that makes each photo's copy to the second destination while the
// ingest's own thread copies the next photo to the first: the two destinations are
// written at the same time. Without its thread (none to be had, or copies that
// must not overlap) each job runs where it is given.
class CopyLane {
 public:
  CopyLane(bool threaded, IngestPreCopyCallback* callback, bool compare) {
    if (!threaded) return;
    try {
      m_thread = std::thread([this, callback, compare] {
        AppUtils::LowerThreadPriority();
        IngestCopyServices::Scope scope(callback, compare);
        run();
      });
    } catch (...) {
      // No thread to be had: the jobs run inline.
    }
  }
  ~CopyLane() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }
  CopyLane(const CopyLane&) = delete;
  CopyLane& operator=(const CopyLane&) = delete;

  bool Threaded() const { return m_thread.joinable(); }
  // Runs the job, on the lane's thread where it has one; Wait before the next.
  void Start(std::function<void()> job) {
    if (!Threaded()) {
      job();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_job = std::move(job);
      m_busy = true;
    }
    m_wake.notify_all();
  }
  void Wait() {
    if (std::this_thread::get_id() == m_thread.get_id()) return;  // its own job asks
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return !m_busy; });
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [this] { return m_stop || m_busy; });
      if (!m_busy) return;
      std::function<void()> job = std::move(m_job);
      m_job = nullptr;
      lock.unlock();
      try {
        job();
      } catch (...) {
        SKLog("IngestCopyThread: caught exception in the second destination's copy");
      }
      lock.lock();
      m_busy = false;
      m_done.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake, m_done;
  std::function<void()> m_job;
  bool m_busy = false;
  bool m_stop = false;
  std::thread m_thread;
};

}  // namespace

bool IngestBadfilePatterns::IsJunkFileName(const std::string& name) { return std::regex_match(name, JunkFiles()); }

bool IngestBadfilePatterns::IsJunkFolderName(const std::string& name) {
  return std::regex_match(name, JunkFolders());
}

bool FileFilter::accept(DiskUtils::FileInfo& record, const std::string&, const std::string& name) {
  const bool folder = (record.kindBits & DiskUtils::kKindFolder) != 0;
  if (!name.empty() && name[0] == '.') {
    // AppleDouble companions and our own work files never travel.
    if (name.compare(0, 2, "._") == 0 || IngestCopyServices::IsWorkFileName(name)) return false;
    bool known = false;
    return !folder && KIVIsKnownExtension(name.c_str(), &known) == 0 && known;
  }
  return folder ? !IsJunkFolderName(name) : !IsJunkFileName(name);
}

bool FileFilter::shouldContinue() { return m_taskId == 0 || !IsTaskCancelled(m_taskId); }

std::string FormatByteSize(uint64_t bytes) {
  char text[32];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(bytes));
  } else if (bytes >= (1ull << 30)) {
    std::snprintf(text, sizeof text, "%2.1f%s", static_cast<double>(bytes) / (1ull << 30), " GB");
  } else if (bytes >= (1ull << 20)) {
    std::snprintf(text, sizeof text, "%2.1f%s", static_cast<double>(bytes) / (1ull << 20), " MB");
  } else {
    std::snprintf(text, sizeof text, "%2.1f%s", static_cast<double>(bytes) / (1ull << 10), " KB");
  }
  return text;
}

std::string IncrementSuffix(const std::string& suffix) {
  unsigned long long value = 0;
  for (char c : suffix) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned long long>(c - '0');
  }
  char text[32];
  std::snprintf(text, sizeof text, "%0*llu", static_cast<int>(suffix.size()), value + 1);
  return text;
}

IngestCopyThread::IngestCopyThread(std::shared_ptr<IngestSpec> setup, IngestUnitServices* units)
    : m_setup(std::move(setup)), m_units(units) {}

IngestUnitServices& IngestCopyThread::Units() { return m_units ? *m_units : GetIngestUnitServices(); }

std::string IngestCopyThread::VolumeRootOf(const std::string& path) { return Units().VolumeRoot(path); }

IngestCopyThread::IngestCopyThread(const IngestCopyThread& other)
    : IngestCopyThreadInterface(other),
      m_setup(other.m_setup),
      m_units(other.m_units),
      m_copyList(other.m_copyList),
      m_incremental(other.m_incremental),
      m_prefs(other.m_prefs),
      m_dirCache(other.m_dirCache),
      m_thread(other.m_thread) {}

IngestCopyThread::~IngestCopyThread() {
  if (m_thread && m_thread.use_count() == 1 && m_thread->joinable()) m_thread->detach();
}

void IngestCopyThread::Start() {
  if (m_thread) return;
  {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    ++gLiveBodies;
  }
  auto body = std::make_shared<IngestCopyThread>(*this);
  m_thread = std::make_shared<std::thread>([body]() mutable {
    (*body)();
    body.reset();
    std::lock_guard<std::mutex> lock(gLiveMutex);
    --gLiveBodies;
    gLiveChanged.notify_all();
  });
}

void IngestCopyThread::WaitForAllThreads() {
  std::unique_lock<std::mutex> lock(gLiveMutex);
  gLiveChanged.wait(lock, [] { return gLiveBodies == 0; });
}

void IngestCopyThread::operator()() {
  if (Trace()) SKLog("Ingest copy thread started");
  AppUtils::LowerThreadPriority();
  IngestCopyServices::Scope scope(nullptr, false);
  try {
    SetTaskStatusText(id(), "Scanning source paths...");
    RunData run;
    if (scanForFiles(run)) {
      copyAllFiles(run);
      SetTaskFileCounts(id(), run.filesCopied, run.filesListed - run.filesSkipped - run.filesCopied);
      // Each volume flushed its destinations after its last copy: only copies made
      // since (a cancelled run's) need the flush here.
      if (!m_unsynced || syncDestinations()) {
        for (const std::string& source : run.sources) m_incremental.save(source, id(), m_setup->IncrementalIngest());
        // The names are no longer needed once everything is on the disk: a kill before
        // this leaves them to the next run, which makes no copy twice.
        for (const std::string& journal : m_doneJournals) ::unlink(journal.c_str());
      }
    }
  } catch (...) {
    SKLog("IngestCopyThread::operator(): caught exception in highest scope, attempting clean exit...");
  }
  m_copyList.clear();
  SetSeqnAllocationDone(id(), true);
  SetTaskPercent(id(), 100);
  SetTaskFinished(id(), true);
  if (Trace()) SKLog("Ingest copy thread ended");
}

std::string IngestCopyThread::scanRootFor(const std::string& source) {
  std::string folder = source;
  FileFilter filter(id());
  while (true) {
    FindFiles walker(folder, FindFiles::kTopLevelOnly, filter);
    int files = 0, folders = 0;
    std::string only;
    for (const DiskUtils::FileInfo& record : walker.GetEntries()) {
      if (record.kindBits & DiskUtils::kKindFolder) {
        ++folders;
        only = record.name;
      } else {
        ++files;
      }
    }
    if (folders != 1 || files != 0) return folder;
    folder = PathUtils::AppendPathComponent(folder, only);
  }
}

bool IngestCopyThread::scanForFiles(RunData& run) {
  if (Trace()) SKLog("IngestCopyThread::scanForFiles: getting source paths");
  m_setup->GetSourcePaths(run.sources);
  m_incremental.SetUp(run.sources, id(), m_setup->IncrementalIngest());
  getFileCopyList(run, kBlockSize, kBlockSize);
  if (IsTaskCancelled(id())) return false;
  if (Trace()) SKLog("IngestCopyThread::scanForFiles: verifying destination space");
  if (!verifyDestinationSpace(run)) return false;
  collectAttachedFiles(run);
  if (IsTaskCancelled(id())) return false;
  if (Trace()) SKLog("IngestCopyThread::scanForFiles: calculating new seqn value");
  loadJournals(run);
  reserveSequence(run, m_setup->UsesSequenceNumbers() ? countNewSequenceNumbers(run) : 0);
  SetSeqnAllocationDone(id(), true);
  return true;
}

bool IngestCopyThread::usesJournal() const {
  // Every ingest names its copies in the journal: one resumed after a kill keeps the
  // copies the killed run made, incremental or not, and never makes them again.
  return true;
}

std::string IngestCopyThread::journalPath(const std::string& source) const {
  const IncrementalIngestVolumeData* data = m_incremental.Find(source);
  const std::string records = data ? data->RecordFilePath() : std::string();
  return records.empty() ? std::string() : records + ".names";
}

std::string IngestCopyThread::PlanKey(const FileCopySpec& entry) {
  return Lower(entry.sourcePath) + "\t" + RecordPath(entry) + "\t" + std::to_string(entry.size) + "\t" +
         std::to_string(entry.modificationTime);
}

namespace {

// What a journal belongs to: a journal of other names or another pad is not resumed.
std::string JournalSettings(IngestSpec& setup) {
  return std::string(setup.RenameFiles() ? "rename " + setup.GetRenameString() : "keep") +
         (setup.ApplyStationeryPad() ? " stationery" : "");
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

}  // namespace

void IngestCopyThread::loadJournals(RunData& run) {
  m_planned.clear();
  m_haveBlock = m_anyPlannedNumber = false;
  m_freshJournals.clear();
  if (!usesJournal()) return;
  const std::string settings = "settings\t" + JournalSettings(*m_setup);
  for (const std::string& source : run.sources) {
    const std::string path = journalPath(source);
    if (path.empty()) continue;
    std::ifstream in(path);
    std::string line;
    // A journal of other settings, or none, is begun afresh at the first write.
    if (!in || !std::getline(in, line) || line != settings) {
      m_freshJournals.insert(source);
      continue;
    }
    // Only whole lines count: a line cut by a kill ends without its newline.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!text.empty() && text.back() != '\n') text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    std::istringstream lines(text);
    while (std::getline(lines, line)) {
      const std::vector<std::string> f = SplitTabs(line);
      if (f.size() == 3 && f[0] == "block") {
        m_haveBlock = true;
        m_blockStart = static_cast<uint32_t>(std::strtoul(f[1].c_str(), nullptr, 10));
        m_blockEnd = static_cast<uint32_t>(std::strtoul(f[2].c_str(), nullptr, 10));
      } else if (f.size() == 8 && f[0] == "copy") {
        Planned planned;
        planned.numbered = f[4] == "1";
        planned.number = static_cast<uint32_t>(std::strtoul(f[5].c_str(), nullptr, 10));
        planned.primary = f[6];
        planned.secondary = f[7];
        if (planned.numbered) {
          m_highestPlanned = m_anyPlannedNumber ? std::max(m_highestPlanned, planned.number) : planned.number;
          m_anyPlannedNumber = true;
        }
        m_planned[Lower(source) + "\t" + f[1] + "\t" + f[2] + "\t" + f[3]] = planned;
      }
    }
  }
}

void IngestCopyThread::reserveSequence(RunData& run, uint32_t count) {
  bool advanced = false;
  CSequence::CopyGlobalSequence(&run.sequence, 0);
  if (usesJournal() && m_haveBlock && m_setup->UsesSequenceNumbers()) {
    // The numbers an interrupted run reserved and never gave go to the photos it
    // never reached: no gap a user would take for a lost photo.
    const uint32_t resume = m_anyPlannedNumber ? m_highestPlanned + 1 : m_blockStart;
    const uint32_t left = m_blockEnd > resume ? m_blockEnd - resume : 0;
    const uint32_t global = run.sequence.number;
    if (count <= left || global == m_blockEnd) {
      if (count > left) {
        CSequence::CopyGlobalSequence(&run.sequence, count - left);
        advanced = true;
      }
      run.sequence.number = resume;
      m_blockEnd = std::max(m_blockEnd, resume + count);
    } else {
      CSequence::CopyGlobalSequence(&run.sequence, count);
      advanced = count > 0;
      m_blockEnd = run.sequence.number + count;
    }
  } else {
    CSequence::CopyGlobalSequence(&run.sequence, count);
    advanced = count > 0;
    m_blockEnd = run.sequence.number + count;
  }
  m_blockStart = run.sequence.number;
  // The reservation is on the disk before the first copy: a kill never hands its
  // numbers out again.
  if (advanced) {
    CSequence::SaveGlobalSequence();
    if (CPreferences* prefs = CPreferences::GetPreferences(); prefs && prefs->GetStore()) prefs->GetStore()->Flush(true);
  }
  if (!usesJournal()) return;
  const std::string block = "block\t" + std::to_string(m_blockStart) + "\t" + std::to_string(m_blockEnd) + "\n";
  for (const std::string& source : run.sources) {
    const bool fresh = m_freshJournals.count(source) > 0;
    appendJournal(source, (fresh ? "settings\t" + JournalSettings(*m_setup) + "\n" : std::string()) + block, fresh);
  }
  m_freshJournals.clear();
}

void IngestCopyThread::appendJournal(const std::string& source, const std::string& lines, bool fresh) {
  const std::string path = journalPath(source);
  if (path.empty() || lines.empty()) return;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (fresh ? O_TRUNC : O_APPEND), 0644);
  bool ok = fd >= 0;
  if (ok) {
    if (!fresh) {
      // A line cut by an earlier kill is ended first: it then reads as no line.
      struct stat st {};
      if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const int rd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char last = '\n';
        if (rd >= 0 && ::pread(rd, &last, 1, st.st_size - 1) == 1 && last != '\n') ok = ::write(fd, "\n", 1) == 1;
        if (rd >= 0) ::close(rd);
      }
    }
    for (size_t done = 0; ok && done < lines.size();) {
      const ssize_t n = ::write(fd, lines.data() + done, lines.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
    if (ok && !fresh && m_batch) {
      // The batch about to land flushes the names first, on its own thread: the
      // flush waits for the copies the disk is taking, and the copy goes on meanwhile.
      m_batch->FlushFirst(fd, [this, path](bool flushed) {
        if (!flushed) journalNotSaved(path);
      });
      return;
    }
    ok = ::fdatasync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
  }
  if (ok && fresh) {
    const int dir = ::open(PathUtils::GetParentPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0) ::close(dir);
  }
  if (!ok) journalNotSaved(path);
}

void IngestCopyThread::journalNotSaved(const std::string& path) {
  AddTaskError(id(), "Incremental Ingest: Error saving the names of the copies in " + path +
                         ". A resumed ingest may copy these photos again under new names.");
}

void IngestCopyThread::writePendingJournal() {
  for (const auto& [source, lines] : m_pendingJournal) appendJournal(source, lines, false);
  m_pendingJournal.clear();
}

void IngestCopyThread::getFileCopyList(RunData& run, uint64_t primaryBlock, uint64_t secondaryBlock) {
  run.primaryNeed = run.secondaryNeed = 0;
  run.suffix = m_setup->GetSuffixString();
  const bool lockedFirst = !m_setup->UsesSequenceNumbers();
  std::multimap<std::string, FileCopySpec> first, second;
  m_copyList.clear();

  for (const std::string& source : run.sources) {
    if (IsTaskCancelled(id())) return;
    if (Trace()) SKLog("IngestCopyThread::getFileCopyList scanning \"%s\"", source.c_str());
    const std::string root = VolumeRootOf(source);
    const std::string scanRoot = m_setup->SkipSingleSourceFolders() ? scanRootFor(source) : source;
    if (DIR* dir = ::opendir(scanRoot.c_str())) {
      ::closedir(dir);
    } else {
      AddTaskError(id(), "Unable to read the source folder " + scanRoot + ".");
      AddErrorVolume(id(), root);
      run.incompleteVolumes.insert(root);
      continue;
    }
    FileFilter filter(id());
    FindFiles walker(scanRoot, FindFiles::kNoFolderRecords, filter);
    m_dirCache.AddDirectory(PathUtils::AddTrailingSlash(scanRoot), walker.GetEntries());

    for (const DiskUtils::FileInfo& record : walker.GetEntries()) {
      if (IsTaskCancelled(id())) return;
      if (record.kindBits & DiskUtils::kKindFolder) continue;
      FileCopySpec entry;
      entry.sourcePath = source;
      entry.scanRoot = scanRoot;
      entry.relativePath = record.name;
      entry.destRelativePath =
          m_setup->FlattenSourceFolders() ? PathUtils::GetLastPathComponent(record.name) : record.name;
      const std::string full = entry.FullPath();
      const bool locked = IsLocked(record, full);
      const int lockedFilter = m_setup->GetLockedFilter();
      if ((lockedFilter == 1 && !locked) || (lockedFilter == 2 && locked)) {
        run.incompleteVolumes.insert(root);
        continue;
      }
      uint32_t type = 0;
      // Placeholders of unknown files are copied as plain files (numbered only when
      // the template renames them).
      if (KIVGetType(&m_prefs, full.c_str(), &type, true, true) != 0 || type == kKIVProxyType) type = 0;
      bool raw = false, movie = false;
      if (type) {
        KIVIsRawType(type, &raw);
        KIVIsMovieType(type, &movie);
      }
      const int rawFilter = m_setup->GetRawFilter();
      if ((rawFilter == 1 && !(raw || movie)) || (rawFilter == 2 && !(movie || !raw))) {
        run.incompleteVolumes.insert(root);
        continue;
      }
      if (type) {
        const std::string parent = PathUtils::GetParentPath(record.name);
        entry.item = std::make_shared<CCachedImage>(PathUtils::GetLastPathComponent(record.name),
                                                    PathUtils::AppendPathComponent(scanRoot, parent), type, 0);
      }
      entry.typeCode = type;
      entry.suffix = run.suffix;
      entry.size = static_cast<uint64_t>(record.dataSize);
      entry.modificationTime = record.modificationTime;

      const std::string lowerFull = Lower(full);
      int depth = 0;
      for (char c : lowerFull) depth += (c == '/' || c == '\\');
      char depthText[16];
      std::snprintf(depthText, sizeof depthText, "%02d", depth);
      const std::string key = Lower(root) + "\t" + depthText + "\t" + lowerFull;
      run.listedVolumes.insert(root);
      (locked && lockedFirst ? first : second).emplace(key, entry);
      run.primaryNeed += entry.size + primaryBlock - (entry.size % primaryBlock);
      run.secondaryNeed += entry.size + secondaryBlock - (entry.size % secondaryBlock);
    }
    if (!m_setup->MergeDisks()) run.suffix = IncrementSuffix(run.suffix);
  }
  for (auto& [key, entry] : first) m_copyList.push_back(entry);
  for (auto& [key, entry] : second) m_copyList.push_back(entry);

  // RAW files travel with their JPEG twins.
  std::unordered_map<string_key, CCachedImage*, string_key_hash> jpegs(100);
  for (FileCopySpec& entry : m_copyList)
    if (entry.item && entry.typeCode == kJPEGType)
      jpegs[string_key(Lower(PathUtils::RemoveExtension(entry.item->GetFilePath())))] = entry.item.get();
  for (auto it = m_copyList.begin(); it != m_copyList.end();) {
    if (it->IsRaw()) {
      auto twin = jpegs.find(string_key(Lower(PathUtils::RemoveExtension(it->item->GetFilePath()))));
      if (twin != jpegs.end()) {
        twin->second->SetCompanion(new CCachedImage(it->item->GetFileName(), it->item->GetFolderPath().str(),
                                                    it->typeCode, 0));
        it = m_copyList.erase(it);
        continue;
      }
    }
    ++it;
  }
}

bool IngestCopyThread::ask(const std::string& text) {
  AskTaskQuestion(id(), text);
  waitWhilePaused();
  return !IsTaskCancelled(id());
}

void IngestCopyThread::waitWhilePaused() {
  while (IsTaskPaused(id()) && !IsTaskCancelled(id())) SleepMilliseconds(100);
}

bool IngestCopyThread::verifyDestinationSpace(RunData& run) {
  IngestUnitServices& units = Units();
  const std::string primary = m_setup->GetPrimaryDestPath();
  const std::string secondary = m_setup->GetSecondaryDestPath();
  const std::string primaryRoot = VolumeRootOf(NearestExistingFolder(primary));
  const std::string secondaryRoot = VolumeRootOf(NearestExistingFolder(secondary));
  bool checkSecondary = m_setup->UseSecondaryDest();
  uint64_t primaryNeed = run.primaryNeed;
  if (checkSecondary && Lower(primaryRoot) == Lower(secondaryRoot)) {
    primaryNeed += run.secondaryNeed;
    checkSecondary = false;
  }
  auto check = [&](const std::string& destination, const std::string& root, uint64_t need) {
    uint64_t freeBytes = 0;
    // A folder not made yet is asked through its nearest existing ancestor.
    if (!units.GetFreeBytes(NearestExistingFolder(destination), freeBytes) || freeBytes >= need) return true;
    return ask("There is not enough space on volume \"" + root + "\" to copy the requested files. " +
               FormatByteSize(need) + " is needed, and " + FormatByteSize(freeBytes) +
               " is available. Proceed anyway?");
  };
  if (!check(primary, primaryRoot, primaryNeed)) return false;
  if (checkSecondary) return check(secondary, secondaryRoot, run.secondaryNeed);
  return true;
}

void IngestCopyThread::collectAttachedFiles(RunData& run) {
  for (const FileCopySpec& entry : m_copyList) {
    if (IsTaskCancelled(id())) return;
    std::vector<std::string> found;
    KIVGetAttachedFilesListForPath(entry.FullPath().c_str(), &m_dirCache, found);
    if (entry.item && entry.item->HasCompanion())
      KIVGetAttachedFilesListForPath(entry.item->GetCompanion()->GetFilePath().c_str(), &m_dirCache, found);
    for (const std::string& path : found) run.attached.insert(Lower(path));
  }
}

std::string IngestCopyThread::RecordPath(const FileCopySpec& entry) {
  const std::string full = entry.FullPath();
  return full.size() > entry.sourcePath.size() ? full.substr(entry.sourcePath.size()) : std::string();
}

bool IngestCopyThread::NumberedCopy(const FileCopySpec& entry) const {
  // The plain copy renames a photo the library cannot read by the template too, and
  // so numbers it.
  return entry.item || (m_setup->RenameFiles() && CopyFile::IsPhotoFile(entry.FullPath()));
}

uint32_t IngestCopyThread::countNewSequenceNumbers(RunData& run) {
  uint32_t count = 0;
  for (const FileCopySpec& entry : m_copyList) {
    if (run.attached.count(Lower(entry.FullPath())) || !NumberedCopy(entry)) continue;
    if (m_setup->IncrementalIngest() &&
        m_incremental.alreadyCopied(entry.sourcePath, RecordPath(entry), entry.size, entry.modificationTime))
      continue;
    // An interrupted run numbered it already.
    if (auto planned = m_planned.find(PlanKey(entry)); planned != m_planned.end() && planned->second.numbered) continue;
    ++count;
  }
  return count;
}

void IngestCopyThread::copyAllFiles(RunData& run) {
  if (Trace()) SKLog("Scanning files ended, copy started");
  for (const FileCopySpec& entry : m_copyList) {
    if (IsTaskCancelled(id())) return;
    ++run.volumeCounts[string_key(VolumeRootOf(entry.FullPath()))];
  }
  for (const std::string& source : run.sources) {
    const std::string root = VolumeRootOf(source);
    if (run.volumeCounts[string_key(root)] == 0) {
      run.volumeCounts[string_key(root)] = -1;  // finished once
      finishVolume(run, root);
    }
  }
  const bool secondary = m_setup->UseSecondaryDest();
  run.copiesTotal = static_cast<int>(m_copyList.size()) * (secondary ? 2 : 1);
  run.copiesDone = 0;
  // An attached file (a sidecar) travels with its photo and is not counted alone.
  auto filesOf = [](const FileCopySpec& entry) { return entry.item && entry.item->HasCompanion() ? 2 : 1; };
  run.filesListed = run.filesSkipped = run.filesCopied = 0;
  for (const FileCopySpec& entry : m_copyList)
    if (!run.attached.count(Lower(entry.FullPath()))) run.filesListed += filesOf(entry);
  CopyingMessageCallback callback(id());
  IngestCopyServices::Scope scope(&callback, m_setup->EraseWhenDone());
  // The copies are flushed, named and recorded a batch at a time; a cancel keeps
  // those already made.
  DurableBatch batch;
  m_batch = &batch;
  // Each photo's copy to the second destination runs on its lane while this thread
  // copies the next photo to the first; names, journal, records and messages stay
  // here, between photos. A batch group thus holds the second copy of one photo and
  // the first of the next: a photo is told once both its groups have landed.
  Lane mine{&m_prefs, &m_dirCache};
  const bool atOnce = copiesAtOnce();
  KIVPrefs theirPrefs = m_prefs;
  DirCache theirDirCache = atOnce ? m_dirCache : DirCache();
  Lane theirs = atOnce ? Lane{&theirPrefs, &theirDirCache} : mine;
  CopyLane lane(atOnce, &callback, m_setup->EraseWhenDone());
  // A photo whose second copy is under way, with what its end needs.
  struct Second {
    bool active = false;
    CopyJob job;
    std::string primaryCopy;
    bool firstOk = false, numbered = false;
    uint32_t number = 0;
    std::shared_ptr<bool> firstLanded;
    std::shared_ptr<KIVImageInfoRec> info;
    bool ownInfoRead = false, ownTwinRead = false;
    CCachedImage* twin = nullptr;
    bool journaled = false;
  } second;

  auto journalLine = [](const FileCopySpec& entry, bool numbered, uint32_t number, const std::string& primary,
                        const std::string& secondaryCopy) {
    return "copy\t" + RecordPath(entry) + "\t" + std::to_string(entry.size) + "\t" +
           std::to_string(entry.modificationTime) + "\t" + (numbered ? "1" : "0") + "\t" + std::to_string(number) +
           "\t" + primary + "\t" + secondaryCopy + "\n";
  };
  // The journal names a photo's second copy (its lane idle) once it has a name.
  auto journalSecond = [&](Second& made) {
    if (made.journaled || !usesJournal() || made.primaryCopy.empty() || made.job.newName.empty()) return;
    m_pendingJournal[made.job.entry->sourcePath] +=
        journalLine(*made.job.entry, made.numbered, made.number, made.primaryCopy,
                    PathUtils::AppendPathComponent(made.job.folder, made.job.newName));
    made.journaled = true;
  };
  // The names go into the journal, with one flush, before the batch gives them to
  // the copies: once per batch, whoever commits it. A commit made inside a copy
  // (none of ours) first lets the second copy under way end, named in the journal.
  batch.SetSettle([&] {
    lane.Wait();
    if (second.active) journalSecond(second);
  });
  batch.SetBeforeLanding([this] { writePendingJournal(); });
  // What the batch tells a photo once all its copies landed.
  auto toldOf = [this, &run, &filesOf](const FileCopySpec& entry, bool ok, const std::string& primaryCopy,
                                       const std::string& root, const std::string& full) {
    const int files = filesOf(entry);
    const IncrementalIngestRecord record{RecordPath(entry), entry.size, entry.modificationTime};
    const std::string source = entry.sourcePath;
    return [this, &run, ok, files, record, source, primaryCopy, root, full](bool durable) {
      if (!durable) {
        if (ok) AddTaskError(id(), "Error copying: " + full + " (its copies could not be written to the disk)");
        AddErrorVolume(id(), root);
        return;
      }
      if (!primaryCopy.empty()) AddCopiedFile(id(), primaryCopy);
      if (!ok) return;
      run.filesCopied += files;
      if (m_setup->IncrementalIngest())
        m_pendingRecords[source].push_back(record);
      else
        m_incremental.addRecord(source, record.path, record.size, record.modificationTime);
    };
  };
  // Ends the photo whose second copy was under way (its lane is idle): what its
  // group must tell once it has landed, or null.
  auto endSecond = [&]() -> std::function<void(bool)> {
    if (!second.active) return nullptr;
    Second ended = std::move(second);
    second = Second();
    const bool ok2 = ended.job.begun && endCopy(run, ended.job);
    journalSecond(ended);
    ended.info.reset();
    const FileCopySpec& entry = *ended.job.entry;
    if (ended.ownInfoRead && entry.item) entry.item->PurgeFromCache();
    if (ended.ownTwinRead) ended.twin->PurgeFromCache();
    auto told = toldOf(entry, ended.firstOk && ok2, ended.primaryCopy, ended.job.root, ended.job.source);
    return [told, firstLanded = ended.firstLanded](bool durable) { told(durable && *firstLanded); };
  };
  // Lets the second copy under way end alone, before a commit.
  auto drain = [&] {
    lane.Wait();
    if (auto told = endSecond()) m_batch->EndGroup(std::move(told));
  };
  struct Forget {
    IngestCopyThread* self;
    RunData& run;
    std::function<void()> drain;
    ~Forget() {
      drain();
      self->commitBatch(run);
      self->m_batch->SetBeforeLanding(nullptr);
      self->m_batch->SetSettle(nullptr);
      self->m_batch = nullptr;
    }
  } forget{this, run, drain};

  // The next photos' descriptions are read on helper threads while this one
  // copies; only those of the photos that will be copied.
  std::vector<const FileCopySpec*> toRead;
  toRead.reserve(m_copyList.size());
  for (const FileCopySpec& entry : m_copyList) {
    const bool read = entry.item && !run.attached.count(Lower(entry.FullPath())) &&
                      !(m_setup->IncrementalIngest() && m_incremental.alreadyCopied(entry.sourcePath, RecordPath(entry),
                                                                                   entry.size, entry.modificationTime));
    toRead.push_back(read ? &entry : nullptr);
  }
  // The descriptions this ingest reads leave the image cache once the photo's copies
  // are made, so memory does not grow with the card; one the cache held before (the
  // card open in a browser) stays. Per photo 0 (not read ahead: the copy reads it),
  // 1 (read here) or 2 (held before), written by its helper, read after its claim.
  auto cachedBefore = [](CCachedImage* item) {
    SKImageInfoPtr held;
    return item && item->GetShallowImageInfoPtr(held, false, false);
  };
  std::vector<char> ownRead(toRead.size(), 0);
  std::vector<KIVPrefs> aheadPrefs(kReadAheadThreads, m_prefs);
  ReadAhead ahead(
      toRead.size(), kReadAheadPhotos,
      [&](size_t i) {
        if (!toRead[i] || IsTaskCancelled(id())) return;
        ownRead[i] = cachedBefore(toRead[i]->item.get()) ? 2 : 1;
        toRead[i]->GetImageInfo(&aheadPrefs[ReadAhead::Worker()]);
      },
      kReadAheadThreads);
  size_t index = 0;

  for (const FileCopySpec& entry : m_copyList) {
    if (IsTaskCancelled(id())) return;
    const size_t at = index;
    ahead.Claim(index++);
    try {
      const std::string full = entry.FullPath();
      const std::string root = VolumeRootOf(full);
      const bool skip = run.attached.count(Lower(full)) ||
                        (m_setup->IncrementalIngest() && m_incremental.alreadyCopied(entry.sourcePath, RecordPath(entry),
                                                                                    entry.size, entry.modificationTime));
      if (skip) {
        run.copiesDone += secondary ? 2 : 1;
        if (!run.attached.count(Lower(full))) run.filesSkipped += filesOf(entry);
      } else {
        // A photo an interrupted run numbered keeps its number and its copies.
        const auto plannedAt = usesJournal() ? m_planned.find(PlanKey(entry)) : m_planned.end();
        const Planned* planned = plannedAt != m_planned.end() ? &plannedAt->second : nullptr;
        CSequence own = run.sequence;
        if (planned && planned->numbered) own.number = planned->number;
        CSequence& sequence = planned && planned->numbered ? own : run.sequence;
        const CSequence kept = sequence;
        CCachedImage* twin = entry.item && entry.item->HasCompanion() ? entry.item->GetCompanion() : nullptr;
        const bool ownTwinRead = twin && !cachedBefore(twin);
        const bool ownInfoRead = ownRead[at] == 1 || (ownRead[at] == 0 && !cachedBefore(entry.item.get()));
        auto info = entry.GetImageInfo(&m_prefs);
        IngestVariableContext context{info.get(), &sequence, m_setup->ApplyStationeryPad(),
                                      m_setup->GetStationeryRecord()};
        CopyJob first;
        first.entry = &entry;
        first.source = full;
        first.root = root;
        first.folder = PathUtils::GetParentPath(PathUtils::AppendPathComponent(
            m_setup->GetPrimaryDestFolder(entry.suffix, true, context), entry.destRelativePath));
        first.earlierCopy = planned ? planned->primary : "";
        first.sequence = sequence;
        if (beginCopy(run, m_setup->GetPrimaryDestPath(), first)) runCopy(first, mine);
        sequence = first.sequence;
        // The second copy of the photo before ends first (its lane copied it meanwhile).
        lane.Wait();
        std::function<void(bool)> before = endSecond();
        const bool firstOk = first.begun && endCopy(run, first);
        const std::string primaryCopy = firstOk ? PathUtils::AppendPathComponent(first.folder, first.newName) : "";
        const bool numbered = sequence.number != kept.number;
        // Only a file that reached every destination counts as copied; it counts, and
        // its record is kept, once the batch has its copies on the disk under their
        // names, so a resumed ingest copies only what is missing. The journal names the
        // first copy now and both once the second is made, each before they land.
        if (usesJournal() && !primaryCopy.empty())
          m_pendingJournal[entry.sourcePath] += journalLine(entry, numbered, kept.number, primaryCopy, "");
        auto firstLanded = std::make_shared<bool>(false);
        std::function<void(bool)> told;
        if (!secondary) told = toldOf(entry, firstOk, primaryCopy, root, full);
        m_batch->EndGroup([before, told, firstLanded](bool durable) {
          if (before) before(durable);
          *firstLanded = durable;
          if (told) told(durable);
        });
        // A full batch lands in the background while the next photos are copied;
        // the copies of one that has landed are told at once.
        if (m_batch->Full())
          commitBatch(run, kSend);
        else
          commitBatch(run, kPoll);
        if (secondary) {
          second.active = true;
          second.primaryCopy = primaryCopy;
          second.firstOk = firstOk;
          second.numbered = numbered;
          second.number = kept.number;
          second.firstLanded = firstLanded;
          second.ownInfoRead = ownInfoRead;
          second.ownTwinRead = ownTwinRead;
          second.twin = twin;
          CopyJob& job = second.job;
          job.entry = &entry;
          job.source = full;
          job.root = root;
          job.sequence = kept;
          IngestVariableContext context2{info.get(), &job.sequence, m_setup->ApplyStationeryPad(),
                                         m_setup->GetStationeryRecord()};
          job.folder = PathUtils::GetParentPath(PathUtils::AppendPathComponent(
              m_setup->GetSecondaryDestFolder(entry.suffix, true, context2), entry.destRelativePath));
          job.earlierCopy = planned ? planned->secondary : "";
          // Checked by the first copy: the second uses the descriptions as they are.
          job.checkInfo = !first.infoChecked;
          second.info = std::move(info);
          if (beginCopy(run, m_setup->GetSecondaryDestPath(), job))
            lane.Start([this, &job, theirs]() mutable { runCopy(job, theirs); });
        } else {
          info.reset();
          if (ownInfoRead && entry.item) entry.item->PurgeFromCache();
          if (ownTwinRead) twin->PurgeFromCache();
        }
      }
      int& count = run.volumeCounts[string_key(root)];
      if (--count == 0 && !IsTaskCancelled(id())) {
        // Nothing is recorded or erased before the copies are on the disk.
        drain();
        if (commitBatch(run) && syncDestinations()) {
          m_incremental.save(entry.sourcePath, id(), m_setup->IncrementalIngest());
          // Every photo of the source is recorded: its names are no longer needed.
          if (usesJournal() && !VolumeHasErrors(id(), root) && !run.lostVolumes.count(root))
            if (const std::string journal = journalPath(entry.sourcePath); !journal.empty()) m_doneJournals.insert(journal);
        } else {
          AddErrorVolume(id(), root);
        }
        finishVolume(run, root);
      }
    } catch (...) {
      SKLog("IngestCopyThread::copyAllFiles: caught exception, continuing...");
    }
  }
  if (Trace()) SKLog("copy ended");
}

bool IngestCopyThread::copiesAtOnce() const {
  // Both copies of a pad would read its one record at once, and destinations inside
  // one another may share folders: those copies go one after the other.
  if (!m_setup->UseSecondaryDest() || m_setup->ApplyStationeryPad()) return false;
  const std::string primary = m_setup->GetPrimaryDestPath(), secondary = m_setup->GetSecondaryDestPath();
  return !IsInsideDestination(primary, secondary) && !IsInsideDestination(secondary, primary);
}

bool IngestCopyThread::beginCopy(RunData& run, const std::string& destination, CopyJob& job) {
  job.begun = false;
  if (!IsInsideDestination(destination, job.folder)) {
    AddTaskError(id(), "Refusing to copy outside the destination folder: " + job.folder);
    AddErrorVolume(id(), job.root);
    return false;
  }
  m_unsynced = true;
  waitWhilePaused();
  if (IsTaskCancelled(id())) return false;
  SetTaskPercent(id(), static_cast<int>(run.copiesDone * 100.0 / run.copiesTotal + 0.5));
  ++run.copiesDone;
  if (run.lostVolumes.count(job.root)) return false;
  if (!DiskUtils::IsDirectory(job.folder) && !DiskUtils::CreateDirectoryPath(job.folder)) {
    AddTaskError(id(), "Failed to create destination directory: " + job.folder);
    SKLog("IngestCopyThread::copyFile: Failed to create destination directory: %s", job.folder.c_str());
  }
  if (m_cleanedFolders.insert(job.folder).second) IngestCopyServices::RemoveLeftoverWorkFiles(job.folder);
  job.begun = true;
  return true;
}

void IngestCopyThread::runCopy(CopyJob& job, Lane& lane) const {
  const FileCopySpec& entry = *job.entry;
  const std::string& source = job.source;
  const std::string& folder = job.folder;
  const std::string& earlierCopy = job.earlierCopy;
  std::string& newName = job.newName;
  std::string& companionName = job.companionName;
  newName.clear();
  companionName.clear();
  job.ok = false;
  job.infoChecked = !job.checkInfo;

  // An incremental ingest stopped between its destinations, or before a photo's
  // record, left whole copies under the card's names: a resumed one keeps them and
  // copies only what is missing, never the photo again under a new name. Only a
  // copy that is the card's file byte for byte can be known this way.
  int which = 0;
  // A copy an interrupted run named here is kept; its twin alone may be missing.
  const CCachedImage* twin = entry.item && entry.item->HasCompanion() ? entry.item->GetCompanion() : nullptr;
  if (!earlierCopy.empty() &&
      PathUtils::AppendPathComponent(folder, PathUtils::GetLastPathComponent(earlierCopy)) == earlierCopy &&
      IsRegularFile(earlierCopy)) {
    newName = PathUtils::GetLastPathComponent(earlierCopy);
    const std::string twinName =
        twin ? PathUtils::RemoveExtension(newName) + "." + PathUtils::GetExtension(twin->GetFileName()) : std::string();
    if (!twin || IsRegularFile(PathUtils::AppendPathComponent(folder, twinName))) {
      if (m_batch) m_batch->DeferFolderSync(folder);
      companionName = twinName;
      job.ok = true;
      return;
    }
    which = 2;
  }
  if (which == 0 && m_setup->IncrementalIngest() && !m_setup->RenameFiles() && !m_setup->ApplyStationeryPad()) {
    auto withAttached = [&](const std::string& path) {
      std::vector<std::string> files{path};
      KIVGetAttachedFilesListForPath(path.c_str(), lane.dirCache, files);
      return files;
    };
    if (IngestCopyServices::FolderHoldsCopies(folder, withAttached(source))) {
      if (!twin || IngestCopyServices::FolderHoldsCopies(folder, withAttached(twin->GetFilePath()))) {
        if (m_batch) m_batch->DeferFolderSync(folder);
        newName = PathUtils::GetLastPathComponent(source);
        if (twin) companionName = twin->GetFileName();
        job.ok = true;
        return;
      }
      which = 2;  // the twin alone is missing
    }
  }

  bool ok = false;
  (void)CopyFile::TakeNotes();
  try {
    DurableBatch::Deferring deferring(m_batch);
    if (entry.item) {
      ok = entry.item->ImageCopyWithCompanion(lane.prefs, folder, &job.sequence, m_setup->RenameFiles(),
                                              m_setup->GetRenameString(), m_setup->ApplyStationeryPad(),
                                              m_setup->GetStationeryRecord(), which, true, false, false, newName,
                                              companionName, nullptr, job.checkInfo);
      job.infoChecked = job.infoChecked || which == 0;
      if (ok && which == 2) newName = earlierCopy.empty() ? PathUtils::GetLastPathComponent(source)
                                                          : PathUtils::GetLastPathComponent(earlierCopy);
    } else {
      CCachedImageCopyRequest request;
      request.sourcePath = source;
      request.destinationFolder = folder;
      request.sequence = &job.sequence;
      request.renameTemplate = m_setup->GetRenameString();
      request.rename = m_setup->RenameFiles();
      request.applyStationery = m_setup->ApplyStationeryPad();
      request.stationery = m_setup->GetStationeryRecord();
      request.option1 = true;
      ok = CCachedImageGetServices().FileCopyEx(lane.prefs, request, newName);
      // A name the template numbered takes its number: the next photo gets the next.
      if (ok && NumberedCopy(entry) && HasSequenceVariable(m_setup->GetRenameString())) ++job.sequence.number;
    }
  } catch (...) {
    SKLog("IngestCopyThread::copyFile: caught exception during file copy.");
    ok = false;
  }
  job.ok = ok;
  job.notes = CopyFile::TakeNotes();
  if (!ok) job.failure = CCachedImageGetServices().LastCopyFailure();
}

bool IngestCopyThread::endCopy(RunData& run, CopyJob& job) {
  const std::string& source = job.source;
  const bool ok = job.ok;
  const std::string& root = job.root;
  const std::string planned = PathUtils::AppendPathComponent(job.folder, PathUtils::GetLastPathComponent(source));
  // What the copy could not do that was asked, said once for both destinations: a
  // photo without the pad is an error of the task, a name made without what the
  // file could not tell is a message.
  // A RAW+JPEG pair is one photo: its raw twin needs no pad of its own when the
  // JPEG holds it.
  const std::vector<std::string>& notes = job.notes;
  const std::string noPad = " got no Stationery Pad";
  const bool primaryPadded = std::none_of(notes.begin(), notes.end(), [&](const std::string& n) {
    return n.compare(0, source.size() + noPad.size(), source + noPad) == 0;
  });
  for (const std::string& note : notes) {
    if (!ok || !m_toldNotes.insert(note).second) continue;
    const size_t at = note.find(noPad);
    if (at == std::string::npos) {
      AddTaskMessage(id(), note);
    } else if (note.compare(0, at, source) == 0 || !primaryPadded) {
      AddTaskError(id(), "No Stationery Pad for " + note.substr(0, at) + note.substr(at + noPad.size()));
    }
  }
  if (!ok) {
    AddErrorVolume(id(), root);
    // A card pulled mid-copy fails every later file the same way: say it once.
    // (Both destinations' copies may have been under way when it went.)
    if (::access(job.entry->scanRoot.c_str(), R_OK) != 0) {
      if (run.lostVolumes.insert(root).second)
        AddTaskError(id(), "Error copying: " + source + " to: " + planned + " (the source volume is gone)");
    } else {
      const std::string& why = job.failure;
      AddTaskError(id(), "Error copying: " + source + " to: " + planned + (why.empty() ? "" : " (" + why + ")"));
    }
  }
  return ok;
}

bool IngestCopyThread::commitBatch(RunData& run, Landing how) {
  (void)run;
  // The names go into the journal before the batch gives them to the copies (the
  // batch asks for it as it lands); a poll names nothing, so it leaves them pending.
  if (how != kPoll || !m_batch) writePendingJournal();
  if (!m_batch) return true;
  const bool ok = how == kSend ? m_batch->Send() : how == kPoll ? m_batch->Poll() : m_batch->Commit();
  if (!ok) AddTaskError(id(), "Error writing the copies to the disk: " + m_batch->LastFailure() + ".");
  for (auto& [source, records] : m_pendingRecords)
    m_incremental.addDurableRecords(source, records, id(), true);
  m_pendingRecords.clear();
  return ok;
}

bool IngestCopyThread::syncDestinations() {
  bool ok = true;
  // One flush of a file system takes every folder on it: each is flushed once
  // (a folder that cannot be looked at is flushed on its own, and so reported).
  std::set<dev_t> flushed;
  for (const std::string& folder : m_cleanedFolders) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && !flushed.insert(st.st_dev).second) continue;
    if (IngestCopyServices::SyncFolder(folder)) continue;
    flushed.erase(st.st_dev);  // the next folder on it is tried, and told, itself
    AddTaskError(id(), "Error writing the copies in " + folder + " to the disk.");
    ok = false;
  }
  if (ok) m_unsynced = false;
  return ok;
}

void IngestCopyThread::finishVolume(RunData& run, const std::string& root) {
  const bool erase = m_setup->EraseWhenDone();
  if (erase) {
    const bool errors = VolumeHasErrors(id(), root) || run.lostVolumes.count(root);
    if (errors) {
      AddTaskMessage(id(), "Warning: Not erasing volume \"" + root + "\", because there were errors.");
    } else if (!run.listedVolumes.count(root) || run.incompleteVolumes.count(root)) {
      // An empty listing may be an unreadable card; filtered files were never copied.
      AddTaskMessage(id(), "Warning: Not erasing volume \"" + root + "\", because not every file on it was copied.");
    } else {
      IngestUnitServices& units = Units();
      if (units.IsRemovable(root) && !HasSystemMarker(root)) {
        if (units.DeleteFolderContents(root, {".fseventsd/"}))
          AddTaskMessage(id(), "Volume \"" + root + "\" was erased successfully.");
        else
          AddTaskMessage(id(), "Warning: One or more files on volume \"" + root + "\" could not be erased.");
      } else {
        AddTaskMessage(id(), "Warning: Not erasing volume \"" + root +
                                 "\", because it contains system files or is not a removable volume.");
      }
    }
  }
  AddFinishedVolume(id(), root);
}
