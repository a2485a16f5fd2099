// The program side of live ingest: the task's worker thread, which evaluates the
// script routine and answers its queries (scans, file kinds, copies, progress).
#include "Scripting/LiveIngest.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "Cache/CCachedImage.h"
#include "Cache/CCachedImageServices.h"
#include "Cache/SKCache.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/FindFiles.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Ingest/IngestCopyThread.h"
#include "Ingest/IngestFileCopy.h"
#include "Ingest/IngestFolderNames.h"
#include "Ingest/IngestSourceGuard.h"
#include "Ingest/IngestTasks.h"
#include "KIV/KIV.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Variables/ExpandVariables.h"

namespace {

// Raised and lowered by each worker in operator() and read by ActiveUsingSequence. It is atomic
// because those accesses do not take gLiveMutex.
std::atomic<int> gUsingSequence{0};
std::unique_ptr<SKLogger> gLiveIngestLog;
std::mutex gLiveMutex;
std::condition_variable gLiveChanged;
// Bodies started and not yet ended. Read and changed only under gLiveMutex, since gLiveChanged
// waits on it reaching zero.
int gLiveBodies = 0;

// An argument the script left out reads as nil instead of running past the end of the list, so
// query branches need not check the count.
const RubyQueryParam& Arg(const std::vector<RubyQueryParam>& params, size_t index) {
  return index < params.size() ? params[index] : RubyQueryParam::Nil();
}

// The scan of a watched folder: junk never listed, folders entered to a depth.
class LiveIngestFileFilter : public FileFilter {
 public:
  LiveIngestFileFilter(uint32_t taskId, int maxDepth) : FileFilter(taskId), m_maxDepth(maxDepth) {}
  // The limit is inclusive: with a maximum of 2, a folder at depth 2 is entered and one at depth 3
  // is not.
  bool shouldDescend(int depth) override { return depth <= m_maxDepth; }

 private:
  int m_maxDepth;
};

// Sets the task's status text before each copy, naming the copy by its folder and
// name as the standalone ingest does.
class LiveIngestCopyingMessageCallback : public IngestPreCopyCallback {
 public:
  explicit LiveIngestCopyingMessageCallback(uint32_t id) : m_id(id) {}
  // Shows only the last folder and the name: copying "/card/a.jpg" to "/photos/day1/b.jpg" reads
  // "Copying 'a.jpg' to 'day1/b.jpg'...". A destination directly under the root has no folder name
  // to show, so it keeps its leading slash.
  void BeforeCopy(const std::string& source, const std::string& destination) override {
    const std::string folder = PathUtils::GetParentPath(destination);
    const std::string where =
        folder == "/" ? "/" + PathUtils::GetLastPathComponent(destination)
                      : PathUtils::GetLastPathComponent(PathUtils::RemoveTrailingSlash(folder)) + "/" +
                            PathUtils::GetLastPathComponent(destination);
    SetTaskStatusText(m_id, "Copying '" + PathUtils::GetLastPathComponent(source) + "' to '" + where + "'...");
  }

 private:
  uint32_t m_id;
};

// Zero stands for every failure to identify a file; callers test for it before using the type.
uint32_t TypeOf(KIVPrefs& prefs, const std::string& path) {
  uint32_t type = 0;
  if (KIVGetType(&prefs, path.c_str(), &type, false, false) != 0) return 0;
  return type;
}

// A template left in the settings while renaming is off counts as empty, so it cannot make the
// task look like a user of sequence numbers.
std::string RenameText(const RubyQueryParam& dest) {
  return dest.fetch("doing_rename").to_bool() ? dest.fetch("rename_string").getstr() : std::string();
}

}  // namespace

// Looks at no more than the last 4096 bytes. A 10000-byte file is read from offset 5904 and judged
// by its end alone; a 3000-byte file is read whole, so its start marker is checked too. A file
// that cannot be opened counts as incomplete, as does one whose zero padding fills the whole
// window.
bool LiveIngestJPEGIsComplete(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bool complete = false;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    long size = std::ftell(file);
    // A writer may pad the end with zeros; look back a little past them.
    long from = size > 4096 ? size - 4096 : 0;
    std::string tail(static_cast<size_t>(size - from), '\0');
    // The size test comes first, as a start and an end marker need four bytes between them. A
    // short read also leaves the file incomplete.
    if (size >= 4 && std::fseek(file, from, SEEK_SET) == 0 && std::fread(tail.data(), 1, tail.size(), file) == tail.size()) {
      size_t end = tail.size();
      while (end > 0 && tail[end - 1] == '\0') --end;
      // With the zeros skipped, a tail of FF D9 00 00 has its end moved back by two and passes.
      // The casts matter: where char is signed, a plain comparison with 0xFF would never match.
      complete = end >= 2 && static_cast<unsigned char>(tail[end - 2]) == 0xFF &&
                 static_cast<unsigned char>(tail[end - 1]) == 0xD9;
      if (from == 0) complete = complete && static_cast<unsigned char>(tail[0]) == 0xFF &&
                                static_cast<unsigned char>(tail[1]) == 0xD8;
    }
  }
  std::fclose(file);
  return complete;
}

