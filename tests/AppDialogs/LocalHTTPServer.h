// A Python HTTP server on 127.0.0.1 that the test starts: it answers the requests
// with the given replies in turn (the last one again and again) and records each
// request (method, target as sent, the headers, the body, and a POST's fields by
// urllib.parse.parse_qs) as a line of JSON. Ends with the object.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"

namespace sktest {

class LocalHTTPServer {
 public:
  LocalHTTPServer(int status, const std::string& body) : LocalHTTPServer({{status, body}}) {}
  explicit LocalHTTPServer(const std::vector<std::pair<int, std::string>>& replies) {
    const std::string folder = MakeTempDir("http");
    m_record = folder + "/requests.jsonl";
    m_portFile = folder + "/port";
    const std::string script = folder + "/server.py";
    WriteFile(script, R"PY(
import http.server, json, sys, urllib.parse
record, port_file = sys.argv[1], sys.argv[2]
replies = [(int(sys.argv[i]), bytes.fromhex(sys.argv[i + 1])) for i in range(3, len(sys.argv), 2)]
served = [0]
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def handle_one(self):
        n = int(self.headers.get('Content-Length') or 0)
        data = self.rfile.read(n).decode('utf-8', 'replace') if n else ''
        item = {'method': self.command, 'target': self.path, 'headers': dict(self.headers.items()), 'body': data,
                'fields': {k: v[0] for k, v in urllib.parse.parse_qs(data, keep_blank_values=True).items()}}
        with open(record, 'a') as f: f.write(json.dumps(item) + '\n')
        status, body = replies[min(served[0], len(replies) - 1)]
        served[0] += 1
        self.send_response(status)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    do_GET = do_POST = handle_one
s = http.server.HTTPServer(('127.0.0.1', 0), H)
with open(port_file + '.tmp', 'w') as f: f.write(str(s.server_address[1]))
import os; os.rename(port_file + '.tmp', port_file)
s.serve_forever()
)PY");
    std::vector<std::string> args = {"/usr/bin/python3", script, m_record, m_portFile};
    for (const auto& [status, body] : replies) {
      std::string hex;
      for (unsigned char c : body) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
      }
      args.push_back(std::to_string(status));
      args.push_back(hex);
    }
    m_pid = sktest::SpawnTied(args);
    for (int i = 0; i < 200 && m_pid > 0; ++i) {
      const std::string text = ReadFile(m_portFile);
      if (!text.empty()) {
        m_port = std::stoi(text);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~LocalHTTPServer() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  int Port() const { return m_port; }
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  // The recorded requests, one JSON text each.
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    const std::string text = ReadFile(m_record);
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return lines;
  }
  // A value of the last request by a Python expression over `r` (the request).
  std::string Query(const std::string& expression) const {
    const std::vector<std::string> requests = Requests();
    if (requests.empty()) return "<no request>";
    RunResult result = Run({"/usr/bin/python3", "-c",
                            "import json,sys; r=json.loads(sys.stdin.read()); sys.stdout.write(str(" + expression + "))"},
                           requests.back());
    return result.out;
  }

 private:
  pid_t m_pid = -1;
  int m_port = 0;
  std::string m_record, m_portFile;
};

}  // namespace sktest
