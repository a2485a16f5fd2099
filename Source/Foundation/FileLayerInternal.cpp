/*
 * Supplies the low-level steps of a write that goes to a work file first: create it under a fresh
 * name, fill it, copy attributes, sync it, then sync its folder. CreateWorkFile asks for an flock
 * on the new file, and RemoveLeftoverWorkFiles uses that lock, plus the process number some names
 * carry, to tell a dead write's file from a live one. Syncs are handed to the current DurableBatch
 * when there is one. The only changing state kept here is the atomic sync hook.
 */
#include "Foundation/FileLayerInternal.h"

#include <fcntl.h>
#include <dirent.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Foundation/DurableBatch.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"

namespace FileLayer {

void LogLine(const char* file, int line, const char* format, ...) {
  if (!SKLogIsEnabled()) return;
  char buffer[kSKLogBufferSize];
  va_list args;
  va_start(args, format);
  SKLogFormatV(buffer, kSKLogBufferSize, format, args);
  va_end(args);
  SKLogMessage(file, line, "$Revision$", buffer);
}

bool SwitchOn(const string_key& name) { return SKLogIsActiveFor(name); }

long NextNumber() { return NextSequenceNumber(); }

void SleepMs(unsigned milliseconds) { SleepMilliseconds(milliseconds); }

int CreateWorkFile(const std::string& folder, const char* pattern, mode_t mode, std::string& outPath) {
  // A taken name is most likely our own leftover or a planted file; never open it.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[256];
    snprintf(name, sizeof name, pattern, NextNumber());
    std::string path = PathUtils::AppendPathComponent(folder, name);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      // Held while the file is open: a work file nobody holds is a dead write's leftover.
      (void)flock(fd, LOCK_EX | LOCK_NB);
      outPath = path;
      return fd;
    }
    // Only a taken name is worth another try; a full disk or a missing folder would fail the same
    // way 1000 times.
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

namespace {

bool AllDigits(const std::string& text, size_t from, size_t to) {
  // An empty range is no number, so a name with nothing between its separators is refused.
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i)
    if (!isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

bool AllLowerHex(const std::string& text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (!isdigit(static_cast<unsigned char>(text[i])) && !(text[i] >= 'a' && text[i] <= 'f')) return false;
  return true;
}

// ".<digits>_<kind>_temp.tmp", the names CreateWorkFile makes for our writers: they
// hold their file locked while they write it.
bool IsLockedWorkFileName(const std::string& name) {
  static const char* const kKinds[] = {"_replace_temp.tmp", "_write_temp.tmp"};
  if (name.size() < 3 || name[0] != '.') return false;
  size_t i = 1;
  while (i < name.size() && isdigit(static_cast<unsigned char>(name[i]))) ++i;
  if (i == 1) return false;
  const std::string rest = name.substr(i);
  for (const char* kind : kKinds)
    if (rest == kind) return true;
  return false;
}

}  // namespace

long WorkFileProcess(const std::string& name) {
  // ".<pid>_<n>_copy.tmp": a format module's copy before it takes its name.
  static const std::string kCopyTail = "_copy.tmp";
  if (name.size() > kCopyTail.size() + 3 && name[0] == '.' &&
      name.compare(name.size() - kCopyTail.size(), kCopyTail.size(), kCopyTail) == 0) {
    const size_t end = name.size() - kCopyTail.size();
    const size_t underscore = name.find('_', 1);
    // For ".4321_7_copy.tmp" the underscore is at 5 and end is 7, so "4321" and "7" are tested and
    // 4321 is returned. At most nine digits keeps the number within a 32-bit pid_t.
    if (underscore < end && AllDigits(name, 1, underscore) && AllDigits(name, underscore + 1, end) && underscore - 1 <= 9)
      return std::atol(name.substr(1, underscore - 1).c_str());
    return 0;
  }
  // ".tmp_<pid: 8 hex><n: 8 hex>.<extension and the attached file's suffix>": a photo
  // copy under its work name.
  static const std::string kCopyHead = ".tmp_";
  // The 17 is sixteen hex digits and the dot; the strict comparison demands at least one character
  // after it. ".tmp_000010e100000007.jpg" gives 0x10e1, process 4321.
  if (name.size() > kCopyHead.size() + 17 && name.compare(0, kCopyHead.size(), kCopyHead) == 0) {
    const size_t hex = kCopyHead.size();
    const std::string rest = name.substr(hex + 16);
    if (!AllLowerHex(name, hex, hex + 16) || rest.size() < 2 || rest.size() > 64 || rest[0] != '.' ||
        rest.find('/') != std::string::npos)
      return 0;
    return std::strtol(name.substr(hex, 8).c_str(), nullptr, 16);
  }
  return 0;
}

bool IsOurWorkFileName(const std::string& name) { return IsLockedWorkFileName(name) || WorkFileProcess(name) > 0; }

int RemoveLeftoverWorkFiles(const std::string& folder) {
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return 0;
  int removed = 0;
  const int dirFd = dirfd(d);
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    const long process = WorkFileProcess(name);
    if (process > 0) {
      // Named by the process that wrote it: only one that is gone left it (this
      // process's own copies in flight are its writers' to remove).
      if (process == static_cast<long>(getpid()) || kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH)
        continue;
    } else if (!IsLockedWorkFileName(name)) {
      continue;
    }
    // O_NONBLOCK keeps the open from hanging on a FIFO that bears such a name, and O_NOFOLLOW
    // makes a symbolic link fail here.
    const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {}, now {};
    // Only our own regular file that no live writer holds, and still the one at that name.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_ino == st.st_ino && now.st_dev == st.st_dev && unlinkat(dirFd, name.c_str(), 0) == 0)
      ++removed;
    close(fd);
  }
  closedir(d);
  return removed;
}

bool CopyUserAttributes(int fromFd, int toFd) {
  ssize_t size = flistxattr(fromFd, nullptr, 0);
  if (size <= 0) return true;  // none, or no attribute support on the source
  std::vector<char> names(static_cast<size_t>(size));
  size = flistxattr(fromFd, names.data(), names.size());
  if (size <= 0) return true;
  bool ok = true;
  std::vector<char> value;
  for (ssize_t i = 0; i < size;) {
    const char* name = names.data() + i;
    size_t len = strnlen(name, static_cast<size_t>(size - i));
    i += static_cast<ssize_t>(len) + 1;
    if (strncmp(name, "user.", 5) != 0) continue;
    ssize_t vlen = fgetxattr(fromFd, name, nullptr, 0);
    if (vlen < 0) continue;
    // The extra byte keeps the buffer from being empty: with size 0 fgetxattr only reports the
    // length, and an attribute may well have an empty value.
    value.resize(static_cast<size_t>(vlen) + 1);
    vlen = fgetxattr(fromFd, name, value.data(), value.size());
    if (vlen < 0) continue;
    if (fsetxattr(toFd, name, value.data(), static_cast<size_t>(vlen), 0) != 0) {
      // A destination without attribute support would refuse the rest too, so the loop ends as a
      // success. After another error it goes on, so one refused attribute doesn't cost the others.
      if (errno == ENOTSUP || errno == EOPNOTSUPP) return true;
      ok = false;
    }
  }
  return ok;
}

bool SyncParentFolder(const std::string& path) {
  const std::string folder = PathUtils::GetParentPath(path);
  // Inside a batch, true means only that the sync was handed over, not that the folder is on disk
  // yet.
  if (DurableBatch* batch = DurableBatch::Current()) {
    batch->DeferFolderSync(folder);
    return true;
  }
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  close(fd);
  return ok;
}

namespace {
std::atomic<SyncFn> gSync{nullptr};
}  // namespace

int SyncFile(int fd) {
  // A set hook takes precedence over the batch, so a test sees the call at once. Without one, a
  // descriptor the batch declines is synced here.
  const SyncFn fn = gSync.load();
  // A batch flushes the file with the others before it takes its final name.
  if (!fn)
    if (DurableBatch* batch = DurableBatch::Current())
      if (batch->DeferSync(fd)) return 0;
  return fn ? fn(fd) : fsync(fd);
}

void SetSyncFunction(SyncFn fn) { gSync.store(fn); }

// umask(2) can only tell the mask by replacing it, which would briefly affect files other threads
// create. The kernel's status text gives it without that; 022 is the fallback when the line can't
// be read.
mode_t CurrentUmask() {
  FILE* f = fopen("/proc/self/status", "re");
  if (f) {
    char line[256];
    unsigned value = 0;
    bool found = false;
    while (fgets(line, sizeof line, f))
      if (sscanf(line, "Umask: %o", &value) == 1) {
        found = true;
        break;
      }
    fclose(f);
    if (found) return static_cast<mode_t>(value & 0777);
  }
  return 022;
}

// pwrite leaves the descriptor's position alone, so the offset must advance by hand: if 4 of 10
// bytes land at 100, the next call writes 6 at 104.
bool WriteAllAt(int fd, const void* data, size_t count, int64_t offset) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t n = pwrite(fd, p, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Zero bytes written sets no errno and would loop forever, so it is turned into an error the
    // caller can read.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    count -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

// Takes no offset: `writeFn` must advance the descriptor itself, as write(2) does, or a retry
// after a short write would land in the wrong place.
bool WriteAll(int fd, const void* data, size_t count, WriteFn writeFn) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t n = writeFn(fd, p, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// A count of 0 succeeds without touching the file. On failure the buffer may already hold the
// bytes read so far.
bool ReadAllAt(int fd, void* data, size_t count, int64_t offset) {
  char* p = static_cast<char*>(data);
  while (count > 0) {
    ssize_t n = pread(fd, p, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;  // the file ended early
      return false;
    }
    p += n;
    count -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace FileLayer
