// sktool ftp-put against pyftpdlib on loopback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "FtpTestServer.h"

namespace {

// Each test runs sktool as a separate program against its own PyFtpServer, then judges it by exit
// code, printed text and the files that land under m_root. The password reaches the tool through
// SK_FTP_PASSWORD, so a test sets or unsets it first and does not rely on what an earlier test
// left.
class FtpPutToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ftptest::HavePyftpdlib()) SK_MISSING("python3-pyftpdlib");
    m_local = sktest::MakeTempDir("local");
    m_root = sktest::MakeTempDir("root");
    // The 70000 bytes return in the progress line the first test looks for. The other name holds a
    // space and a non-ASCII letter, to show that both survive the trip.
    sktest::WriteFile(m_local + "/one.jpg", std::string(70000, 'a'));
    sktest::WriteFile(m_local + "/two words é.jpg", "second");
  }
  std::string m_local, m_root;
};

TEST_F(FtpPutToolTest, SendsEveryFileWithThePasswordFromTheEnvironment) {
  ftptest::PyFtpServer server(m_root);
  ASSERT_TRUE(server.ok());
  setenv("SK_FTP_PASSWORD", "secret", 1);
  // "--passive-default" is only a label for the trace and is never passed on; "--active" is
  // appended to the arguments below.
  for (const char* mode : {"--passive-default", "--active"}) {
    SCOPED_TRACE(mode);
    std::vector<std::string> argv = {sktest::SktoolPath(), "ftp-put", "127.0.0.1", std::to_string(server.port()), "u",
                                     m_local + "/one.jpg", m_local + "/two words é.jpg", "--dir", "in box"};
    if (std::string(mode) == "--active") argv.push_back(mode);
    const sktest::RunResult run = sktest::Run(argv);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("one.jpg: 70000 of 70000 bytes"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("sent 2 files\n"), std::string::npos) << run.out;
    EXPECT_EQ(sktest::ReadFile(m_root + "/in box/one.jpg"), std::string(70000, 'a'));
    EXPECT_EQ(sktest::ReadFile(m_root + "/in box/two words é.jpg"), "second");
  }
  // One server took both runs, so its log covers both. PORT is the command by which a client
  // offers its own port for an active data connection.
  EXPECT_NE(server.commands().find("PORT "), std::string::npos);
}

TEST_F(FtpPutToolTest, BadPasswordsAndMissingSettingsFailWithTheirReason) {
  ftptest::PyFtpServer server(m_root);
  ASSERT_TRUE(server.ok());
  const std::string port = std::to_string(server.port());
  setenv("SK_FTP_PASSWORD", "wrong", 1);
  sktest::RunResult run = sktest::Run({sktest::SktoolPath(), "ftp-put", "127.0.0.1", port, "u", m_local + "/one.jpg"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("Server responded with permanent error. 530"), std::string::npos) << run.err;
  // A refused login must not be followed by a success line.
  EXPECT_EQ(run.out.find("sent"), std::string::npos);

  unsetenv("SK_FTP_PASSWORD");
  run = sktest::Run({sktest::SktoolPath(), "ftp-put", "127.0.0.1", port, "u", m_local + "/one.jpg"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("SK_FTP_PASSWORD"), std::string::npos);

  // The right password is back, so the missing local file is what must stop this run.
  setenv("SK_FTP_PASSWORD", "secret", 1);
  run = sktest::Run({sktest::SktoolPath(), "ftp-put", "127.0.0.1", port, "u", m_local + "/missing.jpg"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("Couldn't open local file to get its size."), std::string::npos) << run.err;
  // The port here is the word "port", not a number. This case demands exit code 2 exactly, where
  // the failures above need only be non-zero.
  run = sktest::Run({sktest::SktoolPath(), "ftp-put", "127.0.0.1", "port", "u", m_local + "/one.jpg"});
  EXPECT_EQ(run.exitCode, 2);
}

TEST_F(FtpPutToolTest, AnonymousUploads) {
  ftptest::PyFtpServer server(m_root, {"--anonymous"});
  ASSERT_TRUE(server.ok());
  unsetenv("SK_FTP_PASSWORD");
  const sktest::RunResult run = sktest::Run(
      {sktest::SktoolPath(), "ftp-put", "127.0.0.1", std::to_string(server.port()), m_local + "/one.jpg", "--anonymous"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("sent 1 files"), std::string::npos);
  // No user argument was given, so the tool itself must supply the name.
  EXPECT_NE(server.commands().find("USER anonymous"), std::string::npos);
}

}  // namespace
