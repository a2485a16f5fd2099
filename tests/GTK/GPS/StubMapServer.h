// A tiny HTTP server on 127.0.0.1 (a free port) that serves the files of one folder
// and keeps the paths asked for. The GPS walks point the map server address at it
// and serve stub map pages that raise the page's alerts and record every call.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sktest {

class StubMapServer {
 public:
  explicit StubMapServer(std::string root) : m_root(std::move(root)) {
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    listen(m_socket, 16);
    m_thread = std::thread([this] { Serve(); });
  }
  ~StubMapServer() {
    m_stop = true;
    shutdown(m_socket, SHUT_RDWR);
    close(m_socket);
    m_thread.join();
  }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }

 private:
  void Serve() {
    while (!m_stop) {
      const int client = accept(m_socket, nullptr, nullptr);
      if (client < 0) return;
      // The web view opens connections ahead that may never ask anything: one of
      // those must not hold up the next request, nor the server's end, for long.
      timeval wait{1, 0};
      setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, size_t(n));
      }
      std::string path;
      std::istringstream line(request);
      std::string method;
      line >> method >> path;
      const size_t query = path.find('?');
      if (query != std::string::npos) path.resize(query);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(path);
      }
      // Only files of the folder: a folder or a path that leaves it is not found.
      std::string body;
      const bool found = path.find("..") == std::string::npos && std::filesystem::is_regular_file(m_root + path);
      if (found) {
        std::ifstream file(m_root + path, std::ios::binary);
        body.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      }
      const std::string head = std::string(found ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n") +
                               "Content-Type: text/html; charset=utf-8\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
      const std::string reply = head + body;
      size_t sent = 0;
      while (sent < reply.size()) {
        const ssize_t n = write(client, reply.data() + sent, reply.size() - sent);
        if (n <= 0) break;
        sent += size_t(n);
      }
      close(client);
    }
  }

  std::string m_root;
  int m_socket = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<std::string> m_requests;
  std::thread m_thread;
};

}  // namespace sktest
