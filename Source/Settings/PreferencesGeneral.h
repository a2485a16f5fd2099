// The general group: what happens at launch and when a camera card is mounted, the
// eight colour classes, the colour-class/urgency link and how variables show
// geographic values. Loaded and saved on the main thread; read from any thread.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;

inline constexpr int kColorClassCount = 8;

struct GeneralSettings {
  // 1 open panel, 2 ingest the mounted cards, 3 new empty contact sheet, 4 the last
  // contact sheet's folder.
  int32_t startupOperation = 3;
  // 0 nothing, 1 the Ingest dialog, other values open the card's volume.
  int32_t mountCameraDisksOperation = 1;
  bool synchColorClassAndUrgency = false;
  // "MilitaryMode": the military forms, pick lists and variables. Set up outside the
  // program, so it is read but never written.
  bool militaryMode = false;
  // "CatalogMode": the archive features are present (their settings among the
  // exportable ones). Set up outside the program like MilitaryMode: read, never written.
  bool catalogMode = false;
  // The colour classes 1-8 and how variables show geographic values, as stored. The
  // colour classes and the variables keep their own copies, which a load sets and
  // a save reads back.
  uint32_t colorClassColors[kColorClassCount];
  std::string colorClassLabels[kColorClassCount];
  int32_t latitudeLongitudeFormat = 1;
  int32_t distanceUnits = 1;

  // The built-in colours and labels.
  GeneralSettings();
};
GeneralSettings& GetGeneralSettings();
// What `preferences` stores for one member of the group, its default when missing
// or without preferences.
template <class T>
T StoredGeneralSetting(CPreferences* preferences, T GeneralSettings::*member);

// The built-in colour of a colour class 1..8 (0 outside).
uint32_t GetDefaultColorClassColor(int colorClass);
// The built-in label of a colour class 1..8 ("" outside).
const char* GetDefaultColorClassLabel(int colorClass);

// Both do nothing while the application terminates.
void LoadGeneralPreferences(CPreferences* preferences);
void SaveGeneralPreferences(CPreferences* preferences);
