// A benchmark's own folder in the temporary directory, named "<prefix>-<pid>-XXXXXX"
// and removed when the benchmark ends. A run killed before its end cannot remove
// its folder (thousands of photos), so each start removes the folders of runs whose
// process is gone.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace benchtmp {

inline void RemoveOrphans(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> orphans;
  const std::string lead = prefix + "-";
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(lead, 0) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + lead.size(), &end, 10);
    if (pid <= 0 || !end || *end != '-' || pid == static_cast<long>(::getpid())) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;  // still running
    orphans.push_back(entry.path());
  }
  for (const fs::path& path : orphans) fs::remove_all(path, ec);
}

class Dir {
 public:
  explicit Dir(const std::string& prefix) {
    RemoveOrphans(prefix);
    std::string pattern =
        (std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) m_path = pattern;
  }
  ~Dir() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
  // Empty when the folder could not be made.
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

}  // namespace benchtmp
