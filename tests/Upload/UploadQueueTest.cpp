// The upload queue with scripted agents: keys, the item states through a retry and
// a stall, the window's lists, the upload log's bytes and the shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "Foundation/AppFolders.h"
#include "Settings/PreferencesApplication.h"
#include "TestSupport.h"
#include "Upload/FTPImageProcessing.h"
#include "Upload/FTPQueue.h"
#include "Upload/FTPTransferAgent.h"
#include "SettingsStoreSupport.h"

namespace {

namespace fs = std::filesystem;

// A client whose byte counts the test sets; set_abort ends a blocked transfer.
class FakeClient : public FileTransferClient {
 public:
  void close() override {}
  // Only sets a flag. A script that blocks has to poll it, or the abort has no effect on it.
  void set_abort(bool abort) override { aborted = abort; }
  void reset_progress() override {}
  void get_progress(int64_t& t, int64_t& d) override {
    t = total;
    d = done;
  }
  void notify_queue_empty() override {}
  bool has_status_message() override { return false; }
  std::string take_status_message() override { return std::string(); }
  // Atomic because the script runs on the agent's thread while the test sets flags and the queue
  // asks for progress from other threads.
  std::atomic<bool> aborted{false};
  std::atomic<int64_t> total{0}, done{0};
};

// What the scripted agent does with one file: true sent, false failed.
using Script = std::function<bool(FileTransferAgent& agent, FakeClient& client, FTPFile& file, bool isRetry,
                                  std::string& error, FileTransferQueueLogger& logger)>;

// An agent whose transfers are played by the script. It hands out one client for both control and
// progress, so the counts a script sets are the ones the queue sees, and an abort by the queue
// reaches the script.
class ScriptedAgent : public FileTransferAgent {
 public:
  ScriptedAgent(FileTransferQueueAccessor* queue, FileTransferQueueLogger* logger, Script script)
      : FileTransferAgent(queue, logger), m_client(std::make_shared<FakeClient>()), m_script(std::move(script)) {}
  // Stop has to run in this destructor. The agent's thread uses m_script and m_client, and both
  // members are already destroyed when the base class destructor runs.
  ~ScriptedAgent() override { Stop(); }
  bool Transfer(FTPFile& file, bool isRetry, std::string& error) override {
    // The same client serves each attempt. Without this reset, the abort that ended a stalled
    // attempt would still be set and would end the retry as well.
    m_client->aborted = false;
    return m_script(*this, *m_client, file, isRetry, error, *m_logger);
  }
  std::shared_ptr<FileTransferClient> GetClient() override { return m_client; }
  std::shared_ptr<FileTransferClient> GetProgressClient() override { return m_client; }
  std::shared_ptr<FakeClient> m_client;

 private:
  Script m_script;
};

class ScriptedFactory : public FileTransferAgentFactory {
 public:
  explicit ScriptedFactory(Script script) : m_script(std::move(script)) {}
  std::shared_ptr<FileTransferAgent> Create(FileTransferQueueAccessor* queue, FileTransferQueueLogger* logger) override {
    auto agent = std::make_shared<ScriptedAgent>(queue, logger, m_script);
    // Started here and not in a constructor: the thread calls the virtual Transfer, which needs
    // the finished object. Each agent holds its own copy of the script, but whatever the script
    // captured by reference is shared.
    agent->StartThread();
    return agent;
  }

 private:
  Script m_script;
};

// Polls every 10 ms for up to 1000 rounds, about ten seconds, then checks one last time. A timeout
// returns false, so the calling assertion fails instead of hanging. The condition runs on the
// caller's thread and may therefore fill the test's local lists without a lock.
bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// The fake clock, in seconds. Cases only add to it, so time never runs backwards from one case to
// the next.
std::atomic<double> gNow{1000.0};
double FakeNow() { return gNow; }

class UploadQueueTest : public ::testing::Test, protected sktest::OwnSettings {
 protected:
  // Each case gets fresh folders. LogText relies on this, because it takes whichever file it finds
  // first.
  void SetUp() override {
    m_cache = sktest::MakeTempDir("cache");
    SKLibUtils::SetDiskCachePath(m_cache + "/");
    m_local = sktest::MakeTempDir("local");
    m_logs = sktest::MakeTempDir("logs");
    // Files made by File() share this object by pointer, so a case can still change the host or
    // the log folder after SetUp.
    m_destination = std::make_shared<FTPAsInfo>();
    m_destination->m_connection.m_kind = 0;
    m_destination->m_connection.m_host = "example.invalid";
    m_destination->m_log_type = "FTP";
    m_destination->m_log_account = "u@example.invalid";
    m_destination->m_log_path = m_logs;
  }
  void TearDown() override {
    // The clock is set on the class, not on one agent, so a fake one left behind would also drive
    // the agents of later cases.
    FileTransferAgent::SetClock(nullptr);
  }

