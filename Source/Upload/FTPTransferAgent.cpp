/*
 * Runs the worker thread of a transfer agent and the two kinds of upload, FTP and scripted
 * template. The thread claims a waiting item from its queue (state 2 becomes 3), calls the kind's
 * Transfer without the transfer mutex, then marks the item finished (state 4) or resets it for a
 * retry. Meanwhile other threads can read percent, rate and stall state through the same client,
 * or abort it. Agents, queue and readers share the transfer mutex and its condition, which wakes
 * idle threads. An agent must be fully built before StartThread and stopped before its derived
 * part is destroyed.
 */
#include "Upload/FTPTransferAgent.h"

#include <sys/time.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadSafeQueue.h"
#include "Settings/PreferencesApplication.h"
#include "Upload/FTPClient.h"
#include "Upload/FTPQueue.h"

namespace {

double WallClock() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1e6;
}

// One clock serves all agents, so replacing it shifts the rate and stall timing of every running
// transfer.
FileTransferAgent::Clock gClock = &WallClock;

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A transfer thread waits only at lock depth 1: a deeper wait would keep the
// recursive mutex held and stop every other thread.
thread_local int tLockDepth = 0;
struct DepthGuard {
  DepthGuard() { ++tLockDepth; }
  ~DepthGuard() { --tLockDepth; }
};

}  // namespace

// The mutex is made on first use and shared by all agents, whichever queue they belong to.
std::recursive_mutex& FileTransferDirectoryMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// ---- FileTransferAgent ----

FileTransferAgent::FileTransferAgent(FileTransferQueueAccessor* queue, FileTransferQueueLogger* logger)
    : m_queue(queue), m_logger(logger) {}

FileTransferAgent::~FileTransferAgent() {
  // The kinds stop the thread in their own destructors; this is the last guard.
  if (m_thread && m_thread->joinable()) {
    {
      std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
      // The flag is set under the mutex the thread holds while it tests the flag and begins to
      // wait. The notification therefore cannot fall between test and wait and be lost.
      m_terminated = true;
      FileTransferCondition().notify_all();
    }
    m_thread->join();
  }
}

void FileTransferAgent::StartThread() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  if (!m_thread) m_thread = std::make_unique<std::thread>([this] { TransferThreadBody(); });
}

void FileTransferAgent::SetClock(Clock clock) { gClock = clock ? clock : &WallClock; }
double FileTransferAgent::Now() { return gClock(); }

void FileTransferAgent::Terminate() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  // Comes before the early return, so a repeated Terminate still aborts the client.
  Abort();
  if (m_terminated) return;
  m_terminated = true;
  FileTransferCondition().notify_all();
}

void FileTransferAgent::Stop() {
  Terminate();
  std::unique_ptr<std::thread> thread;
  {
    std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
    // The thread is moved out under the mutex but joined after its release, because the worker
    // needs the mutex to notice the termination. A caller that holds the transfer mutex would
    // therefore wait forever. A second Stop finds no thread and returns.
    thread = std::move(m_thread);
  }
  if (thread && thread->joinable()) thread->join();
}

bool FileTransferAgent::IsTerminated() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  return m_terminated;
}

void FileTransferAgent::Abort() {
  if (auto client = GetClient()) client->set_abort(true);
}

void FileTransferAgent::AbortIfStalled() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  // Relies on the flag stored by the last CheckStalled call; it does not measure anything itself.
  if (m_stalled) Abort();
}

void FileTransferAgent::GetProgress(int64_t& total, int64_t& done) {
  // Both stay zero when there is no client, which the callers read as no progress known.
  total = done = 0;
  if (auto client = GetProgressClient()) client->get_progress(total, done);
}

void FileTransferAgent::ResetProgress() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  m_rate = 0;
  ResetTimers();
  ClearStatusItem();
  if (auto client = GetProgressClient()) client->reset_progress();
}

void FileTransferAgent::MarkStart() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  m_start_time = Now();
}

void FileTransferAgent::ResetTimers() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  m_start_time = 0;
  m_progress_time = 0;
  m_progress_bytes = 0;
  m_stalled = false;
}

void FileTransferAgent::SetStatusItem(uint32_t itemID) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  m_status_item = itemID;
}

