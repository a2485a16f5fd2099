/*
 * Holds the upload queues, their log files and the process-wide registry that maps a connection to
 * its queue. QueueFile finds or creates the queue and appends the file to m_items; the condition
 * then wakes the preprocessing thread and the one or two agents, which reach the items through the
 * accessor interface. One recursive mutex, FileTransferMutex, guards the items, the log rows and
 * the registry, so methods may call each other while holding it. An item in state 3 is with an
 * agent, and state 4 is done, with result 0 for success. Ending a queue goes through Terminate,
 * then joining the threads, then writing leftover log rows and deleting the prepared files.
 */
#include "Upload/FTPQueue.h"

#include <cstdio>
#include <ctime>
#include <unordered_map>
#include <utility>

#include "Foundation/AppFolders.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Settings/PreferencesApplication.h"
#include "Upload/FTPImageProcessing.h"
#include "Upload/FTPTransferAgent.h"

namespace {

using Registry = std::unordered_map<string_key, std::shared_ptr<FTPQueue>, string_key_hash>;

// The registry shares ownership, so a queue lives at least until Terminate takes it out. Access
// needs FileTransferMutex.
Registry& Queues() {
  static Registry queues;
  return queues;
}

FileTransferQueue::WindowOpener gWindowOpener = nullptr;

// An empty pointer means no replacement was set; CreateQueue then makes the Ruby template factory.
std::shared_ptr<FileTransferAgentFactory>& TemplateFactory() {
  static std::shared_ptr<FileTransferAgentFactory> factory;
  return factory;
}

constexpr char kLogHeader[] = "TIMESTAMP\tSTATUS\tLOCAL_PATH\tSERVICE_TYPE\t\tREMOTE_PATH\tSIZE\tMD5_DIGEST\n";

std::string LocalTime(const char* format) {
  // Uses localtime_r because log rows can come from several threads, and localtime shares one
  // static result. The longest format used here gives 19 characters, well within the buffer.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// The temporary log folder: "cache/temp/" inside the disk-cache folder.
std::string TemporaryLogFolder() {
  std::string base = SKLibUtils::GetDiskCachePath();
  if (base.empty()) base = GetDiskCacheFolder();
  return PathUtils::AppendPathComponent(PathUtils::AppendPathComponent(base, "cache"), "temp");
}

// A log field never holds a tab or a line break: they would shift the columns.
std::string Field(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

}  // namespace

// Puts a failed item back among the waiting ones: state 2 is below 3, so GetLists shows it without
// a suffix. The saved remote name is restored, so a name changed during the failed attempt does
// not carry over. The caller holds FileTransferMutex.
void ResetFileStateForRetry(FTPFileState& item) {
  item.m_retry_count += 1;
  item.m_retry_pending = false;
  item.m_result = 0;
  item.m_state = 2;
  if (!item.m_saved_remote_name.empty()) item.m_file.m_remote_name = item.m_saved_remote_name;
  FileTransferQueue::SetItemTransferStatus(item.m_file.m_item_id, 1, 0.0);
}

// ---- Construction ----

FTPQueue::FTPQueue(const string_key& key, const std::string& displayName, int agentCount,
                   std::shared_ptr<FileTransferAgentFactory> factory)
    : m_key(key), m_display_name(displayName), m_factory(std::move(factory)) {
  // The thread starts inside the constructor. Holding the mutex makes its first locked call wait
  // until the agents are in place.
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  m_preprocess_thread = std::make_unique<std::thread>([this] { QueueImageProcessWorker(this, this); });
  // Clamped to one or two: 0 gives 1, and 5 gives 2.
  const int count = agentCount <= 1 ? 1 : 2;
  for (int n = 0; n < count; ++n) m_agents[n] = m_factory->Create(this, this);
}

FTPQueue::~FTPQueue() {
  // Threads hold a raw pointer to the queue: they must be gone before it is.
  Shutdown();
}

// Gives null for an index outside 0 and 1, for an agent that was not created, and after Shutdown
// has moved the agents out.
std::shared_ptr<FileTransferAgent> FTPQueue::GetAgent(int index) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  return index >= 0 && index < 2 ? m_agents[index] : nullptr;
}

// ---- FileTransferQueueAccessor ----

void FTPQueue::Terminate() {
  // Agents are told on each call, while the rest happens once. Erasing the registry entry drops a
  // reference, so the caller must hold its own shared_ptr to the queue.
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  for (auto& agent : m_agents)
    if (agent) agent->Terminate();
  if (m_terminating) return;
  m_terminating = true;
  m_message = "Terminating...";
  // Wakes waiting threads so that they can notice the flag.
  FileTransferCondition().notify_all();
  auto found = Queues().find(m_key);
  // With the entry gone, the next file for this connection gets a fresh queue. The pointer test
  // keeps a late call from removing that successor, which has the same key.
  if (found != Queues().end() && found->second.get() == this) Queues().erase(found);
}

bool FTPQueue::IsTerminating() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  return m_terminating;
}

