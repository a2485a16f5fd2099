// Where the upload queue, its agents, its preprocessing thread, its window and the
// protocol clients meet: the one transfer mutex and condition, the queued-file
// record, the window's list lines, the interfaces of the queue object, and the
// process-wide transfer status of browser items that the grid draws.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Browser/FileTransferQueueSeam.h"
#include "Upload/FTPStructs.h"
#include "Upload/FTPTransferClient.h"

// Guards the queue registry, every queue, item and agent, and the status map.
std::recursive_mutex& FileTransferMutex();
// Notified (always to all waiters) when queued work changes.
std::condition_variable_any& FileTransferCondition();

// One queued file.
struct FTPFileState {
  explicit FTPFileState(const FTPFile& file);

  uint32_t m_id;       // unique per process, from 1
  int m_state = 0;     // 0 new, 1 preprocessing, 2 ready, 3 sending, 4 finished
  int m_result = 0;    // 0 no error, 1 preprocessing failed, 2 stalled, 3 transfer failed
  std::string m_error_text;
  bool m_retry_pending = false;
  int m_retry_count = 0;
  FTPFile m_file;
  std::string m_saved_remote_name;
};

// One line of the queue window's lists.
struct FTPTransferListItem {
  std::string text;
  uint32_t m_id = 0;
  int m_state = 0;
  int m_result = 0;  // for finished items; not 0: the file failed
};

class FileTransferAgent;

class FileTransferQueueAccessor {
 public:
  virtual ~FileTransferQueueAccessor() = default;
  virtual void Terminate() = 0;
  virtual bool IsTerminating() = 0;
  virtual void SetMessage(const std::string& text) = 0;
  virtual void SetChanged(bool changed) = 0;
  // Walked while holding the transfer mutex.
  virtual std::vector<std::shared_ptr<FTPFileState>>::iterator ItemsBegin() = 0;
  virtual std::vector<std::shared_ptr<FTPFileState>>::iterator ItemsEnd() = 0;
  virtual bool IsComplete() = 0;
  virtual void AddFile(const FTPFile& file) = 0;
};

class FileTransferQueueLogger {
 public:
  virtual ~FileTransferQueueLogger() = default;
  virtual void LogOK(const FTPFile& file, const std::string& remotePath, int64_t size) = 0;
  virtual void LogSkipped(const FTPFile& file) = 0;
  virtual void LogError(const FTPFile& file, const std::string& errorText) = 0;
};

class FTPTransferList {
 public:
  virtual ~FTPTransferList() = default;
  virtual bool IsChanged() = 0;
  virtual void GetLists(std::vector<FTPTransferListItem>& active, std::vector<FTPTransferListItem>& done) = 0;
  virtual void MoveUp(uint32_t id) = 0;
  virtual void MoveDown(uint32_t id) = 0;
  virtual bool CanRemove(uint32_t id) = 0;
  virtual void Remove(uint32_t id) = 0;
};

class FTPQueueStatus {
 public:
  virtual ~FTPQueueStatus() = default;
  virtual bool HasFailed() = 0;
  virtual void RetryFailed() = 0;
  virtual double GetOverallPercent() = 0;
  virtual bool IsComplete() = 0;
  virtual void Dispose() = 0;
  virtual void Stop() = 0;
};

class FTPTransferStatus {
 public:
  virtual ~FTPTransferStatus() = default;
  virtual int GetAgentCount() = 0;
  virtual double GetAgentPercent(int index) = 0;
  virtual void GetMessage(std::string& text) = 0;
  virtual double GetTotalRate() = 0;  // kilobytes per second
  virtual bool IsStalled() = 0;
  virtual void ResetStallTimers() = 0;
};

class FileTransferAgentFactory {
 public:
  virtual ~FileTransferAgentFactory() = default;
  virtual std::shared_ptr<FileTransferAgent> Create(FileTransferQueueAccessor* queue,
                                                    FileTransferQueueLogger* logger) = 0;
};

// One item's transfer status as the map keeps it.
struct FileTransferItemStatus {
  int state = 0;          // 0 none, 1 queued, 2 sending, 3 sent, 4 failed
  double percent = 0.0;   // 0 to 100
};

namespace FileTransferQueue {
// Any thread, under the transfer mutex.
void SetItemTransferStatus(uint32_t itemID, int state, double percent);
FileTransferItemStatus GetItemStatus(uint32_t itemID);
void ClearItemTransferStatus(uint32_t itemID);
// Hands over the items set since the last call, each once, and empties the set.
void TakeChangedItems(std::set<uint32_t>& out);

// Puts the map behind the grid's upload marks, the application timer's redraws and
// the items' clearing of their marks. Main thread, at start-up.
void InstallTransferStatus();
}  // namespace FileTransferQueue
