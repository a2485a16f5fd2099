// What the settings storage needs of modules above it (image library, metadata,
// launching settings, variables). Those modules install their functions here at
// start-up; an empty slot means the module is not there and its step is skipped.
// Installed and called on the main thread.
#pragma once

#include <cstdint>
#include <string>

struct PreferencesModuleHooks {
  // The image library's movie test; null or an unknown type: not a movie.
  bool (*isMovieType)(uint32_t type) = nullptr;
  // The launching settings; null answers false (use the editor paths).
  bool (*useOSToLaunchPhotos)() = nullptr;
  bool (*useOSToLaunchMovies)() = nullptr;
  // Refreshes the image library's settings snapshot from the settings variables.
  void (*updateGlobalKIVPrefs)() = nullptr;
  // Entries 1..8 of the image library's string table (the colour-class labels).
  void (*setStringTableEntry)(int index, const char* text) = nullptr;
  // The default IPTC read and write encodings; null keeps the conversion encodings.
  std::string (*defaultIPTCReadEncoding)() = nullptr;
  std::string (*defaultIPTCWriteEncoding)() = nullptr;
};

PreferencesModuleHooks& GetPreferencesModuleHooks();

// How variables show geographic values: 16-bit settings, widened with their sign.
int16_t GetLatitudeLongitudeFormat();
void SetLatitudeLongitudeFormat(int32_t format);
int16_t GetDistanceUnits();
void SetDistanceUnits(int32_t units);