void FTPQueue::SetMessage(const std::string& text) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  m_message = text;
}

void FTPQueue::SetChanged(bool changed) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  m_changed = changed;
}

// Takes no lock: the caller must hold FileTransferMutex for the whole walk, since an added or
// removed file can invalidate the iterators.
std::vector<std::shared_ptr<FTPFileState>>::iterator FTPQueue::ItemsBegin() { return m_items.begin(); }
std::vector<std::shared_ptr<FTPFileState>>::iterator FTPQueue::ItemsEnd() { return m_items.end(); }

bool FTPQueue::IsComplete() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  for (const auto& item : m_items) {
    // A running queue needs all items in state 4; a stopped one waits just for those in state 3.
    // With states 4 and 2, the running queue is incomplete and the stopped one is complete. An
    // empty queue is complete at once.
    if (m_terminating ? item->m_state == 3 : item->m_state != 4) return false;
  }
  // A stopped queue has not completed its transfer, whatever its files' states say.
  m_message = m_terminating ? "Terminated." : "Transfer complete.";
  return true;
}

void FTPQueue::AddFile(const FTPFile& file) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  m_items.push_back(std::make_shared<FTPFileState>(file));
  m_changed = true;
  FileTransferCondition().notify_all();
}

// Enters the file as already done, for failures that happen before any transfer. Result 1 puts it
// in the done list and keeps it out of HasFailed and RetryFailed, which look for 2 and 3. No
// thread is notified, as there is nothing to send.
void FTPQueue::AddFailedFile(const FTPFile& file, const std::string& errorText) {
  {
    std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
    auto item = std::make_shared<FTPFileState>(file);
    item->m_state = 4;
    item->m_result = 1;
    item->m_error_text = errorText;
    m_items.push_back(item);
    m_changed = true;
    FileTransferQueue::SetItemTransferStatus(file.m_item_id, 4, 100.0);
  }
  // Called after the lock is released, because it may write to disk.
  LogError(file, errorText);
}

// ---- FileTransferQueueLogger ----

void FTPQueue::LogOK(const FTPFile& file, const std::string& remotePath, int64_t size) {
  const std::string account = file.m_destination ? file.m_destination->m_log_account : std::string();
  const std::string type = file.m_destination ? file.m_destination->m_log_type : std::string();
  {
    std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
    // The slots are 0 for OK, 1 for skipped and 2 for errors, the order GetLogCounts returns.
    ++m_log_counts[0];
  }
  char sizeText[32];
  std::snprintf(sizeText, sizeof sizeText, "%lld", static_cast<long long>(size));
  AppendLogRow(file, LocalTime("%Y-%m-%d %H:%M:%S") + "\t[OK]\t" + Field(file.m_original_path) + "\t" + Field(type) +
                         "\t" + Field(account) + "/" + Field(remotePath) + "\t" + sizeText + "\t" +
                         file.m_md5_digest + "\n");
}

void FTPQueue::LogSkipped(const FTPFile& file) {
  {
    std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
    ++m_log_counts[1];
  }
  const std::string type = file.m_destination ? file.m_destination->m_log_type : std::string();
  AppendLogRow(file, LocalTime("%Y-%m-%d %H:%M:%S") + "\t[SKIPPED]\t" + Field(file.m_original_path) + "\t" +
                         Field(type) + "\n");
}