void LiveIngestLogOpen() {
  // A second call keeps the logger already open, so pointers handed out by LiveIngestLog stay
  // valid.
  if (!gLiveIngestLog) gLiveIngestLog = std::make_unique<SKLogger>("liveingest.log");
}

void LiveIngestLogClose() { gLiveIngestLog.reset(); }

SKLogger* LiveIngestLog() { return gLiveIngestLog.get(); }

// The context only borrows the sequence, photo information and stationery for the length of this
// call. The information is null for a file without a readable image record.
std::string LiveIngestDestFolderPart(KIVPrefs* prefs, const RubyQueryParam& dest, CSequence& sequence,
                                     KIVImageInfoRec* info, IPTCRec* stationery, bool expand) {
  IngestVariableContext context;
  context.imageInfo = info;
  context.sequence = &sequence;
  context.applyStationery = dest.fetch("applying_stationery_pad").to_bool();
  context.stationery = stationery;
  return BuildIngestSubfolder(prefs, dest.fetch("using_dated_folder").to_bool(), dest.fetch("using_folder_name").to_bool(),
                              "", dest.fetch("folder_name").getstr(), expand, context);
}

// ---- LiveIngestTaskSettings ----

LiveIngestTaskSettings::LiveIngestTaskSettings(const std::string& text, const RubyQueryParam& hash, const KIVPrefs& libraryPrefs)
    : taskText(text), settings(hash), prefs(libraryPrefs) {
  // The pad is loaded once, from this task's own copy of the preferences, and every copy of the
  // task shares that record. It can be null if no record could be made; the destructor disposes of
  // it, so callers must not.
  m_stationery = IPTCNewRecord();
  if (m_stationery) IPTC_XMP_Utils::LoadStationeryPad(&prefs, m_stationery);
}

LiveIngestTaskSettings::~LiveIngestTaskSettings() {
  if (m_stationery) IPTCDisposeRecord(&m_stationery);
}

void LiveIngestTaskSettings::GetSourcePaths(std::vector<std::string>& out) const {
  out.clear();
  for (const RubyQueryParam& path : settings.fetch("source_paths").getvec()) out.push_back(path.getstr());
}

// One matching destination is enough. The pad counts only for a destination that applies it.
bool LiveIngestTaskSettings::UsesSequence() const {
  for (const RubyQueryParam& dest : settings.fetch("dest_specs").getvec()) {
    if (HasSequenceVariable(RenameText(dest))) return true;
    if (dest.fetch("applying_stationery_pad").to_bool() && CSequence::StationeryHasSequenceVariable()) return true;
  }
  return false;
}

// ---- LiveIngestCopyThread ----

LiveIngestCopyThread::LiveIngestCopyThread(std::shared_ptr<LiveIngestTaskSettings> task, const CSequence& sequence,
                                           const KIVPrefs& prefs)
    : m_task(std::move(task)), m_sequence(sequence), m_prefs(prefs) {
  m_logCopies = m_task->settings.fetch("log_copies").to_bool();
}

// Start uses this to make the object its thread runs. The task settings are shared, while the
// sequence and preferences are copied. m_started is not carried over, so the copy begins as not
// started.
LiveIngestCopyThread::LiveIngestCopyThread(const LiveIngestCopyThread& other)
    : IngestCopyThreadInterface(), RubyToCppQueryHandler(), m_task(other.m_task), m_sequence(other.m_sequence),
      m_prefs(other.m_prefs), m_logCopies(other.m_logCopies) {}

LiveIngestCopyThread::~LiveIngestCopyThread() = default;

int LiveIngestCopyThread::ActiveUsingSequence() { return gUsingSequence.load(); }

// Returns at once when no body is running. It cancels nothing: a task that is still polling keeps
// the caller here until its script routine ends.
void LiveIngestCopyThread::WaitForAllThreads() {
  std::unique_lock<std::mutex> lock(gLiveMutex);
  gLiveChanged.wait(lock, [] { return gLiveBodies == 0; });
}

