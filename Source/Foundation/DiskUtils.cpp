// The changing half of DiskUtils: copy, move, delete, folders, modes and labels.
#include "Foundation/DiskUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "Foundation/FileLayerInternal.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/StringUtils.h"

namespace DiskUtils {

namespace {

constexpr const char* kLabelAttribute = "user.skarda.label";
constexpr const char* kHiddenAttribute = "user.skarda.hidden";

bool CopyMoveLogging() { return FileLayer::SwitchOn(SKDebug::COPY_MOVE_LOGGING); }

std::string FolderOf(const std::string& path) {
  std::string folder = PathUtils::GetParentPath(path);
  return folder.empty() ? std::string("./") : folder;
}

// chmod of the item the path names, refusing a symbolic link: the descriptor pins
// the inode that was checked, so a link swapped in meanwhile is not followed.
bool ChmodNoFollow(const std::string& path, mode_t mode) {
  int fd = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = false;
  if (fstat(fd, &st) == 0 && !S_ISLNK(st.st_mode)) {
    char proc[64];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    ok = chmod(proc, mode) == 0;
  } else {
    errno = ELOOP;
  }
  int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}

bool IsImmutable(const std::string& path, bool& immutable) {
  struct statx stx {};
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &stx) != 0) return false;
  immutable = (stx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (stx.stx_attributes & STATX_ATTR_IMMUTABLE);
  return true;
}

int ChangeImmutable(const std::string& path, bool set) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  int flags = 0;
  int result = -1;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags = set ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    result = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 ? 0 : -1;
  }
  int saved = errno;
  close(fd);
  errno = saved;
  return result;
}

// Copies the bytes of one descriptor to another from their starts.
bool CopyData(int in, int out) {
  bool useRange = true;
  for (;;) {
    if (useRange) {
      ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
      if (n > 0) continue;
      if (n == 0) return true;
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != ENOTSUP)
        return false;
      // Not offered between these files: nothing was copied by the failed call, go on by hand.
      useRange = false;
    }
    std::unique_ptr<char[]> block(new (std::nothrow) char[1 << 20]);
    if (!block) {
      errno = ENOMEM;
      return false;
    }
    for (;;) {
      ssize_t n = read(in, block.get(), 1 << 20);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) return true;
      if (!FileLayer::WriteAll(out, block.get(), static_cast<size_t>(n), &::write)) return false;
    }
  }
}

// Renames without replacing an existing destination; false with errno EEXIST when taken.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: a hard link cannot replace anything either.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  struct stat st {};
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

// The work names a photo copy writes under before its final name (".tmp_...",
// made unique by the copy): no reader takes such a file for a photo.
bool IsCopyWorkName(const std::string& path) {
  return PathUtils::GetLastPathComponent(path).compare(0, 5, ".tmp_") == 0;
}

// The whole copy of one regular file to `destination`, through a work file beside
// it that only takes the name once it is complete and on disk. A destination that
// is itself a new work name is written in place: a second work file and a rename
// would protect no name.
bool CopyFileSafely(const std::string& source, const std::string& destination, bool replace) {
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    FL_LOG("DiskUtils::FileCopyWithAttrs: cannot open \"%s\", errno is %d", source.c_str(), errno);
    return false;
  }
  struct stat st {};
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    FL_LOG("DiskUtils::FileCopyWithAttrs: \"%s\" is not a regular file", source.c_str());
    close(in);
    return false;
  }
  std::string work;
  // Created with the source's permission bits plus user read/write; open applies the umask.
  const mode_t mode = (st.st_mode & 0777) | 0600;
  int out = -1;
  if (IsCopyWorkName(destination)) {
    out = open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out >= 0) {
      (void)flock(out, LOCK_EX | LOCK_NB);
      work = destination;
    }
  }
  if (out < 0) out = FileLayer::CreateWorkFile(FolderOf(destination), ".%ld_copy_temp.tmp", mode, work);
  if (out < 0) {
    FL_LOG("DiskUtils::FileCopyWithAttrs: cannot create a file beside \"%s\", errno is %d", destination.c_str(), errno);
    close(in);
    return false;
  }
  bool ok = CopyData(in, out);
  int error = errno;
  if (ok && !FileLayer::CopyUserAttributes(in, out))
    FL_LOG("DiskUtils::FileCopyWithAttrs: some extended attributes of \"%s\" were not copied", source.c_str());
  if (ok) {
    struct timespec times[2] = {st.st_mtim, st.st_mtim};
    futimens(out, times);
    ok = FileLayer::SyncFile(out) == 0;
    error = errno;
  }
  if (close(out) != 0 && ok) {
    ok = false;
    error = errno;
  }
  close(in);
  if (ok && work != destination) {
    ok = replace ? rename(work.c_str(), destination.c_str()) == 0 : RenameNoReplace(work, destination);
    error = errno;
  }
  if (!ok) {
    unlink(work.c_str());
    FL_LOG("DiskUtils::FileCopyWithAttrs: copy of \"%s\" to \"%s\" failed, errno is %d", source.c_str(),
           destination.c_str(), error);
    return false;
  }
  FileLayer::SyncParentFolder(destination);
  return true;
}