void FTPQueue::LogError(const FTPFile& file, const std::string& errorText) {
  {
    std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
    ++m_log_counts[2];
  }
  const std::string type = file.m_destination ? file.m_destination->m_log_type : std::string();
  AppendLogRow(file, LocalTime("%Y-%m-%d %H:%M:%S") + "\t[ERROR]\t" + Field(file.m_original_path) + "\t" +
                         Field(type) + "\t" + Field(errorText) + "\n");
}

void FTPQueue::ChooseLogFile(const std::string& folder, const std::string& logType) {
  // The first path chosen stays for the queue's life, even if later files name another folder or
  // type.
  if (!m_log_file_path.empty()) return;
  char name[512];
  std::snprintf(name, sizeof name, "upload-%s-%s.log", LocalTime("%y%m%d-%H%M").c_str(), logType.c_str());
  // The log type comes from the destination's script: only a plain name is used.
  std::string safe = name;
  // A slash would otherwise act as a folder separator: the type a/b ends the name in "-a-b.log".
  for (char& c : safe)
    if (c == '/') c = '-';
  m_log_file_path = PathUtils::AppendPathComponent(folder, safe);
}

// Stores the row first and looks for a place to write it second. An empty row adds nothing but
// still picks the log file and writes what is pending, which is how StartLog creates the file.
void FTPQueue::AppendLogRow(const FTPFile& file, std::string row) {
  {
    std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
    if (!row.empty()) m_pending_log_rows.push_back(std::move(row));
    if (m_log_type.empty() && file.m_destination) m_log_type = file.m_destination->m_log_type;
    const std::string folder = file.m_destination ? file.m_destination->m_log_path : std::string();
    // Without a log folder the rows stay in memory until GetLogPath, Shutdown or a later file with
    // a folder writes them.
    if (folder.empty()) return;
    ChooseLogFile(folder, file.m_destination->m_log_type);
  }
  WritePendingRows(false);
}

// Appends the pending rows to the log file. With holdLock false, the path is copied under the lock
// and the disk work runs without it, unless the caller holds the mutex itself. With true, the
// mutex is kept to the end, so no row can be added meanwhile.
bool FTPQueue::WritePendingRows(bool holdLock) {
  std::unique_lock<std::recursive_mutex> lock(FileTransferMutex());
  const std::string path = m_log_file_path;
  if (path.empty()) return false;
  if (!holdLock) lock.unlock();
  // Tested before fopen, since append mode creates the file and the header would then never be
  // written.
  const bool existed = DiskUtils::PathExists(path);
  std::FILE* out = nullptr;
  for (int attempt = 0; attempt < 3 && !out; ++attempt) out = std::fopen(path.c_str(), "a");
  // The rows have not been taken yet, so they stay pending for the next attempt.
  if (!out) return false;
  std::vector<std::string> rows;
  {
    std::lock_guard<std::recursive_mutex> take(FileTransferMutex());
    // Swapping takes all rows in one step under the lock, so two threads writing at once cannot
    // write the same row twice.
    rows.swap(m_pending_log_rows);
  }
  bool ok = true;
  if (!existed) ok = std::fputs(kLogHeader, out) >= 0;
  // The write comes before `&& ok`, so one failed row does not stop the following ones.
  for (const std::string& row : rows) ok = std::fputs(row.c_str(), out) >= 0 && ok;
  // Buffered output may fail as late as the close, so its result counts too.
  ok = std::fclose(out) == 0 && ok;
  if (!ok) SKLog("FileTransferQueue: could not write the upload log '%s'", path.c_str());
  return ok;
}

std::string FTPQueue::GetLogPath() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  // With no log file chosen yet, a temporary one is made and then kept, so later rows go there
  // even if their destination names a folder.
  if (m_log_file_path.empty()) {
    const std::string folder = TemporaryLogFolder();
    DiskUtils::CreateDirectoryPath(PathUtils::AddTrailingSlash(folder));
    m_log_file_path =
        PathUtils::AppendPathComponent(folder, "upload-" + LocalTime("%y%m%d-%H%M") + ".log");
  }
  // Keeps the mutex, so the file is up to date when the path is handed out.
  WritePendingRows(true);
  return m_log_file_path;
}