void LiveIngestCopyThread::Start() {
  if (m_started) return;
  m_started = true;
  {
    // Counted before the thread exists, so that WaitForAllThreads called right after Start cannot
    // see zero and return too early.
    std::lock_guard<std::mutex> hold(gLiveMutex);
    ++gLiveBodies;
  }
  // The detached thread holds its own copy, so this object may be destroyed while the worker runs.
  // Sequence numbers used by the worker therefore advance in the copy, not here.
  auto body = std::make_shared<LiveIngestCopyThread>(*this);
  std::thread([body] {
    (*body)();
    std::lock_guard<std::mutex> hold(gLiveMutex);
    --gLiveBodies;
    gLiveChanged.notify_all();
  }).detach();
}

void LiveIngestCopyThread::operator()() {
  // Kept in a local so that the decrement at the end always matches the increment.
  const bool counted = m_task->UsesSequence();
  if (counted) ++gUsingSequence;
  AppUtils::LowerThreadPriority();
  // Declared before the scope that receives its address, so it is destroyed after it.
  LiveIngestCopyingMessageCallback message(id());
  IngestCopyServices::Scope scope(&message, false);
  try {
    RubyContext context;
    // Set before the evaluation starts, because the routine may send its first query immediately.
    context.SetQueryHandler(this);
    // The task text is passed as a quoted Ruby literal, so quotes or other special characters in
    // it stay data.
    context.EvalAsync("SK::LiveIngest.run_live_ingest_task(" + ruby_string_literal(m_task->taskText) + ")");
    context.WaitResult();
  } catch (const RubyException& e) {
    // A script failure goes to the task's error list as well as the log; the catch-all below has
    // no message to show and only logs.
    SKLog("LiveIngestCopyThread: caught RubyException: %s", e.what());
    AddTaskError(id(), e.what());
  } catch (...) {
    SKLog("LiveIngestCopyThread caught unknown exception");
  }
  if (counted) --gUsingSequence;
  // Reached after success and after either catch, so a failed task does not stay listed as
  // running. The context is already gone by now, being local to the try block.
  SetTaskFinished(id(), true);
}

// Only an empty query is reported as unhandled. Values are returned by appending to results, whose
// order the script depends on; setters append nothing.
bool LiveIngestCopyThread::HandleRubyQuery(const std::vector<RubyQueryParam>& params,
                                           std::vector<RubyQueryParam>& results) {
  if (params.empty()) return false;
  const std::string& name = params[0].getstr();
  if (name == "user_abort?") {
    results.emplace_back(IsTaskCancelled(id()));
  } else if (name == "set_progress_msg") {
    SetTaskStatusText(id(), Arg(params, 1).getstr());
  } else if (name == "set_progress_percent") {
    SetTaskPercent(id(), Arg(params, 1).to_int());
  } else if (name == "get_sequence_info") {
    // Number, prefix and width, as the last ingested file left them.
    results.emplace_back(static_cast<int64_t>(m_sequence.number));
    results.emplace_back(m_sequence.prefix);
    results.emplace_back(static_cast<int64_t>(m_sequence.width));
  } else if (name == "using_sequence?") {
    results.emplace_back(m_task->UsesSequence());
  } else if (name == "file_get_media_type") {
    uint32_t type = TypeOf(m_prefs, Arg(params, 1).getstr());
    char kind[8] = {0};
    if (type == 0 || KIVGetTypeKind(type, kind) != 0 || !kind[0])
      results.emplace_back("unknown");
    else
      results.emplace_back(std::string(kind));
  } else if (name == "file_is_hardwired_jpeg_type?") {
    // An unidentified file has type 0 and so answers false.
    results.emplace_back(TypeOf(m_prefs, Arg(params, 1).getstr()) == 0x4A504547u);  // 'JPEG'
  } else if (name == "file_is_raw_type?") {
    uint32_t type = TypeOf(m_prefs, Arg(params, 1).getstr());
    bool raw = false;
    // The flag counts only if the type is known and the call succeeds; otherwise the answer is
    // false.
    results.emplace_back(type != 0 && KIVIsRawType(type, &raw) == 0 && raw);
  } else if (name == "jpeg_file_is_complete?") {
    results.emplace_back(LiveIngestJPEGIsComplete(Arg(params, 1).getstr()));
  } else if (name == "get_platform") {
    results.emplace_back("MACOSX");
  } else if (name == "filescan") {
    LiveIngestFileFilter filter(id(), Arg(params, 2).to_int());
    FindFiles scan(Arg(params, 1).getstr(), FindFiles::kNoFolderRecords, filter);
    // A cancelled scan may have stopped partway, so no list is returned instead of one that looks
    // whole.
    if (IsTaskCancelled(id())) return true;
    RubyQueryParam list;
    // Makes an empty folder answer with an empty list, not nil.
    list.set_empty_vector();
    for (const DiskUtils::FileInfo& file : scan.GetEntries()) {
      if (file.kindBits & DiskUtils::kKindFolder) continue;
      RubyQueryParam row;
      row.set_empty_vector();
      // Each row is name, data size, modification time, in that order.
      row.getvec().emplace_back(file.name);
      row.getvec().emplace_back(file.dataSize);
      row.getvec().emplace_back(file.modificationTime);
      list.getvec().push_back(std::move(row));
    }
    results.push_back(std::move(list));
  } else if (name == "ingest_file") {
    results.emplace_back(ingestFile(Arg(params, 1).getstr(), Arg(params, 2).getstr(), Arg(params, 3).getstr()));
  } else if (name == "delete_file") {
    results.emplace_back(DiskUtils::DeleteFile(Arg(params, 1).getstr()));
  }
  // Any other name: not answered, so the routine receives nil.
  return true;
}

