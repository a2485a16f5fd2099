#include "Settings/PreferencesGroupSeams.h"

#include "Settings/SettingsStore.h"

namespace {

constexpr int kTransferCount = static_cast<int>(PreferencesTransfer::Count);

PreferencesTransferFn gTransfers[kTransferCount] = {};

const char* const kTransferNames[kTransferCount] = {
    "AdjustCaptureTimesDialog_ImportExportPreferences",
    "CopyApplicationMappingPrefs",
    "BurnAdditionalFilesDialog_ImportExportPreferences",
    "CopyOptions_ImportExportPreferences",
    "EmbedICCProfileDialog_ImportExportPreferences",
    "CInfoVariableDialog::TransferPreferences",
    "IngestDialog_ImportExportPreferences",
    "CIPTCStationeryLists::TransferPreferences",
    "CodeReplacement::TransferPreferences",
    "ConvertRawToDngDialog_ImportExportPreferences",
    "PrintSettingsDialog_ImportExportPreferences",
    "RemapColorClassToRatingDialog_ImportExportPreferences",
    "RemapRatingToColorClassDialog_ImportExportPreferences",
    "RevertRawFilesDialog_ImportExportPreferences",
    "CSelectDateRangeDialog::ImportExportPreferences",
    "SendPhotosDialog_ImportExportPreferences",
    "CSequence::TransferPreferences",
    "SetDPIDialog_ImportExportPreferences",
    "UpdateIptcXmpDialog_ImportExportPreferences",
    "ConvertWindowPositionPreferences",
    "ConvertWindowSizePreferences",
    "DeleteMetadataDialog_ImportExportPreferences",
    "ImportGPSCoordinatesDialog_ImportExportPreferences",
    "IPTC_XMP_Utils::CopyStationeryPadPrefs",
    "PhotoDisplayerDialog_ImportExportPreferences",
    "SetGPSCoordinatesDialog_ImportExportPreferences",
    "SetGPSHomeDialog_ImportExportPreferences",
    "SlideDialog_ImportExportPreferences",
    "CustomFindDialog_ImportExportPreferences",
    "CustomFindReplaceDialog_ImportExportPreferences",
};

bool InRange(PreferencesTransfer which) {
  const int i = static_cast<int>(which);
  return i >= 0 && i < kTransferCount;
}

}  // namespace

void SetPreferencesTransfer(PreferencesTransfer which, PreferencesTransferFn fn) {
  if (InRange(which)) gTransfers[static_cast<int>(which)] = fn;
}

PreferencesTransferFn GetPreferencesTransfer(PreferencesTransfer which) {
  return InRange(which) ? gTransfers[static_cast<int>(which)] : nullptr;
}

const char* GetPreferencesTransferName(PreferencesTransfer which) {
  return InRange(which) ? kTransferNames[static_cast<int>(which)] : "";
}

void SetGPSHomeLocation(float latitude, float longitude) {
  SettingsStore& store = SettingsStore::Current();
  store.gpsHomeLatitude.store(latitude);
  store.gpsHomeLongitude.store(longitude);
}

void GetGPSHomeLocation(float* latitude, float* longitude) {
  SettingsStore& store = SettingsStore::Current();
  if (latitude) *latitude = store.gpsHomeLatitude.load();
  if (longitude) *longitude = store.gpsHomeLongitude.load();
}
