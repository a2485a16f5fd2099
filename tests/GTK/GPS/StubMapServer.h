// A tiny HTTP server on 127.0.0.1 that serves the files of one folder and keeps the
// paths asked for. The GPS walks point the map server address at it and serve stub
// map pages that raise the page's alerts and record every call.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/LoopbackHTTPServer.h"

namespace sktest {

class StubMapServer {
 public:
  explicit StubMapServer(std::string root)
      : m_root(std::move(root)), m_server([this](const HTTPRequest& r) { return Answer(r); }) {}
  std::string Address() const { return m_server.Origin() + "/"; }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }

 private:
  std::string Answer(const HTTPRequest& request) {
    std::string path = request.path;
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
    return HTTPReply(found ? "200 OK" : "404 Not Found", "Content-Type: text/html; charset=utf-8\r\n", body);
  }

  std::string m_root;
  std::mutex m_mutex;
  std::vector<std::string> m_requests;
  LoopbackHTTPServer m_server;  // last: it ends first, before what it answers from
};

}  // namespace sktest
