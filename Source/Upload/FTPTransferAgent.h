// The transfer agents of an upload queue: each owns one protocol client and one
// transfer thread that takes the queue's next ready file, sends it and records the
// outcome. FTPTransferAgent speaks FTP (remote folders, name clashes, drop boxes);
// RubyTemplateTransferAgent hands each file to a scripted upload client. The agents
// also measure progress, rate and stalls for the queue window.
//
// Threads: the agent's fields are guarded by the transfer mutex; only the agent's
// own thread calls Transfer and the client's protocol operations.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Upload/FTPTransferInterfaces.h"

class FTPClient;

// Thrown by the FTP agent to skip a file that exists on the server.
class SkipFileException {};

class FileTransferAgent {
 public:
  FileTransferAgent(FileTransferQueueAccessor* queue, FileTransferQueueLogger* logger);
  virtual ~FileTransferAgent();
  FileTransferAgent(const FileTransferAgent&) = delete;
  FileTransferAgent& operator=(const FileTransferAgent&) = delete;

  virtual void Terminate();
  // Terminates and joins the transfer thread.
  virtual void Stop();
  virtual bool IsTerminated();
  virtual bool Transfer(FTPFile& file, bool isRetry, std::string& errorText) = 0;
  virtual void Abort();
  virtual void AbortIfStalled();
  virtual void GetProgress(int64_t& total, int64_t& done);
  virtual void ResetProgress();
  virtual void MarkStart();
  virtual void ResetTimers();
  virtual void SetStatusItem(uint32_t itemID);
  virtual void ClearStatusItem();
  virtual void NotifyQueueEmpty();
  virtual bool HasStatusMessage();
  virtual std::string TakeStatusMessage();
  virtual double GetPercent();
  virtual double GetRate();
  virtual bool CheckStalled();
  virtual void ResetStallTimer();
  virtual std::shared_ptr<FileTransferClient> GetClient() = 0;
  virtual std::shared_ptr<FileTransferClient> GetProgressClient() = 0;
  virtual void SetStatusText(const std::string& text);
  virtual int64_t GetBytesDone();

  // Starts the transfer thread; the factories call it once the agent is complete.
  void StartThread();
  // Wall-clock seconds that "now" means for rates and stalls (replaceable by tests).
  using Clock = double (*)();
  static void SetClock(Clock clock);
  static double Now();

 protected:
  void TransferThreadBody();
  bool CurrentIsSending();

  FileTransferQueueAccessor* m_queue;
  FileTransferQueueLogger* m_logger;
  bool m_terminated = false;
  std::unique_ptr<std::thread> m_thread;
  double m_start_time = 0;
  double m_rate = 0;
  double m_progress_time = 0;
  int64_t m_progress_bytes = 0;
  bool m_stalled = false;
  int64_t m_status_item = -1;
  std::shared_ptr<FTPFileState> m_current;
};

class FTPTransferAgent : public FileTransferAgent {
 public:
  // The marker home folder: the next file starts with a fresh connection.
  static constexpr char kBogusHomeFolder[] = "/../.bogus_ftp_homedir";

  FTPTransferAgent(FileTransferQueueAccessor* queue, FileTransferQueueLogger* logger,
                   std::shared_ptr<FTPClient> client);
  ~FTPTransferAgent() override;

  bool Transfer(FTPFile& file, bool isRetry, std::string& errorText) override;
  std::shared_ptr<FileTransferClient> GetClient() override;
  std::shared_ptr<FileTransferClient> GetProgressClient() override;
  std::shared_ptr<FTPClient> GetFTPClient() { return m_client; }

  // Attempt n (0 to 25) inserts the letter A + n before the last "."; "" past Z.
  static std::string LetteredName(const std::string& base, int attempt);

 private:
  void Connect(const FTPConnectionInfo& connection);
  void BuildDestination(const std::string& folder);
  void ResolveExisting(FTPFile& file, uint32_t style);
  bool IsDropBox();
  void Send(FTPFile& file);

  std::shared_ptr<FTPClient> m_client;
  std::string m_home_folder;
};

class FTPTransferAgentFactory : public FileTransferAgentFactory {
 public:
  // Makes the clients the agents get; null: plain FTP clients (tests may hand in
  // clients with a shorter reply time-out).
  using ClientMaker = std::shared_ptr<FTPClient> (*)();
  explicit FTPTransferAgentFactory(ClientMaker maker = nullptr) : m_maker(maker) {}
  std::shared_ptr<FileTransferAgent> Create(FileTransferQueueAccessor* queue,
                                            FileTransferQueueLogger* logger) override;

 private:
  ClientMaker m_maker;
};

// What the scripted upload client offers the template agent; the scripting bridge
// supplies it. Errors are thrown as RubyException (message: the script's text).
class RubyTemplateUploadClient : public FileTransferClient {
 public:
  virtual void set_destination_path(const std::string& remoteFolder, const std::string& localPath) = 0;
  // The remote path the script reports for the sent file.
  virtual std::string upload_file(const std::string& localPath, const std::string& remoteName, bool isRetry,
                                  const std::string& settingsMarshal, uint32_t itemID) = 0;
};

class RubyTemplateTransferAgent : public FileTransferAgent {
 public:
  RubyTemplateTransferAgent(FileTransferQueueAccessor* queue, FileTransferQueueLogger* logger,
                            std::shared_ptr<RubyTemplateUploadClient> client);
  ~RubyTemplateTransferAgent() override;
  bool Transfer(FTPFile& file, bool isRetry, std::string& errorText) override;
  std::shared_ptr<FileTransferClient> GetClient() override;
  std::shared_ptr<FileTransferClient> GetProgressClient() override;

 private:
  std::shared_ptr<RubyTemplateUploadClient> m_client;
};

class RubyTemplateTransferAgentFactory : public FileTransferAgentFactory {
 public:
  // Makes the scripted clients; null (no scripting bridge) gives agents whose every
  // transfer fails with a clear error.
  using ClientMaker = std::shared_ptr<RubyTemplateUploadClient> (*)();
  explicit RubyTemplateTransferAgentFactory(ClientMaker maker = nullptr) : m_maker(maker) {}
  std::shared_ptr<FileTransferAgent> Create(FileTransferQueueAccessor* queue,
                                            FileTransferQueueLogger* logger) override;

 private:
  ClientMaker m_maker;
};

// Held while a remote folder is built, by every FTP agent of every queue.
std::recursive_mutex& FileTransferDirectoryMutex();
