// What the settings storage pushes to and asks of the image library and the
// metadata module above it. The start-up hands the image library's over as
// ProgramServices::preferencesModules (KIV/KIVPrefsFromPreferences.h); with none, or
// an empty slot, the step is skipped. Called on the main thread.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;

struct PreferencesModuleServices {
  // The image cache's budgets and thumbnail source, pushed after loading (the program
  // gives none yet).
  void (*setMemoryCacheSize)(int32_t megabytes) = nullptr;
  void (*setDiskCacheSize)(int32_t megabytes) = nullptr;
  void (*setLoadFullResolutionThumbnails)(bool load) = nullptr;
  // The image library's movie test; null or an unknown type: not a movie.
  bool (*isMovieType)(uint32_t type) = nullptr;
  // Refreshes the image library's settings snapshot from the settings variables.
  void (*updateGlobalKIVPrefs)() = nullptr;
  // Entries 1..8 of the image library's string table (the colour-class labels).
  void (*setStringTableEntry)(int index, const char* text) = nullptr;
  // The metadata module's separator of repeating fields.
  void (*setIPTCFieldSeparator)(char separator) = nullptr;
  // The metadata module's copy of "SynchColorClassAndUrgency".
  void (*setSynchColorClassAndUrgency)(bool on) = nullptr;
  // The XMP mapping's copies of "IPTCAlwaysUseTodaysDate" and
  // "IPTCAddStructuredKeywordsToXMPHierarchicalFieldOnly".
  void (*setXMPMappingSettings)(bool alwaysUseTodaysDate, bool structuredKeywordsHierarchicalOnly) = nullptr;
  // Reads the quick file's stationery pad and writes it for the global instance.
  void (*transferQuickStationeryPad)(CPreferences* quick, CPreferences* global) = nullptr;
};

// Which groups that other groups read have loaded in this run: until the launching
// group loads, the application mapping uses the editor paths; until the IPTC group
// loads, the conversion encodings keep their own defaults.
struct PreferencesGroupsLoaded {
  bool launching = false;
  bool iptcEncodings = false;
};
PreferencesGroupsLoaded& GetPreferencesGroupsLoaded();

// How variables show geographic values: 16-bit settings, widened with their sign.
int16_t GetLatitudeLongitudeFormat();
void SetLatitudeLongitudeFormat(int32_t format);
int16_t GetDistanceUnits();
void SetDistanceUnits(int32_t units);