void LiveIngestCopyThread::logCopy(const std::string& line) {
  if (!m_logCopies) return;
  if (SKLogger* log = LiveIngestLog()) log->Write(line);
}

// Copies one file, with its companion if named, to every destination, and answers whether all
// succeeded. The path check looks for ".." as a whole component: "a/../b" throws, while "a..b.jpg"
// passes.
bool LiveIngestCopyThread::ingestFile(const std::string& folder, const std::string& relative,
                                      const std::string& companion) {
  const RubyQueryParam::Vector& dests = m_task->settings.fetch("dest_specs").getvec();
  if (dests.empty()) throw DynQueryException("LiveIngestCopyThread::ingest_file: missing dest specs");
  // The relative paths come from the script: they must stay below the folder.
  for (const std::string* path : {&relative, &companion})
    if (path->find("..") != std::string::npos && ("/" + *path + "/").find("/../") != std::string::npos)
      throw DynQueryException("LiveIngestCopyThread::ingest_file: path climbs out of the folder: " + *path);
  const std::string full = PathUtils::AppendPathComponent(folder, relative);
  const uint32_t type = TypeOf(m_prefs, full);
  std::shared_ptr<CCachedImage> item;
  // A file of unknown type is still copied, but as a plain file without an image item. A companion
  // needs an item to hang on, hence the exception.
  if (type == 0) {
    if (!companion.empty())
      throw DynQueryException("LiveIngestCopyThread::ingest_file: have companion, but can't get filetype for primary");
  } else {
    // For "sub/a.jpg" the item's folder becomes the watched folder plus "sub"; a bare name has no
    // parent and uses the watched folder itself.
    const std::string parent = PathUtils::GetParentPath(relative);
    const std::string itemFolder = parent.empty() ? folder : PathUtils::AppendPathComponent(folder, parent);
    item = std::make_shared<CCachedImage>(PathUtils::GetLastPathComponent(relative), itemFolder, type, 0);
    if (!companion.empty()) {
      const std::string companionFull = PathUtils::AppendPathComponent(folder, companion);
      const uint32_t companionType = TypeOf(m_prefs, companionFull);
      // Thrown before any destination is touched, so the primary is not copied without its
      // companion.
      if (companionType == 0)
        throw DynQueryException("LiveIngestCopyThread::ingest_file: couldn't get filetype for raw companion");
      const std::string companionParent = PathUtils::GetParentPath(companion);
      item->SetCompanion(new CCachedImage(PathUtils::GetLastPathComponent(companion),
                                          companionParent.empty() ? folder
                                                                  : PathUtils::AppendPathComponent(folder, companionParent),
                                          companionType, 0));
    }
  }
  const size_t n = dests.size();
  // Whole-number steps: three destinations show 33, 66 and 99, and the call after the loop sets
  // 100. The list is known not to be empty here, so the division is valid.
  const int step = static_cast<int>(100 / n);
  bool ok = true;
  CSequence last = m_sequence;
  for (size_t i = 0; i < n; ++i) {
    SetTaskPercent(id(), static_cast<int>(i + 1) * step);
    CSequence sequence = m_sequence;  // every destination gets the same numbers
    // After the first failure the remaining destinations are skipped, though the percentage still
    // moves on.
    if (!ok) continue;
    ok = copyToDestination(dests[i], sequence, full, relative, item.get());
    last = sequence;
  }
  // If the task stood at 7 and a copy advances its sequence to 8, each destination starts from 7
  // and the next file from 8. A failed copy's sequence is kept as well, as it was the last one
  // tried.
  m_sequence = last;
  SetTaskPercent(id(), 100);
  return ok;
}

