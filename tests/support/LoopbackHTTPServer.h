// A tiny HTTP server on 127.0.0.1 (a free port), so that tests never reach the
// internet: each request, read to the end of its headers, goes to the test's answer
// function, whose whole reply (status line, headers, body) is sent back before the
// connection closes. A request line without a path gets no reply.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sktest {

struct HTTPRequest {
  std::string method, path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
      if (key == name) return value;
    return std::string();
  }
};

// A reply of one status and body with the headers given (each ending in "\r\n").
inline std::string HTTPReply(const std::string& status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

class LoopbackHTTPServer {
 public:
  using Answer = std::function<std::string(const HTTPRequest&)>;
  // A connection that sends nothing (a web view opens some ahead) is closed after
  // `idleSeconds`, so that it holds up neither the next request nor the end.
  explicit LoopbackHTTPServer(Answer answer, int idleSeconds = 1)
      : m_answer(std::move(answer)), m_idleSeconds(idleSeconds) {
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    listen(m_socket, 16);
    m_thread = std::thread([this] { Serve(); });
  }
  ~LoopbackHTTPServer() {
    m_stop = true;
    shutdown(m_socket, SHUT_RDWR);
    close(m_socket);
    m_thread.join();
  }
  LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
  LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;
  int Port() const { return m_port; }
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

 private:
  void Serve() {
    while (!m_stop) {
      const int client = accept(m_socket, nullptr, nullptr);
      if (client < 0) return;
      timeval wait{m_idleSeconds, 0};
      setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      std::string text;
      char buffer[4096];
      while (text.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, size_t(n));
      }
      HTTPRequest request;
      std::istringstream lines(text);
      std::string line;
      lines >> request.method >> request.path;
      std::getline(lines, line);
      while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const size_t value = line.find_first_not_of(' ', colon + 1);
        request.headers.emplace_back(line.substr(0, colon),
                                     value == std::string::npos ? std::string() : line.substr(value));
      }
      const std::string reply = request.path.empty() ? std::string() : m_answer(request);
      for (size_t sent = 0; sent < reply.size();) {
        const ssize_t n = write(client, reply.data() + sent, reply.size() - sent);
        if (n <= 0) break;
        sent += size_t(n);
      }
      close(client);
    }
  }

  Answer m_answer;
  int m_idleSeconds;
  int m_socket = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace sktest