  // Writes the prepared copy that gets sent and returns its queue entry. The path under /photos is
  // never created; it stands for the original and turns up in the log rows. Cases with several
  // files pass their own itemID, because the status is kept per item.
  FTPFile File(const std::string& name, const std::string& bytes, uint32_t itemID = 7) {
    const std::string path = m_local + "/" + name;
    sktest::WriteFile(path, bytes);
    return FTPFile(itemID, 1, "/photos/" + name, path, "", name, "", "", m_destination, 0, false);
  }

  // With the default of one agent, files are sent one after another, which the cases that check
  // list and row order depend on.
  std::shared_ptr<FTPQueue> Queue(Script script, int agents = 1) {
    return std::make_shared<FTPQueue>(string_key("test"), "Test server", agents,
                                      std::make_shared<ScriptedFactory>(std::move(script)));
  }

  // Returns the first file's bytes, or an empty string for an empty folder. A folder that does not
  // exist makes the iterator throw, which fails the case.
  static std::string LogText(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) return sktest::ReadFile(entry.path());
    return std::string();
  }

  std::string m_cache, m_local, m_logs;
  std::shared_ptr<FTPAsInfo> m_destination;
};

Script Succeeds() {
  return [](FileTransferAgent& agent, FakeClient& client, FTPFile& file, bool, std::string&,
            FileTransferQueueLogger& logger) {
    // The counts are set before LogOK because GetBytesDone reads them from the client, and its
    // value becomes the size column of the row.
    client.total = client.done = static_cast<int64_t>(fs::file_size(file.m_local_path));
    logger.LogOK(file, "dir/" + file.m_remote_name, agent.GetBytesDone());
    return true;
  };
}

// The key has the form kind#host:port#user#agents. An anonymous login replaces the user name, so
// ann becomes anonymous in the second row, and the agent count keeps queues apart that differ in
// nothing else.
TEST_F(UploadQueueTest, KeysNameKindServerUserAndAgentCount) {
  struct Case {
    int kind;
    const char* host;
    const char* port;
    const char* user;
    bool anonymous;
    int agents;
    const char* key;
  } cases[] = {
      {0, "ftp.example.com", "21", "ann", false, 2, "0#ftp.example.com:21#ann#2"},
      {0, "ftp.example.com", "2121", "ann", true, 1, "0#ftp.example.com:2121#anonymous#1"},
      {1, "photoshelter-queue", "0", "bob", false, 1, "1#photoshelter-queue:0#bob#1"},
  };
  for (const Case& c : cases) {
    FTPConnectionInfo connection;
    connection.m_kind = c.kind;
    connection.m_host = c.host;
    connection.m_port = c.port;
    connection.m_user = c.user;
    connection.m_anonymous = c.anonymous;
    EXPECT_EQ(FileTransferQueue::MakeQueueKey(connection, c.agents).text, c.key);
  }
}

