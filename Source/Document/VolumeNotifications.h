// Names of the notifications the shell's volume monitor posts through
// SKNotificationCenter when a volume comes or goes; the object is the shell's
// volume event. Any code that observes them includes this one header.
#pragma once

inline constexpr char VT_VolumeMounted[] = "VT_VolumeMounted";
inline constexpr char VT_VolumeUnmounted[] = "VT_VolumeUnmounted";
