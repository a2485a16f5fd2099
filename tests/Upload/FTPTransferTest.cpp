// Real transfers against pyftpdlib on loopback, passive and active.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "Foundation/AppFolders.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "FtpTestServer.h"
#include "Upload/FTPClient.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(seed >> 16);
  }
  return bytes;
}

class FTPTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ftptest::HavePyftpdlib()) SK_MISSING("python3-pyftpdlib");
    SKLibUtils::SetDiskCachePath(sktest::MakeTempDir("cache"));
    m_local = sktest::MakeTempDir("local");
    m_root = sktest::MakeTempDir("root");
  }

  std::string LocalFile(const std::string& name, const std::string& bytes) {
    const std::string path = m_local + "/" + name;
    sktest::WriteFile(path, bytes);
    return path;
  }

  // The remote file's bytes once the server has written them all (or a second passed).
  std::string RemoteFile(const std::string& name, size_t expected) {
    const std::string path = m_root + "/" + name;
    // The server writes what it took in its own time: a loaded machine needs seconds.
    for (int i = 0; i < 750; ++i) {
      std::error_code error;
      if (fs::exists(path) && fs::file_size(path, error) >= expected) break;
      SleepMilliseconds(20);
    }
    return fs::exists(path) ? sktest::ReadFile(path) : std::string("<missing>");
  }

  static void Connect(FTPClient& client, const ftptest::PyFtpServer& server, bool passive) {
    ASSERT_TRUE(server.ok());
    client.set_reply_timeout(20000);
    client.set_passive(passive);
    client.open("127.0.0.1", server.port());
    client.login("u", "secret");
  }

  std::string m_local, m_root;
};

TEST_F(FTPTransferTest, FilesArriveWholeInBothModes) {
  struct Case {
    const char* name;
    size_t size;
  };
  const Case cases[] = {{"empty.bin", 0}, {"big.bin", 100001}, {"café photo 1.jpg", 5000}};
  for (bool passive : {true, false}) {
    ftptest::PyFtpServer server(m_root);
    FTPClient client;
    Connect(client, server, passive);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (passive ? " passive" : " active"));
      const std::string bytes = Bytes(c.size, static_cast<unsigned>(c.size) + (passive ? 1 : 2));
      const std::string local = LocalFile(c.name, bytes);
      client.put_binary_file(local, c.name);
      int64_t total = -1, done = -1;
      client.get_progress(total, done);
      EXPECT_EQ(total, static_cast<int64_t>(c.size));
      EXPECT_EQ(done, static_cast<int64_t>(c.size));
      EXPECT_TRUE(RemoteFile(c.name, c.size) == bytes);
      EXPECT_EQ(sktest::ReadFile(local), bytes);
    }
    client.close();
    const std::string commands = server.commands();
    EXPECT_NE(commands.find(passive ? "PASV" : "PORT"), std::string::npos);
    EXPECT_NE(commands.find("STOR café photo 1.jpg"), std::string::npos);
    EXPECT_NE(commands.find("PASS\n"), std::string::npos);
  }
}

TEST_F(FTPTransferTest, CurlReadsBackWhatWasSent) {
  SK_SKIP_WITHOUT_PROGRAM("curl");
  ftptest::PyFtpServer server(m_root);
  FTPClient client;
  Connect(client, server, true);
  const std::string bytes = Bytes(70000, 7);
  client.put_binary_file(LocalFile("check.bin", bytes), "check.bin");
  client.close();
  const std::string out = m_local + "/back.bin";
  const sktest::RunResult curl =
      sktest::Run({"curl", "-s", "--max-time", "30", "-o", out,
                   "ftp://u:secret@127.0.0.1:" + std::to_string(server.port()) + "/check.bin"});
  ASSERT_EQ(curl.exitCode, 0) << curl.err;
  EXPECT_TRUE(sktest::ReadFile(out) == bytes);
}

TEST_F(FTPTransferTest, FolderCommandsAgainstARealServer) {
  ftptest::PyFtpServer server(m_root);
  FTPClient client;
  Connect(client, server, true);
  EXPECT_EQ(client.pwd(), "/");
  client.mkd("shoot 1");
  EXPECT_TRUE(client.cwd("shoot 1"));
  EXPECT_EQ(client.pwd(), "/shoot 1");
  client.put_binary_file(LocalFile("a.jpg", Bytes(1234, 3)), "a.jpg");
  int64_t size = 0;
  EXPECT_TRUE(client.size("a.jpg", size));
  EXPECT_EQ(size, 1234);
  EXPECT_TRUE(client.remote_exists("a.jpg"));
  EXPECT_FALSE(client.remote_exists("b.jpg"));
  EXPECT_TRUE(client.rename("a.jpg", "b.jpg"));
  EXPECT_FALSE(client.size("a.jpg", size));
  EXPECT_TRUE(fs::exists(m_root + "/shoot 1/b.jpg"));
  EXPECT_TRUE(client.cwd(".."));
  EXPECT_FALSE(client.rmd("shoot 1"));  // not empty
  EXPECT_FALSE(client.cwd("no such folder"));
  client.noop();
  client.close();
}