int DeleteContentsAt(int dirFd) {
  int listFd = dup(dirFd);
  if (listFd < 0) return kStatusPosixError;
  DIR* dir = fdopendir(listFd);
  if (!dir) {
    close(listFd);
    return kStatusPosixError;
  }
  // Names first, deletions after: removing entries under an open stream is unspecified.
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return kStatusPosixError;
    }
    if (S_ISDIR(st.st_mode)) {
      int sub = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0 && errno == EACCES && fchmodat(dirFd, name.c_str(), 0700, 0) == 0)
        sub = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) return kStatusPosixError;
      if ((st.st_mode & 0300) != 0300) fchmod(sub, 0700);  // entries can only go from a writable folder
      int status = DeleteContentsAt(sub);
      close(sub);
      if (status != kStatusNoError) return status;
      if (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) return kStatusPosixError;
    } else if (unlinkat(dirFd, name.c_str(), 0) != 0) {
      return kStatusPosixError;
    }
  }
  return kStatusNoError;
}

bool CopyTree(const std::string& source, const std::string& destination) {
  DIR* dir = opendir(source.c_str());
  if (!dir) return false;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  closedir(dir);
  bool ok = true;
  for (const std::string& name : names) {
    const std::string from = PathUtils::AppendPathComponent(source, name);
    const std::string to = PathUtils::AppendPathComponent(destination, name);
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) {
      ok = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      if (mkdir(to.c_str(), 0700) != 0 && errno != EEXIST) {
        ok = false;
        continue;
      }
      ok = CopyTree(from, to) && ok;
      chmod(to.c_str(), st.st_mode & 07777 & ~FileLayer::CurrentUmask());
      struct timespec times[2] = {st.st_atim, st.st_mtim};
      utimensat(AT_FDCWD, to.c_str(), times, 0);
    } else if (S_ISREG(st.st_mode)) {
      ok = CopyFileSafely(from, to, true) && ok;
    } else if (S_ISLNK(st.st_mode)) {
      std::vector<char> target(static_cast<size_t>(st.st_size) + 2);
      ssize_t n = readlink(from.c_str(), target.data(), target.size() - 1);
      if (n < 0) {
        ok = false;
        continue;
      }
      target[static_cast<size_t>(n)] = '\0';
      unlink(to.c_str());
      if (symlink(target.data(), to.c_str()) != 0) ok = false;
    }
    // Pipes, sockets and devices are not photos; they are left behind.
  }
  return ok;
}

}  // namespace

bool FileCopyWithAttrs(const std::string& source, const std::string& destination) {
  const bool logging = CopyMoveLogging();
  if (logging) FL_LOG("DiskUtils::FileCopyWithAttrs: \"%s\" begin", source.c_str());
  bool ok = false;
  try {
    ok = CopyFileSafely(source, destination, true);
  } catch (...) {
    FL_LOG("Unexpected exception in DiskUtils::FileCopyWithAttrs()");
    ok = false;
  }
  if (logging)
    FL_LOG("DiskUtils::FileCopyWithAttrs: \"%s\" end, osErr is %ld", source.c_str(),
           static_cast<long>(ok ? kStatusNoError : kStatusIOError));
  return ok;
}

bool MoveFile(const std::string& source, const std::string& destination) {
  try {
    struct stat st {};
    if (lstat(source.c_str(), &st) != 0) return false;
    if (RenameNoReplace(source, destination)) return true;
    int error = errno;
    // Across volumes a taken name is found before anything is copied.
    if (error == EXDEV && lstat(destination.c_str(), &st) == 0) error = EEXIST;
    if (error != EXDEV) {
      FL_LOG("DiskUtils::MoveFile() called FSMoveRenameObjectUnicode(), result = %ld", static_cast<long>(-error));
      return false;
    }
    if (!CopyFileSafely(source, destination, false)) {
      FL_LOG("DiskUtils::MoveFile() copy/delete failed");
      return false;
    }
    if (!DeleteFile(source)) {
      // Not moved: take the copy back, so the file stays only where it was.
      FL_LOG("DiskUtils::MoveFile() could not remove the source '%s' (errno %d)", source.c_str(), errno);
      DeleteFile(destination);
      return false;
    }
    return true;
  } catch (...) {
    FL_LOG("Unexpected exception in DiskUtils::MoveFile()");
    return false;
  }
}