void FTPQueue::GetLogCounts(int& ok, int& skipped, int& errors) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  ok = m_log_counts[0];
  skipped = m_log_counts[1];
  errors = m_log_counts[2];
}

void FTPQueue::StartLog(const FTPFile& file) { AppendLogRow(file, std::string()); }

std::string FTPQueue::GetDisplayName() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  return m_display_name;
}

// ---- FTPTransferList ----

bool FTPQueue::IsChanged() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  return m_changed;
}

// Lists the files being sent first, then the others in queue order. A stopped queue returns two
// empty lists and leaves the changed flag as it was.
void FTPQueue::GetLists(std::vector<FTPTransferListItem>& active, std::vector<FTPTransferListItem>& done) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  active.clear();
  done.clear();
  if (m_terminating) return;
  for (const auto& item : m_items) {
    if (item->m_state != 3) continue;
    // A pending retry takes precedence over the stalled mark, since the item keeps result 2 until
    // it is reset.
    const char* suffix = item->m_retry_pending ? " [retrying...]" : item->m_result == 2 ? " [stalled]" : " [sending]";
    active.push_back({item->m_file.m_remote_name + suffix, item->m_id, item->m_state, 0});
  }
  for (const auto& item : m_items) {
    if (item->m_state < 3) {
      active.push_back({item->m_file.m_remote_name, item->m_id, item->m_state, 0});
    } else if (item->m_state == 4 && item->m_result != 0) {
      // Failures with result 3 remain in the active list, where they await a retry; other failures
      // go to the done list.
      FTPTransferListItem line{item->m_file.m_remote_name + " [error: " + item->m_error_text + "]", item->m_id,
                               item->m_state, item->m_result};
      (item->m_result == 3 ? active : done).push_back(line);
    } else if (item->m_state == 4) {
      done.push_back({item->m_file.m_remote_name + " [OK]", item->m_id, item->m_state, 0});
    }
  }
  // Cleared under the same lock that built the lists, so a change made by another thread cannot
  // slip between the two.
  m_changed = false;
}

void FTPQueue::MoveUp(uint32_t id) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  // Starts at 1 because the first item has no predecessor. An unknown id changes nothing.
  for (size_t n = 1; n < m_items.size(); ++n) {
    if (m_items[n]->m_id != id) continue;
    // Swaps the shared pointers, not the items, so references other code holds to an item stay
    // valid.
    std::swap(m_items[n], m_items[n - 1]);
    m_changed = true;
    return;
  }
}

void FTPQueue::MoveDown(uint32_t id) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  // Written as n + 1 < size, since size() - 1 would wrap around on an empty queue.
  for (size_t n = 0; n + 1 < m_items.size(); ++n) {
    if (m_items[n]->m_id != id) continue;
    std::swap(m_items[n], m_items[n + 1]);
    m_changed = true;
    return;
  }
}

bool FTPQueue::CanRemove(uint32_t id) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  for (const auto& item : m_items)
    if (item->m_id == id) return item->m_state != 3;
  // An id no longer in the queue cannot be removed.
  return false;
}

void FTPQueue::Remove(uint32_t id) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  for (auto it = m_items.begin(); it != m_items.end(); ++it) {
    if ((*it)->m_id != id) continue;
    // Checked again here, because an agent may have taken the file since CanRemove was asked.
    if ((*it)->m_state == 3) return;
    // Copied first: the erase may free the item.
    const uint32_t itemID = (*it)->m_file.m_item_id;
    m_items.erase(it);
    FileTransferQueue::SetItemTransferStatus(itemID, 0, 0.0);
    FileTransferQueue::ClearItemTransferStatus(itemID);
    m_changed = true;
    return;
  }
}

// ---- FTPQueueStatus ----

bool FTPQueue::HasFailed() {
  // Results 2 (stalled) and 3 can be retried; result 1, as set by AddFailedFile, does not count.
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  for (const auto& item : m_items)
    if (item->m_result == 2 || item->m_result == 3) return true;
  return false;
}