TEST_F(UploadQueueTest, AFailedFileWaitsForARetryWhichRestoresTheSavedRemoteName) {
  std::atomic<int> calls{0};
  auto queue = Queue([&](FileTransferAgent& agent, FakeClient& client, FTPFile& file, bool isRetry,
                         std::string& error, FileTransferQueueLogger& logger) {
    if (calls++ == 0) {
      EXPECT_FALSE(isRetry);
      // Changes the queue's own entry: the list below shows beachA.jpg, while the retry must start
      // again from beach.jpg.
      file.m_remote_name = "beachA.jpg";  // the agent renamed it on the server
      error = "Connection refused.";
      return false;
    }
    EXPECT_TRUE(isRetry);
    EXPECT_EQ(file.m_remote_name, "beach.jpg");
    return Succeeds()(agent, client, file, isRetry, error, logger);
  });
  queue->AddFile(File("beach.jpg", "sand"));
  ASSERT_TRUE(WaitFor([&] { return queue->HasFailed(); }));
  std::vector<FTPTransferListItem> active, done;
  queue->GetLists(active, done);
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0].text, "beachA.jpg [error: Connection refused.]");
  EXPECT_EQ(active[0].m_result, 3);
  EXPECT_TRUE(done.empty());
  // Complete means that nothing is left to send, not that everything arrived. The failed file
  // stays in the active list and waits there for RetryFailed.
  EXPECT_TRUE(queue->IsComplete());
  EXPECT_EQ(FileTransferQueue::GetItemStatus(7).state, 4);

  queue->RetryFailed();
  // The queue already counted as complete after the failure, so the wait also asks for the second
  // call.
  ASSERT_TRUE(WaitFor([&] { return calls == 2 && queue->IsComplete(); }));
  queue->GetLists(active, done);
  EXPECT_TRUE(active.empty());
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].text, "beach.jpg [OK]");
  EXPECT_FALSE(queue->HasFailed());
  EXPECT_EQ(FileTransferQueue::GetItemStatus(7).state, 3);
  EXPECT_DOUBLE_EQ(queue->GetOverallPercent(), 100.0);
  // A sent file's prepared copy goes, just after the file counts as sent.
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(m_local + "/beach.jpg"); }));
  queue->Dispose();
}

TEST_F(UploadQueueTest, AStalledTransferShowsStalledThenRetryingUntilItsAgentGivesUp) {
  FileTransferAgent::SetClock(&FakeNow);
  GetApplicationSettings().uploadStallWarningTimeout = 10;  // raised to 15
  std::atomic<int> calls{0};
  std::atomic<bool> release{false};
  auto queue = Queue([&](FileTransferAgent& agent, FakeClient& client, FTPFile& file, bool isRetry,
                         std::string& error, FileTransferQueueLogger& logger) {
    // The first attempt blocks twice: until the queue aborts it, then until the test releases it.
    // The gap between the two holds the file in its retrying state long enough to be checked.
    if (calls++ == 0) {
      client.total = 1000;
      client.done = 10;
      while (!client.aborted) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      error = "Aborted.";
      return false;
    }
    return Succeeds()(agent, client, file, isRetry, error, logger);
  });
  queue->AddFile(File("slow.jpg", "bytes"));
  std::vector<FTPTransferListItem> active, done;
  ASSERT_TRUE(WaitFor([&] {
    queue->GetLists(active, done);
    return active.size() == 1 && active[0].text == "slow.jpg [sending]";
  }));
  // The list can say sending before the script has set its counts. Waiting for the 10 bytes makes
  // sure that progress no longer changes once the stall clock runs.
  ASSERT_TRUE(WaitFor([&] { return queue->GetAgent(0)->GetBytesDone() == 10; }));
  EXPECT_FALSE(queue->IsStalled());  // starts the clock
  gNow = gNow + 15.0;
  EXPECT_FALSE(queue->IsStalled());
  // The limit itself is not yet a stall: with 15 seconds allowed, 15.0 passes and 15.5 is stalled.
  gNow = gNow + 0.5;
  EXPECT_TRUE(queue->IsStalled());
  queue->GetLists(active, done);
  EXPECT_EQ(active[0].text, "slow.jpg [stalled]");
  // A stalled file counts as failed here although its transfer has not returned, which is what
  // lets RetryFailed act on it.
  EXPECT_TRUE(queue->HasFailed());

  queue->RetryFailed();  // aborts the stalled client
  queue->GetLists(active, done);
  EXPECT_EQ(active[0].text, "slow.jpg [retrying...]");
  // The agent is still inside Transfer with this file, so it cannot be taken from the queue yet.
  EXPECT_FALSE(queue->CanRemove(active[0].m_id));
  // The first attempt now returns false. As a retry was already asked for, the file is sent again
  // instead of ending up as failed.
  release = true;
  ASSERT_TRUE(WaitFor([&] { return calls == 2 && queue->IsComplete(); }));
  queue->GetLists(active, done);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].text, "slow.jpg [OK]");
  queue->Dispose();
}