void FileTransferAgent::ClearStatusItem() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  // Any negative value means that no item is shown, and GetPercent then publishes nothing.
  m_status_item = -1;
}

void FileTransferAgent::NotifyQueueEmpty() {
  if (auto client = GetClient()) client->notify_queue_empty();
}

bool FileTransferAgent::HasStatusMessage() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  auto client = GetProgressClient();
  return client && client->has_status_message();
}

std::string FileTransferAgent::TakeStatusMessage() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  auto client = GetProgressClient();
  return client ? client->take_status_message() : std::string();
}

// The caller must hold the transfer mutex, since the worker sets and clears m_current under it.
// State 3 is the one the worker gives an item when it claims it.
bool FileTransferAgent::CurrentIsSending() { return m_current && m_current->m_state == 3; }

double FileTransferAgent::GetPercent() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  if (!CurrentIsSending()) return 0.0;
  int64_t total = 0, done = 0;
  GetProgress(total, done);
  // A total of 0 gives 0 percent instead of a division by zero, and 300 of 400 bytes give 75. The
  // cap holds the value at 100 should the client count more bytes than the total.
  double percent = total == 0 ? 0.0 : std::min(100.0, 100.0 * static_cast<double>(done) / static_cast<double>(total));
  // Reading the percentage also publishes it, so the item's shown progress advances as often as
  // this is called.
  if (m_status_item >= 0) FileTransferQueue::SetItemTransferStatus(static_cast<uint32_t>(m_status_item), 2, percent);
  return percent;
}

double FileTransferAgent::GetRate() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  // Between files the last computed rate is returned, until ResetProgress sets it to zero.
  if (!CurrentIsSending()) return m_rate;
  int64_t total = 0, done = 0;
  GetProgress(total, done);
  if (done != 0 && total != 0 && done != total) {
    if (m_start_time == 0) MarkStart();
    const double elapsed = Now() - m_start_time;
    // The first second is left out because a tiny divisor would give wild rates. The result is in
    // units of 1024 bytes per second: 2048000 bytes after 10 seconds give 200.
    if (elapsed > 1.0) m_rate = static_cast<double>(done) / elapsed / 1024.0;
  }
  return m_rate;
}

// Compares the byte count with the one remembered from an earlier call, so it has to be called
// repeatedly to detect anything. The first call after a reset just records a sample.
bool FileTransferAgent::CheckStalled() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  if (!CurrentIsSending()) return false;
  // A setting below 15 seconds is raised to 15.
  const double timeout = std::max(15, GetApplicationSettings().uploadStallWarningTimeout);
  int64_t total = 0, done = 0;
  GetProgress(total, done);
  bool stalled = false;
  if (total != 0) {
    const double now = Now();
    if (done == m_progress_bytes && m_progress_time != 0) {
      // Once all bytes are out, the server may still need time to answer, so the limit is at least
      // 90 seconds. With a timeout of 30, a file stuck at half is stalled after 30 seconds, a
      // fully sent one after 90.
      const double threshold = done >= total && timeout < 90 ? 90.0 : timeout;
      stalled = now - m_progress_time > threshold;
    } else {
      // Bytes have moved, or there is no sample yet: the waiting interval starts again from now.
      m_progress_time = now;
      m_progress_bytes = done;
    }
  }
  if (stalled != m_stalled) {
    // Result 2 marks the running item as stalled and 0 takes the mark back. This happens on a
    // change of state, so the list is not flagged as changed at each check.
    m_current->m_result = stalled ? 2 : 0;
    m_queue->SetChanged(true);
    m_stalled = stalled;
  }
  return stalled;
}

void FileTransferAgent::ResetStallTimer() {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  // Zero means no sample, so the next check starts a new interval and also lifts a stall mark that
  // is set.
  m_progress_time = 0;
}

void FileTransferAgent::SetStatusText(const std::string& text) { m_queue->SetMessage(text); }

int64_t FileTransferAgent::GetBytesDone() {
  int64_t total = 0, done = 0;
  GetProgress(total, done);
  return done;
}

