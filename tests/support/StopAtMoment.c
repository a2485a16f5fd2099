// Preloaded into a program under a kill test: it numbers the moments at which the
// program changes the files of one folder and stops the program for good (SIGSTOP)
// at the chosen one, where the test kills it. No timing is involved, so every run
// stops at the same point.
//
// A moment is each KiB of a write or kernel copy (cut there: the part before it is
// written), each rename, link, unlink, truncation, sync (fsync, fdatasync, syncfs) and open that creates or
// truncates, of a path under SK_STOP_FOLDER.
//   SK_STOP_AT=N      stop at moment N (1 first); 0 or unset: never stop
//   SK_STOP_LOG=FILE  one line per moment ("N what path") appended to FILE
// Only the process started with these acts on them: they are taken out of the
// environment its own children see. So a program put in front (strace, timeout,
// env) takes them itself and the command under it counts nothing.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// The folder as given and as resolved: the program may name it either way.
static char gFolder[PATH_MAX], gGiven[PATH_MAX];
static size_t gFolderLength, gGivenLength;
static long gStopAt;
static int gLog = -1;
static atomic_long gMoment;
// Finer than a page, where the kernel itself may cut a write that a kill stops.
static const size_t kChunk = 1024;

#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

__attribute__((constructor)) static void Setup(void) {
  const char* folder = getenv("SK_STOP_FOLDER");
  if (folder && realpath(folder, gFolder)) {
    gFolderLength = strlen(gFolder);
    snprintf(gGiven, sizeof gGiven, "%s", folder);
    gGivenLength = strlen(gGiven);
    while (gGivenLength > 1 && gGiven[gGivenLength - 1] == '/') gGiven[--gGivenLength] = 0;
  }
  const char* at = getenv("SK_STOP_AT");
  gStopAt = at ? strtol(at, NULL, 10) : 0;
  const char* log = getenv("SK_STOP_LOG");
  if (log && gFolderLength) {
    int (*realOpen)(const char*, int, ...) = REAL("open", int (*)(const char*, int, ...));
    gLog = realOpen(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  }
  unsetenv("SK_STOP_FOLDER");
  unsetenv("SK_STOP_AT");
  unsetenv("SK_STOP_LOG");
}

static int Under(const char* full, const char* folder, size_t length) {
  return strncmp(full, folder, length) == 0 && (full[length] == '/' || full[length] == 0);
}

static int Watched(const char* path) {
  if (!gFolderLength || !path) return 0;
  char full[PATH_MAX];
  if (path[0] == '/') {
    snprintf(full, sizeof full, "%s", path);
  } else {
    if (!getcwd(full, sizeof full)) return 0;
    size_t n = strlen(full);
    snprintf(full + n, sizeof full - n, "/%s", path);
  }
  return Under(full, gFolder, gFolderLength) || Under(full, gGiven, gGivenLength);
}

static int WatchedFd(int fd, char* path, size_t size) {
  if (!gFolderLength || fd < 0) return 0;
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, size - 1);
  if (n <= 0) return 0;
  path[n] = 0;
  return Watched(path);
}

