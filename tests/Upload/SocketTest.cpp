// The abortable socket layer against listeners the test opens on loopback.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Foundation/SKLog.h"
#include "TestSupport.h"
#include "Upload/TCPSocket.h"

namespace {

using Clock = std::chrono::steady_clock;

// Clock is steady, so a change of the system time cannot distort the result.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Tests here read the main logger's file through Log(), and some expect exact counts of a message,
// so entries left by another test would upset them. Each test therefore sets a cache folder of its
// own before it opens a socket.
class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override { SKLibUtils::SetDiskCachePath(sktest::MakeTempDir("cache")); }

  std::string Log() { return sktest::ReadFile(SKGetMainLogger().GetFilePath()); }

  static int CountOf(const std::string& text, const std::string& what) {
    int count = 0;
    // The search resumes one character after the last match began, so overlapping matches count
    // too: "aa" is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
  }

  // A loopback port nothing listens on.
  static int ClosedPort() {
    // Port 0 lets the system pick a free port. The number is held only while the probe is open;
    // once it is closed, a connect there is refused at once.
    TCPServer probe;
    EXPECT_TRUE(probe.create(0));
    const int port = get_local_port(probe.descriptor());
    probe.close();
    return port;
  }
};

TEST_F(SocketTest, NumericHostsNeedNoLookupAndUnknownNamesFail) {
  IPAddress address;
  ASSERT_TRUE(resolve_host("127.0.0.1", address));
  EXPECT_EQ(address.family(), AF_INET);
  ASSERT_TRUE(resolve_host("::1", address));
  EXPECT_EQ(address.family(), AF_INET6);
  std::string host, service;
  // resolve_host() is given only a host, so the port is set separately; get_name_info() then
  // returns it as decimal text.
  address.set_port(2121);
  ASSERT_TRUE(get_name_info(address, host, service));
  EXPECT_EQ(host, "::1");
  EXPECT_EQ(service, "2121");

  TCPSocket socket;
  // Names under .invalid are reserved and never resolve. The lookup happens in create(), so the
  // failure shows before any connect().
  EXPECT_FALSE(socket.create("no-such-host.invalid", 21));
  EXPECT_NE(Log().find("ERROR: gethostbyname(no-such-host.invalid) failed"), std::string::npos);
}

TEST_F(SocketTest, CreateClearsTheAttachedAbortFlagAndEmptySendsSucceed) {
  TCPServer server;
  ASSERT_TRUE(server.create(0));
  // The flag starts true so that the clearing is visible. An abort raised before create() is
  // therefore lost, which is why the tests below start their abort threads after it.
  std::atomic<bool> owner{true};
  TCPSocket socket;
  socket.attach_abort_flag(&owner);
  ASSERT_TRUE(socket.create("127.0.0.1", get_local_port(server.descriptor())));
  EXPECT_FALSE(owner.load());
  ASSERT_TRUE(socket.connect());
  EXPECT_TRUE(socket.send_bytes("x", 0));
  // Detaching keeps the flag's value but stops reading the owner's.
  owner = true;
  socket.detach_abort_flag();
  EXPECT_TRUE(socket.is_aborted());
  owner = false;
  EXPECT_TRUE(socket.is_aborted());
}

// A socket that notes each pause between attempts instead of sleeping it: the one
// real pause below shows a pause of a second takes a second.
class PauseNotingSocket : public TCPSocket {
 public:
  // Returning false reports that no abort came, so connect() goes on to its next attempt.
  bool wait_abort(int milliseconds) override {
    pauses.push_back(milliseconds);
    return false;
  }
  std::vector<int> pauses;
};

TEST_F(SocketTest, RefusedPortTakesTwentyOneAttemptsASecondApart) {
  PauseNotingSocket socket;
  ASSERT_TRUE(socket.create("127.0.0.1", ClosedPort()));
  EXPECT_FALSE(socket.connect());
  // Twenty-one attempts have twenty gaps between them, and no pause follows the last one. The log
  // agrees: twenty "trying again" lines, then one "failed permanently".
  EXPECT_EQ(socket.pauses, std::vector<int>(20, 1000));
  TCPSocket real;
  const auto start = Clock::now();
  EXPECT_FALSE(real.wait_abort(TCPSocket::kConnectRetryMilliseconds));
  // Only a lower bound is checked, since a busy machine may take longer.
  EXPECT_GE(SecondsSince(start), 1.0);
  const std::string log = Log();
  EXPECT_EQ(CountOf(log, "TCPSocket::connect() failed, waiting and trying again"), 20);
  EXPECT_EQ(CountOf(log, "TCPSocket::connect() failed permanently"), 1);
  EXPECT_EQ(CountOf(log, "user aborted"), 0);
}