// Loops until the agent or its queue terminates. Each pass claims at most one item, and an empty
// pass either tells the client that the queue ran dry or waits for a notification.
void FileTransferAgent::TransferThreadBody() {
  AppUtils::LowerThreadPriority();
  bool idleNotice = false;
  for (;;) {
    std::shared_ptr<FTPFileState> item;
    {
      std::unique_lock<std::recursive_mutex> lock(FileTransferMutex());
      DepthGuard depth;
      if (m_terminated || m_queue->IsTerminating()) break;
      for (auto it = m_queue->ItemsBegin(); it != m_queue->ItemsEnd(); ++it) {
        if ((*it)->m_state != 2) continue;
        item = *it;
        // Claiming under the mutex keeps two agents of one queue from sending the same item.
        item->m_state = 3;
        m_queue->SetChanged(true);
        ResetProgress();
        FileTransferQueue::SetItemTransferStatus(item->m_file.m_item_id, 2, 0.0);
        break;
      }
      if (!item && !m_terminated && !m_queue->IsTerminating() && !idleNotice) {
        assert(tLockDepth == 1);
        FileTransferCondition().wait(lock);
        // Waking proves nothing about new work, so the termination flags and the items are
        // examined again from the start.
        continue;
      }
    }
    if (!item) {
      if (idleNotice) {
        try {
          // Runs without the mutex, once after a run of items with at least one success. Clearing
          // the flag afterwards lets the next empty pass wait.
          NotifyQueueEmpty();
        } catch (...) {
        }
        idleNotice = false;
      }
      continue;
    }
    bool ok = false;
    if (!IsTerminated() && !m_queue->IsTerminating()) {
      {
        std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
        // From here until the reset below, percent, rate and stall checks see this item.
        m_current = item;
      }
      try {
        ok = Transfer(item->m_file, item->m_retry_count >= 1, item->m_error_text);
      } catch (const std::exception& e) {
        SKLog("QueueTransferWorker thread: %s %s", e.what(), item->m_error_text.c_str());
        ok = false;
      } catch (...) {
        SKLog("QueueTransferWorker thread, unknown exception: %s", item->m_error_text.c_str());
        ok = false;
      }
      std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
      m_current.reset();
    } else {
      // Termination came between the claim and the transfer; the item is finished as failed below,
      // with this text.
      item->m_error_text = "Terminating...";
    }
    bool deleteFile = false;
    bool logError = false;
    {
      std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
      // A retry was asked for while the item was being handled. The outcome is dropped: no error
      // is logged here, and the prepared file is kept because the next attempt needs it.
      if (item->m_retry_pending) {
        ResetFileStateForRetry(*item);
        m_queue->SetChanged(true);
      } else {
        item->m_result = ok ? 0 : 3;
        if (ok) idleNotice = true;
        item->m_state = 4;
        m_queue->SetChanged(true);
        FileTransferQueue::SetItemTransferStatus(item->m_file.m_item_id, ok ? 3 : 4, 100.0);
        deleteFile = ok;
        logError = !ok;
      }
      FileTransferCondition().notify_all();
    }
    // Logging and deleting touch the disk, so they wait until the mutex is free. The local shared
    // pointer keeps the item alive even if the queue has removed it by now. Success needs no row
    // here, since Transfer has already logged it as sent or skipped.
    if (logError) m_logger->LogError(item->m_file, item->m_error_text);
    if (deleteFile) FILEDeleteFile(item->m_file.m_local_path.c_str());
  }
  m_queue->SetMessage("Terminated.");
}

// ---- FTPTransferAgent ----

FTPTransferAgent::FTPTransferAgent(FileTransferQueueAccessor* queue, FileTransferQueueLogger* logger,
                                   std::shared_ptr<FTPClient> client)
    : FileTransferAgent(queue, logger), m_client(std::move(client)) {}

FTPTransferAgent::~FTPTransferAgent() {
  // The thread calls the virtual Transfer and uses m_client, so it must have ended before this
  // part of the object goes away.
  Stop();
  try {
    m_client->close();
  } catch (...) {
  }
}

std::shared_ptr<FileTransferClient> FTPTransferAgent::GetClient() { return m_client; }
std::shared_ptr<FileTransferClient> FTPTransferAgent::GetProgressClient() { return m_client; }