TEST_F(UploadQueueTest, AnUploadWhoseBytesAreAllSentStallsOnlyAfterNinetySeconds) {
  FileTransferAgent::SetClock(&FakeNow);
  GetApplicationSettings().uploadStallWarningTimeout = 30;
  std::atomic<bool> started{false};
  auto queue = Queue([&](FileTransferAgent&, FakeClient& client, FTPFile&, bool, std::string& error,
                         FileTransferQueueLogger&) {
    client.total = client.done = 500;
    // Set after the counts, so the first IsStalled call already sees 500 of 500 bytes sent.
    started = true;
    while (!client.aborted) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    error = "Aborted.";
    return false;
  });
  queue->AddFile(File("answer.jpg", "bytes"));
  ASSERT_TRUE(WaitFor([&] { return started.load(); }));
  EXPECT_FALSE(queue->IsStalled());
  // One second past the configured 30. With all bytes sent, the longer limit of 90 seconds applies
  // instead.
  gNow = gNow + 31;
  EXPECT_FALSE(queue->IsStalled());
  // 31 + 60 = 91 seconds without a change, which is past 90.
  gNow = gNow + 60;
  EXPECT_TRUE(queue->IsStalled());
  // Terminating joins the agent although its transfer is stalled.
  FTPQueue* raw = queue.get();
  // The script leaves its loop only when aborted is set, so Dispose must abort the client before
  // it waits for the agent. The local pointer keeps the queue object alive for the checks that
  // follow.
  queue->Dispose();
  EXPECT_TRUE(raw->IsTerminating());
  EXPECT_EQ(raw->GetAgent(0), nullptr);
}

TEST_F(UploadQueueTest, MovingKeepsOrderRemovingASendingFileIsRefused) {
  std::atomic<bool> release{false};
  // Each file is held until release, so a.jpg stays in sending while b.jpg and c.jpg wait behind
  // it. The loop also ends on an abort, so shutting down does not hang if the case ends early.
  auto queue = Queue([&](FileTransferAgent& agent, FakeClient& client, FTPFile& file, bool isRetry,
                         std::string& error, FileTransferQueueLogger& logger) {
    while (!release && !client.aborted) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Succeeds()(agent, client, file, isRetry, error, logger);
  });
  queue->AddFile(File("a.jpg", "a", 1));
  queue->AddFile(File("b.jpg", "b", 2));
  queue->AddFile(File("c.jpg", "c", 3));
  std::vector<FTPTransferListItem> active, done;
  ASSERT_TRUE(WaitFor([&] {
    queue->GetLists(active, done);
    return active.size() == 3 && active[0].text == "a.jpg [sending]";
  }));
  // Entries are followed by identifier, because their positions change with the moves below.
  const uint32_t a = active[0].m_id, b = active[1].m_id, c = active[2].m_id;
  EXPECT_FALSE(queue->CanRemove(a));
  // Has no effect on a file that is being sent: the list still holds three entries afterwards.
  queue->Remove(a);
  // Moves by one place, from a, b, c to a, c, b.
  queue->MoveUp(c);
  queue->GetLists(active, done);
  ASSERT_EQ(active.size(), 3u);
  EXPECT_EQ(active[1].m_id, c);
  EXPECT_EQ(active[2].m_id, b);
  EXPECT_TRUE(queue->CanRemove(b));
  queue->Remove(b);
  // Removing a waiting file also clears its item's status, which then reads 0 like that of an
  // unknown item.
  EXPECT_EQ(FileTransferQueue::GetItemStatus(2).state, 0);
  EXPECT_FALSE(queue->CanRemove(b));
  EXPECT_FALSE(queue->CanRemove(9999));
  release = true;
  ASSERT_TRUE(WaitFor([&] { return queue->IsComplete(); }));
  std::string message;
  queue->GetMessage(message);
  EXPECT_EQ(message, "Transfer complete.");
  queue->Dispose();
}

