/*
 * Keeps a set of device nodes for attached disc writers and answers how many burners there are.
 * The constructor starts a udev monitor, hangs it on the GLib loop and then fills the set from a
 * scan. Later each readable event goes through OnMonitorReadable, which scans again and hands the
 * event and the fresh list to deviceEvent. The single instance lives in gShared between
 * initializeDiscBurnerStatus and terminateDiscBurnerStatus.
 */
#include "Output/DiscBurnerStatus.h"

#include <glib-unix.h>
#include <libudev.h>

#include <cstring>

#include "Foundation/SKLog.h"
#include "Output/DiscBurn.h"

namespace {
DiscBurnerStatus* gShared = nullptr;

// A property the device lacks arrives as null and counts as off, as does text other than exactly
// "1".
bool On(const char* value) { return value && std::strcmp(value, "1") == 0; }
}  // namespace

bool DiscBurnerStatus::IsBurnerProperties(const char* cdR, const char* dvdR, const char* dvdPlusR) {
  return On(cdR) || On(dvdR) || On(dvdPlusR);
}

DiscBurnerStatus::DiscBurnerStatus() {
  m_udev = udev_new();
  if (!m_udev) {
    SKLog("DiscBurnerStatus: udev_new failed; drives are not watched, the disc image burner is still offered");
    return;
  }
  m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
  if (m_monitor) {
    udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "block", nullptr);
    if (udev_monitor_enable_receiving(m_monitor) == 0) {
      // The callback holds a bare this pointer, so the watch must not outlive the object. m_watch
      // stays 0 when no watch was added, which the destructor relies on.
      m_watch = g_unix_fd_add(
          udev_monitor_get_fd(m_monitor), G_IO_IN,
          [](int, GIOCondition, gpointer self) -> gboolean {
            static_cast<DiscBurnerStatus*>(self)->OnMonitorReadable();
            return G_SOURCE_CONTINUE;
          },
          this);
    }
  }
  // Scanned after the monitor is receiving, so a drive plugged in meanwhile still raises an event.
  for (const std::string& node : Enumerate()) m_burners.insert(node);
}

DiscBurnerStatus::~DiscBurnerStatus() {
  // The watch goes first because it uses both this object and the monitor's descriptor.
  if (m_watch) g_source_remove(m_watch);
  if (m_monitor) udev_monitor_unref(m_monitor);
  if (m_udev) udev_unref(m_udev);
}

std::vector<std::string> DiscBurnerStatus::Enumerate() {
  std::vector<std::string> nodes;
  if (!m_udev) return nodes;
  udev_enumerate* enumerate = udev_enumerate_new(m_udev);
  if (!enumerate) return nodes;
  udev_enumerate_add_match_subsystem(enumerate, "block");
  udev_enumerate_scan_devices(enumerate);
  udev_list_entry* entry;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
    udev_device* device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
    if (!device) continue;
    const char* node = udev_device_get_devnode(device);
    if (node && IsBurnerProperties(udev_device_get_property_value(device, "ID_CDROM_CD_R"),
                                   udev_device_get_property_value(device, "ID_CDROM_DVD_R"),
                                   udev_device_get_property_value(device, "ID_CDROM_DVD_PLUS_R")))
      nodes.push_back(node);
    // node points into the device, so it is copied into the vector before this release.
    udev_device_unref(device);
  }
  udev_enumerate_unref(enumerate);
  return nodes;
}

void DiscBurnerStatus::OnMonitorReadable() {
  udev_device* device = udev_monitor_receive_device(m_monitor);
  if (!device) return;
  const char* action = udev_device_get_action(device);
  const char* node = udev_device_get_devnode(device);
  const bool burner = IsBurnerProperties(udev_device_get_property_value(device, "ID_CDROM_CD_R"),
                                         udev_device_get_property_value(device, "ID_CDROM_DVD_R"),
                                         udev_device_get_property_value(device, "ID_CDROM_DVD_PLUS_R"));
  deviceEvent(action ? action : "", node ? node : "", burner, Enumerate());
  udev_device_unref(device);
}

// Replaces the set, then corrects it for the one node in the event. With "/dev/sr0" and "/dev/sr1"
// enumerated, a "remove" of "/dev/sr1" leaves one. An "add" of a node already listed changes
// nothing, and other actions take the enumeration as it is.
void DiscBurnerStatus::deviceEvent(const std::string& action, const std::string& node, bool isBurner,
                                   const std::vector<std::string>& enumerated) {
  const uint32_t before = deviceCount();
  m_burners = std::set<std::string>(enumerated.begin(), enumerated.end());
  // The enumeration can lag behind the event that caused it.
  if (!node.empty()) {
    if (action == "remove") m_burners.erase(node);
    else if (action == "add" && isBurner) m_burners.insert(node);
  }
  if (deviceCount() != before) SKLog("DiscBurnerStatus: %u disc burner(s) attached", deviceCount());
}

// One drive plus an image folder gives 2. The folder is looked up on each call, so it is not part
// of m_burners.
uint32_t DiscBurnerStatus::deviceCount() const {
  return static_cast<uint32_t>(m_burners.size()) + (DiscBurn::ImageFolder().empty() ? 0u : 1u);
}

bool DiscBurnerStatus::initializeDiscBurnerStatus() {
  if (!gShared) gShared = new DiscBurnerStatus();
  return gShared != nullptr;
}

// Resetting the pointer makes systemHasBurner answer false again and lets a later initialize build
// a new instance.
void DiscBurnerStatus::terminateDiscBurnerStatus() {
  delete gShared;
  gShared = nullptr;
}

bool DiscBurnerStatus::systemHasBurner() { return gShared && gShared->deviceCount() != 0; }

DiscBurnerStatus* DiscBurnerStatus::Shared() { return gShared; }
