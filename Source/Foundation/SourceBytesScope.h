// One read of a source for several copies: the copies a thread makes while a
// scope lives keep their sources' bytes, and a later copy of an unchanged source
// writes them from memory.
//
// Threads: a scope is its thread's only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

namespace DiskUtils {

// ---- One read of a source for several copies ----
// While a scope lives on a thread, the copies that thread makes keep their sources'
// bytes (up to `limit` in all), and a later copy of a source that has not changed
// since (same file, size and change times) writes them from memory without reading
// the source again: an ingest reads the card once for both destinations.
class SourceBytesScope {
 public:
  explicit SourceBytesScope(uint64_t limit = 256ull << 20);
  ~SourceBytesScope();
  SourceBytesScope(const SourceBytesScope&) = delete;
  SourceBytesScope& operator=(const SourceBytesScope&) = delete;

  // The thread's innermost scope, else null.
  static SourceBytesScope* Current();
  // The bytes of the open file `fd` when they are held and it is unchanged, else null.
  const std::string* Held(int fd) const;
  // Same for a path.
  const std::string* Held(const std::string& path) const;
  // Copies all of `in` to `out` from their starts, from memory when held, else
  // reading `in` once and keeping its bytes when they fit.
  bool Copy(int in, int out);
  // The bytes read from sources so far.
  uint64_t BytesRead() const { return m_read; }

 private:
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = 0, mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator<(const Identity& other) const;
  };
  static bool IdentityOf(int fd, Identity& id);
  std::map<Identity, std::string> m_bytes;
  uint64_t m_limit;
  uint64_t m_kept = 0;
  uint64_t m_read = 0;
  SourceBytesScope* m_outer;
};

}  // namespace DiskUtils
