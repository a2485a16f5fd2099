// The GPS tools' settings that are set up outside the program (read, never
// written): the log converter, the map pages' server, the tile server and its
// attribution, and the tile cache's size.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;

struct GPSSetupSettings {
  std::string converterPath;     // empty: the converter the system installs
  std::string mapServerAddress;  // empty: the program's own pages
  std::string tileServer;       // empty: the default tile server
  std::string tileAttribution;  // empty: the default server's
  int32_t tileCacheMB = 0;
};
// Null preferences give the defaults.
GPSSetupSettings LoadGPSSetupSettings(CPreferences* preferences);
// The program's preferences' values.
GPSSetupSettings StoredGPSSetupSettings();
