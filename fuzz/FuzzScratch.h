// The scratch file of a fuzz target whose parser reads files: one per process,
// removed at exit, rewritten with each input.
#pragma once

#include <unistd.h>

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

// The input as the whole scratch file; false when it could not be written.
inline bool WriteScratch(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace skfuzz
