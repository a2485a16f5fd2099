// The upload queues: one queue (FTPQueue) per destination (kind, server, port, user
// and the number of parallel transfers), kept in a process-wide registry. A queue
// owns one preprocessing thread and one or two transfer agents, keeps each file's
// state for its window, writes the destination's upload log and publishes the
// browser items' transfer status.
//
// Threads: every field is guarded by the one transfer mutex (FileTransferMutex);
// the functions take it themselves and may be called from any thread. Log files are
// written without it, except by GetLogPath.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/StringKey.h"
#include "Upload/FTPTransferInterfaces.h"

// What the queue window reads and asks of its queue.
class FTPQueueWindowSource : public FTPTransferList, public FTPQueueStatus, public FTPTransferStatus {
 public:
  // The path of the upload log; writes the rows still pending.
  virtual std::string GetLogPath() = 0;
  virtual std::string GetDisplayName() = 0;
  virtual bool IsTerminating() = 0;
};

class FTPQueue : public FileTransferQueueAccessor,
                          public FileTransferQueueLogger,
                          public FTPQueueWindowSource,
                          public std::enable_shared_from_this<FTPQueue> {
 public:
  FTPQueue(const string_key& key, const std::string& displayName, int agentCount,
                    std::shared_ptr<FileTransferAgentFactory> factory);
  ~FTPQueue() override;
  FTPQueue(const FTPQueue&) = delete;
  FTPQueue& operator=(const FTPQueue&) = delete;

  // ---- FileTransferQueueAccessor ----
  void Terminate() override;
  bool IsTerminating() override;
  void SetMessage(const std::string& text) override;
  void SetChanged(bool changed) override;
  std::vector<std::shared_ptr<FTPFileState>>::iterator ItemsBegin() override;
  std::vector<std::shared_ptr<FTPFileState>>::iterator ItemsEnd() override;
  bool IsComplete() override;
  void AddFile(const FTPFile& file) override;
  // Appends a finished, failed item (result 1) and logs its [ERROR] row.
  void AddFailedFile(const FTPFile& file, const std::string& errorText);

  // ---- FileTransferQueueLogger ----
  void LogOK(const FTPFile& file, const std::string& remotePath, int64_t size) override;
  void LogSkipped(const FTPFile& file) override;
  void LogError(const FTPFile& file, const std::string& errorText) override;

  // ---- FTPTransferList ----
  bool IsChanged() override;
  void GetLists(std::vector<FTPTransferListItem>& active, std::vector<FTPTransferListItem>& done) override;
  void MoveUp(uint32_t id) override;
  void MoveDown(uint32_t id) override;
  bool CanRemove(uint32_t id) override;
  void Remove(uint32_t id) override;

  // ---- FTPQueueStatus ----
  bool HasFailed() override;
  void RetryFailed() override;
  double GetOverallPercent() override;
  void Dispose() override;
  void Stop() override;

  // ---- FTPTransferStatus ----
  int GetAgentCount() override;
  double GetAgentPercent(int index) override;
  void GetMessage(std::string& text) override;
  double GetTotalRate() override;
  bool IsStalled() override;
  void ResetStallTimers() override;

  // ---- Own ----
  std::string GetLogPath() override;
  std::string GetDisplayName() override;
  // Terminates, joins the preprocessing thread, stops every agent and deletes the
  // prepared files that remain. Rows still pending go to the temporary log.
  virtual void Shutdown();
  const string_key& GetKey() const { return m_key; }
  // Creates the log file with its header when the destination has a log folder.
  void StartLog(const FTPFile& file);
  // The rows logged so far: [OK], [SKIPPED], [ERROR].
  void GetLogCounts(int& ok, int& skipped, int& errors);
  // The agent in a slot (tests); null when empty.
  std::shared_ptr<FileTransferAgent> GetAgent(int index);

 private:
  void AppendLogRow(const FTPFile& file, std::string row);
  // Writes every pending row to m_log_file_path; false (rows kept) when it cannot open.
  bool WritePendingRows(bool holdLock);
  void ChooseLogFile(const std::string& folder, const std::string& logType);

  string_key m_key;
  bool m_terminating = false;
  bool m_shut_down = false;
  std::unique_ptr<std::thread> m_preprocess_thread;
  std::vector<std::shared_ptr<FTPFileState>> m_items;
  bool m_changed = false;
  std::string m_message;
  std::string m_display_name;
  std::vector<std::string> m_pending_log_rows;
  std::string m_log_file_path;
  int m_log_counts[3] = {0, 0, 0};
  std::string m_log_type;  // of the first logged file, for the temporary log's name
  std::shared_ptr<FileTransferAgentFactory> m_factory;
  std::shared_ptr<FileTransferAgent> m_agents[2];

};

// The retry reset shared by the queue and the transfer threads (transfer mutex held).
void ResetFileStateForRetry(FTPFileState& item);

// The process-wide functions (the transfer-status map's are in FTPTransferInterfaces.h).
namespace FileTransferQueue {
// Queues one prepared file into the queue of its destination, made on first use.
void QueueFile(const FTPFile& file);
// Queues a file that failed before it could be sent: finished, result 1, the error
// text shown and logged, the failed mark.
void QueueFailedFile(const FTPFile& file, const std::string& errorText);
// "%d#%s:%s#%s#%d": kind, host, port, user ("anonymous" when anonymous), agent count.
string_key MakeQueueKey(const FTPConnectionInfo& connection, int agentCount);
std::shared_ptr<FTPQueue> CreateQueue(const string_key& key, int kind, int agentCount,
                                      const std::string& displayName);
// True as soon as one registered queue is not complete.
bool AnyTransfersPending();
// Shuts every registered queue down (joins all their threads).
void TerminateAllQueues();
// The registered queue under the key, or null.
std::shared_ptr<FTPQueue> FindQueue(const string_key& key);
std::vector<std::shared_ptr<FTPQueue>> RegisteredQueues();

// Opens a new queue's window (main thread); null: no window (headless).
using WindowOpener = void (*)(const std::shared_ptr<FTPQueue>& queue);
void SetWindowOpener(WindowOpener opener);
// Makes the agents of kind 1 (scripted templates); null: agents that refuse.
void SetTemplateAgentFactory(std::shared_ptr<FileTransferAgentFactory> factory);
}  // namespace FileTransferQueue
