// One running program per settings folder. On the session bus the program owns its
// application id (GApplication uniqueness): a second start hands its folders to the
// running program and ends. Without a bus a per-user lock file in the preferences
// folder tells a second start that another program runs. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace SingleInstance {

enum class Outcome {
  kFirst,           // this is the program; later starts reach the open handler
  kHandedOver,      // another program on the bus took the paths; end with status 0
  kAnotherRunning,  // another program holds the lock and no bus carries the paths
};

// Claims the program's place. `cameraCard` marks paths that the desktop's camera-card
// handler gave (the running program treats them as a mounted card).
Outcome Claim(const std::vector<std::string>& paths, bool cameraCard);

// Requests of later starts: their paths (none for a bare start) and the camera-card
// flag. Requests that arrive before a handler is set wait for it.
using OpenHandler = std::function<void(const std::vector<std::string>& paths, bool cameraCard)>;
void SetOpenHandler(OpenHandler handler);

// Gives the place up (the bus name and the lock); at the end of the process.
void Release();

// "com.vantrell.Skarda"; with XDG_CONFIG_HOME set to another folder than the user's
// default one, a suffix from that folder, so programs with separate settings (tests)
// never meet.
std::string ApplicationID();

// The lock file's path: "<preferences folder>/instance.lock".
std::string LockFilePath();

}  // namespace SingleInstance
