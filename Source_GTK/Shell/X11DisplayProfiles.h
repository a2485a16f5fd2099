// The colour management's display-profile source on X11: the ICC profile of each
// monitor from the root window's "_ICC_PROFILE" (monitor 0) and "_ICC_PROFILE_n"
// (monitor n) properties, as colour daemons set them. The properties and monitors
// are read on the main thread, at install and again whenever one of them changes;
// the colour management asks from any thread and gets that copy. Without a profile
// the display is sRGB, logged once.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "KIV/CColorManagement.h"

class X11DisplayProfiles : public KIVDisplayProfileSource {
 public:
  // `atomBase` names the properties ("_ICC_PROFILE"; tests use their own name so
  // that the shared test display keeps its state).
  explicit X11DisplayProfiles(std::string atomBase = "_ICC_PROFILE");
  ~X11DisplayProfiles() override;
  X11DisplayProfiles(const X11DisplayProfiles&) = delete;
  X11DisplayProfiles& operator=(const X11DisplayProfiles&) = delete;

  // Main thread: reads the monitors and their profiles now and follows changes.
  void Start();
  // Main thread: reads them again (a property or the monitors changed).
  void Reload();
  // Main thread: reads them again at the next idle turn (changes come in bursts).
  void Schedule();
  // How many times the profiles were read (tests).
  int Reads() const;

  uint32_t GetMainDisplayID() override;
  bool GetDisplayIDAtPoint(int32_t x, int32_t y, int64_t* displayID) override;
  bool GetDisplayProfile(uint32_t displayID, std::vector<uint8_t>& bytes) override;

  // The property name of monitor n.
  std::string AtomName(int monitor) const;

 private:
  struct Monitor {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> profile;
  };
  const std::string m_atomBase;
  mutable std::mutex m_lock;
  std::vector<Monitor> m_monitors;
  int m_primary = 0;
  int m_reads = 0;
  bool m_loggedMissing = false;
  bool m_started = false;
  unsigned m_idle = 0;
  unsigned long m_monitorsChanged = 0;
};

// The program's source: made, started and given to the colour management once
// the display is open; uninstalled at shut-down.
void InstallDisplayProfileSource();
void UninstallDisplayProfileSource();
// Whether the main display has a readable ICC profile.
bool MainDisplayHasProfile();
