/*
 * Connects, reads, writes and accepts TCP streams using the sliced waits of IPSocket. A client
 * socket goes through create, which resolves the host and opens a descriptor, then connect, which
 * retries on fresh descriptors; a server goes through create and then accept, which hands out
 * connected sockets. Reads and writes use non-blocking calls after a wait and recheck the abort
 * flag and deadline on every round. A deadline or connection error marks the socket failed, while
 * an abort just returns false.
 */
#include "Upload/TCPSocket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"

namespace {

constexpr int kSendBufferFloor = 32768;
constexpr int kSendBufferRaised = 0x8001;

bool Retryable(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

// ---- TCPSocket ----

TCPSocket::TCPSocket(int descriptor, const IPAddress& peer) : m_address(peer) {
  m_descriptor = descriptor;
  // The base starts out failed; an accepted connection is usable at once, without connect.
  m_failed = false;
}

// Once the connection is gone the system no longer knows the peer, so the address given at
// creation is used instead.
IPAddress TCPSocket::peer_address() const {
  IPAddress peer;
  if (get_peer_address(m_descriptor, peer)) return peer;
  return m_address;
}

bool TCPSocket::open_descriptor() {
  m_descriptor = ::socket(m_address.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_descriptor < 0) {
    m_last_error = errno;
    return false;
  }
  int size = 0;
  socklen_t length = sizeof(size);
  // Raises small send buffers only: 32768 becomes 32769, while 65536 stays. It is best effort, so
  // a refusal does not fail the open.
  if (::getsockopt(m_descriptor, SOL_SOCKET, SO_SNDBUF, &size, &length) == 0 && size <= kSendBufferFloor) {
    size = kSendBufferRaised;
    ::setsockopt(m_descriptor, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
  }
  return true;
}

bool TCPSocket::create(const std::string& host, int port) {
  if (is_open()) close();
  // Writes through the flag pointer, so an attached owner's flag is cleared too and an earlier
  // abort does not carry over into the new connection.
  set_abort(false);
  m_line_too_long = false;
  m_timed_out = false;
  if (!resolve_host(host, m_address)) {
    SKLog("ERROR: gethostbyname(%s) failed", host.c_str());
    return false;
  }
  m_address.set_port(port);
  if (!open_descriptor()) {
    SKLog("ERROR: TCPSocket::create: socket(AF_INET, SOCK_STREAM, ...): err=%d", m_last_error);
    return false;
  }
  // The socket still counts as failed here; connect clears that on success.
  return m_descriptor >= 0;
}

bool TCPSocket::connect_once() {
  // After a failed attempt connect has closed the descriptor, so a retry opens a new one to the
  // same resolved address.
  if (m_descriptor < 0 && !open_descriptor()) return false;
  const int flags = ::fcntl(m_descriptor, F_GETFL, 0);
  if (flags >= 0) ::fcntl(m_descriptor, F_SETFL, flags | O_NONBLOCK);
  if (::connect(m_descriptor, reinterpret_cast<const sockaddr*>(&m_address.storage), m_address.length) == 0) return true;
  // An interrupted connect goes on in the background, so EINTR is waited for just like
  // EINPROGRESS.
  if (errno != EINPROGRESS && errno != EINTR) {
    m_last_error = errno;
    return false;
  }
  // The kernel's own SYN retries bound the wait; the flag is looked at every second.
  while (!is_aborted()) {
    if (!wait_writable(1000)) continue;
    int error = 0;
    socklen_t length = sizeof(error);
    // Writable means the attempt has ended, not that it worked; SO_ERROR tells which, with 0 for
    // connected.
    if (::getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    m_last_error = error;
    return error == 0;
  }
  return false;
}

bool TCPSocket::connect() {
  if (m_address.empty()) return false;
  for (int attempt = 1; attempt <= kConnectAttempts; ++attempt) {
    if (connect_once()) {
      m_failed = false;
      return true;
    }
    // A socket whose connect failed cannot be used again.
    IPSocket::close();
    if (is_aborted()) {
      SKLog("TCPSocket::connect() failed, user aborted");
      return false;
    }
    // No pause after the last attempt, as nothing would follow it.
    if (attempt == kConnectAttempts) break;
    SKLog("TCPSocket::connect() failed, waiting and trying again");
    if (wait_abort(kConnectRetryMilliseconds)) {
      SKLog("TCPSocket::connect() failed, user aborted");
      return false;
    }
  }
  SKLog("TCPSocket::connect() failed permanently");
  return false;
}

// Takes one byte per call so that whatever follows a line stays in the kernel for the next reader.
bool TCPSocket::recv_byte(char& out) {
  if (!is_open() || is_aborted()) return false;
  while (!is_aborted()) {
    if (deadline_passed()) {
      m_failed = true;
      return false;
    }
    if (!wait_readable(slice_milliseconds())) continue;
    // Readiness can prove false; MSG_DONTWAIT then gives EAGAIN and another round instead of a
    // block that no abort could end.
    const ssize_t count = ::recv(m_descriptor, &out, 1, MSG_DONTWAIT);
    if (count == 1) return true;
    if (count < 0 && Retryable(errno)) continue;
    // A count of 0 means the peer closed its side: the socket fails with error number 0.
    m_last_error = count < 0 ? errno : 0;
    m_failed = true;
    return false;
  }
  return false;
}

// Appends to the text, so after a failure it holds the bytes that did arrive.
bool TCPSocket::recv_bytes(size_t count, std::string& out) {
  for (size_t i = 0; i < count; ++i) {
    char byte;
    if (m_failed || !recv_byte(byte)) return false;
    out.push_back(byte);
  }
  return true;
}

// The limit includes the newline. With a limit of 4, "abc\n" fits, but "abcd\n" stops after four
// bytes with m_line_too_long set and the newline unread. The text is appended to, and the newline
// is kept.
bool TCPSocket::recv_line(std::string& out, size_t limit) {
  m_line_too_long = false;
  for (size_t taken = 0;; ++taken) {
    if (taken >= limit) {
      m_line_too_long = true;
      return false;
    }
    char byte;
    if (m_failed || !recv_byte(byte)) return false;
    out.push_back(byte);
    if (byte == '\n') return true;
  }
}

bool TCPSocket::send_bytes(const void* buffer, int64_t length) {
  if (!is_open()) return false;
  if (length <= 0) return true;
  const char* next = static_cast<const char*>(buffer);
  int64_t left = length;
  // The deadline covers the whole buffer and is not renewed by partial sends. If 65536 of 100000
  // bytes go out, the next round sends from there with 34464 left.
  while (!is_aborted()) {
    if (deadline_passed()) {
      m_failed = true;
      return false;
    }
    if (!wait_writable(slice_milliseconds())) continue;
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; otherwise SIGPIPE
    // would by default end the process.
    const ssize_t sent = ::send(m_descriptor, next, static_cast<size_t>(left), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      next += sent;
      left -= sent;
      if (left == 0) return true;
      continue;
    }
    if (sent < 0 && Retryable(errno)) continue;
    m_last_error = sent < 0 ? errno : 0;
    m_failed = true;
    return false;
  }
  return false;
}

// Null text counts as length 0, which succeeds on an open socket.
bool TCPSocket::send_string(const char* text) { return send_bytes(text, text ? std::strlen(text) : 0); }

bool TCPSocket::wait_abort(int milliseconds) {
  while (milliseconds > 0) {
    if (is_aborted()) return true;
    // Sleeps in short steps so an abort is noticed within about 100 ms: 250 becomes 100, 100 and
    // 50. The check after the loop catches an abort during the last step.
    const int slice = milliseconds < 100 ? milliseconds : 100;
    SleepMilliseconds(static_cast<unsigned int>(slice));
    milliseconds -= slice;
  }
  return is_aborted();
}

// ---- TCPServer ----

bool TCPServer::create(int port, int family) {
  // Unlike TCPSocket::create, this leaves the abort flag as it is, so an abort already raised
  // makes accept return null.
  if (is_open()) close();
  m_timed_out = false;
  m_address = IPAddress{};
  if (family == AF_INET6) {
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    std::memcpy(&m_address.storage, &any, sizeof(any));
    m_address.length = sizeof(any);
  } else {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    std::memcpy(&m_address.storage, &any, sizeof(any));
    m_address.length = sizeof(any);
  }
  // With port 0 the system picks a free port at bind; get_local_port can then read it.
  m_address.set_port(port);

  auto fail = [this](const char* format) {
    // Saved first, because logging and closing may change errno.
    m_last_error = errno;
    SKLog(format, m_last_error);
    IPSocket::close();
    return false;
  };
  m_descriptor = ::socket(m_address.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_descriptor < 0) return fail("ERROR: TCPServer::create: socket(AF_INET, SOCK_STREAM, ...): err=%d\n");
  const int on = 1;
  // Must come before bind to have effect; it lets the port be reused while old connections on it
  // are still in TIME_WAIT.
  if (::setsockopt(m_descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0)
    return fail("ERROR: TCPServer::create: setsockopt(sock, SO_REUSEADDR ...): err=%d\n");
  if (::bind(m_descriptor, reinterpret_cast<const sockaddr*>(&m_address.storage), m_address.length) != 0)
    return fail("ERROR: TCPServer::create: bind(sock, ...): err=%d\n");
  if (::listen(m_descriptor, kBacklog) != 0) return fail("ERROR: TCPServer::create: listen(sock, ...): err=%d\n");
  m_failed = false;
  return true;
}

std::shared_ptr<TCPSocket> TCPServer::accept() {
  for (;;) {
    // Null can mean abort, deadline or a closed server; timed_out() tells the deadline apart.
    // Refused callers do not extend the deadline.
    if (is_aborted() || deadline_passed() || !is_open()) return nullptr;
    if (!wait_readable(slice_milliseconds())) continue;
    IPAddress peer;
    socklen_t length = sizeof(peer.storage);
    const int descriptor = ::accept4(m_descriptor, reinterpret_cast<sockaddr*>(&peer.storage), &length,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (descriptor < 0) {
      // ECONNABORTED concerns a caller that left before being accepted; the listener itself still
      // works.
      if (Retryable(errno) || errno == ECONNABORTED) continue;
      m_last_error = errno;
      return nullptr;
    }
    peer.length = length;
    // An empty m_allowed_peer admits any host. Ports are not compared, as a caller's port is
    // usually arbitrary.
    if (!m_allowed_peer.empty() && !peer.same_host(m_allowed_peer)) {
      std::string host, service;
      get_name_info(peer, host, service);
      SKLog("TCPServer::accept(): refused a connection from %s", host.c_str());
      ::close(descriptor);
      continue;
    }
    // The new socket owns the descriptor and starts with its own abort flag and no deadline, so
    // the server's do not apply to it until the caller sets them.
    return std::make_shared<TCPSocket>(descriptor, peer);
  }
}
