// The FTP client with which uploads are sent: one control connection, one data
// connection per transfer (passive by default, or active), binary STOR with byte
// progress, and the directory, size and rename commands the upload agents need.
// Failures are FTPError exceptions, each also written to the main log.
//
// One thread drives a client; any thread may call set_abort and get_progress. Every
// wait looks at the abort flag at least once a second, and every wait for the
// server ends after the reply time-out.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "Upload/FTPTransferClient.h"

class TCPSocket;
class TCPServer;

class FTPError : public std::exception {
 public:
  explicit FTPError(std::string message) : m_message(std::move(message)) {}
  const char* what() const noexcept override { return m_message.c_str(); }
  virtual const std::string& message() const { return m_message; }

 private:
  std::string m_message;
};
// The connection or a local file failed.
class FTPIOError : public FTPError {
  using FTPError::FTPError;
};
// A reply that breaks the form of the protocol.
class FTPProtoError : public FTPError {
  using FTPError::FTPError;
};
// A reply whose code begins with 4.
class FTPTempError : public FTPError {
  using FTPError::FTPError;
};
// A reply whose code begins with 5.
class FTPPermError : public FTPError {
  using FTPError::FTPError;
};
// A well-formed reply of the wrong kind for the step.
class FTPReplyError : public FTPError {
  using FTPError::FTPError;
};

// Gathers the lines of one reply. Bounds: kMaxLine bytes a line, kMaxReply a reply.
class FTPReplyAssembler {
 public:
  static constexpr size_t kMaxLine = 8192;
  static constexpr size_t kMaxReply = 65536;

  // Takes one received line (with or without its line ending); true when it ends
  // the reply. Throws FTPProtoError for a malformed first line, an overlong line or
  // an overlong reply.
  bool add_line(std::string line);
  // Every line so far, each ended by one LF.
  const std::string& text() const { return m_text; }
  const std::string& code() const { return m_code; }

 private:
  std::string m_text;
  std::string m_code;
  bool m_started = false;
};

class FTPClient : public FileTransferClient {
 public:
  // File data goes out in blocks of this size.
  static constexpr int kBlockSize = 32768;

  FTPClient();
  ~FTPClient() override;
  FTPClient(const FTPClient&) = delete;
  FTPClient& operator=(const FTPClient&) = delete;

  // ---- FileTransferClient ----
  // Sends QUIT (reply not read) unless aborted, then drops the connection.
  void close() override;
  void set_abort(bool abort) override;
  void reset_progress() override;
  void get_progress(int64_t& total, int64_t& done) override;
  void notify_queue_empty() override {}
  bool has_status_message() override { return false; }
  std::string take_status_message() override { return std::string(); }

  // Connects (up to 21 attempts) and reads the greeting, which must be 2xx.
  virtual void open(const std::string& host, int port);
  virtual bool is_aborted();
  // USER, then PASS only when the reply asks for it; the final reply must be 2xx.
  virtual void login(const char* user, const char* password);
  virtual std::string last_reply();
  virtual std::string last_reply_code();
  virtual void clear_reply();
  virtual std::string pwd();
  // "CDUP" for exactly "..", else "CWD path"; false on any failure.
  virtual bool cwd(const std::string& path);
  virtual void mkd(const std::string& path);
  virtual bool rmd(const std::string& path);
  virtual void noop();
  // True only when RNFR answers 350.
  virtual bool remote_exists(const std::string& path);
  virtual bool size(const std::string& path, int64_t& out);
  virtual bool rename(const std::string& from, const std::string& to);
  virtual void set_passive(bool passive);
  virtual void put_binary_file(const std::string& localPath, const std::string& remoteName);
  virtual bool is_connected();
  // Reads one reply; 1xx-3xx return its text, 4xx and 5xx throw.
  virtual std::string getresp();
  virtual std::string recv_multiline_resp();
  // Sends one command (never one holding CR or LF) and reads its reply.
  virtual std::string sendcmd(const std::string& command);
  // getresp, which must be 2xx.
  virtual std::string voidresp();
  virtual std::string docmd(const std::string& command);
  // PASV (EPSV on an IPv6 connection): the server's data host and port.
  virtual void makepasv(std::string& host, int& port);
  // A listening socket whose address went out with PORT (EPRT on IPv6).
  virtual std::shared_ptr<TCPServer> makeport();
  virtual void sendport(const std::string& host, int port);
  // The data connection of a transfer command (its 1xx reply read).
  virtual std::shared_ptr<TCPSocket> transfercmd(const std::string& command);
  virtual void set_progress(int64_t total, int64_t done);

  // The size of a 213 reply; false when it holds no plain number.
  static bool parse213(const std::string& reply, int64_t& out);
  // The host and port of a 227 reply.
  static void parse227(const std::string& reply, std::string& host, int& port);
  // The port of a 229 reply.
  static int parse229(const std::string& reply);
  // The folder name of a 257 reply.
  static std::string parse257(const std::string& reply);
  // The PORT and EPRT argument texts.
  static std::string port_argument(const std::string& host, int port);
  static std::string eprt_argument(const std::string& host, int port, bool ipv6);

  // How long any wait for the server may last; max(UploadStallWarningTimeout, 60 s)
  // unless set.
  void set_reply_timeout(int milliseconds) { m_reply_timeout_ms = milliseconds; }
  int reply_timeout() const { return m_reply_timeout_ms; }

 private:
  std::shared_ptr<TCPSocket> control();
  bool control_is_ipv6();

  std::mutex m_mutex;
  bool m_passive = true;
  bool m_connected = false;
  std::atomic<bool> m_abort{false};
  int64_t m_progress_total = 0;
  int64_t m_progress_done = 0;
  std::shared_ptr<TCPSocket> m_control;
  std::string m_last_reply;
  std::string m_last_code;
  int m_reply_timeout_ms;
};