// Puts a letter before the last dot: "photo.jpg" gives "photoA.jpg" for attempt 0 and "photoZ.jpg"
// for 25, and "photo" gives "photoA". Outside that range the result is empty, which callers take
// as running out of names.
std::string FTPTransferAgent::LetteredName(const std::string& base, int attempt) {
  if (attempt < 0 || attempt > 25) return std::string();
  const char letter = static_cast<char>('A' + attempt);
  const size_t dot = base.rfind('.');
  if (dot == std::string::npos) return base + letter;
  return base.substr(0, dot) + letter + base.substr(dot);
}

void FTPTransferAgent::Connect(const FTPConnectionInfo& connection) {
  // After a login without a usable home folder there is no known place to return to. Such a
  // connection is closed, so the next file starts in the server's initial folder again.
  if (m_home_folder == kBogusHomeFolder) m_client->close();
  if (m_client->is_connected()) {
    try {
      // Tests whether an open connection still answers; if it does, the login is reused for this
      // file, otherwise a new one follows below.
      m_client->noop();
      return;
    } catch (const FTPError&) {
      m_client->close();
    }
  }
  char* end = nullptr;
  const long port = std::strtol(connection.m_port.c_str(), &end, 10);
  // The whole text must be a number: "21" passes, while "21a", "0" and "65536" are refused.
  if (connection.m_port.empty() || *end != '\0' || port <= 0 || port > 65535)
    throw FTPError("The server's port is not a number.");
  m_client->open(connection.m_host, static_cast<int>(port));
  const std::string user = connection.m_anonymous ? std::string("anonymous") : connection.m_user;
  const std::string password = connection.GetPassword();
  m_client->login(user.c_str(), password.c_str());
  try {
    m_home_folder = m_client->pwd();
    if (!m_client->cwd(m_home_folder)) m_home_folder = kBogusHomeFolder;
  } catch (const FTPError&) {
    m_home_folder = kBogusHomeFolder;
  }
}

void FTPTransferAgent::BuildDestination(const std::string& folder) {
  // The connection may still be in the previous file's folder, so a relative path has to be
  // resolved from the home folder again.
  if (m_home_folder != kBogusHomeFolder && !m_client->cwd(m_home_folder))
    throw FTPError("Failed setting working directory to initial FTP home directory.");
  if (folder.empty() || m_client->cwd(folder)) return;
  size_t start = 0;
  // Used when the folder cannot be entered in one step. For "a/b" it makes and enters "a", then
  // "b" inside it; empty parts from doubled slashes are skipped. Failure to enter a part decides,
  // not failure to make it.
  while (start <= folder.size()) {
    size_t slash = folder.find('/', start);
    if (slash == std::string::npos) slash = folder.size();
    const std::string component = folder.substr(start, slash - start);
    start = slash + 1;
    if (component.empty()) continue;
    try {
      m_client->mkd(component);
    } catch (const FTPError&) {
      // The folder may exist already.
    }
    if (!m_client->cwd(component)) throw FTPError("Failed to create directory on server.");
  }
}

bool FTPTransferAgent::IsDropBox() {
  char name[64];
  std::snprintf(name, sizeof name, "__temp_%ld", static_cast<long>(std::time(nullptr)));
  try {
    // Removes a leftover of the same name, which would make the mkd below fail and the server pass
    // for a drop box.
    m_client->rmd(name);
  } catch (const FTPError&) {
  }
  try {
    m_client->mkd(name);
  } catch (const FTPError&) {
    // Any refusal to make a folder counts as a drop box.
    return true;
  }
  try {
    m_client->rmd(name);
  } catch (const FTPError&) {
  }
  return false;
}

// Finds a free name by trying letters in turn. If "photo.jpg" and "photoA.jpg" exist, style 1
// sends the new file as "photoB.jpg", while style 2 renames the existing file to "photoB.jpg" and
// keeps "photo.jpg" for the new one. Style 3 leaves by exception, which Transfer counts as
// success.
void FTPTransferAgent::ResolveExisting(FTPFile& file, uint32_t style) {
  const std::string base = file.m_remote_name;
  std::string candidate = base;
  for (int attempt = 0;; ++attempt) {
    if (!m_client->remote_exists(candidate)) return;
    if (style == 3) throw SkipFileException();
    candidate = LetteredName(base, attempt);
    if (candidate.empty()) throw FTPError("Failed all attempts to rename file.");
    if (m_client->remote_exists(candidate)) continue;
    if (style == 2) {
      if (m_client->rename(base, candidate)) return;
      // A drop box cannot rename: the send letters the name itself.
      if (IsDropBox()) return;
      // Sending under base now would overwrite the file the user keeps: the new
      // file takes the free lettered name instead.
    }
    file.m_remote_name = candidate;
    return;
  }
}

