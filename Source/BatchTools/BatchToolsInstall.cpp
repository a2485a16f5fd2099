#include "BatchTools/BatchToolsInstall.h"

#include "BatchTools/DeleteMetadataDialog.h"
#include "BatchTools/EmbedICCProfileDialog.h"
#include "BatchTools/RemapRatingToColorClassDialog.h"
#include "BatchTools/RevertRawFiles.h"
#include "BatchTools/SetDPIDialog.h"
#include "BatchTools/UpdateIptcXmpDialog.h"
#include "Settings/PreferencesGroupSeams.h"

void InstallBatchToolsPreferencesTransfer() {
  SetPreferencesTransfer(PreferencesTransfer::EmbedICCProfile, &EmbedICCProfileDialog_ImportExportPreferences);
  SetPreferencesTransfer(PreferencesTransfer::SetDPI, &SetDPIDialog_ImportExportPreferences);
  SetPreferencesTransfer(PreferencesTransfer::RevertRawFiles, &RevertRawFilesDialog_ImportExportPreferences);
  SetPreferencesTransfer(PreferencesTransfer::UpdateIptcXmp, &UpdateIptcXmpDialog_ImportExportPreferences);
  SetPreferencesTransfer(PreferencesTransfer::RemapRatingToColorClass,
                         &RemapRatingToColorClassDialog_ImportExportPreferences);
  SetPreferencesTransfer(PreferencesTransfer::RemapColorClassToRating,
                         &RemapColorClassToRatingDialog_ImportExportPreferences);
  SetPreferencesTransfer(PreferencesTransfer::DeleteMetadata, &DeleteMetadataDialog_ImportExportPreferences);
}
