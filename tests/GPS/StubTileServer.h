// A map tile server on 127.0.0.1 (a free port) for the tile tests: every
// "/Z/X/Y.png" gets the same tile with the headers given; it keeps the paths and
// User-Agent headers it was sent. Tests never reach the internet.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sktest {

// A background thread accepts one connection at a time, reads the request up to its blank line,
// records path and agent, answers and closes. The constructor returns with the socket already
// listening, so a client can connect at once. The two lists are shared with the test's thread and
// are copied out under the mutex.
class StubTileServer {
 public:
  StubTileServer(std::string tile, std::string extraHeaders = "Cache-Control: max-age=86400\r\n")
      : m_tile(std::move(tile)), m_headers(std::move(extraHeaders)) {
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the zeroed address is 0, which lets the system pick a free one; getsockname then
    // tells which.
    bind(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    listen(m_socket, 16);
    m_thread = std::thread([this] { Serve(); });
  }
  ~StubTileServer() {
    // Shutting the socket down wakes the blocked accept, which fails and ends Serve. Joining
    // before that would wait forever.
    m_stop = true;
    shutdown(m_socket, SHUT_RDWR);
    close(m_socket);
    m_thread.join();
  }
  std::string Template() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/{z}/{x}/{y}.png"; }
  std::vector<std::string> Paths() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paths;
  }
  std::vector<std::string> Agents() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_agents;
  }

 private:
  void Serve() {
    while (!m_stop) {
      const int client = accept(m_socket, nullptr, nullptr);
      if (client < 0) return;
      // A client that connects and stays silent would otherwise hold up the only serving thread.
      timeval wait{2, 0};
      setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, size_t(n));
      }
      std::istringstream lines(request);
      std::string method, path, line, agent;
      lines >> method >> path;
      std::getline(lines, line);
      while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The name and its colon take 11 characters, so "User-Agent: Foo/1" yields "Foo/1".
        if (line.rfind("User-Agent:", 0) == 0) agent = line.substr(line.find_first_not_of(' ', 11));
      }
      // A connection that sent no request is not recorded.
      if (path.empty()) {
        close(client);
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paths.push_back(path);
        m_agents.push_back(agent);
      }
      // Other paths get a 404 with an empty body, but are recorded all the same.
      const bool tile = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
      const std::string body = tile ? m_tile : "";
      const std::string reply = std::string(tile ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                                "Content-Type: image/png\r\n" + m_headers +
                                "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                body;
      size_t sent = 0;
      // One write may take only part of a large tile.
      while (sent < reply.size()) {
        const ssize_t n = write(client, reply.data() + sent, reply.size() - sent);
        if (n <= 0) break;
        sent += size_t(n);
      }
      close(client);
    }
  }

  std::string m_tile, m_headers;
  int m_socket = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<std::string> m_paths, m_agents;
  std::thread m_thread;
};

}  // namespace sktest