TEST_F(SocketTest, AbortDuringARetryWaitEndsTheAttempts) {
  std::atomic<bool> abort{false};
  TCPSocket socket;
  socket.attach_abort_flag(&abort);
  ASSERT_TRUE(socket.create("127.0.0.1", ClosedPort()));
  std::thread setter([&] {
    // Attempts fall at about 0 s and 1 s, so 1.5 s lands in the second pause. That gives about two
    // "trying again" lines; the limit of three leaves room for a slow start.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    abort = true;
  });
  EXPECT_FALSE(socket.connect());
  setter.join();
  const std::string log = Log();
  EXPECT_EQ(CountOf(log, "TCPSocket::connect() failed, user aborted"), 1);
  EXPECT_LE(CountOf(log, "waiting and trying again"), 3);
  EXPECT_EQ(CountOf(log, "failed permanently"), 0);
}

TEST_F(SocketTest, AbortEndsAConnectToAListenerThatDropsSyns) {
  // A listener with a full backlog drops further SYNs, so a connect hangs.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  // The bind left the port at 0 for the system to choose. getsockname() writes the chosen one back
  // into address, which the fillers and the socket under test then use.
  socklen_t length = sizeof(address);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::vector<int> fillers;
  for (int i = 0; i < 16; ++i) {
    // Non-blocking, so a connect that hangs does not hold up the test. A filler that turns
    // writable within 300 ms has its answer and the next is tried; they stay open to keep the
    // queue full.
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    fillers.push_back(filler);
    pollfd entry{filler, POLLOUT, 0};
    if (::poll(&entry, 1, 300) == 0) break;  // this one hangs: the backlog is full
  }

  std::atomic<bool> abort{false};
  TCPSocket socket;
  socket.attach_abort_flag(&abort);
  ASSERT_TRUE(socket.create("127.0.0.1", ntohs(address.sin_port)));
  // The setter writes this before it raises the flag, and it is read only after join(), so it
  // needs no lock.
  Clock::time_point abortedAt;
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    abortedAt = Clock::now();
    abort = true;
  });
  EXPECT_FALSE(socket.connect());
  setter.join();
  EXPECT_LT(SecondsSince(abortedAt), 10.0);  // well inside the 20 s time-out, however loaded
  EXPECT_NE(Log().find("TCPSocket::connect() failed, user aborted"), std::string::npos);
  for (int filler : fillers) ::close(filler);
  ::close(listener);
}

TEST_F(SocketTest, ReceivingAfterThePeerClosedFailsAndKeepsFailing) {
  TCPServer server;
  ASSERT_TRUE(server.create(0));
  TCPSocket client;
  ASSERT_TRUE(client.create("127.0.0.1", get_local_port(server.descriptor())));
  ASSERT_TRUE(client.connect());
  std::shared_ptr<TCPSocket> peer = server.accept();
  ASSERT_TRUE(peer);
  // One whole line and an unfinished one are sent before the close. Both must still arrive, as
  // data already sent is delivered ahead of the end of the stream.
  ASSERT_TRUE(peer->send_string("220 ready\r\nrest"));
  peer->close();

  std::string line;
  ASSERT_TRUE(client.recv_line(line));
  EXPECT_EQ(line, "220 ready\r\n");
  line.clear();
  EXPECT_FALSE(client.recv_line(line));
  // A failed recv_line() still hands over the bytes it got before the end.
  EXPECT_EQ(line, "rest");
  EXPECT_TRUE(client.has_failed());
  EXPECT_FALSE(client.recv_line(line));
  std::string bytes;
  EXPECT_FALSE(client.recv_bytes(1, bytes));
}

