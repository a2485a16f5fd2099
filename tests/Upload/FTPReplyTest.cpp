// The FTP client's reply reading, its reply parsers and its command steps against
// scripted peers on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Foundation/AppFolders.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/ProcessStateForTesting.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "FtpTestServer.h"
#include "Upload/FTPClient.h"

namespace {

std::string SwitchFile() { return AppUtils::GetPreferencesFolderPath() + "SKDebug.txt"; }

// The switches are read once per process: each case has its own file, none unless
// it writes one.
void UseSwitchFile(const std::string* text) {
  std::error_code error;
  std::filesystem::remove(SwitchFile(), error);
  if (text) {
    ASSERT_TRUE(MakeFolderPath(AppUtils::GetPreferencesFolderPath()));
    sktest::WriteFile(SwitchFile(), *text);
  }
  SKResetDebugSwitchesForTesting();
}

class FTPReplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKLibUtils::SetDiskCachePath(sktest::MakeTempDir("cache"));
    UseSwitchFile(nullptr);
  }
  void TearDown() override { UseSwitchFile(nullptr); }
};

struct ReplyCase {
  const char* name;
  std::vector<std::string> lines;  // fed in order until the reply ends
  size_t linesTaken;               // how many ended it; 0: it throws
  const char* text;                // the reply text, or the error text
};

