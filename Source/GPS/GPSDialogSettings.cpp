/*
 * Ties three GPS settings structs to their preference rows and stores a position as a small XML
 * document. Each row array serves three paths: loading, saving and the settings table that
 * InstallGPSPreferencesTransfers registers, so a field takes part in all of them through a single
 * row. Saving the two structs that have a map address goes through SaveGPSWindowRows, which can
 * leave that address out. The snapshot functions are separate from the preferences and work only
 * on the XMLDocument they are given.
 */
#include "GPS/GPSDialogSettings.h"

#include "Foundation/XMLDocument.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsTransferSteps.h"

// In each row the kind and the literal after it must agree: Int with an int32_t, Bool with true or
// false, String with text.
constexpr SettingRow<SetGPSCoordinatesSettings> kSetGPSCoordinatesSettingRows[] = {
    {"SetGPSCoordinatesFormatCombo", SettingKind::Int, int32_t{1}, &SetGPSCoordinatesSettings::format,
     kSettingTransferred},
    {"SetGPSCoordinatesSyncMap", SettingKind::Bool, true, &SetGPSCoordinatesSettings::syncMap, kSettingTransferred},
    {"SetGPSCoordinatesSyncGPS", SettingKind::Bool, true, &SetGPSCoordinatesSettings::syncGPS, kSettingTransferred},
    {"SetGPSCoordinatesMapAddress", SettingKind::String, "", &SetGPSCoordinatesSettings::mapAddress,
     kSettingTransferred},
};

// Has the same member names as the rows above but its own keys, so the two structs keep separate
// formats and addresses.
constexpr SettingRow<SetGPSHomeSettings> kSetGPSHomeSettingRows[] = {
    {"SetGPSFormatCombo", SettingKind::Int, int32_t{1}, &SetGPSHomeSettings::format, kSettingTransferred},
    {"SetGPSMapAddress", SettingKind::String, "", &SetGPSHomeSettings::mapAddress, kSettingTransferred},
};

// No mapAddress row here, so these are saved by SettingsRows::SaveRows without exception. The time
// shift is spread over four rows, from days to seconds, which have to be kept together.
constexpr SettingRow<ImportGPSCoordinatesSettings> kImportGPSCoordinatesSettingRows[] = {
    {"ImportGPSPlotGranularity", SettingKind::Int, int32_t{0}, &ImportGPSCoordinatesSettings::plotGranularity,
     kSettingTransferred},
    {"ImportGPSCoordinatesDaysDelta", SettingKind::Int, int32_t{0}, &ImportGPSCoordinatesSettings::daysDelta,
     kSettingTransferred},
    {"ImportGPSCoordinatesHoursDelta", SettingKind::Int, int32_t{0}, &ImportGPSCoordinatesSettings::hoursDelta,
     kSettingTransferred},
    {"ImportGPSCoordinatesMinutesDelta", SettingKind::Int, int32_t{0}, &ImportGPSCoordinatesSettings::minutesDelta,
     kSettingTransferred},
    {"ImportGPSCoordinatesSecondsDelta", SettingKind::Int, int32_t{0}, &ImportGPSCoordinatesSettings::secondsDelta,
     kSettingTransferred},
    {"ImportGPSCoordinatesMatchRange", SettingKind::Int, int32_t{5}, &ImportGPSCoordinatesSettings::matchRange,
     kSettingTransferred},
    {"ImportGPSCoordinatesOverwriteExisting", SettingKind::Bool, false,
     &ImportGPSCoordinatesSettings::overwriteExisting, kSettingTransferred},
    {"ImportGPSCoordinatesAllowGapMatches", SettingKind::Bool, true, &ImportGPSCoordinatesSettings::allowGapMatches,
     kSettingTransferred},
};

namespace {

// The tables are built at compile time from the row arrays above, so a change to a row reaches its
// table without further edits.
constexpr SettingsTable kSetGPSCoordinatesSettingsTable =
    MakeFeatureSettingsTable<SetGPSCoordinatesSettings, kSetGPSCoordinatesSettingRows>("SetGPSCoordinatesSettings");
constexpr SettingsTable kSetGPSHomeSettingsTable =
    MakeFeatureSettingsTable<SetGPSHomeSettings, kSetGPSHomeSettingRows>("SetGPSHomeSettings");
constexpr SettingsTable kImportGPSCoordinatesSettingsTable =
    MakeFeatureSettingsTable<ImportGPSCoordinatesSettings, kImportGPSCoordinatesSettingRows>(
        "ImportGPSCoordinatesSettings");

// Every row but the address unless it is to be written.
template <class Group, size_t N>
void SaveGPSWindowRows(const SettingRow<Group> (&rows)[N], const Group& settings, bool withAddress, CPreferences* p) {
  // Group must have a std::string member called mapAddress, or this does not compile. The address
  // row is recognised by its member pointer and not by its key, so renaming the key does not break
  // the test.
  for (const SettingRow<Group>& row : rows) {
    // Null for rows whose member is not a string, hence the check before it is dereferenced.
    const auto* member = std::get_if<std::string Group::*>(&row.member);
    // A skipped row is not passed to SaveRow at all, so this call does not replace an address
    // stored earlier with the one in settings.
    if (member && *member == &Group::mapAddress && !withAddress) continue;
    SettingsRows::SaveRow(row, settings, p);
  }
}

// Shared by the writer and the reader, which rejects a document with any other root name.
constexpr char kSnapshotRoot[] = "GPSCoordinate";

}  // namespace