bool Rename(const std::string& oldPath, const std::string& newPath) {
  if (rename(oldPath.c_str(), newPath.c_str()) == 0) return true;
  FL_LOG("DiskUtils::Rename() failed for path '%s' with errno: %d", oldPath.c_str(), errno);
  return false;
}

bool DeleteFile(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) return unlink(path.c_str()) == 0;
  // Removing a name needs the folder's permission, not the file's; a chmod here
  // would only leave a changed mode behind when the removal fails.
  bool wasLocked = false;
  FSUnlockFile(path, &wasLocked);
  return remove(path.c_str()) == 0;
}

bool DeleteDirectory(const std::string& path) {
  FSRef ref;
  if (PathToFileRef(path, &ref) != kStatusNoError) return false;
  return CatalogDeleteFolder(ref) == kStatusNoError;
}

int CatalogDeleteFolderContents(const FSRef& folder) {
  int fd = open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? kStatusNotFound : kStatusNotAFolder;
  struct stat st {};
  int status = kStatusNoError;
  if (fstat(fd, &st) != 0 || (folder.inode != 0 && (st.st_dev != folder.device || st.st_ino != folder.inode)))
    status = kStatusNotFound;  // the reference no longer names this folder
  else
    status = DeleteContentsAt(fd);
  close(fd);
  return status;
}

int CatalogDeleteFolder(const FSRef& folder) {
  struct stat st {};
  if (lstat(folder.path.c_str(), &st) != 0) return kStatusNotFound;
  if (!S_ISDIR(st.st_mode)) return kStatusNotAFolder;
  int status = CatalogDeleteFolderContents(folder);
  if (status != kStatusNoError) return status;
  return rmdir(folder.path.c_str()) == 0 ? kStatusNoError : kStatusPosixError;
}

