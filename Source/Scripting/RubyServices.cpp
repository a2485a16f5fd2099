// SK::SKLibUtils and SK::DiskUtils: the disk-cache path and plain file access.
#include <fcntl.h>
#include <cerrno>
#include <ruby.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/AppFolders.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/FindFiles.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Scripting/RubyInternal.h"

namespace {

// Turns a path argument into bytes, or raises a Ruby RuntimeError with the caller's text, which
// names the query that failed.
std::string PathArg(VALUE value, const char* failure) {
  std::string path;
  if (!SkStringArg(value, path)) SkThrowRuntime(failure);
  return path;
}

// The bytes go to a work file beside the target that replaces it in one rename,
// so the path holds either the old file or the whole new one.
bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  // Process id and sequence number keep two writers of the same target from sharing a work file.
  // It must lie in the target's folder, because rename cannot cross file systems.
  std::string work = StringPrintf("%s.sk-%d-%d.tmp", path.c_str(), static_cast<int>(getpid()), NextSequenceNumber());
  mode_t mode = 0666;
  struct stat existing;
  // The permissions of an existing regular file are carried over; a new file gets 0666 less the
  // process's umask.
  bool keepMode = stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  // O_EXCL makes the open fail if the work name is taken. That failure returns at once, before the
  // unlink below, so a file this call did not make is not removed.
  int fd = open(work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // A signal may interrupt write before it has moved a byte, which is no failure. A short write
    // is none either: done advances and the loop sends the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false; else done += static_cast<size_t>(n);
  }
  // Set before the rename, so the path does not show the new content with the wrong permissions.
  // The mask drops the file-type bits of st_mode.
  if (ok && keepMode) ok = fchmod(fd, existing.st_mode & 07777) == 0;
  // The data must reach the disk before the name points at it; otherwise a crash could leave the
  // path with an incomplete file.
  if (ok) ok = fsync(fd) == 0;
  // Closes after a failure too, and counts an error of close, which can report a late write error.
  if (close(fd) != 0) ok = false;
  if (ok) ok = rename(work.c_str(), path.c_str()) == 0;
  // Whichever step failed, the work file goes and the target keeps its old content.
  if (!ok) unlink(work.c_str());
  return ok;
}

VALUE AppCachePath() { return SkUtf8String(SKLibUtils::GetDiskCachePath()); }

VALUE Exist(VALUE path) {
  return DiskUtils::PathExists(PathArg(path, "diskutils_exist: failed to convert ruby pathname to VTString")) ? Qtrue
                                                                                                              : Qfalse;
}

VALUE ReadBinaryFile(VALUE pathValue) {
  std::string path = PathArg(pathValue, "diskutils_read_binary_file: failed to convert ruby pathname to VTString");
  std::string bytes;
  if (!ReadFileToString(path, bytes)) SkThrowRuntime("Error reading file '" + path + "'.");
  // The only String of the bridge that is binary rather than UTF-8.
  return rb_str_new(bytes.data(), static_cast<long>(bytes.size()));
}

// Both arguments are converted before the disk is touched, so bad data cannot cost the script its
// existing file.
VALUE WriteBinaryFile(VALUE pathValue, VALUE dataValue) {
  std::string path = PathArg(pathValue, "diskutils_write_binary_file: failed to convert ruby pathname to VTString");
  std::string bytes;
  if (!SkStringArg(dataValue, bytes)) SkThrowRuntime("diskutils_write_binary_file: failed to convert data argument to VTString");
  if (!WriteWholeFile(path, bytes)) SkThrowRuntime("Error writing file '" + path + "'.");
  return Qtrue;
}

// Serves three script calls: readdir lists the top level, find goes into subfolders, and find_abs
// does the same but puts the folder, as the script gave it, before each name.
VALUE Listing(VALUE pathValue, bool recursive, bool absolute) {
  std::string folder = PathArg(pathValue, "diskutils_find: failed to convert ruby pathname to VTString");
  uint32_t flags = FindFiles::kNamesOnly | (recursive ? 0 : FindFiles::kTopLevelOnly);
  FindFiles listing(folder, flags, FindFiles::AcceptAll());
  VALUE entries = rb_ary_new();
  for (const DiskUtils::FileInfo& entry : listing.GetEntries())
    rb_ary_push(entries, SkUtf8String(absolute ? PathUtils::AppendPathComponent(folder, entry.name) : entry.name));
  return entries;
}

}  // namespace

// The DiskUtils entries check the safe level before they look at their arguments, so at $SAFE 2 or
// above a call ends in SecurityError with no file touched.
SK_RUBY_TRAMPOLINE(sk_app_cache_path, (VALUE), AppCachePath())
SK_RUBY_TRAMPOLINE(sk_disk_exist, (VALUE, VALUE path), (SkCheckSafeLevel(), Exist(path)))
SK_RUBY_TRAMPOLINE(sk_disk_read, (VALUE, VALUE path), (SkCheckSafeLevel(), ReadBinaryFile(path)))
SK_RUBY_TRAMPOLINE(sk_disk_write, (VALUE, VALUE path, VALUE data), (SkCheckSafeLevel(), WriteBinaryFile(path, data)))
SK_RUBY_TRAMPOLINE(sk_disk_readdir, (VALUE, VALUE path), (SkCheckSafeLevel(), Listing(path, false, false)))
SK_RUBY_TRAMPOLINE(sk_disk_find, (VALUE, VALUE path), (SkCheckSafeLevel(), Listing(path, true, false)))
SK_RUBY_TRAMPOLINE(sk_disk_find_abs, (VALUE, VALUE path), (SkCheckSafeLevel(), Listing(path, true, true)))

void SkInitServices(VALUE module) {
  VALUE lib = rb_define_module_under(module, "SKLibUtils");
  rb_define_module_function(lib, "app_cache_path", sk_app_cache_path, 0);
  VALUE disk = rb_define_module_under(module, "DiskUtils");
  rb_define_module_function(disk, "exist?", sk_disk_exist, 1);
  rb_define_module_function(disk, "read_binary_file", sk_disk_read, 1);
  rb_define_module_function(disk, "readdir", sk_disk_readdir, 1);
  rb_define_module_function(disk, "find", sk_disk_find, 1);
  rb_define_module_function(disk, "find_abs", sk_disk_find_abs, 1);
  rb_define_module_function(disk, "write_binary_file", sk_disk_write, 2);
}