bool LiveIngestCopyThread::copyToDestination(const RubyQueryParam& dest, CSequence& sequence, const std::string& source,
                                             const std::string& relative, CCachedImage* item) {
  // Cancelling answers false without adding a task error, which also ends the loop over
  // destinations in ingestFile.
  if (IsTaskCancelled(id())) return false;
  SKImageInfoPtr info;
  // Unreadable image information is dropped, so the folder name is then expanded without it.
  if (item && !item->GetImageInfoPtr(&m_prefs, info, false)) info.reset();
  std::string folder = PathUtils::AppendPathComponent(
      dest.fetch("dest_path_root").getstr(),
      LiveIngestDestFolderPart(&m_prefs, dest, sequence, info.get(), m_task->GetStationeryRecord(), true));
  const std::string parent = PathUtils::GetParentPath(relative);
  // In mode 2 the subfolder below the watched folder is repeated: "day1/a.jpg" lands in "day1"
  // under the destination folder. In other modes that level is left out.
  if (dest.fetch("src_dir_mode").to_int() == 2 && !parent.empty()) folder = PathUtils::AppendPathComponent(folder, parent);
  if (folder.empty() || folder.back() != '/') folder += '/';
  if (!DiskUtils::IsDirectory(folder) && !DiskUtils::CreateDirectoryPath(folder)) {
    AddTaskError(id(), "Failed to create destination directory: " + folder);
    SKLog("LiveIngestCopyThread::copy_file: Failed to create destination directory: %s", folder.c_str());
  }
  // Carries the source's name and serves only the failure messages; a rename may give the file
  // another name.
  const std::string planned = PathUtils::AppendPathComponent(folder, PathUtils::GetLastPathComponent(source));
  const bool rename = dest.fetch("doing_rename").to_bool();
  const std::string renameTemplate = dest.fetch("rename_string").getstr();
  const bool stationery = dest.fetch("applying_stationery_pad").to_bool();
  std::string newName;
  std::string companionName;
  bool ok = false;
  try {
    if (item) {
      ok = item->ImageCopyWithCompanion(&m_prefs, folder, &sequence, rename, renameTemplate, stationery,
                                        m_task->GetStationeryRecord(), 0, true, false, false, newName, companionName,
                                        nullptr);
    } else {
      // Without an item there is no companion either, so companionName stays empty on this path.
      CCachedImageCopyRequest request;
      request.sourcePath = source;
      request.destinationFolder = folder;
      request.sequence = &sequence;
      request.renameTemplate = renameTemplate;
      request.rename = rename;
      request.applyStationery = stationery;
      request.stationery = m_task->GetStationeryRecord();
      request.option1 = true;
      ok = CCachedImageGetServices().FileCopyEx(&m_prefs, request, newName);
    }
  } catch (...) {
    // An exception becomes an ordinary failure, so the volume, task error and log line below are
    // still recorded.
    SKLog("LiveIngestCopyThread::copy_file: caught exception during file copy.");
    ok = false;
  }
  if (!ok) {
    // The volume the file came from, so that the tasks window reports it whole.
    AddErrorVolume(id(), GetIngestUnitServices().VolumeRoot(source));
    const std::string why = CCachedImageGetServices().LastCopyFailure();
    AddTaskError(id(), "Error copying: " + source + " to: " + planned + (why.empty() ? "" : " (" + why + ")"));
    logCopy("LIVEINGEST: FAILED, Copying '" + PathUtils::GetLastPathComponent(source) + "' to '" + planned + "'");
    return false;
  }
  // An empty newName means that the source's name was kept.
  const std::string copied =
      PathUtils::AppendPathComponent(folder, newName.empty() ? PathUtils::GetLastPathComponent(source) : newName);
  logCopy("LIVEINGEST: OK, Copied '" + copied + "'");
  if (!companionName.empty()) logCopy("LIVEINGEST: OK, Copied '" + PathUtils::AppendPathComponent(folder, companionName) + "'");
  if (dest.fetch("open_contact_sheets").to_bool()) AddCopiedFile(id(), copied);
  return true;
}

// The settings object is shared between the tasks window and the worker. The worker reads its task
// id through it, so copies made by Start refer to the same task.
uint32_t KickoffLiveIngestTask(const std::string& taskText, const RubyQueryParam& settings, const CSequence& sequence,
                               const KIVPrefs& prefs) {
  auto task = std::make_shared<LiveIngestTaskSettings>(taskText, settings, prefs);
  return CIngestTasksDialog::StartIngestTask(new LiveIngestCopyThread(task, sequence, prefs), task, prefs);
}
