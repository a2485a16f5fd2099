// Real servers on loopback for the upload tests: fixture scripts started on a free
// port (the pyftpdlib FTP server with a temporary root, the photo service's stand-in)
// and scripted FTP peers of our own.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Foundation/SKLog.h"
#include "TestSupport.h"
#include "Upload/TCPSocket.h"

namespace ftptest {

// What the program has logged so far.
inline std::string MainLog() { return sktest::ReadFile(SKGetMainLogger().GetFilePath()); }

inline bool HavePyftpdlib() {
  return sktest::Run({"/usr/bin/python3", "-c", "import pyftpdlib"}).exitCode == 0;
}

// A fixture server program that prints "PORT <n>" once it listens, killed by its pid
// when the object goes.
class FixtureServerProcess {
 public:
  explicit FixtureServerProcess(std::vector<std::string> argv) {
    // Everything the child needs is made before the fork: it only calls exec.
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return;
    const int null = ::open("/dev/null", O_WRONLY);
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
      // It dies with the test process, however that ends.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      ::dup2(out[1], 1);
      ::dup2(null, 2);
      ::close(out[0]);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(null);
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    if (line.rfind("PORT ", 0) == 0) m_port = std::stoi(line.substr(5));
  }
  ~FixtureServerProcess() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  FixtureServerProcess(const FixtureServerProcess&) = delete;
  FixtureServerProcess& operator=(const FixtureServerProcess&) = delete;

  int port() const { return m_port; }
  bool ok() const { return m_port > 0; }

 private:
  pid_t m_pid = -1;
  int m_port = 0;
};

// The FTP fixture server.
class PyFtpServer {
 public:
  PyFtpServer(const std::string& root, std::vector<std::string> extra = {})
      : m_root(root), m_commands(sktest::MakeTempDir("ftplog") + "/commands.txt"), m_process([&] {
          std::vector<std::string> argv = {"/usr/bin/python3", sktest::FixturePath("ftp/ftp_server.py"), "--root", root,
                                           "--commands", m_commands};
          argv.insert(argv.end(), extra.begin(), extra.end());
          return argv;
        }()) {}

  int port() const { return m_process.port(); }
  bool ok() const { return m_process.ok(); }
  const std::string& root() const { return m_root; }
  // The commands received so far, one a line (PASS without its argument).
  std::string commands() const { return sktest::ReadFile(m_commands); }

 private:
  std::string m_root;
  std::string m_commands;
  FixtureServerProcess m_process;
};

// A peer that answers each command line with the next scripted reply (after its
// greeting) and records the commands; an empty reply means "say nothing more".
class ScriptedPeer {
 public:
  ScriptedPeer(std::string greeting, std::vector<std::string> replies)
      : m_greeting(std::move(greeting)), m_replies(std::move(replies)) {
    m_server.create(0);
    m_server.set_nonblocking();
    m_server.attach_abort_flag(&m_stop);
    m_port = get_local_port(m_server.descriptor());
    m_thread = std::thread([this] { Serve(); });
  }
  ~ScriptedPeer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  int port() const { return m_port; }
  // Every command received, each ended by LF.
  std::string commands() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
  }

 private:
  void Serve() {
    std::shared_ptr<TCPSocket> peer = m_server.accept();
    if (!peer) return;
    peer->attach_abort_flag(&m_stop);
    if (!m_greeting.empty() && !peer->send_string(m_greeting.c_str())) return;
    if (m_greeting.empty()) {
      peer->wait_abort(60000);
      return;
    }
    for (const std::string& reply : m_replies) {
      std::string line;
      if (!peer->recv_line(line)) return;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands += line.substr(0, line.find_first_of("\r\n")) + "\n";
      }
      if (reply.empty()) {
        peer->wait_abort(60000);
        return;
      }
      if (!peer->send_string(reply.c_str())) return;
    }
    std::string rest;
    while (peer->recv_line(rest)) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_commands += rest.substr(0, rest.find_first_of("\r\n")) + "\n";
      rest.clear();
    }
  }

  std::string m_greeting;
  std::vector<std::string> m_replies;
  std::atomic<bool> m_stop{false};
  TCPServer m_server;
  int m_port = 0;
  std::thread m_thread;
  std::mutex m_mutex;
  std::string m_commands;
};

}  // namespace ftptest