TEST_F(FTPTransferTest, AWrongPasswordGivesAClearError) {
  ftptest::PyFtpServer server(m_root);
  ASSERT_TRUE(server.ok());
  FTPClient client;
  client.set_reply_timeout(20000);
  client.open("127.0.0.1", server.port());
  try {
    client.login("u", "wrong");
    ADD_FAILURE() << "logged in";
  } catch (const FTPPermError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Server responded with permanent error. 530", 0), 0u) << e.what();
  }
}

// Sets its own abort flag once 64 KiB have gone out.
class AbortingClient : public FTPClient {
 public:
  void set_progress(int64_t total, int64_t done) override {
    FTPClient::set_progress(total, done);
    if (done >= 65536) set_abort(true);
  }
};

TEST_F(FTPTransferTest, AnAbortMidTransferLeavesThePartialRemoteFileAndTheLocalFile) {
  for (bool passive : {true, false}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    ftptest::PyFtpServer server(m_root);
    AbortingClient client;
    Connect(client, server, passive);
    const std::string bytes = Bytes(1 << 20, passive ? 11 : 12);
    const std::string local = LocalFile("whole.bin", bytes);
    try {
      client.put_binary_file(local, "whole.bin");
      ADD_FAILURE() << "not aborted";
    } catch (const FTPIOError&) {
      ADD_FAILURE() << "an abort is no I/O error";
    } catch (const FTPError& e) {
      EXPECT_STREQ(e.what(), "Aborting binary file transfer.");
    }
    // What went out before the abort is in the remote file. The control connection
    // closes after that: a server that sees it close first drops the data channel
    // with what it has not read yet.
    const std::string remote = RemoteFile("whole.bin", 65536);
    client.close();
    EXPECT_GE(remote.size(), 65536u);
    EXPECT_LT(remote.size(), bytes.size());
    EXPECT_TRUE(sktest::ReadFile(local) == bytes);
    EXPECT_EQ(server.commands().find("QUIT"), std::string::npos);
    EXPECT_NE(ftptest::MainLog().find("remote file 'whole.bin' left incomplete after 65536 of 1048576 bytes"), std::string::npos);
  }
}

TEST_F(FTPTransferTest, ProgressCountsBeyondTwoGibibytes) {
  // A sparse file over 2^31 bytes; the transfer is stopped after its first block.
  const std::string local = m_local + "/huge.bin";
  sktest::WriteFile(local, "");
  const int64_t size = (int64_t{1} << 31) + 100000;
  fs::resize_file(local, static_cast<uintmax_t>(size));
  ftptest::PyFtpServer server(m_root);
  AbortingClient client;
  Connect(client, server, true);
  EXPECT_THROW(client.put_binary_file(local, "huge.bin"), FTPError);
  int64_t total = 0, done = 0;
  client.get_progress(total, done);
  EXPECT_EQ(total, size);
  EXPECT_EQ(done, 65536);
}

TEST_F(FTPTransferTest, PassiveDataGoesToTheControlPeerWhateverTheReplyNames) {
  ftptest::PyFtpServer server(m_root, {"--mode", "pasv-wrong-host"});
  FTPClient client;
  Connect(client, server, true);
  const std::string bytes = Bytes(40000, 5);
  client.put_binary_file(LocalFile("p.bin", bytes), "p.bin");
  EXPECT_TRUE(RemoteFile("p.bin", bytes.size()) == bytes);
  EXPECT_EQ(client.last_reply_code(), "226");
}

TEST_F(FTPTransferTest, ActiveModeRefusesAStrangerAndTakesTheServer) {
  ftptest::PyFtpServer server(m_root, {"--mode", "rogue-active"});
  FTPClient client;
  Connect(client, server, false);
  const std::string bytes = Bytes(40000, 6);
  client.put_binary_file(LocalFile("a.bin", bytes), "a.bin");
  EXPECT_TRUE(RemoteFile("a.bin", bytes.size()) == bytes);
  EXPECT_NE(ftptest::MainLog().find("TCPServer::accept(): refused a connection from 127.0.0.2"), std::string::npos);
}

TEST_F(FTPTransferTest, MissingLocalFilesAndUnreachableServersFailClearly) {
  ftptest::PyFtpServer server(m_root);
  FTPClient client;
  Connect(client, server, true);
  try {
    client.put_binary_file(m_local + "/gone.jpg", "gone.jpg");
    ADD_FAILURE() << "sent";
  } catch (const FTPIOError& e) {
    EXPECT_STREQ(e.what(), "Couldn't open local file to get its size.");
  }
  client.close();

  // Nothing listens: the attempts go on until the abort flag ends them.
  TCPServer probe;
  ASSERT_TRUE(probe.create(0));
  const int port = get_local_port(probe.descriptor());
  probe.close();
  FTPClient refused;
  std::thread aborter([&] {
    SleepMilliseconds(1500);
    refused.set_abort(true);
  });
  try {
    refused.open("127.0.0.1", port);
    ADD_FAILURE() << "connected";
  } catch (const FTPIOError& e) {
    EXPECT_STREQ(e.what(), "Could not make connection to server.");
  }
  aborter.join();
  EXPECT_NE(ftptest::MainLog().find("TCPSocket::connect() failed, user aborted"), std::string::npos);
}

}  // namespace
