// Volumes from GIO's unix mounts and /proc/self/mountinfo, sizes from statvfs,
// removable media from sysfs.
#include "Foundation/DiskUtilsVolumes.h"

#include <fcntl.h>
#include <gio/gunixmounts.h>
#include <glib.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"

namespace DiskUtils {
namespace {

// The mount table's text from its start, read whole; empty when it cannot be read.
std::string MountInfoText(int fd) {
  std::string text;
  // The descriptor is kept open across calls and its offset stands at the end of the last read, so
  // without the rewind a second read would find nothing.
  if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) return text;
  char chunk[8192];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  return text;
}

// Parsing the table is most of the cost of a write check, and it changes only when
// something is mounted or unmounted, which the kernel signals on the open table as
// POLLPRI: the last parse serves until then.
std::shared_ptr<const std::vector<MountEntry>> CurrentMountTable() {
  // The lock covers the descriptor's shared file offset as well as lastTable. Callers get a
  // shared_ptr to a table that is not changed again, so one thread can go on reading an old table
  // while another replaces it.
  static std::mutex lock;
  static int fd = -1;
  static std::shared_ptr<const std::vector<MountEntry>> lastTable;
  std::lock_guard<std::mutex> hold(lock);
  if (fd < 0) fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  pollfd changed{fd, POLLPRI, 0};
  // The poll comes before the read, so a mount that lands during the read is signalled at the next
  // call. A poll error (-1) also parses afresh, and if the open failed the table is empty and the
  // open is tried again next time.
  if (!lastTable || fd < 0 || poll(&changed, 1, 0) != 0)
    lastTable = std::make_shared<const std::vector<MountEntry>>(ParseMountInfo(MountInfoText(fd)));
  return lastTable;
}

std::atomic<bool> gAllowCameraDiskModifications{false};
// Not owned: whoever sets a source must keep it alive until it is replaced and no call still uses
// it. Null selects the built-in SystemVolumeInfo.
std::atomic<VolumeInfoSource*> gSource{nullptr};

std::string WithSlash(const std::string& p) { return (!p.empty() && p.back() == '/') ? p : p + "/"; }

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string Unescape(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        // "My\040Card" becomes "My Card": 0*64 + 4*8 + 0 = 32, a space. A first digit of at most 3
        // keeps the value within a byte, and a backslash without three such digits is copied as it
        // stands.
        out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The mount whose mount point is the longest prefix of the path.
const MountEntry* MountHolding(const std::vector<MountEntry>& table, const std::string& path) {
  const MountEntry* best = nullptr;
  size_t bestLen = 0;
  // With the slash added, /media/card/DCIM matches the mount /media/card because p[11] is '/',
  // while /media/car fails because p[10] is 'd'. The result points into `table`, so the caller
  // must hold the table while using it; it is null when nothing matches, as for a relative path.
  const std::string p = WithSlash(path);
  for (const auto& m : table) {
    // The mount point with a slash at its end, compared without a copy per line:
    // every check of a folder before a save walks the whole table.
    const std::string& mp = m.mountPoint;
    const bool slash = !mp.empty() && mp.back() == '/';
    const size_t length = mp.size() + (slash ? 0 : 1);
    if (p.size() >= length && p.compare(0, mp.size(), mp) == 0 && (slash || p[mp.size()] == '/') &&
        (best == nullptr || length >= bestLen)) {
      best = &m;  // later lines mount over earlier ones
      bestLen = length;
    }
  }
  return best;
}

bool IsPseudoFileSystem(const std::string& type) {
  static const char* const kPseudo[] = {
      "proc", "sysfs", "devtmpfs", "devpts", "securityfs", "cgroup", "cgroup2", "pstore", "bpf",
      "debugfs", "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs", "binfmt_misc", "autofs",
      "rpc_pipefs", "nsfs", "efivarfs", "ramfs", "squashfs", "overlay", "fuse.gvfsd-fuse",
      "fuse.portal", "selinuxfs", "none"};
  for (const char* t : kPseudo)
    if (type == t) return true;
  return false;
}

bool IsNetworkType(const std::string& type) {
  static const char* const kNet[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "autofs",
                                     "9p", "afs", "ncpfs", "davfs", "fuse.davfs", "fuse.rclone"};
  for (const char* t : kNet)
    if (type == t) return true;
  return false;
}

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path);
  std::string s;
  std::getline(in, s);
  return s;
}

