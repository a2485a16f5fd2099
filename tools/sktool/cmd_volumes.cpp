// Volume and Trash commands: the mounted-volume list and moving files to the Trash.
#include <cstdio>
#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsTrash.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Sktool.h"

// Two commands over the disk utilities: one prints a block of "key: value" lines per mounted
// volume, with a blank line after each block, the other moves files to the Trash. Neither keeps
// state between calls. Both check their arguments before they do anything.
SKTOOL_COMMAND(cmdVolumes, "volumes", "volumes  -- mounted volumes: path, device, type, free and total bytes") {
  if (!sktool::Positional(args).empty()) return sktool::Fail("volumes takes no arguments");
  std::vector<DiskUtils::VolInfo> volumes;
  DiskUtils::GetVolumes(volumes);
  for (const auto& v : volumes) {
    const std::string path = v.GetPath();
    std::printf("path: %s\n", path.c_str());
    std::printf("name: %s\n", v.GetDisplayName().c_str());
    std::printf("device: %s\n", v.device.c_str());
    std::printf("removable: %s\n", DiskUtils::IsRemovable(path) ? "yes" : "no");
    std::printf("ejectable: %s\n", DiskUtils::IsEjectable(path) ? "yes" : "no");
    std::printf("network: %s\n", DiskUtils::IsNetworkVolume(path) ? "yes" : "no");
    std::printf("free: %llu\n", static_cast<unsigned long long>(v.freeBytes));
    // Whole division, so the figure is rounded down: 1500 free bytes show as 1.
    std::printf("free_kib: %llu\n", static_cast<unsigned long long>(v.freeBytes / 1024));
    std::printf("total: %llu\n\n", static_cast<unsigned long long>(v.totalBytes));
  }
  return 0;
}

SKTOOL_COMMAND(cmdTrash, "trash", "trash FILE...  -- move files to the Trash (deleted where the volume has none)") {
  const sktool::Args files = sktool::Positional(args);
  if (files.empty()) return sktool::Fail("trash needs at least one FILE");
  // All paths are checked before the first file is moved, so one mistyped name leaves every file
  // in place.
  for (const auto& f : files)
    if (!DiskUtils::PathExists(f)) return sktool::Fail("no such file: " + f);
  DiskUtils::SetPlayTrashSound(false);
  // The call gives one answer for the whole list, so on failure no file is reported as trashed,
  // even though some may have been.
  if (!DiskUtils::MoveToTrash(files)) {
    std::fprintf(stderr, "sktool: not every file could be moved to the Trash\n");
    return 1;
  }
  for (const auto& f : files) std::printf("trashed: %s\n", f.c_str());
  return 0;
}
