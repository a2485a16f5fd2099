/*
 * Provides address helpers and the base that the TCP sockets build their waits on. A derived
 * socket loops: it checks the abort flag and deadline_passed, then waits for one slice from
 * slice_milliseconds, so an abort or deadline is noticed within about a second. The abort flag is
 * reached through a pointer, which lets several sockets share their owner's flag. Failures come
 * back as false or an empty value.
 */
#include "Upload/IPSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A negative time waits without limit. A signal restarts the poll with the full time, so the wait
// can last longer than asked.
bool WaitFor(int descriptor, short events, int milliseconds) {
  pollfd entry{descriptor, events, 0};
  int count;
  do {
    count = ::poll(&entry, 1, milliseconds < 0 ? -1 : milliseconds);
  } while (count < 0 && errno == EINTR);
  // An error or hang-up counts as ready: the next call reports it.
  return count > 0;
}

}  // namespace

int IPAddress::port() const {
  if (family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(storage).sin_port);
  if (family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(storage).sin6_port);
  return 0;
}

void IPAddress::set_port(int port) {
  // The cast keeps the low 16 bits, so 65536 would become port 0. An address without a family
  // stays unchanged.
  if (family() == AF_INET) reinterpret_cast<sockaddr_in&>(storage).sin_port = htons(static_cast<uint16_t>(port));
  if (family() == AF_INET6) reinterpret_cast<sockaddr_in6&>(storage).sin6_port = htons(static_cast<uint16_t>(port));
}

// An IPv4 address and its IPv6-mapped form count as different hosts, since the families differ;
// two empty addresses do not match either.
bool IPAddress::same_host(const IPAddress& other) const {
  if (family() != other.family()) return false;
  if (family() == AF_INET) {
    return reinterpret_cast<const sockaddr_in&>(storage).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(other.storage).sin_addr.s_addr;
  }
  if (family() == AF_INET6) {
    return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(storage).sin6_addr,
                       &reinterpret_cast<const sockaddr_in6&>(other.storage).sin6_addr, sizeof(in6_addr)) == 0;
  }
  return false;
}

// Literals are tried first and so need no name server. A name lookup blocks in getaddrinfo, where
// the abort flag is not looked at. The port stays 0 until set_port.
bool resolve_host(const std::string& host, IPAddress& out) {
  out = IPAddress{};
  sockaddr_in v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    std::memcpy(&out.storage, &v4, sizeof(v4));
    out.length = sizeof(v4);
    return true;
  }
  sockaddr_in6 v6{};
  if (::inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    std::memcpy(&out.storage, &v6, sizeof(v6));
    out.length = sizeof(v6);
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  std::memcpy(&out.storage, found->ai_addr, found->ai_addrlen);
  out.length = found->ai_addrlen;
  ::freeaddrinfo(found);
  return true;
}

bool get_local_address(int descriptor, IPAddress& out) {
  out = IPAddress{};
  // Goes in as the room available and comes back as the size of the address written.
  socklen_t length = sizeof(out.storage);
  if (descriptor < 0 || ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&out.storage), &length) != 0) return false;
  out.length = length;
  return true;
}

bool get_peer_address(int descriptor, IPAddress& out) {
  out = IPAddress{};
  socklen_t length = sizeof(out.storage);
  if (descriptor < 0 || ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&out.storage), &length) != 0) return false;
  out.length = length;
  return true;
}

bool get_name_info(const IPAddress& address, std::string& host, std::string& service) {
  char hostText[NI_MAXHOST];
  char serviceText[NI_MAXSERV];
  if (address.empty() ||
      ::getnameinfo(reinterpret_cast<const sockaddr*>(&address.storage), address.length, hostText, sizeof(hostText),
                    serviceText, sizeof(serviceText), NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return false;
  }
  host = hostText;
  service = serviceText;
  return true;
}

int get_local_port(int descriptor) {
  IPAddress address;
  // 0 stands for failure and also for a socket that has no port yet.
  return get_local_address(descriptor, address) ? address.port() : 0;
}

std::string get_local_host(int descriptor) {
  IPAddress address;
  std::string host, service;
  if (!get_local_address(descriptor, address) || !get_name_info(address, host, service)) return std::string();
  return host;
}

// ---- IPSocket ----

IPSocket::IPSocket() : m_abort(&m_own_abort) {}

IPSocket::~IPSocket() {
  if (m_descriptor >= 0) ::close(m_descriptor);
}

void IPSocket::close() {
  if (m_descriptor >= 0) ::close(m_descriptor);
  m_descriptor = -1;
  // Set even if nothing was open, so readers that test m_failed stop at once.
  m_failed = true;
}

bool IPSocket::set_nonblocking() {
  if (m_descriptor < 0) return false;
  // The present flags are read first so that adding O_NONBLOCK keeps the others.
  const int flags = ::fcntl(m_descriptor, F_GETFL, 0);
  if (flags < 0 || ::fcntl(m_descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
    m_last_error = errno;
    return false;
  }
  return true;
}

// With an outside flag attached, this changes the owner's flag and so affects every socket that
// shares it.
void IPSocket::set_abort(bool abort) { m_abort->store(abort); }

bool IPSocket::is_aborted() const { return m_abort->load(); }

void IPSocket::attach_abort_flag(std::atomic<bool>* flag) {
  if (!flag) {
    detach_abort_flag();
    return;
  }
  // The flag is not owned: it must outlive the attachment.
  m_abort = flag;
}

void IPSocket::detach_abort_flag() {
  // Copied before the pointer moves, so an abort already raised still holds after detaching. Later
  // changes to the outside flag are not seen.
  if (m_abort != &m_own_abort) m_own_abort.store(m_abort->load());
  m_abort = &m_own_abort;
}

bool IPSocket::wait_readable(int milliseconds) {
  return m_descriptor >= 0 && WaitFor(m_descriptor, POLLIN, milliseconds);
}

bool IPSocket::wait_writable(int milliseconds) {
  return m_descriptor >= 0 && WaitFor(m_descriptor, POLLOUT, milliseconds);
}

bool IPSocket::deadline_passed() {
  if (!m_has_deadline || Clock::now() < m_deadline) return false;
  // Stays set until a new deadline is given or a derived create resets it; clear_deadline leaves
  // it alone.
  m_timed_out = true;
  return true;
}

int IPSocket::slice_milliseconds() const {
  if (!m_has_deadline) return 1000;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
  // The cast to whole milliseconds truncates, so 0.4 ms left would give 0 and make the caller
  // spin; adding 1 gives a real wait. 2500 ms left gives 1000, 300 gives 301, and 5 ms past the
  // deadline gives 0.
  return static_cast<int>(std::clamp<long long>(left + 1, 0, 1000));
}