void FTPTransferAgent::Send(FTPFile& file) {
  const std::string base = file.m_remote_name;
  int attempts = 0;
  bool tested = false;
  bool dropBox = false;
  for (;;) {
    SetStatusItem(file.m_item_id);
    try {
      m_client->put_binary_file(file.m_local_path, file.m_remote_name);
    } catch (const FTPPermError&) {
      // The probe costs several commands, so it runs once per file, at the first refusal.
      if (!tested) {
        tested = true;
        dropBox = IsDropBox();
      }
      if (!dropBox) {
        ResetTimers();
        ClearStatusItem();
        throw;
      }
      // In a drop box a refusal is treated as a name already taken. After the plain name, the
      // letters A to Z are tried; then the original name is restored and the file fails.
      file.m_remote_name = LetteredName(base, attempts++);
      if (file.m_remote_name.empty()) {
        file.m_remote_name = base;
        ResetTimers();
        ClearStatusItem();
        throw FTPError("Failed all attempts to rename file for dropbox transfer.");
      }
      continue;
    } catch (...) {
      ResetTimers();
      ClearStatusItem();
      throw;
    }
    std::string folder = Trim(file.m_remote_folder);
    std::string remotePath = folder.empty() ? file.m_remote_name : PathUtils::AppendPathComponent(folder, file.m_remote_name);
    for (char& c : remotePath)
      if (c == '\\') c = '/';
    // The byte count must be read before Transfer calls ResetProgress, which resets the client's
    // counters.
    m_logger->LogOK(file, remotePath, GetBytesDone());
    ResetTimers();
    ClearStatusItem();
    return;
  }
}

// Returns true for a sent or skipped file, and the worker then deletes the prepared copy.
// Otherwise it returns false with the reason in errorText. Exceptions from the steps end here, so
// one bad file does not stop the thread.
bool FTPTransferAgent::Transfer(FTPFile& file, bool isRetry, std::string& errorText) {
  bool result = false;
  try {
    // The last reply is appended to error texts, so one left from an earlier file must not linger.
    m_client->clear_reply();
    {
      std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
      if (m_terminated) throw FTPError("Terminating...");
      // The termination test and the clearing of the abort flag share one hold of the mutex.
      // Otherwise a Terminate arriving between them would have its abort wiped out, and the
      // transfer would run on.
      m_client->set_abort(false);
    }
    if (!file.m_destination) throw FTPError("The file has no destination.");
    const FTPConnectionInfo& connection = file.m_destination->m_connection;
    SetStatusText(std::string());
    ResetTimers();
    m_client->set_passive(connection.m_passive);
    SetStatusText("Connecting to " + connection.m_host + "...");
    Connect(connection);
    SetStatusText("Building destination path...");
    {
      std::lock_guard<std::recursive_mutex> directory(FileTransferDirectoryMutex());
      BuildDestination(Trim(file.m_remote_folder));
    }
    uint32_t style = file.m_if_exists_style;
    // A failed attempt may have left part of the file under this name. Skipping would take that
    // remnant for a finished file, so a retry sends under a new name.
    if (style == 3 && isRetry) style = 1;
    if (style != 0) ResolveExisting(file, style);
    SetStatusText("Transferring: " + file.m_remote_name);
    Send(file);
    SetStatusText("Transferred: " + file.m_remote_name);
    result = true;
  } catch (const SkipFileException&) {
    m_logger->LogSkipped(file);
    result = true;
  } catch (const FTPError& e) {
    errorText = e.message() + " " + m_client->last_reply();
    // Closing makes the next file log in afresh instead of continuing on a connection in an
    // unknown state.
    m_client->close();
  } catch (...) {
    errorText = "Unexpected exception. " + m_client->last_reply();
    m_client->close();
  }
  ResetProgress();
  return result;
}