// Numbers `count` moments; the number of moments passed before the stop (the
// program stops there), or `count` when the stop is elsewhere.
static long Moments(long count, const char* what, const char* path) {
  long first = atomic_fetch_add(&gMoment, count) + 1;
  if (gLog >= 0) {
    ssize_t (*realWrite)(int, const void*, size_t) = REAL("write", ssize_t (*)(int, const void*, size_t));
    char line[PATH_MAX + 64];
    int n = snprintf(line, sizeof line, "%ld %s %s\n", first + count - 1, what, path);
    if (n > 0) realWrite(gLog, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
  }
  if (gStopAt >= first && gStopAt < first + count) return gStopAt - first;
  return count;
}

static void Stop(void) {
  for (;;) raise(SIGSTOP);
}

static void PathMoment(const char* what, const char* path) {
  if (Watched(path) && Moments(1, what, path) == 0) Stop();
}

static void FdMoment(const char* what, int fd) {
  char path[PATH_MAX];
  if (WatchedFd(fd, path, sizeof path) && Moments(1, what, path) == 0) Stop();
}

// The part of a write of `count` bytes that goes out before its stop, or `count`.
static size_t WriteMoments(int fd, size_t count) {
  char path[PATH_MAX];
  if (count == 0 || !WatchedFd(fd, path, sizeof path)) return count;
  long chunks = (long)((count + kChunk - 1) / kChunk);
  long passed = Moments(chunks, "write", path);
  return passed == chunks ? count : (size_t)passed * kChunk;
}

ssize_t write(int fd, const void* data, size_t count) {
  ssize_t (*real)(int, const void*, size_t) = REAL("write", ssize_t (*)(int, const void*, size_t));
  size_t part = WriteMoments(fd, count);
  if (part == count) return real(fd, data, count);
  if (part) real(fd, data, part);
  Stop();
  return -1;
}

static ssize_t PositionedWrite(const char* name, int fd, const void* data, size_t count, off_t at) {
  ssize_t (*real)(int, const void*, size_t, off_t) = REAL(name, ssize_t (*)(int, const void*, size_t, off_t));
  size_t part = WriteMoments(fd, count);
  if (part == count) return real(fd, data, count, at);
  if (part) real(fd, data, part, at);
  Stop();
  return -1;
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t at) { return PositionedWrite("pwrite", fd, data, count, at); }
ssize_t pwrite64(int fd, const void* data, size_t count, off_t at) {
  return PositionedWrite("pwrite64", fd, data, count, at);
}

ssize_t writev(int fd, const struct iovec* v, int n) {
  FdMoment("writev", fd);
  return REAL("writev", ssize_t (*)(int, const struct iovec*, int))(fd, v, n);
}

size_t fwrite(const void* data, size_t size, size_t n, FILE* f) {
  FdMoment("fwrite", fileno(f));
  return REAL("fwrite", size_t (*)(const void*, size_t, size_t, FILE*))(data, size, n, f);
}

int fflush(FILE* f) {
  if (f) FdMoment("fflush", fileno(f));
  return REAL("fflush", int (*)(FILE*))(f);
}

static int OpenFlagsChange(int flags) { return (flags & (O_CREAT | O_TRUNC)) != 0; }

#define OPEN_WRAPPER(name)                                                              \
  int name(const char* path, int flags, ...) {                                          \
    mode_t mode = 0;                                                                    \
    if (flags & (O_CREAT | O_TMPFILE)) {                                                \
      va_list a;                                                                        \
      va_start(a, flags);                                                               \
      mode = va_arg(a, mode_t);                                                         \
      va_end(a);                                                                        \
    }                                                                                   \
    if (OpenFlagsChange(flags)) PathMoment(#name, path);                                \
    return REAL(#name, int (*)(const char*, int, ...))(path, flags, mode);              \
  }
OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)

#define OPENAT_WRAPPER(name)                                                            \
  int name(int dir, const char* path, int flags, ...) {                                 \
    mode_t mode = 0;                                                                    \
    if (flags & (O_CREAT | O_TMPFILE)) {                                                \
      va_list a;                                                                        \
      va_start(a, flags);                                                               \
      mode = va_arg(a, mode_t);                                                         \
      va_end(a);                                                                        \
    }                                                                                   \
    if (OpenFlagsChange(flags) && (dir == AT_FDCWD || path[0] == '/')) PathMoment(#name, path); \
    return REAL(#name, int (*)(int, const char*, int, ...))(dir, path, flags, mode);    \
  }
OPENAT_WRAPPER(openat)
OPENAT_WRAPPER(openat64)

static int ModeChanges(const char* mode) { return mode && (strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+')); }

FILE* fopen(const char* path, const char* mode) {
  if (ModeChanges(mode)) PathMoment("fopen", path);
  return REAL("fopen", FILE* (*)(const char*, const char*))(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
  if (ModeChanges(mode)) PathMoment("fopen64", path);
  return REAL("fopen64", FILE* (*)(const char*, const char*))(path, mode);
}

int rename(const char* from, const char* to) {
  PathMoment("rename", Watched(to) ? to : from);
  return REAL("rename", int (*)(const char*, const char*))(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
  PathMoment("renameat", Watched(to) ? to : from);
  return REAL("renameat", int (*)(int, const char*, int, const char*))(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  PathMoment("renameat2", Watched(to) ? to : from);
  return REAL("renameat2", int (*)(int, const char*, int, const char*, unsigned))(fromDir, from, toDir, to, flags);
}
int link(const char* from, const char* to) {
  PathMoment("link", to);
  return REAL("link", int (*)(const char*, const char*))(from, to);
}
int unlink(const char* path) {
  PathMoment("unlink", path);
  return REAL("unlink", int (*)(const char*))(path);
}
int unlinkat(int dir, const char* path, int flags) {
  if (dir == AT_FDCWD || path[0] == '/') PathMoment("unlinkat", path);
  return REAL("unlinkat", int (*)(int, const char*, int))(dir, path, flags);
}
int remove(const char* path) {
  PathMoment("remove", path);
  return REAL("remove", int (*)(const char*))(path);
}
int truncate(const char* path, off_t length) {
  PathMoment("truncate", path);
  return REAL("truncate", int (*)(const char*, off_t))(path, length);
}
int truncate64(const char* path, off_t length) {
  PathMoment("truncate64", path);
  return REAL("truncate64", int (*)(const char*, off_t))(path, length);
}
int ftruncate(int fd, off_t length) {
  FdMoment("ftruncate", fd);
  return REAL("ftruncate", int (*)(int, off_t))(fd, length);
}
int ftruncate64(int fd, off_t length) {
  FdMoment("ftruncate64", fd);
  return REAL("ftruncate64", int (*)(int, off_t))(fd, length);
}
int fsync(int fd) {
  FdMoment("fsync", fd);
  return REAL("fsync", int (*)(int))(fd);
}
int fdatasync(int fd) {
  FdMoment("fdatasync", fd);
  return REAL("fdatasync", int (*)(int))(fd);
}
int syncfs(int fd) {
  FdMoment("syncfs", fd);
  return REAL("syncfs", int (*)(int))(fd);
}

// The bytes a kernel copy of up to `count` bytes from `in` moves: a program asks
// for far more than is left (a GiB at a time), which would count a million moments.
static size_t KernelCopyLength(int in, const off_t* inAt, size_t count) {
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) return count;
  const off_t at = inAt ? *inAt : lseek(in, 0, SEEK_CUR);
  if (at < 0) return count;
  const size_t left = st.st_size > at ? (size_t)(st.st_size - at) : 0;
  return left < count ? left : count;
}

ssize_t copy_file_range(int in, loff_t* inAt, int out, loff_t* outAt, size_t count, unsigned flags) {
  ssize_t (*real)(int, loff_t*, int, loff_t*, size_t, unsigned) =
      REAL("copy_file_range", ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned));
  const size_t length = KernelCopyLength(in, inAt, count);
  size_t part = WriteMoments(out, length);
  if (part == length) return real(in, inAt, out, outAt, count, flags);
  while (part > 0) {
    ssize_t n = real(in, inAt, out, outAt, part, flags);
    if (n <= 0) break;
    part -= (size_t)n;
  }
  Stop();
  return -1;
}

static ssize_t KernelSend(const char* name, int out, int in, off_t* inAt, size_t count) {
  ssize_t (*real)(int, int, off_t*, size_t) = REAL(name, ssize_t (*)(int, int, off_t*, size_t));
  const size_t length = KernelCopyLength(in, inAt, count);
  size_t part = WriteMoments(out, length);
  if (part == length) return real(out, in, inAt, count);
  while (part > 0) {
    ssize_t n = real(out, in, inAt, part);
    if (n <= 0) break;
    part -= (size_t)n;
  }
  Stop();
  return -1;
}

ssize_t sendfile(int out, int in, off_t* inAt, size_t count) { return KernelSend("sendfile", out, in, inAt, count); }
ssize_t sendfile64(int out, int in, off_t* inAt, size_t count) {
  return KernelSend("sendfile64", out, in, inAt, count);
}