// The references point to objects with static storage and stay valid for the whole run; they are
// the same objects that get registered for transfer.
const SettingsTable& SetGPSCoordinatesSettingsTable() { return kSetGPSCoordinatesSettingsTable; }
const SettingsTable& SetGPSHomeSettingsTable() { return kSetGPSHomeSettingsTable; }
const SettingsTable& ImportGPSCoordinatesSettingsTable() { return kImportGPSCoordinatesSettingsTable; }

// Loading has no counterpart to withAddress: the address row is always read with the others.
SetGPSCoordinatesSettings LoadSetGPSCoordinatesSettings(CPreferences* p) {
  SetGPSCoordinatesSettings settings;
  SettingsRows::LoadRows(kSetGPSCoordinatesSettingRows, settings, p);
  return settings;
}

SetGPSHomeSettings LoadSetGPSHomeSettings(CPreferences* p) {
  SetGPSHomeSettings settings;
  SettingsRows::LoadRows(kSetGPSHomeSettingRows, settings, p);
  return settings;
}

ImportGPSCoordinatesSettings LoadImportGPSCoordinatesSettings(CPreferences* p) {
  ImportGPSCoordinatesSettings settings;
  SettingsRows::LoadRows(kImportGPSCoordinatesSettingRows, settings, p);
  return settings;
}

// Without the address, the format and the two sync switches are still saved.
void SaveSetGPSCoordinatesSettings(const SetGPSCoordinatesSettings& settings, bool withAddress, CPreferences* p) {
  SaveGPSWindowRows(kSetGPSCoordinatesSettingRows, settings, withAddress, p);
}

// Without the address, only the format row is left to save.
void SaveSetGPSHomeSettings(const SetGPSHomeSettings& settings, bool withAddress, CPreferences* p) {
  SaveGPSWindowRows(kSetGPSHomeSettingRows, settings, withAddress, p);
}

void SaveImportGPSCoordinatesSettings(const ImportGPSCoordinatesSettings& settings, CPreferences* p) {
  SettingsRows::SaveRows(kImportGPSCoordinatesSettingRows, settings, p);
}

// Each table goes with its own group constant. A table added to this code needs a registration
// here as well to join the transfers.
void InstallGPSPreferencesTransfers() {
  RegisterSettingsTable(kSetGPSCoordinatesSettingsTable, kSettingsGroupSetGPSCoordinates);
  RegisterSettingsTable(kSetGPSHomeSettingsTable, kSettingsGroupSetGPSHome);
  RegisterSettingsTable(kImportGPSCoordinatesSettingsTable, kSettingsGroupImportGPSCoordinates);
}

// The document must already hold a tree, from NewDocument or a load, or there is no root to create
// and the answer is false. An existing root is replaced with all its content. Both values are
// stored with six decimals, as AddDoubleChild writes them.
bool WriteGPSPositionSnapshot(XMLDocument& document, double latitude, double longitude) {
  xmlNodePtr root = document.CreateRootElement(kSnapshotRoot);
  if (!root) return false;
  return document.AddDoubleChild(root, "latitude", latitude) && document.AddDoubleChild(root, "longitude", longitude);
}

bool ReadGPSPositionSnapshot(const XMLDocument& document, double* latitude, double* longitude) {
  xmlNodePtr root = document.GetRootElement();
  // With no root or a foreign one, the caller's outputs stay untouched.
  if (!root || document.GetNodeName(root) != kSnapshotRoot) return false;
  // GetDouble leaves its output alone on failure, and FindChild's null for a missing child is one
  // such failure. These zeros are therefore what the caller gets for a coordinate that is absent
  // or unreadable, while the answer is still true.
  double lat = 0, lon = 0;
  XMLDocument::GetDouble(document.FindChild(root, "latitude"), lat);
  XMLDocument::GetDouble(document.FindChild(root, "longitude"), lon);
  *latitude = lat;
  *longitude = lon;
  return true;
}
