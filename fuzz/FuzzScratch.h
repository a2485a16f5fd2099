// The scratch file of a fuzz target whose parser reads files: one per process,
// removed at exit, rewritten with each input.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace skfuzz {

// "<TMPDIR>/skfuzz_<name>.<pid><suffix>"; `init` runs once, before the first use
// (the library's start-up).
inline const std::string& ScratchPath(const char* name, const char* suffix, void (*init)()) {
  static const std::string path = [&] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/skfuzz_" + name + "." + std::to_string(getpid()) + suffix;
    if (init) init();
    return p;
  }();
  static const bool removeAtExit = std::atexit([] { unlink(path.c_str()); }) == 0;
  (void)removeAtExit;
  return path;
}

// The input as the whole scratch file; false when it could not be written. Plain
// calls: a stream's buffer and its extra calls cost more than most inputs' parse.
inline bool WriteScratch(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0)
      done += size_t(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      ok = false;
  }
  return ::close(fd) == 0 && ok;
}

}  // namespace skfuzz
