// A map tile server on 127.0.0.1 for the tile tests: every "/Z/X/Y.png" gets the
// same tile with the headers given; it keeps the paths and User-Agent headers it was
// sent. Tests never reach the internet.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "tests/support/LoopbackHTTPServer.h"

namespace sktest {

class StubTileServer {
 public:
  explicit StubTileServer(std::string tile, std::string extraHeaders = "Cache-Control: max-age=86400\r\n")
      : m_tile(std::move(tile)), m_headers(std::move(extraHeaders)), m_server([this](const HTTPRequest& r) {
          return Answer(r);
        }, 2) {}
  std::string Template() const { return m_server.Origin() + "/{z}/{x}/{y}.png"; }
  std::vector<std::string> Paths() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paths;
  }
  std::vector<std::string> Agents() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_agents;
  }

 private:
  std::string Answer(const HTTPRequest& request) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_paths.push_back(request.path);
      m_agents.push_back(request.Header("User-Agent"));
    }
    const std::string& path = request.path;
    const bool tile = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    return HTTPReply(tile ? "200 OK" : "404 Not Found", "Content-Type: image/png\r\n" + m_headers, tile ? m_tile : "");
  }

  std::string m_tile, m_headers;
  std::mutex m_mutex;
  std::vector<std::string> m_paths, m_agents;
  LoopbackHTTPServer m_server;  // last: it ends first, before what it answers from
};

}  // namespace sktest
