// The FTP agent against pyftpdlib with handler subclasses: name clashes, drop boxes,
// a failing PWD and remote folders.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Foundation/AppFolders.h"
#include "FtpTestServer.h"
#include "Upload/FTPClient.h"
#include "Upload/FTPQueue.h"
#include "Upload/FTPTransferAgent.h"

namespace {

namespace fs = std::filesystem;

class FTPTransferAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ftptest::HavePyftpdlib()) SK_MISSING("python3-pyftpdlib");
    m_cache = sktest::MakeTempDir("cache");
    SKLibUtils::SetDiskCachePath(m_cache + "/");
    m_local = sktest::MakeTempDir("local");
    m_root = sktest::MakeTempDir("root");
    m_logs = sktest::MakeTempDir("logs");
  }

  void Start(const std::string& mode = "normal") {
    m_server = std::make_unique<ftptest::PyFtpServer>(m_root, std::vector<std::string>{"--mode", mode});
    ASSERT_TRUE(m_server->ok());
    m_destination = std::make_shared<FTPAsInfo>();
    m_destination->m_connection.m_kind = 0;
    m_destination->m_connection.m_host = "127.0.0.1";
    m_destination->m_connection.m_port = std::to_string(m_server->port());
    m_destination->m_connection.m_user = "u";
    m_destination->m_connection.m_password = "secret";
    m_destination->m_log_type = "FTP";
    m_destination->m_log_path = m_logs;
    m_queue = std::make_shared<FTPQueue>(string_key("agent-test"), "loopback", 1,
                                         std::make_shared<FTPTransferAgentFactory>());
  }

  void TearDown() override {
    if (m_queue) m_queue->Dispose();
  }

  FTPFile File(const std::string& name, const std::string& bytes, uint32_t style, const std::string& folder = "") {
    const std::string path = m_local + "/" + name;
    sktest::WriteFile(path, bytes);
    return FTPFile(1, 1, "/photos/" + name, path, "", name, folder, "", m_destination, style, false);
  }

  // One transfer on the agent's client, as its thread would run it.
  bool Send(FTPFile& file, bool isRetry, std::string& error) {
    auto agent = m_queue->GetAgent(0);
    return agent->Transfer(file, isRetry, error);
  }

  std::string Remote(const std::string& name) {
    const std::string path = m_root + "/" + name;
    return fs::exists(path) ? sktest::ReadFile(path) : std::string("<missing>");
  }

  std::string Log() {
    for (const auto& entry : fs::directory_iterator(m_logs)) return sktest::ReadFile(entry.path());
    return std::string();
  }

  std::string m_cache, m_local, m_root, m_logs;
  std::unique_ptr<ftptest::PyFtpServer> m_server;
  std::shared_ptr<FTPAsInfo> m_destination;
  std::shared_ptr<FTPQueue> m_queue;
};

TEST_F(FTPTransferAgentTest, TheFourIfExistsStyles) {
  struct Case {
    uint32_t style;
    bool retry;
    const char* beach;
    const char* beachA;
    const char* sentAs;
  } cases[] = {
      {0, false, "new", "<missing>", "beach.jpg"},
      {1, false, "old", "new", "beachA.jpg"},
      {2, false, "new", "old", "beach.jpg"},
      {3, false, "old", "<missing>", "beach.jpg"},
      {3, true, "old", "new", "beachA.jpg"},  // a retry of a skipped file renames
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << (c.retry ? " retry" : ""));
    fs::remove(m_root + "/beachA.jpg");
    sktest::WriteFile(m_root + "/beach.jpg", "old");
    FTPFile file = File("beach.jpg", "new", c.style);
    std::string error;
    EXPECT_TRUE(Send(file, c.retry, error)) << error;
    EXPECT_EQ(Remote("beach.jpg"), c.beach);
    EXPECT_EQ(Remote("beachA.jpg"), c.beachA);
    EXPECT_EQ(file.m_remote_name, c.sentAs);
  }
  EXPECT_NE(Log().find("\t[SKIPPED]\t/photos/beach.jpg\tFTP\n"), std::string::npos);
  EXPECT_NE(Log().find("\t[OK]\t/photos/beach.jpg\tFTP\t/beachA.jpg\t3\t"), std::string::npos);
}

TEST_F(FTPTransferAgentTest, ARefusedRemoteRenameSendsUnderTheFreeLetteredName) {
  Start("no-rename");
  sktest::WriteFile(m_root + "/beach.jpg", "keep me");
  sktest::WriteFile(m_root + "/beachA.jpg", "keep me too");
  FTPFile file = File("beach.jpg", "new", 2);
  std::string error;
  EXPECT_TRUE(Send(file, false, error)) << error;
  EXPECT_EQ(Remote("beach.jpg"), "keep me");
  EXPECT_EQ(Remote("beachA.jpg"), "keep me too");
  EXPECT_EQ(Remote("beachB.jpg"), "new");
}