void FTPQueue::RetryFailed() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  bool any = false;
  bool anyStalled = false;
  for (const auto& item : m_items) {
    if (item->m_result != 2 && item->m_result != 3) continue;
    any = true;
    anyStalled = anyStalled || item->m_result == 2;
    // An item in state 3 is still in an agent's hands, so it is just marked. Resetting it here
    // would change its state and name in the middle of a transfer.
    if (item->m_state == 3)
      item->m_retry_pending = true;
    else
      ResetFileStateForRetry(*item);
  }
  // Runs after the loop, so the items are already marked when the agents are told to abort.
  if (anyStalled)
    for (auto& agent : m_agents)
      if (agent) agent->AbortIfStalled();
  if (any) {
    m_changed = true;
    FileTransferCondition().notify_all();
  }
}

double FTPQueue::GetOverallPercent() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  if (m_items.empty()) return 0.0;
  size_t finished = 0;
  // Counts whole files, failed ones included: one done out of four gives 25, however far the
  // others have got. The empty queue returned above, which avoids a division by zero.
  for (const auto& item : m_items) finished += item->m_state == 4 ? 1 : 0;
  const double percent = 100.0 * static_cast<double>(finished) / static_cast<double>(m_items.size());
  return percent > 100.0 ? 100.0 : percent;
}

// Waits until the threads have ended, whereas Stop just asks them to and returns.
void FTPQueue::Dispose() { Shutdown(); }
void FTPQueue::Stop() { Terminate(); }

// ---- FTPTransferStatus ----

int FTPQueue::GetAgentCount() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  // Drops to 0 after Shutdown.
  return (m_agents[0] ? 1 : 0) + (m_agents[1] ? 1 : 0);
}

double FTPQueue::GetAgentPercent(int index) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  if (index < 0 || index > 1 || !m_agents[index]) return 0.0;
  return m_agents[index]->GetPercent();
}

void FTPQueue::GetMessage(std::string& text) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  // A new agent message replaces the stored one, and the second agent wins if both have one. With
  // none, the previous text is returned again.
  for (auto& agent : m_agents)
    if (agent && agent->HasStatusMessage()) m_message = agent->TakeStatusMessage();
  text = m_message;
}

double FTPQueue::GetTotalRate() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  double rate = 0;
  for (auto& agent : m_agents)
    if (agent) rate += agent->GetRate();
  return rate;
}

bool FTPQueue::IsStalled() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  // Locks the mutex a second time, which works because it is recursive.
  if (IsComplete()) return false;
  bool stalled = false;
  // Goes on after the first stalled agent, so that CheckStalled runs for both.
  for (auto& agent : m_agents)
    if (agent && agent->CheckStalled()) stalled = true;
  return stalled;
}

void FTPQueue::ResetStallTimers() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  for (auto& agent : m_agents)
    if (agent) agent->ResetStallTimer();
}

// ---- Shutdown ----

void FTPQueue::Shutdown() {
  Terminate();
  std::unique_ptr<std::thread> preprocess;
  std::shared_ptr<FileTransferAgent> agents[2];
  {
    std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
    // A second call, such as the destructor's after Dispose, stops here.
    if (m_shut_down) return;
    m_shut_down = true;
    // Moved into locals under the lock, so that the waiting can happen outside it.
    preprocess = std::move(m_preprocess_thread);
    agents[0] = std::move(m_agents[0]);
    agents[1] = std::move(m_agents[1]);
  }
  // Joined without the mutex: the threads take it on their way out.
  if (preprocess && preprocess->joinable()) preprocess->join();
  for (auto& agent : agents)
    if (agent) agent->Stop();
  std::vector<std::shared_ptr<FTPFileState>> items;
  bool pendingRows = false;
  {
    std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
    items = m_items;
    pendingRows = !m_pending_log_rows.empty();
  }
  // Rows nobody asked for yet would go with the queue: they go to the log instead.
  if (pendingRows) GetLogPath();
  // Deletes the prepared copies last, once the preprocessing thread is joined and the agents were
  // stopped.
  for (const auto& item : items) {
    const std::string& path = item->m_file.m_local_path;
    if (!path.empty() && DiskUtils::PathExists(path)) FILEDeleteFile(path.c_str());
  }
}