bool CreateDirectoryPath(const std::string& path) {
  std::vector<std::string> components;
  size_t start = 0;
  while (start < path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) components.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  size_t toCreate = components.size();
  if (!EndsWith(path, "/") && toCreate > 0) --toCreate;
  const std::string volumeRoot = PathUtils::RemoveTrailingSlash(PathUtils::GetVolumeRoot(path));
  std::string joined = !path.empty() && path[0] == '/' ? "" : ".";
  for (size_t i = 0; i < toCreate; ++i) {
    joined += "/" + components[i];
    struct stat st {};
    if (stat(joined.c_str(), &st) == 0) {
      // A file where a folder should be: the path cannot exist as asked.
      if (!S_ISDIR(st.st_mode)) return false;
      continue;
    }
    // A card that is not mounted must not turn into a folder on the system disk.
    if (volumeRoot.size() > 1 && joined == volumeRoot) return false;
    if (mkdir(joined.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

int FSUnlockFile(const std::string& path, bool* wasLocked) {
  if (wasLocked) *wasLocked = false;
  bool immutable = false;
  if (!IsImmutable(path, immutable)) return -1;
  if (!immutable) return 0;
  if (wasLocked) *wasLocked = true;
  if (ChangeImmutable(path, false) != 0) {
    FL_LOG("FSUnlockFile() chflags() failed for path '%s', error is: %d", path.c_str(), errno);
    return -1;
  }
  return 0;
}

int FSLockFile(const std::string& path) {
  bool immutable = false;
  if (!IsImmutable(path, immutable)) return -1;
  return ChangeImmutable(path, true);
}

bool MakeWritable(const std::string& path, uint32_t* savedMode) {
  try {
    if (savedMode) *savedMode = 0;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    // A link has no mode of its own worth changing, and its target is not ours to change.
    if (S_ISLNK(st.st_mode)) return true;
    bool wasLocked = false;
    if (FSUnlockFile(path, &wasLocked) != 0) {
      RestoreFileMode(path, 0);
      return false;
    }
    uint32_t mode = wasLocked ? kSavedModeLocked : 0;
    mode |= st.st_mode & 0777;
    if (access(path.c_str(), R_OK | W_OK) != 0 && !ChmodNoFollow(path, 0600)) {
      RestoreFileMode(path, mode);
      return false;
    }
    if (savedMode) *savedMode = mode;
    return true;
  } catch (...) {
    FL_LOG("Unexpected exception in DiskUtils::MakeWritable()");
    return false;
  }
}

void RestoreFileMode(const std::string& path, uint32_t savedMode) {
  try {
    if (savedMode & ~kSavedModeLocked) ChmodNoFollow(path, static_cast<mode_t>(savedMode & 07777));
    if (savedMode & kSavedModeLocked) FSLockFile(path);
  } catch (...) {
    FL_LOG("Unexpected exception in DiskUtils::RestoreFileMode()");
  }
}

void LockFile(const std::string&) {}

void UnlockFile(const std::string& path) {
  bool wasLocked = false;
  FSUnlockFile(path, &wasLocked);
}

void SetCreationDate(const std::string& path, int64_t seconds) {
  FL_LOG("DiskUtils::SetCreationDate(): creation dates cannot be set on this system; \"%s\" keeps its own, not %lld",
         path.c_str(), static_cast<long long>(seconds));
}

bool SetFileTime(const std::string& path, int64_t seconds) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool SetModificationDate(const std::string& path, int64_t seconds) {
  try {
    return SetFileTime(path, seconds);
  } catch (...) {
    return false;
  }
}

int SetFileTypeAndCreator(const std::string& path, uint32_t type, uint32_t creator) {
  constexpr uint32_t kUnknown = 0x3F3F3F3F;  // '????'
  // Kept as user attributes where the file system has them, silently nowhere else.
  auto store = [&](const char* name, uint32_t code) {
    if (code == kUnknown) return;
    const char text[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    setxattr(path.c_str(), name, text, sizeof text, 0);
  };
  store("user.skarda.type", type);
  store("user.skarda.creator", creator);
  return 0;
}

bool GetFolderIconAndLabel(const std::string& path, bool* hasCustomIcon, int* label) {
  if (hasCustomIcon) *hasCustomIcon = false;
  if (label) *label = 0;
  if (!IsDirectory(path)) return false;
  char value[8] = {};
  ssize_t n = getxattr(path.c_str(), kLabelAttribute, value, sizeof value - 1);
  if (n == 1 && value[0] >= '0' && value[0] <= '7' && label) *label = value[0] - '0';
  return true;
}

bool SetLabelColor(const std::string& path, int label) {
  if (label < 0 || label > 7 || !PathExists(path)) return false;
  // Where the file system keeps no user attributes the label is silently absent.
  if (label == 0) {
    removexattr(path.c_str(), kLabelAttribute);
  } else {
    const char value = static_cast<char>('0' + label);
    setxattr(path.c_str(), kLabelAttribute, &value, 1, 0);
  }
  return true;
}

bool HasHiddenAttribute(const std::string& path) {
  char value[8] = {};
  ssize_t n = getxattr(path.c_str(), kHiddenAttribute, value, sizeof value - 1);
  return n > 0 && !(n == 1 && value[0] == '0');
}

bool CreateFile(const std::string& path, const CatalogInfo& info, FSRef* outRef) {
  try {
    mode_t mode = info.permissions ? static_cast<mode_t>(info.permissions & 0777) : 0666;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return false;
    if (info.modificationTime != 0) {
      struct timespec times[2];
      times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(info.modificationTime);
      times[0].tv_nsec = times[1].tv_nsec = 0;
      futimens(fd, times);
    }
    close(fd);
    if (info.creationTime != 0) SetCreationDate(path, info.creationTime);
    if (outRef) PathToFileRef(path, outRef);
    return true;
  } catch (...) {
    return false;
  }
}

bool CopyFolder(const std::string& source, const std::string& destination) {
  const std::string from = PathUtils::RemoveTrailingSlash(source);
  const std::string to = PathUtils::RemoveTrailingSlash(destination);
  struct stat st {};
  if (stat(from.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  const std::string canonicalFrom = ValidatePath(from) + "/";
  if (StartsWith(PathUtils::AddTrailingSlash(ValidatePath(FolderOf(to))), canonicalFrom)) return false;
  if (!CreateDirectoryPath(to + "/")) return false;
  bool ok = CopyTree(from, to);
  chmod(to.c_str(), (st.st_mode & 07777 & ~FileLayer::CurrentUmask()) | 0700);
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  utimensat(AT_FDCWD, to.c_str(), times, 0);
  return ok;
}

void MoveFolderInto(const std::string& source, const std::string& destinationFolder) {
  const std::string from = PathUtils::RemoveTrailingSlash(source);
  const std::string target = PathUtils::AppendPathComponent(PathUtils::RemoveTrailingSlash(destinationFolder),
                                                            PathUtils::GetLastPathComponent(from));
  if (RenameNoReplace(from, target)) return;
  if (CopyFolder(from, target)) DeleteDirectory(from);
}

}  // namespace DiskUtils