TEST_F(FTPTransferAgentTest, ADropBoxGetsLetteredNamesUntilZ) {
  Start("dropbox");
  sktest::WriteFile(m_root + "/beach.jpg", "old");
  FTPFile file = File("beach.jpg", "new", 0);
  std::string error;
  EXPECT_TRUE(Send(file, false, error)) << error;
  EXPECT_EQ(Remote("beach.jpg"), "old");
  EXPECT_EQ(Remote("beachA.jpg"), "new");

  for (char letter = 'A'; letter <= 'Z'; ++letter)
    sktest::WriteFile(m_root + "/beach" + std::string(1, letter) + ".jpg", "taken");
  FTPFile full = File("beach.jpg", "newer", 0);
  EXPECT_FALSE(Send(full, false, error));
  EXPECT_EQ(error.rfind("Failed all attempts to rename file for dropbox transfer. ", 0), 0u) << error;
  EXPECT_NE(error.find("553"), std::string::npos) << error;
  EXPECT_EQ(Remote("beachZ.jpg"), "taken");
}

TEST_F(FTPTransferAgentTest, AFailingPwdReconnectsForEveryFile) {
  Start("pwd-fails");
  m_queue->AddFile(File("one.jpg", "1", 0, "/a/b"));
  m_queue->AddFile(File("two.jpg", "22", 0, "/a/b"));
  for (int i = 0; i < 6000 && !(m_queue->IsComplete() && Remote("a/b/two.jpg") == "22"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Remote("a/b/one.jpg"), "1");
  EXPECT_EQ(Remote("a/b/two.jpg"), "22");
  const std::string commands = m_server->commands();
  size_t logins = 0;
  for (size_t at = commands.find("USER u"); at != std::string::npos; at = commands.find("USER u", at + 1)) ++logins;
  EXPECT_EQ(logins, 2u) << commands;
  EXPECT_NE(commands.find("MKD a\nCWD a\nMKD b\nCWD b\n"), std::string::npos) << commands;
  EXPECT_FALSE(m_queue->HasFailed());
}

TEST_F(FTPTransferAgentTest, AFolderIsBuiltUnderTheHomeFolderAndTheConnectionIsReused) {
  Start();
  m_queue->AddFile(File("one.jpg", "1", 0, " /a/b "));
  m_queue->AddFile(File("two.jpg", "22", 0, "/a/b"));
  for (int i = 0; i < 6000 && !(m_queue->IsComplete() && Remote("a/b/two.jpg") == "22"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Remote("a/b/one.jpg"), "1");
  EXPECT_EQ(Remote("a/b/two.jpg"), "22");
  const std::string commands = m_server->commands();
  EXPECT_EQ(commands.find("USER u"), commands.rfind("USER u")) << commands;
  EXPECT_NE(commands.find("NOOP"), std::string::npos) << commands;
  EXPECT_NE(Log().find("\t[OK]\t/photos/one.jpg\tFTP\t//a/b/one.jpg\t1\t"), std::string::npos) << Log();
}

TEST_F(FTPTransferAgentTest, AWrongPasswordFailsTheFileWithTheServersReply) {
  Start();
  m_destination->m_connection.m_password = "wrong";
  m_queue->AddFile(File("one.jpg", "1", 0));
  for (int i = 0; i < 6000 && !m_queue->HasFailed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(m_queue->HasFailed());
  std::vector<FTPTransferListItem> active, done;
  m_queue->GetLists(active, done);
  ASSERT_EQ(active.size(), 1u);
  EXPECT_NE(active[0].text.find("530"), std::string::npos) << active[0].text;
  EXPECT_EQ(Log().find("wrong"), std::string::npos);
}

TEST_F(FTPTransferAgentTest, AVanishedPreparedFileFailsThatFileOnly) {
  Start();
  FTPFile gone = File("gone.jpg", "soon gone", 0);
  fs::remove(gone.m_local_path);
  m_queue->AddFile(gone);
  m_queue->AddFile(File("kept.jpg", "here", 0));
  for (int i = 0; i < 6000 && !(m_queue->IsComplete() && Remote("kept.jpg") == "here"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Remote("kept.jpg"), "here");
  std::vector<FTPTransferListItem> active, done;
  m_queue->GetLists(active, done);
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0].text.rfind("gone.jpg [error: ", 0), 0u) << active[0].text;
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].text, "kept.jpg [OK]");
  EXPECT_NE(Log().find("\t[ERROR]\t/photos/gone.jpg\tFTP\t"), std::string::npos);
}

TEST(FTPTransferAgentNames, LetteredNames) {
  EXPECT_EQ(FTPTransferAgent::LetteredName("beach.jpg", 0), "beachA.jpg");
  EXPECT_EQ(FTPTransferAgent::LetteredName("beach.jpg", 2), "beachC.jpg");
  EXPECT_EQ(FTPTransferAgent::LetteredName("a.b.tif", 25), "a.bZ.tif");
  EXPECT_EQ(FTPTransferAgent::LetteredName("README", 1), "READMEB");
  EXPECT_EQ(FTPTransferAgent::LetteredName("beach.jpg", 26), "");
}

}  // namespace
