// A volume source that calls every path a removable FAT camera card under `root`:
// with a "DCIM" folder there, the library treats the folder as one it may not change
// (unless camera-card changes are allowed), for root too.
#pragma once

#include <string>
#include <utility>

#include "Foundation/DiskUtilsVolumes.h"

namespace sktest {

class CameraCard : public DiskUtils::VolumeInfoSource {
 public:
  explicit CameraCard(std::string root) : m_root(std::move(root)) {}
  std::string VolumeRoot(const std::string&) override { return m_root; }
  bool IsRemovable(const std::string&) override { return true; }
  bool IsEjectable(const std::string&) override { return true; }
  std::string FileSystemType(const std::string&) override { return "vfat"; }

 private:
  std::string m_root;
};

// Installs the card for the holder's life.
struct CameraCardInstalled {
  explicit CameraCardInstalled(CameraCard& card) { DiskUtils::SetVolumeInfoSource(&card); }
  ~CameraCardInstalled() { DiskUtils::SetVolumeInfoSource(nullptr); }
};

}  // namespace sktest