// The sysfs folder of the whole disk behind a block device node; "" when unknown.
std::string SysfsDiskFor(const std::string& device) {
  if (!StartsWith(device, "/dev/")) return "";
  char resolved[PATH_MAX];
  if (realpath(device.c_str(), resolved) == nullptr) return "";
  std::string name = PathUtils::GetLastPathComponent(resolved);
  if (name.empty()) return "";
  std::string cls = "/sys/class/block/" + name;
  char sys[PATH_MAX];
  if (realpath(cls.c_str(), sys) == nullptr) return "";
  std::string dir = sys;
  struct stat st {};
  // A partition's folder lies inside its disk's and has a `partition` file: /dev/sdb1 resolves to
  // .../block/sdb/sdb1, and the answer is .../block/sdb. SysfsRemovable reads its flags from the
  // disk, so the step up is needed.
  if (stat((dir + "/partition").c_str(), &st) == 0) {
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return "";
    dir = dir.substr(0, slash);
  }
  return dir;
}

bool SysfsRemovable(const std::string& device) {
  const std::string disk = SysfsDiskFor(device);
  if (disk.empty()) return false;
  if (ReadSmallFile(disk + "/removable") == "1") return true;
  // Built-in SD slots report 0 but hold cards.
  const std::string type = ReadSmallFile(disk + "/device/type");
  return type == "SD" || type == "MMC";
}

bool GioGuessCanEject(const std::string& mountPoint) {
  std::string mp = mountPoint;
  // g_unix_mount_at matches the mount path exactly, so the slash goes, except for "/" itself. The
  // entry it returns is owned here and freed after the guess.
  if (mp.size() > 1 && mp.back() == '/') mp.pop_back();
  GUnixMountEntry* entry = g_unix_mount_at(mp.c_str(), nullptr);
  if (entry == nullptr) return false;
  const bool can = g_unix_mount_guess_can_eject(entry);
  g_unix_mount_free(entry);
  return can;
}

class SystemVolumeInfo final : public VolumeInfoSource {
 public:
  std::string VolumeRoot(const std::string& path) override {
    const std::string root = GetMountedVolumeRoot(path);
    return root.empty() ? PathUtils::GetVolumeRoot(path) : root;
  }
  bool IsRemovable(const std::string& root) override {
    const auto table = CurrentMountTable();
    const MountEntry* m = MountHolding(*table, root);
    return m != nullptr && SysfsRemovable(m->source);
  }
  bool IsEjectable(const std::string& root) override {
    const auto table = CurrentMountTable();
    const MountEntry* m = MountHolding(*table, root);
    if (m == nullptr) return false;
    return SysfsRemovable(m->source) || GioGuessCanEject(m->mountPoint);
  }
  std::string FileSystemType(const std::string& path) override {
    const auto table = CurrentMountTable();
    const MountEntry* m = MountHolding(*table, path);
    return m != nullptr ? m->fsType : std::string();
  }
};

VolumeInfoSource& Source() {
  static SystemVolumeInfo system;
  VolumeInfoSource* s = gSource.load();
  return s != nullptr ? *s : system;
}

