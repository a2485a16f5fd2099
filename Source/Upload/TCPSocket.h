// An outgoing TCP connection and a listening socket on the abortable socket layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Upload/IPSocket.h"

class TCPSocket : public IPSocket {
 public:
  // Connect attempts in all, and the pause between two of them.
  static constexpr int kConnectAttempts = 21;
  static constexpr int kConnectRetryMilliseconds = 1000;

  TCPSocket() = default;
  // An accepted connection (open, not failed, its own abort flag).
  TCPSocket(int descriptor, const IPAddress& peer);

  // Clears the attached abort flag, resolves the host and makes the socket; false
  // (and a log line) when the host is unknown or no socket can be made.
  virtual bool create(const std::string& host, int port);
  // Up to kConnectAttempts connects, each on a fresh socket, waiting in slices that
  // look at the abort flag; false when they all fail or the flag is set.
  virtual bool connect();
  virtual bool recv_byte(char& out);
  // Appends exactly `count` bytes.
  virtual bool recv_bytes(size_t count, std::string& out);
  // Appends bytes up to and including the first LF. With a limit, false once that
  // many bytes came without an LF (line_too_long() then turns true).
  virtual bool recv_line(std::string& out, size_t limit = SIZE_MAX);
  // Sends everything; a length of 0 or less succeeds at once (when open).
  virtual bool send_bytes(const void* buffer, int64_t length);
  virtual bool send_string(const char* text);
  // Sleeps in slices of at most 100 ms; true as soon as the abort flag is seen set.
  virtual bool wait_abort(int milliseconds);

  bool line_too_long() const { return m_line_too_long; }
  const IPAddress& address() const { return m_address; }
  // The address the connection goes to (create) or came from (accepted).
  IPAddress peer_address() const;

 private:
  // One non-blocking connect to m_address on a fresh descriptor.
  bool connect_once();
  bool open_descriptor();

  IPAddress m_address;
  bool m_line_too_long = false;
};

class TCPServer : public IPSocket {
 public:
  static constexpr int kBacklog = 128;

  // A listening socket on the port (0: any free port) of every local address of
  // the family; false (and a log line) when a step fails.
  virtual bool create(int port, int family = AF_INET);
  // Waits for a connection; empty when aborted, past the deadline or when accept
  // fails. With an allowed peer set, connections from other hosts are closed and
  // the wait goes on.
  virtual std::shared_ptr<TCPSocket> accept();

  void set_allowed_peer(const IPAddress& peer) { m_allowed_peer = peer; }

 private:
  IPAddress m_address;
  IPAddress m_allowed_peer;
};
