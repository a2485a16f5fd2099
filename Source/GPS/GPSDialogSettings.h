// The settings of the three GPS windows, each a table of rows the windows load and
// save through and the settings archive and the conversion of old preferences copy
// (InstallGPSPreferencesTransfers registers them), and the position snapshots of the
// two position windows (root "GPSCoordinate", "latitude" and "longitude" in the C
// locale).
#pragma once

#include <cstdint>
#include <string>

#include "Settings/SettingsTable.h"

class CPreferences;
class XMLDocument;

struct SetGPSCoordinatesSettings {
  int32_t format = 1;
  bool syncMap = true;
  bool syncGPS = true;
  std::string mapAddress;
};
struct SetGPSHomeSettings {
  int32_t format = 1;
  std::string mapAddress;
};
struct ImportGPSCoordinatesSettings {
  int32_t plotGranularity = 0;
  int32_t daysDelta = 0;
  int32_t hoursDelta = 0;
  int32_t minutesDelta = 0;
  int32_t secondsDelta = 0;
  int32_t matchRange = 5;
  bool overwriteExisting = false;
  bool allowGapMatches = true;
};

extern const SettingRow<SetGPSCoordinatesSettings> kSetGPSCoordinatesSettingRows[4];
extern const SettingRow<SetGPSHomeSettings> kSetGPSHomeSettingRows[2];
extern const SettingRow<ImportGPSCoordinatesSettings> kImportGPSCoordinatesSettingRows[8];

const SettingsTable& SetGPSCoordinatesSettingsTable();
const SettingsTable& SetGPSHomeSettingsTable();
const SettingsTable& ImportGPSCoordinatesSettingsTable();

SetGPSCoordinatesSettings LoadSetGPSCoordinatesSettings(CPreferences* p);
SetGPSHomeSettings LoadSetGPSHomeSettings(CPreferences* p);
ImportGPSCoordinatesSettings LoadImportGPSCoordinatesSettings(CPreferences* p);
// A window writes the map's address only when it has one to give (its page loaded);
// without, the stored address stays as it is.
void SaveSetGPSCoordinatesSettings(const SetGPSCoordinatesSettings& settings, bool withAddress, CPreferences* p);
void SaveSetGPSHomeSettings(const SetGPSHomeSettings& settings, bool withAddress, CPreferences* p);
void SaveImportGPSCoordinatesSettings(const ImportGPSCoordinatesSettings& settings, CPreferences* p);

// Registers the three tables with the settings transfer.
void InstallGPSPreferencesTransfers();

// Fills an empty document; false when it cannot be made.
bool WriteGPSPositionSnapshot(XMLDocument& document, double latitude, double longitude);
// False when the root is not "GPSCoordinate"; a missing or unreadable value reads 0.
bool ReadGPSPositionSnapshot(const XMLDocument& document, double* latitude, double* longitude);