bool StatVolume(const std::string& root, uint64_t& freeBytes, uint64_t& totalBytes) {
  struct statvfs sv {};
  if (statvfs(root.c_str(), &sv) != 0) return false;
  // Block counts are in units of f_frsize, with f_bsize as the fallback when that is 0: 1000
  // blocks of 4096 give 4096000 bytes. f_bavail leaves out blocks reserved for the superuser, so
  // freeBytes is what an ordinary user can fill.
  const uint64_t unit = sv.f_frsize != 0 ? sv.f_frsize : sv.f_bsize;
  freeBytes = static_cast<uint64_t>(sv.f_bavail) * unit;
  totalBytes = static_cast<uint64_t>(sv.f_blocks) * unit;
  return true;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
  std::vector<MountEntry> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string w;
    while (fields >> w) f.push_back(w);
    // In "40 25 8:17 / /media/card rw shared:3 - vfat /dev/sdb1 rw" the dash is f[7], the type
    // f[8] and the source f[9]. The number of optional fields varies, so both are counted from the
    // dash; with no optional field it stands at 6, where the search starts. 0 means no dash was
    // found.
    size_t dash = 0;
    for (size_t i = 6; i < f.size(); ++i)
      if (f[i] == "-") {
        dash = i;
        break;
      }
    if (f.size() < 7 || dash == 0 || dash + 2 >= f.size()) continue;
    MountEntry e;
    // Unescaping waits until the line is split, or a space within a mount point would break it
    // into two fields.
    e.mountPoint = Unescape(f[4]);
    e.fsType = Unescape(f[dash + 1]);
    e.source = Unescape(f[dash + 2]);
    if (e.mountPoint.empty() || e.mountPoint[0] != '/') continue;
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<MountEntry> ReadMountTable() { return *CurrentMountTable(); }

bool VolInfo::Init(const std::string& path) {
  const auto table = CurrentMountTable();
  const MountEntry* m = MountHolding(*table, path);
  std::string root;
  if (m != nullptr) {
    root = WithSlash(m->mountPoint);
    // MountHolding has matched root as a prefix, so substr stays in range: /media/card/DCIM on
    // /media/card/ leaves "DCIM/", and the mount point itself leaves "". GetDisplayName takes the
    // empty value to mean the volume itself.
    relativePath = WithSlash(path).substr(root.size());
  } else {
    PathUtils::SplitVolumePath(path, root, relativePath);
  }
  if (root.empty()) return false;
  uint64_t f = 0, t = 0;
  if (!StatVolume(root, f, t)) return false;
  device = m != nullptr ? m->source : std::string();
  freeBytes = f;
  totalBytes = t;
  return true;
}

std::string VolInfo::GetPath() const {
  // The mount point is looked up anew from the device, so the path follows a volume mounted
  // elsewhere since Init. Once the device has gone from the table, only the relative part is
  // returned.
  const std::string mp = GetMountPointForDevice(device);
  if (mp.empty()) return relativePath;
  return relativePath.empty() ? WithSlash(mp) : PathUtils::AppendPathComponent(mp, relativePath);
}

std::string VolInfo::GetDisplayName() const {
  const std::string path = GetPath();
  std::string mp = path;
  if (mp.size() > 1 && mp.back() == '/') mp.pop_back();
  // Only the volume itself gets GIO's guessed name; a folder inside it is named by its last
  // component, as is a volume for which GIO has no entry or name.
  if (relativePath.empty()) {
    if (GUnixMountEntry* entry = g_unix_mount_at(mp.c_str(), nullptr)) {
      char* name = g_unix_mount_guess_name(entry);
      std::string result = name != nullptr ? name : "";
      g_free(name);
      g_unix_mount_free(entry);
      if (!result.empty()) return result;
    }
  }
  std::string last = PathUtils::GetLastPathComponent(mp);
  return last.empty() ? mp : last;
}

void GetVolumes(std::vector<VolInfo>& volumes) {
  SKLogIf(SKDebug::VOLUME_LOGGING, "DiskUtils::GetVolumes(): enter");
  GList* mounts = g_unix_mounts_get(nullptr);
  for (GList* l = mounts; l != nullptr; l = l->next) {
    auto* entry = static_cast<GUnixMountEntry*>(l->data);
    const char* mp = g_unix_mount_get_mount_path(entry);
    const char* type = g_unix_mount_get_fs_type(entry);
    const std::string path = mp != nullptr ? mp : "";
    SKLogIf(SKDebug::VOLUME_LOGGING, "DiskUtils::GetVolumes(): evaluating volume: '%s'", path.c_str());
    // GIO counts "/" and /home as system mounts, but they hold the user's photos.
    const bool userRoot = path == "/" || path == "/home" || StartsWith(path, "/home/");
    // userRoot lifts only GIO's system-internal test; the prefix and pseudo-type tests still apply
    // to / and /home.
    const bool skip = path.empty() || StartsWith(path, "/net") || StartsWith(path, "/Network") ||
                      StartsWith(path, "/automount") || (!userRoot && g_unix_mount_is_system_internal(entry)) ||
                      IsPseudoFileSystem(type != nullptr ? type : "");
    if (!skip) {
      VolInfo info;
      if (info.Init(path)) {
        SKLogIf(SKDebug::VOLUME_LOGGING, "Display name: '%s', Name: '%s'", info.GetDisplayName().c_str(),
                info.GetPath().c_str());
        // Appended without clearing, so the caller passes an empty vector to get just the current
        // volumes. A volume whose Init fails, for instance because statvfs refuses it, is left
        // out.
        volumes.push_back(info);
      }
    }
  }
  g_list_free_full(mounts, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
  SKLogIf(SKDebug::VOLUME_LOGGING, "DiskUtils::GetVolumes(): exit");
}

std::string GetMountPointForDevice(const std::string& device) {
  // An empty device, as in a VolInfo that Init filled without a mount entry, names no mount. For a
  // device mounted in several places the first line of the table wins.
  if (device.empty()) return "";
  for (const auto& m : *CurrentMountTable())
    if (m.source == device) return m.mountPoint;
  return "";
}

void GetVolumeSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes) {
  std::string root = GetMountedVolumeRoot(path);
  if (root.empty()) root = PathUtils::GetVolumeRoot(path);
  uint64_t f = 0, t = 0;
  // The outputs keep the caller's values when there is no root or statvfs fails, so they must be
  // set before the call.
  if (!root.empty() && StatVolume(root, f, t)) {
    freeBytes = f;
    totalBytes = t;
  }
}

bool GetVolumeDeviceName(const std::string& path, std::string& name) {
  const auto table = CurrentMountTable();
  const MountEntry* m = MountHolding(*table, path);
  if (m == nullptr || m->source.empty()) return false;
  name = PathUtils::GetLastPathComponent(m->source);
  return !name.empty();
}

std::string GetMountedVolumeRoot(const std::string& path) {
  if (path.empty() || path[0] != '/') return "";
  const auto table = CurrentMountTable();
  const MountEntry* m = MountHolding(*table, path);
  return m != nullptr ? WithSlash(m->mountPoint) : std::string();
}

bool IsRemovable(const std::string& path) {
  VolumeInfoSource& s = Source();
  return s.IsRemovable(s.VolumeRoot(path));
}

bool IsEjectable(const std::string& path) {
  VolumeInfoSource& s = Source();
  return s.IsEjectable(s.VolumeRoot(path));
}

bool IsOpticalDisc(const std::string& path) {
  const auto table = CurrentMountTable();
  const MountEntry* m = MountHolding(*table, path);
  if (m == nullptr) return false;
  if (m->fsType == "iso9660" || m->fsType == "udf") return true;
  // A disc with another file system is known by its drive: rfind at position 0 tests for a prefix,
  // so /dev/sr0 counts.
  return PathUtils::GetLastPathComponent(m->source).rfind("sr", 0) == 0;
}

bool IsNetworkVolume(const std::string& path) {
  const auto table = CurrentMountTable();
  const MountEntry* m = MountHolding(*table, path);
  return m != nullptr && IsNetworkType(m->fsType);
}

bool IsMountedVolume(const std::string& path) {
  for (const auto& m : *CurrentMountTable())
    if (m.mountPoint == path) return true;
  return false;
}

bool CanModifyPath(const std::string& path) {
  try {
    // The permission check comes first, so the camera switch can lift only the camera rule and not
    // the file permissions.
    if (!IsWritable(path)) return false;
    if (GetAllowCameraDiskModifications()) return true;
    VolumeInfoSource& s = Source();
    const std::string root = s.VolumeRoot(path);
    if (root.empty()) return true;
    const std::string type = s.FileSystemType(path);
    const bool fat = type == "vfat" || type == "msdos" || type == "exfat";
    // All four signs are needed: a removable, ejectable vfat card with DCIM at its root is
    // refused, and the same card without DCIM is allowed. The type test stands first, so other
    // file systems cost no stat or device query.
    const bool camera = fat && PathExists(PathUtils::AppendPathComponent(root, "DCIM")) &&
                        s.IsRemovable(root) && s.IsEjectable(root);
    return !camera;
  } catch (...) {
    return false;
  }
}

void SetAllowCameraDiskModifications(bool allow) { gAllowCameraDiskModifications = allow; }
bool GetAllowCameraDiskModifications() { return gAllowCameraDiskModifications; }
void SetVolumeInfoSource(VolumeInfoSource* source) { gSource = source; }

}  // namespace DiskUtils