TEST_F(FTPReplyTest, ReplyLinesTable) {
  const std::string longLine = "220 " + std::string(9 * 1024, 'x');
  const ReplyCase cases[] = {
      {"multi-line 220", {"220-Welcome\r\n", "220 Ready\r\n"}, 2, "220-Welcome\n220 Ready\n"},
      {"bare LF and CR", {"230-a\n", "230 b\r"}, 2, "230-a\n230 b\n"},
      {"three characters", {"200\r\n"}, 1, "200\n"},
      {"two characters", {"20\r\n"}, 0, "Received malformed response line."},
      {"other code and short line inside",
       {"220-more\r\n", "220-still\r\n", "331 other\r\n", "ab\r\n", "220 done\r\n"},
       5,
       "220-more\n220-still\n331 other\nab\n220 done\n"},
      {"a 9 KiB line", {longLine + "\r\n"}, 0, "Received overlong response line."},
      {"a 9 KiB line inside", {"220-a\r\n", longLine + "\r\n"}, 0, "Received overlong response line."},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    FTPReplyAssembler reply;
    size_t taken = 0;
    try {
      for (const std::string& line : c.lines) {
        ++taken;
        if (reply.add_line(line)) break;
      }
      ASSERT_NE(c.linesTaken, 0u) << "expected an error";
      EXPECT_EQ(taken, c.linesTaken);
      EXPECT_EQ(reply.text(), c.text);
    } catch (const FTPProtoError& e) {
      EXPECT_EQ(c.linesTaken, 0u);
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  // A reply may not grow without bound.
  FTPReplyAssembler endless;
  endless.add_line("220-start");
  EXPECT_THROW(
      {
        for (int i = 0; i < 100; ++i) endless.add_line("220-" + std::string(1000, 'y'));
      },
      FTPProtoError);
}

TEST_F(FTPReplyTest, PassiveAddressesAndFolderNames) {
  std::string host;
  int port = 0;
  FTPClient::parse227("227 Entering Passive Mode (192,168,1,10,19,137).", host, port);
  EXPECT_EQ(host, "192.168.1.10");
  EXPECT_EQ(port, 5001);

  struct Bad {
    const char* reply;
    const char* logTail;
  };
  for (const Bad& bad : {Bad{"227 Entering Passive Mode 192,168,1,10,19,137", "(1)"},
                         Bad{"227 Entering Passive Mode (192,168,1)", "(2)"},
                         Bad{"227 Entering Passive Mode (192,168,1,10,19", "(1)"},
                         Bad{"227 (192,168,1,10,19", "(1)"},
                         Bad{"227 (192,168,1,10,19)", "(3)"},
                         Bad{"227 (192,168,1,10,19,999)", "(3)"}}) {
    SCOPED_TRACE(bad.reply);
    try {
      FTPClient::parse227(bad.reply, host, port);
      ADD_FAILURE() << "parsed";
    } catch (const FTPProtoError& e) {
      EXPECT_STREQ(e.what(), "Received unparsable 227 response from server.");
      EXPECT_NE(ftptest::MainLog().find(std::string("Received unparsable 227 response from server ") + bad.logTail),
                std::string::npos);
    }
  }
  EXPECT_THROW(FTPClient::parse227("200 ok (1,2,3,4,5,6)", host, port), FTPReplyError);

  EXPECT_EQ(FTPClient::parse229("229 Entering Extended Passive Mode (|||6446|)"), 6446);
  EXPECT_THROW(FTPClient::parse229("229 Entering Extended Passive Mode (|||0|)"), FTPProtoError);
  EXPECT_THROW(FTPClient::parse229("229 (||6446|)"), FTPProtoError);
  EXPECT_THROW(FTPClient::parse229("227 (|||6446|)"), FTPReplyError);

  EXPECT_EQ(FTPClient::port_argument("192.168.1.5", 50000), "192,168,1,5,195,80");
  EXPECT_EQ(FTPClient::eprt_argument("::1", 50000, true), "|2|::1|50000|");

  EXPECT_EQ(FTPClient::parse257("257 \"/home/u/photos\" is the current directory"), "/home/u/photos");
  EXPECT_EQ(FTPClient::parse257("257 \"a \"\"b\"\"\" created"), "a ");
  EXPECT_THROW(FTPClient::parse257("257 /no/quotes"), FTPProtoError);
  EXPECT_THROW(FTPClient::parse257("250 \"/x\""), FTPReplyError);

  int64_t size = 0;
  EXPECT_TRUE(FTPClient::parse213("213 1048576", size));
  EXPECT_EQ(size, 1048576);
  EXPECT_TRUE(FTPClient::parse213("213 5000000000", size));
  EXPECT_EQ(size, 5000000000LL);
  EXPECT_FALSE(FTPClient::parse213("213 12ab", size));
  EXPECT_FALSE(FTPClient::parse213("550 nope", size));
}

// Runs `steps` on a client logged in to a peer that answers with `replies`.
void WithPeer(const std::vector<std::string>& replies, const std::function<void(FTPClient&)>& steps,
              std::string* commands = nullptr) {
  ftptest::ScriptedPeer peer("220 hi\r\n", replies);
  FTPClient client;
  client.set_reply_timeout(5000);
  client.open("127.0.0.1", peer.port());
  steps(client);
  client.close();
  if (commands) {
    for (int i = 0; i < 3000 && peer.commands().find("QUIT") == std::string::npos; ++i) SleepMilliseconds(20);
    *commands = peer.commands();
  }
}

TEST_F(FTPReplyTest, LoginSteps) {
  std::string commands;
  WithPeer({"230 in\r\n"}, [](FTPClient& c) { c.login("u", "pw"); }, &commands);
  EXPECT_EQ(commands, "USER u\nQUIT\n");

  WithPeer({"331 pass?\r\n", "530 Login incorrect.\r\n"}, [](FTPClient& c) {
    try {
      c.login("u", "wrong");
      ADD_FAILURE() << "logged in";
    } catch (const FTPPermError& e) {
      EXPECT_STREQ(e.what(), "Server responded with permanent error. 530 Login incorrect.");
    }
  });

  WithPeer({"331 pass?\r\n", "332 account?\r\n"}, [](FTPClient& c) {
    try {
      c.login("u", "pw");
      ADD_FAILURE() << "logged in";
    } catch (const FTPReplyError& e) {
      EXPECT_STREQ(e.what(), "Login failed.");
    }
  });
}

TEST_F(FTPReplyTest, CommandsThatAnswerTrueOrFalse) {
  std::string commands;
  WithPeer({"250 ok\r\n", "550 no\r\n", "350 exists\r\n", "550 missing\r\n", "200 binary\r\n", "213 1048576\r\n",
            "200 binary\r\n", "550 no such file\r\n", "257 \"/up\" is cwd\r\n"},
           [](FTPClient& c) {
             EXPECT_TRUE(c.cwd(".."));
             EXPECT_FALSE(c.cwd("photos"));
             EXPECT_TRUE(c.remote_exists("a.jpg"));
             EXPECT_FALSE(c.remote_exists("b.jpg"));
             int64_t size = 0;
             EXPECT_TRUE(c.size("a.jpg", size));
             EXPECT_EQ(size, 1048576);
             EXPECT_FALSE(c.size("b.jpg", size));
             EXPECT_EQ(c.pwd(), "/up");
             // A line break in a command is refused and nothing is sent.
             try {
               c.mkd("x\r\nDELE a.jpg");
               ADD_FAILURE() << "sent";
             } catch (const FTPProtoError& e) {
               EXPECT_STREQ(e.what(), "Command text holds a line break.");
             }
           },
           &commands);
  EXPECT_EQ(commands,
            "CDUP\nCWD photos\nRNFR a.jpg\nRNFR b.jpg\nTYPE I\nSIZE a.jpg\nTYPE I\nSIZE b.jpg\nPWD\nQUIT\n");
}

TEST_F(FTPReplyTest, PasswordsNeverReachTheLog) {
  const std::string on = "FTP_COMMANDS_AND_RESPONSES_LOGGING ON\n";
  UseSwitchFile(&on);
  ASSERT_TRUE(SKLogIsActiveFor(SKDebug::FTP_COMMANDS_AND_RESPONSES_LOGGING));
  WithPeer({"331 pass?\r\n", "230 in\r\n", "200 ok\r\n"}, [](FTPClient& c) {
    c.login("photographer", "Zebra-Pw-77");
    EXPECT_EQ(c.sendcmd("pass Zebra-Pw-77"), "200 ok");
  });
  const std::string log = ftptest::MainLog();
  EXPECT_EQ(log.find("Zebra-Pw-77"), std::string::npos);
  size_t count = 0;
  for (size_t at = log.find("FTP -> PASS ..................\n"); at != std::string::npos;
       at = log.find("FTP -> PASS ..................\n", at + 1))
    ++count;
  EXPECT_EQ(count, 2u);
  EXPECT_NE(log.find("FTP -> USER photographer"), std::string::npos);
  EXPECT_NE(log.find("FTP <- 230 in"), std::string::npos);
}

TEST_F(FTPReplyTest, NothingIsLoggedWithTheSwitchOff) {
  ASSERT_FALSE(SKLogIsActiveFor(SKDebug::FTP_COMMANDS_AND_RESPONSES_LOGGING));
  WithPeer({"230 in\r\n"}, [](FTPClient& c) { c.login("quiet-user", "pw"); });
  EXPECT_EQ(ftptest::MainLog().find("quiet-user"), std::string::npos);
}

TEST_F(FTPReplyTest, ASilentServerHitsTheTimeOut) {
  // One that accepts and never greets, and one that stops answering after the greeting.
  for (const std::string& greeting : {std::string(), std::string("220 hi\r\n")}) {
    ftptest::ScriptedPeer peer(greeting, {""});
    FTPClient client;
    client.set_reply_timeout(700);
    try {
      client.open("127.0.0.1", peer.port());
      client.login("u", "pw");
      ADD_FAILURE() << "no time-out";
    } catch (const FTPIOError& e) {
      EXPECT_STREQ(e.what(), "Server did not answer in time.");
    }
  }
  EXPECT_NE(ftptest::MainLog().find("FTPClient::recv_multiline_resp(): Server did not answer in time"), std::string::npos);
}

TEST_F(FTPReplyTest, AnOverlongGreetingIsRefused) {
  ftptest::ScriptedPeer peer("220 " + std::string(9000, 'x') + "\r\n", {});
  FTPClient client;
  client.set_reply_timeout(5000);
  try {
    client.open("127.0.0.1", peer.port());
    ADD_FAILURE() << "connected";
  } catch (const FTPProtoError& e) {
    EXPECT_STREQ(e.what(), "Received overlong response line.");
  }
  EXPECT_FALSE(client.is_connected());
}

TEST_F(FTPReplyTest, TheDefaultTimeOutIsAtLeastAMinute) {
  FTPClient client;
  EXPECT_EQ(client.reply_timeout(), 60000);
}

TEST_F(FTPReplyTest, CommandsWithoutAConnectionFailAsAFailedSend) {
  FTPClient client;
  try {
    client.noop();
    ADD_FAILURE() << "sent";
  } catch (const FTPIOError& e) {
    EXPECT_STREQ(e.what(), "Socket error sending FTP command.");
  }
  EXPECT_FALSE(client.is_connected());
  client.close();
}

}  // namespace