TEST_F(UploadQueueTest, TheLogHoldsTheHeaderAndOneRowPerFileWithTheSentFilesDigest) {
  const std::string bytes(100000, 'x');
  auto queue = Queue([](FileTransferAgent& agent, FakeClient& client, FTPFile& file, bool isRetry, std::string& error,
                        FileTransferQueueLogger& logger) {
    // The remote name picks the outcome. A failing script only sets the error and the queue writes
    // the row, while sent and skipped files are logged by the script itself.
    if (file.m_remote_name == "bad.jpg") {
      error = "Permission denied. 550 No.";
      return false;
    }
    if (file.m_remote_name == "skip.jpg") {
      logger.LogSkipped(file);
      return true;
    }
    return Succeeds()(agent, client, file, isRetry, error, logger);
  });
  FTPFile good = File("good.jpg", bytes);
  // Taken before the upload, since the prepared copy is deleted once it is sent. The first 32
  // characters of the output are the digest, and the file name follows.
  const std::string digest = sktest::Run({"md5sum", good.m_local_path}).out.substr(0, 32);
  // Creates the log file at once, before anything is queued, so exactly one file is found below.
  queue->StartLog(good);
  std::vector<fs::path> logs{fs::directory_iterator(m_logs), fs::directory_iterator()};
  ASSERT_EQ(logs.size(), 1u);
  // The digits depend on the time of the run, so only the prefix, the total length and the ending
  // are compared.
  const std::string name = logs[0].filename();
  EXPECT_TRUE(name.rfind("upload-", 0) == 0 && name.size() == std::string("upload-261216-0518-FTP.log").size() &&
              name.substr(name.size() - 8) == "-FTP.log")
      << name;
  queue->AddFile(good);
  queue->AddFile(File("bad.jpg", "b"));
  queue->AddFile(File("skip.jpg", "s"));
  ASSERT_TRUE(WaitFor([&] { return queue->IsComplete(); }));
  queue->Dispose();
  const std::string log = LogText(m_logs);
  EXPECT_EQ(log.rfind("TIMESTAMP\tSTATUS\tLOCAL_PATH\tSERVICE_TYPE\t\tREMOTE_PATH\tSIZE\tMD5_DIGEST\n", 0), 0u);
  std::vector<std::vector<std::string>> rows;
  size_t start = log.find('\n') + 1;
  while (start < log.size()) {
    const size_t end = log.find('\n', start);
    std::vector<std::string> fields;
    std::string line = log.substr(start, end - start), field;
    // The added tab closes the last field too. Empty fields between two tabs are kept.
    for (char ch : line + "\t") {
      if (ch == '\t') {
        fields.push_back(field);
        field.clear();
      } else {
        field.push_back(ch);
      }
    }
    rows.push_back(fields);
    start = end + 1;
  }
  ASSERT_EQ(rows.size(), 3u);
  // The time stamp is compared with itself because it varies. Only its length is checked, further
  // down.
  EXPECT_EQ(rows[0], (std::vector<std::string>{rows[0][0], "[OK]", "/photos/good.jpg", "FTP",
                                                "u@example.invalid/dir/good.jpg", "100000", digest}));
  EXPECT_EQ(rows[0][0].size(), std::string("2026-12-16 05:20:17").size());
  // An error row has five fields: the message takes the place of the remote path, and size and
  // digest are left out. A skipped row ends after the service type.
  EXPECT_EQ(rows[1], (std::vector<std::string>{rows[1][0], "[ERROR]", "/photos/bad.jpg", "FTP",
                                                "Permission denied. 550 No."}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{rows[2][0], "[SKIPPED]", "/photos/skip.jpg", "FTP"}));
}

