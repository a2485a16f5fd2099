#include "GPS/GPSDialogSettings.h"

#include "BatchTools/BatchToolFrame.h"
#include "Foundation/XMLDocument.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsTransferSteps.h"

namespace {

const BatchPrefKey kSetGPSCoordinatesKeys[] = {
    {"SetGPSCoordinatesFormatCombo", BatchPrefKey::kInt, 1, nullptr},
    {"SetGPSCoordinatesSyncMap", BatchPrefKey::kBool, 1, nullptr},
    {"SetGPSCoordinatesSyncGPS", BatchPrefKey::kBool, 1, nullptr},
    {"SetGPSCoordinatesMapAddress", BatchPrefKey::kString, 0, ""},
};

const BatchPrefKey kSetGPSHomeKeys[] = {
    {"SetGPSFormatCombo", BatchPrefKey::kInt, 1, nullptr},
    {"SetGPSMapAddress", BatchPrefKey::kString, 0, ""},
};

const BatchPrefKey kImportGPSCoordinatesKeys[] = {
    {"ImportGPSPlotGranularity", BatchPrefKey::kInt, 0, nullptr},
    {"ImportGPSCoordinatesDaysDelta", BatchPrefKey::kInt, 0, nullptr},
    {"ImportGPSCoordinatesHoursDelta", BatchPrefKey::kInt, 0, nullptr},
    {"ImportGPSCoordinatesMinutesDelta", BatchPrefKey::kInt, 0, nullptr},
    {"ImportGPSCoordinatesSecondsDelta", BatchPrefKey::kInt, 0, nullptr},
    {"ImportGPSCoordinatesMatchRange", BatchPrefKey::kInt, 5, nullptr},
    {"ImportGPSCoordinatesOverwriteExisting", BatchPrefKey::kBool, 0, nullptr},
    {"ImportGPSCoordinatesAllowGapMatches", BatchPrefKey::kBool, 1, nullptr},
};

constexpr char kSnapshotRoot[] = "GPSCoordinate";

}  // namespace

void SetGPSCoordinatesDialog_ImportExportPreferences(CPreferences* from, CPreferences* to) {
  TransferBatchPrefs(kSetGPSCoordinatesKeys, from, to);
}

void SetGPSHomeDialog_ImportExportPreferences(CPreferences* from, CPreferences* to) {
  TransferBatchPrefs(kSetGPSHomeKeys, from, to);
}

void ImportGPSCoordinatesDialog_ImportExportPreferences(CPreferences* from, CPreferences* to) {
  TransferBatchPrefs(kImportGPSCoordinatesKeys, from, to);
}

void InstallGPSPreferencesTransfers() {
  RegisterSettingsStep("SetGPSCoordinatesDialog_ImportExportPreferences", kSettingsGroupSetGPSCoordinates,
                       &SetGPSCoordinatesDialog_ImportExportPreferences);
  RegisterSettingsStep("SetGPSHomeDialog_ImportExportPreferences", kSettingsGroupSetGPSHome,
                       &SetGPSHomeDialog_ImportExportPreferences);
  RegisterSettingsStep("ImportGPSCoordinatesDialog_ImportExportPreferences", kSettingsGroupImportGPSCoordinates,
                       &ImportGPSCoordinatesDialog_ImportExportPreferences);
}

bool WriteGPSPositionSnapshot(XMLDocument& document, double latitude, double longitude) {
  xmlNodePtr root = document.CreateRootElement(kSnapshotRoot);
  if (!root) return false;
  return document.AddDoubleChild(root, "latitude", latitude) && document.AddDoubleChild(root, "longitude", longitude);
}

bool ReadGPSPositionSnapshot(const XMLDocument& document, double* latitude, double* longitude) {
  xmlNodePtr root = document.GetRootElement();
  if (!root || document.GetNodeName(root) != kSnapshotRoot) return false;
  double lat = 0, lon = 0;
  XMLDocument::GetDouble(document.FindChild(root, "latitude"), lat);
  XMLDocument::GetDouble(document.FindChild(root, "longitude"), lon);
  *latitude = lat;
  *longitude = lon;
  return true;
}