TEST_F(SocketTest, LinesBeyondTheLimitAndSilentPeersFail) {
  TCPServer server;
  ASSERT_TRUE(server.create(0));
  TCPSocket client;
  ASSERT_TRUE(client.create("127.0.0.1", get_local_port(server.descriptor())));
  ASSERT_TRUE(client.connect());
  std::shared_ptr<TCPSocket> peer = server.accept();
  ASSERT_TRUE(peer);
  ASSERT_TRUE(peer->send_string("0123456789\n"));
  std::string line;
  // With a limit of 8 the call takes "01234567" and fails, leaving "89\n" unread. The connection
  // stays usable, and the next call returns that remainder as a line.
  EXPECT_FALSE(client.recv_line(line, 8));
  EXPECT_TRUE(client.line_too_long());
  EXPECT_FALSE(client.timed_out());
  line.clear();
  ASSERT_TRUE(client.recv_line(line));
  EXPECT_EQ(line, "89\n");

  // The peer says nothing more: the deadline ends the wait.
  client.set_deadline_in(300);
  line.clear();
  EXPECT_FALSE(client.recv_line(line));
  EXPECT_TRUE(client.timed_out());
  EXPECT_TRUE(client.has_failed());
}

TEST_F(SocketTest, AcceptReturnsEmptyOnAbort) {
  std::atomic<bool> abort{false};
  TCPServer server;
  server.attach_abort_flag(&abort);
  ASSERT_TRUE(server.create(0));
  // Non-blocking, so accept() is not stuck inside the system call when the flag goes up.
  ASSERT_TRUE(server.set_nonblocking());
  Clock::time_point abortedAt;
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    abortedAt = Clock::now();
    abort = true;
  });
  // No client ever connects, so the elapsed time checked below is what tells an abort from a
  // time-out.
  EXPECT_EQ(server.accept(), nullptr);
  setter.join();
  EXPECT_LT(SecondsSince(abortedAt), 10.0);  // well inside the 20 s time-out, however loaded
}

TEST_F(SocketTest, AcceptTakesOnlyTheAllowedPeer) {
  TCPServer server;
  ASSERT_TRUE(server.create(0));
  ASSERT_TRUE(server.set_nonblocking());
  const int port = get_local_port(server.descriptor());
  IPAddress allowed;
  ASSERT_TRUE(resolve_host("127.0.0.1", allowed));
  server.set_allowed_peer(allowed);

  // A stranger from 127.0.0.2 connects first.
  const int stranger = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
  ASSERT_EQ(::bind(stranger, reinterpret_cast<sockaddr*>(&from), sizeof(from)), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  // The system completes the handshake from the listen queue, before accept() is called. The
  // stranger is thus ahead of the allowed client in the queue.
  ASSERT_EQ(::connect(stranger, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 0);

  TCPSocket own;
  ASSERT_TRUE(own.create("127.0.0.1", port));
  ASSERT_TRUE(own.connect());
  // A single call must turn the stranger away and go on to the next connection. The line sent by
  // own below proves which one was returned.
  std::shared_ptr<TCPSocket> accepted = server.accept();
  ASSERT_TRUE(accepted);
  ASSERT_TRUE(own.send_string("mine\n"));
  std::string line;
  ASSERT_TRUE(accepted->recv_line(line));
  EXPECT_EQ(line, "mine\n");
  // The stranger's connection was closed by us.
  char byte;
  // A result of 0 means the other side closed the connection; an open but silent one would block
  // here.
  EXPECT_EQ(::recv(stranger, &byte, 1, 0), 0);
  ::close(stranger);
  EXPECT_NE(Log().find("TCPServer::accept(): refused a connection from 127.0.0.2"), std::string::npos);
}

TEST_F(SocketTest, Ipv6LoopbackCarriesData) {
  TCPServer server;
  if (!server.create(0, AF_INET6)) SK_SKIP_ENVIRONMENT("no IPv6");
  TCPSocket client;
  ASSERT_TRUE(client.create("::1", get_local_port(server.descriptor())));
  if (!client.connect()) SK_SKIP_ENVIRONMENT("no IPv6 loopback");
  std::shared_ptr<TCPSocket> peer = server.accept();
  ASSERT_TRUE(peer);
  std::string big(200000, 'z');
  // So much data may not fit in the socket buffers, and the send would then wait for a reader. It
  // runs on its own thread while this one receives; big and client must outlive it, hence the
  // join().
  std::thread sender([&] { EXPECT_TRUE(client.send_bytes(big.data(), static_cast<int64_t>(big.size()))); });
  std::string received;
  // The call must gather all 200000 bytes, however many pieces they arrive in.
  EXPECT_TRUE(peer->recv_bytes(big.size(), received));
  sender.join();
  EXPECT_EQ(received, big);
  EXPECT_EQ(get_local_host(client.descriptor()), "::1");
}

}  // namespace