TEST_F(UploadQueueTest, RowsWithoutALogFolderReachTheTemporaryLogAtShutdown) {
  m_destination->m_log_path.clear();
  auto queue = Queue(Succeeds());
  queue->StartLog(File("one.jpg", "1"));
  queue->AddFile(File("one.jpg", "1"));
  queue->AddFile(File("two.jpg", "22"));
  ASSERT_TRUE(WaitFor([&] { return queue->IsComplete(); }));
  // Both files are sent, yet the temporary folder does not exist: the rows are held back until
  // Dispose writes them.
  EXPECT_FALSE(fs::exists(m_cache + "/cache/temp"));
  queue->Dispose();
  const std::string log = LogText(m_cache + "/cache/temp");
  EXPECT_EQ(log.rfind("TIMESTAMP\t", 0), 0u);
  EXPECT_NE(log.find("\t[OK]\t/photos/one.jpg\t"), std::string::npos);
  EXPECT_NE(log.find("\t[OK]\t/photos/two.jpg\t"), std::string::npos);
}

TEST_F(UploadQueueTest, AnEmptyQueueIsCompleteAndAFailedFileIsQueuedAsFailed) {
  auto queue = Queue(Succeeds(), 2);
  EXPECT_EQ(queue->GetAgentCount(), 2);
  EXPECT_TRUE(queue->IsComplete());
  // No files means 0 percent, although the queue counts as complete.
  EXPECT_DOUBLE_EQ(queue->GetOverallPercent(), 0.0);
  // The file goes straight to the done list with its error and is never given to an agent. It
  // still counts as finished in the overall percentage, which reaches 100 once fine.jpg is sent.
  queue->AddFailedFile(File("odd.bin", "?", 11), "The prepared file could not be identified.");
  queue->AddFile(File("fine.jpg", "ok", 12));
  ASSERT_TRUE(WaitFor([&] { return queue->IsComplete(); }));
  std::vector<FTPTransferListItem> active, done;
  queue->GetLists(active, done);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].text, "odd.bin [error: The prepared file could not be identified.]");
  EXPECT_EQ(FileTransferQueue::GetItemStatus(11).state, 4);
  EXPECT_DOUBLE_EQ(queue->GetOverallPercent(), 100.0);
  // Preprocessing failures are not retried.
  EXPECT_FALSE(queue->HasFailed());
  queue->Dispose();
  // StartLog was not called in this case, and the row still reaches the destination's log folder.
  EXPECT_NE(LogText(m_logs).find("\t[ERROR]\t/photos/odd.bin\tFTP\tThe prepared file could not be identified.\n"),
            std::string::npos);
}

TEST_F(UploadQueueTest, TerminateAllQueuesStopsAQueueWhoseAgentIsStillConnecting) {
  // Limits the queue to one agent, which is the last part of the key looked up below.
  GetApplicationSettings().uploadAllowConcurrentUploads = false;
  // A closed port: the real FTP agent keeps trying to connect until it is stopped.
  m_destination->m_connection.m_host = "127.0.0.1";
  m_destination->m_connection.m_port = "1";
  m_destination->m_connection.m_user = "u";
  FileTransferQueue::QueueFile(File("x.jpg", "x", 21));
  // This pointer keeps the queue alive after TerminateAllQueues has dropped it from the lookup, so
  // its final state can still be read.
  auto queue = FileTransferQueue::FindQueue(string_key("0#127.0.0.1:1#u#1"));
  ASSERT_NE(queue, nullptr);
  // Waits until the agent has taken the file, so that the shutdown meets a transfer in progress
  // and not a waiting one.
  ASSERT_TRUE(WaitFor([&] { return FileTransferQueue::GetItemStatus(21).state == 2; }));
  EXPECT_TRUE(FileTransferQueue::AnyTransfersPending());
  FileTransferQueue::TerminateAllQueues();
  EXPECT_EQ(FileTransferQueue::FindQueue(string_key("0#127.0.0.1:1#u#1")), nullptr);
  EXPECT_EQ(queue->GetAgent(0), nullptr);
  EXPECT_TRUE(queue->IsTerminating());
  EXPECT_FALSE(FileTransferQueue::AnyTransfersPending());
  // Stopped, which its window must not call a complete transfer.
  EXPECT_TRUE(queue->IsComplete());
  std::string message;
  queue->GetMessage(message);
  EXPECT_EQ(message, "Terminated.");
  // The log keeps the failed file.
  EXPECT_NE(LogText(m_logs).find("\t[ERROR]\t/photos/x.jpg\tFTP\t"), std::string::npos);
}

}  // namespace