// ---- Factories ----

std::shared_ptr<FileTransferAgent> FTPTransferAgentFactory::Create(FileTransferQueueAccessor* queue,
                                                                   FileTransferQueueLogger* logger) {
  std::shared_ptr<FTPClient> client = m_maker ? m_maker() : std::make_shared<FTPClient>();
  auto agent = std::make_shared<FTPTransferAgent>(queue, logger, client);
  // Started here and not in a constructor, because the thread calls the virtual Transfer, which
  // needs the complete object.
  agent->StartThread();
  return agent;
}

// ---- RubyTemplateTransferAgent ----

namespace {

// Stands in for the scripted client while no scripting bridge supplies one.
class MissingTemplateClient : public RubyTemplateUploadClient {
 public:
  void close() override {}
  void set_abort(bool) override {}
  void reset_progress() override {}
  // With a total of 0, percent stays at 0 and the stall check never reports a stall.
  void get_progress(int64_t& total, int64_t& done) override { total = done = 0; }
  void notify_queue_empty() override {}
  bool has_status_message() override { return false; }
  std::string take_status_message() override { return std::string(); }
  void set_destination_path(const std::string&, const std::string&) override {}
  std::string upload_file(const std::string&, const std::string&, bool, const std::string&, uint32_t) override {
    // Transfer catches this and fails the item with this text, so the user sees why nothing was
    // sent.
    throw RubyException("Template uploads are not available in this build.");
  }
};

}  // namespace

RubyTemplateTransferAgent::RubyTemplateTransferAgent(FileTransferQueueAccessor* queue, FileTransferQueueLogger* logger,
                                                     std::shared_ptr<RubyTemplateUploadClient> client)
    : FileTransferAgent(queue, logger), m_client(std::move(client)) {}

RubyTemplateTransferAgent::~RubyTemplateTransferAgent() {
  // Joins the worker while m_client and the overridden Transfer still exist.
  Stop();
  try {
    m_client->close();
  } catch (...) {
  }
}

std::shared_ptr<FileTransferClient> RubyTemplateTransferAgent::GetClient() { return m_client; }
std::shared_ptr<FileTransferClient> RubyTemplateTransferAgent::GetProgressClient() { return m_client; }

bool RubyTemplateTransferAgent::Transfer(FTPFile& file, bool isRetry, std::string& errorText) {
  bool result = false;
  try {
    {
      std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
      if (m_terminated) throw RubyException("Terminating...");
      // Cleared under the same hold of the mutex as the test above, so that an abort from
      // Terminate is not lost.
      m_client->set_abort(false);
    }
    SetStatusText(std::string());
    ResetTimers();
    SetStatusItem(file.m_item_id);
    m_client->set_destination_path(file.m_remote_folder, file.m_local_path);
    std::shared_ptr<FTPAsInfo> destination = file.m_destination;
    const std::string remote = m_client->upload_file(file.m_local_path, file.m_remote_name, isRetry,
                                                     destination ? destination->m_spec_marshal : std::string(),
                                                     file.m_item_id);
    m_logger->LogOK(file, remote, GetBytesDone());
    result = true;
  } catch (const RubyException& e) {
    errorText = e.what();
    // The script has no separate exception for a skip: a marker within the error text turns the
    // failure into a logged skip and a success.
    if (errorText.find("***SKIPPED***") != std::string::npos) {
      m_logger->LogSkipped(file);
      result = true;
    }
  } catch (...) {
    errorText = "Unexpected exception.";
  }
  // Sent and skipped files leave the client open for the next one; a failure closes it.
  if (!result) m_client->close();
  ResetProgress();
  return result;
}

std::shared_ptr<FileTransferAgent> RubyTemplateTransferAgentFactory::Create(FileTransferQueueAccessor* queue,
                                                                            FileTransferQueueLogger* logger) {
  std::shared_ptr<RubyTemplateUploadClient> client = m_maker ? m_maker() : nullptr;
  // Covers both a missing maker and a maker that returns null, so the agent always has a client to
  // call.
  if (!client) client = std::make_shared<MissingTemplateClient>();
  auto agent = std::make_shared<RubyTemplateTransferAgent>(queue, logger, client);
  agent->StartThread();
  return agent;
}
