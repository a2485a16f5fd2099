// Python's file server on 127.0.0.1, started by the test on a port of its own over
// a folder: it answers If-Modified-Since from the files' times, as the update
// script expects of a real server. Ends with the object.
#pragma once
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace qwtest {

class FileServer {
 public:
  explicit FileServer(const std::string& folder) {
    const std::string own = sktest::MakeTempDir("qwserver");
    const std::string portFile = own + "/port", script = own + "/serve.py";
    sktest::WriteFile(script, R"PY(
import functools, http.server, os, sys
folder, port_file = sys.argv[1], sys.argv[2]
class H(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a): pass
s = http.server.HTTPServer(('127.0.0.1', 0), functools.partial(H, directory=folder))
with open(port_file + '.tmp', 'w') as f: f.write(str(s.server_address[1]))
os.rename(port_file + '.tmp', port_file)
s.serve_forever()
)PY");
    std::vector<std::string> args = {"/usr/bin/python3", script, folder, portFile};
    m_pid = sktest::SpawnTied(args);
    for (int i = 0; i < 200 && m_pid > 0 && m_port == 0; ++i) {
      const std::string text = sktest::ReadFile(portFile);
      if (!text.empty())
        m_port = std::stoi(text);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~FileServer() { Stop(); }
  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }
  int Port() const { return m_port; }
  std::string URL(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(m_port) + "/" + name; }

 private:
  pid_t m_pid = -1;
  int m_port = 0;
};

}  // namespace qwtest
