// Volumes: the mounted-volume list with free and total space, the medium
// questions (removable, ejectable, optical, network) and the camera-card guard.
// Every function may run on any thread; the mount table is read afresh each call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DiskUtils {

// One listed volume. Keeps the device rather than the mount point, so the path
// follows the volume when it is mounted again under another name. Copied by value.
struct VolInfo {
  std::string device;        // what the volume is mounted from ("/dev/sdb1", "server:/export")
  std::string relativePath;  // the listed path below its volume root; "" for the root itself
  uint64_t freeBytes = 0;    // blocks available to the user x block size, at listing time
  uint64_t totalBytes = 0;   // all blocks x block size

  // Stores the relative path, then the device and sizes of the volume root; false
  // when the volume cannot be examined.
  bool Init(const std::string& path);
  // The device's current mount point joined with the relative path; the relative
  // path alone when the device is not mounted.
  std::string GetPath() const;
  // The name the desktop shows for GetPath() (UTF-8); the last path component when
  // no better name is known.
  std::string GetDisplayName() const;
};

// One line of the kernel's mount table.
struct MountEntry {
  std::string mountPoint;  // no trailing "/" except for "/"
  std::string fsType;      // "ext4", "vfat", "nfs4", "fuse.sshfs", ...
  std::string source;      // mounted-from name
};

// Parses the text of /proc/self/mountinfo (octal escapes decoded); malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(const std::string& text);
// The current mount table; empty when it cannot be read. Never waits on busy file systems.
std::vector<MountEntry> ReadMountTable();

// Appends one record per mounted user volume (pseudo and system mounts skipped);
// the list is not cleared first.
void GetVolumes(std::vector<VolInfo>& volumes);
// Mount point of the first file system mounted from exactly `device`; "" when none.
std::string GetMountPointForDevice(const std::string& device);
// Free and total bytes of the volume holding the path; both unchanged on failure.
void GetVolumeSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes);
// Last component of the mounted-from name of the path's volume ("sdb1"); false when unknown.
bool GetVolumeDeviceName(const std::string& path, std::string& name);
// The mount point of the volume that holds the path, with a trailing "/"; "" when unknown.
std::string GetMountedVolumeRoot(const std::string& path);

bool IsRemovable(const std::string& path);
bool IsEjectable(const std::string& path);
// True for a CD, DVD or Blu-ray medium (iso9660/udf file system or an sr* device).
bool IsOpticalDisc(const std::string& path);
// True for nfs, cifs, smb3, fuse.sshfs, autofs and the like.
bool IsNetworkVolume(const std::string& path);
// True when the path equals, byte for byte, the mount point of a mounted volume.
bool IsMountedVolume(const std::string& path);
// False for an unwritable path, and for a path on a camera card (removable,
// ejectable, FAT or exFAT, "DCIM" at its root) unless camera-disk changes are allowed.
bool CanModifyPath(const std::string& path);
void SetAllowCameraDiskModifications(bool allow);
bool GetAllowCameraDiskModifications();

// Where the medium questions get their answers. The default reads the mount table,
// GIO and sysfs; tests install a fake. Implementations must be callable from any thread.
class VolumeInfoSource {
 public:
  virtual ~VolumeInfoSource() = default;
  // Root of the volume holding the path, trailing "/" kept; "" when unknown.
  virtual std::string VolumeRoot(const std::string& path) = 0;
  virtual bool IsRemovable(const std::string& root) = 0;
  virtual bool IsEjectable(const std::string& root) = 0;
  // File-system type name of the volume holding the path ("vfat", "exfat", ...); "" when unknown.
  virtual std::string FileSystemType(const std::string& path) = 0;
};
// Installs a source (null restores the default); the caller keeps ownership.
void SetVolumeInfoSource(VolumeInfoSource* source);

}  // namespace DiskUtils
