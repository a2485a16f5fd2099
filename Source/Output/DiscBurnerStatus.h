// Whether a disc burner is attached: a libudev monitor on the block devices that
// can write CDs or DVDs, watched on the GLib main loop, plus the virtual burner
// when SKARDA_BURN_IMAGE_DIR names a folder. The count is taken afresh from the
// enumeration on every event, so a removal never seen as an arrival cannot make it
// wrap. Main thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class DiscBurnerStatus {
 public:
  // Created at start-up, released at termination; true when the instance exists.
  static bool initializeDiscBurnerStatus();
  static void terminateDiscBurnerStatus();
  // The instance exists and counts at least one burner.
  static bool systemHasBurner();
  static DiscBurnerStatus* Shared();

  // The device nodes of the attached burners ("/dev/sr0").
  const std::set<std::string>& Burners() const { return m_burners; }
  uint32_t deviceCount() const;
  // One udev event on a block device: recounted from `enumerated` (the burners
  // udev lists now); an arrival or removal alone never moves the count past it.
  void deviceEvent(const std::string& action, const std::string& node, bool isBurner,
                   const std::vector<std::string>& enumerated);

  // True when udev reports the device as a CD-R/DVD-R/DVD+R writer.
  static bool IsBurnerProperties(const char* cdR, const char* dvdR, const char* dvdPlusR);

 private:
  DiscBurnerStatus();
  ~DiscBurnerStatus();
  std::vector<std::string> Enumerate();
  void OnMonitorReadable();

  std::set<std::string> m_burners;
  struct udev* m_udev = nullptr;
  struct udev_monitor* m_monitor = nullptr;
  unsigned m_watch = 0;
};
