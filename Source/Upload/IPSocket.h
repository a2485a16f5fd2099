// The FTP client's own socket layer: every blocking wait is cut into slices of at
// most a second, and between slices a socket looks at an abort flag (usually its
// owner's), so one flag set by another thread stops any wait. Nothing here throws:
// operations answer false and mark the socket failed.
//
// Addresses are IPv4, or IPv6 where a literal IPv6 host is given; names are looked
// up for IPv4 only. A socket is used by one thread at a time; the abort flag may be
// written by any thread.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>

// One socket address of either family.
struct IPAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  int family() const { return storage.ss_family; }
  bool empty() const { return length == 0; }
  // The port in host byte order (0 when empty).
  int port() const;
  void set_port(int port);
  // Same family and host address; the ports are not compared.
  bool same_host(const IPAddress& other) const;
};

// The address of a numeric IPv4 or IPv6 host text (no lookup), else the first IPv4
// address of a name; false when neither works.
bool resolve_host(const std::string& host, IPAddress& out);
// getsockname / getpeername of an open descriptor; false on failure.
bool get_local_address(int descriptor, IPAddress& out);
bool get_peer_address(int descriptor, IPAddress& out);
// Numeric host text and numeric service of an address; false on failure.
bool get_name_info(const IPAddress& address, std::string& host, std::string& service);
// The two halves of get_name_info of the descriptor's local address.
int get_local_port(int descriptor);
std::string get_local_host(int descriptor);

class IPSocket {
 public:
  using Clock = std::chrono::steady_clock;

  IPSocket();
  virtual ~IPSocket();
  IPSocket(const IPSocket&) = delete;
  IPSocket& operator=(const IPSocket&) = delete;

  // Closes an open descriptor and marks the socket failed.
  virtual void close();
  virtual bool is_open() const { return m_descriptor >= 0; }
  virtual bool has_failed() const { return m_failed; }
  virtual void set_failed(bool failed) { m_failed = failed; }
  // The system error number of the last failed call.
  virtual int last_error() const { return m_last_error; }
  virtual bool set_nonblocking();
  // Writes / reads through the abort flag pointer.
  virtual void set_abort(bool abort);
  virtual bool is_aborted() const;
  // Points the socket at an outside flag; null acts as detach_abort_flag.
  virtual void attach_abort_flag(std::atomic<bool>* flag);
  // Copies the outside flag's value into the own flag and points at the own flag.
  virtual void detach_abort_flag();
  // False at once when not open; else true when ready within the milliseconds.
  virtual bool wait_readable(int milliseconds);
  virtual bool wait_writable(int milliseconds);

  // A moment after which receive, send and accept waits give up (and timed_out()
  // turns true); none by default.
  void set_deadline(Clock::time_point deadline) {
    m_deadline = deadline;
    m_has_deadline = true;
    m_timed_out = false;
  }
  void set_deadline_in(int milliseconds) { set_deadline(Clock::now() + std::chrono::milliseconds(milliseconds)); }
  void clear_deadline() { m_has_deadline = false; }
  bool timed_out() const { return m_timed_out; }

  int descriptor() const { return m_descriptor; }

 protected:
  // True (and timed_out() set) once the deadline has passed.
  bool deadline_passed();
  // The wait slice: a second, or less when the deadline comes sooner.
  int slice_milliseconds() const;

  int m_descriptor = -1;
  bool m_failed = true;
  int m_last_error = 0;
  std::atomic<bool>* m_abort = nullptr;
  std::atomic<bool> m_own_abort{false};
  bool m_has_deadline = false;
  bool m_timed_out = false;
  Clock::time_point m_deadline{};
};
