// File modes and access as another user sees them.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace sktest {

// The permission bits of the path itself (not what a link points to); 0 when absent.
inline mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Runs `body` as the user nobody when the test runs as root (root passes every
// permission check), else as the test's own user; false when it could not run.
inline bool RunAsNobody(const std::function<bool()>& body, bool& result) {
  if (geteuid() != 0) {
    result = body();
    return true;
  }
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 3) return false;
  result = WEXITSTATUS(status) == 0;
  return true;
}

}  // namespace sktest
