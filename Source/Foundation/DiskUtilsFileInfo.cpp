// The read-only half of DiskUtils: file information, tests and volume kinds.
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Foundation/DiskUtils.h"
#include "Foundation/FileLayerInternal.h"
#include "Foundation/PathUtils.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"

namespace DiskUtils {

namespace {

std::atomic<TypeFromExtensionFn> gTypeFromExtension{nullptr};

// Files that are looked for routinely and are often absent; their absence is not news.
bool IsQuietlyExpected(const std::string& path) {
  const std::string name = PathUtils::GetLastPathComponent(path);
  return name == "com.vantrell.Skarda.prefs" || name == "com.vantrell.SkardaQuick.prefs" ||
         name == "NTSC1953.icc" || name == "ColorMatchRGB.icc";
}

bool StatxOf(const std::string& path, struct statx& stx, unsigned mask) {
  return statx(AT_FDCWD, path.c_str(), 0, mask, &stx) == 0;
}

bool HasVolumeTypePrefix(const std::string& path, std::initializer_list<const char*> prefixes) {
  const std::string type = GetVolumeTypeName(path);
  if (type.empty()) return false;
  for (const char* prefix : prefixes)
    if (strncasecmp(type.c_str(), prefix, strlen(prefix)) == 0) return true;
  return false;
}

}  // namespace

namespace {

// The record from a statx of `path`; `modeAccess` holds the access bits when the
// mode decided them, else (-1) access() is asked as the system answers it.
void FillFromStatx(FileInfo& info, const struct statx& stx, const std::string& path, int modeAccess) {
  info.modificationTime = stx.stx_mtime.tv_sec;
  info.changeTime = (stx.stx_mask & STATX_CTIME) ? int64_t(stx.stx_ctime.tv_sec) * 1000000000 + stx.stx_ctime.tv_nsec : 0;
  info.creationTime = info.modificationTime;
  info.dataSize = 0;
  info.resourceSize = 0;
  if (modeAccess >= 0) {
    info.accessBits = static_cast<uint8_t>(modeAccess);
  } else {
    // One question for the usual readable and writable photo; without any execute
    // bit in the mode no user (nor an ACL entry, which the mode's bits bound) may run it.
    if (access(path.c_str(), R_OK | W_OK) == 0) {
      info.accessBits |= kAccessReadable | kAccessWritable;
    } else {
      if (access(path.c_str(), R_OK) == 0) info.accessBits |= kAccessReadable;
      if (access(path.c_str(), W_OK) == 0) info.accessBits |= kAccessWritable;
    }
    if ((stx.stx_mode & 0111) && access(path.c_str(), X_OK) == 0) info.accessBits |= kAccessExecutable;
  }
  if (S_ISREG(stx.stx_mode)) {
    if ((stx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (stx.stx_attributes & STATX_ATTR_IMMUTABLE))
      info.accessBits &= static_cast<uint8_t>(~kAccessWritable);
    info.dataSize = static_cast<int64_t>(stx.stx_size);
  } else if (S_ISDIR(stx.stx_mode)) {
    info.kindBits |= kKindFolder;
  }
  if ((stx.stx_mask & STATX_BTIME) && stx.stx_btime.tv_sec != 0) info.creationTime = stx.stx_btime.tv_sec;
}

void LogStatFailure(const std::string& path, int error) {
  if (!IsQuietlyExpected(path))
    FL_LOG("DiskUtils::GetFileInfoStat() failed with error: %s on \"%s\"", strerror(error), path.c_str());
}

// access() runs with the real user; a real superuser keeps the capabilities it may
// use, and overrides read and write permissions when they include CAP_DAC_OVERRIDE.
bool MayOverridePermissions() {
  static const bool overrides = [] {
    if (getuid() != 0) return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    return (data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].permitted & CAP_TO_MASK(CAP_DAC_OVERRIDE)) != 0;
  }();
  return overrides;
}

// A security module that checks each permission question may refuse what the mode allows.
bool PermissionsMayBeRefusedBeyondTheMode() {
  static const bool refuses = access("/sys/fs/selinux/enforce", F_OK) == 0;
  return refuses;
}

// Volumes whose permission answers are the mode's (and the ACL's) alone; network and
// user-space file systems answer for themselves.
bool ModeDecidesOnVolume(const std::string& folder, bool& noExec) {
  struct statfs fs {};
  if (statfs(folder.c_str(), &fs) != 0) return false;
  noExec = (fs.f_flags & ST_NOEXEC) != 0;
  if (fs.f_flags & ST_RDONLY) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace {

// The record of `path` as FillFromStatx makes it; false (logged) when it cannot be read.
bool StatInto(FileInfo& info, const std::string& path, int modeAccess) {
  info.accessBits = 0;
  info.kindBits = 0;
  struct statx stx {};
  if (!StatxOf(path, stx, STATX_BASIC_STATS | STATX_BTIME)) {
    LogStatFailure(path, errno);
    return false;
  }
  FillFromStatx(info, stx, path, modeAccess);
  return true;
}

}  // namespace

bool GetFileInfoStat(FileInfo& info, const std::string& path) { return StatInto(info, path, -1); }

FolderEntryStat::FolderEntryStat(const std::string& folder, int folderFd) : m_folder(folder), m_fd(folderFd) {
  m_uid = getuid();
  m_overrides = MayOverridePermissions();
  // A superuser without the override is asked about (it may still read everything).
  m_modeDecides = (m_uid != 0 || m_overrides) && !PermissionsMayBeRefusedBeyondTheMode() &&
                  ModeDecidesOnVolume(folder, m_noExec);
}

bool FolderEntryStat::Fill(FileInfo& info, const char* name) {
  info.accessBits = 0;
  info.kindBits = 0;
  m_path.assign(m_folder);
  m_path += name;
  struct statx stx {};
  if (statx(m_fd, name, 0, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
    LogStatFailure(m_path, errno);
    return false;
  }
  int modeAccess = -1;
  if (m_modeDecides && S_ISREG(stx.stx_mode)) {
    const uint32_t mode = stx.stx_mode;
    if (m_overrides) {
      // Read and write whatever the mode; running still needs an execute bit somewhere.
      modeAccess = kAccessReadable | kAccessWritable;
      if (mode & 0111) modeAccess = m_noExec ? -1 : modeAccess | kAccessExecutable;
    } else if (stx.stx_uid == m_uid) {
      // The owner is judged by the owner bits alone, ACL or not.
      modeAccess = ((mode & S_IRUSR) ? kAccessReadable : 0) | ((mode & S_IWUSR) ? kAccessWritable : 0);
      if (mode & S_IXUSR) modeAccess = m_noExec ? -1 : modeAccess | kAccessExecutable;
    }
  }
  FillFromStatx(info, stx, m_path, modeAccess);
  return true;
}

bool GetFileInfo(FileInfo& info, const std::string& path) { return GetFileInfoStat(info, path); }

bool GetFileSizesAndDates(const std::string& path, int64_t* creationTime, int64_t* modificationTime,
                          int64_t* dataSize, int64_t* resourceSize) {
  // Only sizes and times are answered: the access bits, and the access() calls they
  // take, are not needed.
  FileInfo info;
  if (!StatInto(info, VTFileRedirected(path.c_str()), 0)) return false;
  if (creationTime) *creationTime = info.creationTime;
  if (modificationTime) *modificationTime = info.modificationTime;
  if (dataSize) *dataSize = info.dataSize;
  if (resourceSize) *resourceSize = info.resourceSize;
  return true;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && !S_ISFIFO(st.st_mode);
}

bool PathExistsForCache(const std::string& path) { return PathExists(path); }

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsWritable(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

bool IsLocked(const std::string& path) {
  struct statx stx {};
  return StatxOf(path, stx, STATX_BASIC_STATS) && (stx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) &&
         (stx.stx_attributes & STATX_ATTR_IMMUTABLE);
}

bool IsDropBoxFolder(const std::string& path) {
  return access(path.c_str(), R_OK) != 0 && access(path.c_str(), W_OK) == 0 && access(path.c_str(), X_OK) == 0;
}

bool IsAliasFile(const std::string& path) {
  FileInfo info;
  return GetFileInfoStat(info, path) && info.resourceSize != 0 && info.dataSize == 0;
}

bool IsRepresentableName(const std::string& text) {
  return text.find('\0') == std::string::npos && IsValidUTF8(text);
}

int64_t GetModificationTime(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtim.tv_sec) : 0;
}

std::string ValidatePath(const std::string& path) {
  try {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string out(resolved);
    free(resolved);
    if (out.size() > 2047) return path;
    if (EndsWith(path, "/") && !EndsWith(out, "/")) out += "/";
    return out;
  } catch (...) {
    FL_LOG("Unknown exception in DiskUtils::ValidatePath()");
    return path;
  }
}

int GetFileTypeAndCreator(const std::string& path, uint32_t* type, uint32_t* creator) {
  if (!type && !creator) return 0;
  if (type) *type = kNoFourCharCode;
  if (creator) *creator = kNoFourCharCode;
  // No volume here keeps Mac type and creator, so only the extension can tell.
  if (type) {
    TypeFromExtensionFn fn = gTypeFromExtension.load();
    if (fn) fn(path, type);
  }
  return 0;
}

void SetTypeFromExtensionProvider(TypeFromExtensionFn fn) { gTypeFromExtension.store(fn); }

void GetAppBundlePath(std::string& out) {
  out.clear();
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return;
  buffer[n] = '\0';
  out = PathUtils::GetParentPath(buffer);
}

std::string GetVolumeTypeName(const std::string& path) {
  struct statfs sf {};
  if (statfs(path.c_str(), &sf) != 0) return "";
  switch (static_cast<unsigned long>(sf.f_type)) {
    case 0xEF53: return "ext4";
    case 0x4244: return "hfs";
    case 0x482B: return "hfsplus";
    case 0x4D44: return "msdos";
    case 0x2011BAB0: return "exfat";
    case 0x5346544E: return "ntfs";
    case 0x9660: return "cd9660";
    case 0x15013346: return "udf";
    case 0xFF534D42: return "cifs";
    case 0xFE534D42: return "cifs";
    case 0x517B: return "smbfs";
    case 0x6969: return "nfs";
    case 0x01021994: return "tmpfs";
    case 0x9123683E: return "btrfs";
    case 0x58465342: return "xfs";
    case 0x794C7630: return "overlay";
    case 0x65735546: return "fuse";
    case 0x2FC12FC1: return "zfs";
    case 0xF2F52010: return "f2fs";
    default: return "unknown";
  }
}

bool IsHFSLikeVolume(const std::string& path) { return HasVolumeTypePrefix(path, {"hfs", "msdos", "afpfs", "cd9660"}); }

bool UsesCatalogListing(const std::string& path) { return HasVolumeTypePrefix(path, {"hfs", "cifs", "msdos", "cd9660"}); }

bool SupportsTypeAndCreator(const std::string&) {
  // Mac type and creator are not kept on any volume on this platform.
  return false;
}

int PathToFileRef(const std::string& path, FSRef* ref) {
  if (!ref) return kStatusParamError;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return kStatusNotFound;
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return kStatusNotFound;
    absolute = PathUtils::AppendPathComponent(cwd, path);
  }
  ref->path = absolute;
  ref->device = st.st_dev;
  ref->inode = st.st_ino;
  return kStatusNoError;
}

}  // namespace DiskUtils