// ---- Process-wide ----

namespace FileTransferQueue {

// Files share a queue when kind, host, port, user and agent count all match: kind 0, host h, port
// 21, user u and two agents give "0#h:21#u#2". An anonymous connection ignores the stored user.
string_key MakeQueueKey(const FTPConnectionInfo& connection, int agentCount) {
  const std::string user = connection.m_anonymous ? std::string("anonymous") : connection.m_user;
  std::string text = std::to_string(connection.m_kind) + "#" + connection.m_host + ":" + connection.m_port + "#" +
                     user + "#" + std::to_string(agentCount);
  return string_key(text);
}

std::shared_ptr<FTPQueue> CreateQueue(const string_key& key, int kind, int agentCount,
                                      const std::string& displayName) {
  std::shared_ptr<FileTransferAgentFactory> factory;
  if (kind == 1) {
    factory = TemplateFactory();
    if (!factory) factory = std::make_shared<RubyTemplateTransferAgentFactory>();
  } else {
    factory = std::make_shared<FTPTransferAgentFactory>();
  }
  auto queue = std::make_shared<FTPQueue>(key, displayName, agentCount, factory);
  // Coming from QueueFor, the opener runs with FileTransferMutex held and before the queue is
  // registered.
  if (gWindowOpener) gWindowOpener(queue);
  return queue;
}

namespace {

std::shared_ptr<FTPQueue> QueueFor(const FTPFile& file) {
  // Lookup and creation share one lock, so two threads cannot make two queues for the same key.
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  if (!file.m_destination) throw std::invalid_argument("An upload file needs a destination.");
  const FTPAsInfo& destination = *file.m_destination;
  int agents = 1;
  // With the setting off, one agent is used. With it on, 0 means the default of two and other
  // values are taken as they are; a 3 goes into the key as 3, though the queue creates two agents.
  if (GetApplicationSettings().uploadAllowConcurrentUploads)
    agents = destination.m_max_concurrent_uploads == 0 ? 2 : destination.m_max_concurrent_uploads;
  const string_key key = MakeQueueKey(destination.m_connection, agents);
  std::shared_ptr<FTPQueue> queue;
  auto found = Queues().find(key);
  if (found == Queues().end()) {
    queue = CreateQueue(key, destination.m_connection.m_kind, agents, destination.m_display_name);
    Queues()[key] = queue;
    // The log file (with its header) exists as soon as the queue does.
    queue->StartLog(file);
  } else {
    queue = found->second;
  }
  return queue;
}

}  // namespace

void QueueFile(const FTPFile& file) {
  // Held across both calls, so the queue cannot be terminated by another thread between being
  // found and receiving the file.
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  QueueFor(file)->AddFile(file);
  SetItemTransferStatus(file.m_item_id, 1, 0.0);
}

void QueueFailedFile(const FTPFile& file, const std::string& errorText) {
  // Takes no lock of its own, which lets the log row be written without the mutex.
  QueueFor(file)->AddFailedFile(file, errorText);
}

bool AnyTransfersPending() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  for (auto& entry : Queues())
    if (!entry.second->IsComplete()) return true;
  return false;
}

void TerminateAllQueues() {
  // Works on a copy, because each Dispose erases its queue from the registry. The copy also keeps
  // the queues alive, and the mutex is free while their threads are joined.
  std::vector<std::shared_ptr<FTPQueue>> queues = RegisteredQueues();
  for (auto& queue : queues) queue->Dispose();
}

std::shared_ptr<FTPQueue> FindQueue(const string_key& key) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  auto found = Queues().find(key);
  return found == Queues().end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<FTPQueue>> RegisteredQueues() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  std::vector<std::shared_ptr<FTPQueue>> out;
  for (auto& entry : Queues()) out.push_back(entry.second);
  return out;
}

// Applies to queues created from now on; with null they open no window.
void SetWindowOpener(WindowOpener opener) { gWindowOpener = opener; }
void SetTemplateAgentFactory(std::shared_ptr<FileTransferAgentFactory> factory) {
  // An empty pointer brings back the default factory for queues created later.
  TemplateFactory() = std::move(factory);
}

}  // namespace FileTransferQueue
